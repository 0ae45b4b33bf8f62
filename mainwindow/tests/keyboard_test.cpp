// The keyboard file, the table of user keys and the routing order of a key.
#include "dataactions.h"
#include "keyboardshortcuts.h"
#include "keyrouting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Turns shortcut text into a TShortCut. In the cases below an empty string is used to mean no key.
TShortCut Key(const char *Text) { return TextToShortCut(QString::fromLatin1(Text)); }

void WriteFile(const QString &Path, const QString &Text)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text.toUtf8());
}

// An unreadable file gives an empty string. A leading byte-order mark is removed so that
// startsWith and contains checks see the first real character.
QString ReadFile(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString t = QString::fromUtf8(f.readAll());
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    return t;
}

// Routes every keyboard hook into recording fields so a test can check what was inserted, run or
// shown. InsertLibraryItem shares the structure hook, so snippets and library items both land in
// Inserted. The link passed to it is read as a QString because the tests store QString addresses
// as links. ShortcutTable is emptied before and after each test so rows do not carry over.
class KeyboardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeyboardHooks = TKeyboardHooks();
        KeyboardHooks.SavedMacros = [this] { return Macros; };
        KeyboardHooks.DocumentActive = [this] { return DocumentOpen; };
        KeyboardHooks.InsertStructure = [this](const void *Link) {
            Inserted.append(*static_cast<const QString *>(Link));
            return true;
        };
        KeyboardHooks.InsertLibraryItem = KeyboardHooks.InsertStructure;
        KeyboardHooks.RunMacro = [this](int Sh) {
            MacrosRun.append(Sh);
            return true;
        };
        KeyboardHooks.ShowInformation = [this](const QString &Text) { Messages.append(Text); };
        KeyFocusStateHook = nullptr;
        ShortcutTable.clear();
        File = Dir.filePath(QStringLiteral("keyboard.ini"));
    }
    void TearDown() override
    {
        KeyboardHooks = TKeyboardHooks();
        ShortcutTable.clear();
    }

    TDataActions Module;
    QTemporaryDir Dir;
    QString File;
    QList<TKBShortcutItem> Macros;
    bool DocumentOpen = true;
    QStringList Inserted, Messages;
    QList<int> MacrosRun;
};

// With no keyboard file, built-in keys such as Ctrl+F for ActFind stay in place. Loading does not
// create the file, even with the new-version flag set.
TEST_F(KeyboardFixture, MissingFileKeepsBuiltInKeys)
{
    LoadKeyboardShortcuts(Module, true, File);
    EXPECT_EQ(Module.FindAction(QStringLiteral("ActFind"))->ShortCut(), Key("Ctrl+F"));
    EXPECT_FALSE(QFile::exists(File));
}

// Once a file exists, any Act action it does not list ends up with no key. Text that is not a
// valid key also gives 0. The clipboard mirror actions are not read from the file and keep their
// fixed keys.
TEST_F(KeyboardFixture, FileGivesEveryActActionItsKeyAndMirrorsKeepTheirs)
{
    // Written before ActGotoAnything existed: that command loses its key.
    WriteFile(File, QStringLiteral("[Shortcuts]\nActFind=Ctrl+Shift+F\nActFileSave=Ctrl+S\nActSelectTag=bogus key\n"));
    LoadKeyboardShortcuts(Module, false, File);
    EXPECT_EQ(Module.FindAction(QStringLiteral("ActFind"))->ShortCut(), Key("Ctrl+Shift+F"));
    EXPECT_EQ(Module.FindAction(QStringLiteral("ActFileSave"))->ShortCut(), Key("Ctrl+S"));
    EXPECT_EQ(Module.FindAction(QStringLiteral("ActGotoAnything"))->ShortCut(), 0);
    EXPECT_EQ(Module.FindAction(QStringLiteral("ActSelectTag"))->ShortCut(), 0); // not a key text
    EXPECT_EQ(Module.FindAction(QStringLiteral("CutMirror"))->ShortCut(), Key("Shift+Del"));
    EXPECT_EQ(Module.FindAction(QStringLiteral("CopyMirror"))->ShortCut(), Key("Ctrl+Ins"));
    EXPECT_EQ(Module.FindAction(QStringLiteral("PasteMirror"))->ShortCut(), Key("Shift+Ins"));
}

