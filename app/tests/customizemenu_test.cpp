// Customising the editor's context menu in the running program: the items
// removed, grouped and given a picture stay so after a restart; a damaged
// menu file leaves the menu as built.
#include "programharness.h"

#include "actionbinder.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {


// The names of the menu's items, "|" before an item that begins a group.
QStringList Items(QMenu *Menu)
{
    QStringList l;
    bool group = false;
    for (QAction *a : Menu->actions()) {
        if (a->isSeparator()) {
            group = true;
            continue;
        }
        QString name = a->property("linkName").toString();
        if (name.isEmpty())
            name = a->menu() ? a->menu()->objectName() : a->objectName();
        l << (group ? QStringLiteral("|") : QString()) + name;
        group = false;
    }
    return l;
}

int Row(QListWidget *List, const QString &Name)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->data(Qt::UserRole).toString() == Name)
            return i;
    return -1;
}

} // namespace

TEST(CustomizeMenu, ContextMenuArrangementSurvivesARestart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QMenu *popup = h.Window().MenuByName(QStringLiteral("PopupMenu"));
    ASSERT_NE(popup, nullptr);
    const QStringList before = Items(popup);
    const QStringList tabMenu = Items(h.Window().MenuByName(QStringLiteral("TaskbarPopup")));
    ASSERT_TRUE(before.contains(QStringLiteral("ActCut")) || before.contains(QStringLiteral("|ActCut")));
    ASSERT_TRUE(before.contains(QStringLiteral("ActCopy")));
    // Change Icon waits for a link being customised.
    ASSERT_TRUE(h.Action(QStringLiteral("ActCustomizeToolbarIcon")) != nullptr);
    const QString picture = h.Path(QStringLiteral("copy.png"));
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture, "PNG"));

    TProgramHarness::AnswerNextDialog([&picture](QWidget *Dialog) {
        auto *menu = Dialog->findChild<QListWidget *>(QStringLiteral("lbMenu"));
        ASSERT_NE(menu, nullptr);
        menu->setCurrentRow(Row(menu, QStringLiteral("ActCut")));
        Dialog->findChild<QPushButton *>(QStringLiteral("btnRemove"))->click();
        menu->setCurrentRow(Row(menu, QStringLiteral("ActCopy")));
        Dialog->findChild<QPushButton *>(QStringLiteral("btnGroup"))->click();
        // The picture through the Change Icon command's file dialog.
        auto *waiting = new QTimer;
        QObject::connect(waiting, &QTimer::timeout, waiting, [waiting, &picture] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *files = qobject_cast<QFileDialog *>(w); files && files->isVisible()) {
                    waiting->stop();
                    waiting->deleteLater();
                    auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(name, nullptr);
                    name->setText(picture);
                    QMetaObject::invokeMethod(files, "accept");
                    return;
                }
        });
        waiting->start(20);
        Dialog->findChild<QPushButton *>(QStringLiteral("btnIcon"))->click();
        static_cast<QDialog *>(Dialog)->accept();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActCustomizePopup")));
    QStringList after = before;
    after.removeAll(QStringLiteral("ActCut"));
    after.removeAll(QStringLiteral("|ActCut"));
    after.replace(after.indexOf(QStringLiteral("ActCopy")), QStringLiteral("|ActCopy"));
    EXPECT_EQ(Items(popup), after);
    const auto copyItem = [](QMenu *Menu) -> QAction * {
        for (QAction *a : Menu->actions())
            if (a->property("linkName").toString() == u"ActCopy")
                return a;
        return nullptr;
    };
    QAction *copy = copyItem(popup);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->icon().isNull());
    EXPECT_EQ(copy->icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(QFile::exists(h.Window().LayoutsDir() + QStringLiteral("Editor.pop")));

    ASSERT_TRUE(h.Restart());
    popup = h.Window().MenuByName(QStringLiteral("PopupMenu"));
    EXPECT_EQ(Items(popup), after);
    copy = copyItem(popup);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // The pictured item still runs its command's state: Copy without a
    // document stays disabled as Copy does.
    EXPECT_EQ(copy->isEnabled(), h.Window().Binder().QActionFor(QStringLiteral("ActCopy"))->isEnabled());
    // The tab menu was left as it was built.
    EXPECT_EQ(Items(h.Window().MenuByName(QStringLiteral("TaskbarPopup"))), tabMenu);

    // A damaged "Editor.pop" changes nothing: the menu stands as built.
    const QString file = h.Window().LayoutsDir() + QStringLiteral("Editor.pop");
    ASSERT_TRUE(h.Close());
    QFile pop(file);
    ASSERT_TRUE(pop.open(QIODevice::ReadOnly));
    const QByteArray whole = pop.readAll();
    pop.close();
    ASSERT_TRUE(pop.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pop.write(whole.left(whole.size() / 2));
    pop.close();
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(Items(h.Window().MenuByName(QStringLiteral("PopupMenu"))), before);
}
