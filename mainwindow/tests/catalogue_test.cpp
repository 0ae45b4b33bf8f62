// The catalogue: counts, names, tags, marks, shortcuts and the usage table.
#include "dataactions.h"
#include "shortcuttext.h"
#include "stat_actions.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The names removed from the catalogue. FreedActionsDoNotExist checks that none of them is an
// action, and SlotsStayWhereTheyWere checks that each one still owns a usage-table slot, so the
// bit numbers of the table do not shift.
const char16_t *const kFreedNames[] = {
    u"ActASPVariable", u"ActASPTag", u"ActASPOut", u"ActASPIncFile", u"ActASPIncVirt", u"ActASPTags",
    u"ActASPSnippets", u"ActSSICode", u"ActSSIInclude1", u"ActSSIInclude2", u"ActSSIVariable", u"ActERubyTag",
    u"ActERubyOutput", u"ActRubyRun", u"ActPHPConvert", u"ActPHPSyntaxCheck", u"ActPHPDoc", u"ActPHPFormat",
    u"ActFileNewPHP", u"ActDbgToggleBreak", u"ActDbgStepOver", u"ActDbgStepInto", u"ActDbgStepOut", u"ActDbgStop",
    u"ActDbgRun", u"ActDbgSettings", u"ActDbgClearBreakpoints", u"ActDebugTools", u"ActDbgRunToCursor",
    u"ActSqlExplorer", u"ActUSBInstall"};

TEST(Catalogue, ListsHoldTheirCountsOfUniqueNames)
{
    TDataActions module;
    // The five lists hold 107 + 75 + 64 + 32 + 26 = 304 actions. Because the set of unique names
    // also reaches 304, no name can appear in two lists.
    const struct { ActionListId List; int Count; } counts[] = {
        {ActionListId::alStandard, 107}, {ActionListId::alTools, 75}, {ActionListId::alMarkup, 64},
        {ActionListId::alCSS, 32},       {ActionListId::alScript, 26}};
    QSet<QString> names;
    for (const auto &c : counts) {
        EXPECT_EQ(module.ActionList(c.List).size(), c.Count) << int(c.List);
        for (const TAction *a : module.ActionList(c.List)) {
            names.insert(a->Name());
            EXPECT_EQ(a->List(), c.List);
            // FindAction must return this very object, not another action of the same name.
            EXPECT_EQ(module.FindAction(a->Name()), a);
        }
    }
    EXPECT_EQ(names.size(), 304);
    EXPECT_EQ(ActionCount, 304);
    // Look-up is exact.
    EXPECT_EQ(module.FindAction(QStringLiteral("actfind")), nullptr);
    EXPECT_EQ(module.FindAction(QStringLiteral("ActFind"))->Caption(), QStringLiteral("&Find..."));
}

TEST(Catalogue, FreedActionsDoNotExist)
{
    TDataActions module;
    // Pins the array's length, so a name dropped from it cannot pass unnoticed.
    ASSERT_EQ(std::size(kFreedNames), 31u);
    for (const char16_t *name : kFreedNames)
        EXPECT_EQ(module.FindAction(QString::fromUtf16(name)), nullptr) << QString::fromUtf16(name).toStdString();
}

