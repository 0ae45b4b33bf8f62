// The spell checker's set-up, reached from the preferences of the running
// program: the chosen dictionary is the one the documents are checked with,
// in this run and the next.
#include "programharness.h"

#include "appfolders.h"
#include "datamain.h"
#include "mainform.h"
#include "preferences.h"
#include "spellchecker.h"
#include "spellsetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTimer>

namespace {

// A second dictionary for the user: Debian's American one under another name.
bool InstallUserDictionary(const QString &Name)
{
    const QString folder = GetBaseFolder() + QStringLiteral("spelling/");
    QDir().mkpath(folder);
    return QFile::copy(QStringLiteral("/usr/share/hunspell/en_US.aff"), folder + Name + QStringLiteral(".aff")) &&
           QFile::copy(QStringLiteral("/usr/share/hunspell/en_US.dic"), folder + Name + QStringLiteral(".dic"));
}

// Answers the set-up dialog once it shows: picks Name and presses OK.
void ChooseInSetupWhenShown(const QString &Name)
{
    QTimer::singleShot(50, [Name] {
        auto *dlg = qobject_cast<TfmSpellSetup *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const QList<QListWidgetItem *> items = dlg->Dictionaries()->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        dlg->Dictionaries()->setCurrentItem(items.first());
        dlg->accept();
    });
}

} // namespace

TEST(SpellSetup, TheChosenDictionaryChecksTheDocumentsAndIsKeptForTheNextRun)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(InstallUserDictionary(QStringLiteral("xx_TEST")));
    EXPECT_TRUE(TSpellChecker::AvailableDictionaries().contains(QStringLiteral("xx_TEST")));
    EXPECT_EQ(DataMainModule()->AddictSpell().Name(), QStringLiteral("en_US"));

    // The preferences' "Configure Spell Checker..." button runs this.
    ASSERT_TRUE(bool(PreferencesHooks.ConfigureSpellChecker));
    ChooseInSetupWhenShown(QStringLiteral("xx_TEST"));
    PreferencesHooks.ConfigureSpellChecker(&h.Window());
    EXPECT_EQ(DataMainModule()->AddictSpell().Name(), QStringLiteral("xx_TEST"));
    EXPECT_TRUE(DataMainModule()->AddictSpell().IsLoaded());

    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(DataMainModule()->AddictSpell().Name(), QStringLiteral("xx_TEST"));
}

TEST(SpellSetup, ADictionaryThatIsNotThereLeavesTheCheckerAsItWas)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    EXPECT_FALSE(DataMainModule()->SetSpellDictionary(QStringLiteral("no_such")));
    EXPECT_EQ(DataMainModule()->AddictSpell().Name(), QStringLiteral("en_US"));
    EXPECT_TRUE(DataMainModule()->AddictSpell().IsLoaded());
}
