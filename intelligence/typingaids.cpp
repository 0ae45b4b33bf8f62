/*
 * Editor typing aids run against a TTypingHost: closing tags and rule braces, bracket and quote
 * pairs, typing over a closing character, re-indenting an end tag, and splitting braces or a tag
 * pair on Enter. Most aids read a window of code text around the caret. Positions there are
 * 1-based: P, SelStart() + 1, is the character after the caret. W.Offset turns them into the
 * editor's positions, where a line break counts as two. Each aid first checks the code kind, the
 * token style and the nearby text, and returns false without editing when they do not fit; each
 * one that changes text makes all its edits inside one TUndoStep and returns true. Several aids
 * leave requests on the completion engine: ActionAfterAC for what to show next, and ACType0 for
 * the pair just inserted, which blocks a second identical quote until TypeOverClosingChar clears
 * it.
 */
#include "typingaids.h"

#include "datafile.h"
#include "jsxparser.h"
#include "langdefs.h"
#include "langutil_markup.h"
#include "langutil_scan.h"

#include <algorithm>

namespace {

// Keeps the undo step closed on every path.
class TUndoStep
{
public:
    // Begins the host's undo step here and ends it when the object leaves scope, so an early
    // return or the end of a block closes it; copying is deleted so the step is ended once.
    explicit TUndoStep(TTypingHost &Host) : FHost(Host) { FHost.BeginUndoStep(); }
    ~TUndoStep() { FHost.EndUndoStep(); }
    TUndoStep(const TUndoStep &) = delete;
    TUndoStep &operator=(const TUndoStep &) = delete;

private:
    TTypingHost &FHost;
};

// Returns the 1-based position of the first character of the line holding Position, stepping back
// while the character before is no CR or LF; for "ab\ncd" and Position 5 it gives 4.
int LineStartOf(const QString &T, int Position)
{
    int s = Position;
    while (s > 1 && T.at(s - 2) != u'\n' && T.at(s - 2) != u'\r')
        --s;
    return s;
}

// Returns the 1-based position of the break that ends the line holding Position, or the text
// length plus one on the last line; for "ab\ncd" and Position 1 it gives 3, so end minus start is
// the line length, 2.
int LineEndOf(const QString &T, int Position)
{
    int e = Position;
    while (e <= T.size() && T.at(e - 1) != u'\r' && T.at(e - 1) != u'\n')
        ++e;
    return e;
}

QString LeadingBlanks(const QString &Line)
{
    int n = 0;
    while (n < Line.size() && (Line.at(n) == u' ' || Line.at(n) == u'\t'))
        ++n;
    return Line.left(n);
}

bool Contains(const QString &Style, const char *Part)
{
    return Style.contains(QLatin1String(Part));
}

// The trimmed "%endtag" value for the tag, read under its upper-case name; empty when the
// definitions have none, which the closing-tag aid treats as an unknown element.
QString EndTagValue(const TMemDataFile &File, const QString &Tag)
{
    return File.ReadString(Tag.toUpper(), QStringLiteral("%endtag"), QString()).trimmed();
}

// The name of the opening JSX tag that a '>' typed at the 1-based
// position P of T would end: the caret line gets the '>' and, from its last
// '<' before the caret, must hold an opening tag that ends right after it.
// Empty when there is none, and for a tag that closes itself ("/>"): it
// needs no end tag.
QString JsxTagClosedAt(const QString &T, int P)
{
    const int start = LineStartOf(T, P);
    const int end = LineEndOf(T, P);
    QString line = CopyText(T, start, end - start);
    // The '>' goes in at the caret so the tag parse sees the line as it will be once typed.
    const int caret = P - start; // 0-based in the line
    line.insert(caret, u'>');
    const int lt = int(line.lastIndexOf(u'<', caret));
    if (lt < 0)
        return QString();
    int pos = lt + 1;
    bool selfClosing = false;
    // lt + 1 is the 1-based position of the '<'; the parse must stop just past the inserted '>',
    // at 1-based caret + 2, or the '>' ends something else. For "x = <p" with caret 6, lt is 4 and
    // the parse must end at 8.
    if (!TJsxParser::CheckJsxOpeningTagString(line, pos, selfClosing) || selfClosing || pos != caret + 2)
        return QString();
    int e = lt + 1;
    while (e < line.size() && (line.at(e).isLetterOrNumber()))
        ++e;
    return line.mid(lt + 1, e - lt - 1);
}

} // namespace

