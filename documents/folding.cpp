/*
 * Folding state of a document's text source, kept as bits and a one-byte hidden level on each line
 * item: a line's Visible flag marks it as inside a fold region, LineVisible marks whether it is
 * displayed, and a head line carries an expanded or collapsed mark. Each procedure that changes
 * lines does so inside one TFoldUpdate, which opens a source update and on destruction reports the
 * change over the whole text. RefreshCodeFolds rebuilds regions from the parser's collapse words,
 * keeping each head's old state through a TCollapsedList. GetFoldingState and SetFoldingState turn
 * the per-line flags into five lists of line numbers where something changes, and back.
 */
#include "folding.h"
#include "easysource.h"
#include "easysourcemarks.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Cap for the one-byte FHiddenLevel; increments stop here instead of wrapping to 0.
constexpr int kMaxHiddenLevel = 255;

bool HiddenLinesAllowed(const TCustomEasyEditSource &Source)
{
    return (Source.Options() & srAllowHiddenLines) != 0;
}

// One source update around the changes; the views hear of the new folding
// once at the end. The line store is not put into an update of its own: a
// store change it reports outside a visibility change reads to the text
// source as a newly loaded text (undo history and modified state dropped).
// Head marks are written straight into the line items, so that setting one
// does not unfold its region on the way.
class TFoldUpdate
{
public:
    explicit TFoldUpdate(TCustomEasyEditSource &Source) : FSource(Source) { FSource.BeginSourceUpdate(oprOther); }
    // Order matters: the whole-text changed range is recorded before EndSourceUpdate, and the
    // collapse notification goes out only after the update has ended, so the views re-synchronise
    // once.
    ~TFoldUpdate()
    {
        FSource.RaiseState(csVisibleChanged);
        FSource.ExtendChangedRange(0, EasyMaxInt, 0, EasyMaxInt, false);
        FSource.EndSourceUpdate();
        FSource.LinesCollapseChanged();
    }

private:
    TCustomEasyEditSource &FSource;
};

// Clears both head bits and then sets Flags, so passing 0 removes any head mark and passing one
// state replaces the other; other state bits are kept.
void SetHeadState(TEasyStrings &Lines, int Line, uint8_t Flags)
{
    TEasyStringItem &item = Lines.Item(Line);
    item.FItemState = uint8_t((item.FItemState & ~(istExpanded | istCollapsed)) | Flags);
}

void SetHidden(TEasyStrings &Lines, int Line, bool Hidden)
{
    TEasyStringItem &item = Lines.Item(Line);
    if (Hidden)
        item.FItemState |= istHidden;
    else
        item.FItemState &= uint8_t(~istHidden);
}

// {3, 6} gives "3,6"; an empty vector gives an empty string.
QString JoinNumbers(const std::vector<int> &Numbers)
{
    QString r;
    for (size_t i = 0; i < Numbers.size(); ++i) {
        if (i)
            r += u',';
        r += QString::number(Numbers[i]);
    }
    return r;
}

