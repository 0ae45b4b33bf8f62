// Highlighting a whole file as the editor does: the file read with encoding
// detection, its lines put in a text source, and every line tokenised with the
// syntax definition of its language through the source's highlighting, which
// carries the parse context from line to line. Prints a checksum of the token
// runs the lines end up with.
//   vellumo_bench highlight-html|highlight-js|highlight-css|highlight-php|highlight-minified PARSERS-DIR FILE
#include "benchcase.h"

#include "../editor/tests/syntaxrun.h"
#include "easysource.h"
#include "textfile.h"

#include <cstdio>
#include <exception>

namespace {

int HighlightFile(const QString &ParserName, const QStringList &Args)
{
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench highlight-... PARSERS-DIR FILE\n");
        return 2;
    }
    // The parser and the document are left to the end of the process, as
    // when the editor quits: closing them is no part of highlighting.
    TEasyParser &parser = *new TEasyParser;
    parser.SetRules(syntaxrun::ReadDefinition(Args[0] + u'/' + ParserName + QStringLiteral(".dat")));
    parser.SetJsxLookaheadFunction(MakeJsxLookaheadFunction(syntaxrun::CheckJsxTag));
    if (parser.Tokens().isEmpty() || parser.ParserStateCount() == 0) {
        std::fprintf(stderr, "no rules in %s/%s.dat\n", qPrintable(Args[0]), qPrintable(ParserName));
        return 1;
    }
    QString text;
    try {
        const TEncoding *encoding = nullptr;
        bool detected = false;
        text = ReadTextFileEx(Args[1], encoding, detected, true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(Args[1]), e.what());
        return 1;
    }

    TEasyEditSource &source = *new TEasyEditSource;
    source.SetParser(&parser);
    source.Strings().SetText(text);
    text.clear();
    source.ParseToLine(EasyMaxInt);

    // Runs of equal token codes, line by line.
    quint64 sum = 1469598103934665603ULL;
    quint64 runs = 0;
    const TEasyStrings &lines = source.Strings();
    for (int i = 0; i < lines.Count(); ++i) {
        const TEasyStringItem &it = lines.Item(i);
        const int len = std::min(it.FText.TextLength(), it.FText.DataLength());
        const uint16_t *data = it.FText.Data();
        int from = 0;
        for (int k = 1; k <= len; ++k) {
            if (k < len && data[k] == data[from])
                continue;
            sum = (sum ^ quint64(uint32_t(data[from]) * 2654435761U ^ uint32_t(from) ^ (quint64(k - from) << 32)))
                * 1099511628211ULL;
            ++runs;
            from = k;
        }
    }
    std::printf("lines %d runs %llu checksum %016llx\n", lines.Count(), static_cast<unsigned long long>(runs),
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
