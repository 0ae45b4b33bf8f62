// The preview host of the document window with a fake engine: tabs, the
// refresh after typing and after a save, scroll kept on refresh, the
// engine error text, the generated copy deleted on close.
#include "docwindowfixture.h"
#include "previewhost.h"
#include "caretsync.h"
#include "easyedit.h"
#include "uitexts.h"

#include <QComboBox>
#include <QMenu>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>

namespace {

// One log is shared through shared_ptr by the fixture and every engine the hook creates. Calls
// from engines built inside the window therefore land in the fixture's Log.
struct TEngineLog
{
    QStringList Calls; // "navigate URL keep", "reload"
};

// Records each call as one string ("navigate URL[ keep]", "reload", "script …", "devtools", "hide
// devtools") so tests can compare call sequences. SetZoomStep is ignored.
class TFakeEngine : public IPreviewEngine
{
public:
    // The page widget is parented to Parent, so Qt deletes it with the preview area.
    TFakeEngine(QWidget *Parent, std::shared_ptr<TEngineLog> Log) : FWidget(new QWidget(Parent)), FLog(Log) {}
    QWidget *Widget() override { return FWidget; }
    void Navigate(const QUrl &Url, bool KeepScroll) override
    {
        // Url() later returns the last address navigated to.
        FUrl = Url;
        FLog->Calls << QStringLiteral("navigate ") + Url.toString() + (KeepScroll ? QStringLiteral(" keep") : QString());
    }
    void Reload() override { FLog->Calls << QStringLiteral("reload"); }
    QUrl Url() const override { return FUrl; }
    void RunScript(const QString &Script) override { FLog->Calls << QStringLiteral("script ") + Script; }
    void SetZoomStep(int) override {}
    // The tools widget is made on the first call and reused afterwards; each call is still logged.
    QWidget *ShowDevTools(QWidget *Parent) override
    {
        if (!FTools)
            FTools = new QWidget(Parent);
        FLog->Calls << QStringLiteral("devtools");
        return FTools;
    }
    void HideDevTools() override { FLog->Calls << QStringLiteral("hide devtools"); }

private:
    QWidget *FTools = nullptr;
    QWidget *FWidget;
    std::shared_ptr<TEngineLog> FLog;
    QUrl FUrl;
};

class PreviewHostTest : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        InstallPreviewHost();
        // Every preview area opened during the test gets a fake engine that writes into this
        // fixture's Log.
        CreatePreviewEngineHook = [this](QWidget *Parent) -> std::unique_ptr<IPreviewEngine> {
            return std::make_unique<TFakeEngine>(Parent, Log);
        };
    }
    void TearDown() override
    {
        // The hooks are cleared only after the base teardown, so windows closed there still use
        // the fakes.
        DocWindowTest::TearDown();
        CreatePreviewEngineHook = nullptr;
        CreatePreviewHostHook = nullptr;
        RemovePreviewFileHook = nullptr;
    }
    // Returns the calls and empties the log, so each check sees only calls made since the previous
    // TakeCalls.
    QStringList TakeCalls()
    {
        const QStringList Calls = Log->Calls;
        Log->Calls.clear();
        return Calls;
    }
    std::shared_ptr<TEngineLog> Log = std::make_shared<TEngineLog>();
};

} // namespace

