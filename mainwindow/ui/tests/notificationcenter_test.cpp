// The notification center against a loopback server, off-screen: which
// notice shows, what its buttons, time-out and drag remember, the web dialog
// and the exit notice.
#include "../../tests/loopserver.h"

#include "notificationcenter.h"

#include "registry.h"
#include "services.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Polls Done every 10 ms, with QTest::qWait running the event loop in between, until it returns
// true or Ms milliseconds pass. The last call decides the result, so a condition that turns true
// right at the deadline still counts.
template <typename F> bool WaitFor(F Done, int Ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QTest::qWait(10);
    return Done();
}

// Registry key under which the center stores what it suppresses; every IsNotificationSuppressed
// check below reads it through this same key.
const QString Key = QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\");

class Notifications : public ::testing::Test
{
protected:
    // Each test gets its own registry file in the temporary directory and a frozen clock (Now). It
    // also gets a tick counter (Tick) that only the test moves, so time-outs pass exactly when a
    // test adds to Tick. URLs the center opens are recorded instead of launched.
    void SetUp() override
    {
        ASSERT_TRUE(Server.Ok());
        SetRegistryFilePath(Dir.filePath(QStringLiteral("registry.dat")));
        Now = QDateTime(QDate(2026, 5, 4), QTime(9, 30));
        NotificationClockHook = [this] { return Now; };
        NotificationTickHook = [this] { return Tick; };
        OpenUrlHook = [this](const QString &Url) { Opened << Url; };
        MainForm = std::make_unique<QWidget>();
        MainForm->resize(300, 200);
    }
    // Teardown order: the center is destroyed before the form it is built on, then deferred
    // deletions are flushed so popups released with deleteLater go while the hooks still point at
    // this fixture. Only after that are the global hooks restored to real time.
    void TearDown() override
    {
        Center.reset();
        MainForm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NotificationClockHook = [] { return QDateTime::currentDateTime(); };
        NotificationTickHook = [] { return QDateTime::currentMSecsSinceEpoch(); };
        // Restored because TimedAndExitNotices shrinks the notification minute to 20 ms.
        NotificationMinuteMs = 60000;
        OpenUrlHook = nullptr;
        SetRegistryFilePath(QString());
    }
    // Starts a center on the document served as Json (null: none served).
    TNotificationCenter &Start(const char *Json, const QString &Path = QStringLiteral("/n.json"))
    {
        // A null Json leaves the server as it is, which lets a test ask for a path such as
        // /status/500 that the server answers itself.
        if (Json)
            Server.Put(QStringLiteral("n.json"), QByteArray(Json));
        Center = std::make_unique<TNotificationCenter>(MainForm.get(), QStringLiteral("dark=0"), QStringLiteral("English"),
                                                       Server.Url(Path), Key, QStringLiteral("Vellumo"));
        // Waits up to 10 s for the download to finish; the short wait after it lets the launch
        // notice be shown and laid out before the test looks at it.
        EXPECT_TRUE(WaitFor([this] { return Center->Done(); }));
        QTest::qWait(20);
        return *Center;
    }
    // Gives null when nothing is showing or when Current holds a web dialog rather than a simple
    // popup.
    TfmNotificationSimple *Popup() const { return qobject_cast<TfmNotificationSimple *>(Center->Current()); }
    // Flushes deferred deletions so a closed popup is gone from Current before the next check.
    void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); QTest::qWait(10); }

    QTemporaryDir Dir;
    TLoopServer Server;
    QDateTime Now;
    qint64 Tick = 0;
    QStringList Opened;
    std::unique_ptr<QWidget> MainForm;
    std::unique_ptr<TNotificationCenter> Center;
};

// Two launch notices. The key "second" comes first in the text even though it sorts after "first",
// so the order the center picks shows which ordering it follows.
const char *TwoLaunches = R"({
  "second": {"when": "launch", "title": "Second notice", "message": "two",
             "buttons": {"btnAction": {"caption": "More Info", "action": "https://more.example/"},
                         "btnCancel": {"caption": "Later", "action": "later", "actionLaterDays": 3}}},
  "first": {"when": "launch", "title": "First notice", "message": "one"}
})";

