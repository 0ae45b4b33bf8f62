/*
 * Exercises TEasyFmtExport, which walks the lines of a TEasyEditSource with their per-character
 * style codes. It cuts the text into runs of equal code, colours each run through the
 * GetTokenStyle hook, and passes the runs and line breaks to an exporter. CallRecorder logs those
 * calls as strings. Document builds a three-line text with codes, so that whole-text, selection,
 * column-block, object-character and RTF output can each be compared with what is expected.
 */
#include "fmtexport.h"
#include "rtftesthelpers.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// An exporter that records the calls it gets.
struct CallRecorder : TCustomEasyExporter
{
    // Each entry is "text#colour" with the colour in hex, or "nl"/"NL" for a line break.
    QStringList Calls;
    CallRecorder() : TCustomEasyExporter(nullptr, TEasyFont()) {}
    void NewLine(TCustomEasyParagraph *, bool StartNewLine) override
    {
        // Lower case marks the break given before the first line of a range of more than one line,
        // and upper case marks each break between lines.
        Calls << (StartNewLine ? QStringLiteral("NL") : QStringLiteral("nl"));
    }
    void WriteString(const QString &s, const TCustomEasyEditorAttributes *a, TCustomEasyEditorObject *) override
    {
        // A run without attributes is logged with colour 0.
        Calls << s + QLatin1Char('#') + QString::number(a ? a->Color() : 0u, 16);
    }
};

// Three lines; "key" has code 2, "value" code 3, the rest code 0.
struct Document
{
    TEasyEditSource source;
    TEasyFmtExport exporter{source};
    Document()
    {
        source.Strings().SetText("key = value\nother key\nlast");
        source.Strings().PutData(0, 1, 3, 2);
        source.Strings().PutData(0, 4, 3, 0);
        source.Strings().PutData(0, 7, 5, 3);
        source.Strings().PutData(1, 1, 6, 0);
        source.Strings().PutData(1, 7, 3, 2);
        // Code 2 gets 0x0000FF in bold, and code 3 gets 0x008000 on the window colour. Every other
        // code gets 0 with no background.
        exporter.GetTokenStyle = [](int style, TEasyColor &color, TEasyColor &back, TEasyFontStyles &fs) {
            color = style == 2 ? 0x0000FF : style == 3 ? 0x008000 : 0;
            back = style == 3 ? EasySysColorWindow : EasyNoColor;
            fs = style == 2 ? efsBold : 0;
        };
    }
};

} // namespace

TEST(FmtExport, RangesGiveTheirRunsAndLineBreaks)
{
    struct Case
    {
        const char *what;
        std::function<void(TEasyFmtExport &, TCustomEasyExporter &)> write;
        QStringList calls;
    };
    // Points are {column, line}, 0-based, and the end column is excluded. For example, {2,0}–{8,0}
    // covers "y = va". A range given end first is exported from its earlier point.
    const Case cases[] = {
        {"whole text",
         [](TEasyFmtExport &f, TCustomEasyExporter &e) { f.WriteAll(e); },
         {"nl", "key#ff", " = #0", "value#8000", "NL", "other #0", "key#ff", "NL", "last#0"}},
        {"one-line selection: no line break",
         [](TEasyFmtExport &f, TCustomEasyExporter &e) { f.WriteStream(e, {2, 0}, {8, 0}); },
         {"y#ff", " = #0", "va#8000"}},
        {"two lines, backwards",
         [](TEasyFmtExport &f, TCustomEasyExporter &e) { f.WriteStream(e, {3, 1}, {6, 0}); },
         {"nl", "value#8000", "NL", "oth#0"}},
        {"ending at the start of a line",
         [](TEasyFmtExport &f, TCustomEasyExporter &e) { f.WriteStream(e, {0, 1}, {0, 2}); },
         {"nl", "other #0", "key#ff", "NL"}},
        {"column block: each row's columns",
         [](TEasyFmtExport &f, TCustomEasyExporter &e) { f.WriteBlock(e, 0, 2, 2, 7); },
         {"y#ff", " = #0", "v#8000", "NL", "her #0", "k#ff", "NL", "st#0"}},
    };
    for (const Case &c : cases) {
        // A fresh document for every case keeps data and hooks from one case out of the next.
        Document doc;
        CallRecorder rec;
        c.write(doc.exporter, rec);
        EXPECT_EQ(rec.Calls, c.calls) << c.what;
    }
}

TEST(FmtExport, ObjectCharactersSplitRunsAndCallTheHook)
{
    Document doc;
    // Code 1 on column 2 of "last" marks its "a" as an object character.
    doc.source.Strings().PutData(2, 2, 1, 1);
    QStringList objects;
    // The hook gets the object's code instead of a run, which splits "last" into "l" and "st".
    doc.exporter.ExportObject = [&](TCustomEasyExporter &, int style) { objects << QString::number(style); };
    CallRecorder rec;
    doc.exporter.WriteStream(rec, {0, 2}, {4, 2});
    EXPECT_EQ(rec.Calls, (QStringList{"l#0", "st#0"}));
    EXPECT_EQ(objects, QStringList{"1"});
}

// Copy with colours of a column block: the block's text and colours, not an
// empty document.
TEST(FmtExport, ColumnBlockCopiesAsRtf)
{
    Document doc;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TEasyRtfExporter rtf(&buffer, doc.exporter.Font);
    doc.exporter.WriteBlock(rtf, 0, 1, 0, 3);
    rtf.Flush();
    const auto runs = ReadRtf(bytes);
    QString text;
    for (const RtfRun &r : runs)
        text += r.Text;
    EXPECT_EQ(text, "key\r\noth");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].Text, "key");
    EXPECT_EQ(runs[0].Color, 0x0000FFu);
    EXPECT_EQ(runs[0].Style, efsBold);
    // The view's own background is left out.
    EXPECT_EQ(RtfRecorder{runs}.Find("oth")->Back, EasyNoColor);
}
