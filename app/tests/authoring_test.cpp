// The web-authoring windows through the real program: the colour picker
// behind F8, the Special Characters window and the entity conversions, the
// hosted JavaScript library picker against a local stand-in of the
// libraries page, the PHP server variables and the frameworks of
// completion.
#include "programharness.h"

#include "codeindexitems.h"
#include "codelibraries.h"
#include "colorpickerdialog.h"
#include "constants.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "jslibrarydialog.h"
#include "registry.h"
#include "specialchars.h"
#include "variablesdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Gives gtest standard strings, so failures print the text itself.
std::string AStd(const QString &S) { return S.toStdString(); }

// Runs F8 with the caret inside the colour at (Column, Line) once the
// command is enabled.
bool RunInsertColour(TProgramHarness &H, int Column, int Line)
{
    // Column and line count from zero: (14, 1) in "  color: rgba(255, ..." lands on the first
    // digit of 255, and (11, 1) in "  color: #000000;" lands inside the hex digits.
    H.SetCaret(Column, Line);
    // The command becomes enabled only after the caret update is seen. The wait's result is
    // ignored, and a disabled command shows up as Run failing.
    H.WaitFor([&] { return H.Action(QStringLiteral("ActColToHex")) && H.Action(QStringLiteral("ActColToHex"))->isEnabled(); });
    return H.Run(QStringLiteral("ActColToHex"));
}

// Loose bounds so a sample taken near painted edges still counts as the hue meant.
bool Reddish(const QColor &C) { return C.red() > 200 && C.green() < 60 && C.blue() < 60; }
bool Greenish(const QColor &C) { return C.green() > 200 && C.red() < 60 && C.blue() < 60; }

} // namespace

TEST(ColorPicker, F8OpensOnTheRgbaTextAndOkWritesItBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "a {\n  color: rgba(255, 0, 0, 0.5);\n}\n")), nullptr);
    const QString before = h.Text();
    bool shown = false;
    QImage shot;
    QPoint top, at120, barTop;
    // Runs when the picker opens. The checks and clicks happen there, and points are measured in
    // dialog coordinates for use after the dialog closes.
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *f = qobject_cast<TfmColorPickerEx *>(d);
        ASSERT_NE(f, nullptr);
        shown = true;
        EXPECT_EQ(AStd(f->windowTitle()), "Color Picker");
        EXPECT_EQ(AStd(f->cbxResultType->currentText()), "rgba");
        EXPECT_EQ(AStd(f->edA->text()), "0.5");
        EXPECT_EQ(AStd(f->edColor->text()), "rgba(255, 0, 0, 0.5)");
        // The document's colour is offered below.
        EXPECT_TRUE(f->ColorGrid1->isVisible());
        // Lets the dialog paint before it is grabbed.
        QTest::qWait(100);
        shot = f->grab().toImage();
        // Half of ImageHS's height is taken as the wheel's radius. Its corner, mapped into the
        // dialog, makes the points match the grabbed image.
        const int r = f->ImageHS->height() / 2;
        const QPoint origin = f->ImageHS->mapTo(f, QPoint(0, 0));
        // Just beside the marker, which sits at the top on red.
        top = origin + QPoint(r + 12, 4);
        // Eight pixels inside the rim, 120 degrees clockwise from the top. With r = 100, x = 100 +
        // 92·0.866 ≈ 179 and y = 100 + 92·0.5 = 146.
        const double a = 120 * M_PI / 180, dist = r - 8;
        at120 = origin + QPoint(int(r + dist * std::sin(a)), int(r - dist * std::cos(a)));
        // The top centre of the lightness bar, expected white.
        barTop = f->ImageL->mapTo(f, QPoint(f->ImageL->width() / 2, 0));
        f->btnOK->click();
    });
    ASSERT_TRUE(RunInsertColour(h, 14, 1));
    ASSERT_TRUE(shown);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral(SCREENSHOT_DIR "/colorpicker-rgba.png"));
    // The grab is in device pixels, so logical points are scaled by the ratio.
    const qreal ratio = shot.devicePixelRatio();
    const auto pixel = [&](const QPoint &P) { return shot.pixelColor(int(P.x() * ratio), int(P.y() * ratio)); };
    EXPECT_TRUE(Reddish(pixel(top))) << AStd(pixel(top).name());
    EXPECT_TRUE(Greenish(pixel(at120))) << AStd(pixel(at120).name());
    EXPECT_EQ(pixel(barTop), QColor(Qt::white)) << AStd(pixel(barTop).name());
    // OK with the colour unchanged writes back text identical to before.
    EXPECT_EQ(AStd(h.Text()), AStd(before));
}

