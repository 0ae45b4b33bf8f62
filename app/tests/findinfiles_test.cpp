// Find and replace in files, the Messages panel and the project to-do list
// in the running program.
#include "programharness.h"

#include "findbar.h"
#include "findinfileswindow.h"
#include "findwindow.h"
#include "outputpanel.h"
#include "projectcommands.h"
#include "projects.h"

#include "childform.h"
#include "constants.h"
#include "childformmanager.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "qf_documents.h"
#include "services.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QAbstractButton>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QScrollBar>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Reads the whole file into memory; a file that cannot be opened yields an empty array, so a
// missing file compares equal to empty content rather than failing the read.
QByteArray FifBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a small site tree on disk that the search tests count against: site/a.php holds two
// matches, site/css/b.css holds one and site/c.txt holds none, giving "3 files searched, 3 matches
// found in 2 files".
struct TFifFixture
{
    // Held by reference, so the fixture must not outlive the harness it was built from.
    TProgramHarness &H;
    QString Site;

    explicit TFifFixture(TProgramHarness &Harness) : H(Harness)
    {
        H.WriteFile(QStringLiteral("site/a.php"), "<?php\n// first word\n$word = 1;\n");
        H.WriteFile(QStringLiteral("site/css/b.css"), "/* word */\nbody { }\n");
        H.WriteFile(QStringLiteral("site/c.txt"), "nothing here\n");
        // Absolute path of the tree, used as the search folder and as the prefix of the file names
        // the panel reports.
        Site = H.Path(QStringLiteral("site"));
    }

    // Opens the window in find or replace mode and runs Button.
    TfmFindInFiles *Run(const QString &Command, const QString &Find, const char *Button, const QString &Replace = {},
                        bool RegExpr = false)
    {
        // The command opens the window; the singleton is fetched afterwards, and a null one ends
        // the call early with a failed expectation.
        EXPECT_TRUE(H.Run(Command));
        TfmFindInFiles *w = TfmFindInFiles::Instance();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        // The window, or the docked bar when docked search is on.
        EXPECT_TRUE(H.WaitFor([&] { return w->isVisible() || (w->Bar && w->Bar->isVisible()); }, 2000));
        // Every search option a test depends on is set here, so a run does not inherit the
        // window's last state: folder scope, the "*.*" filter and the tree-style results.
        w->rbFolder->setChecked(true);
        w->edFind->setText(Find);
        w->edReplace->setText(Replace);
        w->edDirectory->setEditText(Site);
        w->edFilter->setEditText(QStringLiteral("*.*"));
        w->cbAdvResults->setChecked(true);
        w->cbRegExpr->setChecked(RegExpr);
        // Match case follows RegExpr, so plain searches ignore case and regular-expression
        // searches match it.
        w->cbMatchCase->setChecked(RegExpr);
        // The button is looked up by object name among the window's children; a wrong name gives
        // null and a failed expectation instead of a crash.
        QPushButton *b = w->findChild<QPushButton *>(QString::fromLatin1(Button));
        EXPECT_NE(b, nullptr);
        EXPECT_TRUE(b && b->isEnabled());
        if (b)
            b->click();
        // Up to ten seconds for the run to finish; the window is returned even when the wait timed
        // out, and the test's own checks then fail.
        EXPECT_TRUE(H.WaitFor([&] { return !w->Running(); }, 10000));
        return w;
    }

    // Null until some search or command has created the Messages panel.
    TpnOutput *Panel() const { return TpnOutput::Instance(); }

    // The replace prompts of a walk answered by typing Keys, one each; true
    // once every key was typed and no prompt is left open.
    QStringList Answers;
    // Only the next dialog is armed here; each answer arms the one after it, so this must be
    // called before the action that opens the first prompt.
    void AnswerWalk(const QStringList &Keys)
    {
        Answers = Keys;
        TProgramHarness::AnswerNextDialog([this](QWidget *Dialog) { AnswerOne(Dialog); });
    }
    // If the queue is already empty, nothing is typed and the prompt stays open, which
    // WalkAnswered then reports as a failure.
    void AnswerOne(QWidget *Dialog)
    {
        if (Answers.isEmpty())
            return;
        const QString key = Answers.takeFirst();
        // The next handler is armed before the key is typed, so a prompt opened in response to
        // this answer already finds a handler waiting for it.
        if (!Answers.isEmpty())
            TProgramHarness::AnswerNextDialog([this](QWidget *Next) { AnswerOne(Next); });
        QTest::keyClicks(Dialog, key);
    }
    bool WalkAnswered()
    {
        // Requires both conditions: every queued key used up and no modal dialog still showing,
        // polled for up to five seconds.
        return H.WaitFor([&] { return Answers.isEmpty() && !QApplication::activeModalWidget(); }, 5000);
    }

