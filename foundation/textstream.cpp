#include "textstream.h"

#include "largebuffer.h"
#include "textfile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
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

// The UTF-16 units of well-formed UTF-8 bytes: one per byte that does not
// continue a sequence, two for a four-byte sequence. (For other bytes the
// figure means nothing; their decoding fails anyway.)
qsizetype CountUtf16Units(const uchar *p, qsizetype n)
{
    qsizetype units = n;
    qsizetype i = 0;
#ifdef __SSE2__
    // Byte counters (each matching byte subtracts -1), summed every 255 rounds
    // before they could wrap.
    const __m128i top2 = _mm_set1_epi8(char(0xC0));
    const __m128i cont = _mm_set1_epi8(char(0x80));
    const __m128i lead4 = _mm_set1_epi8(char(0xF0));
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i follows = zero;
        __m128i four = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            follows = _mm_sub_epi8(follows, _mm_cmpeq_epi8(_mm_and_si128(v, top2), cont));
            four = _mm_sub_epi8(four, _mm_cmpeq_epi8(_mm_max_epu8(v, lead4), v));
        }
        const __m128i f = _mm_sad_epu8(follows, zero);
        const __m128i g = _mm_sad_epu8(four, zero);
        units -= _mm_cvtsi128_si32(f) + _mm_cvtsi128_si32(_mm_srli_si128(f, 8));
        units += _mm_cvtsi128_si32(g) + _mm_cvtsi128_si32(_mm_srli_si128(g, 8));
    }
#endif
    for (; i < n; ++i) {
        if ((p[i] & 0xC0) == 0x80)
            --units;
        else if (p[i] >= 0xF0)
            ++units;
    }
    return units;
}

// Where a piece of bytes may end without cutting a sequence: before a lead
// byte among the last three whose sequence is incomplete, else at the end.
qsizetype SequenceCut(const uchar *p, qsizetype n)
{
    qsizetype lead = n - 1;
    while (lead >= 0 && n - lead <= 3 && (p[lead] & 0xC0) == 0x80)
        --lead;
    if (lead >= 0) {
        const int length = SequenceLength(p[lead]);
        if (length > 0 && n - lead < length)
            return lead;
    }
    return n;
}

constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;
constexpr qsizetype kPiecesMinimum = qsizetype(8) * 1024 * 1024;

} // namespace

// The large-body path: pieces decoded by helper threads, each into its own
// scratch buffer and then copied to its place (the decoder's wide stores may
// run past a piece's last unit, into its neighbour's place).
struct TTextStreamDecoder::TPieces
{
    struct TPiece
    {
        qsizetype Offset = 0;
        qsizetype Units = 0;
        bool Ok = false;
        QByteArray Raw; // the bytes of a piece that is not well-formed
    };
    struct TJob
    {
        TPiece *Piece = nullptr;
        char *Buffer = nullptr;
        qsizetype Size = 0;
    };

    std::mutex M;
    std::condition_variable WorkCv;
    std::condition_variable DoneCv;
    std::deque<TPiece> Pieces; // appended only by the receiving thread
    std::deque<TJob> Queue;
    std::vector<std::unique_ptr<char[]>> Owned;
    std::vector<char *> Free;
    int Busy = 0;
    bool Quit = false;
    char16_t *Text = nullptr; // the text's buffer, under M
    std::atomic_bool Failed{false};
    std::atomic_bool NonAscii{false};
    std::atomic_bool HasNul{false};
    char *Staging = nullptr; // the piece being filled, with Fill bytes
    qsizetype Fill = 0;
    std::vector<std::thread> Threads;

    TPieces(unsigned workers, char16_t *text) : Text(text)
    {
        for (unsigned k = 0; k < 2 * workers + 2; ++k) {
            Owned.emplace_back(new char[size_t(kPieceBytes)]);
            Free.push_back(Owned.back().get());
        }
        for (unsigned k = 0; k < workers; ++k)
            Threads.emplace_back([this] { Work(); });
    }
    ~TPieces()
    {
        {
            std::lock_guard<std::mutex> lock(M);
            Quit = true;
            Queue.clear();
        }
        WorkCv.notify_all();
        for (std::thread &t : Threads)
            t.join();
    }
    char *TakeBuffer()
    {
        std::unique_lock<std::mutex> lock(M);
        DoneCv.wait(lock, [this] { return !Free.empty(); });
        char *buffer = Free.back();
        Free.pop_back();
        return buffer;
    }
    void Drain()
    {
        std::unique_lock<std::mutex> lock(M);
        DoneCv.wait(lock, [this] { return Queue.empty() && Busy == 0; });
    }
    void Post(const TJob &job)
    {
        {
            std::lock_guard<std::mutex> lock(M);
            Queue.push_back(job);
        }
        WorkCv.notify_one();
    }
    void Work()
    {
        const std::unique_ptr<char16_t[]> scratch(new char16_t[size_t(kPieceBytes)]);
        for (;;) {
            TJob job;
            char16_t *text = nullptr;
            {
                std::unique_lock<std::mutex> lock(M);
                WorkCv.wait(lock, [this] { return Quit || !Queue.empty(); });
                if (Quit)
                    return;
                job = Queue.front();
                Queue.pop_front();
                ++Busy;
                text = Text;
            }
            bool nonAscii = false;
            bool hasNul = false;
            const qsizetype units =
                DecodeWellFormedUtf8To(QByteArrayView(job.Buffer, job.Size), scratch.get(), &nonAscii, &hasNul);
            if (units >= 0 && units == job.Piece->Units) {
                std::memcpy(text + job.Piece->Offset, scratch.get(), size_t(units) * sizeof(char16_t));
                job.Piece->Ok = true;
                if (nonAscii)
                    NonAscii = true;
                if (hasNul)
                    HasNul = true;
            } else {
                job.Piece->Raw = QByteArray(job.Buffer, job.Size);
                Failed = true;
            }
            {
                std::lock_guard<std::mutex> lock(M);
                Free.push_back(job.Buffer);
                --Busy;
            }
            DoneCv.notify_all();
        }
    }
};

