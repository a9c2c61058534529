#include "read/table_rows.h"

#include <algorithm>
#include <limits>

#include "read/table_scan.h"
#include "read/usage_map.h"

namespace jet {

namespace {

// Copies each visited row into `rows` after checking it.
class RowCollector {
public:
    explicit RowCollector(TableRows& rows) : m_rows(rows) {}

    Status operator()(RowLocation location, std::span<const std::uint8_t> bytes) {
        const RowWhere where{&m_rows.table.name, location.pageNumber, location.rowIndex};
        auto row = RowView::open(bytes, m_rows.table, where);
        JET_TRY(row);
        for (const ColumnDefinition& column : m_rows.table.columns) {
            auto field = row->field(column, where);
            JET_TRY(field);
            JET_TRY(checkField(column, *field, where));
        }
        if (m_rows.bytes.size() + bytes.size() > std::numeric_limits<std::uint32_t>::max())
            return corrupt("the rows of table " + toUtf8(m_rows.table.name) +
                           " take more than 4 GB, more than a Jet file holds");
        m_rows.bytes.insert(m_rows.bytes.end(), bytes.begin(), bytes.end());
        m_rows.ends.push_back(static_cast<std::uint32_t>(m_rows.bytes.size()));
        m_rows.locations.push_back(location);
        return {};
    }

private:
    TableRows& m_rows;
};

}  // namespace

Result<FieldBytes> TableRows::field(std::size_t index, std::size_t column) const {
    const RowWhere at = where(index);
    auto view = RowView::open(row(index), table, at);
    JET_TRY(view);
    return view->field(table.columns[column], at);
}

Result<Value> TableRows::value(std::size_t index, std::size_t column) const {
    auto stored = field(index, column);
    JET_TRY(stored);
    return decodeField(table.columns[column], *stored, where(index));
}

Result<std::shared_ptr<const TableRows>> readTableRows(const PageSource& source,
                                                       const TableDefinition& table) {
    auto pages = UsageMap::readPages(source, table.ownedPages, "table " + toUtf8(table.name));
    JET_TRY(pages);
    auto rows = std::make_shared<TableRows>();
    rows->table = table;
    // The bytes cannot outgrow the listed pages. A reservation costs address space only until
    // it is written, but a damaged map may list most of a 2 GB file: past 64 MB the buffer grows
    // as it fills. The stored row count is a hint (it may be stale or damaged), so the per-row
    // vectors reserve no more than the pages can hold, and a million rows at most.
    constexpr std::size_t kReserveLimit = std::size_t{64} << 20;
    rows->bytes.reserve(std::min(pages->size() * layout::kPageSize, kReserveLimit));
    constexpr std::size_t kReserveRowLimit = std::size_t{1} << 20;
    const std::size_t expected = std::min<std::size_t>(
        {table.rowCount, pages->size() * layout::kMaxRowsPerPage, kReserveRowLimit});
    rows->locations.reserve(expected);
    rows->ends.reserve(expected);
    JET_TRY(scanPages(source, table, *pages, RowCollector(*rows)));
    if (rows->bytes.capacity() > rows->bytes.size() + rows->bytes.size() / 4)
        rows->bytes.shrink_to_fit();
    return std::shared_ptr<const TableRows>(std::move(rows));
}

Result<std::shared_ptr<const TableRows>> readRowAt(const PageSource& source,
                                                   const TableDefinition& table,
                                                   RowLocation location) {
    auto rows = std::make_shared<TableRows>();
    rows->table = table;
    JET_TRY(visitRowAt(source, table, location, RowCollector(*rows)));
    return std::shared_ptr<const TableRows>(std::move(rows));
}

}  // namespace jet
