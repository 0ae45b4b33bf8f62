// Named workspace layouts in the running program: Save Layout writes the
// layout under the name typed, the Layouts menu lists it, and Manage
// Layouts and the Layouts menu bring its panels and toolbars back.
#include "programharness.h"

#include "actionbinder.h"
#include "constants.h"
#include "mainform.h"
#include "uireplacements.h"
#include "workspacelayouts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>

TEST(WorkspaceLayouts, SavedLayoutIsListedAndBringsItsPanelsBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TQuarnfold &w = h.Window();
    QDockWidget *outline = w.DockByName(QStringLiteral("dockPanelCodeExplorer"));
    ASSERT_NE(outline, nullptr);
    outline->show();
    h.Wait(50);
    ASSERT_TRUE(outline->isVisible());

    // Save Layout asks for the name.
    QString asked;
    TProgramHarness::AnswerNextDialog([&asked](QWidget *Dialog) {
        auto *input = qobject_cast<QInputDialog *>(Dialog);
        ASSERT_NE(input, nullptr);
        asked = input->labelText();
        input->setTextValue(QStringLiteral("Outline"));
        input->accept();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActSaveLayout")));
    EXPECT_EQ(asked, QStringLiteral("The name of the environment layout:"));
    const QString folder = w.LayoutsDir();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Outline.lmd")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Outline.lay")));
    EXPECT_TRUE(w.ListEntries(QStringLiteral("LayoutsMenuList")).contains(QStringLiteral("Outline")));

    // Another arrangement, then the layout chosen in Manage Layouts.
    outline->close();
    h.Wait(50);
    ASSERT_FALSE(outline->isVisible());
    TProgramHarness::AnswerNextDialog([](QWidget *Dialog) {
        auto *list = Dialog->findChild<QListWidget *>(QStringLiteral("lbLayouts"));
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("Outline"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.first());
        Dialog->findChild<QPushButton *>(QStringLiteral("btnActivate"))->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActLayout")));
    h.Wait(50);
    EXPECT_TRUE(outline->isVisible());

    // And from the Layouts menu.
    outline->close();
    h.Wait(50);
    const int index = int(w.ListEntries(QStringLiteral("LayoutsMenuList")).indexOf(QStringLiteral("Outline")));
    ASSERT_GE(index, 0);
    w.ListClick(QStringLiteral("LayoutsMenuList"), index);
    h.Wait(50);
    EXPECT_TRUE(outline->isVisible());
}

TEST(WorkspaceLayouts, LayoutBringsItsToolbarsItemsBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TQuarnfold &w = h.Window();
    QToolBar *standard = w.ToolbarByName(QStringLiteral("barStandard"));
    QToolBar *web = w.ToolbarByName(QStringLiteral("barWeb"));
    QAction *redo = w.Binder().QActionFor(QStringLiteral("ActRedo"));
    ASSERT_TRUE(standard && web && redo);
    ASSERT_TRUE(standard->actions().contains(redo));

    // A layout saved without Redo on the Standard toolbar and with the Web
    // toolbar shown.
    standard->removeAction(redo);
    web->show();
    TProgramHarness::AnswerNextDialog([](QWidget *Dialog) {
        auto *input = qobject_cast<QInputDialog *>(Dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue(QStringLiteral("Lean"));
        input->accept();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActSaveLayout")));
    // The ".lay" file is a toolbar layout as "Default.lay" is: it says
    // where each toolbar stands and whether it shows.
    QList<TBarLayout> bars = DesignedToolbarLayouts();
    ASSERT_TRUE(LoadBarLayouts(w.LayoutsDir() + QStringLiteral("Lean.lay"), bars, {}));
    const auto bar = [&bars](const QString &Name) {
        return *std::find_if(bars.cbegin(), bars.cend(), [&Name](const TBarLayout &B) { return B.Name == Name; });
    };
    EXPECT_TRUE(bar(QStringLiteral("barWeb")).Visible);
    EXPECT_EQ(bar(QStringLiteral("barCSS")).Side, TToolbarSide::Left);
    QFile lay(w.LayoutsDir() + QStringLiteral("Lean.lay"));
    ASSERT_TRUE(lay.open(QIODevice::ReadOnly));
    const QByteArray saved = lay.readAll();
    lay.close();

    // Redo back in its place; the layout from the Layouts menu takes it off
    // again.
    standard->addAction(redo);
    web->hide();
    const int index = int(w.ListEntries(QStringLiteral("LayoutsMenuList")).indexOf(QStringLiteral("Lean")));
    ASSERT_GE(index, 0);
    w.ListClick(QStringLiteral("LayoutsMenuList"), index);
    h.Wait(50);
    EXPECT_FALSE(standard->actions().contains(redo));
    EXPECT_TRUE(standard->actions().contains(w.Binder().QActionFor(QStringLiteral("ActUndo"))));
    EXPECT_TRUE(web->isVisibleTo(&w));

    // A damaged ".lay" leaves the toolbars as they are; the docks still come.
    standard->addAction(redo);
    ASSERT_TRUE(lay.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lay.write(saved.left(saved.size() / 2));
    lay.close();
    w.ListClick(QStringLiteral("LayoutsMenuList"), index);
    h.Wait(50);
    EXPECT_TRUE(standard->actions().contains(redo));
}