    // Mimics a user double-click without mouse events: the row is scrolled into view and made
    // current first, so the panel's handler sees the same view state a real click would leave.
    void DoubleClick(const QModelIndex &Index)
    {
        QTreeView *v = Panel()->vstOutput;
        v->scrollTo(Index);
        v->setCurrentIndex(Index);
        // The view's double-click signal, as a double-click on the row gives it.
        emit v->doubleClicked(Index);
        // Lets queued work started by the handler run before the caller checks the editor.
        QCoreApplication::processEvents();
    }
};

} // namespace

// c.txt has no match, so only two file nodes are expected at the top of the tree.
TEST(FindInFiles, SearchFillsTheMessagesPanelAndADoubleClickSelectsTheMatch)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFifFixture f(h);
    f.Run(QStringLiteral("ActFindInFiles"), QStringLiteral("word"), "btnFind");
    TpnOutput *p = f.Panel();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(h.Window().DockByName(QStringLiteral("dockPanelOutput"))->isVisible());
    ASSERT_EQ(p->Model->TopCount(), 2);
    EXPECT_EQ(p->StatusText(), QStringLiteral("3 files searched, 3 matches found in 2 files"));
    // The files in list order, with their matches below.
    const QModelIndex php = p->Model->index(0, 0);
    EXPECT_TRUE(p->Model->Node(php)->Name.endsWith(QStringLiteral("site/a.php")));
    ASSERT_EQ(p->Model->rowCount(php), 2);
    // The second child of a.php is the line-3 match; column 0 shows "[line:column]" and column 1
    // shows the whole line text.
    const QModelIndex second = p->Model->index(1, 0, php);
    EXPECT_EQ(p->Model->data(second, Qt::DisplayRole).toString(), QStringLiteral("[3:2]"));
    EXPECT_EQ(p->Model->data(p->Model->index(1, 1, php), Qt::DisplayRole).toString(), QStringLiteral("$word = 1;"));
    p->vstOutput->expandAll();
    f.DoubleClick(second);
    // The double-click opens or activates a.php, which can take several event passes, hence the
    // wait.
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName.endsWith(QStringLiteral("a.php")); }, 3000));
    TEasyEdit &e = h.Editor()->Editor();
    EXPECT_EQ(e.SelText(), QStringLiteral("word"));
    // The caret is 0-based and ends after the selection: for [3:2] the line index is 2, "word"
    // starts at index 1 and is 4 long, so x is 5.
    EXPECT_EQ(h.Caret(), QPoint(5, 2));
    // The copy text of the whole tree.
    EXPECT_EQ(p->Model->CopyAllText().toStdString(),
              QStringLiteral("%1/a.php           2 matches\r\n[2:10]\t// first word\r\n[3:2]\t$word = 1;\r\n"
                             "%1/css/b.css           1 matches\r\n[1:4]\t/* word */")
                  .arg(f.Site)
                  .toStdString());
}

TEST(FindInFiles, ReplaceResultsWalkTheMatchesWithThePrompt)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFifFixture f(h);
    h.WriteFile(QStringLiteral("site/a.php"), "one word\nword two word\n");
    h.WriteFile(QStringLiteral("site/css/b.css"), "none\n");
    f.Run(QStringLiteral("ActReplaceInFiles"), QStringLiteral("word"), "btnReplace", QStringLiteral("WORDS"));
    TpnOutput *p = f.Panel();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Model->TopCount(), 1);
    const QModelIndex file = p->Model->index(0, 0);
    ASSERT_EQ(p->Model->rowCount(file), 3);
    // Y, N, Y typed into the prompt, one after the other.
    f.AnswerWalk({QStringLiteral("y"), QStringLiteral("n"), QStringLiteral("y")});
    p->vstOutput->expandAll();
    // Double-clicking the first match starts the prompted walk through all of the file's matches.
    f.DoubleClick(p->Model->index(0, 0, file));
    ASSERT_TRUE(f.WalkAnswered());
    EXPECT_EQ(h.Text().trimmed().toStdString(), "one WORDS\nword two WORDS");
    // The file on disk is the editor's business now.
    EXPECT_EQ(FifBytes(f.Site + QStringLiteral("/a.php")), QByteArray("one word\nword two word\n"));
}

