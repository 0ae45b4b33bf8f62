/*
 * These helpers serve code tools for scripting languages. GetFunctionCallData walks back from a
 * caret to the unclosed bracket of the call it sits in, counting top-level commas for the argument
 * index. It also reads the call's name, any named argument and, per language, the receiver: a JS
 * object, a PHP member chain through ReadPhpMemberChain, or a Ruby receiver. GetTokenStyleNameAt
 * reads the syntax style at an editor position through the TTokenStyleAccess interface, which
 * TEditSourceStyleAccess implements over an edit source. The forward skippers pass comments,
 * quoted strings, server blocks and heredocs, and ReadCallArguments uses them; only constant
 * character sets are shared.
 */
#include "langutil_funccall.h"

#include "langutil_scan.h"

#include "easyparser.h"
#include "easysource.h"
#include "easystrings.h"

#include <algorithm>

namespace {

const TCharSet IdentJs = CharSets::LettersDigits + TCharSet("_");
const TCharSet IdentPhp = IdentJs + TCharSet("$");
const TCharSet IdentRuby = IdentJs + TCharSet("!$?@");
// These are the characters that matter when walking back over a call: quotes, brackets, the
// argument comma, a possible comment end and the statement end.
const TCharSet Interesting = TCharSet("\"'()[],/;");
// Includes "\" so that namespaced PHP names are read whole.
const TCharSet PhpName = CharSets::LettersDigits + TCharSet("\\_");
const TCharSet SpaceCrLf = TCharSet(" \r\n");
const TCharSet Blanks = CharSets::Blanks;

// 1-based access that gives a null QChar outside the text, so lookbehind and lookahead need no
// range checks.
inline QChar Ch(const QString &T, int i)
{
    return i >= 1 && i <= T.size() ? T[i - 1] : QChar();
}

// Returns the position just before the run of Set characters that ends at i, or 0 when the run
// reaches the start; Text.mid(result, i - result) is that run. In "ab cd", starting from 5 over
// letters, it returns 3.
int SkipBack(const QString &T, int i, const TCharSet &Set)
{
    i = std::min(i, int(T.size()));
    while (i >= 1 && Set.Has(T[i - 1]))
        --i;
    return i;
}

// Returns the first position at or after i whose character is not in Set, or size() + 1.
int SkipFwd(const QString &T, int i, const TCharSet &Set)
{
    i = std::max(i, 1);
    while (i <= T.size() && Set.Has(T[i - 1]))
        ++i;
    return i;
}

// Records a name written as "name: value" at the start of the argument that begins at From; the
// word must start with a letter.
void NamedArgumentLookup(const QString &Text, int From, const TCharSet &Ident, TFunctionData &Data)
{
    int p = SkipFwd(Text, From, SpaceCrLf);
    const int wordStart = p;
    p = SkipFwd(Text, p, CharSets::Letters);
    if (p == wordStart)
        return;
    p = SkipFwd(Text, p, Ident);
    const QString word = Text.mid(wordStart - 1, p - wordStart);
    p = SkipFwd(Text, p, SpaceCrLf);
    // "A::b" is a static access, not a named argument.
    if (Ch(Text, p) == u':' && Ch(Text, p + 1) != u':')
        Data.NamedParam = word;
}

} // namespace

// DotPos is the "." before a member. Returns the identifier before it, first stepping over one
// "[ident]" index: in "a.b[i].f" the "." before f gives "b". An empty or non-identifier index
// gives "".
QString GetJsCallObject(const QString &Text, int DotPos)
{
    int p = DotPos - 1;
    if (Ch(Text, p) == u']') {
        int q = p - 1;
        const int end = q;
        q = SkipBack(Text, q, IdentJs);
        if (q == end || Ch(Text, q) != u'[')
            return QString();
        p = q - 1;
    }
    const int end = p;
    p = SkipBack(Text, p, IdentJs);
    return end > p ? Text.mid(p, end - p) : QString();
}

