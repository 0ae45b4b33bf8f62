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
