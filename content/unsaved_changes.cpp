/*
 * Turns the changes that could not be saved into a plain-text report and writes it to a new file.
 * unsavedChangesText builds the text and names each record through describeRecord.
 * keepUnsavedChanges walks the candidate folders: for each it asks freeNameIn for an unused name
 * and writeUnsavedChanges to create the file, and it stops at the first folder that takes the
 * whole text. unsavedChangesPath only picks a name and writes nothing.
 */
#include "content/unsaved_changes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace content {

QString describeRecord(const UnsavedChange& change) {
    // Starts with a Latin word, so that a line that holds it reads left to right even when the
    // title is Persian.
    const QString kind = change.newRecord ? QStringLiteral("New record") : QStringLiteral("Record");
    // Without a title the record is named by its table alone, as new or as untitled, so the kind
    // word above is used only when there is a title.
    if (change.recordTitle.isEmpty())
        return change.newRecord ? QStringLiteral("New record in %1").arg(change.table)
                                : QStringLiteral("Record without a title in %1").arg(change.table);
    return QStringLiteral("%1 «%2» in %3").arg(kind, change.recordTitle, change.table);
}

QString unsavedChangesText(const QList<UnsavedChange>& changes, const QString& collection,
                           const QDateTime& when) {
    QString text = QStringLiteral("Changes typed into %1 that could not be saved, %2\n")
                       .arg(collection, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (const UnsavedChange& change : changes) {
        text += QStringLiteral("\n%1\nNot saved because: %2\n")
                    .arg(describeRecord(change), change.reason);
        for (const auto& [field, typed] : change.fields) {
            QString value = typed;
            // Typed text carries CR LF breaks; turning them into LF keeps the whole file to LF
            // breaks.
            value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text += QStringLiteral("--- %1 ---\n%2\n").arg(field, value);
        }
    }
    return text;
}

namespace {

// A name in `folder` no file has yet, after `when`; empty when the folder cannot take files.
QString freeNameIn(const QString& folder, const QDateTime& when) {
    // mkpath also makes missing parent folders and succeeds when the folder already exists. A
    // folder that cannot be made gives an empty name, which callers treat as unusable.
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    if (!QFileInfo(folder).isWritable()) return {};
    const QString stem =
        QStringLiteral("kelvora-unsaved-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(folder);
    QString path = dir.absoluteFilePath(stem + QStringLiteral(".txt"));
    // Counts up from 2 until a name is free: stem.txt first, then stem-2.txt, stem-3.txt and so
    // on.
    for (int copy = 2; QFileInfo::exists(path); ++copy)
        path = dir.absoluteFilePath(stem + QStringLiteral("-%1.txt").arg(copy));
    return path;
}

}  // namespace

QString unsavedChangesPath(const QStringList& folders, const QDateTime& when) {
    for (const QString& folder : folders)
        if (QString path = freeNameIn(folder, when); !path.isEmpty()) return path;
    return {};
}

KeptText keepUnsavedChanges(const QStringList& folders, const QDateTime& when,
                            const QString& text) {
    KeptText kept;
    QStringList tried;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        // Duplicates are matched by absolute path, so the same folder given twice, once relative
        // and once absolute, is tried once and reports at most one failure.
        const QString canonical = QDir(folder).absolutePath();
        if (tried.contains(canonical)) continue;
        tried.append(canonical);
        const QString path = freeNameIn(folder, when);
        if (path.isEmpty()) {
            kept.failures.append(QStringLiteral("%1: the folder cannot be written")
                                     .arg(QDir::toNativeSeparators(canonical)));
            continue;
        }
        QString error;
        if (writeUnsavedChanges(path, text, &error)) {
            kept.path = path;
            return kept;
        }
        kept.failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
    }
    return kept;
}

bool writeUnsavedChanges(const QString& path, const QString& text, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("no folder could take the file");
        return false;
    }
    // Never over another file; and a file cut short is removed, so that no half text passes
    // for the whole.
    QFile file(path);
    // NewOnly makes the open fail when the file already exists, so a name taken after freeNameIn
    // chose it is reported as a failure and not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

}  // namespace content