// Each case writes a file, loads it into a fresh module and rereads the file. Case one is a new
// version with Ctrl+` on ActToolbarSearch and no ActGotoAnything entry, so the key moves to
// ActGotoAnything and that line is written to the file. Case two is not a new version, so the key
// stays put. In case three ActGotoAnything is already listed, so nothing moves. In case four the
// key is Ctrl+\, so nothing moves either.
TEST_F(KeyboardFixture, GraveAccentMovesToGoToAnythingOnANewVersionOnly)
{
    struct Case
    {
        const char *Text;
        bool NewVersion;
        const char *Search, *GoTo; // afterwards in the file ("" none)
    } cases[] = {
        {"[Shortcuts]\nActToolbarSearch=Ctrl+`\n", true, "", "Ctrl+`"},
        {"[Shortcuts]\nActToolbarSearch=Ctrl+`\n", false, "Ctrl+`", ""},
        {"[Shortcuts]\nActToolbarSearch=Ctrl+`\nActGotoAnything=Ctrl+G\n", true, "Ctrl+`", "Ctrl+G"},
        {"[Shortcuts]\nActToolbarSearch=Ctrl+\\\n", true, "Ctrl+\\", ""},
    };
    for (const Case &c : cases) {
        WriteFile(File, QString::fromLatin1(c.Text));
        TDataActions module;
        LoadKeyboardShortcuts(module, c.NewVersion, File);
        const QString text = ReadFile(File);
        EXPECT_EQ(module.FindAction(QStringLiteral("ActToolbarSearch"))->ShortCut(), Key(c.Search)) << c.Text;
        EXPECT_EQ(module.FindAction(QStringLiteral("ActGotoAnything"))->ShortCut(), Key(c.GoTo)) << c.Text;
        // A non-empty GoTo text means an ActGotoAnything= line must now appear in the file.
        EXPECT_EQ(text.contains(QStringLiteral("ActGotoAnything=")), *c.GoTo != 0) << text.toStdString();
    }
}

// Ctrl+/ loads as the code scCtrl | 0xBF. It becomes both the primary key and the only secondary
// key of ActFind. An action whose text has no slash has no secondary keys.
TEST_F(KeyboardFixture, SlashTextBecomesASecondaryKey)
{
    WriteFile(File, QStringLiteral("[Shortcuts]\nActFind=Ctrl+/\n"));
    LoadKeyboardShortcuts(Module, false, File);
    EXPECT_EQ(Module.FindAction(QStringLiteral("ActFind"))->ShortCut(), TShortCut(scCtrl | 0xBF));
    EXPECT_EQ(SecondaryShortCuts(QStringLiteral("ActFind")), QList<TShortCut>{TShortCut(scCtrl | 0xBF)});
    EXPECT_TRUE(SecondaryShortCuts(QStringLiteral("ActFileSave")).isEmpty());
}

