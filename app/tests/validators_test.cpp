// The validator commands in the running program.
#include "programharness.h"

#include <gtest/gtest.h>

#include <QMessageBox>

TEST(Validators, CssHtmlValidatorSaysItIsAWindowsProgram)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>x</p>\n")), nullptr);
    // The message may appear after Run returns, so the test waits up to three seconds for exactly
    // one prompt, whose text uses CR LF line breaks.
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCseValidator")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 3000));
    EXPECT_EQ(h.PromptTexts().value(0),
              QStringLiteral("CSE Validator not found.\r\n\r\nIt is a Windows program and is not available on Linux."));
}
