// Find and replace in the editor core with the shared search settings; the
// user's answers come from a scripted prompt.
#include "edittesthelpers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <deque>
#include <iterator>
#include <random>
#include <functional>

namespace {

// Answers prompts from a script. Each call records the text shown and returns the next queued
// answer. Once the queue is empty it returns pbOk when that button is offered and pbCancel
// otherwise, so plain messages are acknowledged and questions are declined.
struct ScriptPrompt : IEasyUserPrompt
{
    std::deque<TEasyPromptButton> answers;
    QStringList shown;
    TEasyPromptButton Ask(TEasyPromptKind, const QString &Text, uint8_t Buttons, const QPoint *) override
    {
        shown << Text;
        if (answers.empty())
            return (Buttons & pbOk) ? pbOk : pbCancel;
        const TEasyPromptButton a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct SearchFixture : EditFixture
{
    ScriptPrompt prompt;
    // The search settings are shared by every editor. Tests change them through this reference,
    // and the fixture resets them in both its constructor and its destructor.
    TEasySearchSettings &gs = GlobalSearchSettings();
    explicit SearchFixture(const QString &text)
    {
        // The shared settings start afresh: no direction or option of an
        // earlier test carries over.
        gs.Assign(TEasySearchSettings());
        // Unless a test says otherwise, replacements run without asking and searches start at the
        // caret.
        gs.PromptOnReplace = false;
        gs.Origin = TEasySearchOrigin::sgFromCursor;
        edit.SetUserPrompt(&prompt);
        LoadText(edit, text);
    }
    ~SearchFixture() { gs.Assign(TEasySearchSettings()); }
    // Joins the lines as Get returns them, with "\n" between them.
    QString All() const
    {
        QStringList l;
        for (int i = 0; i < edit.LineCount(); ++i)
            l << edit.Lines()->Get(i);
        return l.join(u'\n');
    }
};

TEST(EditSearch, PreserveCaseFollowsEachMatch)
{
    struct
    {
        const char *match, *result;
    } cases[] = {{"HELLO", "WORLD"}, {"hello", "world"}, {"HeLLo", "World"}, {"hELLo", "world"}, {"Hello", "World"}};
    for (const auto &c : cases) {
        SearchFixture f(QString::fromUtf8(c.match));
        f.gs.TextToFind = QStringLiteral("hello");
        f.gs.ReplaceWith = QStringLiteral("world");
        f.gs.PreserveCase = true;
        int n = 0;
        // n comes back as the number of replacements made; each one-word text holds exactly one
        // match.
        f.edit.ReplaceEx(n);
        EXPECT_EQ(f.All(), QString::fromUtf8(c.result)) << c.match;
        EXPECT_EQ(n, 1);
    }
}

TEST(EditSearch, ForwardAndBackwardStepThroughMatches)
{
    SearchFixture f(QStringLiteral("xx ab yy ab zz ab"));
    f.gs.TextToFind = QStringLiteral("ab");
    // Column 4 is inside the first "ab" (3..5). A search from the cursor therefore passes over it
    // and finds the match at 9..11.
    f.edit.SetCurrentPosition(QPoint(4, 0));
    ASSERT_TRUE(f.edit.Find());
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(11, 0)) << "forward: the caret after the match";
    EXPECT_EQ(f.edit.SearchRect(), QRect(QPoint(9, 0), QPoint(11, 0)));
    f.edit.FindNext(26);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(17, 0)) << "the following match, not the same one";
    // Backward from caret 17 finds the match 15..17 that was just passed and puts the caret at its
    // start. The next backward step reaches the match at 9.
    f.gs.Direction = TEasySearchDirection::srBackward;
    f.edit.FindNext(26);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(15, 0)) << "backward: at the match's start";
    f.edit.FindNext(26);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(9, 0)) << "the preceding match";
}

TEST(EditSearch, WrapAroundAndNotFound)
{
    SearchFixture f(QStringLiteral("ab\ncd ab"));
    f.gs.TextToFind = QStringLiteral("ab");
    // The caret sits at the start of the second line's "ab", so that match 3..5 is found and the
    // caret lands after it.
    f.edit.SetCurrentPosition(QPoint(3, 1));
    ASSERT_TRUE(f.edit.Find());
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(5, 1));
    // No match lies after the caret. With false, only the not-found message appears. With true,
    // the search restarts at the top and stops after the "ab" at (0,0), leaving the caret at
    // (2,0).
    f.edit.FindNextEx(26, false);
    EXPECT_EQ(f.prompt.shown, QStringList{QStringLiteral("Search string 'ab' not found")});
    f.edit.FindNextEx(26, true);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(2, 0)) << "wrapped to the first match";
}

