// A large file, loaded in parts on several threads, opens in the running
// program with every line and break as on disk and saves byte for byte.
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "painter.h"
#include "mainform.h"
#include "qf_documents.h"

#include "easysource.h"
#include "easystrings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

namespace {

// Lines with every kind of break and multi-byte characters, past the size
// at which a file loads on a worker, with a mark or without.
QByteArray MixedLargeText(bool Mark)
{
    const QByteArray lines[] = {
        "const caf\xC3\xA9 = compute(width, height); // \xE2\x82\xAC\n",
        "let na\xC3\xAFve = \"\xF0\x9F\x98\x80\";\r\n",
        "\tindented\r",
        "\n",
    };
    QByteArray r = Mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    r.reserve(LargeFileSize + (4 << 20));
    for (int i = 0; r.size() < LargeFileSize + (2 << 20); ++i)
        r += lines[i % 4];
    return r + "last line";
}

} // namespace

TEST(LargeOpen, AMixedLargeFileOpensWholeAndSavesByteForByte)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark ? "with a mark" : "without a mark");
        const QByteArray bytes = MixedLargeText(mark);
        const QString file = h.WriteFile(mark ? QStringLiteral("marked.js") : QStringLiteral("plain.js"), bytes);
        TChildForm *w = h.Open(file);
        ASSERT_NE(w, nullptr);
        const TEasyStrings &lines = w->EditSource()->Strings();
        // Lines end at LF, CR LF and CR alike: the count is that of the breaks.
        const qsizetype breaks = bytes.count('\n') + bytes.count('\r') - bytes.count("\r\n");
        EXPECT_EQ(lines.Count(), breaks + 1);
        EXPECT_EQ(lines.Get(lines.Count() - 1), QStringLiteral("last line"));
        EXPECT_EQ(lines.Get(1), QStringLiteral("let na\u00efve = \"\U0001F600\";"));
        EXPECT_EQ(h.Caret(), QPoint(0, 0));
        // One character typed and taken back, then saved.
        h.Type(QStringLiteral("x"));
        h.Key(Qt::Key_Backspace);
        ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll() == bytes);
    }
}

TEST(LargeOpen, TheStatusBarShowsTheWholeLineNumberAndSizeOfALargeFile)
{
    // Eleven million short lines: the caret's line number at the end and
    // the size in megabytes are wider than the panes' designed widths.
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray text = QByteArray("xxxxxxxxx\n").repeated(11'000'000);
    const QString file = h.WriteFile(QStringLiteral("many.txt"), text);
    text.clear();
    ASSERT_NE(h.Open(file), nullptr);
    h.Key(Qt::Key_End, Qt::ControlModifier);
    QLabel *position = h.Window().StatusPane(QStringLiteral("StatusPanelPosition"));
    QLabel *size = h.Window().StatusPane(QStringLiteral("StatusPanelSize"));
    ASSERT_TRUE(position && size);
    ASSERT_TRUE(h.WaitFor([&] { return position->text().startsWith(QStringLiteral("11000001 :")); }))
        << position->text().toStdString();
    ASSERT_TRUE(h.WaitFor([&] { return size->text().endsWith(QStringLiteral(" mb")); })) << size->text().toStdString();
    h.Wait(100);
    for (QLabel *pane : {position, size}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        const int needed = pane->fontMetrics().horizontalAdvance(pane->text()) + 2 * pane->margin()
                           + pane->contentsMargins().left() + pane->contentsMargins().right();
        EXPECT_GE(pane->width(), needed) << pane->text().toStdString();
    }
}

TEST(LargeOpen, APaintOfALongLineTakesOnlyTheColumnsInView)
{
    // A line of a megabyte of minified script, then a short line typed
    // into: each repaint paints the columns in view, whether code folding
    // (its buttons in the gutter) is on or off.
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray unit = "var a=function(b,c){return b+c};";
    const QByteArray text = unit.repeated((1 << 20) / unit.size()) + "\n\n";
    for (const bool folding : {false, true}) {
        SCOPED_TRACE(folding ? "code folding on" : "code folding off");
        CodeCollapse = false;
        CodeCollapse2 = folding;
        const QString name = folding ? QStringLiteral("folding.min.js") : QStringLiteral("plain.min.js");
        ASSERT_NE(h.Open(h.WriteFile(name, text)), nullptr);
        h.SetCaret(0, 1);
        h.Type(QStringLiteral("ab"));
        h.Wait(200);
        const qint64 before = PainterCharsPainted();
        const QImage shot = h.Grab();
        const qint64 painted = PainterCharsPainted() - before;
        EXPECT_FALSE(shot.isNull());
        // The view and the minimap: a few thousand cells, not the line.
        EXPECT_LT(painted, qint64(64) << 10) << "characters painted by one repaint";
        EXPECT_EQ(h.Text().section(QLatin1Char('\n'), 1, 1).left(2), QStringLiteral("ab"));
    }
}
