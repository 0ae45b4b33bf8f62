// edit-lines: 10,000 single-line inserts and deletes at random places within a
// drifting window of a few hundred lines, in a 1,000,000-line text. Ours edits
// the line store; the peer does the same edits on a QStringList. Both build the
// same text with the same seed; the edit phase is timed inside as well and
// printed as "edit-phase=SECONDS".
#include "benchcase.h"

#include "easystrings.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <random>

namespace {

constexpr int kLines = 1000000;
constexpr int kEdits = 10000;
constexpr int kWindow = 300;

QStringList MakeLines()
{
    static const char *const words[] = {"function", "return", "value", "width", "height", "color",
                                        "const", "let", "className", "x", "<div>", "</div>"};
    std::mt19937 rnd(42);
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        QString line;
        const int n = 1 + int(rnd() % 8);
        for (int w = 0; w < n; ++w) {
            if (w)
                line += u' ';
            line += QLatin1String(words[rnd() % 12]);
        }
        lines.append(line);
    }
    return lines;
}

// Calls insert(at, text) / remove(at) in the same order for both sides.
template <typename Insert, typename Remove, typename Size>
void RunEdits(Insert insert, Remove remove, Size size)
{
    std::mt19937 rnd(7);
    int centre = kLines / 2;
    for (int k = 0; k < kEdits; ++k) {
        centre += int(rnd() % 5) - 2;  // the window drifts
        const int n = size();
        const int at = std::clamp(centre + int(rnd() % kWindow) - kWindow / 2, 0, n - 1);
        if (rnd() % 2)
            insert(at, QStringLiteral("inserted line %1").arg(k));
        else
            remove(at);
    }
}

int Report(double seconds, int count, qint64 check)
{
    std::printf("lines=%d check=%lld edit-phase=%.6f\n", count, check, seconds);
    return 0;
}

int EditLinesOurs(const QStringList &)
{
    TEasyStrings store;
    store.Assign(MakeLines());
    QElapsedTimer timer;
    timer.start();
    RunEdits([&](int at, const QString &s) { store.Insert(at, s); }, [&](int at) { store.Delete(at); },
             [&] { return store.Count(); });
    const double seconds = timer.nsecsElapsed() / 1e9;
    qint64 check = 0;
    for (int i = kLines / 2 - kWindow; i < kLines / 2 + kWindow; ++i)
        check += store.GetStr(i).size();
    return Report(seconds, store.Count(), check);
}

int EditLinesPeer(const QStringList &)
{
    QStringList lines = MakeLines();
    QElapsedTimer timer;
    timer.start();
    RunEdits([&](int at, const QString &s) { lines.insert(at, s); }, [&](int at) { lines.removeAt(at); },
             [&] { return int(lines.size()); });
    const double seconds = timer.nsecsElapsed() / 1e9;
    qint64 check = 0;
    for (int i = kLines / 2 - kWindow; i < kLines / 2 + kWindow; ++i)
        check += lines[i].size();
    return Report(seconds, int(lines.size()), check);
}

} // namespace

VELLUMO_BENCH("edit-lines", EditLinesOurs);
VELLUMO_BENCH("edit-lines-peer", EditLinesPeer);