TEST(Catalogue, MarksAgreeWithTheTagRule)
{
    TDataActions module;
    for (const TAction *a : module.AllActions()) {
        const ActionSpec *s = a->Spec();
        ASSERT_NE(s, nullptr);
        // For every action, the spec's Global flag must be the opposite of IsDocumentCommand.
        EXPECT_EQ(s->Global, !a->IsDocumentCommand()) << a->Name().toStdString();
        // Tags are -1, 0, 1 (global in alTools and alScript), or the numbers
        // of the bookmark and heading commands.
        if (a->Tag() > 1 || (a->Tag() == 1 && (a->List() == ActionListId::alStandard ||
                                               a->List() == ActionListId::alMarkup))) {
            EXPECT_TRUE(a->Name().startsWith(u"Bookmark") || a->Name().startsWith(u"ActH")) << a->Name().toStdString();
        }
        // No script action may carry the tag -1.
        if (a->List() == ActionListId::alScript)
            EXPECT_NE(a->Tag(), -1) << a->Name().toStdString();
    }
    // Bookmark1Act to Bookmark9Act carry their digit as tag. Bookmark0Act carries 0, which in
    // alStandard still marks a document command.
    for (int n = 1; n <= 9; ++n) {
        const TAction *a = module.FindAction(QStringLiteral("Bookmark%1Act").arg(n));
        EXPECT_EQ(a->Tag(), n);
        EXPECT_TRUE(a->IsDocumentCommand());
    }
    EXPECT_EQ(module.Action(ActionId::Bookmark0Act)->Tag(), 0);
    for (int n = 1; n <= 6; ++n) {
        const TAction *a = module.FindAction(QStringLiteral("ActH%1").arg(n));
        EXPECT_EQ(a->Tag(), n);
        EXPECT_TRUE(a->IsDocumentCommand());
        // Heading n is bound to Shift+Alt+n; ActH3, for example, to "Shift+Alt+3".
        EXPECT_EQ(ShortCutToText(a->ShortCut()), QStringLiteral("Shift+Alt+%1").arg(n));
    }
}

