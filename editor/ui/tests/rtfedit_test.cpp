// The editor's formatted export and RTF clipboard: selections and the whole
// text with the highlighting's colours, written as RTF and read back.
#include "edittesthelpers.h"
#include "painterview.h"
#include "rtfedit.h"
#include "rtfimport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One piece of text read back from exported RTF, with the foreground colour, font style and
// background colour that the importer gave it.
struct ExportedRun
{
    QString text;
    TEasyColor color;
    TEasyFontStyles style;
    TEasyColor back;
};

// Parses the RTF bytes and collects one run per non-empty text callback, in parse order, with that
// text's attributes, so tests can check both the text and the colours that survived export.
std::vector<ExportedRun> Runs(const QByteArray &rtf)
{
    TEasyRtfImporter reader;
    std::vector<ExportedRun> runs;
    reader.OnParseText = [&](void *, const QString &s, TCustomEasyEditorAttributes *a, TCustomEasyParagraph *,
                             TCustomEasyEditorObject *) {
        // Empty pieces are dropped, so per-run checks and TextOf see only real text.
        if (!s.isEmpty())
            runs.push_back({s, a->Color(), a->Style(), a->BkColor()});
    };
    reader.ParseBytes(rtf);
    return runs;
}

QString TextOf(const std::vector<ExportedRun> &runs)
{
    QString s;
    for (const ExportedRun &r : runs)
        s += r.text;
    return s;
}

// "key" (code 2) blue and bold, "value" (code 3) green and italic on the
// editor's white, the rest plain black.
struct ColouredEdit : EditFixture
{
    // Owned by the fixture and handed to the edit, so it must outlive every use the edit makes of
    // it.
    TableParser parser;
    ColouredEdit()
    {
        parser.Styles[2] = {0xFF0000, 0xFFFFFF, efsBold};
        parser.Styles[3] = {0x008000, 0xFFFFFF, efsItalic};
        parser.Styles[4] = {0, 0xFFFFFF, 0};
        edit.SetColor(0xFFFFFF);
        edit.SetFontColor(0);
        edit.SetParser(&parser);
        edit.EditSource()->SetStrings({"key = value", "next key", "end"});
        TEasyStrings &lines = *edit.Lines();
        lines.PutData(0, 1, 3, 2);
        lines.PutData(0, 4, 3, 4);
        lines.PutData(0, 7, 5, 3);
        lines.PutData(1, 1, 5, 4);
        lines.PutData(1, 6, 3, 2);
        lines.PutData(2, 1, 3, 4);
    }
    // The parser member is destroyed before the base fixture's edit, so it is detached here to
    // keep the edit from pointing at a dead parser.
    ~ColouredEdit() { edit.SetParser(nullptr); }
    // Exports to an in-memory buffer; with selection true only the selected text is written,
    // otherwise the whole text.
    QByteArray Export(bool selection)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TEasyEditFmtExport(edit).SaveToFmtStream(buffer, selection, TEasyRtfExporter::Class());
        return bytes;
    }
};

} // namespace

TEST(RtfEdit, SelectionsKeepTheirTextAndColours)
{
    struct Case
    {
        const char *what;
        QRect rect;
        TEasySelType type;
        QString text;
    };
    const Case cases[] = {
        {"stream over two lines", QRect(QPoint(6, 0), QPoint(4, 1)), TEasySelType::slStream, "value\r\nnext"},
        {"stream inside a line", QRect(QPoint(1, 0), QPoint(8, 0)), TEasySelType::slStream, "ey = va"},
        // A column block gives its rows, not an empty document.
        {"column block", QRect(QPoint(0, 0), QPoint(3, 2)), TEasySelType::slBlock, "key \r\nnext\r\nend"},
        {"no selection", QRect(), TEasySelType::slNone, ""},
    };
    for (const Case &c : cases) {
        // A fresh fixture for each case keeps one case's selection from leaking into the next.
        ColouredEdit f;
        f.edit.SetSelection(c.rect, c.type);
        const auto runs = Runs(f.Export(true));
        EXPECT_EQ(TextOf(runs), c.text) << c.what;
        for (const ExportedRun &r : runs) {
            // The background is never exported as a colour, even though every style and the editor
            // itself set white.
            EXPECT_EQ(r.back, EasyNoColor) << c.what << " " << r.text.toStdString();
            // "ey" comes from the in-line stream case, which cuts off the "k".
            if (r.text == "key" || r.text == "ey") {
                EXPECT_TRUE(r.color == 0xFF0000u && r.style == efsBold) << c.what;
            }
            // This matches both the full "value" and the clipped "va".
            if (r.text.startsWith("va")) {
                EXPECT_TRUE(r.color == 0x008000u && r.style == efsItalic) << c.what;
            }
        }
    }
}

