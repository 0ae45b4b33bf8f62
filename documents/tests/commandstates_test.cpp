// The command states of a document: the quick table after every caret move,
// the full table by code type and document type, and the names against the
// action catalogue.
#include "commandstates.h"
#include "constants.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// An input for one document; every field not set here keeps its default.
TCommandStateInput Doc(int DocType, int LineCount, int FirstLineLength, int CodeType = 0)
{
    TCommandStateInput in;
    in.DocType = DocType;
    in.LineCount = LineCount;
    in.FirstLineLength = FirstLineLength;
    in.CodeType = CodeType;
    return in;
}

bool On(const TCommandStates &S, const char *Name)
{
    // An unknown name fails the test here instead of reading as a disabled command.
    bool found = false;
    const bool on = CommandStateOf(S, QString::fromLatin1(Name), &found);
    EXPECT_TRUE(found) << Name;
    return on;
}

} // namespace

TEST(CommandStates, OneCharacterCountsAsEmptyTwoAsText)
{
    // A single line of length 0, 1 or 2: only length 2 counts as text.
    for (int len : {0, 1, 2}) {
        const TCommandStates s = ComputeCommandStates(Doc(dtHTML, 1, len), false);
        for (const char *n : {"ActFind", "ActSelectAll", "ActReplace", "ActUpperCaseText", "ActToggleCase"})
            EXPECT_EQ(On(s, n), len == 2) << n << " length " << len;
    }
    // Two lines count as text even when the first is empty.
    EXPECT_TRUE(On(ComputeCommandStates(Doc(dtHTML, 2, 0), false), "ActFind"));
}

TEST(CommandStates, QuickCheckAppliesOnlyTheFirstTable)
{
    // A CSS document with the caret in CSS (code type 3), undo available and four characters
    // selected.
    TCommandStateInput in = Doc(dtCSS, 3, 10, 3);
    in.CanUndo = true;
    in.SelLength = 4;
    const TCommandStates quick = ComputeCommandStates(in, false);
    bool found = true;
    // ActCopy belongs only to the full table, so the quick one does not report it.
    CommandStateOf(quick, QStringLiteral("ActCopy"), &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(On(quick, "ActUndo"));
    EXPECT_FALSE(On(quick, "ActRedo"));
    EXPECT_TRUE(On(quick, "ActAIModify"));
    EXPECT_TRUE(On(quick, "ActCSSW3Valid"));
    EXPECT_TRUE(On(quick, "ActSpellCheck"));
    const TCommandStates full = ComputeCommandStates(in, true);
    EXPECT_GT(full.size(), quick.size());
    // The full table starts with the quick one, name for name in the same order, and adds more
    // after it.
    for (int i = 0; i < quick.size(); ++i)
        EXPECT_EQ(full[i].Name, quick[i].Name);
}

TEST(CommandStates, CodeTypesAndDocumentTypesDecideTheFullTable)
{
    struct TCase
    {
        int DocType, CodeType;
        std::vector<const char *> Enabled, Disabled;
    };
    const TCase cases[] = {
        // Markdown: headings, lists and CSS bold and italic only.
        {dtMarkdown, 0, {"ActH1", "ActH6", "ActHTMLUList", "ActHTMLOList", "ActCSSBold", "ActCSSItalic"},
         {"ActHTMLTable", "ActHTMLImage", "ActCSSUnderline", "ActScript", "ActSpellCheck", "ActBlockComment"}},
        // HTML, caret in a style block.
        {dtHTML, 3, {"ActCSSSelProp", "ActCSSBraces", "ActCSSDelete", "ActCSSBox", "ActCSSBold", "ActBlockComment"},
         {"ActHTMLTable", "ActH1", "ActSelectTag", "ActLineComment"}},
        // HTML, caret in a script block.
        {dtHTML, 4, {"ActHTMLTable", "ActH1", "ActScript", "ActLineComment", "ActCSSBold"},
         {"ActCSSSelProp", "ActCSSBox", "ActSelectTag"}},
        // A JavaScript document.
        {dtJavaScript, 4, {"ActLineComment"}, {"ActSelectTag", "ActDeleteTag", "ActUpperTag", "ActCSSValidate"}},
        // Markup.
        {dtHTML, 1, {"ActSelectTag", "ActUpperTagName", "ActHTMLImage", "ActHelpCode", "ActCSSValidate"},
         {"ActLineComment", "ActCSSSelProp"}},
    };
    for (const TCase &c : cases) {
        // Four lines of 20 characters, so the text-length rule never disables anything here.
        const TCommandStates s = ComputeCommandStates(Doc(c.DocType, 4, 20, c.CodeType), true);
        for (const char *n : c.Enabled)
            EXPECT_TRUE(On(s, n)) << n << " in type " << c.DocType << "/" << c.CodeType;
        for (const char *n : c.Disabled)
            EXPECT_FALSE(On(s, n)) << n << " in type " << c.DocType << "/" << c.CodeType;
    }
}

TEST(CommandStates, PrefixizeMirrorsCompressAndBarItemsAreMarked)
{
    // Prefixize and Compress agree for each listed document type.
    for (int dt : {dtHTML, dtXML, dtCSS, dtJavaScript, dtText, dtPHP, dtSASS, dtLESS, dtSVG, dtMarkdown}) {
        const TCommandStates s = ComputeCommandStates(Doc(dt, 2, 2), false);
        EXPECT_EQ(On(s, "ActCSSPrefixize"), On(s, "ActCSSCompress")) << dt;
    }
    TCommandStateInput in = Doc(dtPHP, 2, 2, 6);
    in.SelLength = 1;
    const TCommandStates s = ComputeCommandStates(in, true);
    // Only entries with these names are checked; each must be a bar item and enabled for a PHP
    // document with code type 6 and a selection.
    for (const TCommandState &st : s)
        if (st.Name == QLatin1String("MenuSelection") || st.Name == QLatin1String("cmdTidy"))
            EXPECT_TRUE(st.BarItem && st.Enabled) << st.Name.toStdString();
}

TEST(CommandStates, EveryActionNameIsInTheCatalogue)
{
    // The catalogue is found relative to the test data directory. Its names are the third
    // tab-separated column, and lines starting with "#" are skipped.
    QFile f(QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../mainwindow/actions.tsv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!line.startsWith(u'#'))
            names.insert(line.section(u'\t', 2, 2));
    // Bar items are not actions, so only the other entries must appear in the catalogue.
    for (const TCommandState &s : ComputeCommandStates(Doc(dtHTML, 2, 2, 1), true))
        if (!s.BarItem)
            EXPECT_TRUE(names.contains(s.Name)) << s.Name.toStdString();
}

TEST(CommandStates, PushGoesThroughTheHook)
{
    // Without a hook, a push is recorded in LastPushedCommandStates.
    PushCommandStatesHook = nullptr;
    const TCommandStates s = ComputeCommandStates(Doc(dtHTML, 2, 2), false);
    PushCommandStates(s);
    EXPECT_EQ(LastPushedCommandStates.size(), s.size());
    int calls = 0;
    // The hook receives the pushed table; adding up sizes shows it got all of it.
    PushCommandStatesHook = [&](const TCommandStates &t) { calls += int(t.size()); };
    PushCommandStates(s);
    EXPECT_EQ(calls, s.size());
    // The hook and the recorded table are cleared so other tests start without either.
    PushCommandStatesHook = nullptr;
    LastPushedCommandStates.clear();
}
