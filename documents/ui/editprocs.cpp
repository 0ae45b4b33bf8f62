/*
 * Editing commands for the easy-edit editor: duplicating a line, toggling block, markup and line
 * comments, moving the caret with navigate-back marks, and jumping between brackets and between
 * markup tags. Each command reads the caret or selection from the editor and works out offsets,
 * either in the flat code text or as line/column points. It then edits through the editor's source
 * inside TSourceUpdate scopes, or through selection replacement. Block and markup comments share
 * ToggleCommentMarks, which tries three cases in turn. Bracket and tag jumps go through
 * GoToTextPoint, which places a navigate-back mark at the old and the new spot.
 */
#include "editprocs.h"

#include "codetext.h"
#include "easyedit.h"
#include "easymarks.h"
#include "easysourcemarks.h"
#include "langutil_markup.h"
#include "langutil_scan.h"
#include "tokenstyle.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

#include "editscope.h"

// When set, its answer replaces the live keyboard query in ShiftKeyDown.
std::function<bool()> ShiftKeyDownHook;

bool ShiftKeyDown()
{
    if (ShiftKeyDownHook)
        return ShiftKeyDownHook();
    // queryKeyboardModifiers asks for the current key state, not the state of the last input
    // event.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

namespace {

using editscope::TSourceUpdate;
using editscope::TUndoGroup;



// Only these four count; other whitespace, such as a non-breaking space, is kept by TrimBlanks.
bool IsBlank(QChar C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; }

// Trims blanks from both ends; an all-blank string gives an empty one.
QString TrimBlanks(const QString &S)
{
    int a = 0, b = int(S.size());
    while (a < b && IsBlank(S[a]))
        ++a;
    while (b > a && IsBlank(S[b - 1]))
        --b;
    return S.mid(a, b - a);
}

void DropSelection(TCustomEasyEdit &E) { E.SetSelType(TEasySelType::slNone); }

// Replaces the selection by Text and leaves the caret after it, unselected.
void ReplaceSelection(TCustomEasyEdit &E, const QString &Text)
{
    const int start = E.SelStart();
    // With nothing selected and nothing to insert, the editor is left untouched.
    if (E.SelType() == TEasySelType::slNone && Text.isEmpty())
        return;
    E.SetSelText(Text);
    DropSelection(E);
    E.SetSelStart(start + int(Text.size()));
}

// Whether the prefix at character Index (0-based) of Line starts a comment.
bool StartsComment(TCustomEasyEdit &E, int Line, int Index, const QString &Text)
{
    // With a parser, the token at the 1-based column Index+1 decides: any token name containing
    // "comment", in any case.
    TSourceTokenLines tokens(*E.EditSource());
    if (tokens.HasParser())
        return tokens.TokenNameAt(Line, Index + 1).contains(QLatin1String("comment"), Qt::CaseInsensitive);
    // Without a parser, Text up to Index is scanned for open ', " or ` strings, with a backslash
    // skipping the next character; e.g. x = "a" // y with Index 8: the quote opens at 4 and closes
    // at 6, so the prefix is taken as a comment.
    QChar quote;
    for (int i = 0; i < Index && i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            quote = c;
        }
    }
    return quote.isNull();
}

// Negative From or Count become 0, so spans computed from a missing mark (-1) give a leading or
// empty substring.
QString Mid0(const QString &Text, int From, int Count) { return Text.mid(std::max(0, From), std::max(0, Count)); }

} // namespace

void DuplicateLine(TCustomEasyEdit &E)
{
    TCustomEasyEditSource *src = E.EditSource();
    const QPoint caret = E.CurrentPosition();
    // The caret's row is clamped into the existing lines; an empty text gives row 0.
    const int y = std::clamp(caret.y(), 0, std::max(0, E.LineCount() - 1));
    const QString line = E.Lines()->GetStr(y);
    DropSelection(E);
    {
        // Both scopes open here and close at the end of the block, after the caret has moved onto
        // the copy.
        TUndoGroup g(src);
        TSourceUpdate u(src);
        // The last line has no following line to insert before, so the copy is appended after a
        // line break at its end; otherwise the copy and its own break go at the start of the next
        // line.
        if (y >= E.LineCount() - 1) {
            src->JumpTo(src->LineEndCol(y), y);
            src->InsertText(QStringLiteral("\r\n") + line);
        } else {
            src->JumpTo(0, y + 1);
            src->InsertText(line + QStringLiteral("\r\n"));
        }
        src->JumpTo(caret.x(), y + 1);
    }
}

