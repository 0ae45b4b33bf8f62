#include "myunicode.h"

#include "cp1252.h"
#include "largebuffer.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
#define VELLUMO_MIXED_UTF8_BLOCKS 1

// Text that mixes ASCII with two- and three-byte sequences, sixteen bytes at
// a time (SSSE3 and POPCNT). A block goes only when it is well-formed (each
// lead with its continuation bytes, also those that spill into the next
// block, no overlong form, no surrogate), and only up to its first
// four-byte sequence or byte that starts nothing; the byte-by-byte loop
// takes over there, or at the last character start before a block that
// fails.
//
// For each set of character starts among eight bytes, the table gives the
// byte shuffle that puts, for output unit t, the character's first byte in
// the high half and its second byte in the low half of lane t.
struct TMixedBlockTable
{
    alignas(16) uchar Shuffle[256][16];
    constexpr TMixedBlockTable() : Shuffle{}
    {
        for (int mask = 0; mask < 256; ++mask) {
            int t = 0;
            for (int b = 0; b < 16; ++b)
                Shuffle[mask][b] = 0x80;
            for (int p = 0; p < 8; ++p) {
                if (!(mask & (1 << p)))
                    continue;
                Shuffle[mask][2 * t] = uchar(p + 1);
                Shuffle[mask][2 * t + 1] = uchar(p);
                ++t;
            }
        }
    }
};
constexpr TMixedBlockTable kMixedBlocks;

bool HasMixedBlocks()
{
    static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    return has;
}

// The units of the characters that start at the eight bytes whose starts
// are Mask, from the sixteen bytes V that begin with them.
__attribute__((target("ssse3"))) inline __m128i MixedUnits(__m128i v, unsigned mask)
{
    const __m128i lane00ff = _mm_set1_epi16(0x00FF);
    const __m128i low3f = _mm_set1_epi16(0x3F);
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(kMixedBlocks.Shuffle[mask]));
    // Lane t: first byte << 8 | second byte; and the third byte alone.
    const __m128i pair = _mm_shuffle_epi8(v, shuffle);
    const __m128i third = _mm_shuffle_epi8(
        v, _mm_or_si128(_mm_add_epi16(_mm_and_si128(shuffle, lane00ff), _mm_set1_epi16(1)),
                        _mm_set1_epi16(short(0x8000))));
    const __m128i lead = _mm_srli_epi16(pair, 8);
    const __m128i second = _mm_and_si128(pair, low3f);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(lead, _mm_set1_epi16(0x1F)), 6), second);
    const __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(lead, _mm_set1_epi16(0x0F)), 12),
                                                    _mm_slli_epi16(second, 6)),
                                       _mm_and_si128(third, low3f));
    const __m128i is2 = _mm_cmpgt_epi16(lead, _mm_set1_epi16(0xBF));
    const __m128i is3 = _mm_cmpgt_epi16(lead, _mm_set1_epi16(0xDF));
    const __m128i unit = _mm_or_si128(_mm_andnot_si128(is2, lead), _mm_and_si128(is2, two));
    return _mm_or_si128(_mm_andnot_si128(is3, unit), _mm_and_si128(is3, three));
}

