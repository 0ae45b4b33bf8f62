/*
 * Checks the table of interface texts and the language switch, then the values the global settings
 * hold at a fresh start. The table tests walk each entry through InterfaceTextTable and
 * InterfaceTextCount. The language test applies languages from a test-data file and reads the
 * changed global strings directly, so the fixture puts the built-in texts back after each of its
 * tests.
 */
#include "constants.h"
#include "uitexts.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// TEST_DATA_DIR is pasted in front of the relative path as a string literal, so it must expand to
// a quoted literal at build time.
QString LanguageFile() { return QStringLiteral(TEST_DATA_DIR "/texts/Languages.sib"); }

class InterfaceTextsTest : public ::testing::Test
{
protected:
    // ApplyInterfaceLanguage rewrites shared global strings. Resetting here keeps a language
    // applied in one test from reaching the tests that run after it.
    void TearDown() override { ResetInterfaceTexts(); }
};

TEST_F(InterfaceTextsTest, TableHasDistinctKeysAndEnglishForEveryText)
{
    const TInterfaceText *table = InterfaceTextTable();
    QSet<QString> keys;
    // Entries are told apart by the address of their QString, so each global may stand in the
    // table only once.
    QSet<const QString *> variables;
    int keyed = 0;
    for (int i = 0; i < InterfaceTextCount(); ++i) {
        const TInterfaceText &t = table[i];
        const QString english = QString::fromUtf16(t.English);
        EXPECT_FALSE(english.trimmed().isEmpty()) << i;
        EXPECT_EQ(*t.Variable, english) << "variable " << i << " does not start as its English text";
        EXPECT_FALSE(variables.contains(t.Variable)) << i;
        variables.insert(t.Variable);
        // A null Key marks a text that no language file can change. Only keyed entries are counted
        // and checked for duplicate keys.
        if (t.Key) {
            ++keyed;
            const QString key = QString::fromUtf16(t.Key);
            EXPECT_FALSE(keys.contains(key.toLower())) << key.toStdString();
            keys.insert(key.toLower()); // language files look keys up without regard to case
        }
    }
    EXPECT_EQ(keyed, 445); // every key of the language switch's table
    // Together the two counts pin the table at 474 entries, so adding or removing a text means
    // updating both numbers.
    EXPECT_EQ(InterfaceTextCount() - keyed, 29);
}

TEST_F(InterfaceTextsTest, QuotedTextsAndPlaceholders)
{
    // Each pair ties a global to its exact English text, including the escaped quote, backslash
    // and CRLF in InvalidFileName.
    const struct
    {
        const QString *variable;
        const char *english;
    } quoted[] = {
        {&FindCapt, "Find"},
        {&strRegExInvalid, "The regular expression you entered is incomplete or erroneous."},
        {&Document, "Untitled"},
        {&strTotalMatches, "Matches found:"},
        {&InvalidFileName, "A filename must be at least one character long and cannot contain any of the following "
                           "characters:\r\n/ \\ : * ? \" < > |"},
        {&txtDefault, "Default"},
    };
    for (const auto &q : quoted)
        EXPECT_EQ(*q.variable, QString::fromUtf8(q.english));

    // These texts are printf-style formats. Each call passes the argument types their placeholders
    // take (a file name, a count, a name and two line numbers), so a placeholder changed in the
    // table breaks these checks.
    EXPECT_EQ(QString::asprintf(OpenError.toUtf8().constData(), "a.txt"), "File a.txt could not be opened.");
    EXPECT_EQ(QString::asprintf(strSearchReplaceAll.toUtf8().constData(), 3),
              "Replace operation complete, 3 replacements were made.");
    EXPECT_EQ(QString::asprintf(strReadFileLinesFromTo.toUtf8().constData(), "x.js", 2, 9), "Read file x.js (lines 2-9)");
}

TEST_F(InterfaceTextsTest, LanguageFileOverridesAndTheRestFallsBack)
{
    ASSERT_TRUE(ApplyInterfaceLanguage("deutsch", LanguageFile()));
    EXPECT_EQ(FindCapt, "Suchen");
    EXPECT_EQ(OpenError, QStringLiteral(u"Datei %s konnte nicht geöffnet werden."));
    EXPECT_EQ(strLoadRecovery, "Das Programm wurde nicht richtig beendet.\r\n\r\nWiederherstellen?");
    EXPECT_EQ(strTab1, "Code=Editor");
    EXPECT_EQ(Document, "Nameless");        // missing in the language: the default language's text
    EXPECT_EQ(strSaveDocAs, "Store %s As"); // empty in the language: likewise
    EXPECT_EQ(strSave, "Save");             // in neither: built-in English
    EXPECT_EQ(txtRefresh, "Refresh");       // texts without a key stay English

    // The language name is non-ASCII and is passed as a UTF-16 literal, yet it still finds its
    // texts in the file.
    ASSERT_TRUE(ApplyInterfaceLanguage(QStringLiteral(u"Русский"), LanguageFile()));
    EXPECT_EQ(FindCapt, QStringLiteral(u"Найти"));
    EXPECT_EQ(OpenError, "File %s could not be opened."); // nothing left over from the previous language

    // When the file cannot be read, the call returns false and the texts fall back to built-in
    // English, as the next check shows.
    EXPECT_FALSE(ApplyInterfaceLanguage("Deutsch", "/nonexistent/lang/Languages.sib"));
    EXPECT_EQ(FindCapt, "Find");
}

// Runs without the fixture. It sees these globals as they stand at start-up only if no other test
// in the binary has changed them.
TEST(Constants, FreshStartDefaults)
{
    EXPECT_TRUE(LineNumbers);
    EXPECT_EQ(Margin, 90);
    EXPECT_EQ(TabSize, 4);
    EXPECT_EQ(DefaultEncoding, EncodingUtf8);   // UTF-8 without byte-order mark
    EXPECT_EQ(TextFormat, LineBreakLF);         // new text gets LF on this system
    EXPECT_EQ(Colors.GutterColor, clNoColor);
    EXPECT_EQ(ColorsDark.GutterColor, 0x202020u);
    // CurrentColors starts with the same focused colour as the light Colors scheme.
    EXPECT_EQ(CurrentColors.FocusedColor, Colors.FocusedColor);
    EXPECT_EQ(PreviewBrowser, pbWebkit);
    EXPECT_EQ(LanguageFileName, "lang/Languages.sib");
    EXPECT_TRUE(txtAIEngineNames.contains(AIEngine));
}

} // namespace