void ToggleCommentMarks(TCustomEasyEdit *Editor, const QString &O, const QString &K, bool InComment)
{
    // Empty marks could not be searched for, so nothing is done.
    if (!Editor || O.isEmpty() || K.isEmpty())
        return;
    TCustomEasyEdit &E = *Editor;
    // 1. A selection that is a whole comment: put the caret inside it.
    {
        const QString S = E.SelText();
        const QString T = TrimBlanks(S);
        if (!S.isEmpty() && T.startsWith(O) && T.endsWith(K) && T.size() >= O.size() + K.size()) {
            const int start = E.SelStart() + int(S.indexOf(O)) + int(O.size());
            DropSelection(E);
            E.SetSelStart(start);
            InComment = true;
        }
    }
    // 2. The comment around the caret.
    if (InComment) {
        const QString text = CodeText(*E.Lines());
        const int s = E.SelStart();
        const int lenO = int(O.size()), lenK = int(K.size());
        // g and h are 1-based positions of the last opener and last closer starting before the
        // caret (0 for none); l and m are those of the next closer and opener, searched from just
        // before the caret so that a caret inside a mark still finds it.
        const int g = s >= 1 ? int(text.lastIndexOf(O, s - 1)) + 1 : 0;
        const int h = s >= 1 ? int(text.lastIndexOf(K, s - 1)) + 1 : 0;
        const int l = int(text.indexOf(K, std::max(0, s - lenK))) + 1;
        const int m = int(text.indexOf(O, std::max(0, s - 1))) + 1;
        if (g > 0 && l > g && (m == 0 || ((h == 0 || h < g) && (l < m || m == g)))) {
            const int from = g - 1, to = l - 1 + lenK;
            const QString inner = Mid0(text, from + lenO, l - 1 - (from + lenO));
            E.SetSelStart(from);
            E.SetSelLength(to - from);
            ReplaceSelection(E, inner);
            return;
        }
    }
    // 3. Strip the marks of the selection, or wrap it.
    const QString S = E.SelText();
    const int start = E.SelStart();
    // Strips only when the selection starts with O and its first K is at its very end, so a closer
    // inside the selection prevents stripping.
    if (S.startsWith(O) && S.size() >= O.size() + K.size() && S.indexOf(K) == S.size() - K.size()) {
        ReplaceSelection(E, S.mid(O.size(), S.size() - O.size() - K.size()));
        return;
    }
    const QString sep = ShiftKeyDown() ? QStringLiteral("\r\n") : (S.isEmpty() ? QStringLiteral(" ") : QString());
    ReplaceSelection(E, O + sep + S + sep + K);
    if (S.isEmpty())
        E.SetSelStart(start + int(O.size() + sep.size()));
}

void ToggleBlockComment(TCustomEasyEdit *Editor, bool InComment)
{
    ToggleCommentMarks(Editor, QStringLiteral("/*"), QStringLiteral("*/"), InComment);
}

void ToggleMarkupComment(TCustomEasyEdit *Editor, bool InComment)
{
    ToggleCommentMarks(Editor, QStringLiteral("<!--"), QStringLiteral("-->"), InComment);
}

