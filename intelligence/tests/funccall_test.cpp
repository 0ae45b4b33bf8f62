// The call around a position, the token style at a point and the skippers
// of comments, strings and server blocks.
#include "langutil_funccall.h"
#include "langutil_scan.h"

#include "easystrings.h"

#include <gtest/gtest.h>

namespace {

// The text with "|" removed; Pos is where it stood (the character before it).
QString Cut(const char *Marked, int &Pos)
{
    QString t = QString::fromUtf8(Marked);
    const qsizetype bar = t.indexOf(u'|');
    // Without a bar Pos becomes the text length, which is the last character in 1-based counting.
    // For example, "f(a, b|" has its bar at index 6, leaving "f(a, b" and Pos 6, the position of
    // "b".
    Pos = bar < 0 ? int(t.size()) : int(bar);
    if (bar >= 0)
        t.remove(bar, 1);
    return t;
}

// One row of the call table: the text with its caret, the language name passed to
// GetFunctionCallData, and the expected result and fields of TFunctionData.
struct CallCase
{
    const char *Text;
    const char *Language;
    bool Found;
    const char *Name;
    // The zero-based argument index, counted by the commas at the call's own depth. In "obj.f(1,
    // g(2), |" the commas follow "1" and "g(2)", so the index is 2; the parentheses of g(2) are
    // passed over.
    int Param;
    const char *ObjName;
    const char *NamedParam;
    const char *StartsAt; // the text at Start
};

// Rows whose Found is false still have their fields compared, so a search that finds no call must
// leave Name, ObjName and NamedParam empty and Param at 0. The rows also record the per-language
// results: "a[key].f(" yields ObjName "a" but "a[1+2].f(" yields none. The RUBY member call starts
// at the object ("obj.") rather than the name. Quotes, escaped quotes and a "(" inside a block
// comment do not open or split a call.
const CallCase CallCases[] = {
    {"f(a, b|", "JS", true, "f", 1, "", "", "f("},
    {"obj.f(1, g(2), |", "JS", true, "f", 2, "obj", "", "f(1"},
    {"a[key].f(|", "JS", true, "f", 0, "a", "", "f("},
    {"a[1+2].f(|", "JS", true, "f", 0, "", "", "f("},
    {"f(x: 1, y: 2|", "PHP", true, "f", 1, "", "y", "f("},
    {"f(|", "PHP", true, "f", 0, "", "", "f("},
    {"f(A::b|", "PHP", true, "f", 0, "", "", "f("},
    {"echo foo($a, |", "PHP", true, "foo", 1, "", "", "foo("},
    {"a; f|", "JS", false, "", 0, "", "", ""},
    {"f|", "JS", false, "", 0, "", "", ""},
    {"f('a,b', |", "JS", true, "f", 1, "", "", "f("},
    {"f(\"a\\\",b\", |", "JS", true, "f", 1, "", "", "f("},
    {"f(a /* ( */, |", "JS", true, "f", 1, "", "", "f("},
    // Any character may stand before a JS name.
    {"if(f(|", "JS", true, "f", 0, "", "", "f("},
    {"x=f(|", "JS", true, "f", 0, "", "", "f("},
    {"console.log(f(|", "JS", true, "f", 0, "", "", "f("},
    {"!f(|", "JS", true, "f", 0, "", "", "f("},
    {"x = f(|", "JS", true, "f", 0, "", "", "f("},
    {"a\r\nf(1,|", "JS", true, "f", 1, "", "", "f("},
    {"f(a[1], (2), |", "JS", true, "f", 2, "", "", "f("},
    {"obj.meth(x, |", "RUBY", true, "meth", 1, "obj", "", "obj."},
    {"puts(|", "RUBY", true, "puts", 0, "puts", "", "puts("},
    {"g(|", "OTHER", true, "g", 0, "", "", "g("},
};

} // namespace

