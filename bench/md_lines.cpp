// Our side of the "md-lines" benchmark: a Markdown file converted as the
// preview converts it (with the blocks' source lines), printing the count of
// numbered blocks.
#include "benchcase.h"
#include "markdown.h"

#include <QFile>

#include <cstdio>

namespace {

int MdLines(const QStringList &Args)
{
    QFile f(Args.value(0));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString html = TCommonMarkProcessorLineNumbers().process(QString::fromUtf8(f.readAll()));
    std::printf("%lld\n", static_cast<long long>(html.count(QLatin1String(" data-source-line="))));
    return 0;
}

} // namespace

VELLUMO_BENCH("md-lines", MdLines);
