// The completion list box, the rich item layout, the hint and its window,
// the timer and the popup form.
#include "easypopup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A run with a fixed width and a height of 14, so the column and tab arithmetic does not depend on
// fonts.
TEasyRtfInfo MakeRun(const QString &text, int width)
{
    TEasyRtfInfo r;
    r.FString = text;
    r.Width = width;
    r.Height = 14;
    return r;
}

// An item whose width is the sum of its runs' widths and whose height is its tallest run. For
// example, runs of 30, 0 and 40 pixels give a 70-pixel item.
TEasyRtfInfo Item(std::vector<TEasyRtfInfo> runs)
{
    TEasyRtfInfo h;
    for (const auto &r : runs) {
        h.Width += r.Width;
        h.Height = std::max(h.Height, r.Height);
    }
    h.Runs = std::move(runs);
    return h;
}

TEST(RtfPainter, ABoldWordABarAndAWordAreThreeRunsAndTheBarIsNeverDrawn)
{
    TEasyRtfPainter p;
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    p.AssignFont(f);
    // The bold group, the bare bar and the plain word come back as three runs, with only the first
    // one bold.
    const PEasyRtfInfo h = p.AddRtfString(QStringLiteral("{\\b bold}|second"));
    ASSERT_EQ(h->Runs.size(), 3u);
    EXPECT_EQ(h->Runs[0].FString, QStringLiteral("bold"));
    EXPECT_TRUE(h->Runs[0].FStyle & efsBold);
    EXPECT_EQ(h->Runs[1].FString, QStringLiteral("|"));
    EXPECT_EQ(h->Runs[2].FString, QStringLiteral("second"));
    EXPECT_FALSE(h->Runs[2].FStyle & efsBold);
    // The item's width is exactly the sum of its three runs, including the measured bar.
    EXPECT_EQ(h->Width, h->Runs[0].Width + h->Runs[1].Width + h->Runs[2].Width);
    EXPECT_GT(h->Runs[1].Width, 0) << "the bar is measured";
    // Only these second arguments return text: 2 gives the bold word and 4 gives the word after
    // the bar. Values 1 and 5 give nothing, and so does item 1, since only item 0 exists.
    EXPECT_EQ(p.ReadCodeString(0, 2), QStringLiteral("bold"));
    EXPECT_EQ(p.ReadCodeString(0, 4), QStringLiteral("second"));
    EXPECT_EQ(p.ReadCodeString(0, 1), QString());
    EXPECT_EQ(p.ReadCodeString(0, 5), QString());
    EXPECT_EQ(p.ReadCodeString(1, 2), QString());

    // A white canvas 10 pixels wider than the item, so the whole item fits. Dark pixels are
    // counted as ink.
    QImage img(h->Width + 10, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter c(&img);
        c.setFont(f);
        p.PaintToCanvas(c, QRect(0, 0, img.width(), 20), h, false, false, false);
    }
    auto inkIn = [&](int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < img.height(); ++y)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    // The bar's columns are checked one pixel in from each side. For example, with a 30-pixel
    // first run and a 5-pixel bar, columns 31 to 33 are scanned, so anti-aliased word edges do not
    // count as bar ink.
    const int barLeft = h->Runs[0].Width + 1, barRight = barLeft + h->Runs[1].Width - 2;
    EXPECT_EQ(inkIn(barLeft, barRight), 0) << "no bar between the words";
    // Both words must leave ink on either side of that gap, which shows the gap comes from the
    // missing bar and not from an empty image.
    EXPECT_GT(inkIn(0, barLeft - 1), 0);
    EXPECT_GT(inkIn(barRight + 2, h->Width), 0);
}

TEST(RtfPainter, PlainTextKeepsBracesAndBackslashes)
{
    TEasyRtfPainter p;
    for (const QString text : {QStringLiteral("Unmatched '{'."), QStringLiteral("Expected '}' to match '{' from line 3."),
                               QStringLiteral("Bad escapement \\u{41}."), QStringLiteral("plain words")}) {
        // EasyRtfPlainText protects braces and backslashes, so joining the parsed runs gives back
        // the original text exactly.
        const PEasyRtfInfo h = p.AddRtfString(EasyRtfPlainText(text));
        QString shown;
        for (const TEasyRtfInfo &run : h->Runs)
            shown += run.FString;
        EXPECT_EQ(shown, text);
    }
}

