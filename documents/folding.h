#pragma once
// Folding state and selection folds, on the hidden-lines facility of the
// text source (all views of a document share it).
//
// Two modes, switched by the settings CodeCollapse (any multi-line selection
// becomes a fold region) and CodeCollapse2 (regions from the collapse words
// the parser records). Every procedure makes its changes in one source
// update and ends with the source's collapse notification, so the views
// re-synchronise their wrap data once. Lines are 0-based throughout.
// Hidden levels are one byte: nesting deeper than 255 stays at 255, it never
// wraps to 0.
#include "easyclasses.h"
#include "easystrings.h"

#include <QString>

class TCustomEasyEditSource;

// The remembered state of one fold head.
class TCollapsedInfo
{
public:
    TEasyItemStates State = 0; // istExpanded or istCollapsed
    int32_t Line = 0;          // 0-based head line
};

// TCollapsedInfo items in ascending Line order; owns them (a deleted item
// is freed). Lookups by line bisect (FindByKey with a line number).
class TCollapsedList : public TEasySortedList<TCollapsedInfo *>
{
public:
    TCollapsedList();
    ~TCollapsedList() override;
    qint64 CompareByKey(TCollapsedInfo *Item, qint64 Key) const override;
    qint64 Compare(TCollapsedInfo *Item1, TCollapsedInfo *Item2) const override;
    // Creates an item and adds it in order.
    void AddItem(int Line, TEasyItemStates State);
    // The state remembered for Line; 0 when none.
    TEasyItemStates StateOf(int Line) const;

protected:
    void Notify(TCollapsedInfo *Item) override;
};

// The five comma-separated lists of 0-based line numbers stored per
// document ("IncCollapse", "DecCollapse", "sVisible", "sLineVisible",
// "sExpanded").
struct TFoldingState
{
    QString IncCollapse;
    QString DecCollapse;
    QString Visible;
    QString LineVisible;
    QString Expanded;
    bool IsEmpty() const
    {
        return IncCollapse.isEmpty() && DecCollapse.isEmpty() && Visible.isEmpty() && LineVisible.isEmpty()
               && Expanded.isEmpty();
    }
    bool operator==(const TFoldingState &) const = default;
};

// Hidden lines on or off for the source. Enable: adds srAllowHiddenLines,
// unfolds everything, then unless SkipCodeFolds rebuilds the code folds.
// Off: removes the option. (The view sets its gutter indent itself: 16
// screen-scaled pixels minus 6 when on, 0 when off.)
void EnableHiddenLines(TCustomEasyEditSource &Source, bool Enable, bool SkipCodeFolds);
// Unfolds every line (visible, level 0, no head marks).
void UnfoldAll(TCustomEasyEditSource &Source);
// With srAllowHiddenLines: the lines FirstLine+1 .. LastLine (capped at the
// last line) rise one hidden level and are hidden; FirstLine becomes an
// expanded head. A line that already heads a region is left alone.
void CreateSelectionFold(TCustomEasyEditSource &Source, int FirstLine, int LastLine);
// With srAllowHiddenLines: removes every fold region that is not collapsed.
void ClearOpenSelectionFolds(TCustomEasyEditSource &Source);
// With ClearFirst: ClearOpenSelectionFolds; then, when the selection's first
// and last lines differ, CreateSelectionFold.
void UpdateSelectionFold(TCustomEasyEditSource &Source, int SelFirstLine, int SelLastLine, bool ClearFirst);
// With srAllowHiddenLines, a selection that starts and ends on Line, and
// Line collapsed: the stream selection from (0, Line) to (0, the first
// displayed line after it) that drags the hidden lines along. True with
// EndLine set (lines past the end count as displayed); false otherwise.
bool ExtendSelectionOverCollapsedLines(const TCustomEasyEditSource &Source, int SelFirstLine, int SelLastLine,
                                       int Line, int &EndLine);
// Rebuilds the code folds from the source's collapse words, keeping each
// head's collapsed or expanded state.
void RefreshCodeFolds(TCustomEasyEditSource &Source);
// Drops open selection folds, then returns the five lists (all empty without
// folds).
TFoldingState GetFoldingState(TCustomEasyEditSource &Source);
// Restores a state. A piece that is not a decimal number stops the restore
// there (the lines before keep their state) and gives false. An empty
// IncCollapse list leaves the document unfolded.
bool SetFoldingState(TCustomEasyEditSource &Source, const TFoldingState &State);
