/*
 * Tests three editing helpers: bookmark lists that follow edits and stay sorted, bracket matching
 * over text that marks comments and strings, and the registry of special words that highlighting
 * offers line by line. Positions turns a bookmark list into its points in list order. FakeText
 * hands lines and their comment and string ranges to FindCloseBracket and FindOpenBracket.
 * CollectLine splits a line into letter and non-letter runs and offers them to TEasySpecialWords,
 * with StyleByName turning style names into token numbers when words are registered.
 */
#include "easymarks.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace {

// Keeps the list's own order, so comparing with a vector checks the order of the marks as well as
// their coordinates.
std::vector<QPoint> Positions(const TEasyBookMarkList &list)
{
    std::vector<QPoint> out;
    for (TEasyMark *m : list.Items())
        out.emplace_back(m->X, m->Y);
    return out;
}

// Lines with a comment range per line: characters in [commentFrom, end) are
// comment text, characters inside "..." are strings.
class FakeText : public TEasyBracketText
{
public:
    // One comment start per line; a negative value, or a line past the end of the vector, means
    // that line has no comment.
    explicit FakeText(QStringList lines, std::vector<int> commentFrom = {})
        : FLines(std::move(lines)), FComment(std::move(commentFrom))
    {
    }
    int LineCount() const override { return int(FLines.size()); }
    QString LineText(int line) const override { return FLines.value(line); }
    // On "{ // }" with comment start 2, index 5 (the "}") is a spell token; that is how the
    // "comment skipped" case hides that brace from the matcher.
    bool IsSpellToken(int line, int index) const override
    {
        return InString(line, index) || (line < int(FComment.size()) && FComment[size_t(line)] >= 0
                                          && index >= FComment[size_t(line)]);
    }
    bool IsStringToken(int line, int index) const override { return InString(line, index); }

private:
    // Counts the quotes before index, so an opening quote is outside its string and a closing
    // quote is inside it. In "[ \"]\" ]", index 3 follows one quote and is in a string.
    bool InString(int line, int index) const
    {
        const QString s = FLines.value(line);
        bool in = false;
        for (int i = 0; i < index && i < s.size(); ++i)
            if (s[i] == u'"')
                in = !in;
        return in;
    }
    QStringList FLines;
    std::vector<int> FComment;
};

} // namespace

TEST(BookMarkList, ShiftMarksFollowsEdits)
{
    // x and y give where the edit happens; dx and dy say how far it moves the text. In "break
    // before the mark", the mark at (7, 2) with a break at column 3 becomes (7 - 3, 2 + 1) = (4,
    // 3). In "join carries the next line", (4, 3) becomes (4 + 10, 2).
    struct Case {
        const char *what;
        QPoint mark;
        int x, y, dx, dy;
        QPoint want;
    } cases[] = {
        {"typing before the mark", {4, 2}, 1, 2, 2, 0, {6, 2}},
        {"typing after the mark", {4, 2}, 5, 2, 2, 0, {4, 2}},
        {"typing at the mark", {4, 2}, 4, 2, 1, 0, {5, 2}},
        {"deleting at the mark keeps it", {4, 2}, 4, 2, -1, 0, {4, 2}},
        {"deleting across the mark", {4, 2}, 2, 2, -5, 0, {2, 2}},
        {"another line", {4, 3}, 1, 2, 2, 0, {4, 3}},
        {"break before the mark", {7, 2}, 3, 2, -3, 1, {4, 3}},
        {"break after the mark", {2, 2}, 3, 2, -3, 1, {2, 2}},
        {"break above", {2, 5}, 3, 2, -3, 1, {2, 6}},
        {"join carries the next line", {4, 3}, 10, 2, 10, -1, {14, 2}},
        {"join moves lines below up", {1, 7}, 10, 2, 10, -1, {1, 6}},
        // Delete on an empty line joins the next line onto it: its own mark stays.
        {"join keeps the caret line's mark", {0, 2}, 0, 2, 0, -1, {0, 2}},
        {"join keeps a mark behind the caret", {8, 2}, 5, 2, 0, -1, {8, 2}},
    };
    for (const Case &c : cases) {
        TEasyBookMarkList list;
        // The second argument is the mark's number, which FindNumber and RemoveNumber look up
        // later.
        list.AddMark(c.mark, 1);
        list.ShiftMarks(c.x, c.y, c.dx, c.dy);
        EXPECT_EQ(Positions(list), std::vector<QPoint>{c.want}) << c.what;
    }
}