// A list of numbers read from its front.
class TNumberReader
{
public:
    // Without this check an empty list would split into one empty piece, which reads as no number
    // and would stop a restore.
    explicit TNumberReader(const QString &Text)
    {
        if (!Text.isEmpty())
            FPieces = Text.split(u',');
    }
    bool HasMore() const { return FPos < FPieces.size(); }
    // The next number; false (and Ok false) for a piece that is no number.
    bool Peek(int &Value, bool &Ok) const
    {
        if (!HasMore())
            return false;
        Value = FPieces[FPos].toInt(&Ok);
        return Ok;
    }
    void Advance() { ++FPos; }

private:
    QStringList FPieces;
    qsizetype FPos = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// TCollapsedList

TCollapsedList::TCollapsedList()
{
    // Sorted mode keeps Add in ascending Line order, which FindByKey's bisection relies on.
    SetSorted(true);
}

TCollapsedList::~TCollapsedList()
{
    // Clear hands each item to Notify, which frees it.
    Clear();
}

qint64 TCollapsedList::CompareByKey(TCollapsedInfo *Item, qint64 Key) const
{
    // Worked in 64 bits so the difference of two int lines cannot overflow.
    return qint64(Item->Line) - Key;
}

qint64 TCollapsedList::Compare(TCollapsedInfo *Item1, TCollapsedInfo *Item2) const
{
    return qint64(Item1->Line) - qint64(Item2->Line);
}

void TCollapsedList::AddItem(int Line, TEasyItemStates State)
{
    auto *info = new TCollapsedInfo;
    info->Line = Line;
    info->State = State;
    Add(info);
}

TEasyItemStates TCollapsedList::StateOf(int Line) const
{
    int index = -1;
    return FindByKey(Line, index) ? Get(index)->State : TEasyItemStates(0);
}

void TCollapsedList::Notify(TCollapsedInfo *Item)
{
    delete Item;
}

// ---------------------------------------------------------------------------

void UnfoldAll(TCustomEasyEditSource &Source)
{
    // Each line that carries a head mark, hidden bit, hidden field or nonzero level is reset: no
    // mark, not hidden, displayed, level 0.
    TFoldUpdate update(Source);
    TEasyStrings &lines = Source.Strings();
    for (int i = lines.Count() - 1; i >= 0; --i) {
        TEasyStringItem &item = lines.Item(i);
        if (!(item.FItemState & (istCollapsed | istExpanded | istHidden)) && !item.FHidden && item.FHiddenLevel == 0)
            continue;
        SetHeadState(lines, i, 0);
        SetHidden(lines, i, false);
        lines.SetLineVisible(i, true);
        item.FHiddenLevel = 0;
    }
}

void EnableHiddenLines(TCustomEasyEditSource &Source, bool Enable, bool SkipCodeFolds)
{
    if (Enable) {
        // The option is set before unfolding so RefreshCodeFolds runs with hidden lines allowed.
        Source.SetOptions(Source.Options() | srAllowHiddenLines);
        UnfoldAll(Source);
        if (!SkipCodeFolds)
            RefreshCodeFolds(Source);
    } else {
        // Turning off only removes the option; the lines keep their current flags and levels.
        Source.SetOptions(Source.Options() & ~TEasySourceOptions(srAllowHiddenLines));
    }
}

void CreateSelectionFold(TCustomEasyEditSource &Source, int FirstLine, int LastLine)
{
    if (!HiddenLinesAllowed(Source))
        return;
    TEasyStrings &lines = Source.Strings();
    if (FirstLine < 0 || FirstLine >= lines.Count())
        return;
    // LastLine past the end is capped; with LastLine at or before FirstLine the loop is empty and
    // only the head mark is set.
    const int last = std::min(LastLine, lines.Count() - 1);
    if (lines.GetExpanded(FirstLine) || lines.GetCollapsed(FirstLine))
        return;
    TFoldUpdate update(Source);
    for (int i = FirstLine + 1; i <= last; ++i) {
        TEasyStringItem &item = lines.Item(i);
        if (item.FHiddenLevel < kMaxHiddenLevel)
            ++item.FHiddenLevel;
        lines.SetVisible(i, false);
    }
    SetHeadState(lines, FirstLine, istExpanded);
}

void ClearOpenSelectionFolds(TCustomEasyEditSource &Source)
{
    if (!HiddenLinesAllowed(Source))
        return;
    TFoldUpdate update(Source);
    TEasyStrings &lines = Source.Strings();
    // True from a collapsed head until the next displayed line; lines in that stretch keep their
    // levels because they belong to a collapsed region.
    bool inCollapsed = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const bool displayed = lines.GetLineVisible(i);
        TEasyStringItem &item = lines.Item(i);
        // A line inside a region but still displayed belongs to an open region, so it returns to
        // level 0.
        if (!lines.GetVisible(i) && displayed) {
            item.FHiddenLevel = 0;
            lines.SetVisible(i, true);
        }
        if (displayed)
            inCollapsed = false;
        // A line with a level that is not under a collapsed head is taken out of its region and
        // displayed.
        if (!inCollapsed && item.FHiddenLevel != 0) {
            item.FHiddenLevel = 0;
            lines.SetVisible(i, true);
            lines.SetLineVisible(i, true);
        }
        if (lines.GetCollapsed(i))
            inCollapsed = true;
    }
    // A second pass: an expanded head left at level 0 no longer heads anything, so its mark goes;
    // heads inside a collapsed region keep a nonzero level and their mark.
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Item(i).FHiddenLevel == 0 && lines.GetExpanded(i))
            SetHeadState(lines, i, 0);
}

void UpdateSelectionFold(TCustomEasyEditSource &Source, int SelFirstLine, int SelLastLine, bool ClearFirst)
{
    if (ClearFirst)
        ClearOpenSelectionFolds(Source);
    // A single-line selection makes no fold; the bounds are ordered, so a backwards selection
    // works too.
    if (SelFirstLine != SelLastLine)
        CreateSelectionFold(Source, std::min(SelFirstLine, SelLastLine), std::max(SelFirstLine, SelLastLine));
}