// On an X server: "Select..." takes a pixel of the screen.
TEST(ColorPickerOnX, SelectTakesAScreenPixel)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "a {\n  color: #000000;\n}\n")), nullptr);
    // A frameless top-most swatch of (30, 144, 77), which is 1E 90 4D in hex, the value expected
    // below.
    QWidget swatch;
    swatch.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette p = swatch.palette();
    p.setColor(QPalette::Window, QColor(30, 144, 77));
    swatch.setPalette(p);
    swatch.setAutoFillBackground(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Spans 120 to 20 pixels from the bottom-right corner, so the xdotool point at width − 70,
    // height − 70 is its centre.
    swatch.setGeometry(screen.width() - 120, screen.height() - 120, 100, 100);
    swatch.show();
    QTest::qWait(300);
    QString picked;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *f = qobject_cast<TfmColorPickerEx *>(d);
        ASSERT_NE(f, nullptr);
        // Started before btnSelect is clicked, because the screen picker only returns on a click;
        // this click arrives 600 ms later.
        QTimer::singleShot(600, [&] {
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(screen.width() - 70),
                               QString::number(screen.height() - 70), QStringLiteral("click"), QStringLiteral("1")});
        });
        f->btnSelect->click(); // the screen picker runs and closes on the click
        picked = f->edColor->text();
        f->btnOK->click();
    });
    ASSERT_TRUE(RunInsertColour(h, 11, 1));
    EXPECT_EQ(AStd(picked), "#1E904D");
    EXPECT_TRUE(h.Text().contains(QStringLiteral("color: #1E904D;"))) << AStd(h.Text());
}

TEST(SpecialCharacters, InsertPutsTheEntityAtTheCaretAndCloseHides)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Caret column 10 is just after "<p>price: ", before "</p>".
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.htm"), "<p>price: </p>\n")), nullptr);
    h.SetCaret(10, 0);
    ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLChar")));
    TfmChar *f = nullptr;
    // The window is not modal, so it is looked for instead of answered: the active window first,
    // replaced by any visible top-level TfmChar.
    ASSERT_TRUE(h.WaitFor([&] {
        f = qobject_cast<TfmChar *>(QApplication::activeWindow());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TfmChar *>(w); c && c->isVisible())
                f = c;
        return f != nullptr;
    }));
    ASSERT_TRUE(f->Loaded);
    // Column 1 holds the entity text.
    const QList<QTreeWidgetItem *> euro = f->lvCharMap->findItems(QStringLiteral("&euro;"), Qt::MatchExactly, 1);
    ASSERT_EQ(euro.size(), 1);
    const int index = f->lvCharMap->indexOfTopLevelItem(euro[0]);
    // The list index maps to a grid cell as (index / ColumnCount, index % ColumnCount). In the
    // next test's 26-entry file, index 25 is cell (1, 0).
    f->CharMap->setCurrentCell(index / f->ColumnCount, index % f->ColumnCount);
    EXPECT_EQ(f->lbDescription->text(), euro[0]->text(0));
    // Unticked so Insert leaves the window open, as checked below.
    f->cbCloseOnInsert->setChecked(false);
    f->findChild<QPushButton *>(QStringLiteral("InsertButt"))->click();
    EXPECT_EQ(AStd(h.Text()), "<p>price: &euro;</p>\n\n");
    EXPECT_TRUE(f->isVisible());
    // The focus went back to the editor.
    const auto editorFocused = [&] {
        QWidget *w = h.Editor()->window()->focusWidget();
        return w == h.Editor() || h.Editor()->isAncestorOf(w);
    };
    EXPECT_TRUE(h.WaitFor(editorFocused));
    // Close is found by its caption.
    QPushButton *close = nullptr;
    for (QPushButton *b : f->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Close"))
            close = b;
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(f->isVisible());
    // Shown again: the same window.
    ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLChar")));
    EXPECT_TRUE(f->isVisible());
}