TEST(BookMarkList, MarksStaySortedAndNumbersAreFound)
{
    TEasyBookMarkList list;
    list.AddMark({0, 5}, 1);
    list.AddMark({0, 5}, 1); // exact duplicate ignored
    list.AddMark({3, 2}, 2);
    list.AddMark({0, 9}, 3);
    EXPECT_EQ(list.Count(), 3);
    // Gives the number of the mark on a line, and -1 when that line has no mark.
    EXPECT_EQ(list.ValueAtLine(2), 2);
    EXPECT_EQ(list.ValueAtLine(4), -1);
    int index = -1;
    ASSERT_TRUE(list.FindNumber(3, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.FindNumber(7, index));

    // A break on line 2 carries mark 2 below mark 1's line: the list re-sorts.
    EXPECT_TRUE(list.ShiftMarks(0, 2, 0, 4));
    EXPECT_EQ(Positions(list), (std::vector<QPoint>{{3, 6}, {0, 9}, {0, 13}}));
    // A shift of zero moves nothing, so the call returns false.
    EXPECT_FALSE(list.ShiftMarks(0, 0, 0, 0));

    int line = -1;
    // On success the line of the removed mark comes back through the second argument.
    EXPECT_TRUE(list.RemoveNumber(2, line));
    EXPECT_EQ(line, 6);
    EXPECT_FALSE(list.RemoveNumber(2, line));
    EXPECT_EQ(list.Count(), 2);
}

TEST(BracketMatcher, PairsAtAnyDepthAndSkipsComments)
{
    struct Case {
        const char *what;
        QStringList lines;
        std::vector<int> comments;
        QChar ch;
        QPoint from;
        bool found;
        QPoint want;
    } cases[] = {
        // A ")" counted twice would pair the first "(" with the third one.
        {"nested then open", {"( ( ) ) ("}, {}, u'(', {0, 0}, true, {6, 0}},
        {"inner pair", {"( ( ) ) ("}, {}, u'(', {2, 0}, true, {4, 0}},
        {"unclosed", {"( ( ) ) ("}, {}, u'(', {8, 0}, false, {8, 0}},
        {"deep", {"((((x))))"}, {}, u'(', {1, 0}, true, {7, 0}},
        {"across lines", {"f(a,", "  (b)", ")"}, {}, u'(', {1, 0}, true, {0, 2}},
        {"comment skipped", {"{ // }", "}"}, {2, -1}, u'{', {0, 0}, true, {0, 1}},
        {"string kept", {"[ \"]\" ]"}, {}, u'[', {0, 0}, true, {3, 0}},
        {"back nested", {"( ( ) ) ("}, {}, u')', {6, 0}, true, {0, 0}},
        {"back across lines", {"<a", "<b>", ">"}, {}, u'>', {0, 2}, true, {0, 0}},
        {"back skips comment", {"(", "x // (", ")"}, {-1, 2}, u')', {0, 2}, true, {0, 0}},
        {"wrong char", {"()"}, {}, u'x', {0, 0}, false, {0, 0}},
    };
    for (const Case &c : cases) {
        FakeText text(c.lines, c.comments);
        QPoint p = c.from;
        // The character picks the search direction. 'x' is not an opening bracket, so it goes to
        // FindOpenBracket, and the case expects a failure there.
        const bool opening = c.ch == u'(' || c.ch == u'[' || c.ch == u'{' || c.ch == u'<';
        const bool found = opening ? FindCloseBracket(text, c.ch, p) : FindOpenBracket(text, c.ch, p);
        EXPECT_EQ(found, c.found) << c.what;
        // p is only checked on success; after a failure the case's want value is not compared.
        if (c.found)
            EXPECT_EQ(p, c.want) << c.what;
    }
}

namespace {

// Token numbers for the two styles. StyleByName maps names to them, and CollectLine passes them as
// the runs' tokens.
constexpr int kKeyword = 3;
constexpr int kTag = 5;

int StyleByName(const QString &name)
{
    if (name == QLatin1String("tresword"))
        return kKeyword;
    if (name == QLatin1String("thtmltag"))
        return kTag;
    // An unknown style name gives -1, and registering a word with it then returns -1.
    return -1;
}

// Offers the words of Text as runs of Token, the way highlighting does.
void CollectLine(TEasySpecialWords &words, int line, const QString &text, int token)
{
    words.StartLine();
    int i = 0;
    while (i < text.size()) {
        int j = i;
        const bool letter = text[i].isLetter();
        while (j < text.size() && text[j].isLetter() == letter)
            ++j;
        // CharPos is one-based, so the stored FPoint is i. Runs that are not letters are offered
        // with token 0, which never matches a registered word.
        words.CollectSpecialWord(line, i + 1, j - i, letter ? token : 0, text);
        i = j;
    }
    // When nothing has taken the line-start offer, for example on an empty line, one offer of
    // length 1 at column 1 with token 0 is made. This is how an empty line drops its old entries.
    if (words.LineStartPending())
        words.CollectSpecialWord(line, 1, 1, 0, text);
}

} // namespace

TEST(SpecialWords, RegisteredWordsAreCollectedPerLine)
{
    TEasySpecialWords words;
    EXPECT_EQ(words.AddSpecialSearchWord(StyleByName, "begin", "nosuch", 1, 1, 0, false, true, true), -1);
    // On success the call returns the index of the new word, counting from 0.
    EXPECT_EQ(words.AddSpecialSearchWord(StyleByName, "begin", "tresword", 1, 1, 7, false, true, true), 0);
    EXPECT_EQ(words.AddSpecialSearchWord(StyleByName, "end", "tresword", 2, 0, 7, false, true, false), 1);
    EXPECT_EQ(words.AddSpecialSearchWord(StyleByName, "div", "thtmltag", 3, 0, 0, true, true, false), 2);
    EXPECT_EQ(words.AddSpecialSearchWord(StyleByName, "x", "tresword", 5, 0, 0, false, true, false), -1);
    // Adding the same word again in another case throws EEasyListError.
    EXPECT_THROW(words.AddSpecialSearchWord(StyleByName, "BEGIN", "tresword", 1, 1, 0, false, true, true),
                 EEasyListError);

    // "End" at index 8 matches "end" in any case, so the line yields entries at 0, 8 and 12.
    CollectLine(words, 0, QStringLiteral("begin x End begin"), kKeyword);
    CollectLine(words, 1, QStringLiteral("end"), kKeyword);
    // A reference into the live list, so later counts show what each CollectLine left behind.
    TEasySpecialWordsList &list = words.SpecialWords();
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0]->FPoint, QPoint(0, 0));
    EXPECT_TRUE(list[0]->FOpen);
    EXPECT_EQ(list[0]->FStartType, 0);
    EXPECT_EQ(list[0]->FEndtype, 1);
    EXPECT_EQ(list[0]->FDimension, 7);
    EXPECT_EQ(list[1]->FPoint, QPoint(8, 0));
    EXPECT_FALSE(list[1]->FOpen);
    EXPECT_EQ(list[1]->FStartType, 1); // a pure closing word starts its own type
    EXPECT_EQ(list[2]->FPoint, QPoint(12, 0));
    EXPECT_EQ(list[3]->FPoint, QPoint(0, 1));
    // Only "begin" is also a folding word.
    EXPECT_EQ(words.SpecialCollapseWords().Count(), 2);

    // Re-highlighting line 0 rebuilds only its occurrences; an empty line loses its own.
    words.SetSpecDeleted(false);
    CollectLine(words, 0, QStringLiteral("x begin"), kKeyword);
    EXPECT_TRUE(words.SpecDeleted());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->FPoint, QPoint(2, 0));
    EXPECT_EQ(list[1]->FPoint, QPoint(0, 1));
    CollectLine(words, 1, QString(), kKeyword);
    EXPECT_EQ(list.Count(), 1);

    // Wrong token: not a special word.
    CollectLine(words, 2, QStringLiteral("begin"), kTag);
    EXPECT_EQ(list.Count(), 1);

    // An HTML word after "</" is a closing tag.
    CollectLine(words, 3, QStringLiteral("<div></div>"), kTag);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list[1]->FOpen);
    EXPECT_FALSE(list[2]->FOpen);
    EXPECT_EQ(list[2]->FStartType, 2);

    // Clearing drops the registered words and the collected entries, and lookups fail afterwards.
    words.ClearSpecialSearchWords();
    EXPECT_EQ(words.WordCount(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(words.GetSpcSrchWrdsHashIdx(QStringLiteral("3begin")), -1);
}

TEST(SpecialWords, ManyWordsRegisterAndAreFound)
{
    TEasySpecialWords words;
    const int n = 1000;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(words.AddSpecialSearchWord(StyleByName, QStringLiteral("w%1").arg(i), "tresword", 1, 0, 0, false,
                                             true, false),
                  i);
    for (int i : {0, 255, 256, 257, 999}) {
        // The lookup key is the token number followed by the word, written in capitals here, and
        // it still finds index i.
        EXPECT_EQ(words.GetSpcSrchWrdsHashIdx(QStringLiteral("3W%1").arg(i)), i);
        const QString word = QStringLiteral("w%1").arg(i);
        words.StartLine();
        words.CollectSpecialWord(i, 1, int(word.size()), kKeyword, word);
        // The entry found for line i carries the word's registration index as FStartType.
        int index = words.SpecialWords().FindFirstGreater(QPoint(0, i), false);
        ASSERT_LT(index, words.SpecialWords().Count());
        EXPECT_EQ(words.SpecialWords()[index]->FStartType, i);
    }
}

// Words are found in any case, letters outside ASCII included (a word
// written in capitals matches its registered lower-case form).
TEST(SpecialWords, WordsMatchInAnyCaseBeyondAscii)
{
    TEasySpecialWords words;
    ASSERT_EQ(words.AddSpecialSearchWord(StyleByName, QStringLiteral("\u00fcber"), "tresword", 1, 0, 0, false, true,
                                         false),
              0);
    ASSERT_EQ(words.AddSpecialSearchWord(StyleByName, "Table", "tresword", 1, 0, 0, false, true, false), 1);
    // Expected matches: "ÜBER" at 0, "über" at 5, "Über" at 10, "TABLE" at 20 and "tAbLe" at 26.
    // "uber" at 15 has a different letter and "tables" at 32 is longer, so neither matches.
    CollectLine(words, 0, QStringLiteral("\u00dcBER \u00fcber \u00dcber uber TABLE tAbLe tables"), kKeyword);
    const TEasySpecialWordsList &list = words.SpecialWords();
    QList<QPoint> found;
    for (int i = 0; i < list.Count(); ++i)
        found << list[i]->FPoint;
    EXPECT_EQ(found, QList<QPoint>({{0, 0}, {5, 0}, {10, 0}, {20, 0}, {26, 0}}));
}
