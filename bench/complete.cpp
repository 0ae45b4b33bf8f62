// Our side of the complete-html and complete-css benchmarks: a completion
// request at each caret of a carets file ("line column" per line, 0-based)
// in a page or a style sheet, each timed; prints the median and the 95th
// percentile in milliseconds. The token styles a syntax parser would give
// are assigned once beforehand by a small scanner (comments, strings,
// selectors, property names and values), as the editor keeps them.
#include "benchcase.h"
#include "completiontiming.h"
#include "codetext.h"
#include "completionengine.h"
#include "easystrings.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Completion host over a page or style sheet held in FStrings. Token styles are computed once by
// Scan in the constructor. The timing loop moves the caret by writing FSelStart before each
// request.
class BenchHost : public TCompletionHost
{
public:
    BenchHost(const QString &Text, bool Css) : FCss(Css)
    {
        FStrings.SetText(Text);
        Scan();
    }
    const TEasyStrings *TextSource() const override { return &FStrings; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return 0; }
    // Positions are 1-based, so position 1 reads FStyles[0]. A position of 0, or one past the
    // scanned text, answers "tnone".
    QString TokenStyleNameAt(int Position) const override
    {
        if (Position < 1 || Position > int(FStyles.size()))
            return QStringLiteral("tnone");
        return FNames[FStyles[Position - 1]];
    }
    // Both kinds come from FCss alone: 3 for a style sheet, 1 for a page.
    int CodeKind() const override { return FCss ? 3 : 1; }
    int DocumentType() const override { return FCss ? 3 : 1; }
    QString DoctypeName() const override { return QStringLiteral("HTML 5"); }
    QString FileName() const override { return QString(); }

    int FSelStart = 0;
    TEasyStrings FStrings;

private:
    // Each value is an index into FNames, so the order here must match the order of FNames.
    enum Style : uint8_t { None, White, Comment, Symbol, CssComment, CssString, CssBracket, CssSymbol, CssSelector,
                           CssProperty, CssValue };
    // One pass over the flat text, giving each character a style. In page mode only whitespace and
    // "<!-- ... -->" comments are told apart, and every other character is Symbol. In style sheet
    // mode, depth counts open braces and value says whether a colon has been seen since the last
    // brace or semicolon.
    void Scan()
    {
        const QString t = CodeText(FStrings);
        FStyles.assign(t.size(), None);
        int depth = 0;
        bool value = false;
        for (int i = 0; i < t.size();) {
            const QChar c = t.at(i);
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                FStyles[i++] = White;
                continue;
            }
            if (!FCss) {
                if (t.mid(i, 4) == QLatin1String("<!--")) {
                    int e = t.indexOf(QLatin1String("-->"), i);
                    // An unterminated comment takes the rest of the text, so the loop still ends
                    // at t.size().
                    e = e < 0 ? int(t.size()) : e + 3;
                    std::fill(FStyles.begin() + i, FStyles.begin() + e, Comment);
                    i = e;
                    continue;
                }
                FStyles[i++] = Symbol;
                continue;
            }
            if (c == u'/' && i + 1 < t.size() && t.at(i + 1) == u'*') {
                int e = t.indexOf(QLatin1String("*/"), i + 2);
                e = e < 0 ? int(t.size()) : e + 2;
                std::fill(FStyles.begin() + i, FStyles.begin() + e, CssComment);
                i = e;
                continue;
            }
            // A string runs to the next quote of the same kind, or to the end of the text.
            if (c == u'"' || c == u'\'') {
                int e = t.indexOf(c, i + 1);
                e = e < 0 ? int(t.size()) : e + 1;
                std::fill(FStyles.begin() + i, FStyles.begin() + e, CssString);
                i = e;
                continue;
            }
            Style s;
            if (c == u'{' || c == u'}') {
                // Depth never drops below zero, so a stray "}" at top level leaves selectors as
                // selectors.
                depth = c == u'{' ? depth + 1 : std::max(0, depth - 1);
                value = false;
                s = CssBracket;
            } else if (c == u';') {
                value = false;
                s = CssSymbol;
            } else if (c == u':' && depth > 0 && !value) {
                value = true;
                s = CssSymbol;
            } else {
                // Worked case "p{color:red}": p is a selector, { is a bracket, color is a
                // property, : is a symbol, red is a value and } is a bracket.
                s = depth == 0 ? CssSelector : value ? CssValue : CssProperty;
            }
            FStyles[i++] = s;
        }
    }

    bool FCss;
    std::vector<uint8_t> FStyles;
    // Style names in Style enum order; TokenStyleNameAt indexes this array with a stored style.
    const QString FNames[11] = {QStringLiteral("tnone"),       QStringLiteral("twhitespace"),
                                QStringLiteral("tcomment"),    QStringLiteral("tsymbol"),
                                QStringLiteral("tcsscomment"), QStringLiteral("tcssstring"),
                                QStringLiteral("tcssbracket"), QStringLiteral("tcsssymbol"),
                                QStringLiteral("tcssselector"), QStringLiteral("tcssproperty"),
                                QStringLiteral("tcssvalue")};
};

// Takes exactly FILE and CARETS. An empty file is reported the same way as an unreadable one.
int CompleteBench(const QStringList &Args, bool Css)
{
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench complete-%s FILE CARETS\n", Css ? "css" : "html");
        return 2;
    }
    const QString text = TryReadTextFile(Args[0]);
    QFile caretsFile(Args[1]);
    if (text.isEmpty() || !caretsFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the inputs\n");
        return 2;
    }
    BenchHost host(text, Css);
    // Flat offsets of the line starts: each line break counts two.
    std::vector<int> lineStart{0};
    // Worked case with lines "ab" and "c": the starts are 0, 4 and 7, so caret "1 0" gives the
    // offset 4.
    for (int i = 0; i < host.FStrings.Count(); ++i)
        lineStart.push_back(lineStart.back() + int(host.FStrings.Get(i).size()) + 2);
    // Requests are keyed with '!' and marked as forced by the user, for both pages and style
    // sheets.
    return TimeCompletionsAtCarets(host, lineStart, caretsFile, u'!', true);
}

// The two registered names share one body and differ only in the Css flag.
int CompleteHtml(const QStringList &Args) { return CompleteBench(Args, false); }
int CompleteCss(const QStringList &Args) { return CompleteBench(Args, true); }

} // namespace

VELLUMO_BENCH("complete-html", CompleteHtml);
VELLUMO_BENCH("complete-css", CompleteCss);
