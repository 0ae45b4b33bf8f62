/*
 * Drives the RTF writer the way the editor exports text. NewLine opens each line with the
 * paragraph or table row that formats it and whether a line came before, then WriteString adds
 * runs with optional character attributes or an embedded object. Writer gathers the output in a
 * memory buffer. Finish flushes it, putting the header ahead of the body; the header's font and
 * colour tables include what the body used, such as the bullet font and a highlight colour. Body()
 * gives the per-line strings for single-line checks, and several tests read the output back with
 * the importer to check that text, colours, links and pictures round-trip.
 */
#include "rtfexport.h"
#include "rtfimport.h"
#include "rtftesthelpers.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Base font for the writer and for Attrs: 10 points, colour 0, charset 0. The header lists it as
// font 0.
TEasyFont Arial()
{
    TEasyFont f;
    f.Name = QStringLiteral("Arial");
    f.Size = 10;
    f.Color = 0;
    f.Charset = 0;
    return f;
}

// Members are built in declaration order, so the buffer exists and is opened before the exporter
// receives it. They are destroyed in reverse, so the exporter goes before the buffer it writes to.
struct Writer
{
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<TEasyRtfExporter> rtf;
    explicit Writer(const TEasyFont &font = Arial())
    {
        buffer.open(QIODevice::WriteOnly);
        rtf = std::make_unique<TEasyRtfExporter>(&buffer, font);
    }
    // Flushes, then returns everything written so far.
    QByteArray Finish()
    {
        rtf->Flush();
        return bytes;
    }
};

// Builds character attributes from the base font with one colour, style and background;
// EasyNoColor as background means no highlight.
TCustomEasyEditorAttributes Attrs(TEasyColor color, TEasyFontStyles style = 0, TEasyColor back = EasyNoColor)
{
    TCustomEasyEditorAttributes a;
    a.Assign(Arial());
    a.SetColor(color);
    a.SetStyle(style);
    a.SetBkColor(back);
    return a;
}

} // namespace

TEST(RtfExport, FirstRunWritesEveryWordThenOnlyChanges)
{
    Writer w;
    w.rtf->NewLine(nullptr, false);
    w.rtf->WriteString("one", nullptr, nullptr);
    const auto bold = Attrs(0, efsBold);
    w.rtf->WriteString("two", &bold, nullptr);
    w.rtf->WriteString("three", &bold, nullptr);
    const auto plain = Attrs(0);
    w.rtf->WriteString("four", &plain, nullptr);
    const QByteArray out = w.Finish();
    // The first run states colour, font, size and script in full, with size 10 written as 20
    // half-points. Later runs write only what changed: 'three' keeps bold and gets no words, and
    // 'four' gets only b0.
    EXPECT_TRUE(out.contains("\\cf0\\f0\\fs20\\nosupersub one\\b two")) << out.constData();
    EXPECT_TRUE(out.contains("\\b twothree\\b0 four")) << out.constData();
    // The colour table holds black for colour 0.
    EXPECT_TRUE(out.startsWith("{\\rtf1\\ansi {\\fonttbl\r\n{\\f0\\fcharset0\\fnil Arial;}}"
                               "{\\colortbl\r\n\\red0\\green0\\blue0;}"))
        << out.constData();
    EXPECT_TRUE(out.endsWith("four\r\n}"));
}

TEST(RtfExport, TextEscapes)
{
    struct Case
    {
        QString text;
        QString written;
    };
    const Case cases[] = {
        {"a{b}c\\d", "a\\{b\\}c\\\\d"},
        {"x\ty", "x\\tab y"},
        {u"é"_qs, "\\u233?"},
        {QString(QChar(0x7FFF)), "\\u32767?"},
        {QString(QChar(0x9999)), "\\u-26215?"},
        {QString(QChar(0xFFFF)), "\\u-1?"},
        {u"𝄞"_qs, "\\u-10188?\\u-8930?"},
    };
    for (const Case &c : cases) {
        Writer w;
        EXPECT_EQ(w.rtf->EscapeText(c.text), c.written) << c.written.toStdString();
    }
}