bool ExtendSelectionOverCollapsedLines(const TCustomEasyEditSource &Source, int SelFirstLine, int SelLastLine,
                                       int Line, int &EndLine)
{
    if (!HiddenLinesAllowed(Source))
        return false;
    const TEasyStrings &lines = Source.Strings();
    if (SelFirstLine != Line || SelLastLine != Line || !lines.GetCollapsed(Line))
        return false;
    int next = Line + 1;
    while (next < lines.Count() && !lines.GetLineVisible(next))
        ++next;
    EndLine = next;
    return true;
}

void RefreshCodeFolds(TCustomEasyEditSource &Source)
{
    TEasyEditSourceMarks *marks = Source.EditMarks();
    if (!marks)
        return;
    TEasySpecialWordsList &words = marks->SpecialWords().SpecialCollapseWords();
    TEasyStrings &lines = Source.Strings();
    const int count = lines.Count();
    // Words at or beyond the end of the text are stale.
    int firstBeyond = words.Count();
    // The word list is taken to be in line order: everything from the first word on a line at or
    // past Count is deleted.
    for (int i = 0; i < words.Count(); ++i)
        if (words[i]->FPoint.y() >= count) {
            firstBeyond = i;
            break;
        }
    if (firstBeyond < words.Count())
        words.DeleteRange(firstBeyond, words.Count() - firstBeyond);
    // With no words left the function returns before any update, leaving the lines' current fold
    // marks as they are.
    if (words.Count() == 0)
        return;

    TFoldUpdate update(Source);
    // Each head's state is saved by line before every line is reset, so a region that still starts
    // on the same line gets its state back.
    TCollapsedList remembered;
    for (int i = 0; i < count; ++i) {
        if (lines.GetCollapsed(i)) {
            remembered.AddItem(i, istCollapsed);
            SetHeadState(lines, i, 0);
        } else if (lines.GetExpanded(i)) {
            remembered.AddItem(i, istExpanded);
            SetHeadState(lines, i, 0);
        }
        SetHidden(lines, i, false);
        lines.Item(i).FHiddenLevel = 0;
        // Lines left hidden by a region that no longer exists come back;
        // every region still there hides its lines again below.
        lines.SetLineVisible(i, true);
    }

    // heads and states form a stack of open regions; level is the hidden level given to lines of
    // the region closed next.
    int level = 1;
    std::vector<int> heads;
    std::vector<int> states; // 1 shown, 2 collapsed
    int pendingEnd = -1;
    // Lines head+1 up to endLine (capped at the last line) join the region; only lines still at
    // level 0 get this level and display state, so lines already given a deeper level by an inner
    // region keep it.
    const auto closeRegion = [&](int endLine) {
        if (heads.empty())
            return;
        const int head = heads.back();
        // A line is displayed only when neither this region nor any enclosing one is collapsed.
        const bool shown = std::find(states.begin(), states.end(), 2) == states.end();
        // A region closing on its own head line gets no mark and no lines.
        if (head < endLine && !lines.GetCollapsed(head))
            SetHeadState(lines, head, istExpanded);
        const int last = std::min(endLine, count - 1);
        for (int l = head + 1; l <= last; ++l) {
            TEasyStringItem &item = lines.Item(l);
            item.FItemState |= istHidden;
            if (item.FHiddenLevel == 0) {
                item.FHiddenLevel = uint8_t(std::clamp(level, 0, kMaxHiddenLevel));
                lines.SetLineVisible(l, shown);
            }
        }
        heads.pop_back();
        if (!states.empty())
            states.pop_back();
        level = std::max(level - 1, 0);
    };

    int prevLine = -1;
    const int n = words.Count();
    for (int i = 0; i < n;) {
        const TEasySpecialWordItem *item = words[i];
        const int line = item->FPoint.y();
        // Words of one line are summed once: each open counts +1, each close -1. A sum of 0 skips
        // them all, so the enclosing region runs on; otherwise each word is handled in turn.
        if (line != prevLine) {
            prevLine = line;
            int sum = 0, j = i;
            for (; j < n && words[j]->FPoint.y() == line; ++j)
                sum += words[j]->FOpen ? 1 : -1;
            if (sum == 0) {
                i = j; // "} else {": neither opens nor closes
                continue;
            }
        }
        if (item->FOpen) {
            // A close is held in pendingEnd and applied when the next word is handled or after the
            // loop; a close with no open region left does nothing.
            if (pendingEnd >= 0) {
                closeRegion(pendingEnd);
                pendingEnd = -1;
            }
            ++level;
            int state = 1;
            // A head that was expanded or collapsed before the rebuild gets that mark again;
            // collapsed pushes state 2, which hides its lines.
            const TEasyItemStates was = remembered.StateOf(line);
            if (was == istExpanded) {
                SetHeadState(lines, line, istExpanded);
            } else if (was == istCollapsed) {
                SetHeadState(lines, line, istCollapsed);
                state = 2;
            }
            states.push_back(state);
            heads.push_back(line);
        } else {
            if (pendingEnd >= 0)
                closeRegion(pendingEnd);
            pendingEnd = line;
        }
        ++i;
    }
    if (pendingEnd >= 0)
        closeRegion(pendingEnd);
}

