/*
 * storeLongValueRows splits a payload into LVAL rows and hands each one to place. place appends
 * the row to the open page and allocates a new page when the row does not fit. Every allocated
 * page is recorded, and the newest becomes the tail.
 */
#include "compose/long_value_writer.h"

namespace jet::build {

Result<std::uint32_t> LongValueWriter::place(std::span<const std::uint8_t> row) {
    // A full page is written out before a new one is allocated, so at most one page is ever open.
    if (m_page && !m_page->fits(row.size())) JET_TRY(finish());
    if (!m_page) {
        auto number = m_file.allocate();
        JET_TRY(number);
        m_page.emplace(*number, layout::kLongValueOwner);
        m_pages.push_back(*number);
        m_tail = *number;
    }
    const std::uint8_t rowNumber = m_page->addRow(row);
    return rowPointer(m_page->pageNumber(), rowNumber);
}

Result<LongValueDescriptor> LongValueWriter::store(std::span<const std::uint8_t> payload) {
    return storeLongValueRows(payload,
                              [this](std::span<const std::uint8_t> row) { return place(row); });
}

// Does nothing when no page is open. The page is dropped even if the write fails.
Status LongValueWriter::finish() {
    if (!m_page) return {};
    Status status = m_file.write(m_page->pageNumber(), m_page->bytes());
    m_page.reset();
    return status;
}

}  // namespace jet::build
