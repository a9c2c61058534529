/*
 * Checks a data page read from the file and hands out its rows as spans into the page buffer.
 * open() checks the type byte and caps the row count before building a DataPage, so the slot table
 * that row() reads lies within the page. row() works out each row's extent from its own slot and
 * the slot before it, because rows are packed downwards from the page end in slot order, and it
 * rejects offsets that break that order.
 */
#include "format/data_page.h"

#include <cstdio>

namespace jet {

std::string hexOffset(std::size_t value) {
    char text[24];
    // The buffer holds "0x", the 16 hex digits of a 64-bit size_t and the terminator.
    std::snprintf(text, sizeof text, "0x%zx", value);
    return text;
}

Result<DataPage> DataPage::open(const PageBuffer& page, std::uint32_t pageNumber,
                                const std::string& where) {
    if (page[0] != layout::kPageData)
        return corrupt("page " + std::to_string(pageNumber) + " is not a data page (type " +
                       hexOffset(page[0]) + ", " + where + ")");
    const ByteReader in(page);
    std::uint16_t rowCount = 0;
    in.u16At(layout::kDataRowCount, rowCount);
    // A page holds at most 255 rows; more would also run the slot table into the rows.
    if (rowCount > layout::kMaxRowsPerPage)
        return corrupt("data page " + std::to_string(pageNumber) + " claims " +
                       std::to_string(rowCount) + " rows, more than a page can hold (" + where +
                       ")");
    return DataPage(page, pageNumber, rowCount);
}

std::uint32_t DataPage::owner() const {
    std::uint32_t owner = 0;
    ByteReader(*m_page).u32At(layout::kDataOwner, owner);
    return owner;
}

bool DataPage::isLongValuePage() const {
    // Compares the owner field byte by byte with the long-value marker, not as a number.
    for (std::size_t i = 0; i < layout::kLongValueOwner.size(); ++i)
        if ((*m_page)[layout::kDataOwner + i] != layout::kLongValueOwner[i]) return false;
    return true;
}

Result<std::span<const std::uint8_t>> DataPage::row(std::uint16_t rowIndex,
                                                    const std::string& where) const {
    if (rowIndex >= m_rowCount)
        return corrupt("row " + std::to_string(rowIndex) + " does not exist on page " +
                       std::to_string(m_pageNumber) + " (" + std::to_string(m_rowCount) +
                       " rows, " + where + ")");
    const std::size_t start = rawSlot(rowIndex) & layout::kRowSlotOffsetMask;
    // Flag bits are masked off both slots. Row 0 sits highest and ends at the page end; row k ends
    // where row k-1 begins. E.g. slots 0x0F80 and 0x0F00 give row 1 the bytes 0x0F00 to 0x0F7F,
    // 128 bytes.
    const std::size_t end =
        rowIndex == 0 ? layout::kPageSize : (rawSlot(rowIndex - 1) & layout::kRowSlotOffsetMask);
    // A row may not start inside the header or slot table; with 3 rows that area ends at
    // kDataRowSlots + 6.
    const std::size_t rowArea = layout::kDataRowSlots + layout::kRowSlotSize * m_rowCount;
    if (start < rowArea || end > layout::kPageSize)
        return corrupt("row offset " + hexOffset(start) + " outside the row area (page " +
                       std::to_string(m_pageNumber) + ", row " + std::to_string(rowIndex) + ", " +
                       where + ")");
    // Equal offsets are accepted and give an empty span.
    if (start > end)
        return corrupt("row offset " + hexOffset(start) + " past the end of the row before it at " +
                       hexOffset(end) + " (page " + std::to_string(m_pageNumber) + ", row " +
                       std::to_string(rowIndex) + ", " + where + ")");
    return std::span<const std::uint8_t>(m_page->data() + start, end - start);
}

}  // namespace jet
