/*
 * Compiles a small pattern language into one flat list of nodes and matches that list against a
 * single line with a backtracking walk. Compile builds the nodes and their operator links.
 * ComputeStartFilter then derives, for each node, a bitmap of the codes below 256 it accepts, plus
 * a fixed prefix of single-character nodes and one of three fast forms: the prefix alone, or the
 * prefix followed by one repeated element and an optional fixed suffix. StringMatch tests one
 * position and Find searches forward or backward. Both first reject positions on the prefix, then
 * try the fast form, and otherwise call MatchAt, which runs MatchRange and retries from the back
 * points that repetitions left on the scratch stack. The scratch also holds look-ahead start
 * positions and capture strings, and MatchAt clears it at the start of each match.
 */
#include "easyregexpr.h"

#include <QChar>

#include <array>
#include <climits>

namespace {

using K = TEasyRegExprKind;

// Folds to upper case the way the matcher compares: ASCII directly, other codes through QChar. A
// code whose upper case lies outside the 16-bit range stays as it is.
inline char16_t UpperChar(char16_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    const char32_t u = QChar::toUpper(char32_t(c));
    return u > 0xFFFF ? c : char16_t(u);
}

// Sets the bit for code in a 256-bit set of four 64-bit words; codes of 255 and above leave the
// set unchanged.
inline void AddToClass(uint64_t (&set)[4], unsigned code)
{
    if (code < 255)
        set[code >> 6] |= uint64_t(1) << (code & 63);
}

// Compile refuses a class whose set ends up with no bit at all.
inline bool ClassEmpty(const uint64_t (&set)[4])
{
    return (set[0] | set[1] | set[2] | set[3]) == 0;
}

} // namespace

// Position1 is 1-based, because Compile's fail adds 1 to the index; a UTF-8 copy of the message is
// held with it.
EEasyRegExprError::EEasyRegExprError(const QString &Pattern, int Position1)
    : Message(QStringLiteral("%1 is invalid mask at (%2)").arg(Pattern).arg(Position1)),
      Position(Position1), FUtf8(Message.toUtf8())
{
}

// Compile may throw EEasyRegExprError. The start filter reads the node list, so it must come after
// Compile.
TEasyRegExpr::TEasyRegExpr(const QString &RegExpr, bool CaseSensitive)
    : FCaseSensitive(CaseSensitive), FRegExpr(RegExpr)
{
    Compile();
    ComputeStartFilter();
}

