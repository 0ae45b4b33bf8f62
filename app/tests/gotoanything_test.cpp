// The go-to window in the running program: Go To..., Go To Line..., Goto
// Project... and the caret-position pane open it; files of the current project
// are listed by fuzzy match and opened, line numbers are clamped, projects are
// made current, and without a project the window offers to create one.
#include "programharness.h"

#include "appfolders.h"
#include "childform.h"
#include "childformmanager.h"
#include "codeindexitems.h"
#include "gotoanythingsymbols.h"
#include "gotoanythingwindow.h"
#include "mainform.h"
#include "outlinepanel.h"
#include "projectcommands.h"
#include "projectdialogs.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "projects.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString Lines(int Count)
{
    QString text;
    for (int i = 1; i <= Count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// Polls for up to 3 s until the go-to window exists and is shown. The window is reached through
// the global accessor, because the actions that open it return nothing to the test. On a timeout
// it returns null, which each caller rejects with ASSERT_NE.
TfmGotoAnything *OpenWindow(TProgramHarness &H)
{
    if (!H.WaitFor([] { return GotoAnythingWindow() && GotoAnythingWindow()->isVisible(); }, 3000))
        return nullptr;
    return GotoAnythingWindow();
}

// Types into the query line and lets the pause before the refresh pass.
void Query(TProgramHarness &H, TfmGotoAnything *W, const QString &Text)
{
    // The query replaces whatever the box held. Several queries are typed into the same window one
    // after another.
    W->SearchBox()->clear();
    QTest::keyClicks(W->SearchBox(), Text);
    // This covers only the pause before the first refresh; the loop below covers a refresh that
    // comes late.
    H.Wait(120);
    // On a busy machine the refresh may come later: wait until the rows
    // stay as they are.
    for (int i = 0; i < 30; ++i) {
        const QStringList rows = W->Rows();
        H.Wait(100);
        if (W->Rows() == rows)
            break;
    }
}

void Enter(TProgramHarness &H, TfmGotoAnything *W)
{
    // Return in the search box acts on the selected row. The short wait lets that start; callers
    // then wait for Closed, because opening a file or switching a project can take longer.
    QTest::keyClick(W->SearchBox(), Qt::Key_Return);
    H.Wait(50);
}

bool Closed()
{
    // True only once the accessor returns null. A window that is merely hidden still counts as
    // open.
    return !GotoAnythingWindow();
}

} // namespace

TEST(GotoAnything, FilesLinesAndProjectsThroughTheWindow)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Fixture files: "src/MainForm.js" and "docs/main-notes/form.txt" both fuzzy-match "mainform".
    // The name "a<b>&c.js" checks HTML escaping in the rows. "logo.png" checks that the image is
    // not listed, although the project filter is "*.*".
    const QString mainForm = h.WriteFile(QStringLiteral("site/src/MainForm.js"), Lines(30).toUtf8());
    h.WriteFile(QStringLiteral("site/docs/main-notes/form.txt"), "x\n");
    h.WriteFile(QStringLiteral("site/a<b>&c.js"), "x\n");
    h.WriteFile(QStringLiteral("site/logo.png"), "x");
    const QString root = h.Path(QStringLiteral("site"));
    // Both projects share one root. The name of the second one holds angle brackets, so the
    // project rows must escape them.
    WriteNewProject(QStringLiteral("Site"), EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(),
                    QString(), QString(), false);
    WriteNewProject(QStringLiteral("Web <shop>"), EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(),
                    QString(), QString(), false);
    // The first step expects no current project, so a file query has nothing to list.
    LastCreatedProject.clear();

    // No project yet: a file query shows the panel that offers to create one.
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    // Exactly one window is open here and none after Enter, so each opening makes a single
    // instance.
    EXPECT_EQ(GoToAnythingWindowsOpen(), 1);
    Query(h, w, QStringLiteral("main"));
    EXPECT_TRUE(w->ErrorBox()->isVisible());
    EXPECT_TRUE(w->Rows().isEmpty());
    EXPECT_TRUE(w->ErrorLabel()->text().contains(QStringLiteral(">create a project</a>")));

    // "\" lists every project; Enter makes the selected one current.
    Query(h, w, QStringLiteral("\\"));
    // Rows are HTML, which is why the "<" and ">" of the project name appear as entities. The
    // leading "\" switches the type box to Project.
    EXPECT_EQ(w->Rows(), (QStringList{"Site", "Web &lt;shop&gt;"}));
    EXPECT_EQ(w->TypeBox()->currentText(), QStringLiteral("Project"));
    // Matching ignores case: "sI" still selects "Site" and drops "Web <shop>".
    Query(h, w, QStringLiteral("\\sI"));
    EXPECT_EQ(w->Rows(), QStringList{"Site"});
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    EXPECT_EQ(GoToAnythingWindowsOpen(), 0);
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site"));

    // Goto Project... opens with "\".
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectGoto")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    // Goto Project... pre-fills "\", so the window opens already listing projects.
    EXPECT_EQ(w->SearchBox()->text(), QStringLiteral("\\"));
    // Making another project current elsewhere closes it.
    SwitchProject(h.Window(), QStringLiteral("Web <shop>"));
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    SwitchProject(h.Window(), QStringLiteral("Site"));

    // Files of the project, the name match first, names shown literally.
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    // The file list of the project is gathered in the background. Querying before Loading() turns
    // false would show the "Loading..." row seen in a later test.
    ASSERT_TRUE(h.WaitFor([w] { return !w->Loading(); }, 5000));
    Query(h, w, QStringLiteral("b>&"));
    ASSERT_EQ(w->Rows().size(), 1);
    // The bold wraps only the matched characters, and escaping applies both inside and outside it:
    // "<" becomes &lt; before the match, while ">" and "&" inside the bold become &gt; and &amp;.
    EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral("a&lt;<b>b&gt;&amp;</b>c.js"))) << w->Rows()[0].toStdString();
    Query(h, w, QStringLiteral("logo"));
    EXPECT_TRUE(w->Rows().isEmpty());
    Query(h, w, QStringLiteral("mainform"));
    const QStringList rows = w->Rows();
    // Two rows: MainForm.js and docs/main-notes/form.txt. The file whose own name matches comes
    // first.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("<b>MainForm</b>.js"))) << rows[0].toStdString();
    // A second line holds the relative path, in #999999 grey, with the match bolded there too.
    EXPECT_TRUE(rows[0].contains(QStringLiteral("<font color=\"#999999\">src/<b>MainForm</b>.js</font>")));
    // The title follows the selected row, here the first one.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Goto - MainForm.js"));
    EXPECT_GT(w->height(), w->ResultList()->height());
    // The second lines are drawn grey; the window is as tall as its rows.
    w->resize(500, w->height());
    h.Wait(50);
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/goto-window.png"));
    // Counts pixels of exactly #999999. Anti-aliased text leaves only some pixels at that exact
    // value, so a low threshold of more than 10 is enough to show that grey text was drawn.
    int grey = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            grey += shot.pixel(x, y) == qRgb(0x99, 0x99, 0x99) ? 1 : 0;
    EXPECT_GT(grey, 10);
    // The list shrinks to its two rows, with 5 px of slack, instead of keeping a fixed height.
    EXPECT_LE(w->ResultList()->height(), 2 * w->ResultList()->sizeHintForRow(0) + 5);
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    ASSERT_NE(h.Active(), nullptr);
    EXPECT_EQ(h.Active()->FName, mainForm);

    // "file:line" opens that file at the line.
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(h.WaitFor([w] { return !w->Loading(); }, 5000));
    Query(h, w, QStringLiteral("mainform"));
    QTest::keyClicks(w->SearchBox(), QStringLiteral(":7"));
    h.Wait(120);
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    EXPECT_EQ(h.Caret(), QPoint(0, 6));

    // Ctrl+G: ":" pre-filled, a line of the active document.
    h.Keys(QKeySequence(QStringLiteral("Ctrl+G")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SearchBox()->text(), QStringLiteral(":"));
    QTest::keyClicks(w->SearchBox(), QStringLiteral("12"));
    h.Wait(120);
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    EXPECT_EQ(h.Caret(), QPoint(0, 11));

    // Not a number: the window stays; 0 and below go to line 1, past the end to the last.
    const struct
    {
        const char *Text;
        int Line; // -1: the window stays open
    } lines[] = {{":x", -1}, {":0", 0}, {":-3", 0}, {":99999999999", 30}, {":20", 19}};
    for (const auto &c : lines) {
        // Each case reopens the window, because a successful Enter closes it.
        ASSERT_TRUE(h.Run(QStringLiteral("ActGoTo")));
        w = OpenWindow(h);
        ASSERT_NE(w, nullptr);
        Query(h, w, QString::fromUtf8(c.Text));
        Enter(h, w);
        // A text that is not a number leaves the window open. Escape closes it so the next case
        // starts from a fresh window.
        if (c.Line < 0) {
            EXPECT_NE(GotoAnythingWindow(), nullptr) << c.Text;
            QTest::keyClick(w->SearchBox(), Qt::Key_Escape);
            ASSERT_TRUE(h.WaitFor(Closed, 10000));
            continue;
        }
        ASSERT_TRUE(h.WaitFor(Closed, 2000)) << c.Text;
        EXPECT_EQ(h.Caret(), QPoint(0, c.Line)) << c.Text;
    }

    // A click on the caret-position pane opens it for a line number.
    QLabel *pane = h.Window().StatusPane(QStringLiteral("StatusPanelPosition"));
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane, Qt::LeftButton);
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SearchBox()->text(), QStringLiteral(":"));
    QTest::keyClicks(w->SearchBox(), QStringLiteral("5"));
    h.Wait(120);
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    EXPECT_EQ(h.Caret(), QPoint(0, 4));

    // The editor's own go-to-line request opens it too.
    h.Editor()->Editor().ExecuteDialog(28);
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SearchBox()->text(), QStringLiteral(":"));
    QTest::keyClick(w->SearchBox(), Qt::Key_Escape);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
}