void ToggleLineComment(TCustomEasyEdit *Editor, const QString &P)
{
    if (!Editor || P.isEmpty())
        return;
    TCustomEasyEdit &E = *Editor;
    TCustomEasyEditSource *src = E.EditSource();
    const QString S = E.SelText();
    // A selection without line breaks, or none at all, takes the one-line path.
    if (!S.contains(u'\n') && !S.contains(u'\r')) {
        // 1. One line: with a selection inside it, the selection; without
        // one, the caret's whole line.
        const QPoint caret = E.CurrentPosition();
        const QString line = E.Lines()->GetStr(caret.y());
        int indent = 0;
        while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        // Caret columns and character indexes are converted with GetRealChar and GetRelativeChar;
        // the caret is tracked as an index so it can be shifted by the inserted or removed length.
        const int caretIndex = src->GetRealChar(caret.y(), caret.x());
        if (line.mid(indent).startsWith(P) && StartsComment(E, caret.y(), indent, line)) {
            // Commented: the prefix and one blank after it go.
            int n = int(P.size());
            // e.g. "  // x" with "//": indent 2, n 3, leaving "  x".
            if (indent + n < line.size() && line[indent + n] == u' ')
                ++n;
            DropSelection(E);
            {
                TSourceUpdate u(src);
                src->JumpTo(src->GetRelativeChar(caret.y(), indent), caret.y());
                src->DeleteString(n);
            }
            // A caret after the removed text moves left by n, e.g. 6 becomes 3; a caret inside it
            // snaps to the indent, e.g. 3 becomes 2.
            const int newIndex = caretIndex >= indent + n ? caretIndex - n : std::min(caretIndex, indent);
            src->JumpTo(src->GetRelativeChar(caret.y(), newIndex), caret.y());
            return;
        }
        if (!S.isEmpty()) {
            // The prefix goes right before the selected text, even mid-line, with no blank after
            // it.
            ReplaceSelection(E, P + S);
            return;
        }
        // The prefix and a blank go before the line's text; the caret keeps
        // its place in the text.
        const QString text = P + u' ';
        {
            TSourceUpdate u(src);
            src->JumpTo(src->GetRelativeChar(caret.y(), indent), caret.y());
            src->InsertString(text);
        }
        // A caret inside the leading indent stays where it is.
        const int newIndex = caretIndex >= indent ? caretIndex + int(text.size()) : caretIndex;
        src->JumpTo(src->GetRelativeChar(caret.y(), newIndex), caret.y());
        return;
    }
    // 2. Whole lines: from the selection's first line through its last; a
    // selection that ends at column 0 does not take that line.
    const int oldStart = E.SelStart(), oldLength = int(S.size());
    const QPoint a = E.PosToTextPoint(oldStart), b = E.PosToTextPoint(oldStart + oldLength);
    const int first = a.y();
    const int last = b.x() > 0 || b.y() == a.y() ? b.y() : b.y() - 1;
    QStringList lines;
    bool all = true;
    for (int y = first; y <= last; ++y) {
        const QString line = E.Lines()->GetStr(y);
        const qsizetype k = line.indexOf(P);
        // With a two-character prefix such as "//", a line counts as commented when only blanks
        // come before its first prefix, e.g. "  // x" gives "  //", which trims to "//"; a single
        // line that fails makes all false.
        if (k < 0 || TrimBlanks(line.left(k + 1 + 1)) != P)
            all = false;
        lines << line;
    }
    // Commented lines lose their first prefix; otherwise every line gets one
    // at its start, so the same command takes it off again.
    for (QString &line : lines) {
        if (all)
            line.remove(line.indexOf(P), P.size());
        else
            line.prepend(P);
    }
    const int from = E.TextPointToPos(QPoint(0, first));
    const bool toEnd = last + 1 >= E.LineCount();
    // The range runs to the start of the next line, or to the end of the last line at the end of
    // the text, so the closing line break is added back only when a line follows.
    const int to = toEnd ? E.TextPointToPos(QPoint(src->LineEndCol(last), last)) : E.TextPointToPos(QPoint(0, last + 1));
    QString result = lines.join(QStringLiteral("\r\n"));
    if (!toEnd)
        result += QStringLiteral("\r\n");
    {
        TSourceUpdate u(src);
        E.SetSelStart(from);
        E.SetSelLength(to - from);
        E.SetSelText(result);
    }
    DropSelection(E);
    // After uncommenting the caret goes to the first line; otherwise it goes to the line after the
    // range, or to the last line at the end of the text.
    if (all)
        src->JumpTo(0, first);
    else
        src->JumpTo(0, last + 1 < E.LineCount() ? last + 1 : last);
}

void GoToTextPosition(TCustomEasyEdit &E, int Position, bool ForcedMark)
{
    // The flat character offset is turned into a line/column point first.
    GoToTextPoint(E, E.PosToTextPoint(Position), ForcedMark);
}

