#include "codetext.h"

#include "easystrings.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>

namespace {

struct TCodeTextEntry
{
    const TEasyStrings *Source = nullptr;
    quint64 Stamp = 0;
    QString Text;
};

// A few recent texts: the active document and the ones a request looks at
// beside it. Stamps are unique across stores, so a store made again at the
// same address never hits an old entry.
struct TCodeTextCache
{
    QMutex Mutex;
    std::array<TCodeTextEntry, 4> Entries;
    size_t Next = 0;
};

TCodeTextCache &Cache()
{
    static TCodeTextCache cache;
    return cache;
}

QString JoinWithCrLf(const TEasyStrings &Source)
{
    const int n = Source.Count();
    qsizetype total = 0;
    QString holder;
    for (int i = 0; i < n; ++i)
        total += Source.GetStr(i).size() + 2;
    QString r;
    r.reserve(total);
    for (int i = 0; i < n; ++i) {
        r += Source.GetStr(i);
        r += QLatin1String("\r\n");
    }
    return r;
}

} // namespace

QString CodeText(const TEasyStrings &Source)
{
    TCodeTextCache &cache = Cache();
    const quint64 stamp = Source.ChangeStamp();
    {
        QMutexLocker lock(&cache.Mutex);
        for (const TCodeTextEntry &e : cache.Entries) {
            if (e.Source == &Source && e.Stamp == stamp)
                return e.Text;
        }
    }
    QString text = JoinWithCrLf(Source);
    QMutexLocker lock(&cache.Mutex);
    for (TCodeTextEntry &e : cache.Entries) {
        if (e.Source == &Source) {
            e.Stamp = stamp;
            e.Text = text;
            return text;
        }
    }
    TCodeTextEntry &slot = cache.Entries[cache.Next];
    cache.Next = (cache.Next + 1) % cache.Entries.size();
    slot.Source = &Source;
    slot.Stamp = stamp;
    slot.Text = text;
    return text;
}

QString CodeText(const TEditorAccess &Editor)
{
    const TEasyStrings *source = Editor.TextSource();
    return source ? CodeText(*source) : QString();
}
