// Documents float in windows of their own: a tab dragged out of the main
// window floats where it is let go, takes typing there, names itself in the
// floating window's title, and docks again when dragged back.
#include "programharness.h"

#include "childform.h"
#include "documentarea.h"
#include "floatingdocuments.h"
#include "mainform.h"
#include "smallforms.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

namespace {

// Drags the tab of Panel out of its bar and lets it go at GlobalPos.
void DragTab(TDocumentPanel *Panel, const QPoint &GlobalPos)
{
    QTabWidget *zone = Panel->TabZone();
    ASSERT_NE(zone, nullptr);
    QTabBar *bar = zone->tabBar();
    const QPoint start = bar->tabRect(zone->indexOf(Panel)).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(bar, start + QPoint(0, 40));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(GlobalPos));
}

} // namespace

TEST(FloatingDocuments, ATabDraggedOutFloatsTakesTypingAndDocksBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.Window().resize(1000, 700);
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("a.html"), "<p>a</p>\n")), nullptr);
    TChildForm *b = h.Open(h.WriteFile(QStringLiteral("b.html"), "<p>b</p>\n"));
    ASSERT_NE(b, nullptr);
    TDocumentPanel *panel = b->Panel();
    ASSERT_NE(panel, nullptr);
    TDocumentArea *area = TDocumentArea::Main();
    ASSERT_NE(area, nullptr);

    // Out of the main window: a floating window of its own.
    const QPoint outside = h.Window().frameGeometry().topRight() + QPoint(150, 80);
    DragTab(panel, outside);
    ASSERT_TRUE(h.WaitFor([&] { return FloatingWindowOf(b->Panel()) != nullptr; })) << "the document did not float";
    TfmFloating *floating = FloatingWindowOf(b->Panel());
    EXPECT_TRUE(floating->isVisible());
    EXPECT_LT((floating->geometry().topLeft() - outside).manhattanLength(), 80);
    EXPECT_FALSE(area->FormsByTabOrder().contains(b));
    EXPECT_TRUE(area->FormsByTabOrder().size() >= 1);
    // It is the active document, takes typing and names the window.
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == b; }));
    EXPECT_TRUE(floating->windowTitle().contains(QStringLiteral("b.html"))) << floating->windowTitle().toStdString();
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("x"));
    floating->grab().save(QStringLiteral(SCREENSHOT_DIR "/look-floating.png"));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("x<p>b</p>"))) << h.Text().toStdString();

    // Back over the main window's documents: docked there again, the
    // floating window hidden.
    TDocumentTabZone *zone = area->FirstTabZone();
    ASSERT_NE(zone, nullptr);
    DragTab(b->Panel(), zone->mapToGlobal(zone->rect().center()));
    ASSERT_TRUE(h.WaitFor([&] { return area->FormsByTabOrder().contains(b); })) << "the document did not dock";
    EXPECT_EQ(FloatingWindowOf(b->Panel()), nullptr);
    EXPECT_FALSE(floating->isVisible());
    EXPECT_EQ(h.Active(), b);

    // Floating again uses the hidden window; closing it closes its document.
    DragTab(b->Panel(), outside);
    ASSERT_TRUE(h.WaitFor([&] { return FloatingWindowOf(b->Panel()) != nullptr; }));
    EXPECT_EQ(FloatingWindowOf(b->Panel()), floating);
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    h.AnswerPrompts(QMessageBox::No);
    QPointer<TChildForm> gone = b;
    floating->close();
    EXPECT_TRUE(h.WaitFor([&] { return !gone || gone->FlagClosed; })) << "the floating document stayed open";
    EXPECT_FALSE(floating->isVisible());
}
