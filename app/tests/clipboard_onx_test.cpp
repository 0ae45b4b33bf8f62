// The Extended Clipboard panel on an X server, fed by another program: xclip
// puts texts on the clipboard from its own process, the panel lists them,
// pastes an old one, stops listening when disabled, and a row dragged with
// the real pointer (xdotool) onto the editor is inserted there. The panel's
// rows are checked on a grab of the screen.
#include "programharness.h"

#include "clipboardpanel.h"
#include "datamain.h"
#include "easyeditwidget.h"
#include "mainform.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Puts Text on the clipboard from another process and waits until the
// program has heard of the change (its clipboard announced a new owner).
bool CopyWithXclip(TProgramHarness &H, const QString &Text)
{
    int changes = 0;
    const QMetaObject::Connection c =
        QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [&] { ++changes; });
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    bool ok = xclip.waitForStarted(5000);
    if (ok) {
        const QByteArray bytes = Text.toUtf8();
        xclip.write(bytes);
        xclip.closeWriteChannel();
        // xclip goes to the background once it owns the selection.
        ok = xclip.waitForFinished(20000) && xclip.exitCode() == 0;
    }
    ok = ok && H.WaitFor([&] { return changes > 0; }, 10000);
    H.Wait(30);
    QObject::disconnect(c);
    return ok;
}

QStringList PanelRows(const TpnClipboard *Panel)
{
    QStringList rows;
    const QAbstractItemModel *m = Panel->ListBox->model();
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data(Qt::UserRole).toString();
    return rows;
}

QStringList Numbered(int From, int To)
{
    QStringList out;
    for (int i = From; i >= To; --i)
        out << QStringLiteral("text %1").arg(i);
    return out;
}

// Runs xdotool with Args in the background; the test's event loop keeps
// turning meanwhile (a drag runs its own loop on the real pointer).
void XdotoolDetached(const QStringList &Args)
{
    QProcess::startDetached(QStringLiteral("xdotool"), Args);
}

bool IsBackground(const QColor &Pixel, const QColor &Back)
{
    return qAbs(Pixel.red() - Back.red()) + qAbs(Pixel.green() - Back.green()) + qAbs(Pixel.blue() - Back.blue()) < 24;
}

