// Document windows: split views, the close question alone and for many
// documents, the shut-down, Save As, activation and long lines.
#include "docwindowfixture.h"

#include "constants.h"
#include "docsave.h"
#include "myunicode.h"
#include "parserstyles.h"
#include "reload.h"
#include "services.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// Closing one of two split views never asks; the last view asks. Either
// view may go first.
TEST_F(DocWindowTest, SplitViewClosesUnaskedLastViewAsks)
{
    for (bool originalFirst : {false, true}) {
        SCOPED_TRACE(originalFirst ? "original view first" : "split view first");
        TChildForm *a = Open(QStringLiteral("a.txt"), "one\ntwo\n");
        ASSERT_TRUE(a);
        TChildForm *b = CreateSplitView(a, Qt::Horizontal);
        ASSERT_EQ(b->EditSource(), a->EditSource());
        EXPECT_EQ(b->FName, a->FName);
        EXPECT_EQ(b->Caption(), a->Caption());
        EXPECT_EQ(b->FAge, a->FAge);
        Type(a, QStringLiteral("x"));
        EXPECT_TRUE(a->EditSource()->Modified());
        EXPECT_EQ(TabText(a), QStringLiteral("a.txt *"));
        EXPECT_EQ(TabText(b), QStringLiteral("a.txt *")) << "both views show one caption";

        TChildForm *first = originalFirst ? a : b;
        TChildForm *last = originalFirst ? b : a;
        EXPECT_TRUE(first->CloseWindow());
        EXPECT_TRUE(Asked.isEmpty()) << "one view of two closes without a question";
        Flush();
        ASSERT_EQ(DocumentManager().FormCount(), 1);
        EXPECT_TRUE(last->EditSource()->Modified());

        QPointer<QObject> source(last->EditSource());
        Answers = {dpbNo};
        EXPECT_TRUE(last->CloseWindow());
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_EQ(Asked[0], QStringLiteral("Do you want to save the changes you made to a.txt?"));
        EXPECT_EQ(AskedButtons[0], dpbYes | dpbNo | dpbCancel);
        Flush();
        EXPECT_EQ(DocumentManager().FormCount(), 0);
        EXPECT_TRUE(source.isNull()) << "the source goes with its last view";
        EXPECT_EQ(Read(Dir.filePath(QStringLiteral("a.txt"))), QByteArray("one\ntwo\n")) << "No saves nothing";
        Asked.clear();
        AskedButtons.clear();
    }
}

// Close All with three modified documents: one question offering No to All,
// which closes the rest unasked and unsaved; the flag ends with Close All.
TEST_F(DocWindowTest, CloseAllWithNoToAll)
{
    QList<TChildForm *> docs;
    for (const char *n : {"a.txt", "b.txt", "c.txt"}) {
        docs << Open(QString::fromLatin1(n), "text\n");
        Type(docs.last(), QStringLiteral("edit "));
    }
    Open(QStringLiteral("d.txt"), "clean\n");
    Answers = {dpbNoToAll};
    EXPECT_TRUE(CloseAllDocuments());
    ASSERT_EQ(Asked.size(), 1) << Asked.join(u'|').toStdString();
    EXPECT_EQ(Asked[0], QStringLiteral("Do you want to save the changes you made to c.txt?")) << "the last first";
    EXPECT_EQ(AskedButtons[0], dpbYes | dpbNo | dpbCancel | dpbNoToAll);
    for (TChildForm *w : DocumentManager().Children())
        EXPECT_TRUE(w->FlagClosed);
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(Read(Dir.filePath(QString::fromLatin1(n))), QByteArray("text\n")) << n;
    EXPECT_FALSE(NoToAllChosen);
    EXPECT_FALSE(ClosingManyDocuments);
    Flush();
    EXPECT_EQ(DocumentManager().FormCount(), 0);

    // A later single close asks again, without No to All.
    TChildForm *e = Open(QStringLiteral("e.txt"), "e\n");
    Type(e, QStringLiteral("z"));
    Answers = {dpbNo};
    EXPECT_TRUE(e->CloseWindow());
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(AskedButtons[1], dpbYes | dpbNo | dpbCancel);
}

