// Highlighting a whole file: every line tokenised with the syntax definition
// of its language, carrying the parser state from line to line. Prints a
// checksum of the token runs.
//   vellumo_bench highlight-html|highlight-js|highlight-css|highlight-php|highlight-minified PARSERS-DIR FILE
#include "benchcase.h"

#include "../editor/tests/syntaxrun.h"

#include <QFile>

#include <cstdio>

namespace {

int HighlightFile(const QString &ParserName, const QStringList &Args)
{
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench highlight-... PARSERS-DIR FILE\n");
        return 2;
    }
    syntaxrun::Highlighter h(ParserName, Args[0]);
    if (!h.Ok()) {
        std::fprintf(stderr, "no rules in %s/%s.dat\n", qPrintable(Args[0]), qPrintable(ParserName));
        return 1;
    }
    // Loading: all bytes, decoded as UTF-8. The shared text-file reader
    // (encoding detection) takes this place once it exists.
    QFile f(Args[1]);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(Args[1]));
        return 1;
    }
    const QString text = QString::fromUtf8(f.readAll());

    // Lines at CR LF, LF or a lone CR, tokenised in order. The text source
    // does this work (and keeps the tokens per line) once it exists.
    quint64 sum = 1469598103934665603ULL;
    quint64 runs = 0;
    h.Start();
    auto add = [&](int token, int from, int len) {
        sum = (sum ^ quint64(uint32_t(token) * 2654435761U ^ uint32_t(from) ^ (quint64(len) << 32))) * 1099511628211ULL;
        ++runs;
    };
    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype lf = all.indexOf(u'\n', start);
        if (lf < 0)
            lf = n;
        qsizetype end = all.sliced(start, lf - start).indexOf(u'\r');
        end = end < 0 ? lf : start + end;
        h.NextLine(text.mid(start, end - start), add);
        if (end < lf && end + 1 == lf) // CR LF
            start = lf + 1;
        else if (end < lf) // a lone CR
            start = end + 1;
        else
            start = lf + 1;
    }
    std::printf("lines %d runs %llu checksum %016llx\n", h.Line, static_cast<unsigned long long>(runs),
                static_cast<unsigned long long>(sum));
    return 0;
}

int HighlightHtml(const QStringList &Args) { return HighlightFile(QStringLiteral("HTMLParser"), Args); }
int HighlightJs(const QStringList &Args) { return HighlightFile(QStringLiteral("JSParser"), Args); }
int HighlightCss(const QStringList &Args) { return HighlightFile(QStringLiteral("CSSParser"), Args); }
int HighlightPhp(const QStringList &Args) { return HighlightFile(QStringLiteral("PHPParser"), Args); }
int HighlightMinified(const QStringList &Args) { return HighlightFile(QStringLiteral("JSParser"), Args); }

} // namespace

VELLUMO_BENCH("highlight-html", HighlightHtml);
VELLUMO_BENCH("highlight-js", HighlightJs);
VELLUMO_BENCH("highlight-css", HighlightCss);
VELLUMO_BENCH("highlight-php", HighlightPhp);
VELLUMO_BENCH("highlight-minified", HighlightMinified);