TEST(RtfExport, LineBreaksAndBackgrounds)
{
    // One line: no \par; two lines: exactly one.
    for (int lines : {1, 2, 3}) {
        Writer w;
        for (int i = 0; i < lines; ++i) {
            // The second argument tells NewLine that a line came before; only then is \par
            // written, giving lines - 1 in total.
            w.rtf->NewLine(nullptr, i > 0);
            w.rtf->WriteString("line", nullptr, nullptr);
        }
        EXPECT_EQ(w.Finish().count("\\par"), lines - 1) << lines;
    }

    Writer w;
    w.rtf->NewLine(nullptr, false);
    const auto none = Attrs(0);
    const auto yellow = Attrs(0, 0, 0x00FFFF);
    w.rtf->WriteString("plain", &none, nullptr);
    w.rtf->WriteString("marked", &yellow, nullptr);
    w.rtf->WriteString("again", &none, nullptr);
    const QByteArray out = w.Finish();
    // Only the run with a background is wrapped in a highlight group, so the run after it needs no
    // reset.
    EXPECT_TRUE(out.contains(" plain{\\highlight1 marked}again")) << out.constData();
    EXPECT_EQ(out.count("\\highlight"), 1);
    // Background 0x00FFFF enters the colour table as red 255, green 255, blue 0: the low byte is
    // red and the high byte blue.
    EXPECT_TRUE(out.contains("\\red255\\green255\\blue0;"));
}

TEST(RtfExport, ParagraphsBulletsAndNumbers)
{
    Writer w;
    TCustomEasyParagraph bullet;
    bullet.SetNumbering(nbsBullet);
    TCustomEasyParagraph numbered;
    numbered.SetNumbering(nbsNumber);
    numbered.SetNumber(3);
    TCustomEasyParagraph centred;
    centred.SetAlignment(algCenter);
    centred.SetLeftIndent(20);
    // The first bullet line opens with \pard and the bullet list definition using font f1, which
    // the header then lists.
    w.rtf->NewLine(&bullet, false);
    w.rtf->WriteString("first", nullptr, nullptr);
    w.rtf->NewLine(&bullet, true);
    w.rtf->WriteString("second", nullptr, nullptr);
    w.rtf->NewLine(&numbered, true);
    w.rtf->WriteString("third", nullptr, nullptr);
    w.rtf->NewLine(&centred, true);
    w.rtf->WriteString("fourth", nullptr, nullptr);
    w.rtf->NewLine(nullptr, true);
    w.rtf->WriteString("fifth", nullptr, nullptr);
    // Body holds one entry per line starting at index 1, so five lines give six entries.
    const QStringList body = w.rtf->Body();
    ASSERT_EQ(body.size(), 6);
    EXPECT_TRUE(body[1].startsWith("\\pard\\ql{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}"))
        << body[1].toStdString();
    // The second bullet: no \pard, no list definition.
    EXPECT_EQ(body[2], "\\par\\ql{\\pntext\\f1\\'B7\\tab}second");
    // A numbered paragraph after bullets starts afresh with \pard and writes its number 3 both as
    // list text and in the definition.
    EXPECT_TRUE(body[3].startsWith("\\par\\pard\\ql{\\listtext 3.\\tab}{\\*\\pn\\pnlvlbody\\pnindent360\\pntxta 3.}"))
        << body[3].toStdString();
    // Left indent 20 goes out as \li299. The last line, with no paragraph, still resets with
    // \pard.
    EXPECT_EQ(body[4], "\\par\\pard\\qc\\li299 fourth");
    EXPECT_EQ(body[5], "\\par\\pard fifth");
    EXPECT_TRUE(w.Finish().contains("{\\f1\\fcharset0\\fnil Symbol;}"));
}