TEST(GotoAnything, TheLinkCreatesAProjectThatBecomesCurrent)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // No project exists, so the query "page" shows the panel with the create link instead of rows.
    h.WriteFile(QStringLiteral("new/page.html"), "<p>\n");
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("page"));
    ASSERT_TRUE(w->ErrorBox()->isVisible());
    const QString root = h.Path(QStringLiteral("new"));
    // The handler must be registered before the link fires, because the project editor that the
    // link opens runs modally. It fills in a name and root and presses OK.
    TProgramHarness::AnswerNextDialog([root](QWidget *Dialog) {
        auto *editor = qobject_cast<TfmProjectEditor *>(Dialog);
        ASSERT_NE(editor, nullptr);
        editor->edName->setText(QStringLiteral("Fresh"));
        editor->edRoot->setText(root);
        editor->btnOK->click();
    });
    // The signal is emitted directly with "create" rather than clicking the label, so the test
    // does not depend on where the link is drawn.
    emit w->ErrorLabel()->linkActivated(QStringLiteral("create"));
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    // The new project becomes current and appears in the project list, and the go-to window
    // closes.
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Fresh"));
    EXPECT_TRUE(h.Window().ListEntries(QStringLiteral("LstProjects")).contains(QStringLiteral("Fresh")));

    // The next opening lists that project's files.
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(h.WaitFor([w] { return !w->Loading(); }, 5000));
    Query(h, w, QStringLiteral("page"));
    // Once a project is current the create panel is hidden and its files are listed.
    EXPECT_FALSE(w->ErrorBox()->isVisible());
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral("<b>page</b>.html")));
}

