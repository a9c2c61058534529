/*
 * Builds data pages in memory. initialiseDataPage stamps a blank page with its type, marker,
 * initial free space and owner. appendDataRow writes one row and its slot straight into a page's
 * bytes and updates the page's own row count and free-space fields. DataPageBuilder wraps the two,
 * keeping the row count, free space and lowest row start in members, so fits() need not read the
 * page back.
 */
#include "format/data_page_builder.h"

#include <cstring>

#include "format/byte_reader.h"
#include "format/byte_writer.h"

namespace jet::build {

void initialiseDataPage(PageBuffer& page, const std::array<std::uint8_t, 4>& owner) {
    page.fill(0);
    ByteWriter out(page);
    out.u8At(0, layout::kPageData);
    out.u8At(1, layout::kPageMarker);
    out.u16At(layout::kDataFreeSpace, static_cast<std::uint16_t>(layout::kDataInitialFreeSpace));
    out.bytesAt(layout::kDataOwner, owner);
}

std::uint8_t appendDataRow(PageBuffer& page, std::size_t rowsStart,
                           std::span<const std::uint8_t> row, std::uint16_t slotFlags) {
    const ByteReader in(page);
    std::uint16_t count = 0;
    std::uint16_t free = 0;
    in.u16At(layout::kDataRowCount, count);
    in.u16At(layout::kDataFreeSpace, free);
    // Rows stack downwards: a 100-byte row appended with rowsStart 4096 lands at 3996, and 3996
    // becomes the next call's rowsStart.
    const std::size_t start = rowsStart - row.size();
    ByteWriter out(page);
    out.bytesAt(start, row);
    // The offset fills the slot's low bits and slotFlags are ORed over it, so the flags must lie
    // outside the offset mask.
    out.u16At(layout::kDataRowSlots + layout::kRowSlotSize * count,
              static_cast<std::uint16_t>(start | slotFlags));
    out.u16At(layout::kDataRowCount, static_cast<std::uint16_t>(count + 1));
    out.u16At(layout::kDataFreeSpace,
              static_cast<std::uint16_t>(free - row.size() - layout::kRowSlotSize));
    return static_cast<std::uint8_t>(count);
}

DataPageBuilder::DataPageBuilder(std::uint32_t pageNumber, std::array<std::uint8_t, 4> owner)
    : m_pageNumber(pageNumber) {
    initialiseDataPage(m_page, owner);
}

std::array<std::uint8_t, 4> DataPageBuilder::ownerTable(std::uint32_t tdefPage) {
    // The TDEF page number goes into the owner field little-endian.
    return {static_cast<std::uint8_t>(tdefPage), static_cast<std::uint8_t>(tdefPage >> 8),
            static_cast<std::uint8_t>(tdefPage >> 16), static_cast<std::uint8_t>(tdefPage >> 24)};
}

bool DataPageBuilder::fits(std::size_t rowSize) const {
    // Tested in two steps, so m_freeSpace - rowSize is computed only when it cannot wrap below
    // zero.
    return m_rowCount < layout::kMaxRowsPerPage && rowSize <= m_freeSpace &&
           layout::kRowSlotSize <= m_freeSpace - rowSize;
}

std::uint8_t DataPageBuilder::addRow(std::span<const std::uint8_t> row) {
    const std::uint8_t rowNumber = appendDataRow(m_page, m_rowsStart, row);
    m_rowsStart -= row.size();
    m_freeSpace -= row.size() + layout::kRowSlotSize;
    ++m_rowCount;
    return rowNumber;
}

}  // namespace jet::build
