/*
 * Applies the user's keyboard file to the actions and answers which holder owns a key combination.
 * LoadKeyboardShortcuts reads the file into every "Act" action and refills Secondaries;
 * ApplyStartUpShortcuts then gives plug-in actions their default keys. ShortcutTable is one
 * shared, lazily built list: code structures, library items, macros, then actions. FindShortcut,
 * DispatchTableShortcut and the save path all read it, and they rebuild it after keys change. The
 * rest decides which editing keys stay with text boxes and serves the rows of the shortcuts
 * dialog.
 */
#include "keyboardshortcuts.h"

#include "constants.h"
#include "dataactions.h"
#include "datafile.h"
#include "macros.h"
#include "sysprocs.h"
#include "uitexts.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <optional>

const QString KeyboardFileName = QStringLiteral("keyboard.ini");
const QString KeyboardSection = QStringLiteral("Shortcuts");

TKeyboardHooks KeyboardHooks;
std::function<TKeyFocusState()> KeyFocusStateHook;
TKBShortcuts ShortcutTable;

namespace {

// Secondary keys per action name, cleared only when a load reaches its action loop. A load that
// returns early because the file is missing or unreadable leaves the previous entries in place.
QHash<QString, QList<TShortCut>> Secondaries;

constexpr int ModifierMask = scShift | scCtrl | scAlt;
constexpr int SlashKey = 0xBF;

// Only names passing this prefix test are read from or written to the file, and only they enter
// the table as actions.
bool IsActName(const QString &Name) { return Name.startsWith(QStringLiteral("Act")); }

// The commands plug-ins add at run time.
const QString RuntimeActionPrefix = QStringLiteral("ActPlugin");

QString StripAmpersands(QString Caption) { return Caption.remove(QLatin1Char('&')); }

constexpr ActionListId TableOrder[] = {ActionListId::alStandard, ActionListId::alTools, ActionListId::alMarkup,
                                       ActionListId::alCSS, ActionListId::alScript};

TDataActions *ModuleOr(TDataActions *Module) { return Module ? Module : DataActions(); }

// An empty FileName always means the keyboard file in the settings folder.
QString FileOr(const QString &FileName) { return FileName.isEmpty() ? KeyboardFilePath() : FileName; }

// Loads the macro file again on every call and keeps only macros with a non-zero key; macros carry
// no Link.
QList<TKBShortcutItem> DefaultSavedMacros()
{
    QList<TKBShortcutItem> items;
    TMacrosCollection &m = Macros();
    m.LoadMacrosFromFile();
    for (const TRecMacrosSignature &s : m.ReadMacrosTitles())
        if (s.Sh != 0)
            items.append({s.Name, s.Sh, nullptr});
    return items;
}

} // namespace

// Without a hook every field is false, so ActionShortcutAllowed then never holds a key back.
TKeyFocusState KeyFocusState() { return KeyFocusStateHook ? KeyFocusStateHook() : TKeyFocusState{}; }

QString KeyboardFilePath() { return SettingsFolder + KeyboardFileName; }

bool IsNewVersionRun() { return StoredBuildNumber != GetExeBuildNumber(); }

void LoadKeyboardShortcuts(TDataActions &Module, bool NewVersionRun, const QString &FileName)
{
    const QString path = FileOr(FileName);
    if (!QFileInfo(path).isFile())
        return;
    // Held in an optional so the constructor can sit inside try while the file is used after it.
    std::optional<TMemDataFile> file;
    try {
        file.emplace(path);
    } catch (const EDataFileError &) {
        return; // unreadable: the actions keep the keys they have
    }
    // The move happens only when "ActGotoAnything" has no entry at all and "ActToolbarSearch"
    // holds exactly "Ctrl+`". A user's other choice is left untouched.
    if (NewVersionRun) {
        const QString goTo = QStringLiteral("ActGotoAnything"), search = QStringLiteral("ActToolbarSearch");
        const QString graveText = QStringLiteral("Ctrl+`");
        if (!file->ValueExists(KeyboardSection, goTo) &&
            file->ReadString(KeyboardSection, search, QString()) == graveText) {
            file->DeleteKey(KeyboardSection, search);
            file->WriteString(KeyboardSection, goTo, graveText);
            try {
                file->UpdateFile();
            } catch (const EDataFileError &) {
                // The move applies to this run even when the file cannot be written.
            }
        }
    }
    Secondaries.clear();
    for (TAction *a : Module.AllActions()) {
        if (!IsActName(a->Name()))
            continue; // never written to the file: keeps its built-in key
        const QString text = file->ReadString(KeyboardSection, a->Name(), QString());
        TShortCut sc = TextToShortCut(text);
        // A text such as "Ctrl+/" is rebuilt from the parsed modifier bits plus SlashKey. That key
        // is kept only when it converts back to the identical text, and it is then both the
        // action's key and a recorded secondary.
        if (text.endsWith(QLatin1Char('/'))) {
            const TShortCut slash = TShortCut((sc & ModifierMask) | SlashKey);
            if (ShortCutToText(slash) == text) {
                sc = slash;
                Secondaries[a->Name()].append(slash);
            }
        }
        // Runs for every "Act" action, so an action without an entry takes whatever key the empty
        // text converts to.
        a->SetShortCut(sc);
    }
}

