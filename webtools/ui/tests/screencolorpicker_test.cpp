// The screen colour picker: screens joined into one frozen desktop, and on
// an X server a click picks the colour under the pointer, Esc nothing.
#include "screencolorpicker.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Returns an RGB32 image of the given size, filled entirely with C.
QImage Filled(int W, int H, const QColor &C)
{
    QImage i(W, H, QImage::Format_RGB32);
    i.fill(C);
    return i;
}

// QProcess::execute blocks until xdotool exits, and its exit code is ignored.
void Xdotool(const QStringList &Args)
{
    QProcess::execute(QStringLiteral("xdotool"), Args);
}

} // namespace

TEST(ScreenColorPicker, JoinsTheScreensSideBySide)
{
    // The right screen reports twice its pixels (device pixel ratio 2).
    QImage hiDpi = Filled(2048, 1536, Qt::blue);
    hiDpi.setDevicePixelRatio(2);
    QRect desktop;
    // Worked case: the left screen covers (0,0) to (1024,768). The right screen starts at
    // (1024,-100) with a logical size of 1024×768, though its image is 2048×1536 at ratio 2. The
    // union spans x 0..2048 and y -100..768, which gives 2048×868. Joined pixel (10,110) is
    // desktop (10,10) on the left screen, so red; joined (2000,10) lies on the right screen, so
    // blue.
    const QImage joined = JoinScreenShots({{QRect(0, 0, 1024, 768), Filled(1024, 768, Qt::red)},
                                           {QRect(1024, -100, 1024, 768), hiDpi}},
                                          desktop);
    EXPECT_EQ(desktop, QRect(0, -100, 2048, 868));
    ASSERT_EQ(joined.size(), QSize(2048, 868));
    EXPECT_EQ(joined.pixelColor(10, 110), QColor(Qt::red));
    EXPECT_EQ(joined.pixelColor(2000, 10), QColor(Qt::blue));
    // What no screen covers stays black.
    EXPECT_EQ(joined.pixelColor(10, 10), QColor(Qt::black));
    // No screen shots at all yields a null image.
    EXPECT_TRUE(JoinScreenShots({}, desktop).isNull());
}

TEST(ScreenColorPicker, PicksFromTheWholeDesktopOnAnXServer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget left, right;
    // Draws two frameless windows in known colours, one at the left edge and one at the right edge
    // of the primary screen, both covering y 100 to 300.
    for (auto [w, colour, x] : {std::tuple{&left, QColor(200, 30, 40), 0},
                                std::tuple{&right, QColor(20, 180, 60), screen.width() - 200}}) {
        w->setWindowFlags(Qt::FramelessWindowHint);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        w->setGeometry(x, 100, 200, 200);
        w->show();
    }
    // Gives the windows time to be shown and painted before the screen is captured.
    QTest::qWait(500);
    struct Case { QPoint At; QColor Want; };
    const Case cases[] = {{QPoint(100, 200), QColor(200, 30, 40)},
                          {QPoint(screen.width() - 100, 200), QColor(20, 180, 60)}};
    for (const Case &c : cases) {
        QSize frozen;
        // PickScreenColor runs a modal picker and blocks, so this timer fires inside its event
        // loop. It records the size of the picker's frozen image, then uses xdotool to move the
        // pointer and click.
        QTimer::singleShot(400, [&] {
            if (auto *picker = qobject_cast<TfmColorPickerScreen *>(QApplication::activeModalWidget()))
                frozen = picker->Image.size();
            Xdotool({QStringLiteral("mousemove"), QString::number(c.At.x()), QString::number(c.At.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
        });
        QColor picked;
        ASSERT_TRUE(PickScreenColor(nullptr, picked));
        EXPECT_EQ(picked, c.Want) << picked.name().toStdString();
        // The frozen image is expected to match the primary screen's size.
        EXPECT_EQ(frozen, screen.size());
    }
    // Pressing Esc in the picker makes PickScreenColor return false and leave the colour argument
    // unchanged.
    QTimer::singleShot(400, [] {
        if (QWidget *picker = QApplication::activeModalWidget())
            QTest::keyClick(picker, Qt::Key_Escape);
    });
    QColor untouched(1, 2, 3);
    EXPECT_FALSE(PickScreenColor(nullptr, untouched));
    EXPECT_EQ(untouched, QColor(1, 2, 3));
}