void TEasyRegExpr::ComputeStartFilter()
{
    // Up to the first element that repeats, branches, negates or looks ahead,
    // the matcher walks the elements in order and gives up at the first that
    // fails: zero-width ones ("^", plain group marks, the escape mark) do not
    // move, each character or class element consumes one character.
    FSingleUnit.assign(FList.size(), 0);
    // FSingleUnit[i] marks the four nodes that addWrapped and the operator case produce for one
    // character or class under "*" or "+": a blank group open, the element, a blank group close
    // (all linked to the close), then the operator. For "a*" these are nodes 0..3, with the end
    // node at 4.
    const int count = int(FList.size());
    for (int i = 0; i + 3 < count; ++i) {
        const TEasyRegExprNode &open = FList[size_t(i)], &x = FList[size_t(i + 1)], &close = FList[size_t(i + 2)];
        const K op = FList[size_t(i + 3)].Kind;
        auto plain = [](const TEasyRegExprNode &e) { return !e.Negated && !e.InLookahead && e.Link >= 0; };
        if (open.Kind == K::GroupOpen && open.Char == 0 && close.Kind == K::GroupClose && close.Char == 0
            && (x.Kind == K::Char || x.Kind == K::Class) && !x.IsEnd() && plain(open) && plain(x) && plain(close)
            && open.Link == i + 2 && x.Link == i + 2 && close.Link == i + 2 && (op == K::Star || op == K::Plus))
            FSingleUnit[size_t(i)] = 1;
    }
    // FAccept gives each character or class node a bitmap of the codes below 256 it takes, so one
    // test is a single bit lookup.
    FAccept.assign(FList.size(), Accept());
    for (int i = 0; i < count; ++i) {
        const TEasyRegExprNode &e = FList[size_t(i)];
        if (e.Kind != K::Char && e.Kind != K::Class)
            continue;
        Accept &a = FAccept[size_t(i)];
        auto set = [&a](unsigned c) { a.Low[c >> 6] |= uint64_t(1) << (c & 63); };
        if (e.Kind == K::Class) {
            // RefusesChar's test, for all codes below 256 at once.
            for (int w = 0; w < 4; ++w)
                a.Low[w] = e.Class[w];
            // A case-insensitive class holds upper-case codes, because Compile folds them, so each
            // lower-case ASCII letter's bit follows its upper-case twin, just as RefusesChar folds
            // 'a'..'z' before looking up. For example, "[a-c]" stores 'A'..'C' and here also gains
            // 'a'..'c'.
            if (!FCaseSensitive)
                for (unsigned c = 'a'; c <= 'z'; ++c)
                    if (e.InClass(char16_t(c - 32)))
                        set(c);
                    else
                        a.Low[c >> 6] &= ~(uint64_t(1) << (c & 63));
            if (e.ClassNegated)
                for (uint64_t &w : a.Low)
                    w = ~w;
            // RefusesChar takes every code above 255 for a negated class and none for a plain one;
            // High records which of the two applies.
            a.High = e.ClassNegated ? 1 : 0;
        } else {
            if (FCaseSensitive) {
                if (e.Char < 256)
                    set(e.Char);
            } else {
                // Table of UpperChar for the codes below 256, built once. Every code that folds to
                // the node's already upper-case character gets its bit, so 'A' takes both 'A' and
                // 'a'.
                static const auto upper = [] {
                    std::array<char16_t, 256> t{};
                    for (unsigned c = 0; c < 256; ++c)
                        t[c] = UpperChar(char16_t(c));
                    return t;
                }();
                for (unsigned c = 0; c < 256; ++c)
                    if (upper[c] == e.Char)
                        set(c);
            }
            a.High = (FCaseSensitive && e.Char < 256) ? 0 : 2; // upper case of some letters above 255 is below
        }
    }
    // The prefix is the run of leading character and class nodes, with only zero-width group
    // marks, escape marks and at most one "^" before the first of them. It ends at the first node
    // that is tied to an operator, negated, inside a look-ahead, or the end node.
    FNeedsLineStart = false;
    FPrefix.clear();
    FAfterPrefix = 0;
    FFastForm = 0;
    FFastUnit = -1;
    FFirstUnit = -1;
    int stop = count;
    for (int i = 0; i < int(FList.size()); ++i) {
        const TEasyRegExprNode &e = FList[size_t(i)];
        stop = i;
        if (e.IsEnd() || e.Link >= 0 || e.Negated || e.InLookahead)
            break;
        // A "^" after prefix characters ends the prefix; a "^" before them only makes the pattern
        // need a line start.
        if (e.Kind == K::LineStart) {
            if (!FPrefix.empty())
                break;
            FNeedsLineStart = true;
        } else if (e.Kind == K::Char || e.Kind == K::Class) {
            FPrefix.push_back(i);
            FAfterPrefix = i + 1;
        } else if (e.Kind != K::GroupOpen && e.Kind != K::GroupClose && e.Kind != K::Escape) {
            break;
        }
    }
    // Form 1 is the prefix alone, as in "abc". In forms 2 and 3 a single-element "*" or "+"
    // follows the prefix, then possibly more fixed elements up to the end: "ab*" gives form 2 with
    // FFastUnit 1 (its group open), and "a*b" gives form 3 with the suffix at node 4.
    if (stop < count && FList[size_t(stop)].IsEnd() && !FPrefix.empty()) {
        FFastForm = 1;
    } else if (stop + 4 < count && FSingleUnit[size_t(stop)]) {
        FSuffix.clear();
        int i = stop + 4;
        for (; i < count; ++i) {
            const TEasyRegExprNode &e = FList[size_t(i)];
            if (e.IsEnd() || e.Link >= 0 || e.Negated || e.InLookahead)
                break;
            if (e.Kind == K::Char || e.Kind == K::Class)
                FSuffix.push_back(i);
            else if (e.Kind != K::GroupOpen && e.Kind != K::GroupClose && e.Kind != K::Escape)
                break;
        }
        if (i < count && FList[size_t(i)].IsEnd()) {
            FFastForm = FSuffix.empty() ? 2 : 3;
            FFastUnit = stop;
        }
    }
    // FFirstUnit is set only when the first prefix node takes exactly one code from 1 to 255 and
    // nothing else, so Find can jump to it with indexOf. A case-sensitive 'x' gives 'x'; a
    // case-insensitive letter gives -1, because it takes two codes and has High 2.
    FFirstUnit = -1;
    if (!FPrefix.empty()) {
        const Accept &a = FAccept[size_t(FPrefix.front())];
        int only = -1, seen = 0;
        for (int c = 1; c < 256 && seen < 2; ++c)
            if ((a.Low[c >> 6] >> (c & 63)) & 1u) {
                only = c;
                ++seen;
            }
        if (seen == 1 && a.High == 0 && !(a.Low[0] & 1u))
            FFirstUnit = only;
    }
}

