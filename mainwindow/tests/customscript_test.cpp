// Custom highlighter scripts: a good script replaces a language's rules; a
// broken or unreadable one leaves the built-in rules and names the file.
#include "constants.h"
#include "datamain.h"
#include "filetypes.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(CustomHighlighterScripts, BrokenScriptsFallBackToTheBuiltInRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a script into the temporary directory and returns its full path for the case table.
    auto write = [&](const char *Name, const QByteArray &Text) {
        QFile f(dir.filePath(QString::fromLatin1(Name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
        return f.fileName();
    };
    const QString good = write("good.xs", "State = sText\nToken = tnone\nToken = tmine\nsText 'x' sText tmine\n");
    // A rule whose pattern is an empty quoted string.
    const QString bad = write("bad.xs", "State = sText\nToken = tnone\nsText '' sText tnone\n");
    // A bracket set that is never closed.
    const QString badPattern = write("pattern.xs", "State = sText\nToken = tnone\nsText [abc sText tnone\n");
    // Custom says whether the script's own token tmine must be present; Reported says whether the
    // hook must name the file. A missing file also counts as a failure.
    struct Case { QString File; bool Custom; bool Reported; } cases[] = {
        {good, true, false},
        {bad, false, true},
        {badPattern, false, true},
        {dir.filePath("missing.xs"), false, true},
    };
    for (const Case &c : cases) {
        // Each case builds a fresh module and file type list, and both are cleared at the end of
        // the loop. One script's outcome therefore cannot carry into the next case.
        TDataMain data;
        InitFileTypes();
        QStringList reported;
        CustomParserFailedHook = [&](const QString &File, const QString &Problem) {
            reported << File;
            EXPECT_FALSE(Problem.isEmpty());
        };
        TEasyEditorParser *css = data.CSSParser();
        for (TParserData &d : ParserList)
            if (d.Parser == css)
                d.CustomParser = c.File;
        InitParserScript(*css);
        // Cleared while the list captured by the lambda is still alive.
        CustomParserFailedHook = nullptr;
        // No rule errors remain even for a broken script, because the parser then holds its
        // built-in rules.
        EXPECT_TRUE(css->RuleErrors().empty()) << c.File.toStdString();
        EXPECT_EQ(css->Tokens().contains(QStringLiteral("tmine")), c.Custom) << c.File.toStdString();
        // ParserTag is 1 after a custom script and 0 after the built-in rules.
        EXPECT_EQ(ParserTag(*css), c.Custom ? 1 : 0) << c.File.toStdString();
        if (!c.Custom)
            EXPECT_GT(css->Rules().size(), 20) << c.File.toStdString(); // the built-in definition
        EXPECT_EQ(reported, c.Reported ? QStringList{c.File} : QStringList()) << c.File.toStdString();
        ParserList.clear();
        SupportedFileTypes.clear();
    }
}