// Walks back from Position, keeping a stack of the closing brackets it meets, until it reaches a
// "(" or "[" with none pending; the identifier before that bracket is the call. Each top-level
// comma passed raises Param, so for "foo(a, b" with the caret at the end, Param is 1. A ";" or the
// start of the text means there is no call.
bool GetFunctionCallData(const QString &Text, int Position, bool InString, const QString &Language,
                         TFunctionData &Data)
{
    Data = TFunctionData();
    const bool js = Language == QLatin1String("JS");
    const bool php = Language == QLatin1String("PHP");
    const bool ruby = Language == QLatin1String("RUBY");
    const TCharSet &ident = php ? IdentPhp : ruby ? IdentRuby : IdentJs;
    int counter = 0;
    QString stack;
    bool namedDone = false;
    int i = std::min(Position, int(Text.size()));
    // Inside a string the walk starts before the opening quote, so the string's own commas and
    // brackets are not counted.
    if (InString) {
        ScanUntilCharInSetBack(Text, TCharSet("\"'"), i);
        --i;
    }
    while (true) {
        ScanUntilCharInSetBack(Text, Interesting, i);
        if (i <= 0)
            return false;
        const QChar c = Text[i - 1];
        switch (c.unicode()) {
        case u'"':
        // Steps back to the matching opening quote. A quote preceded by a backslash counts as
        // escaped, and the search goes on.
        case u'\'': {
            const TCharSet quote = c == u'"' ? TCharSet("\"") : TCharSet("'");
            --i;
            while (i > 0) {
                ScanUntilCharInSetBack(Text, quote, i);
                --i;
                if (i <= 0 || Ch(Text, i) != u'\\')
                    break;
            }
            break;
        }
        case u')':
        case u']':
            stack.append(c);
            --i;
            break;
        case u'(':
        // A pending closing bracket is popped only when it is of the same kind, so a mismatched
        // bracket stays on the stack.
        case u'[': {
            const int bracket = i;
            --i;
            if (!stack.isEmpty()) {
                const QChar close = c == u'(' ? QChar(u')') : QChar(u']');
                if (stack.back() == close)
                    stack.chop(1);
                break;
            }
            // The bracket was reached without any top-level comma, so the caret is in the first
            // argument.
            if (!namedDone) {
                namedDone = true;
                NamedArgumentLookup(Text, bracket + 1, ident, Data);
            }
            int e = SkipBack(Text, i, SpaceCrLf);
            int s = e;
            // The name is the identifier just before the bracket, with blanks allowed between
            // them; s ends up before it and start on its first character.
            Data.Name = ScanCharsInSetBack(Text, ident, s);
            int start = s + 1;
            if (js) {
                // Any character may stand before the name ("x=f(", "if(f(");
                // after a "." the object is read.
                if (!Data.Name.isEmpty() && Ch(Text, s) == u'.')
                    Data.ObjName = GetJsCallObject(Text, s);
            } else if (php) {
                // For "$obj->f(" or "Foo::f(" the chain before the operator fills ObjSignature,
                // ObjName and ObjClass; k + 1 is the position just after the operator.
                const int k = SkipBack(Text, s, Blanks);
                if (!Data.Name.isEmpty() && k >= 2) {
                    const QString op = Text.mid(k - 2, 2);
                    if (op == QLatin1String("->") || op == QLatin1String("::")) {
                        bool isThis = false;
                        int chainStart = -1;
                        ReadPhpMemberChain(Text, LowerCopy(Text), k + 1, Data.ObjSignature, isThis, Data.ObjName,
                                           Data.ObjClass, chainStart);
                    }
                }
            } else if (ruby) {
                int k = SkipBack(Text, s, Blanks);
                const QChar d = Ch(Text, k);
                // For "obj.f(" or "Mod::f(", ObjName is the receiver with its ":" characters, and
                // Start moves to it. A call with no receiver gets its own name as ObjName.
                if (!Data.Name.isEmpty() && (d == u'.' || d == u':')) {
                    k -= (d == u':' && Ch(Text, k - 1) == u':') ? 2 : 1;
                    const int objEnd = k;
                    k = SkipBack(Text, k, ident + TCharSet(":"));
                    Data.ObjName = Text.mid(k, objEnd - k);
                    if (!Data.ObjName.isEmpty())
                        start = k + 1;
                } else if (Data.ObjName.isEmpty()) {
                    Data.ObjName = Data.Name;
                }
            }
            // A bracket with no name before it, such as a grouping "(" or an array literal "[",
            // ends the search with no call.
            if (Data.Name.isEmpty())
                return false;
            Data.Start = start;
            Data.Param = counter;
            return true;
        }
        case u',':
            // Only commas with no pending bracket separate this call's arguments. The first one
            // met bounds the argument that holds the caret, so the named argument is read from
            // there.
            if (stack.isEmpty()) {
                if (!namedDone) {
                    namedDone = true;
                    NamedArgumentLookup(Text, i + 1, ident, Data);
                }
                ++counter;
            }
            --i;
            break;
        case u'/':
            if (Ch(Text, i - 1) == u'*') {
                i -= 2;
                ScanUntilAnyStringBack(Text, {QStringLiteral("/*")}, true, i);
                if (i <= 1)
                    return false;
            } else {
                --i;
            }
            break;
        // A statement end before any open bracket means the caret is not inside a call.
        case u';':
            return false;
        default:
            --i;
        }
    }
}

