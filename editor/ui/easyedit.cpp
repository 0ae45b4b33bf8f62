/*
 * Keeps a text view in step with an edit source. It maps text points (char, line) to display rows,
 * which may be wrapped rows or visible rows among hidden lines, and from rows to pixels. It owns
 * the window origin (FWindowLine and FWindowChar, in pixels when in page layout), the scroll bars,
 * the caret and the repaint regions. Changes reach EditSourceNotify, which shifts stored
 * positions, rewraps the changed lines through Rewrap, invalidates the affected rows and minimap
 * lines, and asks for more parsing. RequestParse and TimerTick then parse ahead in slices on timer
 * 16. Most work needs a host (IEasyEditHost) for size, timers, scroll bars and caret, and returns
 * early while none is set.
 */
#include "easyedit.h"

#include <QFontMetricsF>

#include "fontmanager.h"
#include "easypages.h"
#include "easypopup.h"
#include "easyruler.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Doubles as the "to the end" marker: a wrap row or selection column of kMaxInt runs to the line's
// end, and a To of kMaxInt means every line from From on. It is also the bound for clamping 64-bit
// pixel arithmetic.
constexpr int kMaxInt = EasyMaxInt;
// One overwrite flag at namespace scope, shared by every editor in the process; Overwrite()
// reports the same value for all views.
bool GOverwrite = false;

// Only space and tab count here.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
// Code 0 and codes 2 to 32 count as blank; code 1 does not, and Rewrap treats code 1 as a point
// where a row may be cut.
bool IsWideBlank(QChar c) { return c.unicode() == 0 || (c.unicode() >= 2 && c.unicode() <= 32); }
bool IsPunct(QChar c) { return IsCharInSet(c, PunctuationChars); }

