#pragma once
// The timing loop of the completion benchmarks: one completion request at
// every caret of a carets file (lines "LINE COLUMN", both 0-based), timed
// inside the process; prints the rows listed, the median and the 95th
// percentile.
#include "completionengine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Host: a completion host with the caret offset FSelStart. LineStart: flat
// offsets of the line starts (a line break counts two).
template <typename Host>
int TimeCompletionsAtCarets(Host &H, const std::vector<int> &LineStart, QFile &Carets, char16_t Key, bool Forced)
{
    std::vector<double> times;
    qint64 rows = 0;
    for (const QByteArray &line : Carets.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 2)
            continue;
        const int l = parts[0].toInt(), col = parts[1].toInt();
        if (l < 0 || l >= int(LineStart.size()))
            continue;
        H.FSelStart = LineStart[l] + col;
        CompletionEngine engine(H);
        engine.UserForcedAC = Forced;
        QStringList list;
        bool images = false;
        QElapsedTimer timer;
        timer.start();
        engine.RequestCompletion(list, Key, images);
        times.push_back(timer.nsecsElapsed() / 1e6);
        rows += list.size();
    }
    if (times.empty())
        return 2;
    std::sort(times.begin(), times.end());
    const double median = times[(times.size() - 1) / 2];
    const double p95 = times[std::min(times.size() - 1, size_t(std::ceil(times.size() * 0.95)) - 1)];
    std::printf("rows=%lld median_ms=%.3f p95_ms=%.3f seconds=%.6f\n", static_cast<long long>(rows), median, p95,
                median / 1000);
    return 0;
}
