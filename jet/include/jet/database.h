#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/file_io.h"
#include "jet/result_set.h"
#include "jet/status.h"
#include "jet/value.h"

namespace jet {

class DatabaseImpl;

struct QueryInfo {
    std::u16string name;
    std::uint32_t flags = 0;  // MSysObjects Flags; (flags & 0xF0) is the kind
    std::string kindName;     // "select", "crosstab", "delete", ...
};

// An open Jet 4.0 file. Opening checks the header only; the catalogue is read once at open
// (names, kinds, TDEF pages) and tables are scanned when a statement runs.
class Database {
public:
    enum class Mode { readOnly, readWrite };

    // Errors: notFound / ioError naming the file; busy (see setBusyTimeout); notJet4 for Jet 3,
    // ACE or MSISAM files;
    // unsupported for a password or encryption; corrupt for a damaged header or catalogue.
    //
    // Before anything is read, a rollback journal left beside the file ("<file>-journal", after
    // the file's real path) by a write that was cut short is applied: the file is put back as it
    // was before that write. Opening read-only does the same through a second, read-write
    // descriptor; when the file cannot be opened for writing, the open fails with ioError saying
    // so (the half-written pages are never shown). A journal that was not written for this file
    // (the file was restored or copied in after the cut) is never applied: the open fails with
    // ioError saying what was found and what to do, and neither file changes; so is a damaged
    // journal beside a file its write changed. A leftover journal with nothing to undo is
    // cleared away, by read-only opens too; on read-only media it is passed over, and
    // notices() says it is there.
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& path, Mode mode);
    // The same, with every call on the file and its journal going through `io` (tests pass one
    // that fails or stops at a chosen call).
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& path, Mode mode,
                                                  std::shared_ptr<FileIo> io);
    // The same with a busy timeout of its own (see setBusyTimeout), the open's included.
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& path, Mode mode,
                                                  std::chrono::milliseconds busyTimeout);
    // The whole file given as bytes (tests and the fuzzer). `name` appears in messages.
    static Result<std::unique_ptr<Database>> openBytes(std::vector<std::uint8_t> bytes,
                                                       std::string name = "memory");
    ~Database();

    // User tables and saved queries, in catalogue order; system tables are left out.
    std::vector<std::u16string> tableNames() const;
    std::vector<QueryInfo> queries() const;

    // Runs one statement of the SQL subset:
    //   SELECT [DISTINCT] [TOP n [PERCENT]] * FROM <table or saved query> [WHERE <condition>]
    //     [ORDER BY <column> [ASC|DESC], ...] [;]
    // (conditions and the text order: sql/statement.h, sql/collation.h). A saved query's own
    // WHERE, ORDER BY, DISTINCT and TOP apply first. Errors: syntaxError with the position;
    // notFound for an unknown table, query or column; missingParameter for a saved query with
    // parameters; unsupported for a query kind the engine cannot run; invalidArgument for a
    // comparison of text with a number; corrupt / ioError while reading rows.
    Result<ResultSet> execute(std::u16string_view statement);
    // Runs INSERT INTO t [(c, ...)] VALUES (...), UPDATE t SET c = v, ... [WHERE ...] or DELETE
    // FROM t [WHERE ...] as one transaction and returns how many records it changed (WHERE as
    // execute() takes it; values are 'text', numbers, NULL, TRUE, FALSE and #yyyy-mm-dd#). Any
    // refusal leaves the file unchanged. Errors: syntaxError; notFound for an unknown table or
    // column; readOnly; invalidArgument for a value the column cannot take, a duplicate key or a
    // missing required key (naming the index); unsupported for an index key this program cannot
    // compute; conflict when another program changed a record after it was selected.
    Result<std::size_t> change(std::u16string_view statement);
    // Every row of a table or of a saved select query, found by name ignoring case.
    Result<ResultSet> openByName(std::u16string_view name);
    // What openByName(name) would report before it reads a row, without reading one: notFound
    // for an unknown name or a query's missing table or column, missingParameter, unsupported
    // for a query the engine cannot run, and the errors of reading the catalogue and the table
    // definition. Returns true when the open would only read the rows (a table, or a saved query
    // without WHERE, ORDER BY, DISTINCT or TOP of its own), so that it can fail now only with
    // corrupt / ioError from the scan; false when the query's own clauses run over the rows and
    // can fail there as well.
    Result<bool> checkByName(std::u16string_view name);
    // Every row of a system table (MSysObjects, MSysQueries, ...), found by name ignoring case;
    // the statements above read user tables only. Errors: notFound when no system table has
    // that name; corrupt / ioError while reading rows.
    Result<ResultSet> openSystemTable(std::u16string_view name);

    // ---- Changing records (files opened with Mode::readWrite) ----
    // `table` names a user table, ignoring case. Values and column indexes follow the columns
    // of openByName(table) (0-based). A row is named by ResultSet::location() and its version
    // by ResultSet::rowVersion() from the snapshot the caller read it in: when the row's bytes
    // no longer match that version (another program or Database changed or deleted it), the
    // write is refused with conflict.
    //
    // Each call is all or nothing: the changed pages, usage maps and counters go through a
    // rollback journal beside the file and reach it together; on any error the file is as it
    // was. Each call holds an exclusive lock on the file (shared with our other processes)
    // for its duration. Result sets taken earlier stay valid: old memo values are never
    // overwritten.
    //
    // Errors: readOnly (opened read-only, a file damaged as isReadOnly says, or the file has a
    // second name through a hard link, under which a change cut short could not be found; names
    // the file); busy (see setBusyTimeout); notFound (no such table, no record at that
    // location); conflict; invalidArgument (a value the column cannot hold: text longer than
    // the column, counted in UTF-16 code units as Jet counts it; NaN or an infinity in a single
    // or double column; a date outside the years 100 to 9999; a decimal with more digits than
    // its column's precision or Jet's 28; also a record over 4060 bytes, a value for an
    // AutoNumber column); unsupported (inserting into or deleting from a table with indexes,
    // changing an indexed column); corrupt (also for a table whose pages do not check out as a
    // read checks them: nothing is written into it); ioError.

    // Adds a record: one value per column (Null allowed; AutoNumber columns take Null and are
    // numbered here). Memo and OLE values of up to 64 bytes stay in the row, longer ones go to
    // the column's long-value pages (one row up to 3816 bytes, a chain beyond).
    Result<RowLocation> insertRow(std::u16string_view table, const std::vector<Value>& values);
    // Adds every row of `rows` as insertRow does, all in one write: all of them or none.
    Result<std::size_t> insertRows(std::u16string_view table,
                                   const std::vector<std::vector<Value>>& rows);
    // Changes some columns of a record, given as (column index, new value). The record is
    // rewritten in place when it still fits its slot, else moved behind a forwarding pointer;
    // its location stays the same either way.
    Status updateRow(std::u16string_view table, RowLocation row, std::uint64_t expectedVersion,
                     const std::vector<std::pair<std::size_t, Value>>& changes);
    // Deletes a record.
    Status deleteRow(std::u16string_view table, RowLocation row, std::uint64_t expectedVersion);
    // The record at `row` as it is now, as a one-row snapshot with every column (its version
    // is the one the next update or delete expects). Errors: notFound when the table has no
    // record there; corrupt; ioError.
    Result<ResultSet> readRow(std::u16string_view table, RowLocation row);

    // True for a file opened read-only, and for one the engine will not write as it is: a file
    // whose size is not a whole number of pages is damaged (its end was cut short), and every
    // write into it is refused with readOnly saying so, the file left as it is.
    // Every read and write takes a lock on the file (see above). While another program holds
    // it, an operation waits up to the busy timeout (3 seconds unless set here; 0 tries once),
    // then fails with busy, nothing read or changed; the same call succeeds once the lock is
    // gone. Opening waits the same way.
    void setBusyTimeout(std::chrono::milliseconds timeout);

    bool isReadOnly() const;
    // Why the file is read-only, in words for the user ("it is damaged: ..."); empty when it
    // is writable or was simply opened read-only.
    std::string readOnlyReason() const;
    const std::string& fileName() const;
    // What the open and the reads since noticed that stopped nothing but that the user may want
    // to know, in words for the user, each once, oldest first. Now only a leftover rollback
    // journal with nothing to undo that could not be removed (read-only media), which the next
    // open from writable media clears away. Empty for a database opened from bytes.
    std::vector<std::string> notices() const;
    DatabaseImpl& impl() { return *m_impl; }

private:
    explicit Database(std::unique_ptr<DatabaseImpl> impl);
    static Result<std::unique_ptr<Database>> openFile(const std::filesystem::path& path, Mode mode,
                                                      std::shared_ptr<FileIo> io,
                                                      std::chrono::milliseconds busyTimeout);
    std::unique_ptr<DatabaseImpl> m_impl;
};

}  // namespace jet
