/*
 * Binds the AI actions to the slots of one shared TAIServices; each handler does nothing when its
 * slot is empty. Run filters by the numeric order of the action types. From aiModify on, a type
 * needs an active document; from aiCheck on, it needs a non-empty selection. ActAIChat keeps the
 * handler bound before it as a fallback for showing the panel. Agent selection takes precedence
 * over the panel.
 */
#include "cmd_ai.h"

#include "childformmanager.h"
#include "cmd_everyday.h"
#include "cmd_markup.h"
#include "constants.h"
#include "dataactions.h"
#include "hooks.h"
#include "qf_editor.h"

#include "easyedit.h"

TAIServices &AIServices()
{
    // The function-local static is made on first call. The installers and these handlers share
    // this one instance.
    static TAIServices services;
    return services;
}

namespace {

bool HasSelectedText()
{
    TEasyEdit *e = GetActiveEditor();
    // Both a positive selection length and non-empty selected text are required.
    return e && e->SelLength() > 0 && !e->SelText().isEmpty();
}

void Run(int Type)
{
    // Everything past asking and writing works on a document's text.
    if (Type >= aiModify && !DocumentManager().ActiveChild())
        return;
    // Check, explain, simplify and comments work on the selection only; no
    // request goes out without one.
    if (Type >= aiCheck && !HasSelectedText()) {
        DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgAISelectText), dpbOk);
        return;
    }
    if (AIServices().ShowAIPromptForAction)
        AIServices().ShowAIPromptForAction(Type);
}

void StartAgent(const std::function<void()> &Start)
{
    if (Start)
        Start();
}

} // namespace

void BindAICommands(TDataActions &A)
{
    static const std::pair<const char16_t *, int> types[] = {
        {u"ActAIAsk", aiAsk},         {u"ActAIWrite", aiWrite},       {u"ActAIModify", aiModify},
        {u"ActAICheck", aiCheck},     {u"ActAIExplain", aiExplain},   {u"ActAISimplify", aiSimplify},
        {u"ActAIComments", aiComments},
    };
    for (const auto &[name, type] : types) {
        // The type is copied into a plain int that the lambda captures by value.
        const int t = type;
        A.Bind(QString::fromUtf16(name), [t](TAction &) { Run(t); });
    }
    A.Bind(QStringLiteral("ActAICodex"), [](TAction &) { StartAgent(AIServices().StartCodexSession); });
    A.Bind(QStringLiteral("ActAIClaudeCode"),
           [](TAction &) { StartAgent(AIServices().StartAgentCli); });
    A.Bind(QStringLiteral("ActAIToolsDisable"), [](TAction &Sender) {
        // The action's check shows the tools are off: it is checked exactly when AIEnableTools is
        // false.
        AIEnableTools = !AIEnableTools;
        Sender.SetChecked(!AIEnableTools);
    });
    A.Bind(QStringLiteral("ActAITools"), [&A](TAction &) {
        if (AIServices().ShowAISettings)
            AIServices().ShowAISettings();
        // The menu's check mirrors the switch the dialog may have changed.
        if (TAction *off = A.FindAction(QStringLiteral("ActAIToolsDisable")))
            off->SetChecked(!AIEnableTools);
    });
    // The chat panel comes from the assistant; without it the main window's
    // toggle of the empty dock stays.
    TAction *chat = A.FindAction(QStringLiteral("ActAIChat"));
    // This captures the handler ActAIChat had before it is replaced below; it serves as the
    // fallback toggle.
    const TActionHandler toggle = chat ? chat->OnExecute() : TActionHandler();
    const auto showChat = [toggle](TAction &Sender, bool Show) {
        const TAIServices &ai = AIServices();
        if (Show && ai.ShowAIChatPanel)
            ai.ShowAIChatPanel();
        else if (!Show && ai.CloseAIChatPanel)
            ai.CloseAIChatPanel();
        else if (toggle && Sender.Checked() != Show)
            toggle(Sender);
    };
    if (chat)
        chat->SetOnExecute([showChat](TAction &Sender) {
            const TAIServices &ai = AIServices();
            if (ai.IsCodexSelected && ai.IsCodexSelected())
                StartAgent(ai.StartCodexSession);
            else if (ai.IsClaudeCodeSelected && ai.IsClaudeCodeSelected())
                StartAgent(ai.StartAgentCli);
            else
                showChat(Sender, !Sender.Checked());
        });
    A.Bind(QStringLiteral("ActAILoadChat"), [chat, showChat](TAction &) {
        // Nothing happens if the service is empty or the dialog answers false, meaning no
        // conversation was loaded.
        if (!AIServices().ShowAIHistory || !AIServices().ShowAIHistory())
            return;
        // A loaded conversation shows in the chat panel.
        if (chat)
            showChat(*chat, true);
    });
}
