/*
 * Checks saving, loading and applying window placements through a registry file kept in a
 * temporary folder. SetUp points the registry at that folder. Tests write raw values with Store or
 * SaveFormPlacement and read them back with LoadFormPlacement, or pass a TFormPlacement from
 * GetFormPlacement straight to ApplyFormPlacement. Stored widths are 4 wider than the form, while
 * a TFormPlacement holds the form's own width. Placements off the usable screen area must come
 * back fully visible.
 */
#include "formplacement.h"

#include "settingsstore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("\\Software\\Dorwen Harrowmere\\PlacementTest");

class FormPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every TRegistryAPI and placement call below reads and writes this file, inside a folder
        // each test gets afresh.
        SetRegistryFilePath(dir.path() + "/registry.dat");
        SettingsFileFolder = dir.path() + "/settings/";
        SettingsFileMode = false;
        // Available geometry leaves out areas the platform reserves, so FullyVisible checks
        // against the usable part of the primary screen.
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    // Clearing the path keeps later code off a registry file whose folder is removed with this
    // fixture.
    void TearDown() override { SetRegistryFilePath(QString()); }

    // Writes values as they lie on disk; callers pass the width with its 4 already added, as
    // SaveFormPlacement would.
    void Store(int Left, int Top, int Width, int Height)
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteInteger("Left", Left);
        reg.WriteInteger("Top", Top);
        reg.WriteInteger("Width", Width);
        reg.WriteInteger("Height", Height);
    }
    // Uses the frame, borders and title bar included, so a window whose frame sticks out fails
    // even if its contents fit.
    bool FullyVisible(const QWidget &W) const { return area.contains(W.frameGeometry()); }

    QTemporaryDir dir;
    QRect area;
};

TEST_F(FormPlacementTest, RestoringTwiceKeepsTheSize)
{
    QWidget form;
    form.setGeometry(40, 30, 300, 200);
    SaveFormPlacement(&form, Key);
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(Key, false));
        EXPECT_EQ(reg.ReadInteger("Width"), 304); // the stored form keeps its +4
    }
    // Two rounds show the +4 does not pile up: 304 loads as 300, is saved as 304 again, and loads
    // as 300 once more.
    for (int run = 0; run < 2; ++run) {
        QWidget next;
        next.resize(100, 100);
        ASSERT_TRUE(LoadFormPlacement(&next, Key));
        EXPECT_EQ(next.size(), QSize(300, 200)) << "run " << run;
        EXPECT_EQ(next.pos(), QPoint(40, 30));
        SaveFormPlacement(&next, Key);
    }

    TFormPlacement p;
    GetFormPlacement(&form, p);
    // The in-memory path has no +4: a placement taken from a 300-wide form applies as 300, round
    // after round.
    for (int run = 0; run < 2; ++run) {
        QWidget next;
        ApplyFormPlacement(p, &next);
        EXPECT_EQ(next.geometry(), QRect(40, 30, 300, 200));
        GetFormPlacement(&next, p);
    }
}

TEST_F(FormPlacementTest, StoredPlacementsOffScreenComeBackFullyVisible)
{
    struct Case
    {
        const char *what;
        QRect stored; // frame position and stored size
    };
    const Case cases[] = {
        {"monitor gone on the right", QRect(area.right() + 2000, 100, 300, 200)},
        {"monitor gone on the left", QRect(-3000, -500, 300, 200)},
        {"near the right edge", QRect(area.right() - 3, 100, 300, 200)},
        {"half off the bottom", QRect(100, area.bottom() - 100, 300, 200)},
        {"above the screen", QRect(100, -150, 300, 200)},
        {"larger than the screen", QRect(10, 10, area.width() * 2, area.height() * 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Adding 4 makes the record match one SaveFormPlacement would write for a form of
        // c.stored's size.
        Store(c.stored.left(), c.stored.top(), c.stored.width() + 4, c.stored.height());
        QWidget form;
        ASSERT_TRUE(LoadFormPlacement(&form, Key));
        EXPECT_TRUE(FullyVisible(form)) << form.frameGeometry().x() << "," << form.frameGeometry().y();

        TFormPlacement p;
        p.Left = c.stored.left();
        p.Top = c.stored.top();
        p.Width = c.stored.width();
        p.Height = c.stored.height();
        p.Valid = true;
        QWidget applied;
        ApplyFormPlacement(p, &applied);
        EXPECT_TRUE(FullyVisible(applied));
    }

    // A placement on no screen at all is centred on the primary screen.
    TFormPlacement gone{area.right() + 5000, 200, 300, 200, false, true};
    QWidget centred;
    ApplyFormPlacement(gone, &centred);
    // The centres may differ by up to 2 pixels in x and y together.
    EXPECT_LE((centred.geometry().center() - area.center()).manhattanLength(), 2);
}

TEST_F(FormPlacementTest, NearTheDesktopEdgeMovesTo20)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // A record 3 and 5 pixels short of the desktop's far corner, for a 150-wide form, is moved to
    // (20, 20), not just pulled in far enough to fit.
    Store(desktop.width() - 3, desktop.height() - 5, 154, 100);
    QWidget form;
    ASSERT_TRUE(LoadFormPlacement(&form, Key));
    EXPECT_EQ(form.pos(), QPoint(20, 20));
}

TEST_F(FormPlacementTest, SmallFormsKeepTheirSizeAndMissingKeysFail)
{
    QWidget tiny;
    tiny.setGeometry(10, 10, 200, 30);
    TFormPlacement p;
    GetFormPlacement(&tiny, p);
    EXPECT_TRUE(p.Valid);
    // A form this small records size 0 by 0, and applying that keeps the target's own size while
    // still moving it.
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.Height, 0);
    QWidget other;
    other.resize(222, 111);
    ApplyFormPlacement(p, &other);
    EXPECT_EQ(other.size(), QSize(222, 111));
    EXPECT_EQ(other.pos(), QPoint(10, 10));

    // A default placement is not Valid, so its Left of 300 is ignored and the form stays at (10,
    // 10).
    TFormPlacement invalid;
    invalid.Left = 300;
    ApplyFormPlacement(invalid, &other);
    EXPECT_EQ(other.pos(), QPoint(10, 10));

    EXPECT_FALSE(LoadFormPlacement(&other, Key + "\\Missing"));
}

TEST_F(FormPlacementTest, MaximisedFormsRecordTheirNormalRectangle)
{
    QWidget form;
    form.setGeometry(50, 60, 320, 240);
    form.show();
    // Read after show, once the window system has placed the frame; Left and Top are compared with
    // this point.
    const QPoint framePos = form.pos(); // Left and Top are the frame's
    form.showMaximized();
    TFormPlacement p;
    GetFormPlacement(&form, p);
    EXPECT_TRUE(p.Maximized);
    EXPECT_EQ(QRect(p.Left, p.Top, p.Width, p.Height), QRect(framePos, QSize(320, 240)));
    SaveFormPlacement(&form, Key);

    QWidget next;
    ASSERT_TRUE(LoadFormPlacement(&next, Key));
    EXPECT_TRUE(next.windowState().testFlag(Qt::WindowMaximized));
    // Leaving the maximised state reveals the normal size that was saved.
    next.showNormal();
    EXPECT_EQ(next.size(), QSize(320, 240));
}

} // namespace