TEST(GotoAnything, ClosingWhileAHugeFolderIsListedStopsTheListing)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // A project rooted at /usr makes the listing long enough to still be running when the query
    // arrives.
    WriteNewProject(QStringLiteral("Usr"), QStringLiteral("/usr"), QStringLiteral("*.*"), QString(), QString(),
                    QString(), QString(), false);
    SetCurrentProject(QStringLiteral("Usr"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("qtcore"));
    EXPECT_TRUE(w->Loading());
    // While loading, the rows are a single grey "Loading..." entry.
    EXPECT_EQ(w->Rows(), QStringList{"<font color=\"#999999\">Loading...</font>"});
    // A QPointer turns null when the object is deleted. This tells actual destruction apart from
    // the accessor being cleared.
    QPointer<TfmGotoAnything> gone = w;
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w->SearchBox(), Qt::Key_Escape);
    ASSERT_TRUE(h.WaitFor(Closed, 5000));
    // The window is destroyed, its listing thread stopped and joined.
    ASSERT_TRUE(h.WaitFor([&gone] { return gone.isNull(); }, 5000));
    // Both waits together end within 5 s, so closing does not wait for the whole folder to be
    // listed.
    EXPECT_LT(t.elapsed(), 5000);
}

TEST(GotoAnything, WordsLandOnTheExactCharacterInLfCrLfAndWideCaseFiles)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray body = "let a = 1;\nlet b = 2;\nsum = a + total;\n";
    const QString lf = h.WriteFile(QStringLiteral("w/lf.js"), body);
    const QString crlf = h.WriteFile(QStringLiteral("w/crlf.js"), QByteArray(body).replace("\n", "\r\n"));
    // U+0130 lowercases to more than one code unit under full case mapping. The line "x = İİ +
    // total;" still expects column 9, counting each İ as one character.
    const QString wide = h.WriteFile(QStringLiteral("w/wide.js"),
                                     QStringLiteral("// \u0130\u0130\u0130\u0130\nx = \u0130\u0130 + total;\n").toUtf8());
    WriteNewProject(QStringLiteral("W"), EncodePortablePath(h.Path(QStringLiteral("w"))), QStringLiteral("*.*"), QString(),
                    QString(), QString(), QString(), false);
    SetCurrentProject(QStringLiteral("W"));
    const struct
    {
        QString File, Name;
        QPoint Caret;
    } cases[] = {{lf, "lf.js", {10, 2}}, {crlf, "crlf.js", {10, 2}}, {wide, "wide.js", {9, 1}}};
    for (const auto &c : cases) {
        ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
        TfmGotoAnything *w = OpenWindow(h);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(h.WaitFor([w] { return !w->Loading(); }, 5000));
        Query(h, w, c.Name);
        ASSERT_EQ(w->Selected(), c.File);
        // An upper-case "#TOTAL" still finds "total", and the type box switches to Word. The
        // search runs in the selected file only, which is why exactly one row is expected.
        QTest::keyClicks(w->SearchBox(), QStringLiteral("#TOTAL"));
        h.Wait(120);
        EXPECT_EQ(w->TypeBox()->currentText(), QStringLiteral("Word"));
        ASSERT_EQ(w->Rows().size(), 1) << c.Name.toStdString();
        // The row shows the hit's line in grey, with the word in bold.
        EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral("<b>total</b>;</font>"))) << w->Rows()[0].toStdString();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Goto - ") + c.Name);
        Enter(h, w);
        ASSERT_TRUE(h.WaitFor(Closed, 10000));
        ASSERT_NE(h.Active(), nullptr);
        EXPECT_EQ(h.Active()->FName, c.File);
        EXPECT_EQ(h.Caret(), c.Caret) << c.Name.toStdString();
    }

    // Without a selected file the active document is searched; hits stay in text order.
    h.Run(QStringLiteral("ActFileNew"));
    // The hits are at (0,0), (4,1) and (10,1). Two Down keys select the third, which lands on
    // (10,1) only if the hits stay in text order.
    h.Type(QStringLiteral("total\nsub total total"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("#total"));
    ASSERT_EQ(w->Rows().size(), 3);
    QTest::keyClick(w->SearchBox(), Qt::Key_Down);
    QTest::keyClick(w->SearchBox(), Qt::Key_Down);
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    EXPECT_EQ(h.Caret(), QPoint(10, 1));
    // "#" alone lists nothing.
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("#"));
    EXPECT_TRUE(w->Rows().isEmpty());
}

