// Database's write calls: each takes the exclusive lock, runs one RowWriter operation in a
// Transaction and commits it.

#include "database_impl.h"
#include "format/names.h"
#include "jet/database.h"
#include "pager/transaction.h"
#include "write/row_writer.h"

namespace jet {

namespace {

// An insertion's result carries the new record's location, which replaces the empty `row` that
// insertRow passes in.
RowLocation changedAt(const Result<RowLocation>& added, RowLocation) {
    return *added;
}
// Status-returning operations (update, remove) name the record they were given.
RowLocation changedAt(const Status&, RowLocation row) {
    return row;
}

// `row`: the record a change or removal names (an insertion names its own when it is done).
template <typename Operation>
auto runWrite(DatabaseImpl& impl, std::u16string_view table, RowChange::Kind kind, RowLocation row,
              Operation operation) -> decltype(operation(std::declval<RowWriter&>())) {
    DatabaseFile* file = impl.file();
    if (file == nullptr || !file->writable())
        return Status(StatusCode::readOnly,
                      "\"" + impl.fileName() + "\" is open read-only; the change was not saved");
    const CatalogEntry* entry = impl.catalogue().findUserTable(table);
    if (entry == nullptr)
        return Status(StatusCode::notFound, "there is no table \"" + toUtf8(std::u16string(table)) +
                                                "\" in \"" + impl.fileName() + "\"");
    JET_TRY(file->lockExclusive());
    FileLockGuard guard(file);
    // The token is taken under the exclusive lock before anything is written; it decides both
    // whether the kept rows were checked and which ones carryKeptRows keeps.
    const std::optional<FileChangeToken> before = file->changeToken();
    Transaction transaction(*file);
    // Rows kept from a read of the file as it now stands were checked as they were read.
    const bool checked = impl.keptRowsCurrent(entry->tdefPage(), before);
    auto writer = RowWriter::open(transaction, entry->tdefPage(), entry->name, checked);
    JET_TRY(writer);
    auto result = operation(*writer);
    JET_TRY(result);
    JET_TRY(transaction.commit());
    // Kept rows are carried only after a successful commit; any earlier failure returns and leaves
    // them as they were.
    impl.carryKeptRows(before, entry->tdefPage(), RowChange{kind, changedAt(result, row)});
    return result;
}

}  // namespace

bool Database::isReadOnly() const {
    const DatabaseFile* file = m_impl->file();
    // A writable file that reports a damage refusal also counts as read-only.
    return file == nullptr || !file->writable() || file->damageRefusal().has_value();
}

std::string Database::readOnlyReason() const {
    const DatabaseFile* file = m_impl->file();
    if (file == nullptr || !file->writable()) return {};
    // Empty for bytes or a read-only open; otherwise the damage refusal's message, if there is
    // one.
    return file->damageRefusal().value_or(std::string());
}

Result<RowLocation> Database::insertRow(std::u16string_view table,
                                        const std::vector<Value>& values) {
    return runWrite(*m_impl, table, RowChange::Kind::added, {},
                    [&](RowWriter& writer) { return writer.insert(values); });
}

Status Database::updateRow(std::u16string_view table, RowLocation row,
                           std::uint64_t expectedVersion,
                           const std::vector<std::pair<std::size_t, Value>>& changes) {
    return runWrite(*m_impl, table, RowChange::Kind::changed, row, [&](RowWriter& writer) {
        return writer.update(row, expectedVersion, changes);
    });
}

Status Database::deleteRow(std::u16string_view table, RowLocation row,
                           std::uint64_t expectedVersion) {
    return runWrite(*m_impl, table, RowChange::Kind::removed, row,
                    [&](RowWriter& writer) { return writer.remove(row, expectedVersion); });
}

}  // namespace jet
