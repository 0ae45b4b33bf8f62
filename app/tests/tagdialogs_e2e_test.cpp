// The tag dialogs in the running program: opened by their commands and keys
// on a saved page, they insert at the caret (one undo takes the tag away),
// and opened on an element and confirmed untouched they leave the page as
// it was.
#include "programharness.h"

#include "cmd_markup.h"
#include "colorpanel.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "editprocs_css.h"
#include "numberspin.h"
#include "projects.h"
#include "tagforms.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Starts Program with Args, waits at most 30 seconds and returns only its standard output,
// trimmed. A missing or failing program gives an empty string, which callers catch through later
// checks: an empty answer from identify splits into a one-element list, so the size check fails.
QString RunProgram(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.start(Program, Args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Puts the caret Offset characters into Text (line breaks as "\n" or CR LF).
void CaretAt(TProgramHarness &H, const QString &Text, qsizetype Offset)
{
    const QString before = Text.left(Offset);
    const int line = int(before.count(u'\n'));
    const int column = int(Offset - (before.lastIndexOf(u'\n') + 1));
    // SetCaret takes the column first and the line second, as everywhere in these tests.
    H.SetCaret(column, line);
}

// Finds a descendant of Dialog by object name and type, or null when none matches. Callers use the
// result without checking, so each name must match the dialog's own object names.
template <typename W> W *Child(QWidget *Dialog, const char *Name)
{
    return Dialog->findChild<W *>(QLatin1String(Name));
}

} // namespace

// Ctrl+M on a page saved beside a PNG: typing the file's name fills in the
// size ImageMagick reports, OK puts the tag at the caret, one undo removes
// it.
TEST(TagDialogs, ImageByCtrlMTakesTheFileSize)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The page lies in site/ beside the image, so typing the bare file name in the dialog finds
    // the image relative to the page.
    const QString page = h.WriteFile(QStringLiteral("site/page.html"), "<p>one</p>\n");
    // The space in the file name checks that src keeps the name exactly as typed.
    const QString png = h.Path(QStringLiteral("site/pic one.png"));
    // ImageMagick makes a 37x23 red PNG. identify then reads the size back, so the expected width
    // and height come from the tool that reported them.
    RunProgram(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("37x23"), QStringLiteral("xc:red"), png});
    const QStringList size = RunProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), png})
                                 .split(u' ');
    // A missing convert or identify leaves a one-element list here and stops the test.
    ASSERT_EQ(size.size(), 2);
    ASSERT_NE(h.Open(page), nullptr);
    h.SetCaret(3, 0);
    const QString before = h.Text();
    QString width, height, caption;
    // The handler is registered before the key press, so it is in place when the modal dialog
    // shows.
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        caption = D->windowTitle();
        auto *source = Child<QLineEdit>(D, "edSource");
        // Keys are sent one by one to the focused field, as a user types them. Width and height
        // are read after the typing, so they prove the dialog filled them in from the file.
        source->setFocus();
        QTest::keyClicks(source, QStringLiteral("pic one.png"));
        width = Child<TNumberSpin>(D, "edWidth")->Text();
        height = Child<TNumberSpin>(D, "edHeight")->Text();
        Child<QPushButton>(D, "btnOK")->click();
    });
    h.Keys(QKeySequence(QStringLiteral("Ctrl+M")));
    // The tag goes in after the dialog closes, so the test polls until the text differs.
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_EQ(caption, QStringLiteral("Image"));
    EXPECT_EQ(width, size[0]);
    EXPECT_EQ(height, size[1]);
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<p><img src=\"pic one.png\" width=\"37\" height=\"23\" alt=\"\">one")))
        << h.Text().toStdString();
    // One undo must remove the whole insertion, not part of it.
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text(), before);
}