TEST(EditSearch, FindNextBeforeAnySearchDoesNothing)
{
    SearchFixture f(QStringLiteral("ab ab"));
    f.gs.TextToFind = QStringLiteral("ab");
    // With FirstSearch set, FindNext does nothing and the caret stays at the start of the text.
    f.gs.FirstSearch = true; // a dialog prepared the settings
    f.edit.FindNext(26);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 0));
}

TEST(EditSearch, WholeWordsWithADelimiterBecomesAPlainSearch)
{
    // "a b" contains a blank, so whole-word matching is switched off in the shared settings. The
    // search then finds "a b" spanning xa bx at columns 1..4.
    SearchFixture f(QStringLiteral("xa bx a b"));
    f.gs.TextToFind = QStringLiteral("a b");
    f.gs.WholeWordsOnly = true;
    ASSERT_TRUE(f.edit.Find());
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(4, 0)) << "found inside xa bx";
    EXPECT_FALSE(f.gs.WholeWordsOnly) << "the option stays off";

    // The "ab" inside "cab" is not a whole word, so the first match is the one at 4..6.
    SearchFixture g(QStringLiteral("cab ab"));
    g.gs.TextToFind = QStringLiteral("ab");
    g.gs.WholeWordsOnly = true;
    ASSERT_TRUE(g.edit.Find());
    EXPECT_EQ(g.edit.CurrentPosition(), QPoint(6, 0)) << "a word without delimiters stays whole-word";
}

TEST(EditSearch, PatternsWithGroupsAndBadPatterns)
{
    SearchFixture f(QStringLiteral("a abab ababab"));
    f.gs.RegularExpr = true;
    // Braces group here, so {ab}{ab}+ needs at least two "ab" in a row. The lone "a" is passed
    // over, and the matches are abab at 2..6 and ababab at 7..13.
    f.gs.TextToFind = QStringLiteral("{ab}{ab}+");
    ASSERT_TRUE(f.edit.Find());
    EXPECT_EQ(f.edit.SearchRect(), QRect(QPoint(2, 0), QPoint(6, 0)));
    f.edit.FindNext(26);
    EXPECT_EQ(f.edit.SearchRect(), QRect(QPoint(7, 0), QPoint(13, 0)));

    // An unclosed brace makes Find fail and show the pattern's error text through the prompt.
    f.gs.TextToFind = QStringLiteral("{ab");
    EXPECT_FALSE(f.edit.Find());
    ASSERT_FALSE(f.prompt.shown.isEmpty()) << "the pattern's error is shown";
    EXPECT_TRUE(f.prompt.shown.back().contains(QStringLiteral("invalid")));
}

TEST(EditSearch, AnsweringAllReplacesTheRestInOneUndoStep)
{
    SearchFixture f(QStringLiteral("cat dog cat\ncat"));
    f.gs.TextToFind = QStringLiteral("cat");
    f.gs.ReplaceWith = QStringLiteral("fox");
    f.gs.PromptOnReplace = true;
    // The first question is answered All, so that match and both later ones are replaced without
    // another question.
    f.prompt.answers = {pbAll};
    int n = 0;
    f.edit.ReplaceEx(n);
    EXPECT_EQ(f.All(), QStringLiteral("fox dog fox\nfox"));
    EXPECT_EQ(n, 3) << "the total count";
    EXPECT_EQ(f.prompt.shown.size(), 1) << "no question after All";
    EXPECT_TRUE(f.prompt.shown.front().startsWith(QStringLiteral("Replace this occurence of 'cat'?")));
    f.edit.EditSource()->Undo();
    EXPECT_EQ(f.All(), QStringLiteral("cat dog cat\ncat")) << "one undo takes back every replacement";

    // No skips a match; the next replace step asks again
    f.gs.PromptOnReplace = true;
    f.gs.ReplaceAll = false;
    f.prompt.answers = {pbNo, pbAll};
    f.edit.SetCurrentPosition(QPoint(0, 0));
    // n held 3 before this call and is 0 after it, so ReplaceEx sets the count rather than adding
    // to it. No skips the first cat and ends the call; the FindNext step then asks again, and its
    // All replaces the other two.
    f.edit.ReplaceEx(n);
    EXPECT_EQ(n, 0);
    f.edit.FindNext(27);
    EXPECT_EQ(f.All(), QStringLiteral("cat dog fox\nfox"));
}