// The rows list only Act actions, leaves out the ActAIClaudeCode group and has captions stripped
// of &. Saving over a file that already holds a comment, an [Other] section and an obsolete entry
// rewrites [Shortcuts]. That section then holds exactly one line per row with a key and drops
// ActObsolete, while [Other] is kept. A fresh module loaded from that file shows the cleared key
// as 0, the changed key as Ctrl+Alt+S, and the mirrors unchanged.
TEST_F(KeyboardFixture, SavedRowsHoldExactlyTheKeysAndReloadThem)
{
    QList<TShortcutRow> rows = LoadShortcutRows(Module);
    for (const TShortcutRow &r : rows) {
        EXPECT_TRUE(r.Name.startsWith(QStringLiteral("Act")));
        EXPECT_FALSE(r.Name.startsWith(QStringLiteral("ActAIClaudeCode")));
        EXPECT_FALSE(r.Caption.contains(QLatin1Char('&')));
    }
    // A lowercase "find..." still finds the row captioned Find..., since the search ignores case.
    const int find = FindShortcutRow(rows, QStringLiteral("find..."), 0);
    ASSERT_GE(find, 0);
    EXPECT_EQ(rows[find].Name, QStringLiteral("ActFind"));
    rows[find].Shortcut.clear();
    const int save = RowHoldingShortcut(rows, QStringLiteral("Ctrl+S"), -1);
    ASSERT_GE(save, 0);
    rows[save].Shortcut = QStringLiteral("Ctrl+Alt+S");
    WriteFile(File, QStringLiteral("; my keys\n[Other]\nA=1\n[Shortcuts]\nActObsolete=Ctrl+J\n"));
    ASSERT_TRUE(SaveShortcutRows(rows, File, &Module));

    QStringList written;
    int withKey = 0;
    for (const TShortcutRow &r : rows)
        withKey += !r.Shortcut.isEmpty();
    // Collects the trimmed lines that fall between a [Shortcuts] header and the next header.
    const QStringList lines = ReadFile(File).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool inSection = false;
    for (QString l : lines) {
        l = l.trimmed();
        if (l.startsWith(QLatin1Char('[')))
            inSection = l == QStringLiteral("[Shortcuts]");
        else if (inSection)
            written.append(l);
    }
    EXPECT_EQ(written.size(), withKey);
    EXPECT_TRUE(written.contains(QStringLiteral("ActFileSave=Ctrl+Alt+S")));
    EXPECT_FALSE(written.join(QLatin1Char('|')).contains(QStringLiteral("ActFind=")));
    EXPECT_FALSE(written.join(QLatin1Char('|')).contains(QStringLiteral("ActObsolete")));
    EXPECT_TRUE(ReadFile(File).contains(QStringLiteral("[Other]")));

    TDataActions restarted;
    LoadKeyboardShortcuts(restarted, false, File);
    EXPECT_EQ(restarted.FindAction(QStringLiteral("ActFind"))->ShortCut(), 0);
    EXPECT_EQ(restarted.FindAction(QStringLiteral("ActFileSave"))->ShortCut(), Key("Ctrl+Alt+S"));
    EXPECT_EQ(restarted.FindAction(QStringLiteral("CutMirror"))->ShortCut(), Key("Shift+Del"));
}

// The regenerated file lists built-in keys such as ActGotoAnything=Ctrl+` and contains no mirror
// actions.
TEST_F(KeyboardFixture, RegenerateWritesTheCurrentKeys)
{
    ASSERT_TRUE(RegenerateKeyboardFile(Module, File));
    const QString text = ReadFile(File);
    EXPECT_TRUE(text.contains(QStringLiteral("ActFind=Ctrl+F")));
    EXPECT_TRUE(text.contains(QStringLiteral("ActGotoAnything=Ctrl+`")));
    EXPECT_FALSE(text.contains(QStringLiteral("CutMirror")));
}