// Gives the same answer as MatchElement for a character or class node: a class only holds codes
// below 256, and case-insensitive matching folds only 'a'..'z' before the class lookup.
bool TEasyRegExpr::RefusesChar(const TEasyRegExprNode &E, char16_t Ch) const
{
    if (E.Kind == K::Char)
        return (FCaseSensitive ? Ch : UpperChar(Ch)) != E.Char;
    bool member = false;
    if (Ch < 256) {
        if (!FCaseSensitive && Ch >= 'a' && Ch <= 'z')
            Ch = char16_t(Ch - 32);
        member = E.InClass(Ch);
    }
    return member == E.ClassNegated;
}

// One pass over the pattern turns it into nodes for literals, "#nnn" decimal codes, "\" escapes,
// ".", "^", "$", "[...]" classes, "{...}" groups, and "{?=...}" and "{?!...}" look-aheads. It also
// handles "!" negation and the postfix "*", "+" and "|", which apply to the unit just before them.
// Any error throws EEasyRegExprError with a 1-based position.
void TEasyRegExpr::Compile()
{
    const QString &pat = FRegExpr;
    const qsizetype n = pat.size();
    int depth = 0;
    bool negate = false;
    // negate applies to the next node only, unless negLevel equals the current depth; "!{" and
    // "{?!" use this to keep it on for every node of their group.
    int negLevel = 0;
    bool inLookahead = false;
    bool classNegated = false;
    uint64_t classSet[4] = {0, 0, 0, 0};
    // unitStart is the first node of the unit that an operator would apply to: a group just
    // closed, or a wrapped single element. -1 means the last node alone.
    int unitStart = -1;
    bool wrapPending = false;
    char16_t cur = 0;
    std::vector<int> groups;
    qsizetype i = 0;

    auto fail = [&](qsizetype at) { throw EEasyRegExprError(pat, int(at) + 1); };
    // Each node takes the pending negation and look-ahead flag. Char and escape nodes store their
    // character, folded when case-insensitive, and group marks store '{', '}' or 0 for a wrapper.
    // Unless a wrap is in progress, the class and the unit are reset after the node so they do not
    // carry over to the next one.
    auto add = [&](K kind) {
        TEasyRegExprNode e;
        e.Negated = negate;
        e.Kind = kind;
        if (kind == K::Char || kind == K::Escape)
            e.Char = FCaseSensitive ? cur : UpperChar(cur);
        else if (kind == K::GroupOpen || kind == K::GroupClose)
            e.Char = cur;
        if (kind == K::Class) {
            e.ClassNegated = classNegated;
            for (int k = 0; k < 4; ++k)
                e.Class[k] = classSet[k];
        }
        e.InLookahead = inLookahead;
        FList.push_back(e);
        if (!wrapPending) {
            classNegated = false;
            classSet[0] = classSet[1] = classSet[2] = classSet[3] = 0;
            unitStart = -1;
            if (negLevel != depth)
                negate = false;
        }
    };
    // Reads "#nnn" at i (i on '#'); leaves i on the last digit.
    auto decimal = [&]() -> char16_t {
        const qsizetype start = i;
        qsizetype j = i + 1;
        uint32_t v = 0;
        while (j < n && pat[j] >= u'0' && pat[j] <= u'9') {
            v = v * 10 + uint32_t(pat[j].unicode() - u'0');
            // A value above 0xFFFF, or a "#" with no digit after it, fails at the "#". For
            // example, "#65" gives code 65 with i left on the '5'.
            if (v > 0xFFFF)
                fail(start);
            ++j;
        }
        if (j == i + 1)
            fail(start);
        i = j - 1;
        return char16_t(v);
    };
    auto nextIsOperator = [&]() {
        if (i + 1 >= n)
            return false;
        const QChar c = pat[i + 1];
        return c == u'*' || c == u'+' || c == u'|';
    };
    // When an operator follows, the element is wrapped in blank group marks (character 0) so the
    // operator's unit is those three nodes. wrapPending stops add from resetting unitStart in
    // between, and this is the shape that FSingleUnit looks for.
    auto addWrapped = [&](K kind, char16_t ch) {
        if (nextIsOperator()) {
            wrapPending = true;
            cur = 0;
            add(K::GroupOpen);
            unitStart = int(FList.size()) - 1;
        }
        cur = ch;
        add(kind);
        if (wrapPending) {
            cur = 0;
            add(K::GroupClose);
            wrapPending = false;
        }
    };

    for (;;) {
        // At the pattern end a Char node with character 0 is appended as the end node. A group
        // still open fails at position n + 1.
        if (i >= n) {
            cur = 0;
            add(K::Char);
            if (depth != 0)
                fail(n);
            break;
        }
        const char16_t c = pat[i].unicode();
        switch (c) {
        // A "!" at the pattern end fails. Before "{" it sets negLevel to the depth that group will
        // have, so the negation holds for the whole group.
        case u'!':
            negate = true;
            if (i + 1 >= n)
                fail(i);
            if (pat[i + 1] == u'{')
                negLevel = depth + 1;
            break;
        case u'$':
            add(K::LineEnd);
            break;
        case u'^':
            add(K::LineStart);
            break;
        case u'.':
            add(K::Any);
            break;
        case u'*':
        case u'+':
        case u'|': {
            // The unit is the group or wrapped element just before, or else the last node; it may
            // not start with "^", "$", an escape mark or another operator. Every unlinked node of
            // the unit gets Link set to the unit's last node, which MatchRange reads to find the
            // operator at Link + 1. Nodes of inner units keep their own link.
            const int first = unitStart >= 0 ? unitStart : int(FList.size()) - 1;
            if (first < 0)
                fail(i);
            const K fk = FList[first].Kind;
            if (fk == K::LineStart || fk == K::LineEnd || fk == K::Escape || fk == K::Plus || fk == K::Alt
                || fk == K::Star)
                fail(i);
            const int last = int(FList.size()) - 1;
            for (int k = first; k <= last; ++k)
                if (FList[k].Link == -1)
                    FList[k].Link = last;
            add(c == u'*' ? K::Star : c == u'+' ? K::Plus : K::Alt);
            break;
        }
        // An escaped character becomes a plain Char after a zero-width escape mark, so "\*"
        // matches a star. It is not wrapped, so an operator after it applies to that Char node
        // alone.
        case u'\\':
            if (i + 1 >= n)
                fail(i);
            cur = pat[i + 1].unicode();
            add(K::Escape);
            ++i;
            add(K::Char);
            break;
        case u'{':
            ++depth;
            cur = u'{';
            // Look-ahead: "{?!" negates with negLevel set to this depth, "{?=" clears the
            // negation, and any other character after "?" fails.
            if (i + 1 < n && pat[i + 1] == u'?') {
                ++i;
                inLookahead = true;
                if (i + 1 >= n)
                    fail(i + 1);
                if (pat[i + 1] == u'!') {
                    negate = true;
                    negLevel = depth;
                } else if (pat[i + 1] == u'=') {
                    negate = false;
                } else {
                    fail(i + 1);
                }
                ++i;
            }
            add(K::GroupOpen);
            groups.push_back(int(FList.size()) - 1);
            break;
        case u'}':
            cur = u'}';
            add(K::GroupClose);
            // The close of a negative look-ahead ends its negation, and the closed group becomes
            // the unit for a following operator.
            if (inLookahead && negate && negLevel == depth) {
                negate = false;
                negLevel = 0;
            }
            inLookahead = false;
            if (!groups.empty()) {
                unitStart = groups.back();
                groups.pop_back();
            }
            --depth;
            break;
        // Class syntax: "^" right after "[" negates, and "a-z" adds a range, with a "-" that has
        // no character before it failing. "\" escapes only the listed characters, and "#nnn" gives
        // a code that, unlike a literal, is not folded. An unclosed or empty class fails.
        case u'[': {
            const qsizetype classStart = i;
            ++i;
            if (i < n && pat[i] == u'^') {
                classNegated = true;
                ++i;
            }
            char16_t prev = 0;
            bool closed = false;
            while (i < n) {
                char16_t ch = pat[i].unicode();
                if (ch == u']') {
                    closed = true;
                    break;
                }
                if (ch == u'-') {
                    if (prev == 0)
                        fail(i);
                    ++i;
                    if (i >= n)
                        break;
                    char16_t e = pat[i].unicode();
                    if (e == u'#')
                        e = decimal();
                    else if (!FCaseSensitive)
                        e = UpperChar(e);
                    // Range bounds are folded when case-insensitive, so "[a-z]" stores 'A'..'Z'.
                    // Only codes below 255 are added.
                    for (unsigned code = prev; code <= e && code < 255; ++code)
                        AddToClass(classSet, code);
                } else {
                    if (ch == u'\\' && i + 1 < n
                        && QStringView(u"!$*+.[]\\^{|}-").contains(pat[i + 1])) {
                        ++i;
                        ch = pat[i].unicode();
                    } else if (ch == u'#') {
                        ch = decimal();
                    } else if (!FCaseSensitive) {
                        ch = UpperChar(ch);
                    }
                    prev = ch;
                    AddToClass(classSet, ch);
                }
                ++i;
            }
            if (!closed)
                fail(n);
            if (ClassEmpty(classSet))
                fail(i);
            Q_UNUSED(classStart);
            addWrapped(K::Class, 0);
            break;
        }
        default: {
            char16_t ch = c;
            // A literal "#nnn" outside a class is folded like any other literal when the node is
            // added.
            if (c == u'#')
                ch = decimal();
            addWrapped(K::Char, ch);
            break;
        }
        }
        ++i;
    }
}

