// Folding: selection folds, the five-list folding state and its round trip,
// code folds rebuilt from the collapse words, hidden levels that stop at 255.
#include "docfixture.h"
#include "doctext.h"
#include "easysourcemarks.h"
#include "folding.h"

namespace {

// The fixture shares helpers that build a document of numbered lines and read back each line's
// hidden level and whether it is displayed.
class Folding : public TDocumentsTest
{
protected:
    static void Lines(TEasyEditSource &Source, int Count)
    {
        QString text;
        for (int i = 0; i < Count; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        text.chop(1);
        SetDocumentText(Source.Strings(), text, TEasyLineBreak::lbLF);
        EnableHiddenLines(Source, true, true);
    }
    // FHiddenLevel is the number of fold regions a line lies inside; a fold's head line itself
    // stays at level 0.
    static std::vector<int> Levels(const TEasyEditSource &Source)
    {
        std::vector<int> r;
        for (int i = 0; i < Source.Strings().Count(); ++i)
            r.push_back(Source.Strings().Item(i).FHiddenLevel);
        return r;
    }
    // GetLineVisible reports whether a line is actually shown. GetVisible differs from it: a line
    // inside an expanded region reports GetVisible false but GetLineVisible true.
    static std::vector<bool> Displayed(const TEasyEditSource &Source)
    {
        std::vector<bool> r;
        for (int i = 0; i < Source.Strings().Count(); ++i)
            r.push_back(Source.Strings().GetLineVisible(i));
        return r;
    }
    // This adds a one-character collapse word at column Char of line Line, as an opener or a
    // closer. RefreshCodeFolds builds its regions from these words.
    static void AddWord(TEasyEditSource &Source, int Char, int Line, bool Open)
    {
        auto *item = new TEasySpecialWordItem;
        item->FPoint = QPoint(Char, Line);
        item->FOpen = Open;
        item->FLength = 1;
        Source.EditMarks()->SpecialWords().SpecialCollapseWords().Add(item);
    }
};

} // namespace

TEST_F(Folding, OpenSelectionFoldsAreDroppedAndCollapsedOnesKept)
{
    TEasyEditSource src;
    Lines(src, 10);
    CreateSelectionFold(src, 2, 5);
    EXPECT_TRUE(src.Strings().GetExpanded(2));
    EXPECT_EQ(Levels(src), (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(src.Strings().GetVisible(3));
    EXPECT_TRUE(src.Strings().GetLineVisible(3));
    // A line that already heads a region is left alone.
    CreateSelectionFold(src, 2, 8);
    EXPECT_EQ(src.Strings().Item(7).FHiddenLevel, 0);
    // Open: the state is empty and the fold is gone.
    EXPECT_TRUE(GetFoldingState(src).IsEmpty());
    EXPECT_FALSE(src.Strings().GetExpanded(2));
    EXPECT_EQ(Levels(src), std::vector<int>(10, 0));
    // Collapsed: written, and restored the same into a fresh document.
    CreateSelectionFold(src, 2, 5);
    src.Strings().SetCollapsed(2, true);
    EXPECT_EQ(Displayed(src), (std::vector<bool>{true, true, true, false, false, false, true, true, true, true}));
    const TFoldingState state = GetFoldingState(src);
    EXPECT_EQ(state, (TFoldingState{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("3,6"),
                                    QStringLiteral("3,6"), QString()}));
    TEasyEditSource copy;
    Lines(copy, 10);
    // The copy must be the same length before the state is restored. The round trip then
    // reproduces the display, the levels and the state itself.
    EXPECT_TRUE(SetFoldingState(copy, state));
    EXPECT_TRUE(copy.Strings().GetCollapsed(2));
    EXPECT_EQ(Displayed(copy), Displayed(src));
    EXPECT_EQ(Levels(copy), Levels(src));
    EXPECT_EQ(GetFoldingState(copy), state);
}

TEST_F(Folding, ARegionToTheLastLineEndsTheLists)
{
    TEasyEditSource src;
    Lines(src, 10);
    CreateSelectionFold(src, 7, 20); // capped at the last line
    src.Strings().SetCollapsed(7, true);
    const TFoldingState state = GetFoldingState(src);
    EXPECT_EQ(state, (TFoldingState{QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("8,10"),
                                    QStringLiteral("8,10"), QString()}));
    TEasyEditSource copy;
    Lines(copy, 10);
    ASSERT_TRUE(SetFoldingState(copy, state));
    EXPECT_EQ(GetFoldingState(copy), state);
}

TEST_F(Folding, RestoringBadOrEmptyListsIsSafe)
{
    TEasyEditSource src;
    Lines(src, 10);
    // No heads: nothing folded, whatever the other lists say.
    EXPECT_TRUE(SetFoldingState(src, TFoldingState{QString(), QStringLiteral("5"), QStringLiteral("3,6"),
                                                   QStringLiteral("3,6"), QString()}));
    // With no heads, the other lists are ignored and every line stays displayed and visible.
    EXPECT_EQ(Displayed(src), std::vector<bool>(10, true));
    EXPECT_TRUE(src.Strings().GetVisible(4));
    // A piece that is no number stops the restore: false, earlier lines kept.
    EXPECT_FALSE(SetFoldingState(src, TFoldingState{QStringLiteral("1"), QStringLiteral("3"),
                                                    QStringLiteral("2,x"), QStringLiteral("2,4"), QString()}));
    EXPECT_TRUE(src.Strings().GetCollapsed(1));
    EXPECT_FALSE(src.Strings().GetVisible(2));
}

TEST_F(Folding, HiddenLevelsStopAt255)
{
    TEasyEditSource src;
    Lines(src, 300);
    for (int i = 0; i < 299; ++i)
        CreateSelectionFold(src, i, 299);
    EXPECT_EQ(src.Strings().Item(200).FHiddenLevel, 200);
    EXPECT_EQ(src.Strings().Item(255).FHiddenLevel, 255);
    EXPECT_EQ(src.Strings().Item(299).FHiddenLevel, 255);
    // Restoring 300 nested heads does not wrap either.
    QStringList heads;
    for (int i = 0; i < 299; ++i)
        heads << QString::number(i);
    TEasyEditSource copy;
    Lines(copy, 300);
    ASSERT_TRUE(SetFoldingState(copy, TFoldingState{heads.join(u','), QString(), QStringLiteral("1"),
                                                    QString(), QString()}));
    EXPECT_EQ(copy.Strings().Item(299).FHiddenLevel, 255);
    EXPECT_EQ(copy.Strings().Item(100).FHiddenLevel, 100);
}

TEST_F(Folding, CodeFoldsKeepTheUsersChoice)
{
    TEasyEditSource src;
    SetDocumentText(src.Strings(),
                    QStringLiteral("function a() {\n  if (x) {\n  } else {\n  }\n}\nend"), TEasyLineBreak::lbLF);
    EnableHiddenLines(src, true, true);
    ASSERT_NE(src.EditMarks(), nullptr);
    AddWord(src, 13, 0, true);
    AddWord(src, 9, 1, true);
    AddWord(src, 2, 2, false);
    AddWord(src, 9, 2, true);
    AddWord(src, 2, 3, false);
    AddWord(src, 0, 4, false);
    AddWord(src, 0, 9, true); // beyond the text: dropped
    RefreshCodeFolds(src);
    EXPECT_EQ(src.EditMarks()->SpecialWords().SpecialCollapseWords().Count(), 6);
    EXPECT_TRUE(src.Strings().GetExpanded(0));
    EXPECT_TRUE(src.Strings().GetExpanded(1));
    EXPECT_FALSE(src.Strings().GetExpanded(2)); // "} else {" opens nothing
    EXPECT_EQ(Levels(src), (std::vector<int>{0, 2, 3, 3, 2, 0}));
    EXPECT_EQ(Displayed(src), std::vector<bool>(6, true));
    // The user collapses the inner region; a rebuild keeps it collapsed.
    src.Strings().SetCollapsed(1, true);
    RefreshCodeFolds(src);
    EXPECT_TRUE(src.Strings().GetCollapsed(1));
    EXPECT_TRUE(src.Strings().GetExpanded(0));
    EXPECT_EQ(Displayed(src), (std::vector<bool>{true, true, false, false, true, true}));
    // Switching hidden lines on again unfolds everything first.
    EnableHiddenLines(src, true, true);
    // Calling EnableHiddenLines again clears every fold and every level, whatever the user
    // collapsed.
    EXPECT_EQ(Displayed(src), std::vector<bool>(6, true));
    EXPECT_EQ(Levels(src), std::vector<int>(6, 0));
}

TEST_F(Folding, DraggingACollapsedHeadTakesItsLines)
{
    TEasyEditSource src;
    Lines(src, 10);
    CreateSelectionFold(src, 2, 5);
    src.Strings().SetCollapsed(2, true);
    int end = -1;
    EXPECT_TRUE(ExtendSelectionOverCollapsedLines(src, 2, 2, 2, end));
    EXPECT_EQ(end, 6);
    EXPECT_FALSE(ExtendSelectionOverCollapsedLines(src, 2, 3, 2, end));
    EXPECT_FALSE(ExtendSelectionOverCollapsedLines(src, 1, 1, 1, end));
    // Without hidden lines nothing folds.
    EnableHiddenLines(src, false, true);
    // With hidden lines off, CreateSelectionFold makes no head. The earlier collapsed head no
    // longer extends a selection either.
    CreateSelectionFold(src, 7, 8);
    EXPECT_FALSE(src.Strings().GetExpanded(7));
    EXPECT_FALSE(ExtendSelectionOverCollapsedLines(src, 2, 2, 2, end));
}

// An edit marks the document modified and leaves an undo step. None of the fold calls that follow
// may clear the flag or add undo steps, so a single Undo still reverts the edit.
TEST_F(Folding, FoldingKeepsTheUndoHistoryAndTheModifiedState)
{
    TEasyEditSource src;
    Lines(src, 10);
    src.JumpTo(0, 1);
    src.InsertString(QStringLiteral("edit "));
    ASSERT_TRUE(src.Modified());
    CreateSelectionFold(src, 2, 5);
    src.Strings().SetCollapsed(2, true);
    const TFoldingState state = GetFoldingState(src);
    // The result is ignored; only the side effects on the modified flag and the undo history
    // matter here.
    SetFoldingState(src, state);
    RefreshCodeFolds(src);
    ClearOpenSelectionFolds(src);
    EnableHiddenLines(src, true, true);
    EXPECT_TRUE(src.Modified());
    ASSERT_TRUE(src.UndoAvailable());
    src.Undo();
    EXPECT_EQ(src.Strings().GetStr(1), QStringLiteral("line 1"));
}
