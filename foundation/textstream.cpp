#include "textstream.h"

#include "largebuffer.h"
#include "textfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// The length of the sequence a UTF-8 lead byte starts; 0 for a byte that
// cannot start one.
int SequenceLength(uchar lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

constexpr size_t kWarmSlice = size_t(2) * 1024 * 1024;
constexpr size_t kWarmAhead = size_t(64) * 1024 * 1024;
constexpr qsizetype kWarmMinimum = qsizetype(8) * 1024 * 1024;

} // namespace

// Fresh memory costs a page fault (and the kernel's zeroing) on its first
// write. A few helper threads fault the text's pages in ahead of the decoding,
// without changing their contents, up to a horizon a little past the
// decoding so that a length announced too large costs nothing.
struct TTextStreamDecoder::TWarmer
{
    char *Begin = nullptr;
    size_t Bytes = 0;
    std::atomic<size_t> Next{0};
    std::atomic<size_t> Horizon{0};
    std::atomic_bool Stop{false};
    std::vector<std::thread> Threads;

    TWarmer(char *data, size_t bytes)
    {
        const size_t page = 4096;
        const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~std::uintptr_t(page - 1);
        const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t(page - 1);
        if (to <= from)
            return;
        Begin = reinterpret_cast<char *>(from);
        Bytes = to - from;
        Horizon = kWarmAhead;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min(3u, cores > 1 ? cores - 1 : 0u);
        for (unsigned k = 0; k < workers; ++k)
            Threads.emplace_back([this] { Run(); });
    }
    ~TWarmer()
    {
        Stop = true;
        for (std::thread &t : Threads)
            t.join();
    }
    void Run()
    {
        while (!Stop) {
            const size_t at = Next.fetch_add(kWarmSlice);
            if (at >= Bytes)
                return;
            while (at >= Horizon.load() && !Stop)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (Stop)
                return;
            if (::madvise(Begin + at, std::min(kWarmSlice, Bytes - at), MADV_POPULATE_WRITE) != 0 &&
                errno == EINVAL) {
                Stop = true; // an older kernel: the decoding faults its pages itself
                return;
            }
        }
    }
    void Advance(size_t decodedBytes) { Horizon = decodedBytes + kWarmAhead; }
};

TTextStreamDecoder::~TTextStreamDecoder() { StopWarming(); }

void TTextStreamDecoder::StopWarming()
{
    delete FWarmer;
    FWarmer = nullptr;
}

void TTextStreamDecoder::Reserve(qsizetype bytes)
{
    if (bytes <= 0 || !FUtf8 || FUnits > 0 || FCarryLen > 0 || bytes <= FText.size())
        return;
    StopWarming();
    FText = AllocateText(bytes);
    if (bytes >= kWarmMinimum)
        FWarmer = new TWarmer(reinterpret_cast<char *>(FText.data()), size_t(bytes) * 2);
}

void TTextStreamDecoder::EnsureRoom(qsizetype units)
{
    if (FText.size() - FUnits >= units)
        return;
    const qsizetype size = std::max({FUnits + units, FText.size() * 2, qsizetype(64 * 1024)});
    StopWarming();
    QString bigger = AllocateText(size);
    if (FUnits > 0)
        std::memcpy(bigger.data(), FText.constData(), size_t(FUnits) * sizeof(char16_t));
    FText.swap(bigger);
}

bool TTextStreamDecoder::DecodeInto(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    EnsureRoom(bytes.size());
    bool nonAscii = false;
    bool hasNul = false;
    const qsizetype units =
        DecodeWellFormedUtf8To(bytes, reinterpret_cast<char16_t *>(FText.data()) + FUnits, &nonAscii, &hasNul);
    if (units < 0)
        return false;
    FUnits += units;
    FNonAscii |= nonAscii;
    FHasNul |= hasNul;
    if (FWarmer)
        FWarmer->Advance(size_t(FUnits) * sizeof(char16_t));
    return true;
}

void TTextStreamDecoder::SwitchToBytes(QByteArrayView pending)
{
    StopWarming();
    // Well-formed UTF-8 decoded and encoded again gives the same bytes.
    FBytes = QStringView(FText).first(FUnits).toUtf8();
    FBytes.append(pending);
    FText = QString();
    FUnits = 0;
    FCarryLen = 0;
    FUtf8 = false;
}

void TTextStreamDecoder::Feed(QByteArrayView bytes)
{
    FReceived += bytes.size();
    if (!FUtf8) {
        FBytes.append(bytes);
        return;
    }
    if (FCarryLen > 0) {
        // Complete the sequence the last piece cut.
        const int length = SequenceLength(uchar(FCarry[0]));
        const int take = int(std::min<qsizetype>(length - FCarryLen, bytes.size()));
        if (take > 0)
            std::memcpy(FCarry + FCarryLen, bytes.data(), size_t(take));
        FCarryLen += take;
        bytes = bytes.sliced(take);
        if (FCarryLen < length)
            return;
        if (!DecodeInto(QByteArrayView(FCarry, length))) {
            SwitchToBytes(QByteArrayView(FCarry, length));
            FBytes.append(bytes);
            return;
        }
        FCarryLen = 0;
    }
    // A sequence cut by the end of this piece waits for the next one.
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype cut = n;
    qsizetype lead = n - 1;
    while (lead >= 0 && n - lead <= 3 && (p[lead] & 0xC0) == 0x80)
        --lead;
    if (lead >= 0) {
        const int length = SequenceLength(p[lead]);
        if (length > 0 && n - lead < length)
            cut = lead;
    }
    if (!DecodeInto(bytes.first(cut))) {
        SwitchToBytes(bytes);
        return;
    }
    FCarryLen = int(n - cut);
    if (FCarryLen > 0)
        std::memcpy(FCarry, p + cut, size_t(FCarryLen));
}

QString TTextStreamDecoder::Finish(const TEncoding *&encoding, bool &detected, int defaultCodePage, bool scanHtmlMeta)
{
    StopWarming();
    if (FUtf8 && FCarryLen > 0)
        SwitchToBytes(QByteArrayView(FCarry, FCarryLen)); // the body ends inside a sequence
    const qsizetype received = FReceived;
    const bool utf8 = FUtf8;
    const bool nonAscii = FNonAscii;
    const bool hasNul = FHasNul;
    QString text = std::move(FText);
    text.truncate(FUnits);
    QByteArray bytes = std::move(FBytes);
    FText = QString();
    FBytes = QByteArray();
    FUnits = 0;
    FCarryLen = 0;
    FUtf8 = true;
    FNonAscii = false;
    FHasNul = false;
    FReceived = 0;

    if (!utf8)
        return DecodeBytesToText(bytes, encoding, detected, defaultCodePage, scanHtmlMeta);
    if (!text.isEmpty() && text.front() == QChar(0xFEFF)) {
        encoding = MyUtf8Encoding;
        detected = true;
        text.remove(0, 1);
        return text;
    }
    if (nonAscii) {
        encoding = NoBOMUtf8Encoding;
        detected = true;
        return text;
    }
    if (!hasNul && defaultCodePage == 0 && !(scanHtmlMeta && received < 32000)) {
        encoding = TEncoding::ANSI(); // pure ASCII reads the same in ANSI
        detected = false;
        return text;
    }
    // ASCII that the detection must look at as bytes.
    return DecodeBytesToText(text.toLatin1(), encoding, detected, defaultCodePage, scanHtmlMeta);
}
