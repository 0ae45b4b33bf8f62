// Our side of the "css-validate" benchmark: CSS Check of a whole style sheet
// with the shipped profile, printing the number of messages and the seconds
// of the check itself (the file read is not timed).
#include "benchcase.h"
#include "validcss.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

int CssValidate(const QStringList &Args)
{
    QFile f(Args.value(0));
    if (!f.open(QIODevice::ReadOnly) || Args.size() < 2)
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    QElapsedTimer t;
    t.start();
    TCSSVldtnRslts results;
    bool noCss = false;
    ValidateCss(text, QStringLiteral("CSS Actual"), false, results, Args[1], noCss);
    const double seconds = t.nsecsElapsed() / 1e9;
    qsizetype messages = 0;
    for (const TCSSVldtnRslt &r : results)
        messages += r.Messages.size();
    std::printf("%lld messages seconds=%.4f\n", static_cast<long long>(messages), seconds);
    return 0;
}

} // namespace

VELLUMO_BENCH("css-validate", CssValidate);
