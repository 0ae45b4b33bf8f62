// Command states pushed for the situation without and with a document.
#include "constants.h"
#include "fakes.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fake window and document installed into a fresh TDataActions. Two plug-in
// actions are also added: Wrap, with its flag true, and About, with its flag false. The table
// below expects Wrap to be disabled and About to stay enabled without a document.
class PushedStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.SetMainWindowItems(&window);
        doc.Install(module);
        // Counts calls to the hook that closes the Find dialog. DisableActions is expected to call
        // it exactly once.
        module.Hooks.CloseFindDialog = [this] { ++findClosed; };
        plugin = module.AddUserAction(QStringLiteral("PluginsMenu"), [](TAction &) {},
                                      QStringLiteral("ActPluginDemo__Tools__Wrap"), QStringLiteral("Wrap"), true,
                                      QString(), QString(), 3);
        globalPlugin = module.AddUserAction(QStringLiteral("PluginsMenu"), [](TAction &) {},
                                            QStringLiteral("ActPluginDemo__Tools__About"), QStringLiteral("About"),
                                            false, QString(), QString(), 3);
    }

    FakeMainWindow window;
    FakeDocument doc;
    TDataActions module;
    TAction *plugin = nullptr;
    TAction *globalPlugin = nullptr;
    int findClosed = 0;
};

TEST_F(PushedStates, WithoutDocumentOnlyGlobalCommandsStayEnabled)
{
    module.DisableActions();
    const struct { const char16_t *Name; bool Enabled; } table[] = {
        {u"ActFileSave", false},       {u"Bookmark0Act", false},    {u"Bookmark1Act", false},
        {u"Bookmark9Act", false},      {u"ActH1", false},           {u"ActH6", false},
        {u"ActHTMLLink", false},       {u"ActCSSBold", false},      {u"ActScript", false},
        {u"ActSpellCheck", false},     {u"ActPluginDemo__Tools__Wrap", false},
        {u"ActFileNew", true},         {u"ActFileOpen", true},      {u"ActHTMLNewDoc", true},
        {u"ActCSSWizard", true},       {u"ActPreview", true},       {u"ActSelectFrameworks", true},
        {u"ActPHPSnippets", true},     {u"ActPluginDemo__Tools__About", true},
    };
    for (const auto &row : table)
        EXPECT_EQ(module.FindAction(QString::fromUtf16(row.Name))->Enabled(), row.Enabled)
            << QString::fromUtf16(row.Name).toStdString();
    // The rule behind the table covers every action, plug-ins included: an action is enabled
    // exactly when it is not a document command.
    for (const TAction *a : module.AllActions())
        EXPECT_EQ(a->Enabled(), !a->IsDocumentCommand()) << a->Name().toStdString();

    // The lookup default is true, so a control that was never pushed fails the check just like one
    // left enabled.
    for (const QString &name : TDataActions::CssToolbarControls())
        EXPECT_FALSE(window.Enabled.value(name, true)) << name.toStdString();
    for (const QString &name : TDataActions::DocumentMenus())
        EXPECT_FALSE(window.Enabled.value(name, true)) << name.toStdString();
    // Exactly 18 document menus are expected.
    EXPECT_EQ(TDataActions::DocumentMenus().size(), 18);
    for (const char *name : {"cbxFind", "TidyTasksList", "cmdTidy"})
        EXPECT_FALSE(window.Enabled.value(QString::fromLatin1(name), true));
    // Each status pane must be pushed as an empty text. A pane that is simply absent fails the
    // ASSERT.
    for (const char *pane : {"StatusPanelPosition", "StatusPanelModified", "StatusPanelSize", "StatusPanelEncoding"}) {
        ASSERT_TRUE(window.Texts.contains(QString::fromLatin1(pane)));
        EXPECT_TRUE(window.Texts.value(QString::fromLatin1(pane)).isEmpty());
    }
    EXPECT_EQ(findClosed, 1);
}

