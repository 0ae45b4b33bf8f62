/*
 * Works out, from the editor's text and selection, where the caret stands in HTML markup, in a CSS
 * style sheet or in a style attribute value. Each Get... function keeps only the Kind passed in as
 * a base, resets the rest of the context, adds a kind number to that base, sets a Context number
 * and a word range, and returns false when no context applies. Positions are 1-based: P = SelStart
 * + 1 is the character just after the caret, and CharAt reads by position. HTML is decided by
 * scanning forward from the '<' of the enclosing tag. CSS also asks the highlighter for the token
 * style of each character. TRange makes the first range written win over later ones.
 */
#include "langutil_caretcontext.h"

#include "langutil_markup.h"
#include "langutil_scan.h"

#include <algorithm>

namespace {

const TCharSet BlankSet("\t\n\r ");
// NameSet is used for tag names. TagNameSet adds '_' and is used for class names. AttrNameSet also
// admits the "#.@[]" characters. The two CSS sets differ in that only CssWordSet holds "#%()." for
// values.
const TCharSet NameSet = TCharSet("-:") + CharSets::LettersDigits;
const TCharSet TagNameSet = NameSet + TCharSet("_");
const TCharSet AttrNameSet = NameSet + TCharSet("#.@[]");
const TCharSet ValueWordSet = TCharSet("#()./:\\") + CharSets::LettersDigits;
const TCharSet CssWordSet = TCharSet("#%()-.\\_") + CharSets::LettersDigits;
const TCharSet CssNameSet = TCharSet("-\\_") + CharSets::LettersDigits;

bool In(const TCharSet &Set, QChar C) { return Set.Has(C); }

// A word range is set only while nothing set it before (a selection wins).
struct TRange
{
    int &Start;
    int &Length;
    // Both fields at zero mean "unset". A real range starts at position 1 or later, so a range
    // that has been set is never mistaken for an unset one.
    void Set(int S, int L)
    {
        if (Start == 0 && Length == 0) {
            Start = S;
            Length = L;
        }
    }
};

// Returns the first non-blank position at or after I, or size + 1 when only blanks remain.
int SkipBlanks(const QString &T, int I)
{
    while (I <= T.size() && In(BlankSet, CharAt(T, I)))
        ++I;
    return I;
}

int RunEnd(const QString &T, const TCharSet &Set, int I)
{
    while (I <= T.size() && In(Set, CharAt(T, I)))
        ++I;
    return I;
}

int RunStartBack(const QString &T, const TCharSet &Set, int I)
{
    // I is the first position after the run; the run's first position.
    while (I > 1 && In(Set, CharAt(T, I - 1)))
        --I;
    return I;
}

// The part of a tag that the caret was found in. The switch at the end of GetHtmlCaretContext maps
// each state to a Context number and a kind number.
enum class THtmlState { None, TagName, TagNameBeforeLt, AttrEmpty, AttrName, AfterAttr, WholeQuoted, Unquoted,
                        ValueWord, Closing, ClosingGt };

} // namespace

