/*
 * Builds the text of each selected line or display row from the view's stored lines. Count picks
 * how many entries there are from the selection type. Get maps an index to a line and cuts out the
 * selected columns through Slice, which converts display columns to character indices with RealPos
 * and pads short lines with blanks. Strings collects Get for every index, and Clear deletes
 * through the view.
 */
#include "selstrings.h"

#include "easystrings.h"
#include "easywrap.h"
#include "tabstops.h"

#include <algorithm>

namespace {

// Character index of display column Col of s (tabs expanded when the source
// keeps them and the line has one); columns past the end continue one per
// column.
int RealPos(IEasyEditView *v, QStringView s, bool tabs, int col)
{
    // A display column differs from a character index only when tabs are expanded; otherwise the
    // column is used as the index unchanged.
    if (tabs) {
        int len = 0, dif = 0;
        return v->TabStops()->PosToRealPos(s.toString(), col, len, dif);
    }
    return col;
}

// The selected part of line s, read in place: only the part is copied.
QString Slice(IEasyEditView *v, QStringView s, bool hasTab, int fromCol, int toCol, bool pad)
{
    const bool tabs = hasTab && v->NeedTabs() && v->TabStops();
    const int from = RealPos(v, s, tabs, fromCol);
    const int to = toCol == EasyMaxInt ? int(s.size()) : RealPos(v, s, tabs, toCol);
    // A start at or past the line end gives an empty slice, and an end before the start is clamped
    // to a zero length.
    QString out = from < s.size() ? s.mid(from, std::max(to - from, 0)).toString() : QString();
    if (pad && toCol != EasyMaxInt) {
        // blanks for the selected columns past the end of the line
        const int displayLen = tabs ? int(v->TabStops()->GetRealString(s.toString()).size()) : int(s.size());
        const int blanks = toCol - std::max(displayLen, fromCol);
        if (blanks > 0)
            out += QString(blanks, QLatin1Char(' '));
    }
    return out;
}

} // namespace

int TEasySelStrings::Count() const
{
    switch (FEdit->SelectionType()) {
    case TEasySelectionType::slNone:
        return 0;
    case TEasySelectionType::slStream:
        return FEdit->SelectionRect().Bottom - FEdit->SelectionRect().Top + 1;
    case TEasySelectionType::slBlock:
        // Under word wrap a block is counted in display rows between the first and last selected
        // row, not in source lines.
        if (FEdit->WordWrap()) {
            int first = 0, last = 0;
            FEdit->SelectionRows(first, last);
            return last - first + 1;
        }
        return FEdit->SelectionRect().Bottom - FEdit->SelectionRect().Top + 1;
    }
    return 0;
}

QString TEasySelStrings::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        return QString();
    const TEasyStrings *lines = FEdit->Lines();
    if (!lines)
        return QString();
    const TEasySelRect r = FEdit->SelectionRect();
    if (FEdit->SelectionType() == TEasySelectionType::slStream) {
        const int line = r.Top + Index;
        const QStringView s = lines->GetStrView(line);
        const bool tab = line >= 0 && line < lines->Count() && !lines->LineHasNoTab(line);
        // A one-line selection is cut at both ends and padded. Otherwise the first line runs to
        // its end, the last line starts at column 0, and the lines between are copied whole.
        if (r.Top == r.Bottom)
            return Slice(FEdit, s, tab, r.Left, r.Right, true);
        if (Index == 0)
            return Slice(FEdit, s, tab, r.Left, EasyMaxInt, false);
        if (line == r.Bottom)
            return Slice(FEdit, s, tab, 0, r.Right, false);
        return s.toString();
    }
    int row = r.Top + Index, line = row;
    // Under wrap the index counts display rows, and each row's start is mapped back to its source
    // line.
    if (FEdit->WordWrap() && FEdit->WrapList()) {
        int first = 0, last = 0;
        FEdit->SelectionRows(first, last);
        row = first + Index;
        line = FEdit->WrapList()->WrapPointToPoint(QPoint(0, row)).y();
    }
    int left = 0, right = 0;
    // A row with no selected span, or an empty span, yields an empty string.
    if (!FEdit->GetRowSelection(row, line, 0, EasyMaxInt, true, left, right) || right <= left)
        return QString();
    return Slice(FEdit, lines->GetStrView(line), line >= 0 && line < lines->Count() && !lines->LineHasNoTab(line), left,
                 right, true);
}

QStringList TEasySelStrings::Strings() const
{
    QStringList out;
    for (int i = 0, n = Count(); i < n; ++i)
        out.append(Get(i));
    return out;
}

void TEasySelStrings::Clear()
{
    if (!FEdit->Destroying())
        FEdit->DeleteBlock();
}