// Each row is cut at its caret, searched with the third argument false, and every field is
// compared. SCOPED_TRACE names the row in any failure.
TEST(FunctionCallData, TableOfCalls)
{
    for (const CallCase &c : CallCases) {
        SCOPED_TRACE(c.Text);
        int pos = 0;
        const QString text = Cut(c.Text, pos);
        TFunctionData d;
        // The third argument is false here. InStringLeavesTheStringFirst passes true for a caret
        // inside a quoted string.
        EXPECT_EQ(GetFunctionCallData(text, pos, false, QString::fromLatin1(c.Language), d), c.Found);
        EXPECT_EQ(d.Name, QString::fromUtf8(c.Name));
        EXPECT_EQ(d.Param, c.Param);
        EXPECT_EQ(d.ObjName, QString::fromUtf8(c.ObjName));
        EXPECT_EQ(d.NamedParam, QString::fromUtf8(c.NamedParam));
        // Start is 1-based, so text.mid(Start - 1) begins at the character Start names. It is
        // checked only when a call was found.
        if (c.Found)
            EXPECT_TRUE(text.mid(d.Start - 1).startsWith(QString::fromUtf8(c.StartsAt))) << d.Start;
    }
}

// The caret sits inside 'a(b|c', where the "(" would otherwise look like an open call to "a". With
// the third argument true, the search first leaves the string and finds f, with Param 1 after "1,
// ".
TEST(FunctionCallData, InStringLeavesTheStringFirst)
{
    int pos = 0;
    const QString text = Cut("f(1, 'a(b|c')", pos);
    TFunctionData d;
    ASSERT_TRUE(GetFunctionCallData(text, pos, true, QStringLiteral("JS"), d));
    EXPECT_EQ(d.Name, QStringLiteral("f"));
    EXPECT_EQ(d.Param, 1);
}

