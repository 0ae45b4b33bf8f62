/*
 * Tests the text helpers of myunicode.h: a UTF-8 guessing heuristic, a strict well-formedness
 * check, strict UTF-8 decoders and the TEncoding objects that map code pages to conversions. The
 * decoders write UTF-16 units into a caller's buffer in three ways: into a separate buffer, in
 * place over their own input, or within a bounded room. Their results are checked against
 * QString::fromUtf8 and a stateless QStringDecoder. Guard units behind each room catch any write
 * past it. The encoding tests cover type codes, preambles, round trips, lenient and strict UTF-8,
 * both UTF-16 byte orders, code-page lookup and failure on characters a target cannot hold.
 */
#include "myunicode.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace {

QString U(const char16_t *text) { return QStringView(text).toString(); }

// Builds a byte array from int values, each narrowed to char, so bytes from 0x80 to 0xFF can be
// listed as plain numbers without hex escapes that would run into the characters after them.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The cases pin the heuristic down as a count of adjacent pairs. A lead byte followed by a
// continuation byte counts for UTF-8. A lead byte followed by ASCII, or ASCII followed by a
// continuation byte, counts against. A continuation after a continuation, or a lead byte at the
// very end, counts nothing. The answer is true only when at least one pair counts for and those
// for are at least as many as those against.
TEST(LooksLikeUtf8, CountsAdjacentPairs)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool expected;
    };
    // Worked ties: "3 valid, 3 invalid" is 3 for and 3 against, so true. One more lead-plus-blank
    // pair makes it 3 against 4, so false. "ascii before continuation" is 1 for and 2 against.
    // Empty and pure ASCII input count nothing either way and give false.
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"pure ascii", QByteArray("plain text\r\n"), false},
        {"single byte", Bytes({0xC3}), false},
        {"e acute in UTF-8", Bytes({0xC3, 0xA9}), true},
        {"e acute in windows-1252 before a blank", Bytes({0xE9, 0x20}), false},
        {"lead byte as last byte counts nothing", Bytes({0xC3, 0xA9, 0x41, 0xC3}), true},
        {"continuation after continuation counts nothing", Bytes({0xE2, 0x82, 0xAC}), true},
        // three valid pairs, then three and four invalid ones (lead + ASCII)
        {"3 valid, 3 invalid", Bytes({0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xE9, 0x20, 0xE9, 0x20, 0xE9, 0x20}), true},
        {"3 valid, 4 invalid",
         Bytes({0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xE9, 0x20, 0xE9, 0x20, 0xE9, 0x20, 0xE9, 0x20}), false},
        {"ascii before continuation is invalid", Bytes({0xC3, 0xA9, 0x41, 0xA9, 0x41, 0xA9}), false},
        {"lead of any length class", Bytes({0xFF, 0x80}), true},
    };
    // Each failure names its case, since all cases share one expectation line.
    for (const Case &c : cases)
        EXPECT_EQ(LooksLikeUtf8(c.bytes), c.expected) << c.name;
}

// Well-formedness here is strict: overlong forms, encoded surrogates, values above U+10FFFF,
// truncation at the end and stray continuation bytes all fail, while an empty array passes. The
// 37-byte ASCII prefix puts the multibyte character after a long ASCII run.
TEST(IsWellFormedUtf8, RejectsWhatWouldNotRoundTrip)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"long ascii with a late multibyte char", QByteArray(37, 'a') + Bytes({0xE2, 0x82, 0xAC}), true},
        {"four-byte char", Bytes({0xF0, 0x9F, 0x98, 0x80}), true},
        {"stray continuation", Bytes({0x41, 0x80}), false},
        {"truncated at the end", Bytes({0x41, 0xE2, 0x82}), false},
        {"overlong two-byte", Bytes({0xC0, 0xAF}), false},
        {"overlong three-byte", Bytes({0xE0, 0x80, 0xAF}), false},
        {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), false},
        {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), false},
        {"windows-1252 e acute", Bytes({0xE9}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.wellFormed) << c.name;

    // The optional outputs report whether any byte lies outside ASCII and whether a NUL byte
    // occurs. They start at the opposite of the expected answers, so the checks show they are
    // written on each call.
    bool nonAscii = true, hasNul = false;
    // The explicit length of 20 keeps the embedded NUL and the three letters after it inside the
    // array; without it QByteArray would stop at the NUL.
    ASSERT_TRUE(IsWellFormedUtf8(QByteArray("0123456789abcdef\0xyz", 20), &nonAscii, &hasNul));
    EXPECT_FALSE(nonAscii);
    EXPECT_TRUE(hasNul);
    // Sixteen ASCII bytes, then one two-byte character: the flags left by the previous call must
    // be overwritten, not merged.
    ASSERT_TRUE(IsWellFormedUtf8(QByteArray("0123456789abcdef\xC3\xA9"), &nonAscii, &hasNul));
    EXPECT_TRUE(nonAscii);
    EXPECT_FALSE(hasNul);
}

