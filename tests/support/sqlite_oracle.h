/*
 * Wraps one in-memory SQLite connection for tests. The constructor opens it, `exec` creates
 * tables, `insert` loads rows through bound parameters, and `query` returns each result row as
 * strings. A failure in any call records only the first error in `m_error`, so a caller can make a
 * series of calls and check `error()` once at the end. Copying is deleted because the object owns
 * the connection, which the destructor closes.
 */
#pragma once

// SQLite as an independent oracle for statements: the same rows loaded into an in-memory
// SQLite database, the same query run there, the rows compared.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jet/value.h"

namespace kelvora::test {

class SqliteOracle {
public:
    SqliteOracle() {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK) m_error = "cannot open SQLite";
    }
    ~SqliteOracle() { sqlite3_close(m_db); }
    SqliteOracle(const SqliteOracle&) = delete;
    SqliteOracle& operator=(const SqliteOracle&) = delete;

    // Empty when everything so far went well; otherwise the first error.
    const std::string& error() const { return m_error; }

    void exec(const std::string& sql) {
        char* message = nullptr;
        // Only the first failure is kept, so later errors caused by it don't hide the root cause.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK &&
            m_error.empty())
            m_error = sql + ": " + (message ? message : "?");
        // SQLite allocates `message` on error; `sqlite3_free` also accepts null.
        sqlite3_free(message);
    }

    // Inserts one row of text, integer and null values into `table`.
    void insert(const std::string& table, const std::vector<jet::Value>& row) {
        std::string sql = "INSERT INTO " + table + " VALUES (";
        // Adds one placeholder per value: a three-value row gives "VALUES (?, ?, ?)".
        for (std::size_t i = 0; i < row.size(); ++i) sql += i == 0 ? "?" : ", ?";
        sql += ")";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            fail(sql);
            return;
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            // SQLite numbers its parameters from 1.
            const int index = static_cast<int>(i + 1);
            // Text is bound as UTF-16 with its length in bytes, so 5 characters give 10.
            // SQLITE_TRANSIENT makes SQLite take its own copy. Any value that is neither text nor
            // a 64-bit integer is bound as null.
            if (const auto* text = std::get_if<std::u16string>(&row[i]))
                sqlite3_bind_text16(statement, index, text->data(),
                                    static_cast<int>(text->size() * sizeof(char16_t)),
                                    SQLITE_TRANSIENT);
            else if (const auto* number = std::get_if<std::int64_t>(&row[i]))
                sqlite3_bind_int64(statement, index, *number);
            else
                sqlite3_bind_null(statement, index);
        }
        // A one-row insert should finish in a single step.
        if (sqlite3_step(statement) != SQLITE_DONE) fail(sql);
        sqlite3_finalize(statement);
    }

    // Every row of `sql`'s result, each value as toDisplayText would show it (null as "<null>").
    std::vector<std::vector<std::string>> query(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            fail(sql);
            return rows;
        }
        int step = 0;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.push_back("<null>");
                } else {
                    // Integers come back as their decimal text. Their byte length is read after
                    // this conversion, so these two calls must stay in this order.
                    const auto* text = sqlite3_column_text(statement, c);
                    row.emplace_back(reinterpret_cast<const char*>(text),
                                     static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        // An error ends the loop early; it is recorded, and the rows read so far are still
        // returned.
        if (step != SQLITE_DONE) fail(sql);
        sqlite3_finalize(statement);
        return rows;
    }

private:
    void fail(const std::string& sql) {
        if (m_error.empty()) m_error = sql + ": " + sqlite3_errmsg(m_db);
    }

    sqlite3* m_db = nullptr;
    std::string m_error;
};

}  // namespace kelvora::test