TEST(EditSearch, ReplaceAllCountsAndCancelStops)
{
    SearchFixture f(QStringLiteral("a1 a2 a3\na4"));
    f.gs.RegularExpr = true;
    // The pattern finds four matches over two lines, and no search rectangle is left after the
    // replace-all.
    f.gs.TextToFind = QStringLiteral("a[0-9]");
    f.gs.ReplaceWith = QStringLiteral("b");
    f.gs.ReplaceAll = true;
    int n = 0;
    f.edit.ReplaceEx(n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(f.All(), QStringLiteral("b b b\nb"));
    EXPECT_TRUE(f.edit.SearchRectEmpty());

    SearchFixture g(QStringLiteral("x x x"));
    g.gs.TextToFind = QStringLiteral("x");
    g.gs.ReplaceWith = QStringLiteral("y");
    g.gs.PromptOnReplace = true;
    // Yes replaces the first x and Cancel answers the second question. After that, the following
    // FindNext step leaves the other two x's alone.
    g.prompt.answers = {pbYes, pbCancel};
    int m = 0;
    g.edit.ReplaceEx(m);
    g.edit.FindNext(27);
    EXPECT_EQ(g.All(), QStringLiteral("y x x")) << "Cancel on the second ends the command";
}

// The stored text, tabs as they are.
QString Raw(const SearchFixture &f)
{
    QStringList l;
    for (int i = 0; i < f.edit.LineCount(); ++i)
        l << f.edit.Lines()->GetStr(i);
    return l.join(u'\n');
}

// A replace-all is one undo step however many lines it touches: undo gives
// back every byte and the caret, redo the replaced text, on texts with
// several matches to a line, matches at both ends and tabs.
TEST(EditSearch, ReplaceAllUndoesAndRedoesExactly)
{
    // A fixed seed builds the same texts on every run: 6 rounds of 200 lines, each holding 0 to 6
    // words from the list. Words like c4t, cat1 and ca next to cat give several matches, some
    // adjacent, on one line.
    std::mt19937 rnd(5);
    const char *words[] = {"cat", "c4t", "dog", "x", "  ", "\t", "cat1", "ca"};
    for (int round = 0; round < 6; ++round) {
        QStringList lines;
        for (int i = 0; i < 200; ++i) {
            QString line;
            for (int k = int(rnd() % 7); k > 0; --k)
                line += QString::fromLatin1(words[rnd() % std::size(words)]);
            lines << line;
        }
        SearchFixture f(lines.join(u'\n'));
        // Trailing blanks stay: trimming them on leaving a line is an option
        // of its own, not part of the replacement.
        TCustomEasyEditSource *src = f.edit.EditSource();
        src->SetOptions(src->Options() | srLeaveTrailSpaces);
        const QString original = Raw(f);  // tabs as the editor keeps them
        // Odd rounds use the pattern. The first four rounds replace with "wolf" and the last two
        // with nothing, so deletions are covered too.
        const bool pattern = round % 2;
        f.gs.RegularExpr = pattern;
        f.gs.CaseSensitive = true;
        f.gs.TextToFind = pattern ? QStringLiteral("c[0-9a]t[0-9]*") : QStringLiteral("cat");
        f.gs.ReplaceWith = round < 4 ? QStringLiteral("wolf") : QString();
        f.gs.ReplaceAll = true;
        QString expected = original;
        // The expected text applies the same search to the raw text with QRegularExpression. "cat"
        // has no special characters, so it works unchanged as a pattern.
        expected.replace(QRegularExpression(pattern ? QStringLiteral("c[0-9a]t[0-9]*") : QStringLiteral("cat")),
                         f.gs.ReplaceWith);
        const QPoint caret(0, 0);
        f.edit.SetCurrentPosition(caret);
        int n = 0;
        f.edit.ReplaceEx(n);
        SCOPED_TRACE(round);
        EXPECT_GT(n, 100);
        EXPECT_EQ(Raw(f), expected);
        f.edit.EditSource()->Undo();
        EXPECT_EQ(Raw(f), original);
        // The caret is back where it started. UndoAvailable being false shows the whole
        // replace-all was a single undo step.
        EXPECT_EQ(f.edit.CurrentPosition(), caret);
        EXPECT_FALSE(f.edit.EditSource()->UndoAvailable());
        f.edit.EditSource()->Redo();
        EXPECT_EQ(Raw(f), expected);
        f.edit.EditSource()->Undo();
        EXPECT_EQ(Raw(f), original);
    }
}

TEST(EditSearch, OccurrenceCountLeavesTheCaret)
{
    SearchFixture f(QStringLiteral("ab ab\nab"));
    f.gs.TextToFind = QStringLiteral("ab");
    f.edit.SetCurrentPosition(QPoint(1, 0));
    // The text holds three "ab", but the first starts before the caret at (1,0). Only two are
    // counted from the cursor, and counting does not move the caret.
    EXPECT_EQ(f.edit.OccurrenceCount(), 2);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(1, 0));
}