// A regular expression whose match depends on the text around it (look-behind,
// look-ahead): each replacement is expanded from the match at its place in
// the whole text, not from the selected text alone, where it would not match.
TEST(FindInFiles, RegexReplaceResultsExpandEachMatchInItsPlace)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFifFixture f(h);
    h.WriteFile(QStringLiteral("site/a.php"), "<?php\n$one = 1; $two = $one;\n$three = 3;\n");
    h.WriteFile(QStringLiteral("site/css/b.css"), "none\n");
    // The final true turns on the regular-expression option, and with it match case, in the
    // fixture's Run.
    f.Run(QStringLiteral("ActReplaceInFiles"), QStringLiteral("(?<=\\$)(\\w+)(?= =)"), "btnReplace",
          QStringLiteral("v_\\1"), true);
    TpnOutput *p = f.Panel();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Model->TopCount(), 1);
    const QModelIndex file = p->Model->index(0, 0);
    ASSERT_EQ(p->Model->rowCount(file), 3);
    // The second match sits on the line of the first: its offset moves by
    // the first replacement's growth.
    f.AnswerWalk({QStringLiteral("y"), QStringLiteral("y"), QStringLiteral("y")});
    p->vstOutput->expandAll();
    f.DoubleClick(p->Model->index(0, 0, file));
    ASSERT_TRUE(f.WalkAnswered());
    EXPECT_EQ(h.Text().trimmed().toStdString(), "<?php\n$v_one = 1; $v_two = $one;\n$v_three = 3;");
}

TEST(FindInFiles, ReplaceAllRewritesOnlyWhatItCanWriteBackAndNamesTheRest)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFifFixture f(h);
    // The NUL byte at offset 4 makes this file count as binary, so Replace All must leave it
    // untouched and report it.
    h.WriteFile(QStringLiteral("site/data.dat"), QByteArray("word\0word", 9));
    // Confirms the Replace All warning with Yes; the prompt's text is also recorded for the check
    // at the end.
    h.AnswerPrompts(QMessageBox::Yes);
    f.Run(QStringLiteral("ActReplaceInFiles"), QStringLiteral("word"), "btnReplaceAll", QStringLiteral("WORD"));
    // Unlike the prompted walk, Replace All writes the changed text files straight back to disk.
    EXPECT_EQ(FifBytes(f.Site + QStringLiteral("/a.php")), QByteArray("<?php\n// first WORD\n$WORD = 1;\n"));
    EXPECT_EQ(FifBytes(f.Site + QStringLiteral("/css/b.css")), QByteArray("/* WORD */\nbody { }\n"));
    EXPECT_EQ(FifBytes(f.Site + QStringLiteral("/data.dat")), QByteArray("word\0word", 9));
    TpnOutput *p = f.Panel();
    ASSERT_NE(p, nullptr);
    // The plain list holds a single line, the skipped binary file, named by its full path.
    ASSERT_EQ(p->lvOutput->topLevelItemCount(), 1);
    EXPECT_EQ(p->lvOutput->topLevelItem(0)->text(0), f.Site + QStringLiteral("/data.dat: binary file"));
    EXPECT_TRUE(h.PromptTexts().contains(QStringLiteral(
        "This operation may potentially change many files on your disk.\r\n\r\nAre you sure you want to perform "
        "Replace All operation?")));
}

