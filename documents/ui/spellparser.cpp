/*
 * Walks an editor's text character by character for the spelling finder, selects and replaces the
 * word found, and reports screen places. FPt counts X from 1, so X reads FLine[X - 1], and X 0
 * reads as no character. FEndPt together with FEnd limits the walk. LoadCurrentLine caches one
 * line and reloads it when FPt leaves that line or when FDirty is set; SetPosition and ReplaceWord
 * set FDirty. When Initialize gets anything other than a TCustomEasyEdit, the methods that touch
 * the editor return early.
 */
#include "spellparser.h"

#include "easyedit.h"
#include "easysource.h"
#include "edithost.h"
#include "editscope.h"

void TEasyAddictParser::Initialize(QObject *EditControl)
{
    FEdit = dynamic_cast<TCustomEasyEdit *>(EditControl);
    FEnd = false;
    FPt = QPoint(0, 0);
    FEndPt = QPoint(0, 0);
    FDirty = true;
    FLength = 0;
    FIndex = -1;
    FLine.clear();
    FCount = FEdit ? FEdit->LineCount() : 0;
}

bool TEasyAddictParser::LoadCurrentLine()
{
    if (!FEdit)
        return false;
    // Moving off the loaded line wraps to the next or previous line. Example: on "ab " (FLength
    // 3), X 4 becomes (0, Y + 1). X below 0 goes to the previous line with X -1, which becomes
    // that line's FLength - 1 after loading.
    if (FPt.y() == FIndex && FPt.x() > FLength) {
        FPt = QPoint(0, FPt.y() + 1);
    } else if (FPt.y() == FIndex && FPt.x() < 0) {
        FPt = QPoint(-1, FPt.y() - 1);
    }
    bool result = true;
    if (FPt.y() == FIndex && !FDirty) {
        result = true;
    } else {
        // Only a line inside the editor is loaded. Past the last line the result is false and the
        // old cache is kept.
        result = FPt.y() >= 0 && FPt.y() < FEdit->LineCount();
        if (result) {
            FDirty = false;
            FLine = FEdit->Lines()->Get(FPt.y()) + u' ';
            FLength = int(FLine.size());
            FIndex = FPt.y();
            FCount = FEdit->LineCount();
        }
    }
    if (FPt.x() == -1)
        FPt.setX(FLength - 1);
    return result;
}

QChar TEasyAddictParser::GetChar()
{
    if (!LoadCurrentLine())
        return QChar(0);
    // X 0, and any failed load, gives QChar 0.
    return FPt.x() > 0 && FPt.x() <= FLength ? FLine[FPt.x() - 1] : QChar(0);
}

QString TEasyAddictParser::GetLine() { return LoadCurrentLine() ? FLine : QString(); }

bool TEasyAddictParser::MoveNext()
{
    FPt.rx() += 1;
    bool result = LoadCurrentLine();
    // With an end set, the walk fails once X passes FEndPt.x + 1 on the end line or below, or on
    // reaching any later line. X FEndPt.x + 1 still reads 0-based column FEndPt.x.
    if (FEnd && FPt.x() > FEndPt.x() + 1 && FPt.y() >= FEndPt.y())
        result = false;
    if (FEnd && FPt.y() > FEndPt.y())
        result = false;
    return result;
}

bool TEasyAddictParser::MovePrevious()
{
    FPt.rx() -= 1;
    return LoadCurrentLine();
}

void TEasyAddictParser::SetPosition(int XPos, int YPos, int PosType)
{
    // Negative values clamp to 0. PosType 0 moves the walk and forces a reload, PosType 1 sets the
    // end and turns the end check on, and any other value is ignored.
    const QPoint p(std::max(XPos, 0), std::max(YPos, 0));
    if (PosType == 0) {
        FPt = p;
        FDirty = true;
    } else if (PosType == 1) {
        FEndPt = p;
        FEnd = true;
    }
}

void TEasyAddictParser::GetPosition(int &XPos, int &YPos)
{
    XPos = FPt.x();
    YPos = FPt.y();
}

void TEasyAddictParser::SelectWord(int Length)
{
    if (!FEdit)
        return;
    const int x = FPt.x(), y = FPt.y();
    // Example: a 4-letter word at columns 4–7 is found at X 9. The selection becomes 4–8 and X
    // becomes 5. At X 0 the word ended the previous line, so its last Length characters are
    // selected and FPt stays where it is.
    if (x > 0) {
        FEdit->SetCurrentPosition(QPoint(x - 1, y));
        FEdit->SetSelection(QRect(QPoint(std::max(x - Length - 1, 0), y), QPoint(x - 1, y)), TEasySelType::slStream);
        FPt.rx() -= Length;
    } else {
        FEdit->SetCurrentPosition(QPoint(0, y));
        if (y > 0) {
            const int len = int(FEdit->Lines()->Get(y - 1).size());
            FEdit->SetSelection(QRect(QPoint(std::max(len - Length, 0), y - 1), QPoint(len, y - 1)),
                                TEasySelType::slStream);
        }
    }
}

