// One QAction per action, kept in step with the action module.
#include "actionbinder.h"
#include "dataactions.h"
#include "stat_actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

namespace {

// Walks every action of a fresh module. Each must have a QAction found both by name and by
// pointer, named like the action, with no Qt shortcut and with the action's visibility. Exactly
// 304 actions are counted, so adding or removing an action changes this number.
TEST(ActionBinder, EveryActionHasItsQAction)
{
    TDataActions module;
    TActionBinder binder(module);
    int count = 0;
    for (const TAction *a : module.AllActions()) {
        QAction *q = binder.QActionFor(a->Name());
        ASSERT_NE(q, nullptr) << a->Name().toStdString();
        EXPECT_EQ(q, binder.QActionFor(a));
        EXPECT_EQ(q->objectName(), a->Name());
        // Qt's shortcut map never holds an action key.
        EXPECT_TRUE(q->shortcut().isEmpty());
        EXPECT_EQ(q->isVisible(), a->Visible());
        ++count;
    }
    EXPECT_EQ(count, 304);
    // The text shows the key after a tab, and an action without a key (ActFileNewHTML) has no tab.
    // The icon text drops the ampersand, the ellipsis and the key.
    EXPECT_EQ(binder.QActionFor(QStringLiteral("ActFind"))->text(), QStringLiteral("&Find...\tCtrl+F"));
    EXPECT_EQ(binder.QActionFor(QStringLiteral("ActSelectTag"))->text(), QStringLiteral("Select Tag\tCtrl+Q"));
    EXPECT_EQ(binder.QActionFor(QStringLiteral("ActFileNewHTML"))->text(), QStringLiteral("New HTML"));
    EXPECT_EQ(binder.QActionFor(QStringLiteral("ActFind"))->iconText(), QStringLiteral("Find"));
    // ActAICodex starts hidden; ActStatusBar starts checkable and checked.
    EXPECT_FALSE(binder.QActionFor(QStringLiteral("ActAICodex"))->isVisible());
    QAction *status = binder.QActionFor(QStringLiteral("ActStatusBar"));
    EXPECT_TRUE(status->isCheckable());
    EXPECT_TRUE(status->isChecked());
}

TEST(ActionBinder, StatesFollowTheModuleAndTriggeringRunsThroughIt)
{
    // TActionUse is reset before and after this test, because triggering records ActWordWrap in it
    // (BitOfName non-negative, usage no longer empty).
    TActionUse::Reset();
    TDataActions module;
    TActionBinder binder(module);
    TAction *wrap = module.Action(ActionId::ActWordWrap);
    QAction *q = binder.QActionFor(wrap);
    // No handler: it cannot run, so it is shown disabled.
    EXPECT_FALSE(q->isEnabled());
    // Binding a handler enables the QAction at once. The handler flips the action's check state,
    // and the QAction follows it as checkable and checked.
    int runs = 0;
    module.Bind(ActionId::ActWordWrap, [&](TAction &Sender) {
        ++runs;
        Sender.SetChecked(!Sender.Checked());
    });
    EXPECT_TRUE(q->isEnabled());
    // The part of the hint before '|' becomes the tool tip; the part after it becomes the status
    // tip.
    wrap->SetHint(QStringLiteral("Word Wrap|Wraps long lines at the window edge"));
    EXPECT_EQ(q->toolTip(), QStringLiteral("Word Wrap"));
    EXPECT_EQ(q->statusTip(), QStringLiteral("Wraps long lines at the window edge"));

    q->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(wrap->Checked());
    EXPECT_TRUE(q->isCheckable());
    EXPECT_TRUE(q->isChecked());
    q->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(wrap->Checked());
    EXPECT_FALSE(q->isChecked());
    EXPECT_GE(TActionUse::BitOfName(QStringLiteral("ActWordWrap")), 0);
    EXPECT_FALSE(TActionUse::IsUsageEmpty());

    // Later changes to the enabled state and the caption reach the QAction with no further call.
    wrap->SetEnabled(false);
    EXPECT_FALSE(q->isEnabled());
    wrap->SetCaption(QStringLiteral("&Umbruch"));
    EXPECT_EQ(q->text(), QStringLiteral("&Umbruch"));
    TActionUse::Reset();
}

TEST(ActionBinder, RuntimeActionsComeAndGo)
{
    TDataActions module;
    TActionBinder binder(module);
    // The tool line "1=Terminal,x-terminal-emulator," becomes ActUserTool1 captioned Terminal,
    // enabled because RunUserTool is set. Loading an empty list removes its QAction again.
    module.Hooks.RunUserTool = [](const QString &) {};
    module.LoadToolsMenu({QStringLiteral("1=Terminal,x-terminal-emulator,")});
    QAction *q = binder.QActionFor(QStringLiteral("ActUserTool1"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(), QStringLiteral("Terminal"));
    EXPECT_TRUE(q->isEnabled());
    module.LoadToolsMenu({});
    EXPECT_EQ(binder.QActionFor(QStringLiteral("ActUserTool1")), nullptr);

    // A plug-in command that unloads its own plug-in while it runs.
    TAction *self = module.AddUserAction(QStringLiteral("PluginsMenu"), [&](TAction &Sender) {
        module.RemoveUserAction(Sender.Name());
    }, QStringLiteral("ActPluginX__C__Unload"), QStringLiteral("Unload"), false, QString(), QString(), 0);
    // The handler removes its own action while its QAction is being triggered; afterwards neither
    // the module nor the binder knows the name.
    QAction *qs = binder.QActionFor(self);
    ASSERT_NE(qs, nullptr);
    qs->trigger();
    EXPECT_EQ(module.FindAction(QStringLiteral("ActPluginX__C__Unload")), nullptr);
    EXPECT_EQ(binder.QActionFor(QStringLiteral("ActPluginX__C__Unload")), nullptr);
    // Delivers the deletions still posted as deferred, so they run while the module and binder of
    // this test still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ActionBinder, KeysAreLeftToTheMainWindowsRouting)
{
    TDataActions module;
    TActionBinder binder(module);
    QStringList ran;
    // Handlers record the names of ActSelectTag, ActCSSSelSel and ActFind. With every QAction
    // added to a focused, active window and to a menu, pressing Ctrl+Q, Ctrl+F and F3 must run
    // none of them, since the QActions carry no shortcuts.
    for (ActionId id : {ActionId::ActSelectTag, ActionId::ActCSSSelSel, ActionId::ActFind})
        module.Bind(id, [&](TAction &Sender) { ran << Sender.Name(); });
    QWidget window;
    QMenu menu(&window);
    for (const TAction *a : module.AllActions()) {
        window.addAction(binder.QActionFor(a));
        menu.addAction(binder.QActionFor(a));
    }
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_F3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    // The menu still runs them when chosen.
    binder.QActionFor(QStringLiteral("ActCSSSelSel"))->trigger();
    EXPECT_EQ(ran, QStringList{QStringLiteral("ActCSSSelSel")});
}

} // namespace
