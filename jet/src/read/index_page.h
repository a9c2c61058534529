#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/status.h"
#include "pager/page_source.h"

namespace jet {

// One index page, its entries whole (the shared prefix put back on each). A leaf entry is the
// key followed by the row's 4-byte big-endian pointer (3 bytes page, 1 byte row); a node entry
// is the last leaf entry under a child followed by the child's 4-byte big-endian page number.
// A node's rightmost child (its tail) has no entry: it is named in the page header.
struct IndexPage {
    bool leaf = true;
    std::uint32_t owner = 0;  // the table's TDEF page
    std::uint32_t previous = 0;
    std::uint32_t next = 0;
    std::uint32_t tail = 0;  // nodes only
    std::uint8_t level = 0;  // 0 on leaves
    std::vector<std::vector<std::uint8_t>> entries;
};

namespace index_page {

inline constexpr std::size_t kPointerSize = 4;
// Bytes an entry area holds.
std::size_t capacity();
// Bytes `entries` take on a page, shared prefix counted once.
std::size_t encodedSize(const std::vector<std::vector<std::uint8_t>>& entries, bool leaf);

// Errors: corrupt (naming `where` and the page) for a page of another type, entry ends past the
// entry area or a shared prefix longer than the first entry.
Result<IndexPage> decode(const PageBuffer& buffer, std::uint32_t pageNumber,
                         const std::string& where);
// Lays `page` out in `out`. Returns false (out unchanged) when its entries do not fit.
bool encode(const IndexPage& page, PageBuffer& out);

std::uint32_t readBigEndian(const std::uint8_t* bytes);
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace index_page

}  // namespace jet