// The three patterns that Find accepts on an empty line.
bool TEasyRegExpr::EmptyLine() const
{
    return FRegExpr == QLatin1String("^") || FRegExpr == QLatin1String("$") || FRegExpr == QLatin1String("^$");
}

// Finds the first node that takes a character: "." or an escape mark returns at once. After a
// leading "^", a character or class followed (past group closes) by "*" yields the star's index
// instead. The end node is a Char node too, so "^" or "$" alone yields its index.
int TEasyRegExpr::FirstElement() const
{
    bool afterLineStart = false;
    const int n = int(FList.size());
    for (int i = 0; i < n; ++i) {
        const TEasyRegExprNode &e = FList[i];
        switch (e.Kind) {
        case K::LineStart:
            afterLineStart = true;
            break;
        case K::Any:
        case K::Escape:
            return i;
        case K::Char:
        case K::Class:
            if (afterLineStart) {
                for (int j = i + 1; j < n; ++j) {
                    if (FList[j].Kind == K::GroupClose)
                        continue;
                    if (FList[j].Kind == K::Star)
                        return j;
                    break;
                }
            }
            return i;
        default:
            break; // line end, groups and operators
        }
    }
    return -1;
}

// Per-match state. FPtr is the position ALen is measured from and the only place "^" can hold.
// ALen starts at INT_MAX and stays there until the end node sets it.
struct TEasyRegExpr::Ctx
{
    QStringView T;
    qsizetype FPtr;
    bool LineStartFlag;
    TEasyRegExprScratch &S;
    bool Capture;
    int ALen;
    bool LineEndMatched;
};