TEST(RtfPainter, SimulateTabWidensNarrowFirstRunsOnly)
{
    struct Case
    {
        std::vector<TEasyRtfInfo> runs;
        int firstAfter, widthAfter;
    };
    const int tab = ListTabWidth();
    // A first run narrower than the list tab is widened to the tab width, and the item grows by
    // the same amount: runs of 20 and 7 become tab and 7, for an item of tab + 7. A first run
    // wider than the tab keeps its width. An empty item stays at width 0, with no run to check.
    const Case cases[] = {
        {{MakeRun("ab", 20), MakeRun("x", 7)}, tab, tab + 7},
        {{MakeRun("abcdefgh", tab + 10)}, tab + 10, tab + 10},
        {{}, -1, 0},
    };
    for (const Case &c : cases) {
        TEasyRtfPainter p;
        TEasyRtfInfoList in{Item(c.runs)};
        p.ImportExportList(in, true);
        p.SimulateTab(-1);
        const PEasyRtfInfo h = p.Item(0);
        if (c.firstAfter >= 0) {
            EXPECT_EQ(h->Runs[0].Width, c.firstAfter);
        }
        EXPECT_EQ(h->Width, c.widthAfter);
    }
    // At 96 pixels per inch the list tab is 50 pixels, which would widen the 20-pixel first run by
    // 30.
    if (EasyScreenPixelsPerInch() == 96) {
        EXPECT_EQ(tab, 50);
    }
}

TEST(RtfPainter, ImportAndExportAreDeepCopies)
{
    TEasyRtfPainter p;
    TEasyRtfInfoList in{Item({MakeRun("a", 5)}), Item({MakeRun("b", 6)})};
    p.ImportExportList(in, true);
    // Changing the source list after the import leaves the painter's copy as it was, and the same
    // holds for the exported list after the painter changes.
    in[0].Runs[0].FString = QStringLiteral("changed");
    EXPECT_EQ(p.Item(0)->Runs[0].FString, QStringLiteral("a"));
    TEasyRtfInfoList out;
    p.ImportExportList(out, false);
    ASSERT_EQ(out.size(), 2u);
    p.Item(1)->Runs[0].FString = QStringLiteral("x");
    EXPECT_EQ(out[1].Runs[0].FString, QStringLiteral("b"));
}

TEST(ListBox, AdjustColumnsStartsTheSecondColumnAtOneXAndIsCapped)
{
    TEasyListBox list;
    TEasyRtfInfoList items{Item({MakeRun("short", 30), MakeRun("|", 0), MakeRun("x", 40)}),
                           Item({MakeRun("a longer one", 70), MakeRun("|", 0), MakeRun("y", 10)})};
    // The widest first column is 70 ("a longer one"), and the widest second column is 40.
    list.ImportExportList(items, true, nullptr);
    // The result is 70 + 40 = 110. Each item's first run plus its bar run is padded to 70, so both
    // second columns start at x = 70.
    EXPECT_EQ(list.AdjustColumns(), 70 + 40);
    for (int i = 0; i < 2; ++i) {
        const PEasyRtfInfo h = list.Painter().Item(i);
        EXPECT_EQ(h->Runs[0].Width + h->Runs[1].Width, 70) << "item " << i;
    }
    TEasyRtfInfoList wide{Item({MakeRun("w", 900), MakeRun("|", 0), MakeRun("z", 900)})};
    list.ImportExportList(wide, true, nullptr);
    // However wide the columns, the result is capped at 400 pixels at 96 pixels per inch, scaled
    // to the screen; for example, 600 at 144 pixels per inch.
    EXPECT_EQ(list.AdjustColumns(), EasyScreenPixelsPerInch() * 400 / 96);
}

TEST(ListBox, SelectionNeedsTheFocusedRowAndIndexesOutsideAreIgnored)
{
    TEasyListBox list;
    for (const char *s : {"one", "two", "three"})
        list.AddRtfString(QString::fromLatin1(s), 2);
    list.SetRowCount(3);
    list.SetSelectedIndex(1);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    // Selecting row 2 without also making it the current row makes GetSelectedIndex report -1.
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(list.GetSelectedIndex(), -1) << "selected but not focused";
    list.SetSelectedIndex(-1);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_TRUE(list.DefaultKeyDown(0x22)) << "Page Down with no selection";
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetImageIndex(0), 2);
    // Image indexes outside 0 to count - 1 report -1.
    EXPECT_EQ(list.GetImageIndex(3), -1);
    EXPECT_EQ(list.GetImageIndex(-1), -1);
    list.SetImageIndex(7, 1); // ignored
    list.DeleteItem(5);       // ignored
    list.DeleteItem(0);
    EXPECT_EQ(list.Items(), QStringList({"two", "three"}));
    list.SetSelectedIndex(0);
    // ReadCodeString(2) on the selected row returns its text "two", now at index 0 after the first
    // item was deleted.
    EXPECT_EQ(list.ReadCodeString(2), QStringLiteral("two"));
}