// Decodes blocks from Src + I on while they qualify, at least 32 bytes are
// left and Room takes the wide stores; advances I and Out past what it
// decoded, to a character start. I must be at a character start.
__attribute__((target("ssse3,popcnt"))) void DecodeMixedBlocks(const uchar *src, qsizetype &i, qsizetype n,
                                                                char16_t *dst, qsizetype &out, qsizetype room,
                                                                bool &sawHigh, bool &sawNul)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top2 = _mm_set1_epi8(char(0xC0));
    const __m128i cont = _mm_set1_epi8(char(0x80));
    const __m128i xc2 = _mm_set1_epi8(char(0xC2));
    const __m128i xdf = _mm_set1_epi8(char(0xDF));
    const __m128i xe0 = _mm_set1_epi8(char(0xE0));
    const __m128i xef = _mm_set1_epi8(char(0xEF));
    const __m128i xed = _mm_set1_epi8(char(0xED));
    const __m128i xa0 = _mm_set1_epi8(char(0xA0));
    const __m128i x9f = _mm_set1_epi8(char(0x9F));
    const auto atLeast = [](__m128i x, __m128i a) { return _mm_cmpeq_epi8(_mm_max_epu8(x, a), x); };
    const auto atMost = [](__m128i x, __m128i b) { return _mm_cmpeq_epi8(_mm_min_epu8(x, b), x); };
    // Continuation bytes that the last block's characters expect at the
    // start of this one, and where the character that spills began.
    unsigned carry = 0;
    qsizetype spillStart = 0;
    while (n - i >= 32 && room - out >= 17) {
        // The stores cover sixteen units; decoding in place they must not
        // reach bytes not yet loaded.
        const auto storeBegin = reinterpret_cast<std::uintptr_t>(dst + out);
        const auto storeEnd = reinterpret_cast<std::uintptr_t>(dst + out + 16);
        const auto unreadBegin = reinterpret_cast<std::uintptr_t>(src + i + 24);
        const auto unreadEnd = reinterpret_cast<std::uintptr_t>(src + n);
        if (storeEnd > unreadBegin && storeBegin < unreadEnd)
            break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 1));
        const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        const unsigned nul = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        const unsigned conts = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top2), cont)));
        const unsigned lead2 = unsigned(_mm_movemask_epi8(_mm_and_si128(atLeast(v, xc2), atMost(v, xdf))));
        const unsigned lead3 = unsigned(_mm_movemask_epi8(_mm_and_si128(atLeast(v, xe0), atMost(v, xef))));
        // A four-byte sequence, or a byte that belongs nowhere, ends the
        // block early: the characters before it still go.
        const unsigned other = ~(~high | conts | lead2 | lead3) & 0xFFFFu;
        const unsigned within = other ? (1u << __builtin_ctz(other)) - 1 : 0xFFFFu;
        const unsigned expected = carry | (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
        if ((conts & within) != (expected & within))
            break;
        if (other && (expected & (within + 1)) != 0)
            break; // a sequence cut short by that byte
        // After E0 at least A0, after ED at most 9F.
        const unsigned overlong =
            unsigned(_mm_movemask_epi8(_mm_andnot_si128(atLeast(next, xa0), _mm_cmpeq_epi8(v, xe0))));
        const unsigned surrogate =
            unsigned(_mm_movemask_epi8(_mm_andnot_si128(atMost(next, x9f), _mm_cmpeq_epi8(v, xed))));
        if ((overlong | surrogate) & within)
            break;
        const unsigned starts = ~conts & within;
        const unsigned lowStarts = starts & 0xFFu;
        const unsigned highStarts = starts >> 8;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out), MixedUnits(v, lowStarts));
        out += __builtin_popcount(lowStarts);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out), MixedUnits(upper, highStarts));
        out += __builtin_popcount(highStarts);
        sawHigh |= (high & within) != 0;
        sawNul |= (nul & within) != 0;
        if (other) {
            // The byte-by-byte loop goes on at that byte (or, when it is the
            // first, where the last block's spilling character began).
            if (within) {
                i += __builtin_ctz(other);
                carry = 0;
            }
            break;
        }
        carry = expected >> 16;
        spillStart = i + 31 - __builtin_clz(starts); // the last start, which spills when Carry is set
        i += 16;
    }
    if (carry) {
        // The last character's continuation bytes were not checked: the
        // byte-by-byte loop decodes it again.
        i = spillStart;
        out -= 1;
    }
}
#endif