TEST(RtfEdit, WholeTextToAFileWithEventsAndProgress)
{
    ColouredEdit f;
    QTemporaryDir dir;
    const QString path = dir.filePath("out.rtf");
    QStringList events;
    TEasyEditFmtExport exporter(f.edit);
    exporter.OnExporterCreated = [&](TCustomEasyExporter &) { events << "created"; };
    exporter.OnFileSave = [&](void *, int pos, int size) { events << QStringLiteral("%1/%2").arg(pos).arg(size); };
    exporter.OnFmtStreamSaved = [&] { events << "saved"; };
    exporter.SaveToFmtFile(path, TEasyRtfExporter::Class());
    // For three lines the progress reports 1/3 and 2/3, between the creation and saved events.
    EXPECT_EQ(events, (QStringList{"created", "1/3", "2/3", "saved"}));
    // Saving to a file also records that path as the source's file name.
    EXPECT_EQ(f.edit.EditSource()->FileName(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto runs = Runs(file.readAll());
    EXPECT_EQ(TextOf(runs), "key = value\r\nnext key\r\nend");

    // A directory that does not exist makes the save throw EEasyExportError instead of failing
    // silently.
    EXPECT_THROW(exporter.SaveToFmtFile(dir.filePath("missing/out.rtf"), TEasyRtfExporter::Class()), EEasyExportError);

    // Without its own progress event the export reports through the control's.
    QStringList viaEdit;
    f.edit.OnFileSave = [&](void *, int pos, int size) { viaEdit << QStringLiteral("%1/%2").arg(pos).arg(size); };
    TEasyEditFmtExport plain(f.edit);
    plain.SaveToFmtFile(path, TEasyRtfExporter::Class());
    EXPECT_EQ(viaEdit, (QStringList{"1/3", "2/3"}));
}

TEST(RtfEdit, CopyWithColoursAndPasteOfRtf)
{
    ColouredEdit f;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // With nothing selected the copy does nothing and reports false.
    EXPECT_FALSE(EasyCopyWithColors(f.edit, clipboard));
    f.edit.SetSelection(QRect(QPoint(0, 0), QPoint(3, 1)), TEasySelType::slBlock);
    ASSERT_TRUE(EasyCopyWithColors(f.edit, clipboard));
    const QMimeData *data = clipboard->mimeData();
    ASSERT_TRUE(data);
    // The block's right column is part of it (columns 0..3 of both lines).
    EXPECT_EQ(data->text(), "key \r\nnext");
    // The clipboard's RTF, turned back into plain text, matches its plain-text copy.
    EXPECT_EQ(EasyRtfPlainText(EasyClipboardRtf(data)), "key \r\nnext");

    // RTF from another program, as bytes under either name.
    for (const char *mime : {"text/rtf", "application/rtf"}) {
        EditFixture e;
        LoadText(e.edit, "ab|cd");
        QMimeData other;
        other.setData(mime, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'e9\\par {\\b x}}");
        ASSERT_TRUE(EasyPasteRtf(e.edit, &other)) << mime;
        // The expected text shows the paste landing between "ab" and "cd", with the RTF paragraph
        // mark splitting it across two lines.
        EXPECT_EQ(e.edit.Lines()->Text(), QStringLiteral("abcaf\u00E9\nxcd\n")) << mime;
        EXPECT_EQ(e.edit.CurrentPosition(), QPoint(1, 1)) << mime;
        // A single undo removes the whole multi-line paste.
        e.edit.EditSource()->Undo();
        EXPECT_EQ(e.edit.Lines()->Text(), "abcd\n") << mime;
    }
    QMimeData plain;
    plain.setText("x");
    // Data that offers only plain text is refused, and the paste reports false.
    EXPECT_FALSE(EasyPasteRtf(f.edit, &plain));
}
