// The code tools as a user runs them from the menus of the real program.
#include <gtest/gtest.h>

#include "programharness.h"

#include "jsexecuter.h"
#include "qf_editor.h"
#include "codetooldialogs.h"
#include "constants.h"
#include "childform.h"
#include "outputpanel.h"

#include "easyedit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include "easyeditwidget.h"
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {

bool CssoPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
           && QFile::exists(ToolScriptsFolder() + QStringLiteral("/csso/csso.js"));
}

void ClickOk(QWidget *Dialog) { Dialog->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click(); }

// Pixels of a clearly coloured hue (neither grey nor near white or black).
int ColouredPixels(const QImage &Image)
{
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80)
                ++n;
        }
    return n;
}

} // namespace

TEST(CodeTools, CompressingAPageMinifiesEveryStyleBlockIndentedLikeItsTagInOneUndoStep)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    if (!CssoPlaced())
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    // One block indented by four blanks, one by two, the caret outside both.
    const QString file = h.WriteFile(QStringLiteral("site/page.htm"),
                                     "<html>\n<head>\n    <style>\n    a  {  color : red ; }\n    </style>\n"
                                     "</head>\n<body>\n  <style>\n  b { margin : 0 }\n  </style>\n</body>\n</html>\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    h.SetCaret(0, 6);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSCompress")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }, 20000)) << h.Text().toStdString();
    QString text = h.Text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(text.toStdString(), "<html>\n<head>\n    <style>\n    a{color:red}</style>\n</head>\n<body>\n"
                                  "  <style>\n  b{margin:0}</style>\n</body>\n</html>\n\n");
    GetActiveEditor()->Undo();
    EXPECT_EQ(h.Text(), before);
}

TEST(CodeTools, APageWithoutStyleBlocksSaysThereIsNothingToCompress)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/plain.htm"), "<p>x</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSCompress")));
    EXPECT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 3000));
    EXPECT_EQ(h.Text(), before);
}

// Format HTML Code: its settings dialog opens with the document's indent
// (two blanks, or its tabs), and with OK that indent and the document's
// final line break stay.
TEST(CodeTools, FormatHtmlKeepsTheDocumentsIndentAndFinalLineBreak)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        !QFile::exists(ToolScriptsFolder() + QStringLiteral("/beautifyhtml/script.js")))
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    const struct
    {
        const char *Name;
        const char *Page;
        const char *Unit;
    } table[] = {
        {"blanks.html", "<html>\n<body>\n<div>\n  <p>x</p>\n  <ul>\n    <li>a</li></ul>\n</div>\n</body>\n</html>\n",
         "  "},
        {"tabs.html", "<html>\n<body>\n<div>\n\t<p>x</p>\n\t<ul>\n\t\t<li>a</li>\n\t</ul>\n</div>\n</body>\n</html>\n",
         "\t"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Name);
        const QString file = h.WriteFile(QString::fromLatin1(row.Name), row.Page);
        ASSERT_NE(h.Open(file), nullptr);
        ASSERT_EQ(h.Active()->IndentUnitText(), QString::fromLatin1(row.Unit));
        const QString before = h.Text();
        // Its settings dialog opens with the document's indent; OK.
        TProgramHarness::AnswerNextDialog([](QWidget *D) { ClickOk(D); });
        ASSERT_TRUE(h.Run(QStringLiteral("ActHTMLFormatter")));
        ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }, 20000)) << h.Text().toStdString();
        ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_TRUE(text.endsWith(QStringLiteral("</html>\n"))) << text.toStdString();
        const QString unit = QString::fromLatin1(row.Unit);
        // The body's children one unit in (the beautifier leaves the body
        // itself at the page's margin).
        EXPECT_TRUE(text.contains(QStringLiteral("\n") + unit + QStringLiteral("<div>\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\n") + unit + unit + QStringLiteral("<p>x</p>\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\n") + unit + unit + unit + QStringLiteral("<li>a</li>\n")))
            << text.toStdString();
        // No other indent than the document's.
        EXPECT_FALSE(text.contains(unit == QStringLiteral("\t") ? QStringLiteral("\n ") : QStringLiteral("\n\t")))
            << text.toStdString();
    }
}

namespace {

bool PrettierPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
           && QFile::exists(ToolScriptsFolder() + QStringLiteral("/prettier/standalone.js"));
}

