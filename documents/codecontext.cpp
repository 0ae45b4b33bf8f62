/*
 * Works out what kind of code the caret is in from the token class names before and after it, the
 * document type and, only when needed, the text around the caret. GetCodeData drives everything:
 * it reads the two token classes through GetCurrentToken, picks a code type by prefix rules, and
 * builds a slice of lines with MakeCodeSlice only when a tag, rule or word must be read. Positions
 * found in the slice are 1-based slice positions; they are shifted into the whole text by the
 * slice's start, which is computed at most once per call. The answer stays cached in TCodeContext
 * until Reset or a different caret point.
 */
#include "codecontext.h"

#include "constants.h"
#include "langutil_scan.h"
#include "tokenstyle.h"

#include <algorithm>

namespace {

bool InSet(const TCharSet &Set, const QString &Text, int Index)
{
    // The bounds check makes an index outside the text count as not in the set, so the scans in
    // WordAround stop at either end of the text.
    return Index >= 0 && Index < Text.size() && Set.Has(Text[Index]);
}

// The run of set characters around the 0-based flat offset P.
QString WordAround(const QString &Text, int P, const TCharSet &Set)
{
    // An offset past the end starts at the end. Example: "a-b c" with P 2 and CssWordChars steps
    // back to 0 and forward to 3, giving "a-b".
    int start = std::clamp(P, 0, int(Text.size()));
    while (start > 0 && InSet(Set, Text, start - 1))
        --start;
    int end = start;
    while (InSet(Set, Text, end))
        ++end;
    return Text.mid(start, end - start);
}

const TCharSet CssWordChars = CharSets::LettersDigits + TCharSet("-_");
const TCharSet PhpWordChars = CharSets::LettersDigits + TCharSet("_");

} // namespace

int CodeLinesOffset(const TTokenLines &Lines, int Line)
{
    // LinesOffset is asked for two break characters per line; its 64-bit result is capped at
    // INT_MAX to fit the int positions.
    return int(std::min<qint64>(Lines.LinesOffset(Line, 2), INT_MAX));
}

TCodeSlice MakeCodeSlice(const TTokenLines &Lines, int CaretLine, int CaretIndex, int Budget, bool WithOffset)
{
    TCodeSlice s;
    const int count = Lines.LineCount();
    if (count <= 0)
        return s;
    const int line = std::clamp(CaretLine, 0, count - 1);
    const qint64 half = std::max(0, Budget / 2);
    const int length = Lines.LineLength(line);
    // The caret line plus its CR LF does not fit in the budget. Example: Budget 100 (half 50), a
    // line of 500 and caret 20 give from 0, to 70, Caret 20, and no CR LF because 70 is short of
    // the line end.
    if (qint64(length) + 2 > std::max(Budget, 0)) {
        // A very long line (minified code): the part around the caret.
        const int caret = std::clamp(CaretIndex, 0, length);
        const int from = int(std::max<qint64>(0, caret - half));
        const int to = int(std::min<qint64>(length, caret + half));
        s.FirstLine = s.LastLine = line;
        s.Skipped = from;
        s.Offset = WithOffset ? CodeLinesOffset(Lines, line) + from : -1;
        s.Text = Lines.LinePart(line, from, to - from);
        // The break is added only when the part reaches the line's end, as in a slice of whole
        // lines.
        if (to == length)
            s.Text += QLatin1String("\r\n");
        s.Caret = caret - from;
        return s;
    }
    // Each half is filled separately with whole lines, each counted with its two-character break;
    // the caret line is not counted against either half.
    int first = line;
    qint64 before = 0;
    while (first > 0) {
        const qint64 l = qint64(Lines.LineLength(first - 1)) + 2;
        if (before + l > half)
            break;
        before += l;
        --first;
    }
    int last = line;
    qint64 after = 0;
    while (last + 1 < count) {
        const qint64 l = qint64(Lines.LineLength(last + 1)) + 2;
        if (after + l > half)
            break;
        after += l;
        ++last;
    }
    s.Offset = WithOffset ? CodeLinesOffset(Lines, first) : -1;
    s.FirstLine = first;
    s.LastLine = last;
    s.Text.reserve(qsizetype(before + after + Lines.LineLength(line) + 2));
    for (int i = first; i <= last; ++i) {
        const QString text = Lines.Line(i);
        if (i == line)
            s.Caret = int(s.Text.size()) + std::clamp(CaretIndex, 0, int(text.size()));
        s.Text += text;
        s.Text += QLatin1String("\r\n");
    }
    return s;
}

