#pragma once
// The user's key combinations: the keyboard file "keyboard.ini" (settings
// folder, section "Shortcuts", action name = shortcut text) applied to the
// actions, and the one table of every assigned combination (snippets,
// snippet-library items, saved macros, commands) that the key routing
// consults before the action lists.
//
// Key combinations are the 16-bit values of shortcuttext.h. The texts are
// those of ShortCutToText / TextToShortCut.
//
// Only actions whose names begin with "Act" are written to the keyboard file,
// so only those are taken from it; the other catalogue actions (CutMirror,
// CopyMirror, PasteMirror: Shift+Del, Ctrl+Ins, Shift+Ins) keep their
// built-in keys when a keyboard file exists.
#include "shortcuttext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TAction;
class TDataActions;

extern const QString KeyboardFileName;  // "keyboard.ini"
extern const QString KeyboardSection;   // "Shortcuts"

enum TKBShortcutType { kbsSnippet = 0, kbsLibrary = 1, kbsMacro = 2, kbsAction = 3 };

struct TKBShortcutData
{
    int Shortcut = 0;
    TKBShortcutType AssignedType = kbsAction;
    QString Description;       // the holder's name as shown in messages
    const void *Link = nullptr; // the code-structure or library item (first two kinds)
};
using TKBShortcuts = QList<TKBShortcutData>;

// An item of the code structures or the snippet library that carries a key,
// as their owner reports it.
struct TKBShortcutItem
{
    QString Title;
    int Shortcut = 0;
    const void *Link = nullptr;
};

// What the table asks of the subsystems that own the other holders. Each
// hook is installed by its owner; an empty hook means the owner is not
// there (no items, nothing inserted, no document).
struct TKeyboardHooks
{
    // Items with a key of the JavaScript and of the PHP code structures, in
    // their order.
    std::function<QList<TKBShortcutItem>()> JavaScriptStructures;
    std::function<QList<TKBShortcutItem>()> PhpStructures;
    // Snippet-library items with a key: the folders in order, within a
    // folder its sub-folders first, then its own snippets.
    std::function<QList<TKBShortcutItem>()> LibraryItems;
    // Saved macros (title, key), read again from their file. Default: the
    // macro collection of the settings folder.
    std::function<QList<TKBShortcutItem>()> SavedMacros;
    // True while a document is active. Default: false.
    std::function<bool()> DocumentActive;
    // Inserts a code-structure item / a library item (its two parts around
    // the selection) into the active editor; true when inserted.
    std::function<bool(const void *Link)> InsertStructure;
    std::function<bool(const void *Link)> InsertLibraryItem;
    // Plays the saved macro of that key in the active editor (see
    // RunMacroByShortcut). Default: false.
    std::function<bool(int Shortcut)> RunMacro;
    // Shows an information message with the main window's caption. Default:
    // nothing.
    std::function<void(const QString &Text)> ShowInformation;
};
extern TKeyboardHooks KeyboardHooks;

// Where the keyboard focus is, as far as the editing keys care. Filled by the
// key routing of the main window; every field false by default.
struct TKeyFocusState
{
    bool FindPanelFocused = false;   // the focus is in the docked find or find-in-files panel
    bool FindWindowActive = false;   // the active window is the find or find-in-files window
    bool PromptWindowActive = false; // the active window is go-to-anything or the AI prompt
    bool ModalActive = false;        // the active window is modal
    bool LineEditFocused = false;    // a one-line box (toolbar box, panel field) outside the editor has the focus
    bool TextBoxFocused = false;     // the focus is in a toolbar text box (the find box): it keeps the editing keys
};
extern std::function<TKeyFocusState()> KeyFocusStateHook;
TKeyFocusState KeyFocusState();

// The table (empty until first use).
extern TKBShortcuts ShortcutTable;

// The keyboard file's full name: SettingsFolder + "keyboard.ini".
QString KeyboardFilePath();

// True on the first run of a new program version (the build stored by the
// last run differs from this build).
bool IsNewVersionRun();

