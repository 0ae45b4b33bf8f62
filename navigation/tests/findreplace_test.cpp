/*
 * Tests the find-and-replace engine against an in-memory editor and document list instead of a
 * real editor. TTextEditor keeps its lines joined with a CR LF after each one, TDocs holds several
 * editors and records each activation, and the fixture connects TFindReplace to them and turns
 * beeps, messages and status lines into counters and prefixed strings. Each test sets Options,
 * calls Run once or more, then checks caret, selection, lines, reports or the saved-search store.
 * Every offset in the expectations counts the two characters of each CR LF.
 */
#include "findreplace.h"
#include "savedsearches.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace {

// A document held as its joined text (CR LF after every line).
class TTextEditor : public IFindEditor
{
public:
    // Joining at once makes Text() and every offset valid before the first call.
    explicit TTextEditor(const QStringList &Lines) : FLines(Lines) { Join(); }

    const QString &Text() override { return FText; }
    int Caret() const override { return FCaret; }
    // Setting the caret collapses the selection onto it, so the next find starts with nothing
    // selected.
    void SetCaret(int Pos) override
    {
        FCaret = Pos;
        FSelStart = Pos;
        FSelLength = 0;
    }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return FSelLength; }
    // The caret lands at the selection's end: Select(4, 3) leaves the caret at 7.
    void Select(int Start, int Length) override
    {
        FSelStart = Start;
        FSelLength = Length;
        FCaret = Start + Length;
    }
    // Counting here lets a test tell selections made by the engine for a match from plain Select
    // calls.
    void SelectMatch(int Start, int Length) override
    {
        Select(Start, Length);
        ++Selections;
    }
    // CR LF is first folded to LF and then every LF is widened to CR LF, so both "\r\n" and "\n"
    // in the replacement become one CR LF. Example: selecting ";" at 1 in "x;y\r\n" and inserting
    // "\r\n\t" gives "x\r\n\ty\r\n", lines "x" and "\ty", caret 1 + 3 = 4.
    void ReplaceSelection(const QString &Text) override
    {
        QString t = FText;
        QString normal = Text;
        normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        t.replace(FSelStart, FSelLength, normal);
        SetJoined(t);
        SetCaret(FSelStart + int(normal.size()));
    }
    // The engine passes text without the final CR LF, so one is added back for SetJoined to chop.
    // When the line count changes the caret goes to 0; otherwise the old caret offset is kept and
    // any selection collapses.
    void ReplaceAllText(const QString &NewText) override
    {
        const qsizetype before = FLines.size();
        SetJoined(NewText + QStringLiteral("\r\n"));
        ++ReplaceAllCalls;
        if (FLines.size() != before)
            SetCaret(0);
        else
            SetCaret(FCaret);
    }

    QString Selected() const { return FText.mid(FSelStart, FSelLength); }
    QStringList Lines() const { return FLines; }
    int Selections = 0;
    int ReplaceAllCalls = 0;

private:
    // Dropping one trailing CR LF keeps split from yielding an empty last line: "a\r\nb\r\n" gives
    // ["a", "b"].
    void SetJoined(QString T)
    {
        if (T.endsWith(QLatin1String("\r\n")))
            T.chop(2);
        FLines = T.split(QStringLiteral("\r\n"));
        Join();
    }
    // The last line gets a CR LF too, so the text length is the sum of the line lengths plus 2 per
    // line.
    void Join()
    {
        FText.clear();
        for (const QString &l : std::as_const(FLines))
            FText += l + QStringLiteral("\r\n");
    }
    QStringList FLines;
    QString FText;
    int FCaret = 0, FSelStart = 0, FSelLength = 0;
};

// Documents are owned by index; Activate logs each index in Activations and only moves the caret
// when asked.
class TDocs : public IFindDocuments
{
public:
    std::vector<std::unique_ptr<TTextEditor>> Editors;
    int Active = 0;
    QStringList Activations;

