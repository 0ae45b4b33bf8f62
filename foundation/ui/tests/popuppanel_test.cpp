/*
 * Drives a TPopupLookupPanel opened under an edit box in a real shown window, checking filtering,
 * sizing, placement, keys, clicks and the OnRollUp callback. The fixture builds the window and
 * fills Items. It records each roll-up's Selected flag together with the panel's Selection at that
 * moment. Tests open the panel through Open, which picks RollDownList or RollDownFilter, and send
 * keys to the window rather than to the panel, as the window system would.
 */
#include "popuppanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with an edit box, a button below it and a lookup panel; records
// every roll-up.
class PopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setGeometry(100, 100, 300, 200);
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        button = new QPushButton("Below", &window);
        // The tall button leaves room below the edit box for a click that misses the opened panel.
        button->setMinimumHeight(120);
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::pressed, [this] { ++buttonPresses; });
        window.show();
        // The window must be exposed and active with the edit box focused, since the key, focus
        // and activity checks depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();

        panel = new TPopupLookupPanel(&window);
        panel->Items = {"alpha", "Beta", "bravo", "charlie", "BETAMAX"};
        panel->OnRollUp = [this](TPopupPanel *Sender, bool Selected) {
            EXPECT_EQ(Sender, panel);
            rollUps << Selected;
            // Selection is read inside the callback, so chosen holds the current row even when the
            // roll-up is a cancel.
            chosen = panel->Selection();
        };
    }

    void Open(const QString &Filter = QString())
    {
        if (Filter.isEmpty())
            panel->RollDownList(edit, edit);
        else
            panel->RollDownFilter(edit, edit, Filter);
        // Processing events lets the popup show before the test checks it or sends input.
        QApplication::processEvents();
    }
    // Keys and clicks reach the application as the window system sends them:
    // to the window under them, and Qt hands them to the open popup.
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QTest::keyClick(window.windowHandle(), K, M);
        QApplication::processEvents();
    }

    QWidget window;
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
    TPopupLookupPanel *panel = nullptr;
    int buttonPresses = 0;
    QList<bool> rollUps;
    QString chosen;
};

TEST_F(PopupTest, FilterListsMatchesInOrderAndSizesToEightRowsAtMost)
{
    // Matching ignores case and keeps Items order: "bE" leaves Beta and BETAMAX, so the height is
    // two rows plus 4.
    panel->FillList("bE");
    ASSERT_EQ(panel->ListBox()->count(), 2);
    EXPECT_EQ(panel->ListBox()->item(0)->text(), "Beta");
    EXPECT_EQ(panel->ListBox()->item(1)->text(), "BETAMAX");
    EXPECT_EQ(panel->height(), panel->ItemHeight() * 2 + 4);

    for (int i = 0; i < 20; ++i)
        panel->Items << QStringLiteral("item %1").arg(i);
    panel->FillList();
    EXPECT_EQ(panel->ListBox()->count(), 25);
    // 25 rows are capped at 8 visible rows, so the height is 8 rows plus 4.
    EXPECT_EQ(panel->height(), panel->ItemHeight() * 8 + 4);

    panel->ExtraWidth = 30;
    Open();
    // ExtraWidth widens the panel past the edit box, and the panel sits 2 pixels below the box's
    // bottom.
    EXPECT_EQ(panel->width(), edit->width() + 30);
    EXPECT_EQ(panel->pos(), edit->mapToGlobal(QPoint(0, edit->height() + 2)));
}

TEST_F(PopupTest, NothingToShowRollsUpWithoutAChoice)
{
    // An empty filter through RollDownFilter shows nothing, unlike RollDownList. Both cases report
    // a single roll-up with Selected false.
    for (const QString &filter : {QString("zzz"), QString()}) {
        rollUps.clear();
        panel->RollDownFilter(edit, edit, filter);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(rollUps, QList<bool>{false}) << qPrintable(filter);
    }
    panel->Items.clear();
    rollUps.clear();
    Open();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(rollUps, QList<bool>{false});
}

TEST_F(PopupTest, TabAndEnterChooseEscapeCancels)
{
    struct Case
    {
        Qt::Key key;
        bool selected;
    };
    for (const Case c : {Case{Qt::Key_Tab, true}, Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, false}}) {
        rollUps.clear();
        Open("b");
        ASSERT_TRUE(panel->isVisible());
        Key(Qt::Key_Down); // moves the list, not the edit box
        Key(Qt::Key_Down);
        // Matches for "b" are Beta, bravo and BETAMAX, so bravo is the second row.
        EXPECT_EQ(panel->Selection(), "bravo");
        Key(c.key);
        EXPECT_FALSE(panel->isVisible()) << c.key;
        EXPECT_EQ(rollUps, QList<bool>{c.selected}) << c.key;
        // Escape still leaves bravo as the Selection; only the Selected flag tells the cancel
        // apart.
        EXPECT_EQ(chosen, "bravo");
        // After every way of closing, focus is back in the edit box and the window is still
        // active.
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_TRUE(window.isActiveWindow());
    }
}

