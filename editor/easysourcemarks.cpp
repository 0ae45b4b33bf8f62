/*
 * Connects a text source to its default marks keeper and exposes the keeper's work through the
 * source. When lines are added or removed, the keeper moves bookmarks and special words. It also
 * gathers special words as highlighting offers it runs, and builds bracket sets on shared block
 * summaries. The source's bookmark and special-word methods reach the keeper through EditMarks and
 * return early, or give -1, false or (-1, -1), when the installed keeper is of another type.
 * Bracket searches read the text through a small adapter, navigate-back marks live in the string
 * store, and bookmark edits run between Begin/EndSourceUpdate and mark their lines changed.
 */
#include "easysourcemarks.h"

namespace {

// The text a bracket matcher reads: the lines as the views show them and the
// token of each character.
class SourceBracketText : public TEasyBracketText
{
public:
    // Holds only a reference, so an adapter must not outlive its source; the bracket searches
    // below build one as a temporary for a single call.
    explicit SourceBracketText(const TCustomEasyEditSource &source) : FSource(source) {}
    int LineCount() const override { return FSource.Strings().Count(); }
    QString LineText(int line) const override { return FSource.Strings().Get(line); }
    // The matcher's index is passed on as index + 1, matching the one-based character positions
    // the source uses elsewhere, as in PutData.
    bool IsSpellToken(int line, int index) const override { return FSource.IsSpellToken(line, index + 1); }
    bool IsStringToken(int line, int index) const override { return FSource.IsStringToken(line, index + 1); }

private:
    const TCustomEasyEditSource &FSource;
};

} // namespace

// ---------------------------------------------------------------- keeper

namespace {

// Lines added or removed at line Y move the special words below with their
// lines; words of lines joined onto Y go onto Y, where highlighting the
// changed line collects that line's words again.
void ShiftSpecialWords(TEasySpecialWordsList &list, int y, int deltaY)
{
    // Tracks whether any word moved, so the list is re-sorted only when something changed.
    bool moved = false;
    for (TEasySpecialWordItem *w : list.Items()) {
        const int line = w->FPoint.y();
        // Words on line Y itself and above it stay: the edit starts at Y.
        if (line <= y)
            continue;
        const int to = std::max(line + deltaY, y);
        w->FPoint.setY(to);
        w->FPointDrawCheck.setY(to);
        moved = true;
    }
    // Insertions move every later word by the same amount and keep the order; only joins can mix
    // words into line Y's.
    if (moved && deltaY < 0)
        list.Sort(); // the joined lines' words among line Y's
}

} // namespace

// Only vertical deltas move the special words, and both lists move alike. Bookmarks get both
// deltas, and csBookMarkChanged is reported only when the bookmark list says something moved.
TEasyEditSourceStates TEasyEditSourceMarks::ShiftMarks(TCustomEasyEditSource &, QPoint Pos, int DeltaX, int DeltaY)
{
    if (DeltaY != 0) {
        ShiftSpecialWords(FSpecialWords.SpecialWords(), Pos.y(), DeltaY);
        ShiftSpecialWords(FSpecialWords.SpecialCollapseWords(), Pos.y(), DeltaY);
    }
    return FBookMarks.ShiftMarks(Pos.x(), Pos.y(), DeltaX, DeltaY) ? csBookMarkChanged : 0;
}

// Clears the bookmarks only; special words and bracket summaries are kept.
void TEasyEditSourceMarks::ClearMarks(TCustomEasyEditSource &)
{
    FBookMarks.Clear();
}

bool TEasyEditSourceMarks::NeedSpecialWords(const TCustomEasyEditSource &) const
{
    // Highlighting needs to offer runs only while collection is on and at least one search word is
    // registered.
    return FNeedSpecialWords && FSpecialWords.WordCount() > 0;
}

