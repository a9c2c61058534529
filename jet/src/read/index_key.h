#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/status.h"
#include "jet/value.h"
#include "read/index_definition.h"
#include "read/table_definition.h"

namespace jet {

// Index keys as Jet sorts them. Each key column adds a flag byte (0x7F for a value in an
// ascending column, 0x80 descending; a null adds 0x00, or 0xFF descending, and nothing else)
// and its value's bytes, inverted in a descending column:
//  - integers, AutoNumber, currency: big-endian with the sign bit flipped; bytes as they are;
//  - single, double, date/time: the IEEE bits big-endian, the sign bit flipped for a positive
//    value, every bit flipped for a negative one;
//  - boolean: 0x00 for true and 0xFF for false;
//  - GUID: its bytes in written order in two runs of 8, each followed by a run marker;
//  - decimal: a sign byte and the 16-byte magnitude big-endian, flipped when negative;
//  - text under the General sort order: a weight per character (letters without case and
//    accent), 0x01, an accent code per character (trailing "no accent" codes dropped), then, when
//    the text holds characters that sort as if absent (apostrophe, hyphen, control characters),
//    0x01 0x01 0x01 and for each such character its place and code; 0x00 ends the text (a
//    descending text, inverted, has one more 0x00).
namespace index_key {

// Whether `character` has a code this encoder knows: U+0001-U+007F and U+0080-U+00FF.
bool textCharacterSupported(char16_t character);

// The key of `index` for a row holding `values` (by column position). Errors: unsupported for a
// text holding a character without a known code (naming it), a memo, OLE or binary key column or
// one of an unknown type; invalidArgument for a value of the wrong type.
Result<std::vector<std::uint8_t>> encode(const TableDefinition& table, const TableIndex& index,
                                         const std::vector<Value>& values);

}  // namespace index_key

}  // namespace jet