// Close All stops at a document whose question is cancelled; the ones
// closed before stay closed.
TEST_F(DocWindowTest, CloseAllStopsAtCancel)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "a\n");
    TChildForm *b = Open(QStringLiteral("b.txt"), "b\n");
    TChildForm *c = Open(QStringLiteral("c.txt"), "c\n");
    Type(b, QStringLiteral("x"));
    Type(a, QStringLiteral("y"));
    Answers = {dpbCancel};
    EXPECT_FALSE(CloseAllDocuments());
    EXPECT_TRUE(c->FlagClosed);
    EXPECT_FALSE(b->FlagClosed);
    EXPECT_FALSE(a->FlagClosed);
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_FALSE(ClosingManyDocuments);
}

// A question answered Cancel, or a save that does not happen, stops the
// shut-down and clears ApplicationClosing.
TEST_F(DocWindowTest, ShutDownStopsWhenCloseIsRefused)
{
    struct Case
    {
        const char *name;
        bool untitled;
        TDocPromptButton answer;
    };
    for (const Case &c : {Case{"Cancel", false, dpbCancel}, Case{"Yes, Save As cancelled", true, dpbYes}}) {
        SCOPED_TRACE(c.name);
        TChildForm *a = Open(QStringLiteral("a.txt"), "a\n");
        Type(a, QStringLiteral("1"));
        TChildForm *b = c.untitled ? CreateDocumentWindow(QStringLiteral("*.txt"), QString(), QString(), false, false,
                                                          TEncoding::UTF8())
                                   : Open(QStringLiteral("b.txt"), "b\n");
        Type(b, QStringLiteral("2"));
        Answers = {c.answer};
        EXPECT_FALSE(CloseDocumentsForShutdown());
        EXPECT_FALSE(ApplicationClosing);
        EXPECT_FALSE(a->FlagClosed);
        EXPECT_FALSE(b->FlagClosed);
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_TRUE(AskedButtons[0] & dpbNoToAll) << "two modified documents at shut-down";
        if (c.untitled)
            EXPECT_EQ(SaveAsRequests.size(), 1);
        for (TChildForm *w : DocumentManager().Children())
            w->EditSource()->SetModified(false);
        EXPECT_TRUE(CloseAllDocuments());
        Flush();
        Asked.clear();
        AskedButtons.clear();
        SaveAsRequests.clear();
    }
}

// Save As to .html renames and retypes both views of a split document and
// writes the text; the tabs lose their " *".
TEST_F(DocWindowTest, SaveAsHtmlRetypesBothViews)
{
    TChildForm *a = Open(QStringLiteral("page.txt"), "<p>hello</p>\n");
    TChildForm *b = CreateSplitView(a, Qt::Vertical);
    EXPECT_EQ(a->DocType, 7);
    Type(a, QStringLiteral("<b>"));
    const QString target = Dir.filePath(QStringLiteral("page.html"));
    SaveAsAnswers = {target};
    ASSERT_TRUE(b->SaveFileAs(false));
    EXPECT_EQ(SaveAsRequests, QStringList{QStringLiteral("Save page.txt As")});
    for (TChildForm *w : {a, b}) {
        EXPECT_EQ(w->FName, target);
        EXPECT_EQ(w->Caption(), target);
        EXPECT_EQ(w->DocType, 1) << "HTML";
        EXPECT_EQ(TabText(w), QStringLiteral("page.html"));
        EXPECT_TRUE(w->TabSet->isTabVisible(3)) << "HTML shows the split preview tabs";
        EXPECT_FALSE(w->FAge.IsEmpty());
    }
    EXPECT_EQ(a->EditSource()->Parser(), static_cast<TCustomEasyParser *>(DataMain.HTMLParser));
    EXPECT_FALSE(a->EditSource()->Modified());
    EXPECT_EQ(Read(target), QByteArray("<b><p>hello</p>\n"));
    EXPECT_EQ(Read(Dir.filePath(QStringLiteral("page.txt"))), QByteArray("<p>hello</p>\n"));

    // A cancelled Save As changes nothing and says so.
    Type(a, QStringLiteral("!"));
    EXPECT_FALSE(a->SaveFileAs(false));
    EXPECT_EQ(a->FName, target);
    EXPECT_TRUE(a->EditSource()->Modified());
    EXPECT_TRUE(LastStatusText.contains(QStringLiteral("not saved"))) << LastStatusText.toStdString();
}

