#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/result_set.h"
#include "jet/value.h"
#include "pager/page_source.h"
#include "read/table_rows.h"

namespace jet {

// The snapshot behind a ResultSet: rows of one table read by one scan, shared with the engine's
// cache and with other snapshots, and which of them it shows, in which order, with which
// columns. Values are decoded when asked for; ResultSet::value() reads memo and OLE values
// through `source`.
class ResultSetData {
public:
    std::vector<ColumnInfo> columns;
    std::vector<std::size_t> tableColumns;  // per column: its index into rows->table.columns
    std::shared_ptr<const TableRows> rows = std::make_shared<TableRows>();
    bool allRows = true;               // every row of `rows`, in their order; else `picks`
    std::vector<std::uint32_t> picks;  // indices into `rows`
    std::shared_ptr<PageSource> source;
    std::u16string sourceName;  // the table, for messages

    std::size_t rowCount() const { return allRows ? rows->size() : picks.size(); }
    // The index into `rows` of snapshot row `row` (< rowCount()).
    std::size_t tableRow(std::size_t row) const { return allRows ? row : picks[row]; }
    bool isLongValueColumn(std::size_t columnIndex) const;
};

// A snapshot of `rows` showing the table columns `tableColumns` as `names`: every row, or with
// `picks` those rows in that order.
std::shared_ptr<const ResultSetData> makeSnapshot(std::shared_ptr<PageSource> source,
                                                  std::shared_ptr<const TableRows> rows,
                                                  const std::vector<std::size_t>& tableColumns,
                                                  const std::vector<std::u16string>& names,
                                                  std::optional<std::vector<std::uint32_t>> picks);

}  // namespace jet