TEST(FindInFiles, CancelKeepsThePartialResultsAndQuittingDuringARunEndsCleanly)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Three hundred files of about 200 KB each, every one ending in a match, so the run lasts long
    // enough to be cancelled part-way. Names are zero-padded to three digits, f000 to f299.
    for (int i = 0; i < 300; ++i)
        h.WriteFile(QStringLiteral("big/f%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                    QByteArray(200000, 'a') + " word\n");
    // Run without the fixture, so apart from the find text and folder, the options are whatever
    // the window currently holds.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindInFiles")));
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    ASSERT_NE(w, nullptr);
    w->edFind->setText(QStringLiteral("word"));
    w->edDirectory->setEditText(h.Path(QStringLiteral("big")));
    w->btnFind->click();
    // Checked right after the click: the search runs on and returns control before it has
    // finished.
    ASSERT_TRUE(w->Running());
    ASSERT_TRUE(h.WaitFor([&] { return TpnOutput::Instance() && TpnOutput::Instance()->Model->TopCount() > 0; }, 10000));
    // While a run is going, the Close button acts as Cancel.
    w->btnClose->click(); // "Cancel" while running
    ASSERT_TRUE(h.WaitFor([&] { return !w->Running(); }, 5000));
    const int kept = TpnOutput::Instance()->Model->TopCount();
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 300);
    // Every file holds one match, so the number of files searched at cancel time equals the number
    // of file nodes kept.
    EXPECT_EQ(TpnOutput::Instance()->SearchStatus.TotalFiles, kept);
    // Once the run has stopped, the button's caption goes back to "Close".
    EXPECT_EQ(w->btnClose->text(), QStringLiteral("Close"));
    // A second run is stopped by closing the program.
    w->btnFind->click();
    ASSERT_TRUE(w->Running());
    // Closing the program while the second run is still going must still succeed.
    EXPECT_TRUE(h.Close());
}

TEST(FindInFiles, ProjectToDoListsTheMarkersByGroup)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("proj/a.js"), "// TODO: first\r\n// FIXME: broken\r\n// todo: lower\r\n");
    h.WriteFile(QStringLiteral("proj/b.js"), "x(); // CHANGED: api\n// TODO: last line");
    h.WriteFile(QStringLiteral("proj/skip/c.js"), "// TODO: excluded\n");
    WriteNewProject(QStringLiteral("Todo"), h.Path(QStringLiteral("proj")), QStringLiteral("*.js"),
                    QStringLiteral("skip/*.*"), QString(), QString(), QString(), false);
    SwitchProject(h.Window(), QStringLiteral("Todo"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectToDo")));
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    // The command starts the to-do search itself; the wait covers both the window's creation and
    // the end of the run.
    ASSERT_TRUE(h.WaitFor([&] { return w && !w->Running(); }, 5000));
    TpnOutput *p = TpnOutput::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Model->CopyAllText(),
              QStringLiteral("FIXME\r\na.js (2)\t broken\r\nTODO\r\na.js (1)\t first\r\nb.js (2)\t last line\r\n"
                             "CHANGED\r\nb.js (1)\t api"));
    EXPECT_EQ(p->StatusText(), QStringLiteral("2 files searched, 4 matches found in 2 files (1 files excluded by filters)"));
    // A double-click opens the file on the item's line.
    const QModelIndex todo = p->Model->index(1, 0);
    p->vstOutput->expandAll();
    p->DblClickTodo(p->Model->index(1, 0, todo));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName.endsWith(QStringLiteral("b.js")); }, 3000));
    EXPECT_EQ(h.Caret().y(), 1);
}

TEST(FindInFiles, FindAllInTheDocumentListsItsMatchesInThePanel)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Three matches: [1:4], plus [2:4] and [2:9] on the second line.
    const QString file = h.WriteFile(QStringLiteral("page.html"), "<p>word</p>\n<b>word word</b>\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFind")));
    TfmFind *f = TfmFind::Instance();
    ASSERT_NE(f, nullptr);
    f->SetFindText(QStringLiteral("word"));
    f->btnFindAll->click();
    // No wait loop: Find All is expected to fill the panel within one event pass.
    QCoreApplication::processEvents();
    TpnOutput *p = TpnOutput::Instance();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Model->TopCount(), 1);
    EXPECT_EQ(p->Model->rowCount(p->Model->index(0, 0)), 3);
    // Results from a single document turn off the panel's open-all behaviour.
    EXPECT_FALSE(p->gAllowOpenAll);
    EXPECT_EQ(p->Model->CopyAllText().toStdString(),
              QStringLiteral("%1           3 matches\r\n[1:4]\t<p>word</p>\r\n[2:4]\t<b>word word</b>\r\n"
                             "[2:9]\t<b>word word</b>")
                  .arg(file)
                  .toStdString());
}