// Column 0 sorts by caption without regard to case, giving Alpha, beta, gamma alpha (ActA, ActB,
// ActC). The descending sort puts ActC first. Column 1 sorts by key text, so the empty key comes
// first and Ctrl+B comes before F2. FindShortcutRow searches for a substring, starting at the
// given row and wrapping round. "alpha" from row 1 finds "gamma alpha" at row 2, and "beta" from
// row 2 wraps back to row 1. Empty or unmatched text gives -1.
TEST_F(KeyboardFixture, SortAndFindRows)
{
    QList<TShortcutRow> rows = {{QStringLiteral("beta"), -1, QStringLiteral("Ctrl+B"), QStringLiteral("ActB")},
                                {QStringLiteral("Alpha"), -1, QStringLiteral("F2"), QStringLiteral("ActA")},
                                {QStringLiteral("gamma alpha"), -1, QString(), QStringLiteral("ActC")}};
    SortShortcutRows(rows, 0, false);
    EXPECT_EQ(rows[0].Name, QStringLiteral("ActA"));
    EXPECT_EQ(rows[2].Name, QStringLiteral("ActC"));
    SortShortcutRows(rows, 0, true);
    EXPECT_EQ(rows[0].Name, QStringLiteral("ActC"));
    SortShortcutRows(rows, 1, false);
    EXPECT_EQ(rows[0].Name, QStringLiteral("ActC")); // empty text first
    EXPECT_EQ(rows[1].Name, QStringLiteral("ActB"));
    SortShortcutRows(rows, 0, false); // Alpha, beta, gamma alpha
    EXPECT_EQ(FindShortcutRow(rows, QStringLiteral("ALPHA"), 0), 0);
    EXPECT_EQ(FindShortcutRow(rows, QStringLiteral("alpha"), 1), 2);
    EXPECT_EQ(FindShortcutRow(rows, QStringLiteral("beta"), 2), 1); // wraps round
    EXPECT_EQ(FindShortcutRow(rows, QString(), 0), -1);
    EXPECT_EQ(FindShortcutRow(rows, QStringLiteral("delta"), 0), -1);
}

// The table is built in this order: JavaScript snippets, library items, macros, actions. Entries
// with no key are left out, so the PHP Echo entry with key 0 never appears. Each key
// CheckShortcutFree finds taken produces one ShowInformation message that names the owner. Three
// clashes therefore give three messages, and the free key and 0 give none.
TEST_F(KeyboardFixture, TableOrderAndMessages)
{
    static const QString js = QStringLiteral("js snippet"), lib = QStringLiteral("lib item");
    KeyboardHooks.JavaScriptStructures = [] { return QList<TKBShortcutItem>{{QStringLiteral("Loop"), Key("Ctrl+Shift+K"), &js}}; };
    KeyboardHooks.PhpStructures = [] { return QList<TKBShortcutItem>{{QStringLiteral("Echo"), 0, &js}}; };
    KeyboardHooks.LibraryItems = [] { return QList<TKBShortcutItem>{{QStringLiteral("Footer"), Key("Alt+F9"), &lib}}; };
    Macros = {{QStringLiteral("Wrap"), Key("Ctrl+Shift+M"), nullptr}};
    RebuildShortcutTable(&Module);
    ASSERT_GE(ShortcutTable.size(), 4);
    EXPECT_EQ(ShortcutTable[0].Description, QStringLiteral("JavaScript - Loop"));
    EXPECT_EQ(ShortcutTable[0].AssignedType, kbsSnippet);
    EXPECT_EQ(ShortcutTable[1].AssignedType, kbsLibrary);
    EXPECT_EQ(ShortcutTable[2].AssignedType, kbsMacro);
    EXPECT_EQ(ShortcutTable[3].AssignedType, kbsAction);
    for (const TKBShortcutData &d : ShortcutTable)
        EXPECT_NE(d.Shortcut, 0);

    EXPECT_TRUE(CheckShortcutFree(Key("Ctrl+Alt+Shift+J")));
    EXPECT_TRUE(CheckShortcutFree(0)); // 0 is no key
    EXPECT_FALSE(CheckShortcutFree(Key("Ctrl+Shift+K")));
    EXPECT_FALSE(CheckShortcutFree(Key("Ctrl+Shift+M")));
    EXPECT_FALSE(CheckShortcutFree(Key("Ctrl+F")));
    ASSERT_EQ(Messages.size(), 3);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("snippet \"JavaScript - Loop\"")));
    EXPECT_TRUE(Messages[1].startsWith(QStringLiteral("The specified key combination is already assigned to the macro \"Wrap\".")));
    EXPECT_TRUE(Messages[2].contains(QStringLiteral("command \"Find...\"")));
}

