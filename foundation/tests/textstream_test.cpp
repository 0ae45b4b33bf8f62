/*
 * Checks that feeding bytes to TTextStreamDecoder in pieces and then calling Finish gives the same
 * text, encoding, detection flag and error text as decoding the whole buffer at once with
 * DecodeBytesToText. Whole and Streamed each run one path and catch any std::exception into the
 * outcome, so failures are compared as well as successes. Cuttings builds the piece lists, and
 * ExpectSameAsWhole crosses them with code pages 0 and 1252, scanning off and on, and several
 * Reserve sizes. The three tests supply small edge cases, bodies of a few hundred kilobytes, and
 * bodies of about 9 MiB.
 */
#include "textfile.h"
#include "textstream.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <random>

namespace {

// BYTES takes the length from sizeof minus the terminator, so NUL bytes inside a literal are kept:
// BYTES("a\0b") holds 3 bytes, where the const char* constructor of QByteArray would stop at the
// NUL and hold 1.
QByteArray B(const char *text, qsizetype size) { return QByteArray(text, size); }
#define BYTES(literal) B(literal, qsizetype(sizeof(literal) - 1))

// Encoding is compared as a pointer, so both paths must return the very same TEncoding object, not
// merely an equal one.
struct TOutcome
{
    QString Text;
    const TEncoding *Encoding = nullptr;
    bool Detected = false;
    QString Error; // the raised error's text
};

TOutcome Whole(const QByteArray &bytes, int codePage, bool scan)
{
    TOutcome o;
    try {
        o.Text = DecodeBytesToText(bytes, o.Encoding, o.Detected, codePage, scan);
    } catch (const std::exception &e) {
        o.Error = QString::fromUtf8(e.what());
    }
    return o;
}

// Slices are taken at running offsets, so the sizes in pieces must add up to bytes.size(); a zero
// size feeds an empty view, and reserve 0 skips Reserve.
TOutcome Streamed(const QByteArray &bytes, const QList<qsizetype> &pieces, qsizetype reserve, int codePage,
                  bool scan)
{
    TOutcome o;
    TTextStreamDecoder decoder;
    if (reserve > 0)
        decoder.Reserve(reserve);
    qsizetype at = 0;
    for (qsizetype size : pieces) {
        decoder.Feed(QByteArrayView(bytes).sliced(at, size));
        at += size;
    }
    // Received must count every fed byte, including those of empty and one-byte pieces.
    EXPECT_EQ(decoder.Received(), bytes.size());
    try {
        o.Text = decoder.Finish(o.Encoding, o.Detected, codePage, scan);
    } catch (const std::exception &e) {
        o.Error = QString::fromUtf8(e.what());
    }
    return o;
}

// Ways to cut N bytes into pieces: whole, every cut into two, one byte at a
// time, and seeded random sizes up to MaxPiece.
QList<QList<qsizetype>> Cuttings(qsizetype n, qsizetype maxPiece, bool everyCut)
{
    // For n = 3 with everyCut this yields {3}, {0,3}, {1,2}, {2,1}, {3,0} and {1,1,1}, then the
    // three random lists; for n = 0 each random list is empty.
    QList<QList<qsizetype>> result;
    result << QList<qsizetype>{n};
    if (everyCut) {
        for (qsizetype cut = 0; cut <= n; ++cut)
            result << QList<qsizetype>{cut, n - cut};
        result << QList<qsizetype>(n, 1);
    }
    // The fixed seed restarts on each call, so the same sizes come back on every run and a failure
    // can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        QList<qsizetype> pieces;
        for (qsizetype left = n; left > 0;) {
            // Each size lies in 1..maxPiece and is clamped to what is left: with maxPiece 7 and 3
            // bytes left, a draw of 5 gives 6, cut down to 3.
            const qsizetype size = std::min<qsizetype>(left, 1 + qsizetype(random() % quint64(maxPiece)));
            pieces << size;
            left -= size;
        }
        result << pieces;
    }
    return result;
}

