#pragma once
// The AI commands of the action module. They hold no AI logic: each hands
// its action type to the AI assistant, switches its tools setting, opens its
// settings or history, or starts a coding-agent session. The assistant and
// the agents install the services below; with a service left empty its
// command does nothing (the program shows it disabled until that feature
// comes).
#include <QString>

#include <functional>

class TDataActions;

// Action types handed to the assistant.
enum TAIActionType : int {
    aiAsk = 0,
    aiWrite = 1,
    aiModify = 2,
    aiCheck = 3,
    aiExplain = 4,
    aiSimplify = 5,
    aiComments = 6,
};

struct TAIServices
{
    // Opens the prompt window on a tab (ask, write, modify) or runs the
    // request on the active editor's selection (check ... comments).
    std::function<void(int ActionType)> ShowAIPromptForAction;
    // True when that coding agent is the chosen model and agents are on.
    // Default: false.
    std::function<bool()> IsCodexSelected;
    std::function<bool()> IsClaudeCodeSelected;
    // Start the agent's session without a prompt.
    std::function<void()> StartCodexSession;
    std::function<void()> StartAgentCli;
    // The "AI Settings" dialog, modal.
    std::function<void()> ShowAISettings;
    // The AI chat panel: made on first use and shown in its dock; hidden
    // again (it stays).
    std::function<void()> ShowAIChatPanel;
    std::function<void()> CloseAIChatPanel;
    // The chat history dialog, modal; true when a conversation was loaded.
    std::function<bool()> ShowAIHistory;
    // Stops the programs of every terminal panel; the main window's
    // destruction calls it.
    std::function<void()> ShutdownAllTerminals;
    // The main window's destruction calls StopCodexServers, then
    // StopAgentServers, which stops the terminals too; without them it
    // calls ShutdownAllTerminals.
    std::function<void()> StopCodexServers;
    std::function<void()> StopAgentServers;
};
TAIServices &AIServices();

// The text shown when a selection-bound request has no selection.
inline constexpr char16_t MsgAISelectText[] = u"Please select some text first.";

// ActAIChat: starts the selected coding agent, else shows the chat panel
// (ShowAIChatPanel) or, when it shows, hides it (CloseAIChatPanel). After
// the history dialog loads a conversation, the panel is shown.
void BindAICommands(TDataActions &Actions);
