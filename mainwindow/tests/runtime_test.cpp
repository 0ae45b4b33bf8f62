// Runtime actions: user tools and plug-in commands with their bar items.
#include "fakes.h"

#include <gtest/gtest.h>

namespace {

class RuntimeActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.SetMainWindowItems(&window);
        // Records the id passed to each tool run, so a test can check which tool ran.
        module.Hooks.RunUserTool = [this](const QString &Id) { ran << Id; };
    }

    QStringList ToolNames() const
    {
        QStringList names;
        // Standard-list actions whose names have an id after "ActUserTool" are the user tools.
        // Catalogue actions are left out.
        for (const TAction *a : module.ActionList(ActionListId::alStandard))
            if (!TDataActions::GetActionId(QStringLiteral("ActUserTool"), a->Name()).isEmpty())
                names << a->Name();
        return names;
    }

    FakeMainWindow window;
    TDataActions module;
    QStringList ran;
};

TEST(ActionIds, GetActionId)
{
    // GetActionId returns the text after Base in Name, with case mattering. The result is empty
    // when the prefix is missing, is in the wrong case, or has nothing after it.
    const struct { const char *Base, *Name, *Id; } table[] = {
        {"ActUserTool", "ActUserTool1", "1"},     {"ActUserTool", "ActUserToolMy Tool", "My Tool"},
        {"ActUserTool", "ActUserTool", ""},       {"ActUserTool", "actusertool1", ""},
        {"ActUserTool", "ActFind", ""},           {"Act", "ActFind", "Find"},
    };
    for (const auto &row : table)
        EXPECT_EQ(TDataActions::GetActionId(QString::fromLatin1(row.Base), QString::fromLatin1(row.Name)),
                  QString::fromLatin1(row.Id))
            << row.Name;
}

