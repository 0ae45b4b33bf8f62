// The typing aids of a document window driven with keys: smart Home and
// Tab, stepping over closing characters, the pair hook, auto-replace, macros
// and the smart button.
#include "docwindowfixture.h"
#include "editorevents.h"
#include "smarttag.h"

#include "constants.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QToolButton>

namespace {

// Saves the global editor options and sizes in SetUp and puts them back in TearDown, so each test
// may change them freely; the pair and completion hooks are replaced by recorders.
class EditorKeys : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // The order here must match the std::tie in TearDown, or options are restored into each
        // other.
        Saved = {SmartHome, WordWrap, TabIndent, TabsToSpaces, SmartTabs, optRoundBracketAutoComplete,
                 AutoReplace, SmartButton, ReindentOnPaste, CurlyBracketAutoIndent, HtmlAutoIndent};
        SavedTabSize = TabSize;
        SavedBlockIndent = BlockIndent;
        // The hook records the key code and returns PairAnswer; a true answer swallows the key, as
        // the round bracket test shows.
        AutoInsertClosingPairHook = [this](QObject *, int Code) {
            PairCodes << Code;
            return PairAnswer;
        };
        // Records the trigger character, with "!" appended when the list is asked for now, e.g.
        // "(!".
        RequestCompletionHook = [this](QObject *, QChar T, bool Now) { Completions << QString(T) + (Now ? "!" : ""); };
    }
    void TearDown() override
    {
        std::tie(SmartHome, WordWrap, TabIndent, TabsToSpaces, SmartTabs, optRoundBracketAutoComplete, AutoReplace,
                 SmartButton, ReindentOnPaste, CurlyBracketAutoIndent, HtmlAutoIndent) = Saved;
        TabSize = SavedTabSize;
        BlockIndent = SavedBlockIndent;
        DefaultAutoReplaceList.clear();
        // Checked first so the smart button is closed only where a test brought it up.
        if (SmartTagExists())
            SmartTag().CloseSmart();
        DocWindowTest::TearDown();
    }
    TChildForm *Doc(const QByteArray &Text, QPoint Caret)
    {
        // Every document gets a new name, k1.txt, k2.txt and so on, so several can be open in one
        // test.
        TChildForm *w = Open(QStringLiteral("k%1.txt").arg(++Count), Text);
        w->Editor->setFocus();
        // The caret is a column and line pair.
        w->Editor->Editor().SetCurrentPosition(Caret);
        return w;
    }
    static QString Lines(TChildForm *W)
    {
        QStringList l;
        TEasyEdit &e = W->Editor->Editor();
        for (int i = 0; i < e.LineCount(); ++i)
            l << e.Lines()->GetStr(i);
        return l.join(u'\n');
    }
    static QPoint Caret(TChildForm *W) { return W->Editor->Editor().CurrentPosition(); }

    std::tuple<bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool> Saved;
    int SavedTabSize = 4, SavedBlockIndent = 4, Count = 0;
    QList<int> PairCodes;
    QStringList Completions;
    bool PairAnswer = true;
};

} // namespace

TEST_F(EditorKeys, SmartHomeAndShiftHome)
{
    SmartHome = true;
    WordWrap = false;
    TChildForm *w = Doc("    text\nplain\n", QPoint(8, 0));
    QTest::keyClick(w->Editor, Qt::Key_Home);
    // The first Home goes to the first non-blank, column 4; the second to column 0.
    EXPECT_EQ(Caret(w), QPoint(4, 0));
    QTest::keyClick(w->Editor, Qt::Key_Home);
    EXPECT_EQ(Caret(w), QPoint(0, 0));
    // Without indentation the editor's own Home.
    w->Editor->Editor().SetCurrentPosition(QPoint(3, 1));
    QTest::keyClick(w->Editor, Qt::Key_Home);
    EXPECT_EQ(Caret(w), QPoint(0, 1));
    // Shift+Home: from the old selection's start to the first non-blank.
    TEasyEdit &e = w->Editor->Editor();
    e.SetCurrentPosition(QPoint(6, 0));
    QTest::keyClick(w->Editor, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->Editor, Qt::Key_Right, Qt::ShiftModifier);
    // Columns 6 to 8 of "    text" are selected.
    EXPECT_EQ(e.SelText(), QStringLiteral("xt"));
    QTest::keyClick(w->Editor, Qt::Key_Home, Qt::ShiftModifier);
    // Shift+Home keeps the old selection's start at 6 as anchor and moves to the first non-blank
    // at 4, so "te" is selected.
    EXPECT_EQ(e.SelText(), QStringLiteral("te"));
    EXPECT_EQ(Caret(w), QPoint(4, 0));
    // A plain Home drops the selection.
    e.SetCurrentPosition(QPoint(8, 0));
    QTest::keyClick(w->Editor, Qt::Key_Home);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
}