void TEasyEditSourceMarks::OfferSpecialWord(TCustomEasyEditSource &Source, int Line, int CharPos, int Len, int Token,
                                            bool LineStart)
{
    // LineStart tells the collector that a new line begins before its first run.
    if (LineStart)
        FSpecialWords.StartLine();
    // The line's text in place: a line offers many runs.
    const TEasyStrings &lines = Source.Strings();
    QStringView text;
    // A line outside the store gives an empty view rather than an out-of-range read.
    if (Line >= 0 && Line < lines.Count()) {
        const TEasyLineBlock &block = lines.Item(Line).FText;
        text = QStringView(block.TextData(), block.TextLength());
    }
    FSpecialWords.CollectSpecialWord(Line, CharPos, Len, Token, text,
                                     [&](int chr) { return Source.GetRelativeChar(Line, chr); });
    // The keeper's deletion flag is moved onto the source and cleared here, so each deletion is
    // reported once.
    if (FSpecialWords.SpecDeleted()) {
        Source.SpecDeleted = true; // the views clear it once they looked
        FSpecialWords.SetSpecDeleted(false);
    }
}

TEasyBrackets TEasyEditSourceMarks::Brackets(const TCustomEasyEditSource &Source)
{
    // Without brackets wanted, the set is built without the supported bracket characters, yet
    // still on the same summaries.
    if (!FNeedBrackets)
        return TEasyBrackets(Source.Strings(), FBracketSummaries);
    return TEasyBrackets(Source.Strings(), Source.SupportedBrackets(), FBracketSummaries);
}

void TEasyEditSourceMarks::SetCollectBrackets(bool Value)
{
    // Turning collection off drops the summaries, which frees what BracketBytes reports.
    if (!Value)
        FBracketSummaries.Clear();
    FNeedBrackets = Value;
}

// ---------------------------------------------------------------- source

TEasyEditSourceMarks *TCustomEasyEditSource::EditMarks() const
{
    // Null when the installed keeper is not a TEasyEditSourceMarks; every caller below checks for
    // it.
    return dynamic_cast<TEasyEditSourceMarks *>(FMarks.get());
}

void TCustomEasyEditSource::LineMarksChanged(int Line)
{
    // Lines outside the store are ignored.
    if (Line < 0 || Line >= FStrings->Count())
        return;
    // The whole width of the line is marked changed, so its bookmark gutter is redrawn.
    ExtendChangedRange(0, EasyMaxInt, Line, Line, false);
    RaiseState(csBookMarkChanged);
}

void TCustomEasyEditSource::SetBookMark(int Number, QPoint APoint)
{
    TEasyEditSourceMarks *marks = EditMarks();
    if (!marks || Number < 0)
        return;
    BeginSourceUpdate(oprOther);
    // Clearing the number first keeps each number on one line only; the old line is marked changed
    // there and the new one just below.
    ClearBookmark(Number);
    marks->BookMarks().AddMark(APoint, Number);
    LineMarksChanged(APoint.y());
    EndSourceUpdate();
}

void TCustomEasyEditSource::ClearBookmark(int Number)
{
    TEasyEditSourceMarks *marks = EditMarks();
    if (!marks || Number < 0)
        return;
    BeginSourceUpdate(oprOther);
    int line = -1;
    if (marks->BookMarks().RemoveNumber(Number, line))
        LineMarksChanged(line);
    EndSourceUpdate();
}

void TCustomEasyEditSource::ClearAllBookmarks()
{
    TEasyEditSourceMarks *marks = EditMarks();
    if (!marks)
        return;
    BeginSourceUpdate(oprOther);
    marks->BookMarks().Clear();
    EndSourceUpdate();
}

void TCustomEasyEditSource::GoToBookmark(int Number)
{
    QPoint p;
    if (Number < 0 || !FindBookMark(Number, p))
        return;
    // The flag is true only while JumpTo runs, so code reached from that jump can tell a bookmark
    // jump from other moves.
    FJumpToBookMark = true;
    JumpTo(p.x(), p.y());
    FJumpToBookMark = false;
}

void TCustomEasyEditSource::ToggleBookMark(int Number, QPoint Point)
{
    TEasyEditSourceMarks *marks = EditMarks();
    if (!marks || Number < 0)
        return;
    int index = -1;
    // Only the line is compared: the same number on the same line at another column is removed,
    // not moved.
    if (marks->BookMarks().FindNumber(Number, index) && marks->BookMarks()[index]->Y == Point.y())
        ClearBookmark(Number);
    else
        SetBookMark(Number, Point);
}