TEST_F(PushedStates, OpeningADocumentEnablesMarkupAndLeavesCssToItsRefresh)
{
    module.DisableActions();
    module.EnableActions();
    // EnableActions enables every markup action, the global ones included.
    for (const TAction *a : module.ActionList(ActionListId::alMarkup))
        EXPECT_TRUE(a->Enabled()) << a->Name().toStdString();
    // CSS actions keep the state that DisableActions gave them.
    for (const TAction *a : module.ActionList(ActionListId::alCSS))
        EXPECT_EQ(a->Enabled(), !a->IsDocumentCommand()) << a->Name().toStdString();
    for (ActionId id : {ActionId::ActFileSave, ActionId::Bookmark5Act, ActionId::ActSpellCheck, ActionId::ActScript,
                        ActionId::ActMacroRun})
        EXPECT_TRUE(module.Action(id)->Enabled());
    EXPECT_TRUE(plugin->Enabled());
    for (const QString &name : TDataActions::DocumentMenus())
        EXPECT_TRUE(window.Enabled.value(name)) << name.toStdString();
    EXPECT_TRUE(window.Enabled.value(QStringLiteral("cbxFind")));
    // The CSS toolbar controls are not touched.
    for (const QString &name : TDataActions::CssToolbarControls())
        EXPECT_FALSE(window.Enabled.value(name, true));
}

TEST_F(PushedStates, MacroCommandsFollowTheRecording)
{
    // Run, Save and Manager are disabled while recording and come back afterwards. Record itself
    // stays enabled in both states.
    for (bool recording : {true, false}) {
        module.Action(ActionId::ActMacroRecord)->SetChecked(recording);
        module.EnableActions();
        for (ActionId id : {ActionId::ActMacroRun, ActionId::ActMacroSave, ActionId::ActMacroManager})
            EXPECT_EQ(module.Action(id)->Enabled(), !recording);
        EXPECT_TRUE(module.Action(ActionId::ActMacroRecord)->Enabled());
    }
}

TEST_F(PushedStates, ReopenClosedTabFollowsTheClosedTabsList)
{
    // Going false, true, false shows that the state follows each call in both directions.
    for (bool closed : {false, true, false}) {
        doc.ClosedTabs = closed;
        module.EnableActions();
        EXPECT_EQ(module.Action(ActionId::ActTabReopenClosed)->Enabled(), closed);
    }
    // Without a document layer installed there is no list.
    TDataActions bare;
    // Without doc.Install there is no closed-tabs list, so reopen stays disabled.
    bare.EnableActions();
    EXPECT_FALSE(bare.Action(ActionId::ActTabReopenClosed)->Enabled());
}

TEST_F(PushedStates, SettingsDriveCheckMarks)
{
    // The settings globals are saved here and restored at the end, so other tests see their old
    // values.
    const bool saved[] = {PreviewToolbar, WordWrap, MiniMap, AIEnableTools, PreviewTabs};
    PreviewToolbar = false;
    WordWrap = true;
    MiniMap = true;
    AIEnableTools = true;
    PreviewTabs = false;
    bool importPending = true;
    module.Hooks.SettingsImportPending = [&] { return importPending; };
    module.InitActionsBySettings();
    EXPECT_FALSE(module.Action(ActionId::ActPreviewToolbar)->Checked());
    EXPECT_FALSE(module.Action(ActionId::ActPreviewTabs)->Checked());
    EXPECT_TRUE(module.Action(ActionId::ActWordWrap)->Checked());
    EXPECT_TRUE(module.Action(ActionId::ActMinimap)->Checked());
    // ActAIToolsDisable is checked as the inverse of AIEnableTools.
    EXPECT_FALSE(module.Action(ActionId::ActAIToolsDisable)->Checked());
    EXPECT_TRUE(module.Action(ActionId::ActWordWrap)->Checkable());
    // While an import is pending, both export and import are disabled. Export comes back once the
    // hook returns false.
    EXPECT_FALSE(module.Action(ActionId::ActExportSettings)->Enabled());
    EXPECT_FALSE(module.Action(ActionId::ActImportSettings)->Enabled());
    importPending = false;
    AIEnableTools = false;
    module.InitActionsBySettings();
    EXPECT_TRUE(module.Action(ActionId::ActExportSettings)->Enabled());
    EXPECT_TRUE(module.Action(ActionId::ActAIToolsDisable)->Checked());
    PreviewToolbar = saved[0];
    WordWrap = saved[1];
    MiniMap = saved[2];
    AIEnableTools = saved[3];
    PreviewTabs = saved[4];
}

} // namespace