// Ctrl+T with 2 rows and 3 columns inserts the table; the rows field takes
// no typed "-", and rows "--" pasted are refused with a message and the
// dialog stays.
TEST(TagDialogs, TableByCtrlT)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The page holds one line break, and the caret at 0,0 puts the table at the start of the text.
    const QString page = h.WriteFile(QStringLiteral("t.html"), "\n");
    ASSERT_NE(h.Open(page), nullptr);
    h.SetCaret(0, 0);
    const QString before = h.Text();
    QString refusal, typed;
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        auto *rows = Child<TNumberSpin>(D, "edRows");
        rows->setFocus();
        // Each typed "-" is refused as it is typed, so the field stays empty (typed is expected to
        // be "").
        QTest::keyClicks(rows, QStringLiteral("--"));
        typed = rows->Text();
        // A paste goes past the per-key filter, so "--" reaches the field and only OK can refuse
        // it.
        QGuiApplication::clipboard()->setText(QStringLiteral("--"));
        QTest::keyClick(rows, Qt::Key_V, Qt::ControlModifier);
        // The message box is answered by a second handler, registered before the OK click below
        // because that click raises the box.
        TProgramHarness::AnswerNextDialog([&, D](QWidget *Box) {
            // The box's text is read through the label object name that QMessageBox gives it.
            refusal = Box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::keyClick(Box, Qt::Key_Return);
            // After 50 ms, with D as the timer's context, the box has closed and the Table dialog
            // is running again. The valid values and the second OK go in then.
            QTimer::singleShot(50, D, [D] {
                Child<TNumberSpin>(D, "edRows")->SetText(QStringLiteral("2"));
                auto *columns = Child<TNumberSpin>(D, "edColumns");
                // Setting 2 and stepping by one checks the spin step, and the three expected
                // columns follow from it.
                columns->SetText(QStringLiteral("2"));
                columns->stepBy(1);
                Child<QPushButton>(D, "btnOK")->click();
            });
        });
        Child<QPushButton>(D, "btnOK")->click();
    });
    h.Keys(QKeySequence(QStringLiteral("Ctrl+T")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_EQ(typed, QString());
    EXPECT_EQ(refusal, QStringLiteral("Please enter a valid number."));
    // want is built with CR LF and the indent unit per nesting level. Both texts are then brought
    // to LF, so only the structure is compared, not the line-break style.
    const QString u = IndentUnit();
    QString want = QStringLiteral("<table>\r\n");
    for (int r = 0; r < 2; ++r) {
        want += u + QStringLiteral("<tr>\r\n");
        for (int c = 0; c < 3; ++c)
            want += u + u + QStringLiteral("<td></td>\r\n");
        want += u + QStringLiteral("</tr>\r\n");
    }
    want += QStringLiteral("</table>");
    QString text = h.Text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    want.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // startsWith is used because the page's own line break follows the table.
    EXPECT_TRUE(text.startsWith(want)) << text.toStdString();
}

// The Table dialog's background swatch shows the colour chosen.
TEST(TagDialogs, TableSwatchShowsItsColour)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("s.html"), "\n")), nullptr);
    QImage shot;
    QRect swatch;
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        auto *panel = D->findChild<QWidget *>(QStringLiteral("pnlBgColor"));
        // The colour is set on the panel directly rather than through a colour picker.
        SetColorPanelValue(panel, HexToColor(QStringLiteral("#FF0000")));
        // The size is adjusted and pending events run, so the layout and painting are done before
        // the grab.
        D->adjustSize();
        QCoreApplication::processEvents();
        shot = D->grab().toImage();
        // The swatch rectangle is taken in the dialog's coordinates, the same ones as the grabbed
        // image.
        swatch = QRect(panel->mapTo(D, QPoint(0, 0)), panel->size());
        shot.save(QStringLiteral(SCREENSHOT_DIR "/tagdialog-table.png"));
        // Cancel leaves the page unchanged; only the pixels are checked.
        Child<QPushButton>(D, "btnCancel")->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLTable")));
    ASSERT_TRUE(h.WaitFor([&] { return !shot.isNull(); }));
    // The grab is in device pixels, so the logical centre is scaled by the ratio. With a ratio of
    // 2, a centre of (40,10) is read at (80,20).
    const qreal dpr = shot.devicePixelRatio();
    const QColor c = shot.pixelColor(QPointF(swatch.center()).toPoint() * dpr);
    // QColor::name gives lower-case #rrggbb.
    EXPECT_EQ(c.name(), QStringLiteral("#ff0000"));
}