TEST_F(PreviewHostTest, SplitPreviewRefreshesAfterTypingAndKeepsTheScroll)
{
    TChildForm *W = Open(QStringLiteral("page.html"), "<p>one</p>\n");
    ASSERT_TRUE(W);
    TPreviewHost *H = TPreviewHost::Of(W);
    ASSERT_TRUE(H);
    const QString File = Dir.filePath(QStringLiteral("page.html"));

    // Tab 3 shows code and page side by side: a horizontal splitter with both parts visible.
    W->TabSet->setCurrentIndex(3);
    EXPECT_EQ(W->RzSplitter->orientation(), Qt::Horizontal);
    EXPECT_TRUE(W->PreviewPart->isVisible());
    EXPECT_TRUE(W->Editor->isVisible());
    // The saved, unmodified document is its own preview.
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("navigate ") + QUrl::fromLocalFile(File).toString()});

    // Activation asked for a refresh: the page reloads in place once; after
    // that, with nothing changed, the timer leaves it alone.
    H->RefreshTimerTimer();
    // The first tick reloads once. The second finds nothing changed and makes no call.
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("reload")});
    H->RefreshTimerTimer();
    EXPECT_TRUE(TakeCalls().isEmpty());

    W->Editor->setFocus();
    Type(W, QStringLiteral("<h1>Edited</h1>"));
    // After an edit, the tick writes the text to a copy under the folder's "prev…" name containing
    // '~'. It navigates there keeping the scroll, and the document file stays untouched.
    H->RefreshTimerTimer();
    const QString Copy = Dir.filePath(QStringLiteral("prev"));
    ASSERT_TRUE(W->PName.startsWith(Copy)) << W->PName.toStdString();
    EXPECT_TRUE(QFileInfo(W->PName).fileName().contains(QLatin1Char('~')));
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("navigate ") + QUrl::fromLocalFile(W->PName).toString() +
                                       QStringLiteral(" keep")});
    EXPECT_TRUE(Read(W->PName).contains("<h1>Edited</h1>"));
    EXPECT_EQ(Read(File), QByteArray("<p>one</p>\n")) << "the document file is not touched";

    // The next edit rewrites the same copy and reloads in place.
    const QString Name = W->PName;
    Type(W, QStringLiteral("x"));
    H->RefreshTimerTimer();
    EXPECT_EQ(W->PName, Name);
    // Later edits reuse that copy's name and only reload.
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("reload")});

    // The code tab blanks the preview.
    W->TabSet->setCurrentIndex(0);
    EXPECT_FALSE(W->PreviewPart->isVisible());
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("navigate about:blank")});

    // Closing deletes the generated copy.
    W->EditSource()->SetModified(false);
    EXPECT_TRUE(W->CloseWindow());
    // Flush runs the pending events before the check, so a deletion done after CloseWindow has
    // taken place.
    Flush();
    EXPECT_FALSE(QFileInfo::exists(Name));
}

// PHP documents get no timer refresh. A save-triggered refresh reaches a visible preview, and a
// window that is no longer active is skipped by the timer.
TEST_F(PreviewHostTest, TimerSkipsPhpAndInactiveWindowsSaveRefreshesVisiblePreview)
{
    TChildForm *Php = Open(QStringLiteral("a.php"), "<?php echo 1; ?>\n");
    ASSERT_TRUE(Php);
    // Tab 2 stacks code and page, so the splitter is vertical.
    Php->TabSet->setCurrentIndex(2);
    EXPECT_EQ(Php->RzSplitter->orientation(), Qt::Vertical);
    TakeCalls();
    Php->Editor->setFocus();
    Type(Php, QStringLiteral("x"));
    TPreviewHost::Of(Php)->RefreshTimerTimer();
    EXPECT_TRUE(TakeCalls().isEmpty()) << "PHP documents refresh on demand only";

    // After a save the action module refreshes the previews of the file.
    RefreshVisiblePreviews(Php->FName);
    EXPECT_EQ(TakeCalls().size(), 1);

    // Opening another document makes it the active child, so Php becomes inactive.
    TChildForm *Html = Open(QStringLiteral("b.html"), "<p>b</p>\n");
    ASSERT_TRUE(Html);
    ASSERT_EQ(DocumentManager().ActiveChild(), Html);
    Type(Php, QStringLiteral("y"));
    TPreviewHost::Of(Php)->RefreshTimerTimer();
    EXPECT_TRUE(TakeCalls().isEmpty()) << "only the active window refreshes by the timer";
}

