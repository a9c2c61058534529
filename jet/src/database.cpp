/*
 * Implements the Database front end and its DatabaseImpl engine: opening from a file or from
 * bytes, listing catalogue entries, and running statements and reads under the shared lock.
 * DatabaseImpl::open reads the header and then the catalogue; openFile does that under a shared
 * lock and attaches the file afterwards. m_kept maps each table's definition page to rows already
 * read, the change token that vouches for them, and folded text columns. currentRows reuses an
 * entry while keptRowsCurrent accepts the token, foldedTexts caches only against the kept rows,
 * and carryKeptRows moves entries across this Database's own writes or drops them.
 */
#include "jet/database.h"

#include "database_impl.h"
#include "format/names.h"
#include "read/table_scan.h"
#include "sql/executor.h"
#include "sql/folded_texts.h"

namespace jet {

Result<std::unique_ptr<DatabaseImpl>> DatabaseImpl::open(std::shared_ptr<PageSource> source,
                                                         OpenOptions options) {
    auto header = DatabaseHeader::read(*source);
    JET_TRY(header);
    if (!options.ignorePassword || header->databaseKey != 0)
        JET_TRY(header->checkSupported(source->name()));
    auto catalogue = Catalogue::read(*source);
    // The catalogue's error code is kept; only the message gains the file name.
    if (!catalogue.ok())
        return Status(catalogue.status().code(), "cannot read the catalogue of \"" +
                                                     source->name() +
                                                     "\": " + catalogue.status().message());
    // The constructor is private, hence new rather than make_unique.
    return std::unique_ptr<DatabaseImpl>(
        new DatabaseImpl(std::move(source), std::move(*header), std::move(*catalogue)));
}

Result<TableDefinition> DatabaseImpl::tableDefinition(const CatalogEntry& table) const {
    return TableDefinition::read(*m_source, table.tdefPage(), table.name);
}

Result<ResultSet> DatabaseImpl::readTable(const CatalogEntry& table) const {
    auto definition = tableDefinition(table);
    JET_TRY(definition);
    return takeSnapshot(m_source, *definition, allColumns(*definition));
}

Result<std::shared_ptr<const TableRows>> DatabaseImpl::currentRows(const TableDefinition& table) {
    // Bytes in memory never change; a file's token is taken before its rows are read, so a
    // change made while they are read shows in the next token.
    std::optional<FileChangeToken> token;
    // Bytes in memory get a default token marked settled, so their kept rows are always reused.
    if (m_file == nullptr)
        token.emplace().settled = true;
    else
        token = m_file->changeToken();
    // A hit returns the very shared_ptr stored earlier, which foldedTexts relies on to recognise
    // kept rows.
    if (keptRowsCurrent(table.tdefPage, token)) return m_kept.at(table.tdefPage).rows;
    auto rows = readTableRows(*m_source, table);
    JET_TRY(rows);
    // Without a token nothing can vouch for the rows, so any older entry is erased and the rows
    // are read again on every call.
    if (token)
        m_kept[table.tdefPage] = KeptRows{*token, false, *rows, {}};
    else
        m_kept.erase(table.tdefPage);
    return rows;
}

Result<std::shared_ptr<const sql::FoldedTexts>> DatabaseImpl::foldedTexts(
    const std::shared_ptr<const TableRows>& rows, std::size_t column) {
    const auto kept = m_kept.find(rows->table.tdefPage);
    // Folded values are cached only for the rows currently kept; rows from an older read get
    // freshly built values that are not stored.
    const bool keep = kept != m_kept.end() && kept->second.rows == rows;
    if (keep) {
        const auto found = kept->second.folded.find(column);
        if (found != kept->second.folded.end()) return found->second;
    }
    auto folded = sql::FoldedTexts::build(*rows, column);
    JET_TRY(folded);
    if (keep) kept->second.folded[column] = *folded;
    return folded;
}

bool DatabaseImpl::keptRowsCurrent(std::uint32_t tdefPage,
                                   const std::optional<FileChangeToken>& token) const {
    const auto kept = m_kept.find(tdefPage);
    // An entry carried over a write of ours holds an unsettled token; a later token in the same
    // state is accepted only once it is settled, so until then the rows are read again.
    return token && kept != m_kept.end() && kept->second.token.sameState(*token) &&
           (kept->second.token.settled || (kept->second.carried && token->settled));
}

void DatabaseImpl::carryKeptRows(const std::optional<FileChangeToken>& before,
                                 std::uint32_t tdefPage, const RowChange& change) {
    // `after` is taken once, after the write, and becomes the token of every entry that survives.
    const std::optional<FileChangeToken> after = m_file ? m_file->changeToken() : std::nullopt;
    for (auto kept = m_kept.begin(); kept != m_kept.end();) {
        KeptRows& entry = kept->second;
        // Current when the write began: the token vouched for the rows then, as it does for a
        // statement.
        const bool current = before && after && entry.token.sameState(*before) &&
                             (entry.token.settled || (entry.carried && before->settled));
        // Entries of other tables keep their rows unchanged; only the written table's entry is
        // rebuilt by carryWritten.
        bool carried = current;
        if (carried && kept->first == tdefPage) carried = carryWritten(entry, change);
        if (!carried) {
            kept = m_kept.erase(kept);
            continue;
        }
        // `after` is present here because `current` required it.
        entry.token = *after;
        entry.carried = true;
        ++kept;
    }
}

bool DatabaseImpl::carryWritten(KeptRows& entry, const RowChange& change) {
    // The definition as the write left it (row count, next autonumber).
    auto table =
        TableDefinition::read(*m_source, entry.rows->table.tdefPage, entry.rows->table.name);
    // Any failure returns false before `entry` is touched: rows and folded values are replaced
    // together only once all of them succeed.
    if (!table.ok()) return false;
    std::size_t index = 0;
    auto rows = rowsAfterChange(*m_source, *entry.rows, *table, change, index);
    if (!rows.ok()) return false;
    std::map<std::size_t, std::shared_ptr<const sql::FoldedTexts>> folded;
    for (const auto& [column, texts] : entry.folded) {
        // `index` was set by rowsAfterChange to the changed record's position, which afterChange
        // uses with the change kind.
        auto edited = sql::FoldedTexts::afterChange(*texts, **rows, change.kind, index);
        if (!edited.ok()) return false;
        folded[column] = std::move(*edited);
    }
    entry.rows = std::move(*rows);
    entry.folded = std::move(folded);
    return true;
}

Database::Database(std::unique_ptr<DatabaseImpl> impl) : m_impl(std::move(impl)) {}

Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& path, Mode mode) {
    // Uses the system file I/O; the next overload adds the default busy timeout.
    return open(path, mode, systemFileIo());
}

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& path, Mode mode,
                                                 std::shared_ptr<FileIo> io) {
    return openFile(path, mode, std::move(io), DatabaseFile::kDefaultBusyTimeout);
}

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& path, Mode mode,
                                                 std::chrono::milliseconds busyTimeout) {
    return openFile(path, mode, systemFileIo(), busyTimeout);
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout) {
    // Bytes opened in memory have no file, so the timeout is ignored.
    if (DatabaseFile* file = m_impl->file()) file->setBusyTimeout(timeout);
}