TEST_F(PopupTest, TypingGoesOnInTheEditBox)
{
    Open("b");
    ASSERT_TRUE(panel->isVisible());
    Key(Qt::Key_E);
    Key(Qt::Key_T);
    // Letters reach the edit box while the panel stays open and fires no roll-up.
    EXPECT_EQ(edit->text(), "et");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(rollUps.isEmpty());
}

TEST_F(PopupTest, ClickOutsideClosesWithoutReachingTheWindowBelow)
{
    Open();
    ASSERT_TRUE(panel->isVisible());
    // The click point lies in the button and outside the panel, so only the panel's outside-click
    // handling can stop it.
    ASSERT_FALSE(panel->geometry().contains(button->mapToGlobal(QPoint(10, 100))));
    const QPoint inWindow = button->mapTo(&window, QPoint(10, 100));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(rollUps, QList<bool>{false});
    // The closing click is consumed and never presses the button.
    EXPECT_EQ(buttonPresses, 0);

    // With the panel closed, the same click does reach the button.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    EXPECT_EQ(buttonPresses, 1);
}

TEST_F(PopupTest, ClickOnARowChoosesIt)
{
    Open();
    QListWidget *list = panel->ListBox();
    const QRect row = list->visualItemRect(list->item(3));
    QTest::mouseMove(list->viewport(), row.center());
    // Row 3 of the unfiltered list is charlie, after alpha, Beta and bravo.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(rollUps, QList<bool>{true});
    EXPECT_EQ(chosen, "charlie");
}

TEST_F(PopupTest, OpensAboveAnEditBoxAtTheScreenBottom)
{
    // A second window whose edit box sits on the screen's bottom edge.
    QWidget low;
    auto *lowEdit = new QLineEdit(&low);
    low.resize(200, lowEdit->sizeHint().height());
    lowEdit->setGeometry(0, 0, 200, lowEdit->sizeHint().height());
    low.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&low));
    const QRect screen = low.screen()->geometry();
    // Moves the window so its frame's bottom touches the screen's bottom edge.
    low.move(100, screen.bottom() + 1 - low.frameGeometry().height());
    QApplication::processEvents();

    for (int i = 0; i < 20; ++i)
        panel->Items << QStringLiteral("row %1").arg(i);
    panel->RollDownList(lowEdit, lowEdit);
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    const QPoint below = lowEdit->mapToGlobal(QPoint(0, lowEdit->height() + 2));
    ASSERT_GT(below.y() + panel->height(), screen.bottom() + 1); // it would not fit below
    // With no room below, the panel goes above. Its top is the box's top plus 2 minus the panel
    // height, so its last row is the box's top row plus 1.
    EXPECT_EQ(panel->pos(), QPoint(below.x(), below.y() - lowEdit->height() - panel->height()));
    EXPECT_LE(panel->geometry().bottom(), lowEdit->mapToGlobal(QPoint(0, 0)).y() + 2);

    // A second RollDown while open only moves it.
    panel->RollDown(edit, edit);
    // The open panel moves under the other edit box but keeps its first owner and fires no
    // roll-up.
    EXPECT_EQ(panel->pos(), edit->mapToGlobal(QPoint(0, edit->height() + 2)));
    EXPECT_EQ(panel->OwnerControl(), lowEdit);
    EXPECT_TRUE(rollUps.isEmpty());
}

TEST_F(PopupTest, WheelOnThePanelMovesTheList)
{
    for (int i = 0; i < 20; ++i)
        panel->Items << QStringLiteral("row %1").arg(i);
    Open();
    QScrollBar *bar = panel->ListBox()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int before = bar->value();
    // On the panel's own border: handed to the list.
    QWheelEvent wheel(QPointF(0, 0), panel->mapToGlobal(QPointF(0, 0)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent at the panel's own origin, outside the list: a delta of -120, one step downwards, must
    // still scroll the list.
    QApplication::sendEvent(panel, &wheel);
    EXPECT_GT(bar->value(), before);
    EXPECT_TRUE(panel->isVisible());
}

} // namespace