TEST_F(PreviewHostTest, WithoutAnEngineThePaneShowsTheErrorText)
{
    // Without the hook no engine is created, and the preview part shows a label named
    // PreviewEngineError with strWebkitError.
    CreatePreviewEngineHook = nullptr;
    TChildForm *W = Open(QStringLiteral("c.html"), "<p>c</p>\n");
    ASSERT_TRUE(W);
    W->TabSet->setCurrentIndex(1);
    EXPECT_FALSE(W->Editor->isVisible());
    auto *Label = W->PreviewPart->findChild<QLabel *>(QStringLiteral("PreviewEngineError"));
    ASSERT_TRUE(Label);
    EXPECT_EQ(Label->text(), strWebkitError);
    EXPECT_TRUE(Label->isVisible());
}

TEST_F(PreviewHostTest, LocationBoxChoosesAnAddress)
{
    TChildForm *W = Open(QStringLiteral("d.html"), "<p>d</p>\n");
    ASSERT_TRUE(W);
    W->TabSet->setCurrentIndex(3);
    TPreviewHost *H = TPreviewHost::Of(W);
    ASSERT_EQ(H->FileLocationBox()->itemText(0), QStringLiteral("Generate preview file"));
    TakeCalls();
    H->FileLocationChosen(-1, QStringLiteral("localhost/site/"));
    EXPECT_EQ(W->PName, QStringLiteral("http://localhost/site/"));
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("navigate http://localhost/site/")});
    H->FileLocationChosen(0, QStringLiteral("Generate preview file"));
    // Item 0 returns to generated previews. This document is unmodified, so the file itself
    // becomes the preview.
    EXPECT_EQ(W->PName, Dir.filePath(QStringLiteral("d.html"))) << "item 0 generates again";
}

// Both directions of synchronisation, in tab 1 and tab 3. Only tab 3 sends the caret's element to
// the page and moves the caret on page messages.
TEST_F(PreviewHostTest, CaretAndPageFollowEachOtherInSplitViews)
{
    TChildForm *W = Open(QStringLiteral("list.html"),
                         "<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<p>a</p>\n<p>b</p>\n<p class=\"c\">c</p>\n");
    ASSERT_TRUE(W);
    TPreviewHost *H = TPreviewHost::Of(W);
    TEasyEdit &E = W->Editor->Editor();
    for (int Tab : {1, 3}) {
        H->SetSynchronize(true);
        W->TabSet->setCurrentIndex(Tab);
        TakeCalls();
        E.SetCurrentPosition(QPoint(6, 2)); // inside the second <li>
        H->SyncPreviewToCaret();
        H->HandlePageMessage(QStringLiteral("QF Sync:3:p"));
        const QStringList Calls = TakeCalls();
        if (Tab == 1) {
            // The Preview tab: nothing is sent or handled.
            EXPECT_EQ(E.CurrentPosition(), QPoint(6, 2));
            for (const QString &C : Calls)
                EXPECT_FALSE(C.contains(QLatin1String("xRayElementByXPath"))) << C.toStdString();
            continue;
        }
        ASSERT_FALSE(Calls.isEmpty());
        EXPECT_TRUE(Calls.first().startsWith(QLatin1String("script if (window.hideAll2)")));
        EXPECT_TRUE(Calls.first().endsWith(QLatin1String("xRayElementByXPath(\"(//li)[2]\", 2);")));
        EXPECT_TRUE(Calls.first().contains(QLatin1String("function syncMarkdownToElement"))) << "xray.js comes first";
        EXPECT_EQ(E.CurrentPosition(), QPoint(13, 6)) << "end of the third <p> start tag";
    }
    // Switched off: nothing either way.
    H->SetSynchronize(false);
    TakeCalls();
    E.SetCurrentPosition(QPoint(0, 0));
    H->HandlePageMessage(QStringLiteral("QF Sync:1:li"));
    EXPECT_EQ(E.CurrentPosition(), QPoint(0, 0));
}