void GoToTextPoint(TCustomEasyEdit &E, QPoint Point, bool ForcedMark)
{
    TCustomEasyEditSource *src = E.EditSource();
    const QPoint old = E.CurrentPosition();
    // The spot being left gets a navigate-back mark before the move.
    src->PlaceNavigateBackMark(old.y(), old.x(), QPoint(-1, -1), true);
    DropSelection(E);
    E.SetCurrentPosition(Point);
    // The mark uses the position read back after the move, not Point as passed.
    const QPoint now = E.CurrentPosition();
    if (ForcedMark)
        src->PlaceNavigateBackMark(now.y(), now.x(), QPoint(-1, -1), true);
    else
        src->PlaceNavigateBackMark(now.y(), now.x(), old, false);
}

void SetSelectionDirection(TCustomEasyEdit &E, bool CaretAtEnd)
{
    const QPoint start = E.CurrentPosition();
    const int from = E.TextPointToPos(start);
    // The selection's far end is SelStart plus SelLength, taken before the selection is rebuilt
    // from the caret.
    const QPoint end = E.PosToTextPoint(E.SelStart() + E.SelLength());
    (void)from;
    E.SetCurrentPosition(end);
    E.SetSelection(QRect(start, end), TEasySelType::slStream);
    // The order of the points passed to SetSelPoints decides which end the caret is kept on.
    if (CaretAtEnd)
        E.SetSelPoints(start, end);
    else {
        E.SetSelPoints(end, start);
        E.SetCurrentPosition(start);
    }
}

void SelectBetweenBrackets(TCustomEasyEdit &E)
{
    const QPoint o = E.OpenBracket(), c = E.CloseBracket();
    // A negative coordinate means the editor found no bracket pair.
    if (o.x() < 0 || o.y() < 0 || c.x() < 0 || c.y() < 0)
        return;
    const int p = E.TextPointToPos(o), q = E.TextPointToPos(c);
    // Only the text strictly between is selected, e.g. brackets at offsets 10 and 20 give start 11
    // and length 9.
    E.SetSelStart(p + 1);
    E.SetSelLength(q - p - 1);
}

QPoint FindNearestBracket(TCustomEasyEdit &E, bool Forward)
{
    TCustomEasyEditSource *src = E.EditSource();
    const QPoint caret = E.CurrentPosition();
    // Brackets are looked up by character index, and the result is converted back to a caret
    // column at the end.
    const QPoint C(src->GetRealChar(caret.y(), caret.x()), caret.y());
    TEasyEditSourceMarks *marks = src->EditMarks();
    if (!marks)
        return caret;
    auto before = [](QPoint a, QPoint b) { return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()); };
    const TEasyBrackets brackets = marks->Brackets(*src);
    // The nearest bracket of Kind on the side asked for; the caret itself
    // when there is none on that side but one on the other; false when the
    // text holds none of that kind.
    auto pick = [&](TEasyBracketKind kind, QPoint &R) {
        TEasyBracketItem item;
        if (Forward ? brackets.Next(kind, C, item) : brackets.Previous(kind, C, item)) {
            R = item.FPoint;
            return true;
        }
        R = C;
        return Forward ? brackets.Previous(kind, C, item) : brackets.Next(kind, C, item);
    };
    // Curly brackets are tried first; a round or square bracket replaces them when no curly one
    // was found, when only the caret was found, or when it lies nearer in the direction asked.
    QPoint choice = C;
    bool have = pick(TEasyBracketKind::Curly, choice);
    for (TEasyBracketKind kind : {TEasyBracketKind::Round, TEasyBracketKind::Square}) {
        QPoint r;
        if (!pick(kind, r))
            continue;
        const bool nearer = Forward ? before(r, choice) : before(choice, r);
        if (!have || choice == C || (nearer && r != C)) {
            choice = r;
            have = true;
        }
    }
    // A result equal to C means no bracket was found on that side.
    if (choice == C)
        return caret;
    return QPoint(src->GetRelativeChar(choice.y(), choice.x()), choice.y());
}