// Applies the keyboard file to the actions of Module: nothing when the file
// does not exist. On a new version's first run an "ActToolbarSearch" entry
// of Ctrl+` moves to "ActGotoAnything" when that has none (the file is then
// saved). Every "Act" action then takes the key of its entry (none without
// one); a text ending in "/" also becomes a secondary key of its action.
// FileName empty: KeyboardFilePath().
void LoadKeyboardShortcuts(TDataActions &Module, bool NewVersionRun, const QString &FileName = QString());
// After the keyboard file has been applied at start-up: each runtime action
// added while the main window was loading (TDataActions::TakeStartUpShortcuts)
// takes its default key when the file has no entry for it, it still has no
// key and no other holder uses the key. An entry, even an empty one (a key
// the user took away), keeps its say. FileName empty: KeyboardFilePath().
void ApplyStartUpShortcuts(TDataActions &Module, const QString &FileName = QString());
// The secondary keys recorded for an action by the last load.
QList<TShortCut> SecondaryShortCuts(const QString &ActionName);

// (Re)builds the table: code structures (JavaScript, then PHP), library
// items, saved macros, then the "Act" actions of the five lists with a key.
// Module null: the run's action module.
void RebuildShortcutTable(TDataActions *Module = nullptr);
void EnsureShortcutTable(TDataActions *Module = nullptr);

// The first entry holding Shortcut; 0 is never found.
bool FindShortcut(int Shortcut, TKBShortcutData &Data);
// The message naming the holder of an entry (empty for none).
QString ShortcutTakenMessage(const TKBShortcutData &Data);
// True when no entry holds Shortcut; otherwise shows who holds it.
bool CheckShortcutFree(int Shortcut);
// Runs the snippets, library items and macros bound to Shortcut, in table
// order; a walk stops when no document is active. True when one ran.
bool DispatchTableShortcut(int Shortcut);
// The saved macro of Shortcut played in the active editor (the hook).
bool RunMacroByShortcut(int Shortcut);

// Enter with any modifiers; A, C, V, X, Y, Z and Insert with exactly Ctrl.
// Key: the key code (low byte); Shift: the modifier bits of shortcuttext.h.
bool IsTextEditingKey(int Key, int Shift);
// The keys a one-line box edits with: the text-editing keys, Ctrl+Shift+Z,
// Shift+Insert, Delete, Backspace, Home and End (with Shift and Ctrl or
// not), Shift+Delete and Ctrl+Insert.
bool IsLineEditingKey(int Key, int Shift);
// False when Key is an editing key and the focus is in a find panel or a
// find, go-to-anything, AI prompt or modal window, or when Key is a line
// editing key and a one-line box outside the editor has the focus.
bool ActionShortcutAllowed(int Key, int Shift);
bool ActionShortcutAllowed(int Key, int Shift, const TKeyFocusState &Focus);

// ---- The rows of the Keyboard Shortcuts dialog ----

struct TShortcutRow
{
    QString Caption;   // the caption without "&"
    int ImageIndex = -1;
    QString Shortcut;  // the text form, empty for none
    QString Name;      // the action's name
};

// Every "Act" action of the five lists (not "ActAIClaudeCode..."), in list
// order.
QList<TShortcutRow> LoadShortcutRows(const TDataActions &Module);
// Rebuilds the table, then replaces the "Shortcuts" section of the keyboard
// file with the rows that carry a key, and saves it. False (the file left
// as it was) when it cannot be written, or when no row carries a key while
// the file holds keys: an empty list never replaces the user's keys.
bool SaveShortcutRows(const QList<TShortcutRow> &Rows, const QString &FileName = QString(),
                      TDataActions *Module = nullptr);
// Sorts by Column (0 caption, 1 key text; without regard to case).
void SortShortcutRows(QList<TShortcutRow> &Rows, int Column, bool Descending);
// The first row from Start (wrapping round to Start - 1) whose caption
// contains Text without regard to case; -1 for none or an empty Text.
int FindShortcutRow(const QList<TShortcutRow> &Rows, const QString &Text, int Start);
// The row other than Except whose key text equals Text; -1 for none.
int RowHoldingShortcut(const QList<TShortcutRow> &Rows, const QString &Text, int Except);

// The file written anew from the actions' current keys (after plug-ins came
// or went).
bool RegenerateKeyboardFile(TDataActions &Module, const QString &FileName = QString());