// Takes an exclusive right and bottom and converts them to QRect's inclusive corners: RectLTRB(0,
// 0, 10, 5) covers 10 by 5 pixels, from (0,0) to (9,4).
QRect RectLTRB(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// Orders two text points so that the earlier one (lower line, or the same line and a lower char)
// becomes topLeft. Left and right are then the chars of start and end, not a minimum and maximum.
// (8,1) and (2,3) give topLeft (8,1) and bottomRight (2,3), a QRect whose left exceeds its right,
// and only its corners are read.
QRect Normalised(QPoint a, QPoint b)
{
    if (a.y() > b.y() || (a.y() == b.y() && a.x() > b.x()))
        std::swap(a, b);
    return QRect(QPoint(a.x(), a.y()), QPoint(b.x(), b.y()));
}

// The rectangle of a selection: (Left, Top) start, (Right, Bottom) end; QRect
// keeps them as its two corners.
QPoint SelStartOf(const QRect &r) { return r.topLeft(); }
// Nothing orders the corners here: a selection made backwards keeps its start after its end, and
// readers call Normalised when they need order.
QPoint SelEndOf(const QRect &r) { return r.bottomRight(); }
QRect SelFrom(QPoint a, QPoint b) { return QRect(a, b); }

// Counters raised for the life of a scope.
struct Raise
{
    // Holds a reference to the counter and restores it on destruction, even on an early return.
    // Used on FSelUpdateCount, which makes EditSourceNotify keep the selection and FKeepSelStart
    // while it is above zero.
    int &v;
    explicit Raise(int &x) : v(x) { ++v; }
    ~Raise() { --v; }
};

// Brackets a source update: BeginSourceUpdate on construction and EndSourceUpdate when the scope
// closes. Objects declared before it in the same scope are destroyed after it, so they still hold
// when the update ends.
struct Update
{
    TCustomEasyEditSource *s;
    Update(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~Update() { s->EndSourceUpdate(); }
};

} // namespace

// ------------------------------------------------------------ construction

TEasyEditBackground::TEasyEditBackground(TCustomEasyEdit *Edit) : FEdit(Edit)
{
    // Any change to the background repaints the whole editor, since it lies under every part.
    OnInvalidate = [this] { FEdit->InvalidateAll(); };
}

// An empty rectangle until the host handle exists; after that, the whole client area.
QRect TEasyEditBackground::GetPaintRect() const
{
    if (!FEdit->HandleAllocated())
        return QRect();
    return QRect(0, 0, FEdit->ClientWidth(), FEdit->ClientHeight());
}

QBrush TEasyEditBackground::GetPaintBrush() const { return QBrush(EasyQColor(FEdit->Color())); }

// Builds the parts in dependency order. Each of the wrap list, edit source and painter comes from
// its optional factory in Parts, or from the default type. The font is set before the painter is
// made, and the host is attached last because SetHost rewraps, measures and scrolls with every
// part in place.
TCustomEasyEdit::TCustomEasyEdit(IEasyEditHost *Host, QObject *AOwner, const TEasyEditParts &Parts) : QObject(AOwner)
{
    FWrapList = Parts.WrapList ? Parts.WrapList() : std::make_unique<TEasyWrapList>();
    FBackground = std::make_unique<TEasyEditBackground>(this);
    FRuler = std::make_unique<TEasyEditorRuler>(this);
    FPageNumFont = QFont(QStringLiteral("DejaVu Sans"));
    FPageNumFont.setPixelSize(11);
    // Rewrap sets FInWordWrapUpdate, so wrap requests raised by the list during our own rewrap are
    // ignored rather than re-entering Rewrap.
    FWrapList->OnWrap = [this](void *, int first, int last) {
        if (!FInWordWrapUpdate)
            Rewrap(first, last, false);
    };
    FGutter = std::make_unique<TEasyEditorGutter>(this);
    FMargin = std::make_unique<TEasyEditorMargin>(this);
    FMiniMap = std::make_unique<TEasyEditorMinimap>(this);
    FLineNumbers = std::make_unique<TEasyLineNumbers>(this);
    FLineStyles = std::make_unique<TEasyLineStyles>(this);
    FColors = std::make_unique<TEasyEditorColors>(this);
    FPages = std::make_unique<TEasyPages>(this);
    // The internal source always exists; SetEditSource keeps FEditSource null while it is the one
    // in use.
    FInternalEditSource = Parts.EditSource ? Parts.EditSource() : std::make_unique<TCustomEasyEditSource>();
    FInternalEditSource->AddNotifier(this, [this](TCustomEasyEditSource *s, TEasySourceNotification *p) {
        EditSourceNotify(s, p);
    });
    // This view is the internal source's active edit from the start, so undo reselect and
    // navigation reach it.
    FInternalEditSource->SetActiveEdit(this);
    FLineDivider = std::make_unique<TEasyLineDivider>(this);
    // The default font: a fixed-pitch 10 point face.
    FFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    FFont.setStyleHint(QFont::Monospace);
    FFont.setPointSize(10);
    FPainter = Parts.Painter ? Parts.Painter(this) : std::make_unique<TEasyPainter>(this);
    // Builds the key table FKeys for the current mapping; SetKeyMapping rebuilds it.
    RegisterKeyMapping(FKeys, FKeyMapping);
    FPopupWindow = std::make_unique<TEasyPopupWindow>(this);
    // Collapsing marks are kept in the source only while collapsed buttons are painted.
    FInternalEditSource->SetUseCollapsingMarks(FCollapseOptions & coPaintCollapsedButtons);
    FInternalEditSource->OnExecuteMacroOperation = [this](int id, int code, void *data) {
        ExecuteMacroOperation(id, code, data);
    };
    InstallUndoReselect();
    if (Host)
        SetHost(Host);
}

// Marks destruction first, then removes only the rulers this view owns. It stops timers 11 to 15
// and detaches from both the current and the internal source, giving up the active edit on an
// external source that still points at this view.
TCustomEasyEdit::~TCustomEasyEdit()
{
    FDestroying = true;
    if (FOwnHorzRuler && FHorzRuler)
        delete FHorzRuler.data();
    if (FOwnVertRuler && FVertRuler)
        delete FVertRuler.data();
    DestroyCompletion();
    // These are timer ids that TimerTick dispatches.
    if (FHost)
        for (int id = 11; id <= 15; ++id)
            FHost->KillTimer(id);
    EditSource()->RemoveNotifier(this);
    if (FEditSource && FEditSource->ActiveEdit() == this)
        FEditSource->SetActiveEdit(nullptr);
    FInternalEditSource->RemoveNotifier(this);
    FHost = nullptr;
}

// A null host only clears the pointer. With a host, the client size is recorded first, because
// Resized and UpdateScrollBars compare against it to detect width changes that need a rewrap. The
// scroll bars, full rewrap, forced line-number width and repaint follow.
void TCustomEasyEdit::SetHost(IEasyEditHost *Host)
{
    FHost = Host;
    if (!FHost)
        return;
    FLastClientSize = FHost->ClientSize();
    UpdateScrollBars();
    RewrapAll();
    UpdateLineNumberWidthEx(true);
    UpdateScrollPositions();
    InvalidateAll();
}

// Passing the internal source means going back to it, which is stored as null. The old source
// loses its notifier, its pages, its active edit if that was this view, and every Qt connection to
// this object. The new source gets a notifier, a cleared macro state, this view as its active edit
// when it has none, and a watch on its destruction.
void TCustomEasyEdit::SetEditSource(TCustomEasyEditSource *Value)
{
    TCustomEasyEditSource *old = FEditSource;
    if (Value == FInternalEditSource.get())
        Value = nullptr;
    if (Value == old)
        return;
    if (old) {
        old->RemoveNotifier(this);
        old->SetUsePages(false);
        if (old->ActiveEdit() == this)
            old->SetActiveEdit(nullptr);
        // Drops the destroyed-signal handler that this method connected earlier, so a later
        // destruction of the old source no longer reaches this view.
        disconnect(old, nullptr, this, nullptr);
    }
    FEditSource = Value;
    if (Value) {
        Value->AddNotifier(this, [this](TCustomEasyEditSource *s, TEasySourceNotification *p) {
            EditSourceNotify(s, p);
        });
        Value->SetMacroState(TEasyEditSourceMacroState::csNoAction);
        if (!Value->ActiveEdit())
            Value->SetActiveEdit(this);
        // The source going away returns this view to its own source.
        connect(Value, &QObject::destroyed, this, [this](QObject *o) {
            if (o == FEditSource) {
                FEditSource = nullptr;
                EditSourceChanged();
            }
        });
        Value->SetUseCollapsingMarks(FCollapseOptions & coPaintCollapsedButtons);
    }
    // Runs both when switching to an external source and when returning to the internal one.
    EditSourceChanged();
}

// Discards every cache built from the previous source: parse target and timer 16, wrap progress,
// longest-line cache, the pending changed-line range, selection and search rectangle. It then
// rebuilds wrap, gutter width, caret and scroll bars. The macro handler and undo reselect live on
// the source object, so they are installed again on the new one.
void TCustomEasyEdit::EditSourceChanged()
{
    // Without this, timer 16 would go on parsing toward a target in the old source.
    FParseTarget = -1;
    if (FHost)
        FHost->KillTimer(16);
    FWrapLine = -1;
    FMaxLineIdx = -1;
    FFirstScrollLine = FLastScrollLine = -1;
    RewrapAll();
    UpdateLineNumberWidthEx(false);
    EnsureCaretVisible();
    UpdateCaret();
    if (FHideScrollBars)
        UpdateScrollBars();
    FSelType = TEasySelType::slNone;
    FSelRect = QRect();
    FSearchRect = QRect();
    FPainter->FontChanged();
    if (FOptions & eoHighlightBrackets)
        EditSource()->SetNeedBrackets(true);
    if ((FOptions2 & (eoHighlightSpecialWords | eoCodeCollapseSpecialWords)) || (FOptions & eoHighlightBrackets))
        EditSource()->SetNeedSpecialWords(true);
    EditSource()->OnExecuteMacroOperation = [this](int id, int code, void *data) {
        ExecuteMacroOperation(id, code, data);
    };
    InstallUndoReselect();
    FMiniMap->InvalidateAll();
    InvalidateAll();
}

// The handler lives on the source and may outlive this view: the QPointer turns null when the view
// is destroyed. It prefers the source's active edit when that edit is a TCustomEasyEdit still
// bound to this source. Otherwise it uses this view if it is alive and bound. Failing both, it
// only moves the source's caret to Pos.
void TCustomEasyEdit::InstallUndoReselect()
{
    // The undo list reports the restored text; the source's active view
    // (this one when no other is) selects it.
    TCustomEasyEditSource *src = EditSource();
    src->UndoManager().OnSelectAfterUndo = [src, self = QPointer<TCustomEasyEdit>(this)](QPoint Pos, int Length) {
        auto *view = dynamic_cast<TCustomEasyEdit *>(src->ActiveEdit());
        if (!view || view->EditSource() != src)
            view = self && self->EditSource() == src ? self.data() : nullptr;
        if (view)
            view->SelectAfterUndo(Pos, Length);
        else
            src->SetCurrentPosition(Pos);
    };
}

// Called from the undo manager while records are replayed. It stores the text to select and
// applies it at once only when no source update is open; otherwise EditSourceNotify applies it via
// ApplyUndoReselect after it has handled the changes.
void TCustomEasyEdit::SelectAfterUndo(QPoint Pos, int Length)
{
    // Nothing to select: the caret stays where the undone records left it.
    if (Length <= 0) {
        SetSelType(TEasySelType::slNone);
        return;
    }
    // The undo run is still open: the selection is made once the source
    // has reported its changes (which drop the old selection).
    FUndoReselect = true;
    FUndoReselectPos = Pos;
    FUndoReselectLength = Length;
    if (EditSource()->UpdateCount() == 0)
        ApplyUndoReselect();
}

// One-shot: the flag is cleared before anything runs, so a notification raised by the calls below
// does not apply it twice.
void TCustomEasyEdit::ApplyUndoReselect()
{
    if (!FUndoReselect)
        return;
    FUndoReselect = false;
    const QPoint pos = FUndoReselectPos;
    // Lengths count two per line break, as flat offsets do. The caret goes
    // after the restored text, as after typing it.
    const QPoint end = PosToTextPoint(TextPointToPos(pos) + FUndoReselectLength);
    // The caret moves before the selection is set. A position notification drops a stream
    // selection when FSelUpdateCount is zero, so setting the selection afterwards lets it survive
    // that notification.
    EditSource()->SetCurrentPosition(end);
    SetSelection(SelFrom(pos, end), TEasySelType::slStream);
    // Keeps the selection anchors equal to the new selection's ends.
    FSelStart = pos;
    FSelEnd = end;
}

// ------------------------------------------------------------ options

void TCustomEasyEdit::SetOptions(TEasyEditorOptions Value)
{
    if (Value == FOptions)
        return;
    // The XOR isolates the changed bits. Only a flip of eoBreakWordsAtMargin alters WrapWidth, and
    // only word wrap uses it, so other option changes skip the costly rewrap.
    const bool rewrap = FWordWrap && ((Value ^ FOptions) & eoBreakWordsAtMargin);
    FOptions = Value;
    if (rewrap)
        RewrapAll();
    UpdateScrollBars();
    UpdateScrollPositions();
    UpdateLineNumberWidthEx(false);
    // Bracket data is only ever switched on here; clearing the option leaves the source still
    // gathering it.
    if (FOptions & eoHighlightBrackets)
        EditSource()->SetNeedBrackets(true);
    InvalidateAll();
}

void TCustomEasyEdit::SetOptions2(TEasyEditorOptions2 Value)
{
    if (Value == FOptions2)
        return;
    FOptions2 = Value;
    if ((FOptions2 & (eoHighlightSpecialWords | eoCodeCollapseSpecialWords)) || (FOptions & eoHighlightBrackets))
        EditSource()->SetNeedSpecialWords(true);
    FMiniMap->InvalidateAll();
    // Any change rewraps under word wrap, since some second options (the minimap among them)
    // change the room left for text.
    if (FWordWrap)
        RewrapAll();
    UpdateScrollBars();
    InvalidateAll();
}

void TCustomEasyEdit::SetCollapseOptions(TEasyCollapseOptions Value)
{
    if (Value == FCollapseOptions)
        return;
    FCollapseOptions = Value;
    // The bool conversion of the collapse flag goes straight to the source.
    EditSource()->SetUseCollapsingMarks(Value & coPaintCollapsedButtons);
    InvalidateAll();
}

void TCustomEasyEdit::SetKeyMapping(TEasyKeyMapping Value)
{
    if (Value == FKeyMapping)
        return;
    FKeyMapping = Value;
    RegisterKeyMapping(FKeys, Value);
}

void TCustomEasyEdit::SetScrollBars(TEasyScrollStyle Value)
{
    FScrollBars = Value;
    UpdateScrollBars();
    UpdateScrollPositions();
}

void TCustomEasyEdit::SetHideScrollBars(bool Value)
{
    if (Value == FHideScrollBars)
        return;
    FHideScrollBars = Value;
    UpdateScrollBars();
}

void TCustomEasyEdit::SetMaxScrollPos(int Value)
{
    FMaxScrollPos = std::max(Value, 0);
    UpdateScrollBars();
}

void TCustomEasyEdit::SetHideCaret(bool Value)
{
    if (Value == FHideCaret)
        return;
    FHideCaret = Value;
    if (!FHost)
        return;
    if (Value) {
        FHost->HideCaret();
        FCaretShown = false;
    } else {
        RecreateCaret();
    }
}

void TCustomEasyEdit::SetHideSelection(bool Value)
{
    if (Value == FHideSelection)
        return;
    FHideSelection = Value;
    InvalidateSelection();
}

bool TCustomEasyEdit::Overwrite() { return GOverwrite; }

void TCustomEasyEdit::SetOverwrite(bool Value)
{
    if (Value == GOverwrite)
        return;
    // The mode change is raised inside an update, so when the update ends each attached editor
    // sees csInsModeChanged and, with eoOverwriteCaret, recreates its caret.
    Update u(EditSource(), oprOther);
    GOverwrite = Value;
    EditSource()->RaiseState(csInsModeChanged);
}

void TCustomEasyEdit::SetDrawLineBookmarks(bool Value)
{
    if (Value != FDrawLineBookmarks) {
        FDrawLineBookmarks = Value;
        InvalidateAll();
    }
}

void TCustomEasyEdit::SetFont(const QFont &Value)
{
    // The painter learns the font first, so the character width and line height read by the
    // line-number width, wrap and caret size below are already the new ones.
    FFont = Value;
    FPainter->FontChanged();
    UpdateLineNumberWidthEx(true);
    // The wrap list is also rebuilt when it is needed without word wrap, because its rows depend
    // on the font's widths too.
    if (FWordWrap || NeedWrapList())
        RewrapAll();
    RecreateCaret();
    FMiniMap->InvalidateAll();
    InvalidateAll();
    UpdateRulers();
}

void TCustomEasyEdit::SetFontColor(TEasyColor Value)
{
    FFontColor = Value;
    InvalidateAll();
}

void TCustomEasyEdit::SetColor(TEasyColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // The parser is told too, so a parser holding colours can follow the new background.
    if (Parser())
        Parser()->ColorChanged(Value);
    FMiniMap->InvalidateAll();
    InvalidateAll();
}

// ------------------------------------------------------------ layout

int TCustomEasyEdit::ClientWidth() const { return FHost ? FHost->ClientSize().width() : 0; }
int TCustomEasyEdit::ClientHeight() const { return FHost ? FHost->ClientSize().height() : 0; }

// Pixel x where text starts, summed from left to right: gutter width when painted, the line-number
// column unless numbers are painted on the gutter, the gutter indent and, with hidden lines
// allowed and collapse buttons not on the gutter, one gutter image width plus ButtonsIndent. The
// image width is 16 when there are no images. For example, gutter 20 + numbers 30 + indent 2 gives
// 52.
int TCustomEasyEdit::TextLeft() const
{
    int x = 0;
    if (FOptions & eoPaintGutter)
        x += FGutter->GetWidth();
    if (FLineNumbers->Visible() && !(FLineNumbers->Options() & lnPaintOnGutter))
        x += FLineNumberWidth;
    x += FGutter->Indent();
    if (AllowHiddenLines()) {
        const int img = FGutter->Images().Count() > 0 ? FGutter->Images().Images.front().width() : 16;
        if (!(FCollapseOptions & coCollapseButtonOnGutter))
            x += img + FGutter->ButtonsIndent();
    }
    return x;
}

// The minimap's full width is taken from the right; a minimap wider than the client gives 0.
int TCustomEasyEdit::TextRight() const { return std::max(ClientWidth() - FMiniMap->GetFullWidth(), 0); }

// The painter's (columns, rows) for the text rectangle, each at least 1, so that paging always
// moves.
QPoint TCustomEasyEdit::GetPageSize() const
{
    const QRect r = RectLTRB(TextLeft(), TextTop(), TextRight(), ClientHeight());
    const QSize s = FPainter->ScrollPageSize(r, false);
    return QPoint(std::max(s.width(), 1), std::max(s.height(), 1));
}

// Index of the last display row. Under word wrap it first brings the wrap list up to the last
// line, rewrapping lines beyond FWrapLine that earlier open-ended passes left undone, and then
// counts rows minus hidden rows minus 1. For example, 10 rows with 2 hidden gives 7. An empty
// document gives 0 in every mode.
int TCustomEasyEdit::MaxVisibleLine() const
{
    if (FWordWrap) {
        FWrapList->CheckWrapUpdated(std::max(LineCount() - 1, 0), false);
        if (FWrapLine < LineCount() - 1)
            const_cast<TCustomEasyEdit *>(this)->Rewrap(FWrapLine + 1, LineCount() - 1, false);
        const int hidden = FWrapList->AnyLineHidden() ? FWrapList->GetHiddenCount() : 0;
        return std::max(FWrapList->Count() - 1 - hidden, 0);
    }
    if (AllowHiddenLines())
        return std::max(Lines()->LineToVisibleIndex(LineCount() - 1, nullptr), 0);
    return std::max(LineCount() - 1, 0);
}

// Display row to text line: through the wrap list, through the visible-line index, or the
// identity.
int TCustomEasyEdit::LineOfRow(int Row) const
{
    if (FWordWrap)
        return FWrapList->WrapPointToPointEx(QPoint(0, Row)).y();
    if (AllowHiddenLines())
        return Lines()->VisibleIndexToLine(Row, nullptr);
    return Row;
}

// Text line to the display row of its first row; the inverse of LineOfRow.
int TCustomEasyEdit::RowOfLine(int Line) const
{
    if (FWordWrap)
        return FWrapList->PointToWrapPoint(QPoint(0, Line), false).y();
    if (AllowHiddenLines())
        return Lines()->LineToVisibleIndex(Line, nullptr);
    return Line;
}

// Unlike RowOfLine, this uses the character too: under wrap, Pt's own row within its line, with
// FLineEnd.Pos picking the upper row when Pt sits exactly at a row break.
int TCustomEasyEdit::DisplayRow(QPoint Pt) const
{
    if (FWordWrap)
        return FWrapList->PointToWrapPoint(Pt, FLineEnd.Pos).y();
    if (AllowHiddenLines())
        return Lines()->LineToVisibleIndex(Pt.y(), nullptr);
    return Pt.y();
}

// Guarded against re-entry, because the rewrap it may start calls back here. Reading it during a
// wrap update would also measure half-built rows.
void TCustomEasyEdit::UpdateLineNumberWidthEx(bool Force)
{
    if (FInLengthUpdate || FInWordWrapUpdate)
        return;
    FInLengthUpdate = true;
    // The highest number to print. 1234 lines starting from 1 give 1234, which is 4 digits.
    // Painting beyond the end of the file also counts the numbers down to the window's bottom row.
    int highest = LineCount() + FLineNumbers->StartFrom() - 1;
    if (FLineNumbers->Options() & lnPaintBeyondEof) {
        highest = LineCount() + FLineNumbers->StartFrom();
        highest = std::max(highest, FWindowLine + GetPageSize().y() + FLineNumbers->StartFrom());
    }
    // The line count is at least 1, so an empty document still reserves one digit.
    const int digits = int(QString::number(std::max(highest, 1)).size());
    const int cw = FPainter->GetDefaultCharWidth();
    // The digits are drawn with the font's own advances, which may be wider
    // than the cells: the column holds the wider of the two, so the indent
    // after the numbers is measured from their right edge.
    const int drawn = int(std::ceil(QFontMetricsF(FFont).horizontalAdvance(QString(digits, u'9'))));
    // Five pixels before the numbers, their indent and half a character
    // after them: the numbers never touch the text.
    const int width = FLineNumbers->Visible() ? std::max(digits * cw, drawn) + FLineNumbers->Indent() +
                                                    FLineNumbers->LeftIndent() + 5 + (cw + 1) / 2
                                              : 0;
    // With cw 8, 4 digits drawn 30 pixels wide, indent 2 and left indent 0: max(32, 30) + 2 + 0 +
    // 5 + 4 = 43.
    const bool changed = digits != FLineNumberLength || width != FLineNumberWidth;
    FLineNumberLength = digits;
    FLineNumberWidth = width;
    FInLengthUpdate = false;
    if ((changed || Force) && FHost) {
        // TextLeft moves with the column, so the wrap width changes and the rows must be cut
        // again.
        if (FWordWrap)
            RewrapAll();
        InvalidateAll();
        UpdateCaret();
    }
}

// Longest line end column, cached in FMaxLineWidth and FMaxLineIdx and updated from the changed
// range FFirstScrollLine..FLastScrollLine that oprUpdateLines collects. The range is cleared on
// return, so each change is weighed once. Ties go to the later line because the scan uses >=.
int TCustomEasyEdit::MaxLineWidth()
{
    TCustomEasyEditSource *src = EditSource();
    const int count = LineCount();
    const auto scan = [&](int from, int to) {
        for (int i = std::max(from, 0); i <= to && i < count; ++i) {
            const int w = src->LineEndCol(i);
            if (w >= FMaxLineWidth) {
                FMaxLineWidth = w;
                FMaxLineIdx = i;
            }
        }
    };
    // The cache is unset or points past the text: every line is measured.
    if (FMaxLineIdx < 0 || FMaxLineIdx >= count) {
        FMaxLineWidth = 0;
        FMaxLineIdx = count > 0 ? 0 : -1;
        scan(0, count - 1);
    } else if (FFirstScrollLine >= 0) {
        const int last = FLastScrollLine < 0 ? FFirstScrollLine : FLastScrollLine;
        if (last == FFirstScrollLine && FMaxLineIdx == last && src->LineEndCol(last) >= FMaxLineWidth) {
            // the longest line grew (typing at its end): it stays the longest
            FMaxLineWidth = src->LineEndCol(last);
        } else if (FMaxLineIdx >= FFirstScrollLine && FMaxLineIdx <= last) {
            // the longest line itself changed: everything is measured again
            FMaxLineWidth = 0;
            FMaxLineIdx = count > 0 ? 0 : -1;
            scan(0, count - 1);
        } else if (FLastScrollLine != FFirstScrollLine && last - FFirstScrollLine + 1 >= count) {
            FMaxLineWidth = 0;
            scan(0, count - 1);
        } else {
            // other lines only raise the maximum: measuring them is enough
            scan(FFirstScrollLine, last);
        }
    }
    FFirstScrollLine = FLastScrollLine = -1;
    return FMaxLineWidth;
}

// ------------------------------------------------------------ mapping

QPoint TCustomEasyEdit::TextToPixelPoint(QPoint Pt, bool EndOfLine) const
{
    if (InPageLayout())
        return PageLayoutTextToPixel(Pt, EndOfLine);
    // The painter gives pixels relative to the window's top row. The text-area origin is then
    // added and the horizontal scroll removed, in 64 bits. With cw 8, TextLeft 40, FWindowChar 3
    // and a painter x of 80: 80 + 40 - 24 = 96.
    QPoint p = FPainter->TextToPixelPoint(Pt, QPoint(0, FWindowLine), true, EndOfLine);
    const qint64 x = qint64(p.x()) + TextLeft() - qint64(FWindowChar) * FPainter->GetDefaultCharWidth();
    const qint64 y = qint64(p.y()) + TextTop();
    // Clamped so far-off points, such as column kMaxInt, do not wrap around when narrowed to int.
    return QPoint(int(std::clamp<qint64>(x, -kMaxInt, kMaxInt)), int(std::clamp<qint64>(y, -kMaxInt, kMaxInt)));
}

QPoint TCustomEasyEdit::PixelToTextPoint(QPoint Pt, bool CheckLineEnd, bool EndOfLine, bool Exact) const
{
    if (InPageLayout())
        return PageLayoutPixelToText(Pt, CheckLineEnd, EndOfLine, Exact);
    const int x = Pt.x() - TextLeft() + FWindowChar * FPainter->GetDefaultCharWidth();
    // A y above the text top counts as the first shown row.
    return FPainter->PixelToTextPoint(QPoint(x, std::max(Pt.y() - TextTop(), 0)), QPoint(0, FWindowLine), kMaxInt,
                                      true, CheckLineEnd, EndOfLine, Exact);
}

// Row is both input and output: without wrap but with hidden lines, the visible row is turned into
// its text line and written back.
int TCustomEasyEdit::PixelToChar(int &Row, int X, bool CheckLineEnd, bool EndOfLine, bool Exact) const
{
    const int x = X + FWindowChar * FPainter->GetDefaultCharWidth() - TextLeft();
    if (!FWordWrap && AllowHiddenLines())
        Row = Lines()->VisibleIndexToLine(Row, nullptr);
    return FPainter->PixelToTextChar(Row, x, CheckLineEnd, EndOfLine, Exact);
}

QPoint TCustomEasyEdit::CaretPos()
{
    // Under wrap, the caret as (column in row, display row); otherwise the text position itself.
    if (FWordWrap)
        return FWrapList->PointToWrapPoint(CurrentPosition(), FLineEnd.Pos);
    return CurrentPosition();
}

void TCustomEasyEdit::GetWrapLines(QStringList &AStrings)
{
    AStrings.clear();
    if (!FWordWrap) {
        for (int i = 0; i < LineCount(); ++i)
            AStrings.append(Lines()->Get(i));
        return;
    }
    // Called only for its effect: it finishes wrapping the rows left undone, so the loop sees
    // every row.
    MaxVisibleLine();
    for (int i = 0; i < FWrapList->Count(); ++i) {
        const TEasyWrapItem *r = FWrapList->Items()[size_t(i)];
        const QString s = Lines()->Get(r->Line);
        // A row whose end is kMaxInt runs to the end of its line.
        AStrings.append(r->EndChar == kMaxInt ? s.mid(r->StartChar) : s.mid(r->StartChar, r->EndChar - r->StartChar));
    }
}

// ------------------------------------------------------------ word wrap

int TCustomEasyEdit::PageTextWidth(const TEasyPage &Page) const
{
    // The sheet's width less its side indents and the gutter columns, never less than one
    // character.
    const int w = Page.GetRealPageSize().width() - Page.LeftIndent() - Page.RightIndent() - TextLeft();
    return std::max(w, FPainter->GetDefaultCharWidth());
}

// Pixels available to one wrapped row. In page layout this is the default page's text width. With
// eoBreakWordsAtMargin it is the margin column times the character width: margin 80 at 8 pixels
// gives 640. Otherwise it is the text area's width. Each result is at least one character, or at
// least one column for the margin.
int TCustomEasyEdit::WrapWidth() const
{
    if (InPageLayout())
        return PageTextWidth(*DefaultPage()); // the text width of the page

    if (FOptions & eoBreakWordsAtMargin)
        return std::max(FMargin->Position(), 1) * FPainter->GetDefaultCharWidth();
    return std::max(TextRight() - TextLeft(), FPainter->GetDefaultCharWidth());
}

// Rebuilds the wrap rows for lines From..To (To may be kMaxInt). It returns whether the row count
// changed or more than one line was involved, which EditSourceNotify uses to repaint everything
// below. Rows are cut at the last delimiter that fits, and mid-word when there is none.
bool TCustomEasyEdit::Rewrap(int From, int To, bool UpdateView)
{
    if (!FHost)
        return false;
    const int count = LineCount();
    // A From past the last line does nothing, except From 0 on an empty document, which still
    // needs its one row.
    if (From > count - 1 && !(count == 0 && From == 0))
        return false;
    // Lines after FWrapLine have no rows yet, so wrapping starts at the first unwrapped line to
    // keep the list contiguous. With FWrapLine 10 and From 50, From becomes 11.
    if (FWrapLine + 1 < From)
        From = FWrapLine + 1;
    TCustomEasyEditSource *src = EditSource();
    // Parsing is requested up to the rewrapped lines, or 256 lines past From when the end is open.
    RequestParse(To == kMaxInt ? From + 256 : To);
    if (!FWordWrap && !NeedWrapList()) {
        FWrapList->ClearList();
        FWrapLine = -1;
        if (UpdateView) {
            UpdateScrollBars();
            UpdateScrollPositions();
        }
        return false;
    }
    // Page layout with sheets of different text widths: each row takes the
    // width of the sheet it lands on, so the rows are cut page by page from
    // the first (the text is wrapped whole).
    bool perPage = false;
    if (InPageLayout() && FWordWrap) {
        const int w0 = PageTextWidth(FPages->Items(0));
        for (int i = 1; i < FPages->Count() && !perPage; ++i)
            perPage = PageTextWidth(FPages->Items(i)) != w0;
    }
    if (perPage) {
        From = 0;
        To = kMaxInt;
    }
    // While set, this blocks the wrap list's OnWrap, UpdateCaret and UpdateLineNumberWidthEx from
    // acting on half-built rows.
    FInWordWrapUpdate = true;
    const int oldRows = FWrapList->Count();
    // A full pass starts from an empty list; a partial one replaces only the rows of From..To.
    if (From == 0 && To == kMaxInt)
        FWrapList->ClearList();
    else
        FWrapList->ClearLines(From, To);
    FPainter->InitWordWrap(WrapWidth(), QString());
    // Row width in cells, at least 1 so that each row takes at least one character.
    int wrapCells = std::max(FPainter->GetWrapLenForLine(From, QString(), 1), 1);
    // the sheet being filled and the room left on it (per-page wrapping)
    int pageIndex = 0, room = 0;
    const int rowHeight = FPainter->GetDefaultLineHeight();
    // Moves to sheet Index, adding sheets as needed, and resets the room to that sheet's text
    // height and the row width to that sheet's text width.
    const auto usePage = [&](int Index) {
        while (Index >= FPages->Count())
            FPages->Add();
        pageIndex = Index;
        const TEasyPage &page = FPages->Items(Index);
        room = page.TextRect().height();
        FPainter->InitWordWrap(PageTextWidth(page), QString());
        wrapCells = std::max(FPainter->GetWrapLenForLine(0, QString(), 1), 1);
    };
    if (perPage)
        usePage(0);
    const TEasyCharSet &delims = src->Delimiters();
    const bool hiddenOn = AllowHiddenLines();
    const int last = std::min(To, count - 1);
    // An open-ended pass stops once rows exceed five per line plus 256 (5256 for 1000 lines).
    // MaxVisibleLine wraps the rest when asked, since FWrapLine then stays below the last line.
    const qint64 limit = 5ll * count + 256;
    bool anyHidden = false;
    QString s;
    // Hidden rows take no room on a sheet. Once less than one row height is left, the next row
    // goes on the next sheet.
    auto add = [&](int line, int start, int end, bool hidden) {
        AddWrapLine(s, line, end, FWrapList->Count(), start, hidden);
        if (perPage && !hidden) {
            room -= rowHeight;
            if (room < rowHeight)
                usePage(pageIndex + 1);
        }
    };
    if (count == 0) {
        // An empty document still gets one row, so the caret and row 0 have somewhere to be.
        add(0, 0, kMaxInt, false);
        FWrapLine = 0;
    }
    for (int line = From; line <= last; ++line) {
        BeforeWrapLine(line);
        const bool hidden = hiddenOn && !Lines()->GetLineVisible(line);
        anyHidden |= hidden;
        s = Lines()->Get(line);
        const int len = int(s.size());
        int start = 0;
        if (!FWordWrap) {
            // the rows are wanted without word wrap: one per line
            add(line, 0, kMaxInt, hidden);
            FWrapLine = line;
            continue;
        }
        while (true) {
            // how many characters fit into the row
            int cells = 0, i = start;
            // Sums the cells of each character until the next one would overflow. The row's first
            // character is always taken (i > start), even when wider than the row, so the loop
            // always advances. A surrogate pair moves as one.
            while (i < len) {
                int w = EasyUnitCells(s, i);
                int step = 1;
                if (s[i].isHighSurrogate() && i + 1 < len && s[i + 1].isLowSurrogate())
                    step = 2;
                if (cells + w > wrapCells && i > start)
                    break;
                cells += w;
                i += step;
            }
            // The rest of the line fits, so its row is marked open to the line end.
            if (i >= len) {
                add(line, start, kMaxInt, hidden);
                break;
            }
            // Searches back for the last delimiter, or code 1, inside the row and cuts after it.
            // For example, "hello world foo" at 12 cells stops at 'f' (index 12); if space is a
            // delimiter, the cut stays at 12 and the row is "hello world ". With no break point,
            // the cut is at i, mid-word.
            int cut = i;
            for (int k = i; k > start; --k) {
                const QChar c = s[k - 1];
                if (c.unicode() == 1 || IsCharInSet(c, delims)) {
                    cut = k;
                    break;
                }
            }
            add(line, start, cut, hidden);
            start = cut;
        }
        FWrapLine = line;
        if (To == kMaxInt && FWrapList->Count() > limit)
            break;
    }
    // A partial pass cannot see hidden rows outside its range, so an earlier flag is kept unless
    // the whole list was rebuilt.
    FWrapList->SetAnyLineHidden(anyHidden || (FWrapList->AnyLineHidden() && !(From == 0 && To == kMaxInt)));
    FInWordWrapUpdate = false;
    const bool result = FWrapList->Count() != oldRows || From != To;
    if (UpdateView && From == 0 && To == kMaxInt) {
        FMiniMap->InvalidateAll();
        InvalidateAll();
    }
    UpdateScrollBars();
    UpdateScrollPositions();
    return result;
}

void TCustomEasyEdit::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    // The top text line is kept across the switch, so the same text stays at the top in the new
    // mode.
    int keep = FWindowLine;
    if (FWordWrap)
        keep = LineOfRow(FWindowLine);
    else
        keep = LineOfRow(FWindowLine);
    // Limited to the last line, since a row index in the old mode can exceed the line count.
    keep = std::min(keep, std::max(LineCount() - 1, 0));
    FWordWrap = Value;
    FWrapLine = -1;
    RewrapAll();
    const int old = FWindowLine;
    FWindowLine = -1; // force the setter
    FWindowLine = old;
    // The kept line becomes a row again in the new mode.
    SetWindowLine(Value ? RowOfLine(keep) : keep);
    // Wrapped text never scrolls sideways, so the column offset starts at 0.
    FWindowChar = 0;
    UpdateScrollBars();
    UpdateScrollPositions();
    InvalidateAll();
    EnsureCaretVisible();
}

