#include "textstream.h"

#include "largebuffer.h"
#include "textfile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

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
constexpr qsizetype kFinalPieceBytes = qsizetype(128) * 1024;
constexpr qsizetype kPiecesMinimum = qsizetype(8) * 1024 * 1024;
// Fresh pages of the text are mapped ahead of the pieces in blocks of this
// size (a huge page).
constexpr std::uintptr_t kPrefaultBlock = std::uintptr_t(2) * 1024 * 1024;
// How far ahead of the pieces handed out, in units of text.
constexpr qsizetype kPrefaultAheadUnits = qsizetype(16) * 1024 * 1024;

// The helper threads for a large body: four decode faster than a local
// connection delivers; more only contend for the cores and the memory. One
// core is left to the receiving thread, and one to the sender (it may be on
// this machine too).
unsigned PieceWorkers()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return cores <= 2 ? cores - 1 : std::min(4u, cores - 2);
}

} // namespace

// The large-body path: pieces decoded by helper threads straight into their
// places in the text (a piece's place follows from counting its units, and
// the decoding never writes outside it). A helper with no piece to decode
// maps the text's next fresh pages, so that the kernel's zeroing of them runs
// on the idle cores ahead of the decoding.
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
        bool OwnsBuffer = true; // the buffer goes back to Free afterwards
    };

    std::mutex M;
    std::condition_variable WorkCv;
    std::condition_variable DoneCv;
    std::deque<TPiece> Pieces; // appended only by the receiving thread
    std::deque<TJob> Queue;
    // The staging buffers, in one block of huge pages; the helpers map them
    // as they start, before the first bytes are copied in.
    char *Block = nullptr;
    size_t BlockBytes = 0;
    std::vector<char *> Free;
    int Busy = 0;
    bool Quit = false;
    char16_t *Text = nullptr; // the text's buffer, under M
    // Pages of the text still to map ahead: [PrefaultNext, PrefaultEnd), under
    // M; at most PrefaultMax helpers at a time, so one is always ready for
    // the next piece.
    std::uintptr_t PrefaultNext = 0;
    std::uintptr_t PrefaultEnd = 0;
    int Prefaulting = 0;
    int PrefaultMax = 0;
    std::atomic_bool Failed{false};
    std::atomic_bool NonAscii{false};
    std::atomic_bool HasNul{false};
    char *Staging = nullptr; // the piece being filled, with Fill bytes
    qsizetype Fill = 0;
    qsizetype FillUnits = 0; // the units of those bytes, counted as they came
    std::vector<std::thread> Threads;

    TPieces(unsigned workers, char16_t *text) : Text(text), PrefaultMax(int(std::max(1u, workers - 1)))
    {
        const unsigned buffers = 2 * workers + 2;
        BlockBytes = size_t(buffers) * size_t(kPieceBytes);
        Block = static_cast<char *>(LargeMemory::MapHuge(BlockBytes));
        // Taken from the back: the first buffers used lie at the start.
        for (unsigned k = buffers; k-- > 0;)
            Free.push_back(Block + size_t(k) * size_t(kPieceBytes));
        const unsigned pages = unsigned((BlockBytes + LargeMemory::kHugePage - 1) / LargeMemory::kHugePage);
        for (unsigned k = 0; k < workers; ++k) {
            try {
                Threads.emplace_back([this, k, workers, pages] {
                    // Decoding is background work: waking up, it does not
                    // take the core from the thread that receives the bytes.
                    sched_param batch{};
                    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
                    for (unsigned page = k; page < pages; page += workers)
                        PrefaultForWrite(Block + size_t(page) * LargeMemory::kHugePage,
                                         qsizetype(std::min(LargeMemory::kHugePage,
                                                            BlockBytes - size_t(page) * LargeMemory::kHugePage)));
                    Work();
                });
            } catch (const std::system_error &) {
                break; // fewer helpers
            }
        }
        if (Threads.empty()) {
            LargeMemory::UnmapHuge(Block, BlockBytes);
            throw std::runtime_error("no helper thread");
        }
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
        LargeMemory::UnmapHuge(Block, BlockBytes);
    }
    char *TakeBuffer()
    {
        std::unique_lock<std::mutex> lock(M);
        DoneCv.wait(lock, [this] { return !Free.empty(); });
        char *buffer = Free.back();
        Free.pop_back();
        return buffer;
    }
    // Stops the mapping ahead and waits for the pieces under way.
    void Drain()
    {
        std::unique_lock<std::mutex> lock(M);
        PrefaultEnd = PrefaultNext;
        DoneCv.wait(lock, [this] { return Queue.empty() && Busy == 0; });
    }
    // Maps ahead the pages of [From, To) of the text (bytes from Text), past
    // the pages already mapped or written; under M.
    void PrefaultUpTo(qsizetype from, qsizetype to)
    {
        const auto base = reinterpret_cast<std::uintptr_t>(Text);
        PrefaultNext = std::max(PrefaultNext, base + std::uintptr_t(from));
        PrefaultEnd = std::max(PrefaultEnd, base + std::uintptr_t(to));
    }
    void Post(const TJob &job, qsizetype prefaultTo)
    {
        {
            std::lock_guard<std::mutex> lock(M);
            Queue.push_back(job);
            const qsizetype written = (job.Piece->Offset + job.Piece->Units) * qsizetype(sizeof(char16_t));
            PrefaultUpTo(written, prefaultTo);
        }
        // One helper is enough: each wake-up costs the receiving thread a
        // call into the kernel; a helper that maps pages wakes the next one.
        WorkCv.notify_one();
    }
    void Work()
    {
        for (;;) {
            TJob job;
            char16_t *text = nullptr;
            std::uintptr_t block = 0;
            std::uintptr_t blockEnd = 0;
            {
                std::unique_lock<std::mutex> lock(M);
                WorkCv.wait(lock, [this] {
                    return Quit || !Queue.empty() || (PrefaultNext < PrefaultEnd && Prefaulting < PrefaultMax);
                });
                if (Quit)
                    return;
                ++Busy;
                if (!Queue.empty()) {
                    job = Queue.front();
                    Queue.pop_front();
                    text = Text;
                } else {
                    block = PrefaultNext;
                    blockEnd = std::min(PrefaultEnd, (block / kPrefaultBlock + 1) * kPrefaultBlock);
                    PrefaultNext = blockEnd;
                    ++Prefaulting;
                }
            }
            if (text)
                Decode(job, text);
            else
                PrefaultForWrite(reinterpret_cast<void *>(block), qsizetype(blockEnd - block));
            {
                std::lock_guard<std::mutex> lock(M);
                if (!text)
                    --Prefaulting;
                else if (job.OwnsBuffer)
                    Free.push_back(job.Buffer);
                --Busy;
            }
            DoneCv.notify_all();
            if (!text)
                WorkCv.notify_one(); // another helper may map the next block
        }
    }
    void Decode(const TJob &job, char16_t *text)
    {
        bool nonAscii = false;
        bool hasNul = false;
        const qsizetype units = DecodeWellFormedUtf8Within(QByteArrayView(job.Buffer, job.Size),
                                                           text + job.Piece->Offset, job.Piece->Units, &nonAscii,
                                                           &hasNul);
        if (units >= 0 && units == job.Piece->Units) {
            job.Piece->Ok = true;
            if (nonAscii)
                NonAscii = true;
            if (hasNul)
                HasNul = true;
        } else {
            job.Piece->Raw = QByteArray(job.Buffer, job.Size);
            Failed = true;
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
    FAnnounced = bytes;
    const unsigned workers = PieceWorkers();
    if (bytes >= kPiecesMinimum && workers > 0 && !FPieces) {
        try {
            FPieces = new TPieces(workers, reinterpret_cast<char16_t *>(FText.data()));
        } catch (const std::exception &) {
            FPieces = nullptr; // the body is decoded on the receiving thread
        }
    }
}

void TTextStreamDecoder::FeedPieces(QByteArrayView bytes)
{
    TPieces &p = *FPieces;
    while (!bytes.isEmpty()) {
        if (!p.Staging) {
            p.Staging = p.TakeBuffer();
            p.Fill = 0;
            p.FillUnits = 0;
        }
        const qsizetype take = std::min(kPieceBytes - p.Fill, bytes.size());
        std::memcpy(p.Staging + p.Fill, bytes.data(), size_t(take));
        // Counted while the received bytes are still in the cache.
        p.FillUnits += CountUtf16Units(reinterpret_cast<const uchar *>(bytes.data()), take);
        p.Fill += take;
        bytes = bytes.sliced(take);
        if (p.Fill == kPieceBytes)
            SendPiece();
    }
}

void TTextStreamDecoder::SendPiece()
{
    TPieces &p = *FPieces;
    const qsizetype cut = SequenceCut(reinterpret_cast<const uchar *>(p.Staging), p.Fill);
    char *next = p.TakeBuffer();
    const qsizetype tail = p.Fill - cut;
    if (tail > 0)
        std::memcpy(next, p.Staging + cut, size_t(tail));
    // Units add up byte by byte: the cut sequence's go with the next piece.
    const qsizetype tailUnits = CountUtf16Units(reinterpret_cast<const uchar *>(next), tail);
    QueuePiece(p.Staging, cut, true, p.FillUnits - tailUnits);
    p.Staging = next;
    p.Fill = tail;
    p.FillUnits = tailUnits;
}

void TTextStreamDecoder::SendLastPieces()
{
    TPieces &p = *FPieces;
    if (!p.Staging)
        return;
    // Smaller pieces, so that the helpers share the work that remains once
    // the body has arrived; they all read the staging buffer, which goes back
    // with the helpers themselves.
    const auto *data = reinterpret_cast<const uchar *>(p.Staging);
    qsizetype at = 0;
    while (p.Fill - at > kFinalPieceBytes) {
        const qsizetype cut = at + SequenceCut(data + at, kFinalPieceBytes);
        QueuePiece(p.Staging + at, cut - at, false);
        at = cut;
    }
    if (p.Fill > at)
        QueuePiece(p.Staging + at, p.Fill - at, false); // a sequence cut by the end fails there
    p.Staging = nullptr;
    p.Fill = 0;
    p.FillUnits = 0;
}

void TTextStreamDecoder::QueuePiece(char *bytes, qsizetype size, bool ownsBuffer, qsizetype units)
{
    TPieces &p = *FPieces;
    TPieces::TPiece &piece = p.Pieces.emplace_back();
    if (p.Failed) {
        // The detection will look at the bytes anyway.
        piece.Raw = QByteArray(bytes, size);
        if (ownsBuffer) {
            std::lock_guard<std::mutex> lock(p.M);
            p.Free.push_back(bytes);
        }
        return;
    }
    if (units < 0)
        units = CountUtf16Units(reinterpret_cast<const uchar *>(bytes), size);
    if (FText.size() - FUnits < units) {
        // The announced length was too small: the text moves, once the
        // pieces under way have landed.
        p.Drain();
        const qsizetype room = std::max(FUnits + units, FText.size() * 2);
        QString bigger = AllocateText(room);
        if (FUnits > 0)
            std::memcpy(bigger.data(), FText.constData(), size_t(FUnits) * sizeof(char16_t));
        FText.swap(bigger);
        std::lock_guard<std::mutex> lock(p.M);
        p.Text = reinterpret_cast<char16_t *>(FText.data());
        p.PrefaultNext = p.PrefaultEnd = 0;
    }
    piece.Offset = FUnits;
    piece.Units = units;
    FUnits += units;
    FCounted += size;
    // The text's pages are mapped ahead up to its likely end (from the units
    // per byte so far and the bytes still announced), but never far beyond
    // what has arrived: an announced length may be false.
    qsizetype expected = FUnits;
    if (FAnnounced > FCounted && FCounted > 0)
        expected += qsizetype(double(FAnnounced - FCounted) * double(FUnits) / double(FCounted));
    expected = std::min({expected, FUnits + kPrefaultAheadUnits, FText.size()});
    p.Post({&piece, bytes, size, ownsBuffer}, expected * qsizetype(sizeof(char16_t)));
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
        SendLastPieces();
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
    FAnnounced = 0;
    FCounted = 0;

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