// The bytes sit right after the room for their text, as a large file read
// into the upper half of its text's buffer: the writes come as close behind
// the reading as they ever do. Every position of a multi-byte character in
// ASCII of every length up to 80 covers both the chunked ASCII path and its
// last, partial steps.
TEST(DecodeWellFormedUtf8To, DecodesInPlace)
{
    const QByteArray characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC"};
    for (const QByteArray &character : characters) {
        for (int length = 0; length <= 80; ++length) {
            for (int at = 0; at <= length; ++at) {
                // Builds length ASCII letters with the character placed just before letter number
                // at. When at equals length it is appended after all of them, so every position
                // from first to last is covered.
                QByteArray bytes;
                for (int k = 0; k < length; ++k) {
                    if (k == at)
                        bytes += character;
                    bytes += char('a' + k % 26);
                }
                if (at == length)
                    bytes += character;
                // A buffer of n char16_t units holds 2n bytes. The n input bytes go into its upper
                // half, and the output, at most one unit per byte, is written from the start.
                // Example: "é" then "a" is 3 bytes at byte offsets 3 to 5. The two units land at
                // offsets 0 to 3, so offset 3 may be overwritten only after its byte has been
                // read.
                std::vector<char16_t> buffer(size_t(bytes.size()));
                char *upperHalf = reinterpret_cast<char *>(buffer.data()) + bytes.size();
                std::memcpy(upperHalf, bytes.constData(), size_t(bytes.size()));
                // The return value is the count of UTF-16 units written; both it and the units are
                // compared with Qt's decoding of the same bytes.
                const qsizetype units = DecodeWellFormedUtf8To(QByteArrayView(upperHalf, bytes.size()), buffer.data());
                const QString expected = QString::fromUtf8(bytes);
                ASSERT_EQ(units, expected.size()) << length << " " << at;
                ASSERT_EQ(QStringView(buffer.data(), units), expected) << length << " " << at;
            }
        }
    }
    // A failed DecodeWellFormedUtf8 must leave the target string empty, with no partly decoded
    // prefix in it.
    QString text;
    EXPECT_FALSE(DecodeWellFormedUtf8("abc\xC3", text));
    EXPECT_TRUE(text.isEmpty());
    // Seventeen ASCII bytes and a byte that never occurs in UTF-8 give -1. The 18-unit buffer has
    // room for any answer, so the -1 comes from the malformed byte alone.
    EXPECT_EQ(DecodeWellFormedUtf8To(QByteArrayView("abcdefghijklmnopq\xFF"), std::vector<char16_t>(18).data()), -1);
}