// ------------------------------------------------------------ window origin

void TCustomEasyEdit::SetWindowLine(int Value)
{
    // With hidden scroll bars, scrolling stops where the last row sits at the bottom: 100 rows
    // (max index 99) and 30 rows per page allow at most 70.
    Value = std::max(Value, 0);
    if (Value == FWindowLine)
        return;
    if (FHideScrollBars && !InPageLayout())
        Value = std::min(Value, std::max(MaxVisibleLine() + 1 - GetPageSize().y(), 0));
    if (Value == FWindowLine)
        return;
    const int old = FWindowLine;
    FWindowLine = Value;
    // Parsing is requested 256 lines past the new top line, so the lines about to be shown have
    // colours. In page layout, the top line is the first line of the sheet at that pixel.
    RequestParse((InPageLayout() ? FPages->Items(PageAtLayoutY(Value)).StartLine() : LineOfRow(Value)) + 256);
    InvalidateMinimapLines(-1, -1);
    // Called with the old origin, because ScrollClientArea works from the difference.
    ScrollClientArea(old, FWindowChar);
    if (FWordWrap)
        UpdateScrollBars();
    UpdateScrollPositions();
    UpdateCaret();
}

void TCustomEasyEdit::SetWindowChar(int Value)
{
    // Wrapped text has no horizontal offset, outside page layout.
    if (FWordWrap && !InPageLayout())
        Value = 0;
    Value = std::max(Value, 0);
    if (Value == FWindowChar)
        return;
    // With hidden bars, the offset stops where the longest line's end meets the right edge, one
    // column to spare.
    if (FHideScrollBars && !FWordWrap && !InPageLayout())
        Value = std::min(Value, std::max(MaxLineWidth() - (GetPageSize().x() + 1), 0));
    if (Value == FWindowChar)
        return;
    const int old = FWindowChar;
    FWindowChar = Value;
    ScrollClientArea(FWindowLine, old);
    UpdateScrollPositions();
    UpdateCaret();
}