void ExpectSameAsWhole(const char *name, const QByteArray &bytes, qsizetype maxPiece, bool everyCut)
{
    // No reservation, half, exact and well over the size; for the empty case these are 0, 0, 0 and
    // 16.
    const QList<qsizetype> reserves = {0, bytes.size() / 2, bytes.size(), bytes.size() * 4 + 16};
    for (int codePage : {0, 1252})
        for (bool scan : {false, true}) {
            const TOutcome expected = Whole(bytes, codePage, scan);
            for (const QList<qsizetype> &pieces : Cuttings(bytes.size(), maxPiece, everyCut))
                for (qsizetype reserve : reserves) {
                    const TOutcome got = Streamed(bytes, pieces, reserve, codePage, scan);
                    // The label names the code page, scan flag, piece count, first piece and
                    // reserve, enough to find the failing combination.
                    const std::string where = std::string(name) + " code page " + std::to_string(codePage) +
                                              (scan ? " scan" : "") + " pieces " +
                                              std::to_string(pieces.size()) + " first " +
                                              std::to_string(pieces.value(0)) + " reserve " +
                                              std::to_string(reserve);
                    // ASSERT leaves this helper at the first mismatch, so one broken case reports
                    // one combination instead of hundreds.
                    ASSERT_EQ(got.Error, expected.Error) << where;
                    ASSERT_TRUE(got.Text == expected.Text) << where;
                    ASSERT_EQ(got.Encoding, expected.Encoding) << where;
                    ASSERT_EQ(got.Detected, expected.Detected) << where;
                }
        }
}

// With everyCut, every split point is tried, including inside BOMs, inside multi-byte sequences
// and inside the meta tags.
TEST(TextStreamDecoder, SmallBodiesDecodeAsTheWholeWhereverTheyAreCut)
{
    const struct { const char *Name; QByteArray Bytes; } cases[] = {
        {"empty", QByteArray()},
        {"ascii", BYTES("hello, world\n")},
        {"utf-8 of 2, 3 and 4 bytes", BYTES("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end")},
        {"utf-8 bom and text", BYTES("\xEF\xBB\xBF" "abc\xC3\xA9")},
        {"utf-8 bom and ascii", BYTES("\xEF\xBB\xBF" "abc")},
        {"utf-8 bom alone", BYTES("\xEF\xBB\xBF")},
        {"utf-16le bom", BYTES("\xFF\xFE" "a\0b\0")},
        {"utf-16be bom", BYTES("\xFE\xFF" "\0a\0b")},
        {"utf-16le bom, odd length", BYTES("\xFF\xFE" "a\0b")},
        {"utf-16le without bom", BYTES("a\0b\0c\0d\0")},
        {"ascii with nul", BYTES("a\0b")},
        {"windows-1252", BYTES("caf\xE9 \x80")},
        {"well-formed, then a stray byte", BYTES("ok \xC3\xA9 then bad \xE9 after")},
        {"ends inside a sequence", BYTES("truncated \xE2\x82")},
        {"lead byte alone", BYTES("\xC3")},
        {"lead byte before ascii", BYTES("a\xC3" "b")},
        {"continuation bytes first", BYTES("\x80\x80\x80\x80" "abc")},
        {"overlong", BYTES("a\xC0\xAF" "b")},
        {"surrogate", BYTES("a\xED\xA0\x80" "b")},
        {"above U+10FFFF", BYTES("a\xF4\x90\x80\x80" "b")},
        {"meta windows-1252", BYTES("<meta charset=\"windows-1252\">caf\xE9")},
        {"meta windows-1252, ascii", BYTES("<META charset=\"windows-1252\"> plain")},
        {"meta utf-8, ascii", BYTES("<meta charset=\"utf-8\"> plain")},
        {"meta utf-8, stray byte", BYTES("<meta charset=\"utf-8\"> caf\xE9")},
        {"meta windows-1251", BYTES("<meta charset='windows-1251'> \xC0\xC1")},
        {"meta unknown code page", BYTES("<meta charset=\"windows-9999\"> x")},
    };
    for (const auto &c : cases)
        ExpectSameAsWhole(c.Name, c.Bytes, 7, true);
}

TEST(TextStreamDecoder, LargeBodiesDecodeAsTheWhole)
{
    // Past the size of the meta scan, mixed text in pieces of every size,
    // and a fault only near the end, after much has been decoded.
    QByteArray mixed;
    const char *words[] = {"function ", "donn\xC3\xA9" "es ", "\xE6\x9D\xB1\xE4\xBA\xAC ", "emoji\xF0\x9F\x98\x80 ",
                           "x\n"};
    // Since 7 and 5 share no factor, (i * 7) % 5 visits 0, 2, 4, 1, 3 and repeats, so all five
    // words appear; the loop stops at the first size of at least 200000.
    for (int i = 0; mixed.size() < 200000; ++i)
        mixed += words[(i * 7) % 5];
    QByteArray ascii;
    ascii += "<meta charset=\"windows-1252\">";
    while (ascii.size() < 100000)
        ascii += "plain ascii text\r\n";
    QByteArray bad = mixed;
    // A 0xFF ten bytes before the end, so the fault only shows after most of the body has gone
    // through.
    bad[bad.size() - 10] = '\xFF';
    QByteArray bom = "\xEF\xBB\xBF" + mixed;
    const struct { const char *Name; QByteArray Bytes; } cases[] = {
        {"mixed utf-8", mixed},
        {"ascii with a meta tag", ascii},
        {"utf-8 with a stray byte near the end", bad},
        {"utf-8 with a bom", bom},
    };
    // everyCut is off, since trying each of some 200000 cut points would be far too slow; only the
    // whole body and three random cuttings with pieces of up to 70000 bytes are tried.
    for (const auto &c : cases)
        ExpectSameAsWhole(c.Name, c.Bytes, 70000, false);
}