    TTextEditor &Add(const QStringList &Lines)
    {
        Editors.push_back(std::make_unique<TTextEditor>(Lines));
        return *Editors.back();
    }
    int Count() const override { return int(Editors.size()); }
    int ActiveIndex() const override { return Active; }
    // Returns nullptr only when no editor exists; Active is not checked against the list
    // otherwise.
    IFindEditor *ActiveEditor() override { return Editors.empty() ? nullptr : Editors[size_t(Active)].get(); }
    void Activate(int Index, bool AtEnd, bool MoveCaret) override
    {
        Active = Index;
        Activations << QString::number(Index);
        if (!MoveCaret)
            return;
        TTextEditor &e = *Editors[size_t(Index)];
        // The end position is two before the text's end, just ahead of the final CR LF: for
        // "hit\r\n" it is 5 - 2 = 3.
        e.SetCaret(AtEnd ? int(e.Text().size()) - 2 : 0);
    }
    // Captions "doc<index>" are what the FindAll groups are compared with.
    QString ActiveCaption() const override { return QStringLiteral("doc%1").arg(Active); }
};

// SetUp prefixes each report with "message " or "status " so one list keeps their order and kind.
struct TFindFixture : ::testing::Test
{
    TDocs Docs;
    TFindReplace Find;
    QStringList Reports;
    int Beeps = 0;

    void SetUp() override
    {
        Find.Documents = &Docs;
        Find.AppTitle = QStringLiteral("Editor");
        Find.Reports.Beep = [this] { ++Beeps; };
        Find.Reports.Message = [this](const QString &T) { Reports << QStringLiteral("message ") + T; };
        Find.Reports.Status = [this](const QString &T) { Reports << QStringLiteral("status ") + T; };
    }
    // The active editor; tests that assign Docs.Active directly switch which one this returns.
    TTextEditor &Ed() { return *Docs.Editors[size_t(Docs.Active)]; }
};

TEST_F(TFindFixture, FindNextForwardBackwardAndWrap)
{
    Docs.Add({QStringLiteral("one two one"), QStringLiteral("two one")});
    Find.Options.FindText = QStringLiteral("one");
    Find.Options.FromCursor = true;
    Ed().SetCaret(1);
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Ed().SelStart(), 8);
    Find.Run(TFindOperation::FindNext);
    // "one two one" is 11 characters, plus CR LF puts line two at 13 and its "one" at 13 + 4 = 17.
    EXPECT_EQ(Ed().SelStart(), 17); // "two one" starts at 13 (11 + CR LF)
    // Backward with the match selected goes to the previous one, not the same.
    Find.Options.Backward = true;
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Ed().SelStart(), 8);
    // Past the last match without wrap: the end is reported.
    Find.Options.Backward = false;
    // The text is 11 + 2 + 7 + 2 = 22 long, and 20 is past the last "one" (17 to 20).
    Ed().SetCaret(20);
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Reports.last(), QStringLiteral("message Search string not found."));
    // With wrap: the first match before the starting caret, no message.
    Reports.clear();
    Find.Options.Wrap = true;
    Ed().SetCaret(20);
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Ed().SelStart(), 0);
    EXPECT_TRUE(Reports.isEmpty());
    // Wrap with no match at all: one beep, no message box.
    Find.Options.FindText = QStringLiteral("zzz");
    Find.Options.FromCursor = true;
    // Wrap with no match anywhere beeps once and shows no message.
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Beeps, 1);
    EXPECT_TRUE(Reports.isEmpty());
}

TEST_F(TFindFixture, NotifyFindOffOnlyBeeps)
{
    Docs.Add({QStringLiteral("abc")});
    // With NotifyFind off, a failed find beeps and gives one status line beginning with AppTitle.
    Find.NotifyFind = false;
    Find.Options.FindText = QStringLiteral("x");
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Beeps, 1);
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("status Editor has finished")));
}