// Moves the painted pixels by the scroll distance when the move is along one axis and under half
// the client size; the host then repaints only the uncovered strip. Otherwise, or with a
// background image, everything is repainted.
void TCustomEasyEdit::ScrollClientArea(int OldLine, int OldChar)
{
    if (FDisableUpdate || !FHost)
        return;
    if (OldLine == FWindowLine && OldChar == FWindowChar)
        return;
    const int w = ClientWidth(), h = ClientHeight();
    if (FBackground->NeedPaint()) {
        // the picture stays put: everything is painted again
        InvalidateAll();
        return;
    }
    if (InPageLayout()) {
        // the origin is in pixels; the sheets move as a whole
        const qint64 dy = qint64(OldLine) - FWindowLine, dx = qint64(OldChar) - FWindowChar;
        if ((dx == 0 && std::abs(dy) < h / 2) || (dy == 0 && std::abs(dx) < w / 2)) {
            FHost->ScrollClient(int(dx), int(dy), RectLTRB(0, 0, w, h));
            FHost->UpdateNow();
            return;
        }
        InvalidateAll();
        return;
    }
    if (OldLine != FWindowLine && OldChar == FWindowChar) {
        // Rows to pixels: with a 16-pixel line height, scrolling 3 rows down gives dy = -48.
        const qint64 dy = (qint64(OldLine) - FWindowLine) * FPainter->GetDefaultLineHeight();
        if (std::abs(dy) < h / 2) {
            // Only the band from the top of the text to the minimap's left edge moves; the minimap
            // is invalidated separately.
            FHost->ScrollClient(0, int(dy), RectLTRB(0, TextTop(), TextRight(), h));
            InvalidateMinimapLines(-1, -1);
            FHost->UpdateNow();
            return;
        }
    } else if (OldChar != FWindowChar && OldLine == FWindowLine) {
        const qint64 dx = (qint64(OldChar) - FWindowChar) * FPainter->GetDefaultCharWidth();
        if (std::abs(dx) < w / 2) {
            // A horizontal move spares the gutter by starting at TextLeft.
            FHost->ScrollClient(int(dx), 0, RectLTRB(TextLeft(), 0, TextRight(), h));
            InvalidateMinimapLines(-1, -1);
            FHost->UpdateNow();
            return;
        }
    }
    InvalidateAll();
}

// ------------------------------------------------------------ scroll bars

void TCustomEasyEdit::UpdateScrollBars()
{
    if (!FHost)
        return;
    // Page layout sets ranges in layout pixels, with one window per page step. A page step of -1
    // is passed for a bar that is not shown.
    if (InPageLayout()) {
        // pixels of the layout, a window's height or width per page
        const bool v = FScrollBars == TEasyScrollStyle::ssVertical || FScrollBars == TEasyScrollStyle::ssBoth;
        const bool hz = FScrollBars == TEasyScrollStyle::ssHorizontal || FScrollBars == TEasyScrollStyle::ssBoth;
        FHost->SetScrollRange(true, v ? LayoutHeight() : -1, v ? ClientHeight() : -1);
        FHost->SetScrollRange(false, hz ? LayoutWidth() : -1, hz ? ClientWidth() : -1);
        FCachedPageSize = hz ? ClientWidth() : -1;
        if (FWordWrap && FHost->ClientSize() != FLastClientSize) {
            FLastClientSize = FHost->ClientSize();
            RewrapAll();
        }
        return;
    }
    const QPoint page = GetPageSize();
    if (FScrollBars == TEasyScrollStyle::ssVertical || FScrollBars == TEasyScrollStyle::ssBoth) {
        const int maxRow = MaxVisibleLine();
        int pageRows = page.y();
        // With hidden bars and every row fitting, a page step of -1 is passed.
        if (FHideScrollBars && maxRow + 1 <= page.y())
            pageRows = -1;
        // The range is never below one page.
        FHost->SetScrollRange(true, std::max(maxRow, page.y()), pageRows);
    } else {
        FHost->SetScrollRange(true, -1, -1);
    }
    if (FScrollBars == TEasyScrollStyle::ssHorizontal || FScrollBars == TEasyScrollStyle::ssBoth) {
        // The range reaches the end of the longest line, however long; it
        // grows in steps of 256 columns, so typing does not redraw the bar
        // at every character.
        const int longest = MaxLineWidth();
        int range = FMaxScrollPos;
        if (longest + 1 > range)
            range = int(std::min<qint64>((qint64(longest) / 256 + 1) * 256, kMaxInt));
        int pageCols = page.x();
        if (FHideScrollBars) {
            if (FWordWrap) {
                const int marginPx = std::max(FMargin->Position(), 1) * FPainter->GetDefaultCharWidth();
                // With wrap and a margin beyond the window, the bar scrolls across the margin
                // width in pixels.
                if ((FOptions & eoBreakWordsAtMargin) && marginPx > ClientWidth()) {
                    range = marginPx;
                    pageCols = ClientWidth();
                } else {
                    pageCols = -1;
                }
            } else {
                // Without wrap and with hidden bars, the range is the current right edge or the
                // longest line, whichever is larger.
                range = std::max(page.x() + FWindowChar - 1, MaxLineWidth());
                if (range < page.x())
                    pageCols = -1;
            }
        } else if (FWordWrap) {
            pageCols = -1;
        }
        // Cached so other parts can read the horizontal page step without asking the host; -1
        // means no horizontal page.
        FCachedPageSize = pageCols;
        FHost->SetScrollRange(false, range, pageCols);
    } else {
        FCachedPageSize = -1;
        FHost->SetScrollRange(false, -1, -1);
    }
    // A change in client size under wrap means a new row width, so the rows are cut again. The
    // size is recorded first, so the nested calls do not rewrap again.
    if (FWordWrap && FHost->ClientSize() != FLastClientSize) {
        FLastClientSize = FHost->ClientSize();
        RewrapAll();
    }
}

void TCustomEasyEdit::UpdateScrollPositions()
{
    if (!FHost)
        return;
    // Set while the positions are pushed, so scroll events the host sends back (ScrollVert,
    // ScrollHorz) are ignored rather than scrolling again.
    FInScrollUpdate = true;
    FHost->SetScrollPos(true, FWindowLine);
    FHost->SetScrollPos(false, FWindowChar);
    if (!FInWordWrapUpdate)
        UpdateCaret();
    FInScrollUpdate = false;
}

void TCustomEasyEdit::DoScroll(bool Vertical, int Code)
{
    if (OnScroll)
        OnScroll(Vertical, Code);
}

void TCustomEasyEdit::DoBeforeScroll(bool Vertical, int Code, int Value)
{
    if (OnBeforeScroll)
        OnBeforeScroll(Vertical, Code, Value);
}

// Maps a scroll-bar code to a new top row, or top pixel in page layout, where a line step is the
// top row's height and a page is the window's height.
void TCustomEasyEdit::ScrollVert(int Code, int Pos)
{
    InputScope input(*this);
    if (FInScrollUpdate)
        return;
    DoBeforeScroll(true, Code, Pos);
    const bool layout = InPageLayout();
    // in page layout: pixels, a line is a row's height and a page the window's
    const int maxRow = layout ? std::max(LayoutHeight() - ClientHeight(), 0) : MaxVisibleLine();
    const int rows = layout ? ClientHeight() : GetPageSize().y();
    const int one = layout ? FPainter->GetTopLineHeight() : 1;
    int v = FWindowLine;
    switch (Code) {
    case scLineUp: v = std::max(v - one, 0); break;
    case scLineDown: v = std::min(v + one, maxRow); break;
    case scPageUp: v = std::max(v - rows, 0); break;
    case scPageDown: v = std::min(v + rows, maxRow); break;
    // Dragging the thumb scrolls live only with eoThumbTracking; otherwise the final scPosition
    // does it.
    case scTrack:
        if (!(FOptions & eoThumbTracking))
            return;
        v = Pos;
        break;
    case scPosition: v = Pos; break;
    case scTop: v = 0; break;
    // Page layout takes LayoutHeight(true) here, unlike the maxRow used for line and page steps.
    case scBottom: v = layout ? std::max(LayoutHeight(true) - ClientHeight(), 0) : maxRow; break;
    case scEndScroll:
        // Under wrap, the bars are refreshed once the drag ends.
        if (FWordWrap) {
            UpdateScrollBars();
            UpdateScrollPositions();
        }
        return;
    default: return;
    }
    SetWindowLine(std::max(v, 0));
    UpdateScrollPositions();
    DoScroll(true, Code);
}

void TCustomEasyEdit::ScrollHorz(int Code, int Pos)
{
    InputScope input(*this);
    if (FInScrollUpdate)
        return;
    DoBeforeScroll(false, Code, Pos);
    const bool layout = InPageLayout();
    const int cols = layout ? ClientWidth() : GetPageSize().x();
    const int one = layout ? FPainter->GetDefaultCharWidth() : 1;
    // Open-ended in text mode; SetWindowChar limits the offset when the bars are hidden.
    const int maxCol = layout ? std::max(LayoutWidth() - ClientWidth(), 0) : kMaxInt;
    int v = FWindowChar;
    switch (Code) {
    case scLineUp: v = std::max(v - one, 0); break;
    case scLineDown: v = std::min(v + one, maxCol); break;
    case scPageUp: v = std::max(v - cols, 0); break;
    case scPageDown: v = std::min(v + cols, maxCol); break;
    case scTrack:
        if (!(FOptions & eoThumbTracking))
            return;
        v = Pos;
        break;
    case scPosition: v = Pos; break;
    case scTop: v = 0; break;
    case scBottom:
        // The right end is counted in columns: the end of the longest line
        // stands at the right edge of the text area.
        v = layout ? maxCol : std::max(MaxLineWidth() - cols + 1, 0);
        break;
    case scEndScroll: return;
    default: return;
    }
    SetWindowChar(v);
    UpdateScrollPositions();
    UpdateRulers();
    DoScroll(false, Code);
}