void JumpToMatchingBracket(TCustomEasyEdit &E, bool Right)
{
    const QPoint o = E.OpenBracket(), c = E.CloseBracket();
    const QPoint caret = E.CurrentPosition();
    if (o.x() >= 0 && o.y() >= 0 && c.x() >= 0 && c.y() >= 0) {
        const int a = E.TextPointToPos(caret), p = E.TextPointToPos(o), q = E.TextPointToPos(c);
        const QPoint afterOpen(o.x() + 1, o.y());
        // Caret before the opener: jump just inside it; after the closer: jump onto the closer;
        // inside: Right goes to the closer, or selects the contents when the caret is already
        // within one character of it, and left goes just after the opener, or to the closer when
        // already within one of the opener.
        if (p > a)
            GoToTextPoint(E, afterOpen, true);
        else if (a > q)
            GoToTextPoint(E, c, true);
        else if (Right) {
            if (std::abs(q - a) <= 1)
                SelectBetweenBrackets(E);
            else
                GoToTextPoint(E, c, true);
        } else if (std::abs(p - a) > 1)
            GoToTextPoint(E, afterOpen, true);
        else
            GoToTextPoint(E, c, true);
        return;
    }
    // Without a known pair, the nearest bracket on the asked side is used, else the one on the
    // other side; with none, nothing moves.
    QPoint T = FindNearestBracket(E, Right);
    if (T == caret)
        T = FindNearestBracket(E, !Right);
    if (T == caret)
        return;
    TCustomEasyEditSource *src = E.EditSource();
    const int a = E.TextPointToPos(caret), t = E.TextPointToPos(T);
    if (Right && std::abs(t - a) <= 1) {
        // Next to the bracket after the caret: select back to just after the
        // bracket before it.
        const QPoint back = FindNearestBracket(E, false);
        if (back != caret) {
            const int from = E.TextPointToPos(back) + 1;
            if (from < a) {
                E.SetSelStart(from);
                E.SetSelLength(a - from);
            }
        }
        return;
    }
    const QString line = E.Lines()->GetStr(T.y());
    const int i = src->GetRealChar(T.y(), T.x());
    const QChar ch = i >= 0 && i < line.size() ? line[i] : QChar();
    // Opening brackets, '<' included, put the caret just after them; any other bracket puts it on
    // the bracket.
    if (ch == u'(' || ch == u'<' || ch == u'[' || ch == u'{')
        GoToTextPoint(E, QPoint(src->GetRelativeChar(T.y(), i + 1), T.y()), true);
    else
        GoToTextPoint(E, QPoint(std::max(0, T.x()), T.y()), true);
}

bool JumpToMatchingTag(TCustomEasyEdit &E)
{
    // The text is lowercased so that tag names compare in any case.
    const QString text = LowerCopy(CodeText(*E.Lines()));
    const int s = E.SelStart();
    // 1.
    TTagData data;
    data.TagStart = FindEnclosingTagStartQuoted(text, s);
    // A tag start of 0 is taken as no enclosing tag.
    if (data.TagStart == 0)
        return false;
    ParseTagParamsEx(text, true, data);
    QString parsed = data.TagName;
    // The slash of a closing tag is dropped so that its name compares with the opening tag's.
    if (parsed.startsWith(u'/'))
        parsed.remove(0, 1);
    if (parsed.isEmpty())
        return false;
    // 2.
    const int i = s >= 1 ? int(text.lastIndexOf(u'<', s - 1)) : -1; // 0-based
    // A '>' must appear at or after two characters before the caret.
    if (i < 0 || text.indexOf(u'>', std::max(0, s - 2)) < 0)
        return false;
    // 3.
    const bool closing = i + 1 < text.size() && text[i + 1] == u'/';
    const int nameStart = i + (closing ? 2 : 1);
    int nameEnd = nameStart;
    // The name is read as lowercase letters and digits only, and the caret must lie inside it; the
    // name must also equal the parser's name.
    while (nameEnd < text.size()
           && ((text[nameEnd] >= u'a' && text[nameEnd] <= u'z') || (text[nameEnd] >= u'0' && text[nameEnd] <= u'9')))
        ++nameEnd;
    const QString name = text.mid(nameStart, nameEnd - nameStart);
    if (s < nameStart || s >= nameEnd || name != parsed)
        return false;
    // 4.
    TMarkupTag tag;
    // A closing tag searches back from its '<' and lands at the match's Position; an opening tag
    // searches from just past its name and lands at Position+1.
    if (closing) {
        if (!FindMatchingOpeningTag(text, i, name, tag))
            return false;
        GoToTextPosition(E, tag.Position, true);
    } else {
        if (!FindMatchingClosingTag(text, nameEnd + 1, name, tag))
            return false;
        GoToTextPosition(E, tag.Position + 1, true);
    }
    return true;
}