TEST(Catalogue, TagRuleByList)
{
    // Rows give list, tag and the expected document flag. Tag -1 is global in every list and tag 0
    // a document command in every list. Tag 1 is global in alTools and alScript.
    const struct { ActionListId List; int Tag; bool Document; } cases[] = {
        {ActionListId::alStandard, -1, false}, {ActionListId::alStandard, 0, true}, {ActionListId::alStandard, 9, true},
        {ActionListId::alMarkup, -1, false},   {ActionListId::alMarkup, 6, true},   {ActionListId::alTools, 0, true},
        {ActionListId::alTools, -1, false},    {ActionListId::alTools, 1, false},   {ActionListId::alScript, 1, false},
        {ActionListId::alScript, 0, true},     {ActionListId::alCSS, 0, true},      {ActionListId::alCSS, -1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsDocumentCommandTag(c.List, c.Tag), c.Document) << int(c.List) << " " << c.Tag;
}

TEST(Catalogue, InitialMarks)
{
    TDataActions module;
    for (ActionId id : {ActionId::ActAIClaudeCode, ActionId::ActAICodex})
        EXPECT_FALSE(module.Action(id)->Visible());
    for (ActionId id : {ActionId::ActStatusBar, ActionId::ActPreviewToolbar, ActionId::ActPreviewTabs,
                        ActionId::ActAIToolsDisable})
        EXPECT_TRUE(module.Action(id)->Checked());
    // Counting over every action proves that the four checked and two hidden actions above are the
    // only ones.
    int checked = 0, hidden = 0;
    for (const TAction *a : module.AllActions()) {
        checked += a->Checked();
        hidden += !a->Visible();
    }
    EXPECT_EQ(checked, 4);
    EXPECT_EQ(hidden, 2);
    // Categories as listed; three actions have none.
    EXPECT_EQ(module.Action(ActionId::ActFileTemplates)->Category(), QStringLiteral("FileNew"));
    EXPECT_TRUE(module.Action(ActionId::ActSaveFileList)->Category().isEmpty());
}

TEST(Catalogue, HintsHaveAShortAndALongText)
{
    TDataActions module;
    for (const TAction *a : module.AllActions()) {
        // The mirrors only carry a second key and appear in no menu.
        if (a->Name().endsWith(u"Mirror")) {
            // A mirror's caption equals its name, and its hint is not checked.
            EXPECT_EQ(a->Caption(), a->Name());
            continue;
        }
        const QStringList parts = a->Hint().split(u'|');
        ASSERT_EQ(parts.size(), 2) << a->Name().toStdString();
        // The hint's short part is the caption without "&" and without trailing dots: "&Find..."
        // gives "Find".
        QString plain = a->Caption();
        plain.remove(u'&');
        while (plain.endsWith(u'.'))
            plain.chop(1);
        EXPECT_EQ(parts[0], plain) << a->Name().toStdString();
        EXPECT_FALSE(parts[1].isEmpty()) << a->Name().toStdString();
    }
    EXPECT_EQ(module.Action(ActionId::ActFind)->Hint(), QStringLiteral("Find|Finds the specified text"));
}

TEST(Catalogue, EveryDefaultShortcutRoundTrips)
{
    TDataActions module;
    // Maps each default shortcut to the names of the actions holding it, so keys held twice can be
    // found.
    QHash<TShortCut, QStringList> holders;
    int withKey = 0;
    for (const ActionSpec &s : ActionSpecs) {
        const QString text = QString::fromUtf16(s.ShortCutText);
        if (text.isEmpty())
            continue;
        ++withKey;
        const TShortCut value = TextToShortCut(text);
        // Nonzero means the text was read; writing the value back must give the same text, and the
        // action must hold that value.
        EXPECT_NE(value, 0) << text.toStdString();
        EXPECT_EQ(ShortCutToText(value), text);
        EXPECT_EQ(module.Action(s.Id)->ShortCut(), value);
        holders[value] << QString::fromUtf16(s.Name);
    }
    EXPECT_EQ(withKey, 71);
    // Ctrl+Q is the one key held twice.
    for (auto it = holders.cbegin(); it != holders.cend(); ++it)
        if (it.value().size() > 1)
            EXPECT_EQ(it.value(), (QStringList{QStringLiteral("ActSelectTag"), QStringLiteral("ActCSSSelSel")}));
    EXPECT_EQ(holders.value(scCtrl | 'Q').size(), 2);
    // Ctrl+X, Ctrl+C and Ctrl+V belong to no action.
    for (char key : {'X', 'C', 'V'})
        EXPECT_FALSE(holders.contains(scCtrl | key));
    // Per the ShortCutText cases, 0x2E is Del, 0x2D Ins and 0xC0 the "`" key: so CutMirror is
    // Shift+Del, CopyMirror Ctrl+Ins and ActGotoAnything Ctrl+`.
    EXPECT_EQ(module.Action(ActionId::CutMirror)->ShortCut(), scShift | 0x2E);
    EXPECT_EQ(module.Action(ActionId::CopyMirror)->ShortCut(), scCtrl | 0x2D);
    EXPECT_EQ(module.Action(ActionId::ActGotoAnything)->ShortCut(), scCtrl | 0xC0);
}

TEST(ShortCutText, ValuesAndTexts)
{
    const struct { TShortCut Value; const char16_t *Text; } cases[] = {
        {scCtrl | 'N', u"Ctrl+N"},           {0x72, u"F3"},
        {scCtrl | scShift | 0x72, u"Ctrl+Shift+F3"}, {scShift | scAlt | '1', u"Shift+Alt+1"},
        {scCtrl | scAlt | 0x25, u"Ctrl+Alt+Left"},   {scShift | 0x2E, u"Shift+Del"},
        {scCtrl | 0x2D, u"Ctrl+Ins"},         {scCtrl | 0x21, u"Ctrl+PgUp"},
        {scCtrl | 0x22, u"Ctrl+PgDn"},        {scShift | 0x0D, u"Shift+Enter"},
        {scCtrl | 0x20, u"Ctrl+Space"},       {scCtrl | 0xC0, u"Ctrl+`"},
        {scCtrl | 0xDC, u"Ctrl+\\"},          {scCtrl | 0xDB, u"Ctrl+["},
        {scCtrl | 0xDD, u"Ctrl+]"},           {scCtrl | scShift | 0xBB, u"Ctrl+Shift+="},
        {scCtrl | 0xBF, u"Ctrl+/"},           {0x87, u"F24"},
        {scAlt | 0x6B, u"Alt+Num +"},         {scCtrl | scShift | scAlt | 'Z', u"Ctrl+Shift+Alt+Z"},
    };
    // Each case must convert in both directions, so the writer and the reader agree on every key
    // name.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(ShortCutToText(c.Value), text);
        EXPECT_EQ(TextToShortCut(text), c.Value) << text.toStdString();
    }
}

