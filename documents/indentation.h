#pragma once
// Adapting the indentation of text about to be inserted (a paste, code from
// the assistant) to the document: the text's own indent unit becomes the
// editor's indent width, leading blanks become tabs or tabs blanks when the
// document clearly uses the other, and continuation lines follow the caret's
// indentation. Only the lines to insert change, never the document.
//
// The detection passes read at most the first 10,001 lines of the document
// and of the inserted text.
#include <QPoint>
#include <QStringList>

class TEasyStrings;

inline constexpr int IndentScanLines = 10001;

int GreatestCommonDivisor(int A, int B);
// Empty after removing blanks, tabs and line breaks.
bool IsEmptyLookingLine(const QString &Line);
// True when more than 90 % of the blank indents (of 2 or more blanks) are
// multiples of Width, or when there is none.
bool IndentsAreMultiples(const QStringList &Lines, int Width);
bool IndentsAreMultiples(const TEasyStrings &Lines, int Width);
// True when more than 90 % of the lines starting with A or B start with A,
// or when none does.
bool DocumentStartsMostlyWith(const TEasyStrings &Lines, QChar A, QChar B);
bool DocumentUsesTabs(const TEasyStrings &Lines);
bool DocumentUsesSpaces(const TEasyStrings &Lines);
// The indentation a document's text uses, read from its first 10,001
// lines: tabs when more than 90 % of the indented lines start with a tab;
// otherwise blanks of Width, the most frequent step (2 to 8 blanks) by which
// a line is indented deeper than the line before it, when more than 90 % of
// the blank indents are multiples of it. Not Detected for a text without
// such lines (the settings decide then).
struct TDocumentIndent
{
    bool Detected = false;
    bool Tabs = false;
    int Width = 0; // blanks per level; 0 with Tabs
    bool operator==(const TDocumentIndent &) const = default;
};
TDocumentIndent DetectDocumentIndent(const TEasyStrings &Lines);
TDocumentIndent DetectDocumentIndent(const QStringList &Lines);

// Converts the indentation of Lines to the document's; true when a line
// changed.
bool AdaptIndentationToDocument(const TEasyStrings &Document, QStringList &Lines, int Width, bool UseTabs);
// The smallest count of leading Ch over the non-empty lines First..Last; 0
// when none was counted.
int MinLeadingChars(const QStringList &Lines, int First, int Last, QChar Ch);
// Indents the second and later lines to the caret. SelStart and SelEnd are
// (character index, line) points of the selection, both the caret without
// one.
void IndentPastedLinesToCaret(const TEasyStrings &Document, QPoint SelStart, QPoint SelEnd, QStringList &Lines,
                              bool UseTabs);