bool TCustomEasyEditSource::FindBookMark(int Number, QPoint &APoint) const
{
    TEasyEditSourceMarks *marks = EditMarks();
    int index = -1;
    if (marks && Number >= 0 && marks->BookMarks().FindNumber(Number, index)) {
        const TEasyMark *m = marks->BookMarks()[index];
        APoint = QPoint(m->X, m->Y);
        return true;
    }
    // A miss leaves APoint at (-1, -1) as well as returning false.
    APoint = QPoint(-1, -1);
    return false;
}

int TCustomEasyEditSource::MaxBookMarkNumber() const
{
    // Stays -1 when there is no keeper or no bookmark.
    int result = -1;
    if (TEasyEditSourceMarks *marks = EditMarks())
        for (const TEasyMark *m : marks->BookMarks().Items())
            result = std::max(result, m->Number);
    return result;
}

int TCustomEasyEditSource::GetLineBookMark(int Index) const
{
    TEasyEditSourceMarks *marks = EditMarks();
    return marks ? marks->BookMarks().ValueAtLine(Index) : -1;
}

void TCustomEasyEditSource::SetLineBookMark(int Index, int Value)
{
    TEasyEditSourceMarks *marks = EditMarks();
    if (!marks || Value < 0)
        return;
    BeginSourceUpdate(oprOther);
    ClearBookmark(Value);
    // A bookmark set by line goes to column 0.
    marks->BookMarks().AddMark(QPoint(0, Index), Value);
    LineMarksChanged(Index);
    EndSourceUpdate();
}

void TCustomEasyEditSource::PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced)
{
    // A line that equals the cached last added line gets no second navigate-back mark.
    if (Line < 0 || Line >= FStrings->Count() || Line == FStrings->NavigateBackLines().CachedAddedLine())
        return;
    FStrings->PlaceNavigateBackMark(Line, Char, OldPos, Forced);
}

void TCustomEasyEditSource::ResetNavigateBackMarks()
{
    FStrings->ResetNavigateBackMarks();
}

void TCustomEasyEditSource::NavigateBack(bool MoveUp, int &Line, int &Char)
{
    FStrings->NavigateBack(MoveUp, Line, Char);
}

bool TCustomEasyEditSource::FindCloseBracket(QChar Ch, QPoint &APoint) const
{
    return ::FindCloseBracket(SourceBracketText(*this), Ch, APoint);
}

bool TCustomEasyEditSource::FindOpenBracket(QChar Ch, QPoint &APoint) const
{
    return ::FindOpenBracket(SourceBracketText(*this), Ch, APoint);
}

void TCustomEasyEditSource::SetNeedBrackets(bool Value)
{
    // Nothing to collect: the brackets are found in the text when asked.
    if (TEasyEditSourceMarks *marks = EditMarks())
        marks->SetCollectBrackets(Value);
}

void TCustomEasyEditSource::SetNeedSpecialWords(bool Value)
{
    // Acts only on a real change. Turning collection on also calls ParserChanged; turning it off
    // only stops collection and leaves collected words in place.
    if (TEasyEditSourceMarks *marks = EditMarks(); marks && marks->CollectSpecialWords() != Value) {
        marks->SetCollectSpecialWords(Value);
        if (Value)
            ParserChanged();
    }
}

int TCustomEasyEditSource::AddSpecialSearchWord(const QString &SpecWord, const QString &TokenType, uint16_t WordType,
                                                uint16_t WordTypeMatch, uint16_t Dimension, bool IsHTMLToken,
                                                bool IsHighlighted, bool IsUsedInCollapse)
{
    TEasyEditSourceMarks *marks = EditMarks();
    if (!marks)
        return -1;
    // Style names resolve to -1 while no parser is set.
    auto styleByName = [this](const QString &name) { return FParser ? FParser->GetStyleByName(name) : -1; };
    return marks->SpecialWords().AddSpecialSearchWord(styleByName, SpecWord, TokenType, WordType, WordTypeMatch,
                                                      Dimension, IsHTMLToken, IsHighlighted, IsUsedInCollapse);
}

void TCustomEasyEditSource::ClearSpecialSearchWords()
{
    if (TEasyEditSourceMarks *marks = EditMarks()) {
        marks->SpecialWords().ClearSpecialSearchWords();
        // SpecDeleted is raised so the views notice that words are gone.
        SpecDeleted = true;
    }
}
