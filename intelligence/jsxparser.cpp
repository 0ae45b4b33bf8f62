/*
 * Recognizes JSX markup inside script text. A Scanner walks the text character by character,
 * skipping quoted and template strings, regular expression literals, comments and braced code, and
 * parses elements (opening tag, attributes, children, closing tag) recursively. Each public
 * TJsxParser check builds a fresh Scanner for one question at one index, while ListJsxTags scans
 * from a position onward and collects a marker (1-based start, length) for every element it
 * parses. Nesting of elements and template expressions is capped by TJsxParser::MaxNesting, and
 * failures are cached per scan so unclosed quotes, regexes and elements are not rescanned from
 * every later start.
 */
#include "jsxparser.h"

#include "services.h"

#include <unordered_map>

namespace {

// TakeName stops after the first character plus this many more, so a longer name ends there.
constexpr int MaxNameTail = 500;
// SkipWhitespace stops after this many characters of one run, bounding each call.
constexpr int MaxWhitespaceRun = 100000;

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsWhite(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Characters that may also begin or continue an attribute name in TakeName's Attr mode, so names
// such as "@click", ":value" or "#ref" pass.
bool IsAttrExtra(char16_t c)
{
    return c == u'#' || c == u'.' || c == u':' || c == u'@' || c == u'[' || c == u']';
}

bool IsNameTail(char16_t c, bool Attr)
{
    return IsLetter(c) || IsDigit(c) || c == u'$' || c == u'-' || c == u'_' || (Attr && IsAttrExtra(c));
}

// Characters after which a "/" starts a regular expression.
bool AllowsRegex(char16_t c)
{
    // Any character not listed, such as a letter, digit, ")" or "]", makes a following "/" a
    // division.
    switch (c) {
    case u'!': case u'%': case u'&': case u'(': case u'*': case u';': case u'=': case u'>':
    case u'[': case u'^': case u'|': case u'~': case u',': case u'?': case u':':
        return true;
    default:
        return false;
    }
}

// One scan over one text. Positions are 0-based indexes into Text.
class Scanner
{
public:
    // Markers count start - Base + 1, so an element at index Base gets position 1; the single
    // checks pass -1 so no markers are kept.
    Scanner(QStringView Text, qsizetype MarkerBase) : T(Text), Base(MarkerBase) {}

    QStringView T;
    qsizetype Base; // index that counts as 1 for markers; -1: no markers
    // Filled by ParseElement only when Base >= 0.
    TJsxTagMarkers Tags;

    // Elements tried in this scan: start -> end after the element, or -1
    // when it failed. A failed start is not tried again and an element met
    // again (after its parent failed) is skipped without a second marker.
    std::unordered_map<qsizetype, qsizetype> Tried;
    int Level = 0; // current nesting of elements and template expressions
    // Earliest start from which a string of each kind (", ', `) found no
    // end: a later start of the same kind cannot find one either, so an
    // unclosed quote costs one scan, not one per quote after it.
    qsizetype NoStringEnd[3] = {-1, -1, -1};
    // A regular expression that failed from a start found no end before
    // this line end; later starts on that stretch fail too.
    qsizetype RegexFailFrom = -1, RegexFailTo = -1;

    // 0 for a double quote, 1 for a single quote, 2 for anything else (only the backquote reaches
    // here).
    static int QuoteKind(char16_t q) { return q == u'"' ? 0 : q == u'\'' ? 1 : 2; }

    // At gives 0 past the end; InBuffer treats a NUL character like the end of the text, so every
    // scan stops at an embedded NUL.
    char16_t At(qsizetype p) const { return p < T.size() ? T[p].unicode() : 0; }
    bool InBuffer(qsizetype p) const { return p < T.size() && T[p].unicode() != 0; }

    // Returns whether anything was skipped; SkipAttributes relies on this to require white space
    // before the first attribute.
    bool SkipWhitespace(qsizetype &p) const
    {
        qsizetype q = p;
        while (q - p < MaxWhitespaceRun && InBuffer(q) && IsWhite(At(q)))
            ++q;
        const bool took = q > p;
        p = q;
        return took;
    }

    // Letters, digits, "$", "-" and "_" may follow the first character; p moves only on success.
    bool TakeName(qsizetype &p, bool Attr) const
    {
        const char16_t c = At(p);
        if (!(IsLetter(c) || (Attr && IsAttrExtra(c))))
            return false;
        qsizetype q = p + 1;
        for (int n = 0; n < MaxNameTail && InBuffer(q) && IsNameTail(At(q), Attr); ++n)
            ++q;
        p = q;
        return true;
    }

    // A quoted string; with AllowTemplate also a template string, whose
    // "${...}" parts are skipped as code.
    bool SkipString(qsizetype &p, bool AllowTemplate)
    {
        const char16_t quote = At(p);
        if (!(quote == u'"' || quote == u'\'' || (AllowTemplate && quote == u'`')))
            return false;
        qsizetype &noEnd = NoStringEnd[QuoteKind(quote)];
        // A start after a known unclosed start of the same quote kind fails at once without
        // scanning.
        if (noEnd >= 0 && p > noEnd)
            return false;
        qsizetype q = p + 1;
        for (;;) {
            while (InBuffer(q) && At(q) != u'\\' && At(q) != quote) {
                // At "${" q moves onto the "{" and SkipBracedCode consumes through its matching
                // "}", so quotes and braces inside the expression do not end the string; at
                // MaxNesting "${" is plain text.
                if (quote == u'`' && At(q) == u'$' && At(q + 1) == u'{' && Level < TJsxParser::MaxNesting) {
                    ++q;
                    ++Level;
                    SkipBracedCode(q, 0, false);
                    --Level;
                    continue;
                }
                ++q;
            }
            // A backslash skips itself and the next character, so an escaped quote does not close
            // the string; a backslash at the end of the text ends the loop and the string fails.
            if (At(q) == u'\\' && InBuffer(q + 1)) {
                q += 2;
                continue;
            }
            break;
        }
        // On failure the earliest failing start of this quote kind is recorded and p stays on the
        // quote.
        if (At(q) != quote || !InBuffer(q)) {
            if (noEnd < 0 || p < noEnd)
                noEnd = p;
            return false;
        }
        p = q + 1;
        return true;
    }

    // A regular expression literal "/.../"; it may not span lines.
    bool SkipRegExp(qsizetype &p)
    {
        if (At(p) != u'/')
            return false;
        // Starts strictly inside the last failed stretch fail without scanning; e.g. a failure
        // from 10 with a line end at 30 rejects starts 11 to 29.
        if (p > RegexFailFrom && p < RegexFailTo)
            return false;
        qsizetype q = p + 1;
        bool inClass = false;
        for (;;) {
            const char16_t c = At(q);
            // The literal fails at a line end, the end of the text or a trailing backslash; p
            // stays on the "/".
            if (!InBuffer(q) || c == u'\n' || c == u'\r' || (c == u'\\' && !InBuffer(q + 1))) {
                RegexFailFrom = p;
                RegexFailTo = q;
                return false;
            }
            if (c == u'\\') {
                q += 2;
                continue;
            }
            // Inside a [...] class a "/" does not end the literal, so /[/]/ is one literal.
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            else if (c == u'/' && !inClass)
                break;
            ++q;
        }
        p = q + 1;
        return true;
    }

    // Whether the word just before p (white space between allowed) is a
    // keyword after which an expression starts.
    bool KeywordBefore(qsizetype p) const
    {
        // Walks back over white space, then over at most 7 letters; the word must not follow a
        // name character or "." (so "x.in /" is rejected) and must be one of IsJsRegexKeyword's
        // words.
        qsizetype e = p;
        while (e > 0 && IsWhite(T[e - 1].unicode()))
            --e;
        qsizetype s = e;
        while (s > 0 && IsLetter(T[s - 1].unicode()) && e - s < 7)
            --s;
        if (s == e || (s > 0 && (IsNameTail(T[s - 1].unicode(), false) || T[s - 1] == u'.')))
            return false;
        return IsJsRegexKeyword(T.mid(s, e - s));
    }

    // Code up to the "}" that closes it (or to the end of the text).
    bool SkipBracedCode(qsizetype &p, int Depth, bool NoOpeningBrace)
    {
        // With NoOpeningBrace p is already inside the code and the loop starts at the given Depth;
        // otherwise p must stand on "{".
        if (!NoOpeningBrace) {
            if (At(p) != u'{')
                return false;
            ++p;
        }
        // Whether a "/" here starts a regular expression rather than a division; it follows the
        // last meaningful token.
        bool regexAllowed = false;
        // The "}" that takes Depth below zero ends the loop with p just after it; the end of the
        // text also ends it, and the result is true either way.
        while (InBuffer(p) && Depth >= 0) {
            const qsizetype mark = p;
            const char16_t c = At(p);
            if (c == u'{') {
                ++Depth;
                regexAllowed = true;
                ++p;
            } else if (c == u'}') {
                --Depth;
                regexAllowed = false;
                ++p;
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                // A string that fails to close leaves p on its quote, and the step at the end of
                // the loop moves past it.
                if (SkipString(p, true))
                    regexAllowed = false;
            } else if (c == u'/' && At(p + 1) == u'/') {
                while (InBuffer(p) && At(p) != u'\n' && At(p) != u'\r')
                    ++p;
            } else if (c == u'/' && At(p + 1) == u'*') {
                // An unclosed block comment consumes the rest of the text.
                regexAllowed = false;
                p += 2;
                for (;;) {
                    while (InBuffer(p) && At(p) != u'*')
                        ++p;
                    if (!InBuffer(p))
                        break;
                    ++p;
                    if (At(p) == u'/') {
                        ++p;
                        break;
                    }
                }
            } else if (c == u'/') {
                // A "/" after an operator, "{", a failed "<" or a keyword such as "return" is
                // tried as a regular expression; otherwise it is a division and is passed as one
                // character.
                if ((regexAllowed || KeywordBefore(p)) && SkipRegExp(p))
                    regexAllowed = false;
            } else if (c == u'<') {
                // A "<" that parses as an element acts as an operand, so a "/" after it divides;
                // one that fails is a less-than sign, after which a regex may follow.
                regexAllowed = !ParseElement(p);
            } else if (!IsWhite(c)) {
                regexAllowed = AllowsRegex(c);
            }
            // Branches that consume nothing (white space, other characters, failed strings,
            // regexes or elements) advance by one here, so the loop always progresses.
            if (p == mark)
                ++p;
        }
        return true;
    }

    // Script tags are never taken as JSX, in any letter case.
    bool IsScriptName(qsizetype From, qsizetype To) const
    {
        return T.mid(From, To - From).compare(u"script", Qt::CaseInsensitive) == 0;
    }

    // p and IsSelfClosing change only on success; "<>" fails because TakeName needs a letter.
    bool ParseOpeningTag(qsizetype &p, bool &IsSelfClosing)
    {
        IsSelfClosing = false;
        qsizetype q = p;
        if (At(q) != u'<')
            return false;
        ++q;
        const qsizetype name = q;
        if (!TakeName(q, false) || IsScriptName(name, q))
            return false;
        SkipAttributes(q);
        SkipWhitespace(q);
        bool selfClosing = false;
        if (At(q) == u'/') {
            ++q;
            selfClosing = true;
        }
        if (At(q) != u'>')
            return false;
        IsSelfClosing = selfClosing;
        p = q + 1;
        return true;
    }

    // Only "</name>" with no white space before ">"; the name is not compared with any opening
    // tag.
    bool ParseClosingTag(qsizetype &p) const
    {
        qsizetype q = p;
        if (At(q) != u'<' || At(q + 1) != u'/')
            return false;
        q += 2;
        const qsizetype name = q;
        if (!TakeName(q, false) || IsScriptName(name, q) || At(q) != u'>')
            return false;
        p = q + 1;
        return true;
    }

    bool ParseElement(qsizetype &p)
    {
        const qsizetype start = p;
        // A start already tried gives its cached result: a failure again, or a jump to the
        // recorded end without a second marker.
        if (auto it = Tried.find(start); it != Tried.end()) {
            if (it->second < 0)
                return false;
            p = it->second;
            return true;
        }
        // Beyond MaxNesting the element fails and is cached as failed.
        if (Level >= TJsxParser::MaxNesting) {
            Tried.emplace(start, -1);
            return false;
        }
        ++Level;
        qsizetype q = p;
        bool selfClosing = false;
        bool ok = ParseOpeningTag(q, selfClosing);
        if (ok && !selfClosing) {
            SkipChildren(q);
            ok = ParseClosingTag(q);
        }
        --Level;
        if (!ok) {
            Tried.emplace(start, -1);
            return false;
        }
        Tried.emplace(start, q);
        // The marker is pushed after the children, so an inner element's marker precedes its
        // parent's.
        if (Base >= 0)
            Tags.push_back({int(start - Base + 1), int(q - start)});
        p = q;
        return true;
    }

    // Children are text up to "<" or "{", braced expressions and nested elements; returns with p
    // on the first "<" that is not an element (normally the closing tag) or at the end of the
    // text.
    void SkipChildren(qsizetype &p)
    {
        for (;;) {
            const qsizetype before = p;
            bool found = false;
            while (InBuffer(p) && At(p) != u'<' && At(p) != u'{')
                ++p;
            found = p > before;
            if (At(p) == u'{' && InBuffer(p)) {
                SkipBracedCode(p, 0, false);
                found = true;
            } else if (At(p) == u'<' && ParseElement(p)) {
                found = true;
            }
            // Stops when a pass consumed nothing, e.g. at the "<" of a closing tag with no text
            // before it.
            if (p == before || !found)
                return;
        }
    }

    // A plain quoted string (template strings are not accepted here), an element or a braced
    // expression.
    bool SkipAttributeValue(qsizetype &p)
    {
        if (SkipString(p, false))
            return true;
        if (At(p) == u'<')
            return ParseElement(p);
        if (At(p) == u'{')
            return SkipBracedCode(p, 0, false);
        return false;
    }

    // Without leading white space returns false with p unchanged. After each attribute p is set
    // past it (the name, or name=value when the value parses, or a "{...}" spread), never past
    // trailing white space; the first other character ends the list for ParseOpeningTag.
    bool SkipAttributes(qsizetype &p)
    {
        qsizetype q = p;
        if (!SkipWhitespace(q))
            return false;
        for (;;) {
            const qsizetype before = q;
            if (TakeName(q, true)) {
                p = q;
                if (At(q) == u'=') {
                    qsizetype r = q + 1;
                    // If the value fails, p stays after the name, so ParseOpeningTag then meets
                    // "=" and fails.
                    if (SkipAttributeValue(r))
                        p = q = r;
                }
            } else if (At(q) == u'{') {
                SkipBracedCode(q, 0, false);
                p = q;
            } else {
                return true;
            }
            SkipWhitespace(q);
            if (q == before)
                return false;
        }
    }
};

} // namespace

// The checks take 0-based indexes, reject out-of-range ones and use a fresh Scanner without
// markers, so no cache carries over between calls.
bool TJsxParser::CheckJsxOpeningTag(QStringView Text, qsizetype Index, bool &IsSelfClosing)
{
    IsSelfClosing = false;
    if (Index < 0 || Index >= Text.size())
        return false;
    Scanner s(Text, -1);
    qsizetype p = Index;
    return s.ParseOpeningTag(p, IsSelfClosing);
}

bool TJsxParser::CheckJsxClosingTag(QStringView Text, qsizetype Index)
{
    if (Index < 0 || Index >= Text.size())
        return false;
    Scanner s(Text, -1);
    qsizetype p = Index;
    return s.ParseClosingTag(p);
}

bool TJsxParser::CheckJsxFullTag(QStringView Text, qsizetype Index)
{
    if (Index < 0 || Index >= Text.size())
        return false;
    Scanner s(Text, -1);
    qsizetype p = Index;
    return s.ParseElement(p);
}

// The string variants take and return a 1-based APos; on success it becomes the position just past
// the parsed text, e.g. "<a/>" at 1 gives 5.
bool TJsxParser::CheckJsxFullTagString(const QString &S, int &APos)
{
    if (APos < 1 || APos > S.size())
        return false;
    Scanner s(S, -1);
    qsizetype p = APos - 1;
    if (!s.ParseElement(p))
        return false;
    APos = int(p) + 1;
    return true;
}

bool TJsxParser::CheckJsxOpeningTagString(const QString &S, int &APos, bool &IsSelfClosing)
{
    IsSelfClosing = false;
    if (APos < 1 || APos > S.size())
        return false;
    Scanner s(S, -1);
    qsizetype p = APos - 1;
    if (!s.ParseOpeningTag(p, IsSelfClosing))
        return false;
    APos = int(p) + 1;
    return true;
}

// Scans code from APos to the end of the text (only 10001 unmatched "}" would stop it earlier);
// markers are relative to APos, so an element starting at APos gets position 1, and APos becomes
// one past where the scan stopped.
bool TJsxParser::ListJsxTags(const QString &S, int &APos, TJsxTagMarkers &Markers)
{
    if (APos < 1 || APos > S.size())
        return false;
    Scanner s(S, APos - 1);
    qsizetype p = APos - 1;
    s.SkipBracedCode(p, 10000, true);
    APos = int(p) + 1;
    Markers = std::move(s.Tags);
    return true;
}

// A closing tag is tested first; only the tag at Index is checked, not the element it opens.
TJsxTagKind CheckJsxTagAt(QStringView Line, qsizetype Index)
{
    if (TJsxParser::CheckJsxClosingTag(Line, Index))
        return TJsxTagKind::Closing;
    bool selfClosing = false;
    if (TJsxParser::CheckJsxOpeningTag(Line, Index, selfClosing))
        return selfClosing ? TJsxTagKind::SelfClosing : TJsxTagKind::Opening;
    return TJsxTagKind::None;
}

void InstallJsxTagChecker()
{
    JsxTagCheckerHook = CheckJsxTagAt;
}

bool IsJsRegexKeyword(QStringView Word)
{
    // Matching is exact and case-sensitive; KeywordBefore passes only words of at most 7 letters.
    static const char16_t *const words[] = {u"return", u"typeof", u"case", u"in",    u"of",    u"do",   u"else",
                                            u"new",    u"delete", u"void", u"throw", u"yield", u"await"};
    for (const char16_t *k : words)
        if (Word == QStringView(k))
            return true;
    return false;
}
