// The editor core's keyboard, desktop and screen calls are the real ones in
// any program with a GUI application: the widget library installs them when
// the application object is made, without the program or test asking.
#include "easyrtf.h"
#include "easyutils.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

TEST(EditorServices, InstalledWithTheApplicationObject)
{
    ASSERT_NE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    const TEasyUtilsHooks &h = EasyUtilsHooks();
    ASSERT_TRUE(h.IsAltDown);
    ASSERT_TRUE(h.KeyShiftState);
    ASSERT_TRUE(h.ShellOpen);
    // Nothing is held down in a headless run.
    EXPECT_FALSE(IsAltDown());
    EXPECT_EQ(KeyShiftState(), 0);

    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ScreenLogPixelsX, qRound(screen->logicalDotsPerInchX()));
    EXPECT_EQ(ScreenLogPixelsY, qRound(screen->logicalDotsPerInchY()));
    EXPECT_EQ(ScreenHighColor, screen->depth() > 8);
    EXPECT_TRUE(bool(EasyDefaultGraphicLoader()));
}