Result<std::unique_ptr<Database>> Database::openFile(const std::filesystem::path& path, Mode mode,
                                                     std::shared_ptr<FileIo> io,
                                                     std::chrono::milliseconds busyTimeout) {
    auto file = DatabaseFile::open(path, mode == Mode::readWrite, std::move(io));
    JET_TRY(file);
    // One shared object serves as both the page source and the file that handles locks and writes.
    const std::shared_ptr<DatabaseFile> shared = std::move(*file);
    shared->setBusyTimeout(busyTimeout);
    // The shared lock also rolls back what a writer that died left half-written.
    auto impl = [&]() -> Result<std::unique_ptr<DatabaseImpl>> {
        const SharedLockGuard lock(*shared);
        JET_TRY(lock);
        return DatabaseImpl::open(shared, {});
    }();
    JET_TRY(impl);
    (*impl)->attachFile(shared);
    return std::unique_ptr<Database>(new Database(std::move(*impl)));
}

// With no file attached, writes are refused as read-only and notices() is empty.
Result<std::unique_ptr<Database>> Database::openBytes(std::vector<std::uint8_t> bytes,
                                                      std::string name) {
    auto impl = DatabaseImpl::open(
        std::shared_ptr<PageSource>(PageSource::fromBytes(std::move(bytes), std::move(name))), {});
    JET_TRY(impl);
    return std::unique_ptr<Database>(new Database(std::move(*impl)));
}