bool GetHtmlCaretContext(const TCodeEditorView &Editor, bool Forced, THtmlCaretContext &C)
{
    // The Kind passed in is a base that the final kind is added to; everything else is reset.
    const int base = C.Kind;
    C = THtmlCaretContext();
    const QString T = CodeText(Editor);
    if (T.trimmed().isEmpty())
        return false;
    const int sel = Editor.SelStart();
    const int selLength = Editor.SelLength();
    const int P = sel + 1;
    // A comment style either just after the caret or just before it means no context.
    if (GetTokenStyleNameAt(Editor, P) == QLatin1String("tcomment")
        || GetTokenStyleNameAt(Editor, sel) == QLatin1String("tcomment"))
        return false;
    TRange range{C.WordStart, C.WordLength};

    // The value word around the caret.
    {
        // When the character before the caret is a value character, the word starts at the
        // beginning of that run; it always runs on to the end of the run. With the caret between
        // "ab" and ".c" in "ab.c", the word is "ab.c".
        int s = P;
        if (In(ValueWordSet, CharAt(T, P - 1)))
            s = RunStartBack(T, ValueWordSet, P);
        const int e = RunEnd(T, ValueWordSet, s);
        C.Word = CopyText(T, s, e - s).trimmed();
    }
    // A selection is set first, so no later step can replace it.
    if (selLength > 0)
        range.Set(P, selLength);

    // A '>' inside a quoted attribute value does not end the tag: when no
    // tag encloses the caret, look again stepping back over quoted values.
    auto enclosing = [&T](int Position) {
        const int h = FindEnclosingTagStart(T, Position);
        return h > 0 ? h : FindEnclosingTagStartQuoted(T, Position);
    };
    int H;
    // When the caret stands before a '>', the search starts one character back. If that character
    // is '<' itself (as in "<>"), it is taken as the tag start.
    if (CharAt(T, P) != u'>')
        H = enclosing(P);
    else
        H = CharAt(T, sel) == u'<' ? sel : enclosing(sel);
    // No enclosing tag, or a tag that starts at or after the caret, gives no context.
    if (H == 0 || H >= P)
        return false;

    THtmlState state = THtmlState::None;
    int I = H + 1;
    const bool closing = CharAt(T, I) == u'/';
    if (closing) {
        ++I;
        // ValueWordSet holds '/', so the word may have picked up the '/' of "</"; it is dropped
        // here.
        if (C.Word.startsWith(u'/'))
            C.Word.remove(0, 1);
    }
    const int nameStart = I;
    I = RunEnd(T, NameSet, I);
    C.TagName = CopyText(T, nameStart, I - nameStart);

    if (closing) {
        // The range is the name after "</". ClosingGt is used when '>' directly follows the name.
        range.Set(H + 2, C.TagName.size());
        state = CharAt(T, I) == u'>' ? THtmlState::ClosingGt : THtmlState::Closing;
    } else if (I >= P && CharAt(T, I) != u'/') {
        range.Set(H + 1, I - H - 1);
        state = CharAt(T, SkipBlanks(T, I)) == u'<' ? THtmlState::TagNameBeforeLt : THtmlState::TagName;
    } else {
        // Past the name, only a blank can open the attribute list; anything else gives no context.
        if (!In(BlankSet, CharAt(T, I)))
            return false;
        // Walks the attributes from left to right until it reaches the one that holds the caret.
        for (;;) {
            I = SkipBlanks(T, I);
            if (I >= P) {
                // The text from after '<' up to the caret is blank only when no tag name was
                // typed, as in "< |". With Forced this offers tag names; otherwise the caret
                // between attributes gets an empty range.
                const bool blank = CopyText(T, H + 1, P - H - 1).trimmed().isEmpty();
                if (Forced && blank) {
                    range.Set(H + 1, sel - H);
                    state = CharAt(T, I) == u'<' ? THtmlState::TagNameBeforeLt : THtmlState::TagName;
                } else if (!blank) {
                    range.Set(P, 0);
                    state = THtmlState::AttrEmpty;
                } else {
                    return false;
                }
                break;
            }
            if (!In(AttrNameSet, CharAt(T, I)))
                return false;
            const int attrStart = I;
            I = RunEnd(T, AttrNameSet, I);
            C.AttrName = CopyText(T, attrStart, I - attrStart);
            // The caret is inside or right after this attribute's name, and the range is that
            // name.
            if (I >= P) {
                range.Set(I - C.AttrName.size(), C.AttrName.size());
                state = THtmlState::AttrName;
                break;
            }
            if (CharAt(T, I) == u'=')
                ++I;
            I = SkipBlanks(T, I);
            // The caret lies in the blanks or just after the '=', before any value starts.
            if (P < I) {
                range.Set(P, 0);
                state = THtmlState::AfterAttr;
                break;
            }
            const QChar q = CharAt(T, I);
            if (q == u'"' || q == u'\'') {
                // The value runs to the matching quote ("<?...?>" inside is
                // passed over), or to the end of the line.
                int e = I + 1;
                bool closed = false;
                while (e <= T.size()) {
                    const QChar c = T.at(e - 1);
                    if (c == q) {
                        closed = true;
                        break;
                    }
                    if (c == u'\r' || c == u'\n')
                        break;
                    if (c == u'<' && CharAt(T, e + 1) == u'?') {
                        // close is the 0-based index of "?>", so close + 3 is the 1-based position
                        // just past '>'. For example, with '?' at index 10, '>' is at position 12
                        // and scanning resumes at 13.
                        const int close = T.indexOf(QLatin1String("?>"), e + 1);
                        if (close < 0) {
                            // When "?>" never comes, the value runs to the end of the text.
                            e = T.size() + 1;
                            break;
                        }
                        e = close + 3;
                        continue;
                    }
                    ++e;
                }
                // e: the closing quote, or the first position after the value.
                const int valueEnd = closed ? e : e - 1;
                if (valueEnd < P) {
                    I = valueEnd + 1;
                    continue;
                }
                // For class, only the single class name under the caret becomes the word and the
                // range, so one of several space-separated names can be completed.
                if (C.AttrName == QLatin1String("class")) {
                    int s = P;
                    if (In(TagNameSet, CharAt(T, P - 1)))
                        s = RunStartBack(T, TagNameSet, P);
                    const int we = RunEnd(T, TagNameSet, s);
                    C.Word = CopyText(T, s, we - s);
                    range.Set(s, we - s);
                    state = THtmlState::ValueWord;
                } else {
                    // The word is the value without its quotes, and the range covers the quotes as
                    // well. For a closed value "ab" at I = 10, e = 13 and quotedLength = 4.
                    // WholeQuoted is used when nothing is selected, or when the selection covers
                    // exactly that quoted value.
                    C.Word = CopyText(T, I + 1, (closed ? e : e) - I - 1).trimmed();
                    const int quotedLength = (closed ? e + 1 : e) - I;
                    if (selLength == 0 || (sel + 1 == I && selLength == quotedLength))
                        state = THtmlState::WholeQuoted;
                    else
                        state = THtmlState::ValueWord;
                    range.Set(I, quotedLength);
                }
                break;
            }
            // An unquoted value, or a '>' where a value should be. It is passed over when the
            // caret lies beyond it, or at its end with no '>' there. A non-blank character right
            // after a passed value gives no context.
            if (In(ValueWordSet, q) || q == u'>') {
                const int e = RunEnd(T, ValueWordSet, I);
                if (P > e || (P == e && CharAt(T, P) != u'>')) {
                    I = e;
                    if (!In(BlankSet, CharAt(T, I)) && I < P)
                        return false;
                    continue;
                }
                range.Set(I, 0);
                state = THtmlState::Unquoted;
                break;
            }
            return false;
        }
    }

    int kind = 0;
    switch (state) {
    case THtmlState::TagName:
        C.Context = 1;
        kind = 0;
        break;
    case THtmlState::TagNameBeforeLt:
        C.Context = 1;
        kind = 4;
        break;
    case THtmlState::AttrEmpty:
        // With no selection, the empty range at the caret is stretched over the attribute name
        // after it. With the caret before "href=", the length becomes 4.
        if (selLength == 0)
            C.WordLength = RunEnd(T, AttrNameSet, C.WordStart) - C.WordStart;
        [[fallthrough]];
    case THtmlState::AttrName: {
        C.Context = 2;
        const int after = C.WordStart + C.WordLength;
        const int j = SkipBlanks(T, after);
        const QChar c = CharAt(T, after);
        // When '=' follows after blanks, the range is stretched to reach it and kind is 0. A quote
        // directly after gives 3; anything else gives 1.
        if (CharAt(T, j) == u'=') {
            C.WordLength = j - C.WordStart;
            kind = 0;
        } else if (c == u'"' || c == u'\'') {
            kind = 3;
        } else {
            kind = 1;
        }
        break;
    }
    case THtmlState::AfterAttr: {
        C.Context = 3;
        // Looks back over the blanks before the range: a '=' there gives kind 2, otherwise kind 1.
        int j = C.WordStart - 1;
        while (j >= 1 && In(BlankSet, CharAt(T, j)))
            --j;
        kind = CharAt(T, j) == u'=' ? 2 : 1;
        break;
    }
    case THtmlState::WholeQuoted:
    case THtmlState::Unquoted:
        C.Context = 3;
        kind = 2;
        break;
    case THtmlState::ValueWord:
        C.Context = 3;
        kind = 0;
        break;
    case THtmlState::Closing:
        C.Context = 4;
        kind = 4;
        break;
    case THtmlState::ClosingGt:
        C.Context = 5;
        kind = 4;
        break;
    case THtmlState::None:
        return false;
    }
    C.Kind = base + kind;
    return true;
}

