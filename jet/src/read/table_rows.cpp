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
        JET_TRY(row->checkFields(m_rows.table, where));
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
    auto view = RowView::reopen(row(index), table, at);  // checked when the rows were read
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
    auto pages = readUsageMapPages(source, table.ownedPages, "table " + toUtf8(table.name));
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

Result<std::shared_ptr<const TableRows>> rowsAfterChange(const PageSource& source,
                                                         const TableRows& rows,
                                                         const TableDefinition& table,
                                                         const RowChange& change,
                                                         std::size_t& index) {
    const auto before = [](const RowLocation& a, const RowLocation& b) {
        return a.pageNumber != b.pageNumber ? a.pageNumber < b.pageNumber : a.rowIndex < b.rowIndex;
    };
    // A scan visits pages in ascending order and each page's slots in order; rows held in any
    // other order cannot tell where an added one goes.
    if (!std::is_sorted(rows.locations.begin(), rows.locations.end(), before))
        return Status(StatusCode::notFound, "the kept rows are not in page order");
    const auto place =
        std::lower_bound(rows.locations.begin(), rows.locations.end(), change.location, before);
    index = static_cast<std::size_t>(place - rows.locations.begin());
    const bool held = place != rows.locations.end() && *place == change.location;
    if (held == (change.kind == RowChange::Kind::added))
        return Status(StatusCode::notFound, "the kept rows do not match the change");

    std::shared_ptr<const TableRows> record;
    if (change.kind != RowChange::Kind::removed) {
        auto read = readRowAt(source, table, change.location);
        JET_TRY(read);
        record = std::move(*read);
    }
    const std::span<const std::uint8_t> recordBytes =
        record ? record->row(0) : std::span<const std::uint8_t>();
    const std::size_t skip = change.kind == RowChange::Kind::added ? 0 : 1;  // the old record
    const std::size_t begin = index == 0 ? 0 : rows.ends[index - 1];
    const std::size_t afterBytes = skip == 0 ? begin : rows.ends[index];  // past the old record

    auto result = std::make_shared<TableRows>();
    result->table = table;
    result->bytes.reserve(rows.bytes.size() - (afterBytes - begin) + recordBytes.size());
    result->bytes.assign(rows.bytes.begin(), rows.bytes.begin() + begin);
    result->bytes.insert(result->bytes.end(), recordBytes.begin(), recordBytes.end());
    result->bytes.insert(result->bytes.end(), rows.bytes.begin() + afterBytes, rows.bytes.end());
    if (result->bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return Status(StatusCode::notFound, "the kept rows would outgrow their offsets");

    result->locations.reserve(rows.size() + 1);
    result->ends.reserve(rows.size() + 1);
    result->locations.assign(rows.locations.begin(), rows.locations.begin() + index);
    result->ends.assign(rows.ends.begin(), rows.ends.begin() + index);
    if (record) {
        result->locations.push_back(change.location);
        result->ends.push_back(static_cast<std::uint32_t>(begin + recordBytes.size()));
    }
    // The rows after it keep their bytes, now at a shifted offset.
    const std::int64_t shift = static_cast<std::int64_t>(recordBytes.size()) -
                               static_cast<std::int64_t>(afterBytes - begin);
    for (std::size_t i = index + skip; i < rows.size(); ++i) {
        result->locations.push_back(rows.locations[i]);
        result->ends.push_back(static_cast<std::uint32_t>(rows.ends[i] + shift));
    }
    return std::shared_ptr<const TableRows>(std::move(result));
}

}  // namespace jet