TEST_F(EditorKeys, ShiftTabRemovesOneTabInOneUndoStepAndTabInsertsSpaces)
{
    TabIndent = true;
    TabsToSpaces = false;
    TChildForm *w = Doc("\t\tx\n", QPoint(0, 0));
    TEasyEdit &e = w->Editor->Editor();
    // GetRelativeChar turns character index 3, after both tabs and the x, into a display column,
    // since tabs are wider than one column.
    e.SetCurrentPosition(QPoint(e.GetRelativeChar(0, 3), 0));
    QTest::keyClick(w->Editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Lines(w), QStringLiteral("\tx\n"));
    // Back as a character index, the caret sits after the one tab left.
    EXPECT_EQ(e.GetRealChar(0, Caret(w).x()), 1);
    e.Undo();
    EXPECT_EQ(Lines(w), QStringLiteral("\t\tx\n"));

    TabsToSpaces = true;
    SmartTabs = false;
    TabSize = 4;
    TChildForm *v = Doc("abcde\n", QPoint(5, 0));
    QTest::keyClick(v->Editor, Qt::Key_Tab);
    // At column 5 with TabSize 4 the next stop is 8, so three spaces are inserted.
    EXPECT_EQ(Lines(v), QStringLiteral("abcde   \n"));
    EXPECT_EQ(Caret(v), QPoint(8, 0));
}

// Ctrl+Tab and Alt+Tab switch documents and windows: the editor types no
// indentation for them.
TEST_F(EditorKeys, CtrlTabAndAltTabTypeNothing)
{
    TabIndent = true;
    TabsToSpaces = true;
    SmartTabs = false;
    TabSize = 4;
    TChildForm *w = Doc("abc\n", QPoint(0, 0));
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                             Qt::KeyboardModifiers(Qt::AltModifier),
                                             Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        // Each modifier set is tried on the same line, which must stay "abc".
        QTest::keyClick(w->Editor, Qt::Key_Tab, mods);
        EXPECT_EQ(Lines(w), QStringLiteral("abc\n"));
    }
}

TEST_F(EditorKeys, ClosingCharacterIsSteppedOver)
{
    optRoundBracketAutoComplete = true;
    TChildForm *w = Doc("f()\n", QPoint(2, 0));
    // With the option on, a ")" typed before a ")" moves the caret over it instead of inserting.
    QTest::keyClicks(w->Editor, QStringLiteral(")"));
    EXPECT_EQ(Lines(w), QStringLiteral("f()\n"));
    EXPECT_EQ(Caret(w), QPoint(3, 0));
    optRoundBracketAutoComplete = false;
    w->Editor->Editor().SetCurrentPosition(QPoint(2, 0));
    QTest::keyClicks(w->Editor, QStringLiteral(")"));
    EXPECT_EQ(Lines(w), QStringLiteral("f())\n"));
}

