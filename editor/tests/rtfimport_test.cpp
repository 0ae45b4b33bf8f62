#include "rtfimport.h"
#include "rtftesthelpers.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a string from raw UTF-16 units, so expected results can hold single surrogates or units a
// literal would not express plainly.
QString Chars(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

// A graphic of a fixed size, standing in for a decoded picture.
struct FakeGraphic : TEasyGraphic
{
    // Keep what the loader received, for the tests to read back.
    QByteArray Bytes;
    TEasyPictureFormat Format;
    TEasyGraphicKind Kind() const override { return TEasyGraphicKind::gkBitmap; }
    // A fixed 7 x 5 size, so a picture without a stated height takes 5 from here.
    int Width() const override { return 7; }
    int Height() const override { return 5; }
    QByteArray SaveToBytes() const override { return Bytes; }
};

TEasyGraphicLoader FakeLoader()
{
    // Keeps the raw bytes and the format the importer detected, so tests can check both without
    // decoding any image.
    return [](TEasyPictureFormat format, const QByteArray &bytes) {
        auto g = std::make_shared<FakeGraphic>();
        g->Bytes = bytes;
        g->Format = format;
        return g;
    };
}

} // namespace

TEST(RtfImport, GroupsScopeAttributesAndPlainResets)
{
    // Formatting inside a group ends with the group. The document defaults give size 10 (run 1),
    // while \plain resets to size 12, colour 0 and no style.
    const auto runs = ReadRtf("{\\b bold} plain {\\i\\ul both}\\plain x");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].Text, "bold");
    EXPECT_EQ(runs[0].Style, efsBold);
    EXPECT_EQ(runs[1].Text, " plain ");
    EXPECT_EQ(runs[1].Style, 0);
    EXPECT_EQ(runs[1].Font, "Times New Roman");
    EXPECT_EQ(runs[1].Size, 10);
    EXPECT_EQ(runs[2].Style, efsItalic | efsUnderline);
    // \plain: size 12, colour 0, no style.
    EXPECT_EQ(runs[3].Size, 12);
    EXPECT_EQ(runs[3].Color, 0u);
    EXPECT_EQ(runs[3].Style, 0);
}

TEST(RtfImport, SwitchWordsAndSizes)
{
    struct Case
    {
        const char *rtf;
        TEasyFontStyles style;
        int size;
        TEasyScriptStyle script;
    };
    // \b with any nonzero parameter turns bold on and \b0 turns it off. \fs counts half-points, so
    // 21 gives 10, and the bare and huge sizes give 72 and the bound 1638. \sub0 and \nosupersub
    // both end the script.
    const Case cases[] = {
        {"{\\b x}", efsBold, 10, ssNormal},
        {"{\\b1 x}", efsBold, 10, ssNormal},
        {"{\\b5 x}", efsBold, 10, ssNormal},
        {"{\\b\\b0 x}", 0, 10, ssNormal},
        {"{\\ul\\ulnone\\strike x}", efsStrikeOut, 10, ssNormal},
        {"{\\i{\\i0 y}x}", efsItalic, 10, ssNormal},
        {"{\\fs21 x}", 0, 10, ssNormal},
        {"{\\fs x}", 0, 72, ssNormal},
        {"{\\fs2000000000 x}", 0, 1638, ssNormal},
        {"{\\super x}", 0, 10, ssSuperScript},
        {"{\\sub\\sub0 x}", 0, 10, ssNormal},
        {"{\\sub\\nosupersub x}", 0, 10, ssNormal},
    };
    for (const Case &c : cases) {
        const RtfRecorder r{ReadRtf(c.rtf)};
        const RtfRun *x = r.Find("x");
        ASSERT_NE(x, nullptr) << c.rtf;
        EXPECT_EQ(x->Style, c.style) << c.rtf;
        EXPECT_EQ(x->Size, c.size) << c.rtf;
        EXPECT_EQ(x->Script, c.script) << c.rtf;
    }
}