TEasyRegExpr::Res TEasyRegExpr::MatchElement(int Idx, qsizetype &P, Ctx &C) const
{
    const TEasyRegExprNode &e = FList[Idx];
    // Every other node resets ALen to 0 first, so only a walk that reaches the end node as its
    // first node keeps INT_MAX.
    if (e.IsEnd()) {
        if (C.ALen == 0)
            C.ALen = int(P - C.FPtr);
        return Res::End;
    }
    C.ALen = 0;
    const bool atEnd = P >= C.T.size();
    // Past the line end the character reads as 0, which "." and a negated class still consume;
    // MatchRange then marks pastEnd.
    const char16_t ch = atEnd ? char16_t(0) : C.T[P].unicode();
    switch (e.Kind) {
    case K::Char:
        return (FCaseSensitive ? ch : UpperChar(ch)) == e.Char ? Res::Consumed : Res::Fail;
    case K::Class: {
        bool member = false;
        if (ch < 256) {
            char16_t cc = ch;
            if (!FCaseSensitive && cc >= 'a' && cc <= 'z')
                cc = char16_t(cc - 32);
            member = e.InClass(cc);
        }
        return member != e.ClassNegated ? Res::Consumed : Res::Fail;
    }
    // "^" holds only at the match's starting point, and only when the caller says that point is a
    // line start. "$" holds only past the last character.
    case K::LineStart:
        return (P == C.FPtr && C.LineStartFlag) ? Res::ZeroWidth : Res::Fail;
    case K::LineEnd:
        if (atEnd) {
            C.LineEndMatched = true;
            return Res::ZeroWidth;
        }
        return Res::Fail;
    case K::Any:
        return Res::Consumed;
    // A look-ahead open saves the position and its close restores it, so a look-ahead consumes
    // nothing. With captures on, "{" opens a new capture string; blank wrapper marks do nothing.
    case K::GroupOpen:
        if (e.Char == u'{') {
            if (e.InLookahead) {
                C.S.LookaheadStart.push_back(P);
            } else if (C.Capture) {
                C.S.CaptureGroups.append(QString());
                C.S.CurrentlyCapturing.push_back(int(C.S.CaptureGroups.size()) - 1);
            }
        }
        return Res::ZeroWidth;
    case K::GroupClose:
        if (e.Char == u'}') {
            if (e.InLookahead) {
                if (!C.S.LookaheadStart.empty()) {
                    P = C.S.LookaheadStart.back();
                    C.S.LookaheadStart.pop_back();
                }
            } else if (C.Capture && !C.S.CurrentlyCapturing.empty()) {
                C.S.CurrentlyCapturing.pop_back();
            }
        }
        return Res::ZeroWidth;
    default:
        return Res::ZeroWidth;
    }
}