std::vector<std::u16string> Database::tableNames() const {
    std::vector<std::u16string> names;
    // Names come in the catalogue's order; system tables are left out.
    for (const CatalogEntry& entry : m_impl->catalogue().userTables()) names.push_back(entry.name);
    return names;
}

std::vector<QueryInfo> Database::queries() const {
    std::vector<QueryInfo> queries;
    for (const CatalogEntry& entry : m_impl->catalogue().queries())
        queries.push_back({entry.name, entry.flags, queryKindName(entry.flags)});
    return queries;
}

Result<ResultSet> Database::execute(std::u16string_view statement) {
    // A snapshot is taken under the shared lock: no writer of ours is half-way meanwhile.
    const SharedLockGuard lock(*m_impl->sharedSource());
    JET_TRY(lock);
    return sql::execute(*m_impl, statement);
}

Result<ResultSet> Database::openByName(std::u16string_view name) {
    const SharedLockGuard lock(*m_impl->sharedSource());
    JET_TRY(lock);
    return sql::openByName(*m_impl, name);
}

Result<bool> Database::checkByName(std::u16string_view name) {
    const SharedLockGuard lock(*m_impl->sharedSource());
    JET_TRY(lock);
    return sql::checkByName(*m_impl, name);
}

Result<ResultSet> Database::openSystemTable(std::u16string_view name) {
    // The lookup uses the catalogue read at open and takes no lock; the lock is needed only for
    // reading pages.
    const CatalogEntry* entry = m_impl->catalogue().findSystemTable(name);
    if (entry == nullptr)
        return Status(StatusCode::notFound, "no system table named \"" +
                                                toUtf8(std::u16string(name)) + "\" in \"" +
                                                m_impl->fileName() + "\"");
    const SharedLockGuard lock(*m_impl->sharedSource());
    JET_TRY(lock);
    return m_impl->readTable(*entry);
}

Result<ResultSet> Database::readRow(std::u16string_view table, RowLocation row) {
    const CatalogEntry* entry = m_impl->catalogue().findUserTable(table);
    if (entry == nullptr)
        return Status(StatusCode::notFound, "there is no table \"" + toUtf8(std::u16string(table)) +
                                                "\" in \"" + m_impl->fileName() + "\"");
    const SharedLockGuard lock(*m_impl->sharedSource());
    JET_TRY(lock);
    auto definition = m_impl->tableDefinition(*entry);
    JET_TRY(definition);
    SnapshotRequest request = allColumns(*definition);
    // Setting `only` restricts the snapshot to the one record while keeping every column.
    request.only = row;
    return takeSnapshot(m_impl->sharedSource(), *definition, request);
}

const std::string& Database::fileName() const {
    return m_impl->fileName();
}

std::vector<std::string> Database::notices() const {
    const DatabaseFile* file = m_impl->file();
    // A database opened from bytes has no file and so no notices.
    if (file == nullptr) return {};
    return file->notices();
}

}  // namespace jet
