// Our side of the inspector-css benchmark: the Inspector panel (shown,
// offscreen) refilled at each caret of a carets file ("line column" per
// line, 0-based) of a style sheet: the rule at the caret found and parsed,
// its values spread over the rows and the grid's model updated. Each refill
// is timed; prints the median and the 95th percentile in milliseconds.
//   vellumo_bench_inspector SHEET CARETS
#include "paninspector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vellumo_bench_inspector SHEET CARETS\n");
        return 2;
    }
    QFile sheet(QString::fromLocal8Bit(argv[1])), carets(QString::fromLocal8Bit(argv[2]));
    if (!sheet.open(QIODevice::ReadOnly) || !carets.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(sheet.readAll());
    // Line starts, so a caret becomes an offset.
    std::vector<int> starts{0};
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n')
            starts.push_back(i + 1);
    std::vector<int> offsets;
    for (const QByteArray &line : carets.readAll().split('\n')) {
        const QList<QByteArray> p = line.trimmed().split(' ');
        if (p.size() == 2)
            offsets.push_back(starts[p[0].toInt()] + p[1].toInt());
    }
    TpnInspector panel;
    panel.resize(320, 700);
    panel.show();
    QCoreApplication::processEvents();
    // The rows are built once, at the first rule; every caret after that refills them.
    panel.TryLoadCSS(text, offsets.front(), false);
    QCoreApplication::processEvents();
    std::vector<double> times;
    int filled = 0;
    for (int offset : offsets) {
        QElapsedTimer t;
        t.start();
        panel.TryLoadCSS(text, offset, false);
        times.push_back(t.nsecsElapsed() / 1e6);
        for (const TInspectorRow &row : panel.Core().Rows())
            filled += row.Value.isEmpty() ? 0 : 1;
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    const double median = times[(times.size() - 1) / 2];
    const double p95 = times[std::min<size_t>(times.size() - 1, size_t(std::ceil(times.size() * 0.95)) - 1)];
    std::printf("rows=%d median_ms=%.3f p95_ms=%.3f seconds=%.6f\n", filled, median, p95, median / 1000);
    return 0;
}
