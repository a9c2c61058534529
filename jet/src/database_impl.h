#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jet/database.h"
#include "jet/result_set.h"
#include "pager/database_file.h"
#include "pager/page_source.h"
#include "read/catalogue.h"
#include "read/database_header.h"
#include "read/table_definition.h"
#include "read/table_rows.h"
#include "sql/executor.h"

namespace jet {

// The engine behind Database: the page source, the header and the catalogue read at open.
class DatabaseImpl : public sql::DatabaseView {
public:
    struct OpenOptions {
        // Opens a password-protected file anyway. For tests that read such a file's rows; the
        // program never sets it.
        bool ignorePassword = false;
    };

    // Reads and checks the header, then the catalogue. Errors as Database::open.
    static Result<std::unique_ptr<DatabaseImpl>> open(std::shared_ptr<PageSource> source,
                                                      OpenOptions options);

    const PageSource& source() const override { return *m_source; }
    std::shared_ptr<PageSource> sharedSource() const override { return m_source; }
    const std::string& fileName() const { return m_source->name(); }
    const DatabaseHeader& header() const { return m_header; }
    const Catalogue& catalogue() const override { return m_catalogue; }
    // The file behind a database opened from disk (locks, writes); nullptr for bytes in memory.
    DatabaseFile* file() const { return m_file.get(); }
    void attachFile(std::shared_ptr<DatabaseFile> file) { m_file = std::move(file); }

    Result<TableDefinition> tableDefinition(const CatalogEntry& table) const override;
    // Every row and column of a table (user or system).
    Result<ResultSet> readTable(const CatalogEntry& table) const;

    // The rows of `table` as the file holds them now: the ones read before, as long as the
    // file's change token shows it has not changed since, else read again. Called under the
    // shared lock. Errors: those of readTableRows.
    Result<std::shared_ptr<const TableRows>> currentRows(const TableDefinition& table) override;
    // The folded values of text column `column` of `rows` (as currentRows gave them), kept with
    // them. Errors: those of FoldedTexts::build.
    Result<std::shared_ptr<const sql::FoldedTexts>> foldedTexts(
        const std::shared_ptr<const TableRows>& rows, std::size_t column) override;

    // After a write of this Database changed the rows of the table at `tdefPage` by `change`:
    // the rows kept from before it that were current when the write began (`before`, the
    // token taken under the exclusive lock before anything was written) are carried over to
    // the file's state after it, the written table's with the one record read again and its
    // folded values updated, so that the next statement needs no scan. Whatever cannot be
    // carried is dropped and read again when asked for. Called under the exclusive lock.
    void carryKeptRows(const std::optional<FileChangeToken>& before, std::uint32_t tdefPage,
                       const RowChange& change);

    // True when rows of the table at `tdefPage` are kept and `token` (taken under a lock) still
    // vouches for them: they were read, and their pages checked, as the file now stands.
    bool keptRowsCurrent(std::uint32_t tdefPage, const std::optional<FileChangeToken>& token) const;

private:
    DatabaseImpl(std::shared_ptr<PageSource> source, DatabaseHeader header, Catalogue catalogue)
        : m_source(std::move(source)),
          m_header(std::move(header)),
          m_catalogue(std::move(catalogue)) {}

    std::shared_ptr<PageSource> m_source;
    DatabaseHeader m_header;
    Catalogue m_catalogue;
    std::shared_ptr<DatabaseFile> m_file;

    // What was read of each table (by definition page), kept while the file stays as it was.
    struct KeptRows {
        FileChangeToken token;
        // Carried over a write of ours: `token` was taken right after it, so it vouches for the
        // rows only once the file's times are older than a clock tick.
        bool carried = false;
        std::shared_ptr<const TableRows> rows;
        std::map<std::size_t, std::shared_ptr<const sql::FoldedTexts>> folded;  // by column
    };
    std::map<std::uint32_t, KeptRows> m_kept;

    // Brings the written table's kept rows and folded values past `change`; false when they
    // cannot be (the caller drops them).
    bool carryWritten(KeptRows& entry, const RowChange& change);
};

}  // namespace jet
