#pragma once
// The enabled states of the document-dependent commands, as the document
// window pushes them after every caret move (quick check) and after key-up,
// mouse-up and activation (full check). A pure function of the document's
// situation: the caller gathers the inputs, the action module applies the
// result through PushCommandStatesHook.
#include <QList>
#include <QString>

#include <functional>

struct TCommandStateInput
{
    // Always read.
    int LineCount = 0;
    int FirstLineLength = 0; // length of the only line when LineCount is 1
    int DocType = 0;
    bool CanUndo = false;
    bool CanRedo = false;
    int SelLength = 0;             // not 0 when text is selected
    // Read with the full check only.
    int CodeType = 0;              // the caret's code type (TCodeLanguage)
    bool WordOrSelection = false;  // a selection, or a word at the caret
    bool BracePair = false;        // the editor highlights both brackets of a pair
    bool HasClosedTab = false;     // a closed document tab is remembered
};

struct TCommandState
{
    QString Name;          // the action's (or the main window bar item's) name
    bool Enabled = false;
    bool BarItem = false;  // an item of the main window's bars, not an action
};
using TCommandStates = QList<TCommandState>;

// The document counts as having text with more than one line, or one line
// longer than one character.
bool CommandStateHasText(const TCommandStateInput &In);
// The states in the order they are applied: the quick table, then with
// FullCheck the full one.
TCommandStates ComputeCommandStates(const TCommandStateInput &In, bool FullCheck);

// Applies a table of states to the actions and bar items. Installed by the
// action module; the default keeps the table in LastPushedCommandStates.
extern std::function<void(const TCommandStates &States)> PushCommandStatesHook;
extern TCommandStates LastPushedCommandStates;
void PushCommandStates(const TCommandStates &States);
// Whether the data module remembers a closed document tab. Default: false.
extern std::function<bool()> HasClosedTabHook;
bool HasClosedTab();
// The state of a name in a table; false when absent.
bool CommandStateOf(const TCommandStates &States, const QString &Name, bool *Found = nullptr);
