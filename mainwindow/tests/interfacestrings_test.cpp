// Interface texts follow the interface language: the key table, the three
// guarded keys, the container's fall-backs, and a language switch reaching
// the texts, the actions' captions and the open windows.
#include "dataactions.h"
#include "datamain.h"
#include "interfacestrings.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

class InterfaceStrings : public ::testing::Test
{
protected:
    void SetUp() override { ResetInterfaceTexts(); }
    void TearDown() override { ResetInterfaceTexts(); }

    QString WriteLanguageFile(const QByteArray &Text)
    {
        const QString file = m_dir.filePath(QStringLiteral("Languages.sib"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
        return file;
    }

    QTemporaryDir m_dir;
};

// 445 distinct keys, each bound to an interface text variable.
TEST_F(InterfaceStrings, EveryKeyHasItsVariable)
{
    const QStringList &keys = InterfaceStringKeys();
    EXPECT_EQ(keys.size(), 445);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 445);
    EXPECT_EQ(keys.first(), QStringLiteral("Document"));
    EXPECT_EQ(keys.last(), QStringLiteral("strRoundAddFilesStopTools"));
    for (const QString &key : keys)
        EXPECT_NE(InterfaceStringVariable(key), nullptr) << key.toStdString();
    EXPECT_EQ(InterfaceStringVariable(QStringLiteral("strSettingsError")), &strSettingsError);
    EXPECT_EQ(InterfaceStringVariable(QStringLiteral("txtDefault")), nullptr);
}

// English texts the main window shows.
TEST_F(InterfaceStrings, EnglishDefaults)
{
    const std::pair<QString *, const char *> cases[] = {
        {&Document, "Untitled"},
        {&Modif, "Modified"},
        {&HTTPOK, "Download complete"},
        {&HTTPError, "HTTP Error - "},
        {&strSettingsError, "Settings export/import error."},
        {&strMacroRecording, "Macro recording in progress..."},
        {&strTab1, "Code Editor"},
        {&strTab4, "Split Screen Ver"},
        {&strSMTagAutoIndent, "&Disable HTML Tag Auto Indent"},
        {&strSMUndoReindentOnPaste, "&Undo Mismatching Indenting Fix"},
        {&strFtpOk, "OK"},
        {&strNoUpdatesAvail, "You are already using the latest version."},
    };
    for (const auto &[var, english] : cases)
        EXPECT_EQ(*var, QString::fromUtf8(english));
}

// An empty lookup empties an unconditional text but leaves the three guarded
// ones as they were.
TEST_F(InterfaceStrings, GuardedKeysKeepTheirTextOnAnEmptyLookup)
{
    strSMTagAutoIndent = QStringLiteral("previous");
    UpdateStrings([](const QString &) { return QString(); });
    EXPECT_EQ(strSMTagAutoIndent, QStringLiteral("previous"));
    EXPECT_EQ(strSMReindentOnPaste, QStringLiteral("&Disable Mismatching Indenting Fix On Paste"));
    EXPECT_EQ(strSMUndoReindentOnPaste, QStringLiteral("&Undo Mismatching Indenting Fix"));
    EXPECT_TRUE(strSettingsError.isEmpty());
    EXPECT_TRUE(Document.isEmpty());

    UpdateStrings([](const QString &Key) { return Key + QStringLiteral("!"); });
    EXPECT_EQ(strSMTagAutoIndent, QStringLiteral("strSMTagAutoIndent!"));
    EXPECT_EQ(strSettingsError, QStringLiteral("strSettingsError!"));
    int guarded = 0;
    for (const QString &key : InterfaceStringKeys())
        guarded += IsGuardedInterfaceString(key);
    EXPECT_EQ(guarded, 3);
}

// The container answers the active language, else the default language of
// the file, else the built-in English; a switch reaches the texts, the
// captions and a window listening for StringsUpdated; switching twice leaves
// the second language.
TEST_F(InterfaceStrings, LanguageSwitchRetranslates)
{
    const QString file = WriteLanguageFile(
        "[English]\nModif=Changed\nActFind.Caption=&Find...\n"
        "[Deutsch]\nDocument=Unbenannt\nstrSettingsError=Fehler beim Export/Import.\n"
        "strTab1=Code-Editor\\nzweite Zeile\nActFind.Caption=&Suchen...\n"
        "[Francais]\nDocument=Sans titre\nstrTab1=Editeur\n");
    TDataActions actions;
    TDataMain data;
    ASSERT_EQ(DataMainModule(), &data);
    data.siLang1.SetFileName(file);
    EXPECT_EQ(data.siLang1.Languages(),
              (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Francais")}));
    int updated = 0;
    QObject::connect(&data, &TDataMain::StringsUpdated, [&updated] { ++updated; });

    ASSERT_TRUE(data.siLang1.SetActiveLanguage(QStringLiteral("Deutsch")));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(Document, QStringLiteral("Unbenannt"));
    EXPECT_EQ(strSettingsError, QStringLiteral("Fehler beim Export/Import."));
    EXPECT_EQ(strTab1, QStringLiteral("Code-Editor\r\nzweite Zeile")); // escaped line break
    EXPECT_EQ(Modif, QStringLiteral("Changed"));                     // from the default language
    EXPECT_EQ(strTab2, QStringLiteral("Preview"));                   // built-in English
    EXPECT_EQ(actions.Action(ActionId::ActFind)->Caption(), QStringLiteral("&Suchen..."));

    ASSERT_TRUE(data.siLang1.SetActiveLanguage(QStringLiteral("Francais")));
    EXPECT_EQ(updated, 2);
    EXPECT_EQ(Document, QStringLiteral("Sans titre"));
    EXPECT_EQ(strTab1, QStringLiteral("Editeur"));
    EXPECT_EQ(strSettingsError, QStringLiteral("Settings export/import error."));
    EXPECT_EQ(actions.Action(ActionId::ActFind)->Caption(), QStringLiteral("&Find..."));

    // A file that is gone gives English everywhere, and still tells the windows.
    data.siLang1.SetFileName(m_dir.filePath(QStringLiteral("none.sib")));
    EXPECT_FALSE(data.siLang1.SetActiveLanguage(QStringLiteral("Deutsch")));
    EXPECT_EQ(updated, 3);
    EXPECT_EQ(Document, QStringLiteral("Untitled"));
    EXPECT_EQ(Modif, QStringLiteral("Modified"));
}

} // namespace