void ApplyStartUpShortcuts(TDataActions &Module, const QString &FileName)
{
    // The pending (name, default key) pairs are taken out of Module, so a second call finds
    // nothing.
    const QList<QPair<QString, TShortCut>> pending = Module.TakeStartUpShortcuts();
    if (pending.isEmpty())
        return;
    const QString path = FileOr(FileName);
    std::optional<TMemDataFile> file;
    if (QFileInfo(path).isFile()) {
        try {
            file.emplace(path);
        } catch (const EDataFileError &) {
            // Unreadable: as without a file, the defaults apply.
        }
    }
    bool changed = false;
    for (const auto &[name, key] : pending) {
        TAction *a = Module.FindAction(name);
        // Skipped when the action is gone, already has a key, or the file names it (even with an
        // empty value), or when another holder uses the key.
        if (!a || a->ShortCut() != 0 || (file && file->ValueExists(KeyboardSection, name)) || Module.ShortCutTaken(key))
            continue;
        a->SetShortCut(key);
        changed = true;
    }
    // An empty table is built lazily on first use, so it is rebuilt here only if it was built
    // already.
    if (changed && !ShortcutTable.isEmpty())
        RebuildShortcutTable(&Module);
}

QList<TShortCut> SecondaryShortCuts(const QString &ActionName) { return Secondaries.value(ActionName); }

void RebuildShortcutTable(TDataActions *Module)
{
    // Entries with key 0 are dropped, but duplicates are kept. Lookups take the first match, so
    // the earlier sources shadow the later ones.
    ShortcutTable.clear();
    const auto addItems = [](const std::function<QList<TKBShortcutItem>()> &Source, TKBShortcutType Type,
                             const QString &Prefix) {
        if (!Source)
            return;
        for (const TKBShortcutItem &i : Source())
            if (i.Shortcut != 0)
                ShortcutTable.append({i.Shortcut, Type, Prefix + i.Title, i.Link});
    };
    addItems(KeyboardHooks.JavaScriptStructures, kbsSnippet, QStringLiteral("JavaScript - "));
    addItems(KeyboardHooks.PhpStructures, kbsSnippet, QStringLiteral("PHP - "));
    addItems(KeyboardHooks.LibraryItems, kbsLibrary, QString());
    // Unlike the other hooks, an empty SavedMacros hook falls back to the macro collection instead
    // of contributing nothing.
    const auto macros = KeyboardHooks.SavedMacros ? KeyboardHooks.SavedMacros : DefaultSavedMacros;
    for (const TKBShortcutItem &i : macros())
        if (i.Shortcut != 0)
            ShortcutTable.append({i.Shortcut, kbsMacro, i.Title, nullptr});
    // Actions come last so that snippets, library items and macros win both lookup and dispatch.
    if (TDataActions *m = ModuleOr(Module))
        for (ActionListId list : TableOrder)
            for (const TAction *a : m->ActionList(list))
                if (IsActName(a->Name()) && a->ShortCut() != 0)
                    ShortcutTable.append({a->ShortCut(), kbsAction, StripAmpersands(a->Caption()), nullptr});
}

void EnsureShortcutTable(TDataActions *Module)
{
    if (ShortcutTable.isEmpty())
        RebuildShortcutTable(Module);
}