TEST(RtfImport, ColourTableAndColourWords)
{
    // The empty entry before the first semicolon becomes colour 0, and \blue128 lands in the high
    // byte, giving 0x800000.
    TEasyRtfImporter imp;
    const auto runs = ReadRtf("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
                              "{\\cf1 red}{\\cf1\\cf9 stillred}{\\highlight2 navy}{\\cf1\\highlight0 none}"
                              "{\\highlight7 out}}",
                              &imp);
    ASSERT_EQ(imp.ColorCount(), 3);
    EXPECT_EQ(imp.ColorEntry(0), 0u);
    EXPECT_EQ(imp.ColorEntry(1), 255u);
    EXPECT_EQ(imp.ColorEntry(2), 0x800000u);
    RtfRecorder r{runs};
    // An out-of-range \cf9 leaves the earlier colour in place, while \highlight0 and the
    // out-of-range \highlight7 both give no background.
    EXPECT_EQ(r.Find("red")->Color, 255u);
    EXPECT_EQ(r.Find("stillred")->Color, 255u);
    EXPECT_EQ(r.Find("navy")->Back, 0x800000u);
    EXPECT_EQ(r.Find("none")->Back, EasyNoColor);
    EXPECT_EQ(r.Find("out")->Back, EasyNoColor);
}

// Characters from escapes, code pages and \u, fed as bytes the way files and
// the clipboard hand them over.
TEST(RtfImport, CharactersFromEscapesCodePagesAndUnicode)
{
    struct Case
    {
        QByteArray rtf;
        QString text;
    };
    // With no code page, \'e9 gives é, bad hex after \' leaves the letters as text, and bytes
    // 0x80, 0x93, 0x94 give the euro sign and curly quotes. \ansicpg1251 reads bytes as Cyrillic,
    // \fcharset picks the code page of the font in use until its group ends, \deff1 makes font 1
    // the default before any \f, and a raw high byte is read like an escaped one.
    const Case cases[] = {
        {"{caf\\'e9}", u"café"_qs},
        {"{caf\\'e9\\'e8}", u"caféè"_qs},
        // A blank or a letter after the escape keeps the character.
        {"{caf\\'e9 au lait}", u"café au lait"_qs},
        {"{\\'e9t\\'e9}", u"été"_qs},
        {"{\\'e9ab}", u"éab"_qs},
        {"{\\'zz}", u"zz"_qs},
        {"{\\'80\\'93x\\'94}", u"€“x”"_qs},
        // \u and its fallback characters.
        {"{\\u233\\'e9}", u"é"_qs},
        {"{\\u233?x}", u"éx"_qs},
        {"{\\uc2\\u233ab c}", u"é c"_qs},
        {"{\\uc0\\u233 x}", u"éx"_qs},
        {"{{\\uc0 a}\\u233?}", u"aé"_qs},
        {"{\\u-26215?}", Chars({0x9999})},
        {"{\\u55348?\\u56606?}", Chars({0xD834, 0xDD1E})},
        {"{\\u-10188?\\u-8930?}", Chars({0xD834, 0xDD1E})},
        {"{\\u99999999?}", u"?"_qs},
        // The document's and the font's code page.
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", u"При"_qs},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset161 Greek;}}\\f1 \\'e1\\'e2{\\f0 \\'e1}}", u"αβá"_qs},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0 \\'82\\'a0}", u"あ"_qs},
        {"{\\rtf1\\deff1{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 Cyr;}}\\'cf\\'f0{\\f0 \\'cf}}", u"ПрÏ"_qs},
        {"{\\rtf1 caf\xe9}", u"café"_qs},
        // Escaped specials and the non-breaking space.
        {"{\\{x\\} back\\\\slash a\\~b}", u"{x} back\\slash a\u00A0b"_qs},
        {"{\\lquote q\\rquote\\endash\\tab}", u"'q'-\t"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadRtfText(c.rtf), c.text) << c.rtf.constData();

    // One reader, two documents: the second does not inherit the first's code page.
    TEasyRtfImporter imp;
    // Reading a second document resets the document code page, so \'e9 gives é again rather than a
    // Cyrillic letter.
    ReadRtf("{\\rtf1\\ansicpg1251 x}", &imp);
    EXPECT_EQ(imp.DocumentCodePage(), 1251);
    const auto runs = ReadRtf("{\\rtf1 \\'e9}", &imp);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Text, u"é"_qs);
}