// A snippet key inserts the snippet's link text, and a macro key runs the macro with its own
// shortcut. A command key, or 0, is left to the action lists. When no document is open both kinds
// of key are refused and neither hook is called.
TEST_F(KeyboardFixture, DispatchNeedsADocument)
{
    static const QString js = QStringLiteral("for (;;) {}");
    KeyboardHooks.JavaScriptStructures = [] { return QList<TKBShortcutItem>{{QStringLiteral("Loop"), Key("Ctrl+Shift+K"), &js}}; };
    Macros = {{QStringLiteral("Wrap"), Key("Ctrl+Shift+M"), nullptr}};
    EXPECT_TRUE(DispatchTableShortcut(Key("Ctrl+Shift+K")));
    EXPECT_EQ(Inserted, QStringList{js});
    EXPECT_TRUE(DispatchTableShortcut(Key("Ctrl+Shift+M")));
    EXPECT_EQ(MacrosRun, QList<int>{Key("Ctrl+Shift+M")});
    EXPECT_FALSE(DispatchTableShortcut(Key("Ctrl+F"))); // a command's key: the lists handle it
    EXPECT_FALSE(DispatchTableShortcut(0));
    DocumentOpen = false;
    EXPECT_FALSE(DispatchTableShortcut(Key("Ctrl+Shift+K")));
    EXPECT_FALSE(DispatchTableShortcut(Key("Ctrl+Shift+M")));
    EXPECT_EQ(Inserted.size(), 1);
    EXPECT_EQ(MacrosRun.size(), 1);
}

// Each key is split into its key part and its 0xE000 bits. While a modal is active,
// ActionShortcutAllowed refuses exactly the text-editing keys. With no focus hook every key is
// allowed.
TEST(KeyboardKeys, TextEditingKeysAndTheirOwners)
{
    struct Case
    {
        const char *Key;
        bool Editing;
    } cases[] = {{"Enter", true}, {"Ctrl+Enter", true}, {"Shift+Alt+Enter", true}, {"Ctrl+A", true},
                 {"Ctrl+C", true}, {"Ctrl+V", true},      {"Ctrl+X", true},          {"Ctrl+Y", true},
                 {"Ctrl+Z", true}, {"Ctrl+Ins", true},    {"Ctrl+Shift+C", false},   {"Ctrl+B", false},
                 {"C", false},     {"Shift+Ins", false},  {"Alt+V", false},          {"F3", false}};
    for (const Case &c : cases) {
        const TShortCut sc = Key(c.Key);
        EXPECT_EQ(IsTextEditingKey(sc & scKeyMask, sc & 0xE000), c.Editing) << c.Key;
        // The hook is set only for this one check and cleared straight after, so the next
        // assertion sees no focus state.
        KeyFocusStateHook = [] { TKeyFocusState s; s.ModalActive = true; return s; };
        EXPECT_EQ(ActionShortcutAllowed(sc & scKeyMask, sc & 0xE000), !c.Editing) << c.Key;
        KeyFocusStateHook = nullptr;
        EXPECT_TRUE(ActionShortcutAllowed(sc & scKeyMask, sc & 0xE000)) << c.Key;
    }
}