TEST(RtfExport, TableRowsAreClosedWithTheirMissingCells)
{
    TCustomEasyTable table;
    // One row with three cells of width 40, built directly on the row list; the row frame gives
    // top and left lines only.
    TCustomEasyTableRow *row = table.Rows().AddRow();
    for (int i = 0; i < 3; ++i)
        row->Cells().Add()->SetWidth(40);
    row->SetFrame(tfAbove | tfLeftSide);
    // The middle cell's background becomes colour table entry 1, since entry 0 is black, and is
    // written as clcbpat1 before its cell edge.
    row->Cells().Items(1)->SetBackColor(0x0000FF);
    Writer w;
    // Passing the row to NewLine starts the table row; the next NewLine without a paragraph closes
    // it.
    w.rtf->NewLine(row, false);
    w.rtf->WriteString("a\tb", nullptr, nullptr);
    w.rtf->NewLine(nullptr, true);
    w.rtf->WriteString("after", nullptr, nullptr);
    const QStringList body = w.rtf->Body();
    ASSERT_EQ(body.size(), 3);
    EXPECT_TRUE(body[1].startsWith("\\pard\\trowd\\trgaph")) << body[1].toStdString();
    EXPECT_TRUE(body[1].contains("\\trql\\trautofit1\\trpaddl")) << body[1].toStdString();
    EXPECT_TRUE(body[1].contains("\\trbrdrt\\brdrs\\brdrw10\\trbrdrb\\brdrnone\\trbrdrl\\brdrs\\brdrw10"
                                 "\\trbrdrr\\brdrnone\\clNoWrap"))
        << body[1].toStdString();
    // Cell edges are running sums of the widths (40 pixels are 601 twips).
    EXPECT_TRUE(body[1].contains("\\cellx601\\clNoWrap")) << body[1].toStdString();
    EXPECT_TRUE(body[1].contains("\\clcbpat1\\cellx1201\\clNoWrap")) << body[1].toStdString();
    EXPECT_TRUE(body[1].contains("\\cellx1799\\cf0")) << body[1].toStdString();
    // The text held one tab for three cells: its own cell and the empty last
    // one are closed before the row.
    EXPECT_TRUE(body[1].endsWith(" a\\cell b\\cell\\cell\\row\\pard")) << body[1].toStdString();
    EXPECT_EQ(body[2], "after");

    // Read back: the row's text with a tab between its cells.
    RtfRecorder rec;
    TEasyRtfImporter imp;
    rec.Attach(imp);
    // Importing the exported row gives a tab for every closed cell and CR LF for the row end.
    imp.ParseBytes(w.Finish());
    EXPECT_EQ(rec.Text(), "a\tb\t\r\nafter");
}

TEST(RtfExport, NonLatinFontNamesAndWriteErrors)
{
    TEasyFont font = Arial();
    font.Name = u"微软雅黑"_qs;
    font.Charset = 134;
    font.Pitch = fpFixed;
    Writer w(font);
    w.rtf->NewLine(nullptr, false);
    w.rtf->WriteString(u"中文"_qs, nullptr, nullptr);
    const QByteArray out = w.Finish();
    for (char c : out)
        ASSERT_LT(uchar(c), 128u) << out.constData();
    EXPECT_TRUE(out.contains("{\\f0\\fcharset134\\fnil\\fprq2 \\u24494?\\u-28817?\\u-26939?\\u-24879?;}")) << out.constData();
    TEasyRtfImporter imp;
    const auto runs = ReadRtf(out, &imp);
    // The importer reads the escaped name back into font 0 and gives the text that font.
    EXPECT_EQ(imp.FontName(0), font.Name);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Text, u"中文"_qs);
    EXPECT_EQ(runs[0].Font, font.Name);

    QBuffer closed;
    // The buffer was never opened, so writing fails and Flush throws EEasyExportError.
    TEasyRtfExporter refused(&closed, Arial());
    refused.NewLine(nullptr, false);
    refused.WriteString("x", nullptr, nullptr);
    EXPECT_THROW(refused.Flush(), EEasyExportError);
}

