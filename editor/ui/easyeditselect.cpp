// The editor's selection: setting and extending it, the block commands
// (copy, cut, paste, delete, marks, case and indent changes), pasting line
// lists as streams or column blocks, and the flat-offset accessors.
#include "easyedit.h"
#include "selstrings.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Used as a column meaning "to the line's end", which the tab conversions pass through unchanged.
constexpr int kMaxInt = EasyMaxInt;

// Orders two points in reading order before building the rectangle: (5,3) and (2,1) become
// top-left (2,1) and bottom-right (5,3).
QRect Normalised(QPoint a, QPoint b)
{
    if (a.y() > b.y() || (a.y() == b.y() && a.x() > b.x()))
        std::swap(a, b);
    return QRect(a, b);
}

// Keeps the points in the order given, so a stream's top-left may come after its bottom-right.
QRect SelFrom(QPoint a, QPoint b) { return QRect(a, b); }

struct Raise
{
    int &v;
    explicit Raise(int &x) : v(x) { ++v; }
    ~Raise() { --v; }
};

struct Update
{
    TCustomEasyEditSource *s;
    Update(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~Update() { s->EndSourceUpdate(); }
};

// Undo lock for a scope: LockUndo when built, UnlockUndo when destroyed.
struct UndoGroup
{
    TCustomEasyEditSource *s;
    explicit UndoGroup(TCustomEasyEditSource *src) : s(src) { s->LockUndo(); }
    ~UndoGroup() { s->UnlockUndo(); }
};

// Block update bracket for a scope.
struct BlockUpdate
{
    TCustomEasyEditSource *s;
    explicit BlockUpdate(TCustomEasyEditSource *src) : s(src) { s->BeginBlockUpdate(); }
    ~BlockUpdate() { s->EndBlockUpdate(); }
};

// Source options set for the life of a scope.
struct TempOptions
{
    TCustomEasyEditSource *s;
    TEasySourceOptions keep;
    // SetOptions is called only when some added flag is missing. The destructor calls it only if
    // the options differ from the saved ones.
    TempOptions(TCustomEasyEditSource *src, TEasySourceOptions add) : s(src), keep(src->Options())
    {
        if ((keep | add) != keep)
            s->SetOptions(keep | add);
    }
    ~TempOptions()
    {
        if (s->Options() != keep)
            s->SetOptions(keep);
    }
};

// Drops at most two trailing line-break characters.
QString ChopBreak(QString s)
{
    for (int i = 0; i < 2 && !s.isEmpty() && (s.back() == u'\r' || s.back() == u'\n'); ++i)
        s.chop(1);
    return s;
}

// Treats space and every code unit below it, tab included, as blank.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

} // namespace

// ------------------------------------------------------------ setting

TEasySelType TCustomEasyEdit::AdjustSelType(TEasySelType T) const
{
    // Fits a requested type to the block selection mode. Stream mode turns every selection into a
    // stream. Block mode gives a block, or none when blocks are not possible, and the none mode
    // gives no selection. Both modes downgrade a block to a stream only when blocks are not
    // possible.
    if (T == TEasySelType::slNone)
        return T;
    switch (FBlockSelMode) {
    case TEasyBlockSelMode::bsStream: return TEasySelType::slStream;
    case TEasyBlockSelMode::bsBlock: return CanSelectBlock() ? TEasySelType::slBlock : TEasySelType::slNone;
    case TEasyBlockSelMode::ebsNone: return TEasySelType::slNone;
    case TEasyBlockSelMode::bsBoth:
        return (T == TEasySelType::slBlock && !CanSelectBlock()) ? TEasySelType::slStream : T;
    }
    return T;
}

void TCustomEasyEdit::SetBlockSelModeEx(TEasyBlockSelMode Value)
{
    // A new mode reapplies the current selection so it fits the mode.
    if (Value == FBlockSelMode)
        return;
    FBlockSelMode = Value;
    if (FSelType != TEasySelType::slNone)
        SetSelection(FSelRect, FSelType);
}