TEST_F(Notifications, FirstLaunchNoticeInDocumentOrderWithItsButtons)
{
    Start(TwoLaunches);
    // Only fragments of the request are matched, since the build and Windows version values differ
    // from machine to machine.
    EXPECT_TRUE(Server.Requests().contains(QStringLiteral("/n.json?build=")));
    EXPECT_TRUE(Server.Requests().contains(QStringLiteral("&language=English&winversion=")));
    ASSERT_NE(Popup(), nullptr);
    TfmNotificationSimple &p = *Popup();
    EXPECT_EQ(p.lbTitle->text(), QStringLiteral("Second notice"));
    EXPECT_EQ(p.lbApp->text(), QStringLiteral("Vellumo"));
    EXPECT_TRUE(p.btnAction->isVisible());
    EXPECT_TRUE(p.btnCancel->isVisible());
    // The width is fixed at 440 scaled pixels; the height is only bounded below because longer
    // message text can make the popup taller.
    EXPECT_EQ(p.width(), ScaleToScreenDpi(440));
    EXPECT_GE(p.height(), ScaleToScreenDpi(214));
    // The lower right corner of the available area.
    const QRect avail = MainForm->screen()->availableGeometry();
    // The popup sits 10 scaled pixels in from the right and bottom edges of the screen's available
    // area.
    EXPECT_EQ(p.geometry().right(), avail.right() - ScaleToScreenDpi(10));
    EXPECT_EQ(p.geometry().bottom(), avail.bottom() - ScaleToScreenDpi(10));

    // What the popup shows: the frame, white ground, the cross of the close
    // box and the blue button.
    QTest::qWait(50);
    // The screenshot is kept for inspection. Four points are probed: the frame at the corner, the
    // white ground near the top middle, the centre of the close box and a point 2 px inside the
    // action button.
    const QImage img = p.grab().toImage();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    img.save(QStringLiteral(SCREENSHOT_DIR "/notification_popup.png"));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(img.pixelColor(img.width() / 2, 2), QColor(Qt::white));
    const QPoint boxCentre = p.CloseBox->geometry().center();
    EXPECT_EQ(img.pixelColor(boxCentre), QColor(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(img.pixelColor(p.btnAction->geometry().topLeft() + QPoint(2, 2)), QColor(0x29, 0x83, 0xCC));

    // "Later" with 3 days: suppressed for exactly 72 hours.
    p.btnCancel->click();
    Settle();
    EXPECT_EQ(Center->Current(), nullptr);
    EXPECT_FALSE(Center->Showing());
    // 3 later-days from Now is 72 h; one second either side of that brackets the end of the
    // suppression.
    EXPECT_TRUE(IsNotificationSuppressed(Key, QStringLiteral("second"), Now.addSecs(72 * 3600 - 1)));
    EXPECT_FALSE(IsNotificationSuppressed(Key, QStringLiteral("second"), Now.addSecs(72 * 3600 + 1)));
    // The next launch shows the other one.
    Center->ShowNotification(QStringLiteral("launch"));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->lbTitle->text(), QStringLiteral("First notice"));
    // One at a time.
    TfmNotificationSimple *shown = Popup();
    // Asking again while a popup is up leaves that same popup in place rather than opening
    // another.
    Center->ShowNotification(QStringLiteral("launch"));
    EXPECT_EQ(Popup(), shown);
}

TEST_F(Notifications, PopupWithoutButtonsClosesItselfAndComesBack)
{
    Start(R"({"a": {"when": "launch", "title": "T", "message": "m"}})");
    ASSERT_NE(Popup(), nullptr);
    EXPECT_FALSE(Popup()->btnAction->isVisible());
    QTest::qWait(150);
    // At 19900 ms of ticks the popup is still there, and at 20100 ms it is gone. That bounds the
    // self-close time-out of a popup without buttons between those two values.
    Tick += 19900;
    QTest::qWait(150);
    ASSERT_NE(Popup(), nullptr);
    Tick += 200;
    ASSERT_TRUE(WaitFor([this] { Settle(); return Center->Current() == nullptr; }));
    // Closing by time-out stores no suppression, so the same notice shows again on the next
    // launch.
    EXPECT_FALSE(IsNotificationSuppressed(Key, QStringLiteral("a"), Now));
    Center->ShowNotification(QStringLiteral("launch"));
    EXPECT_NE(Popup(), nullptr);
    // One with buttons stays.
    Center.reset();
    Settle();
    Start(TwoLaunches);
    ASSERT_NE(Popup(), nullptr);
    QTest::qWait(150);
    // 60 s of ticks pass and the popup with buttons is still showing.
    Tick += 60000;
    QTest::qWait(250);
    EXPECT_NE(Popup(), nullptr);
}

TEST_F(Notifications, DraggingSnapsBackOrDismisses)
{
    // "a" runs "later" for 2 days when closed; "b" runs "later" for 1 day through its click
    // action.
    Start(R"({"a": {"when": "launch", "title": "T", "message": "m", "closeAction": "later", "closeLaterDays": 2},
              "b": {"when": "launch", "title": "U", "message": "m", "action": "later", "actionLaterDays": 1}})");
    ASSERT_NE(Popup(), nullptr);
    TfmNotificationSimple *p = Popup();
    const QPoint start = p->pos();
    // A drag must cover a fifth of the popup's width to dismiss it; e.g. a width of 440 gives a
    // threshold of 88 px.
    const int fifth = p->width() / 5;
    // Less than a fifth: back to its place, nothing stored.
    p->DragBegin(QPoint(100, 100));
    // The popup follows the pointer horizontally, 5 px short of the threshold, and snaps back on
    // release.
    p->DragMove(QPoint(100 + fifth - 5, 100));
    EXPECT_EQ(p->pos(), start + QPoint(fifth - 5, 0));
    p->DragEnd();
    EXPECT_EQ(p->pos(), start);
    EXPECT_EQ(Popup(), p);
    // Never left of its place nor further right than one width, never up.
    p->DragBegin(QPoint(100, 100));
    // Dragging left and down moves nothing: x is clamped to the start position and y is ignored.
    p->DragMove(QPoint(-500, 50));
    EXPECT_EQ(p->pos(), start);
    // Dragging far right clamps at one full width. Releasing there is past the fifth, so the close
    // action runs: "later" for 2 days, which the 47 h and 49 h checks bracket.
    p->DragMove(QPoint(100 + 5 * p->width(), 100));
    EXPECT_EQ(p->pos(), start + QPoint(p->width(), 0));
    p->DragEnd();
    Settle();
    EXPECT_EQ(Center->Current(), nullptr);
    EXPECT_TRUE(IsNotificationSuppressed(Key, QStringLiteral("a"), Now.addSecs(47 * 3600)));
    EXPECT_FALSE(IsNotificationSuppressed(Key, QStringLiteral("a"), Now.addSecs(49 * 3600)));
    // A click without moving carries out the click action.
    Center->ShowNotification(QStringLiteral("launch"));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->lbTitle->text(), QStringLiteral("U"));
    // A press and release at the same point count as a click, so the click action of "b" runs and
    // suppresses it for a day.
    Popup()->DragBegin(QPoint(10, 10));
    Popup()->DragEnd();
    Settle();
    EXPECT_EQ(Center->Current(), nullptr);
    EXPECT_TRUE(IsNotificationSuppressed(Key, QStringLiteral("b"), Now.addSecs(23 * 3600)));
}