TEST(EditSearch, IncrementalSearchExtendsShortensAndEnds)
{
    SearchFixture f(QStringLiteral("xab abc abd"));
    f.edit.InitIncrementalSearch();
    EXPECT_TRUE(f.edit.InIncrementalSearch());
    for (QChar c : QStringLiteral("ab"))
        f.edit.KeyPress(QString(c));
    // "ab" first matches at column 1, inside xab.
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(1, 0)) << "a forward step stays at the match's start";
    f.edit.KeyPress(QStringLiteral("c"));
    EXPECT_EQ(f.edit.IncrSearchString(), QStringLiteral("abc"));
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(4, 0));
    // There is no "abcq" in the text, so q is dropped and the caret stays at 4.
    f.edit.KeyPress(QStringLiteral("q"));
    EXPECT_EQ(f.edit.IncrSearchString(), QStringLiteral("abc")) << "a character that finds nothing is dropped";
    // During incremental search, DeleteStr removes the last search character instead of any text.
    f.edit.DeleteStr(2);
    EXPECT_EQ(f.edit.IncrSearchString(), QStringLiteral("ab"));
    // The next "ab" after the one at 4 is the start of abd at 8.
    f.edit.FindNext(26);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(8, 0)) << "FindNext repeats the incremental search";
    EXPECT_EQ(f.All(), QStringLiteral("xab abc abd")) << "nothing was typed into the text";
    f.edit.Navigate(3);
    EXPECT_FALSE(f.edit.InIncrementalSearch()) << "any other caret move ends it";
    f.edit.InitIncrementalSearch();
    f.edit.ProcessKey(17);
    EXPECT_FALSE(f.edit.InIncrementalSearch()) << "Escape ends it";
}

TEST(EditSearch, GoToLine)
{
    SearchFixture f(QStringLiteral("a\nbb\nccc"));
    // The line number is one-based: 3 is line index 2, and the caret goes to column 0 there. The
    // value 99 is past the end and lands on the last line.
    f.gs.GotoLineNumber = 3;
    f.edit.SetCurrentPosition(QPoint(1, 0));
    f.edit.GotoLine();
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 2));
    f.gs.GotoLineNumber = 99;
    f.edit.GotoLine();
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 2)) << "clamped to the last line";
}

TEST(EditSearch, ScopeSelectedTextWithoutASelection)
{
    SearchFixture f(QStringLiteral("ab"));
    f.gs.TextToFind = QStringLiteral("ab");
    // Searching the selected text with nothing selected makes Find fail and show this message.
    f.gs.Scope = TEasySearchScope::scSelectedText;
    EXPECT_FALSE(f.edit.Find());
    EXPECT_EQ(f.prompt.shown, QStringList{QStringLiteral("Tried to search selected text but no text is selected")});
}

// Stands in for a registered dialog. Created reports the modal flag, and when it is false
// ExecuteDialog only calls Show. Run passes the code by reference to onRun, so a test can pick the
// command the dialog returns. Run returns false when cancel is set.
struct FakeDialog : IEasyEditorDialog
{
    bool modal = true;
    bool cancel = false;
    int shown = 0;
    std::function<void(uint8_t &)> onRun;
    bool Created(TCustomEasyEdit &, uint8_t) override { return modal; }
    void Show(TCustomEasyEdit &, uint8_t) override { ++shown; }
    bool Run(TCustomEasyEdit &, uint8_t &Code) override
    {
        if (onRun)
            onRun(Code);
        return !cancel;
    }
};

