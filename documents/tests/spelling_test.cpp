// The live check's rule for one word and the dialog's walk over plain lines,
// against a small fake dictionary.
#include "spelling.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Only words in Bad fail Check; AddWord takes a word out of Bad so it passes from then on, and
// Suggest offers nothing.
class FakeChecker : public ISpellService
{
public:
    QSet<QString> Bad{QStringLiteral("teh"), QStringLiteral("wrold"), QStringLiteral("recieve"),
                      QStringLiteral("tehs")};
    bool Loaded = true;
    bool IsLoaded() const override { return Loaded; }
    bool Check(const QString &Word) const override { return !Bad.contains(Word); }
    QStringList Suggest(const QString &) const override { return {}; }
    void AddWord(const QString &Word) override { Bad.remove(Word); }
};

class Spelling : public ::testing::Test
{
protected:
    // Clearing the ignore list first keeps a word ignored by an earlier test from passing here;
    // the hook then hands out this fixture's Checker.
    void SetUp() override
    {
        ClearSpellIgnoreList();
        SpellServiceHook = [this] { return &Checker; };
    }
    void TearDown() override
    {
        // The hook is cleared before the fixture, and its Checker, go away.
        SpellServiceHook = nullptr;
        ClearSpellIgnoreList();
    }
    FakeChecker Checker;
};

} // namespace

TEST_F(Spelling, LiveRuleForOneWord)
{
    struct Case
    {
        const char *Word;
        bool Correct;
    } const cases[] = {
        {"teh", false},     {"world", true},  {"te", true},      {"a", true},
        {"teh2", true},     {"teh_x", true},  {"_teh", true},    {"wrold", false},
    };
    // "te", "a", "teh2", "teh_x" and "_teh" are not in Bad, so each passes whether or not the rule
    // skips it.
    for (const Case &c : cases)
        EXPECT_EQ(EditorWordSpell(QString::fromUtf8(c.Word)), c.Correct) << c.Word;
    // An ignored word counts as correct even though the dictionary still rejects it.
    SpellIgnoreAll(QStringLiteral("teh"));
    EXPECT_TRUE(EditorWordSpell(QStringLiteral("teh")));
    // Without a dictionary nothing is marked.
    Checker.Loaded = false;
    EXPECT_TRUE(EditorWordSpell(QStringLiteral("wrold")));
    // With no hook there is no dictionary at all, and the word still counts as correct.
    SpellServiceHook = nullptr;
    EXPECT_TRUE(EditorWordSpell(QStringLiteral("wrold")));
}

TEST_F(Spelling, TheWalkFindsWordsAtLineEndsAndSkipsExemptOnes)
{
    struct Case
    {
        const char *Name;
        const char *Text;
        QStringList Found;
    } const cases[] = {
        {"word at a line end", "hello teh\nwrold", {QStringLiteral("teh"), QStringLiteral("wrold")}},
        {"CR LF and CR breaks", "teh\r\nok\rwrold\r\n", {QStringLiteral("teh"), QStringLiteral("wrold")}},
        {"digits and underscores", "teh2 teh_x x_teh 2teh", {}},
        {"inner apostrophe kept, outer ones dropped", "'teh' don't recieve's 'wrold'",
         {QStringLiteral("teh"), QStringLiteral("wrold")}},
        {"punctuation ends a word", "(teh),wrold.", {QStringLiteral("teh"), QStringLiteral("wrold")}},
        {"empty text", "", {}},
    };
    // "recieve's" is not reported: the inner apostrophe stays in the word, and "recieve's" is not
    // in Bad. "2teh" and "x_teh" likewise are not split down to "teh".
    for (const Case &c : cases)
        EXPECT_EQ(MisspelledWords(QString::fromUtf8(c.Text), Checker), c.Found) << c.Name;
    // The ignore list applies to the walk too.
    SpellIgnoreAll(QStringLiteral("wrold"));
    EXPECT_EQ(MisspelledWords(QStringLiteral("teh wrold"), Checker), QStringList{QStringLiteral("teh")});
}
