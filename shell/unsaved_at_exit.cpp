/*
 * Decides what becomes of typing that the browsing window cannot write to its collection when the
 * program ends. Each settle function first has the browsing window write its pending changes.
 * Whatever is left then goes either to a yes/no box (mayEndWithUnsavedChanges) or straight to the
 * unsaved-text file (keepUnsavedChangesUnasked). Both write through content::keepUnsavedChanges
 * over the folders from unsavedTextFolders, with one `now` used for the path, the text and the
 * writing. The session-end path records what it left, so that a later quit request can skip typing
 * that was already dealt with.
 */
#include "shell/unsaved_at_exit.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "browser/Unit1.h"
#include "controls/error_box.h"

namespace shell {

namespace {

// With no path the collection is taken to be kelvora.mdb in the current directory, so there is
// still a folder and a file name to work with.
QFileInfo collectionFile(const QString& collectionPath) {
    return QFileInfo(collectionPath.isEmpty()
                         ? QDir::current().absoluteFilePath(QStringLiteral("kelvora.mdb"))
                         : collectionPath);
}

// Paths shown in boxes and log lines use the platform's own separators.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Whether two lists hold the same typing into the same records (the reasons may differ).
bool sameTyping(const QList<content::UnsavedChange>& a, const QList<content::UnsavedChange>& b) {
    // Lists of different lengths never match. Otherwise entries are compared by position, so the
    // same changes in another order count as different typing.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].table != b[i].table || a[i].recordTitle != b[i].recordTitle ||
            a[i].newRecord != b[i].newRecord || a[i].fields != b[i].fields)
            return false;
    }
    return true;
}

}  // namespace

// The collection's folder always comes first. The data folder is added only when Qt reports one,
// so the list has one or two entries.
QStringList unsavedTextFolders(const QString& collectionPath) {
    QStringList folders{collectionFile(collectionPath).absolutePath()};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) folders.append(QDir(data).absoluteFilePath(QStringLiteral("kelvora")));
    return folders;
}

bool mayEndWithUnsavedChanges(const QList<content::UnsavedChange>& unsaved,
                              const QString& collectionPath) {
    // With nothing unsaved the end is allowed and no box is shown.
    if (unsaved.isEmpty()) return true;
    const QStringList folders = unsavedTextFolders(collectionPath);
    const QDateTime now = QDateTime::currentDateTime();
    // The path is worked out before asking so that the question can name it. An empty result means
    // no folder can take the file, and the question then warns that the typing will be lost.
    const QString path = content::unsavedChangesPath(folders, now);

    // A single change gets the singular heading. Each change adds a line with its record and the
    // error text of its reason.
    QString question = unsaved.size() == 1 ? QStringLiteral("A change could not be saved:\n")
                                           : QStringLiteral("Changes could not be saved:\n");
    for (const content::UnsavedChange& change : unsaved)
        question +=
            QStringLiteral("\n%1: %2")
                .arg(content::describeRecord(change), controls::errorBoxText(change.reason));
    question += QStringLiteral("\n\nClose without saving?\n");
    question += path.isEmpty()
                    ? QStringLiteral("No folder can take a copy: what you typed will be lost.")
                    : QStringLiteral("What you typed will be kept in %1").arg(native(path));
    // No keeps the program open and changes nothing.
    if (!controls::yesNoBox(question)) return false;
    // Yes with no folder able to take a copy lets the program end and the typing go, as the
    // question warned.
    if (path.isEmpty()) return true;

    const QString text =
        content::unsavedChangesText(unsaved, collectionFile(collectionPath).fileName(), now);
    const content::KeptText kept = content::keepUnsavedChanges(folders, now, text);
    // No folder took the file after all. The box lists every failure and the end is refused, so
    // the typing stays in the window.
    if (kept.path.isEmpty()) {
        controls::showErrorBox(QStringLiteral("What you typed could not be kept:\n%1")
                                   .arg(kept.failures.join(QLatin1Char('\n'))));
        return false;
    }
    // The file did not go where the question said: tell where it is.
    if (kept.path != path)
        controls::showErrorBox(QStringLiteral("What you typed could not be kept in %1\n\n"
                                              "It is kept in %2")
                                   .arg(kept.failures.join(QLatin1Char('\n')), native(kept.path)));
    return true;
}

// Works like the Yes branch above but shows no box at any step. Every caller in this file checks
// for an empty list first.
QString keepUnsavedChangesUnasked(const QList<content::UnsavedChange>& unsaved,
                                  const QString& collectionPath) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString text =
        content::unsavedChangesText(unsaved, collectionFile(collectionPath).fileName(), now);
    const content::KeptText kept =
        content::keepUnsavedChanges(unsavedTextFolders(collectionPath), now, text);
    // The failures are joined with semicolons so that the log entry stays on one line.
    if (kept.path.isEmpty())
        return QStringLiteral("What was typed could not be saved or kept: %1")
            .arg(kept.failures.join(QStringLiteral("; ")));
    return QStringLiteral("What could not be saved is kept in %1").arg(native(kept.path));
}

QString settleUnasked(browser::Tmain& main) {
    // Pending changes are written first; only what the browsing window reports as unwritten goes
    // on to the file.
    const QList<content::UnsavedChange> unsaved = main.settlePendingChanges();
    if (unsaved.isEmpty()) return {};
    return keepUnsavedChangesUnasked(unsaved, main.store().connection().filePath());
}

bool settleAtSessionEnd(browser::Tmain& main, const std::function<bool()>& mayAsk,
                        const std::function<void(const QString&)>& log,
                        QList<content::UnsavedChange>* left) {
    const QList<content::UnsavedChange> unsaved = main.settlePendingChanges();
    // `left` is cleared before anything else, so that it never holds changes from an earlier
    // request, even when this call writes everything.
    if (left != nullptr) left->clear();
    if (unsaved.isEmpty()) return true;
    const QString collection = main.store().connection().filePath();
    // mayAsk is consulted only when something is left, so interaction is asked for only when a box
    // may be needed.
    if (mayAsk()) {
        // The reader chose to stay: `left` remains empty, and false tells the caller to cancel the
        // session's end.
        if (!mayEndWithUnsavedChanges(unsaved, collection)) return false;
    } else {
        log(keepUnsavedChangesUnasked(unsaved, collection));
    }
    // Whether kept in the file or let go with consent, the list is recorded so that
    // settleAtQuitRequest can recognise the same typing.
    if (left != nullptr) *left = unsaved;
    return true;
}

QString settleAtQuitRequest(browser::Tmain& main,
                            const QList<content::UnsavedChange>& alreadyLeft) {
    const QList<content::UnsavedChange> unsaved = main.settlePendingChanges();
    // When the quit follows a session-end request with the same typing still unwritten, that
    // typing was handled then and is not kept a second time.
    if (unsaved.isEmpty() || sameTyping(unsaved, alreadyLeft)) return {};
    return keepUnsavedChangesUnasked(unsaved, main.store().connection().filePath());
}

}  // namespace shell