// ---------------------------------------------------------------------------
// CSS

namespace {

bool IsCommentEndAt(const QString &T, int J) { return CharAt(T, J) == u'/' && CharAt(T, J - 1) == u'*'; }

// From J backwards over comments (and, with Blanks, over blanks too) to the
// character before them.
int SkipCssCommentsBack(const QString &T, int J, bool Blanks)
{
    for (;;) {
        const int start = J;
        if (Blanks)
            while (J >= 1 && In(BlankSet, CharAt(T, J)))
                --J;
        if (IsCommentEndAt(T, J)) {
            const int open = J >= 3 ? int(T.lastIndexOf(QLatin1String("/*"), J - 3)) : -1;
            J = open < 0 ? 0 : open; // 0-based index of "/*" = 1-based position before it
        }
        // The loop repeats while a pass skips something, so runs of comments and blanks are all
        // passed.
        if (J == start || J < 1)
            return J;
    }
}

// Steps back over one ':' and blanks from Position; true when the CssName
// run there starts a declaration (only blanks and comments between it and a
// ';' or '{' before it).
bool IsCssPropertyPosition(const QString &T, int Position, TRange &Range, QString &PropertyName)
{
    int j = Position;
    if (CharAt(T, j) == u':')
        --j;
    else if (!In(CssNameSet, CharAt(T, j)))
        --j;
    while (j >= 1 && In(BlankSet, CharAt(T, j)))
        --j;
    if (!In(CssNameSet, CharAt(T, j)))
        return false;
    const int end = RunEnd(T, CssNameSet, j);
    const int start = RunStartBack(T, CssNameSet, j + 1);
    // The empty range at the name's start is set even when the check that follows fails. For
    // "{color:" with Position = 7, the name spans positions 2 to 6 and '{' at 1 makes the result
    // true.
    Range.Set(start, 0);
    j = SkipCssCommentsBack(T, start - 1, true);
    const QChar c = CharAt(T, j);
    if (c != u';' && c != u'{')
        return false;
    PropertyName = CopyText(T, start, end - start);
    return true;
}

// The style at O for the CSS context: a non-CSS style is replaced by a CSS
// one of the characters just before. Empty: no CSS here.
QString CssStyleAt(const TCodeEditorView &E, int O, bool Forced)
{
    const QString s = GetTokenStyleNameAt(E, O);
    if (s.startsWith(QLatin1String("tcss")))
        return s;
    bool endedOnNone = false;
    for (int k = 1; k <= 6 && O - k >= 1; ++k) {
        const QString st = TokenStyleOfChar(E, O - k);
        if (st.startsWith(QLatin1String("tcss")))
            return k == 1 ? st : QStringLiteral("tcsssymbol");
        if (st == QLatin1String("tnone")) {
            endedOnNone = true;
            break;
        }
    }
    if (endedOnNone && Forced)
        return QStringLiteral("tcsssymbol");
    return QString();
}

bool IsStringChar(const TCodeEditorView &E, const QString &T, int J)
{
    return J >= 1 && J <= T.size() && TokenStyleOfChar(E, J) == QLatin1String("tcssstring");
}

} // namespace

