#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "content/unsaved_changes.h"

namespace browser {
class Tmain;
}

namespace shell {

// The folders that may keep what was typed when it cannot be written to the collection at
// `collectionPath`, in the order they are tried: the collection's own folder, then the user's
// data folder ($XDG_DATA_HOME/kelvora).
QStringList unsavedTextFolders(const QString& collectionPath);

// Decides whether the program may end although `unsaved` could not be written to the
// collection at `collectionPath`. One box names each record and why, and the file that will keep
// what was typed, and asks whether to close without saving. Yes writes that file (in the
// collection's folder, or in the user's data folder when that cannot take it, for instance on
// a full disk, and then a second box says where it went) and returns true; No returns false and
// changes nothing. When no folder takes the file the error box says why and it returns false:
// nothing typed is dropped without the user knowing.
bool mayEndWithUnsavedChanges(const QList<content::UnsavedChange>& unsaved,
                              const QString& collectionPath);

// Keeps `unsaved` in the unsaved-text file without asking anyone, for an end nobody is there to
// answer (a signal, the end of the session). Returns one line for the log: where the text went,
// or why it could not be kept.
QString keepUnsavedChangesUnasked(const QList<content::UnsavedChange>& unsaved,
                                  const QString& collectionPath);

// As the program is ended with nobody to ask (a signal): writes every pending change of the
// browsing window, and keeps what cannot be written in the unsaved-text file without a box.
// Returns one line for the log, empty when everything was written.
QString settleUnasked(browser::Tmain& main);

// As the desktop session ends: writes every pending change of the browsing window. When
// something cannot be written, `mayAsk` says whether the reader may be asked now: then the
// reader is asked as when the intro window closes, otherwise what was typed is kept in the
// unsaved-text file without a box (`log` receives where it went). Returns false only when the
// reader chose to stay, so that the end of the session should be cancelled. When it returns true
// with changes left unwritten (kept in the file, or left with the reader's consent), `left`, if
// given, receives them.
bool settleAtSessionEnd(browser::Tmain& main, const std::function<bool()>& mayAsk,
                        const std::function<void(const QString&)>& log,
                        QList<content::UnsavedChange>* left = nullptr);

// As the window system ends the program (on X11 the session manager's last word, after its
// request to save): nobody is there to answer a box. Writes every pending change and keeps what
// cannot be written in the unsaved-text file without asking, unless it is exactly what was left
// at the session manager's request to save (`alreadyLeft`), which was dealt with then. Returns
// one line for the log, empty when there is nothing to say.
QString settleAtQuitRequest(browser::Tmain& main, const QList<content::UnsavedChange>& alreadyLeft);

}  // namespace shell