TEST(TextStreamDecoder, LargeAnnouncedBodiesDecodeAsTheWholeOnHelperThreads)
{
    // Lengths that bring in the helper threads: right, far too large, too
    // small (the text then moves while pieces are under way).
    const qsizetype size = qsizetype(9) * 1024 * 1024;
    const auto repeat = [size](const QByteArray &line) {
        QByteArray body;
        // The extra line's room covers the last append, which overshoots size.
        body.reserve(size + line.size());
        while (body.size() < size)
            body += line;
        return body;
    };
    const QByteArray mixed = repeat("caf\xC3\xA9 \xE2\x82\xAC value \xF0\x9F\x98\x80 more words\n");
    QByteArray strayMiddle = mixed;
    strayMiddle[size / 2] = '\xFF';
    QByteArray strayLate = mixed;
    strayLate[strayLate.size() - 3] = '\x80';
    // Stray continuation bytes after ASCII just before and after the first
    // megabyte, where the body is cut into pieces decoded side by side: the
    // broken piece must leave its neighbours' text alone.
    QByteArray straysAtCut = mixed;
    // At 1048552 and 1048584, eight 'a' bytes are followed by eight 0x80 bytes, placing the strays
    // at 1048560 and 1048592, either side of the 1 MiB mark.
    for (qsizetype at : {qsizetype(1024 * 1024 - 24), qsizetype(1024 * 1024 + 8)}) {
        straysAtCut.replace(at, 8, QByteArray(8, 'a'));
        straysAtCut.replace(at + 8, 8, QByteArray(8, '\x80'));
    }
    QByteArray truncated = mixed;
    // The first three bytes of a four-byte sequence, so the body ends mid-character.
    truncated += "\xF0\x9F\x98";
    QByteArray ansi = repeat("plain text\n");
    // One 0xE9 at offset 100 in otherwise plain ASCII.
    ansi[100] = '\xE9';
    const struct { const char *Name; QByteArray Bytes; } cases[] = {
        {"mixed utf-8", mixed},
        {"utf-8 with a bom", "\xEF\xBB\xBF" + mixed},
        {"ascii", repeat("plain ascii text\r\n")},
        {"ascii with nul", repeat(QByteArray("a\0b\0", 4))},
        {"stray byte in the middle", strayMiddle},
        {"stray byte at the end", strayLate},
        {"stray continuation bytes around a cut", straysAtCut},
        {"ends inside a sequence", truncated},
        {"windows-1252", ansi},
    };
    for (const auto &c : cases) {
        const TOutcome expected = Whole(c.Bytes, 0, true);
        QList<qsizetype> even, uneven;
        // Even pieces are 65533 bytes; the last piece takes the remainder.
        for (qsizetype left = c.Bytes.size(); left > 0; left -= even.back())
            even << std::min<qsizetype>(left, 65533);
        std::mt19937 random(11);
        // Seed 11 gives repeatable uneven pieces of up to 3000000 bytes.
        for (qsizetype left = c.Bytes.size(); left > 0; left -= uneven.back())
            uneven << std::min<qsizetype>(left, 1 + qsizetype(random() % 3000000));
        // Exact size, eight times the size, and a fixed 8 MiB that is smaller than every body
        // here.
        for (qsizetype reserve : {c.Bytes.size(), c.Bytes.size() * 8, qsizetype(8) * 1024 * 1024})
            for (const QList<qsizetype> &pieces : {even, uneven}) {
                const TOutcome got = Streamed(c.Bytes, pieces, reserve, 0, true);
                // EXPECT rather than ASSERT, so all reserves and both cuttings are reported for
                // every case.
                EXPECT_EQ(got.Error, expected.Error) << c.Name << " " << reserve;
                EXPECT_TRUE(got.Text == expected.Text) << c.Name << " " << reserve << " " << pieces.size();
                EXPECT_EQ(got.Encoding, expected.Encoding) << c.Name << " " << reserve;
                EXPECT_EQ(got.Detected, expected.Detected) << c.Name << " " << reserve;
            }
    }
}

} // namespace
