#pragma once
// Finds JSX elements (markup written inside JavaScript code): where an
// opening, closing or whole element starts and ends, and the positions of
// every element met in a piece of code. The scanner knows just enough
// JavaScript (strings, template strings, comments, regular expressions,
// braces) and just enough JSX (tags, attributes, children) to find an
// element's extent; it builds no tree.
//
// All functions are static and keep no state between calls: they may be
// called from any thread. The text is read through a bounded view; a NUL
// character still ends a scan.
#include "customparser.h" // TJsxTagKind

#include <QString>
#include <QStringView>

#include <vector>

// One element found by ListJsxTags.
struct TJsxTagMarker
{
    // 1-based index of the element's "<", counted from the position at which
    // the listing started (that position is index 1).
    int Start = 0;
    // Characters from the "<" to just after the ">" of its closing tag (or of
    // its "/>").
    int Length = 0;

    bool operator==(const TJsxTagMarker &) const = default;
};
using TJsxTagMarkers = std::vector<TJsxTagMarker>;

class TJsxParser
{
public:
    // Elements nested deeper than this are no elements (their start fails).
    static constexpr int MaxNesting = 256;

    // Whether an opening tag starts at the 0-based Index of Text;
    // IsSelfClosing tells whether it ends in "/>".
    static bool CheckJsxOpeningTag(QStringView Text, qsizetype Index, bool &IsSelfClosing);
    // Whether a closing tag ("</name>") starts at the 0-based Index of Text.
    static bool CheckJsxClosingTag(QStringView Text, qsizetype Index);
    // Whether a complete element starts at the 0-based Index of Text.
    static bool CheckJsxFullTag(QStringView Text, qsizetype Index);

    // As CheckJsxFullTag from the 1-based APos of S; on success APos moves to
    // the first character after the element. Requires 1 <= APos <= size.
    static bool CheckJsxFullTagString(const QString &S, int &APos);
    // As CheckJsxOpeningTag from the 1-based APos of S; on success APos moves
    // past the tag.
    static bool CheckJsxOpeningTagString(const QString &S, int &APos, bool &IsSelfClosing);
    // Scans S from the 1-based APos to its end as code and lists every
    // element met, inner elements before the element holding them; APos
    // moves to where the scan stopped. Always true (false only when APos is
    // out of range).
    static bool ListJsxTags(const QString &S, int &APos, TJsxTagMarkers &Markers);
};

// The editor's question at a position of one line: the kind of JSX tag that
// starts at the 0-based Index (a closing tag first, then an opening one).
// A tag spread over several lines is not seen.
TJsxTagKind CheckJsxTagAt(QStringView Line, qsizetype Index);

// Installs CheckJsxTagAt as the program's JSX tag checker
// (JsxTagCheckerHook). Called by the program at start-up.
void InstallJsxTagChecker();

// Keywords after which a "/" starts a regular expression, not a division
// (return, typeof, case, in, of, do, else, new, delete, void, throw, yield,
// await).
bool IsJsRegexKeyword(QStringView Word);