// Length of Text in the editor's positions, which count a line break as two: a one-character break
// is counted once more for each occurrence.
int TypingAids::CodeLength(const QString &Text) const
{
    const QString lb = FHost.LineBreak();
    return int(Text.size()) + (lb.size() == 1 ? int(Text.count(lb)) : 0);
}

// True when the token style at the caret names a string or a comment; the aids that use it stay
// out of such text.
bool TypingAids::InStringOrComment() const
{
    const QString s = GetTokenStyleNameAt(FHost, FHost.SelStart() + 1);
    return Contains(s, "string") || Contains(s, "comment");
}

bool TypingAids::AutoInsertClosingTag(bool KeepCaret)
{
    // Positions in the window around the caret; B turns them into the
    // editor's.
    const TCodeTextWindow W = CodeTextWindow(FHost);
    const QString &T = W.Text;
    const int B = W.Offset;
    const int sel = FHost.SelStart() - B;
    const int P = sel + 1;
    const int code = FHost.CodeKind();
    // Styles of the characters just before and just after the caret.
    const QString prev = TokenStyleOfChar(FHost, sel + B);
    const QString next = TokenStyleOfChar(FHost, P + B);
    // In a script, the '>' may end an opening JSX tag: the caret line with
    // the '>' in place must hold one from its last '<' before the caret.
    const QString jsxName = code == 4 ? JsxTagClosedAt(T, P) : QString();
    bool markup = false;
    // Kind 1 and a JSX tag count as markup unless a string follows the caret; otherwise kind 4
    // needs the character before the caret styled thtmlscript, and kind 3 needs thtmlstyle.
    if (code == 1 || !jsxName.isEmpty())
        markup = next != QLatin1String("tstring");
    else if (code == 4)
        markup = prev == QLatin1String("thtmlscript");
    else if (code == 3)
        markup = prev == QLatin1String("thtmlstyle");
    if (!markup)
        return false;
    QString name = jsxName;
    if (name.isEmpty()) {
        // The tag the caret ends, with quoted values passed over (a '>'
        // inside one does not end it).
        int H = FindEnclosingTagStart(T, P);
        if (H == 0)
            H = FindEnclosingTagStartQuoted(T, P);
        if (H == 0 || H >= P)
            return false;
        // A caret inside a quoted value of the tag: the '>' is text.
        QChar quote;
        // A quote opens only right after '=' or a blank and closes at the same quote character;
        // one still open at the caret means the caret is inside a value, as in <a title="x|".
        for (int i = H + 1; i < P; ++i) {
            const QChar c = T.at(i - 1);
            if (quote.isNull() && (c == u'"' || c == u'\'') && i > 1 && (T.at(i - 2) == u'=' || T.at(i - 2) == u' '))
                quote = c;
            else if (c == quote)
                quote = QChar();
        }
        if (!quote.isNull())
            return false;
        static const TCharSet nameSet = CharSets::LettersDigits + TCharSet("-:_");
        int e = H + 1;
        while (e < P && nameSet.Has(CharAt(T, e)))
            ++e;
        name = CopyText(T, H + 1, e - H - 1);
    }
    if (name.isEmpty())
        return false;
    const QString doctype = FHost.DocumentType() == 22 ? QStringLiteral("HTML 5") : FHost.DoctypeName();
    const auto defs = DefinitionFile(MarkupDefinitionFileName(doctype));
    const QString v = EndTagValue(*defs, name);
    if (v.isEmpty())
        return false;
    // Values 1 to 3 get an end tag. Any other value marks an element without one, which gets " />"
    // only in XHTML and not after a typed '/'; for "<br|" in XHTML this gives "<br />|".
    const bool endTag = v == QLatin1String("1") || v == QLatin1String("2") || v == QLatin1String("3");
    if (!endTag && (CharAt(T, sel) == u'/' || !FHost.UsesXhtmlSyntax()))
        return false;
    const QString opening = endTag ? QStringLiteral(">") : QStringLiteral(" />");
    TUndoStep step(FHost);
    FHost.ReplaceText(P + B, 0, endTag ? opening + QStringLiteral("</") + name + QStringLiteral(">") : opening);
    // KeepCaret puts the caret after the inserted '>' or " />"; otherwise it stays before it, so
    // "<p|" becomes "<p|></p>".
    FHost.SetCaret((KeepCaret ? P + int(opening.size()) : P) + B);
    return true;
}

