// The editor's mouse handling: placing the caret, selecting by dragging (by
// characters, words or lines, as a stream or with Alt as a column block),
// double and triple clicks, moving or copying the selection by dragging,
// gutter clicks, URL clicks and the hint over a folded block's mark.
#include "easyedit.h"
#include "easypages.h"

#include <algorithm>

namespace {

constexpr int kMaxInt = EasyMaxInt;

// Raises the referenced counter for the lifetime of the object and lowers it again on destruction,
// so the counter stays raised until the scope is left by any path.
struct Raise
{
    int &v;
    explicit Raise(int &x) : v(x) { ++v; }
    ~Raise() { --v; }
};

// Brackets a scope in BeginSourceUpdate and EndSourceUpdate on the given source with the given
// operation; EndSourceUpdate runs on every exit path.
struct Update
{
    TCustomEasyEditSource *s;
    Update(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~Update() { s->EndSourceUpdate(); }
};

// Only ASCII letters, digits and the underscore count; any other Unicode letter returns false.
bool IsAsciiWordChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// An e-mail address: exactly one @, not last, a word character right after
// it and a full stop somewhere after it.
bool LooksLikeMail(const QString &s)
{
    if (s.count(u'@') != 1)
        return false;
    const qsizetype at = s.indexOf(u'@');
    return at + 1 < s.size() && IsAsciiWordChar(s[at + 1]) && s.indexOf(u'.', at + 1) > at;
}

} // namespace

// ------------------------------------------------------------ hit tests

QPoint TCustomEasyEdit::PixelToTextPointEx(QPoint Pt, bool LineEnd, bool Exact) const
{
    // The second argument of PixelToTextPoint is always true here; the line-end and exactness
    // flags pass straight through.
    return PixelToTextPoint(Pt, true, LineEnd, Exact);
}

int TCustomEasyEdit::GutterOrigin(QPoint Pt) const
{
    // Outside page layout the gutter starts at the client's left edge, so the offset is zero.
    if (!InPageLayout())
        return 0;
    // in page layout each sheet carries its gutter left of its text
    const int index = const_cast<TCustomEasyEdit *>(this)->PageAtLayoutY(Pt.y() + FWindowLine);
    // The offset is the left edge of that sheet's text rectangle minus the gutter width
    // TextLeft(), so it is where that sheet's gutter begins; the page is found from Pt.y() plus
    // FWindowLine.
    return FPages->Items(index).PageRect().left() - TextLeft();
}

bool TCustomEasyEdit::PointOnGutter(QPoint Pt) const
{
    // A gutter width of zero means no point is on the gutter in either layout.
    const int w = TextLeft();
    if (InPageLayout()) {
        const int index = const_cast<TCustomEasyEdit *>(this)->PageAtLayoutY(Pt.y() + FWindowLine);
        const QRect text = FPages->Items(index).PageRect();
        // In page layout the gutter is the w pixels just left of the sheet's text rectangle,
        // within that rectangle's rows only; e.g. text left 120 and w 40 take X from 80 to 119.
        return w > 0 && Pt.y() >= text.top() && Pt.y() <= text.bottom() && Pt.x() >= text.left() - w &&
               Pt.x() < text.left();
    }
    return w > 0 && Pt.x() >= 0 && Pt.x() < w;
}

bool TCustomEasyEdit::PointOnMinimap(QPoint Pt) const
{
    // The minimap is the rightmost GetFullWidth() pixels of the client area; e.g. client width 800
    // and width 100 cover X 700 to 799, and a width below 1 gives no hit.
    const int w = FMiniMap->GetFullWidth();
    const int right = ClientWidth();
    return w >= 1 && Pt.x() >= right - w && Pt.x() < right;
}

bool TCustomEasyEdit::PointOnFoldMark(QPoint Pt) const
{
    if (!AllowHiddenLines() || !(FCollapseOptions & coPaintCollapsedButtons))
        return false;
    // Exact hit testing; any point on a collapsed line at or past the column LineEndCol reports
    // counts, not only the mark itself.
    const QPoint t = PixelToTextPoint(Pt, true, false, true);
    return t.y() >= 0 && t.y() < LineCount() && Lines()->GetCollapsed(t.y()) &&
           t.x() >= EditSource()->LineEndCol(t.y());
}

bool TCustomEasyEdit::PointOnCollapsedMark(QPoint Pt)
{
    // Unlike PointOnFoldMark this also needs the hint option and tests the mark's own columns
    // through InCollapseMark.
    if (!AllowHiddenLines() || !(FCollapseOptions & coPaintCollapsedButtons) ||
        !(FCollapseOptions & coShowCollapsedHints))
        return false;
    const QPoint t = PixelToTextPoint(Pt, true, false, true);
    if (t.y() < 0 || t.y() >= LineCount() || !Lines()->GetCollapsed(t.y()))
        return false;
    if (InCollapseMark(t.x(), t.y())) {
        // The hit text point is stored in FCollapseHintPos, which CollapsedHintText and
        // ShowCollapsedHint read later.
        FCollapseHintPos = t;
        return true;
    }
    return false;
}

bool TCustomEasyEdit::InCollapseMark(int Col, int Line) const
{
    if (!AllowHiddenLines() || Line < 0 || Line >= LineCount() || !Lines()->GetCollapsed(Line))
        return false;
    QString mark = Lines()->GetHiddenMark(Line);
    // An empty hidden mark is measured as three characters, the width of the "..." fallback.
    if (mark.isEmpty())
        mark = QStringLiteral("...");
    // after the line's text and its end-of-line mark
    int len = EditSource()->LineEndCol(Line);
    // When formatting marks are painted and the line has an end-of-line mark, that mark takes one
    // column before the fold mark.
    if ((FOptions & eoPaintFormattingMarks) && !GetFormattingMark(Line, TEasyFormattingMark::fmEol).isNull())
        ++len;
    // E.g. a line ending at column 10 with mark "..." and an end-of-line mark shown: len becomes
    // 11, so columns 11, 12 and 13 hit.
    return Col >= len && Col < len + mark.size();
}

int TCustomEasyEdit::GutterIndexAt(QPoint Pt, int X) const
{
    // Pt is a text point whose Y is a line, while X is a client pixel; the result is 12 for a
    // collapsed line's fold button, 13 for an expanded one's, a bookmark number 0 to 9, or -1.
    const int line = Pt.y();
    if (InPageLayout() && line >= 0 && line < LineCount())
        X -= GutterOrigin(TextToPixelPoint(QPoint(0, line), false));
    if (line < 0 || line >= LineCount())
        return -1;
    // The image width falls back to 16 pixels when the gutter has no images.
    const int img = FGutter->Images().Count() > 0 ? FGutter->Images().Images.front().width() : 16;
    // the fold button: its own column before the text, or the band's first slot
    if (AllowHiddenLines() && (Lines()->GetCollapsed(line) || Lines()->GetExpanded(line))) {
        int left;
        // The button sits at X 0 when it lives on a painted gutter, otherwise in the column just
        // left of the text, one image wide plus the buttons indent.
        if ((FCollapseOptions & coCollapseButtonOnGutter) && (FOptions & eoPaintGutter))
            left = 0;
        else
            left = TextLeft() - img - FGutter->ButtonsIndent();
        // Both ends are inclusive, so with a 16-pixel image X from left to left + 16 hits.
        if (X >= left && X <= left + img)
            return Lines()->GetCollapsed(line) ? 12 : 13;
    }
    // Bookmarks are tested only when the gutter is painted, whereas the fold button is tested
    // without it too.
    if (!(FOptions & eoPaintGutter))
        return -1;
    // the bookmark image in the band
    for (int n = 0; n <= 9; ++n) {
        QPoint p;
        if (EditSource()->FindBookMark(n, p) && p.y() == line && X >= 2 && X <= 2 + img)
            return n;
    }
    return -1;
}

int TCustomEasyEdit::GetStyleAt(QPoint Pt) const
{
    // Hit testing uses FLineEnd.Pos, the flag that SetPosByMouse and UpdateMouseSelection store.
    const QPoint t = PixelToTextPoint(Pt, true, FLineEnd.Pos, true);
    if (t.y() < 0 || t.y() >= LineCount())
        return -1;
    // The display column becomes a character index; a point past the line's text gives -1.
    const int i = GetRealChar(t.y(), t.x());
    if (i < 0 || i >= Lines()->Item(t.y()).FText.TextLength())
        return -1;
    // GetData is indexed from 1, hence i + 1; the value 65535 is reported as -1, meaning no style.
    const uint16_t code = Lines()->GetData(t.y(), i + 1);
    return code == 65535 ? -1 : int(code);
}

bool TCustomEasyEdit::IsUrlAt(QPoint Pt) const
{
    if (!EditSource()->IsUrlHighlightingActive())
        return false;
    const int u = EditSource()->UrlStyle();
    // True only when URL highlighting is active, the URL style index is not negative and the
    // character under the point carries exactly that style.
    return u >= 0 && GetStyleAt(Pt) == u;
}

void TCustomEasyEdit::JumpToUrlAt(QPoint Pt)
{
    if (Pt.y() < 0 || Pt.y() >= LineCount())
        return;
    const QString s = Lines()->GetStr(Pt.y());
    const int i = GetRealChar(Pt.y(), Pt.x());
    if (i < 0 || i >= s.size())
        return;
    // The URL is the run of characters around i carrying the same style data as i, so it is cut by
    // style rather than by parsing the text.
    const uint16_t c = Lines()->GetData(Pt.y(), i + 1);
    int from = i, to = i + 1;
    while (from > 0 && Lines()->GetData(Pt.y(), from) == c)
        --from;
    while (to < s.size() && Lines()->GetData(Pt.y(), to + 1) == c)
        ++to;
    JumpToUrl(s.mid(from, to - from));
}

bool TCustomEasyEdit::JumpToUrl(const QString &AUrl)
{
    QString url = AUrl.trimmed();
    if ((url.startsWith(QStringLiteral("MAILTO:"), Qt::CaseInsensitive) || LooksLikeMail(url)) &&
        !url.toUpper().contains(QStringLiteral("MAILTO:")))
        url.prepend(QStringLiteral("mailto:"));
    bool handled = false;
    // The OnUrlJump handler sees the prefixed URL first; setting handled returns true and skips
    // the scheme checks and the host.
    if (OnUrlJump)
        OnUrlJump(url, handled);
    if (handled)
        return true;
    // Text from the document goes to the system only as a web, ftp or mail
    // address: anything else (a local file too) could name a program to run.
    static const char *const schemes[] = {"http://", "https://", "ftp://", "mailto:"};
    bool allowed = false;
    for (const char *s : schemes)
        if (url.startsWith(QLatin1String(s), Qt::CaseInsensitive))
            allowed = true;
    // A control character or a space anywhere rejects the URL, even with an allowed scheme.
    for (QChar c : url)
        if (c.unicode() < 32 || c == u' ')
            allowed = false;
    // False when rejected or without a host; otherwise whatever the host's OpenUrl reports.
    if (!allowed || !FHost)
        return false;
    return FHost->OpenUrl(url);
}

// ------------------------------------------------------------ caret and selection by mouse

bool TCustomEasyEdit::LineEndAt(QPoint Pt) const
{
    // Without word wrap there are no wrapped row ends, so the flag is always false.
    if (!FWordWrap)
        return false;
    const int lh = FPainter->GetDefaultLineHeight();
    // The row under the point is FWindowLine plus the whole line heights below TextTop(); points
    // above the text count as the window's first row, and the max with 1 keeps a zero line height
    // from dividing by zero.
    const int row = FWindowLine + std::max(Pt.y() - TextTop(), 0) / std::max(lh, 1);
    const QPoint rowStart = FWrapList->WrapPointToPointEx(QPoint(0, row));
    const QPoint p = PixelToTextPointEx(Pt, false, false);
    // False only when the point maps, without the line-end preference, to the row's first text
    // point; any later point sets the flag that later hit tests pass on.
    return p != rowStart;
}

void TCustomEasyEdit::SetPosByMouse(int X, int Y)
{
    const bool e = LineEndAt(QPoint(X, Y));
    FLineEnd.Pos = e;
    QPoint p = PixelToTextPointEx(QPoint(X, Y), e, false);
    p.setY(std::clamp(p.y(), 0, std::max(LineCount() - 1, 0)));
    p.setX(std::max(p.x(), 0));
    // FEndOfLineUpdateCount and FSelUpdateCount stay raised through the caret move below and drop
    // on return.
    Raise eol(FEndOfLineUpdateCount);
    Raise sel(FSelUpdateCount);
    FVertNavigateFlag = false;
    // When the point already is the current position only the caret is refreshed and
    // SetCurrentPosition is not called.
    if (p == CurrentPosition())
        UpdateCaret();
    else
        EditSource()->SetCurrentPosition(p);
}

void TCustomEasyEdit::EndMouseSelection()
{
    // Timer 11 is stopped and the cursor shape reset only while a mouse gesture is running; the
    // three flags below are cleared on every call.
    if (FSelState != TEasySelState::seNone) {
        if (FHost) {
            FHost->KillTimer(11);
            FHost->SetCursorShape(0);
        }
        FSelState = TEasySelState::seNone;
    }
    FUpdateSelection = FSelectionUpdated = FStartDrag = false;
}

void TCustomEasyEdit::StartTripleClick(QPoint Pos)
{
    // A later button-1 press at exactly this pixel while FTripleClickSelection is set is taken by
    // MouseDown as a triple click; timer 14 runs for the host's double-click time.
    FTripleClickSelection = true;
    FTripleClickPos = Pos;
    if (FHost)
        FHost->StartTimer(14, FHost->DoubleClickTime());
}

void TCustomEasyEdit::EndTripleClick()
{
    FTripleClickSelection = false;
    if (FHost)
        FHost->KillTimer(14);
}

void TCustomEasyEdit::AdjustWordSelection(QRect &R, TEasySelType T) const
{
    // Acts only during a word-mode gesture on a stream selection: the start snaps to b - 1 of the
    // word under it and the end to that word's e, the same column convention PlaceByWord uses.
    if (FSelState != TEasySelState::seWord || T != TEasySelType::slStream)
        return;
    const TCustomEasyEditSource *src = EditSource();
    int b = 0, e = 0;
    src->GetWord(R.topLeft(), b, e, TEasyWordSelType::wsWord);
    if (b < e || (b == e && b > 0))
        R.setLeft(b - 1);
    src->GetWord(R.bottomRight(), b, e, TEasyWordSelType::wsWord);
    if (b < e || (b == e && b > 0))
        R.setRight(e);
}

void TCustomEasyEdit::PlaceByWord()
{
    TCustomEasyEditSource *src = EditSource();
    // Snapping to words needs eoWordSelection or a word-mode gesture, and Alt, which gives a
    // column block, turns it off.
    const bool words = (FOptions & eoWordSelection) || FSelState == TEasySelState::seWord;
    if (words && !(FMouseShift & EasyAlt)) {
        int b = 0, e = 0;
        src->GetWord(FSelEnd, b, e, TEasyWordSelType::wsWord);
        const int x = FSelEnd.x();
        const bool found = b < e || (b == e && b > 0);
        // The word's edges count differently by direction: moving right, column b - 1 is outside
        // and e inside; moving left, b - 1 is inside and e outside.
        const bool inWord = FSelDirection ? (b - 1 < x && x <= e) : (b - 1 <= x && x < e);
        bool cond = FSelState == TEasySelState::seWord;
        // Outside word mode the caret snaps only when the anchor lies outside this word (another
        // line or beyond b..e) and the end moves away from the anchor, so moving back toward the
        // anchor follows single characters.
        if (!cond) {
            const bool startOutside = FSelStart.y() != FSelEnd.y() || FSelStart.x() < b || FSelStart.x() > e;
            bool grows;
            if (FSelEnd.y() == FSelStart.y())
                grows = (FSelEnd.x() >= FSelStart.x()) == FSelDirection;
            else
                grows = FSelEnd.y() > FSelStart.y() ? FSelDirection : !FSelDirection;
            cond = startOutside && grows;
        }
        if (found && inWord && cond) {
            bool right;
            // In word mode the side follows where the end lies relative to the anchor; otherwise
            // it follows the direction of the last horizontal move.
            if (FSelState == TEasySelState::seWord)
                right = FSelEnd.y() > FSelStart.y() || (FSelEnd.y() == FSelStart.y() && FSelEnd.x() >= FSelStart.x());
            else
                right = FSelDirection;
            // The caret jumps to the word's end e or to b - 1, and FUpdateSelection asks
            // UpdateMouseSelection to widen the anchor once as well.
            src->JumpTo(right ? e : b - 1, FSelEnd.y());
            FUpdateSelection = true;
            return;
        }
    }
    // No snapping: the caret goes to the exact mouse point.
    src->JumpTo(FSelEnd.x(), FSelEnd.y());
}

void TCustomEasyEdit::UpdateMouseSelection(QPoint Cursor, TEasyShiftState Shift)
{
    if (FSelState == TEasySelState::seNone)
        return;
    const bool e = LineEndAt(Cursor);
    QPoint p = PixelToTextPointEx(Cursor, e, false);
    p.setY(std::clamp(p.y(), 0, std::max(LineCount() - 1, 0)));
    p.setX(std::max(p.x(), 0));
    // An unchanged text point returns early and also leaves FLineEnd.Pos as it was after the last
    // real move.
    if (p == FSelEnd)
        return;
    FLineEnd.Pos = e;
    TCustomEasyEditSource *src = EditSource();
    if (FSelState == TEasySelState::seSel) {
        Raise sel(FSelUpdateCount); // outlives the update: its caret move keeps the selection
        Raise eol(FEndOfLineUpdateCount);
        Update u(src, oprOther);
        // Only horizontal movement changes the direction; a purely vertical move keeps the last
        // one.
        if (p.x() != FSelEnd.x())
            FSelDirection = FSelEnd.x() < p.x();
        FSelEnd = p;
        FMouseShift = Shift;
        // Alt gives a block selection, otherwise a stream; PlaceByWord places the caret and
        // FSelStart is the anchor passed along.
        ExtendSelection(TEasySelType::slNone, (Shift & EasyAlt) ? TEasySelType::slBlock : TEasySelType::slStream,
                        FLineEnd.Pos, [this] { PlaceByWord(); }, 0, FSelStart);
        // Once per gesture, after PlaceByWord first snapped, the anchor widens to the word it lies
        // in: to b - 1 when dragging right, to en when dragging left, so the whole starting word
        // stays selected.
        if (FUpdateSelection && !FSelectionUpdated) {
            int b = 0, en = 0;
            src->GetWord(FSelStart, b, en, TEasyWordSelType::wsWord);
            if ((b < en || (b == en && b > 0)) && b <= FSelStart.x() && FSelStart.x() < en &&
                FSelType != TEasySelType::slNone) {
                QRect r = FSelRect;
                if (FSelDirection) {
                    r.setLeft(b - 1);
                    FSelStart.setX(b - 1);
                } else {
                    r.setRight(en);
                    FSelStart.setX(en);
                }
                SetSelRect(r);
            }
            // Set even when the anchor is not inside a word, so this check runs at most once until
            // MouseDown or EndMouseSelection clears it.
            FSelectionUpdated = true;
        }
    } else if (FSelState == TEasySelState::seDrag) {
        // During an internal drag only the caret follows the mouse; the drop itself happens in
        // MouseUp.
        Raise sel(FSelUpdateCount);
        src->SetCurrentPosition(p);
    }
}

void TCustomEasyEdit::MouseDown(int Button, TEasyShiftState Shift, int X, int Y, bool Double)
{
    // Any running timer 12 is stopped on every press.
    if (FHost)
        FHost->KillTimer(12);
    const QPoint pt(X, Y);
    FMousePos = pt;
    FMouseShift = Shift;
    FMouseOnMinimap = PointOnMinimap(pt);
    TCustomEasyEditSource *src = EditSource();
    if (FMouseOnMinimap) {
        const int top = 2 * (FWindowLine - FMiniMap->TopLine());
        FMinimapDragging = Button == 1 && Y >= top && Y < top + 2 * (GetPageSize().y() + 1);
        if (Button != 1) {
            FMouseOnMinimap = FMinimapDragging = false;
        } else if (FMinimapDragging) {
            FMiniMap->StartDrag(Y, FWindowLine); // a drag of the page overlay scrolls
        } else {
            const int l = FMiniMap->PixelYToLine(Y);
            SetWindowLine(std::max(0, l - GetPageSize().y() / 2));
        }
        // A minimap press never reaches the caret, selection, URL or gutter handling below.
        return;
    }
    if (Enabled()) {
        // The old caret, the old anchor and whether the old selection was a stream are taken
        // before the click moves anything; Shift+click uses them.
        const QPoint o = src->CurrentPosition();
        const QPoint t = PixelToTextPoint(pt, true, false, false);
        const QPoint a = FSelStart;
        const bool stream = FSelType == TEasySelType::slStream;
        if (Button == 1)
            src->PlaceNavigateBackMark(t.y(), t.x(), o, false);
        // Button 2 moves the caret only with eoMoveOnRightClick and outside the selection, and
        // then drops the selection; any other button always moves the caret.
        if (Button != 2 || ((FOptions & eoMoveOnRightClick) && !InsideBlock(t.x(), t.y()))) {
            SetPosByMouse(X, Y);
            if (Button == 2) {
                SetSelType(TEasySelType::slNone);
                FSelStart = src->CurrentPosition();
            }
        }
        // A button-1 press at exactly the pixel of the last double click, while
        // FTripleClickSelection is still set, selects the whole line.
        if (Button == 1 && FTripleClickSelection && pt == FTripleClickPos) {
            EndTripleClick();
            MarkLine();
        } else if (Button == 1 && (FOptions & eoEnableSelection)) {
            if (Double && !PointOnGutter(pt)) {
                // A double click on a fold mark expands that block instead of selecting.
                if (PointOnFoldMark(pt)) {
                    const QPoint f = PixelToTextPoint(pt, true, false, true);
                    Update u(src, oprOther);
                    Lines()->SetExpanded(f.y(), true);
                    src->LinesCollapseChanged();
                } else {
                    // Without eoDblClickLine the state becomes seSel and, with eoTripleClickLine,
                    // a triple click is armed; with eoDblClickLine it becomes seWord, the word
                    // mode PlaceByWord and AdjustWordSelection check.
                    MarkLineOrWord();
                    EndMouseSelection();
                    if (!(FOptions & eoDblClickLine)) {
                        FSelState = TEasySelState::seSel;
                        if (FOptions & eoTripleClickLine)
                            StartTripleClick(pt);
                    } else {
                        EndMouseSelection();
                        FSelState = TEasySelState::seWord;
                    }
                }
            } else if (!Double && FSelState == TEasySelState::seNone) {
                const QPoint c = src->CurrentPosition();
                // The caret has already moved, so this tests the clicked point: pressing inside
                // the selection of an editable buffer with eoEnableDragging starts a move instead
                // of a new selection.
                if (FSelType != TEasySelType::slNone && InsideBlock(c.x(), c.y()) && (FOptions & eoEnableDragging) &&
                    !ReadOnly()) {
                    if (Shift & EasyShift) {
                        // FDragFlag is true only around the host's StartDrag call; MouseUp's
                        // seNone case leaves the selection alone while it is set.
                        FDragFlag = true;
                        if (FHost) {
                            QString text = SelText();
                            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                            FHost->StartDrag(text, FSelType == TEasySelType::slBlock);
                        }
                        FDragFlag = false;
                    } else {
                        // An internal drag that MouseUp drops; timer 11 starts with interval 30.
                        FSelState = TEasySelState::seDrag;
                        if (FHost)
                            FHost->StartTimer(11, 30);
                    }
                } else {
                    FSelState = TEasySelState::seSel;
                    // (-1, -1) never equals a clamped point, so the first UpdateMouseSelection
                    // always goes on.
                    FSelEnd = QPoint(-1, -1);
                    if (Shift & EasyShift) {
                        // Shift+click extends from the old anchor, or from the old caret
                        FSelStart = stream ? a : o;
                        {
                            // SetSelType runs with FSelUpdateCount raised, and the selection is
                            // then rebuilt from the anchor to the click point.
                            Raise sel(FSelUpdateCount);
                            SetSelType(TEasySelType::slNone);
                        }
                        UpdateMouseSelection(pt, Shift);
                    } else {
                        // A plain press anchors at the new caret and clears the selection before
                        // timer 11 starts.
                        FSelStart = src->CurrentPosition();
                        Raise sel(FSelUpdateCount);
                        SetSelection(QRect(QPoint(0, 0), QPoint(0, 0)), TEasySelType::slNone);
                        if (FHost)
                            FHost->StartTimer(11, 30);
                    }
                }
                // Both anchor-widening flags start clear for the new gesture.
                FSelectionUpdated = FUpdateSelection = false;
            }
        } else if (Button == 2) {
            EndMouseSelection();
        }
    }
    // Remembered for MouseUp, which opens a URL or reports a gutter click only when the release is
    // on the same kind of spot.
    FUrlUnderCursor = IsUrlAt(pt);
    FMouseOnGutter = PointOnGutter(pt);
    // A click during macro recording keeps the steps recorded so far.
}

void TCustomEasyEdit::MouseMove(TEasyShiftState Shift, int X, int Y)
{
    const QPoint pt(X, Y);
    FMousePos = pt;
    FMouseShift = Shift;
    // Mirrors on every move whether an internal drag is running.
    FStartDrag = FSelState == TEasySelState::seDrag;
    // The minimap overlay follows the mouse only while the mouse stays over the minimap.
    if (FMinimapDragging && PointOnMinimap(pt))
        FMiniMap->DragPage(Y);
    // With no mouse gesture, hovering over a fold mark arms timer 13 for the hint unless a hint is
    // already visible; any other move updates the selection and hides a fold hint that was shown.
    if (FSelState == TEasySelState::seNone && PointOnCollapsedMark(pt)) {
        FCollapsedHint = true;
        if (FHost && !FHost->HintVisible())
            FHost->StartTimer(13, FHost->HintPause());
    } else {
        UpdateMouseSelection(pt, Shift);
        if (FCollapsedHint) {
            StopHint();
            FCollapsedHint = false;
        }
    }
    if (!FHost)
        return;
    // Shape 91 is set over a URL when no gesture runs and reset to 0 on leaving; FCursorShape
    // avoids repeating the host call, and an internal drag sets shape 2.
    if (FSelState == TEasySelState::seNone && IsUrlAt(pt)) {
        if (FCursorShape != 91) {
            FCursorShape = 91;
            FHost->SetCursorShape(91);
        }
    } else if (FCursorShape == 91) {
        FCursorShape = 0;
        FHost->SetCursorShape(0);
    } else if (FSelState == TEasySelState::seDrag) {
        FCursorShape = 2;
        FHost->SetCursorShape(2);
    }
}

void TCustomEasyEdit::MouseUp(int Button, TEasyShiftState Shift, int X, int Y)
{
    const QPoint pt(X, Y);
    FMouseShift = Shift;
    if (Button == 1) {
        bool selecting = false;
        switch (FSelState) {
        case TEasySelState::seSel: {
            // Whether a real selection exists is read before EndMouseSelection; it later stops a
            // URL from opening.
            selecting = FSelType != TEasySelType::slNone;
            EndMouseSelection();
            const QPoint c = CurrentPosition();
            // A selection whose edge is not at the caret is dropped.
            if (!IsSelectionEdge(c.x(), c.y()))
                SetSelType(TEasySelType::slNone);
            break;
        }
        case TEasySelState::seDrag:
            EndMouseSelection();
            // Ctrl makes the drop a copy, otherwise a move; a drop that does nothing clears the
            // selection.
            if (!DropSelection(!(Shift & EasyCtrl)))
                SetSelType(TEasySelType::slNone);
            // An internal drag always counts as selecting, so it never opens a URL.
            selecting = true;
            break;
        // A word-mode gesture just ends and its selection stays.
        case TEasySelState::seWord: FSelState = TEasySelState::seNone; break;
        case TEasySelState::seNone:
            // A plain click clears the selection unless a host drag is running or the press was on
            // the gutter or minimap.
            if (!FDragFlag && !FMouseOnGutter && !FMouseOnMinimap)
                SetSelType(TEasySelType::slNone);
            break;
        }
        // The URL opens only when both press and release were over a URL and no selection was
        // made.
        if (FUrlUnderCursor && !selecting && IsUrlAt(pt))
            JumpToUrlAt(PixelToTextPoint(pt, true, FLineEnd.Pos, true));
    }
    // Both press and release must be on the gutter; the release point picks the line and the
    // gutter item.
    if (FMouseOnGutter && PointOnGutter(pt)) {
        const QPoint t = PixelToTextPoint(pt, true, false, true);
        DoGutterClick(t.y(), GutterIndexAt(t, X), Shift);
    }
    FMouseOnGutter = FMouseOnMinimap = FMinimapDragging = false;
}

void TCustomEasyEdit::DblClick()
{
    // DblClick takes no coordinates, so the last press position FMousePos decides.
    if (PointOnGutter(FMousePos) && OnGutterDblClick) {
        const QPoint t = PixelToTextPoint(FMousePos, true, false, true);
        OnGutterDblClick(t.y(), GutterIndexAt(t, FMousePos.x()));
    }
}

bool TCustomEasyEdit::DropSelection(bool Move)
{
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = src->CurrentPosition();
    // With no selection or with the caret inside it nothing changes and false is returned, so
    // dropping a selection onto itself is a no-op.
    if (FSelType == TEasySelType::slNone || InsideBlock(c.x(), c.y()))
        return false;
    // Undo is locked for the whole drop; the local destructor unlocks it on every return path.
    src->LockUndo();
    struct Unlock
    {
        TCustomEasyEditSource *s;
        ~Unlock() { s->UnlockUndo(); }
    } unlock{src};
    // The text and the selection type are copied before DeleteBlock removes the selection.
    const QStringList l = SelStrings();
    const TEasySelType t = FSelType;
    if (Move) {
        // The caret is kept on the stored-position stack across DeleteBlock and restored before
        // the paste.
        PushStoredPosition(c);
        DeleteBlock();
        const QPoint back = PopStoredPosition();
        Raise sel(FSelUpdateCount);
        src->SetCurrentPosition(back);
    }
    PasteStrings(l, t);
    return true;
}

void TCustomEasyEdit::DropText(const QString &Text, QPoint Pixel, bool ColumnBlock)
{
    // Read-only editors and empty text ignore the drop.
    if (ReadOnly() || Text.isEmpty())
        return;
    SetPosByMouse(Pixel.x(), Pixel.y());
    QString t = Text;
    // CRLF and lone CR become LF before splitting, so "a\r\nb\rc" pastes as three lines; a
    // trailing line break adds a final empty entry.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    PasteStrings(t.split(u'\n'), ColumnBlock ? TEasySelType::slBlock : TEasySelType::slStream);
}

// ------------------------------------------------------------ gutter and hints

void TCustomEasyEdit::DoGutterClick(int Line, int Index, TEasyShiftState Shift)
{
    // Items 12 and 13 toggle the fold on the line: an expanded block collapses, a collapsed one
    // expands, inside one source update followed by LinesCollapseChanged.
    if (AllowHiddenLines() && (Index == 12 || Index == 13) && Line >= 0 && Line < LineCount()) {
        TCustomEasyEditSource *src = EditSource();
        TEasyStrings *lines = Lines();
        if (lines->GetExpanded(Line) || lines->GetCollapsed(Line)) {
            Update u(src, oprOther);
            if (lines->GetExpanded(Line))
                lines->SetCollapsed(Line, true);
            else
                lines->SetExpanded(Line, true);
            src->LinesCollapseChanged();
        }
    }
    // OnGutterClick runs for every click, after any fold toggle.
    if (OnGutterClick)
        OnGutterClick(Line, Index, Shift);
}

QString TCustomEasyEdit::CollapsedHintText() const
{
    // Empty when the stored hint position is not on a line.
    const int line = FCollapseHintPos.y();
    if (line < 0 || line >= LineCount())
        return QString();
    const TEasyStrings *lines = Lines();
    const int level = lines->Item(line).FHiddenLevel;
    QStringList out;
    // Lists up to 20 lines after the mark's line, stopping at the first visible line or one hidden
    // at a lower level; when a 21st line exists at all, "..." is appended to the 20th.
    for (int i = 1;; ++i) {
        const int l = line + i;
        if (i == 21) {
            if (l < LineCount() && !out.isEmpty())
                out.last() += QStringLiteral("...");
            break;
        }
        if (l >= LineCount() || lines->GetLineVisible(l) || lines->Item(l).FHiddenLevel < level)
            break;
        out << lines->GetStr(l);
    }
    return out.join(u'\n');
}

void TCustomEasyEdit::ShowCollapsedHint()
{
    // A shown hint and a pending timer 13 are cleared first, even if no new hint follows.
    StopHint();
    const QString text = CollapsedHintText();
    if (text.isEmpty() || !FHost)
        return;
    // The hint sits one default line height below the pixel of the mark's text point.
    const QPoint p = TextToPixelPoint(FCollapseHintPos, false) + QPoint(0, FPainter->GetDefaultLineHeight());
    FHost->ShowHint(text, p);
}

void TCustomEasyEdit::StopHint()
{
    if (!FHost)
        return;
    FHost->KillTimer(13);
    FHost->HideHint();
}
