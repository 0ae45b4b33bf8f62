// The tab-list menu of a document zone and the hint window.
#include "childform.h"
#include "childformmanager.h"
#include "documentarea.h"
#include "qf_documents.h"
#include "sharedparsers.h"
#include "uireplacementsui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Each test gets a 700x400 main window whose central widget is a document area with the tab-list
// menus installed, and starts and ends with the document manager state reset.
class TabMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDocumentManagerState();
        Host = std::make_unique<QMainWindow>();
        Area = new TDocumentArea(Host.get());
        Host->setCentralWidget(Area);
        // The hook makes only this test window count as a document host; TearDown sets it back to
        // null before resetting the manager.
        IsDocumentHostWindowHook = [this](const QWidget *w) { return w == Host.get(); };
        Host->resize(700, 400);
        Host->show();
        InstallTabListMenus(Area);
    }
    void TearDown() override
    {
        for (TChildForm *w : DocumentManager().Children()) {
            // Clearing the modified flag before CloseWindow lets each child close without a
            // pending-changes state.
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        // The posted deferred deletes are flushed once after closing the children and again after
        // destroying the host, so nothing is still queued when the manager state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IsDocumentHostWindowHook = nullptr;
        ResetDocumentManagerState();
    }
    // Creates the file and any missing folders under the temporary directory, writes a
    // one-paragraph HTML body and returns the full path for OpenFile.
    QString Write(const QString &Rel)
    {
        const QString path = Dir.filePath(Rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>x</p>");
        return path;
    }
    TSharedParsers Parsers;
    QTemporaryDir Dir;
    std::unique_ptr<QMainWindow> Host;
    TDocumentArea *Area = nullptr;
};

// Two files named index.html get captions that include their parent folders, while style.css,
// whose name is unique, gets a caption that starts with the bare name.
TEST_F(TabMenuTest, SameNamesReadByTheirFolders)
{
    ASSERT_TRUE(OpenFile(Write(QStringLiteral("a/site/index.html"))));
    ASSERT_TRUE(OpenFile(Write(QStringLiteral("b/site/index.html"))));
    ASSERT_TRUE(OpenFile(Write(QStringLiteral("a/style.css"))));
    QTabWidget *zone = Area->FirstTabZone();
    ASSERT_EQ(zone->count(), 3);
    const QStringList captions = TabsMenuCaptions(zone);
    ASSERT_EQ(captions.size(), 3);
    EXPECT_EQ(captions[0], QStringLiteral("a/site/index.html"));
    EXPECT_EQ(captions[1], QStringLiteral("b/site/index.html"));
    EXPECT_TRUE(captions[2].startsWith(QStringLiteral("style.css"))) << captions[2].toStdString();

    // The corner button and its menu; choosing an item shows its tab.
    QCoreApplication::processEvents();
    auto *button = zone->findChild<QToolButton *>(QStringLiteral("TabListButton"));
    ASSERT_NE(button, nullptr);
    // The menu has one action per tab; the third one is checked because the file opened last is
    // the current tab, and triggering the first one makes tab 0 current.
    std::unique_ptr<QMenu> menu(CreateTabsMenu(zone));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    menu->actions()[0]->trigger();
    EXPECT_EQ(zone->currentIndex(), 0);

    // A tool panel among the tabs keeps the plain captions.
    zone->addTab(new QWidget, QStringLiteral("Output"));
    // Once a widget that is not a document sits among the tabs, every caption is the tab's own
    // text.
    const QStringList plain = TabsMenuCaptions(zone);
    EXPECT_EQ(plain[0], zone->tabText(0));
    EXPECT_EQ(plain[1], zone->tabText(1));
    EXPECT_EQ(plain[3], QStringLiteral("Output"));
}

TEST(HintWindowUi, StaysOnItsScreenAndSkipsTheSecondAnimation)
{
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, true);
    TQFHintWindow hint;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The anchor starts 20 pixels from the screen's right edge, so a hint this wide only stays on
    // screen if it is moved left.
    hint.ActivateHint(QRect(screen.right() - 20, screen.top() + 40, 200, 20), QStringLiteral("Saves the document"));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_TRUE(screen.contains(hint.geometry().topLeft()));
    EXPECT_LE(hint.geometry().right(), screen.right());
    EXPECT_EQ(hint.LastAnimation(), THintAnimation::Fade);
    hint.ActivateHint(QRect(100, 100, 200, 20), QStringLiteral("Opens a document"));
    EXPECT_EQ(hint.LastAnimation(), THintAnimation::None); // within 250 ms
    // With fading turned off and more than 250 ms passed, the next hint animates again, but not
    // with a fade.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QTest::qWait(300);
    hint.ActivateHint(QRect(100, 100, 200, 20), QStringLiteral("Opens a document"));
    EXPECT_NE(hint.LastAnimation(), THintAnimation::None);
    EXPECT_NE(hint.LastAnimation(), THintAnimation::Fade);
}

} // namespace