QByteArray ReadAll(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// "Format CSS Code..." on a page: the settings dialog previews its sample,
// OK formats every style block indented like its tag, the script stays.
TEST(CodeTools, FormatCssShowsItsSettingsWithAPreviewThenFormatsEveryStyleBlock)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    if (!PrettierPlaced())
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    const QString file = h.WriteFile(QStringLiteral("site/two.html"),
                                     "<html>\n<head>\n    <style>\na{color:red}\n    </style>\n"
                                     "\t<style>b{margin:0}</style>\n<script>\nvar  x=1;\n</script>\n</head>\n</html>\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    QString title, sampleBefore, sampleAfter;
    int previews = 0;
    int colouredPixels = 0;
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        auto *d = qobject_cast<TFormatterOptionsDialog *>(D);
        if (!d) {
            D->close();
            return;
        }
        title = d->windowTitle();
        sampleBefore = ExampleCSS();
        // The preview of the sample arrives while the dialog shows.
        QElapsedTimer t;
        t.start();
        while (d->PreviewReplies == 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        previews = d->PreviewReplies;
        sampleAfter = d->ExampleText();
        d->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/format-css-dialog.png"));
        colouredPixels = ColouredPixels(d->EditorExample->grab().toImage());
        ClickOk(D);
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSFormatter")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }, 20000)) << h.Text().toStdString();
    EXPECT_EQ(title, QStringLiteral("CSS Formatter Settings"));
    EXPECT_GE(previews, 1);
    // The sample is drawn by the style sheet highlighter: coloured text, not
    // plain black on white.
    EXPECT_GT(colouredPixels, 100);
    EXPECT_TRUE(sampleAfter.contains(QStringLiteral("body {\n  font-family: Arial"))) << sampleAfter.toStdString();
    // OK wrote the options the run used, the language of the document first.
    const QByteArray written = ReadAll(SettingsFolder + QStringLiteral("/.prettierrc.json"));
    EXPECT_TRUE(written.startsWith("{\"parser\":\"css\",\"openingBraceNewLine\":false")) << written.toStdString();
    EXPECT_TRUE(QFile::exists(SettingsFolder + QStringLiteral("/.preview.prettierrc.json")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_EQ(ReadAll(file).toStdString(),
              "<html>\n<head>\n    <style>\n    a {\n      color: red;\n    }\n    </style>\n"
              "\t<style>\n\tb {\n\t  margin: 0;\n\t}\n\t</style>\n<script>\nvar  x=1;\n</script>\n</head>\n</html>\n");
    GetActiveEditor()->Undo();
    EXPECT_EQ(h.Text(), before);
}

// Cancel in a settings dialog writes no option file and runs nothing: the
// formatters leave the text, the checker lists nothing.
TEST(CodeTools, CancelInASettingsDialogWritesAndRunsNothing)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("app.js"), "var  a = 1\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    const struct
    {
        const char *Action;
        const char *Dialog;
        const char *Options;
    } table[] = {
        {"ActJavaScriptFormat", "fmJSBeautyPrettier", "/.jsprettierrc.json"},
        {"ActJavaScriptLint", "fmJSHint", "/.jshintrc"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Action);
        QString shown;
        TProgramHarness::AnswerNextDialog([&](QWidget *D) {
            shown = D->objectName();
            D->findChild<QAbstractButton *>(QStringLiteral("btnCancel"))->click();
        });
        ASSERT_TRUE(h.Run(QString::fromLatin1(row.Action)));
        ASSERT_TRUE(h.WaitFor([&] { return !shown.isEmpty(); }, 5000));
        h.Wait(500);
        EXPECT_EQ(shown, QString::fromLatin1(row.Dialog));
        EXPECT_FALSE(QFile::exists(SettingsFolder + QString::fromLatin1(row.Options)));
        EXPECT_EQ(h.Text(), before);
    }
    EXPECT_TRUE(!TpnOutput::Instance() || TpnOutput::Instance()->lvOutput->topLevelItemCount() == 0);
}

// A settings folder that cannot be written (here a path through a file, so
// that no user may write there): OK says so, the checker's dialog stays
// open, and nothing is checked until it closes.
TEST(CodeTools, AnUnwritableSettingsFolderShowsCouldNotSave)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("app.js"), "var a = 1;\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString folder = SettingsFolder;
    SettingsFolder = h.WriteFile(QStringLiteral("plainfile"), "x") + QStringLiteral("/settings");
    h.AnswerPrompts(QMessageBox::Ok);
    bool stayedOpen = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *D) {
        D->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
        stayedOpen = D->isVisible();
        D->findChild<QAbstractButton *>(QStringLiteral("btnCancel"))->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActJavaScriptLint")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() >= 1; }, 5000));
    SettingsFolder = folder;
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(h.PromptTexts().first().startsWith(
        QStringLiteral("Could not save settings file. Please check if the folder is writable.\r\nError: ")))
        << h.PromptTexts().first().toStdString();
    h.Wait(300);
    EXPECT_TRUE(!TpnOutput::Instance() || TpnOutput::Instance()->lvOutput->topLevelItemCount() == 0);
}

// An option file of the user's that is no JSON: the dialog opens with its
// defaults, and a run that reads the file names it in its error instead of
// formatting with other options.
TEST(CodeTools, AnOptionFileThatIsNoJsonIsNamedInTheError)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("style.css"), "a{color:red}\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    const QString options = UserOptionsFile(QStringLiteral(".min.csscomb.json"));
    QFile f(options);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("block-indent: tab\n");
    f.close();
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSCompressLegacy")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 5000));
    EXPECT_TRUE(h.PromptTexts().first().contains(options)) << h.PromptTexts().first().toStdString();
    EXPECT_EQ(h.Text(), before);
}
