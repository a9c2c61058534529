#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/status.h"
#include "pager/page_source.h"

namespace jet {

// A memo or OLE value as a row stores it: a 12-byte descriptor (length and storage kind, a row
// pointer to the first LVAL row, a chain stamp), followed by the data itself when it is inline.
struct LongValueDescriptor {
    enum class Kind { inlineData, singleRow, chain };
    Kind kind = Kind::inlineData;
    std::uint32_t length = 0;    // bytes as stored
    std::uint32_t firstRow = 0;  // raw row pointer
    std::uint32_t stamp = 0;     // equal to bytes 8..11 of the first row's page
    std::span<const std::uint8_t> inlineBytes;

    // `field` is the column's bytes in the row (descriptor + inline data). Errors: corrupt.
    static Result<LongValueDescriptor> parse(std::span<const std::uint8_t> field,
                                             const std::string& where);
};

// Who is reading a long value, which decides what a row the value no longer owns means.
enum class LongValueReader {
    // A row read as the file is now (a scan, a write): its long values must be live.
    current,
    // A snapshot reading a descriptor it took earlier: the value may have been replaced since.
    snapshot,
};

// Reads the whole value `field` describes: inline data, one LVAL row, or a chain of LVAL rows
// concatenated. The result is never cut short: a chain that ends before the stated length, runs
// on after it, loops, holds a row with no data bytes, or points outside the file or at a page
// that is not an LVAL page is an error (corrupt, naming the page and `where`).
//
// The stamp in the descriptor must be the one the value's first page carries: a page whose
// rows were all freed is reset with a new stamp before its space is used again, so a
// descriptor taken before that no longer matches. For a snapshot, a value that was replaced
// since (its rows flagged deleted, their bytes still there) is still read while its page keeps
// the stamp and the value has one row; a replaced chain, or storage reused since, is refused
// (conflict). A current reader always refuses deleted rows (corrupt).
Result<std::vector<std::uint8_t>> readLongValue(const PageSource& source,
                                                std::span<const std::uint8_t> field,
                                                const std::string& where,
                                                LongValueReader reader = LongValueReader::current);

// The same into `out`, whose storage is reused (a scan reads many values through one buffer).
Status readLongValueInto(const PageSource& source, std::span<const std::uint8_t> field,
                         const std::string& where, std::vector<std::uint8_t>& out,
                         LongValueReader reader = LongValueReader::current);

// For a current read of a value stored in one LVAL row, whose page `page` holds (page number
// descriptor.firstRow >> 8): its bytes there, with no copy. Nothing when the value is stored
// otherwise or is empty, or when a check readLongValue makes fails (readLongValue then says why).
std::optional<std::span<const std::uint8_t>> singleRowBytes(const LongValueDescriptor& descriptor,
                                                            const PageBuffer& page);

// The raw pointers of every LVAL row of the live value `field` describes, first row first
// (none for an inline value). The same checks as readLongValue for a current reader.
Result<std::vector<std::uint32_t>> longValueRows(const PageSource& source,
                                                 std::span<const std::uint8_t> field,
                                                 const std::string& where);

}  // namespace jet