void TCustomEasyEdit::MouseWheel(int Delta, bool ShiftOnly)
{
    InputScope input(*this);
    // Wheel deltas are summed and spent in steps of 120; the remainder is kept, so fine-grained
    // wheels still add up. Three deltas of 50 make one step on the third, leaving 30. Division
    // truncates toward zero, so -150 gives -1 with -30 left.
    FWheelDelta += Delta;
    const int steps = FWheelDelta / 120;
    if (steps == 0)
        return;
    FWheelDelta -= steps * 120;
    // Shift scrolls sideways, one column per step; a positive delta moves left.
    if (ShiftOnly) {
        for (int i = 0; i < std::abs(steps); ++i)
            ScrollHorz(steps > 0 ? scLineUp : scLineDown);
        return;
    }
    // The host's lines per notch, or 3 without a host. A negative value means a page per notch.
    int lines = FHost ? FHost->WheelScrollLines() : 3;
    if (lines < 0)
        lines = GetPageSize().y();
    lines = std::max(lines, 1);
    // A positive step moves up. The result is limited to the document: in page layout, steps times
    // lines times line height in pixels; otherwise rows.
    const int v = InPageLayout()
                      ? int(std::clamp<qint64>(FWindowLine - qint64(steps) * lines * FPainter->GetDefaultLineHeight(), 0,
                                               std::max(LayoutHeight() - ClientHeight(), 0)))
                      : std::clamp(FWindowLine - steps * lines, 0, MaxVisibleLine());
    DoBeforeScroll(true, scPosition, v);
    SetWindowLine(v);
    DoScroll(true, scPosition);
}

void TCustomEasyEdit::HorzMouseWheel(int Delta)
{
    // Every 60 units is one column, with no carry: a delta of 50 does nothing.
    const int steps = Delta / 60;
    for (int i = 0; i < std::abs(steps); ++i)
        ScrollHorz(steps > 0 ? scLineDown : scLineUp);
}

bool TCustomEasyEdit::LineScroll(int Rows, int Columns)
{
    // The row is limited to the document; the column only to 0, and SetWindowChar limits it
    // further with hidden bars.
    SetWindowLine(std::min(std::max(FWindowLine + Rows, 0), MaxVisibleLine()));
    SetWindowChar(std::max(FWindowChar + Columns, 0));
    return true;
}

// ------------------------------------------------------------ visibility

void TCustomEasyEdit::SetRestoredWindowLine(int Row)
{
    // Before the view has its size, the row is stored and ViewBecameReady applies it; scrolling
    // now would be clamped to the wrong page size.
    if (FHost && !FHost->ViewReady()) {
        FPendingWindowLine = std::max(Row, 0);
        FPendingEnsure = true;
        return;
    }
    // Limited so that the last row lands no higher than the window's bottom.
    const int last = std::max(MaxVisibleLine() + 1 - GetPageSize().y(), 0);
    SetWindowLine(std::clamp(Row, 0, last));
    EnsureCaretVisible();
}

// Applies what EnsureVisible or SetRestoredWindowLine stored while the view was not ready. A
// stored row takes precedence and brings the caret into view as well.
void TCustomEasyEdit::ViewBecameReady()
{
    if (!FHost || !FHost->ViewReady())
        return;
    const int row = FPendingWindowLine;
    const bool ensure = FPendingEnsure;
    FPendingWindowLine = -1;
    FPendingEnsure = false;
    if (row >= 0)
        SetRestoredWindowLine(row);
    else if (ensure)
        EnsureCaretVisible();
}

// Scrolls as little as needed to show Pt. Rows come from DisplayRow, so wrap and hidden lines
// count. Horizontally, without a selection it keeps one character of slack and jumps 5 extra
// columns; while selecting, it moves just far enough.
void TCustomEasyEdit::EnsureVisible(QPoint Pt)
{
    if (!FHost)
        return;
    if (!FHost->ViewReady()) {
        // The window's size is not known yet: scrolling now would follow a
        // size the user never sees (and scroll sideways for nothing).
        FPendingEnsure = true;
        return;
    }
    FStorePageFlag = false;
    if (InPageLayout()) {
        // the caret's row and column brought into the window, in pixels
        const QPoint p = TextToPixelPoint(Pt, FLineEnd.Pos);
        const int lh = FPainter->GetDefaultLineHeight(), cw = FPainter->GetDefaultCharWidth();
        if (p.y() < 0)
            SetWindowLine(FWindowLine + p.y());
        else if (p.y() + lh > ClientHeight())
            SetWindowLine(FWindowLine + p.y() + lh - ClientHeight());
        if (p.x() < TextLeft())
            SetWindowChar(FWindowChar + p.x() - TextLeft() - 5 * cw);
        else if (p.x() + cw > ClientWidth())
            SetWindowChar(FWindowChar + p.x() + cw - ClientWidth() + 5 * cw);
        return;
    }
    const int row = DisplayRow(Pt);
    const int h = GetPageSize().y();
    // A row above the window becomes the top; a row below it becomes the bottom row.
    if (row < FWindowLine)
        SetWindowLine(row);
    else if (row > FWindowLine + h - 1)
        SetWindowLine(row - h + 1);
    // Wrapped text never scrolls sideways.
    if (FWordWrap)
        return;
    const int x = TextToPixelPoint(Pt, FLineEnd.Pos).x();
    const int e = TextLeft();
    const int c = FPainter->GetDefaultCharWidth();
    const int w = TextRight();
    const bool s = FSelType != TEasySelType::slNone || FSelState == TEasySelState::seSel || FSelUpdateCount > 0;
    const int m = s ? 0 : c;
    if (x - m < e) {
        // With TextLeft 40, cw 8, x 20 and no selection: 20 - 8 < 40, n = (40 - 20) / 8 = 2, plus
        // 5 gives 7 columns to the left. While selecting, a remainder rounds up instead.
        int n = (e - x) / c;
        if (s && (e - x) % c)
            ++n;
        if (!s)
            n += 5;
        SetWindowChar(FWindowChar - n);
    } else if (x > w - 2) {
        int n = (x - w + 2) / c;
        if (s && (x - w + 2) % c)
            ++n;
        if (!s)
            n += 5;
        SetWindowChar(FWindowChar + n);
    }
}

bool TCustomEasyEdit::IsCaretRowVisible()
{
    const int r = DisplayRow(CurrentPosition());
    return r >= FWindowLine && r <= FWindowLine + GetPageSize().y() - 1;
}

void TCustomEasyEdit::CenterCurrentLine(bool CheckVisible)
{
    // Visibility is read before EnsureCaretVisible scrolls, so a caret already on screen is not
    // recentred.
    const bool v = CheckVisible && IsCaretRowVisible();
    EnsureCaretVisible();
    if (v)
        return;
    const int r = DisplayRow(CurrentPosition());
    // With 30 rows per page and the caret on row 100, the top becomes 100 - 14 = 86.
    SetWindowLine(std::max(r - (GetPageSize().y() - 1) / 2, 0));
}

// ------------------------------------------------------------ caret

void TCustomEasyEdit::UpdateCaret()
{
    if (!FHost || FHideCaret || FInWordWrapUpdate)
        return;
    // The caret is shown only with focus, or while a popup holds it (FPopupFlag).
    if (!FHost->HasFocus() && !FPopupFlag)
        return;
    // The size is cached; RecreateCaret and EditSourceNotify refresh it when the painter's size
    // changes.
    if (FCaretSize.isEmpty())
        FCaretSize = FPainter->GetCaretSize();
    const QPoint p = TextToPixelPoint(CurrentPosition(), FLineEnd.Pos);
    FHost->SetCaret(p, FCaretSize);
    FCaretShown = true;
}

void TCustomEasyEdit::RecreateCaret()
{
    if (!FHost)
        return;
    FCaretSize = FHideCaret ? QSize(0, 0) : FPainter->GetCaretSize();
    UpdateCaret();
}

void TCustomEasyEdit::FocusIn()
{
    // The focused view becomes the source's active edit, which navigation and undo reselect
    // follow.
    EditSource()->SetActiveEdit(this);
    EditSource()->SetFocused(true);
    FPopupFlag = false;
    if (!FHideCaret)
        RecreateCaret();
    // A current-line highlight can be anywhere on screen, so everything is repainted; otherwise
    // only the selection, whose colour may depend on focus.
    if (FLineDivider->Options() & ldHighlightCurrentLine)
        InvalidateAll();
    else if (FSelType != TEasySelType::slNone)
        InvalidateSelection();
}

void TCustomEasyEdit::FocusOut(bool ToOtherWidget)
{
    EditSource()->SetFocused(false);
    // A popup hint not yet visible is cancelled.
    if (FPopupHint && !FPopupHint->Visible())
        FPopupHint->CancelHint(); // a hint still waiting to show
    else if (ToOtherWidget && !FPopupFlag && HintShowing())
        HidePopupHint(); // the user left the editor; the completion list keeps it
    // While a popup holds focus (FPopupFlag), the caret stays so it does not blink out.
    if (!FPopupFlag && FHost) {
        FHost->HideCaret();
        FCaretShown = false;
    }
    if (FLineDivider->Options() & ldHighlightCurrentLine)
        InvalidateAll();
    else if (FSelType != TEasySelType::slNone)
        InvalidateSelection();
}

void TCustomEasyEdit::Resized()
{
    if (!FHost)
        return;
    const QSize now = FHost->ClientSize();
    const bool widthChanged = now.width() != FLastClientSize.width();
    // Under wrap, the top text line is kept, so a width change does not move the text.
    int keepLine = FWordWrap ? LineOfRow(FWindowLine) : 0;
    UpdateScrollBars();
    if (widthChanged && FWordWrap) {
        // Recorded before the rewrap, so the UpdateScrollBars it calls sees no size change and
        // does not rewrap again.
        FLastClientSize = now;
        RewrapAll();
        const int row = RowOfLine(keepLine);
        FWindowLine = row;
    }
    FLastClientSize = now;
    if (FHideScrollBars) {
        SetWindowLine(std::min(FWindowLine, std::max(MaxVisibleLine() + 1 - GetPageSize().y(), 0)));
    }
    UpdateScrollPositions();
    UpdateLineNumberWidthEx(false);
    FMiniMap->InvalidateAll();
    InvalidateAll();
}

void TCustomEasyEdit::TimerTick(int Id)
{
    if (!FHost)
        return;
    // Timer 16 parses ahead one slice per tick: up to ParseSlice lines past the parsed line,
    // limited to the target, in ParseSliceUnits units. It stops when the target is passed, nothing
    // moved, or the end is reached; otherwise it re-arms with no delay.
    if (Id == 16) {
        TCustomEasyEditSource *src = EditSource();
        if (FParseTarget < 0) {
            FHost->KillTimer(16);
            return;
        }
        const int before = src->ParserStr();
        const quint64 charsBefore = src->TokenisedCharCount();
        src->ForgetTokenisedRange();
        src->ParseToLineInSlices(int(std::min(qint64(before) + ParseSlice, qint64(FParseTarget))), ParseSliceUnits);
        // The largest number of characters tokenised in one tick so far.
        FLargestParseSlice = std::max(FLargestParseSlice, src->TokenisedCharCount() - charsBefore);
        const int after = src->ParserStr();
        const QPoint coloured = src->TokenisedRange();
        // A long line in slices moves no line on until its last slice.
        const bool moved = after > before || src->LineParsePending();
        if (after > FParseTarget || !moved || after >= LineCount()) {
            FParseTarget = -1;
            FHost->KillTimer(16);
            // Parsing just reached the end, so special words and brackets, which need the whole
            // document, are updated.
            if (after >= LineCount() && before < LineCount()
                && ((FOptions2 & eoHighlightSpecialWords) || (FOptions & eoHighlightBrackets))) {
                UpdateSpecialWords();
                if (FOptions & eoHighlightBrackets)
                    HighlightBrackets(); // in the regions of the words now all known
                InvalidateAll();
            }
            if (OnParseAheadDone)
                OnParseAheadDone();
        } else {
            FHost->StartTimer(16, 0);
        }
        // the lines that just got their colours, on screen and in the
        // minimap's strip; lines passed over kept theirs
        if (coloured.x() >= 0) {
            // Repaints only when the freshly coloured lines overlap the lines on screen (one row
            // past the page) or the minimap's strip.
            const int first = LineOfRow(FWindowLine), last = LineOfRow(FWindowLine + GetPageSize().y() + 1);
            if (coloured.y() >= first && coloured.x() <= last)
                InvalidateAll();
            const QPoint strip = MinimapLineSpan();
            if (coloured.y() >= strip.x() && coloured.x() <= strip.y())
                InvalidateMinimapLines(std::max(coloured.x(), strip.x()), std::min(coloured.y(), strip.y()));
        }
        return;
    }
    if (Id == 15) {
        // the fade: repaint the strip only when its lightness moved
        if (std::abs(MinimapLightness() - FMinimapPaintedLightness) > 1e-6)
            InvalidateMinimapLines(-1, -1);
    } else if (Id == 11) {
        UpdateMouseSelection(FMousePos, FMouseShift);
    } else if (Id == 13) {
        ShowCollapsedHint();
    } else if (Id == 14) {
        EndTripleClick();
    } else if (Id == 12) {
        // A one-shot timer: it is stopped before completion runs.
        FHost->KillTimer(Id);
        DoAutoComplete();
    }
}