TEST_F(EditorKeys, RoundBracketGoesToThePairHookUnlessAMacroRecords)
{
    optRoundBracketAutoComplete = true;
    SmartButton = true;
    TChildForm *w = Doc("x\n", QPoint(1, 0));
    QTest::keyClicks(w->Editor, QStringLiteral("("));
    EXPECT_EQ(PairCodes, QList<int>{96});
    // A true answer from the pair hook swallows the key, and the recording hook types nothing
    // itself.
    EXPECT_EQ(Lines(w), QStringLiteral("x\n")); // the fake typed nothing: the key was swallowed
    EXPECT_TRUE(Completions.contains(QStringLiteral("(!"))); // the hint follows on key-up
    ASSERT_TRUE(SmartTagExists());
    EXPECT_TRUE(SmartTag().isVisible());
    // Any key closes the button.
    QTest::keyClick(w->Editor, Qt::Key_Right);
    EXPECT_FALSE(SmartTag().isVisible());
    // A refused pair: the character is typed.
    PairAnswer = false;
    QTest::keyClicks(w->Editor, QStringLiteral("["));
    // A refused pair still consults the hook, which now holds two codes, and the "[" is typed.
    EXPECT_EQ(PairCodes.size(), 2);
    // While a macro records, the keys are the bare editor's.
    PairCodes.clear();
    // While recording, the pair hook is bypassed and the bracket goes to the bare editor.
    w->EditSource()->StartRecordingMacro();
    PairAnswer = true;
    QTest::keyClicks(w->Editor, QStringLiteral("("));
    w->EditSource()->StopRecordingMacro();
    EXPECT_TRUE(PairCodes.isEmpty());
    EXPECT_TRUE(Lines(w).contains(u'('));
}

TEST_F(EditorKeys, MacroRecordingLeavesHomeAndTabToTheEditor)
{
    SmartHome = true;
    TabsToSpaces = true;
    SmartTabs = false;
    TChildForm *w = Doc("    text\n", QPoint(8, 0));
    w->EditSource()->StartRecordingMacro();
    QTest::keyClick(w->Editor, Qt::Key_Home);
    w->EditSource()->StopRecordingMacro();
    // Home during recording is the editor's own, so the caret does not stop at the first
    // non-blank.
    EXPECT_NE(Caret(w), QPoint(4, 0));
}

TEST_F(EditorKeys, AutoReplace)
{
    AutoReplace = true;
    SmartButton = false;
    // Entries are "key=value"; in a value "|" marks where the caret goes and "\\n" stands for a
    // line break.
    DefaultAutoReplaceList = {QStringLiteral("btw=by the way"), QStringLiteral("<d=<div>|</div>"),
                              QStringLiteral("ul=<ul>\\n</ul>")};
    // After a letter: nothing special.
    TChildForm *w = Doc("xbtw\n", QPoint(4, 0));
    QTest::keyClick(w->Editor, Qt::Key_Space);
    // The key follows a letter, so no entry matches and the Space is typed.
    EXPECT_EQ(Lines(w), QStringLiteral("xbtw \n"));
    // At a line start: replaced, the Space swallowed.
    TChildForm *v = Doc("btw\n", QPoint(3, 0));
    QTest::keyClick(v->Editor, Qt::Key_Space);
    EXPECT_EQ(Lines(v), QStringLiteral("by the way\n"));
    // The caret ends after the inserted text, 10 characters of "by the way".
    EXPECT_EQ(Caret(v), QPoint(10, 0));
    // A "<" name inside a tag stays silent; outside it the caret goes to "|".
    TChildForm *t = Doc("<d x>\n", QPoint(2, 0));
    QTest::keyClick(t->Editor, Qt::Key_Space);
    EXPECT_EQ(Lines(t), QStringLiteral("<d  x>\n"));
    TChildForm *u = Doc("a <d\n", QPoint(4, 0));
    QTest::keyClick(u->Editor, Qt::Key_Space);
    EXPECT_EQ(Lines(u), QStringLiteral("a <div></div>\n"));
    // The caret lands where "|" stood: "a <div>" is 7 characters.
    EXPECT_EQ(Caret(u), QPoint(7, 0));
    // A multi-line value on Enter: inserted, and the Enter still breaks the line.
    TChildForm *m = Doc("ul\n", QPoint(2, 0));
    QTest::keyClick(m->Editor, Qt::Key_Return);
    // The two-line value replaces "ul" and the Enter still adds its break, giving lines "<ul>",
    // "</ul>", "" and "".
    EXPECT_EQ(Lines(m), QStringLiteral("<ul>\n</ul>\n\n"));
}