TEST_F(TFindFixture, ReplaceReplacesTheSelectionThenSelectsTheNext)
{
    Docs.Add({QStringLiteral("xx cat cat")});
    Find.Options.FindText = QStringLiteral("cat");
    Find.Options.ReplaceText = QStringLiteral("dog");
    Find.Options.FromCursor = true;
    Ed().Select(0, 2); // not a match: replaced all the same
    Find.Run(TFindOperation::Replace);
    EXPECT_EQ(Ed().Lines(), QStringList{QStringLiteral("dog cat cat")});
    EXPECT_EQ(Ed().Selected(), QStringLiteral("cat"));
    // "dog " is 4 characters, so the next "cat" starts at 4 and is left selected.
    EXPECT_EQ(Ed().SelStart(), 4);
}

TEST_F(TFindFixture, ReplaceAllCurrentFileFromCursorWithWrapCoversTheWholeDocument)
{
    Docs.Add({QStringLiteral("a b a"), QStringLiteral("a")});
    Find.Options.FindText = QStringLiteral("a");
    Find.Options.ReplaceText = QStringLiteral("Z");
    Find.Options.FromCursor = true;
    Find.Options.Wrap = true;
    // The caret sits inside "a b a", yet with FromCursor and Wrap the matches before it are
    // replaced as well, and both options stay set afterwards.
    Ed().SetCaret(4);
    Find.Run(TFindOperation::ReplaceAll);
    EXPECT_EQ(Ed().Lines(), (QStringList{QStringLiteral("Z b Z"), QStringLiteral("Z")}));
    EXPECT_TRUE(Find.Options.FromCursor);
    EXPECT_TRUE(Find.Options.Wrap);
}

TEST_F(TFindFixture, ReplaceAllReportsTheCountEvenWhenZero)
{
    Docs.Add({QStringLiteral("abc")});
    Find.Options.FindText = QStringLiteral("q");
    Find.Run(TFindOperation::ReplaceAll);
    EXPECT_EQ(Reports, (QStringList{QStringLiteral("status Replace operation complete, 0 replacements were made."),
                                    QStringLiteral("message 0 replacements were made.")}));
    // A zero count still reports twice, and the text is never rewritten.
    EXPECT_EQ(Ed().ReplaceAllCalls, 0);
}

TEST_F(TFindFixture, ReplaceAllInSelectionKeepsTheShrunkSelection)
{
    Docs.Add({QStringLiteral("aaaa aaaa")});
    Find.Options.FindText = QStringLiteral("aa");
    Find.Options.ReplaceText = QStringLiteral("b");
    Find.Options.Scope = TFindScope::SelectedText;
    // Only "aaaa" is in scope: its two "aa" become "bb", the selection shrinks to those 2
    // characters and the second word stays.
    Ed().Select(0, 4);
    Find.Run(TFindOperation::ReplaceAll);
    EXPECT_EQ(Ed().Lines(), QStringList{QStringLiteral("bb aaaa")});
    EXPECT_EQ(Ed().SelStart(), 0);
    EXPECT_EQ(Ed().SelLength(), 2);
}