// ------------------------------------------------------------ notifications

void TCustomEasyEdit::ShiftPoint(QPoint &P, const TEasySourceNotification &N) const
{
    if (!N.Rect)
        return;
    // The record: (left, top) the caret as (char, line), (right, bottom) the
    // char and line deltas.
    const int C = N.Rect->left(), L = N.Rect->top();
    const int dC = N.Rect->right(), dL = N.Rect->bottom();
    int ch = P.x(), line = P.y();
    if (dL != 0) {
        const bool stays = line < L || (line == L && ch < C);
        if (stays)
            return;
        // The character shifts on the edit's own line when lines were added, or on the line L - dL
        // when lines were removed.
        if ((line == L && dL >= 0) || (dL < 0 && line == L - dL))
            if (ch != kMaxInt)
                ch = std::max(ch + dC, 0);
        if (line != kMaxInt)
            line = std::max(line + dL, 0);
    } else if (line == L) {
        // An insert moves points at C or after it; a delete moves only points strictly after C.
        if ((ch >= C && dC >= 0) || (ch > C && dC < 0))
            if (ch != kMaxInt)
                ch = std::max(ch + dC, 0);
    }
    P = QPoint(ch, line);
}

// Notifications with a parameter are handled by code and return. Without one, the source's
// accumulated state flags are handled in a fixed order: page and scroll limits, rewrap and repaint
// of changed lines, then selection, caret and scroll updates. The pending undo reselect runs after
// the selection clearing, so it survives, followed by mode, read-only, parser and visibility
// changes and a parse request.
void TCustomEasyEdit::EditSourceNotify(TCustomEasyEditSource *Sender, TEasySourceNotification *Param)
{
    TCustomEasyEditSource *src = EditSource();
    if (Sender != src)
        return;
    const bool active = src->ActiveEdit() == this;
    if (Param) {
        switch (Param->Code) {
        case oprNavigate:
            // Under wrap, a horizontal move that would land past the wrap width on a line's last
            // row is changed in Param. On the last line it stops; otherwise it goes to the start
            // of the next line.
            if (active && FWordWrap && !FSkipNavigate) {
                const QPoint cur = src->CurrentPosition();
                const QPoint target = cur + Param->Delta;
                const TPointIndex idx = FWrapList->IndexFromPoint(target, FLineEnd.Pos);
                bool lastRow = idx.RealIndex < 0;
                if (!lastRow) {
                    const TEasyWrapItem *item = FWrapList->Items()[size_t(idx.RealIndex)];
                    lastRow = item->EndChar == kMaxInt;
                }
                if (lastRow) {
                    const int x = FPainter->TextToPixelPoint(target, QPoint(0, 0), true, FLineEnd.Pos).x();
                    if (x > WrapWidth()) {
                        if (target.y() >= LineCount() - 1)
                            Param->Delta.setX(0);
                        else
                            Param->Delta = QPoint(-cur.x(), Param->Delta.y() + 1);
                    }
                }
            }
            break;
        case oprUpdateBlock: {
            if (!Param->Rect)
                break;
            // Positions kept by the view, and both ends of a stream selection, follow the edit, so
            // a persistent selection stays on its text.
            for (QPoint &p : FStoredPositions)
                ShiftPoint(p, *Param);
            if (FSelType == TEasySelType::slStream) {
                QPoint a = SelStartOf(FSelRect), b = SelEndOf(FSelRect);
                ShiftPoint(a, *Param);
                ShiftPoint(b, *Param);
                FSelRect = SelFrom(a, b);
            }
            break;
        }
        case oprUpdateLines: {
            // Changed ranges are merged for MaxLineWidth: (3,5) then (8,9) give (3,9). A -1 end
            // stands for the whole range and stays -1.
            const int from = Param->Delta.x(), to = Param->Delta.y();
            FFirstScrollLine = (from == -1 || FFirstScrollLine == -1) ? from : std::min(FFirstScrollLine, from);
            FLastScrollLine = (to == -1 || FLastScrollLine == -1) ? to : std::max(FLastScrollLine, to);
            break;
        }
        case oprLinesCollapsed:
            if (FWordWrap) {
                UpdateScrollBars();
                UpdateScrollPositions();
                RewrapAll();
            }
            break;
        default: break;
        }
        return;
    }
    const TEasyEditSourceStates st = src->State();
    const int firstLine = src->FirstChangedLine(), lastLine = src->LastChangedLine();
    // Lines came or went before the longest line: it is looked for again.
    if ((st & csCountChanged) && (firstLine < 0 || firstLine <= FMaxLineIdx))
        FMaxLineIdx = -1;
    // Pages from the one holding the first changed line are laid out again.
    if ((st & (csEdit | csParagraphChanged | csVisibleChanged)) && FPageType != TEasyPageType::ptNormal)
        FPages->InvalidateFromLine(std::max(firstLine, 0));
    // With hidden bars, a shrinking document pulls the top up so no empty rows show below the last
    // line.
    if ((st & csCountChanged) && FHideScrollBars)
        SetWindowLine(std::min(FWindowLine, std::max(MaxVisibleLine() + 1 - GetPageSize().y(), 0)));
    if (st & (csEdit | csParagraphChanged | csVisibleChanged)) {
        FBlockStart = QPoint(-1, -1);
        FVertNavigateFlag = false;
        int invLast = lastLine;
        // A line whose end state changed: the lines below it on screen are
        // tokenised now (the paint would do it), and only those tokenised
        // again are drawn again, not every row below.
        const int retokenised = firstLine >= 0 && lastLine == kMaxInt && !FWordWrap && !(st & csCountChanged)
                                    ? TokeniseShownLinesBelow(firstLine)
                                    : kMaxInt;
        if (st & (csEdit | csParagraphChanged)) {
            // Under wrap, a rewrap that changed the row count, or touched more than one line,
            // moves every row below, so everything below is repainted.
            const bool changed = Rewrap(std::max(firstLine, 0), lastLine == kMaxInt ? kMaxInt : lastLine, false);
            if (changed && FWordWrap &&
                (lastLine != firstLine || FWrapList->Count() != 0))
                invLast = kMaxInt;
            if (st & csCountChanged)
                invLast = kMaxInt;
        }
        if (invLast == kMaxInt && retokenised < kMaxInt)
            invLast = retokenised;
        if (firstLine >= 0) {
            // A line whose end state changed marks every line below: they
            // take new colours as they are tokenised again, and the minimap
            // draws again only those whose text or colours changed.
            FMinimapCheckBelow = !FWordWrap && !(st & csCountChanged) && lastLine == kMaxInt
                                 && (invLast == kMaxInt || retokenised < kMaxInt);
            // A change confined to one line repaints only its changed characters; otherwise whole
            // lines from the first changed one.
            if (FWordWrap || invLast == kMaxInt || lastLine != firstLine)
                InvalidateRange(0, firstLine, kMaxInt, invLast);
            else
                InvalidateRange(std::max(src->FirstChangedChar(), 0), firstLine,
                                src->LastChangedChar() < 0 ? kMaxInt : src->LastChangedChar(), lastLine);
            FMinimapCheckBelow = false;
        }
    } else if (st & (csBookMarkChanged | csLineStyleChanged)) {
        if (firstLine >= 0)
            InvalidateRange(0, firstLine, kMaxInt, lastLine);
    }
    // An undo drops the selection, unless a macro is being played back.
    if ((st & csUndo) && src->MacroState() != TEasyEditSourceMacroState::csPlayingMacro)
        FSelType = TEasySelType::slNone;
    if (((st & csPositionChanged) && active) || (st & csEdit)) {
        if (FLineDivider->Options() & ldHighlightCurrentLine) {
            const int oldLine = src->OldPosition().y(), newLine = src->CurrentPosition().y();
            if (oldLine != newLine) {
                InvalidateRange(0, oldLine, kMaxInt, oldLine);
                InvalidateRange(0, newLine, kMaxInt, newLine);
            }
        }
        // Moving the caret or editing drops the selection, unless a selection update is counted,
        // blocks are persistent, a macro is playing or there is no selection.
        if (FSelUpdateCount == 0 && !(FOptions & eoPersistentBlocks) &&
            src->MacroState() != TEasyEditSourceMacroState::csPlayingMacro && FSelType != TEasySelType::slNone) {
            InvalidateSelection();
            FSelType = TEasySelType::slNone;
        }
        if (FSearchUpdateCount == 0 && !FSearchRect.isNull()) {
            InvalidateSearchRect();
            FSearchRect = QRect();
        }
        if (FEndOfLineUpdateCount == 0)
            FLineEnd.Pos = false;
        if (FSelUpdateCount == 0)
            FKeepSelStart = false;
        if (active && !FIncrSearchFlag)
            CheckIncrementalSearch();
        if (active) {
            if (src->JumpToBookMarkFlag() && (FOptions & eoCenterOnBookmark))
                CenterCurrentLine(true);
            else
                EnsureCaretVisible();
        }
        const int oldWidth = FLineNumberWidth;
        UpdateLineNumberWidthEx(false);
        // The caret is recreated when its size changed, for instance with a new font or line
        // height.
        if (FPainter->GetCaretSize() != FCaretSize)
            RecreateCaret();
        else
            UpdateCaret();
        if (oldWidth != FLineNumberWidth)
            InvalidateAll();
        UpdateScrollBars();
    }
    // After the selection clearing above, so the selection made by undo reselect is not dropped.
    ApplyUndoReselect();
    if (st & csInsModeChanged) {
        if (FOptions & eoOverwriteCaret)
            RecreateCaret();
    }
    if (st & csEdit)
        FPainter->IndentPainter().EditorSourceChanged();
    if ((st & csReadOnlyChanged) && (FOptions & eoUseReadOnlyColor))
        InvalidateAll();
    if (st & csParserChanged) {
        // A parser colour other than EasyNoColor becomes the background, set directly without
        // SetColor.
        if (Parser() && Parser()->GetDefaultColor() != EasyNoColor && Parser()->GetDefaultColor() != FColor)
            FColor = Parser()->GetDefaultColor();
        FPainter->FontChanged();
        if (FWordWrap)
            RewrapAll();
        FMiniMap->InvalidateAll();
        InvalidateAll();
    }
    if (st & csVisibleChanged) {
        UpdateScrollBars();
        UpdateScrollPositions();
        InvalidateAll();
    }
    if (src->Parser() || src->IsSpellingActive()) {
        // Parsing is requested 100 lines past the top line when more than one line changed or the
        // parsed line lies below that target.
        const int target = LineOfRow(FWindowLine) + 100;
        if (lastLine != firstLine || target >= src->ParserStr())
            RequestParse(target);
    }
    if (OnSourceChanged)
        OnSourceChanged(st);
    if (st & (csPositionChanged | csEdit))
        SelectionChanged();
}

void TCustomEasyEdit::SelectionChanged()
{
    // The stored selection is marked out of date.
    FSelectionStored = false;
    // The special words around the caret first: the brackets pair inside the
    // regions they give for this caret, not for the one before.
    if ((FOptions2 & eoHighlightSpecialWords) || (FOptions & eoHighlightBrackets))
        UpdateSpecialWords();
    if (FOptions & eoHighlightBrackets)
        HighlightBrackets();
    if (OnSelectionChanged)
        OnSelectionChanged();
}

// ------------------------------------------------------------ invalidation

void TCustomEasyEdit::InvalidateAll()
{
    if (FHost)
        FHost->Invalidate(QRect());
}

// Repaints the text between two points, widened to whole rows under wrap. When the gutter shows
// per-line content the area starts at x = 0; a single line with a known end column is cut at one
// character past that column. The minimap lines are marked too.
void TCustomEasyEdit::InvalidateRange(int FirstChar, int FirstLine, int LastChar, int LastLine)
{
    if (!FHost)
        return;
    if (FWordWrap) {
        FirstChar = 0;
        LastChar = kMaxInt;
    }
    const int h = ClientHeight();
    QPoint a = TextToPixelPoint(QPoint(FirstChar, FirstLine), false);
    int left = TextLeft();
    // The gutter is included when its contents follow the lines: collapse buttons, wrap bookmarks,
    // line numbers on the gutter, or a bookmark or line-style change.
    const bool gutter = (FOptions & eoPaintGutter) &&
                        (AllowHiddenLines() || (FWordWrap && (FOptions & eoPaintWrapBookmark)) ||
                         (FLineNumbers->Visible() && (FLineNumbers->Options() & lnPaintOnGutter)) ||
                         (EditSource()->State() & (csBookMarkChanged | csLineStyleChanged)));
    if (gutter)
        left = 0;
    else if (FLineNumbers->Visible() && !(FLineNumbers->Options() & lnPaintOnGutter))
        left = (FOptions & eoPaintGutter) ? FGutter->GetWidth() : 0;
    if (FirstChar == 0 || gutter)
        a.setX(left);
    a.setX(std::max(a.x(), left));
    int bottom, right = TextRight();
    if (LastLine == kMaxInt) {
        bottom = h;
    } else {
        const QPoint b = TextToPixelPoint(QPoint(LastChar == kMaxInt ? 0 : LastChar, LastLine), false);
        // The bottom is the last line's row plus one line height, not below the client bottom.
        bottom = int(std::min<qint64>(qint64(b.y()) + FPainter->GetDefaultLineHeight(), h));
        if (LastLine == FirstLine && LastChar != kMaxInt)
            right = std::min(right, b.x() + FPainter->GetDefaultCharWidth());
    }
    if (LastLine != FirstLine || LastChar == kMaxInt)
        right = TextRight();
    const QRect r = RectLTRB(a.x(), std::max(a.y(), 0), right, bottom).intersected(QRect(0, 0, ClientWidth(), h));
    if (!r.isEmpty())
        FHost->Invalidate(r);
    // While EditSourceNotify sets FMinimapCheckBelow, the first line is marked and the lines below
    // are only checked, so the strip redraws those whose text or colours actually changed.
    if (FMinimapCheckBelow && FirstLine < LastLine) {
        InvalidateMinimapLines(FirstLine, FirstLine);
        InvalidateMinimapLines(FirstLine + 1, LastLine, true);
    } else {
        InvalidateMinimapLines(FirstLine, LastLine);
    }
}