TEST(GotoAnything, SymbolsOfAFileOfTheProjectAndOfTheActiveDocument)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString foo = h.WriteFile(QStringLiteral("s/src/Foo.php"),
                                    "<?php\nclass Foo {\n  function bar() {}\n  static function make() {}\n}\n");
    const QString root = h.Path(QStringLiteral("s"));
    WriteNewProject(QStringLiteral("S"), EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(), QString(),
                    QString(), false);
    SetCurrentProject(QStringLiteral("S"));

    // A file picked first, then "@": that file's symbols; Enter lands on the definition.
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(h.WaitFor([w] { return !w->Loading(); }, 5000));
    Query(h, w, QStringLiteral("foo.php"));
    ASSERT_EQ(w->Selected(), foo);
    // "@" after a selected file lists that file's symbols. In the row the method separator "->"
    // appears escaped, while the title shows it unescaped.
    QTest::keyClicks(w->SearchBox(), QStringLiteral("@bar"));
    h.Wait(120);
    EXPECT_EQ(w->TypeBox()->currentText(), QStringLiteral("Symbol"));
    ASSERT_FALSE(w->Rows().isEmpty());
    EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral("Foo-&gt;<b>bar</b>"))) << w->Rows()[0].toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Goto - Foo.php - Foo->bar"));
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    ASSERT_NE(h.Active(), nullptr);
    EXPECT_EQ(h.Active()->FName, foo);
    EXPECT_EQ(h.Caret(), QPoint(2, 2));

    // "@" alone lists nothing; the active document's symbols without a file.
    const QString js = h.WriteFile(QStringLiteral("other/a.js"), "function first() {}\r\n  function totalSum() {}\r\n");
    // Opening a.js makes it the active document. The new window has no file selected, so "@"
    // queries read its symbols.
    ASSERT_NE(h.Open(js), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("@"));
    EXPECT_TRUE(w->Rows().isEmpty());
    Query(h, w, QStringLiteral("@total"));
    ASSERT_FALSE(w->Rows().isEmpty());
    EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral("<b>total</b>Sum"))) << w->Rows()[0].toStdString();
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    EXPECT_EQ(h.Active()->FName, js);
    // In "  function totalSum() {}" the name starts at column 11 (two blanks, eight letters of
    // "function", one blank). The CRLF endings do not move that column.
    EXPECT_EQ(h.Caret(), QPoint(11, 1));
}