TEST(RtfImport, StringsAreTakenAsCharacters)
{
    TEasyRtfImporter imp;
    RtfRecorder rec;
    rec.Attach(imp);
    // ParseString takes the string's characters as they are, while \' escapes inside it still go
    // through the code page, including the two-byte one of charset 128.
    imp.ParseString(u"{\\b é中} \\'e9{\\fonttbl{\\f0\\fcharset128 Mincho;}}{\\f0 \\'82\\'a0}"_qs);
    ASSERT_GE(rec.Runs.size(), 2u);
    EXPECT_EQ(rec.Runs[0].Text, u"é中"_qs);
    EXPECT_EQ(rec.Runs[0].Style, efsBold);
    EXPECT_EQ(rec.Text(), u"é中 éあ"_qs);
}

TEST(RtfImport, ParagraphEndsAreReportedLate)
{
    // Each \par becomes a CR LF run with HasParagraph, but it is sent only once text follows.
    // Format words written after it, such as \qc, are therefore already in effect for it.
    const auto runs = ReadRtf("{a\\par b\\par\\par\\qc c}");
    std::vector<std::pair<QString, bool>> seen;
    for (const RtfRun &r : runs)
        seen.emplace_back(r.Text, r.HasParagraph);
    const std::vector<std::pair<QString, bool>> expected = {
        {"a", false}, {"\r\n", true}, {"b", false}, {"\r\n", true}, {"\r\n", true}, {"c", false}};
    EXPECT_EQ(seen, expected);
    // The last paragraph end before the text carries the format that came first.
    EXPECT_EQ(runs[4].Alignment, algCenter);

    // A paragraph format before any text gives an empty run with the paragraph;
    // a final \par comes out at the end of the input.
    const auto first = ReadRtf("{\\pard\\qr x\\par}");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(first[0].Text.isEmpty());
    EXPECT_TRUE(first[0].HasParagraph);
    EXPECT_EQ(first[0].Alignment, algRight);
    EXPECT_EQ(first[2].Text, "\r\n");
}

TEST(RtfImport, HyperlinkFieldGivesTheResultItsUrl)
{
    // Both quoting styles are covered, one with a trailing switch; in each, the instruction text
    // never reaches the output.
    const char *cases[] = {
        "{\\field{\\*\\fldinst {HYPERLINK \"http://x.org/a\"}}{\\fldrslt link}} after",
        "{\\field{\\*\\fldinst HYPERLINK 'http://x.org/a' \\\\o \"tip\" }{\\fldrslt {\\ul link}}} after",
    };
    for (const char *rtf : cases) {
        // Only the field result takes the URL; the text after the field has none.
        RtfRecorder r{ReadRtf(rtf)};
        ASSERT_NE(r.Find("link"), nullptr) << rtf;
        EXPECT_EQ(r.Find("link")->Url, "http://x.org/a") << rtf;
        EXPECT_EQ(r.Find("after")->Url, "") << rtf;
        EXPECT_EQ(r.Text(), "link after") << rtf;
    }
}

