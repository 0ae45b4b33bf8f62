// Printing, the print preview window and the editing, bookmark, view and
// tab commands on real document windows (off-screen): a PDF printed
// through the print engine, the dark-scheme question, preview navigation
// and zoom, copy with highlighting, comments and PHP insertions by
// context, the numbered bookmarks by the menu mode, block selection, Open
// Linked File and the tab arrangements.
#include "commandfixture.h"

#include "cmd_editing_ui.h"
#include "cmd_everyday.h"
#include "cmd_navigation_ui.h"
#include "cmd_print.h"
#include "doctype.h"
#include "easyeditdefs.h"
#include "easypages.h"
#include "easyprint.h"
#include "services.h"
#include "uitexts.h"

#include <QClipboard>
#include <QImage>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QSplitter>
#include <QStatusBar>

namespace {

// Pages of a PDF as pdfinfo counts them; -1 when it cannot tell.
int PdfPages(const QString &File)
{
    // Runs pdfinfo on the file and waits up to ten seconds. If the process cannot start or does
    // not finish in time, it returns -1. Otherwise it scans the output for the line starting
    // "Pages:" and parses what follows the six-character prefix. If no such line appears, it also
    // returns -1.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {File});
    if (!p.waitForFinished(10000))
        return -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QByteArray LongText(int Lines)
{
    QByteArray t;
    for (int i = 1; i <= Lines; ++i)
        t += "<p>line " + QByteArray::number(i) + "</p>\n";
    return t;
}

// Fixture that binds the print, editing and navigation commands to the host window. It swaps the
// print dialog and the detached process starter for recorders, and saves the globals it changes.
// TearDown puts every replaced hook and global back, so one test cannot leak its settings into the
// next.
class PrintAndEdit : public CommandWindowTest
{
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // The commands look these two menus up by object name, so they must exist before binding.
        // They are parented to the host and go away with it; Menu() finds them again by the same
        // name.
        for (const char *name : {"MenuToggleBookmarks", "MenuGotoBookmarks"}) {
            auto *m = new QMenu(Host.get());
            m->setObjectName(QString::fromLatin1(name));
        }
        BindPrintCommands(Actions, Host.get());
        BindEditingCommands(Actions, Host.get());
        BindNavigationCommands(Actions, Host.get());
        // The original hook is kept for TearDown. The replacement records each choice as the print
        // command offered it, before changing anything, so Dialogs shows the proposed MinPage,
        // MaxPage, FromPage and ToPage. If AcceptDialog is false it returns false like a cancelled
        // dialog; otherwise it answers with Range, From and To.
        FDialog = PrintDialogHook;
        PrintDialogHook = [this](QPrinter &, TPrintChoice &Choice, QWidget *) {
            Dialogs << Choice;
            if (!AcceptDialog)
                return false;
            Choice.Range = Range;
            Choice.FromPage = From;
            Choice.ToPage = To;
            return true;
        };
        // The shared printer writes a PDF into the test folder, so the printed page count can be
        // checked with pdfinfo.
        Pdf = Dir.filePath(QStringLiteral("out.pdf"));
        SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter().setOutputFileName(Pdf);
        FShell = ShellServices().StartDetached;
        ShellServices().StartDetached = [this](const QString &Program, const QStringList &Args, const QString &) {
            Started << Program + u' ' + Args.join(u' ');
            return true;
        };
        // BlackWhite is forced off so every test starts from the same print setting. PHPTag is
        // saved because one test changes it per case.
        FPhpTag = PHPTag;
        FBlackWhite = BlackWhite;
        BlackWhite = false;
    }
    void TearDown() override
    {
        PrintDialogHook = FDialog;
        ShellServices().StartDetached = FShell;
        PHPTag = FPhpTag;
        BlackWhite = FBlackWhite;
        // These two are reset to fixed values rather than saved ones, so a test that flips them
        // leaves them in a known state.
        BlockSelectionSwitch = false;
        BookmarkMenuMode = 0;
        CommandWindowTest::TearDown();
    }
    // Returns null if no child menu has that object name.
    QMenu *Menu(const char *Name) { return Host->findChild<QMenu *>(QString::fromLatin1(Name)); }

    // Every print choice the fake dialog received, in call order.
    QList<TPrintChoice> Dialogs;
    // The fake dialog's answer: whether it accepts, and the range and pages it applies when it
    // does.
    bool AcceptDialog = true;
    TPrintRange Range = TPrintRange::AllPages;
    int From = 1, To = 1;
    QString Pdf;
    // Program and argument lines that would have been started.
    QStringList Started;
    std::function<bool(QPrinter &, TPrintChoice &, QWidget *)> FDialog;
    std::function<bool(const QString &, const QStringList &, const QString &)> FShell;
    bool FPhpTag = true, FBlackWhite = false;
};

// Prints a long document and checks the pages the dialog proposes against those in the PDF. It
// then prints a sub-range, and finally cancels.
TEST_F(PrintAndEdit, PrintsTheEnginesPagesToPdf)
{
    ASSERT_NE(Open(QStringLiteral("long.html"), LongText(200)), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActPrint")));
    ASSERT_EQ(Dialogs.size(), 1);
    // MaxPage is the engine's page count. The dialog proposes the full range 1..MaxPage, and the
    // PDF must contain exactly that many pages.
    const int pages = Dialogs[0].MaxPage;
    EXPECT_GT(pages, 2);
    EXPECT_EQ(Dialogs[0].MinPage, 1);
    EXPECT_EQ(Dialogs[0].FromPage, 1);
    EXPECT_EQ(Dialogs[0].ToPage, pages);
    EXPECT_EQ(PdfPages(Pdf), pages);
    // A light scheme prints in colour, with the settings' options.
    EXPECT_TRUE(GlobalPrintSettings().Options & prPrintColor);
    EXPECT_TRUE(GlobalPrintSettings().Options & prPageNumbers);
    EXPECT_FALSE(GlobalPrintSettings().Options & prPrintHeader);

    // Pages 2 to 3 only.
    QFile::remove(Pdf);
    // A page range of 2 to 3 prints two pages.
    Range = TPrintRange::PageRange;
    From = 2;
    To = 3;
    ASSERT_TRUE(Run(QStringLiteral("ActPrint")));
    EXPECT_EQ(PdfPages(Pdf), 2);

    // A cancelled dialog prints nothing.
    QFile::remove(Pdf);
    // A declined dialog writes no file. The light scheme asked no question, so Asked stays empty.
    AcceptDialog = false;
    ASSERT_TRUE(Run(QStringLiteral("ActPrint")));
    EXPECT_FALSE(QFile::exists(Pdf));
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(PrintAndEdit, DarkSchemeAsksBeforePrintingColourless)
{
    ASSERT_NE(Open(QStringLiteral("dark.html"), LongText(5)), nullptr);
    // A dark background colour, so printing asks whether to print without colour.
    GetActiveEditor()->SetColor(EasyFromQColor(QColor(30, 30, 40)));
    // Answers feeds the question replies in order. No stops before the print dialog, so nothing is
    // recorded and no file is written.
    Answers = {dpbNo};
    ASSERT_TRUE(Run(QStringLiteral("ActPrint")));
    EXPECT_EQ(Asked, QStringList({txtDarkPrintColorless}));
    EXPECT_TRUE(Dialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(Pdf));

    // Yes goes on to print, and the settings then lack prPrintColor.
    Answers = {dpbYes};
    ASSERT_TRUE(Run(QStringLiteral("ActPrint")));
    EXPECT_EQ(Dialogs.size(), 1);
    EXPECT_EQ(PdfPages(Pdf), 1);
    EXPECT_FALSE(GlobalPrintSettings().Options & prPrintColor);

    // The preview asks too; No shows no window.
    Answers = {dpbNo};
    // The preview asks the same question. Asked now holds three questions: the two print runs and
    // this one.
    ASSERT_TRUE(Run(QStringLiteral("ActPrintPrev")));
    EXPECT_EQ(PrintPreviewWindow(), nullptr);
    EXPECT_EQ(Asked.size(), 3);

    // Yes shows the pages; the window is reachable while it is open.
    Answers = {dpbYes};
    // The zero-delay timer fires once events are processed. It reads the page count of the open
    // preview and closes the window. shownPages stays -1 if the timer never finds a preview window
    // open.
    int shownPages = -1;
    QTimer::singleShot(0, [&shownPages] {
        if (TfmPrintPrev *w = PrintPreviewWindow()) {
            shownPages = w->PrintPreview->PageCount();
            w->close();
        }
    });
    ASSERT_TRUE(Run(QStringLiteral("ActPrintPrev")));
    EXPECT_EQ(shownPages, 1);
    // Events are flushed after the close so the window's absence can be checked.
    Flush();
    EXPECT_EQ(PrintPreviewWindow(), nullptr);
}

// Creates the preview window directly at a fixed size and walks through its page commands, its
// click zoom, its scale types and its zoom menu.
TEST_F(PrintAndEdit, PreviewNavigationAndZoom)
{
    ASSERT_NE(Open(QStringLiteral("long.html"), LongText(200)), nullptr);
    auto *w = new TfmPrintPrev(Host.get());
    w->setWindowState(Qt::WindowNoState);
    w->resize(700, 500);
    w->show();
    w->ShowEditor(GetActiveEditor());
    TEasyPrintPreview *p = w->PrintPreview;
    const int pages = p->PageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(w->StatusPage->text(), QStringLiteral(" Page: 1"));
    EXPECT_FALSE(w->FirstCmd->isEnabled());
    EXPECT_TRUE(w->LastCmd->isEnabled());
    // Previous on the first page keeps index 0, just as Next on the last page keeps the last
    // index.
    w->PrevCmd->trigger(); // stays on the first page
    EXPECT_EQ(p->PageIndex(), 0);
    w->NextCmd->trigger();
    EXPECT_EQ(p->PageIndex(), 1);
    EXPECT_TRUE(w->FirstCmd->isEnabled());
    EXPECT_EQ(w->StatusPage->text(), QStringLiteral(" Page: 2"));
    w->LastCmd->trigger();
    w->NextCmd->trigger(); // stays on the last page
    EXPECT_EQ(p->PageIndex(), pages - 1);
    EXPECT_FALSE(w->LastCmd->isEnabled());
    EXPECT_EQ(w->StatusPage->text(), QStringLiteral(" Page: %1").arg(pages));
    w->FirstCmd->trigger();
    EXPECT_EQ(p->PageIndex(), 0);

    // Clicks: left zooms in by 50 up to 400, right out down to 50.
    w->ZoomItem(100);
    QList<int> scales;
    for (int i = 0; i < 7; ++i) {
        QTest::mouseClick(p->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        scales << p->Scale();
    }
    EXPECT_EQ(scales, QList<int>({150, 200, 250, 300, 350, 400, 400}));
    // From 400, seven right clicks reach 50 and the eighth stays there. The scale remains a fixed
    // one.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(p->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(p->Scale(), 50);
    EXPECT_TRUE(w->FixedScale());

    // Page Width keeps the width fitted on resizing; a fixed 150 % stays.
    w->ZoomItem(-2);
    EXPECT_FALSE(w->FixedScale());
    EXPECT_EQ(w->ScaleType(), TfmPrintPrev::stPageWidth);
    // processEvents lets each resize reach the preview before the scale is read. A wider window
    // must give a larger page-width scale.
    w->resize(500, 500);
    QApplication::processEvents();
    const int narrow = p->Scale();
    w->resize(1000, 500);
    QApplication::processEvents();
    EXPECT_GT(p->Scale(), narrow);
    w->ZoomItem(-1);
    EXPECT_EQ(w->ScaleType(), TfmPrintPrev::stWholePage);
    // The whole page shows as a white sheet on the grey desk.
    QApplication::processEvents();
    // The viewport grab is also saved as a screenshot. Its top-left pixel is taken as the desk
    // colour, which must not be white.
    const QImage shot = p->viewport()->grab().toImage();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    shot.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/print-preview-whole-page.png"));
    const QColor desk = shot.pixelColor(2, 2);
    EXPECT_NE(desk, QColor(Qt::white));
    // The sheet's corner, in its margin, is paper; beside the sheet is desk.
    EXPECT_EQ(shot.pixelColor(p->PageStart() + QPoint(4, 4)), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() / 2), desk);
    // A fixed 150 % survives a resize unchanged.
    w->ZoomItem(150);
    w->resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(p->Scale(), 150);
    // The zoom items of the drop-down and the pop-up menu.
    QStringList items;
    // Each entry is rendered as text=data. The special scales carry negative data, and each
    // percentage carries its own number.
    for (QAction *a : w->ZoomMenu->actions())
        items << a->text() + u'=' + QString::number(a->data().toInt());
    EXPECT_EQ(items, QStringList({"Whole Page=-1", "Page Width=-2", "25%=25", "50%=50", "75%=75", "100%=100",
                                  "150%=150", "200%=200", "400%=400"}));
    // Print from the window prints the document.
    bool printed = false;
    // OnPrint is replaced, so the Print command only sets the flag and prints nothing.
    w->OnPrint = [&printed] { printed = true; };
    w->PrintCmd->trigger();
    EXPECT_TRUE(printed);
    // Close removes the window; after the flush, PrintPreviewWindow returns null.
    w->CloseCmd->trigger();
    Flush();
    EXPECT_EQ(PrintPreviewWindow(), nullptr);
}

// In the text given to OpenWith, square brackets mark the selection and '|' the caret, as Shown
// renders them back. The clipboard text excludes the brackets, and the RTF beside it carries a
// colour table.
TEST_F(PrintAndEdit, CopyWithHighlightingPutsRtfBesideTheText)
{
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("[body { color: red; }]")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCopySyn")));
    const QMimeData *m = QApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text(), QStringLiteral("body { color: red; }"));
    ASSERT_TRUE(m->hasFormat(QStringLiteral("text/rtf")));
    const QByteArray rtf = m->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\colortbl")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("color")) << rtf.constData();
}

// Each case opens a document with a selection or caret, runs one command, and compares the
// rendered text.
TEST_F(PrintAndEdit, CommentsAndPhpInsertionsByContext)
{
    struct Case
    {
        const char *File, *Text, *Action;
        bool PhpTag;
        const char *Expected;
    };
    // In CSS, Line Comment leaves the text as it is, while in JS it prefixes "//". Block comments
    // use the file's own syntax. PHPTag chooses between "<?php" and "<?".
    const Case cases[] = {
        {"a.css", "body { col|or: red; }", "ActLineComment", true, "body { col|or: red; }"},
        {"b.js", "[var a = 1;]", "ActLineComment", true, "//var a = 1;"},
        {"c.html", "<p>[x]</p>", "ActBlockComment", true, "<p><!--x--></p>"},
        {"d.css", "p { [color: red;] }", "ActBlockComment", true, "p { /*color: red;*/ }"},
        {"e.php", "[x]", "ActPHPTag", true, "<?php x ?>"},
        {"f.php", "[x]", "ActPHPTag", false, "<? x ?>"},
        {"g.php", "a|b", "ActPHPTag", true, "a<?php | ?>b"},
        {"h.php", "<p>[x]</p>", "ActPHPInclude", true, "<p><?php include(\"x\"); ?></p>"},
        {"i.php", "<?php [x] ?>", "ActPHPInclude", true, "<?php include(\"x\"); ?>"},
        {"j.php", "<p>[x]</p>", "ActPHPRequire", false, "<p><? require(\"x\"); ?></p>"},
    };
    for (const Case &c : cases) {
        // Set before opening and running, because the PHP insertions read it.
        PHPTag = c.PhpTag;
        ASSERT_NE(OpenWith(QString::fromLatin1(c.File), QString::fromLatin1(c.Text)), nullptr) << c.File;
        ASSERT_TRUE(Run(QString::fromLatin1(c.Action))) << c.File;
        QString shown = Shown(false);
        // When the expected text has no caret mark, the caret is stripped from the result so its
        // position is not compared.
        if (!QByteArray(c.Expected).contains('|'))
            shown.remove(u'|');
        EXPECT_EQ(Std(shown), c.Expected) << c.File << " " << c.Action;
    }
}

// The numbered bookmark command toggles or jumps depending on which sub-menu last opened, and does
// nothing before either has opened.
TEST_F(PrintAndEdit, NumberedBookmarksFollowTheMenuMode)
{
    ASSERT_NE(Open(QStringLiteral("m.html"), LongText(10)), nullptr);
    TCustomEasyEditSource *s = GetActiveEditor()->EditSource();
    QPoint p;
    s->JumpTo(0, 4);
    // Before either sub-menu opened the numbered commands do nothing.
    ASSERT_TRUE(Run(QStringLiteral("Bookmark3Act")));
    EXPECT_FALSE(s->FindBookMark(3, p));
    emit Menu("MenuToggleBookmarks")->aboutToShow();
    ASSERT_TRUE(Run(QStringLiteral("Bookmark3Act")));
    ASSERT_TRUE(s->FindBookMark(3, p));
    EXPECT_EQ(p.y(), 4);
    emit Menu("MenuGotoBookmarks")->aboutToShow();
    s->JumpTo(0, 8);
    ASSERT_TRUE(Run(QStringLiteral("Bookmark3Act")));
    EXPECT_EQ(s->CurrentPosition().y(), 4);
    // Toggling on the bookmark's own line clears it; elsewhere moves it.
    emit Menu("MenuToggleBookmarks")->aboutToShow();
    s->JumpTo(0, 6);
    ASSERT_TRUE(Run(QStringLiteral("Bookmark3Act")));
    ASSERT_TRUE(s->FindBookMark(3, p));
    EXPECT_EQ(p.y(), 6);
    ASSERT_TRUE(Run(QStringLiteral("Bookmark3Act")));
    EXPECT_FALSE(s->FindBookMark(3, p));
}

// Block selection is a view option that applies to every open editor at once.
TEST_F(PrintAndEdit, BlockSelectSwitchesEveryEditor)
{
    ASSERT_NE(Open(QStringLiteral("a.html"), LongText(3)), nullptr);
    ASSERT_NE(Open(QStringLiteral("b.html"), LongText(3)), nullptr);
    // The refresh callback passes the option change on to all document editors.
    RegisterViewOptions(Actions, [](const QString &) { RefreshAllDocumentEditors(); });
    ASSERT_TRUE(Run(QStringLiteral("ActBlockSelect")));
    EXPECT_TRUE(Actions.FindAction(QStringLiteral("ActBlockSelect"))->Checked());
    for (TChildForm *w : DocumentManager().Children())
        EXPECT_EQ(w->Editor->Editor().BlockSelMode(), TEasyBlockSelMode::bsBlock);
    // Turning the option off again leaves both editors in bsBoth, not in a stream-only mode.
    ASSERT_TRUE(Run(QStringLiteral("ActBlockSelect")));
    for (TChildForm *w : DocumentManager().Children())
        EXPECT_EQ(w->Editor->Editor().BlockSelMode(), TEasyBlockSelMode::bsBoth);
}

// Open Linked File with the caret on a tag attribute: local images go to the viewer, pages open as
// documents, web addresses go to the browser, and unknown files raise a message.
TEST_F(PrintAndEdit, OpenLinkedFileByTag)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("img")));
    Write(QStringLiteral("img/a b.png"), "png");
    Write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    // The script is made executable for its owner, to check that an img link to it is still only
    // handed to the viewer.
    QFile(Dir.filePath(QStringLiteral("run.sh"))).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    Write(QStringLiteral("other.html"), "<p>o</p>\n");
    // An image goes to its viewer as a file URL, never run.
    ASSERT_NE(OpenWith(QStringLiteral("p1.html"), QStringLiteral("<img s|rc=\"img/a%20b.png\">")), nullptr);
    // The %20 in the src decodes to the space in the file name. The recorded command carries
    // QUrl's file URL for that path.
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    EXPECT_EQ(Started, QStringList({QStringLiteral("xdg-open ") +
                                    QUrl::fromLocalFile(Dir.filePath(QStringLiteral("img/a b.png"))).toString()}));
    // An executable behind an img tag is only handed to the viewer.
    Started.clear();
    ASSERT_NE(OpenWith(QStringLiteral("p2.html"), QStringLiteral("<img s|rc=\"run.sh\">")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    ASSERT_EQ(Started.size(), 1);
    EXPECT_TRUE(Started[0].startsWith(QLatin1String("xdg-open file://"))) << Std(Started[0]);
    // A link to a page opens it as a document.
    Started.clear();
    // A linked page opens as a document found by its full path, and nothing is started.
    ASSERT_NE(OpenWith(QStringLiteral("p3.html"), QStringLiteral("<a h|ref=\"other.html\">o</a>")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    EXPECT_NE(FindDocumentByFileName(Dir.filePath(QStringLiteral("other.html"))), nullptr);
    EXPECT_TRUE(Started.isEmpty());
    // A web address goes to the browser; a missing file is reported.
    ASSERT_NE(OpenWith(QStringLiteral("p4.html"), QStringLiteral("<a h|ref=\"https://example.org/\">w</a>")),
              nullptr);
    // A web address is passed to xdg-open unchanged.
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    EXPECT_EQ(Started, QStringList({QStringLiteral("xdg-open https://example.org/")}));
    ASSERT_NE(OpenWith(QStringLiteral("p5.html"), QStringLiteral("<a h|ref=\"gone.html\">g</a>")), nullptr);
    // The Ok answer dismisses the not-found message, which names the full path resolved against
    // the document's folder.
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    EXPECT_EQ(Asked.value(0), QStringLiteral("File %1 not found.").arg(Dir.filePath(QStringLiteral("gone.html"))));
}

// The document area's zones and where they sit in the host window.
QList<QRect> ZoneRects(TDocumentArea *Area)
{
    // Maps each zone's origin into the area's coordinates so zones can be compared by position.
    // The list keeps the area's zone order.
    QList<QRect> r;
    for (TDocumentTabZone *z : Area->TabZones())
        r << QRect(z->mapTo(Area, QPoint(0, 0)), z->size());
    return r;
}

// Grabs the widget, saves it under the screenshot folder (creating the folder first), and returns
// the image for pixel checks. The result of save is not checked.
QImage Screenshot(QWidget *W, const QString &Name)
{
    const QImage img = W->grab().toImage();
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    img.save(dir + u'/' + Name);
    return img;
}

// Splitting adds a second form on the same edit source, placed in a zone to the right at the same
// top. The two widths may differ by at most 12 pixels.
TEST_F(PrintAndEdit, SplitVerticallyShowsTwoViewsSideBySide)
{
    TChildForm *w = Open(QStringLiteral("one.html"), LongText(30));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActTabSplitVertically")));
    Settle();
    ASSERT_EQ(DocumentManager().FormCount(), 2);
    TChildForm *view = DocumentManager().ActiveChild();
    ASSERT_NE(view, w);
    EXPECT_EQ(view->EditSource(), w->EditSource());
    const QList<QRect> zones = ZoneRects(Area);
    ASSERT_EQ(zones.size(), 2);
    EXPECT_EQ(zones[0].top(), zones[1].top());
    EXPECT_GT(zones[1].left(), zones[0].right());
    EXPECT_LE(std::abs(zones[0].width() - zones[1].width()), 12);
    // Both views show the same text; an edit in one shows in the other.
    Type(view, QStringLiteral("Z"));
    EXPECT_TRUE(w->Editor->Editor().Lines()->GetStr(0).contains(u'Z'));
    const QImage shot = Screenshot(Host.get(), QStringLiteral("split-vertically.png"));
    // Each half shows an editor: the editors' areas are not the same place.
    const QRect a(w->Editor->mapTo(Host.get(), QPoint(0, 0)), w->Editor->size());
    const QRect b(view->Editor->mapTo(Host.get(), QPoint(0, 0)), view->Editor->size());
    EXPECT_FALSE(a.intersects(b));
    EXPECT_TRUE(shot.rect().contains(a) && shot.rect().contains(b));
    // Single puts both views back into one zone.
    ASSERT_TRUE(Run(QStringLiteral("ActTabReset")));
    EXPECT_EQ(Area->TabZones().size(), 1);
    EXPECT_EQ(Area->Panels().size(), 2);
    // Clears the modified flag the typed Z left on the shared source.
    view->EditSource()->SetModified(false);
}

// Rows and columns distribute the open documents over the zones in tab order. Next and Previous
// Tab wrap around at the ends.
TEST_F(PrintAndEdit, RowsAndColumnsShareTheDocumentsOut)
{
    TChildForm *a = Open(QStringLiteral("a.html"), LongText(5));
    TChildForm *b = Open(QStringLiteral("b.html"), LongText(5));
    TChildForm *c = Open(QStringLiteral("c.html"), LongText(5));
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(Run(QStringLiteral("ActTabRows2")));
    Settle();
    QList<QRect> zones = ZoneRects(Area);
    ASSERT_EQ(zones.size(), 2);
    // Two rows share a left edge, the second lies below the first, and their heights differ by at
    // most 12 pixels.
    EXPECT_EQ(zones[0].left(), zones[1].left());
    EXPECT_GT(zones[1].top(), zones[0].bottom());
    EXPECT_LE(std::abs(zones[0].height() - zones[1].height()), 12);
    // In tab order: the first document above, the other two below.
    EXPECT_EQ(Area->TabZones()[0]->count(), 1);
    EXPECT_EQ(Area->TabZones()[1]->count(), 2);
    EXPECT_EQ(Area->TabZones()[0]->Panel(0)->Form(), a);
    Screenshot(Host.get(), QStringLiteral("tabs-rows2.png"));

    // Three columns sit left to right with one document each, in the order a, b, c.
    ASSERT_TRUE(Run(QStringLiteral("ActTabColumns3")));
    Settle();
    zones = ZoneRects(Area);
    ASSERT_EQ(zones.size(), 3);
    EXPECT_LT(zones[0].right(), zones[1].left());
    EXPECT_LT(zones[1].right(), zones[2].left());
    QList<TChildForm *> order;
    for (TDocumentTabZone *z : Area->TabZones())
        order << z->Panel(0)->Form();
    EXPECT_EQ(order, QList<TChildForm *>({a, b, c}));

    // Next Tab on the last document activates the first; Previous back.
    DocumentManager().SetActiveChild(DocumentManager().Children().last());
    ASSERT_TRUE(Run(QStringLiteral("ActTabNext")));
    EXPECT_EQ(DocumentManager().ActiveChild(), DocumentManager().Children().first());
    ASSERT_TRUE(Run(QStringLiteral("ActTabPrevious")));
    EXPECT_EQ(DocumentManager().ActiveChild(), DocumentManager().Children().last());
}

// Case commands on stream selections and on a block selection, including non-ASCII letters and the
// no-selection case.
TEST_F(PrintAndEdit, CaseChangesOnStreamAndBlockSelections)
{
    // Toggle: lower -> Capitalised -> UPPER -> lower, the text staying
    // selected between the steps.
    ASSERT_NE(OpenWith(QStringLiteral("t.html"), QStringLiteral("x [hello big world] y")), nullptr);
    // Three toggles cycle from lower case through Capitalised and UPPER back to lower. The
    // selection is kept after each step.
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Run(QStringLiteral("ActToggleCase")));
        seen << Shown();
    }
    EXPECT_EQ(seen, QStringList({"x [Hello Big World] y", "x [HELLO BIG WORLD] y", "x [hello big world] y"}));

    struct Case
    {
        const char *Text, *Action, *Expected;
    };
    // Capitalize also capitalises after a hyphen. Without a selection, Upper Case changes nothing.
    const Case cases[] = {
        {"[abc] def", "ActUpperCaseText", "[ABC] def"},
        {"[ÄBC Öl] x", "ActLowerCaseText", "[äbc öl] x"},
        {"[one two-three]", "ActCapitalize", "[One Two-Three]"},
        {"no| selection", "ActUpperCaseText", "no| selection"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own file, c0.html, c1.html and so on. fromUtf8 keeps the umlauts
        // intact.
        ASSERT_NE(OpenWith(QStringLiteral("c%1.html").arg(n++), QString::fromUtf8(c.Text)), nullptr);
        ASSERT_TRUE(Run(QString::fromLatin1(c.Action)));
        EXPECT_EQ(Std(Shown()), c.Expected) << c.Action << " " << c.Text;
    }

    // A block: each row converted in place, the block selected again, one
    // undo step back.
    TChildForm *w = Open(QStringLiteral("b.html"), "abcd\nefgh\nijkl\n");
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    const QRect block(QPoint(1, 0), QPoint(3, 1));
    e.EditSource()->JumpTo(3, 1);
    e.SetSelection(block, TEasySelType::slBlock);
    ASSERT_EQ(e.SelStrings(), QStringList({"bcd", "fgh"}));
    ASSERT_TRUE(Run(QStringLiteral("ActUpperCaseText")));
    EXPECT_EQ(e.Lines()->GetStr(0), QStringLiteral("aBCD"));
    EXPECT_EQ(e.Lines()->GetStr(1), QStringLiteral("eFGH"));
    EXPECT_EQ(e.Lines()->GetStr(2), QStringLiteral("ijkl"));
    EXPECT_EQ(e.SelType(), TEasySelType::slBlock);
    EXPECT_EQ(e.SelRect(), block);
    EXPECT_EQ(e.CurrentPosition(), QPoint(3, 1));
    // Capitalize leaves a block alone.
    ASSERT_TRUE(Run(QStringLiteral("ActLowerCaseText")));
    ASSERT_TRUE(Run(QStringLiteral("ActCapitalize")));
    EXPECT_EQ(e.Lines()->GetStr(0), QStringLiteral("abcd"));
    ASSERT_TRUE(Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(e.Lines()->GetStr(0), QStringLiteral("aBCD"));
    EXPECT_EQ(e.Lines()->GetStr(1), QStringLiteral("eFGH"));
    w->EditSource()->SetModified(false);
}

// GoToTextPoint with true is followed by Back returning to the earlier position and Forward to the
// later one.
TEST_F(PrintAndEdit, NavigateBackAndForwardFollowTheMarks)
{
    TChildForm *w = Open(QStringLiteral("n.html"), LongText(40));
    ASSERT_NE(w, nullptr);
    // Settle runs before moving the caret in the 40-line document.
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    e.EditSource()->JumpTo(2, 3);
    GoToTextPoint(e, QPoint(4, 30), true);
    ASSERT_EQ(e.CurrentPosition(), QPoint(4, 30));
    ASSERT_TRUE(Run(QStringLiteral("ActNavigateBack")));
    EXPECT_EQ(e.CurrentPosition(), QPoint(2, 3));
    ASSERT_TRUE(Run(QStringLiteral("ActNavigateForward")));
    EXPECT_EQ(e.CurrentPosition(), QPoint(4, 30));
}

// Reads the pixel size of the image a tag refers to and writes width and height into the tag.
TEST_F(PrintAndEdit, UpdateImageSizeReadsTheImageBesideThePage)
{
    // A 7 by 3 image, so the expected attributes are width="7" and height="3". The space in its
    // name is matched by %20 in the src.
    QImage img(7, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(Dir.filePath(QStringLiteral("pic 1.png"))));
    ASSERT_NE(OpenWith(QStringLiteral("u.html"), QStringLiteral("<p><img s|rc=\"pic%201.png\"></p>")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActUpdateImageSize")));
    QString shown = Shown(false);
    EXPECT_EQ(Std(shown.remove(u'|')), "<p><img src=\"pic%201.png\" width=\"7\" height=\"3\"></p>");
    // "<p>" is three characters long, so offset 3 is the start of the img tag.
    EXPECT_EQ(GetActiveEditor()->SelStart(), 3); // back at the tag
    // A missing image says so and changes nothing.
    ASSERT_NE(OpenWith(QStringLiteral("v.html"), QStringLiteral("<img s|rc=\"gone.png\">")), nullptr);
    // A missing image only raises the message; the text and caret stay as they were.
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActUpdateImageSize")));
    EXPECT_EQ(Asked, QStringList({"Unable to calculate image size. Image file does not exist or it is invalid."}));
    EXPECT_EQ(Std(Shown(false)), "<img s|rc=\"gone.png\">");
}

// Prefixize adds vendor-prefixed copies of properties in a style sheet as one undo step, and
// leaves a script alone.
TEST_F(PrintAndEdit, PrefixizeOnlyInStyleDocuments)
{
    ASSERT_NE(OpenWith(QStringLiteral("p.css"), QStringLiteral("a { transition: all 1s; }")), nullptr);
    // Bookmark 1 on the first line is gone after the command.
    GetActiveEditor()->EditSource()->SetBookMark(1, QPoint(0, 0));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSPrefixize")));
    const QString css = Shown(false);
    EXPECT_TRUE(css.contains(QLatin1String("-webkit-transition"))) << Std(css);
    QPoint p;
    EXPECT_FALSE(GetActiveEditor()->EditSource()->FindBookMark(1, p));
    // One undo step restores the sheet.
    ASSERT_TRUE(Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "a { transition: all 1s; }");
    // A script is left alone.
    ASSERT_NE(OpenWith(QStringLiteral("p.js"), QStringLiteral("var s = \"transition: x;\";|")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSPrefixize")));
    EXPECT_EQ(Std(Shown(false)), "var s = \"transition: x;\";|");
    // Clears every modified flag these edits left behind.
    for (TChildForm *w : DocumentManager().Children())
        w->EditSource()->SetModified(false);
}

// Templates command and Save As Template against a temporary templates folder. The global folder
// is restored at the end.
TEST_F(PrintAndEdit, TemplatesSaveIntoTheTemplatesFolder)
{
    const QString oldTemplates = TemplatesFolder;
    QTemporaryDir templates;
    ASSERT_TRUE(templates.isValid());
    // No templates folder: no tabs, the error, nothing opened.
    TemplatesFolder = templates.filePath(QStringLiteral("missing")) + u'/';
    const int before = DocumentManager().FormCount();
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActFileTemplates")));
    EXPECT_EQ(Asked.value(0), QStringLiteral("There are no templates available. Please reinstall the software to "
                                             "restore default templates."));
    EXPECT_EQ(DocumentManager().FormCount(), before);

    // Save As Template offers the templates folder.
    TemplatesFolder = templates.path() + u'/';
    ASSERT_NE(OpenWith(QStringLiteral("tpl.html"), QStringLiteral("<p>t</p>")), nullptr);
    QString folder;
    const auto old = SaveAsDialogHook;
    // The fake Save As dialog records the folder it was offered. It answers with a file in the
    // temporary folder and keeps the offered encoding.
    SaveAsDialogHook = [&folder, &templates](const TSaveAsRequest &R, TSaveAsAnswer &A) {
        folder = R.Folder;
        A.FileName = templates.filePath(QStringLiteral("mine.html"));
        A.EncodingIndex = R.EncodingIndex;
        return true;
    };
    ASSERT_TRUE(Run(QStringLiteral("ActFileSaveTemplate")));
    SaveAsDialogHook = old;
    EXPECT_EQ(folder, TemplatesFolder);
    EXPECT_TRUE(QFile::exists(templates.filePath(QStringLiteral("mine.html"))));
    TemplatesFolder = oldTemplates;
}

// Help for the current item opens a reference URL for a CSS property or an HTML element, and
// nothing for this JS word.
TEST_F(PrintAndEdit, HelpForTheCurrentItemOpensItsReference)
{
    QStringList opened;
    const auto oldOpen = OpenUrlHook;
    // URLs are recorded rather than opened.
    OpenUrlHook = [&opened](const QString &Url) { opened << Url; };
    struct Case
    {
        const char *File, *Text, *Url;
    };
    const Case cases[] = {
        {"h1.css", "p { col|or: red; }", "https://developer.mozilla.org/en-US/docs/CSS/color"},
        {"h2.html", "<bl|ockquote>x</blockquote>", "https://developer.mozilla.org/en-US/docs/Web/HTML/Element/blockquote"},
        {"h3.js", "var a = wi|ndow;", ""},
    };
    for (const Case &c : cases) {
        opened.clear();
        ASSERT_NE(OpenWith(QString::fromLatin1(c.File), QString::fromLatin1(c.Text)), nullptr);
        ASSERT_TRUE(Run(QStringLiteral("ActHelpCode")));
        // A case with no URL expects nothing to be opened.
        EXPECT_EQ(opened, *c.Url ? QStringList({QString::fromLatin1(c.Url)}) : QStringList()) << c.File;
    }
    OpenUrlHook = oldOpen;
}

// On a PHP include the quoted path is decoded (%20 becomes a space) and opened as the active
// document. A require of a file that does not exist reports its full path.
TEST_F(PrintAndEdit, OpenLinkedFileOnAPhpInclude)
{
    Write(QStringLiteral("inc lib.php"), "<?php\n");
    ASSERT_NE(OpenWith(QStringLiteral("main.php"), QStringLiteral("<?php include('inc%20l|ib.php'); ?>")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    TChildForm *inc = FindDocumentByFileName(Dir.filePath(QStringLiteral("inc lib.php")));
    ASSERT_NE(inc, nullptr);
    EXPECT_EQ(DocumentManager().ActiveChild(), inc);
    ASSERT_NE(OpenWith(QStringLiteral("main2.php"), QStringLiteral("<?php require \"no|ne.php\"; ?>")), nullptr);
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActOpenLinkedFile")));
    EXPECT_EQ(Asked.value(0), QStringLiteral("File %1 not found.").arg(Dir.filePath(QStringLiteral("none.php"))));
}

} // namespace