// One pass over UTF-8 bytes: checks that they are well-formed and, when
// Write is set, decodes them into Dst, writing nothing at or past Dst + Room
// (room for N units is always enough, as UTF-8 never takes fewer bytes than
// UTF-16 units). Returns the number of units, or -1 at the first malformed
// sequence or the first unit that would not fit.
template <bool Write>
qsizetype Utf8Pass(const uchar *src, qsizetype n, char16_t *dst, qsizetype room, bool *nonAscii, bool *hasNul)
{
    qsizetype i = 0;
    qsizetype out = 0;
    bool sawHigh = false;
    bool sawNul = false;
    while (i < n) {
#ifdef __SSE2__
        // ASCII, sixteen bytes at a time.
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            const int high = _mm_movemask_epi8(chunk);
            const int nul = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero));
            if (high == 0) {
                // When decoding in place the store reaches at most this
                // chunk, which is already loaded.
                if constexpr (Write) {
                    if (room - out < 16)
                        break;
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out), _mm_unpacklo_epi8(chunk, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out + 8), _mm_unpackhi_epi8(chunk, zero));
                }
                sawNul |= nul != 0;
                i += 16;
                out += 16;
                continue;
            }
            // The ASCII bytes before the first high one go out with one store
            // of the whole chunk, unless that store would reach bytes still to
            // be read (decoding in place, near the end): the loop below then
            // copies them one by one.
            const int ascii = __builtin_ctz(unsigned(high));
            if constexpr (Write) {
                // The store covers sixteen units whatever the count: near
                // the end of the room the loop below copies them one by one.
                if (room - out < 16)
                    break;
                const auto storeBegin = reinterpret_cast<std::uintptr_t>(dst + out);
                const auto storeEnd = reinterpret_cast<std::uintptr_t>(dst + out + 16);
                const auto unreadBegin = reinterpret_cast<std::uintptr_t>(src + i + ascii);
                const auto unreadEnd = reinterpret_cast<std::uintptr_t>(src + n);
                if (storeEnd > unreadBegin && storeBegin < unreadEnd)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out + 8), _mm_unpackhi_epi8(chunk, zero));
            }
            sawNul |= (nul & ((1 << ascii) - 1)) != 0;
            i += ascii;
            out += ascii;
            break;
        }
#else
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, src + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            if ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL)
                sawNul = true;
            if constexpr (Write) {
                if (room - out < 8)
                    break;
                for (int k = 0; k < 8; ++k)
                    dst[out + k] = src[i + k];
            }
            i += 8;
            out += 8;
        }
#endif
        while (i < n && src[i] < 0x80) {
            sawNul |= src[i] == 0;
            if constexpr (Write) {
                if (out >= room)
                    return -1;
                dst[out] = src[i];
            }
            ++i;
            ++out;
        }
#ifdef VELLUMO_MIXED_UTF8_BLOCKS
        if constexpr (Write) {
            if (i < n && src[i] >= 0x80 && HasMixedBlocks())
                DecodeMixedBlocks(src, i, n, dst, out, room, sawHigh, sawNul);
        }