TFoldingState GetFoldingState(TCustomEasyEditSource &Source)
{
    // Open selection folds are removed from the document itself before the lists are read.
    ClearOpenSelectionFolds(Source);
    TFoldingState state;
    const TEasyStrings &lines = Source.Strings();
    const int count = lines.Count();
    if (count == 0)
        return state;
    std::vector<int> inc, dec, vis, lineVis, exp;
    int prevLevel = 0;
    bool prevVisible = true, prevLineVisible = true;
    for (int l = 0; l < count; ++l) {
        const int level = lines.Item(l).FHiddenLevel;
        if (level > prevLevel)
            inc.push_back(l - 1);
        else if (level < prevLevel)
            dec.push_back(l - 1);
        const bool visible = lines.GetVisible(l);
        if (visible != prevVisible)
            vis.push_back(l);
        const bool lineVisible = lines.GetLineVisible(l);
        if (lineVisible != prevLineVisible)
            lineVis.push_back(l);
        if (lines.GetExpanded(l))
            exp.push_back(l);
        prevLevel = level;
        prevVisible = visible;
        prevLineVisible = lineVisible;
    }
    // A region still open at the last line is closed there: one DecCollapse entry per remaining
    // level, and both flag lists flip back at Count.
    if (prevLevel != 0) {
        for (int k = 0; k < prevLevel; ++k)
            dec.push_back(count - 1);
        vis.push_back(count);
        lineVis.push_back(count);
    }
    state.IncCollapse = JoinNumbers(inc);
    state.DecCollapse = JoinNumbers(dec);
    state.Visible = JoinNumbers(vis);
    state.LineVisible = JoinNumbers(lineVis);
    state.Expanded = JoinNumbers(exp);
    return state;
}

bool SetFoldingState(TCustomEasyEditSource &Source, const TFoldingState &State)
{
    // Without heads there is nothing folded, whatever the other lists say.
    if (State.IncCollapse.isEmpty()) {
        UnfoldAll(Source);
        return true;
    }
    TNumberReader inc(State.IncCollapse), dec(State.DecCollapse), vis(State.Visible), lineVis(State.LineVisible),
        exp(State.Expanded);
    TFoldUpdate update(Source);
    TEasyStrings &lines = Source.Strings();
    int level = 0;
    bool visible = true, lineVisible = true;
    // Reads the next number of a list when it equals L: advances and
    // answers true. A piece that is no number ends the restore.
    bool ok = true;
    const auto next = [&ok](TNumberReader &r, int l) {
        int v = 0;
        bool good = true;
        if (!r.Peek(v, good)) {
            if (!good)
                ok = false;
            return false;
        }
        if (v != l)
            return false;
        r.Advance();
        return true;
    };
    for (int l = 0; l < lines.Count() && ok; ++l) {
        TEasyStringItem &item = lines.Item(l);
        // A line takes the level in effect before its own entries; an IncCollapse entry raises the
        // level from the next line on, a DecCollapse entry lowers it from the next line on.
        item.FHiddenLevel = uint8_t(std::clamp(level, 0, kMaxHiddenLevel));
        if (vis.HasMore()) {
            if (next(vis, l))
                visible = !visible;
        } else {
            visible = true;
        }
        if (lineVis.HasMore()) {
            if (next(lineVis, l))
                lineVisible = !lineVisible;
        } else {
            lineVisible = true;
        }
        if (!ok)
            break;
        SetHidden(lines, l, !visible);
        lines.SetLineVisible(l, lineVisible);
        SetHeadState(lines, l, 0);
        // An IncCollapse head is expanded when Expanded lists the same line, else collapsed. Heads
        // are set only while IncCollapse still has entries; after that, Expanded entries are not
        // read.
        if (inc.HasMore()) {
            if (next(inc, l)) {
                SetHeadState(lines, l, next(exp, l) ? istExpanded : istCollapsed);
                ++level;
            } else if (ok && next(exp, l)) {
                SetHeadState(lines, l, istExpanded);
            }
        }
        if (!ok)
            break;
        // At most one DecCollapse entry is taken per line.
        if (next(dec, l))
            --level;
    }
    return ok;
}
