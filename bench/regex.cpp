// Our side of the regex benchmark: read a text file, decode it and count the
// matches of a pattern through the find engine.
#include "benchcase.h"
#include "searchutils.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Runs Job(k) for k in [0, Count) on as many threads.
template <typename Job>
void RunParallel(qsizetype count, Job job)
{
    std::vector<std::thread> workers;
    for (qsizetype k = 0; k < count; ++k)
        workers.emplace_back([&job, k] { job(k); });
    for (auto &w : workers)
        w.join();
}

// UTF-8 decoding over slices of the file on several threads, the slices cut
// where a character starts. Valid text is decoded straight into its place
// in the result; text with invalid sequences goes through
// QString::fromUtf8 slice by slice and is joined.
QString DecodeUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype pieces = n < (qsizetype(4) << 20) ? 1 : std::min<qsizetype>(cores, 16);
    if (pieces == 1)
        return QString::fromUtf8(bytes);
    std::vector<qsizetype> cuts{0};
    for (qsizetype k = 1; k < pieces; ++k) {
        qsizetype p = std::max(cuts.back(), n * k / pieces);
        while (p < n && (static_cast<unsigned char>(bytes[p]) & 0xC0) == 0x80)
            ++p;
        cuts.push_back(p);
    }
    cuts.push_back(n);
    auto slice = [&](qsizetype k) { return bytes.sliced(cuts[size_t(k)], cuts[size_t(k) + 1] - cuts[size_t(k)]); };

    // Code units each slice gives when it is valid UTF-8.
    std::vector<qsizetype> units(static_cast<size_t>(pieces) + 1, 0);
    RunParallel(pieces, [&](qsizetype k) {
        const QByteArrayView part = slice(k);
        const auto *b = reinterpret_cast<const unsigned char *>(part.data());
        qsizetype count = 0;
        for (qsizetype i = 0; i < part.size(); ++i)
            count += ((b[i] & 0xC0) != 0x80) + (b[i] >= 0xF0);
        units[size_t(k) + 1] = count;
    });
    for (qsizetype k = 1; k <= pieces; ++k)
        units[size_t(k)] += units[size_t(k) - 1];

    QString text(units.back(), Qt::Uninitialized);
    QChar *out = text.data();
    std::vector<char> fits(static_cast<size_t>(pieces), 0);
    RunParallel(pieces, [&](qsizetype k) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QChar *end = decoder.appendToBuffer(out + units[size_t(k)], slice(k));
        fits[size_t(k)] = end == out + units[size_t(k) + 1] && !decoder.hasError();
    });
    if (std::all_of(fits.begin(), fits.end(), [](char f) { return f != 0; }))
        return text;

    text = QString();
    std::vector<QString> parts(static_cast<size_t>(pieces));
    RunParallel(pieces, [&](qsizetype k) { parts[size_t(k)] = QString::fromUtf8(slice(k)); });
    QString joined;
    for (const QString &part : parts)
        joined += part;
    return joined;
}

int RegexBench(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench regex FILE PATTERN\n");
        return 2;
    }
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "regex: cannot open %s\n", qPrintable(args[0]));
        return 1;
    }
    // Plain UTF-8 decoding for now; this switches to the shared text-file
    // reader (with encoding detection) once it is in the tree.
    const qsizetype size = file.size();
    QString text;
    if (const uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        text = DecodeUtf8(QByteArrayView(mapped, size));
        file.unmap(const_cast<uchar *>(mapped));
    } else {
        text = DecodeUtf8(file.readAll());
    }
    file.close();

    TIntegerArray results;
    bool failed = false;
    FindAllRegex(0, 0, 0, results, failed, 0, false, false, false, args[1], text);
    if (failed) {
        std::fprintf(stderr, "regex: bad pattern %s\n", qPrintable(args[1]));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(results.size() / 4));
    return 0;
}

} // namespace

VELLUMO_BENCH("regex", RegexBench);
