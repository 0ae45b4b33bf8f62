// Files large enough to be read, checked and made into lines on several
// threads open exactly as the foundation reads them and save byte for byte.
#include "docfixture.h"
#include "docsave.h"
#include "doctext.h"
#include "textfile.h"

#include <algorithm>

namespace {

class LargeLoad : public TDocumentsTest
{
};

// About 20 MB of lines with every kind of break and multi-byte characters,
// between Head and Tail.
QByteArray LargeText(const QByteArray &Head, const QByteArray &Tail, bool Ascii)
{
    const QByteArray lines[] = {
        "const value = compute(width, height); // a comment\n",
        Ascii ? "plain ascii line\r\n" : "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 na\xC3\xAFve\r\n",
        "\tindented\r",
        "\n",
    };
    QByteArray r = Head;
    r.reserve(21 << 20);
    for (int i = 0; r.size() < (20 << 20); ++i)
        r += lines[i % 4];
    return r + Tail;
}

} // namespace

TEST_F(LargeLoad, OpensAsTheFoundationReadsAndSavesByteForByte)
{
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
    };
    const QByteArray mark("\xEF\xBB\xBF");
    const TCase cases[] = {
        {"utf-8 without a mark", LargeText("", "last", false)},
        {"utf-8 behind a mark", LargeText(mark, "\r\n", false)},
        // One bad byte at the very end makes the whole text windows-1252.
        {"bad utf-8 in the last line", LargeText(mark, "\xC3(", false)},
        {"windows-1252 bytes", LargeText("caf\xE9\n", "\xFF", true)},
        {"ascii", LargeText("", "", true)},
        // A NUL byte far from the start still sends the text to the full
        // detection.
        {"a NUL byte in the last line", LargeText("", QByteArray("a\0b", 3), true)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString in = Path(QStringLiteral("large.txt")), out = Path(QStringLiteral("saved.txt"));
        WriteBytes(in, c.Bytes);
        TEasyStrings lines;
        TDocumentLoadInfo info;
        ASSERT_TRUE(LoadDocumentFile(in, lines, info, TEasyLineBreak::lbLF, false));
        const TEncoding *expected = nullptr;
        bool guessed = false;
        const QString decoded = DecodeBytesToText(c.Bytes, expected, guessed, 0, true);
        if (AnsiUtf8 && expected->IsSingleByte()
            && std::all_of(c.Bytes.begin(), c.Bytes.end(), [](char b) { return uchar(b) < 0x80; }))
            expected = NoBOMUtf8Encoding;
        EXPECT_EQ(info.Encoding, expected);
        EXPECT_TRUE(DocumentText(lines) == decoded);
        EXPECT_EQ(info.TextLength, DocumentTextLength(lines));
        EXPECT_EQ(info.LongestLine, LongestLineLength(lines));
        ASSERT_EQ(WriteDocumentFile(lines, out, info.Encoding).Status, TWriteStatus::Written);
        EXPECT_TRUE(ReadBytes(out) == c.Bytes);
    }
}

// A watched load counts every byte read, and a cancel stops it without
// touching the lines.
TEST_F(LargeLoad, WatchedLoadCountsTheBytesAndStopsWhenCancelled)
{
    const QByteArray bytes = LargeText("", "end\n", false);
    const QString file = Path(QStringLiteral("watched.txt"));
    WriteBytes(file, bytes);
    {
        TEasyStrings lines;
        TDocumentLoadInfo info;
        TDocumentLoadControl control;
        ASSERT_TRUE(LoadDocumentFileControlled(file, lines, info, TEasyLineBreak::lbLF, control));
        EXPECT_EQ(control.Total.load(), bytes.size());
        EXPECT_EQ(control.Done.load(), bytes.size());
        EXPECT_FALSE(control.Cancelled.load());
        EXPECT_EQ(lines.GetStr(lines.Count() - 2), QStringLiteral("end"));
    }
    {
        TEasyStrings lines;
        lines.SetText(QStringLiteral("kept"));
        TDocumentLoadInfo info;
        TDocumentLoadControl control;
        control.Cancel = true;
        EXPECT_FALSE(LoadDocumentFileControlled(file, lines, info, TEasyLineBreak::lbLF, control));
        EXPECT_TRUE(control.Cancelled.load());
        EXPECT_EQ(lines.Count(), 1);
        EXPECT_EQ(lines.GetStr(0), QStringLiteral("kept"));
    }
}
