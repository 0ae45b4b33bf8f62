/*
 * Drives the two-field input box InputQuery2 through its modal loop. Each test queues an action
 * with WhenShown, and that action reads or edits the box's fields and then closes it by OK,
 * Cancel, Escape or Enter. The test then checks the returned bool and the two in/out strings. The
 * action must be queued before InputQuery2 is called, because the call does not return until the
 * box closes.
 */
#include "inputquery2.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs Action on the box once it shows modally.
void WhenShown(std::function<void(TfmInputQuery2 *)> Action)
{
    // A zero-delay single shot runs only when an event loop turns, and here that is the modal loop
    // started by the later InputQuery2 call, so the box exists by then. ASSERT_NE inside the
    // lambda returns only from the lambda.
    QTimer::singleShot(0, [Action] {
        auto *box = qobject_cast<TfmInputQuery2 *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        Action(box);
    });
}

}

TEST(InputQuery2, OkReturnsBothEditedTextsAndShowsCaptionAndLabels)
{
    // title goes in as "Docs" and address as an empty string; after OK both are read back as the
    // edited values.
    QString title = QStringLiteral("Docs"), address;
    QString caption, label1, label2, shown1, shown2;
    WhenShown([&](TfmInputQuery2 *box) {
        caption = box->windowTitle();
        label1 = box->lbField1->text();
        label2 = box->lbField2->text();
        shown1 = box->edField1->text();
        shown2 = box->edField2->text();
        box->edField1->setText(QStringLiteral("Qt docs"));
        // keyClicks types into the empty second field character by character, so the result is
        // exactly the typed text.
        QTest::keyClicks(box->edField2, QStringLiteral("https://doc.qt.io/"));
        QTest::mouseClick(box->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(InputQuery2(nullptr, QStringLiteral("Online Resource"), QStringLiteral("&Title:"),
                            QStringLiteral("&Address:"), title, address));
    EXPECT_EQ(caption, QStringLiteral("Online Resource"));
    EXPECT_EQ(label1, QStringLiteral("&Title:"));
    EXPECT_EQ(label2, QStringLiteral("&Address:"));
    EXPECT_EQ(shown1, QStringLiteral("Docs"));
    // An empty value going in shows as an empty field.
    EXPECT_EQ(shown2, QString());
    EXPECT_EQ(title, QStringLiteral("Qt docs"));
    EXPECT_EQ(address, QStringLiteral("https://doc.qt.io/"));
}

TEST(InputQuery2, CancelAndEscapeLeaveTheValuesUnchanged)
{
    // Pass 0 closes with the Cancel button and pass 1 with the Escape key; each pass sets fresh
    // values and queues its own action.
    for (int viaEscape = 0; viaEscape < 2; ++viaEscape) {
        QString v1 = QStringLiteral("a"), v2 = QStringLiteral("b");
        WhenShown([viaEscape](TfmInputQuery2 *box) {
            box->edField1->setText(QStringLiteral("changed"));
            box->edField2->setText(QStringLiteral("changed too"));
            if (viaEscape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                QTest::mouseClick(box->btnCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(InputQuery2(nullptr, QStringLiteral("Replace Rule"), QStringLiteral("&Replace:"),
                                 QStringLiteral("&With:"), v1, v2));
        // Both fields were edited before closing, so unchanged outputs show that a rejected box
        // writes nothing back.
        EXPECT_EQ(v1, QStringLiteral("a"));
        EXPECT_EQ(v2, QStringLiteral("b"));
    }
}

TEST(InputQuery2, EnterInAFieldAccepts)
{
    QString v1, v2;
    WhenShown([](TfmInputQuery2 *box) {
        box->edField1->setText(QStringLiteral("x"));
        // Return pressed in the line edit, not on a button, still accepts the box.
        QTest::keyClick(box->edField1, Qt::Key_Return);
    });
    ASSERT_TRUE(InputQuery2(nullptr, QStringLiteral("Input"), QStringLiteral("1"), QStringLiteral("2"), v1, v2));
    EXPECT_EQ(v1, QStringLiteral("x"));
    // v2 went in null and was never touched in the box, and it compares equal to an empty result.
    EXPECT_EQ(v2, QString());
}
