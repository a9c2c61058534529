// Database's data-changing statements (INSERT, UPDATE, DELETE) and its insertion of many rows:
// each runs as one transaction through the row writer, which keeps the table's indexes.

#include "database_impl.h"
#include "format/layout.h"
#include "format/names.h"
#include "jet/database.h"
#include "pager/transaction.h"
#include "sql/modify.h"
#include "write/row_writer.h"

namespace jet {

// Takes the exclusive lock and inserts every row in one transaction; the first failing insert
// returns before commit. It does not carry kept rows: afterwards, each table's kept rows are
// reused only if the file's change token still vouches for them.
Result<std::size_t> Database::insertRows(std::u16string_view tableName,
                                         const std::vector<std::vector<Value>>& rows) {
    DatabaseFile* file = m_impl->file();
    if (file == nullptr || !file->writable())
        return Status(StatusCode::readOnly,
                      "\"" + m_impl->fileName() + "\" is open read-only; nothing was changed");
    const CatalogEntry* entry = m_impl->catalogue().findUserTable(tableName);
    if (entry == nullptr)
        return Status(StatusCode::notFound, "there is no table \"" +
                                                toUtf8(std::u16string(tableName)) + "\" in \"" +
                                                m_impl->fileName() + "\"");
    JET_TRY(file->lockExclusive());
    FileLockGuard guard(file);
    Transaction transaction(*file);
    auto writer = RowWriter::open(transaction, entry->tdefPage(), entry->name);
    JET_TRY(writer);
    for (const std::vector<Value>& row : rows) JET_TRY(writer->insert(row));
    JET_TRY(transaction.commit());
    // Any failed insert returned early, so this equals the number of rows written.
    return rows.size();
}

Result<std::size_t> Database::change(std::u16string_view text) {
    // The statement is parsed before writability is checked, so a syntax error is reported even on
    // a read-only file.
    auto statement = sql::parseChange(text);
    JET_TRY(statement);
    DatabaseFile* file = m_impl->file();
    if (file == nullptr || !file->writable())
        return Status(StatusCode::readOnly,
                      "\"" + m_impl->fileName() + "\" is open read-only; nothing was changed");
    const CatalogEntry* entry = m_impl->catalogue().findUserTable(statement->table);
    if (entry == nullptr)
        return Status(StatusCode::notFound, "there is no table \"" + toUtf8(statement->table) +
                                                "\" in \"" + m_impl->fileName() + "\"");
    // The records an UPDATE or DELETE changes, found as SELECT finds them; each is checked to be
    // as it was read when the transaction reaches it.
    std::vector<std::pair<RowLocation, std::uint64_t>> targets;
    if (statement->kind != sql::ChangeStatement::Kind::insert) {
        // For example, DELETE FROM T WHERE x = 1 becomes SELECT * FROM [T] WHERE x = 1. execute
        // takes the shared lock itself, so the targets are found before the exclusive lock is
        // taken.
        std::u16string select = u"SELECT * FROM [" + entry->name + u"]";
        if (!statement->where.empty()) select += u" WHERE " + statement->where;
        auto rows = execute(select);
        JET_TRY(rows);
        for (std::size_t i = 0; i < rows->rowCount(); ++i)
            targets.emplace_back(rows->location(i), rows->rowVersion(i));
    }

    JET_TRY(file->lockExclusive());
    FileLockGuard guard(file);
    Transaction transaction(*file);
    auto writer = RowWriter::open(transaction, entry->tdefPage(), entry->name);
    JET_TRY(writer);
    const TableDefinition& table = writer->definition();
    std::vector<std::pair<std::size_t, Value>> assigned;
    for (std::size_t i = 0; i < statement->columns.size(); ++i) {
        const ColumnDefinition* column = table.findColumn(statement->columns[i]);
        if (column == nullptr)
            return Status(StatusCode::notFound, "table \"" + toUtf8(table.name) +
                                                    "\" has no column \"" +
                                                    toUtf8(statement->columns[i]) + "\"");
        // The column's index is its position in table.columns, found from its address.
        const std::size_t index = static_cast<std::size_t>(column - table.columns.data());
        // Each column is compared with those assigned before it, so a repeated name is rejected
        // before any row is written.
        for (const auto& [earlier, value] : assigned)
            if (earlier == index)
                return Status(StatusCode::invalidArgument,
                              "column \"" + toUtf8(column->name) + "\" is given twice");
        auto value = sql::valueFor(*column, statement->values[i], table.name);
        JET_TRY(value);
        assigned.emplace_back(index, std::move(*value));
    }
    std::size_t changed = 0;
    switch (statement->kind) {
        case sql::ChangeStatement::Kind::insert: {
            if (statement->columns.empty()) {
                // With no column list, values pair with columns by position: a 3-column table
                // given 2 values fails with "has 3 columns; 2 values given".
                if (statement->values.size() != table.columns.size())
                    return Status(StatusCode::invalidArgument,
                                  "table \"" + toUtf8(table.name) + "\" has " +
                                      std::to_string(table.columns.size()) + " columns; " +
                                      std::to_string(statement->values.size()) + " values given");
                for (std::size_t i = 0; i < table.columns.size(); ++i) {
                    auto value = sql::valueFor(table.columns[i], statement->values[i], table.name);
                    JET_TRY(value);
                    assigned.emplace_back(i, std::move(*value));
                }
            }
            // Columns not given are null (Yes/No columns false), as Access leaves columns
            // without a default value.
            std::vector<Value> values(table.columns.size());
            for (std::size_t i = 0; i < table.columns.size(); ++i)
                if (table.columns[i].type == layout::kTypeBoolean) values[i] = false;
            // Given values overwrite the null and false defaults set above.
            for (auto& [index, value] : assigned) values[index] = std::move(value);
            auto added = writer->insert(values);
            JET_TRY(added);
            changed = 1;
            break;
        }
        case sql::ChangeStatement::Kind::update:
            for (const auto& [location, version] : targets) {
                // Every target gets the same assignments; the first failing update returns before
                // commit.
                JET_TRY(writer->update(location, version, assigned));
                ++changed;
            }
            break;
        case sql::ChangeStatement::Kind::remove:
            for (const auto& [location, version] : targets) {
                JET_TRY(writer->remove(location, version));
                ++changed;
            }
            break;
    }
    JET_TRY(transaction.commit());
    // Counts records in the statement: 1 for an INSERT, the number of targets for UPDATE and
    // DELETE.
    return changed;
}

}  // namespace jet
