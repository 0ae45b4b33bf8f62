// The caret-context refresh after caret moves, key releases and activation.
#include "constants.h"
#include "fakes.h"
#include "uitexts.h"

#include <gtest/gtest.h>

namespace {

// The main-window fake and the fake document are installed into the module. Each hook logs a
// string into calls, so a test can compare both which panels were updated and in what order. Every
// code kind raised through RaiseUpdateCodeTypeSignal is collected in codeTypes.
class CodeFeatures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.SetMainWindowItems(&window);
        doc.Install(module);
        TActionsHooks &h = module.Hooks;
        h.LoadMarkupTag = [this](const QString &Tag) { calls << QStringLiteral("markup:") + Tag; };
        h.InspectorLoadHtmlTag = [this](const QString &Text) { calls << QStringLiteral("inspector-html:") + Text; };
        h.InspectorLoadCss = [this](const QString &, int Pos, bool Flag) {
            calls << QStringLiteral("inspector-css:%1:%2").arg(Pos).arg(int(Flag));
        };
        h.OutlineCurrentLang = [this] { return outlineLang; };
        // Refuses refusedLang and keeps outlineLang unchanged. The default of -100 refuses nothing
        // until a test sets it.
        h.OutlineSetCurrentLang = [this](int Lang) {
            if (Lang == refusedLang)
                return false;
            outlineLang = Lang;
            return true;
        };
        h.OutlineExecute = [this](bool Rebuild) { calls << QStringLiteral("outline:%1").arg(int(Rebuild)); };
        h.PreviewCssRuleAtCaret = [this] { calls << QStringLiteral("css-preview"); };
        h.ExecAutoComplete = [this](QChar C) { calls << QStringLiteral("autocomplete:%1").arg(C.unicode()); };
        h.RaiseUpdateCodeTypeSignal = [this](int Kind) { codeTypes << Kind; };
        // AutoToolbar is global, so it is saved here and restored in TearDown.
        savedAutoToolbar = AutoToolbar;
    }
    void TearDown() override { AutoToolbar = savedAutoToolbar; }

    // Loads the fixture as document type 1 with code kind 1 and sets the word at the caret. The
    // "|" in a fixture marks the caret; in "a { co|lor" that gives position 6.
    void Html(const QString &Fixture, const QString &Word)
    {
        doc.Load(1, Fixture);
        doc.Kind = 1;
        doc.Word = Word;
    }
    // Makes the tag readable, with the current word as its name and Params as its attributes.
    void TagAttributes(const QStringList &Params)
    {
        doc.TagReadable = true;
        doc.Tag = {doc.Word, Params};
    }

    FakeMainWindow window;
    FakeDocument doc;
    TDataActions module;
    QStringList calls;
    QList<int> codeTypes;
    int outlineLang = 0;
    int refusedLang = -100;
    bool savedAutoToolbar = false;
};