QString ReadCssWordAt(const QString &Text, int Position)
{
    // Steps back over word characters, then skips any '(' that comes before Position. It reads the
    // plain word and, when '(' follows, carries on through balanced parentheses, stopping at ';',
    // '{' or '}'. With the caret in "rgb" of "rgb(1, 2)", the result is "rgb(1, 2)".
    int s = Position;
    while (s > 1 && In(CssWordSet, CharAt(Text, s - 1)))
        --s;
    while (CharAt(Text, s) == u'(' && s < Position)
        ++s;
    const TCharSet plain = CssWordSet - TCharSet("()");
    int e = RunEnd(Text, plain, s);
    if (CharAt(Text, e) == u'(') {
        int depth = 0;
        while (e <= Text.size()) {
            const QChar c = CharAt(Text, e);
            if (c == u';' || c == u'{' || c == u'}')
                break;
            if (c == u'(')
                ++depth;
            if (c == u')' && --depth == 0) {
                ++e;
                break;
            }
            ++e;
        }
    }
    return CopyText(Text, s, e - s);
}

bool FindCssVarArgument(const QString &Text, int Position, QString &VarName, int &VarStart, int &VarLength)
{
    VarName.clear();
    VarStart = VarLength = 0;
    const TCharSet back = BlankSet + TCharSet("(-_") + CharSets::LettersDigits;
    // Steps back over blanks, "(-_", letters and digits, then searches forward from there for
    // "var(", ignoring case. Its argument must begin at or before the caret. For "var(--a" with
    // Position = 8, v = 1, and the name "--a" starts at 5 with length 3.
    int j = Position - 1;
    while (j >= 1 && In(back, CharAt(Text, j)))
        --j;
    const int v = int(Text.indexOf(QLatin1String("var("), std::max(0, j - 1), Qt::CaseInsensitive)) + 1;
    if (v < 1 || v + 4 > Position)
        return false;
    const int k = SkipBlanks(Text, v + 4);
    if (k > Position)
        return false;
    const int e = RunEnd(Text, CssNameSet, k);
    VarStart = k;
    VarLength = e - k;
    VarName = CopyText(Text, k, VarLength);
    return true;
}