// A repetition counts only when it consumes a character; a unit that matches empty would otherwise
// repeat forever.
bool TEasyRegExpr::OneRepetition(int R, int L, qsizetype &P, Ctx &C) const
{
    qsizetype p = P;
    if (MatchRange(R, L, p, C) && p != P) {
        P = p;
        return true;
    }
    return false;
}

// Walks nodes R..L while moving P, and reaching L or the list end without a failure is success.
// Repetitions push back points (a position and the node after the operator) onto the shared stack
// for MatchAt to retry.
bool TEasyRegExpr::MatchRange(int R, int L, qsizetype &P, Ctx &C) const
{
    bool neg = false;
    bool altTaken = false;
    bool pastEnd = false;
    C.LineEndMatched = false;
    const int count = int(FList.size());
    const qsizetype size = C.T.size();
    for (;;) {
        if (R > L || R >= count)
            return !neg;
        const TEasyRegExprNode *E = &FList[R];
        // A node whose Link differs from L starts a unit bound to the operator at Link + 1. While
        // walking that unit itself (Link == L), this branch is skipped.
        if (E->Link >= 0 && E->Link != L && E->Link + 1 < count) {
            const int link = E->Link;
            const K kind = FList[link + 1].Kind;
            const int unitFirst = R;
            if (FSingleUnit[size_t(R)] && !C.Capture) {
                // The same steps as the general loop below, without a nested
                // match per repetition: each repetition consumes one
                // character the element accepts, and the position after each
                // one is a point to come back to.
                auto accepts = [&](qsizetype q) { return q < size && Accepts(R + 1, C.T[q].unicode()); };
                if (P < size) {
                    C.ALen = 0;
                    C.LineEndMatched = false;
                    if (kind == K::Plus) {
                        if (!accepts(P))
                            return false;
                        ++P;
                    }
                    // Back points are popped last first, so retries go from the most repetitions
                    // to the fewest. For "a*" on "aab" the points are 0, 1 and 2, and the walk
                    // goes on from 2.
                    C.S.Stack.push_back({P, link + 2});
                    while (accepts(P)) {
                        ++P;
                        if (P >= size)
                            break;
                        C.S.Stack.push_back({P, link + 2});
                    }
                } else if (kind == K::Plus) {
                    return false;
                }
            } else if (P < size) {
                if (kind == K::Plus && !OneRepetition(unitFirst, link, P, C))
                    return false;
                C.S.Stack.push_back({P, link + 2});
                for (;;) {
                    if (!OneRepetition(unitFirst, link, P, C))
                        break;
                    // "|" takes at most one repetition. When the unit before it matches, the whole
                    // match ends right after it with that length; otherwise the walk goes on after
                    // the operator.
                    altTaken = kind == K::Alt;
                    if (P >= size)
                        break;
                    C.S.Stack.push_back({P, link + 2});
                    if (altTaken)
                        break;
                }
            } else if (kind == K::Plus) {
                return false;
            }
            if (altTaken) {
                C.ALen = int(P - C.FPtr);
                return !neg;
            }
            R = link + 2;
            if (R >= count)
                return !neg;
        }
        // Outside a look-ahead the current node's negation decides; inside one, neg stays as it
        // was when the look-ahead began.
        if (C.S.LookaheadStart.empty())
            neg = E->Negated;
        const bool inNegLookahead = E->InLookahead && E->Negated;
        switch (MatchElement(R, P, C)) {
        case Res::End:
            return !neg;
        case Res::ZeroWidth:
            ++R;
            continue;
        case Res::Consumed:
            if (inNegLookahead)
                return false;
            break;
        // A refused character satisfies a negated node. Outside a look-ahead the match ends there
        // successfully; inside one the walk moves past that character.
        case Res::Fail:
            if (!neg && !inNegLookahead)
                return false;
            neg = false;
            if (C.S.LookaheadStart.empty())
                return true;
            break;
        }
        ++R;
        // A node that consumed at the line end cannot move P, so pastEnd is set. The walk may
        // still reach the end node, but any further consuming node fails; this is how "a." matches
        // "a" with length 1.
        if (pastEnd)
            return false;
        // Captures collect each consumed character that is outside a look-ahead into every capture
        // still open.
        if (C.Capture && !E->InLookahead && P < size) {
            const QChar ch = C.T[P];
            for (int g : C.S.CurrentlyCapturing)
                C.S.CaptureGroups[g].append(ch);
        }
        if (P < size)
            ++P;
        else
            pastEnd = true;
    }
}