TEST(EditSearch, DialogCommandsRunTheRegisteredDialogs)
{
    SearchFixture f(QStringLiteral("one\ntwo two\nthree"));
    f.edit.ExecuteDialog(28); // nothing registered: nothing happens
    FakeDialog go;
    SetEasyEditorDialog(TEasyDialogKind::dkGotoLine, &go);
    f.edit.SetCurrentPosition(QPoint(1, 1));
    int offered = 0;
    go.onRun = [&](uint8_t &) {
        // With the caret on line index 1, the dialog is offered 2, so it works in one-based
        // numbers. The number it leaves behind is then applied.
        offered = f.gs.GotoLineNumber;
        f.gs.GotoLineNumber = 3;
    };
    f.edit.ExecuteDialog(28);
    EXPECT_EQ(offered, 2) << "the dialog starts on the caret's line";
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 2));

    FakeDialog rep;
    SetEasyEditorDialog(TEasyDialogKind::dkReplace, &rep);
    rep.onRun = [&](uint8_t &code) {
        f.gs.TextToFind = QStringLiteral("two");
        f.gs.ReplaceWith = QStringLiteral("2");
        // The whole text is searched, whatever the caret position.
        f.gs.Origin = TEasySearchOrigin::sgEntireScope;
        code = 70; // the user chose replace all
    };
    f.edit.ExecuteDialog(27);
    EXPECT_EQ(f.All(), QStringLiteral("one\n2 2\nthree"));
    // Run now returns false, so the ReplaceWith change made inside the dialog is never acted on
    // and "one" stays.
    rep.cancel = true;
    rep.onRun = [&](uint8_t &) { f.gs.ReplaceWith = QStringLiteral("X"); };
    f.gs.TextToFind = QStringLiteral("one");
    f.edit.ExecuteDialog(27);
    EXPECT_EQ(f.All(), QStringLiteral("one\n2 2\nthree")) << "a cancelled dialog replaces nothing";
    rep.modal = false;
    f.edit.ExecuteDialog(27);
    EXPECT_EQ(rep.shown, 1) << "a non-modal dialog is only shown";
    // Registrations are program-wide, so both are removed before these local dialogs go out of
    // scope.
    SetEasyEditorDialog(TEasyDialogKind::dkGotoLine, nullptr);
    SetEasyEditorDialog(TEasyDialogKind::dkReplace, nullptr);
}

TEST(EditFindWords, WholeWordsOnlyAndCaseAsAsked)
{
    SearchFixture f(QStringLiteral("a ab ba a\nA b"));
    // The second argument is case sensitivity, as the next call shows. Only whole words count, so
    // ab and ba are skipped. Char is one-based: the "a" at index 0 and at index 8 give 1 and 9,
    // while Line is zero-based.
    ASSERT_TRUE(f.edit.HighlightFindWords(QStringLiteral("a"), true));
    auto cols = [&] {
        std::vector<std::pair<int, int>> v;
        for (const auto &w : f.edit.FindWords())
            v.push_back({w.Line, w.Char});
        return v;
    };
    EXPECT_EQ(cols(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 9}}));
    ASSERT_TRUE(f.edit.HighlightFindWords(QStringLiteral("a"), false));
    EXPECT_EQ(cols(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 9}, {1, 1}})) << "A counts without case";
    EXPECT_EQ(f.edit.FindWordRanges(0).size(), 2u);
    // An empty word returns false and clears the earlier marks.
    EXPECT_FALSE(f.edit.HighlightFindWords(QString(), true));
    EXPECT_TRUE(f.edit.FindWords().empty()) << "the previous marks are gone";
}

TEST(EditFindWords, SelectHilightedNextStepsThroughThem)
{
    // The three foo start at columns 2, 8 and 14.
    SearchFixture f(QStringLiteral("x foo y foo z foo"));
    f.edit.HighlightFindWords(QStringLiteral("foo"), true);
    f.edit.SetCurrentPosition(QPoint(0, 0));
    // Stepping backward from before the first match wraps to the last one and puts the caret at
    // its start.
    f.edit.SelectHilightedNext(false);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(14, 0)) << "back from before the first: the last";
    f.edit.SetCurrentPosition(QPoint(0, 0));
    f.edit.SelectHilightedNext(true);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(8, 0)) << "the first counts as the current one";
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("foo"));
    f.edit.SelectHilightedNext(true);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(14, 0));
}

} // namespace
