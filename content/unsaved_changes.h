#pragma once

#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace content {

// A change typed into one record that could not be written to the collection.
struct UnsavedChange {
    QString table;        // the content table of the record
    QString recordTitle;  // its title as shown, typed or stored; empty when it has none
    bool newRecord = false;
    QString reason;  // the message that refused the write
    // The fields the change changed, in column order: name and the text typed (CR LF breaks).
    QList<std::pair<QString, QString>> fields;
};

// How the record is named to the user: Record «title» in table, New record in table, ...
QString describeRecord(const UnsavedChange& change);

// The plain text that keeps the changes: a heading with `collection` (its file name) and the
// time, then for each record its name, the reason and every field's text. LF line breaks.
QString unsavedChangesText(const QList<UnsavedChange>& changes, const QString& collection,
                           const QDateTime& when);

// Where the text goes: a file named after `when` in the first of `folders` that can be written
// (the collection's own folder first, then the user's data folder, which is made when missing),
// never an existing file. Empty when no folder can take it.
QString unsavedChangesPath(const QStringList& folders, const QDateTime& when);

// Writes `text` as UTF-8 to a new file at `path`. On failure returns false and says why in
// `error`.
bool writeUnsavedChanges(const QString& path, const QString& text, QString* error);

// Where the text was kept, and why each folder tried before could not take it.
struct KeptText {
    QString path;  // empty when no folder took it
    // One line per folder that could not be used: the file tried (or the folder) and the reason.
    QStringList failures;
};

// Writes `text` to a new file named after `when` in `folders`, trying each in order until one
// takes the whole file: a folder that is full, read-only or cannot be made is passed over for
// the next.
KeptText keepUnsavedChanges(const QStringList& folders, const QDateTime& when, const QString& text);

}  // namespace content
