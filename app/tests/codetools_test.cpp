// The code tools as a user runs them from the menus of the real program.
#include <gtest/gtest.h>

#include "programharness.h"

#include "jsexecuter.h"
#include "qf_editor.h"

#include "easyedit.h"

#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

bool CssoPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
           && QFile::exists(ToolScriptsFolder() + QStringLiteral("/csso/csso.js"));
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

// Format HTML Code without an options file of the user's: the document's
// indent (two blanks, or its tabs) and its final line break stay.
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