QString GetCurrentToken(const TTokenLines &Lines, QPoint Caret, bool AcceptNone, bool Before)
{
    const int count = Lines.LineCount();
    // A line outside the text has no token class, so the answer is empty.
    if (Caret.y() < 0 || Caret.y() >= count)
        return QString();
    int y = Caret.y();
    int i = std::clamp(Lines.RealChar(y, std::max(0, Caret.x())), 0, Lines.LineLength(y));
    // With Before the clamped index is passed on as it is; otherwise it moves one character on.
    if (!Before) {
        // One character on: the character after the caret; from a line end the
        // first character of the next line that is not empty.
        if (i < Lines.LineLength(y)) {
            ++i;
        } else if (y + 1 < count) {
            ++y;
            // Empty lines are skipped, but the scan stops at the last line even when that one is
            // empty.
            while (Lines.LineLength(y) == 0 && y + 1 < count)
                ++y;
            i = 1;
        }
    }
    return GetTokenStyleNameAtIndex(Lines, y, i, AcceptNone);
}

TCodeContext::TCodeContext()
{
    // Tag data and style data both point at the one FParams list, so whichever is parsed last
    // fills it.
    FData.HtmlTagData.Params = &FParams;
    FData.CssData.Params = &FParams;
    Reset();
}

void TCodeContext::Reset()
{
    // Only Valid decides whether the cache answers; FCaret is left, and is overwritten by the next
    // computation.
    FData.Valid = false;
    FData.LanguageType = 0;
    FData.CodeWord.clear();
    FData.TokenPrev.clear();
    FData.TokenNext.clear();
    FData.HtmlTagData.TagName.clear();
    FData.HtmlTagData.TagStart = 0;
    FData.HtmlTagData.TagEnd = 0;
    FParams.clear();
}