#endif
        // Multi-byte sequences, as long as they follow one another.
        while (i < n && src[i] >= 0x80) {
            const uchar b = src[i];
            const qsizetype left = n - i;
            if (b >= 0xC2 && b <= 0xDF) {
                if (left < 2 || (src[i + 1] & 0xC0) != 0x80)
                    return -1;
                if constexpr (Write) {
                    if (out >= room)
                        return -1;
                    dst[out] = char16_t(((b & 0x1F) << 6) | (src[i + 1] & 0x3F));
                }
                i += 2;
                out += 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (left < 3 || (src[i + 1] & 0xC0) != 0x80 || (src[i + 2] & 0xC0) != 0x80)
                    return -1;
                if ((b == 0xE0 && src[i + 1] < 0xA0) || (b == 0xED && src[i + 1] > 0x9F))
                    return -1; // overlong, or a surrogate
                if constexpr (Write) {
                    if (out >= room)
                        return -1;
                    dst[out] = char16_t(((b & 0x0F) << 12) | ((src[i + 1] & 0x3F) << 6) | (src[i + 2] & 0x3F));
                }
                i += 3;
                out += 1;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (left < 4 || (src[i + 1] & 0xC0) != 0x80 || (src[i + 2] & 0xC0) != 0x80
                    || (src[i + 3] & 0xC0) != 0x80)
                    return -1;
                if ((b == 0xF0 && src[i + 1] < 0x90) || (b == 0xF4 && src[i + 1] > 0x8F))
                    return -1; // overlong, or above U+10FFFF
                if constexpr (Write) {
                    if (room - out < 2)
                        return -1;
                    const char32_t cp = (char32_t(b & 0x07) << 18) | (char32_t(src[i + 1] & 0x3F) << 12)
                                        | (char32_t(src[i + 2] & 0x3F) << 6) | char32_t(src[i + 3] & 0x3F);
                    dst[out] = char16_t(0xD7C0 + (cp >> 10));
                    dst[out + 1] = char16_t(0xDC00 | (cp & 0x3FF));
                }
                i += 4;
                out += 2;
            } else {
                return -1;
            }
            sawHigh = true;
        }
    }
    if (nonAscii)
        *nonAscii = sawHigh;
    if (hasNul)
        *hasNul = sawNul;
    return out;
}

class TAnsiEncoding final : public TEncoding {
public:
    QString GetString(QByteArrayView bytes) const override
    {
        const qsizetype n = bytes.size();
        QString text = AllocateText(n);
        const auto *src = reinterpret_cast<const uchar *>(bytes.data());
        char16_t *dst = reinterpret_cast<char16_t *>(text.data());
        bool c1 = false;
        for (qsizetype i = 0; i < n; ++i) {
            dst[i] = src[i];
            c1 |= src[i] >= 0x80 && src[i] < 0xA0;
        }
        if (c1) {
            for (qsizetype i = 0; i < n; ++i) {
                if (src[i] >= 0x80 && src[i] < 0xA0)
                    dst[i] = Cp1252::High[src[i] - 0x80];
            }
        }
        return text;
    }

    bool GetBytes(QStringView text, QByteArray &out) const override
    {
        out.resize(text.size());
        char *dst = out.data();
        const char16_t *src = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            // ASCII, eight characters at a time.
            if ((i & 7) == 0 && i + 8 <= n) {
                char16_t any = 0;
                for (int k = 0; k < 8; ++k)
                    any |= src[i + k];
                if (any < 0x80) {
                    for (int k = 0; k < 8; ++k)
                        dst[i + k] = char(src[i + k]);
                    i += 7;
                    continue;
                }
            }
            const char16_t c = src[i];
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                dst[i] = char(c);
                continue;
            }
            const int b = Cp1252::FromUnicode(c);
            if (b < 0) {
                out.clear();
                return false;
            }
            dst[i] = char(b);
        }
        return true;
    }

    QByteArray GetPreamble() const override { return {}; }
    int CodePage() const override { return 1252; }
    bool IsSingleByte() const override { return true; }
};

class TBigEndianUnicodeEncoding final : public TEncoding {
public:
    QString GetString(QByteArrayView bytes) const override
    {
        const qsizetype units = bytes.size() / 2;
        QString text(units + (bytes.size() & 1), Qt::Uninitialized);
        const auto *src = reinterpret_cast<const uchar *>(bytes.data());
        char16_t *dst = reinterpret_cast<char16_t *>(text.data());
        for (qsizetype i = 0; i < units; ++i)
            dst[i] = char16_t((src[2 * i] << 8) | src[2 * i + 1]);
        if (bytes.size() & 1)
            dst[units] = 0xFFFD;
        return text;
    }