TEST_F(Notifications, WebNotificationDialog)
{
    // A web notice with a pre-checked "don't show" box and a Close button that runs "later" for 5
    // days.
    Start(R"({"w": {"when": "launch", "title": "Web news", "url": "https://news.example/page",
                    "width": 600, "height": 300, "closeCheckboxTitle": "Do not show this anymore",
                    "closeCheckboxChecked": true, "buttons": {"btnCancel": {"caption": "Close", "action": "later", "actionLaterDays": 5}}}})");
    auto *dlg = qobject_cast<TfmNotificationWeb *>(Center->Current());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Web news"));
    // The dialog size is the document's width and height scaled to the screen DPI.
    EXPECT_EQ(dlg->size(), QSize(ScaleToScreenDpi(600), ScaleToScreenDpi(300)));
    EXPECT_TRUE(dlg->cbDontShow->isVisible());
    EXPECT_TRUE(dlg->cbDontShow->isChecked());
    EXPECT_TRUE(dlg->btnClose->isVisible());
    EXPECT_TRUE(dlg->BottomBar->isVisible());
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    const QImage img = dlg->grab().toImage();
    img.save(QStringLiteral(SCREENSHOT_DIR "/notification_web.png"));
    // grab() returns device pixels, hence the size multiplied by the device pixel ratio.
    EXPECT_EQ(img.size(), dlg->size() * dlg->devicePixelRatio());
    // The box is checked: "later" becomes never again.
    dlg->btnClose->click();
    Settle();
    EXPECT_EQ(Center->Current(), nullptr);
    // With the box checked, the button's "later" turns into permanent suppression, checked here
    // 100 years ahead.
    EXPECT_TRUE(IsNotificationSuppressed(Key, QStringLiteral("w"), Now.addYears(100)));

    // Without box and button the bar is hidden; closing runs the close action once.
    Center.reset();
    Settle();
    // With neither box nor buttons the bottom bar is hidden. Closing the window runs closeAction
    // "later" 1 day once, which the 23 h and 25 h checks bracket.
    Start(R"({"v": {"when": "launch", "title": "V", "url": "https://v.example/", "closeAction": "later", "closeLaterDays": 1}})");
    dlg = qobject_cast<TfmNotificationWeb *>(Center->Current());
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->BottomBar->isVisible());
    dlg->close();
    Settle();
    EXPECT_TRUE(IsNotificationSuppressed(Key, QStringLiteral("v"), Now.addSecs(23 * 3600)));
    EXPECT_FALSE(IsNotificationSuppressed(Key, QStringLiteral("v"), Now.addSecs(25 * 3600)));
}