TEST(FindInFiles, LintResultsGoToThePlainListAndADoubleClickGoesToTheLine)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("app.js"), "var a = 1\nvar b = 2;\nfunction f() {\n  return a ==\n}\n");
    ASSERT_NE(h.Open(file), nullptr);
    // The checker's options dialog first, closed with OK.
    TProgramHarness::AnswerNextDialog([](QWidget *D) { D->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click(); });
    ASSERT_TRUE(h.Run(QStringLiteral("ActJavaScriptLint")));
    // Up to twenty seconds for the checker's first message to appear.
    ASSERT_TRUE(h.WaitFor([&] { return TpnOutput::Instance() && TpnOutput::Instance()->lvOutput->topLevelItemCount() > 0; },
                          20000));
    QTreeWidget *list = TpnOutput::Instance()->lvOutput;
    EXPECT_TRUE(h.Window().DockByName(QStringLiteral("dockPanelOutput"))->isVisible());
    QTreeWidgetItem *first = list->topLevelItem(0);
    EXPECT_TRUE(first->text(0).contains(QStringLiteral("line 1, column"))) << first->text(0).toStdString();
    list->setCurrentItem(first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(first).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(h.Caret().y(), 0);
    QTreeWidgetItem *later = list->topLevelItem(list->topLevelItemCount() - 1);
    const int line = later->text(0).section(QStringLiteral("line "), 1).section(u',', 0, 0).toInt();
    ASSERT_GT(line, 1);
    TpnOutput::Instance()->DblClickList(later);
    EXPECT_EQ(h.Caret().y(), line - 1);
}

TEST(FindInFiles, ResultRowsAreDrawnInTheirColoursWithTheMatchBold)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFifFixture f(h);
    // A fixed window size keeps the result rows wide enough for the pixel checks below.
    h.Window().resize(1200, 800);
    f.Run(QStringLiteral("ActFindInFiles"), QStringLiteral("word"), "btnFind");
    TpnOutput *p = f.Panel();
    ASSERT_NE(p, nullptr);
    if (TfmFindInFiles *w = TfmFindInFiles::Instance()) {
        w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/find-in-files-dialog.png"));
        // Hidden after the screenshot is saved, so the window is out of the way before the results
        // are grabbed.
        w->hide();
    }
    p->vstOutput->expandAll();
    // With no selection and no current row, the rows are drawn in their own colours rather than in
    // highlight colours.
    p->vstOutput->clearSelection();
    p->vstOutput->setCurrentIndex(QModelIndex());
    // Time for the expanded tree to repaint before it is grabbed.
    h.Wait(200);
    const QImage tree = p->vstOutput->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    tree.save(QCoreApplication::applicationDirPath() + QStringLiteral("/find-in-files-results.png"));
    h.Grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/find-in-files-window.png"));
    // The file row's caption in dark grey.
    const QRect fileRow = p->vstOutput->visualRect(p->Model->index(0, 0));
    // Counts pixels of exactly the file caption's grey; more than ten means the caption was drawn
    // in that colour.
    int grey = 0;
    for (int y = fileRow.top(); y <= fileRow.bottom(); ++y)
        for (int x = fileRow.left(); x <= fileRow.right(); ++x)
            grey += tree.pixel(x, y) == qRgb(83, 83, 83) ? 1 : 0;
    EXPECT_GT(grey, 10);
    // The match drawn bold: its ink is darker per character than the same
    // text drawn in the row's normal font.
    const QModelIndex match = p->Model->index(0, 1, p->Model->index(0, 0));
    const QRect r = p->vstOutput->visualRect(match);
    // Sums the darkness (255 minus the grey level) over an area; x is clipped to the image width
    // so an area past the right edge does not read out of bounds.
    auto ink = [&](const QImage &Img, QRect Area) {
        qint64 sum = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right() && x < Img.width(); ++x)
                sum += 255 - qGray(Img.pixel(x, y));
        return sum;
    };
    const QFontMetrics fm(p->vstOutput->font());
    QFont boldFont = p->vstOutput->font();
    boldFont.setBold(true);
    const int before = fm.horizontalAdvance(QStringLiteral("// first "));
    const int wordWidth = QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("word"));
    // The bold word is taken to start after the width of "// first " in the normal font, plus 2
    // and 4 pixels of padding, and to span the bold width of "word".
    const QRect boldArea(r.left() + 2 + before + 4, r.top(), wordWidth, r.height());
    QImage plain(wordWidth + 8, r.height(), QImage::Format_RGB32);
    // The reference image is filled with the row's background, sampled near its right edge where
    // no text is drawn.
    plain.fill(tree.pixel(r.right() - 2, r.center().y()));
    {
        QPainter painter(&plain);
        painter.setFont(p->vstOutput->font());
        painter.setPen(p->vstOutput->palette().color(QPalette::Text));
        painter.drawText(plain.rect(), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("word"));
    }
    // The bold word must carry more than 110% of the ink of the same word drawn in the normal
    // font.
    EXPECT_GT(ink(tree, boldArea), ink(plain, plain.rect()) * 11 / 10);
}

