// Captions and hints follow the interface language; categories never do.
#include "dataactions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The file holds an English section and a Deutsch section, with keys in the form Name.Caption and
// Name.Hint. Applying Deutsch replaces the caption and hint but leaves Category as Search.
// Applying English afterwards brings back ActFileNew's "&New" and the original hint, even though
// the English section lists neither. So each application starts again from the built-in English
// texts.
TEST(ActionLanguage, CaptionsAndHintsAreTranslatedByName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Languages.dat"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[English]\nActFind.Caption=&Find...\n"
            "[Deutsch]\nActFind.Caption=&Suchen...\nActFind.Hint=Suchen|Sucht den angegebenen Text\n"
            "ActFileNew.Caption=&Neu\n");
    f.close();

    TDataActions module;
    TAction *find = module.Action(ActionId::ActFind);
    const QString englishHint = find->Hint();
    ASSERT_TRUE(module.ApplyLanguage(QStringLiteral("Deutsch"), file));
    EXPECT_EQ(find->Caption(), QStringLiteral("&Suchen..."));
    EXPECT_EQ(find->Hint(), QStringLiteral("Suchen|Sucht den angegebenen Text"));
    EXPECT_EQ(find->Category(), QStringLiteral("Search"));
    EXPECT_EQ(module.Action(ActionId::ActFileNew)->Caption(), QStringLiteral("&Neu"));
    // Missing keys keep the English texts.
    EXPECT_EQ(module.Action(ActionId::ActFileOpen)->Caption(), QStringLiteral("&Open..."));

    ASSERT_TRUE(module.ApplyLanguage(QStringLiteral("English"), file));
    EXPECT_EQ(find->Caption(), QStringLiteral("&Find..."));
    EXPECT_EQ(find->Hint(), englishHint);
    EXPECT_EQ(module.Action(ActionId::ActFileNew)->Caption(), QStringLiteral("&New"));

    // A missing file gives English everywhere.
    module.ApplyLanguage(QStringLiteral("Deutsch"), file);
    // A file that cannot be found makes ApplyLanguage return false.
    EXPECT_FALSE(module.ApplyLanguage(QStringLiteral("Deutsch"), dir.filePath(QStringLiteral("none.dat"))));
    EXPECT_EQ(find->Caption(), QStringLiteral("&Find..."));
}

} // namespace