TEST_F(Notifications, FailuresShowNothing)
{
    // A loopback port with nothing expected to listen on it, so the center's connection attempt
    // fails.
    const int closed = ClosedLoopbackPort();
    // Malformed JSON still lets the download finish, but the center then has no document and shows
    // nothing.
    Start("{ not json");
    EXPECT_FALSE(Center->HasDocument());
    EXPECT_EQ(Center->Current(), nullptr);
    Center.reset();
    Start(nullptr, QStringLiteral("/status/500"));
    EXPECT_FALSE(Center->HasDocument());
    Center.reset();
    Center = std::make_unique<TNotificationCenter>(MainForm.get(), QString(), QStringLiteral("English"),
                                                   QStringLiteral("http://127.0.0.1:%1/n.json").arg(closed), Key,
                                                   QStringLiteral("Vellumo"));
    ASSERT_TRUE(WaitFor([this] { return Center->Done(); }));
    EXPECT_FALSE(Center->HasDocument());
    // No address: no request at all.
    Center.reset();
    Center = std::make_unique<TNotificationCenter>(MainForm.get(), QString(), QStringLiteral("English"), QString(), Key,
                                                   QStringLiteral("Vellumo"));
    // With an empty address no request is made, so Done stays false; the 50 ms wait gives it time
    // to change if it were going to.
    EXPECT_TRUE(Center->RequestUrl().isEmpty());
    QTest::qWait(50);
    EXPECT_FALSE(Center->Done());
}

TEST_F(Notifications, TimedAndExitNotices)
{
    // A 20 ms minute makes the notice with "when": 2 fire after about 40 ms.
    NotificationMinuteMs = 20;
    Start(R"({"t": {"when": 2, "title": "Timed", "message": "m", "buttons": {"btnCancel": {"caption": "OK"}}},
              "x": {"when": "exit", "title": "Bye", "message": "m", "buttons": {"btnCancel": {"caption": "OK"}}}})");
    // The center creates a timer on the main form named after the minute count, and the timer goes
    // away with the center.
    EXPECT_NE(MainForm->findChild<QTimer *>(QStringLiteral("notification_center_timer_2")), nullptr);
    ASSERT_TRUE(WaitFor([this] { return Popup() != nullptr; }));
    EXPECT_EQ(Popup()->lbTitle->text(), QStringLiteral("Timed"));
    Popup()->btnCancel->click();
    Settle();
    // The exit notice is modal while the center goes.
    QString exitTitle;
    // Center.reset() blocks in the modal exit notice. This timer runs inside that modal loop 50 ms
    // later, records the title and clicks OK so the reset can return.
    QTimer::singleShot(50, [&exitTitle] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfmNotificationSimple *>(w); p && p->isVisible()) {
                exitTitle = p->lbTitle->text();
                p->btnCancel->click();
            }
    });
    Center.reset();
    EXPECT_EQ(exitTitle, QStringLiteral("Bye"));
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(MainForm->findChild<QTimer *>(QStringLiteral("notification_center_timer_2")), nullptr);

    // Shutting down: no exit notice.
    MainForm->show();
    Start(R"({"y": {"when": "exit", "title": "Bye", "message": "m"}})");
    // With SkipExitNotification set, destroying the center shows no exit notice; the timer would
    // catch one, and the 100 ms wait gives it time to fire.
    Center->SkipExitNotification = true;
    bool shown = false;
    QTimer::singleShot(50, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfmNotificationSimple *>(w); p && p->isVisible()) {
                shown = true;
                p->close();
            }
    });
    Center.reset();
    QTest::qWait(100);
    EXPECT_FALSE(shown);
}

} // namespace