// The bounding box of the pixels of Image inside Area that differ from Back.
QRect InkBox(const QImage &Image, const QRect &Area, const QColor &Back)
{
    QRect box;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (!IsBackground(Image.pixelColor(x, y), Back))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(ClipboardOnX, AnotherProgramsCopiesFillThePanelForPastingAndDragging)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X server, xclip and xdotool";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.Window().showNormal();
    h.Window().setGeometry(40, 40, 1100, 760);
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("c.txt"), "")), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActExtClip")));
    TpnClipboard *panel = TpnClipboard::Instance();
    ASSERT_NE(panel, nullptr);
    QDockWidget *dock = h.Window().DockByName(QStringLiteral("dockPanelClipboard"));
    ASSERT_TRUE(h.WaitFor([&] { return dock->isVisible() && panel->ListBox->isVisible(); }));

    // 25 texts: the newest 24, newest first.
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(CopyWithXclip(h, QStringLiteral("text %1").arg(i))) << i;
    ASSERT_TRUE(h.WaitFor([&] { return PanelRows(panel).value(0) == QStringLiteral("text 25"); }));
    EXPECT_EQ(PanelRows(panel), Numbered(25, 2));

    // Texts that add no row: one already listed (on top or further down),
    // and one of 300,000 characters.
    const struct
    {
        const char *What;
        QString Text;
    } unchanged[] = {
        {"the newest again", QStringLiteral("text 25")},
        {"an older one again", QStringLiteral("text 9")},
        {"300,000 characters", QString(300000, QLatin1Char('x'))},
    };
    for (const auto &u : unchanged) {
        ASSERT_TRUE(CopyWithXclip(h, u.Text)) << u.What;
        h.Wait(100);
        EXPECT_EQ(PanelRows(panel), Numbered(25, 2)) << u.What;
    }

    // A double-click pastes an old entry; the order stays.
    QAbstractItemModel *model = panel->ListBox->model();
    const QRect row3 = panel->ListBox->visualRect(model->index(3, 0));
    EXPECT_FALSE(panel->btnPaste->isEnabled());
    QTest::mouseClick(panel->ListBox->viewport(), Qt::LeftButton, {}, row3.center());
    EXPECT_TRUE(panel->btnPaste->isEnabled()); // a selected row can be pasted
    QTest::mouseDClick(panel->ListBox->viewport(), Qt::LeftButton, {}, row3.center());
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("text 22")); })) << h.Text().toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("text 22"));
    h.Wait(100);
    EXPECT_EQ(PanelRows(panel), Numbered(25, 2));

    // Disable (the toolbar button) stops new rows; enabling it again takes
    // the next copy.
    QWidget *disable = panel->findChild<QToolBar *>()->widgetForAction(panel->btnDisable);
    ASSERT_NE(disable, nullptr);
    QTest::mouseClick(disable, Qt::LeftButton);
    EXPECT_TRUE(panel->btnDisable->isChecked());
    ASSERT_TRUE(CopyWithXclip(h, QStringLiteral("unseen")));
    h.Wait(100);
    EXPECT_EQ(PanelRows(panel), Numbered(25, 2));
    QTest::mouseClick(disable, Qt::LeftButton);
    EXPECT_FALSE(panel->btnDisable->isChecked());
    ASSERT_TRUE(CopyWithXclip(h, QStringLiteral("seen")));
    ASSERT_TRUE(h.WaitFor([&] { return PanelRows(panel).value(0) == QStringLiteral("seen"); }));
    EXPECT_EQ(PanelRows(panel).mid(1), Numbered(25, 3));

    // The rows on the screen: a long one-line entry wraps and is cut at
    // 87 px; the picture 2 px from the row's corner, the text from 25 px.
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    longText = longText.trimmed();
    ASSERT_TRUE(CopyWithXclip(h, longText));
    ASSERT_TRUE(h.WaitFor([&] { return PanelRows(panel).value(0) == longText; }));
    panel->ListBox->setCurrentIndex(model->index(1, 0)); // the next row in the highlight colours
    h.Wait(300);
    const QRect row0 = panel->ListBox->visualRect(model->index(0, 0));
    EXPECT_EQ(row0.height(), TClipboardRowDelegate::MaxRowHeight);
    const QPoint origin = panel->ListBox->viewport()->mapToGlobal(row0.topLeft());
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral(SCREENSHOT_DIR "/clipboard-panel-onx.png"));
    const QRect onScreen(origin, row0.size());
    const QColor back = panel->ListBox->palette().color(QPalette::Base);
    const QColor highlight = panel->ListBox->palette().color(QPalette::Highlight);
    // The row fits the list's visible area, and the selected row below
    // begins (its frame, then its fill) exactly 87 px under the row's top.
    EXPECT_LE(row0.right(), panel->ListBox->viewport()->width() - 1);
    EXPECT_TRUE(IsBackground(shot.pixelColor(onScreen.left() + 10, onScreen.top() + 86), back));
    EXPECT_FALSE(IsBackground(shot.pixelColor(onScreen.left() + 10, onScreen.top() + 87), back));
    EXPECT_TRUE(IsBackground(shot.pixelColor(onScreen.left() + 10, onScreen.top() + 88), highlight))
        << shot.pixelColor(onScreen.left() + 10, onScreen.top() + 88).name().toStdString();
    // The picture: where its first drawn pixel lies in the 16 px image,
    // moved by 2 px from the row's corner.
    const QIcon icon = model->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    QImage picture(16, 16, QImage::Format_ARGB32_Premultiplied);
    picture.fill(back);
    {
        QPainter p(&picture);
        icon.paint(&p, QRect(0, 0, 16, 16));
    }
    const QRect pictureInk = InkBox(picture, picture.rect(), back);
    ASSERT_TRUE(pictureInk.isValid());
    const QRect iconInk = InkBox(shot, QRect(onScreen.left(), onScreen.top(), 24, 24), back);
    EXPECT_EQ(iconInk.topLeft() - onScreen.topLeft(), pictureInk.topLeft() + QPoint(2, 2));
    // The text: nothing between the picture and 25 px, nothing in the last
    // 5 px of the row, and its first glyph within a pixel or two of 25.
    const QRect textInk = InkBox(shot, QRect(onScreen.left() + 18, onScreen.top(), onScreen.width() - 18, 87), back);
    ASSERT_TRUE(textInk.isValid());
    EXPECT_GE(textInk.left() - onScreen.left(), TClipboardRowDelegate::TextLeft);
    EXPECT_LE(textInk.left() - onScreen.left(), TClipboardRowDelegate::TextLeft + 3);
    EXPECT_LE(textInk.bottom() - onScreen.top(), 87 - TClipboardRowDelegate::TextInset);
    EXPECT_LE(textInk.right() - onScreen.left(), onScreen.width() - TClipboardRowDelegate::TextInset);
    // The entry goes on past what the row shows: its last line ends with an ellipsis.
    const QStringList lines = TClipboardRowDelegate::LayoutLines(longText, panel->ListBox->font(), row0.width() - 30,
                                                                 87 - 10);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();

    // A row dragged with the pointer onto the editor is inserted there.
    h.Run(QStringLiteral("ActSelectAll"));
    h.Key(Qt::Key_Delete);
    ASSERT_TRUE(h.Text().trimmed().isEmpty());
    const QRect seenRow = panel->ListBox->visualRect(model->index(1, 0));
    const QPoint from = panel->ListBox->viewport()->mapToGlobal(seenRow.center());
    const QPoint to = h.Editor()->mapToGlobal(h.Editor()->rect().center());
    QStringList drag{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 12; ++step) {
        const QPoint p = from + (to - from) * step / 12;
        drag << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QString::number(p.x())
             << QString::number(p.y());
    }
    drag << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    XdotoolDetached(drag);
    EXPECT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("seen")); }, 10000)) << h.Text().toStdString();
    EXPECT_EQ(PanelRows(panel).value(1), QStringLiteral("seen"));
}
