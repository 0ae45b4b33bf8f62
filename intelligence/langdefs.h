#pragma once
// The language definition files of the data folder: the CSS profiles of
// "cssdefs/" (listed in "css.dat"), their browser support table
// "compat.ini", the markup definitions of "mldefs/" (one per document type)
// and "javascr.ini".
//
// A file is read once and kept while its path, modification time and size
// stay the same, so completion on every keystroke does not read it again;
// an edited file is read afresh on the next request. A missing or
// unreadable file reads as an empty one. Safe to call from several threads.
#include <QString>
#include <QStringList>

#include <memory>

class TMemDataFile;

// The cached contents of the definition file at Path (never nullptr).
std::shared_ptr<const TMemDataFile> DefinitionFile(const QString &Path);
// Forgets every cached file.
void ClearDefinitionFileCache();

// The folder of the definition files (the program's data folder).
QString DefinitionFolder();
// The profile names of "cssdefs/css.dat", in file order.
QStringList CssProfileNames();
// The profile file of Profile; a name that "css.dat" does not list falls
// back to "CSS Actual".
QString CssProfileFileName(const QString &Profile);
QString CssCompatFileName();
// The markup definition file of a document type name ("HTML 5",
// "XHTML 1.0" ...); an empty name or one without a file falls back to
// "HTML 5".
QString MarkupDefinitionFileName(const QString &DoctypeName);
QString JsDefinitionFileName();