TEST_F(TFindFixture, RegexLineBreaksInReplaceAndReplaceAll)
{
    Docs.Add({QStringLiteral("a;b;c")});
    Find.Options.FindText = QStringLiteral(";");
    Find.Options.ReplaceText = QStringLiteral("\\n");
    Find.Options.Regex = true;
    // The regex replacement "\n" becomes a line break, so ReplaceAllText splits the result into
    // three lines.
    Find.Run(TFindOperation::ReplaceAll);
    EXPECT_EQ(Ed().Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    Docs.Add({QStringLiteral("x;y")});
    Docs.Active = 1;
    // Selects the ";" at 1 of the second document, so Replace goes through ReplaceSelection.
    Ed().Select(1, 1);
    Find.Options.ReplaceText = QStringLiteral("\\r\\n\\t");
    Find.Run(TFindOperation::Replace);
    EXPECT_EQ(Ed().Lines(), (QStringList{QStringLiteral("x"), QStringLiteral("\ty")}));
}

TEST(RegexReplaceInSelection, Table)
{
    // The whole text and selection start are passed with the selection, so look-behind, \b and ^
    // see the characters before it; the result is only the replaced selection.
    struct Case
    {
        const char *Text;
        int SelStart;
        int SelLength;
        const char *Pattern;
        const char *Replacement;
        const char *Expected;
    } cases[] = {
        {"ab12", 2, 2, "(\\d)(\\d)", "$2$1", "21"},            // a dollar group without a backslash
        {"ab12", 2, 2, "(?<=b)\\d+", "[\\0]", "[12]"},        // look-behind sees the text before
        {"x foo", 2, 3, "\\bfoo", "bar", "bar"},               // \b needs the blank before
        {"a\r\nfoo", 3, 3, "^f(o+)", "\\1", "oo"},            // ^ after a line break
        {"xyz", 0, 3, "q", "\\0!", "\\0!"},                  // nothing matches: unchanged
        {"xyz", 1, 1, "y", "n\\tm", "n\tm"},                  // tab escape
        {"keep", 0, 4, "(", "x", "x"},                        // a bad pattern: unchanged
        {"a\xF0\x9F\x98\x80" "b", 1, 2, ".", "<$0>", "<\xF0\x9F\x98\x80>"}, // a whole surrogate pair
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        const QString sel = text.mid(c.SelStart, c.SelLength);
        EXPECT_EQ(RegexReplaceInSelection(0, text, c.SelStart, sel, QString::fromUtf8(c.Replacement),
                                          QString::fromUtf8(c.Pattern), true),
                  QString::fromUtf8(c.Expected))
            << c.Pattern << " " << c.Replacement;
    }
}

TEST_F(TFindFixture, HostilePatternsEndQuietly)
{
    // The 200-character second line gives "x*" and "\b" room to produce many empty matches.
    Docs.Add({QStringLiteral("ab ab"), QString(200, u'a')});
    for (const char *pattern : {"^", "\\b", "x*", "(", "[a"}) {
        Find.Options.FindText = QString::fromLatin1(pattern);
        Find.Options.Regex = true;
        Ed().SetCaret(0);
        Find.Run(TFindOperation::FindNext);
        // No pattern here may leave a selection, and ReplaceAll must leave the first line as it
        // was.
        EXPECT_EQ(Ed().SelLength(), 0) << pattern;
        Find.Run(TFindOperation::ReplaceAll);
        EXPECT_EQ(Ed().Lines().first(), QStringLiteral("ab ab")) << pattern;
    }
}

TEST_F(TFindFixture, CatastrophicBacktrackingEndsWithTheMessage)
{
    // The "b" after the run makes the engine try every split of the run.
    Docs.Add({QString(100000, u'a') + QStringLiteral("cb")});
    int shown = 0;
    // The hook counts each prompt instead of showing it; it is cleared before the checks, since
    // the lambda refers to a local.
    SetSearchPromptHook([&shown](TSearchWnd, const QString &, const QString &) { ++shown; });
    Find.Wnd = 1;
    Find.Options.FindText = QStringLiteral("(a+)+b");
    Find.Options.Regex = true;
    Find.Run(TFindOperation::FindNext);
    Find.Run(TFindOperation::ReplaceAll);
    SetSearchPromptHook(nullptr);
    // One prompt per run, with no selection made and the line still 100000 + 2 characters long.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Ed().SelLength(), 0);
    EXPECT_EQ(Ed().Lines().first().size(), 100002);
}

TEST_F(TFindFixture, AllOpenFilesBackwardReachesTheFirstDocumentAndFindAllVisitsEachOnce)
{
    Docs.Add({QStringLiteral("hit")});
    Docs.Add({QStringLiteral("none")});
    Docs.Add({QStringLiteral("none hit hit")});
    Docs.Active = 1;
    Find.Options.FindText = QStringLiteral("hit");
    Find.Options.Scope = TFindScope::AllOpen;
    Find.Options.Backward = true;
    Find.Options.FromCursor = true;
    // Backward from document 1, which has no "hit", the search moves on to document 0.
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Docs.Active, 0);
    EXPECT_EQ(Ed().Selected(), QStringLiteral("hit"));

    QStringList groups;
    int starts = 0;
    Find.Reports.FindAllStart = [&] { ++starts; };
    Find.Reports.FindAllResults = [&](const QString &Caption, const QString &, const TIntegerArray &M) {
        // The test counts four integers per match in M.
        groups << QStringLiteral("%1:%2").arg(Caption).arg(M.size() / 4);
    };
    Find.Options.Backward = false;
    Docs.Active = 1;
    Beeps = 0;
    Find.Run(TFindOperation::FindAll);
    EXPECT_EQ(starts, 1);
    // FindAll starts from document 1, gives one group per document with hits, in order doc2 then
    // doc0, and begins once.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("doc2:2"), QStringLiteral("doc0:1")}));
    EXPECT_EQ(Beeps, 1);
}