// Every dialog with an edit mode, opened on its element and confirmed
// untouched, leaves the page as html5lib reads it; only the cell's legacy
// attributes move into its style.
TEST(TagDialogs, UntouchedEditsLeaveThePage)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The fixture mixes entities inside attributes, non-ASCII text, boolean and empty attributes,
    // legacy table and cell attributes, and CSS with decimals and keywords. These are the parts an
    // untouched dialog could rewrite.
    const QByteArray fixture =
        "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
        "<a href=\"page.html?a=1&amp;b=2\" title=\"Say &quot;hi&quot;\" target=\"_blank\">link</a>\n"
        "<a href=\"mailto:me@example.org?subject=Hello&amp;cc=you@example.org\">mail</a>\n"
        "<a id=\"top\">mark</a>\n"
        "<img src=\"pic.png\" width=\"10\" height=\"20\" alt=\"Grüße\" style=\"float: left\">\n"
        "<table style=\"width: 1.5em; border-width: 2px\" cellpadding=\"4\"><tr>"
        "<td align=\"center\" bgcolor=\"red\">c</td></tr></table>\n"
        "<ul style=\"color: red; list-style-type: circle\"><li>x</li></ul>\n"
        "<ol type=\"a\" start=\"3\"><li>y</li></ol>\n"
        "<hr style=\"width: auto; height: 2px; background-color: #333333; border: none\">\n"
        "<form id=\"f1\" action=\"/go\" method=\"post\">\n"
        "<input type=\"text\" name=\"q\" placeholder=\"Search…\" maxlength=\"20\" disabled readonly=\"\">\n"
        "<textarea name=\"t\" rows=\"3\">one\ntwo</textarea>\n"
        "<input type=\"checkbox\" name=\"c\" value=\"1\" checked>\n"
        "<input type=\"radio\" name=\"r\" value=\"2\">\n"
        "<input type=\"submit\" name=\"b\" value=\"Send &amp; go\">\n"
        "<input type=\"image\" name=\"i\" src=\"go.png\" alt=\"Go\">\n"
        "<input type=\"hidden\" name=\"h\" value=\"x&lt;y\">\n"
        "<select name=\"s\" size=\"4\" multiple><option>A</option></select>\n"
        "</form>\n"
        "<iframe src=\"frame.html\" width=\"300\" seamless style=\"vertical-align: top\"></iframe>\n"
        "</body></html>\n";
    const QString page = h.WriteFile(QStringLiteral("site/edit.html"), fixture);
    ASSERT_NE(h.Open(page), nullptr);
    // Each entry holds the text that finds the element's opening tag and the action that opens its
    // dialog.
    const struct
    {
        const char *Find;
        const char *Action;
    } elements[] = {
        {"<a href=\"page", "ActHTMLLink"},  {"<a href=\"mailto", "ActHTMLLink"}, {"<a id", "ActHTMLLink"},
        {"<img", "ActHTMLImage"},           {"<table", "ActHTMLTable"},          {"<td", "ActHTMLCell"},
        {"<ul", "ActHTMLList"},             {"<ol", "ActHTMLList"},              {"<hr", "ActHTMLLine"},
        {"<form", "ActHTMLForm"},           {"<input type=\"text\"", "ActHTMLTextBox"},
        {"<textarea", "ActHTMLTextArea"},   {"<input type=\"checkbox\"", "ActHTMLCheckBox"},
        {"<input type=\"radio\"", "ActHTMLRadioButt"}, {"<input type=\"submit\"", "ActHTMLButton"},
        {"<input type=\"image\"", "ActHTMLFmImage"},   {"<input type=\"hidden\"", "ActHTMLHidden"},
        {"<select", "ActHTMLListBox"},      {"<iframe", "ActHTMLIFrame"},
    };
    // The text is read again each round, because a confirmed dialog may rewrite its element and
    // move the offsets of those after it.
    for (const auto &e : elements) {
        const QString text = h.Text();
        const qsizetype at = text.indexOf(QString::fromUtf8(e.Find));
        ASSERT_GE(at, 0) << e.Find;
        // Two characters past the match puts the caret inside the tag name, for example "<i|mg",
        // so the command edits that element rather than inserting a new one.
        CaretAt(h, text, at + 2);
        bool shown = false;
        TProgramHarness::AnswerNextDialog([&](QWidget *D) {
            shown = true;
            Child<QPushButton>(D, "btnOK")->click();
        });
        ASSERT_TRUE(h.Run(QString::fromLatin1(e.Action))) << e.Action;
        // EXPECT rather than ASSERT: a dialog that never shows is reported, and the remaining
        // elements are still tried.
        EXPECT_TRUE(h.WaitFor([&] { return shown; })) << e.Action;
        // A short pause lets the page take the result before the next element is looked for.
        h.Wait(50);
    }
    // Both pages as html5lib reads them: every element with its attributes
    // and the text, in document order.
    const QString script = QStringLiteral(
        "import html5lib, json, sys\n"
        "out = []\n"
        "for name in sys.argv[1:]:\n"
        "    doc = html5lib.parse(open(name, 'rb').read().decode('utf-8'), namespaceHTMLElements=False)\n"
        "    out.append([[e.tag, dict(e.attrib), (e.text or '').strip()] for e in doc.iter()])\n"
        "print(json.dumps(out))\n");
    const QString edited = h.Path(QStringLiteral("site/edited.html"));
    {
        QFile f(edited);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(h.Text().toUtf8());
    }
    // python3 gets the script and both paths and prints a JSON array of two element lists: the
    // original first, then the edited page.
    const QJsonArray both = QJsonDocument::fromJson(
                                RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, page, edited}).toUtf8())
                                .array();
    ASSERT_EQ(both.size(), 2);
    QJsonArray was = both[0].toArray();
    const QJsonArray now = both[1].toArray();
    // Equal sizes mean no element was added or dropped; the loop below then compares the lists
    // element by element.
    ASSERT_EQ(was.size(), now.size());
    for (qsizetype i = 0; i < was.size(); ++i) {
        QJsonArray w = was[i].toArray();
        // The cell is the one allowed change. Its align and bgcolor attributes are replaced in the
        // expected list by exactly this style, with bgcolor "red" written as #FF0000. Every other
        // element must match exactly.
        if (w[0].toString() == u"td")
            w[1] = QJsonObject{{"style", "text-align: center; background-color: #FF0000"}};
        // Compact JSON strings are compared so that a failure prints both elements readably.
        EXPECT_EQ(QJsonDocument(w).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(now[i].toArray()).toJson(QJsonDocument::Compact).toStdString());
    }
}

