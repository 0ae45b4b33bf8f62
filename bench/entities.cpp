// entities: Special Chars to Entities and back over a text, with the
// program's entity table. Prints the lengths of both results.
#include "benchcase.h"

#include "charentities.h"

#include <QFile>

#include <cstdio>

namespace {

int Entities(const QStringList &Args)
{
    if (Args.isEmpty())
        return 2;
    QFile file(Args.first());
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    const QString entities = ReplaceCharEntities(text, false);
    const QString back = ReplaceCharEntities(entities, true);
    std::printf("chars=%lld entities=%lld back=%lld same=%d\n", qlonglong(text.size()), qlonglong(entities.size()),
                qlonglong(back.size()), back == text ? 1 : 0);
    return back.size() > 0 ? 0 : 1;
}

} // namespace

VELLUMO_BENCH("entities", Entities);
