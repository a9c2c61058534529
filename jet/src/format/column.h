#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/layout.h"

namespace jet {

// One column descriptor of a table definition: what a reader finds there, and what the builder
// and the row writer lay rows out by.
struct ColumnDefinition {
    std::u16string name;
    std::uint8_t type = 0;            // ColumnType code; unknown codes are kept
    std::uint16_t number = 0;         // col_num: the null-mask bit; counts deleted columns
    std::uint16_t variableIndex = 0;  // variable columns: position among them; fixed: the next one
    std::uint16_t fixedOffset = 0;    // into the fixed area (fixed columns only)
    std::uint16_t length = 0;         // bytes (text: 2 per character); 0 for memo and OLE
    std::uint8_t flags = 0;
    std::uint8_t extendedFlags = 0;
    std::uint8_t precision = 0;  // decimal only
    std::uint8_t scale = 0;      // decimal only
    bool indexed = false;        // part of at least one physical index

    bool isFixed() const { return (flags & layout::kColumnFlagFixed) != 0; }
    bool isLongValue() const { return type == layout::kTypeMemo || type == layout::kTypeOle; }
    bool isCompressible() const { return (extendedFlags & layout::kColumnExtFlagCompressed) != 0; }
    // Bytes the value takes in the fixed area.
    std::size_t fixedSize() const {
        if (type == layout::kTypeBoolean) return 0;
        const std::size_t size = layout::fixedValueSize(type);
        return size != 0 ? size : length;  // an unknown fixed type: its descriptor's length
    }
};

}  // namespace jet
