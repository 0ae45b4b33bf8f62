/*
 * Measures how a text is indented and reshapes lines about to be inserted so that they match the
 * document. Every scan reads at most the first IndentScanLines lines and skips lines holding only
 * blanks, tabs and line breaks. The counting templates take a line count and a getter, so
 * QStringList and TEasyStrings run through the same code. Each decision needs a share above 0.9,
 * and DetectDocumentIndent confirms its chosen width with the same multiples test that
 * AdaptIndentationToDocument applies to the document.
 */
#include "indentation.h"

#include <array>

#include "easystrings.h"

#include <algorithm>
#include <numeric>

namespace {

int LeadingCount(const QString &Line, QChar Ch)
{
    int n = 0;
    while (n < Line.size() && Line[n] == Ch)
        ++n;
    return n;
}

template <typename Get>
bool IndentsAreMultiplesOf(int Count, Get Line, int Width)
{
    qint64 m = 0, n = 0;
    const int last = std::min(Count, IndentScanLines);
    for (int i = 0; i < last; ++i) {
        const QString l = Line(i);
        if (IsEmptyLookingLine(l))
            continue;
        const int b = LeadingCount(l, u' ');
        // Single blanks are ignored, so they count neither for nor against Width; with Width 0 or
        // less every counted indent lands in n.
        if (b <= 1)
            continue;
        if (Width > 0 && b % Width == 0)
            ++m;
        else
            ++n;
    }
    // Example: nine multiples and one other give exactly 0.9, which is not above 0.9, so the
    // answer is false.
    return m + n == 0 || double(m) / double(m + n) > 0.9;
}

} // namespace

// Euclid's algorithm; a B of 0 returns A unchanged, so (6, 0) gives 6.
int GreatestCommonDivisor(int A, int B)
{
    while (B != 0) {
        const int t = A % B;
        A = B;
        B = t;
    }
    return A;
}