// Clears the scratch, then walks from FromElement at From, or from node 0 at P. On failure it
// retries from each back point until one walk succeeds or the stack is empty, and ALen and
// LineEndMatched come from the last walk.
bool TEasyRegExpr::MatchAt(qsizetype P, qsizetype LineStartPos, bool LineStart, int &ALen, bool &LineEndMatched,
                           QStringView Line, TEasyRegExprScratch &S, int FromElement, qsizetype From) const
{
    Ctx c{Line, LineStartPos, LineStart, S, MustCaptureGroups, INT_MAX, false};
    if (FromElement > 0)
        c.ALen = 0; // as the elements before it left it
    S.Stack.clear();
    S.LookaheadStart.clear();
    S.CurrentlyCapturing.clear();
    if (!S.CaptureGroups.isEmpty())
        S.CaptureGroups.clear();
    const int last = int(FList.size()) - 1;
    qsizetype p = FromElement > 0 ? From : P;
    bool ok = MatchRange(FromElement, last, p, c);
    while (!ok && !S.Stack.empty()) {
        const TEasyRegExprScratch::BackPoint bp = S.Stack.back();
        S.Stack.pop_back();
        // A retry starts outside any look-ahead that the failed path left open.
        S.LookaheadStart.clear();
        p = bp.Pos;
        ok = MatchRange(bp.Element, last, p, c);
    }
    ALen = c.ALen;
    LineEndMatched = c.LineEndMatched;
    return ok;
}

// Returns 1 with End just past the match, 0 for no match, or -1 when only the full walk can tell;
// the prefix starting at P is already checked. For "ab*" on "abbbc" at 0, q goes from 1 to 4 and
// End is 4.
int TEasyRegExpr::FastFormMatch(QStringView Line, qsizetype P, qsizetype &End) const
{
    const qsizetype size = Line.size();
    qsizetype q = P + qsizetype(FPrefix.size());
    if (FFastForm >= 2) {
        const int x = FFastUnit + 1;
        const bool plus = FList[size_t(FFastUnit + 3)].Kind == K::Plus;
        if (plus && (q >= size || !Accepts(x, Line[q].unicode())))
            return 0;
        const qsizetype from = q;
        while (q < size && Accepts(x, Line[q].unicode()))
            ++q;
        if (FFastForm == 3) {
            // Fewer repetitions until the suffix fits, as the backtracking
            // walk tries them; a suffix that would reach the line end is
            // left to the full walk.
            const qsizetype m = qsizetype(FSuffix.size());
            const qsizetype least = plus ? from + 1 : from;
            // For example, with "a*b" on "aab" the a's take q to 2, the suffix 'b' fits at 2, and
            // End is 3.
            for (qsizetype at = q; at >= least; --at) {
                if (at + m > size)
                    return -1;
                bool found = true;
                for (qsizetype k = 0; k < m && found; ++k)
                    found = Accepts(FSuffix[size_t(k)], Line[at + k].unicode());
                if (found) {
                    End = at + m;
                    return 1;
                }
            }
            return 0;
        }
    }
    End = q;
    return 1;
}

bool TEasyRegExpr::StringMatch(QStringView Line, qsizetype P, bool LineStart, int &ALen, bool &LineEndMatched,
                               TEasyRegExprScratch &Scratch) const
{
    // The captures of an earlier match go, whichever way this one ends.
    if (!Scratch.CaptureGroups.isEmpty())
        Scratch.CaptureGroups.clear();
    const qsizetype size = Line.size();
    if (P < 0 || P > size)
        return false;
    // The "^" node sits before the prefix and is passed over when the walk starts after the
    // prefix, so it is tested here.
    if (FNeedsLineStart && !LineStart)
        return false;
    const qsizetype n = qsizetype(FPrefix.size());
    // A prefix position equal to the line size is tested as code 0; positions further out are not
    // tested.
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype at = P + k;
        if (at > size)
            break;
        if (!Accepts(FPrefix[size_t(k)], at < size ? Line[at].unicode() : char16_t(0)))
            return false;
    }
    // A prefix that lies wholly inside the line is matched; the general match
    // goes on after it (captures record every character, so they start over).
    if (FFastForm && P + n <= size && !MustCaptureGroups) {
        qsizetype end = 0;
        const int fast = FastFormMatch(Line, P, end);
        if (fast == 0)
            return false;
        if (fast > 0) {
            ALen = int(qMin<qsizetype>(end - P, INT_MAX - 1));
            if (ALen <= 0)
                ALen = 1;
            LineEndMatched = false;
            return true;
        }
    }
    // When the prefix fits, MatchAt starts after it, with ALen still measured from P.
    const bool skip = n > 0 && P + n <= size && !MustCaptureGroups;
    if (!MatchAt(P, P, LineStart, ALen, LineEndMatched, Line, Scratch, skip ? FAfterPrefix : 0, skip ? P + n : -1))
        return false;
    if (ALen == INT_MAX) // a pattern with no element but its end
        ALen = int(qMin<qsizetype>(Line.size() - P, INT_MAX - 1));
    // A successful match never reports a length below 1, so a zero-width match counts as one
    // character.
    if (ALen <= 0)
        ALen = 1;
    return true;
}