TEST(ShortCutText, ReadingIsLenientAboutOrderAndCase)
{
    const struct { const char16_t *Text; TShortCut Value; } cases[] = {
        {u"shift+ctrl+f3", scCtrl | scShift | 0x72}, {u"ALT+SHIFT+1", scShift | scAlt | '1'},
        {u"ctrl+del", scCtrl | 0x2E},                {u" Ctrl+Grave ", scCtrl | 0xC0},
        {u"ctrl+pgdn", scCtrl | 0x22},               {u"Alt+num +", scAlt | 0x6B},
        {u"", 0}, {u"Ctrl+", 0}, {u"Ctrl", 0}, {u"Ctrl+Foo", 0}, {u"F25", 0}, {u"F0", 0}, {u"Ctrl+AB", 0},
    };
    // The reader ignores modifier order, letter case and surrounding blanks, and accepts "Grave"
    // for the "`" key. A missing key, an unknown key, F0, F25 or two letters give 0.
    for (const auto &c : cases)
        EXPECT_EQ(TextToShortCut(QString::fromUtf16(c.Text)), c.Value) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(ShortCutToText(0), QString());
    // A modifier without a key, or a key code without a name, is written as an empty string.
    EXPECT_EQ(ShortCutToText(scCtrl), QString()); // no key
    EXPECT_EQ(ShortCutToText(scCtrl | 0x07), QString()); // a code without a name
}

TEST(UsageTable, SlotsStayWhereTheyWere)
{
    TDataActions module;
    ASSERT_EQ(UsageTableSize, 327);
    EXPECT_EQ(TActionUse::ByteCount(), 41);
    // Slots 68 and 69 are reserved null entries, which IncUsage can never set.
    EXPECT_EQ(UsageTableNames[68], nullptr);
    EXPECT_EQ(UsageTableNames[69], nullptr);
    const struct { int Bit; const char16_t *Name; } anchors[] = {
        {0, u"ActFileNew"}, {67, u"ActAbout"}, {70, u"ActSaveFileList"}, {86, u"ActUserTool1"},
        {87, u"ActPluginEmmet__Emmet__Expand_Abbreviation"}, {205, u"ActH1"}, {313, u"ActFindDeclaration"},
        {326, u"ActProjectOpenFTP"}};
    // Fixed anchors: any change to the table that moves one of these names fails here.
    for (const auto &a : anchors)
        EXPECT_EQ(QString::fromUtf16(UsageTableNames[a.Bit]), QString::fromUtf16(a.Name)) << a.Bit;

    QSet<QString> freed;
    for (const char16_t *name : kFreedNames)
        freed.insert(QString::fromUtf16(name));
    const QSet<QString> retired = {QStringLiteral("ActWindowReset"), QStringLiteral("ActWindowTileHorizontally"),
                                   QStringLiteral("ActWindowTileVertically"), QStringLiteral("ActPreviewIE")};
    QSet<QString> seen;
    int notInCatalogue = 0;
    // Every non-null name must be unique. A name missing from the catalogue must be a user tool, a
    // plug-in command, or a freed or retired name.
    for (const char16_t *raw : UsageTableNames) {
        if (!raw)
            continue;
        const QString name = QString::fromUtf16(raw);
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
        if (module.FindAction(name))
            continue;
        ++notInCatalogue;
        EXPECT_TRUE(name.startsWith(u"ActUserTool") || name.startsWith(u"ActPlugin") || freed.contains(name) ||
                    retired.contains(name))
            << name.toStdString();
    }
    // 327 slots minus the two null ones leave 325 names, and 57 of them are not in the catalogue.
    EXPECT_EQ(seen.size(), 325);
    EXPECT_EQ(notInCatalogue, 57);
    // Every freed name keeps its slot.
    for (const QString &name : freed)
        EXPECT_GE(TActionUse::BitOfName(name), 0) << name.toStdString();
}

} // namespace
