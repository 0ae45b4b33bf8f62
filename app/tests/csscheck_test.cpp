// CSS Check in the running program: the active style sheet, or every style
// block of a page, checked against the user's CSS profile.
#include "programharness.h"

#include "dataactions.h"
#include "outputpanel.h"
#include "plannedcommands.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTreeWidget>

namespace {

// Runs CSS Check on File: the lines it lists in the Messages panel, or the
// text of the message box it shows (answered).
QString CheckCssOf(TProgramHarness &H, const QString &File)
{
    auto listed = [] { return TpnOutput::Instance() ? TpnOutput::Instance()->lvOutput->topLevelItemCount() : 0; };
    if (!H.Open(File))
        return QStringLiteral("<not opened>");
    H.AnswerPrompts(QMessageBox::Ok);
    const int before = H.Prompts();
    if (!H.Run(QStringLiteral("ActCSSValidate")))
        return QStringLiteral("<command did not run>");
    if (!H.WaitFor([&] { return H.Prompts() > before || listed() > 0; }))
        return QStringLiteral("<nothing shown>");
    if (H.Prompts() > before)
        return H.PromptTexts().last();
    return TpnOutput::Instance()->ListAllText();
}

} // namespace

TEST(CssCheck, ListsEveryStyleBlockOfAPageInDocumentOrder)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TAction *action = DataActions()->FindAction(QStringLiteral("ActCSSValidate"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->PlannedId().isEmpty());
    const QString page = h.WriteFile(QStringLiteral("page.html"),
                                     "<html><head>\n"
                                     "<style>\n"
                                     "p { colr: red }\n"
                                     "</style>\n"
                                     "<style><!--\n"
                                     "  h1 { margin: 1px; color: reed }\n"
                                     "--></style>\n"
                                     "</head><body></body></html>\n");
    const QString text = CheckCssOf(h, page);
    const qsizetype first = text.indexOf(QStringLiteral("p  3:5  Warning: CSS Actual does not support property \"colr\""));
    const qsizetype second = text.indexOf(QStringLiteral("h1  6:28  Error: \"reed\" is not a valid value for \"color\""));
    EXPECT_GE(first, 0) << text.toStdString();
    EXPECT_GT(second, first) << text.toStdString();
}

TEST(CssCheck, ListsTheMessagesOfAStyleSheetWithSelectorLineAndColumn)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString sheet = h.WriteFile(QStringLiteral("site.css"), "a { color: red; }\r\n"
                                                                  "\r\n"
                                                                  "@font-face { font-family: x; src: url(a.woff); }\r\n"
                                                                  ".box {\r\n"
                                                                  "\tpadding: 2px;; }\r\n");
    const QString text = CheckCssOf(h, sheet);
    // The declarations of @font-face are stepped over, so the rule after it
    // is still checked.
    EXPECT_TRUE(text.contains(QStringLiteral(".box  4:6  Error: Parsing error: too many semicolons found")))
        << text.toStdString();
}

TEST(CssCheck, APageWithoutStyleSaysSo)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = h.WriteFile(QStringLiteral("plain.html"), "<html><body><p>x</p></body></html>\n");
    EXPECT_EQ(CheckCssOf(h, page), QStringLiteral("There are no style blocks or they all are empty."));
}
