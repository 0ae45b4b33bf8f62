// The symbols of the go-to window ("@"): PHP, JavaScript and CSS definitions
// of one text or of the current project's index, matched and ranked.
#pragma once

#include <QList>
#include <QString>

enum TSymbolType : int { stClass, stFunction, stClassMethod, stClassProperty, stCss, stOther };

struct TProjectSymbol
{
    QString Name;     // what is matched
    QString DispName; // what is shown
    QString FPath;    // the file, relative to the project root when IsRelativeFPath
    bool IsRelativeFPath = false;
    int Position = 0; // 1-based character position in the text it came from
    // 0-based line and column in that text, counted there (-1: not known, the
    // symbol came from the index and the file is read when it is gone to).
    int Line = -1;
    int Column = -1;
    // Position counts every line break as two characters (the index reads
    // PHP and JavaScript files with CR LF breaks).
    bool BreaksAsTwo = false;
    TSymbolType SymbolType = stOther;
};

struct TSymbolFilteringResult
{
    TProjectSymbol Symbol;
    long double Score = 0;
};
using TSymbolFilteringResults = QList<TSymbolFilteringResult>;

// The 0-based line and column of a 0-based Offset in Text (CR LF, LF and CR
// each end a line). With BreaksAsTwo the offset counts every line break as
// two characters, whatever the text holds.
void TextPointOfOffset(const QString &Text, qsizetype Offset, int &Line, int &Column, bool BreaksAsTwo = false);

// The definitions of Text labelled FileName: PHP classes, functions,
// properties and constants; top-level JavaScript functions, methods and
// classes (IsHtml: a page with scripts); CSS classes, ids and custom
// properties of a style sheet (IsStyleSheet) or of a page's "<style>" blocks.
// Each keeps its line and column.
QList<TProjectSymbol> TextSymbols(const QString &Text, const QString &FileName, bool IsHtml, bool IsStyleSheet);
// The current project's indexed definitions, leaving out those of ExcludedFile.
QList<TProjectSymbol> IndexedProjectSymbols(const QString &ExcludedFile);
// FPath relative to Root when it lies under it (case-insensitive).
void SetSymbolPath(TProjectSymbol &Symbol, const QString &Path, const QString &Root);

// The symbols whose Name matches Filter, best first: the fuzzy score, plus 10
// for classes, 7 functions, 5 methods, 2 properties, plus 100 for symbols of
// CurrentFile; equal scores keep list order. At most Limit; an empty filter
// matches nothing.
TSymbolFilteringResults FilterSymbols(const QString &Filter, const QList<TProjectSymbol> &Symbols,
                                      const QString &CurrentFile, const QString &BasePath, int Limit = 101);