void TCustomEasyEdit::SetSelection(QRect ASelRect, TEasySelType ASelType)
{
    TCustomEasyEditSource *src = EditSource();
    // The requested type is recorded before it is fitted to the mode.
    if (src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        src->AddMacroRecordEx2(oprMacroSetSelection, int(ASelType), 0);
    ASelType = AdjustSelType(ASelType);
    if (ASelType == TEasySelType::slStream) {
        // An edge never falls between the halves of a surrogate pair: the
        // earlier edge moves back over it, the later one forward.
        QPoint a = ASelRect.topLeft(), b = ASelRect.bottomRight();
        const bool forward = a.y() < b.y() || (a.y() == b.y() && a.x() <= b.x());
        const auto snap = [&](QPoint &p, bool later) {
            if (p.y() < 0 || p.y() >= LineCount())
                return;
            QString holder;
            const QStringView s = Lines()->GetView(p.y(), holder);
            const int c = p.x();
            // x is used directly as a string index. With a pair at indices 3 and 4 and an edge at
            // 4, the earlier edge moves to 3 and the later one to 5.
            if (c > 0 && c < s.size() && s[c - 1].isHighSurrogate() && s[c].isLowSurrogate())
                p.setX(later ? c + 1 : c - 1);
        };
        snap(a, !forward);
        snap(b, forward);
        ASelRect = SelFrom(a, b);
    }
    // An unchanged selection repaints nothing and raises no change.
    if (ASelType == FSelType && ASelRect == FSelRect)
        return;
    InvalidateSelectionRect(FSelRect, FSelType);
    if (FOptions & eoEnableSelection) {
        FSelRect = ASelRect;
        FSelType = ASelType;
        const int l = ASelRect.left(), t = ASelRect.top(), r = ASelRect.right(), b = ASelRect.bottom();
        if (ASelType == TEasySelType::slStream) {
            // An empty or reversed stream becomes no selection. A block becomes none when
            // reversed, and also when zero columns wide while eoReduceBlockSel is on.
            if (b < t || (t == b && l >= r))
                FSelType = TEasySelType::slNone;
            else if (!(src->Options() & srBeyondEol) && t == b && l == src->LineEndCol(t) && l < r)
                FSelType = TEasySelType::slNone; // only the area beyond the line's end
        } else if (ASelType == TEasySelType::slBlock) {
            if (b < t || r < l || (l == r && (FOptions & eoReduceBlockSel)))
                FSelType = TEasySelType::slNone;
        }
    } else {
        FSelType = TEasySelType::slNone;
    }
    // No selection is always stored as the zero rectangle with both line-end flags off.
    if (FSelType == TEasySelType::slNone) {
        FSelRect = QRect(QPoint(0, 0), QPoint(0, 0));
        FLineEnd.TopLeft = FLineEnd.BottomRight = false;
    }
    InvalidateSelectionRect(FSelRect, FSelType);
    src->RaiseState(csBlockChanged);
    // SelectionChanged is reported only outside a source update.
    if (src->UpdateCount() == 0)
        SelectionChanged();
}

void TCustomEasyEdit::InvalidateSelectionRect(const QRect &Rect, TEasySelType Type)
{
    // The zero rectangle is how no selection is stored, so it is skipped. Otherwise whole rows
    // from top to bottom are repainted, along with the minimap.
    if (Type == TEasySelType::slNone || !FHost)
        return;
    if (Rect.left() == 0 && Rect.top() == 0 && Rect.right() == 0 && Rect.bottom() == 0)
        return;
    const int top = std::min(Rect.top(), Rect.bottom()), bottom = std::max(Rect.top(), Rect.bottom());
    InvalidateRange(0, top, kMaxInt, bottom);
    InvalidateMinimapLines(top, bottom);
}

bool TCustomEasyEdit::IsSelectionEdge(int Char, int Line) const
{
    const QRect &r = FSelRect;
    switch (FSelType) {
    // With no selection every point counts as an edge.
    case TEasySelType::slNone: return true;
    case TEasySelType::slStream: return QPoint(Char, Line) == r.topLeft() || QPoint(Char, Line) == r.bottomRight();
    case TEasySelType::slBlock:
        // A block has its edges at its four corners.
        return (Line == r.top() || Line == r.bottom()) && (Char == r.left() || Char == r.right());
    }
    return true;
}

void TCustomEasyEdit::ExtendSelection(TEasySelType OldSelType, TEasySelType ASelType, bool LineEnd,
                                      const std::function<void()> &Proc, uint8_t NavCode, QPoint Anchor)
{
    TCustomEasyEditSource *src = EditSource();
    ASelType = AdjustSelType(ASelType);
    // The current selection's four sides, which the caret move below may reshape.
    int L = FSelRect.left(), T = FSelRect.top(), R = FSelRect.right(), B = FSelRect.bottom();
    if (src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro) {
        src->AddMacroRecord(oprMacroSelectBlock,
                                 TEasyMacroSelectBlock::Make(uint8_t(OldSelType), uint8_t(ASelType), Anchor, NavCode, LineEnd),
                                 0);
    }
    Raise sel(FSelUpdateCount);
    auto move = [&] {
        if (Proc)
            Proc();
        else
            Navigate(NavCode);
    };
    // When the anchor sits on an edge of the existing selection, that edge follows the caret and
    // the opposite edge stays put.
    if (OldSelType != TEasySelType::slNone && IsSelectionEdge(Anchor.x(), Anchor.y())) {
        move();
        Raise eol(FEndOfLineUpdateCount);
        const QPoint c = src->CurrentPosition();
        if (ASelType == TEasySelType::slBlock) {
            // On each axis, a collapsed block grows toward the caret. Otherwise the side nearer
            // the anchor moves: T below the anchor's row means the anchor is on the bottom side.
            if (T == B) {
                if (T < c.y())
                    B = c.y();
                else
                    T = c.y();
            } else if (T < Anchor.y()) {
                B = c.y();
            } else {
                T = c.y();
            }
            if (L == R) {
                if (L < c.x())
                    R = c.x();
                else
                    L = c.x();
            } else if (L < Anchor.x()) {
                R = c.x();
            } else {
                L = c.x();
            }
        } else {
            // An anchor off the left column is the stream's end, and so is an anchor on the left
            // column below the top row; only an anchor at (L, T) moves the start.
            if (Anchor.x() != L) {
                R = c.x(), B = c.y();
            } else if (Anchor.y() == T) {
                L = c.x(), T = c.y();
            } else {
                R = c.x(), B = c.y();
            }
            // A stream pulled past its other end is flipped, but on a single row that happens only
            // without word wrap.
            if (B < T || (B == T && R < L && !FWordWrap)) {
                std::swap(L, R);
                std::swap(T, B);
            }
        }
    } else {
        // Otherwise a new selection spans the anchor and the caret's new place. Anchor (4,2) with
        // the caret moving to (1,2) gives columns 1 to 4.
        L = R = Anchor.x();
        T = B = Anchor.y();
        move();
        const QPoint c = src->CurrentPosition();
        if (c.y() == Anchor.y()) {
            if (Anchor.x() < c.x())
                R = c.x();
            else
                L = c.x();
        } else if (c.y() < Anchor.y()) {
            L = c.x(), T = c.y();
        } else {
            R = c.x(), B = c.y();
        }
    }
    if (ASelType == TEasySelType::slBlock) {
        if (L > R)
            std::swap(L, R);
        if (T > B)
            std::swap(T, B);
    }
    QRect r = SelFrom(QPoint(L, T), QPoint(R, B));
    AdjustWordSelection(r, ASelType);
    {
        Raise eol(FEndOfLineUpdateCount);
        SetSelection(r, ASelType);
    }
    // Edges at the caret take the caret's line-end state, and with LineEnd set, edges at the
    // anchor are marked as line ends.
    if (FSelType != TEasySelType::slNone) {
        const QPoint c = src->CurrentPosition();
        if (c == FSelRect.topLeft())
            FLineEnd.TopLeft = FLineEnd.Pos;
        if (c == FSelRect.bottomRight())
            FLineEnd.BottomRight = FLineEnd.Pos;
        if (LineEnd) {
            if (Anchor == FSelRect.topLeft())
                FLineEnd.TopLeft = true;
            if (Anchor == FSelRect.bottomRight())
                FLineEnd.BottomRight = true;
        }
    }
    InvalidateSelectionRect(FSelRect, FSelType);
}

void TCustomEasyEdit::SelectStreamBlock(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    // While recording, the macro state is switched to block recording. ExtendSelection records
    // only in plain recording, so the single record added here is the only one. The Back guard
    // restores the state on any other exit.
    const bool recording = src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro;
    if (recording)
        src->SetMacroState(TEasyEditSourceMacroState::csRecordingMacroBlock);
    struct Back
    {
        TCustomEasyEditSource *s;
        bool on;
        ~Back()
        {
            if (on)
                s->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
        }
    } back{src, recording};
    TEasySelType old = TEasySelType::slNone;
    QPoint anchor;
    // With persistent blocks the caret is the anchor, so a selection edge at the caret moves.
    // Otherwise the anchor is FSelStart, reset to the caret when nothing is selected and no mark
    // was kept.
    if (FOptions & eoPersistentBlocks) {
        old = FSelType;
        anchor = src->CurrentPosition();
    } else {
        if (FSelType == TEasySelType::slNone && !FKeepSelStart)
            FSelStart = src->CurrentPosition();
        anchor = FSelStart;
    }
    // Codes 56 and 57 only set the anchor and keep it for later motions; no selection changes.
    if (Code == 56 || Code == 57) { // marking starts here; later motions extend from it
        FSelStart = src->CurrentPosition();
        FKeepSelStart = true;
        return;
    }
    ExtendSelection(old, TEasySelType::slStream, FLineEnd.Pos, nullptr, Code, anchor);
    if (recording) {
        src->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
        back.on = false;
        src->AddMacroRecord(oprMacroSelectBlock,
                                 TEasyMacroSelectBlock::Make(uint8_t(old), uint8_t(TEasySelType::slStream), anchor, Code, FLineEnd.Pos),
                                 0);
    }
}

void TCustomEasyEdit::SelectSquareBlock(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    if (Code == 56 || Code == 57) {
        FSelStart = src->CurrentPosition();
        FKeepSelStart = true;
        return;
    }
    // With persistent blocks the block edge at the caret follows the motion.
    if (FOptions & eoPersistentBlocks) {
        ExtendSelection(FSelType, TEasySelType::slBlock, FLineEnd.Pos, nullptr, Code, src->CurrentPosition());
        return;
    }
    if (FSelType == TEasySelType::slNone && !FKeepSelStart)
        FSelStart = src->CurrentPosition();
    ExtendSelection(TEasySelType::slNone, TEasySelType::slBlock, FLineEnd.Pos, nullptr, Code, FSelStart);
}

void TCustomEasyEdit::ToggleSelectionVisible()
{
    // Hiding a selection stores it. Showing it again keeps the stored copy, so the pair can be
    // repeated.
    if (FSelType != TEasySelType::slNone) {
        const QRect r = FSelRect;
        const TEasySelType t = FSelType;
        SetSelType(TEasySelType::slNone);
        FStoredSelRect = r;
        FStoredSelType = t;
        FSelectionStored = true;
    } else if (FSelectionStored) {
        const QRect r = FStoredSelRect;
        const TEasySelType t = FStoredSelType;
        SetSelection(r, t);
        FStoredSelRect = r;
        FStoredSelType = t;
        FSelectionStored = true;
    }
}

// ------------------------------------------------------------ reading

QStringList TCustomEasyEdit::SelStrings() const
{
    // TEasySelStrings takes a non-const editor, so the cast is needed even for reading.
    TEasySelStrings s(const_cast<TCustomEasyEdit *>(this));
    return s.Strings();
}

QString TCustomEasyEdit::SelText() const
{
    if (FSelType == TEasySelType::slNone)
        return QString();
    // Each line is followed by CR LF, and ChopBreak then drops the last break. "a" and "b" give
    // "a\r\nb", while "a" and "" give "a\r\n".
    const QStringList lines = SelStrings();
    QString out;
    qsizetype n = 0;
    for (const QString &l : lines)
        n += l.size() + 2;
    out.reserve(n);
    for (const QString &l : lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return ChopBreak(std::move(out));
}

// ------------------------------------------------------------ block commands

void TCustomEasyEdit::DeleteBlock()
{
    if (FSelType == TEasySelType::slNone || ReadOnly())
        return;
    TCustomEasyEditSource *src = EditSource();
    const QRect n = Normalised(FSelRect.topLeft(), FSelRect.bottomRight());
    Update u(src, oprDeleteBlock);
    BlockUpdate bu(src);
    UndoGroup g(src);
    if (FSelType == TEasySelType::slBlock) {
        // Each row loses the characters under the block's screen columns.
        int topLeft = std::min(FSelRect.left(), FSelRect.right());
        // Rows go from bottom to top, and only rows that exist are visited. Rows whose selected
        // columns start at or past the line's end are skipped, and a deletion stops at the line's
        // end.
        for (int y = std::min(n.bottom(), LineCount() - 1); y >= n.top(); --y) {
            int l = 0, r = 0;
            if (!GetRowSelection(y, y, 0, kMaxInt, true, l, r) || r <= l)
                continue;
            if (y == n.top())
                topLeft = l;
            if (l >= src->LineEndCol(y))
                continue;
            src->JumpTo(l, y);
            src->DeleteString(std::min(r, src->LineEndCol(y)) - l);
        }
        // The caret ends at the block's top-left, in the columns the top row gave.
        src->JumpTo(topLeft, n.top());
    } else {
        TEasyStrings *lines = Lines();
        // A selection that reaches into a folded block's mark would take the
        // hidden lines with it when they are joined away: show them first,
        // so only the text the user selected goes.
        if (AllowHiddenLines())
            for (int y = n.top(); y <= std::min(n.bottom(), LineCount() - 1); ++y)
                if (lines->GetCollapsed(y) && (y < n.bottom() || n.right() > src->LineEndCol(y) ||
                                               (n.bottom() > n.top() && y == n.bottom())))
                    lines->SetExpanded(y, true);
        // A start past the top line's end is pulled back to it.
        const int left = std::min(n.left(), src->LineEndCol(n.top()));
        src->JumpTo(left, n.top());
        const int last = std::max(LineCount() - 1, 0);
        // An end beyond the last line is clamped to the text's end.
        const QPoint end = n.bottom() > last ? QPoint(src->LineEndCol(last), last) : n.bottomRight();
        // The length comes from flat offsets, with each break counting two. From (2,0) to (3,1),
        // with a five-character first line and no tabs, that is 10 - 2 = 8.
        const int len = TextPointToPos(end) - TextPointToPos(QPoint(left, n.top()));
        if (len > 0)
            src->DeleteText(len);
    }
    Raise r(FSelUpdateCount);
    SetSelType(TEasySelType::slNone);
}

void TCustomEasyEdit::CopyBlock()
{
    // Clipboard text carries LF breaks, plus a flag for a column block.
    if (FSelType != TEasySelType::slNone) {
        if (FHost) {
            QString t = SelText();
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            FHost->SetClipboardText(t, FSelType == TEasySelType::slBlock);
        }
    } else if ((FOptions & eoForceCutCopy) && FHost) {
        FHost->SetClipboardText(QString(), false);
    }
    if (FOptions & eoDeselectOnCutCopy)
        SetSelType(TEasySelType::slNone);
}

void TCustomEasyEdit::CutBlock()
{
    if (FSelType == TEasySelType::slNone) {
        if ((FOptions & eoForceCutCopy) && FHost)
            FHost->SetClipboardText(QString(), false);
        return;
    }
    // Without a host, or in read-only text, nothing is cut.
    if (!FHost || ReadOnly())
        return;
    // The text goes only once the clipboard holds it.
    QString t = SelText();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!FHost->SetClipboardText(t, FSelType == TEasySelType::slBlock))
        return;
    DeleteBlock();
    if (FOptions & eoDeselectOnCutCopy)
        SetSelType(TEasySelType::slNone);
}

void TCustomEasyEdit::CopyBriefBlock()
{
    // Without a selection, the whole caret line is copied and then deselected.
    if (FSelType != TEasySelType::slNone) {
        CopyBlock();
        return;
    }
    SelectLine();
    CopyBlock();
    SetSelType(TEasySelType::slNone);
}

void TCustomEasyEdit::CutLine()
{
    TCustomEasyEditSource *src = EditSource();
    Update u(src, oprOther);
    if (FSelType != TEasySelType::slNone) {
        const QRect n = Normalised(FSelRect.topLeft(), FSelRect.bottomRight());
        Raise r(FSelUpdateCount);
        // The selection grows to whole lines. (3,2)-(0,5) becomes (0,2)-(0,5), and (3,2)-(4,5)
        // becomes (0,2)-(0,6).
        SetSelection(SelFrom(QPoint(0, n.top()), QPoint(0, n.right() > 0 ? n.bottom() + 1 : n.bottom())),
                     TEasySelType::slStream);
        CutBlock();
    } else {
        // With no selection, the line-select code 34 and the cut code 23 from ProcessBlock's table
        // are handed to ProcessRange.
        ProcessRange(34, -1, false, 23);
    }
}

QStringList TCustomEasyEdit::ReadClipboardText() const
{
    if (!FHost || !FHost->ClipboardHasText())
        return {};
    const QString t = FHost->ClipboardText();
    if (t.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // Text without CR splits on LF alone. A final break leaves a last empty item either way.
    if (!t.contains(u'\r'))
        return t.split(u'\n');
    return t.split(breaks);
}

void TCustomEasyEdit::PasteBlock()
{
    if (!FHost || ReadOnly())
        return;
    TCustomEasyEditSource *src = EditSource();
    // A selection is deleted first when NeedDeleteBlock asks for it. Deletion and paste share one
    // undo group.
    Update u(src, oprInsert);
    UndoGroup g(src);
    if (NeedDeleteBlock())
        DeleteBlock();
    // Only this program's own copies carry the column flag; text from other
    // programs is always a stream.
    const TEasySelType kind = FHost->ClipboardColumnBlock() ? TEasySelType::slBlock : TEasySelType::slStream;
    QStringList list = ReadClipboardText();
    // OnBeforePaste may rewrite the lines before they go in.
    if (OnBeforePaste)
        OnBeforePaste(list);
    PasteStrings(list, kind);
    if (!(FOptions & eoPersistentBlocks)) {
        Raise r(FSelUpdateCount);
        SetSelType(TEasySelType::slNone);
    }
}

void TCustomEasyEdit::PasteStrings(const QStringList &Strings, TEasySelType ASelType)
{
    if (Strings.isEmpty() || ReadOnly())
        return;
    TCustomEasyEditSource *src = EditSource();
    const QPoint start = src->CurrentPosition();
    const int X = start.x(), Y = start.y();
    const int count = int(Strings.size());
    Raise sel(FSelUpdateCount);
    {
        Update u(src, oprInsertBlock);
        BlockUpdate bu(src);
        UndoGroup g(src);
        auto displayLen = [&](const QString &s) {
            // Widths are measured with tabs expanded when srUseTab is set.
            return (src->Options() & srUseTab) ? int(src->TabStopList().GetRealString(s).size()) : int(s.size());
        };
        if (count > 1 && ASelType != TEasySelType::slBlock) {
            // The lines go in as one change; the caret ends after the last one.
            QString joined;
            qsizetype n = 0;
            for (const QString &s : Strings)
                n += s.size() + 2;
            joined.reserve(n);
            for (int i = 0; i < count; ++i) {
                if (i)
                    joined += QStringLiteral("\r\n");
                joined += Strings[i];
            }
            // Trailing blanks in the pasted lines are kept while it inserts.
            TempOptions keepBlanks(src, srLeaveTrailSpaces);
            src->InsertText(joined);
            const int W = displayLen(Strings.back());
            // The last pasted line starts at column 0, so its width is the caret's column.
            src->JumpTo(W, Y + count - 1);
            SetSelection(SelFrom(QPoint(X, Y), QPoint(W, Y + count - 1)), TEasySelType::slStream);
        } else if (count == 1) {
            const int W = displayLen(Strings.front());
            src->InsertString(Strings.front());
            SetSelection(SelFrom(QPoint(X, Y), QPoint(X + W, Y)), TEasySelType::slStream);
            // A one-line block leaves the caret below the paste, where there is a next line.
            if (ASelType == TEasySelType::slBlock)
                src->JumpTo(X, Y + 1 < LineCount() ? Y + 1 : Y);
            else
                src->JumpTo(X + W, Y);
        } else {
            // A column block: each line at the same column on the following
            // rows, below the end of the text too.
            TempOptions beyond(src, srBeyondEof | srBeyondEol);
            // Empty lines are added until every row of the block exists.
            while (LineCount() < Y + count)
                src->AddString(LineCount(), QString());
            const int W = displayLen(Strings.front());
            for (int i = count - 1; i >= 0; --i) {
                src->JumpTo(X, Y + i);
                src->InsertString(Strings[i]);
            }
            src->JumpTo(X, Y + count - 1);
            if (FWordWrap)
                SetSelType(TEasySelType::slNone);
            else
                SetSelection(SelFrom(QPoint(X, Y), QPoint(X + W - 1, Y + count - 1)), TEasySelType::slBlock);
        }
    }
    // The paste's start becomes a navigate-back mark.
    src->PlaceNavigateBackMark(Y, X, start, false);
}

// ------------------------------------------------------------ marking

void TCustomEasyEdit::SelectLine()
{
    const int y = CurrentPosition().y();
    Raise r(FSelUpdateCount);
    // Selects from the line's start to the next line's start, break included, without moving the
    // caret.
    SetSelection(SelFrom(QPoint(0, y), QPoint(0, y + 1)), TEasySelType::slStream);
}

void TCustomEasyEdit::SelectCaretLine()
{
    TCustomEasyEditSource *src = EditSource();
    const int y = src->CurrentPosition().y();
    Raise r(FSelUpdateCount);
    src->JumpTo(0, y);
    SetSelection(SelFrom(QPoint(0, y), QPoint(0, y + 1)), TEasySelType::slStream);
    // The caret moves to the line start as well, and it becomes the anchor for later extensions.
    FSelStart = QPoint(0, y);
}

void TCustomEasyEdit::SelectWrapLine()
{
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = src->CurrentPosition();
    const int len = src->LineEndCol(c.y());
    int from = 0, to = len;
    // Under word wrap only the caret's visual row is selected. It runs from the row's start to the
    // next row's start on the same line, or else to the line end.
    if (FWordWrap) {
        const QPoint wp = FWrapList->PointToWrapPoint(c, FLineEnd.Pos);
        const QPoint rowStart = FWrapList->WrapPointToPointEx(QPoint(0, wp.y()));
        from = rowStart.x();
        const QPoint next = FWrapList->WrapPointToPointEx(QPoint(0, wp.y() + 1));
        to = next.y() == c.y() && next.x() > from ? std::min(next.x(), len) : len;
    }
    Raise r(FSelUpdateCount);
    SetSelection(SelFrom(QPoint(from, c.y()), QPoint(to, c.y())), TEasySelType::slStream);
}

void TCustomEasyEdit::MarkWord()
{
    TCustomEasyEditSource *src = EditSource();
    int b = 0, e = 0;
    src->GetWord(src->CurrentPosition(), b, e, TEasyWordSelType::wsWord);
    // b is one-based: the selection runs from b - 1 to e, so b == e still covers one character,
    // and both being 0 means no word.
    if (!(b < e || (b == e && b > 0)))
        return;
    const int y = src->CurrentPosition().y();
    Raise r(FSelUpdateCount);
    src->JumpToChar(e);
    SetSelection(SelFrom(QPoint(b - 1, y), QPoint(e, y)), TEasySelType::slStream);
    FSelStart = QPoint(b - 1, y);
    if (!(FOptions & eoDblClickLine) && FHost)
        FHost->StartTimer(11, 30);
}

void TCustomEasyEdit::MarkLine()
{
    FSelState = TEasySelState::seSel;
    SelectCaretLine();
}

void TCustomEasyEdit::MarkLineOrWord()
{
    FSelState = TEasySelState::seWord;
    if (FOptions & eoDblClickLine)
        SelectLine();
    else
        MarkWord();
}

void TCustomEasyEdit::ApplyToSelectedLines(bool RestorePos, const std::function<QString(const QString &)> &Proc)
{
    // Each selected line goes through Proc. Only when some line changes is the block deleted and
    // repasted, as the same type at its old top-left, inside one undo group. The caret ends at the
    // new top-left, or at its old place with RestorePos.
    if (FSelType == TEasySelType::slNone || ReadOnly())
        return;
    TCustomEasyEditSource *src = EditSource();
    const QPoint o = src->CurrentPosition();
    Raise r(FSelUpdateCount);
    Update u(src, oprOther);
    UndoGroup g(src);
    QStringList l = SelStrings();
    bool changed = false;
    for (QString &s : l) {
        const QString t = Proc(s);
        if (t != s) {
            s = t;
            changed = true;
        }
    }
    if (changed) {
        const QPoint p = FSelRect.topLeft();
        const TEasySelType t = FSelType;
        DeleteBlock();
        src->SetCurrentPosition(p);
        PasteStrings(l, t);
        src->SetCurrentPosition(FSelRect.topLeft());
    }
    if (RestorePos)
        src->SetCurrentPosition(o);
}

// ------------------------------------------------------------ the command handler

void TCustomEasyEdit::ProcessBlock(uint8_t Code)
{
    TCustomEasyEditSource *src = EditSource();
    if (src->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        src->AddMacroRecordEx2(oprMacroProcessBlock, Code, 0);
    // One indent step is FIndentStr, or else FBlockIndent spaces; a negative count gives no
    // spaces.
    const QString step = FIndentStr.isEmpty() ? QString(std::max(FBlockIndent, 0), u' ') : FIndentStr;
    switch (Code) {
    case 22: CopyBlock(); break;
    case 23: CutBlock(); break;
    case 24: PasteBlock(); break;
    case 25:
    case 41: DeleteBlock(); break;
    case 29:
    case 38: {
        const QPoint c = src->CurrentPosition();
        // With a selection, 29 moves its start to the caret and 38 moves its end. Without one, a
        // stored mark and the caret make a stream and the caret becomes the new mark. A y of -1
        // means no mark is stored, and then the caret is simply stored.
        if (FSelType != TEasySelType::slNone || FBlockStart.y() != -1) {
            QRect r;
            if (FSelType != TEasySelType::slNone) {
                r = FSelRect;
                if (Code == 29)
                    r.setTopLeft(c);
                else
                    r.setBottomRight(c);
            } else {
                r = Code == 38 ? SelFrom(FBlockStart, c) : SelFrom(c, FBlockStart);
                FBlockStart = c;
            }
            Raise k(FSelUpdateCount);
            SetSelection(r, FSelType == TEasySelType::slNone ? TEasySelType::slStream : FSelType);
        } else {
            FBlockStart = c;
        }
        break;
    }
    case 30:
        // Pastes a copy of the selected text at the caret, with the selection's type.
        if (FSelType != TEasySelType::slNone) {
            const QStringList copy = SelStrings();
            const TEasySelType t = FSelType;
            SetSelType(TEasySelType::slNone);
            PasteStrings(copy, t);
        }
        break;
    // Hands the mark-word code 39 to ProcessRange, with lower case (36) or upper case (35) as the
    // action.
    case 31: ProcessRange(39, -1, true, 36); break;
    case 32: ProcessRange(39, -1, true, 35); break;
    case 33:
        // Indents only non-empty lines.
        ApplyToSelectedLines(false, [&](const QString &s) { return s.isEmpty() ? s : step + s; });
        break;
    case 37:
        // Takes leading blanks and control characters off only within the first step's length.
        // With a four-space step, six spaces before "y" leave two, and "\t  x" becomes "x".
        ApplyToSelectedLines(false, [&](const QString &s) {
            if (s.isEmpty())
                return s;
            const QString prefix = s.left(step.size());
            int n = 0;
            while (n < prefix.size() && IsBlankOrControl(prefix[n]))
                ++n;
            return s.mid(n);
        });
        break;
    case 34: SelectLine(); break;
    case 35: ApplyToSelectedLines(true, [](const QString &s) { return s.toUpper(); }); break;
    case 36: ApplyToSelectedLines(true, [](const QString &s) { return s.toLower(); }); break;
    case 46:
        // Works per UTF-16 unit: a unit with a different one-unit upper case is raised, and any
        // other is lowered. "aB" becomes "Ab".
        ApplyToSelectedLines(true, [](const QString &s) {
            QString t = s;
            for (qsizetype i = 0; i < t.size(); ++i) {
                const QString u = QString(t[i]).toUpper();
                t[i] = (u.size() == 1 && u[0] != t[i]) ? u[0] : QString(t[i]).toLower().front();
            }
            return t;
        });
        break;
    case 59:
        // Lower-cases the line, then raises each non-delimiter at the line start or after a
        // delimiter. IsDelimiter is one-based, so i + 1 tests t[i] and i tests t[i - 1]. "hello
        // WORLD" becomes "Hello World".
        ApplyToSelectedLines(true, [src](const QString &s) {
            QString t = s.toLower();
            for (qsizetype i = 0; i < t.size(); ++i)
                if (!src->IsDelimiter(t, int(i) + 1) && (i == 0 || src->IsDelimiter(t, int(i))))
                    t[i] = t[i].toUpper();
            return t;
        });
        break;
    case 39: MarkWord(); break;
    case 40: DropSelection(true); break;
    case 44: {
        // Selects everything, up to the end of the last line.
        const int last = std::max(LineCount() - 1, 0);
        Raise r(FSelUpdateCount);
        SetSelection(SelFrom(QPoint(0, 0), QPoint(src->LineEndCol(last), last)), TEasySelType::slStream);
        break;
    }
    case 58: SetSelType(TEasySelType::slNone); break;
    case 64: EnTabBlock(); break;
    case 65: DeTabBlock(); break;
    case 66: SelectWrapLine(); break;
    case 72: CopyBriefBlock(); break;
    case 74: CutLine(); break;
    default: break;
    }
}

// ------------------------------------------------------------ flat offsets

int TCustomEasyEdit::GetRealChar(int Line, int Char) const
{
    // Without tabs, display columns and string indices are the same.
    if (!NeedTabs() || Char == kMaxInt)
        return Char;
    return EditSource()->GetRealChar(Line, Char);
}

int TCustomEasyEdit::GetRelativeChar(int Line, int Char) const
{
    if (!NeedTabs() || Char == kMaxInt)
        return Char;
    return EditSource()->GetRelativeChar(Line, Char);
}

int TCustomEasyEdit::TextPointToPos(QPoint Pt) const
{
    // The flat offset counts every break as two characters. A column is clamped into its line, and
    // a line past the end adds only its own offset. With "abc" and "de", (1,1) gives 3 + 2 + 1 =
    // 6, and the result never exceeds kMaxInt.
    const TEasyStrings &lines = EditSource()->Strings();
    const int count = lines.Count();
    const int y = std::max(Pt.y(), 0);
    qint64 pos = lines.LineOffset(y, 2);
    if (y < count) {
        const int len = lines.Item(y).FText.TextLength();
        pos += std::clamp(GetRealChar(y, std::max(Pt.x(), 0)), 0, len);
    }
    return int(std::min<qint64>(pos, kMaxInt));
}

QPoint TCustomEasyEdit::PosToTextPoint(int Pos) const
{
    // Zero and negative offsets map to the text's start. Otherwise the offset splits into a line
    // and a remainder, and the remainder turns back into a display column.
    if (Pos <= 0)
        return QPoint(0, 0);
    const TEasyStrings &lines = EditSource()->Strings();
    const int count = lines.Count();
    qint64 start = 0;
    const int y = lines.LineAtOffset(Pos, 2, start);
    const qint64 r = Pos - start;
    const int len = y < count ? lines.Item(y).FText.TextLength() : 0;
    // An offset inside a line's break lands at the start of the next line.
    if (r > len)
        return QPoint(0, y + 1);
    if (r <= 0)
        return QPoint(0, y);
    return QPoint(y < count ? GetRelativeChar(y, int(r)) : int(r), y);
}

int TCustomEasyEdit::GetTextLen() const
{
    // The offset of the text's end: every break counts two, as in the flat
    // offsets, whatever breaks the file has.
    const int count = LineCount();
    if (count == 0)
        return 0;
    return TextPointToPos(QPoint(kMaxInt, count - 1));
}

int TCustomEasyEdit::SelStart() const
{
    // Uses the selection's top-left, or the caret when nothing is selected.
    return TextPointToPos(FSelType != TEasySelType::slNone ? FSelRect.topLeft() : CurrentPosition());
}

void TCustomEasyEdit::SetSelStart(int Value)
{
    // Drops the selection, then puts the caret at the offset's point.
    SetSelType(TEasySelType::slNone);
    EditSource()->SetCurrentPosition(PosToTextPoint(Value));
}

void TCustomEasyEdit::SetSelLength(int Value)
{
    // A length that has not changed is left alone. Otherwise the stream runs from the start to the
    // start's flat offset plus Value, and a negative Value reaches back.
    if (Value == SelLength())
        return;
    const QPoint start = FSelType != TEasySelType::slNone ? FSelRect.topLeft() : CurrentPosition();
    const QPoint end = PosToTextPoint(TextPointToPos(start) + Value);
    EnsureVisible(end);
    Raise r(FSelUpdateCount);
    SetSelection(SelFrom(start, end), TEasySelType::slStream);
}

namespace {

// Value equals the selected lines joined with CR LF (what SelText gives),
// compared a line at a time: a large selection is not copied for it.
bool SelectedTextEquals(TCustomEasyEdit *Edit, const QString &Value)
{
    if (Edit->SelType() == TEasySelType::slNone)
        return Value.isEmpty();
    const TEasySelStrings sel(Edit);
    const int n = sel.Count();
    const QStringView v(Value);
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (v.mid(pos, 2) != QLatin1String("\r\n"))
                return false;
            pos += 2;
        }
        const QString line = sel.Get(i);
        if (v.mid(pos, line.size()) != line)
            return false;
        pos += line.size();
    }
    // Characters left over in Value make it unequal.
    return pos == v.size();
}

// The lines of Text split at CR LF, CR and LF; a final break leaves a last
// empty line.
QStringList SplitLines(const QString &Text)
{
    QStringList out;
    const QChar *d = Text.constData();
    const qsizetype n = Text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(Text.mid(from, i - from));
        if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    // "a\r\nb\rc\n" gives "a", "b", "c" and "".
    out.append(Text.mid(from));
    return out;
}

} // namespace

void TCustomEasyEdit::SetSelText(const QString &Value)
{
    // Text equal to the selection changes nothing and leaves the undo history alone.
    if (SelectedTextEquals(this, Value))
        return;
    TCustomEasyEditSource *src = EditSource();
    const QStringList list = SplitLines(Value);
    Raise r(FSelUpdateCount);
    UndoGroup g(src);
    // The old text and the new one are swapped within one undo group.
    if (FSelType != TEasySelType::slNone) {
        Update u(src, oprInsert);
        DeleteBlock();
        PasteStrings(list, FSelType == TEasySelType::slNone ? TEasySelType::slStream : FSelType);
    } else {
        PasteStrings(list, TEasySelType::slStream);
    }
}

void TCustomEasyEdit::GetSelectionPoints(QPoint &PSelStart, QPoint &PSelEnd) const
{
    // Gives the stored anchor points, not the selection rectangle.
    PSelStart = FSelStart;
    PSelEnd = FSelEnd;
}

void TCustomEasyEdit::SetSelPoints(QPoint Val1, QPoint Val2)
{
    // An x of -1 leaves that point as it is.
    if (Val1.x() != -1)
        FSelStart = Val1;
    if (Val2.x() != -1)
        FSelEnd = Val2;
    FVertNavigateFlag = false;
}

// ------------------------------------------------------------ bookmarks and brackets

void TCustomEasyEdit::GoToBookMark(uint8_t Number)
{
    // After the jump, a view that scrolled up with the caret inside its top quarter scrolls so the
    // caret sits a quarter page from the top. The same holds for a downward scroll and the bottom
    // quarter. With a page of 40, a new top of 100 and the caret on row 105, the top becomes 95.
    const int oldTop = FWindowLine;
    EditSource()->GoToBookmark(Number);
    EnsureCaretVisible();
    const int row = DisplayRow(CurrentPosition());
    const int page = GetPageSize().y();
    const int q = page / 4;
    if (oldTop > FWindowLine && row - FWindowLine < q)
        SetWindowLine(std::max(row - q, 0));
    else if (oldTop < FWindowLine && FWindowLine + page - row < q)
        SetWindowLine(std::max(row + q - page, 0));
}

void TCustomEasyEdit::FindBracket()
{
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = src->CurrentPosition();
    if (c.y() >= LineCount())
        return;
    const QString s = Lines()->GetStr(c.y());
    const int i = GetRealChar(c.y(), c.x());
    // Only a bracket character at the caret's index, with a code unit below 256, is matched.
    if (i < 0 || i >= s.size() || s[i].unicode() > 255)
        return;
    const QChar ch = s[i];
    QPoint p(i, c.y());
    bool found = false;
    // Angle brackets pair up like the other three kinds.
    if (ch == u'(' || ch == u'[' || ch == u'{' || ch == u'<')
        found = src->FindCloseBracket(ch, p);
    else if (ch == u')' || ch == u']' || ch == u'}' || ch == u'>')
        found = src->FindOpenBracket(ch, p);
    // With no match the caret stays where it is.
    if (!found)
        return;
    Update u(src, oprNavigate);
    // The match comes back as a string index and is turned into a display column for the jump.
    src->JumpTo(GetRelativeChar(p.y(), p.x()), p.y());
}
