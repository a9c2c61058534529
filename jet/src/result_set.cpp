/*
 * Serves a read-only table snapshot. makeSnapshot pairs already-read rows with the chosen columns,
 * their output names and an optional list of picked rows, and ResultSet answers column, row and
 * cell queries from that shared data. Short cells come straight from the rows' own decoder. Memo
 * and OLE cells hold a descriptor, which value() follows into the file under a shared lock; it
 * decodes memo bytes as text and returns OLE bytes as they are.
 */
#include "jet/result_set.h"

#include "fingerprint.h"
#include "layout.h"
#include "long_value.h"
#include "names.h"
#include "result_set_data.h"
#include "text_codec.h"
#include "write/database_file.h"

namespace jet {

// Memo and OLE cells are stored as a descriptor rather than the value, so value() must read them
// from the file.
bool ResultSetData::isLongValueColumn(std::size_t columnIndex) const {
    const std::uint8_t type = columns[columnIndex].typeCode;
    return type == layout::kTypeMemo || type == layout::kTypeOle;
}

std::shared_ptr<const ResultSetData> makeSnapshot(std::shared_ptr<const PageSource> source,
                                                  std::shared_ptr<const TableRows> rows,
                                                  const std::vector<std::size_t>& tableColumns,
                                                  const std::vector<std::u16string>& names,
                                                  std::optional<std::vector<std::uint32_t>> picks) {
    auto data = std::make_shared<ResultSetData>();
    data->source = std::move(source);
    data->sourceName = rows->table.name;
    // Each output column takes its type and length from the table column and its name from `names`
    // at the same index; at() throws when either index is out of range.
    for (std::size_t i = 0; i < tableColumns.size(); ++i) {
        const ColumnDefinition& column = rows->table.columns.at(tableColumns[i]);
        data->columns.push_back({names.at(i), column.type, column.length});
    }
    data->tableColumns = tableColumns;
    // Moved only after sourceName and the columns have been read through `rows`, which is null
    // once moved.
    data->rows = std::move(rows);
    // No picks means every table row is in the result.
    data->allRows = !picks.has_value();
    if (picks) data->picks = std::move(*picks);
    return data;
}

// A default set gets empty data rather than none, so every accessor can dereference m_data.
ResultSet::ResultSet() : m_data(std::make_shared<ResultSetData>()) {}

ResultSet::ResultSet(std::shared_ptr<const ResultSetData> data) : m_data(std::move(data)) {}

const std::vector<ColumnInfo>& ResultSet::columns() const {
    return m_data->columns;
}

int ResultSet::columnIndex(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_data->columns.size(); ++i)
        if (namesEqual(m_data->columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

const std::u16string& ResultSet::tableName() const {
    return m_data->sourceName;
}

std::size_t ResultSet::rowCount() const {
    return m_data->rowCount();
}

RowLocation ResultSet::location(std::size_t rowIndex) const {
    // An index past the end gives a default RowLocation instead of failing.
    return rowIndex < m_data->rowCount() ? m_data->rows->locations[m_data->tableRow(rowIndex)]
                                         : RowLocation{};
}

std::uint64_t ResultSet::rowVersion(std::size_t rowIndex) const {
    // A 64-bit fingerprint of the row's stored bytes; 0 for an index past the end.
    return rowIndex < m_data->rowCount()
               ? fingerprint64(m_data->rows->row(m_data->tableRow(rowIndex)))
               : 0;
}

Result<Value> ResultSet::value(std::size_t rowIndex, std::size_t columnIndex) const {
    const ResultSetData& data = *m_data;
    if (rowIndex >= data.rowCount() || columnIndex >= data.columns.size())
        return Status(StatusCode::notFound, "no cell at row " + std::to_string(rowIndex) +
                                                ", column " + std::to_string(columnIndex) + " (" +
                                                std::to_string(data.rowCount()) + " rows, " +
                                                std::to_string(data.columns.size()) + " columns)");
    const std::size_t tableRow = data.tableRow(rowIndex);
    auto decoded = data.rows->value(tableRow, data.tableColumns[columnIndex]);
    JET_TRY(decoded);
    const Value& cell = *decoded;
    // Short columns and null long values are returned as decoded; only a present memo or OLE
    // descriptor goes on to the file.
    if (!data.isLongValueColumn(columnIndex) || isNull(cell)) return std::move(*decoded);

    const RowLocation where = data.rows->locations[tableRow];
    const std::string context = "column " + toUtf8(data.columns[columnIndex].name) + ", page " +
                                std::to_string(where.pageNumber) + ", row " +
                                std::to_string(where.rowIndex) + ", table " +
                                toUtf8(data.sourceName);
    const auto& field = std::get<std::vector<std::uint8_t>>(cell);
    // Under the shared lock no writer is half-way, so the stamp check and the rows it vouches
    // for are read from one state of the file.
    auto* file = dynamic_cast<const DatabaseFile*>(data.source.get());
    DatabaseFile* lockable = const_cast<DatabaseFile*>(file);
    // The lock is taken only when the source is a DatabaseFile; the guard is built after
    // lockShared succeeds, so a failed lock returns before any guard exists.
    if (lockable != nullptr) JET_TRY(lockable->lockShared());
    FileLockGuard guard(lockable);
    auto bytes = readLongValue(*data.source, field, context, LongValueReader::snapshot);
    JET_TRY(bytes);
    Value value;
    if (data.columns[columnIndex].typeCode == layout::kTypeMemo)
        value.emplace<std::u16string>(decodeText(*bytes));
    else
        value.emplace<std::vector<std::uint8_t>>(std::move(*bytes));
    return value;
}

}  // namespace jet
