#pragma once

// The program's own data and settings (history, recovery files, the sample database, the
// settings files) live in folders that only the user may open.

#include <QString>

// Makes the folder (and its parents) where missing, and lets the user alone in; false when
// either cannot be done.
bool makePrivateFolder(const QString &path);
// The program's data and configuration folders, made private.
void makeProgramFoldersPrivate();