    bool GetBytes(QStringView text, QByteArray &out) const override
    {
        out.resize(text.size() * 2);
        auto *dst = reinterpret_cast<uchar *>(out.data());
        const char16_t *src = text.utf16();
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            dst[2 * i] = uchar(src[i] >> 8);
            dst[2 * i + 1] = uchar(src[i] & 0xFF);
        }
        return true;
    }

    QByteArray GetPreamble() const override { return QByteArray("\xFE\xFF", 2); }
    int CodePage() const override { return 1201; }
    bool IsSingleByte() const override { return false; }
};

// A code page converted by the C library's iconv ("CP<n>", or "UTF-7").
// Decoding replaces a byte the converter refuses by U+FFFD and goes on;
// encoding fails on the first character the code page cannot hold.
class TCodePageEncoding final : public TEncoding {
public:
    TCodePageEncoding(int codePage, QByteArray name, bool singleByte)
        : m_codePage(codePage), m_name(std::move(name)), m_singleByte(singleByte)
    {
    }

    QString GetString(QByteArrayView bytes) const override
    {
        iconv_t cd = iconv_open("UTF-16LE", m_name.constData());
        if (cd == iconv_t(-1))
            return QString::fromLatin1(bytes);
        // A multi-byte code page never yields more UTF-16 units than bytes,
        // but UTF-7 may; leave room and grow when needed.
        QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
        char *in = const_cast<char *>(bytes.data());
        size_t inLeft = size_t(bytes.size());
        size_t done = 0;
        while (true) {
            char *outPtr = out.data() + done;
            size_t outLeft = size_t(out.size()) - done;
            const size_t rc = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                     : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            done = size_t(outPtr - out.data());
            if (rc != size_t(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (truncated at the end): one replacement
            // character for the offending byte, then carry on after it.
            if (size_t(out.size()) - done < 2)
                out.resize(out.size() * 2);
            out[done] = char(0xFD);
            out[done + 1] = char(0xFF);
            done += 2;
            ++in;
            --inLeft;
            if (inLeft == 0)
                break;
        }
        iconv_close(cd);
        return QString(reinterpret_cast<const QChar *>(out.constData()), qsizetype(done / 2));
    }

    bool GetBytes(QStringView text, QByteArray &out) const override
    {
        iconv_t cd = iconv_open(m_name.constData(), "UTF-16LE");
        if (cd == iconv_t(-1))
            return false;
        out.resize(text.size() * 4 + 16);
        char *in = reinterpret_cast<char *>(const_cast<char16_t *>(text.utf16()));
        size_t inLeft = size_t(text.size()) * 2;
        size_t done = 0;
        bool ok = true;
        while (true) {
            char *outPtr = out.data() + done;
            size_t outLeft = size_t(out.size()) - done;
            const size_t rc = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                     : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            done = size_t(outPtr - out.data());
            if (rc != size_t(-1)) {
                // glibc counts characters converted "irreversibly" (by a
                // substitute) in the result: those are not the user's text.
                if (rc > 0)
                    ok = false;
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            ok = false;
            break;
        }
        iconv_close(cd);
        if (!ok) {
            out.clear();
            return false;
        }
        out.resize(qsizetype(done));
        return true;
    }

    QByteArray GetPreamble() const override { return {}; }
    int CodePage() const override { return m_codePage; }
    bool IsSingleByte() const override { return m_singleByte; }

private:
    int m_codePage;
    QByteArray m_name;
    bool m_singleByte;
};

constinit const TAnsiEncoding g_ansi;
constinit const TUnicodeEncoding g_unicode;
constinit const TBigEndianUnicodeEncoding g_bigEndianUnicode;
constinit const TUTF8Encoding g_utf8;
constinit const TNoBOMUtf8 g_noBomUtf8;
constinit const TNoBOMUnicode g_noBomUnicode;
constinit const TMyUtf8 g_myUtf8;

} // namespace


const TEncoding *const NoBOMUtf8Encoding = &g_noBomUtf8;
const TEncoding *const NoBOMUnicodeEncoding = &g_noBomUnicode;
const TEncoding *const MyUtf8Encoding = &g_myUtf8;

const TEncoding *TEncoding::ANSI() { return &g_ansi; }
const TEncoding *TEncoding::Unicode() { return &g_unicode; }
const TEncoding *TEncoding::BigEndianUnicode() { return &g_bigEndianUnicode; }
const TEncoding *TEncoding::UTF8() { return &g_utf8; }

bool TEncoding::IsStandardEncoding(const TEncoding *encoding)
{
    return encoding && (encoding == &g_ansi || encoding == &g_unicode || encoding == &g_bigEndianUnicode
                        || encoding == &g_utf8);
}

const TEncoding *TEncoding::GetEncoding(int codePage)
{
    switch (codePage) {
    case 1200:
        return &g_unicode;
    case 1201:
        return &g_bigEndianUnicode;
    case 1252:
        return &g_ansi;
    case 65001:
        return &g_utf8;
    default:
        break;
    }
    static std::mutex lock;
    static std::map<int, std::unique_ptr<TCodePageEncoding>> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(codePage);
    if (it != cache.end())
        return it->second.get();
    if (codePage <= 0)
        throw EEncodingError("Invalid code page");
    const QByteArray name = codePage == 65000 ? QByteArray("UTF-7") : "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1))
        throw EEncodingError("Invalid code page");
    // Single-byte when every byte on its own converts to at most one unit.
    bool singleByte = codePage != 65000;
    for (int b = 1; singleByte && b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char byte = char(b);
        char *in = &byte;
        size_t inLeft = 1;
        char16_t unit[4];
        char *outPtr = reinterpret_cast<char *>(unit);
        size_t outLeft = sizeof unit;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (rc == size_t(-1) && errno == EINVAL)
            singleByte = false; // a lead byte waiting for more
    }
    iconv_close(cd);
    auto encoding = std::make_unique<TCodePageEncoding>(codePage, name, singleByte);
    const TEncoding *result = encoding.get();
    cache.emplace(codePage, std::move(encoding));
    return result;
}

// ---------------------------------------------------------------- UTF-8

QString TUTF8Encoding::GetString(QByteArrayView bytes) const
{
    QString text;
    if (DecodeWellFormedUtf8(bytes, text) || !Lenient())
        return text;
    // Malformed sequences become U+FFFD. A byte-order mark inside the bytes
    // is text: the caller has already skipped the preamble it wanted skipped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool TUTF8Encoding::GetBytes(QStringView text, QByteArray &out) const
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    out = encoder.encode(text);
    if (encoder.hasError()) {
        out.clear();
        return false; // an unpaired surrogate has no UTF-8 form
    }
    return true;
}

QByteArray TUTF8Encoding::GetPreamble() const { return QByteArray("\xEF\xBB\xBF", 3); }

// ---------------------------------------------------------------- UTF-16LE

QString TUnicodeEncoding::GetString(QByteArrayView bytes) const
{
    const qsizetype units = bytes.size() / 2;
    QString text = AllocateText(units + (bytes.size() & 1));
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(text.data(), bytes.data(), size_t(units) * 2);
    } else {
        const auto *src = reinterpret_cast<const uchar *>(bytes.data());
        char16_t *dst = reinterpret_cast<char16_t *>(text.data());
        for (qsizetype i = 0; i < units; ++i)
            dst[i] = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
    }
    if (bytes.size() & 1)
        text[units] = QChar(0xFFFD);
    return text;
}

bool TUnicodeEncoding::GetBytes(QStringView text, QByteArray &out) const
{
    out.resize(text.size() * 2);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(out.data(), text.utf16(), size_t(text.size()) * 2);
    } else {
        auto *dst = reinterpret_cast<uchar *>(out.data());
        const char16_t *src = text.utf16();
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            dst[2 * i] = uchar(src[i] & 0xFF);
            dst[2 * i + 1] = uchar(src[i] >> 8);
        }
    }
    return true;
}