// Save As onto another open, modified document asks; OK writes, then closes
// the other window without a further question. A failed write shows its
// message and opens the dialog again.
TEST_F(DocWindowTest, SaveAsOntoOpenDocumentAndAfterFailure)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "mine\n");
    TChildForm *b = Open(QStringLiteral("b.txt"), "theirs\n");
    Type(b, QStringLiteral("unsaved "));
    SaveAsAnswers = {b->FName};
    Answers = {dpbOk};
    ASSERT_TRUE(a->SaveFileAs(false));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("File b.txt is already open and has unsaved changes. Do you want to replace it?"));
    EXPECT_TRUE(b->FlagClosed);
    EXPECT_EQ(a->FName, Dir.filePath(QStringLiteral("b.txt")));
    EXPECT_EQ(Read(a->FName), QByteArray("mine\n"));
    Flush();
    EXPECT_EQ(DocumentManager().FormCount(), 1);

    // A folder cannot take the text: message, the dialog again, then cancelled.
    const QString folder = Dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Type(a, QStringLiteral("x"));
    SaveAsAnswers = {folder};
    Answers = {dpbOk};
    EXPECT_FALSE(a->SaveFileAs(false));
    EXPECT_EQ(SaveAsRequests.size(), 3) << "the dialog opened again after the failed write";
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[1], CannotSaveFileMessage(QStringLiteral("Is a directory")));
    EXPECT_EQ(a->FName, Dir.filePath(QStringLiteral("b.txt")));
    EXPECT_TRUE(a->EditSource()->Modified());
    EXPECT_EQ(Read(a->FName), QByteArray("mine\n"));
}

// Activating a document runs the outside-change check 200 ms later: an
// unmodified document changed on disk reloads as one undo step.
TEST_F(DocWindowTest, ActivationReloadsDocumentChangedOutside)
{
    QByteArray text;
    for (int i = 1; i <= 1000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    TChildForm *a = Open(QStringLiteral("a.txt"), text);
    TChildForm *b = Open(QStringLiteral("b.txt"), "b\n");
    QTest::qWait(300); // the check of b's activation passes
    ASSERT_EQ(DocumentManager().ActiveChild(), b);
    a->Editor->Editor().SetCurrentPosition(QPoint(2, 700));
    a->Editor->Editor().SetWindowLine(690);
    QByteArray changed = text;
    changed.replace("line 500\n", "line five hundred\n");
    Write(QStringLiteral("a.txt"), changed);
    a->FormActivate();
    EXPECT_EQ(a->EditSource()->Strings().GetStr(499), QStringLiteral("line 500")) << "not before 200 ms";
    QTest::qWait(400);
    EXPECT_EQ(a->EditSource()->Strings().GetStr(499), QStringLiteral("line five hundred"));
    EXPECT_FALSE(a->EditSource()->Modified());
    EXPECT_EQ(a->Editor->Editor().CurrentPosition(), QPoint(2, 700));
    EXPECT_EQ(a->Editor->Editor().WindowLine(), 690) << "the scroll position stays";
    EXPECT_TRUE(Asked.isEmpty());
    a->EditSource()->Undo();
    EXPECT_EQ(a->EditSource()->Strings().GetStr(499), QStringLiteral("line 500")) << "one undo step";
}

// A modified document changed outside asks once; No keeps the text and
// the next activation does not ask again.
TEST_F(DocWindowTest, ActivationAsksForModifiedDocumentOnce)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "old\n");
    Type(a, QStringLiteral("mine "));
    TChildForm *b = Open(QStringLiteral("b.txt"), "b\n");
    QTest::qWait(300);
    Write(QStringLiteral("a.txt"), "theirs, longer\n");
    Answers = {dpbNo};
    a->FormActivate();
    QTest::qWait(400);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].startsWith(QStringLiteral("Another application has updated file")));
    EXPECT_EQ(a->EditSource()->Strings().GetStr(0), QStringLiteral("mine old"));
    b->FormActivate();
    a->FormActivate();
    QTest::qWait(400);
    EXPECT_EQ(Asked.size(), 1) << "not asked again";
}