void TCustomEasyEdit::InvalidateMinimapLines(int From, int To, bool Check)
{
    if (!(FOptions2 & eoMinimap) || FMiniMap->GetWidth() <= 0 || !FHost)
        return;
    // (-1, -1) only shows the kept picture again (the page overlay moved or
    // faded); a negative end reaches the last line. Only the lines of the
    // strip are marked: the strip is drawn whole when it moves.
    const int w = ClientWidth();
    QRect column = RectLTRB(w - FMiniMap->GetFullWidth(), 0, w, ClientHeight());
    if (From >= 0 || To >= 0) {
        const QPoint strip = MinimapLineSpan();
        From = std::max(From, strip.x());
        To = std::min(To < 0 ? kMaxInt : To, strip.y());
        if (From > To)
            return;
        if (Check)
            FMiniMap->CheckLines(From, To);
        else
            FMiniMap->InvalidateLines(From, To);
        // Only the rows of these lines in the strip are shown again, while
        // the strip keeps its place and size (else it is drawn whole).
        const QImage &picture = FMiniMap->Bitmap();
        const int top = FMiniMap->TopLine();
        if (!FWordWrap && top == MinimapTopRow() && picture.width() == FMiniMap->GetWidth() + 1
            && picture.height() == ClientHeight() + 2) {
            // The strip draws two pixels per row: rows 3 and 4 below its top give y0 6 and y1 10.
            // This applies only when the kept picture matches the strip's place and size.
            const int y0 = 2 * (RowOfLine(From) - top), y1 = 2 * (RowOfLine(To) - top + 1);
            column = column.intersected(QRect(column.left(), y0, column.width(), y1 - y0));
        }
    }
    FHost->Invalidate(column);
}

void TCustomEasyEdit::InvalidateSelection()
{
    if (FSelType == TEasySelType::slNone)
        return;
    // The selection's first to last line, corner order aside.
    const QRect n = Normalised(SelStartOf(FSelRect), SelEndOf(FSelRect));
    InvalidateRange(0, n.top(), kMaxInt, n.bottom());
}

void TCustomEasyEdit::InvalidateSearchRect()
{
    if (FSearchRect.isNull())
        return;
    InvalidateRange(0, FSearchRect.top(), kMaxInt, FSearchRect.bottom());
}

void TCustomEasyEdit::SetSearchRect(QRect R)
{
    if (R == FSearchRect)
        return;
    // Both the old and the new search rectangles are repainted, so the old highlight is erased.
    InvalidateSearchRect();
    FSearchRect = R;
    InvalidateSearchRect();
}

// ------------------------------------------------------------ selection basics


int TCustomEasyEdit::ColumnCells(int Line, int Col) const
{
    // Text column to screen cells. A plain line is one cell per character; others go through
    // EasyIndexToCells. kMaxInt stays open-ended.
    if (Col == kMaxInt)
        return kMaxInt;
    if (Lines()->LineIsPlain(Line))
        return Col;
    QString holder;
    return EasyIndexToCells(Lines()->GetView(Line, holder), Col);
}

bool TCustomEasyEdit::InsideBlock(int Col, int Line) const
{
    if (FSelType == TEasySelType::slNone)
        return false;
    const QPoint a = SelStartOf(FSelRect), b = SelEndOf(FSelRect);
    // For a block, both corners and the column are turned into cells, so wide characters and tabs
    // line up on screen.
    if (FSelType == TEasySelType::slBlock) {
        // The block is a rectangle on the screen: its edges are the screen
        // columns of its corners, and a character is inside when its first
        // cell lies between them (the right column belongs to the block
        // unless eoReduceBlockSel).
        if (Line < std::min(a.y(), b.y()) || Line > std::max(a.y(), b.y()))
            return false;
        int l = ColumnCells(a.y(), a.x()), r = ColumnCells(b.y(), b.x());
        if (l > r)
            std::swap(l, r);
        const int p = ColumnCells(Line, Col);
        return p >= l && ((FOptions & eoReduceBlockSel) ? p < r : p <= r);
    }
    // A stream selection is half-open: from (2,1) to (5,3), (2,1) is inside and (5,3) is not.
    const QRect n = Normalised(a, b);
    const QPoint s = n.topLeft(), e = n.bottomRight();
    if (Line < s.y() || Line > e.y())
        return false;
    if (Line == s.y() && Col < s.x())
        return false;
    if (Line == e.y() && Col >= e.x())
        return false;
    return true;
}

// Gives the selected span of one display row, in pixels or, with InColumns, in characters relative
// to StartChar, clipped to EndChar. It returns false when the row holds no selection.
bool TCustomEasyEdit::GetRowSelection(int Row, int Line, int StartChar, int EndChar, bool InColumns, int &Left,
                                      int &Right) const
{
    if (FSelType == TEasySelType::slNone)
        return false;
    const QPoint a = SelStartOf(FSelRect), b = SelEndOf(FSelRect);
    const int cw = FPainter->GetDefaultCharWidth();
    if (FSelType == TEasySelType::slBlock) {
        const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
        if (FWordWrap ? (Row < std::min(DisplayRow(QPoint(0, a.y())), DisplayRow(QPoint(0, b.y()))) ||
                         Row > std::max(DisplayRow(QPoint(0, a.y())), DisplayRow(QPoint(0, b.y()))))
                      : (Line < top || Line > bottom))
            return false;
        // The block's edges on the screen, from its corners.
        qint64 l = ColumnCells(a.y(), a.x());
        qint64 r = b.x() == kMaxInt ? kMaxInt : qint64(ColumnCells(b.y(), b.x()));
        // Unless eoReduceBlockSel is set, the right edge widens by the width of the character at
        // the right corner, at least one cell, or by one cell past the line's end.
        if (!(FOptions & eoReduceBlockSel) && r != kMaxInt && b.x() < Lines()->Get(b.y()).size())
            r += std::max(EasyUnitCells(Lines()->Get(b.y()), b.x()), 1);
        else if (!(FOptions & eoReduceBlockSel) && r != kMaxInt)
            r += 1;
        if (l > r)
            std::swap(l, r);
        if (InColumns) {
            // Back to characters of this row.
            QString holder;
            const QStringView text = Lines()->GetView(Line, holder);
            int start = 0;
            // Cells back to characters; start receives the cell where the found character begins.
            int lc = EasyCellsToIndex(text, int(l), start);
            int rc = r >= kMaxInt ? kMaxInt : EasyCellsToIndex(text, int(r), start);
            // A wide character that begins left of the right edge but crosses it is counted in.
            if (rc != kMaxInt && start < r && rc < text.size())
                ++rc; // a wide character reaching over the right edge counts
            Left = std::max(lc, StartChar) - StartChar;
            Right = rc == kMaxInt ? kMaxInt : std::min(rc, EndChar == kMaxInt ? rc : EndChar) - StartChar;
            return true;
        }
        // Block edges in cells to pixels, offset by the horizontal scroll; an open right edge
        // reaches the text area's right.
        const qint64 origin = qint64(TextLeft()) - qint64(FWindowChar) * cw;
        Left = int(std::clamp<qint64>(origin + l * cw, -kMaxInt, kMaxInt));
        Right = r >= kMaxInt ? TextRight() : int(std::clamp<qint64>(origin + r * cw, -kMaxInt, kMaxInt));
        return true;
    }
    const QRect n = Normalised(a, b);
    const bool wrap = FWordWrap;
    // Under wrap, the rows of the selection's ends, with the FLineEnd flags picking the upper or
    // lower row at a row break.
    const int t = wrap ? FWrapList->PointToWrapPoint(n.topLeft(), FLineEnd.TopLeft).y() : DisplayRow(n.topLeft());
    const int bRow =
        wrap ? FWrapList->PointToWrapPoint(n.bottomRight(), FLineEnd.BottomRight).y() : DisplayRow(n.bottomRight());
    // Without word wrap a row is its line.
    const int at = wrap ? Row : Line;
    const int first = wrap ? t : n.top(), last = wrap ? bRow : n.bottom();
    if (at < first || at > last)
        return false;
    // Columns of the line; kMaxInt runs to the row's end, -1 is the row start.
    int l = at == first ? n.left() : -1;
    int r = at == last ? n.right() : kMaxInt;
    if (InColumns) {
        Left = l < 0 ? 0 : std::max(l, StartChar) - StartChar;
        Right = r == kMaxInt ? kMaxInt : std::min(r, EndChar == kMaxInt ? r : EndChar) - StartChar;
        // A span of zero width counts as no selection on that row.
        return Right > Left;
    }
    Left = l < 0 ? TextLeft() : TextToPixelPoint(QPoint(l, Line), FLineEnd.TopLeft).x();
    Right = r == kMaxInt ? TextRight() : TextToPixelPoint(QPoint(r, Line), FLineEnd.BottomRight).x();
    if (l >= 0)
        Left = std::max(Left, TextLeft());
    return Right > Left;
}

TEasySelRect TCustomEasyEdit::SelectionRect() const
{
    const QRect n = Normalised(SelStartOf(FSelRect), SelEndOf(FSelRect));
    return {n.left(), n.top(), n.right(), n.bottom()};
}

bool TCustomEasyEdit::InsideSearchRect(int Col, int Line) const
{
    if (FSearchRect.isNull())
        return false;
    // Reads the corners as stored, with the start as topLeft, in the same half-open way as a
    // stream selection.
    const QPoint a = FSearchRect.topLeft(), b = FSearchRect.bottomRight();
    if (Line < a.y() || Line > b.y())
        return false;
    if (Line == a.y() && Col < a.x())
        return false;
    if (Line == b.y() && Col >= b.x())
        return false;
    return true;
}

bool TCustomEasyEdit::NeedDeleteBlock() const
{
    return FSelType != TEasySelType::slNone && (FOptions & eoOverwriteBlocks) && !(FOptions & eoPersistentBlocks);
}







bool TCustomEasyEdit::IsMultiLineBlock() const
{
    // Reads FSelRect's corners as stored; an anchored selection whose start and end lines differ
    // gives top differing from bottom.
    return (FOptions & eoEnTabBlock) && FSelType != TEasySelType::slNone && FSelRect.top() != FSelRect.bottom();
}





void TCustomEasyEdit::ToggleBookMark(uint8_t Number) { EditSource()->ToggleBookMark(Number, CurrentPosition()); }

std::vector<int> TCustomEasyEdit::LineBookmarks(int Line) const
{
    std::vector<int> cols;
    // Bookmarks 0 to 9 are checked; the result lists the columns of those on Line, in bookmark
    // order.
    for (int n = 0; n <= 9; ++n) {
        QPoint p;
        if (EditSource()->FindBookMark(n, p) && p.y() == Line)
            cols.push_back(p.x());
    }
    return cols;
}