bool TypingAids::AutoInsertClosingBrace()
{
    // Acts only in kind 3 code outside strings and comments; any selection is replaced by the '{'.
    if (FHost.CodeKind() != 3 || InStringOrComment())
        return false;
    const TCodeTextWindow W = CodeTextWindow(FHost);
    const QString &T = W.Text;
    const int B = W.Offset;
    const int P = FHost.SelStart() + 1 - B;
    const int selLength = FHost.SelLength();
    const QString lb = FHost.LineBreak();
    TUndoStep step(FHost);
    FHost.ReplaceText(P + B, selLength, QStringLiteral("{"));
    const int after = P + 1;
    // RuleFormat is clamped to 0..2; 0 writes the rule on one line, and 1 and 2 take the same path
    // below.
    const int rule = std::min(2, std::max(0, Settings.RuleFormat));
    if (rule == 0) {
        FHost.ReplaceText(after + B, 0, QStringLiteral("  }"));
        FHost.SetCaret(after + 1 + B);
        FEngine.ActionAfterAC = TACAction::acaDisplayAC;
        return true;
    }
    // Line breaks among the blanks after the caret.
    // (The code text ends every line with a break, the last one too: that
    // one is not in the document.)
    int breaks = 0;
    // A trailing CR LF, the break the document lacks, is left out so it is not counted as a break
    // after the caret.
    const int textEnd = T.endsWith(QLatin1String("\r\n")) ? int(T.size()) - 2 : int(T.size());
    for (int i = P + selLength; i <= textEnd; ++i) {
        const QChar c = T.at(i - 1);
        if (c == u'\n')
            ++breaks;
        else if (c != u'\r' && c != u' ' && c != u'\t')
            break;
    }
    // InsertEmptyLine adds a break after '}' only when none follows already: "a |" gets "a {\n
    // |\n}\n", but "a |\nb{}" gets no second one.
    QString tail = Settings.InsertEmptyLine && breaks < 1 ? lb : QString();
    const int lineStart = LineStartOf(T, P);
    const QString indent = LeadingBlanks(CopyText(T, lineStart, P - lineStart));
    // Two breaks, then the rule line's indent and '}'; the empty middle line is filled next.
    FHost.ReplaceText(after + B, 0, lb + lb + indent + QStringLiteral("}") + tail);
    // after + 2 is the start of the middle line, because the first break counts as two positions.
    const int nextLine = after + 2 + B;
    const QString inner = FHost.IndentUnit() + indent;
    FHost.ReplaceText(nextLine, 0, inner);
    FHost.SetCaret(nextLine + CodeLength(inner));
    // Both brace paths leave acaDisplayAC, so the engine is asked for completion inside the new
    // rule.
    FEngine.ActionAfterAC = TACAction::acaDisplayAC;
    return true;
}

bool TypingAids::AutoInsertClosingPair(int PairCode)
{
    static const struct
    {
        int Code;
        char16_t Open, Close;
    } pairs[] = {{PairCurlyBracket, u'{', u'}'},
                 {PairSquareBracket, u'[', u']'},
                 {PairParenthesis, u'(', u')'},
                 {PairSingleQuote, u'\'', u'\''},
                 {PairDoubleQuote, u'"', u'"'}};
    // A code with no row in the table returns false before anything is read.
    const auto *pair = std::find_if(std::begin(pairs), std::end(pairs), [&](const auto &p) { return p.Code == PairCode; });
    if (pair == std::end(pairs))
        return false;
    // A quote that was just paired is not paired again; typing its closing quote is left to
    // TypeOverClosingChar.
    if ((PairCode == PairSingleQuote || PairCode == PairDoubleQuote) && FEngine.ACType0 == PairCode)
        return false;
    if (FHost.SelLength() > 0 || InStringOrComment())
        return false;
    const int P = FHost.SelStart() + 1;
    {
        // The block closes the undo step before the engine state is changed below.
        TUndoStep step(FHost);
        FHost.ReplaceText(P, 0, QString(QChar(pair->Open)) + QChar(pair->Close));
        FHost.SetCaret(P + 1);
    }
    // ACType0 remembers the pair until TypeOverClosingChar resets it to -1.
    FEngine.ACType0 = PairCode;
    // '(' asks for a hint; '{' asks for completion only in document type 16.
    if (PairCode == PairParenthesis)
        FEngine.ActionAfterAC = TACAction::acaHint;
    else if (PairCode == PairCurlyBracket && FHost.DocumentType() == 16)
        FEngine.ActionAfterAC = TACAction::acaDisplayAC;
    return true;
}