// Long lines decide word wrap and dynamic highlighting when the window is
// made; only word wrap has a status message.
TEST_F(DocWindowTest, LongLinesTurnFeaturesOff)
{
    const bool wrap = WordWrap;
    WordWrap = true;
    struct Case
    {
        int length;
        bool noWrap, noHighlight;
    };
    for (const Case &c : {Case{2000000, true, true}, Case{40000, false, true}, Case{1000, false, false}}) {
        SCOPED_TRACE(c.length);
        LastStatusText.clear();
        const QString path = Write(QStringLiteral("long%1.txt").arg(c.length), QByteArray(c.length, 'x') + "\n");
        ASSERT_TRUE(OpenFile(path, false));
        TChildForm *w = FindDocumentByFileName(path);
        EXPECT_EQ(w->HugeDisableWordWrap, c.noWrap);
        EXPECT_EQ(w->HugeDisableDynamicHighlighting, c.noHighlight);
        EXPECT_EQ(w->Editor->Editor().WordWrap(), !c.noWrap);
        EXPECT_EQ(bool(w->Editor->Editor().Options() & eoHighlightBrackets), !c.noHighlight);
        EXPECT_EQ(LastStatusText, c.noWrap ? HugeLineWordWrapMessage() : QString());
        if (c.noWrap)
            EXPECT_EQ(LastStatusKind, 1);
    }
    WordWrap = wrap;
}

// The tab's close button goes through the same question as the commands.
TEST_F(DocWindowTest, TabCloseButtonAsks)
{
    struct Case
    {
        TDocPromptButton answer;
        bool closed;
        QByteArray file;
    };
    for (const Case &c : {Case{dpbCancel, false, "text\n"}, Case{dpbNo, true, "text\n"}, Case{dpbYes, true, "!text\n"}}) {
        SCOPED_TRACE(int(c.answer));
        TChildForm *a = Open(QStringLiteral("a.txt"), "text\n");
        Type(a, QStringLiteral("!"));
        auto *zone = qobject_cast<TDocumentTabZone *>(a->Panel()->TabZone());
        ASSERT_TRUE(zone);
        Answers = {c.answer};
        emit zone->tabCloseRequested(zone->indexOf(a->Panel()));
        EXPECT_EQ(Asked.size(), 1);
        EXPECT_EQ(a->FlagClosed, c.closed);
        EXPECT_EQ(Read(a->FName), c.file);
        if (!c.closed) {
            a->EditSource()->SetModified(false);
            a->CloseWindow();
        }
        Flush();
        Asked.clear();
        AskedButtons.clear();
    }
}