TEST_F(RuntimeActions, ToolsBecomeActionsWithBarItemsUnderTheLaunchMenu)
{
    // Each entry is "id=caption,command,params". The quoted caption "Git Gui" arrives without its
    // quotes.
    module.LoadToolsMenu({QStringLiteral("1=Terminal,x-terminal-emulator,\"--working-directory=%dir\""),
                          QStringLiteral("2=\"Git Gui\",git,gui")});
    EXPECT_EQ(ToolNames(), (QStringList{QStringLiteral("ActUserTool1"), QStringLiteral("ActUserTool2")}));
    // The launch menu is enabled when there is at least one tool.
    EXPECT_TRUE(window.Enabled.value(QStringLiteral("LaunchMenu")));
    const struct { const char *Name, *Caption, *Item; } table[] = {
        {"ActUserTool1", "Terminal", "CmdActUserTool1"}, {"ActUserTool2", "Git Gui", "CmdActUserTool2"}};
    for (const auto &row : table) {
        TAction *a = module.FindAction(QString::fromLatin1(row.Name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Caption(), QString::fromLatin1(row.Caption));
        EXPECT_EQ(a->Category(), QStringLiteral("User"));
        EXPECT_EQ(a->Tag(), -1);
        EXPECT_EQ(a->ShortCut(), 0);
        EXPECT_EQ(a->List(), ActionListId::alStandard);
        const FakeBarItem item = window.Bar.value(QString::fromLatin1(row.Item));
        EXPECT_EQ(item.Kind, TBarItemKind::Button);
        EXPECT_EQ(item.Menu, QStringLiteral("LaunchMenu"));
        // The bar item's category is always two below window.Categories.
        EXPECT_EQ(item.Category, window.Categories - 2);
        EXPECT_EQ(item.Action, a);
    }
    // A tool is global: it stays available without documents.
    module.DisableActions();
    // Execute passes the id after "ActUserTool", here "2", to the RunUserTool hook.
    EXPECT_TRUE(module.FindAction(QStringLiteral("ActUserTool2"))->Enabled());
    EXPECT_TRUE(module.FindAction(QStringLiteral("ActUserTool2"))->Execute());
    EXPECT_EQ(ran, QStringList{QStringLiteral("2")});

    // Reloading rebuilds the set.
    module.LoadToolsMenu({QStringLiteral("3=Files,nautilus,%dir")});
    // The second load replaces the first set: tools 1 and 2 and their bar items are gone.
    EXPECT_EQ(ToolNames(), QStringList{QStringLiteral("ActUserTool3")});
    EXPECT_FALSE(window.Bar.contains(QStringLiteral("CmdActUserTool1")));
    EXPECT_TRUE(window.Bar.contains(QStringLiteral("CmdActUserTool3")));
}

TEST_F(RuntimeActions, EmptiedToolListLeavesNoStaleTool)
{
    module.LoadToolsMenu({QStringLiteral("1=Terminal,x-terminal-emulator,"), QStringLiteral("2=Editor,vi,%file")});
    TAction *first = module.FindAction(QStringLiteral("ActUserTool1"));
    // A shortcut is given to tool 1 so the test can check that emptying the list does not leave
    // the shortcut on any action.
    first->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Alt+T")));
    module.LoadToolsMenu({});
    // With no tools left, the launch menu is disabled, and the lookup's default of true catches a
    // menu that was never pushed.
    EXPECT_FALSE(window.Enabled.value(QStringLiteral("LaunchMenu"), true));
    EXPECT_TRUE(ToolNames().isEmpty());
    EXPECT_EQ(module.FindAction(QStringLiteral("ActUserTool1")), nullptr);
    EXPECT_FALSE(window.Bar.contains(QStringLiteral("CmdActUserTool1")));
    EXPECT_FALSE(window.Bar.contains(QStringLiteral("CmdActUserTool2")));
    // Its shortcut no longer belongs to any action.
    for (const TAction *a : module.AllActions())
        EXPECT_NE(a->ShortCut(), TextToShortCut(QStringLiteral("Ctrl+Alt+T")));
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(RuntimeActions, WithoutToolRunnerToolActionsCannotRun)
{
    module.Hooks.RunUserTool = nullptr;
    module.LoadToolsMenu({QStringLiteral("1=Terminal,x-terminal-emulator,")});
    TAction *tool = module.FindAction(QStringLiteral("ActUserTool1"));
    ASSERT_NE(tool, nullptr);
    // Without a RunUserTool hook, a tool action cannot run and Execute returns false.
    EXPECT_FALSE(tool->CanExecute());
    EXPECT_FALSE(tool->Execute());
}

TEST_F(RuntimeActions, AddingAnExistingNameOnlyRecaptions)
{
    int runs = 0;
    TAction *a = module.AddUserAction(QStringLiteral("PluginsMenu"), [&](TAction &) { ++runs; },
                                      QStringLiteral("ActPluginX__Tools__Go"), QStringLiteral("Go"), true,
                                      QStringLiteral("Ctrl+Alt+G"), QStringLiteral("Tools"), 4);
    // Tag stays 0 whatever the last argument is. That argument (4) becomes the bar item's
    // category, as checked further down.
    EXPECT_EQ(a->Tag(), 0);
    EXPECT_EQ(ShortCutToText(a->ShortCut()), QStringLiteral("Ctrl+Alt+G"));
    TAction *again = module.AddUserAction(QStringLiteral("OtherMenu"), nullptr, QStringLiteral("ActPluginX__Tools__Go"),
                                          QStringLiteral("Go Now"), false, QStringLiteral("Ctrl+Alt+H"), QString(), 7);
    // Adding the same name again returns the existing action and only changes its caption. The
    // menu, shortcut, category, last argument and the null handler are all ignored, so the first
    // handler still runs.
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->Caption(), QStringLiteral("Go Now"));
    EXPECT_EQ(a->Tag(), 0);
    EXPECT_EQ(a->Category(), QStringLiteral("Tools"));
    EXPECT_EQ(ShortCutToText(a->ShortCut()), QStringLiteral("Ctrl+Alt+G"));
    EXPECT_EQ(window.Bar.value(QStringLiteral("CmdActPluginX__Tools__Go")).Menu, QStringLiteral("PluginsMenu"));
    EXPECT_EQ(window.Bar.value(QStringLiteral("CmdActPluginX__Tools__Go")).Category, 4);
    EXPECT_TRUE(a->Execute());
    EXPECT_EQ(runs, 1);
    // A catalogue name is re-captioned, never duplicated.
    TAction *find = module.AddUserAction(QStringLiteral("PluginsMenu"), nullptr, QStringLiteral("ActFind"),
                                         QStringLiteral("Search"), true, QString(), QString(), 0);
    EXPECT_EQ(find, module.Action(ActionId::ActFind));
    EXPECT_EQ(find->Caption(), QStringLiteral("Search"));
}

TEST_F(RuntimeActions, PluginShortcutsOnlyAfterStartUpAndOnlyWhenFree)
{
    // A shortcut is given only when the window is not loading, the text converts to a key, and no
    // action already holds that key.
    const struct { bool Loading; const char *Key; const char *Expected; } table[] = {
        {true, "Ctrl+Alt+J", ""},          // during start-up: never
        {false, "Ctrl+Alt+J", "Ctrl+Alt+J"}, // later: a free key
        {false, "Ctrl+F", ""},             // held by Find
        {false, "Ctrl+Nope", ""},          // does not convert
        {false, "", ""},
    };
    int n = 0;
    for (const auto &row : table) {
        window.Loading = row.Loading;
        TAction *a = module.AddUserAction(QStringLiteral("PluginsMenu"), [](TAction &) {},
                                          QStringLiteral("ActPluginP__C__%1").arg(++n), QStringLiteral("Cmd"), false,
                                          QString::fromLatin1(row.Key), QString(), 1);
        EXPECT_EQ(ShortCutToText(a->ShortCut()), QString::fromLatin1(row.Expected)) << n;
    }
    // The keyboard table decides when it is there (snippets, macros ...).
    module.Hooks.ShortCutInUse = [](quint16 Key) { return Key == TextToShortCut(QStringLiteral("Ctrl+Alt+K")); };
    window.Loading = false;
    TAction *a = module.AddUserAction(QStringLiteral("PluginsMenu"), [](TAction &) {}, QStringLiteral("ActPluginP__C__K"),
                                      QStringLiteral("K"), false, QStringLiteral("Ctrl+Alt+K"), QString(), 1);
    // The hook reports Ctrl+Alt+K as taken, so the action gets no shortcut (0) although no action
    // holds it.
    EXPECT_EQ(a->ShortCut(), 0);
}

TEST_F(RuntimeActions, RemovingActionsAndCategories)
{
    const QString menu = module.AddUserCategory(QStringLiteral("PluginsMenu"), QStringLiteral("PluginCategory__Demo"),
                                                QStringLiteral("Demo"), 5);
    // The sub-menu's bar name is "Cmd" followed by the category id.
    EXPECT_EQ(menu, QStringLiteral("CmdPluginCategory__Demo"));
    EXPECT_EQ(window.Bar.value(menu).Kind, TBarItemKind::SubMenu);
    EXPECT_EQ(window.Bar.value(menu).Caption, QStringLiteral("Demo"));
    // Asking again returns the same sub-menu.
    window.Bar[menu].Caption = QStringLiteral("Kept");
    EXPECT_EQ(module.AddUserCategory(QStringLiteral("PluginsMenu"), QStringLiteral("PluginCategory__Demo"),
                                     QStringLiteral("Demo"), 5),
              menu);
    EXPECT_EQ(window.Bar.value(menu).Caption, QStringLiteral("Kept"));

    module.AddUserAction(menu, [](TAction &) {}, QStringLiteral("ActPluginDemo__Demo__Run"), QStringLiteral("Run"),
                         true, QString(), QString(), 5);
    EXPECT_EQ(window.Bar.value(QStringLiteral("CmdActPluginDemo__Demo__Run")).Menu, menu);
    module.RemoveUserAction(QStringLiteral("ActPluginDemo__Demo__Run"));
    EXPECT_EQ(module.FindAction(QStringLiteral("ActPluginDemo__Demo__Run")), nullptr);
    EXPECT_FALSE(window.Bar.contains(QStringLiteral("CmdActPluginDemo__Demo__Run")));
    // 107 standard actions are left after the removal. This number changes whenever the action
    // catalogue does.
    EXPECT_EQ(module.ActionList(ActionListId::alStandard).size(), 107);
    module.RemoveUserCategory(QStringLiteral("PluginCategory__Demo"));
    EXPECT_FALSE(window.Bar.contains(menu));
    // Unknown ids do nothing; catalogue actions stay.
    module.RemoveUserAction(QStringLiteral("ActNothing"));
    module.RemoveUserCategory(QStringLiteral("Nothing"));
    // Catalogue actions cannot be removed by name; only runtime-added ones are removed.
    module.RemoveUserAction(QStringLiteral("ActFind"));
    EXPECT_NE(module.FindAction(QStringLiteral("ActFind")), nullptr);
}

} // namespace