TEST_F(TFindFixture, ReplaceAllOverAllOpenFilesReturnsToTheActiveDocument)
{
    Docs.Add({QStringLiteral("v v")});
    Docs.Add({QStringLiteral("v")});
    Docs.Active = 1;
    Find.Options.FindText = QStringLiteral("v");
    Find.Options.ReplaceText = QStringLiteral("w");
    Find.Options.Scope = TFindScope::AllOpen;
    Find.Run(TFindOperation::ReplaceAll);
    EXPECT_EQ(Docs.Editors[0]->Lines(), QStringList{QStringLiteral("w w")});
    EXPECT_EQ(Docs.Editors[1]->Lines(), QStringList{QStringLiteral("w")});
    EXPECT_EQ(Docs.Active, 1);
    // The total covers both documents, 2 + 1, and the document active before the run is active
    // again.
    EXPECT_TRUE(Reports.last().contains(QStringLiteral("3 replacements")));
}

TEST_F(TFindFixture, EachSearchBecomesARecentSearchAndFillsTheHistories)
{
    QTemporaryDir dir;
    // The store file lives in a temporary folder, so each run starts with no recent searches.
    TSavedSearchStore store(dir.filePath(QStringLiteral("savedsearches.ini")));
    Find.Store = &store;
    Docs.Add({QStringLiteral("abc")});
    Find.Options.FindText = QStringLiteral("abc");
    Find.Options.ReplaceText = QStringLiteral("x");
    Find.Run(TFindOperation::Replace);
    Find.Run(TFindOperation::FindNext);
    // Reloading reads the store back, so the checks see what was written, newest first: the
    // FindNext as "abc", then the Replace as "abc / x".
    store.LoadAllFinds();
    ASSERT_EQ(store.RecentFinds.size(), 2);
    EXPECT_EQ(store.RecentFinds[0].Name, QStringLiteral("abc"));
    EXPECT_EQ(store.RecentFinds[1].Name, QStringLiteral("abc / x"));
    // Two searches for "abc" leave one entry in the find history.
    EXPECT_EQ(Find.FindHistory, QStringList{QStringLiteral("abc")});
    EXPECT_EQ(Find.ReplaceHistory, QStringList{QStringLiteral("x")});
    Find.SingleLine = false;
    // With SingleLine off, a find text holding a CR LF is searched but kept out of the find
    // history.
    Find.Options.FindText = QStringLiteral("a\r\nb");
    Find.Run(TFindOperation::FindNext);
    EXPECT_EQ(Find.FindHistory, QStringList{QStringLiteral("abc")});
}

} // namespace