// The routing order over a recording host.
struct RouteProbe
{
    // The flags decide what each host query answers. Every action the router takes is appended to
    // Log. Hiding the popup list also clears Popup, so it is reported hidden only once.
    TKeyFocusState Focus;
    bool FilePanel = false, Editor = true, Focused = true, Popup = false, TableTakes = false;
    QStringList Log;
    TKeyRoutingHost Host()
    {
        TKeyRoutingHost h;
        h.FocusState = [this] { return Focus; };
        h.FilePanelExists = [this] { return FilePanel; };
        h.FilePanelShortCut = [this](TShortCut) { Log << QStringLiteral("filepanel"); return true; };
        h.EditorExists = [this] { return Editor; };
        h.EditorFocused = [this] { return Focused; };
        h.PopupListShown = [this] { return Popup; };
        h.HidePopupList = [this] { Log << QStringLiteral("hidelist"); Popup = false; };
        h.Copy = [this] { Log << QStringLiteral("copy"); };
        h.Cut = [this] { Log << QStringLiteral("cut"); };
        h.Paste = [this] { Log << QStringLiteral("paste"); };
        h.CloseDocument = [this] { Log << QStringLiteral("close"); };
        h.DispatchTable = [this](TShortCut) { Log << QStringLiteral("table"); return TableTakes; };
        h.ActionLists = [this](TShortCut sc) { Log << QStringLiteral("actions:") + ShortCutToText(sc); return true; };
        return h;
    }
};