TEST(ListBox, TheRightAndMiddleButtonsSelectToo)
{
    TEasyListBox list;
    list.resize(200, 120);
    for (const char *s : {"one", "two", "three"})
        list.AddRtfString(QString::fromLatin1(s), -1);
    list.SetRowCount(3);
    list.show();
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        list.SetSelectedIndex(0);
        // A press with the right or middle button on row 2 moves the selection there from row 0,
        // as a left press would.
        QTest::mousePress(list.viewport(), b, {}, list.visualRect(list.model()->index(2, 0)).center());
        EXPECT_EQ(list.GetSelectedIndex(), 2);
    }
}

TEST(ListBox, ScaleForPPITwiceScalesOnce)
{
    TEasyListBox list;
    const int h = list.DefaultRowHeight();
    list.ScaleForPPI(144);
    list.ScaleForPPI(144);
    // The second call at the same resolution changes nothing. The row height is scaled from 96
    // once, rounded to the nearest pixel: for example, 17 becomes (17 * 144 + 48) / 96 = 26.
    EXPECT_EQ(list.DefaultRowHeight(), (h * 144 + 48) / 96);
}

TEST(EasyTimer, RunsOnlyWithIntervalHandlerAndEnabledAndSurvivesErrors)
{
    TEasyTimer t;
    // A timer is active only with a positive interval, a handler and the enabled flag; dropping
    // any one of them stops it.
    EXPECT_FALSE(t.Active()) << "no handler";
    int ticks = 0;
    t.SetInterval(5);
    // The handler throws on every tick, yet the timer must keep firing, reaching two ticks within
    // 2 seconds.
    t.SetOnTimer([&] {
        ++ticks;
        throw std::runtime_error("handler failed");
    });
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000)) << "keeps ticking after an error";
    t.SetInterval(0);
    EXPECT_FALSE(t.Active());
    t.SetInterval(5);
    t.SetEnabled(false);
    EXPECT_FALSE(t.Active());
}

TEST(HintWindow, TextLinesAndColourSwatchSizes)
{
    TEasyHint hint;
    const QString one = QStringLiteral("first line"), two = QStringLiteral("{\\b second}, longer line");
    TEasyHintWindow &w = *hint.HintWindow();
    const QSize a = w.CalcHintSize(one), b = w.CalcHintSize(two);
    // Lines separated by CRLF stack up. The width is that of the widest line, and the height is
    // the sum of the line heights.
    const QSize both = w.CalcHintSize(one + QStringLiteral("\r\n") + two);
    EXPECT_EQ(both.width(), std::max(a.width(), b.width()));
    EXPECT_EQ(both.height(), a.height() + b.height());
    // GetSize adds 8 pixels in each direction to the size of the text inside the window.
    EXPECT_EQ(hint.GetSize(one + QStringLiteral("\r\n") + two), both + QSize(8, 8));

    const QRect mon = EasyMonitorRect(QPoint(0, 0));
    // A colour hint shows a 28 x 28 window whose centre pixel holds the swatch colour for the
    // value passed.
    hint.ActivateColorHintAtPos(mon.topLeft() + QPoint(40, 40), 0x0000FF);
    ASSERT_TRUE(hint.Visible());
    EXPECT_EQ(w.size(), QSize(28, 28));
    const QImage img = w.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(14, 14)), QColor(Qt::red)) << "the swatch";
    EXPECT_EQ(QColor(img.pixel(4, 14)), QColor(0xC0, 0xC0, 0xC0)) << "its silver frame, 4 pixels in";
    hint.CancelHint();
    EXPECT_FALSE(hint.Visible());
}