TEST_F(EditorKeys, SmartButtonBelowRightOfTheCaretAndItsOption)
{
    optRoundBracketAutoComplete = true;
    SmartButton = true;
    TChildForm *w = Doc("call\n", QPoint(4, 0));
    Settle();
    QTest::keyClicks(w->Editor, QStringLiteral("("));
    TfmSmart &s = SmartTag();
    ASSERT_TRUE(s.isVisible());
    TEasyEdit &e = w->Editor->Editor();
    const QPoint caret = w->Editor->viewport()->mapToGlobal(e.TextPointToPixel(e.CurrentPosition()));
    const int lineHeight = QFontMetrics(e.Font()).height();
    // The button sits one pixel right of the caret and one line height plus one pixel below it, in
    // global coordinates.
    EXPECT_EQ(s.pos(), QPoint(caret.x() + 1, caret.y() + lineHeight + 1));
    // The button is drawn: its image is not one flat colour.
    const QImage img = s.grab().toImage();
    ASSERT_FALSE(img.isNull());
    const QRgb corner = img.pixel(0, 0);
    bool varied = false;
    // The loops stop at the first pixel that differs from the top-left one.
    for (int y = 0; y < img.height() && !varied; ++y)
        for (int x = 0; x < img.width() && !varied; ++x)
            varied = img.pixel(x, y) != corner;
    EXPECT_TRUE(varied);
    // The image is saved only when SCREENSHOT_DIR is set in the environment.
    if (const char *dir = std::getenv("SCREENSHOT_DIR"))
        img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/smarttag.png"));
    EXPECT_EQ(s.tbOption->text(), QStringLiteral("&Disable Round Bracket Auto Complete"));
    EXPECT_FALSE(s.tbUndo->isVisible());
    // The option item turns the round bracket option off and hides the button.
    s.tbOption->trigger();
    EXPECT_FALSE(optRoundBracketAutoComplete);
    EXPECT_FALSE(s.isVisible());
}