// Decoding into a range of a shared buffer: whatever the bytes, nothing lands
// past the room given, where the neighbouring range lives. The guard units
// after the room must come out as they went in.
TEST(DecodeWellFormedUtf8Within, NeverWritesPastTheRoom)
{
    // Counted as UTF-8, these bytes take 8 units; decoding them fails only
    // after the first 8.
    const QByteArray strays = QByteArray(8, 'a') + QByteArray(8, '\x80');
    // Forty copies of a line mixing one-, two-, three- and four-byte characters. The four-byte one
    // decodes to a surrogate pair, so unit and byte counts differ throughout.
    QByteArray longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "abc \xD0\xBF\xD1\x80 \xE6\x9D\xB1 \xF0\x9F\x98\x80 ";
    // Room and Expected use -1 for the decoded text's unit count, and Expected uses -2 for a
    // decode that must fail with -1.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        qsizetype Room;      // -1: the units of the text
        qsizetype Expected;  // -1: the units of the text
    } cases[] = {
        {"mixed text, exact room", longLine, -1, -1},
        {"mixed text, one unit short", longLine, QString::fromUtf8(longLine).size() - 1, -2},
        {"ascii, exact room", QByteArray(100, 'x'), 100, 100},
        {"ascii, room of 17", QByteArray(100, 'x'), 17, -2},
        {"ascii, no room", QByteArray("ab"), 0, -2},
        {"stray continuation bytes after ascii", strays, 8, -2},
        {"stray byte late in a long line", longLine + "\xFF", QString::fromUtf8(longLine).size(), -2},
        {"empty", QByteArray(), 0, 0},
    };
    // Any unit from the room onward that no longer holds this value was written past the room.
    constexpr char16_t kGuard = 0xBEEF;
    for (const auto &c : cases) {
        const QString expected = QString::fromUtf8(c.Bytes);
        const qsizetype room = c.Room < 0 ? expected.size() : c.Room;
        // Sixty-four guard units follow the room, and they are checked whatever the result.
        std::vector<char16_t> buffer(size_t(room + 64), kGuard);
        const qsizetype units = DecodeWellFormedUtf8Within(c.Bytes, buffer.data(), room);
        // A failing decode may leave anything inside the room, so only its return value is checked
        // here; the guard check below still applies.
        if (c.Expected == -2) {
            EXPECT_EQ(units, -1) << c.Name;
        } else {
            ASSERT_EQ(units, c.Expected < 0 ? expected.size() : c.Expected) << c.Name;
            EXPECT_EQ(QStringView(buffer.data(), units), expected) << c.Name;
        }
        // Starts at room, not at units, so the check also covers failed decodes and the empty case
        // with zero room.
        for (size_t k = size_t(room); k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], kGuard) << c.Name << " unit " << k;
    }
    // A character of every width at every place of ASCII runs up to 40
    // bytes, with the exact room: the wide stores near the end must not spill.
    const QByteArray characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const QByteArray &character : characters)
        for (int length = 0; length <= 40; ++length)
            for (int at = 0; at <= length; ++at) {
                // Builds length 'q' bytes with the character inserted at offset at, so when at
                // equals length the multi-byte sequence ends exactly at the last byte.
                QByteArray bytes(length, 'q');
                bytes.insert(at, character);
                const QString expected = QString::fromUtf8(bytes);
                // The room is exactly the decoded length, with 32 guard units behind it.
                std::vector<char16_t> buffer(size_t(expected.size() + 32), kGuard);
                ASSERT_EQ(DecodeWellFormedUtf8Within(bytes, buffer.data(), expected.size()), expected.size());
                ASSERT_EQ(QStringView(buffer.data(), expected.size()), expected) << length << " " << at;
                for (size_t k = size_t(expected.size()); k < buffer.size(); ++k)
                    ASSERT_EQ(buffer[k], kGuard) << length << " " << at;
            }
}

