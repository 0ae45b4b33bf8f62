// Loading a text in parts on several threads gives exactly the lines of the
// load on one thread.
#include "easystrings.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

namespace {

// Every line with its own break kind (0 = the document's), and the saved
// bytes.
struct TLoaded
{
    TEasyTextEncoding Encoding;
    TEasyLineBreak LineBreak;
    bool Trailing;
    std::vector<std::pair<QString, int>> Lines;
    QByteArray Saved;
};

TLoaded Loaded(const TEasyStrings &s)
{
    TLoaded r{s.Encoding(), s.LineBreak(), s.TrailingLineBreak(), {}, {}};
    for (int i = 0; i < s.Count(); ++i)
        r.Lines.emplace_back(s.GetStr(i), int(s.Item(i).FLineBreakKind));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (s.SaveToStream(out))
        r.Saved = out.data();
    return r;
}

// Generated texts: fragments drawn at random, so that breaks of every kind,
// multi-byte characters and bad bytes fall on every side of a part's border.
struct TTextKind
{
    const char *Name;
    QByteArray Head;                   // a byte-order mark, or nothing
    std::vector<QByteArray> Fragments; // drawn from
    QByteArray Tail;                   // after the drawn fragments
};

QByteArray Generated(const TTextKind &Kind, unsigned Seed, int Count)
{
    std::mt19937 random(Seed);
    QByteArray r = Kind.Head;
    for (int i = 0; i < Count; ++i)
        r += Kind.Fragments[random() % Kind.Fragments.size()];
    return r + Kind.Tail;
}

QByteArray Utf16Le(const QString &Text)
{
    QByteArray r("\xFF\xFE");
    for (const QChar c : Text) {
        r += char(c.unicode() & 0xFF);
        r += char(c.unicode() >> 8);
    }
    return r;
}

} // namespace

