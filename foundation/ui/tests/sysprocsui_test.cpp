/*
 * Checks the drag helper that starts a list or tree drag after a count of mouse moves, window
 * translucency and scroll bar sizes, and the folder picker. The DragTest fixture replaces the drag
 * starter with a recorder and cycles the shared move counter before each test. AnswerFolderDialog
 * queues a callback that acts on the picker once its modal loop is running.
 */
#include "sysprocsui.h"

#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class DragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drags are not started for real; each view that would start one is appended to started.
        SetDragStarter([this](QWidget *View) { started << View; });
        // Bring the shared counter back to a known state.
        QListWidget none;
        for (int i = 0; i < 3; ++i)
            BeginDragIfItemSelected(&none, Qt::LeftButton, 0, 0);
    }
    // Clears the recorder so later code does not call back into a destroyed fixture.
    void TearDown() override { SetDragStarter({}); }
    QList<QWidget *> started;
};

TEST_F(DragTest, ThirdMoveWithTheLeftButtonStartsAListDrag)
{
    QListWidget list;
    list.addItems({"one", "two"});
    EXPECT_FALSE(BeginDragIfItemSelected(&list, Qt::LeftButton, 1, 1)); // nothing selected
    list.setCurrentRow(1);
    EXPECT_FALSE(BeginDragIfItemSelected(&list, Qt::LeftButton, 1, 1));
    // A right-button move counts toward the total but never starts a drag.
    EXPECT_FALSE(BeginDragIfItemSelected(&list, Qt::RightButton, 1, 1)); // counts, no drag
    EXPECT_TRUE(BeginDragIfItemSelected(&list, Qt::LeftButton, 1, 1));
    EXPECT_EQ(started, QList<QWidget *>{&list});
    // The counter starts again from 0.
    EXPECT_FALSE(BeginDragIfItemSelected(&list, Qt::LeftButton, 1, 1));
    EXPECT_FALSE(BeginDragIfItemSelected(&list, Qt::LeftButton, 1, 1));
    // The list's viewport is accepted in place of the list.
    EXPECT_TRUE(BeginDragIfItemSelected(list.viewport(), Qt::LeftButton, 1, 1));
    EXPECT_EQ(started.size(), 2);
}

TEST_F(DragTest, TreeViewsNeedAnItemUnderTheMouse)
{
    QTreeWidget tree;
    tree.resize(200, 300);
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"root"}));
    tree.show();
    const QRect row = tree.visualItemRect(tree.topLevelItem(0));
    for (int i = 0; i < 3; ++i)
        BeginDragIfItemSelected(&tree, Qt::LeftButton, row.center().x(), 280);
    EXPECT_TRUE(started.isEmpty());
    for (int i = 0; i < 2; ++i)
        BeginDragIfItemSelected(&tree, Qt::LeftButton, 0, 0);
    EXPECT_TRUE(BeginDragIfItemSelected(&tree, Qt::LeftButton, row.center().x(), row.center().y()));
    EXPECT_EQ(started, QList<QWidget *>{&tree});
}

TEST(WindowProcs, TranslucencyAndScrollBars)
{
    QWidget w;
    SetWindowTranslucent(&w, true);
    // Translucent means an opacity of 165 / 255, about 0.65.
    EXPECT_NEAR(w.windowOpacity(), 165 / 255.0, 0.01);
    SetWindowTranslucent(&w, false);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    EXPECT_GT(HorzScrollBarHeight(), 0);
    EXPECT_GT(VertScrollBarWidth(), 0);
}

// Answers the folder picker once it is open.
void AnswerFolderDialog(const std::function<void(QFileDialog *)> &Answer)
{
    // A zero timer fires once the picker's own modal loop runs; if no visible file dialog is found
    // by then, the answer is dropped.
    QTimer::singleShot(0, [Answer] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
                Answer(d);
                return;
            }
    });
}

TEST(WindowProcs, BrowseForFolderGivesTheChosenFolderOrKeepsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString sub = dir.path() + "/sub";

    QString folder = dir.path();
    bool newFolderEnabled = true;
    AnswerFolderDialog([&](QFileDialog *d) {
        EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
        // The third argument false is expected to set ReadOnly, turning off new-folder creation.
        newFolderEnabled = !d->testOption(QFileDialog::ReadOnly);
        d->selectFile(sub);
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_TRUE(BrowseForFolder(folder, "Pick", false));
    // The result is compared after cleanPath.
    EXPECT_EQ(folder, QDir::cleanPath(sub));
    EXPECT_FALSE(newFolderEnabled);

    AnswerFolderDialog([](QFileDialog *d) { d->reject(); });
    EXPECT_FALSE(BrowseForFolder(folder, "Pick", true));
    // On reject the call gives false and leaves folder at its previous value.
    EXPECT_EQ(folder, QDir::cleanPath(sub));
}

} // namespace