// Random mixes of well-formed and malformed sequences between runs of
// ASCII, long enough for the block-wise path and its hand-overs to the
// byte-wise one: the result must be Qt's strict decoding, or -1 where Qt
// finds an error, whether decoded into a separate buffer, within exact room
// (never past it) or in place.
TEST(DecodeWellFormedUtf8, AgreesWithAStrictDecoderOnRandomMixes)
{
    // Pieces are joined at random. Those before the marker comment are each well-formed on their
    // own, including a NUL byte and the UTF-8 preamble bytes. Those after it are each malformed.
    const QByteArray pieces[] = {
        "a", "b c", "0123456789abcdef", "\xC3\xA9", "\xD0\xBF\xD1\x80", "\xC2\x80", "\xDF\xBF", "\xE6\x9D\xB1",
        "\xE0\xA0\x80", "\xEF\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF", QByteArray("\0", 1),
        // malformed from here on
        "\x80", "\xBF", "\xC0\xAF", "\xC3", "\xE2\x82", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x80\x80\x80",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF"};
    // The index of the first malformed piece: clean rounds draw only below it, mixed rounds from
    // all pieces.
    constexpr int kWellFormed = 16;
    constexpr int kAll = int(std::size(pieces));
    // A fixed seed, so a failing round repeats on every run.
    std::mt19937 random(5);
    for (int round = 0; round < 200000; ++round) {
        QByteArray bytes;
        const bool clean = random() % 2 == 0;
        // Between 0 and 47 pieces per round, so both empty input and inputs of several hundred
        // bytes occur.
        for (int k = int(random() % 48); k > 0; --k)
            bytes += pieces[random() % (clean ? kWellFormed : kAll)];
        // Stateless makes each call decode on its own. ConvertInitialBom keeps a leading
        // byte-order mark as U+FEFF instead of dropping it, so the decoders under test must also
        // return a leading mark as text.
        QStringDecoder strict(QStringDecoder::Utf8,
                              QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString expected = strict.decode(bytes);
        // Any error Qt finds means every decoder must return -1; otherwise each must return Qt's
        // text exactly.
        const bool ok = !strict.hasError();
        // The input in hex goes into every failure message, so a failing round can be rebuilt by
        // hand.
        const std::string where = bytes.toHex().toStdString();

        // A separate buffer with 32 units to spare: room is not what this part tests.
        std::vector<char16_t> separate(size_t(bytes.size() + 32));
        const qsizetype units = DecodeWellFormedUtf8To(bytes, separate.data());
        ASSERT_EQ(units, ok ? expected.size() : -1) << where;
        if (ok)
            ASSERT_EQ(QStringView(separate.data(), units), expected) << where;

        // The same in-place layout as in DecodesInPlace: the bytes sit in the upper half of a
        // buffer of as many units.
        std::vector<char16_t> inPlace(size_t(bytes.size()));
        char *upperHalf = reinterpret_cast<char *>(inPlace.data()) + bytes.size();
        if (!bytes.isEmpty())
            std::memcpy(upperHalf, bytes.constData(), size_t(bytes.size()));
        const qsizetype placed = DecodeWellFormedUtf8To(QByteArrayView(upperHalf, bytes.size()), inPlace.data());
        ASSERT_EQ(placed, ok ? expected.size() : -1) << where;
        if (ok)
            ASSERT_EQ(QStringView(inPlace.data(), placed), expected) << where;

        // The bounded decode is checked only on well-formed input, with room of exactly the
        // expected length.
        if (ok) {
            constexpr char16_t kGuard = 0xBEEF;
            std::vector<char16_t> exact(size_t(expected.size() + 32), kGuard);
            ASSERT_EQ(DecodeWellFormedUtf8Within(bytes, exact.data(), expected.size()), expected.size()) << where;
            ASSERT_EQ(QStringView(exact.data(), expected.size()), expected) << where;
            for (size_t k = size_t(expected.size()); k < exact.size(); ++k)
                ASSERT_EQ(exact[k], kGuard) << where;
        }
    }
}

// Codes 0 to 3 stand for ANSI, UTF-8 with a preamble, UTF-8 without one and UTF-16LE. An unknown
// code such as 9 falls back to ANSI.
TEST(EncodingTypes, CodesAndEncodings)
{
    EXPECT_EQ(EncodingFromType(0), TEncoding::ANSI());
    EXPECT_EQ(EncodingFromType(1), MyUtf8Encoding);
    EXPECT_EQ(EncodingFromType(2), NoBOMUtf8Encoding);
    EXPECT_EQ(EncodingFromType(3), TEncoding::Unicode());
    EXPECT_EQ(EncodingFromType(9), TEncoding::ANSI());

    // The reverse mapping: strict UTF-8 and MyUtf8Encoding share code 1, and both UTF-16LE objects
    // share code 3. The single-byte code pages tested give 0. nullptr, big-endian UTF-16 and a
    // multi-byte code page fall back to the default passed in.
    struct Case {
        const char *name;
        const TEncoding *encoding;
        quint8 defaultCode;
        quint8 expected;
    };
    const Case cases[] = {
        {"nullptr gives the default", nullptr, 5, 5},
        {"strict UTF-8", TEncoding::UTF8(), 0, 1},
        {"UTF-8 with BOM", MyUtf8Encoding, 0, 1},
        {"UTF-8 without BOM", NoBOMUtf8Encoding, 0, 2},
        {"UTF-16LE without BOM", NoBOMUnicodeEncoding, 0, 3},
        {"UTF-16LE", TEncoding::Unicode(), 0, 3},
        {"UTF-16BE gives the default", TEncoding::BigEndianUnicode(), 7, 7},
        {"ANSI", TEncoding::ANSI(), 7, 0},
        {"another single-byte code page", TEncoding::GetEncoding(1251), 7, 0},
        {"multi-byte code page gives the default", TEncoding::GetEncoding(932), 7, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncodingToType(c.encoding, c.defaultCode), c.expected) << c.name;
}

// Only the UTF-8 and UTF-16 objects with a preamble return bytes; the NoBOM variants and
// single-byte code pages return an empty array.
TEST(Encodings, Preambles)
{
    EXPECT_EQ(MyUtf8Encoding->GetPreamble(), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(TEncoding::UTF8()->GetPreamble(), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(TEncoding::Unicode()->GetPreamble(), QByteArray("\xFF\xFE"));
    EXPECT_EQ(TEncoding::BigEndianUnicode()->GetPreamble(), QByteArray("\xFE\xFF"));
    EXPECT_TRUE(NoBOMUtf8Encoding->GetPreamble().isEmpty());
    EXPECT_TRUE(NoBOMUnicodeEncoding->GetPreamble().isEmpty());
    EXPECT_TRUE(TEncoding::ANSI()->GetPreamble().isEmpty());
    EXPECT_TRUE(TEncoding::GetEncoding(1251)->GetPreamble().isEmpty());
}

// All 256 bytes decode to one character each, and the bytes the code page leaves undefined keep
// their value as the code unit. That is what lets GetBytes give back the exact input.
TEST(Encodings, AnsiKeepsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = TEncoding::ANSI()->GetString(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text.at(undefined).unicode(), undefined);
    QByteArray back;
    ASSERT_TRUE(TEncoding::ANSI()->GetBytes(text, back));
    EXPECT_EQ(back, all);
    EXPECT_TRUE(TEncoding::ANSI()->IsSingleByte());
}

// GetBytes returns false when a character cannot be represented in the target. The second call
// shows out is replaced, not appended to, since it then equals the second text alone.
TEST(Encodings, EncodingFailsOnCharactersTheTargetCannotHold)
{
    QByteArray out;
    EXPECT_FALSE(TEncoding::ANSI()->GetBytes(u"price 5 \u20AC, \u041F\u0440\u0438", out));
    EXPECT_TRUE(TEncoding::ANSI()->GetBytes(u"price 5 \u20AC", out));
    EXPECT_EQ(out, QByteArray("price 5 \x80"));

    // A lone high surrogate: UTF-8 output refuses it, while UTF-16 writes the unit unchanged and
    // reads it back.
    const QString loneSurrogate = U(u"a") + QChar(0xD800) + U(u"b");
    EXPECT_FALSE(NoBOMUtf8Encoding->GetBytes(loneSurrogate, out));
    // UTF-16 keeps the unit as it is.
    ASSERT_TRUE(TEncoding::Unicode()->GetBytes(loneSurrogate, out));
    EXPECT_EQ(TEncoding::Unicode()->GetString(out), loneSurrogate);

    // Code page 1251 holds the Cyrillic letters but not the CJK character, so the first call fails
    // and the second round-trips.
    const TEncoding *cyrillic = TEncoding::GetEncoding(1251);
    EXPECT_FALSE(cyrillic->GetBytes(u"\u041F \u4E2D", out)); // no CJK in 1251
    ASSERT_TRUE(cyrillic->GetBytes(u"\u041F\u0440\u0438", out));
    EXPECT_EQ(out, QByteArray("\xCF\xF0\xE8"));
    EXPECT_EQ(cyrillic->GetString(out), U(u"\u041F\u0440\u0438"));
}

// The two file-oriented UTF-8 objects decode leniently, here one U+FFFD for the bad byte.
// TEncoding::UTF8() returns an empty string for this malformed input.
TEST(Encodings, Utf8DecodingLenientOrStrict)
{
    const QByteArray malformed("ok \xFF end");
    EXPECT_EQ(NoBOMUtf8Encoding->GetString(malformed), U(u"ok \uFFFD end"));
    EXPECT_EQ(MyUtf8Encoding->GetString(malformed), U(u"ok \uFFFD end"));
    EXPECT_TRUE(TEncoding::UTF8()->GetString(malformed).isEmpty());
    EXPECT_EQ(TEncoding::UTF8()->GetString("caf\xC3\xA9"), U(u"caf\u00E9"));
    // A byte-order mark that reaches the decoder is text, not skipped.
    EXPECT_EQ(NoBOMUtf8Encoding->GetString("\xEF\xBB\xBFx"), U(u"\uFEFFx"));
}

// The text includes a character outside the BMP, so each byte order must also lay out both halves
// of its surrogate pair.
TEST(Encodings, Utf16BothByteOrders)
{
    const QString text = QString::fromUtf8("A\xC3\xA9\xF0\x9F\x98\x80");
    QByteArray le, be;
    ASSERT_TRUE(TEncoding::Unicode()->GetBytes(text, le));
    ASSERT_TRUE(TEncoding::BigEndianUnicode()->GetBytes(text, be));
    EXPECT_EQ(le, QByteArray("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(be, QByteArray("\0A\0\xE9\xD8\x3D\xDE\x00", 8));
    EXPECT_EQ(TEncoding::Unicode()->GetString(le), text);
    EXPECT_EQ(TEncoding::BigEndianUnicode()->GetString(be), text);
    // A stray last byte becomes one replacement character.
    EXPECT_EQ(TEncoding::Unicode()->GetString(QByteArray("A\0B", 3)), U(u"A\uFFFD"));
}

// Code pages 1200, 1201, 65001 and 1252 return the standard objects. Another valid page returns
// the same object on each call, and IsStandardEncoding reports it as non-standard, as it does
// MyUtf8Encoding.
TEST(Encodings, GetEncodingByCodePage)
{
    EXPECT_EQ(TEncoding::GetEncoding(1200), TEncoding::Unicode());
    EXPECT_EQ(TEncoding::GetEncoding(1201), TEncoding::BigEndianUnicode());
    EXPECT_EQ(TEncoding::GetEncoding(65001), TEncoding::UTF8());
    EXPECT_EQ(TEncoding::GetEncoding(1252), TEncoding::ANSI());
    EXPECT_EQ(TEncoding::GetEncoding(1257), TEncoding::GetEncoding(1257)) << "one object per code page";
    EXPECT_EQ(TEncoding::GetEncoding(1257)->CodePage(), 1257);
    EXPECT_FALSE(TEncoding::IsStandardEncoding(TEncoding::GetEncoding(1257)));
    EXPECT_TRUE(TEncoding::IsStandardEncoding(TEncoding::ANSI()));
    EXPECT_FALSE(TEncoding::IsStandardEncoding(MyUtf8Encoding));

    // A double-byte code page: two two-byte pairs give two characters.
    const TEncoding *sjis = TEncoding::GetEncoding(932);
    EXPECT_FALSE(sjis->IsSingleByte());
    EXPECT_EQ(sjis->GetString("\x93\xFA\x96\x7B"), U(u"\u65E5\u672C"));
    // A truncated lead byte at the end is replaced, the rest survives.
    EXPECT_EQ(sjis->GetString("ab\x93"), U(u"ab\uFFFD"));

    EXPECT_EQ(TEncoding::GetEncoding(65000)->GetString("A+ZeVnLA-"), U(u"A\u65E5\u672C"));

    // Zero, a negative, an unused and an out-of-range page each throw EEncodingError with a fixed
    // message. Reaching ADD_FAILURE means the call returned instead of throwing.
    for (int bad : {0, -1, 9999, 123456}) {
        try {
            TEncoding::GetEncoding(bad);
            ADD_FAILURE() << "code page " << bad << " accepted";
        } catch (const EEncodingError &e) {
            EXPECT_STREQ(e.what(), "Invalid code page");
        }
    }
}

} // namespace