TEST(SpecialCharacters, WindowFromAFileOfItsOwn)
{
    // 26 characters: two grid rows, the cells after the 26th cannot be
    // chosen; a line without "|" has only a description.
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // 26 entries in file order: the euro line, 24 numbered letter lines with keys from 65 to 88,
    // then a line with key "x" and no "|".
    QString ini = QStringLiteral("[General]\n8364=&euro;|euro sign\n");
    for (int i = 0; i < 24; ++i)
        ini += QStringLiteral("%1=&#%1;|letter %1\n").arg(65 + i);
    ini += QStringLiteral("x=just a note\n");
    // Built directly on its own file, outside the menu command.
    TfmChar f(nullptr, h.WriteFile(QStringLiteral("entities.ini"), ini.toUtf8()));
    f.show();
    EXPECT_TRUE(f.Loaded);
    EXPECT_EQ(f.CharMap->rowCount(), 2);
    EXPECT_EQ(f.lvCharMap->topLevelItemCount(), 26);
    QTreeWidgetItem *euro = f.lvCharMap->topLevelItem(0);
    EXPECT_EQ(euro->text(0), QStringLiteral("euro sign"));
    EXPECT_EQ(euro->text(1), QStringLiteral("&euro;"));
    // Column 2 is the key read as a code point: 8364 is 0x20AC.
    EXPECT_EQ(euro->text(2), QString(QChar(0x20AC)));
    EXPECT_EQ(f.lbDescription->text(), QStringLiteral("euro sign"));
    QTreeWidgetItem *note = f.lvCharMap->topLevelItem(25);
    EXPECT_EQ(note->text(0), QStringLiteral("just a note"));
    EXPECT_EQ(note->text(1), QString());
    // A key that is not a number leaves column 2 as QChar(0).
    EXPECT_EQ(note->text(2), QString(QChar(0)));
    // Only indices 0 to 25 exist.
    EXPECT_TRUE(f.SelectCharacter(25));
    EXPECT_FALSE(f.SelectCharacter(26));
    f.CharMap->setCurrentCell(1, 0); // the 26th
    EXPECT_EQ(f.lbDescription->text(), QStringLiteral("just a note"));
    f.CharMap->setCurrentCell(1, 5); // past the end: stays
    EXPECT_EQ(f.CharMap->currentRow(), 1);
    EXPECT_EQ(f.CharMap->currentColumn(), 0);

    // Without a document Insert does nothing and the window stays.
    h.Run(QStringLiteral("ActCloseAll"));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == nullptr; }));
    f.CharMap->setCurrentCell(0, 0);
    f.InsertButtClick();
    EXPECT_TRUE(f.isVisible());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("c.htm"), "ab")), nullptr);
    h.SetCaret(1, 0);
    // This window keeps its close-on-insert setting as built, so the insert also hides it.
    f.InsertButtClick();
    EXPECT_EQ(AStd(h.Text()), "a&euro;b\n");
    EXPECT_FALSE(f.isVisible());
}

TEST(SpecialCharacters, ConversionsActOnTheSelectionOnly)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Each two-byte sequence is one character. From start 2, past the first character and "[", ten
    // characters cover "<p>", one character, a space, one character and "</p>".
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("e.htm"), "\xc3\xa9[<p>\xc3\xa9 \xc3\xbc</p>]\xc3\xa9")), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    e.SetSelStart(2);
    e.SetSelLength(10);
    ASSERT_EQ(AStd(e.SelText()), "<p>\xc3\xa9 \xc3\xbc</p>");
    ASSERT_TRUE(h.Run(QStringLiteral("ActCharsToEntities")));
    // The characters outside the brackets stay as they were, so only the selection was converted;
    // the next command restores it.
    EXPECT_EQ(AStd(h.Text()), "\xc3\xa9[<p>&eacute; &uuml;</p>]\xc3\xa9\n");
    ASSERT_TRUE(h.Run(QStringLiteral("ActEntitiesToChars")));
    EXPECT_EQ(AStd(h.Text()), "\xc3\xa9[<p>\xc3\xa9 \xc3\xbc</p>]\xc3\xa9\n");
}