// Uses the pattern's own scratch; the other overload takes the caller's scratch, so one compiled
// pattern can serve callers that each hold their own.
bool TEasyRegExpr::StringMatch(QStringView Line, qsizetype P, bool LineStart, int &ALen, bool &LineEndMatched)
{
    return StringMatch(Line, P, LineStart, ALen, LineEndMatched, FScratch);
}

// Searches from the 1-based AStart, forward when Direction is set and backward otherwise. On a hit
// AStart is the 1-based start and ALen the length; on a miss both are 0. MatchAt measures from
// position 0 here, so "^" holds only at the first character.
bool TEasyRegExpr::Find(QStringView Line, int &AStart, int &ALen, bool Direction)
{
    ALen = 0;
    const int strLen = int(qMin<qsizetype>(Line.size(), INT_MAX - 2));
    // "$" alone matches past the last character, setting AStart to the length + 1 and ALen to 0.
    // Going backward, this happens only when AStart equals the length.
    if (FRegExpr == QLatin1String("$") && (Direction || strLen == AStart)) {
        AStart = strLen + 1;
        return true;
    }
    AStart = qMin(AStart, strLen);
    // An empty line matches only the three empty-line patterns, and AStart keeps its clamped
    // value.
    if (strLen == 0)
        return EmptyLine();
    FScratch.Stack.clear();
    qsizetype start = AStart > 0 ? AStart - 1 : 0;
    // A leading "^" allows the first position only, and the first element
    // that consumes a character must take the one a match starts on: other
    // positions are passed over without setting up a match.
    const int first = FPrefix.empty() ? -1 : FPrefix.front();
    const qsizetype prefix = qsizetype(FPrefix.size());
    const bool skipPrefix = prefix > 0 && !MustCaptureGroups;
    for (;;) {
        // With "^" only position 0 can match: a forward search from elsewhere ends, and a backward
        // one jumps to 0.
        if (FNeedsLineStart && start != 0) {
            if (Direction)
                break;
            start = 0;
        }
        if (first >= 0) {
            if (Direction) {
                if (FFirstUnit >= 0) {
                    start = Line.indexOf(QChar(char16_t(FFirstUnit)), start);
                    if (start < 0)
                        break;
                } else {
                    while (start < strLen && !Accepts(first, Line[start].unicode()))
                        ++start;
                }
                if (start >= strLen || (FNeedsLineStart && start != 0))
                    break;
            } else {
                while (start >= 0 && !Accepts(first, Line[start].unicode()))
                    --start;
                if (start < 0)
                    break;
            }
        }
        // The rest of the prefix must take its characters too.
        bool refused = false;
        for (qsizetype k = 1; k < prefix && !refused; ++k) {
            const qsizetype at = start + k;
            if (at > strLen)
                break;
            refused = !Accepts(FPrefix[size_t(k)], at < strLen ? Line[at].unicode() : char16_t(0));
        }
        AStart = int(start) + 1;
        int len = 0;
        bool lineEnd = false;
        bool matched = false;
        if (!refused) {
            const bool inside = skipPrefix && start + prefix <= strLen;
            qsizetype end = 0;
            // The fast form is tried only when the whole prefix lies inside the line and no
            // captures are needed. A result of 0 rejects this start without a walk.
            const int fast = inside && FFastForm ? FastFormMatch(Line, start, end) : -1;
            if (fast > 0) {
                FScratch.Stack.clear();
                ALen = int(qMin<qsizetype>(end - start, INT_MAX - 1));
                return true;
            }
            if (fast < 0)
                matched = MatchAt(start, 0, true, len, lineEnd, Line, FScratch, inside ? FAfterPrefix : 0,
                                  inside ? start + prefix : -1);
        }
        // len is the match end counted from position 0. For example, "ab" in "xxab" from start 2
        // gives AStart 3; len 4 becomes 5, and ALen is 5 - 3 = 2.
        if (matched) {
            if (len == INT_MAX)
                len = strLen;
            if (len > 0)
                ++len;
            ALen = qMax(0, len - AStart);
            return true;
        }
        // No match at this start, so the search steps one position in the search direction and
        // stops at either line edge.
        if (Direction) {
            ++start;
            if (start >= strLen)
                break;
        } else {
            --start;
            if (start < 0)
                break;
        }
    }
    FScratch.Stack.clear();
    AStart = 0;
    ALen = 0;
    return false;
}
