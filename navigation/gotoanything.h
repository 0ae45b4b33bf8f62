// The query language and the filters of the go-to window, over plain lists so
// that they work without a window: files of the project ranked by fuzzy match,
// projects by name, and the line number of a ":" query.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Kinds of a query; the number is also the row of the window's type drop-down.
enum TGotoKind : int { gkFiles = 0, gkSymbols = 1, gkWords = 2, gkLine = 3, gkProjects = 4 };

struct TGotoData
{
    QString Raw;        // the whole query
    QString FileFilter; // the text before the marker, or the whole query without one
    QString SymFilter;  // symbols and words: the text after the marker
    int Kind = gkFiles;
    QString Data;       // the text after the marker
};

// "index.php:25", "view@render", "#total", "\web", ":12": only the first marker
// counts, "\" only as the first character, then "@", "#", ":" in that order.
void ParseGotoQuery(const QString &Query, TGotoData &Data);

struct TFileFilteringResult
{
    QString FName;         // file name, or the project name
    QString FPath;         // path relative to the project root (empty for projects)
    long double Score = 0;
    int Index = -1;        // the file's index in the lists given to FilterFiles
};
using TFileFilteringResults = QList<TFileFilteringResult>;

// How many file rows the window shows.
inline constexpr int GotoFileRowLimit = 50;

// True when A is listed before B: higher score first; scores equal within a
// relative 1e-16 put the shorter relative path first.
bool GotoResultBefore(const TFileFilteringResult &A, const TFileFilteringResult &B);

// The best Limit files for Filter (matched case-insensitively), best first.
// Names and RelativePaths are index-aligned. Files whose name equals the filter
// come first in the search; files found through their name score 100 more than
// those found only through their relative path. Every match is scored, so the
// best one is never cut off by the number of matches.
TFileFilteringResults FilterFiles(const QString &Filter, const QStringList &Names, const QStringList &RelativePaths,
                                  int Limit = GotoFileRowLimit);

// The projects whose name contains Filter in any case (every one for an empty
// filter), in list order.
TFileFilteringResults FilterProjects(const QString &Filter, const QStringList &Projects);

// The HTML of a two-line result row: the first line, then a grey second line.
QString GotoRow(const QString &FirstHtml, const QString &SecondHtml);
// A file row with the matched pieces of name and path in bold, the texts escaped.
QString GotoFileRow(const QString &Filter, const TFileFilteringResult &Result);
// A project row: the name with "<" and ">" escaped (and "&", so it shows literally).
QString GotoProjectRow(const QString &Name);
// The grey row shown while the file list is gathered.
QString GotoLoadingRow();
// "<" and ">" as "&lt;" and "&gt;" (and "&" as "&amp;").
QString EscapeAngleBrackets(const QString &Text);

// The line to go to for the text after ":" in a document of LineCount lines
// (1-based). Empty when the text is not an integer. Beep is set when the number
// lay outside 1..LineCount and was clamped.
struct TGotoLine
{
    int Line = 1;
    bool Beep = false;
};
std::optional<TGotoLine> ParseGotoLine(const QString &Text, int LineCount);

// One occurrence of a searched word with its context for the result row.
struct TWordHit
{
    QString Name;     // HTML: the word around the hit, the hit in bold
    QString DispName; // HTML: the line around the hit, the hit in bold
    qsizetype Offset = 0; // 0-based position of the hit in the text
    int Line = 0;     // 0-based line of the hit (CR LF, LF and CR each end a line)
    int Column = 0;   // 0-based column of the hit in its line (UTF-16 code units)
};

// How many word hits and symbols the window lists at most.
inline constexpr int GotoSymbolRowLimit = 101;

// The occurrences of Word in Text, case-insensitive and overlapping, in text
// order, at most Limit. Case is folded per code unit, so a hit's position in
// the folded copy is its position in Text. An empty Word finds nothing.
QList<TWordHit> SearchWordHits(const QString &Word, const QString &Text, int Limit = GotoSymbolRowLimit);