TEST(HintWindow, AHintAtTheMonitorsCornerIsMovedInside)
{
    TEasyHint hint;
    const QRect mon = EasyMonitorRect(QPoint(0, 0));
    // Asked to open 2 pixels inside the monitor's bottom-right corner, the window is pushed back
    // until its right and bottom edges sit exactly on the monitor's edges.
    hint.ActivateHintAtPos(mon.bottomRight() - QPoint(2, 2), QStringLiteral("a hint near the corner"));
    ASSERT_TRUE(hint.Visible());
    const QRect g = hint.HintWindow()->geometry();
    EXPECT_TRUE(mon.contains(g)) << "window inside the monitor";
    EXPECT_EQ(g.right(), mon.right());
    EXPECT_EQ(g.bottom(), mon.bottom());
}

TEST(MonitorPlacement, WindowsStayWithinTheEdgesOfTheirOwnMonitor)
{
    const QRect primary(0, 0, 1920, 1080), right(1920, 0, 1280, 1024), left(-1600, 200, 1600, 900);
    struct Case
    {
        const char *name;
        QRect monitor, in;
        QPoint out;
    };
    // The worked moves are these. 1850 + 200 overruns 1920, so x becomes 1720; 1060 + 50 overruns
    // 1080, so y becomes 1030. On the right monitor, the right edge is 1920 + 1280 = 3200, so 3100
    // becomes 3000, and its 1024 bottom turns 1000 into 974. Left of the primary monitor, x and y
    // are raised to its -1600 and 200 corner.
    const Case cases[] = {
        {"inside stays", primary, QRect(100, 100, 200, 50), QPoint(100, 100)},
        {"past the bottom right corner", primary, QRect(1850, 1060, 200, 50), QPoint(1720, 1030)},
        // On a monitor right of the primary one its own right edge counts,
        // not its width.
        {"secondary: near its right edge", right, QRect(3100, 500, 200, 50), QPoint(3000, 500)},
        {"secondary: well inside", right, QRect(2000, 500, 200, 50), QPoint(2000, 500)},
        {"secondary: past its bottom", right, QRect(2500, 1000, 200, 50), QPoint(2500, 974)},
        {"monitor left of the primary", left, QRect(-1650, 150, 200, 50), QPoint(-1600, 200)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EasyFitIntoMonitor(c.in, c.monitor).topLeft(), c.out) << c.name;
    // A list flips upwards when it would pass its monitor's bottom edge.
    EXPECT_FALSE(EasyPopupPassesBottom(900, 100, right));
    // The second argument is the list's height. On the right monitor, 950 + 100 = 1050 passes its
    // 1024 bottom, while 900 + 100 does not. Reaching the bottom exactly, as 1000 + 100 = 1100
    // does on the left monitor, does not count as passing it.
    EXPECT_TRUE(EasyPopupPassesBottom(950, 100, right));
    EXPECT_FALSE(EasyPopupPassesBottom(1000, 100, left)) << "its bottom is at 1100, not at its height";
    EXPECT_TRUE(EasyPopupPassesBottom(1050, 100, left));
}

TEST(Hint, AutoHideFollowsThePointerAndTheHidePause)
{
    const QRect mon = EasyMonitorRect(QPoint(0, 0));
    const QPoint at = mon.topLeft() + QPoint(100, 200);
    struct Case
    {
        const char *name;
        bool useHintRect;
        QPoint pointer; // relative to the hint's top left
        bool keptAfterOneTick;
    };
    // After one tick, the hint stays while the pointer is inside it or above it by less than its
    // own height. It hides when the pointer is far above or to the right. With UseHintRect off,
    // the pointer's position does not hide it at all.
    const Case cases[] = {
        {"inside the hint", true, QPoint(5, 5), true},
        {"above by less than its height", true, QPoint(5, -5), true},
        {"far above", true, QPoint(5, -200), false},
        {"right of it", true, QPoint(500, 5), false},
        {"anywhere without the rectangle", false, QPoint(900, -200), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEasyHint hint;
        QPoint pointer = at + QPoint(5, 5);
        // The pointer position is injected, so each tick reads the point the case sets rather than
        // the real mouse.
        hint.CursorPos = [&] { return pointer; };
        hint.UseHintRect = c.useHintRect;
        hint.ActivateHintAtPos(at, QStringLiteral("hint"));
        ASSERT_TRUE(hint.Visible()) << "shown at once";
        pointer = at + c.pointer;
        hint.TimerTick();
        EXPECT_EQ(hint.Visible(), c.keptAfterOneTick);
        if (c.keptAfterOneTick) {
            // The hide pause ends it.
            for (int i = 0; i * hint.Interval() <= TEasyHint::HintHidePause + hint.Interval(); ++i)
                hint.TimerTick();
            EXPECT_FALSE(hint.Visible());
        }
    }
}

TEST(Hint, ShowsAfterItsPauseAndHidesAfterItsHidePauseOnTheTimer)
{
    struct Pauses
    {
        // HintPause and HintHidePause are shared static values. The destructor puts them back even
        // when an ASSERT leaves the test early, so later tests see the defaults.
        int show = TEasyHint::HintPause, hide = TEasyHint::HintHidePause;
        ~Pauses()
        {
            TEasyHint::HintPause = show;
            TEasyHint::HintHidePause = hide;
        }
    } restore;
    TEasyHint::HintPause = 150;
    TEasyHint::HintHidePause = 300;
    TEasyHint hint;
    hint.Immediate = false;
    const QPoint at(60, 60);
    hint.CursorPos = [&] { return at + QPoint(3, 3); };
    QElapsedTimer clock;
    clock.start();
    hint.ActivateHintAtPos(at, QStringLiteral("on the timer"));
    EXPECT_FALSE(hint.Visible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint.Visible(); }, 3000));
    // The 10-millisecond slack below 150 and 300 allows for timer jitter. The hint must still not
    // show before its pause, nor hide before its hide pause.
    EXPECT_GE(clock.elapsed(), 140) << "not before the pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hint.Visible(); }, 3000));
    EXPECT_GE(clock.elapsed(), 140 + 290) << "not before the hide pause";
    EXPECT_EQ(hint.HintState(), TEasyHintState::hstHide);
}

