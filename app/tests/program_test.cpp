// The real program, started as a user starts it: its files open, typing
// reaches the document, and commands run by name.
#include "programharness.h"

#include "census.h"
#include "childform.h"
#include "dataactions.h"
#include "mainform.h"
#include "services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>

TEST(Program, OpensTheFilesOfItsCommandLineAndTakesTyping)
{
    TFreshUser scratch;
    const QString file = scratch.FilePath(QStringLiteral("page.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>one</p>\n");
    }
    TProgramHarness h({file});
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Active(), nullptr);
    EXPECT_EQ(h.Active()->FName, file);
    EXPECT_FALSE(h.Modified());
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("x"));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("x<p>one</p>"))) << h.Text().toStdString();
    EXPECT_TRUE(h.Modified());
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_FALSE(h.Modified());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x<p>one</p>\n"));
}

TEST(Program, ItsCensusFindsNothingBuiltMissing)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QStringList missing;
    for (const QString &line : CensusText(*DataActions()))
        if (line.endsWith(QStringLiteral(" MISSING")))
            missing << line;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

// The code tools read the syntax of a style sheet from the active
// document's name (a .scss file is formatted as SCSS).
TEST(Program, TheCodeToolsNameTheActiveDocument)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/theme.scss"), "$c: red;\na { color: $c; }\n");
    ASSERT_NE(h.Open(file), nullptr);
    EXPECT_EQ(GetActiveDocumentFileName(), file);
}
