// Our side of the js-hostile benchmark: one hostile script of a given size
// (deep nesting, long member chains, unclosed calls and lists, one long
// line) generated and parsed as completion parses it, or, as "plain", an
// ordinary script of the same size. Prints the kind, the characters and the
// seconds of the parse alone.
#include "benchcase.h"
#include "jsparser.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Three lines of ordinary script mixing regex literals, templates, objects and a class; "plain"
// repeats them as they are and "one-line" repeats them with the line feeds removed.
const char *const PlainPiece =
    "var a=function(b,c){return b/c+/x/.test(\"'\")?{k:[1,2]}:`t${b}`};a.p.q=new Date();\n"
    "function draw(ctx, w) { var s = {'x': 1, y: 2}; if (w > 2) { ctx.fill(s.x, w); } return s; }\n"
    "class Shape { constructor(w) { this.w = w; } area() { return this.w * 2; } }\n";

// Starts from Head and appends whole copies of Piece while the text plus Tail is still shorter
// than Size, then adds Tail, so it can pass Size by less than one piece. For example, Head "a",
// Piece ".b", Tail "();" and Size 8 give "a.b.b();", which is exactly 8 characters. The reserve
// covers that overshoot.
QString Fill(const char *Head, const QString &Piece, const char *Tail, qsizetype Size)
{
    QString r = QString::fromLatin1(Head);
    const QString tail = QString::fromLatin1(Tail);
    r.reserve(Size + Piece.size() + tail.size());
    while (r.size() + tail.size() < Size)
        r += Piece;
    return r + tail;
}

struct TKind
{
    const char *Name;
    const char *Head, *Piece, *Tail;
    bool Html;
};

// Each kind is a Head, one Piece repeated up to the size, and a Tail; Html is set only for the
// script-tags kind, which is parsed as markup.
const TKind Kinds[] = {
    {"unclosed-braces", "", "{", "", false},
    {"nested-functions", "", "function f(a){", "", false},
    {"nested-objects", "", "a={b:", "", false},
    {"nested-classes", "", "class C{m(x){", "", false},
    {"unclosed-parens", "", "(", "", false},
    {"unclosed-calls", "", "a(", "", false},
    {"unclosed-arguments", "", "f(a, b.c, ", "", false},
    {"unclosed-methods", "class A{", "a(;", "", false},
    {"unclosed-parameters", "", "function f(", "", false},
    {"member-chain-call", "a", ".b", "();", false},
    {"member-chain-assignment", "a", ".b", " = 1;", false},
    {"member-chains-of-calls", "", "a.b(c.d(e.f(", "", false},
    {"long-identifier", "x = ", "a", ";", false},
    {"declaration-list", "var ", "a, ", "", false},
    {"nested-templates", "", "`${", "", false},
    {"unclosed-jsx", "", "(<a ", "", false},
    {"script-tags", "", "<script>a(</script>", "", true},
};

int JsHostileBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench js-hostile KIND|plain|plain-line|list [MEGABYTES]\n");
        return 2;
    }
    // The list prints every table kind plus "one-line"; "plain" is not in it.
    if (Args[0] == QLatin1String("list")) {
        for (const TKind &k : Kinds)
            std::printf("%s\n", k.Name);
        std::printf("one-line\n");
        return 0;
    }
    // The size counts characters rather than bytes: the default of 10 gives 10 << 20 = 10,485,760
    // characters.
    const qsizetype size = qsizetype(Args.size() > 1 ? Args[1].toInt() : 10) << 20;
    QString text;
    bool html = false;
    if (Args[0] == QLatin1String("plain")) {
        text = Fill("", QString::fromLatin1(PlainPiece), "", size);
    } else if (Args[0] == QLatin1String("one-line")) {
        text = Fill("", QString::fromLatin1(PlainPiece).remove(u'\n'), "", size);
    } else {
        for (const TKind &k : Kinds)
            if (Args[0] == QLatin1String(k.Name)) {
                text = Fill(k.Head, QString::fromLatin1(k.Piece), k.Tail, size);
                html = k.Html;
            }
    }
    // A name that matched neither plain, one-line nor any table kind leaves the text empty.
    if (text.isEmpty()) {
        std::fprintf(stderr, "js-hostile: unknown kind %s\n", qPrintable(Args[0]));
        return 2;
    }
    // The timer starts after the text is built, so only the parse itself is measured.
    QElapsedTimer timer;
    timer.start();
    TPArrJsItems items;
    int caret = 0;
    ParseJavaScriptItems(text, html, caret, true, {}, true, items);
    std::printf("kind=%s chars=%lld seconds=%.4f\n", qPrintable(Args[0]), (long long)text.size(),
                timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

VELLUMO_BENCH("js-hostile", JsHostileBench);
