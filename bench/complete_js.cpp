// Our side of the complete-js benchmark: the completion after "." at each
// caret of a carets file ("line column" per line, 0-based, just after the
// dot) in a 20,000-line script, each request timed; prints the median and
// the 95th percentile in milliseconds. The token styles a syntax parser
// would give (comments, strings, numbers, reserved words, identifiers) are
// assigned once beforehand, as the editor keeps them.
#include "benchcase.h"
#include "completiontiming.h"
#include "codetext.h"
#include "completionengine.h"
#include "easystrings.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Same host shape as the page and style sheet host, but with script token styles and a fixed
// script file name.
class ScriptHost : public TCompletionHost
{
public:
    explicit ScriptHost(const QString &Text)
    {
        FStrings.SetText(Text);
        Scan();
    }
    const TEasyStrings *TextSource() const override { return &FStrings; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return 0; }
    // Out-of-range positions, such as 0, fall back to the first name, "tnone".
    QString TokenStyleNameAt(int Position) const override
    {
        if (Position < 1 || Position > int(FStyles.size()))
            return FNames[0];
        return FNames[FStyles[Position - 1]];
    }
    // Code kind and document type are both fixed at 4 for every request.
    int CodeKind() const override { return 4; }
    int DocumentType() const override { return 4; }
    QString DoctypeName() const override { return QStringLiteral("HTML 5"); }
    QString FileName() const override { return QStringLiteral("/bench/script.js"); }

    int FSelStart = 0;
    TEasyStrings FStrings;

private:
    // Order must match FNames below, since stored values index it.
    enum Style : uint8_t { None, White, Comment, String, Number, ResWord, Ident, Symbol };
    // One pass over the flat text. Each run of characters gets one style, and the first matching
    // case wins, so a quote inside a "//" comment does not start a string.
    void Scan()
    {
        static const QSet<QString> reserved{QStringLiteral("var"),      QStringLiteral("function"),
                                            QStringLiteral("return"),   QStringLiteral("this"),
                                            QStringLiteral("new"),      QStringLiteral("if"),
                                            QStringLiteral("else"),     QStringLiteral("class"),
                                            QStringLiteral("const"),    QStringLiteral("let")};
        const QString t = CodeText(FStrings);
        FStyles.assign(t.size(), None);
        for (int i = 0; i < t.size();) {
            const QChar c = t.at(i);
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                // Only line-break characters are styled as whitespace. Spaces and tabs get None,
                // which reads as "tnone".
                FStyles[i++] = c == u'\r' || c == u'\n' ? White : None;
                continue;
            }
            if (c == u'/' && i + 1 < t.size() && t.at(i + 1) == u'/') {
                // A "//" comment stops before the next '\r', or at the end of the text. The break
                // itself then takes the whitespace branch.
                int e = int(t.indexOf(u'\r', i));
                e = e < 0 ? int(t.size()) : e;
                std::fill(FStyles.begin() + i, FStyles.begin() + e, Comment);
                i = e;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                // A string runs through the next quote of the same kind, or to the end of the text
                // when that is missing.
                int e = int(t.indexOf(c, i + 1));
                e = e < 0 ? int(t.size()) : e + 1;
                std::fill(FStyles.begin() + i, FStyles.begin() + e, String);
                i = e;
                continue;
            }
            // Digits are styled one at a time. In "1e5", only '1' is a Number, and "e5" is then
            // read as an identifier.
            if (c.isDigit()) {
                FStyles[i++] = Number;
                continue;
            }
            // A word is a run of letters, digits, '_' and '$'. Only an exact match in reserved
            // counts as a reserved word, so "return" is ResWord and "returned" is Ident.
            if (c.isLetter() || c == u'_' || c == u'$') {
                int e = i;
                while (e < t.size() && (t.at(e).isLetterOrNumber() || t.at(e) == u'_' || t.at(e) == u'$'))
                    ++e;
                const Style s = reserved.contains(t.mid(i, e - i)) ? ResWord : Ident;
                std::fill(FStyles.begin() + i, FStyles.begin() + e, s);
                i = e;
                continue;
            }
            // Every other character is a Symbol, including the "." that each caret follows.
            FStyles[i++] = Symbol;
        }
    }
    std::vector<uint8_t> FStyles;
    const QString FNames[8] = {QStringLiteral("tnone"),     QStringLiteral("twhitespace"),
                               QStringLiteral("tjscomment"), QStringLiteral("tjsstring"),
                               QStringLiteral("tjsinteger"), QStringLiteral("tjsresword"),
                               QStringLiteral("tjsident"),   QStringLiteral("tjssymbol")};
};

// Takes exactly the script file and the carets file. An empty script is reported as unreadable.
int CompleteJs(const QStringList &Args)
{
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench complete-js FILE CARETS\n");
        return 2;
    }
    const QString text = TryReadTextFile(Args[0]);
    QFile caretsFile(Args[1]);
    if (text.isEmpty() || !caretsFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the inputs\n");
        return 2;
    }
    ScriptHost host(text);
    // Flat line-start offsets, each line adding its length plus two for the break. For lines "x.y"
    // and "z", the starts are 0, 5 and 8.
    std::vector<int> lineStart{0};
    for (int i = 0; i < host.FStrings.Count(); ++i)
        lineStart.push_back(lineStart.back() + int(host.FStrings.GetStr(i).size()) + 2);
    // Requests are keyed with '.' and are not forced, unlike the page and style sheet runs.
    return TimeCompletionsAtCarets(host, lineStart, caretsFile, u'.', false);
}

} // namespace

// Registers the script run under "complete-js".
VELLUMO_BENCH("complete-js", CompleteJs);