TEST_F(CodeFeatures, EditThisTagChoosesTheDialogOfTheTag)
{
    // Tag names and attribute values match case-insensitively and quotes are ignored. An input
    // type with no dialog, such as color, or an unreadable input tag disables the command. A link
    // gets the style sheet dialog only with both rel=stylesheet and type=text/css. Tags such as a,
    // img or td need no readable tag. With Any false only a null ActionRef is expected.
    const struct { const char *Word; QStringList Params; bool Readable; ActionId Dialog; bool Any; } table[] = {
        {"input", {"type=\"submit\""}, true, ActionId::ActHTMLButton, true},
        {"input", {"type=reset"}, true, ActionId::ActHTMLButton, true},
        {"INPUT", {"TYPE=BUTTON"}, true, ActionId::ActHTMLButton, true},
        {"input", {}, true, ActionId::ActHTMLTextBox, true},
        {"input", {"type=password"}, true, ActionId::ActHTMLTextBox, true},
        {"input", {"type=file"}, true, ActionId::ActHTMLTextBox, true},
        {"input", {"type=checkbox"}, true, ActionId::ActHTMLCheckBox, true},
        {"input", {"type='radio'"}, true, ActionId::ActHTMLRadioButt, true},
        {"input", {"type=image"}, true, ActionId::ActHTMLFmImage, true},
        {"input", {"type=hidden"}, true, ActionId::ActHTMLHidden, true},
        {"input", {"type=color"}, true, ActionId::ActHTMLLink, false},
        {"input", {"type=submit"}, false, ActionId::ActHTMLLink, false},
        {"link", {"rel=\"stylesheet\"", "type=\"text/css\"", "href=a.css"}, true, ActionId::ActHTMLSSLink, true},
        {"link", {"Rel=StyleSheet", "TYPE=Text/CSS"}, true, ActionId::ActHTMLSSLink, true},
        {"link", {"rel=stylesheet", "href=a.css"}, true, ActionId::ActHTMLLink, false},
        {"link", {"rel=icon", "type=text/css"}, true, ActionId::ActHTMLLink, false},
        {"a", {}, false, ActionId::ActHTMLLink, true},
        {"img", {}, false, ActionId::ActHTMLImage, true},
        {"hr", {}, false, ActionId::ActHTMLLine, true},
        {"ul", {}, false, ActionId::ActHTMLList, true},
        {"ol", {}, false, ActionId::ActHTMLList, true},
        {"table", {}, false, ActionId::ActHTMLTable, true},
        {"td", {}, false, ActionId::ActHTMLCell, true},
        {"th", {}, false, ActionId::ActHTMLCell, true},
        {"form", {}, false, ActionId::ActHTMLForm, true},
        {"iframe", {}, false, ActionId::ActHTMLIFrame, true},
        {"textarea", {}, false, ActionId::ActHTMLTextArea, true},
        {"select", {}, false, ActionId::ActHTMLListBox, true},
        {"span", {}, true, ActionId::ActHTMLLink, false},
        {"", {}, false, ActionId::ActHTMLLink, false},
    };
    for (const auto &row : table) {
        const QString word = QString::fromLatin1(row.Word);
        Html(QStringLiteral("<x|>"), word);
        doc.TagReadable = row.Readable;
        doc.Tag = {word, row.Params};
        // Even with no features requested, the refresh updates Edit This Tag and ActionRef.
        module.InvokeCodeFeatures(0);
        SCOPED_TRACE(word.toStdString() + " " + row.Params.join(u' ').toStdString());
        EXPECT_EQ(module.Action(ActionId::ActEditThisTag)->Enabled(), row.Any);
        EXPECT_EQ(module.ActionRef, row.Any ? module.Action(row.Dialog) : nullptr);
    }
}

TEST_F(CodeFeatures, EditThisTagReopensTheButtonDialog)
{
    QStringList ran;
    module.Bind(ActionId::ActHTMLButton, [&](TAction &Sender) { ran << Sender.Name(); });
    Html(QStringLiteral("<input type=\"submit\" |value=\"Go\">"), QStringLiteral("input"));
    TagAttributes({QStringLiteral("type=\"submit\""), QStringLiteral("value=\"Go\"")});
    module.InvokeCodeFeatures(CodeFeaturesKeyUp);
    EXPECT_TRUE(module.Action(ActionId::ActEditThisTag)->Enabled());
    // RunActionRef runs the action stored by the last refresh and returns false when it is null.
    EXPECT_TRUE(module.RunActionRef());
    EXPECT_EQ(ran, QStringList{QStringLiteral("ActHTMLButton")});

    Html(QStringLiteral("<span |class=\"x\">"), QStringLiteral("span"));
    TagAttributes({QStringLiteral("class=x")});
    module.InvokeCodeFeatures(CodeFeaturesKeyUp);
    EXPECT_FALSE(module.Action(ActionId::ActEditThisTag)->Enabled());
    EXPECT_EQ(module.ActionRef, nullptr);
    EXPECT_FALSE(module.RunActionRef());

    // Outside markup the command is off whatever the word.
    doc.Load(3, QStringLiteral("a { col|or: red }"));
    doc.Kind = 3;
    doc.Word = QStringLiteral("input");
    module.InvokeCodeFeatures(0);
    EXPECT_FALSE(module.Action(ActionId::ActEditThisTag)->Enabled());
}

TEST_F(CodeFeatures, OpenLinkedFileAndOtherTailStates)
{
    // The caption depends on the word, matched case-insensitively ("IMG"). A disabled command
    // keeps its previous caption. Update Image Size is only for img, and Find Declaration only for
    // kind 6. Every refresh raises the code kind.
    const struct { int Kind; const char *Word; bool Linked; QString Caption; bool ImageSize; bool Declaration; }
        table[] = {
            {6, "myFunc", true, strOpenFileAtCursor, false, true},
            {1, "IMG", true, strOpenSourceImage, true, false},
            {1, "a", true, QStringLiteral("Open Link Location"), false, false},
            {1, "link", true, strOpenLinkFile, false, false},
            {1, "script", true, QStringLiteral("Open Linked File"), false, false},
            {1, "span", false, QString(), false, false},
            {3, "img", false, QString(), false, false},
            {4, "a", false, QString(), false, false},
        };
    for (const auto &row : table) {
        const QString previous = module.Action(ActionId::ActOpenLinkedFile)->Caption();
        // Kind 6 is tested in a type 9 document; all the other rows use type 1.
        doc.Load(row.Kind == 6 ? 9 : 1, QStringLiteral("x|"));
        doc.Kind = row.Kind;
        doc.Word = QString::fromLatin1(row.Word);
        module.InvokeCodeFeatures(0);
        SCOPED_TRACE(row.Word);
        const TAction *linked = module.Action(ActionId::ActOpenLinkedFile);
        EXPECT_EQ(linked->Enabled(), row.Linked);
        EXPECT_EQ(linked->Caption(), row.Linked ? row.Caption : previous);
        EXPECT_EQ(module.Action(ActionId::ActUpdateImageSize)->Enabled(), row.ImageSize);
        EXPECT_EQ(module.Action(ActionId::ActFindDeclaration)->Enabled(), row.Declaration);
        EXPECT_EQ(codeTypes.last(), row.Kind);
    }
}

