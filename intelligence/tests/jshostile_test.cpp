// Hostile input for the JavaScript parser: deep nesting, long member
// chains, unclosed calls and lists, and megabytes on one line each parse
// with no more work and memory than five times those of a plain script of
// the same size. Work is what the parser reports it did (characters looked
// at, contexts held, characters kept in items, bracket memo), so the check
// does not depend on the machine; bench js-hostile times the same inputs.
#include "jsparser.h"

#include <gtest/gtest.h>

namespace {

// A plain script: functions, objects, calls, strings, regular expressions
// and template strings, as bundles hold them.
const char *const PlainPiece =
    "var a=function(b,c){return b/c+/x/.test(\"'\")?{k:[1,2]}:`t${b}`};a.p.q=new Date();\n"
    "function draw(ctx, w) { var s = {'x': 1, y: 2}; if (w > 2) { ctx.fill(s.x, w); } return s; }\n"
    "class Shape { constructor(w) { this.w = w; } area() { return this.w * 2; } }\n";

QString Fill(const QString &Head, const QString &Piece, const QString &Tail, qsizetype Size)
{
    QString r = Head;
    r.reserve(Size + Piece.size() + Tail.size());
    while (r.size() + Tail.size() < Size)
        r += Piece;
    return r + Tail;
}

struct TCost
{
    TJsParseWork Work;
    qsizetype Size = 0;
    // Bytes the parse holds: the text and its lower-case copy, the items'
    // strings, the open contexts and the bracket memo.
    qint64 Memory() const
    {
        return 4 * qint64(Size) + 2 * Work.ItemChars + 64 * Work.PeakContexts + Work.MemoBytes;
    }
};

TCost Parse(const QString &Text, bool Html)
{
    TCost c;
    c.Size = Text.size();
    TPArrJsItems items;
    int caret = 0;
    ParseJavaScriptItems(Text, Html, caret, true, {}, true, items, c.Work);
    return c;
}

} // namespace

TEST(JsHostileInput, WorkAndMemoryStayWithinFiveTimesAPlainScript)
{
    constexpr qsizetype Size = 1 << 20;
    const struct
    {
        const char *Name;
        QString Text;
        bool Html;
    } cases[] = {
        {"unclosed braces", Fill({}, QStringLiteral("{"), {}, Size), false},
        {"nested braces", QStringLiteral("{").repeated(Size / 2) + QStringLiteral("}").repeated(Size / 2), false},
        {"nested functions", Fill({}, QStringLiteral("function f(a){"), {}, Size), false},
        {"nested anonymous functions", Fill({}, QStringLiteral("f(function(){"), {}, Size), false},
        {"nested object literals", Fill({}, QStringLiteral("a={b:"), {}, Size), false},
        {"nested classes with methods", Fill({}, QStringLiteral("class C{m(x){"), {}, Size), false},
        {"unclosed parentheses", Fill({}, QStringLiteral("("), {}, Size), false},
        {"unclosed calls", Fill({}, QStringLiteral("a("), {}, Size), false},
        {"unclosed calls with arguments", Fill({}, QStringLiteral("f(a, b.c, "), {}, Size), false},
        {"unclosed methods in a class", Fill(QStringLiteral("class A{"), QStringLiteral("a(;"), {}, Size), false},
        {"unclosed function parameters", Fill({}, QStringLiteral("function f("), {}, Size), false},
        {"closings only", Fill({}, QStringLiteral("}})])"), {}, Size), false},
        {"member chain call", Fill(QStringLiteral("a"), QStringLiteral(".b"), QStringLiteral("();"), Size), false},
        {"member chain assignment", Fill(QStringLiteral("a"), QStringLiteral(".b"), QStringLiteral(" = 1;"), Size),
         false},
        {"member chain of this", Fill(QStringLiteral("function F(){this"), QStringLiteral(".b"),
                                      QStringLiteral(" = function(){};}"), Size), false},
        {"member chains of calls", Fill({}, QStringLiteral("a.b(c.d(e.f("), {}, Size), false},
        {"long identifier", Fill(QStringLiteral("x = "), QStringLiteral("a"), QStringLiteral(";"), Size), false},
        {"keywords inside one word", Fill({}, QStringLiteral("functionclassvarlet"), {}, Size), false},
        {"declaration list", Fill(QStringLiteral("var "), QStringLiteral("a, "), {}, Size), false},
        {"quoted keys", Fill(QStringLiteral("var o = {"), QStringLiteral("'k': 1, "), QStringLiteral("};"), Size), false},
        {"nested template strings", Fill({}, QStringLiteral("`${"), {}, Size), false},
        {"nested arrays", Fill(QStringLiteral("var a = "), QStringLiteral("["), {}, Size), false},
        {"unclosed JSX tags", Fill({}, QStringLiteral("(<a "), {}, Size), false},
        {"unclosed regular expression classes", Fill({}, QStringLiteral("=/["), {}, Size), false},
        {"script tags", Fill({}, QStringLiteral("<script>a(</script>"), {}, Size), true},
        {"unclosed script tags", Fill({}, QStringLiteral("<script "), {}, Size), true},
        {"one line of code", Fill({}, QString::fromLatin1(PlainPiece).remove(u'\n'), {}, Size), false},
    };
    const TCost plain = Parse(Fill({}, QString::fromLatin1(PlainPiece), {}, Size), false);
    const TCost plainPage = Parse(Fill({}, QStringLiteral("<script>") + QString::fromLatin1(PlainPiece)
                                               + QStringLiteral("</script>\n"), {}, Size), true);
    ASSERT_GT(plain.Work.Looks, Size / 4);
    ASSERT_GT(plain.Work.ItemChars, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCost &base = c.Html ? plainPage : plain;
        const TCost h = Parse(c.Text, c.Html);
        EXPECT_LE(h.Work.Looks, 5 * base.Work.Looks);
        EXPECT_LE(h.Memory(), 5 * base.Memory());
        EXPECT_LE(h.Work.PeakContexts, 1024);
    }
}

TEST(JsHostileInput, TenMegabytesOnOneLine)
{
    constexpr qsizetype Size = 10 << 20;
    const QString piece = QString::fromLatin1(PlainPiece);
    const TCost plain = Parse(Fill({}, piece, {}, Size), false);
    const TCost line = Parse(Fill({}, QString(piece).remove(u'\n'), {}, Size), false);
    const TCost chain = Parse(Fill(QStringLiteral("a"), QStringLiteral(".b"), QStringLiteral("();"), Size), false);
    const TCost calls = Parse(Fill({}, QStringLiteral("a("), {}, Size), false);
    for (const TCost *h : {&line, &chain, &calls}) {
        EXPECT_LE(h->Work.Looks, 5 * plain.Work.Looks);
        EXPECT_LE(h->Memory(), 5 * plain.Memory());
    }
}