bool IsEmptyLookingLine(const QString &Line)
{
    for (QChar c : Line)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

bool IndentsAreMultiples(const QStringList &Lines, int Width)
{
    return IndentsAreMultiplesOf(int(Lines.size()), [&](int i) { return Lines[i]; }, Width);
}

bool IndentsAreMultiples(const TEasyStrings &Lines, int Width)
{
    return IndentsAreMultiplesOf(Lines.Count(), [&](int i) { return Lines.GetStr(i); }, Width);
}

namespace {

template <typename Get> TDocumentIndent DetectIndentOf(int Count, Get Line)
{
    qint64 tabs = 0, blanks = 0;
    std::array<qint64, 9> steps{};
    int previous = -1; // the blank indent of the last line with text
    const int last = std::min(Count, IndentScanLines);
    for (int i = 0; i < last; ++i) {
        const QString l = Line(i);
        if (IsEmptyLookingLine(l))
            continue;
        // A line whose first character is a tab counts as tab-indented and breaks the chain of
        // steps, so the next line is not measured against it.
        if (l[0] == u'\t') {
            ++tabs;
            previous = -1;
            continue;
        }
        const int n = LeadingCount(l, u' ');
        if (n > 0)
            ++blanks;
        // Only deeper steps of 1 to 8 blanks are tallied; a line with no blanks counts for neither
        // side but still serves as the base. Example: indents 0, 4, 8, 4, 0, 4 tally step 4 three
        // times.
        if (previous >= 0 && n > previous && n - previous < int(steps.size()))
            ++steps[size_t(n - previous)];
        previous = n;
    }
    TDocumentIndent r;
    if (tabs + blanks == 0)
        return r;
    if (double(tabs) / double(tabs + blanks) > 0.9) {
        r.Detected = r.Tabs = true;
        return r;
    }
    if (double(blanks) / double(tabs + blanks) <= 0.9)
        return r;
    int width = 0;
    // The most frequent step from 2 up wins; on a tie the smaller width stays, because the
    // comparison is strict.
    for (int w = 2; w < int(steps.size()); ++w)
        if (steps[size_t(w)] > 0 && (width == 0 || steps[size_t(w)] > steps[size_t(width)]))
            width = w;
    if (width == 0 || !IndentsAreMultiplesOf(Count, Line, width))
        return r;
    r.Detected = true;
    r.Width = width;
    return r;
}

} // namespace

TDocumentIndent DetectDocumentIndent(const TEasyStrings &Lines)
{
    return DetectIndentOf(Lines.Count(), [&](int i) { return Lines.GetStr(i); });
}

TDocumentIndent DetectDocumentIndent(const QStringList &Lines)
{
    return DetectIndentOf(int(Lines.size()), [&](int i) { return Lines[i]; });
}

bool DocumentStartsMostlyWith(const TEasyStrings &Lines, QChar A, QChar B)
{
    qint64 a = 0, b = 0;
    const int last = std::min(Lines.Count(), IndentScanLines);
    for (int i = 0; i < last; ++i) {
        const QString l = Lines.GetStr(i);
        if (IsEmptyLookingLine(l))
            continue;
        if (l[0] == A)
            ++a;
        else if (l[0] == B)
            ++b;
    }
    // A text with no line starting with A or B answers true, so DocumentUsesTabs and
    // DocumentUsesSpaces can both hold for it.
    return a + b == 0 || double(a) / double(a + b) > 0.9;
}

bool DocumentUsesTabs(const TEasyStrings &Lines) { return DocumentStartsMostlyWith(Lines, u'\t', u' '); }

bool DocumentUsesSpaces(const TEasyStrings &Lines) { return DocumentStartsMostlyWith(Lines, u' ', u'\t'); }

bool AdaptIndentationToDocument(const TEasyStrings &Document, QStringList &Lines, int Width, bool UseTabs)
{
    // 1.
    if (Width <= 0 || !IndentsAreMultiples(Document, Width))
        return false;
    // 2.
    const bool toTabs = UseTabs && DocumentUsesTabs(Document);
    // At most one of toTabs and toSpaces holds, since each needs its own value of UseTabs.
    const bool toSpaces = !UseTabs && DocumentUsesSpaces(Document);
    // 3.
    int unit = 0;
    // unit becomes the GCD of the inserted lines' blank indents; it takes the first count (even 0
    // or 1), and once it is 1 it stays 1. hasTab marks a line indented by a tab with no blank
    // before it.
    bool allMultiples = true, hasTab = false;
    const int last = std::min(int(Lines.size()), IndentScanLines);
    for (int i = 0; i < last; ++i) {
        const QString &l = Lines[i];
        const bool empty = IsEmptyLookingLine(l);
        const int n = empty ? 0 : LeadingCount(l, u' ');
        if (!empty && n == 0 && l.startsWith(u'\t'))
            hasTab = true;
        if (unit == 0)
            unit = n;
        else if (n > 1)
            unit = GreatestCommonDivisor(unit, n);
        if (n > 1)
            allMultiples = allMultiples && n % Width == 0;
    }
    bool result = false;
    // 4.
    if (unit > 1 && ((!allMultiples && unit != Width) || (toTabs && !hasTab))) {
        // Runs when the text's unit differs from Width and its indents are not already multiples
        // of Width, or when tabs are wanted and the text has none. Example: unit 2, Width 4,
        // blanks wanted: indents 2, 4, 6 become 4, 8, 12.
        for (QString &l : Lines) {
            const int n = LeadingCount(l, u' ');
            if (n < unit)
                continue;
            const int k = n / unit;
            // Lines with fewer blanks than unit stay as they are; k whole units replace all n
            // leading blanks.
            l = (toTabs ? QString(k, u'\t') : QString(k * Width, u' ')) + l.mid(n);
        }
        result = true;
    }
    // 5.
    if (hasTab && toSpaces) {
        for (QString &l : Lines) {
            const int t = LeadingCount(l, u'\t');
            if (t > 0)
                l = QString(t * Width, u' ') + l.mid(t);
        }
        result = true;
    }
    return result;
}

int MinLeadingChars(const QStringList &Lines, int First, int Last, QChar Ch)
{
    int best = -1;
    // Only truly empty lines are skipped; a line of blanks counts with its length.
    for (int i = std::max(0, First); i <= Last && i < Lines.size(); ++i) {
        if (Lines[i].isEmpty())
            continue;
        const int n = LeadingCount(Lines[i], Ch);
        if (best < 0 || n < best)
            best = n;
    }
    return best < 0 ? 0 : best;
}

void IndentPastedLinesToCaret(const TEasyStrings &Document, QPoint SelStart, QPoint SelEnd, QStringList &Lines,
                              bool UseTabs)
{
    const QChar ch = UseTabs ? QChar(u'\t') : QChar(u' ');
    // 1.
    int count = int(Lines.size());
    // A trailing empty line, as after a final line break, is not counted; with one line or fewer
    // there is nothing to indent.
    if (count > 0 && Lines.last().isEmpty())
        --count;
    if (count <= 1)
        return;
    // 3.
    const QString startLine = Document.GetStr(SelStart.y());
    QString prefix;
    // Inside a line with text, only the part left of the caret serves as the prefix, and only when
    // it is all indent characters; otherwise the caret's column is filled with them.
    if (!IsEmptyLookingLine(startLine) && startLine.size() > SelStart.x()) {
        prefix = startLine.left(SelStart.x());
        if (LeadingCount(prefix, ch) != prefix.size())
            prefix.clear();
    } else {
        prefix = QString(std::max(0, SelStart.x()), ch);
    }
    // 4.
    const int own = MinLeadingChars(Lines, 1, count - 1, ch);
    // 5.
    int level = int(prefix.size());
    // With a selection spanning several lines, the level is the smallest indent among those
    // document lines instead.
    if (SelEnd.y() > SelStart.y()) {
        QStringList selected;
        for (int y = SelStart.y(); y <= SelEnd.y() && y < Document.Count(); ++y)
            selected << Document.GetStr(y);
        level = MinLeadingChars(selected, 0, int(selected.size()) - 1, ch);
    }
    // 6.
    if (own != 0 || level <= 0)
        return;
    // 7.
    const QString indent(level, ch);
    // Nothing happens when the continuation lines already carry their own indent. Every non-empty
    // line gets the indent, then the first loses the prefix, which already stands before the
    // caret. Example: caret at column 4 of a blank line, lines "if (x) {", "y();", "}" become "if
    // (x) {", "    y();", "    }".
    for (QString &l : Lines)
        if (!l.isEmpty())
            l.prepend(indent);
    if (SelStart.x() > 0 && !Lines.isEmpty() && Lines[0].startsWith(prefix))
        Lines[0].remove(0, prefix.size());
}