TEST(GotoAnything, ProjectSymbolsFromTheIndexLandOnTheDefinition)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString foo = h.WriteFile(QStringLiteral("ix/lib/Foo.php"),
                                    "<?php\r\n// \u0130\r\nclass Foo {\r\n    public function bar() {}\r\n}\r\n");
    const QString root = h.Path(QStringLiteral("ix"));
    const QString css = h.WriteFile(QStringLiteral("ix/site.css"), ".card-title {}\n");
    (void)css;
    WriteNewProject(QStringLiteral("Ix"), EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(), QString(),
                    QString(), false);
    SwitchProject(h.Window(), QStringLiteral("Ix"));
    ASSERT_NE(CodeIndexItems, nullptr);
    // Builds the code index for the project. The wait of up to 60 s ends when any indexed symbol
    // exists.
    CodeIndexItems->ScanProjectFiles(QStringLiteral("Ix"), QStringLiteral("*.*"), root, QString(), {}, root, false);
    ASSERT_TRUE(h.WaitFor([] { return !IndexedProjectSymbols(QString()).isEmpty(); }, 60000));
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("@bar"));
    ASSERT_FALSE(w->Rows().isEmpty());
    EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral("Foo-&gt;<b>bar</b>"))) << w->Rows()[0].toStdString();
    // Indexed rows carry the file's path relative to the project root.
    EXPECT_TRUE(w->Rows()[0].contains(QStringLiteral(">lib/Foo.php</font>"))) << w->Rows()[0].toStdString();
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    ASSERT_NE(h.Active(), nullptr);
    EXPECT_EQ(h.Active()->FName, foo);
    EXPECT_EQ(h.Caret(), QPoint(11, 3));
}