bool TypingAids::TypeOverClosingChar(QChar Key)
{
    if (FHost.SelLength() > 0)
        return false;
    const int P = FHost.SelStart() + 1;
    const TEasyStrings *source = FHost.TextSource();
    // The character right after the caret must be the key itself; with no text source nothing is
    // typed over.
    if (!source || CodeTextMid(*source, P - 1, 1) != QString(Key))
        return false;
    // Each closing character has its own setting; with it off the result is false and the caret
    // stays.
    const bool on = (Key == u']' && Settings.SquareBracket) || (Key == u'}' && Settings.CurlyBracket)
                    || (Key == u')' && Settings.RoundBracket) || (Key == u'\'' && Settings.SingleQuote)
                    || (Key == u'"' && Settings.DoubleQuote);
    if (!on)
        return false;
    // The caret steps over the existing character instead of inserting one, and ACType0 is cleared
    // so a later quote is paired again.
    FHost.SetCaret(P + 1);
    FEngine.ACType0 = -1;
    return true;
}

bool TypingAids::AlignClosingTagIndent()
{
    if (FHost.CodeKind() != 1 || InStringOrComment())
        return false;
    const TCodeTextWindow W = CodeTextWindow(FHost);
    const QString &T = W.Text;
    const int B = W.Offset;
    const int sel = FHost.SelStart() - B;
    // sel is the 1-based position of the character before the caret. It must be a tsymbol, the
    // last two characters must be "</", and no letter or digit may follow the caret.
    if (TokenStyleOfChar(FHost, sel + B) != QLatin1String("tsymbol"))
        return false;
    if (CopyText(T, sel - 1, 2) != QLatin1String("</") || CharSets::LettersDigits.Has(CharAt(T, sel + 1)))
        return false;
    const int lt = sel - 1;
    const int lineStart = LineStartOf(T, lt);
    const QString before = CopyText(T, lineStart, lt - lineStart);
    const QString doctype = FHost.DocumentType() == 22 ? QStringLiteral("HTML 5") : FHost.DoctypeName();
    TMarkupTag open;
    // The unclosed opening tag is searched for in lower-case text before the '<'; open.Position is
    // where that tag starts.
    if (!FindUnclosedOpeningTag(LowerCopy(T), lt, open, MarkupDefinitionFileName(doctype)))
        return false;
    const int openLineStart = LineStartOf(T, open.Position);
    const QString openIndent = CopyText(T, openLineStart, open.Position - openLineStart);
    // Acts only when both indents are blank and differ: "    </" under an unindented <div> becomes
    // "</", but "  x </" is left alone.
    if (before == openIndent || !before.trimmed().isEmpty() || !openIndent.trimmed().isEmpty())
        return false;
    TUndoStep step(FHost);
    FHost.ReplaceText(lineStart + B, int(before.size()), openIndent);
    // The caret goes back right after "</" on the re-indented line.
    FHost.SetCaret(lineStart + B + int(openIndent.size()) + 2);
    return true;
}