// Indents or unindents the selected lines, or the caret's line, by one step. The step is
// FIndentStr, or FBlockIndent spaces when that is empty. The caret keeps its place in the text.
void TCustomEasyEdit::Indent(bool Unindent)
{
    TCustomEasyEditSource *src = EditSource();
    if (ReadOnly())
        return;
    int first, last;
    if (FSelType != TEasySelType::slNone) {
        const QRect n = Normalised(SelStartOf(FSelRect), SelEndOf(FSelRect));
        first = n.top();
        last = n.bottom();
        if (last > first && n.right() == 0)
            --last;
    } else {
        first = last = src->CurrentPosition().y();
    }
    const QString step = FIndentStr.isEmpty() ? QString(std::max(FBlockIndent, 0), u' ') : FIndentStr;
    if (step.isEmpty())
        return;
    const QPoint caret = src->CurrentPosition();
    // The counted selection update keeps the block through the edit notifications, and the update
    // scope bundles the changes.
    Raise r(FSelUpdateCount);
    Update u(src, oprOther);
    src->LockUndo();
    int caretShift = 0;
    for (int y = first; y <= last; ++y) {
        src->JumpTo(0, y);
        if (!Unindent) {
            // Empty lines get no indent.
            if (src->LineEndCol(y) == 0)
                continue;
            src->InsertString(step);
            if (y == caret.y())
                caretShift = int(step.size());
        } else {
            const QString s = Lines()->GetStr(y);
            int n = 0;
            // Unindent removes one leading tab, or up to one step's length of leading spaces.
            if (!s.isEmpty() && s[0] == u'\t')
                n = 1;
            else
                while (n < s.size() && n < step.size() && s[n] == u' ')
                    ++n;
            if (n > 0) {
                src->DeleteString(src->GetRelativeChar(y, n));
                if (y == caret.y())
                    caretShift = -std::min(n, caret.x());
            }
        }
    }
    src->UnlockUndo();
    // Each JumpTo moved the caret, so it is put back on its line, shifted by the indent change.
    src->JumpTo(std::max(caret.x() + caretShift, 0), caret.y());
}

void TCustomEasyEdit::CaseBlock(int Kind)
{
    if (FSelType == TEasySelType::slNone || ReadOnly())
        return;
    // The block and its kind are kept, and set again after the text is replaced.
    const QRect keep = FSelRect;
    const TEasySelType kind = FSelType;
    QString t = SelText();
    // Kind 0 lowers, 1 raises, any other value swaps each letter's case.
    if (Kind == 0)
        t = t.toLower();
    else if (Kind == 1)
        t = t.toUpper();
    else
        for (QChar &c : t)
            c = c.isUpper() ? c.toLower() : c.toUpper();
    TCustomEasyEditSource *src = EditSource();
    const QPoint caret = src->CurrentPosition();
    Raise r(FSelUpdateCount); // outlives the update, so its notification keeps the block
    Update u(src, oprOther);
    src->LockUndo();
    DeleteBlock();
    src->InsertText(t);
    src->UnlockUndo();
    src->SetCurrentPosition(caret);
    SetSelection(keep, kind);
}


// ------------------------------------------------------------ flat offsets



void TCustomEasyEdit::GetSel(int &Start, int &End) const
{
    // Flat offsets of the ordered start and end; 0 and 0 with no selection.
    Start = End = 0;
    if (FSelType == TEasySelType::slNone)
        return;
    const QRect n = Normalised(SelStartOf(FSelRect), SelEndOf(FSelRect));
    Start = TextPointToPos(n.topLeft());
    End = TextPointToPos(n.bottomRight());
}

int TCustomEasyEdit::SetSel(int Start, int End)
{
    // The pair (0, -1) goes to ProcessBlock; any other pair is a stream selection between two flat
    // offsets, ordered. The result is the selected text's length.
    if (Start == 0 && End == -1) {
        ProcessBlock(44);
    } else {
        Raise r(FSelUpdateCount);
        SetSelection(Normalised(PosToTextPoint(Start), PosToTextPoint(End)), TEasySelType::slStream);
    }
    return int(SelText().size());
}

int TCustomEasyEdit::LineIndex(int Line) const
{
    // -1 stands for the caret's line.
    if (Line == -1)
        Line = CurrentPosition().y();
    return TextPointToPos(QPoint(0, Line));
}

// The text line under the top-left pixel.
int TCustomEasyEdit::FirstVisibleLine() const { return PixelToTextPoint(QPoint(0, 0)).y(); }

QString TCustomEasyEdit::GetLine(int Line, int MaxLen) const
{
    if (MaxLen <= 0)
        return QString();
    return Lines()->Get(Line).left(MaxLen);
}

QString TCustomEasyEdit::GetTextRange(int Start, int End) const
{
    // The pair (0, -1) returns the whole text, lines joined by CRLF.
    if (Start == 0 && End == -1) {
        QStringList all;
        for (int i = 0; i < LineCount(); ++i)
            all << Lines()->Get(i);
        return all.join(QStringLiteral("\r\n"));
    }
    // Slices each line of the ordered range: from (2,0) to (3,1) over "abcdef" and "ghij" gives
    // "cdef", CRLF, "ghi".
    const QRect n = Normalised(PosToTextPoint(Start), PosToTextPoint(End));
    QStringList parts;
    for (int y = n.top(); y <= n.bottom(); ++y) {
        const QString s = Lines()->Get(y);
        const int from = y == n.top() ? n.left() : 0;
        const int to = y == n.bottom() ? n.right() : int(s.size());
        parts << s.mid(from, std::max(to - from, 0));
    }
    return parts.join(QStringLiteral("\r\n"));
}

bool TCustomEasyEdit::Undo()
{
    // Reports whether undo was possible before the call.
    const bool can = CanUndo();
    EditSource()->Undo();
    return can;
}

void TCustomEasyEdit::EmptyUndoBuffer()
{
    TEasyUndoManager &u = EditSource()->UndoManager();
    u.Undos().Clear();
    u.Redos().Clear();
}

bool TCustomEasyEdit::CanPaste() const { return FHost && !ReadOnly() && FHost->ClipboardHasText(); }

// 0.7 while over the strip's page overlay. Otherwise it fades over 100 ticks between 0.95 and 0.8,
// so 50 ticks after entering the strip gives 0.95 - 0.15 × 0.5 = 0.875.
double TCustomEasyEdit::MinimapLightness() const
{
    if (FMouseOnMinimapPage)
        return 0.7;
    const double normal = 0.95, hover = 0.8;
    if (FMouseOverMinimapTime == 0 || !FHost)
        return FMouseOverMinimap ? hover : normal;
    const double t = std::clamp(double(FHost->TickCount() - FMouseOverMinimapTime) / 100.0, 0.0, 1.0);
    return FMouseOverMinimap ? normal + (hover - normal) * t : hover + (normal - hover) * t;
}

void TCustomEasyEdit::MinimapHover(bool Over, bool OnPage)
{
    if (!FHost)
        return;
    // The fade starts only when the hover state flips.
    if (Over != FMouseOverMinimap) {
        FMouseOverMinimap = Over;
        FMouseOverMinimapTime = FHost->TickCount();
    }
    FMouseOnMinimapPage = Over && OnPage;
    // Timer 15 is started once, at 30, to repaint the fade.
    if (Over && !FMiniMapTimerEnabled) {
        FMiniMapTimerEnabled = true;
        FHost->StartTimer(15, 30);
    }
    InvalidateMinimapLines(-1, -1);
}

void TCustomEasyEdit::DoScrollHint(int Code, int TrackPos, int MouseY)
{
    if (!(FOptions & eoShowScrollHint) || !FHost)
        return;
    if (Code == scEndScroll) {
        FHost->ShowScrollHint(QString(), 0);
        return;
    }
    if (Code != scTrack)
        return;
    // With thumb tracking the window has already moved, so its top row is shown; otherwise the row
    // at the thumb.
    const int row = (FOptions & eoThumbTracking) ? FWindowLine : TrackPos;
    const int line = LineOfRow(row);
    // The line is shown one-based; the handler may change the text.
    QString s = QStringLiteral("\\rtf\\b Line : \\b0 %1 ").arg(line + 1);
    if (OnScrollHint)
        OnScrollHint(line, 0, s);
    FHost->ShowScrollHint(s, std::clamp(MouseY, 0, ClientHeight()));
}

// Retokenises the shown lines below Line and returns the last line whose tokens changed, or Line
// when none changed. kMaxInt means no limit is known: no host or parser, nothing shown below Line,
// more than one slice still to parse, or work left pending.
int TCustomEasyEdit::TokeniseShownLinesBelow(int Line)
{
    TCustomEasyEditSource *src = EditSource();
    if (!FHost || !src->Parser())
        return kMaxInt;
    const int lastShown = std::min(LineOfRow(FWindowLine + GetPageSize().y() + 1), LineCount() - 1);
    if (lastShown <= Line || qint64(lastShown) - src->ParserStr() > ParseSlice)
        return kMaxInt;
    src->ForgetTokenisedRange();
    src->ParseToLineInSlices(lastShown);
    const QPoint again = src->TokenisedRange();
    // Lines left for later (a long one in slices) are drawn when they are done.
    if (src->LineParsePending() || src->ParserStr() <= lastShown)
        return kMaxInt;
    return again.x() >= 0 ? std::max(again.y(), Line) : Line;
}

// Targets within one slice of the parsed line are parsed at once. Farther targets, or the rest of
// a long line, go to timer 16, whose first tick waits ParseRestMs while input is being handled.
// Without a host, parsing runs at once to the target.
void TCustomEasyEdit::RequestParse(int ToLine)
{
    TCustomEasyEditSource *src = EditSource();
    if (!(src->Parser() || src->IsSpellingActive() || src->IsUrlHighlightingActive()))
        return;
    if (!FHost) {
        src->ParseToLine(ToLine);
        return;
    }
    if (qint64(ToLine) - src->ParserStr() <= ParseSlice) {
        src->ParseToLineInSlices(ToLine);
        // The rest of a long line follows in slices between events.
        if (!src->LineParsePending() || src->ParserStr() > ToLine)
            return;
    }
    const bool started = FParseTarget >= 0;
    // Targets only grow; an earlier, farther request is kept.
    FParseTarget = std::max(FParseTarget, ToLine);
    // a running slice timer keeps its time (input may have put it off)
    if (!started)
        FHost->StartTimer(16, FInputDepth > 0 ? ParseRestMs : 0);
}

// Input pushes a running parse back by ParseRestMs, so slices do not compete with typing or
// scrolling.
TCustomEasyEdit::InputScope::InputScope(TCustomEasyEdit &x) : e(x)
{
    ++e.FInputDepth;
    if (e.FParseTarget >= 0 && e.FHost)
        e.FHost->StartTimer(16, ParseRestMs);
}

// ------------------------------------------------------------ parts, events, background

std::unique_ptr<TEasyEdit> TCustomEasyEdit::CreateEditor(QObject *Owner) const
{
    return std::make_unique<TEasyEdit>(nullptr, Owner);
}

void TCustomEasyEdit::AssignText(const TCustomEasyEdit &Source, bool SelectionOnly)
{
    QStringList lines;
    if (SelectionOnly) {
        lines = Source.SelStrings();
    } else {
        for (int i = 0; i < Source.LineCount(); ++i)
            lines << Source.Lines()->GetStr(i);
    }
    // Lines are collected first and set in one call; a selection copies only its text.
    EditSource()->SetStrings(lines);
}

// Hook called before each line is wrapped.
void TCustomEasyEdit::BeforeWrapLine(int Line) { (void)Line; }

void TCustomEasyEdit::AddWrapLine(const QString &S, int Line, int EndChar, int Row, int StartChar, bool Hidden)
{
    (void)S, (void)Row;
    // Records one row: Line and its StartChar..EndChar, EndChar kMaxInt meaning the line's end. S
    // and Row are not read here.
    auto *item = new TEasyWrapItem;
    item->Line = Line;
    item->StartChar = StartChar;
    item->EndChar = EndChar;
    item->Hidden = Hidden;
    FWrapList->Add(item);
}

void TCustomEasyEdit::DoGetDrawStyle(int Line, int Char, uint16_t &Style)
{
    if (OnGetDrawStyle)
        OnGetDrawStyle(Line, Char, Style);
}

bool TCustomEasyEdit::DoSplitDraw(int Line, int Char)
{
    // False unless a handler sets it.
    bool split = false;
    if (OnSplitDraw)
        OnSplitDraw(Line, Char, split);
    return split;
}

void TCustomEasyEdit::MouseLeave()
{
    // Leaving the editor also ends the minimap hover and its fade.
    if (FMouseOverMinimap)
        MinimapHover(false, false);
    // The folded-block hint and its timer end; so does a hint that hides
    // by itself.
    StopHint();
    if (FCollapsedHint || (!FKeepHint && HintShowing()))
        HidePopupHint();
    if (OnMouseLeave)
        OnMouseLeave();
}

const QImage *TCustomEasyEdit::BackgroundImage() const
{
    if (!FBackground->NeedPaint())
        return nullptr;
    // The cached background is painted again whenever its size differs from the client's.
    if (FBackground->TempBackground().size() != QSize(ClientWidth(), ClientHeight()))
        FBackground->Paint();
    return FBackground->TempBackground().isNull() ? nullptr : &FBackground->TempBackground();
}

void TCustomEasyEdit::SetPageNumFont(const QFont &Value)
{
    if (Value == FPageNumFont)
        return;
    FPageNumFont = Value;
    // Only page layouts draw page numbers, so only they repaint.
    if (FPageType != TEasyPageType::ptNormal)
        InvalidateAll();
}

void TCustomEasyEdit::SetBorderColor(TEasyColor Value)
{
    if (Value == FBorderColor)
        return;
    FBorderColor = Value;
    InvalidateAll();
}
