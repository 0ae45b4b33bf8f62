// Our side of the "download" benchmark: fetch an address as the open-from-web
// commands do (request, receive, decode) and print the text's length.
#include "benchcase.h"
#include "download.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

int RunDownload(const QStringList &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vellumo_bench download URL\n");
        return 2;
    }
    TDownloadResult r;
    QElapsedTimer clock;
    clock.start();
    const QString text = DownloadUrlText(args.first(), 20000, nullptr, &r);
    if (qEnvironmentVariableIsSet("VELLUMO_BENCH_PHASES")) {
        const qint64 total = clock.elapsed();
        clock.restart();
        FetchUrl(args.first(), 20000);
        std::fprintf(stderr, "download: %lld ms in all, %lld ms to fetch\n", total, clock.elapsed());
    }
    if (!r.Ok) {
        std::fprintf(stderr, "download: %s\n", qPrintable(r.StatusText()));
        return 1;
    }
    std::printf("%lld characters\n", static_cast<long long>(text.size()));
    return 0;
}

} // namespace

VELLUMO_BENCH("download", RunDownload);