// The docked bar in the running program: it opens in the search panel, and
// its side toolbar's "Replace" opens the document's docked find bar there
// with the bar's texts.
TEST(FindInFiles, TheDockedBarsSideToolbarOpensTheDocumentsReplaceWithItsTexts)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("page.html"), "<p>needle</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    // With docked search on, the window shows its bar in the search panel instead of showing
    // itself.
    FindDocked = true;
    ASSERT_TRUE(h.Run(QStringLiteral("ActReplaceInFiles")));
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    ASSERT_TRUE(w && w->Bar);
    QDockWidget *dock = h.Window().DockByName(QStringLiteral("dockPanelSearch"));
    ASSERT_TRUE(h.WaitFor([&] { return w->Bar->isVisible(); }, 2000));
    EXPECT_EQ(dock->widget(), w->Bar);
    EXPECT_FALSE(w->isVisible());
    h.Wait(200);
    // The panel took the single-line bar's height (and room for a
    // horizontal scroll bar when the window is narrower than the bar).
    EXPECT_FALSE(w->Bar->MultiLine());
    // Within three pixels of the single-line bar's height plus any height added for a horizontal
    // scroll bar.
    EXPECT_NEAR(w->Bar->height(), w->Bar->IdealHeight() + w->Bar->FScrollbarsAddedHeight, 3);
    w->Bar->edFind->setText(QStringLiteral("needle"));
    w->Bar->edReplace->setText(QStringLiteral("pin"));
    // Replace on the side toolbar hands the bar's find and replace texts to the document's find
    // bar.
    w->Bar->tbReplace->trigger();
    TfmFind *f = TfmFind::Instance();
    ASSERT_TRUE(f && f->Bar);
    ASSERT_TRUE(h.WaitFor([&] { return f->Bar->isVisible(); }, 2000));
    // The document's bar takes the same search panel, replacing the find-in-files bar as its
    // widget.
    EXPECT_EQ(dock->widget(), f->Bar);
    EXPECT_EQ(f->Bar->edFind->text(), QStringLiteral("needle"));
    EXPECT_EQ(f->Bar->edReplace->text(), QStringLiteral("pin"));
    EXPECT_EQ(f->Bar->VisibleReplaceText(), QStringLiteral("pin"));
    EXPECT_EQ(f->Mode, 1);
    // The handed-over texts must not be overwritten when the bar sets up its search field.
    EXPECT_FALSE(f->Bar->DoNotInitializeSearchField);
}

