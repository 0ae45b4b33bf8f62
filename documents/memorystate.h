#pragma once
// The document memory "memory.ini" in the settings folder: per titled
// document a section named by its full path (or remote location) holding
// where the user was: caret, first visible line, bookmarks, folds and the
// chosen preview file. Untitled documents have no memory.
//
// Sections are matched by the exact path, letter case included (two files
// that differ only in case keep two sections), and any path that fits on
// one line round-trips, "]", "=" and non-ASCII characters included. A
// changed section moves to the end of the file, so the oldest sections come
// first (the data module trims the file from the front).
//
// Positions: Cursor is a flat 0-based offset (each line break counts 2),
// TopLine and bookmark lines are 0-based.
#include "folding.h"

#include <QString>

#include <array>

struct TDocumentMemory
{
    int Cursor = 0;
    int TopLine = 0;
    std::array<int, 10> Bookmarks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}; // -1: not set
    bool HasFolding = false;   // the five folding keys are present
    TFoldingState Folding;
    QString PreviewFile;       // empty: the generated preview file
};

// Which parts are remembered (the settings RememberCursorPos,
// RememberBookmarks, RememberPreviewFile, and CodeCollapse or CodeCollapse2).
struct TDocumentMemoryOptions
{
    bool CursorPos = true;
    bool Bookmarks = true;
    bool PreviewFile = true;
    bool Folding = true;
};
// The options from the current settings.
TDocumentMemoryOptions CurrentDocumentMemoryOptions();

// SettingsFolder + "memory.ini"; empty while there is no settings folder.
QString DocumentMemoryFileName();

// Reads the section of DocName; false when there is none, the name is
// untitled, or the file cannot be read. Missing keys keep their defaults.
bool ReadDocumentMemory(const QString &IniFile, const QString &DocName, TDocumentMemory &Memory);

// Erases the section of DocName and writes it anew at the end:
// Cursor and TopLine when CursorPos is on and Cursor > 0; "Bookmark0" to
// "Bookmark9" for the set bookmarks when Bookmarks is on; unless SkipFolding
// the five folding keys (empty values when Folding is off); PreviewFile when
// that option is on and the value is not empty. Nothing for an untitled
// name or a name holding a line break. False when the file could not be
// written (the caller ignores it).
bool WriteDocumentMemory(const QString &IniFile, const QString &DocName, const TDocumentMemory &Memory,
                         const TDocumentMemoryOptions &Options, bool SkipFolding);

// Whether stored values still fit the document: a caret offset is used when
// 0 < Cursor <= TextLength (TextLength: the flat offset of the text's end,
// every break counting 2; a caret at the very end is kept); a first line
// when 0 < TopLine < DisplayedRows; a bookmark when 0 <= Line < LineCount.
bool MemoryCursorFits(int Cursor, qint64 TextLength);
bool MemoryTopLineFits(int TopLine, int DisplayedRows);
bool MemoryBookmarkFits(int Line, int LineCount);

// The flat offset (every break counting 2) of the caret at (Column, Line),
// 0-based, in Text (a file's text), held inside it: a line past the text's
// last goes to its last line, a column past the line's end to the end. The
// position kept for a file whose edits were discarded on closing.
int MemoryOffsetInText(QStringView Text, int Line, int Column);