bool FindShortcut(int Shortcut, TKBShortcutData &Data)
{
    // The table is built even when Shortcut is 0, before that case is rejected.
    EnsureShortcutTable();
    if (Shortcut == 0)
        return false;
    for (const TKBShortcutData &d : ShortcutTable)
        if (d.Shortcut == Shortcut) {
            Data = d;
            return true;
        }
    return false;
}

QString ShortcutTakenMessage(const TKBShortcutData &Data)
{
    switch (Data.AssignedType) {
    case kbsSnippet:
    case kbsLibrary:
        // Snippet and library texts substitute the holder for a "%s" placeholder; macro messages
        // use their own text.
        return QString(strShortcutTakenBy).replace(QStringLiteral("%s"), Data.Description);
    case kbsMacro:
        return QStringLiteral("The specified key combination is already assigned to the macro \"%1\".\r\n\r\n"
                              "Please enter a different key combination.")
            .arg(Data.Description);
    case kbsAction:
        return QString(strShortcutTakenBy2).replace(QStringLiteral("%s"), Data.Description);
    }
    return QString();
}

bool CheckShortcutFree(int Shortcut)
{
    TKBShortcutData d;
    if (!FindShortcut(Shortcut, d))
        return true;
    if (KeyboardHooks.ShowInformation)
        KeyboardHooks.ShowInformation(ShortcutTakenMessage(d));
    return false;
}

bool DispatchTableShortcut(int Shortcut)
{
    EnsureShortcutTable();
    if (Shortcut == 0)
        return false;
    const auto documentActive = [] { return KeyboardHooks.DocumentActive && KeyboardHooks.DocumentActive(); };
    bool result = false;
    // The walk runs over a copy because an insert or macro hook may rebuild the global table
    // mid-loop.
    const TKBShortcuts table = ShortcutTable; // a hook may rebuild the table
    // Every entry with the key runs in turn. A snippet, library or macro entry met without an
    // active document (or, for the first two, without a Link) ends the walk with the result so
    // far.
    for (const TKBShortcutData &d : table) {
        if (d.Shortcut != Shortcut)
            continue;
        switch (d.AssignedType) {
        case kbsSnippet:
            if (!documentActive() || !d.Link)
                return result;
            if (KeyboardHooks.InsertStructure && KeyboardHooks.InsertStructure(d.Link))
                result = true;
            break;
        case kbsLibrary:
            if (!documentActive() || !d.Link)
                return result;
            if (KeyboardHooks.InsertLibraryItem && KeyboardHooks.InsertLibraryItem(d.Link))
                result = true;
            break;
        case kbsMacro:
            if (!documentActive())
                return result;
            // Assigns rather than ORs, so a failing macro can reset an earlier true.
            result = RunMacroByShortcut(Shortcut);
            break;
        case kbsAction:
            break; // the action lists come after the table
        }
    }
    return result;
}

bool RunMacroByShortcut(int Shortcut) { return KeyboardHooks.RunMacro && KeyboardHooks.RunMacro(Shortcut); }

bool IsTextEditingKey(int Key, int Shift)
{
    // Example: Ctrl+Shift+C leaves Shift = Ctrl|Shift, which is not exactly Ctrl, so it is not a
    // text-editing key; Enter (0x0D) qualifies with any modifiers.
    Key &= scKeyMask;
    Shift &= ModifierMask;
    if (Key == 0x0D)
        return true;
    if (Shift != scCtrl)
        return false;
    switch (Key) {
    case 'A': case 'C': case 'V': case 'X': case 'Y': case 'Z': case 0x2D: return true;
    default: return false;
    }
}

bool IsLineEditingKey(int Key, int Shift)
{
    if (IsTextEditingKey(Key, Shift))
        return true;
    Key &= scKeyMask;
    Shift &= ModifierMask;
    // Backspace, Delete, Home and End count with any Shift/Ctrl mix but never with Alt.
    if (Shift & scAlt)
        return false;
    switch (Key) {
    case 0x08: // Backspace
    case 0x2E: // Delete
    case 0x24: // Home
    case 0x23: // End
        return true;
    case 0x2D: // Insert
        return Shift == scShift || Shift == scCtrl;
    case 'Z':
        return Shift == (scCtrl | scShift);
    default:
        return false;
    }
}