// Result codes that mean nothing are not applied.
TEST(TagDialogs, UnknownResultCodesAreNotApplied)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("c.html"), "<p>x</p>\n")), nullptr);
    const QString before = h.Text();
    // Each of these codes must be refused, with false returned.
    for (int code : {0, 1, 8}) {
        TReceivedData r;
        // An opening and closing tag as TextA and TextB would change the text visibly if any code
        // were applied.
        r.TextA = QStringLiteral("<b>");
        r.TextB = QStringLiteral("</b>");
        EXPECT_FALSE(ApplyReceivedData(code, r)) << code;
    }
    EXPECT_EQ(h.Text(), before);
}

// The assets-browse folder is one for the program and belongs to the
// current project: a project made current brings its browse folder, the
// image dialog's file picker starts there, the folder of the picked file
// is stored for the project and is where the other asset pickers start;
// another project has its own.
TEST(TagDialogs, BrowseFolderFollowsTheProject)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The absolute path of each written index.html gives the project's root folder.
    const QString alpha = QFileInfo(h.WriteFile(QStringLiteral("alpha/index.html"), "<p>a</p>\n")).absolutePath();
    const QString beta = QFileInfo(h.WriteFile(QStringLiteral("beta/index.html"), "<p>b</p>\n")).absolutePath();
    // The space and "#" in the folder name check that src is written as a plain relative path.
    const QString images = QFileInfo(h.WriteFile(QStringLiteral("alpha/img #1/logo.png"), "x")).absolutePath();
    // Both projects are created with their portable root path and empty values for the other
    // settings.
    for (const auto &[name, root] : {std::pair{QStringLiteral("Alpha"), alpha}, std::pair{QStringLiteral("Beta"), beta}})
        WriteNewProject(name, EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(), QString(),
                        QString(), false);
    SetCurrentProject(QStringLiteral("Alpha"));
    // A project with no browse folder stored yet starts at its root.
    EXPECT_EQ(AssetsBrowseDir(), alpha);

    QStringList startedIn;
    // The hook stands in for the file picker: it records the folder the picker would start in and
    // returns logo.png without showing a window.
    MarkupOpenFileHook = [&](const QString &, const QString &, const QString &Folder) {
        startedIn << Folder;
        return images + QStringLiteral("/logo.png");
    };
    ASSERT_NE(h.Open(alpha + QStringLiteral("/index.html")), nullptr);
    h.SetCaret(0, 0);
    const QString before = h.Text();
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        Child<QPushButton>(D, "btnBrowse")->click();
        Child<QPushButton>(D, "btnOK")->click();
    });
    h.Keys(QKeySequence(QStringLiteral("Ctrl+M")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    // src is relative to the page's folder, alpha.
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<img src=\"img #1/logo.png\""))) << h.Text().toStdString();
    EXPECT_EQ(AssetsBrowseDir(), images);
    TProjectFolder stored;
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("Alpha"), stored));
    EXPECT_EQ(stored.AssetsBrowseDir, images);
    // A second asset picker goes through the same hook, so it adds the folder stored from the
    // first pick to startedIn.
    PickAssetFile(QStringLiteral("Select File"), QStringLiteral("All Files (*)"));

    // Switching projects brings each one's own folder back: Beta still has its root, and Alpha
    // keeps images.
    SetCurrentProject(QStringLiteral("Beta"));
    EXPECT_EQ(AssetsBrowseDir(), beta);
    SetCurrentProject(QStringLiteral("Alpha"));
    EXPECT_EQ(AssetsBrowseDir(), images);
    MarkupOpenFileHook = nullptr;
    // The expected {alpha, images} shows the image dialog starting at the project root and the
    // later picker starting at the folder of the picked file.
    EXPECT_EQ(startedIn, (QStringList{alpha, images}));
}

