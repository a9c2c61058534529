#pragma once

#include <QList>
#include <QString>

#include "content/unsaved_changes.h"

namespace shell {

// Decides whether the program may end although `unsaved` could not be written to the
// collection at `collectionPath`. One box names each record and why, and the file that will keep
// what was typed, and asks whether to close without saving. Yes writes that file (in the
// collection's folder, or in the user's data folder when that cannot be written) and returns
// true; No returns false and changes nothing. A file that cannot be written is reported in the
// error box and also returns false: nothing typed is dropped without the user knowing.
bool mayEndWithUnsavedChanges(const QList<content::UnsavedChange>& unsaved,
                              const QString& collectionPath);

}  // namespace shell