namespace {

TOutlinePanel *OutlinePanel(TProgramHarness &H, bool Visible)
{
    // Returns null if the action is missing, the panel is not found, or it does not reach the
    // wanted visibility.
    QAction *a = H.Action(QStringLiteral("ActCodeExplorer"));
    if (!a)
        return nullptr;
    // The toggle fires only when the state differs, so asking twice for the same visibility never
    // flips the panel back.
    if (a->isChecked() != Visible)
        a->trigger();
    TOutlinePanel *panel = H.Window().findChild<TOutlinePanel *>();
    if (!panel || !H.WaitFor([panel, Visible] { return panel->isVisible() == Visible; }))
        return nullptr;
    return panel;
}

} // namespace

TEST(GotoAnything, CssSymbolsOfAPageStyleBlocksFillTheOutlineFilter)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = h.WriteFile(QStringLiteral("page/index.html"),
                                     "<html><head>\n<style>\n  .hero { color: red; }\n  #top { --gap: 1px; }\n</style>\n"
                                     "</head><body class=\"hero\"></body></html>\n");
    ASSERT_NE(h.Open(page), nullptr);
    // Going to a CSS symbol puts its name into the outline's filter box only
    // while the outline is visible.
    const struct
    {
        QString Query, Row;
        QPoint Caret;
        bool OutlineVisible;
        // Filter is the text the outline's filter box should hold after the jump. It stays empty
        // when the outline is hidden.
        QString Filter;
    } cases[] = {{"@hero", ".<b>hero</b>", {2, 2}, true, ".hero"},
                 {"@top", "#<b>top</b>", {2, 3}, true, "#top"},
                 {"@--gap", "<b>--gap</b>", {9, 3}, true, "--gap"},
                 {"@hero", ".<b>hero</b>", {2, 2}, false, ""}};
    for (const auto &c : cases) {
        TOutlinePanel *outline = OutlinePanel(h, c.OutlineVisible);
        ASSERT_NE(outline, nullptr) << c.Query.toStdString();
        // The filter box is cleared and the caret reset to (0,0) so that both the filter text and
        // the caret move come from this jump alone.
        outline->FilterBox()->clear();
        h.SetCaret(0, 0);
        ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
        TfmGotoAnything *w = OpenWindow(h);
        ASSERT_NE(w, nullptr);
        Query(h, w, c.Query);
        ASSERT_EQ(w->Rows().size(), 1) << c.Query.toStdString();
        EXPECT_TRUE(w->Rows()[0].contains(c.Row)) << w->Rows()[0].toStdString();
        Enter(h, w);
        ASSERT_TRUE(h.WaitFor(Closed, 10000));
        ASSERT_NE(h.Active(), nullptr);
        EXPECT_EQ(h.Active()->FName, page);
        EXPECT_EQ(h.Caret(), c.Caret) << c.Query.toStdString();
        EXPECT_EQ(outline->FilterBox()->text(), c.Filter) << c.Query.toStdString();
    }
}