// ------------------------------------------------------------ token styles

bool TEditSourceStyleAccess::HasParser() const { return FSource.Parser() != nullptr; }
const TEasyStrings &TEditSourceStyleAccess::Lines() const { return FSource.Strings(); }
int TEditSourceStyleAccess::StyleCount() const { return FSource.Parser() ? FSource.Parser()->GetStyleCount() : 0; }
int TEditSourceStyleAccess::StyleByName(const QString &Name) const
{
    return FSource.Parser() ? FSource.Parser()->GetStyleByName(Name) : -1;
}
QString TEditSourceStyleAccess::StyleName(int Style) const
{
    // Names come only from a TEasyParser's token list; any other parser, or a style outside that
    // list, gives "".
    const auto *parser = dynamic_cast<const TEasyParser *>(FSource.Parser());
    if (!parser || Style < 0 || Style >= parser->Tokens().size())
        return QString();
    return parser->Tokens().at(Style);
}
int TEditSourceStyleAccess::RealChar(int Line, int Col) const { return FSource.GetRealChar(Line, Col); }

// Y is a 0-based line and X a column clamped to the line's length; RealChar maps X to the index
// whose style code is read. A line that does not exist starts with code 65535.
QString GetTokenStyleNameAt(const TTokenStyleAccess &Editor, int X, int Y, bool Exact)
{
    if (!Editor.HasParser())
        return QString();
    const TEasyStrings &lines = Editor.Lines();
    const int count = Editor.StyleCount();
    const int none = Editor.StyleByName(QStringLiteral("tnone"));
    const int white = Editor.StyleByName(QStringLiteral("twhitespace"));
    const bool lineExists = Y >= 0 && Y < lines.Count();
    const QString lineText = lineExists ? lines.GetStr(Y) : QString();
    X = std::clamp(X, 0, int(lineText.size()));
    const int index = lineExists ? Editor.RealChar(Y, X) : 0;
    int code = lineExists ? lines.GetData(Y, index) : 65535;
    // A code past the style count that falls inside it after subtracting TokenStyleOffset is read
    // as that style.
    if (code >= count && code - TokenStyleOffset >= 0 && code - TokenStyleOffset < count)
        code -= TokenStyleOffset;
    bool found = lineExists;
    if (!Exact && lineExists) {
        int line = Y, i = index;
        while (code == none || code == white || code == TokenStyleOffset || i < 1) {
            --i;
            if (i < 1) {
                // Continue at the end of the previous line(s).
                while (i < 1) {
                    if (line == 0) {
                        found = false;
                        break;
                    }
                    --line;
                    i = int(lines.GetStr(line).size());
                }
                if (!found)
                    break;
            }
            code = lines.GetData(line, i);
        }
    }
    if (found && code >= 0 && code < count)
        return Editor.StyleName(code);
    // Without a style, a caret past the line's text reads as whitespace and an empty line as
    // tnone.
    if (lineExists) {
        if (lineText.size() < index)
            return QStringLiteral("twhitespace");
        if (lineText.isEmpty())
            return QStringLiteral("tnone");
    }
    return QString();
}

// -------------------------------------------------------------- skippers