namespace {

TEST(ShortCutTest, AKeyGoesToTheFirstActionThatCanRun)
{
    TDataActions module;
    QStringList ran;
    const auto record = [&](TAction &Sender) { ran << Sender.Name(); };
    // Both actions carry Ctrl+Q. IsShortCut runs the first one that can run and returns true.
    // Disabling ActSelectTag moves the key to ActCSSSelSel, and with both disabled the key is not
    // taken. The log shows that each successful call ran exactly one action.
    module.Bind(ActionId::ActSelectTag, record);
    module.Bind(ActionId::ActCSSSelSel, record);
    const TShortCut ctrlQ = TextToShortCut(QStringLiteral("Ctrl+Q"));
    EXPECT_TRUE(module.IsShortCut(ctrlQ));
    module.Action(ActionId::ActSelectTag)->SetEnabled(false);
    EXPECT_TRUE(module.IsShortCut(ctrlQ));
    module.Action(ActionId::ActCSSSelSel)->SetEnabled(false);
    EXPECT_FALSE(module.IsShortCut(ctrlQ));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("ActSelectTag"), QStringLiteral("ActCSSSelSel")}));
    // Keys of actions without handlers, and keys of no action, are not taken.
    EXPECT_FALSE(module.IsShortCut(TextToShortCut(QStringLiteral("Ctrl+F"))));
    EXPECT_FALSE(module.IsShortCut(TextToShortCut(QStringLiteral("Ctrl+Shift+Alt+F11"))));
    // A zero key is never taken.
    EXPECT_FALSE(module.IsShortCut(0));
    // The mirrors carry the second keys of cut, copy and paste.
    module.Bind(ActionId::CutMirror, record);
    // Once CutMirror is bound, Shift+Del reaches it.
    EXPECT_TRUE(module.IsShortCut(TextToShortCut(QStringLiteral("Shift+Del"))));
    EXPECT_EQ(ran.last(), QStringLiteral("CutMirror"));
}

} // namespace