bool GetCssCaretContext(const TCodeEditorView &Editor, bool Forced, TCssCaretContext &C)
{
    const int base = C.Kind;
    C = TCssCaretContext();
    int kind = 2;
    // LineOffset holds how far the caret stands beyond the end of its line.
    C.LineOffset = Editor.CaretBeyondLineEnd();
    const QString T = CodeText(Editor);
    if (T.trimmed().isEmpty())
        return false;
    const int sel = Editor.SelStart();
    const int selLength = Editor.SelLength();
    const int P = sel + 1;
    TRange range{C.WordStart, C.WordLength};
    C.Word = ReadCssWordAt(T, P);
    C.InVar = FindCssVarArgument(T, P, C.VarName, C.VarStart, C.VarLength);
    // Unless forced, a caret right after ';' gets no context.
    if (!Forced && CharAt(T, sel) == u';')
        return false;

    // O is the position that styles are read at. With no selection, a caret after a word and
    // before a blank moves O back onto the word. With no word on either side, the range is empty
    // at the caret.
    int O = P;
    if (selLength > 0) {
        range.Set(P, selLength);
    } else {
        const bool wordAfter = In(CssWordSet, CharAt(T, P));
        const bool wordBefore = In(CssWordSet, CharAt(T, sel));
        if (!wordAfter && !wordBefore)
            range.Set(P, 0);
        else if (wordBefore && In(BlankSet, CharAt(T, P)))
            O = sel;
    }
    const QString S = CssStyleAt(Editor, O, Forced);
    if (S.isEmpty() || S == QLatin1String("tcsscomment"))
        return false;

    int Q = 0;
    const QChar atO = CharAt(T, O);
    const bool symbol = S == QLatin1String("tcsssymbol");
    // Q records what was found: 1 is a property name that starts a declaration, 2 is the ':' after
    // one, 3 is a place where a declaration may begin, and 4 (set below) is a value. Q from 1 to 3
    // gives Context 1, and Q of 4 gives Context 2.
    if ((S == QLatin1String("tcssproperty") || S == QLatin1String("tcssresword"))
        && IsCssPropertyPosition(T, O, range, C.PropertyName)) {
        Q = 1;
    } else if (symbol && atO == u':' && IsCssPropertyPosition(T, O, range, C.PropertyName)) {
        Q = 2;
    } else if ((In(BlankSet, atO) && !symbol) || S == QLatin1String("tcssbracket") || (atO == u';' && !symbol)
               || (symbol && [&] {
                      int k = O - 1;
                      while (k >= 1 && In(BlankSet, CharAt(T, k)))
                          --k;
                      return CharAt(T, k) == u';' || CharAt(T, k) == u'{';
                  }())) {
        // The caret's token is a bracket or a ';' (or the caret is in the
        // blanks after one): a declaration may start here.
        int j = O;
        if (S == QLatin1String("tcssbracket") || atO == u';' || symbol)
            --j;
        // Steps back over blanks, names and comments until nothing more is skipped. Reaching ';'
        // or '{' means only a partly typed name stands between, so a property may be typed here.
        for (;;) {
            const int before = j;
            while (j >= 1 && (In(BlankSet, CharAt(T, j)) || In(CssNameSet, CharAt(T, j))))
                --j;
            j = SkipCssCommentsBack(T, j, false);
            if (j == before)
                break;
        }
        const QChar c = CharAt(T, j);
        if (c == u';' || c == u'{') {
            Q = 3;
            range.Set(O, 0);
        }
    }

    if (Q == 0) {
        // Looking for a value: w is where the backward walk starts. A caret on a string's first
        // character gets an empty range there. A caret just past a string followed by a separator
        // starts inside the string. Otherwise the walk starts one back when the previous character
        // is blank, a word character or ':'.
        const TCharSet stops = BlankSet + TCharSet("\"':;{}");
        int w = O;
        if (IsStringChar(Editor, T, O) && !IsStringChar(Editor, T, O - 1)) {
            range.Set(O, 0);
            w = O;
        } else if (!IsStringChar(Editor, T, O) && IsStringChar(Editor, T, O - 1)
                   && (In(BlankSet, atO) || atO == u',' || atO == u'/' || atO == u';' || atO == u'}')) {
            w = O - 1;
        } else if (!IsStringChar(Editor, T, O)) {
            const QChar before = CharAt(T, O - 1);
            if (!In(CssWordSet, before))
                range.Set(O, 0);
            if (In(BlankSet, before) || In(CssWordSet, before) || before == u':')
                w = O - 1;
        }
        int j = w;
        // Walks back. A string is taken whole, and a ':' that is not in a value ends the walk,
        // giving Q = 4 when the name before it starts a declaration. A '}' means the caret is
        // outside any block, while ';' or '{' end the walk with no value context. Each stop
        // character offers an empty range just after it, and TRange keeps the first one.
        while (j >= 1) {
            const QChar c = CharAt(T, j);
            if (IsStringChar(Editor, T, j) || ((c == u'"' || c == u'\'') && IsStringChar(Editor, T, j + 1))) {
                int s = j;
                while (s > 1 && IsStringChar(Editor, T, s - 1))
                    --s;
                int e = j;
                while (e <= T.size() && IsStringChar(Editor, T, e))
                    ++e;
                // s: the opening quote's position (or the first string char); e: after the string.
                if (P > s && P < e) {
                    // This takes the opening quote to be at s: a string at positions 10 to 13
                    // gives e = 14, a word start of 11 and a length of 2.
                    C.WordStart = s + 1;
                    C.WordLength = std::max(0, e - s - 2);
                } else {
                    range.Set(s, e - s);
                }
                C.Word = CopyText(T, s, e - s).trimmed();
                j = s - 1;
                continue;
            }
            if (IsCommentEndAt(T, j)) {
                j = SkipCssCommentsBack(T, j, false);
                continue;
            }
            if (c == u':' && TokenStyleOfChar(Editor, j) != QLatin1String("tcssvalue")) {
                range.Set(j + 1, 0);
                QString name;
                if (IsCssPropertyPosition(T, j, range, name)) {
                    Q = 4;
                    C.PropertyName = name;
                }
                break;
            }
            if (c == u'}')
                return false;
            if (c == u';' || c == u'{')
                break;
            if (In(stops, c))
                range.Set(j + 1, 0);
            --j;
        }
    }
    if (Q == 0)
        return false;
    C.Context = Q <= 3 ? 1 : 2;

    // The word's end and the delimiter after it.
    const TCharSet wordStops = BlankSet + TCharSet("\"'(),/:;{}");
    // The word ends at the first stop character after the selection or range. An empty range takes
    // this length.
    int e = selLength > 0 ? P + selLength : C.WordStart + C.WordLength;
    while (e <= T.size() && !In(wordStops, CharAt(T, e)))
        ++e;
    if (C.WordLength == 0)
        C.WordLength = std::max(0, e - C.WordStart);
    const int wordEnd = e;
    const TCharSet delims = TCharSet("\r\n\"'()/:;{}");
    int d = wordEnd;
    while (d <= T.size()) {
        const QChar c = CharAt(T, d);
        if (c == u'/' && CharAt(T, d + 1) == u'*') {
            const int close = T.indexOf(QLatin1String("*/"), d + 1);
            d = close < 0 ? T.size() + 1 : close + 3;
            continue;
        }
        if (In(delims, c))
            break;
        ++d;
    }
    const QChar D = CharAt(T, d);
    const QString between = CopyText(T, wordEnd, d - wordEnd).trimmed();
    // last means nothing, or one run of word characters, lies between the word and the delimiter.
    // lineEnd means a line break, a '}' or no character at all.
    bool oneRun = !between.isEmpty();
    for (QChar c : between)
        oneRun = oneRun && In(CssWordSet, c);
    const bool last = between.isEmpty() || oneRun;
    const bool lineEnd = D == u'\r' || D == u'\n' || D == u'}' || D.isNull();
    // kind starts at 2 and changes only in the cases below, which depend on the delimiter after
    // the word and on what lies before it.
    switch (Q) {
    case 1:
        if (D == u':')
            kind = between.isEmpty() ? 2 : 0;
        else if (D == u';')
            kind = 3;
        else if (lineEnd && last)
            kind = 0;
        break;
    case 2:
        kind = 2;
        break;
    case 3:
        if (lineEnd || (D == u':' && !between.isEmpty()))
            kind = 0;
        else if (D == u';')
            kind = 3;
        break;
    case 4:
        if (D == u':' && oneRun)
            kind = 1;
        else if (lineEnd && between.isEmpty())
            kind = 1;
        break;
    }
    // An unterminated string at the very end of the text takes the word
    // characters after the caret.
    const int lastQuote = std::max(T.lastIndexOf(u'"'), T.lastIndexOf(u'\'')) + 1;
    if (lastQuote > 0 && C.WordStart == lastQuote && wordEnd > T.size()) {
        const int end = RunEnd(T, CssWordSet, P);
        C.WordLength = std::max(C.WordLength, end - C.WordStart);
    }
    C.Kind = base + kind;
    return true;
}