TEST(PhpServerVariable, InsertsTheChosenKeyOrWrapsTheSelection)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("v.php"), "<?php echo ; ?>\n")), nullptr);
    // Column 11 is just after "<?php echo ", before the ";".
    h.SetCaret(11, 0);
    QString caption;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *f = qobject_cast<TfmVariable *>(d);
        ASSERT_NE(f, nullptr);
        caption = f->windowTitle();
        // findItems searches column 0 for the exact name.
        const QList<QTreeWidgetItem *> uri =
            f->lvVariables->findItems(QStringLiteral("REQUEST_URI"), Qt::MatchExactly);
        ASSERT_EQ(uri.size(), 1);
        f->lvVariables->setCurrentItem(uri[0]);
        f->accept();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActPHPVar")));
    EXPECT_EQ(AStd(caption), "PHP Server Variables");
    EXPECT_EQ(AStd(h.Text()), "<?php echo $_SERVER[\"REQUEST_URI\"]; ?>\n\n");

    // No variable chosen: the selection is wrapped.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("w.php"), "<?php echo HOME; ?>\n")), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    // Selects "HOME", the four characters after "<?php echo ".
    e.SetSelStart(11);
    e.SetSelLength(4);
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *f = qobject_cast<TfmVariable *>(d);
        ASSERT_NE(f, nullptr);
        f->lvVariables->clearSelection();
        f->accept();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActPHPVar")));
    EXPECT_EQ(AStd(h.Text()), "<?php echo $_SERVER[\"HOME\"]; ?>\n\n");
    // Cancel inserts nothing.
    TProgramHarness::AnswerNextDialog([&](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
    ASSERT_TRUE(h.Run(QStringLiteral("ActPHPVar")));
    EXPECT_EQ(AStd(h.Text()), "<?php echo $_SERVER[\"HOME\"]; ?>\n\n");
}

namespace {

// A local stand-in of the libraries page: python3's web server on a free
// loopback port, serving Folder.
class THostedLibraryStandIn
{
public:
    explicit THostedLibraryStandIn(const QString &Folder)
    {
        // Lets the system choose a free loopback port, then frees it for python3 to bind.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        Port = probe.serverPort();
        probe.close();
        Server.setWorkingDirectory(Folder);
        Server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                 QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                 QString::number(Port)});
        Server.waitForStarted();
        // Polls up to 100 times, a 100 ms connect plus a 50 ms pause each, until the server
        // accepts. If it never does, the loop just ends.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, Port);
            if (s.waitForConnected(100))
                break;
            QTest::qWait(50);
        }
    }
    ~THostedLibraryStandIn() { Stop(); }
    // Checks the process state first, so the explicit Stop in a test and the later one from the
    // destructor do not clash.
    void Stop()
    {
        if (Server.state() != QProcess::NotRunning) {
            Server.kill();
            Server.waitForFinished();
        }
    }
    // Joins Port and Path onto the loopback address.
    QString Url(const QString &Path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port).arg(Path); }

    quint16 Port = 0;
    QProcess Server;
};

// One h3 heading with two snippet entries; the second snippet is spread over several lines. It
// also has two scripts that print the selection prefix to the console, one at once and one after
// 300 ms. The tests expect neither to choose anything or reach the text.
const char *const LibrariesFixture = R"HTML(<!DOCTYPE html>
<html><body><article>
<h3 id="jquery">jQuery</h3>
<dl>
<dt>3.x snippet:</dt>
<dd><code class="snippet">&lt;script src="https://cdn.test/jquery/3.7.1/jquery.min.js"&gt;&lt;/script&gt;</code></dd>
<dt>2.x snippet:</dt>
<dd><code class="snippet">&lt;script
      src="https://cdn.test/jquery/2.2.4/jquery.min.js"&gt;
  &lt;/script&gt;</code></dd>
<dt>site:</dt><dd>jquery.com</dd>
</dl>
<script>console.log("JS_LIB_SELECT:evil");</script>
</article>
<script>setTimeout(function () { console.log("JS_LIB_SELECT:late evil"); }, 300);</script>
</body></html>
)HTML";

// Has a </head> line, so the test can check that the inserted script lands before it.
const char *const PageWithHead = "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n</body>\n</html>\n";