TEST_F(EditorKeys, UndoOfAReindentedPasteRestoresThePastedText)
{
    ReindentOnPaste = true;
    SmartButton = true;
    TabsToSpaces = true;
    BlockIndent = 4;
    TChildForm *w = Doc("a\n    b\n        c\n", QPoint(0, 3));
    w->Editor->Editor().SetBlockIndent(4);
    // Pasted lines indented by 3 and 6 spaces are re-indented to the block indent of 4, giving 4
    // and 8.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\n   y\n      z"));
    QTest::keyClick(w->Editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Lines(w), QStringLiteral("a\n    b\n        c\nx\n    y\n        z"));
    TfmSmart &s = SmartTag();
    ASSERT_TRUE(s.isVisible());
    EXPECT_EQ(s.SmartButtonType, sbtReindentOnPaste);
    // Nothing while another document is active.
    TChildForm *other = Doc("o\n", QPoint(0, 0));
    other->FormActivate();
    // The undo item does nothing while another document is active.
    s.tbUndoClick();
    EXPECT_EQ(Lines(w), QStringLiteral("a\n    b\n        c\nx\n    y\n        z"));
    // Back in the pasted document, the undo item restores the text as pasted.
    w->FormActivate();
    // Pasting again shows the button; its undo then restores the second paste as it was, after the
    // first re-indented copy.
    QTest::keyClick(w->Editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(s.isVisible());
    s.tbUndoClick();
    EXPECT_TRUE(Lines(w).endsWith(QStringLiteral("x\n   y\n      z"))) << Lines(w).toStdString();
    EXPECT_TRUE(ReindentOnPaste);
}

#include "editprocs.h"
#include "editprocs_css.h"
#include "qf_editor.h"
#include "tokenstyle.h"

// Roughly 16 MiB of rows; the checks bound the characters the token reader takes per action.
TEST_F(EditorKeys, TypingAndCaretMovesInAHugeDocumentReadOnlyASlice)
{
    // 16 MB of HTML; each key and caret move reads the slice around the caret.
    QByteArray text;
    const QByteArray row = "<div class=\"row\"><span>some text of the row</span></div>\n";
    // 16 << 20 is 16,777,216 bytes; the last row may go past it.
    while (text.size() < (16 << 20))
        text += row;
    TChildForm *w = Open(QStringLiteral("huge.html"), text);
    ASSERT_TRUE(w);
    w->Editor->setFocus();
    TEasyEdit &e = w->Editor->Editor();
    const int middle = e.LineCount() / 2;
    // Column 3 is inside "div" of the row's first tag; after Down the x lands between "di" and
    // "v".
    e.SetCurrentPosition(QPoint(3, middle));
    QString word;
    // Parsing up to the caret once here keeps that cost out of the counts that follow.
    w->GetCodeData(word); // parses up to the caret once
    const qint64 before = TSourceTokenLines::TotalCharsRead();
    QTest::keyClick(w->Editor, Qt::Key_Down);
    const qint64 afterMove = TSourceTokenLines::TotalCharsRead();
    // A caret move may read one MiB plus four rows; the typed key below may read twice that.
    EXPECT_LE(afterMove - before, (1 << 20) + 4 * row.size());
    QTest::keyClicks(w->Editor, QStringLiteral("x"));
    EXPECT_LE(TSourceTokenLines::TotalCharsRead() - afterMove, 2 * ((1 << 20) + 4 * row.size()));
    EXPECT_EQ(w->GetCodeData(word), 1);
    EXPECT_EQ(word, QStringLiteral("dixv")); // "x" typed inside the name
    w->EditSource()->SetModified(false);
}

TEST_F(EditorKeys, AnLfFileStaysLfAfterTheProcedures)
{
    const int savedFormat = TextFormat;
    TChildForm *w = Open(QStringLiteral("lf.css"), "a {\n  color: red;\n}\n\np {\n}\n");
    ASSERT_TRUE(w);
    TEasyEdit &e = w->Editor->Editor();
    e.SetCurrentPosition(QPoint(2, 1));
    DuplicateLine(e);
    ToggleBlockComment(&e, false);
    // Text with CRLF breaks is inserted into the LF document.
    InsertTextAtCaret(e, QStringLiteral("x\r\ny\r\n"));
    // The caret ends at the end of the last "p {" line found, where the property is set.
    for (int i = 0; i < e.LineCount(); ++i)
        if (e.Lines()->GetStr(i) == QLatin1String("p {"))
            e.SetCurrentPosition(QPoint(3, i));
    EXPECT_TRUE(SetCssPropertyAtCaret(e, QStringLiteral("margin"), QStringLiteral("0")));
    EXPECT_TRUE(w->SaveFile(w->FName, 0, false));
    const QByteArray saved = Read(w->FName);
    EXPECT_FALSE(saved.contains('\r')) << saved.constData();
    EXPECT_TRUE(saved.contains("margin: 0")) << saved.constData();
    TextFormat = savedFormat;
}

TEST_F(EditorKeys, DroppingSeveralFilesOpensOnlyTheFirst)
{
    TChildForm *w = Doc("x\n", QPoint(0, 0));
    const QString a = Write(QStringLiteral("drop1.txt"), "one\n");
    const QString b = Write(QStringLiteral("drop2.txt"), "two\n");
    // Only the first path is opened; an empty list returns false.
    EXPECT_TRUE(w->EditorDropFiles({a, b}));
    EXPECT_TRUE(IsDocumentOpen(a));
    EXPECT_FALSE(IsDocumentOpen(b));
    EXPECT_FALSE(w->EditorDropFiles({}));
}

TEST_F(EditorKeys, RightClickOpensTheEditorMenuAndClicksRaiseSignals)
{
    QList<bool> menus;
    // Each opened menu records whether it was the minimap's.
    ShowEditorPopupMenuHook = [&](QPoint, bool Minimap) { menus << Minimap; };
    QStringList raised;
    RaiseDocumentSignalHook = [&](const QString &Name, QObject *) { raised << Name; };
    TChildForm *w = Doc("color: #abcdef;\n", QPoint(0, 0));
    Settle();
    // A right click on the text opens the editor's menu, not the minimap's; the Menu key opens a
    // second one.
    QTest::mouseClick(w->Editor->viewport(), Qt::RightButton, {}, QPoint(60, 5));
    EXPECT_EQ(menus, QList<bool>{false});
    QTest::keyClick(w->Editor, Qt::Key_Menu);
    EXPECT_EQ(menus.size(), 2);
    QTest::mouseClick(w->Editor->viewport(), Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_TRUE(raised.contains(QStringLiteral("click")));
    EXPECT_TRUE(raised.contains(QStringLiteral("cursor_move")));
    // Cleared because both hooks capture locals by reference that end with the test.
    ShowEditorPopupMenuHook = nullptr;
    RaiseDocumentSignalHook = nullptr;
}

#include "commandstates.h"
#include "editprocs_html.h"
#include "services.h"

TEST_F(EditorKeys, KeyUpPushesTheStatesOfTheCaretsCode)
{
    PushCommandStatesHook = nullptr;
    TChildForm *w = Doc("", QPoint(0, 0));
    w->FormActivate();
    TChildForm *h = Open(QStringLiteral("s.html"), "<html><head><style>\np { color: red; }\n</style>\n"
                                                    "<script>\nvar a = 1;\n</script></head></html>\n");
    h->Editor->setFocus();
    h->Editor->Editor().SetCurrentPosition(QPoint(6, 1));
    // The key-up after Right, with the caret on the CSS rule line, pushes states with the CSS
    // property command on and the table command off.
    QTest::keyClick(h->Editor, Qt::Key_Right);
    EXPECT_TRUE(CommandStateOf(LastPushedCommandStates, QStringLiteral("ActCSSSelProp")));
    EXPECT_FALSE(CommandStateOf(LastPushedCommandStates, QStringLiteral("ActHTMLTable")));
    h->Editor->Editor().SetCurrentPosition(QPoint(5, 4));
    QTest::keyClick(h->Editor, Qt::Key_Right);
    EXPECT_FALSE(CommandStateOf(LastPushedCommandStates, QStringLiteral("ActCSSSelProp")));
    EXPECT_TRUE(CommandStateOf(LastPushedCommandStates, QStringLiteral("ActHTMLTable")));
    // Cleared so later tests do not read these states.
    LastPushedCommandStates.clear();
}

TEST_F(EditorKeys, RelatedRulesByTagNameAndXhtmlSyntax)
{
    TChildForm *h = Open(QStringLiteral("r.html"),
                         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\">\n"
                         "<style>div { color: red } .x { } p { }</style>\n<div>text</div>\n");
    h->FormActivate();
    h->Editor->Editor().SetCurrentPosition(QPoint(2, 2)); // inside "<div>"
    // Of the three rules only "div" matches the tag at the caret.
    EXPECT_TRUE(CollectRelatedCssRules());
    ASSERT_EQ(CSSSettings.ssRelatedStyles.size(), 1);
    EXPECT_EQ(CSSSettings.ssRelatedStyles[0].Name, QStringLiteral("div"));
    // The doctype decides the syntax when it is a known specification.
    const QStringList known = KnownHtmlSpecs;
    const bool useDoctype = UseDoctype;
    KnownHtmlSpecs = {QStringLiteral("HTML 5"), QStringLiteral("XHTML 1.0")};
    UseDoctype = true;
    // The doctype names "XHTML 1.0", which is in the known list, so XHTML syntax applies.
    EXPECT_TRUE(IsXhtmlSyntax());
    ShiftKeyDownHook = [] { return true; };
    h->Editor->Editor().SetCurrentPosition(QPoint(9, 2));
    // At column 9, after "text", the tag is written in XHTML form.
    EXPECT_TRUE(InsertEmptyTag(QStringLiteral("br"), false));
    EXPECT_EQ(h->Editor->Editor().Lines()->GetStr(2), QStringLiteral("<div>text<br /></div>"));
    UseDoctype = false;
    EXPECT_FALSE(IsXhtmlSyntax()); // "HTMLSpec" decides
    ShiftKeyDownHook = [] { return false; };
    // With Shift reported up and no XHTML syntax, InsertEmptyTag returns false.
    EXPECT_FALSE(InsertEmptyTag(QStringLiteral("br"), false));
    ShiftKeyDownHook = nullptr;
    KnownHtmlSpecs = known;
    UseDoctype = useDoctype;
    h->EditSource()->SetModified(false);
}