bool GetStyleAttributeContext(const QString &Value, int CaretOffset, TStyleAttributeContext &C)
{
    const int base = C.Kind;
    // On entry, WordLength holds the length of the quoted value. A caret at 0 or at that length
    // sits on a quote, so there is no context.
    const int quotedLength = C.WordLength;
    C = TStyleAttributeContext();
    if (CaretOffset == 0 || CaretOffset == quotedLength)
        return false;
    C.WordStart = CaretOffset;
    int kind = 2;
    const int p = CaretOffset;
    int j = p - 1;
    bool colonAfter = false;
    int wordEnd = p;
    if (In(CssWordSet, CharAt(Value, p)) || In(CssWordSet, CharAt(Value, p - 1))) {
        int s = p;
        while (s > 1 && In(CssWordSet, CharAt(Value, s - 1)))
            --s;
        const int e = RunEnd(Value, CssWordSet, p);
        C.Word = CopyText(Value, s, e - s);
        C.WordStart = s;
        C.WordLength = e - s;
        colonAfter = CharAt(Value, e) == u':';
        wordEnd = e;
        j = s - 1;
    }
    // Walks back to the nearest ':' or ';'. With ':', the caret is in a value and the name before
    // the ':' is the property: in "color: red", with the caret in "red", PropertyName is "color".
    // A word that is itself followed by ':' is a property name being typed, so its range is
    // emptied.
    while (j >= 1 && CharAt(Value, j) != u':' && CharAt(Value, j) != u';')
        --j;
    if (j >= 1 && CharAt(Value, j) == u':') {
        C.Context = 2;
        int k = j - 1;
        while (k >= 1 && In(BlankSet, CharAt(Value, k)))
            --k;
        const int s = RunStartBack(Value, CssNameSet, k + 1);
        C.PropertyName = CopyText(Value, s, k + 1 - s);
        if (colonAfter) {
            C.WordLength = 0;
            kind = 1;
        }
    } else {
        // Outside any value, kind is 3 unless a ':' follows the word before the next ';', in which
        // case it is 2.
        C.Context = 1;
        kind = 3;
        for (int k = wordEnd; k <= Value.size(); ++k) {
            if (Value.at(k - 1) == u';')
                break;
            if (Value.at(k - 1) == u':') {
                kind = 2;
                break;
            }
        }
    }
    C.Kind = base + kind;
    return true;
}