// ObjName is the first variable of the chain, or empty for "$this" and for a bare class. ObjClass
// is the name before "::". ObjSignature is the chain up to the method with each argument list cut
// to "()". For example, "$a->make($x, ')')->" becomes "$a->make()->", with the quoted ")" not
// ending the list, and "?->" is written as "->".
TEST(FunctionCallData, PhpMemberCallsReadTheChain)
{
    struct Case
    {
        const char *Text;
        const char *Name, *ObjName, *ObjClass, *Signature;
    } cases[] = {
        {"$o->bar(|", "bar", "$o", "", "$o->"},
        {"$o?->bar(|", "bar", "$o", "", "$o->"},
        {"$a->make()->run(1, |", "run", "$a", "", "$a->make()->"},
        {"$a->make($x, ')')->run(|", "run", "$a", "", "$a->make()->"},
        {"Foo::create(|", "create", "", "Foo", "Foo::"},
        {"$this->save(|", "save", "", "", "$this->"},
        {"Foo::$inst->go(|", "go", "$inst", "Foo", "Foo::$inst->"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        int pos = 0;
        const QString text = Cut(c.Text, pos);
        TFunctionData d;
        ASSERT_TRUE(GetFunctionCallData(text, pos, false, QStringLiteral("PHP"), d));
        EXPECT_EQ(d.Name, QString::fromUtf8(c.Name));
        EXPECT_EQ(d.ObjName, QString::fromUtf8(c.ObjName));
        EXPECT_EQ(d.ObjClass, QString::fromUtf8(c.ObjClass));
        EXPECT_EQ(d.ObjSignature, QString::fromUtf8(c.Signature));
        // In PHP, Start points at the method name itself, so the Name.size() characters from there
        // spell the name.
        EXPECT_EQ(text.mid(d.Start - 1, d.Name.size()), d.Name);
    }
}

TEST(PhpMemberChain, ThisFirstLinkAndChainStart)
{
    const QString text = QStringLiteral("x = $this->a->");
    QString chain, var, cls;
    bool isThis = false;
    int start = 0;
    // The position is one past the last character: "x = $this->a->" has 14 characters, so 15 is
    // passed. The second argument is a lowercase copy of the text.
    ReadPhpMemberChain(text, LowerCopy(text), int(text.size()) + 1, chain, isThis, var, cls, start);
    EXPECT_EQ(chain, QStringLiteral("$this->a->"));
    EXPECT_FALSE(isThis); // "$this" was not the first link read
    EXPECT_EQ(var, QStringLiteral("a"));
    // 5 is the 1-based position of the "$" that opens the chain, after "x = ".
    EXPECT_EQ(start, 5);
    const QString t2 = QStringLiteral("$this->");
    // "$this->" has 7 characters, so 8 is one past its end. Here "$this" is the first link read,
    // so isThis is set and the chain starts at 1.
    ReadPhpMemberChain(t2, t2, 8, chain, isThis, var, cls, start);
    EXPECT_TRUE(isThis);
    EXPECT_EQ(start, 1);
    // Text with no "->" or "::" before the position gives a start of -1 and an empty chain.
    ReadPhpMemberChain(QStringLiteral("x"), QStringLiteral("x"), 2, chain, isThis, var, cls, start);
    EXPECT_EQ(start, -1);
    EXPECT_TRUE(chain.isEmpty());
}

TEST(PhpMemberChain, ArgumentsBackStopAtSemicolon)
{
    // The text has 22 characters. p starts on the final ")" and must end on the "(" at position 2.
    // Along the way the "(" inside the string and the ")" inside the comment are ignored, and the
    // inner "g()" is balanced.
    QString t = QStringLiteral("f(a, \"(\", /* ) */ g())");
    int p = int(t.size());
    EXPECT_TRUE(SkipPhpArgumentsBack(t, p));
    EXPECT_EQ(p, 2);
    t = QStringLiteral("a; b)");
    p = int(t.size());
    // Walking back from ")", a ";" is met before any "(", so the arguments are not skipped.
    EXPECT_FALSE(SkipPhpArgumentsBack(t, p));
}

// ------------------------------------------------------------- skippers

TEST(CodeSkippers, QuotedStringsAndEscapes)
{
    // One backslash before the quote: the string goes on to the next quote.
    QString t = QStringLiteral("'a\\'b' x");
    // p starts on the opening quote at 1. The closing quote of "'a\'b'" is character 6, so p ends
    // one past it, at 7.
    int p = 1;
    SkipQuotedString(t, p, u'\'');
    EXPECT_EQ(p, 7);
    // Two backslashes: the first quote after them ends it.
    t = QStringLiteral("'a\\\\' b'");
    p = 1;
    SkipQuotedString(t, p, u'\'');
    EXPECT_EQ(p, 6);
    // Unclosed: the end of the text.
    t = QStringLiteral("'abc");
    p = 1;
    SkipQuotedString(t, p, u'\'');
    // "'abc" has 4 characters; with no closing quote, p stops at size + 1, which is 5.
    EXPECT_EQ(p, 5);
}

TEST(CodeSkippers, QuotedRunStopsAtAnEmptyLineInEveryBreakStyle)
{
    for (const char *brk : {"\r\n", "\n"}) {
        SCOPED_TRACE(brk == QByteArray("\n") ? "LF" : "CR LF");
        const QString b = QString::fromLatin1(brk);
        const QString t = QStringLiteral("\"open") + b + b + QStringLiteral("next \"");
        int p = 1;
        // With the fourth argument true, two line breaks in a row end the run early. The call
        // returns false and leaves p on a line feed (t[p - 1] is 1-based position p).
        EXPECT_FALSE(SkipQuotedRun(t, p, u'"', true));
        EXPECT_EQ(t[p - 1], u'\n');
        p = 1;
        // With false the empty line is crossed, and p ends one past the closing quote, which is
        // the last character.
        EXPECT_TRUE(SkipQuotedRun(t, p, u'"', false));
        EXPECT_EQ(p, t.size() + 1);
    }
    // A server block inside the run is skipped whole.
    const QString t = QStringLiteral("\"a<?php echo '\"'; ?>b\" c");
    int p = 1;
    EXPECT_TRUE(SkipQuotedRun(t, p, u'"', false));
    EXPECT_EQ(t.mid(p - 1), QStringLiteral(" c"));
}

// The scan starts at position 3, just after the two opening characters. The third argument is the
// block's second character, "?" or "%", which is also the first character of its closing mark. p
// must end one past that closing mark. Quotes, block comments and heredocs hide a "?>" inside
// them; a "//" comment ends at CR LF, LF or CR, or just before a "?>" on its line.
TEST(CodeSkippers, ServerBlocks)
{
    struct Case
    {
        const char *Text; // the scan starts after "<?"
        const char *Rest; // what follows the block
    } cases[] = {
        {"<? echo '?>'; ?>after", "after"},
        {"<? /* ?> */ ?>after", "after"},
        // "//" ends at any line break, or before "?>" on its line.
        {"<? // x\r\necho 1; ?>after", "after"},
        {"<? // x\necho 1; ?>after", "after"},
        {"<? // x\recho 1; ?>after", "after"},
        {"<?php // x ?><a title=\"it's\">", "<a title=\"it's\">"},
        // Heredocs, with blanks after "<<<" and an indented end label.
        {"<? $a = <<<EOT\n?>\n  EOT;\n?>after", "after"},
        {"<? $a = <<< \"EOT\"\r\nEOTX?>x\r\nEOT;\r\n?>after", "after"},
        {"<? $a = <<<\n?>after", "after"},
        {"<% x = \"%>\" %>after", "after"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString t = QString::fromUtf8(c.Text);
        int p = 3;
        SkipServerBlock(t, p, t[1]);
        EXPECT_EQ(t.mid(p - 1), QString::fromUtf8(c.Rest));
    }
    // An unclosed string inside a block runs the scan to the end of the text, size + 1.
    QString t = QStringLiteral("<? 'open");
    int p = 3;
    SkipServerBlock(t, p, u'?');
    EXPECT_EQ(p, t.size() + 1);
}

TEST(CodeSkippers, CommentSpans)
{
    QString t = QStringLiteral("<!-- <? echo '-->'; ?> -->after");
    int p = 1;
    // The third argument selects the kind of span; each call here shows its effect by example.
    // With 3 the "<!--" span ends after the last "-->", and the "-->" inside the server block does
    // not end it.
    SkipCommentSpan(t, p, 3);
    EXPECT_EQ(t.mid(p - 1), QStringLiteral("after"));
    t = QStringLiteral("// c\r\n\r\nx");
    p = 1;
    // With 1 the span runs from "//" past both CR LF pairs, so the empty line after the comment is
    // consumed too.
    SkipCommentSpan(t, p, 1);
    EXPECT_EQ(t.mid(p - 1), QStringLiteral("x"));
    t = QStringLiteral("/* a */x");
    p = 1;
    SkipCommentSpan(t, p, 2);
    EXPECT_EQ(t.mid(p - 1), QStringLiteral("x"));
    t = QStringLiteral("/*/ open");
    p = 1;
    SkipCommentSpan(t, p, 2);
    EXPECT_EQ(p, t.size() + 1);
    p = 1;
    // With 9 on the same text p only moves one character, from 1 to 2.
    SkipCommentSpan(t, p, 9);
    EXPECT_EQ(p, 2);
}

TEST(CodeSkippers, CallArgumentsAndNames)
{
    QString args;
    bool closed = false;
    QString t = QStringLiteral("(a, 'x,y', b) z");
    int p = 1;
    // p starts on "(". The text between the parentheses is returned without them, with the comma
    // inside the quotes kept. p ends one past ")", and closed reports that a ")" was reached.
    ReadCallArguments(t, p, true, args, closed);
    EXPECT_EQ(args, QStringLiteral("a, 'x,y', b"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(t.mid(p - 1), QStringLiteral(" z"));
    p = 1;
    // With the third argument false, this text yields the same arguments.
    ReadCallArguments(t, p, false, args, closed);
    EXPECT_EQ(args, QStringLiteral("a, 'x,y', b"));
    t = QStringLiteral("(a, <?= ')' ?>");
    p = 1;
    // The ")" inside the "<?=" block does not close the list, so closed stays false.
    ReadCallArguments(t, p, true, args, closed);
    EXPECT_FALSE(closed);

    QString name;
    // The name is split off at "(", and the argument part keeps its parentheses.
    EXPECT_EQ(SplitCallName(QStringLiteral("f(a, b)"), name), QStringLiteral("(a, b)"));
    EXPECT_EQ(name, QStringLiteral("f"));
    // Without a closing ")" nothing is split: the whole text, "(" included, is returned as the
    // name, and the argument part is empty.
    EXPECT_EQ(SplitCallName(QStringLiteral("f("), name), QString());
    EXPECT_EQ(name, QStringLiteral("f("));
    EXPECT_EQ(SplitCallName(QStringLiteral("plain"), name), QString());
    EXPECT_EQ(name, QStringLiteral("plain"));
}

// ------------------------------------------------------------ token styles

namespace {

// Styles: 0 tnone, 1 twhitespace, 2 tcssproperty, 3 tcsssymbol.
class FakeStyles : public TTokenStyleAccess
{
public:
    // The lines of text, with one style code per character stored by AddLine through PutData.
    TEasyStrings FLines;
    // Cleared to make HasParser false; GetTokenStyleNameAt then returns an empty name.
    bool FParser = true;
    bool HasParser() const override { return FParser; }
    const TEasyStrings &Lines() const override { return FLines; }
    int StyleCount() const override { return 4; }
    // Names are matched in lowercase. An unknown name gives -1 from indexOf.
    int StyleByName(const QString &N) const override { return Names().indexOf(N.toLower()); }
    // QStringList::value gives an empty string for a code outside 0–3.
    QString StyleName(int S) const override { return Names().value(S); }
    // Columns map to themselves, so the test's column numbers are the character positions.
    int RealChar(int, int Col) const override { return Col; }
    static QStringList Names()
    {
        return {QStringLiteral("tnone"), QStringLiteral("twhitespace"), QStringLiteral("tcssproperty"),
                QStringLiteral("tcsssymbol")};
    }
    // One code per character, as digits.
    void AddLine(const QString &Text, const char *Codes)
    {
        // Add returns the index of the new line. Codes are stored at 1-based columns, one
        // character wide. An "o" stores tcsssymbol plus TokenStyleOffset, to check that offset
        // codes are read back as their style.
        const int i = FLines.Add(Text);
        for (int c = 0; Codes[c]; ++c)
            FLines.PutData(i, c + 1, 1, uint16_t(Codes[c] == 'o' ? TokenStyleOffset + 3 : Codes[c] - '0'));
    }
};

} // namespace

TEST(TokenStyles, StyleAtAPoint)
{
    FakeStyles e;
    // The codes 1,1,2,2,2,2,2,1,3 mark: two blanks, "color" as property, the blank at column 8,
    // and ":" at column 9 as symbol.
    e.AddLine(QStringLiteral("  color :"), "112222213");
    e.AddLine(QString(), "");
    e.AddLine(QStringLiteral(" ;"), "1o");
    // The blank after the property name.
    EXPECT_EQ(GetTokenStyleNameAt(e, 8, 0), QStringLiteral("tcssproperty"));
    // With the fourth argument true the style is taken exactly at the point: the blank at column 8
    // is whitespace. Without it, the blank is read back to "color".
    EXPECT_EQ(GetTokenStyleNameAt(e, 8, 0, true), QStringLiteral("twhitespace"));
    EXPECT_EQ(GetTokenStyleNameAt(e, 9, 0, true), QStringLiteral("tcsssymbol"));
    // Beyond the end of a line: its last character.
    EXPECT_EQ(GetTokenStyleNameAt(e, 40, 0, true), QStringLiteral("tcsssymbol"));
    // Only blanks before the first character of the text: nothing.
    EXPECT_EQ(GetTokenStyleNameAt(e, 1, 0), QString());
    // Back over an empty line and a blank to the previous line.
    EXPECT_EQ(GetTokenStyleNameAt(e, 0, 1), QStringLiteral("tcsssymbol"));
    EXPECT_EQ(GetTokenStyleNameAt(e, 1, 2), QStringLiteral("tcsssymbol"));
    // A code carrying the offset stands for its style.
    EXPECT_EQ(GetTokenStyleNameAt(e, 2, 2, true), QStringLiteral("tcsssymbol"));
    // Exact on an empty line: "tnone".
    EXPECT_EQ(GetTokenStyleNameAt(e, 0, 1, true), QStringLiteral("tnone"));
    // The same point that gave "tcssproperty" above gives an empty name once no parser is
    // reported.
    e.FParser = false;
    EXPECT_EQ(GetTokenStyleNameAt(e, 8, 0), QString());
}
