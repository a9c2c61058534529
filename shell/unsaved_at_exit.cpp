#include "shell/unsaved_at_exit.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "controls/error_box.h"

namespace shell {

bool mayEndWithUnsavedChanges(const QList<content::UnsavedChange>& unsaved,
                              const QString& collectionPath) {
    if (unsaved.isEmpty()) return true;
    const QFileInfo collection(collectionPath.isEmpty()
                                   ? QDir::current().absoluteFilePath(QStringLiteral("kelvora.mdb"))
                                   : collectionPath);
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = content::unsavedChangesPath(
        {collection.absolutePath(),
         QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)},
        now);

    QString question = unsaved.size() == 1 ? QStringLiteral("A change could not be saved:\n")
                                           : QStringLiteral("Changes could not be saved:\n");
    for (const content::UnsavedChange& change : unsaved)
        question +=
            QStringLiteral("\n%1: %2")
                .arg(content::describeRecord(change), controls::errorBoxText(change.reason));
    question += QStringLiteral("\n\nClose without saving?\n");
    question += path.isEmpty()
                    ? QStringLiteral("No folder can take a copy: what you typed will be lost.")
                    : QStringLiteral("What you typed will be kept in %1")
                          .arg(QDir::toNativeSeparators(path));
    if (!controls::yesNoBox(question)) return false;
    if (path.isEmpty()) return true;

    QString error;
    const QString text = content::unsavedChangesText(unsaved, collection.fileName(), now);
    if (!content::writeUnsavedChanges(path, text, &error)) {
        controls::showErrorBox(QStringLiteral("What you typed could not be kept in %1: %2")
                                   .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}

}  // namespace shell