// Replace all (code 5) in an editor that selects column blocks only: the
// whole text is replaced, not a column of it; the numbered bookmarks go,
// a mark of another number stays; the editor's block mode comes back and
// one undo brings the old text.
TEST(TagDialogs, ReplaceAllKeepsTheBlockModeAndOtherMarks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("r.html"), "<p>first line</p>\n<p>two</p>\n<p>third</p>\n")), nullptr);
    // The editor and its source are used directly for bookmarks and the block selection mode.
    TEasyEdit &e = h.Editor()->Editor();
    TCustomEasyEditSource *src = e.EditSource();
    const QString before = h.Text();
    // Mark 3 goes on the second line and mark 12 on the third; QPoint holds column, then line.
    src->SetBookMark(3, QPoint(0, 1));
    src->SetBookMark(12, QPoint(0, 2));
    // Block mode is set first, so replacing all must still cover the whole text and not a column
    // of it.
    e.SetBlockSelMode(TEasyBlockSelMode::bsBlock);
    TReceivedData r;
    r.TextA = QStringLiteral("<h1>new</h1>\r\n<p>body</p>");
    EXPECT_TRUE(ApplyReceivedData(5, r));
    // Trimming drops the page's final line break before the compare.
    EXPECT_EQ(h.Text().trimmed(), QStringLiteral("<h1>new</h1>\n<p>body</p>"));
    EXPECT_EQ(e.BlockSelMode(), TEasyBlockSelMode::bsBlock);
    QPoint at;
    // Mark 3 must be gone and mark 12 must stay.
    EXPECT_FALSE(src->FindBookMark(3, at));
    EXPECT_TRUE(src->FindBookMark(12, at));
    e.SetBlockSelMode(TEasyBlockSelMode::bsBoth);
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text(), before);
}