TEST_F(CodeFeatures, PhpOutlineSwitchesOnlyAtPositionZeroBeforeTheOpeningTag)
{
    module.Action(ActionId::ActCodeExplorer)->SetChecked(true);
    outlineLang = 1;
    const QString php = QStringLiteral("<?php echo 1; ?>\r\n<p>hi</p>");
    doc.Load(9, u'|' + php);
    doc.Kind = 1;
    // The caret is at position 0, before "<?php", with no selection. Only then does the outline
    // switch to language 6 and rebuild, logging "outline:1".
    module.InvokeCodeFeatures(CodeFeaturesKeyUp);
    EXPECT_EQ(outlineLang, 6);
    EXPECT_EQ(calls, QStringList{QStringLiteral("outline:1")});

    // Elsewhere in the markup part the outline goes back to HTML.
    calls.clear();
    doc.Load(9, QStringLiteral("<?php echo 1; ?>\r\n<p>h|i</p>"));
    doc.Kind = 1;
    module.InvokeCodeFeatures(CodeFeaturesKeyUp);
    EXPECT_EQ(outlineLang, 1);

    // A selection from position 0 does not count.
    doc.Load(9, u'|' + php);
    doc.Kind = 1;
    doc.Info.SelLength = 3;
    module.InvokeCodeFeatures(CodeFeaturesKeyUp);
    EXPECT_EQ(outlineLang, 1);

    // Markdown documents have an outline language of their own.
    doc.Load(23, QStringLiteral("# Ti|tle"));
    doc.Kind = 0;
    module.InvokeCodeFeatures(CodeFeaturesKeyUp);
    EXPECT_EQ(outlineLang, 12);
}

// The outline is shown and already on language 3, matching code kind 3.
TEST_F(CodeFeatures, OutlineRefreshesOnlyWhenSomethingChanged)
{
    module.Action(ActionId::ActCodeExplorer)->SetChecked(true);
    outlineLang = 3;
    doc.Load(3, QStringLiteral("a { co|lor: red }"));
    doc.Kind = 3;
    const TCodeFeatures explorer = CodeFeature(TCodeFeature::cfExplorer);

    // With the source unchanged and the same language, the explorer feature makes no call.
    module.InvokeCodeFeatures(explorer);
    EXPECT_TRUE(calls.isEmpty());

    doc.SourceChanged = true;
    // A changed source refreshes without a rebuild ("outline:0") and clears the change flag.
    module.InvokeCodeFeatures(explorer);
    EXPECT_EQ(calls, QStringList{QStringLiteral("outline:0")});
    EXPECT_FALSE(doc.SourceChanged);

    calls.clear();
    doc.Info.IsCurrChild = false;
    // IsCurrChild false forces a rebuild ("outline:1") even though the source did not change.
    module.InvokeCodeFeatures(explorer);
    EXPECT_EQ(calls, QStringList{QStringLiteral("outline:1")});

    // A language the outline refuses leaves it as it was, refreshed as usual.
    calls.clear();
    doc.Info.IsCurrChild = true;
    doc.SourceChanged = true;
    refusedLang = 1;
    doc.Kind = 1;
    module.InvokeCodeFeatures(explorer);
    EXPECT_EQ(outlineLang, 3);
    EXPECT_EQ(calls, QStringList{QStringLiteral("outline:0")});

    // With the outline hidden the change flag is still cleared.
    calls.clear();
    module.Action(ActionId::ActCodeExplorer)->SetChecked(false);
    doc.SourceChanged = true;
    module.InvokeCodeFeatures(explorer);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(doc.SourceChanged);
}