int TCodeContext::GetCodeData(const TTokenLines &Lines, QPoint Caret, int DocType, bool Advanced,
                              QString &CodeWord, int Budget)
{
    // 1. The answer is kept for the caret it was computed at: a caret that
    // moved without a reset (a dialog selecting a word) is asked again.
    if (FData.Valid && Caret == FCaret) {
        CodeWord = FData.CodeWord;
        return FData.LanguageType;
    }
    // 2.
    Reset();
    FCaret = Caret;
    CodeWord.clear();
    // Without a parser or lines the answer is 0 and Valid stays false, so each later call computes
    // again.
    if (!Lines.HasParser() || Lines.LineCount() == 0)
        return 0;
    ++FComputeCount;
    // The line is clamped for reading, while FCaret keeps the point as given so the cache check
    // compares the caller's point.
    const int line = std::clamp(Caret.y(), 0, Lines.LineCount() - 1);
    const QPoint caret(Caret.x(), line);
    // 3.
    const QString prev = GetCurrentToken(Lines, caret, false, true);
    const QString next = GetCurrentToken(Lines, caret, true, false);
    const int index = std::clamp(Lines.RealChar(line, std::max(0, Caret.x())), 0, Lines.LineLength(line));
    // The text around the caret is read only when an answer needs it (a
    // script or style sheet answers from its tokens alone); where the slice
    // starts in the whole text only when a position found needs it.
    TCodeSlice slice;
    bool sliced = false;
    // The slice is built at most once per call and without its offset; FSliceCharacters counts
    // each built slice once.
    const auto makeSlice = [&] {
        if (!sliced) {
            sliced = true;
            slice = MakeCodeSlice(Lines, line, index, Budget, false);
            FSliceCharacters += slice.Text.size();
        }
    };
    int sliceOffset = -1;
    // The slice's start in the whole text is computed only on first need and then kept in
    // sliceOffset.
    const auto offset = [&] {
        makeSlice();
        if (sliceOffset < 0)
            sliceOffset = CodeLinesOffset(Lines, slice.FirstLine) + slice.Skipped;
        return sliceOffset;
    };
    // Position 0 means not found and stays 0; a found position gets the slice start added.
    // Example: TagStart 5 in a slice starting at flat 1000 becomes 1005.
    const auto addOffset = [&](int &Position) {
        if (Position > 0)
            Position += offset();
    };
    // These refer to the slice's fields, so they read an empty text and caret 0 until makeSlice
    // has filled the slice.
    const QString &text = slice.Text;
    const int &P = slice.Caret;
    TTagData &tag = FData.HtmlTagData;
    TStyleData &css = FData.CssData;
    auto readTagAtCaret = [&] {
        makeSlice();
        // When no enclosing tag is found the name is cleared, so an empty name means the caret is
        // in the block's content rather than in its tag.
        tag.TagStart = FindEnclosingTagStart(text, P);
        if (tag.TagStart > 0)
            ParseTagParams(text, tag);
        else
            tag.TagName.clear();
    };
    // Tag positions are shifted here for every path; with Store false the word and token classes
    // are not kept, which leaves them empty in the cache.
    auto finish = [&](int r, bool Store) {
        addOffset(tag.TagStart);
        addOffset(tag.TagEnd);
        addOffset(tag.SearchParamStart);
        addOffset(tag.SearchValueStart);
        FSliceOffset = sliceOffset;
        FData.Valid = true;
        FData.LanguageType = r;
        if (Store) {
            FData.CodeWord = CodeWord;
            FData.TokenPrev = prev;
            FData.TokenNext = next;
        }
        return r;
    };

    // 4. Style and script blocks, and markup after a PHP closing tag.
    int r = 0;
    // Right after a PHP closing tag, with no PHP token following, the caret is in markup.
    if (prev == QLatin1String("tphptag") && !next.contains(QLatin1String("tphp"))) {
        r = clMarkup;
    } else if (prev == QLatin1String("thtmlstyle")
               && (next.contains(QLatin1String("tcss")) || next == QLatin1String("thtmlstyle"))) {
        readTagAtCaret();
        if (tag.TagName.isEmpty())
            r = clCSS;
    } else if (prev == QLatin1String("thtmlscript")
               && (next.contains(QLatin1String("tjs")) || next == QLatin1String("thtmlscript"))) {
        readTagAtCaret();
        if (tag.TagName.isEmpty())
            r = clJavaScript;
    }
    // A script or style block answers here without storing a word.
    if (r != 0)
        return finish(r, false);

    // 6. Token class prefixes, each later match overriding.
    if (prev.startsWith(QLatin1String("tphp")))
        r = clPHP;
    if (prev.startsWith(QLatin1String("tsm")))
        r = clSmarty;
    if (prev.startsWith(QLatin1String("tXML")) || DocType == dtXML)
        r = clXML;
    if (prev.startsWith(QLatin1String("tjs")) || DocType == dtJavaScript)
        r = clJavaScript;
    if (prev.startsWith(QLatin1String("tcss")) || DocType == dtCSS || DocType == dtSASS || DocType == dtLESS)
        r = clCSS;
    if (prev.startsWith(QLatin1String("tcsh")))
        r = clCSharp;
    if (prev.startsWith(QLatin1String("trb")))
        r = clRuby;
    // 7.
    if (r == 0 && (DocType == dtHTML || DocType == dtPHP || DocType == dtSVG))
        r = clMarkup;
    // 8. Markup inside JavaScript (JSX).
    if (r == clJavaScript
        && (prev == QLatin1String("tresword") || prev == QLatin1String("tstring") || prev == QLatin1String("tident")
            || prev == QLatin1String("tsymbol")))
        r = clMarkup;

    if (r == clMarkup) {
        // 9.
        bool look = prev == QLatin1String("tnone") || prev == QLatin1String("tresword")
                    || prev == QLatin1String("tstring") || prev == QLatin1String("tident")
                    || prev == QLatin1String("tunknown") || prev.startsWith(QLatin1String("thtml"));
        if (look || prev == QLatin1String("tsymbol"))
            makeSlice();
        // After a symbol the tag search runs only when the character before the caret is not '>',
        // so a caret just past a tag's end is not inside it.
        if (prev == QLatin1String("tsymbol"))
            look = P > 0 && P <= text.size() && text[P - 1] != u'>';
        if (look) {
            const int start = Advanced ? FindEnclosingTagStartQuoted(text, P) : FindEnclosingTagStart(text, P);
            if (start > 0) {
                // A tag already parsed in step 4 is kept rather than parsed again.
                if (tag.TagName.isEmpty()) {
                    tag.TagStart = start;
                    ParseTagParams(text, tag);
                }
                CodeWord = tag.TagName;
            }
        }
    } else if (r == clCSS) {
        // 10.
        makeSlice();
        // Rule positions are shifted here because finish shifts only the tag fields.
        const int start = FindEnclosingRuleStart(text, P);
        if (start > 0) {
            css.StyleStart = start;
            css.SearchParam.clear();
            ParseStyleData(text, css, P);
            addOffset(css.StyleStart);
            addOffset(css.StyleEnd);
            addOffset(css.SearchParamStart);
            addOffset(css.SearchValueStart);
            addOffset(css.LastParamEnd);
        }
        // Only CSS reserved words and functions give a word: letters, digits, '-' and '_'.
        if (prev == QLatin1String("tcssresword") || prev == QLatin1String("tcssfunction"))
            CodeWord = WordAround(text, P, CssWordChars);
    } else if (r == clPHP) {
        // 11.
        if (prev == QLatin1String("tphpident") || prev == QLatin1String("tphpresword")) {
            makeSlice();
            CodeWord = WordAround(text, P, PhpWordChars);
        }
    }
    // 12.
    return finish(r, true);
}