TEST_F(PreviewHostTest, MarkdownClickAfterFrontMatterLandsOnItsLine)
{
    TChildForm *W = Open(QStringLiteral("notes.md"), "---\na: 1\nb: 2\nc: 3\n---\nFirst paragraph.\n\nSecond.\n");
    ASSERT_TRUE(W);
    ASSERT_EQ(W->DocType, 23);
    TPreviewHost *H = TPreviewHost::Of(W);
    H->SetSynchronize(true);
    W->TabSet->setCurrentIndex(2);
    EXPECT_EQ(H->PreviewDocument().MarkdownYAMLFrontMatterLines, 5);
    H->HandlePageMessage(QStringLiteral("MD Sync:1:"));
    EXPECT_EQ(W->Editor->Editor().CurrentPosition(), QPoint(0, 5));
    TakeCalls();
    W->Editor->Editor().SetCurrentPosition(QPoint(0, 7)); // "Second." is page line 3
    const QStringList Calls = TakeCalls();
    ASSERT_FALSE(Calls.isEmpty());
    EXPECT_TRUE(Calls.last().endsWith(QLatin1String("syncMarkdownToElement(3, false);")));

    // The outline's scroll to the caret's block: with a preview tab shown,
    // synchronisation on or off; never in the editor-only tab.
    struct TCase
    {
        int Tab;
        bool Sync;
        bool Runs;
    };
    // Each case gives a tab, the synchronisation flag, and whether a scroll script is expected.
    // Tab 0 is the only one with no script.
    for (const TCase C : {TCase{2, false, true}, TCase{1, true, true}, TCase{3, false, true}, TCase{0, true, false}}) {
        H->SetSynchronize(C.Sync);
        W->TabSet->setCurrentIndex(C.Tab);
        W->Editor->Editor().SetCurrentPosition(QPoint(0, 7));
        TakeCalls();
        H->ScrollMarkdownPreviewToCursor();
        const QStringList Scroll = TakeCalls();
        if (!C.Runs) {
            EXPECT_TRUE(Scroll.isEmpty()) << C.Tab;
            continue;
        }
        ASSERT_EQ(Scroll.size(), 1) << C.Tab;
        EXPECT_EQ(Scroll[0], QStringLiteral("script ") + ScrollMarkdownScript(7, 5)) << C.Tab;
        EXPECT_TRUE(Scroll[0].endsWith(QLatin1String("})(3);}catch(x){}"))) << C.Tab;
    }
}

TEST_F(PreviewHostTest, ToolsRunScriptsFramePreviewSizesAndListBookmarkletsOnce)
{
    TChildForm *W = Open(QStringLiteral("e.html"), "<p>e</p>\n");
    ASSERT_TRUE(W);
    W->TabSet->setCurrentIndex(1);
    TPreviewHost *H = TPreviewHost::Of(W);
    TakeCalls();
    // Each tool runs one script in the page. The two are told apart by markers in their text.
    H->ActXRayExecute();
    H->ActVisualEventExecute();
    const QStringList Calls = TakeCalls();
    ASSERT_EQ(Calls.size(), 2);
    EXPECT_TRUE(Calls[0].contains(QLatin1String("__qfWXRay")));
    EXPECT_TRUE(Calls[1].contains(QLatin1String("data-qf-event")));

    // Bookmarklets appear once, however often the menu opens.
    H->UpdateBookmarkletItems();
    H->UpdateBookmarkletItems();
    int Items = 0;
    for (QAction *A : H->ToolsMenu()->actions())
        Items += A->objectName().startsWith(QLatin1String("miSnippet")) &&
                 A->objectName() != QLatin1String("miSnippetsSeparator");
    EXPECT_EQ(Items, 2);
    H->RunBookmarklet(1);
    EXPECT_TRUE(TakeCalls().value(0).contains(QLatin1String("qf-outline-style")));

    // A fixed size frames the page in the middle of the area, the rulers
    // around it; fit mode fills the area.
    Host->resize(1200, 800);
    Settle();
    H->SetShowRulers(true);
    QWidget *Page = H->Engine()->Widget();
    const QSize Area = H->ScrollBox()->size();
    ASSERT_GT(Area.width(), 400);
    // The size text is read as 320×200. For an area 1000 wide the page sits at max(20, (1000 + 20
    // - 320) / 2) = 350, with a horizontal ruler 20 px above it that starts 20 px further left and
    // is 340 wide.
    H->SetPreviewSize(QStringLiteral("320 x 200 - Small"));
    EXPECT_EQ(Page->size(), QSize(320, 200));
    EXPECT_EQ(Page->x(), std::max(20, (Area.width() + 20 - 320) / 2));
    EXPECT_EQ(H->RulerX()->geometry(), QRect(Page->x() - 20, Page->y() - 20, 340, 20));
    H->SetShowRulers(false);
    // For the same 1000-wide area this gives (1000 - 320) / 2 = 340, because the ruler offsets are
    // gone.
    EXPECT_EQ(Page->x(), (Area.width() - 320) / 2) << "no ruler offsets without rulers";
    // An empty size is fit mode: the page fills the scroll area from its top-left corner.
    H->SetPreviewSize(QString());
    EXPECT_EQ(Page->geometry(), QRect(QPoint(0, 0), Area));
}

