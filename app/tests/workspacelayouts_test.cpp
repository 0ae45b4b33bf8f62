// Named workspace layouts in the running program: Save Layout writes the
// layout under the name typed, the Layouts menu lists it, and Manage
// Layouts brings its panels back.
#include "programharness.h"

#include "constants.h"
#include "mainform.h"
#include "workspacelayouts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Answers the next modal dialog with Answer once it shows.
void WhenModal(const std::function<void(QWidget *Dialog)> &Answer)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            Answer(w);
        }
    });
    timer->start(20);
}

} // namespace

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
    WhenModal([&asked](QWidget *Dialog) {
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
    WhenModal([](QWidget *Dialog) {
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