bool ActionShortcutAllowed(int Key, int Shift, const TKeyFocusState &Focus)
{
    // Line-editing keys are held back only for a focused one-line box. The find, prompt, modal and
    // text-box states block only the narrower text-editing keys.
    if (Focus.LineEditFocused && IsLineEditingKey(Key, Shift))
        return false;
    if (!IsTextEditingKey(Key, Shift))
        return true;
    return !(Focus.FindPanelFocused || Focus.FindWindowActive || Focus.PromptWindowActive || Focus.ModalActive ||
             Focus.TextBoxFocused);
}

bool ActionShortcutAllowed(int Key, int Shift) { return ActionShortcutAllowed(Key, Shift, KeyFocusState()); }

QList<TShortcutRow> LoadShortcutRows(const TDataActions &Module)
{
    QList<TShortcutRow> rows;
    for (ActionListId list : TableOrder)
        for (const TAction *a : Module.ActionList(list))
            if (IsActName(a->Name()) && !a->Name().startsWith(QStringLiteral("ActAIClaudeCode")))
                rows.append({StripAmpersands(a->Caption()), a->ImageIndex(), ShortCutToText(a->ShortCut()), a->Name()});
    return rows;
}

bool SaveShortcutRows(const QList<TShortcutRow> &Rows, const QString &FileName, TDataActions *Module)
{
    // The table is rebuilt before the file is touched, even when the save later fails or is
    // refused.
    RebuildShortcutTable(Module);
    const bool anyKey = std::any_of(Rows.begin(), Rows.end(), [](const TShortcutRow &r) { return !r.Shortcut.isEmpty(); });
    try {
        TMemDataFile file(FileOr(FileName));
        // When no row has a key, the file is left alone if its section already holds entries. An
        // empty section may still be rewritten.
        if (!anyKey) {
            // Rows without a single key come from a list that was never
            // filled: writing them would take every key away for good.
            QStringList kept;
            file.ReadSection(KeyboardSection, kept);
            if (!kept.isEmpty())
                return false;
        }
        // The whole section is replaced, so entries of actions absent from Rows are lost, except
        // that the rows' own empty plug-in entries are written back.
        file.EraseSection(KeyboardSection);
        for (const TShortcutRow &r : Rows)
            if (!r.Shortcut.isEmpty())
                file.WriteString(KeyboardSection, r.Name, r.Shortcut);
            else if (r.Name.startsWith(RuntimeActionPrefix))
                // A plug-in command's key taken away stays away: without an
                // entry its default key would come back at the next start.
                file.WriteString(KeyboardSection, r.Name, QString());
        file.UpdateFile();
    } catch (const EDataFileError &) {
        return false;
    }
    return true;
}

void SortShortcutRows(QList<TShortcutRow> &Rows, int Column, bool Descending)
{
    // Any column other than 1 sorts by caption. The stable sort keeps the earlier order among
    // equal texts.
    const auto key = [Column](const TShortcutRow &r) -> const QString & { return Column == 1 ? r.Shortcut : r.Caption; };
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TShortcutRow &a, const TShortcutRow &b) {
        const int c = QString::compare(key(a), key(b), Qt::CaseInsensitive);
        return Descending ? c > 0 : c < 0;
    });
}

int FindShortcutRow(const QList<TShortcutRow> &Rows, const QString &Text, int Start)
{
    if (Text.isEmpty() || Rows.isEmpty())
        return -1;
    // Example: with 5 rows and Start 3, rows are tried in the order 3, 4, 0, 1, 2; a Start out of
    // range begins at 0.
    if (Start < 0 || Start >= Rows.size())
        Start = 0;
    for (int n = 0; n < Rows.size(); ++n) {
        const int i = (Start + n) % int(Rows.size());
        if (Rows[i].Caption.contains(Text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

int RowHoldingShortcut(const QList<TShortcutRow> &Rows, const QString &Text, int Except)
{
    if (Text.isEmpty())
        return -1;
    for (int i = 0; i < Rows.size(); ++i)
        if (i != Except && Rows[i].Shortcut == Text)
            return i;
    return -1;
}

bool RegenerateKeyboardFile(TDataActions &Module, const QString &FileName)
{
    // Rows from the current action keys go through the same save, including its refusal when no
    // action has a key but the file has entries.
    return SaveShortcutRows(LoadShortcutRows(Module), FileName, &Module);
}
