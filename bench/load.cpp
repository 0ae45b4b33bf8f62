// Our side of the "load" benchmark: open a text file as a document does
// (read, detect, decode) and split it into lines, printing the line count.
#include "benchcase.h"
#include "largebuffer.h"
#include "textfile.h"

#include <cstdio>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Calls Found(i) for the index of every CR and LF of the text, in order.
template <typename Fn>
void ForEachBreakChar(QStringView text, Fn found)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen characters a step: both halves compared, packed to one mask.
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
        const __m128i hits = _mm_packs_epi16(_mm_or_si128(_mm_cmpeq_epi16(lo, lf), _mm_cmpeq_epi16(lo, cr)),
                                             _mm_or_si128(_mm_cmpeq_epi16(hi, lf), _mm_cmpeq_epi16(hi, cr)));
        unsigned mask = unsigned(_mm_movemask_epi8(hits));
        while (mask) {
            found(i + __builtin_ctz(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == u'\n' || p[i] == u'\r')
            found(i);
    }
}

// Lines end at CR LF, LF or CR; a text ending in a break has an empty last
// line, as an editor shows it.
std::vector<QStringView> SplitLines(QStringView text)
{
    // One pass: room for lines of 32 characters on average, growing past it
    // for texts of shorter lines.
    std::vector<QStringView> lines;
    lines.reserve(size_t(text.size() / 32) + 1);
    AdviseHugePages(lines.data(), qsizetype(lines.capacity() * sizeof(QStringView)));
    const char16_t *p = text.utf16();
    qsizetype start = 0;
    ForEachBreakChar(text, [&](qsizetype i) {
        if (i < start)
            return; // the LF of a CR LF pair
        lines.push_back(text.sliced(start, i - start));
        start = i + 1;
        if (p[i] == u'\r' && start < text.size() && p[start] == u'\n')
            ++start;
    });
    lines.push_back(text.sliced(start));
    return lines;
}

int RunLoad(const QStringList &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vellumo_bench load FILE\n");
        return 2;
    }
    const TEncoding *encoding = nullptr;
    bool detected = false;
    QString text;
    try {
        text = ReadTextFileEx(args.first(), encoding, detected, true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "load: %s\n", e.what());
        return 1;
    }
    const std::vector<QStringView> lines = SplitLines(text);
    std::printf("%zu lines, encoding %d\n", lines.size(), int(EncodingToType(encoding, 255)));
    return 0;
}

} // namespace

VELLUMO_BENCH("load", RunLoad);