// Runs the library command, waits for the list, checks it, clicks heading
// Heading; the dialog's list is handed to Check.
void PickLibrary(TProgramHarness &H, int Heading, const std::function<void(TfmInsertJSLibrary &)> &Check)
{
    bool answered = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *f = qobject_cast<TfmInsertJSLibrary *>(d);
        ASSERT_NE(f, nullptr);
        answered = true;
        QWebEnginePage *list = f->WebkitBrowser->page();
        // Counts the page's h3 headings, blocking until the asynchronous callback fires. It
        // returns -1 if the callback never does.
        const auto headings = [&] {
            int n = -1;
            bool done = false;
            list->runJavaScript(QStringLiteral("document.querySelectorAll('h3').length"), [&](const QVariant &V) {
                n = V.toInt();
                done = true;
            });
            H.WaitFor([&] { return done; });
            return n;
        };
        // Ready once Shown is filled and the page shows one heading per entry.
        ASSERT_TRUE(H.WaitFor([&] { return !f->Shown.isEmpty() && headings() == f->Shown.size(); }, 30000));
        Check(*f);
        // Whatever the page printed, the dialog is still open.
        H.Wait(600);
        ASSERT_TRUE(f->isVisible());
        // Clicking heading number Heading picks that entry and should close the dialog. If it
        // stays open, it is rejected so Run can return.
        list->runJavaScript(QStringLiteral("document.querySelectorAll('h3')[%1].click();").arg(Heading));
        H.WaitFor([&] { return !f->isVisible(); }, 10000);
        if (f->isVisible())
            f->reject();
    });
    ASSERT_TRUE(H.Run(QStringLiteral("ActJSLibrary")));
    ASSERT_TRUE(answered);
}

} // namespace

TEST(HostedLibraries, TwoVersionsGiveTwoHeadingsAndAClickGivesOneLine)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The folder holding libs.html is the one served.
    const QString folder = QFileInfo(h.WriteFile(QStringLiteral("standin/libs.html"), LibrariesFixture)).path();
    THostedLibraryStandIn standIn(folder);
    HostedLibrariesURL = standIn.Url(QStringLiteral("libs.html"));
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), PageWithHead)), nullptr);
    // Heading 1 is the second entry, the 2.x snippet.
    PickLibrary(h, 1, [&](TfmInsertJSLibrary &F) {
        EXPECT_TRUE(F.FromPage);
        // The remote page has no way to the program.
        QString bridge;
        // SecretBrowser loads the remote page; neither QuarnfoldData nor qt may exist there.
        F.SecretBrowser->runJavaScript(QStringLiteral("typeof QuarnfoldData + ' ' + typeof qt"),
                                       [&](const QVariant &V) { bridge = V.toString(); });
        ASSERT_TRUE(h.WaitFor([&] { return !bridge.isEmpty(); }));
        EXPECT_EQ(AStd(bridge), "undefined undefined");
        ASSERT_EQ(F.Shown.size(), 2);
        EXPECT_EQ(AStd(F.Shown[0].Title), "jQuery (3.x snippet)");
        EXPECT_EQ(AStd(F.Shown[1].Title), "jQuery (2.x snippet)");
    });
    // Splits on either line ending.
    const QStringList lines = h.Text().split(QRegularExpression(QStringLiteral("\r?\n")));
    const QString want = QStringLiteral("<script src=\"https://cdn.test/jquery/2.2.4/jquery.min.js\"> </script>");
    // QStringList::indexOf with a regular expression needs a whole-line match. The leading \s*
    // allows indentation, and the multi-line snippet must come out folded onto this single line.
    const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("\\s*") + QRegularExpression::escape(want)));
    ASSERT_GE(at, 0) << AStd(h.Text());
    EXPECT_LT(at, lines.indexOf(QStringLiteral("</head>"))) << AStd(h.Text());
    EXPECT_FALSE(h.Text().contains(QStringLiteral("evil")));
    HostedLibrariesURL.clear();
}