TEST(ParallelLoad, PartsOnThreadsMatchTheLoadOnOneThread)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const std::vector<QByteArray> utf8 = {"a", "word ", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                          "\n", "\r\n", "\r", "\n\n", QByteArray(40, 'x')};
    std::vector<QByteArray> badUtf8 = utf8;
    badUtf8.push_back("\xC3");           // a sequence cut short (before a break, too)
    badUtf8.push_back("\xE2\x82");
    std::vector<QByteArray> codePage = {"caf\xE9", "\x80\x81\x9D", "\n", "\r\n", "\r", "text ", "\xFF"};
    std::vector<QByteArray> nul = {"a", QByteArray("\0", 1), "\n", "\r\n", "b"};
    const std::vector<TTextKind> kinds = {
        {"utf-8 behind a mark, LF", mark, {"a", "\xC3\xA9", "\xF0\x9F\x98\x80", "\n", "line "}, "\n"},
        {"utf-8 behind a mark, mixed breaks", mark, utf8, ""},
        {"bad utf-8 behind a mark", mark, badUtf8, ""},
        {"bad utf-8 in the last line only", mark, utf8, "\n\xC3("},
        {"windows-1252", "", codePage, ""},
        {"utf-8 without a mark", "", utf8, "\n"},
        {"CR only, ending in CR", "", {"abc", "\r", "\r\r", "\xC3\xA9"}, "\r"},
        {"CR LF, no final break", "", {"abc", "\r\n", "de"}, "end"},
        {"NUL bytes", "", nul, ""},
        {"a mark and nothing else", mark, {"a"}, ""},
        {"breaks only", "", {"\n", "\r", "\r\n"}, ""},
    };
    std::vector<std::pair<const char *, QByteArray>> texts;
    for (const TTextKind &kind : kinds)
        for (unsigned seed = 1; seed <= 4; ++seed)
            texts.emplace_back(kind.Name, Generated(kind, seed, 60));
    texts.emplace_back("one line longer than every piece", QByteArray(300, 'z') + "\r\n" + QByteArray(200, 'y'));
    texts.emplace_back("no break at all", QByteArray(100, 'n'));
    texts.emplace_back("empty", QByteArray());
    texts.emplace_back("utf-16 behind a mark", Utf16Le(QStringLiteral("one\r\ntwo \u00e9\nthree\rfour")));

    for (const auto &[name, bytes] : texts) {
        TEasyStrings one;
        one.LoadFromBytes(bytes);
        const TLoaded expected = Loaded(one);
        ASSERT_TRUE(expected.Saved == bytes) << name;
        for (const int threads : {2, 3, 8})
            for (const qsizetype partBytes : {1, 2, 5, 13, 64})
                for (const qsizetype pieceBytes : {1, 7, 1 << 20}) {
                    SCOPED_TRACE(std::string(name) + " / threads " + std::to_string(threads) + " / parts of "
                                 + std::to_string(partBytes) + " / pieces of " + std::to_string(pieceBytes));
                    // The bytes told made into lines: each range once, none
                    // outside the text, together every byte up to the end.
                    std::mutex guard;
                    std::vector<std::pair<const char *, const char *>> taken;
                    TEasyStrings::TParallelLoad options;
                    options.Threads = threads;
                    options.PartBytes = partBytes;
                    options.PieceBytes = pieceBytes;
                    options.Taken = [&](const char *From, const char *To) {
                        const std::lock_guard<std::mutex> lock(guard);
                        taken.emplace_back(From, To);
                    };
                    TEasyStrings many;
                    many.SetText(QStringLiteral("replaced\nwhole"));
                    many.LoadFromBytesParallel(bytes, options);
                    const TLoaded got = Loaded(many);
                    EXPECT_EQ(got.Encoding, expected.Encoding);
                    EXPECT_EQ(got.LineBreak, expected.LineBreak);
                    EXPECT_EQ(got.Trailing, expected.Trailing);
                    EXPECT_TRUE(got.Lines == expected.Lines);
                    EXPECT_TRUE(got.Saved == bytes);

                    std::sort(taken.begin(), taken.end());
                    const char *begin = bytes.constData(), *end = begin + bytes.size();
                    if (bytes.isEmpty())
                        continue;
                    ASSERT_FALSE(taken.empty());
                    EXPECT_LE(taken.front().first - begin, 3); // a mark may be passed over
                    EXPECT_EQ(taken.back().second, end);
                    for (size_t k = 0; k < taken.size(); ++k) {
                        EXPECT_LE(taken[k].first, taken[k].second);
                        if (k > 0) {
                            EXPECT_EQ(taken[k].first, taken[k - 1].second);
                        }
                    }
                }
    }
}

// The parts of a text: each starts right after a break (never between CR
// and LF), holds at least the bytes asked for, and they are at most as many
// as asked for.
TEST(ParallelLoad, PartsEndAtLineEnds)
{
    struct TCase
    {
        QByteArray Text;
        qsizetype From, PartBytes;
        int MaxParts;
        std::vector<qsizetype> Starts;
    };
    const TCase cases[] = {
        {"ab\ncd\nef\n", 0, 1, 8, {0, 3, 6, 9}},
        {"ab\ncd\nef\n", 0, 1, 2, {0, 6, 9}},
        {"ab\r\ncd\r\nef", 0, 2, 8, {0, 4, 8, 10}},   // a part reaching a CR ends after its LF
        {"ab\r\ncd\r\nef", 0, 5, 8, {0, 8, 10}},
        {"a\rb\rc\rd", 0, 1, 8, {0, 2, 4, 6, 7}},    // CR alone ends a line
        {"abc\rdef\r", 0, 1, 8, {0, 4, 8}},          // no empty part after the last break
        {"no break here", 0, 1, 8, {0, 13}},
        {"\xEF\xBB\xBFx\ny\n", 3, 1, 8, {3, 5, 7}},
        {"", 0, 1, 8, {0, 0}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(EasyLineParts(c.Text, c.From, c.PartBytes, c.MaxParts), c.Starts) << c.Text.toStdString();
}