TEST(RtfImport, SkippedGroupsAndBulletTextLeaveNoText)
{
    // The style sheet, info, \* destinations and the list and bullet number text are all skipped,
    // leaving only x.
    EXPECT_EQ(ReadRtfText("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                          "{\\*\\generator G;}{\\listtext 1.\\tab}{\\pntext \\'b7\\tab}x}"),
              "x");
}

TEST(RtfImport, TableRows)
{
    const auto runs = ReadRtf("{\\trowd\\trgaph108\\clbrdrt\\brdrs\\clbrdrb\\brdrnone\\cellx1000\\cellx2000"
                              " a\\cell b\\cell\\row"
                              "\\trowd\\cellx567\\cellx1134\\cellx1701 c\\cell\\row\\pard after}");
    std::vector<QString> texts;
    for (const RtfRun &r : runs)
        texts.push_back(r.Text);
    // Each row starts with an empty IsRow run. Every \cell but the row's last gives a tab, and
    // \row gives CR LF carrying the cell widths.
    const std::vector<QString> expected = {"", "a", "\t", "b", "\r\n", "", "c", "\t", "\r\n", "after"};
    ASSERT_EQ(texts, expected);
    EXPECT_TRUE(runs[0].IsRow);
    EXPECT_TRUE(runs[4].IsRow);
    // 1000 twips are 67 pixels, 2000 are 133: each cell is as wide as the step
    // from the edge before it.
    EXPECT_EQ(runs[4].CellWidths, (std::vector<int>{67, 66}));
    // In the second row, edges 567, 1134 and 1701 twips round to 38, 76 and 113 pixels at 15 twips
    // per pixel, giving widths 38, 38, 37.
    EXPECT_EQ(runs[8].CellWidths, (std::vector<int>{38, 38, 37}));
    // \pard after a row ends no paragraph, so 'after' comes without one.
    EXPECT_FALSE(runs[9].HasParagraph);

    // A paragraph end inside a cell leaves the open row alone: the row's
    // text goes on and the row closes with its own line end.
    RtfRecorder inCell{ReadRtf("{\\trowd\\cellx100 a\\par b\\cell\\row after}")};
    EXPECT_EQ(inCell.Text(), "ab\r\nafter");
    ASSERT_GE(inCell.Runs.size(), 4u);
    EXPECT_TRUE(inCell.Runs[3].IsRow);
    // 100 twips round to 7 pixels.
    EXPECT_EQ(inCell.Runs[3].CellWidths, std::vector<int>{7});
}

TEST(RtfImport, MetafilesKeepTheirStatedSize)
{
    // No decoder for metafiles here: an empty object of the stated size.
    const auto emf = ReadRtf("{\\pict\\emfblip\\picw2540\\pich1270 0102\r\nAB}");
    ASSERT_EQ(emf.size(), 1u);
    ASSERT_TRUE(emf[0].HasObject);
    EXPECT_EQ(emf[0].ObjectWidth, 96);
    EXPECT_EQ(emf[0].ObjectHeight, 48);
    ASSERT_TRUE(emf[0].Graphic);
    EXPECT_EQ(emf[0].Graphic->Kind(), TEasyGraphicKind::gkEnhMetafile);
    EXPECT_EQ(emf[0].Graphic->SaveToBytes(), QByteArray("\x01\x02\xAB", 3));

    // \wmetafile8 data comes back with 22 header bytes ahead of its single data byte. The header
    // holds the pixel width, 96 units per inch, and a check word equal to the XOR of the first ten
    // 16-bit words.
    const auto wmf = ReadRtf("{\\pict\\wmetafile8\\picw2540\\pich2540 FF}");
    ASSERT_EQ(wmf.size(), 1u);
    const QByteArray bytes = wmf[0].Graphic->SaveToBytes();
    ASSERT_EQ(bytes.size(), 23);
    EXPECT_EQ(bytes.left(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
    EXPECT_EQ(uchar(bytes[10]), 96); // right = width in pixels
    EXPECT_EQ(uchar(bytes[14]), 96); // units per inch
    int check = 0;
    for (int i = 0; i < 10; ++i)
        check ^= uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8);
    EXPECT_EQ(check, uchar(bytes[20]) | (uchar(bytes[21]) << 8));
    EXPECT_EQ(bytes.back(), '\xFF');

    // Formats nobody reads are dropped.
    EXPECT_TRUE(ReadRtf("{\\pict\\macpict\\picw10\\pich10 00}").empty());
}

TEST(RtfImport, PixelPicturesGoThroughTheLoader)
{
    TEasyRtfImporter imp;
    imp.GraphicLoader = FakeLoader();
    // Width given and doubled, height taken from the graphic.
    auto runs = ReadRtf("{x\\pict\\pngblip\\picw10\\picscalex200 89504E47}", &imp);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_TRUE(runs[1].HasObject);
    EXPECT_EQ(runs[1].ObjectWidth, 20);
    EXPECT_EQ(runs[1].ObjectHeight, 5);
    // Stretch is set here, where a scale was given, and stays off for the bitmap below, which has
    // none.
    EXPECT_TRUE(runs[1].Stretch);
    auto *g = static_cast<FakeGraphic *>(runs[1].Graphic.get());
    EXPECT_EQ(g->Format, TEasyPictureFormat::pfPng);
    EXPECT_EQ(g->Bytes, QByteArray("\x89PNG"));

    // A device-independent bitmap gets its file header: size and pixel offset.
    runs = ReadRtf("{\\pict\\dibitmap0\\picw7\\pich5 "
                   "28000000070000000500000001001800000000000000000000000000000000000000000000000000 0000}",
                   &imp);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].Stretch);
    g = static_cast<FakeGraphic *>(runs[0].Graphic.get());
    // 56 is the 14 file-header bytes plus the 42 bitmap bytes given as hex. The header begins with
    // BM, then that size, and places the pixel data at offset 54.
    ASSERT_EQ(g->Bytes.size(), 14 + 42);
    EXPECT_EQ(g->Bytes.left(2), "BM");
    EXPECT_EQ(uchar(g->Bytes[2]), 56);
    EXPECT_EQ(uchar(g->Bytes[10]), 54);

    // \bin data is taken as it stands, braces and all; the text after it is read.
    RtfRecorder rec;
    rec.Attach(imp);
    // After \bin4 and its delimiting space, the next four bytes are data even though they look
    // like braces and a control word; the brace after them closes the picture.
    imp.ParseBytes("{\\pict\\jpegblip\\bin4 }{\\x} after");
    ASSERT_EQ(rec.Runs.size(), 2u);
    g = static_cast<FakeGraphic *>(rec.Runs[0].Graphic.get());
    EXPECT_EQ(g->Format, TEasyPictureFormat::pfJpeg);
    EXPECT_EQ(g->Bytes, "}{\\x");
    EXPECT_EQ(rec.Runs[1].Text, " after");
}

TEST(RtfImport, ValidStreamsAndProgress)
{
    struct Case
    {
        QByteArray bytes;
        bool valid;
    };
    const QString wide = u"{\\rtf1 x}"_qs;
    // The same document as UTF-16 without a byte order mark; the third case prefixes the mark FF
    // FE.
    const QByteArray utf16(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    const Case cases[] = {
        {"{\\rtf1\\ansi x}", true}, {utf16, true}, {"\xFF\xFE" + utf16, true}, {"{\\rt", false}, {"hello world", false}, {"", false},
    };
    TEasyRtfImporter imp;
    for (const Case &c : cases) {
        QByteArray data = c.bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // Each stream is moved off its start first, and IsValidStream must return it to position 0
        // whatever its verdict.
        buffer.seek(3 < data.size() ? 3 : 0);
        EXPECT_EQ(imp.IsValidStream(buffer), c.valid) << c.bytes.toHex().constData();
        EXPECT_EQ(buffer.pos(), 0);
    }

    std::vector<std::pair<int, int>> progress;
    // The handler logs every progress report; this input is expected to give exactly four, from 0
    // to 3 of a total of 3.
    imp.OnProgress = [&](void *, int pos, int size) { progress.emplace_back(pos, size); };
    imp.ParseBytes("{a\r\nb\nc}");
    const std::vector<std::pair<int, int>> expected = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(progress, expected);
}

TEST(RtfImport, WordProcessorFileKeepsItsText)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/rtf/wordprocessor.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TEasyRtfImporter imp;
    // IsValidStream leaves the file at its start, so ParseStream then reads it whole.
    ASSERT_TRUE(imp.IsValidStream(file));
    RtfRecorder rec;
    rec.Attach(imp);
    imp.ParseStream(file);
    const QString expected = u"Plain line with accents: café, naïve, Ærøskøbing, São Paulo.\r\n"
                             "Bold words and italic words and red words.\r\n"
                             "Greek: Καλημέρα κόσμε. Russian: Привет, мир.\r\n"
                             "Chinese: 你好，世界。 Japanese: こんにちは。\r\n"
                             "Symbols: “quotes” – dash — € ∑ and braces {x} back\\slash.\r\n"
                             "Outside the basic plane: 𝄞 clef.\r\n"
                             "A link: example page here.\r\n"
                             "north\tsüd\r\n"
                             "ost\twest\r\n"
                             "After the table.\r\n"_qs;
    EXPECT_EQ(rec.Text(), expected);
    EXPECT_EQ(rec.Find("Bold words")->Style, efsBold);
    EXPECT_EQ(rec.Find("italic words")->Style, efsItalic);
    EXPECT_EQ(rec.Find("red words")->Color, 255u);
    EXPECT_EQ(rec.Find("example page")->Url, "https://example.org/page?q=1");
    EXPECT_EQ(imp.FontName(3), "Liberation Serif");
}

// Hostile input: every case must end, with a best-effort result.
TEST(RtfImport, HugeNumbersAndDeepNestingAreBounded)
{
    TEasyRtfImporter imp;
    // A font number that large is dropped from the table along with its name, so only f1 remains.
    // Selecting that number, and a huge colour number, both leave the defaults.
    auto runs = ReadRtf("{\\rtf1{\\fonttbl{\\f2000000000 Big;}{\\f1 Small;}}\\f2000000000\\cf99999999 x}", &imp);
    EXPECT_EQ(imp.FontCount(), 1);
    EXPECT_EQ(imp.FontName(1), "Small");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Font, "Times New Roman");

    // 200000 nested groups are still read through: bold holds inside them, and the group after
    // them is italic only.
    const QByteArray deep = QByteArray(200000, '{') + "\\b deep" + QByteArray(200000, '}') + "{\\i after}";
    runs = ReadRtf(deep);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "deep");
    EXPECT_EQ(runs[0].Style, efsBold);
    EXPECT_EQ(runs[1].Style, efsItalic);

    QByteArray cells = "{\\trowd";
    // 5000 cell edges are more than a row keeps, so the closing row reports EasyRtfMaxCells
    // widths.
    for (int i = 1; i <= 5000; ++i)
        cells += "\\cellx" + QByteArray::number(i * 10);
    runs = ReadRtf(cells + " a\\row}");
    ASSERT_FALSE(runs.empty());
    ASSERT_TRUE(runs.back().IsRow);
    EXPECT_EQ(int(runs.back().CellWidths.size()), EasyRtfMaxCells);

    struct Case
    {
        QByteArray rtf;
        QString text;
    };
    // Truncated or malformed input: stray braces, a \bin length past the end or negative, and
    // unfinished tables, fields, pictures and escapes. Each case keeps the text read so far.
    const Case cases[] = {
        {"}}}}x{{{", "x"},
        {"{\\rtf1 abc\\bin2000000000 ", "abc"},
        {"{\\rtf1 abc\\bin-5 d}", "abcd"},
        {"{\\rtf1{\\colortbl", ""},
        {"{\\rtf1{\\fonttbl{\\f0 Ar", ""},
        {"{\\field{\\*\\fldinst", ""},
        {"{\\pict\\pngblip 89504", ""},
        {"{\\rtf1 x\\", "x"},
        {"{\\rtf1 x\\'", "x"},
        {"{\\rtf1 x\\'4", "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadRtfText(c.rtf), c.text) << c.rtf.constData();
}

TEST(RtfImport, SeededFuzzNeverCrashesOrRunsAway)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/rtf/wordprocessor.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray base = file.readAll() + "{\\pict\\dibitmap0 0011}{\\trowd\\cellx99 a\\cell\\row}";
    const QByteArray pieces[] = {"{", "}", "\\", "\\'", "\\u", "\\bin", "\\*", "\\pict", "\\field", "\\fonttbl",
                                 "\\colortbl", "\\trowd", "\\cellx", "\\row", "\\par", "9999999999", "-", " ", "\r\n"};
    // A fixed seed makes every run produce the same 400 inputs.
    std::mt19937 random(20261212);
    TEasyRtfImporter imp;
    imp.GraphicLoader = FakeLoader();
    // One importer and loader serve every round; a fresh recorder per round collects only that
    // round's text.
    for (int round = 0; round < 400; ++round) {
        QByteArray data = base;
        // Between 1 and 12 edits per round on the sample document plus a picture and a row: insert
        // an RTF fragment, remove up to 39 bytes, overwrite one byte, or cut the data off.
        const int edits = 1 + int(random() % 12);
        for (int e = 0; e < edits; ++e) {
            // Positions run from 0 to the current size, so an insert may append, while an
            // overwrite at the end is skipped.
            const int at = int(random() % uint32_t(data.size() + 1));
            switch (random() % 4) {
            case 0: data.insert(at, pieces[random() % std::size(pieces)]); break;
            case 1: data.remove(at, int(random() % 40)); break;
            case 2:
                if (at < data.size())
                    data[at] = char(random() % 256);
                break;
            case 3: data.truncate(at); break;
            }
        }
        RtfRecorder rec;
        rec.Attach(imp);
        imp.ParseBytes(data);
        // Each input byte yields at most two characters (\par and \row give CR LF).
        EXPECT_LE(rec.Text().size(), 2 * data.size() + 2) << "round " << round;
    }
}