QByteArray TUnicodeEncoding::GetPreamble() const { return QByteArray("\xFF\xFE", 2); }

// ---------------------------------------------------------------- codes

const TEncoding *EncodingFromType(quint8 code)
{
    switch (code) {
    case 1:
        return MyUtf8Encoding;
    case 2:
        return NoBOMUtf8Encoding;
    case 3:
        return TEncoding::Unicode();
    default:
        return TEncoding::ANSI();
    }
}

quint8 EncodingToType(const TEncoding *encoding, quint8 defaultCode)
{
    if (!encoding)
        return defaultCode;
    quint8 result = encoding->IsSingleByte() ? 0 : defaultCode;
    if (encoding == MyUtf8Encoding || encoding == TEncoding::UTF8())
        result = 1;
    if (encoding == NoBOMUtf8Encoding)
        result = 2;
    if (encoding == NoBOMUnicodeEncoding || encoding == TEncoding::Unicode())
        result = 3;
    return result;
}

// ---------------------------------------------------------------- detection

bool LooksLikeUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype valid = 0;
    qsizetype invalid = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const uchar a = p[i];
        const uchar b = p[i + 1];
        if ((b & 0xC0) == 0x80) {
            if ((a & 0xC0) == 0xC0)
                ++valid;
            else if ((a & 0x80) == 0)
                ++invalid;
        } else if ((a & 0xC0) == 0xC0) {
            ++invalid;
        }
    }
    return valid >= 1 && invalid <= valid;
}