int FindHeredocEnd(const QString &Text, const QString &Label, int From)
{
    // Returns the 1-based start of the first Label at or after From that is a whole word with only
    // spaces or tabs before it on its line, so an indented closing label counts. Returns 0 when
    // there is none or Label is empty. A label on the text's first line is never matched, since a
    // line break must come before it.
    if (Label.isEmpty())
        return 0;
    qsizetype at = std::max(From, 1) - 1;
    while ((at = Text.indexOf(Label, at)) >= 0) {
        const qsizetype after = at + Label.size();
        const bool nameEnds = after >= Text.size() || !IdentJs.Has(Text[after]);
        qsizetype b = at;
        while (b > 0 && (Text[b - 1] == u' ' || Text[b - 1] == u'\t'))
            --b;
        const bool lineStart = b > 0 && (Text[b - 1] == u'\n' || Text[b - 1] == u'\r');
        if (nameEnds && lineStart)
            return int(at) + 1;
        ++at;
    }
    return 0;
}

void SkipCommentSpan(const QString &Text, int &Pos, int Kind)
{
    const int len = int(Text.size());
    switch (Kind) {
    case 1:
        while (Pos <= len && Text[Pos - 1] != u'\r' && Text[Pos - 1] != u'\n')
            ++Pos;
        // Every following CR and LF is taken too, so blank lines after a line comment are passed
        // as well.
        while (Pos <= len && (Text[Pos - 1] == u'\r' || Text[Pos - 1] == u'\n'))
            ++Pos;
        break;
    case 2: {
        const qsizetype e = Text.indexOf(QLatin1String("*/"), std::max(Pos + 1, 1));
        Pos = e < 0 ? len + 1 : int(e) + 3;
        break;
    }
    case 3:
        Pos += 4;
        while (Pos <= len) {
            const QChar c = Text[Pos - 1];
            if (c == u'-' && Ch(Text, Pos + 1) == u'-' && Ch(Text, Pos + 2) == u'>') {
                Pos += 3;
                return;
            }
            // A "<?" or "<%" block inside the comment is passed whole, so a "-->" inside that code
            // does not end the comment.
            if (c == u'<' && (Ch(Text, Pos + 1) == u'?' || Ch(Text, Pos + 1) == u'%')) {
                const QChar end = Ch(Text, Pos + 1);
                Pos += 2;
                SkipServerBlock(Text, Pos, end);
                continue;
            }
            ++Pos;
        }
        break;
    default:
        ++Pos;
    }
}

// Pos starts on the opening quote and ends after the closing one; backslashes are not looked at
// here. With StopAtEmptyLine, an LF followed by another line break stops the run and returns false
// with Pos on that LF. Reaching the end returns true with Pos at len + 1.
bool SkipQuotedRun(const QString &Text, int &Pos, QChar Quote, bool StopAtEmptyLine)
{
    const int len = int(Text.size());
    ++Pos;
    while (Pos <= len) {
        const QChar c = Text[Pos - 1];
        if (c == Quote) {
            ++Pos;
            return true;
        }
        if (c == u'<' && (Ch(Text, Pos + 1) == u'?' || Ch(Text, Pos + 1) == u'%')) {
            const QChar end = Ch(Text, Pos + 1);
            Pos += 2;
            SkipServerBlock(Text, Pos, end);
            continue;
        }
        if (StopAtEmptyLine && c == u'\n' && (Ch(Text, Pos + 1) == u'\r' || Ch(Text, Pos + 1) == u'\n'))
            return false;
        ++Pos;
    }
    Pos = std::max(Pos, len + 1);
    return true;
}

// Repeats SkipQuotedRun while the quote that ended the run has an odd number of backslashes before
// it. For 'a\'b' the first run stops after the escaped quote, one backslash is counted, and the
// run resumes from that quote to the final one.
void SkipQuotedString(const QString &Text, int &Pos, QChar Quote)
{
    while (true) {
        const int before = Pos;
        SkipQuotedRun(Text, Pos, Quote, false);
        // Pos past the end with no quote before it means the string was not closed.
        if (Pos > Text.size() + 0 && Ch(Text, Pos - 1) != Quote)
            return; // ran to the end
        if (Pos == before || Pos <= 1)
            return;
        int slashes = 0;
        for (int b = Pos - 2; b >= 1 && Text[b - 1] == u'\\'; --b)
            ++slashes;
        if (slashes % 2 == 0)
            return;
        --Pos; // on the escaped quote: continue from it
    }
}