TEST(GotoAnything, TheActiveDocumentsSymbolsAreNotListedTwice)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString foo = h.WriteFile(QStringLiteral("dup/lib/Foo.php"),
                                    "<?php\nclass Foo {\n    public function bar() {}\n}\n");
    h.WriteFile(QStringLiteral("dup/lib/Other.php"), "<?php\nclass Other {\n    public function bar() {}\n}\n");
    const QString root = h.Path(QStringLiteral("dup"));
    WriteNewProject(QStringLiteral("Dup"), EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(),
                    QString(), QString(), false);
    SwitchProject(h.Window(), QStringLiteral("Dup"));
    ASSERT_NE(CodeIndexItems, nullptr);
    CodeIndexItems->ScanProjectFiles(QStringLiteral("Dup"), QStringLiteral("*.*"), root, QString(), {}, root, false);
    // The index holds both files' methods.
    ASSERT_TRUE(h.WaitFor([] { return IndexedProjectSymbols(QString()).size() >= 4; }, 60000));
    ASSERT_NE(h.Open(foo), nullptr);
    // Unsaved edits count: the open document is parsed, not the indexed copy.
    h.SetCaret(0, 4);
    h.Type(QStringLiteral("function barFresh() {}\n"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    TfmGotoAnything *w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("@bar"));
    // Three rows, not four: the indexed copy of Foo->bar is left out because the active document
    // supplies it. The order of the two own rows is not fixed, which is why they are checked
    // joined.
    ASSERT_EQ(w->Rows().size(), 3) << w->Rows().join(u'\n').toStdString();
    // The active document's own definitions first, each once; the other file's after them.
    const QString own = w->Rows()[0] + w->Rows()[1];
    EXPECT_TRUE(own.contains(QStringLiteral("Foo-&gt;<b>bar</b>"))) << own.toStdString();
    EXPECT_TRUE(own.contains(QStringLiteral("<b>bar</b>Fresh"))) << own.toStdString();
    EXPECT_TRUE(w->Rows()[2].contains(QStringLiteral("Other-&gt;<b>bar</b>"))) << w->Rows()[2].toStdString();
    // "@foo" gives only the class Foo, listed once.
    Query(h, w, QStringLiteral("@foo"));
    EXPECT_EQ(w->Rows().size(), 1) << w->Rows().join(u'\n').toStdString();
    QTest::keyClick(w->SearchBox(), Qt::Key_Escape);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));

    // Going to the other file's method leaves a navigate-back mark at the
    // caret of the document that was active.
    TChildForm *from = h.Active();
    ASSERT_NE(from, nullptr);
    h.SetCaret(3, 1);
    TEasyNavigateBackLinesList &marks = from->Editor->Editor().Lines()->NavigateBackLines();
    ASSERT_LT(marks.FindByLine(1), 0);
    ASSERT_TRUE(h.Run(QStringLiteral("ActGotoAnything")));
    w = OpenWindow(h);
    ASSERT_NE(w, nullptr);
    Query(h, w, QStringLiteral("@bar"));
    ASSERT_EQ(w->Rows().size(), 3);
    // Two Down keys select the third row, the other file's method.
    QTest::keyClick(w->SearchBox(), Qt::Key_Down);
    QTest::keyClick(w->SearchBox(), Qt::Key_Down);
    Enter(h, w);
    ASSERT_TRUE(h.WaitFor(Closed, 10000));
    ASSERT_NE(h.Active(), nullptr);
    EXPECT_EQ(h.Active()->FName, root + QStringLiteral("/lib/Other.php"));
    EXPECT_EQ(h.Caret(), QPoint(11, 2));
    // The mark list belongs to Foo's editor, which stays open after the jump.
    EXPECT_GE(marks.FindByLine(1), 0);
}