void TEasyAddictParser::ReplaceWord(const QString &Replacement, int)
{
    if (!FEdit)
        return;
    // On the end line, the end shifts by the change in length so the walk still stops at the same
    // text. Example: replacing "wrod" with "words" moves it one column right.
    const int width = FEdit->SelType() == TEasySelType::slNone ? 0 : int(FEdit->SelText().size());
    if (FEnd && FEndPt.y() == FPt.y())
        FEndPt.rx() += int(Replacement.size()) - width;
    {
        // The deletion and the insertion are one undo step.
        editscope::TUndoGroup g(FEdit->EditSource());
        if (width > 0)
            FEdit->SetSelText(Replacement);
        else
            FEdit->EditSource()->InsertString(Replacement);
    }
    // The position moves past the inserted text, and FDirty makes the next read reload the changed
    // line.
    FPt.rx() += int(Replacement.size());
    FDirty = true;
}

void TEasyAddictParser::IgnoreWord(int)
{
    if (!FEdit)
        return;
    const int width = FEdit->SelType() == TEasySelType::slNone ? 0 : int(FEdit->SelText().size());
    // Steps over the selected word. Its line is repainted only when it lies inside the editor.
    FPt.rx() += width;
    TCustomEasyEditSource *src = FEdit->EditSource();
    const int y = FPt.y();
    if (y < 0 || y >= FEdit->LineCount())
        return;
    editscope::TSourceUpdate u(src);
    src->ExtendChangedRange(0, int(FEdit->Lines()->Get(y).size()), y, y, false);
    src->InvalidateLines(y, y);
    src->RaiseState(csParagraphChanged | csBlockChanged);
}

void TEasyAddictParser::CenterSelection()
{
    if (!FEdit)
        return;
    TCustomEasyEditSource *src = FEdit->EditSource();
    editscope::TSourceUpdate u(src);
    const QPoint caret = FEdit->CurrentPosition();
    const QPoint a = FEdit->SelRect().topLeft(), b = FEdit->SelRect().bottomRight();
    // The caret moves to the selection's start, or to column 0 of its middle line, for
    // Navigate(52), and the saved caret is then put back.
    if (a.y() == b.y())
        FEdit->SetCurrentPosition(a);
    else
        FEdit->SetCurrentPosition(QPoint(0, (a.y() + b.y()) / 2));
    FEdit->Navigate(52);
    FEdit->SetCurrentPosition(caret);
}

void TEasyAddictParser::GetSelectionPosition(int &XPosStart, int &YPosStart, int &XPosEnd, int &YPosEnd)
{
    if (FEdit && FEdit->SelType() != TEasySelType::slNone) {
        const QPoint a = FEdit->SelRect().topLeft(), b = FEdit->SelRect().bottomRight();
        XPosStart = a.x();
        YPosStart = a.y();
        XPosEnd = b.x();
        YPosEnd = b.y();
        return;
    }
    // Without a selection both corners are the caret; without an editor both are (0, 0).
    const QPoint c = FEdit ? FEdit->CurrentPosition() : QPoint();
    XPosStart = XPosEnd = c.x();
    YPosStart = YPosEnd = c.y();
}

void TEasyAddictParser::GetCursorPosition(int &XPos, int &YPos)
{
    int x2 = 0, y2 = 0;
    GetSelectionPosition(XPos, YPos, x2, y2);
}

void TEasyAddictParser::GetControlScreenPosition(QRect &ControlPosition)
{
    ControlPosition = QRect();
    if (!FEdit || !FEdit->Host())
        return;
    const QSize size = FEdit->Host()->ClientSize();
    ControlPosition = QRect(FEdit->Host()->MapToScreen(QPoint(0, 0)), size);
}

void TEasyAddictParser::GetSelectionScreenPosition(QRect &SelectionPosition)
{
    SelectionPosition = QRect();
    if (!FEdit || !FEdit->Host())
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetSelectionPosition(x1, y1, x2, y2);
    const QPoint a = FEdit->Host()->MapToScreen(FEdit->TextPointToPixel(QPoint(x1, y1)));
    const QPoint b = FEdit->Host()->MapToScreen(FEdit->TextPointToPixel(QPoint(x2, y2)));
    // The line height comes from the pixel gap between line y2 and y2 + 1, and is at least 1.
    const int lineHeight =
        FEdit->TextPointToPixel(QPoint(0, y2 + 1)).y() - FEdit->TextPointToPixel(QPoint(0, y2)).y();
    SelectionPosition = QRect(a, QPoint(b.x(), b.y() + std::max(lineHeight, 1)));
}

void TEasyAddictParser::UndoLast(int, int, int &) {}