TEST(Hint, WithoutImmediateItWaitsForThePauseAndWithoutAutoHideItStays)
{
    TEasyHint hint;
    hint.Immediate = false;
    hint.AutoHide = false;
    int changes = 0;
    hint.OnVisibleChanged = [&] { ++changes; };
    hint.ActivateHintAtPos(QPoint(50, 50), QStringLiteral("later"));
    EXPECT_FALSE(hint.Visible());
    // The hint needs one tick more than the pause spans. For example, with a pause ten intervals
    // long, ten ticks leave it hidden and the eleventh shows it.
    const int ticks = TEasyHint::HintPause / hint.Interval();
    for (int i = 0; i < ticks; ++i)
        hint.TimerTick();
    EXPECT_FALSE(hint.Visible());
    hint.TimerTick();
    EXPECT_TRUE(hint.Visible());
    // The callback fires once, for the change from hidden to shown.
    EXPECT_EQ(changes, 1);
    // With AutoHide off, 200 further ticks leave the hint shown.
    for (int i = 0; i < 200; ++i)
        hint.TimerTick();
    EXPECT_TRUE(hint.Visible());
    hint.ActivateHintAtPos(QPoint(50, 50), QString());
    EXPECT_FALSE(hint.Visible()) << "an empty text cancels";
    // Cancelling with an empty text also stops the hint's timer.
    EXPECT_FALSE(hint.TimerEnabled());
}

TEST(Popup, ClickingAnotherWindowCancelsAndPutsTheControlBack)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    QApplication::setActiveWindow(&owner);
    auto *list = new TEasyListBox(&owner);
    list->resize(120, 80);
    list->hide();
    int calls = 0;
    bool accepted = true;
    // The arguments are the control, its owner, the position in the owner's coordinates, the close
    // callback, a line height of 16, and whether a single click accepts.
    ShowEasyPopup(
        list, &owner, 10, 20,
        [&](QWidget *sender, bool accept) {
            ++calls;
            accepted = accept;
            EXPECT_EQ(sender, list);
        },
        16, false, false);
    TEasyPopup *p = EasyOpenPopup();
    ASSERT_NE(p, nullptr);
    // The popup opens at the given point mapped to global coordinates. It takes no focus, and the
    // list is reparented into it.
    EXPECT_EQ(p->pos(), owner.mapToGlobal(QPoint(10, 20)));
    EXPECT_TRUE(p->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(list->parentWidget(), p);
    // A second popup waits for the first.
    QWidget other;
    other.resize(100, 100);
    other.show();
    // A second request while a popup is open leaves the first one open, without opening another.
    ShowEasyPopup(new QWidget(&other), &owner, 0, 0, nullptr, 16, false, false);
    EXPECT_EQ(EasyOpenPopup(), p);
    // A click in another window closes the popup through the callback, called exactly once with
    // accept false.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(EasyOpenPopup(), nullptr);
    QTest::qWait(1); // the popup is freed later
    QApplication::processEvents();
    // After the deferred deletion has run, the list is back under its owner and hidden.
    EXPECT_EQ(list->parentWidget(), &owner);
    EXPECT_FALSE(list->isVisible());
}