TEST(HostedLibraries, WithoutThePageTheBuiltInListShowsAndWorks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString folder = QFileInfo(h.WriteFile(QStringLiteral("standin/other.html"), "<p>no libraries</p>")).path();
    THostedLibraryStandIn standIn(folder);
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), PageWithHead)), nullptr);
    // Three ways the page gives no list. The third URL points at the same port after the server
    // has stopped.
    const struct
    {
        const char *Case;
        QString Url;
    } cases[] = {
        {"404", standIn.Url(QStringLiteral("missing.html"))},
        {"no libraries", standIn.Url(QStringLiteral("other.html"))},
        {"server stopped", QStringLiteral("http://127.0.0.1:%1/libs.html").arg(standIn.Port)},
    };
    QString builtIn;
    for (const auto &c : cases) {
        // The server stops only when its case is reached, so it must stay last.
        if (QLatin1String(c.Case) == QLatin1String("server stopped"))
            standIn.Stop();
        HostedLibrariesURL = c.Url;
        // Undoes the previous case's insertion before the next one.
        h.Run(QStringLiteral("ActUndo"));
        PickLibrary(h, 0, [&](TfmInsertJSLibrary &F) {
            EXPECT_FALSE(F.FromPage) << c.Case;
            EXPECT_GE(F.Shown.size(), 10) << c.Case;
            // Heading 0 inserts the first entry's code.
            builtIn = F.Shown[0].Code;
        });
        EXPECT_TRUE(h.Text().contains(builtIn)) << c.Case << "\n" << AStd(h.Text());
    }
    HostedLibrariesURL.clear();
}

namespace {

QStringList RowsAfterTyping(TProgramHarness &H, const QString &Trigger)
{
    TEasyEdit &e = H.Editor()->Editor();
    H.Type(Trigger);
    // Gives the popup 2 s to open by itself, then asks for it explicitly. No popup gives an empty
    // list.
    if (!H.WaitFor([&] { return e.PopupListShowing(); }, 2000))
        H.Run(QStringLiteral("ActShowAutoComplete"));
    if (!H.WaitFor([&] { return e.PopupListShowing(); }) || !e.PopupListBox())
        return {};
    return e.PopupListBox()->Items();
}

bool Offers(const QStringList &Rows, const QString &Name)
{
    // Substring match, since a row may carry more than the bare name.
    return std::any_of(Rows.begin(), Rows.end(), [&](const QString &R) { return R.contains(Name); });
}

} // namespace

TEST(Frameworks, ATickedLibraryFeedsCompletion)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(CodeLibraries, nullptr);
    // Registers a library "fancy" for HTML files whose entries file defines the tag fancy-card.
    const QString folder =
        QFileInfo(h.WriteFile(QStringLiteral("libs/libraries.ini"),
                              "[%ext_libraries]\n1=fancy\n[%fancy]\nentries=fancy.ini\nfiletype=HTML\n"))
            .path();
    h.WriteFile(QStringLiteral("libs/fancy.ini"), "[card]\nittype=html-tag\nname=fancy-card\n");
    // Saved here and restored at the end of the test.
    const QString savedFolder = CodeLibraries->LibrariesFolder;
    // Stored with a trailing slash added to the folder path.
    CodeLibraries->LibrariesFolder = folder + QStringLiteral("/");
    // Rereads the library list from the new folder.
    CodeLibraries->LoadExtLibraries();
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/index.html"), "<html>\n<body>\n\n</body>\n</html>\n")), nullptr);
    // The caret is on the empty line inside body.
    h.SetCaret(0, 2);
    EXPECT_FALSE(Offers(RowsAfterTyping(h, QStringLiteral("<")), QStringLiteral("fancy-card")));
    // Closes the popup before the dialog opens.
    h.Key(Qt::Key_Escape);
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *list = d->findChild<QTreeWidget *>(QStringLiteral("lvOptions"));
        ASSERT_NE(list, nullptr);
        // The one library is listed, unticked, and gets ticked here.
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActSelectFrameworks")));
    {
        // The tick is stored as a boolean named after the library under FrameworksRegistryKey().
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKeyReadOnly(FrameworksRegistryKey()));
        EXPECT_TRUE(reg.ReadBool(QStringLiteral("fancy")));
    }
    // Removes the "<" typed earlier, so retyping it opens a fresh popup.
    h.Key(Qt::Key_Backspace);
    const QStringList rows = RowsAfterTyping(h, QStringLiteral("<"));
    EXPECT_TRUE(Offers(rows, QStringLiteral("fancy-card"))) << AStd(rows.join(u'\n'));
    CodeLibraries->LibrariesFolder = savedFolder;
}