// The tools pane sits in the splitter "lmdBrowserDockSite". It is stacked below the page in tab 3
// (vertical) and placed beside it in tab 2 (horizontal).
TEST_F(PreviewHostTest, DeveloperToolsDockBesideOrBelowThePage)
{
    TChildForm *W = Open(QStringLiteral("f.html"), "<p>f</p>\n");
    ASSERT_TRUE(W);
    Host->resize(1200, 800);
    W->TabSet->setCurrentIndex(3);
    Settle();
    TPreviewHost *H = TPreviewHost::Of(W);
    TakeCalls();
    H->SetDevTools(true);
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("devtools")});
    EXPECT_TRUE(H->DevToolsShown());
    auto *Site = W->PreviewPart->findChild<QSplitter *>(QStringLiteral("lmdBrowserDockSite"));
    ASSERT_TRUE(Site);
    EXPECT_EQ(Site->orientation(), Qt::Vertical) << "below the page in the side-by-side tab";
    H->SetDevTools(false);
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("hide devtools")});
    EXPECT_FALSE(H->DevToolsShown());
    W->TabSet->setCurrentIndex(2);
    H->SetDevTools(true);
    EXPECT_EQ(Site->orientation(), Qt::Horizontal);
}

// A CSS document previewed through a chosen page that links to it. The generated copy drops the
// link and inlines the CSS text in a style element before </head>, and the chosen page stays in
// place.
TEST_F(PreviewHostTest, StyleSheetShownInAChosenPageWithoutItsOwnLink)
{
    const QString Page = Write(QStringLiteral("page.html"),
                               "<html><head><link rel=\"stylesheet\" href=\"site.css\"></head><body><h1>x</h1></body></html>");
    TChildForm *W = Open(QStringLiteral("site.css"), "h1 { color: green }\n");
    ASSERT_TRUE(W);
    ASSERT_EQ(W->DocType, 3);
    W->TabSet->setCurrentIndex(3);
    TPreviewHost *H = TPreviewHost::Of(W);
    // Replaces the file dialog, so the action gets Page at once; the hook is cleared right after
    // use.
    OpenPreviewFileDialogHook = [&](QWidget *, const QString &) { return Page; };
    H->ActOpenPreviewFileExecute();
    OpenPreviewFileDialogHook = nullptr;
    EXPECT_EQ(RecentCssPreviewPages.value(0), Page);
    EXPECT_EQ(H->FileLocationBox()->currentText(), Page);
    ASSERT_TRUE(IsGeneratedPreviewName(W->PName)) << W->PName.toStdString();
    const QByteArray Shown = Read(W->PName);
    EXPECT_FALSE(Shown.contains("href=\"site.css\""));
    EXPECT_TRUE(Shown.contains("<style type=\"text/css\"><!--\r\nh1 { color: green }\n\r\n--></style></head>"));
    EXPECT_TRUE(QFileInfo::exists(Page));
    // The recent-pages list is cleared so later tests do not start with this page in it.
    RecentCssPreviewPages.clear();
}