TEST_F(CodeFeatures, PanelsFollowOnlyTheirFeatureAndTheirShownState)
{
    Html(QStringLiteral("<div |id=x>"), QStringLiteral("div"));
    // AllCodeFeatures with the inspector and objects panel hidden: only the CSS preview and
    // autocomplete run. 32 is the space character passed to ExecAutoComplete.
    module.InvokeCodeFeatures(AllCodeFeatures);
    // Inspector and objects panel hidden: nothing loads.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("css-preview"), QStringLiteral("autocomplete:32")}));
    EXPECT_TRUE(window.Enabled.value(QStringLiteral("cmdRelatedStyles")));

    module.Action(ActionId::ActInspector)->SetChecked(true);
    module.Action(ActionId::ActWinObjects)->SetChecked(true);
    calls.clear();
    module.InvokeCodeFeatures(CodeFeature(TCodeFeature::cfMarkup) | CodeFeature(TCodeFeature::cfInspector));
    // The markup panel gets the tag name and the inspector gets the whole tag text.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("markup:div"), QStringLiteral("inspector-html:<div id=x>")}));

    calls.clear();
    // The objects feature alone makes no call.
    module.InvokeCodeFeatures(CodeFeature(TCodeFeature::cfObjects));
    EXPECT_TRUE(calls.isEmpty());

    doc.Load(3, QStringLiteral("a { co|lor: red }"));
    doc.Kind = 3;
    doc.Word = QStringLiteral("color");
    module.InvokeCodeFeatures(CodeFeature(TCodeFeature::cfMarkup) | CodeFeature(TCodeFeature::cfInspector) |
                              CodeFeature(TCodeFeature::cfCssRelated));
    // In CSS the inspector receives the caret position 6 and flag 0, the markup panel loads
    // nothing, and cfCssRelated disables cmdRelatedStyles.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("inspector-css:6:0")}));
    EXPECT_FALSE(window.Enabled.value(QStringLiteral("cmdRelatedStyles"), true));
}

TEST_F(CodeFeatures, CssToolbarVisibilityFollowsTheCodeWhenAutomatic)
{
    const struct { int Type; int Kind; bool Visible; } table[] = {
        {1, 1, false}, {1, 3, true}, {3, 0, true}, {19, 0, true}, {20, 0, true}, {4, 4, false}};
    // With AutoToolbar off the refresh sends no visibility request at all.
    AutoToolbar = false;
    doc.Load(1, QStringLiteral("|"));
    module.InvokeCodeFeatures(0);
    EXPECT_TRUE(window.CssToolbarRequests.isEmpty());
    AutoToolbar = true;
    // With it on, every refresh sends one request. Type 1 depends on the code kind (kind 3 shows
    // the toolbar, kind 1 hides it), types 3, 19 and 20 show it, and type 4 hides it.
    for (const auto &row : table) {
        doc.Load(row.Type, QStringLiteral("|"));
        doc.Kind = row.Kind;
        module.InvokeCodeFeatures(0);
        EXPECT_EQ(window.CssToolbarRequests.last(), row.Visible) << row.Type << " " << row.Kind;
    }
}

TEST_F(CodeFeatures, NothingHappensWithoutDocument)
{
    // Nothing is loaded, so there is no document. No hook runs, no code kind is raised, and action
    // states stay as they were, this one enabled.
    module.Action(ActionId::ActFindDeclaration)->SetEnabled(true);
    module.InvokeCodeFeatures(AllCodeFeatures);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(codeTypes.isEmpty());
    EXPECT_TRUE(module.Action(ActionId::ActFindDeclaration)->Enabled());
}

TEST(CodeFeatureSets, CallerSetsHoldTheirFeatures)
{
    // cfInspector is bit 1 and cfCssRelated is 0x80.
    EXPECT_EQ(CodeFeature(TCodeFeature::cfInspector), 1);
    EXPECT_EQ(CodeFeature(TCodeFeature::cfCssRelated), 0x80);
    // The caller sets differ: mouse-up includes the CSS preview and key-up does not. Autocomplete
    // is only in the CSS-brace set, which lacks the explorer.
    EXPECT_TRUE(HasCodeFeature(CodeFeaturesMouseUp, TCodeFeature::cfCssPreview));
    EXPECT_FALSE(HasCodeFeature(CodeFeaturesKeyUp, TCodeFeature::cfCssPreview));
    EXPECT_FALSE(HasCodeFeature(CodeFeaturesMouseUp, TCodeFeature::cfAutoComplete));
    EXPECT_TRUE(HasCodeFeature(CodeFeaturesCssBraces, TCodeFeature::cfAutoComplete));
    EXPECT_FALSE(HasCodeFeature(CodeFeaturesCssBraces, TCodeFeature::cfExplorer));
}

} // namespace
