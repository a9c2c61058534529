/*
 * Turns rows of Values into data pages for one table. addRow encodes each cell, decides which
 * memo/OLE payloads stay inline, checks the row size and stores the other payloads through the
 * column's LongValueWriter. It then builds the row image and appends it to the open data page.
 * finish flushes the open data page and every LongValueWriter. The page lists and the row count
 * are read afterwards to build usage maps.
 */
#include "compose/table_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "format/byte_writer.h"
#include "format/text_codec.h"

namespace jet::build {

TableWriter::TableWriter(PageFile& file, const TableLayout& table, std::uint32_t tdefPage)
    : m_file(file), m_table(table), m_tdefPage(tdefPage), m_cells(table.columns.size()) {
    // Gives each memo/OLE column an index into m_longValues in col_num order: columns text, memo,
    // OLE give ranks 0, 0 and 1, and only the memo and OLE entries are used.
    m_longValueRank.assign(table.columns.size(), 0);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (!table.columns[i].isLongValue()) continue;
        m_longValueRank[i] = m_longValues.size();
        m_longValues.emplace_back(file);
    }
}

Status TableWriter::fail(std::uint64_t position, const ColumnDefinition* column,
                         const std::string& what) const {
    std::string where = "table '" + toUtf8(m_table.name) + "', row " + std::to_string(position);
    if (column != nullptr) where += ", column '" + toUtf8(column->name) + "'";
    return {StatusCode::invalidArgument, where + ": " + what};
}

Status TableWriter::encodeCell(const ColumnDefinition& column, const Value& value, Cell& cell,
                               std::uint64_t position) const {
    if (auto problem = encodeColumnValue(column, value, cell))
        return fail(position, &column, *problem);
    return {};
}

// Every cell is encoded and the size is checked before any payload is stored. A row rejected for a
// bad value or for its size therefore writes no LVAL rows.
Status TableWriter::addRow(const std::vector<Value>& row, std::uint64_t position) {
    const auto& columns = m_table.columns;
    if (row.size() != columns.size())
        return fail(position, nullptr,
                    "has " + std::to_string(row.size()) + " values for " +
                        std::to_string(columns.size()) + " columns");
    for (std::size_t i = 0; i < columns.size(); ++i)
        JET_TRY(encodeCell(columns[i], row[i], m_cells[i], position));

    const RowShape shape{columns.size(), m_table.variableCount, m_table.fixedAreaSize};
    // Decides which long values stay inline, recording it in each cell, and returns the row size
    // that results.
    const std::size_t size = placeLongValues(columns, m_cells, shape);
    if (size > layout::kMaxRowSize)
        return fail(position, nullptr,
                    "needs " + std::to_string(size) + " bytes; a Jet row holds at most " +
                        std::to_string(layout::kMaxRowSize));

    for (std::size_t i = 0; i < columns.size(); ++i) {
        Cell& cell = m_cells[i];
        if (!cell.present || !columns[i].isLongValue()) continue;
        if (cell.inlineLongValue) {
            // An inline payload needs only a descriptor built from its length; it takes no LVAL
            // row.
            cell.descriptor = inlineLongValueDescriptor(cell.bytes.size());
        } else {
            auto stored = m_longValues[m_longValueRank[i]].store(cell.bytes);
            JET_TRY(stored);
            cell.descriptor = *stored;
        }
    }

    // m_row is reused between rows. The size check ties the encoded image to the size measured
    // against kMaxRowSize.
    if (!encodeRowImage(columns, m_cells, shape, m_row) || m_row.size() != size)
        return fail(position, nullptr,
                    "row encoding did not match its computed size of " + std::to_string(size));

    JET_TRY(place(m_row));
    ++m_rowCount;
    return {};
}

// Appends to the open page. A row that does not fit causes the page to be written and a new one
// allocated.
Status TableWriter::place(const std::vector<std::uint8_t>& row) {
    if (m_page && !m_page->fits(row.size())) {
        JET_TRY(m_file.write(m_page->pageNumber(), m_page->bytes()));
        m_page.reset();
    }
    if (!m_page) {
        auto number = m_file.allocate();
        JET_TRY(number);
        // Data pages name the table's first TDEF page as their owner.
        m_page.emplace(*number, DataPageBuilder::ownerTable(m_tdefPage));
        m_dataPages.push_back(*number);
    }
    m_page->addRow(row);
    return {};
}

Status TableWriter::finish() {
    if (m_page) {
        JET_TRY(m_file.write(m_page->pageNumber(), m_page->bytes()));
        m_page.reset();
    }
    for (LongValueWriter& writer : m_longValues) JET_TRY(writer.finish());
    return {};
}

// The last data page allocated, which the free-space map lists; none for a table without rows.
std::optional<std::uint32_t> TableWriter::dataTailPage() const {
    if (m_dataPages.empty()) return std::nullopt;
    return m_dataPages.back();
}

}  // namespace jet::build
