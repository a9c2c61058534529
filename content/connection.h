#pragma once

#include <chrono>
#include <memory>

#include <QString>
#include <QStringList>

namespace jet {
class Database;
class ResultSet;
class Status;
}  // namespace jet

namespace content {

// The program's one connection to the collection. The connection string is kept whole, as the
// program has always carried it; of its settings the engine uses the data source (a file name
// resolved against the working directory at the moment of opening), the share mode (other
// programs may read and write the file at the same time) and the empty password (no prompt).
class Connection {
public:
    static const QString& connectionString();
    // One setting of the connection string by name ignoring case, quotes removed; empty when
    // absent.
    static QString setting(const QString& connectionString, const QString& name);

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_database != nullptr; }
    // Opens the data source; throws Failure with the engine's message. A file that cannot be
    // opened for writing is opened read-only: reading works and a write says why it cannot.
    void open();
    void close();

    // Runs a statement, or opens a table or saved query by name; opens the connection first
    // when it is closed. Throws Failure.
    jet::ResultSet execute(const QString& statement);
    jet::ResultSet openByName(const QString& name);
    // Checks that a table or saved query would open by name, reading none of its rows; throws
    // Failure with the message the open would give for a missing name, table or column, a
    // query with parameters or one the engine cannot run. Returns false when the query's own
    // clauses run over the rows, so that only a real open can tell whether it opens.
    bool checkByName(const QString& name);

    jet::Database* database() { return m_database.get(); }
    bool isReadOnly() const { return m_readOnly; }
    // What the user is told of a collection open read-only: that it is, by its file name, and
    // then what the engine noticed as it opened (a leftover journal on the read-only media),
    // which the open also wrote to the log. Empty while the collection is writable or not open.
    QString readOnlyNotice() const;
    // The absolute path of the collection as it was opened; empty before.
    const QString& filePath() const { return m_filePath; }

    // Every statement text and table name sent, in order (for tests and diagnostics).
    const QStringList& statementLog() const { return m_statementLog; }

    // How long an open or read waits for another program's lock before it fails with a
    // message that the collection is busy.
    static constexpr std::chrono::milliseconds kBusyTimeout{3000};

private:
    void ensureOpen();
    std::chrono::milliseconds busyTimeout() const;
    void noteBusy(const jet::Status& status);

    std::unique_ptr<jet::Database> m_database;
    QString m_filePath;
    bool m_readOnly = false;
    bool m_busy = false;  // the last open or read found the collection busy
    QStringList m_statementLog;
};

}  // namespace content