// A window created hidden raises no "document_open"; its first activation
// raises "document_focus" and makes it count as visible.
TEST_F(DocWindowTest, HiddenWindowFirstActivation)
{
    // Shared with the hook, which outlives the test body until the tear-down.
    auto raisedList = std::make_shared<QStringList>();
    QStringList &raised = *raisedList;
    RaiseDocumentSignalHook = [raisedList](const QString &Name, QObject *Document) {
        if (auto *w = qobject_cast<TChildForm *>(Document))
            *raisedList << Name + QLatin1Char(':') + QFileInfo(w->FName).fileName();
    };
    TChildForm *a = Open(QStringLiteral("a.txt"), "a\n");
    EXPECT_TRUE(raised.contains(QStringLiteral("document_open:a.txt")));
    raised.clear();
    const QString path = Write(QStringLiteral("b.txt"), "b\n");
    ASSERT_TRUE(OpenFile(path, true));
    TChildForm *b = FindDocumentByFileName(path);
    EXPECT_TRUE(b->FlagNotYetActuallyVisible);
    EXPECT_EQ(DocumentManager().ActiveChild(), a) << "a hidden window is not activated";
    EXPECT_EQ(a->Panel()->TabZone()->currentWidget(), a->Panel());
    EXPECT_FALSE(raised.contains(QStringLiteral("document_open:b.txt")));
    b->FormActivate();
    EXPECT_FALSE(b->FlagNotYetActuallyVisible);
    EXPECT_TRUE(raised.contains(QStringLiteral("document_focus:b.txt")));
    EXPECT_TRUE(raised.contains(QStringLiteral("document_blur:a.txt")));
    EXPECT_FALSE(raised.contains(QStringLiteral("document_open:b.txt")));
}

// Only the active view of a shared source keeps dynamic highlighting.
TEST_F(DocWindowTest, ActiveSplitViewKeepsDynamicHighlighting)
{
    TChildForm *a = Open(QStringLiteral("a.js"), "if (a) { b(); }\n");
    TChildForm *b = CreateSplitView(a, Qt::Horizontal);
    auto brackets = [](TChildForm *w) { return bool(w->Editor->Editor().Options() & eoHighlightBrackets); };
    ASSERT_EQ(DocumentManager().ActiveChild(), b);
    EXPECT_TRUE(brackets(b));
    EXPECT_FALSE(brackets(a));
    a->FormActivate();
    EXPECT_TRUE(brackets(a));
    EXPECT_FALSE(brackets(b));
}

// Opening an open document again only brings it forward while it equals
// its file; a changed file asks to revert, Yes reloads it.
TEST_F(DocWindowTest, OpenAgainBringsForwardOrReverts)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "one\ntwo\n");
    TChildForm *b = Open(QStringLiteral("b.txt"), "b\n");
    ASSERT_EQ(DocumentManager().ActiveChild(), b);
    EXPECT_TRUE(OpenFile(a->FName, false));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(DocumentManager().ActiveChild(), a);
    EXPECT_EQ(DocumentManager().FormCount(), 2);

    Write(QStringLiteral("a.txt"), "ONE\ntwo\n");
    EXPECT_TRUE(OpenFile(a->FName, false));
    EXPECT_TRUE(Asked.isEmpty()) << "a difference in letter case only does not ask";

    Write(QStringLiteral("a.txt"), "one\nthree\n");
    Answers = {dpbYes};
    EXPECT_TRUE(OpenFile(a->FName, false));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("Do you want to revert to the last saved version of a.txt ?"));
    EXPECT_EQ(a->EditSource()->Strings().GetStr(1), QStringLiteral("three"));
    EXPECT_FALSE(a->EditSource()->Modified());

    // Go to a line: 1-based line, 0-based column.
    EXPECT_TRUE(OpenFileAtLine(b->FName, 1, 1));
    EXPECT_EQ(DocumentManager().ActiveChild(), b);
    EXPECT_TRUE(OpenFileAtLine(a->FName, 2, 3));
    EXPECT_EQ(a->Editor->Editor().CurrentPosition(), QPoint(3, 1));
    Answers = {dpbOk};
    EXPECT_FALSE(OpenFile(Dir.filePath(QStringLiteral("missing.txt")), false));
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[1], QStringLiteral("File missing.txt could not be opened."));
    EXPECT_EQ(DocumentManager().FormCount(), 2) << "no window for it";
}