// The paragraph, media query and viewport commands open their dialogs: an
// untouched paragraph keeps lengths with decimals and keywords, the media
// rule takes the ticked types in list order, the viewport tag goes into the
// head.
TEST(TagDialogs, ParagraphMediaAndViewport)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("p.html"),
                                 "<html><head><title>t</title></head><body>\n"
                                 "<p style=\"margin-left: auto; margin-top: 1.5em; color: red\">x</p>\n"
                                 "</body></html>\n")),
              nullptr);
    QString text = h.Text();
    // The caret goes inside "<p ", so the command edits that paragraph.
    CaretAt(h, text, text.indexOf(QStringLiteral("<p ")) + 2);
    QString shownTop;
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        shownTop = Child<TNumberSpin>(D, "edMarginTop")->Text();
        Child<QPushButton>(D, "btnOK")->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSParagraph")));
    // An untouched OK need not change the text, so the test waits for the dialog to be answered
    // and then gives the page a short pause.
    ASSERT_TRUE(h.WaitFor([&] { return !shownTop.isEmpty(); }));
    h.Wait(50);
    // The spin shows 1.5 from "1.5em", with the unit held apart from the number.
    EXPECT_EQ(shownTop, QStringLiteral("1.5"));
    // The whole style must come back unchanged: the auto keyword, the decimal value and the order
    // of the declarations.
    EXPECT_TRUE(h.Text().contains(QStringLiteral("margin-left: auto; margin-top: 1.5em; color: red")))
        << h.Text().toStdString();

    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        Child<QCheckBox>(D, "cbUserScalable")->setChecked(true);
        // The expected content has no user-scalable part, so Typical's values replace the tick set
        // before it.
        Child<QPushButton>(D, "btnTypical")->click();
        Child<QPushButton>(D, "btnOK")->click();
    });
    text = h.Text();
    ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLMetaViewport")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != text; }));
    const qsizetype meta = h.Text().indexOf(QStringLiteral(
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, maximum-scale=1.0\">"));
    // A position above 0 and before "</head>" puts the meta tag inside the head.
    EXPECT_GT(meta, 0) << h.Text().toStdString();
    EXPECT_LT(meta, h.Text().indexOf(QStringLiteral("</head>")));

    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("m.css"), "a { color: red; }\n")), nullptr);
    h.SetCaret(0, 0);
    text = h.Text();
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        auto *list = Child<QListWidget>(D, "cbxMediaTypes");
        // Only screen and print are ticked, whatever order the list holds them in. The expected
        // "print, screen" follows the list's own order.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(list->item(i)->text() == u"screen" || list->item(i)->text() == u"print"
                                             ? Qt::Checked
                                             : Qt::Unchecked);
        // The plain number 600 must come out as "(max-width:600px)".
        Child<QLineEdit>(D, "edMaxWidth")->setText(QStringLiteral("600"));
        Child<QPushButton>(D, "btnOK")->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSMedia")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != text; }));
    // The caret is at 0,0, so the rule opens the file.
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("@media print, screen and (max-width:600px){")))
        << h.Text().toStdString();
}

// The table command stays available after the end of the html element:
// Ctrl+T there, at the end of its line and on the line after it, opens the
// Table dialog like anywhere else in the page.
TEST(TagDialogs, TableDialogOpensAfterTheHtmlEnd)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The line is 27 characters long. Column 27 is the end of the html element's line, (0,1) is
    // the empty line after the final break, and column 20 is just before "</html>", a place inside
    // the page for comparison.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("e.html"), "<html><body>x</body></html>\n")), nullptr);
    for (const QPoint at : {QPoint(27, 0), QPoint(0, 1), QPoint(20, 0)}) {
        // The window is activated and the editor focused, so the key presses reach the editor.
        h.Window().activateWindow();
        h.Editor()->setFocus();
        h.SetCaret(at.x(), at.y());
        // The arrow keys move the caret through the editor's own key handling before the command's
        // enabled state is checked.
        h.Keys(QKeySequence(QStringLiteral("Right")));
        h.Keys(QKeySequence(QStringLiteral("Left")));
        EXPECT_TRUE(h.Action(QStringLiteral("ActHTMLTable"))->isEnabled()) << at.x() << "," << at.y();
        QString caption;
        TProgramHarness::AnswerNextDialog([&](QWidget *D) {
            caption = D->windowTitle();
            Child<QPushButton>(D, "btnCancel")->click();
        });
        h.Keys(QKeySequence(QStringLiteral("Ctrl+T")));
        // EXPECT with a 3-second limit lets the other positions run even if one fails.
        EXPECT_TRUE(h.WaitFor([&] { return !caption.isEmpty(); }, 3000)) << at.x() << "," << at.y();
        EXPECT_EQ(caption, QStringLiteral("Table"));
        // A short pause lets the cancelled dialog close before the next position.
        h.Wait(50);
    }
}