// The docked bar's Help button (and the window's) open the find-in-files
// help page; its close image turns red under the mouse and follows the
// interface style's lightness otherwise.
TEST(FindInFiles, TheDockedBarsHelpAndCloseButtonsShowAndDoWhatTheySay)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QStringList opened;
    // Records the URLs instead of opening them; it is reset at the end so later tests open URLs
    // normally.
    OpenUrlHook = [&](const QString &Url) { opened << Url; };
    FindDocked = true;
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindInFiles")));
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    ASSERT_TRUE(w && w->Bar);
    TfmFindInFilesFlat *bar = w->Bar;
    ASSERT_TRUE(h.WaitFor([&] { return bar->isVisible(); }, 2000));
    ASSERT_NE(bar->btnHelp, nullptr);
    EXPECT_TRUE(bar->btnHelp->isVisible());
    bar->btnHelp->click();
    w->btnHelp->click();
    const QString page = OnlineHelpBase + QStringLiteral("search/dlgfindinfiles.htm");
    // The bar's button and the window's button must each open the same help page, once apiece.
    EXPECT_EQ(opened, (QStringList{page, page}));

    // Red under the mouse, grey again when it leaves.
    auto redPixels = [&] {
        const QImage image = bar->imgClose->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    // At rest the index depends on the dark theme: 29 when it is active, 27 otherwise.
    EXPECT_EQ(bar->CloseImageIndex, DarkThemeActive() ? 29 : 27);
    EXPECT_EQ(redPixels(), 0);
    // Enter and Leave are sent straight to the image, so no real mouse movement is needed.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(bar->imgClose, &enter);
    EXPECT_EQ(bar->CloseImageIndex, 28);
    EXPECT_GT(redPixels(), 20);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar->imgClose, &leave);
    EXPECT_EQ(bar->CloseImageIndex, DarkThemeActive() ? 29 : 27);
    EXPECT_EQ(redPixels(), 0);
    // The images differ in what they show: a dark cross, a white one on red,
    // a light one.
    const QImage light = SearchBarCloseImage(27, 16).toImage(), dark = SearchBarCloseImage(29, 16).toImage();
    // The centre pixel of the 16-pixel image is dark in image 27 and light in image 29.
    EXPECT_LT(light.pixelColor(8, 8).lightness(), 128);
    EXPECT_GT(dark.pixelColor(8, 8).lightness(), 180);
    EXPECT_EQ(SearchBarCloseImage(28, 16).toImage().pixelColor(1, 8), QColor(0xe8, 0x11, 0x23));
    bar->imgClose->click();
    // Clicking the close image hides the bar.
    EXPECT_TRUE(h.WaitFor([&] { return !bar->isVisible(); }, 2000));
    OpenUrlHook = nullptr;
}

// Tabbed with the Messages panel, the docked bar still gets room for its
// horizontal scroll bar when the window is narrower than the bar, and gives
// it back when the window is wide again.
TEST(FindInFiles, TabbedWithMessagesTheDockedBarGrowsForItsScrollBarAndShrinksBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    FindDocked = true;
    QDockWidget *output = h.Window().DockByName(QStringLiteral("dockPanelOutput"));
    QDockWidget *search = h.Window().DockByName(QStringLiteral("dockPanelSearch"));
    ASSERT_TRUE(output && search);
    // Wide enough that the bar fits with no horizontal scroll bar.
    h.Window().resize(1300, 800);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindInFiles")));
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    ASSERT_TRUE(w && w->Bar);
    TfmFindInFilesFlat *bar = w->Bar;
    ASSERT_TRUE(h.WaitFor([&] { return bar->isVisible(); }, 2000));
    output->show();
    // Tabifying the two panels and raising the search panel leaves the bar visible inside a tabbed
    // dock.
    h.Window().tabifyDockWidget(output, search);
    search->raise();
    h.Wait(300);
    ASSERT_FALSE(h.Window().tabifiedDockWidgets(search).isEmpty());
    ASSERT_TRUE(bar->isVisible());
    QScrollBar *horizontal = bar->Scroller->horizontalScrollBar();
    const int ideal = bar->IdealHeight();
    EXPECT_FALSE(horizontal->isVisible());
    EXPECT_NEAR(bar->height(), ideal, 3);
    // Narrower than the bar: a scroll bar, and the panel grows by its height
    // so the controls stay whole.
    h.Window().resize(500, 800);
    ASSERT_TRUE(h.WaitFor([&] { return horizontal->isVisible(); }, 2000));
    h.Wait(300);
    EXPECT_GT(bar->FScrollbarsAddedHeight, 0);
    EXPECT_NEAR(bar->height(), ideal + bar->FScrollbarsAddedHeight, 3);
    EXPECT_FALSE(bar->Scroller->verticalScrollBar()->isVisible());
    // Wide again: back to the bar's own height.
    h.Window().resize(1300, 800);
    ASSERT_TRUE(h.WaitFor([&] { return !horizontal->isVisible(); }, 2000));
    h.Wait(300);
    EXPECT_EQ(bar->FScrollbarsAddedHeight, 0);
    EXPECT_NEAR(bar->height(), ideal, 3);
}
