// The editor's command handlers: caret motions, deletions, typing, the
// editing keys, indentation, key dispatch and macro replay.
#include "easyedit.h"
#include "fontmanager.h"

#include "easysettings.h"

#include <algorithm>

namespace {

constexpr int kMaxInt = EasyMaxInt;

// Only space and tab count as blanks here; other control characters do not.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
// Covers code 0 and codes 2 to 32 but leaves out code 1, which the word motions treat as a
// one-character word of its own; WideBlankSet builds the same set as bits.
bool IsWideBlank(QChar c) { return c.unicode() == 0 || (c.unicode() >= 2 && c.unicode() <= 32); }
bool IsPunct(QChar c) { return IsCharInSet(c, PunctuationChars); }

// Bumps the referenced counter for the life of the scope. The destructor undoes it on return and
// on throw, so counters such as FEndOfLineUpdateCount and FSelUpdateCount stay balanced and nested
// scopes stack.
struct Raise
{
    int &v;
    explicit Raise(int &x) : v(x) { ++v; }
    ~Raise() { --v; }
};

// Pairs BeginSourceUpdate with EndSourceUpdate so that every exit path closes the update,
// including early returns inside the switch cases and exceptions.
struct Update
{
    TCustomEasyEditSource *s;
    Update(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~Update() { s->EndSourceUpdate(); }
};

// A replaced delimiter set, restored when the scope ends.
struct DelimSwap
{
    TCustomEasyEditSource *s;
    TEasyCharSet old;
    // The old set is copied before the new one goes in. Any later SetDelimiters call in the same
    // scope, as in NavigateWordEnd, is also undone when the destructor puts this copy back.
    DelimSwap(TCustomEasyEditSource *src, const TEasyCharSet &set) : s(src), old(src->Delimiters())
    {
        s->SetDelimiters(set);
    }
    ~DelimSwap() { s->SetDelimiters(old); }
};

// A macro state held while a command runs, returned afterwards.
struct MacroBlock
{
    TCustomEasyEditSource *s;
    bool active;
    // Records the command once, and only while plain recording is on. It then switches to the
    // blocking state, so commands run from inside this one (Navigate, ProcessRange) see a state
    // other than csRecordingMacro and do not record themselves a second time.
    MacroBlock(TCustomEasyEditSource *src, TEasyOperation op, uint8_t code) : s(src)
    {
        active = s->MacroState() == TEasyEditSourceMacroState::csRecordingMacro;
        if (active) {
            s->AddMacroRecordEx2(op, code, 0);
            s->SetMacroState(TEasyEditSourceMacroState::csRecordingMacroBlockingState);
        }
    }
    // Restores only if the state is still the blocking one. If the command changed the macro state
    // meanwhile, that change is kept.
    ~MacroBlock()
    {
        if (active && s->MacroState() == TEasyEditSourceMacroState::csRecordingMacroBlockingState)
            s->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
    }
};

TEasyCharSet WideBlankSet()
{
    TEasyCharSet s;
    s.set(0);
    for (int c = 2; c <= 32; ++c)
        s.set(size_t(c));
    return s;
}

} // namespace

// ------------------------------------------------------------ helpers

QString TCustomEasyEdit::TrimmedLine(int Line) const
{
    QString s = Lines()->Get(Line);
    int n = int(s.size());
    // Strips trailing characters of code 32 or below, but stops at code 1. For example, "ab \t"
    // becomes "ab", and "ab" followed by code 1 and a space keeps the code-1 character.
    while (n > 0 && s[n - 1].unicode() <= 32 && s[n - 1].unicode() != 1)
        --n;
    s.truncate(n);
    return s;
}

// Gives the column a motion to a previous line lands on. It is the full length when trailing
// spaces are kept by srLeaveTrailSpaces, otherwise the trimmed length, so "x   " gives 1 without
// the option.
int TCustomEasyEdit::LineEndOf(int Line) const
{
    if (SourceOptions() & srLeaveTrailSpaces)
        return int(Lines()->Get(Line).size());
    return int(TrimmedLine(Line).size());
}

// Works last in, first out with PushStoredPosition. An empty stack gives (0,0) rather than
// failing.
QPoint TCustomEasyEdit::PopStoredPosition()
{
    if (FStoredPositions.empty())
        return QPoint(0, 0);
    const QPoint p = FStoredPositions.back();
    FStoredPositions.pop_back();
    return p;
}

// ------------------------------------------------------------ Navigate

void TCustomEasyEdit::Navigate(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    // Records the code only in plain recording state. Calls made from ProcessRange or ProcessKey
    // while those block the state are not recorded again.
    if (src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        src->AddMacroRecordEx2(oprMacroNavigating, Code, 0);
    CheckIncrementalSearch();
    switch (Code) {
    case 0:
    case 1:
        // With a hidden caret, the vertical codes scroll the view by a line and leave the caret
        // where it is.
        if (FHideCaret)
            ScrollVert(Code == 0 ? scLineUp : scLineDown);
        else
            MoveCaret(0, Code == 0 ? -1 : 1);
        break;
    case 2:
    case 3:
        if (FHideCaret)
            ScrollHorz(Code == 2 ? scLineUp : scLineDown);
        else {
            Code == 2 ? src->MoveLeft() : src->MoveRight();
            // a combining mark is no place for the caret: it goes on past
            // the marks of the character it moved over
            // In place: moving the caret copies no line.
            QString holder;
            const QStringView line = Lines()->GetView(src->CurrentPosition().y(), holder);
            // Steps past zero-width units after the move. It stops at either line edge, on a low
            // surrogate, on a unit EasyUnitCells gives cells to, or when a move makes no progress.
            // The guard of 64 caps the run.
            for (int guard = 0; guard < 64; ++guard) {
                const int x = src->CurrentPosition().x();
                if (x <= 0 || x >= line.size() || line[x].isLowSurrogate() || EasyUnitCells(line, x) != 0)
                    break;
                Code == 2 ? src->MoveLeft() : src->MoveRight();
                if (src->CurrentPosition().x() == x)
                    break;
            }
        }
        // A horizontal move forgets the remembered pixel column, so the next vertical move
        // measures it afresh.
        FVertNavigateFlag = false;
        break;
    case 4:
    case 5: MovePage(Code == 4); break;
    case 8:
        if (FHideCaret) {
            ScrollHorz(scLineUp);
        } else {
            FVertNavigateFlag = false;
            // One source update spans all the jumps WordLeft may make across lines.
            Update u(src, oprNavigate);
            WordLeft();
        }
        break;
    case 9:
        if (FHideCaret) {
            ScrollHorz(scLineDown);
        } else {
            FVertNavigateFlag = false;
            Update u(src, oprNavigate);
            WordRight();
        }
        break;
    case 10: LineStartMove(); break;
    case 11:
    case 73: LineEndMove(Code); break;
    case 12:
    case 13: {
        FVertNavigateFlag = false;
        const QPoint c = src->CurrentPosition();
        // Marks the place left behind before the long jump, so that navigating back can return to
        // it.
        src->PlaceNavigateBackMark(c.y(), c.x(), QPoint(0, 0), true);
        if (Code == 12) {
            src->JumpTo(0, 0);
        } else {
            const int last = std::max(LineCount() - 1, 0);
            src->JumpTo(src->LineEndCol(last), last);
        }
        break;
    }
    case 14:
    case 15: {
        FVertNavigateFlag = false;
        // Code 14 aims at the top visible row and code 15 at the bottom row of the page. With
        // FWindowLine 100 and a page of 30 rows, code 15 aims at row 129.
        const int row = Code == 14 ? FWindowLine : FWindowLine + GetPageSize().y() - 1;
        if (FWordWrap) {
            // Under word wrap the row is a wrap row. It is clamped to MaxVisibleLine, then
            // converted to a text point.
            const QPoint p = FWrapList->WrapPointToPoint(QPoint(0, std::min(row, MaxVisibleLine())));
            src->JumpTo(p.x(), p.y());
        } else {
            src->JumpToLine(std::min(LineOfRow(row), std::max(LineCount() - 1, 0)));
        }
        break;
    }
    case 42:
    case 43:
        // Codes 42 and 43 put the caret on the selection's top-left or bottom-right corner.
        // Without a selection they do nothing.
        if (FSelType != TEasySelType::slNone)
            src->SetCurrentPosition(Code == 42 ? FSelRect.topLeft() : FSelRect.bottomRight());
        break;
    case 49: ScrollVert(scLineUp); break;
    case 50: ScrollVert(scLineDown); break;
    case 52: CenterCurrentLine(false); break;
    case 67: {
        Update u(src, oprNavigate);
        NavigateWordEnd();
        break;
    }
    default: break;
    }
}

void TCustomEasyEdit::MoveCaret(int DeltaX, int DeltaY)
{
    TCustomEasyEditSource *src = EditSource();
    // Plain case: with no word wrap, no eoKeepColumn and no hidden lines, the source's own
    // Navigate handles the delta.
    if (!FWordWrap && !(FOptions & eoKeepColumn) && !AllowHiddenLines()) {
        src->Navigate(DeltaX, DeltaY);
        return;
    }
    // Under word wrap the arithmetic is done in wrap coordinates, so a vertical step moves one
    // screen row rather than one text line.
    QPoint p = FWordWrap ? FWrapList->PointToWrapPoint(src->CurrentPosition(), FLineEnd.Pos) : src->CurrentPosition();
    // Any horizontal delta takes this branch: it adds both deltas, converts back from wrap
    // coordinates and clamps at zero.
    if (DeltaX != 0) {
        FVertNavigateFlag = false;
        p += QPoint(DeltaX, DeltaY);
        if (FWordWrap)
            p = FWrapList->WrapPointToPoint(p);
        src->JumpTo(std::max(p.x(), 0), std::max(p.y(), 0));
        return;
    }
    // The first vertical move of a run stores the caret's pixel x and the horizontal scroll. Later
    // moves reuse them, so the caret returns to its visual column after crossing shorter lines.
    // Horizontal, word, page and line-end moves clear the flag.
    if (!FVertNavigateFlag) {
        FVertNavigateX = TextToPixelPoint(src->CurrentPosition(), FLineEnd.Pos).x();
        FVertNavigateChar = FWindowChar;
        FVertNavigateFlag = true;
    }
    int d = DeltaY;
    const int caretLine = src->CurrentPosition().y();
    if (AllowHiddenLines() && !FWordWrap) {
        d = Lines()->VisibleIndexToLine(Lines()->LineToVisibleIndex(caretLine, nullptr) + DeltaY, nullptr) - caretLine;
        // Without srBeyondEof, a step that would pass the end while the last line is hidden leaves
        // the caret on its line.
        if (d != 0 && !(SourceOptions() & srBeyondEof) && caretLine + d >= LineCount() &&
            !Lines()->GetLineVisible(LineCount() - 1))
            d = 0;
    }
    // The row is clamped at 0, and unless srBeyondEof is set also at the last wrap row or last
    // line.
    int row = std::max(p.y() + d, 0);
    if (!(SourceOptions() & srBeyondEof)) {
        const int maxRow = FWordWrap ? MaxVisibleLine() : std::max(LineCount() - 1, 0);
        row = std::min(row, maxRow);
    }
    const int keepChar = FWindowChar;
    // Uses the scroll offset from when FVertNavigateX was measured, so the pixel-to-character
    // mapping keeps the same origin. The current offset goes back right after.
    FWindowChar = FVertNavigateChar;
    int target = row;
    int x;
    if (FWordWrap) {
        x = PixelToChar(target, FVertNavigateX, true, FLineEnd.Pos, false);
    } else {
        target = row;
        // Converts the window pixel into a text pixel by adding the scrolled-off width,
        // FWindowChar times the default character width, and taking off TextLeft.
        x = FPainter->PixelToTextChar(target, FVertNavigateX + FWindowChar * FPainter->GetDefaultCharWidth() - TextLeft(),
                                      true, FLineEnd.Pos, false);
    }
    FWindowChar = keepChar;
    // Both the counter raise and FSkipNavigate cover the JumpTo. The flag goes back to its
    // previous value rather than false, so an outer setting survives.
    Raise e(FEndOfLineUpdateCount);
    const bool keepSkip = FSkipNavigate;
    FSkipNavigate = true;
    src->JumpTo(std::max(x, 0), target);
    FSkipNavigate = keepSkip;
}

bool TCustomEasyEdit::MovePage(bool Up)
{
    TCustomEasyEditSource *src = EditSource();
    QPoint caretPx = TextToPixelPoint(src->CurrentPosition(), FLineEnd.Pos);
    // If the caret is off screen it is first brought into view, so the stored pixel point lies
    // inside the window.
    if (caretPx.y() < 0 || caretPx.y() > ClientHeight()) {
        EnsureCaretVisible();
        caretPx = TextToPixelPoint(src->CurrentPosition(), FLineEnd.Pos);
    }
    // During a run of page moves FStorePageFlag keeps the first pixel point, so repeated paging
    // returns to the same spot instead of drifting by rounding.
    if (!FStorePageFlag)
        FStorePosition = caretPx;
    // in page layout the origin moves by the window less one row, in pixels
    const int step = InPageLayout() ? std::max(ClientHeight() - FPainter->GetDefaultLineHeight(), 1)
                                    : std::max(GetPageSize().y() - 1, 1);
    // n may fall below 0 or beyond the end. The branches below use that before the clamped value
    // is applied.
    const int n = Up ? FWindowLine - step : FWindowLine + step;
    const int oldLine = FWindowLine, oldChar = FWindowChar;
    {
        Update u(src, oprNavigate);
        // Repaints are held off during the jump. FDisableUpdate is cleared on both the normal path
        // and the exception path.
        FDisableUpdate = true;
        try {
            // The upper bound in page layout is in pixels, the layout height less one window.
            // Otherwise it is MaxVisibleLine.
            SetWindowLine(std::min(n, InPageLayout() ? std::max(LayoutHeight() - ClientHeight(), 0) : MaxVisibleLine()));
            if (InPageLayout() && !Up && FWindowLine == oldLine) {
                // the last sheet is already shown: to the last line
                src->JumpToLine(std::max(LineCount() - 1, 0));
            } else if (n < 0) {
                if (FWordWrap)
                    src->JumpTo(PixelToTextPoint(QPoint(FStorePosition.x(), 0)).x(), 0);
                else
                    src->JumpToLine(0);
            } else if (!Up && !InPageLayout() &&
                       ((!FWordWrap && n >= LineCount() - 1) || (FWordWrap && n >= MaxVisibleLine()))) {
                src->JumpToLine(std::max(LineCount() - 1, 0));
            } else {
                // Otherwise the caret takes the text position under the stored pixel point at the
                // new scroll. Its column is clamped at 0 and its line at the last line.
                const QPoint t = PixelToTextPoint(FStorePosition, true, FLineEnd.Pos, false);
                src->SetCurrentPosition(QPoint(std::max(t.x(), 0), std::min(t.y(), std::max(LineCount() - 1, 0))));
            }
        } catch (...) {
            FDisableUpdate = false;
            throw;
        }
        FDisableUpdate = false;
        EnsureCaretVisible();
        // The editor and minimap are repainted at once only when the scroll really changed.
        if (FWindowLine != oldLine || FWindowChar != oldChar) {
            FMiniMap->InvalidateAll();
            InvalidateAll();
            if (FHost)
                FHost->UpdateNow();
        }
    }
    // A page move that ran past the top breaks the run, so the next page move stores a fresh pixel
    // point.
    FStorePageFlag = n >= 0;
    FVertNavigateFlag = false;
    return n >= 0;
}

void TCustomEasyEdit::WordLeft()
{
    TCustomEasyEditSource *src = EditSource();
    const QString s = Lines()->Get(src->CurrentPosition().y());
    // A caret beyond the line's end counts from the end of the text.
    int p = std::min(src->CurrentPosition().x(), int(s.size()));
    auto delim = [&](int i) { return src->IsDelimiter(s, i); };
    // obj(i) tests the character just left of position i for code 1.
    auto obj = [&](int i) { return s[i - 1].unicode() == 1; };
    // Goes to the end of the previous line, as LineEndOf gives it, or to 0,0 on the first line.
    const auto toPrevLine = [&]() {
        const int y = src->CurrentPosition().y();
        if (y == 0)
            src->JumpTo(0, 0);
        else
            src->JumpTo(LineEndOf(y - 1), y - 1);
    };
    if (!(FOptions2 & eoLegacyWordNavigate)) {
        // Blanks left of the caret are skipped first, so the motion lands on the start of the
        // previous word.
        while (p > 0 && IsBlank(s[p - 1]))
            --p;
        if (p == 0) {
            do {
                toPrevLine();
            } while (src->CurrentPosition().y() != 0 && src->CurrentPosition().x() < 1);
            return;
        }
        const int first = p;
        // A code-1 character is a word of one and is stepped over alone.
        if (obj(p)) {
            src->JumpToChar(p - 1);
            return;
        }
        if (delim(p)) {
            // A run of delimiters that are not blanks is one word. The scan stops at a code-1
            // character unless that character was the one the scan began on.
            while (p > 0 && delim(p) && !IsBlank(s[p - 1]) && !(obj(p) && p != first))
                --p;
        } else {
            while (p > 0 && !delim(p) && !obj(p))
                --p;
        }
        src->JumpToChar(src->GetRelativeChar(src->CurrentPosition().y(), p) == p ? p : p);
        return;
    }
    // Legacy mode skips delimiters, blanks included, then word characters. At column 0 it goes to
    // the end of the previous line.
    while (p > 0 && delim(p) && !obj(p))
        --p;
    if (p != 0) {
        if (obj(p)) {
            src->JumpToChar(p - 1);
            return;
        }
        while (p > 0 && !delim(p) && !obj(p))
            --p;
        src->JumpToChar(p);
    } else {
        toPrevLine();
    }
}

void TCustomEasyEdit::WordRight()
{
    TCustomEasyEditSource *src = EditSource();
    const int y = src->CurrentPosition().y();
    const QString s = Lines()->Get(y);
    const int L = int(s.size());
    const int X = src->CurrentPosition().x();
    auto delim = [&](int i) { return src->IsDelimiter(s, i); };
    auto obj = [&](int i) { return s[i - 1].unicode() == 1; };
    const bool last = y >= LineCount() - 1;
    if (!(FOptions2 & eoLegacyWordNavigate)) {
        // Inside the line it moves over one word, delimiter run or code-1 character, then over the
        // blanks after it, so the caret lands at the start of the next word.
        if (X < L) {
            int p = X;
            if (obj(X + 1)) {
                p = X + 1;
            } else if (delim(X + 1)) {
                while (p < L && delim(p + 1) && !IsBlank(s[p]) && !(obj(p + 1) && p != X))
                    ++p;
            } else {
                while (p < L && !delim(p + 1) && !(obj(p + 1) && p != X))
                    ++p;
            }
            while (p < L && IsBlank(s[p]))
                ++p;
            src->JumpToChar(p);
            return;
        }
        // At or past the line's end it goes to column 0 of the following line, repeating over
        // empty lines. On the last line nothing moves.
        bool changed = false;
        do {
            if (src->CurrentPosition().y() < LineCount() - 1) {
                src->JumpTo(0, src->CurrentPosition().y() + 1);
                changed = true;
            }
        } while (src->CurrentPosition().y() < LineCount() - 1 && Lines()->Get(src->CurrentPosition().y()).isEmpty());
        if (changed) {
            const QString t = Lines()->Get(src->CurrentPosition().y());
            int n = 0;
            while (n < t.size() && IsBlank(t[n]))
                ++n;
            // On the line reached, leading blanks are skipped, so the caret stops at the first
            // non-blank.
            if (n > 0)
                src->JumpToChar(n);
        }
        return;
    }
    // Legacy mode skips blanks, then word characters. If there were none (p == m) it skips a
    // delimiter run instead. Past the end it goes to the next line unless this is the last one.
    if (X < L) {
        int p = X;
        while (p < L && IsBlank(s[p]))
            ++p;
        const int m = p;
        if (p < L && obj(p + 1)) {
            src->JumpToChar(p + 1);
            return;
        }
        while (p < L && !delim(p + 1) && !obj(p + 1))
            ++p;
        if (p == m)
            while (p < L && delim(p + 1) && !IsBlank(s[p]))
                ++p;
        src->JumpToChar(p);
    } else if (!last) {
        src->JumpTo(0, y + 1);
    }
}

void TCustomEasyEdit::NavigateWordEnd()
{
    TCustomEasyEditSource *src = EditSource();
    FVertNavigateFlag = false;
    // For this motion the delimiters are the wide blanks, punctuation and the apostrophe.
    // DelimSwap puts the caller's set back on every return.
    TEasyCharSet set = WideBlankSet() | PunctuationChars;
    set.set('\'');
    DelimSwap swap(src, set);
    const QPoint c = src->CurrentPosition();
    QString holder;
    const QStringView s = Lines()->GetView(c.y(), holder);
    const int L = int(s.size()), X = c.x();
    // On a punctuation character the caret just steps one past it.
    if (X < L && IsPunct(s[X])) {
        src->JumpToChar(X + 1);
        return;
    }
    if (X < L && IsWideBlank(s[X])) {
        // On a blank it advances over the run but stops short of the line's last character. For "a
        // " with X = 1, p goes 2, 3 and the caret lands at 3.
        int p = X + 1;
        while (p + 1 < L && IsWideBlank(s[p]))
            ++p;
        src->JumpToChar(p);
        return;
    }
    int b = 0, e = 0;
    src->GetWord(c, b, e, TEasyWordSelType::wsWordAndSpace);
    bool found = b < e || (b == e && b > 0);
    // If the word found starts more than one past the caret, the caret goes to b - 1.
    if (found && X + 1 < b) {
        src->JumpToChar(b - 1);
        return;
    }
    b = X + 1;
    found = b < e || (b == e && b > 0);
    // If nothing lies between X + 1 and the word's end, it searches again with only wide blanks as
    // delimiters, toward the next word, and moves only if that end is past the caret.
    if (!found) {
        src->SetDelimiters(WideBlankSet());
        src->GetWord(c, b, e, TEasyWordSelType::wsToNextWord);
        found = e > X + 1 || (e == X + 1 && e > 0);
    }
    if (found)
        src->JumpToChar(e);
}

void TCustomEasyEdit::LineStartMove()
{
    TCustomEasyEditSource *src = EditSource();
    FVertNavigateFlag = false;
    if (FWordWrap) {
        const TPointIndex idx = FWrapList->IndexFromPoint(src->CurrentPosition(), FLineEnd.Pos);
        // Under word wrap it goes to the start of the current wrap row, not of the text line.
        const int start = idx.RealIndex >= 0 ? FWrapList->Items()[size_t(idx.RealIndex)]->StartChar : 0;
        src->JumpToChar(start);
    } else {
        src->JumpToChar(0);
    }
    // The selection is dropped unless eoPersistentBlocks keeps blocks.
    if (!(FOptions & eoPersistentBlocks))
        SetSelType(TEasySelType::slNone);
    if (FHideCaret)
        SetWindowChar(0);
}

void TCustomEasyEdit::LineEndMove(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    FVertNavigateFlag = false;
    const int y = src->CurrentPosition().y();
    // The end of the text with its trailing blanks left out; a line of
    // blanks alone (an indented empty line) ends where its blanks end.
    const int full = int(Lines()->Get(y).size());
    const int trimmed = int(TrimmedLine(y).size());
    // Code 73, srLeaveTrailSpaces or an all-blank line take the full length; otherwise the trimmed
    // one. For "  x  ", code 11 gives 3 and code 73 gives 5; for "    " both give 4.
    int p = (Code == 73 || (SourceOptions() & srLeaveTrailSpaces) || trimmed == 0) ? full : trimmed;
    {
        Raise e(FEndOfLineUpdateCount);
        if (FWordWrap) {
            const TPointIndex idx = FWrapList->IndexFromPoint(src->CurrentPosition(), FLineEnd.Pos);
            // Under word wrap the end is limited to the current wrap row's end.
            if (idx.RealIndex >= 0)
                p = std::min(FWrapList->Items()[size_t(idx.RealIndex)]->EndChar, p);
            AdjustWrapEnd(y, p, true);
        }
        // FLineEnd.Pos takes the word-wrap flag. It is the value the wrap-point conversions in
        // this file receive.
        FLineEnd.Pos = FWordWrap;
        src->JumpToChar(p);
    }
    if (!(FOptions & eoPersistentBlocks))
        SetSelType(TEasySelType::slNone);
}

void TCustomEasyEdit::AdjustWrapEnd(int Line, int &Char, bool CheckEnd)
{
    // Clamps Char to the end of its wrap row. It does nothing without word wrap or at column 0,
    // and an EndChar of kMaxInt leaves Char as it is.
    if (!FWordWrap || Char <= 0)
        return;
    const TPointIndex idx = FWrapList->IndexFromPoint(QPoint(Char, Line), CheckEnd);
    if (idx.RealIndex < 0)
        return;
    const TEasyWrapItem *row = FWrapList->Items()[size_t(idx.RealIndex)];
    if (row->EndChar != kMaxInt && row->EndChar < Char)
        Char = row->EndChar;
}

// ------------------------------------------------------------ DeleteStr

void TCustomEasyEdit::DeleteStr(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    // The MacroBlock is built first, so the command is recorded even when it returns early because
    // of incremental search or read-only.
    MacroBlock macro(src, oprMacroDelete, Code);
    if (Code == 2 && HasIncrSearchText()) { // Backspace shortens the incremental search
        IncrementalSearchStep(QString(), true);
        return;
    }
    if (ReadOnly())
        return;
    // A non-persistent selection is deleted as a whole in place of the requested deletion.
    if (FSelType != TEasySelType::slNone && !(FOptions & eoPersistentBlocks)) {
        DeleteBlock();
        return;
    }
    Update u(src, oprDelete);
    const QPoint c = src->CurrentPosition();
    switch (Code) {
    case 2:
        if (c.x() > 0) {
            // Deletes left while the caret is within the line. Past the end it only moves to the
            // line's end.
            if (src->LineEndCol(c.y()) >= c.x() && c.y() < LineCount())
                src->DeleteLeft();
            else
                Navigate(11); // beyond the end: to the line's end
        } else if (c.y() > 0) {
            // At column 0 the line is joined to the previous one: the caret goes to that line's
            // end, then JoinStrings.
            src->JumpTo(src->LineEndCol(c.y() - 1), c.y() - 1);
            src->JoinStrings();
        }
        break;
    case 3:
        // Code 3 deletes one character right, or at or past the line's end joins the next line.
        if (c.x() < src->LineEndCol(c.y()))
            src->DeleteString(1);
        else
            src->JoinStrings();
        break;
    case 8:
    case 9:
    // These become a selection from the caret to where the same motion lands, followed by block
    // command 25. Code 11 uses motion 73, so trailing blanks are included.
    case 10: ProcessRange(-1, Code, false, 25); break;
    case 11: ProcessRange(-1, 73, false, 25); break;
    case 48: ProcessRange(34, -1, false, 25); break;
    case 60: ProcessRange(44, -1, false, 25); break;
    case 67:
        // Code 67 at the line's end joins the next line instead of selecting an empty range.
        if (c.x() < src->LineEndCol(c.y()))
            ProcessRange(-1, 67, false, 25);
        else
            src->JoinStrings();
        break;
    default: break;
    }
}

void TCustomEasyEdit::ProcessRange(int BeforeCode, int NavCode, bool RestorePos, int AfterCode)
{
    TCustomEasyEditSource *src = EditSource();
    Update u(src, oprOther);
    const QPoint o = src->CurrentPosition();
    // When RestorePos is set, the destructor puts the caret back where it started, on every exit
    // including throws.
    struct Restore
    {
        TCustomEasyEditSource *s;
        bool on;
        QPoint p;
        ~Restore()
        {
            if (on)
                s->SetCurrentPosition(p);
        }
    } restore{src, RestorePos, o};
    if (BeforeCode >= 0)
        ProcessBlock(uint8_t(BeforeCode));
    if (NavCode >= 0) {
        Raise r(FSelUpdateCount);
        Navigate(uint8_t(NavCode));
        // The range is ordered so it starts at the earlier point. For example, a start of (5,2)
        // and a landing at (0,2) give the rectangle (0,2)-(5,2).
        QPoint a = o, b = src->CurrentPosition();
        if (a.y() > b.y() || (a.y() == b.y() && a.x() > b.x()))
            std::swap(a, b);
        SetSelection(QRect(a, b), TEasySelType::slStream);
        if (AfterCode >= 0)
            ProcessBlock(uint8_t(AfterCode));
        // The type is reset directly rather than through SetSelType, while FSelUpdateCount is
        // still raised.
        FSelType = TEasySelType::slNone;
    } else if (AfterCode >= 0) {
        Raise r(FSelUpdateCount);
        ProcessBlock(uint8_t(AfterCode));
        FSelType = TEasySelType::slNone;
    }
}

void TCustomEasyEdit::DeleteText(int Line, int Char, int Count, bool Join)
{
    TCustomEasyEditSource *src = EditSource();
    src->JumpTo(Char, Line);
    src->DeleteString(Count);
    // Only a whole-rest-of-line count (kMaxInt) together with Join also pulls the next line up.
    if (Join && Count == kMaxInt)
        src->JoinStrings();
}

void TCustomEasyEdit::InsertStr(uint8_t Code)
{
    if (Code == 51)
        EditSource()->BreakString();
}

void TCustomEasyEdit::Toggle(uint8_t Code)
{
    switch (Code) {
    case 53: SetOverwrite(!Overwrite()); break;
    // Both toggles flip fields of the object GlobalSearchSettings returns, in place, not state of
    // this editor.
    case 54: GlobalSearchSettings().CaseSensitive = !GlobalSearchSettings().CaseSensitive; break;
    case 55: GlobalSearchSettings().RegularExpr = !GlobalSearchSettings().RegularExpr; break;
    default: break;
    }
}

void TCustomEasyEdit::UndoOrRedo(uint8_t Code)
{
    if (Code == 20)
        EditSource()->Undo();
    else if (Code == 21)
        EditSource()->Redo();
}

// ------------------------------------------------------------ keys

void TCustomEasyEdit::ProcessKey(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    if (src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        src->AddMacroRecordEx2(oprMacroProcessKey, Code, 0);
    switch (Code) {
    case 16: {
        // A read-only editor treats this key as a move down and to the line's start.
        if (ReadOnly()) {
            Navigate(1);
            Navigate(10);
            return;
        }
        Update u(src, oprBreak);
        const bool blocking = src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro;
        if (blocking)
            src->SetMacroState(TEasyEditSourceMacroState::csRecordingMacroBlockingState);
        if (NeedDeleteBlock())
            DeleteBlock();
        const TEasySourceOptions opts = src->Options();
        // srBeyondEol is switched on for the break, so the caret can be placed past the new line's
        // end. The caller's options come back afterwards.
        if (!(opts & srBeyondEol))
            src->SetOptions(opts | srBeyondEol);
        // Insert mode breaks at the caret. Overwrite mode breaks only on the last line, at its
        // end; elsewhere the caret just moves down.
        if (!Overwrite()) {
            src->BreakString();
        } else if (src->CurrentPosition().y() >= LineCount() - 1) {
            src->JumpToChar(src->LineEndCol(src->CurrentPosition().y()));
            src->BreakString();
        }
        // The flag spans GetIndentPos, which moves the caret over other lines while it measures.
        src->FDoNotExpandLinesAutomatically = true;
        const int indent = GetIndentPos(false);
        src->FDoNotExpandLinesAutomatically = false;
        src->JumpTo(0, src->CurrentPosition().y() + 1);
        if (opts & srAutoIndent)
            src->AutoIndentTo(!Overwrite(), indent);
        if (!(opts & srBeyondEol))
            src->SetOptions(opts);
        if (blocking)
            src->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
        break;
    }
    case 17: DoneIncrementalSearch(); break;
    case 18:
        if (ReadOnly())
            return;
        if (IsMultiLineBlock()) {
            EnTabBlock();
        } else {
            Update u(src, oprInsert);
            if (NeedDeleteBlock())
                DeleteBlock();
            InsertTab();
        }
        break;
    case 19:
        // Without a multi-line block, the reverse tab moves the caret back to the previous tab
        // stop even in a read-only editor.
        if (!IsMultiLineBlock()) {
            const int x = src->CurrentPosition().x();
            src->JumpToChar(src->TabStopList().GetPrev(x));
        } else if (!ReadOnly()) {
            DeTabBlock();
        }
        break;
    default: break;
    }
}

void TCustomEasyEdit::InsertTab()
{
    TCustomEasyEditSource *src = EditSource();
    if (src->Options() & srUseTab) {
        src->InsertString(QStringLiteral("\t"));
        if (FHideCaret)
            Navigate(3);
        else
            src->MoveRightEx(true);
        FVertNavigateFlag = false;
        return;
    }
    // With spaces, the caret gets to the next indent position. For x = 3 and a target of 8, five
    // spaces go in and the caret ends at 8.
    const int x = src->CurrentPosition().x();
    const int target = GetIndentPos(true);
    const int n = std::max(target - x, 0);
    if (n > 0) {
        src->InsertString(QString(n, u' '));
        src->JumpToChar(x + n);
    }
}

int TCustomEasyEdit::GetIndentPos(bool ForTab)
{
    TCustomEasyEditSource *src = EditSource();
    const QPoint keep = src->CurrentPosition();
    const int X = keep.x();
    // The fallback is the next tab stop for Tab and column 0 for Enter.
    const int fallback = ForTab ? src->TabStopList().GetStop(X) : 0;
    const TEasySourceOptions o = src->Options();
    // Enter at column 0 or without srAutoIndent, or Tab without srSmartTab, skips the scan over
    // lines above.
    if ((!ForTab && (X == 0 || !(o & srAutoIndent))) || (ForTab && !(o & srSmartTab)))
        return fallback;
    Raise r(FSelUpdateCount);
    int result = fallback;
    // Scans upward, from the line above for Tab and from the caret line for Enter, skipping hidden
    // lines and lines that are blank once trimmed.
    for (int y = ForTab ? keep.y() - 1 : keep.y(); y >= 0; --y) {
        if (!Lines()->GetLineVisible(y))
            continue;
        const QString t = TrimmedLine(y);
        if (t.isEmpty())
            continue;
        int rowStart = 0;
        if (FWordWrap) {
            // Under word wrap the indent is measured from the start of the line's last wrap row.
            const TPointIndex idx = FWrapList->IndexFromPoint(QPoint(int(t.size()), y), false);
            if (idx.RealIndex >= 0)
                rowStart = FWrapList->Items()[size_t(idx.RealIndex)]->StartChar;
        }
        const QString rest = t.mid(rowStart);
        int indent = 0;
        // Only leading spaces count toward the indent; a tab ends it.
        while (indent < rest.size() && rest[indent] == u' ')
            ++indent;
        if (!ForTab) {
            // For Enter, the first line whose indent is at or below the caret column wins. With
            // the caret at 6, a line indented 8 is passed over and one indented 4 gives 4.
            if (X >= indent) {
                result = indent;
                break;
            }
            continue;
        }
        // For Tab, lines not reaching past the caret are skipped. Inside the indent the result is
        // the indent; otherwise it is where WordRight lands, or the fallback if WordRight left
        // that line.
        if (X < rest.size()) {
            if (X < indent) {
                result = indent;
            } else {
                const int save = FSelUpdateCount;
                src->JumpTo(X, y);
                WordRight();
                FSelUpdateCount = save;
                result = src->CurrentPosition().y() == y ? src->CurrentPosition().x() : fallback;
            }
            break;
        }
    }
    // The caret is put back, so callers see it unchanged.
    src->SetCurrentPosition(keep);
    return result;
}

void TCustomEasyEdit::EnTabBlock() { ShiftBlockByIndent(33); }

void TCustomEasyEdit::DeTabBlock() { ShiftBlockByIndent(37); }

// Runs a block command with the indent string of one step: a tab, or the
// blanks up to the next indent position.
void TCustomEasyEdit::ShiftBlockByIndent(int Code)
{
    TCustomEasyEditSource *src = EditSource();
    if (src->Options() & srUseTab) {
        FIndentStr = QStringLiteral("\t");
    } else {
        const int x = src->CurrentPosition().x();
        const int to = GetIndentPos(true);
        // One step is the blanks from the caret to the next indent position. It is empty when that
        // position is not past the caret.
        FIndentStr = to > x ? QString(to - x, u' ') : QString();
    }
    // FIndentStr holds the step only while ProcessBlock runs, and is cleared on the normal path
    // and on a throw.
    try {
        ProcessBlock(Code);
    } catch (...) {
        FIndentStr.clear();
        throw;
    }
    FIndentStr.clear();
}

// Runs block command 34, then 64 or 65, and puts the caret back where it was.
void TCustomEasyEdit::EnTabLine() { ProcessRange(34, -1, true, 64); }
void TCustomEasyEdit::DeTabLine() { ProcessRange(34, -1, true, 65); }

void TCustomEasyEdit::CallKeyAction(TEasyKeyAction Action, uint8_t Param)
{
    switch (Action) {
    case TEasyKeyAction::None: break;
    case TEasyKeyAction::Navigate: Navigate(Param); break;
    case TEasyKeyAction::DeleteStr: DeleteStr(Param); break;
    case TEasyKeyAction::InsertStr: InsertStr(Param); break;
    case TEasyKeyAction::ProcessKey: ProcessKey(Param); break;
    case TEasyKeyAction::ProcessBlock: ProcessBlock(Param); break;
    case TEasyKeyAction::UndoOrRedo: UndoOrRedo(Param); break;
    case TEasyKeyAction::ExecuteDialog: ExecuteDialog(Param); break;
    case TEasyKeyAction::Toggle: Toggle(Param); break;
    case TEasyKeyAction::FindNext: FindNext(Param); break;
    case TEasyKeyAction::SelectStreamBlock: SelectStreamBlock(Param); break;
    case TEasyKeyAction::SelectSquareBlock: SelectSquareBlock(Param); break;
    case TEasyKeyAction::ToggleSelectionVisible: ToggleSelectionVisible(); break;
    case TEasyKeyAction::ToggleBookMark: ToggleBookMark(Param); break;
    case TEasyKeyAction::GoToBookMark: GoToBookMark(Param); break;
    case TEasyKeyAction::ShowCodeTemplates: ShowCodeTemplates(); break;
    case TEasyKeyAction::FindBracket: FindBracket(); break;
    case TEasyKeyAction::InitIncrementalSearch: InitIncrementalSearch(); break;
    }
}

bool TCustomEasyEdit::KeyDown(uint16_t Key, TEasyShiftState Shift)
{
    InputScope input(*this);
    if (FHost)
        FHost->KillTimer(12);
    // Cleared here and set once the key is handled, so KeyPress can swallow the character that
    // follows a handled key.
    FKeyProcessed = false;
    // Tab and Return are remembered so that KeyUp can trigger auto-correct after them.
    if (Key == EasyKey::Tab)
        FLastKey = u'\t';
    else if (Key == EasyKey::Return)
        FLastKey = u'\r';
    // (Not while a prefix is pending: a marking state moves the selection's end.)
    if (FSelType == TEasySelType::slStream && (Key == EasyKey::Left || Key == EasyKey::Right) &&
        !(Shift & EasyShift) && FKeyState == 0) {
        const QRect n = [&] {
            QPoint a = FSelRect.topLeft(), b = FSelRect.bottomRight();
            if (a.y() > b.y() || (a.y() == b.y() && a.x() > b.x()))
                std::swap(a, b);
            return QRect(a, b);
        }();
        {
            Raise r(FSelUpdateCount);
            EditSource()->SetCurrentPosition(Key == EasyKey::Left ? n.topLeft() : n.bottomRight());
        }
        SetSelType(TEasySelType::slNone);
        FKeyProcessed = true;
        return true;
    }
    // Unwanted Return or Tab is left to the host unless Ctrl is held. With Ctrl, the lookup
    // proceeds as for the bare key.
    if ((Key == EasyKey::Return && !FWantReturns) || (Key == EasyKey::Tab && !FWantTabs)) {
        if (!(Shift & EasyCtrl))
            return false;
        Shift = 0;
    }
    if (Key == 0)
        return false;
    // FKeyState carries a pending multi-key prefix. With no match the prefix is dropped and the
    // key is reported unhandled; a match sets the state the key's entry names.
    const TEasyKeyData *d = FKeys.FindKeyData(Key, Shift, FKeyState);
    if (!d) {
        FKeyState = 0;
        return false;
    }
    FKeyProcessed = true;
    FKeyState = d->LeaveState;
    if (d->ActionCode != TEasyKeyAction::None)
        CallKeyAction(d->ActionCode, d->Param);
    return true;
}

void TCustomEasyEdit::KeyUp(uint16_t Key, TEasyShiftState Shift)
{
    (void)Key, (void)Shift;
    FKeyProcessed = false;
    const QChar k = FLastKey;
    // Auto-correct runs after Tab, a line break or a character listed in FAutoCorrectDelims
    // (matched ignoring case), and only with srAutoCorrect.
    if (!k.isNull() && (SourceOptions() & srAutoCorrect) &&
        (k == u'\t' || k == u'\n' || k == u'\r' || FAutoCorrectDelims.contains(k, Qt::CaseInsensitive)))
        AutoCorrectWord();
    // FLastKey is cleared, so each key triggers auto-correct at most once.
    FLastKey = QChar();
}

void TCustomEasyEdit::KeyPress(const QString &Ch)
{
    InputScope input(*this);
    if (FKeyProcessed) {
        FKeyProcessed = false;
        return;
    }
    // Text is ignored while a prefix key is pending.
    if (Ch.isEmpty() || FKeyState != 0)
        return;
    const char16_t u = Ch[0].unicode();
    // A lone control character (below 32, or 127) is not typed. Longer strings pass.
    if (Ch.size() == 1 && (u < 32 || u == 127))
        return;
    // Incremental search takes the typed text before the read-only check, so it works in read-only
    // editors.
    if (FInIncrementalSearch) { // typed text extends the incremental search
        IncrementalSearchStep(Ch, false);
        return;
    }
    if (ReadOnly())
        return;
    FLastKey = Ch[0];
    bool completion = false;
    // Completion runs before and after the insertion and shares the completion flag between the
    // two calls.
    TypedCharCompletion(true, Ch[0], completion);
    InsertTypedText(Ch);
    TypedCharCompletion(false, Ch[0], completion);
}

// Goes straight to InsertTypedText, without the read-only, prefix or search checks of KeyPress.
void TCustomEasyEdit::KeyPressChar(QChar Key) { InsertTypedText(QString(Key)); }

void TCustomEasyEdit::InsertCommittedText(const QString &S)
{
    InputScope input(*this);
    if (S.isEmpty() || ReadOnly())
        return;
    InsertTypedText(S);
}

void TCustomEasyEdit::InsertTypedText(const QString &S)
{
    TCustomEasyEditSource *src = EditSource();
    Update u(src, oprInsert);
    const bool recording = src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro;
    // The whole string and the caret position are stored as one record. The waiting state keeps
    // the inner deletes and inserts out of the macro, and Back restores plain recording on exit.
    if (recording) {
        src->SetMacroState(TEasyEditSourceMacroState::csRecordingMacroWaitingString);
        auto rec = EasyNewStringRec();
        rec->AString = S;
        rec->Pt = src->CurrentPosition();
        src->AddMacroRecord(oprKeyPressDoInsertString, std::shared_ptr<const TStoreStringRec>(std::move(rec)), 0);
    }
    struct Back
    {
        TCustomEasyEditSource *s;
        bool on;
        ~Back()
        {
            if (on && s->MacroState() == TEasyEditSourceMacroState::csRecordingMacroWaitingString)
                s->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
        }
    } back{src, recording};
    if (NeedDeleteBlock())
        DeleteBlock();
    // Overwrite deletes as many characters as S has, stopping at the line's end.
    if (Overwrite()) {
        // Overwrite replaces whole characters: a surrogate pair is one.
        const QPoint c = src->CurrentPosition();
        const QString line = Lines()->Get(c.y());
        int n = 0, i = c.x();
        // Counts surrogate pairs as one character on both sides. For S = "ab" typed at column 0 of
        // "x😀yz", n becomes 1 + 2 = 3, so "x😀" is replaced.
        for (int k = 0; k < S.size() && i < line.size(); ++k) {
            if (S[k].isLowSurrogate())
                continue;
            const int w = (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) ? 2 : 1;
            n += w;
            i += w;
        }
        if (n > 0)
            src->DeleteString(n);
    }
    src->InsertString(S, true);
    // The caret moves right by the UTF-16 length of S.
    src->Navigate(int(S.size()), 0);
}

void TCustomEasyEdit::AutoCorrectWord()
{
    TCustomEasyEditSource *src = EditSource();
    // OldPosition is taken as the end of the word just finished.
    const QPoint p = src->OldPosition();
    int b = 0, e = 0;
    {
        // Punctuation counts as a delimiter only for this GetWord call.
        DelimSwap swap(src, src->Delimiters() | PunctuationChars);
        src->GetWord(p, b, e, TEasyWordSelType::wsWord);
    }
    // It goes on only when a word was found and that word ends exactly at p.
    if (!((b < e || (b == e && b > 0 && e >= p.x())) && p.x() == e))
        return;
    // The word is taken from b - 1 for e - b + 1 units. For example, b = 3 and e = 6 give mid(2,
    // 4).
    const QString w = Lines()->Get(p.y()).mid(b - 1, e - b + 1);
    if (w.isEmpty())
        return;
    bool correct = false;
    // A word the spell hook marks correct is left alone.
    if (src->OnWordSpell) {
        src->OnWordSpell(src, w, correct);
        if (correct)
            return;
    }
    QString c = w;
    // A replacement needs OnWordAutoCorrect to be set and to return true, with the new text in c.
    if (!OnWordAutoCorrect || !OnWordAutoCorrect(w, c))
        return;
    Update u(src, oprOther);
    const QPoint start = src->CurrentPosition();
    PushStoredPosition(start);
    src->JumpTo(b - 1, p.y());
    src->DeleteString(e - b + 1);
    src->InsertString(c, false);
    const QPoint popped = PopStoredPosition();
    // On the same line the caret returns to its stored column, which is not shifted by any change
    // in the word's length; otherwise the whole position is restored.
    if (start.y() == p.y())
        src->JumpToChar(popped.x());
    else
        src->SetCurrentPosition(start);
}

void TCustomEasyEdit::ExecuteMacroOperation(int ID, int Code, void *AData)
{
    // Replays the macro record IDs 1 to 7 through the same handlers that recorded them.
    switch (ID) {
    case 1: Navigate(uint8_t(Code)); break;
    case 2: {
        const auto *data = static_cast<TEasyUndoData *>(AData);
        const auto *rec = data ? std::get_if<TEasyMacroSelectBlock>(data) : nullptr;
        if (rec) // a recorded selection step: the same extension from the same anchor
            ExtendSelection(TEasySelType(rec->OldSelType()), TEasySelType(rec->SelType()), rec->LineEnd(), nullptr,
                            rec->Command(), rec->Anchor());
        else
            SelectStreamBlock(uint8_t(Code));
        break;
    }
    case 3: ProcessBlock(uint8_t(Code)); break;
    case 4: DeleteStr(uint8_t(Code)); break;
    case 5: ProcessKey(uint8_t(Code)); break;
    // Reapplies the current selection rectangle with the recorded selection type.
    case 6: SetSelection(FSelRect, TEasySelType(uint8_t(Code))); break;
    case 7:
        // Replays stored text only when the record holds a non-null string record.
        if (auto *data = static_cast<TEasyUndoData *>(AData))
            if (auto *rec = std::get_if<std::shared_ptr<const TStoreStringRec>>(data); rec && *rec)
                InsertTypedText((*rec)->AString);
        break;
    default: break;
    }
}
