#pragma once
// Save markers: HTML comments whose content is refreshed at every save.
// A block is "<!--%" Name [parameter] "%-->", the content, then "<!---->".
//   "DateStamp"  the local date in the short date format;
//   "TimeStamp"  the short date, a blank, the short time;
//   "IncFile"    CR LF and the text of the file named by the parameter.
// Names match case-sensitively; the parameter is trimmed. Each replacement
// is an ordinary edit of the text source (undoable); the source's caret is
// kept (the window keeps its view's selection and scroll position).
//
// Included files: the parameter is an absolute path when it starts with
// "/", else relative to the document's folder; "\" is read as "/". Only a
// regular file smaller than 1 MB that is not the document itself and holds
// no "<!---->" is included; a file outside the document's folder is
// included only after the user agreed, asked once per path and run. A file
// that cannot be included leaves its block unchanged.
#include <QString>

class TCustomEasyEditSource;

// Largest file an include marker reads, in bytes (exclusive).
inline constexpr qint64 MaxIncludedFileSize = 1024 * 1024;

// Refreshes every block named Name. Data is the content for the stamps, and
// for "IncFile" the document's folder with its trailing "/". DocumentFile is
// the document's own path (never included). The search goes on after each
// inserted content, in the new text, so inserted text is never scanned
// again. A block without "%-->" is skipped; a missing "<!---->" ends the
// search. Returns the number of blocks replaced.
int ReplaceMarkerContent(TCustomEasyEditSource &Source, const QString &Name, const QString &Data,
                         const QString &DocumentFile = QString());
// "DateStamp" with the short date, then "TimeStamp" with date and time.
int UpdateDateTimeStamps(TCustomEasyEditSource &Source);
// "IncFile" relative to Folder (the document's folder, trailing "/").
int UpdateIncludedFiles(TCustomEasyEditSource &Source, const QString &Folder, const QString &DocumentFile);

// The question asked before including a file outside the document's folder.
QString IncludeOutsideFolderQuestion(const QString &Path);
// Forgets the answers to that question (tests; a new run starts empty).
void ResetIncludeAnswers();