TTextStreamDecoder::~TTextStreamDecoder()
{
    delete FPieces;
}

void TTextStreamDecoder::Reserve(qsizetype bytes)
{
    if (bytes <= 0 || !FUtf8 || FUnits > 0 || FCarryLen > 0 || bytes <= FText.size())
        return;
    FText = AllocateText(bytes);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (bytes >= kPiecesMinimum && cores > 1 && !FPieces)
        FPieces = new TPieces(std::min(3u, cores - 1), reinterpret_cast<char16_t *>(FText.data()));
}

void TTextStreamDecoder::FeedPieces(QByteArrayView bytes)
{
    TPieces &p = *FPieces;
    while (!bytes.isEmpty()) {
        if (!p.Staging) {
            p.Staging = p.TakeBuffer();
            p.Fill = 0;
        }
        const qsizetype take = std::min(kPieceBytes - p.Fill, bytes.size());
        std::memcpy(p.Staging + p.Fill, bytes.data(), size_t(take));
        p.Fill += take;
        bytes = bytes.sliced(take);
        if (p.Fill == kPieceBytes)
            SendPiece(false);
    }
}

void TTextStreamDecoder::SendPiece(bool last)
{
    TPieces &p = *FPieces;
    const auto *data = reinterpret_cast<const uchar *>(p.Staging);
    const qsizetype cut = last ? p.Fill : SequenceCut(data, p.Fill);
    TPieces::TPiece &piece = p.Pieces.emplace_back();
    char *next = last ? nullptr : p.TakeBuffer();
    const qsizetype tail = p.Fill - cut;
    if (next && tail > 0)
        std::memcpy(next, p.Staging + cut, size_t(tail));
    if (p.Failed) {
        // The detection will look at the bytes anyway.
        piece.Raw = QByteArray(p.Staging, cut);
        std::lock_guard<std::mutex> lock(p.M);
        p.Free.push_back(p.Staging);
    } else {
        const qsizetype units = CountUtf16Units(data, cut);
        if (FText.size() - FUnits < units) {
            // The announced length was too small: the text moves, once the
            // pieces under way have landed.
            p.Drain();
            const qsizetype size = std::max(FUnits + units, FText.size() * 2);
            QString bigger = AllocateText(size);
            if (FUnits > 0)
                std::memcpy(bigger.data(), FText.constData(), size_t(FUnits) * sizeof(char16_t));
            FText.swap(bigger);
            std::lock_guard<std::mutex> lock(p.M);
            p.Text = reinterpret_cast<char16_t *>(FText.data());
        }
        piece.Offset = FUnits;
        piece.Units = units;
        FUnits += units;
        p.Post({&piece, p.Staging, cut});
    }
    p.Staging = next;
    p.Fill = next ? tail : 0;
}

void TTextStreamDecoder::EnsureRoom(qsizetype units)
{
    if (FText.size() - FUnits >= units)
        return;
    const qsizetype size = std::max({FUnits + units, FText.size() * 2, qsizetype(64 * 1024)});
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
    return true;
}

void TTextStreamDecoder::SwitchToBytes(QByteArrayView pending)
{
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
    if (FPieces) {
        FeedPieces(bytes);
        return;
    }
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
    const qsizetype cut = SequenceCut(p, n);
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
    if (FPieces) {
        TPieces &p = *FPieces;
        if (p.Staging && p.Fill > 0)
            SendPiece(true); // a sequence cut by the end fails there
        p.Drain();
        FNonAscii = p.NonAscii;
        FHasNul = p.HasNul;
        if (p.Failed) {
            // Well-formed pieces give their bytes back from the text.
            FBytes.reserve(FReceived);
            for (const TPieces::TPiece &piece : p.Pieces)
                FBytes += piece.Ok ? QStringView(FText).sliced(piece.Offset, piece.Units).toUtf8() : piece.Raw;
            FUtf8 = false;
        }
        delete FPieces;
        FPieces = nullptr;
    }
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