// What the editor copies with colours comes back the same through the reader.
TEST(RtfRoundTrip, ColouredSelectionKeepsTextColoursAndStyles)
{
    struct Piece
    {
        QString text;
        TEasyColor color;
        TEasyFontStyles style;
        TEasyColor back;
    };
    const std::vector<std::vector<Piece>> lines = {
        {{"function", 0x800000, efsBold, EasyNoColor}, {" ", 0, 0, EasyNoColor}, {"f", 0x000080, 0, EasyNoColor},
         {"() {", 0, 0, EasyNoColor}},
        {{"\treturn ", 0, efsBold, EasyNoColor}, {u"\"café 香 𝄞\""_qs, 0x008000, efsItalic, EasyNoColor},
         {"; ", 0, 0, EasyNoColor}, {"// {note} \\ x", 0x808080, efsItalic | efsBold, 0xE0FFFF}},
        {{"}", 0, 0, EasyNoColor}},
    };
    Writer w;
    // One tuple per UTF-16 unit with its colour, style and background. Lines are separated by CR
    // LF with neutral attributes, matching how the reader's line-end runs are compared below.
    std::vector<std::tuple<QChar, TEasyColor, TEasyFontStyles, TEasyColor>> expected;
    for (size_t l = 0; l < lines.size(); ++l) {
        w.rtf->NewLine(nullptr, l > 0);
        for (const Piece &p : lines[l]) {
            const auto a = Attrs(p.color, p.style, p.back);
            w.rtf->WriteString(p.text, &a, nullptr);
            for (QChar c : p.text)
                expected.emplace_back(c, p.color, p.style, p.back);
        }
        if (l + 1 < lines.size())
            for (QChar c : QStringLiteral("\r\n"))
                expected.emplace_back(c, 0, 0, EasyNoColor);
    }
    std::vector<std::tuple<QChar, TEasyColor, TEasyFontStyles, TEasyColor>> actual;
    // Line-end runs may carry whatever attributes the reader gives them, so they are compared as
    // neutral; every other unit takes its run's attributes.
    for (const RtfRun &r : ReadRtf(w.Finish()))
        for (QChar c : r.Text)
            if (r.Text == "\r\n")
                actual.emplace_back(c, 0, 0, EasyNoColor);
            else
                actual.emplace_back(c, r.Color, r.Style, r.Back);
    EXPECT_EQ(actual, expected);
}

TEST(RtfRoundTrip, PicturesAndLinks)
{
    Writer w;
    w.rtf->NewLine(nullptr, false);
    auto link = Attrs(0xFF0000, efsUnderline);
    link.SetUrl("https://example.org/a?b=1");
    w.rtf->WriteString("site", &link, nullptr);
    // A three-byte enhanced metafile shown at 96 x 48 pixels. The writer embeds it as hex, with
    // its size in hundredths of a millimetre: 96 px is one inch, or 2540.
    TEasyPictureObject emf(std::make_shared<TEasyMetafileGraphic>(TEasyGraphicKind::gkEnhMetafile,
                                                                  QByteArray("\x01\x00\xFE", 3), 96, 48));
    emf.SetWidth(96);
    emf.SetHeight(48);
    w.rtf->WriteString(QString(), nullptr, &emf);
    const QByteArray out = w.Finish();
    EXPECT_TRUE(out.contains("{\\field{\\*\\fldinst {HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt "));
    EXPECT_TRUE(out.contains("{\\pict\\emfblip\\picw2540\\pich1270 0100FE}"));

    const auto runs = ReadRtf(out);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "site");
    EXPECT_EQ(runs[0].Url, "https://example.org/a?b=1");
    EXPECT_EQ(runs[0].Style, efsUnderline);
    ASSERT_TRUE(runs[1].HasObject);
    EXPECT_EQ(runs[1].ObjectWidth, 96);
    EXPECT_EQ(runs[1].ObjectHeight, 48);
    EXPECT_EQ(runs[1].Graphic->SaveToBytes(), QByteArray("\x01\x00\xFE", 3));

    // A picture the owner names instead of embedding keeps its name.
    Writer named;
    // Setting handled makes the writer emit the returned source instead of the picture data, with
    // the size left in pixels (picw96).
    named.rtf->OnWriteImage = [](void *, TEasyGraphic *, QString &source, bool &handled) {
        source = "img/logo.png";
        handled = true;
    };
    named.rtf->NewLine(nullptr, false);
    named.rtf->WriteString(QString(), nullptr, &emf);
    const QByteArray namedOut = named.Finish();
    EXPECT_TRUE(namedOut.contains("{\\pict\\picw96\\pich48 {\\*\\pictsrc {PICTSOURCE \"img/logo.png\"}}}"));
}