// Pos is inside a "<?" or "<%" block and EndChar is "?" or "%"; Pos ends after the closing ">", or
// at len + 1. Block comments, strings and heredocs are passed whole, so a closing mark inside them
// does not end the block.
void SkipServerBlock(const QString &Text, int &Pos, QChar EndChar)
{
    const int len = int(Text.size());
    Pos = std::max(Pos, 1);
    while (Pos <= len) {
        const QChar c = Text[Pos - 1];
        const QChar n = Ch(Text, Pos + 1);
        if (c == u'/' && n == u'*') {
            const qsizetype e = Text.indexOf(QLatin1String("*/"), Pos + 1);
            Pos = e < 0 ? len + 1 : int(e) + 3;
        } else if (c == u'/' && n == u'/') {
            // To the line break, or to the block's end on this line.
            Pos += 2;
            while (Pos <= len) {
                const QChar d = Text[Pos - 1];
                if (d == u'\r' || d == u'\n')
                    break;
                if (d == EndChar && Ch(Text, Pos + 1) == u'>')
                    break;
                ++Pos;
            }
        } else if (c == u'"' || c == u'\'') {
            SkipQuotedString(Text, Pos, c);
        } else if (c == u'>' && Ch(Text, Pos - 1) == EndChar) {
            ++Pos;
            return;
        } else if (c == u'<' && n == u'<' && Ch(Text, Pos + 2) == u'<') {
            int p = SkipFwd(Text, Pos + 3, TCharSet(" \t"));
            if (Ch(Text, p) == u'"' || Ch(Text, p) == u'\'')
                ++p;
            const int labelStart = p;
            p = SkipFwd(Text, p, IdentJs);
            const QString label = Text.mid(labelStart - 1, p - labelStart);
            if (Ch(Text, p) == u'"' || Ch(Text, p) == u'\'')
                ++p;
            if (!label.isEmpty() && (Ch(Text, p) == u'\r' || Ch(Text, p) == u'\n')) {
                const int e = FindHeredocEnd(Text, label, p);
                Pos = e == 0 ? len + 1 : e + int(label.size());
            } else {
                Pos += 4;
            }
        } else {
            ++Pos;
        }
    }
}

// Pos is on the "(". Args gets the trimmed text up to the first ")" outside strings and server
// blocks, with pieces joined by ", " when SplitAtCommas: "( a ,b )" gives "a, b". Nested brackets
// are not counted. Pos ends one past the ")"; if there is none, Closed stays false and the text
// after the last comma is not added.
void ReadCallArguments(const QString &Text, int &Pos, bool SplitAtCommas, QString &Args, bool &Closed)
{
    Args.clear();
    Closed = false;
    const int len = int(Text.size());
    int argStart = Pos;
    auto cut = [&](int end) {
        // argStart is the "(" or "," before the piece, so the piece runs from the next character
        // to the one before end.
        const QString a = Text.mid(argStart, end - argStart - 1).trimmed();
        if (!Args.isEmpty())
            Args += QLatin1String(", ");
        Args += a;
    };
    ++Pos;
    while (Pos <= len) {
        const QChar c = Text[Pos - 1];
        if (c == u'"' || c == u'\'') {
            SkipQuotedRun(Text, Pos, c, false);
            continue;
        }
        if (c == u'<' && (Ch(Text, Pos + 1) == u'?' || Ch(Text, Pos + 1) == u'%')) {
            const QString end = Ch(Text, Pos + 1) == u'?' ? QStringLiteral("?>") : QStringLiteral("%>");
            const qsizetype e = Text.indexOf(end, Pos + 1);
            Pos = e < 0 ? len + 1 : int(e) + 3;
            continue;
        }
        if (c == u')') {
            Closed = true;
            cut(Pos);
            break;
        }
        if (c == u',' && SplitAtCommas) {
            cut(Pos);
            argStart = Pos;
        }
        ++Pos;
    }
    ++Pos;
}

// Splits "f(x)" into Name "f" and the returned "(x)". With no "(", or with "(" only as the last
// character, Name takes the whole text and "" is returned.
QString SplitCallName(const QString &Text, QString &Name)
{
    const qsizetype p = Text.indexOf(u'(');
    if (p < 0 || p == Text.size() - 1) {
        Name = Text;
        return QString();
    }
    Name = Text.left(p);
    return Text.mid(p);
}