TEST(Popup, DoubleClickAndSingleClickAccept)
{
    for (bool handleClick : {false, true}) {
        SCOPED_TRACE(handleClick ? "single click" : "double click");
        QWidget owner;
        owner.show();
        auto *list = new TEasyListBox(&owner);
        list->AddRtfString(QStringLiteral("item"), -1);
        list->SetRowCount(1);
        bool accepted = false;
        // When the single-click flag is false, a double click accepts, and when it is true, a
        // single click does.
        ShowEasyPopup(list, &owner, 0, 0, [&](QWidget *, bool a) { accepted = a; }, 16, handleClick, false);
        const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
        if (handleClick)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        else
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(EasyOpenPopup(), nullptr);
        // The popup is closed again and pending events are processed, so nothing from this round
        // is left for the next one.
        CloseEasyPopup(false);
        QApplication::processEvents();
    }
}

TEST(Popup, FlipsAboveItsLine)
{
    QWidget owner;
    owner.show();
    auto *list = new TEasyListBox(&owner);
    list->resize(100, 60);
    // With no owner, 200 and 300 are used as the position as given.
    ShowEasyPopup(list, nullptr, 200, 300, nullptr, 16, false, false);
    TEasyPopup *p = EasyOpenPopup();
    ASSERT_NE(p, nullptr);
    p->resize(100, 60);
    p->SetPopupDirectionUp();
    // Flipping up places the popup's bottom one line height (16) above the original point: y = 300
    // - 60 - 16 = 224. OriginalPopupPos keeps the point where the popup first opened.
    EXPECT_EQ(p->pos(), QPoint(200, 300 - 60 - 16));
    EXPECT_EQ(p->OriginalPopupPos(), QPoint(200, 300));
    CloseEasyPopup(false);
    EXPECT_EQ(EasyOpenPopup(), nullptr);
}

} // namespace

// Only a bare "|" breaks an item's columns (a run of its own); an escaped
// bar is text, shown without its backslash, and plain text keeps its bars.
TEST(RtfPainter, OnlyABareBarBreaksTheColumns)
{
    struct Case {
        const char *name;
        QString markup;
        QStringList runs; // "|" marks a column break
    } cases[] = {
        {"bare bar", QStringLiteral("a|b"), {"a", "|", "b"}},
        {"bold word, bar, plain word", QStringLiteral("{\\b word}|second"), {"word", "|", "second"}},
        {"escaped bar", QStringLiteral("array\\|string $a"), {"array|string $a"}},
        {"escaped bar alone", QStringLiteral("{\\b \\|}"), {"\u00A6"}},
        {"escaped backslash before a bare bar", QStringLiteral("x\\\\|y"), {"x\\", "|", "y"}},
        {"escaped backslash and escaped bar", QStringLiteral("x\\\\\\|y"), {"x\\|y"}},
        {"plain text", EasyRtfPlainText(QStringLiteral("f(array|string $a): int|false")),
         {"f(array|string $a): int|false"}},
    };
    for (const Case &c : cases) {
        TEasyRtfPainter p;
        const PEasyRtfInfo h = p.AddRtfString(c.markup);
        ASSERT_NE(h, nullptr) << c.name;
        QStringList runs;
        for (const TEasyRtfInfo &run : h->Runs) {
            // A literal bar alone is told apart from a column break.
            const bool bar = run.FString == QLatin1String("|") && !run.LiteralBar;
            // A run flagged LiteralBar is written as a broken bar, a column-break run as "|", and
            // any other run as its text. This lets the expected lists tell the two kinds of bar
            // apart.
            runs << (run.LiteralBar ? QStringLiteral("\u00A6") : bar ? QStringLiteral("|") : run.FString);
        }
        EXPECT_EQ(runs, c.runs) << c.name;
    }
}
