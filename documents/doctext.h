#pragma once
// The text of a document as the line store holds it.
//
// A document keeps the line breaks its file was read with: the store's
// LineBreak is the file's first break and each line whose break differs
// remembers its own (TEasyStringItem::FLineBreakKind), so a file with mixed
// breaks is written back as it was. The lines are the pieces of the file
// between its breaks: a file that ends with a break shows an empty last
// line, one that does not shows none, and an empty file is one empty line.
// Every line but the last is followed by its break; the last one by none
// (the store's TrailingLineBreak is false for a document).
//
// "Document text" below is that exact text: the lines joined with their own
// breaks, nothing added at the end. It is what a save writes (before
// encoding) and what a re-read file is compared with.
#include "easystrings.h"

#include <QString>
#include <QStringList>

#include <vector>

// Large-file limits.
// A line longer than this turns word wrap off for the document.
inline constexpr int HugeWordWrapLineLength = 1000000;
// A line longer than this turns dynamic highlighting (brackets, special
// words, current line) off.
inline constexpr int HugeHighlightLineLength = 30000;
// Above this text length, status and tab updates while typing wait for a
// 500 ms pause.
inline constexpr qint64 DeferredUpdateTextLength = 20480;
// From this text length on, setting the document type again re-parses only
// when the type changed.
inline constexpr qint64 FullReparseTextLength = 1048576;

// The break characters of a kind.
QString LineBreakChars(TEasyLineBreak Kind);
// The break written after line Index (0 <= Index < Count - 1): the line's own
// one or the document's.
TEasyLineBreak LineBreakAfter(const TEasyStrings &Lines, int Index);
// The store's break kind for the TextFormat setting code (0 CR LF, 1 LF, 2 CR).
TEasyLineBreak LineBreakFromTextFormat(int TextFormat);

// Replaces the store's lines by those of Text (the document text of a file):
// split at CR LF, lone CR and lone LF, an empty last line after a final
// break; the first break becomes the store's LineBreak (DefaultBreak when
// the text has none), lines whose break differs remember theirs;
// TrailingLineBreak is set false. One update of the store; no undo record
// (for loading, not for editing).
void SetDocumentText(TEasyStrings &Lines, const QString &Text, TEasyLineBreak DefaultBreak);
// The same for a text that may be changed on the way (it comes back as it
// was): no copy of the whole text is made.
void SetDocumentText(TEasyStrings &Lines, QString &&Text, TEasyLineBreak DefaultBreak);
// The document text (see above).
QString DocumentText(const TEasyStrings &Lines);
// Length of the document text in UTF-16 units (each break counted with its
// own length), without building it.
qint64 DocumentTextLength(const TEasyStrings &Lines);
// The longest line of the store, in UTF-16 units.
int LongestLineLength(const TEasyStrings &Lines);

// Length of the longest line of Text: characters between line breaks, CR and
// LF each ending a line.
int GetLongestLineLength(const QString &Text);

// The text split into lines at CR LF, lone CR and lone LF; a break at the
// very end adds no empty item (the list form used by the editor commands).
void SplitTextToLines(const QString &Text, QStringList &List);
// The document form: every piece between breaks, also the empty one after a
// final break (an empty text gives one empty line); Breaks receives the kind
// of the break after each line but the last (Breaks.size() = Lines.size() - 1).
void SplitDocumentText(const QString &Text, QStringList &Lines, std::vector<TEasyLineBreak> &Breaks);

// Sets every break of the document to Kind (also the lines' own ones).
void SetAllLineBreaks(TEasyStrings &Lines, TEasyLineBreak Kind);