bool IsWellFormedUtf8(QByteArrayView bytes, bool *nonAscii, bool *hasNul)
{
    const qsizetype units = Utf8Pass<false>(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(), nullptr, 0,
                                             nonAscii, hasNul);
    return units >= 0;
}

qsizetype DecodeWellFormedUtf8To(QByteArrayView bytes, char16_t *out, bool *nonAscii, bool *hasNul)
{
    return Utf8Pass<true>(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(), out, bytes.size(), nonAscii,
                          hasNul);
}

qsizetype DecodeWellFormedUtf8Within(QByteArrayView bytes, char16_t *out, qsizetype room, bool *nonAscii,
                                     bool *hasNul)
{
    return Utf8Pass<true>(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(), out,
                          std::max<qsizetype>(room, 0), nonAscii, hasNul);
}

bool DecodeWellFormedUtf8(QByteArrayView bytes, QString &text, bool *nonAscii, bool *hasNul)
{
    text = AllocateText(bytes.size());
    const qsizetype units = Utf8Pass<true>(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(),
                                           reinterpret_cast<char16_t *>(text.data()), bytes.size(), nonAscii, hasNul);
    if (units < 0) {
        text = QString();
        return false;
    }
    text.truncate(units);
    return true;
}


namespace {

constexpr char16_t Separators[] = u".-/\\,\"';:()[]<>+=&!*|%~@?\n\r";

QString TrimBlanks(const QString &S)
{
    qsizetype a = 0, b = S.size();
    while (a < b && S[a] == u' ')
        ++a;
    while (b > a && S[b - 1] == u' ')
        --b;
    return S.mid(a, b - a);
}

} // namespace

bool IsCapitalizeSeparator(QChar Ch)
{
    for (char16_t c : std::u16string_view(Separators))
        if (Ch.unicode() == c)
            return true;
    return false;
}

QString CapitalizeWords(const QString &S)
{
    const QString t = TrimBlanks(S);
    if (t.size() == 1)
        return t.toUpper();
    const QString lower = t.toLower();
    QString out;
    out.reserve(lower.size());
    bool startWord = true;
    for (qsizetype i = 0; i < lower.size();) {
        // A surrogate pair is one character.
        const qsizetype len =
            (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString ch = lower.mid(i, len);
        out += startWord ? ch.toUpper() : ch;
        startWord = len == 1 && (lower[i] == u' ' || IsCapitalizeSeparator(lower[i]));
        i += len;
    }
    return out;
}