// Above 20,480 characters the tab caption follows edits after a 500 ms
// pause in typing; below, at once.
TEST_F(DocWindowTest, LargeTextDefersCaptionUpdates)
{
    TChildForm *big = Open(QStringLiteral("big.txt"), QByteArray(30000, 'x') + "\n");
    Type(big, QStringLiteral("a"));
    EXPECT_EQ(TabText(big), QStringLiteral("big.txt *")) << "the first edit shows at once";
    ASSERT_TRUE(big->SaveFile(big->FName, 0, false));
    EXPECT_EQ(TabText(big), QStringLiteral("big.txt"));
    Type(big, QStringLiteral("b"));
    EXPECT_EQ(TabText(big), QStringLiteral("big.txt")) << "later edits wait for a pause";
    QTest::qWait(700);
    EXPECT_EQ(TabText(big), QStringLiteral("big.txt *"));

    TChildForm *small = Open(QStringLiteral("small.txt"), "short\n");
    Type(small, QStringLiteral("c"));
    EXPECT_EQ(TabText(small), QStringLiteral("small.txt *"));
    ASSERT_TRUE(small->SaveFile(small->FName, 0, false));
    Type(small, QStringLiteral("d"));
    EXPECT_EQ(TabText(small), QStringLiteral("small.txt *"));
}

// With folding for selections on, a selection of several lines made with
// the mouse becomes an open fold; the next click in the text drops it.
TEST_F(DocWindowTest, SelectionFoldFollowsMouse)
{
    const bool was = CodeCollapse;
    CodeCollapse = true;
    TChildForm *a = Open(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\n");
    EXPECT_TRUE(a->EditSource()->Options() & srAllowHiddenLines);
    TEasyEdit &e = a->Editor->Editor();
    QWidget *vp = a->Editor->viewport();
    const QPoint inText(e.TextLeft() + 5, 5);
    e.SetSelection(QRect(QPoint(0, 0), QPoint(2, 2)), TEasySelType::slStream);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, inText);
    EXPECT_TRUE(a->EditSource()->Strings().GetExpanded(0)) << "the first selected line heads an open fold";
    EXPECT_FALSE(a->EditSource()->Strings().GetVisible(1));
    QTest::mousePress(vp, Qt::LeftButton, {}, inText);
    EXPECT_FALSE(a->EditSource()->Strings().GetExpanded(0)) << "a click in the text drops the open fold";
    EXPECT_TRUE(a->EditSource()->Strings().GetVisible(1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, inText);
    CodeCollapse = was;
}

// The registry: one entry per window; closing the active one leaves no
// active window, closing another keeps it.
TEST_F(DocWindowTest, ManagerRegistry)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "a\n");
    TChildForm *b = Open(QStringLiteral("b.txt"), "b\n");
    TChildForm *c = Open(QStringLiteral("c.txt"), "c\n");
    DocumentManager().AddForm(a);
    EXPECT_EQ(DocumentManager().FormCount(), 3);
    // The registry follows the tab order on request.
    Area->FirstTabZone()->tabBar()->moveTab(0, 2);
    DocumentManager().OrderByTabOrder(Area->FormsByTabOrder());
    EXPECT_EQ(DocumentManager().Children(), (QList<TChildForm *>{b, c, a}));
    c->CloseWindow();
    Flush();
    b->FormActivate();
    EXPECT_EQ(DocumentManager().ActiveChild(), b);
    EXPECT_EQ(FindDocumentByFileName(Dir.filePath(QStringLiteral("A.txt"))), nullptr) << "case-sensitive";
    a->CloseWindow();
    Flush();
    EXPECT_EQ(DocumentManager().ActiveChild(), b);
    b->CloseWindow();
    Flush();
    EXPECT_EQ(DocumentManager().ActiveChild(), nullptr);
    EXPECT_EQ(DocumentManager().FormCount(), 0);
}

} // namespace