bool TypingAids::SplitBracesOnEnter()
{
    if (InStringOrComment())
        return false;
    const TCodeTextWindow W = CodeTextWindow(FHost);
    const QString &T = W.Text;
    const int B = W.Offset;
    const int P = FHost.SelStart() + 1 - B;
    const int lineStart = LineStartOf(T, P);
    const int lineEnd = LineEndOf(T, P);
    // An empty line, or a caret at the start of its line, gets no split.
    if (lineEnd == lineStart || P == lineStart)
        return false;
    // j steps back over blanks from the character before the caret; the first other character on
    // the line must be '{'.
    int j = P - 1;
    while (j >= lineStart && (T.at(j - 1) == u' ' || T.at(j - 1) == u'\t'))
        --j;
    if (j < lineStart || T.at(j - 1) != u'{')
        return false;
    const bool direct = j == P - 1;
    // A '}' after the caret, past any blanks, moves to its own line only when the '{' is right
    // before the caret.
    const bool closingFollows = direct && CopyText(T, P, lineEnd - P).trimmed().startsWith(u'}');
    const QString indent = LeadingBlanks(CopyText(T, lineStart, lineEnd - lineStart));
    const QString lb = FHost.LineBreak();
    TUndoStep step(FHost);
    // With LeaveTrailSpaces the indent is written right after the break and only the indent unit
    // is added after it; otherwise indent and unit go in together at the start of the new line.
    QString text = lb + (Settings.LeaveTrailSpaces ? indent : QString());
    if (closingFollows)
        text += lb + indent;
    FHost.ReplaceText(P + B, 0, text);
    // P + B + 2 is the start of the new line, because the break counts as two positions.
    const int nextLine = P + B + 2;
    const QString inner = Settings.LeaveTrailSpaces ? FHost.IndentUnit() : indent + FHost.IndentUnit();
    const int at = nextLine + (Settings.LeaveTrailSpaces ? int(indent.size()) : 0);
    FHost.ReplaceText(at, 0, inner);
    FHost.SetCaret(at + int(inner.size()));
    return true;
}

bool TypingAids::SplitTagPairOnEnter()
{
    if (FHost.CodeKind() != 1 || InStringOrComment())
        return false;
    const TCodeTextWindow W = CodeTextWindow(FHost);
    const QString &T = W.Text;
    const int B = W.Offset;
    const int sel = FHost.SelStart() - B;
    const int P = sel + 1;
    // Acts only when the caret is right after a tsymbol '>' that is not the end of "/>".
    if (TokenStyleOfChar(FHost, sel + B) != QLatin1String("tsymbol"))
        return false;
    if (CharAt(T, sel) != u'>' || CharAt(T, sel - 1) == u'/')
        return false;
    // lt is the 1-based position of the last '<' before the '>', below 1 when there is none; an
    // end tag "</" gets no split.
    const int lt = int(T.lastIndexOf(u'<', sel - 1)) + 1;
    if (lt < 1 || CharAt(T, lt + 1) == u'/')
        return false;
    int e = lt + 1;
    while (CharSets::LettersDigits.Has(CharAt(T, e)))
        ++e;
    const QString name = CopyText(T, lt + 1, e - lt - 1);
    if (name.isEmpty())
        return false;
    const QString doctype = FHost.DocumentType() == 22 ? QStringLiteral("HTML 5") : FHost.DoctypeName();
    const auto defs = DefinitionFile(MarkupDefinitionFileName(doctype));
    // Only a %endtag value of "0" refuses the split; an element missing from the definitions is
    // still split.
    if (EndTagValue(*defs, name) == QLatin1String("0"))
        return false;
    const int lineStart = LineStartOf(T, P);
    const QString indent = LeadingBlanks(CopyText(T, lineStart, LineEndOf(T, P) - lineStart));
    const QString lb = FHost.LineBreak();
    TUndoStep step(FHost);
    // With "</" right after the caret, two breaks and the line's indent push the end tag onto its
    // own line; otherwise one break is inserted. For example, "  <div>|</div>" becomes "  <div>\n
    // |\n  </div>".
    FHost.ReplaceText(P + B, 0, CopyText(T, P, 2) == QLatin1String("</") ? lb + lb + indent : lb);
    const QString inner = indent + FHost.IndentUnit();
    // The inner indent goes after the first break, two positions past P.
    FHost.ReplaceText(P + B + 2, 0, inner);
    FHost.SetCaret(P + B + 2 + int(inner.size()));
    return true;
}
