#pragma once
// Opening a file named in a link of the agents' pages and terminals.
#include <QString>

// Link: a file name, optionally followed by "|" and a 1-based line number.
// A relative name is taken against the project's root folder, else the
// active local document's folder (never the process's current folder);
// without either it names nothing.
// A second part that is not an integer: nothing happens. A missing file:
// the warning "File %s could not be opened." Otherwise the file's document
// comes forward (opened when needed), the caret goes to the start of the
// line (with navigate-back marks), five lines above it are shown when it
// would stand on the top edge, and the editor gets the focus.
void OpenFileLink(const QString &Link);