bool SkipPhpArgumentsBack(const QString &Text, int &Position)
{
    int depth = 0;
    int i = std::min(Position, int(Text.size()));
    while (i >= 1) {
        const QChar c = Text[i - 1];
        if (c == u')') {
            ++depth;
        } else if (c == u'(') {
            if (--depth == 0) {
                Position = i;
                return true;
            }
        } else if (c == u'"' || c == u'\'') {
            // Back to the opening quote, passing escaped ones.
            --i;
            while (i >= 1) {
                if (Text[i - 1] == c) {
                    int slashes = 0;
                    for (int b = i - 1; b >= 1 && Text[b - 1] == u'\\'; --b)
                        ++slashes;
                    if (slashes % 2 == 0)
                        break;
                }
                --i;
            }
        } else if (c == u'/' && Ch(Text, i - 1) == u'*') {
            const qsizetype s = Text.lastIndexOf(QLatin1String("/*"), i - 3);
            i = s < 0 ? 0 : int(s) + 1;
        } else if (c == u';') {
            break;
        }
        --i;
    }
    Position = std::max(i, 0);
    return false;
}

// Position is just after a "->" or "::". The walk goes left over the chain before it, one element
// at a time, building Chain in source order: a call "f(...)" becomes "f()->", a variable keeps its
// "$", and "?->" is accepted. VarName ends as the leftmost variable or property name other than
// $this, and ChainStart as the first character of the leftmost element. For example, "$this->db->"
// gives Chain "$this->db->" and VarName "db".
void ReadPhpMemberChain(const QString &Text, const QString &LowerText, int Position, QString &Chain, bool &IsThis,
                        QString &VarName, QString &ClassName, int &ChainStart)
{
    Q_UNUSED(LowerText);
    Chain.clear();
    IsThis = false;
    VarName.clear();
    ClassName.clear();
    ChainStart = -1;
    // Skipping Blanks back from the operator's last character leaves p just past the operator, so
    // the operator is always the two characters before p.
    int p = SkipBack(Text, Position - 1, Blanks) + 1; // just after the operator
    bool first = true;
    while (p >= 3) {
        const QString op = Text.mid(p - 3, 2);
        if (op == QLatin1String("->")) {
            int k = p - 3; // before "-"
            if (Ch(Text, k) == u'?')
                --k;
            k = SkipBack(Text, k, Blanks);
            if (Ch(Text, k) == u')') {
                int q = k;
                if (!SkipPhpArgumentsBack(Text, q))
                    return;
                int e = SkipBack(Text, q - 1, Blanks);
                int s = SkipBack(Text, e, PhpName);
                if (s == e)
                    return;
                Chain.prepend(Text.mid(s, e - s) + QLatin1String("()->"));
                ChainStart = s + 1;
                p = s + 1;
            } else {
                int s = SkipBack(Text, k, PhpName);
                if (Ch(Text, s) == u'$')
                    --s;
                if (s == k)
                    return;
                const QString name = Text.mid(s, k - s);
                Chain.prepend(name + QLatin1String("->"));
                // IsThis is set only when $this stands directly before the operator, as in
                // "$this->f("; "$this->a->f(" leaves it false.
                if (name == QLatin1String("$this")) {
                    if (first)
                        IsThis = true;
                } else {
                    VarName = name;
                }
                ChainStart = s + 1;
                p = s + 1;
            }
        } else if (op == QLatin1String("::")) {
            int k = SkipBack(Text, p - 3, Blanks);
            int s = SkipBack(Text, k, PhpName);
            if (s == k)
                return;
            const QString name = Text.mid(s, k - s);
            Chain.prepend(name + QLatin1String("::"));
            // In a "$var::" static access the "$" is not a PhpName character, so it is added back
            // and the walk continues before it.
            if (Ch(Text, s) == u'$') {
                VarName = u'$' + name;
                ClassName.clear();
                Chain.prepend(u'$');
                --s;
            } else {
                ClassName = name;
            }
            ChainStart = s + 1;
            p = s + 1;
        } else {
            return;
        }
        first = false;
        // Steps over blanks to the end of the next operator; fewer than two characters before it
        // ends the walk.
        p = SkipBack(Text, p - 1, Blanks) + 1;
    }
}
