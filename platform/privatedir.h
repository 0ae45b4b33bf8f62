#pragma once
// Private folders: created with mode 0700 and checked to belong to the
// current user, so that fixed names in shared places cannot be hijacked
// through links or other users' files.
#include <QString>

// Creates Path (and missing parents) when needed, then makes sure it is a real
// folder (not a link), owned by the current user, with mode 0700 (tightened
// when it is looser). Returns false, with a message in Error, otherwise.
bool EnsurePrivateFolder(const QString &Path, QString *Error = nullptr);

// The program's private temporary folder: $XDG_RUNTIME_DIR/vellumo when that
// variable names a folder, else /tmp/vellumo-<uid>. Created on first use;
// empty when it cannot be made private. Ends without a slash.
QString PrivateTempFolder();
