// The designed layout tables: every sub-menu an item names is laid out, and
// the main menu bar holds its menus in order.
#include "mainlayout.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {

// Items that name a menu of the window filled at run time or by the window
// itself, not laid out here.
const QSet<QString> RunTimeMenus = {QStringLiteral("ToolbarsMenu")};

TEST(MainLayout, EverySubMenuNamedIsLaidOut)
{
    QStringList missing;
    auto check = [&](const TLayoutItem *Items, int Count) {
        for (int i = 0; i < Count; ++i) {
            const QString name = QString::fromUtf16(Items[i].Name);
            if (!Items[i].Caption || RunTimeMenus.contains(name))
                continue;
            if (!name.startsWith(u"Lst") && (name.startsWith(u"Menu") || name.endsWith(u"Menu")) &&
                !MainLayout::FindMenu(name))
                missing << name;
        }
    };
    for (int i = 0; i < MainLayout::ToolbarCount(); ++i)
        check(MainLayout::Toolbar(i).Items, MainLayout::Toolbar(i).Count);
    for (int i = 0; i < MainLayout::MenuCount(); ++i)
        check(MainLayout::Menu(i).Items, MainLayout::Menu(i).Count);
    for (int i = 0; i < MainLayout::PopupCount(); ++i)
        check(MainLayout::Popup(i).Items, MainLayout::Popup(i).Count);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

TEST(MainLayout, TheMenuBarAndItsSubMenus)
{
    const TToolbarSpec *bar = MainLayout::FindToolbar(QStringLiteral("barMainMenu"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(&MainLayout::Toolbar(0), bar);
    ASSERT_EQ(bar->Count, 18);
    for (int i = 0; i < bar->Count; ++i)
        EXPECT_NE(MainLayout::FindMenu(QString::fromUtf16(bar->Items[i].Name)), nullptr);
    // Sub-menus of the File menu, with separators before groups.
    const TMenuSpec *file = MainLayout::FindMenu(QStringLiteral("FileMenu"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(QStringView(file->Items[9].Name), u"MenuOpenFrom");
    EXPECT_TRUE(file->Items[9].SeparatorBefore);
    EXPECT_EQ(QStringView(file->Items[10].Name), u"ReopenMenu");
    EXPECT_EQ(MainLayout::FindMenu(QStringLiteral("ReopenMenu"))->Count, 1);
    EXPECT_EQ(MainLayout::PopupCount(), 11);
    EXPECT_EQ(MainLayout::ToolbarCount(), 13);
}

} // namespace