// Each case sets up a fresh probe, then checks both the route and the exact order of host calls. A
// plain letter goes straight to the actions without asking the table, but an F key asks the table
// first. F5 goes to the file panel when one exists, while Shift+F5 does not. Copy in a focused
// editor never asks the table. When the popup list is shown, paste and Ctrl+F4 hide it before
// acting. Editing keys in find panels and toolbar boxes ask the table, then stay Unhandled so the
// control can handle them.
TEST(KeyRouting, OrderTable)
{
    struct Case
    {
        const char *Name;
        const char *Key;
        std::function<void(RouteProbe &)> Setup;
        TKeyRoute Route;
        const char *Log;
    } cases[] = {
        {"find panel keeps editing keys", "Ctrl+C", [](RouteProbe &p) { p.Focus.FindPanelFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"find panel passes commands on", "Ctrl+S", [](RouteProbe &p) { p.Focus.FindPanelFocused = true; p.Focused = false; }, TKeyRoute::Action, "table,actions:Ctrl+S"},
        {"find window keeps enter", "Enter", [](RouteProbe &p) { p.Focus.FindWindowActive = true; }, TKeyRoute::ToControl, ""},
        {"find window passes F3 on", "F3", [](RouteProbe &p) { p.Focus.FindWindowActive = true; }, TKeyRoute::Action, "table,actions:F3"},
        {"find panel types shift+space", "Shift+Space", [](RouteProbe &p) { p.Focus.FindPanelFocused = true; p.Focused = false; }, TKeyRoute::ToControl, ""},
        {"find box types shift+del", "Shift+Del", [](RouteProbe &p) { p.Focus.TextBoxFocused = true; p.Focused = false; }, TKeyRoute::ToControl, ""},
        {"find box keeps ctrl+a", "Ctrl+A", [](RouteProbe &p) { p.Focus.TextBoxFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"find box keeps ctrl+z", "Ctrl+Z", [](RouteProbe &p) { p.Focus.TextBoxFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"copy in focused editor", "Ctrl+C", [](RouteProbe &) {}, TKeyRoute::Copy, "copy"},
        {"copy from a tool panel", "Ctrl+C", [](RouteProbe &p) { p.Focused = false; }, TKeyRoute::Action, "table,actions:Ctrl+C"},
        {"paste closes the list", "Ctrl+V", [](RouteProbe &p) { p.Focused = false; p.Popup = true; }, TKeyRoute::Paste, "hidelist,paste"},
        {"cut in focused editor", "Ctrl+X", [](RouteProbe &) {}, TKeyRoute::Cut, "cut"},
        {"copy with no editor", "Ctrl+C", [](RouteProbe &p) { p.Editor = false; }, TKeyRoute::Action, "table,actions:Ctrl+C"},
        {"ctrl+f4 closes", "Ctrl+F4", [](RouteProbe &p) { p.Popup = true; }, TKeyRoute::Close, "hidelist,close"},
        {"table first", "Ctrl+Shift+K", [](RouteProbe &p) { p.TableTakes = true; }, TKeyRoute::Table, "table"},
        {"table then actions", "Ctrl+Shift+K", [](RouteProbe &) {}, TKeyRoute::Action, "table,actions:Ctrl+Shift+K"},
        {"plain letter skips table", "K", [](RouteProbe &) {}, TKeyRoute::Action, "actions:K"},
        {"F key asks table", "F9", [](RouteProbe &) {}, TKeyRoute::Action, "table,actions:F9"},
        {"F5 to file panel", "F5", [](RouteProbe &p) { p.FilePanel = true; }, TKeyRoute::FilePanel, "filepanel"},
        {"Shift+F5 not file panel", "Shift+F5", [](RouteProbe &p) { p.FilePanel = true; }, TKeyRoute::Action, "table,actions:Shift+F5"},
        {"enter in modal", "Enter", [](RouteProbe &p) { p.Focus.ModalActive = true; }, TKeyRoute::Unhandled, ""},
        {"ctrl+c in modal", "Ctrl+C", [](RouteProbe &p) { p.Focus.ModalActive = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"ctrl+b in modal", "Ctrl+B", [](RouteProbe &p) { p.Focus.ModalActive = true; }, TKeyRoute::Action, "table,actions:Ctrl+B"},
        {"enter in go-to", "Enter", [](RouteProbe &p) { p.Focus.PromptWindowActive = true; }, TKeyRoute::Unhandled, ""},
        {"undo in a toolbar box", "Ctrl+Z", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"redo in a toolbar box", "Ctrl+Shift+Z", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"select all in a panel field", "Ctrl+A", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"delete in a toolbar box", "Del", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, ""},
        {"end in a toolbar box", "Shift+End", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"paste in a toolbar box", "Shift+Ins", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Unhandled, "table"},
        {"a command key in a toolbar box", "Ctrl+S", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Action, "table,actions:Ctrl+S"},
        {"F3 in a toolbar box", "F3", [](RouteProbe &p) { p.Focus.LineEditFocused = true; p.Focused = false; }, TKeyRoute::Action, "table,actions:F3"},
    };
    for (const Case &c : cases) {
        RouteProbe p;
        c.Setup(p);
        // RouteKey is given a fresh host from this probe, so the log only holds calls made for
        // this one key.
        EXPECT_EQ(RouteKey(Key(c.Key), p.Host()), c.Route) << c.Name;
        EXPECT_EQ(p.Log.join(QLatin1Char(',')), QString::fromLatin1(c.Log)) << c.Name;
    }
}

// The test expects Ctrl+Q to belong to both bound actions. The first press runs ActSelectTag. Once
// that action is disabled, the second press runs ActCSSSelSel instead. Both presses route as
// Action.
TEST(KeyRouting, DoubleBoundKeyGoesToTheFirstEnabledAction)
{
    TDataActions module;
    QStringList ran;
    for (const char *name : {"ActSelectTag", "ActCSSSelSel"})
        module.Bind(QString::fromLatin1(name), [&ran](TAction &a) { ran << a.Name(); });
    TKeyRoutingHost host;
    host.FocusState = [] { return TKeyFocusState(); };
    host.DispatchTable = [](TShortCut) { return false; };
    host.ActionLists = [&module](TShortCut sc) { return module.IsShortCut(sc); };
    EXPECT_EQ(RouteKey(Key("Ctrl+Q"), host), TKeyRoute::Action);
    module.FindAction(QStringLiteral("ActSelectTag"))->SetEnabled(false);
    EXPECT_EQ(RouteKey(Key("Ctrl+Q"), host), TKeyRoute::Action);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("ActSelectTag"), QStringLiteral("ActCSSSelSel")}));
}

} // namespace
