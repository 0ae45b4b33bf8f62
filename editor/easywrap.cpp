/*
 * Maps positions between text lines and wrapped display rows using the sorted row table. Each
 * conversion first calls CheckWrapUpdated, so OnWrap can add any rows the lookup needs. It then
 * finds the row by binary search (IndexFromPoint, ClearLines) or by row index
 * (IndexFromWrapPoint). Hidden rows are skipped or subtracted only while FAnyLineHidden is set, so
 * that flag must be kept up to date by whoever marks rows hidden.
 */
#include "easywrap.h"

#include "easystrings.h"

TEasyWrapList::TEasyWrapList()
{
    SetDuplicates(TDuplicates::dupAccept);
}

TEasyWrapList::~TEasyWrapList()
{
    ClearList();
}

qint64 TEasyWrapList::Compare(TEasyWrapItem *a, TEasyWrapItem *b) const
{
    // Rows sort by line, then by end column. The difference is taken in 64 bits, so EasyMaxInt
    // against a negative value cannot overflow int.
    if (a->Line != b->Line)
        return qint64(a->Line) - b->Line;
    return qint64(a->EndChar) - b->EndChar;
}

void TEasyWrapList::CheckWrapUpdated(int line, bool wrapLine)
{
    if (!OnWrap)
        return;
    const bool hasRows = Count() > 0;
    const int lastLine = hasRows ? Items().back()->Line : -1;
    // With wrapLine, line is a display row and is missing when past the last index. Otherwise it
    // is a text line, missing when past the last wrapped line; when the table is empty, any line
    // from 0 is missing.
    const bool missing = wrapLine ? line > Count() - 1 : (hasRows ? line > lastLine : line >= 0);
    if (!missing)
        return;
    const int firstLine = hasRows ? lastLine + 1 : 0;
    qint64 last = line;
    if (wrapLine && hasRows)
        last += qint64(lastLine) - Count();
    last += 256;
    // Clamped so that the 64-bit sum fits in int.
    OnWrap(this, firstLine, int(std::min<qint64>(last, EasyMaxInt)));
}

int TEasyWrapList::SkipHiddenRows(int row) const
{
    if (!FAnyLineHidden)
        return row;
    // Counts rows until row visible ones are passed and adds the hidden ones met on the way. For
    // example, rows H,V,H,V with row 1 stop at index 3 with hidden 2, giving 3.
    int hidden = 0, visible = -1;
    for (int i = 0; i < Count() && visible < row; ++i) {
        if (Items()[size_t(i)]->Hidden)
            ++hidden;
        else
            ++visible;
    }
    return row + hidden;
}

int TEasyWrapList::IndexFromWrapPoint(QPoint point)
{
    CheckWrapUpdated(point.y(), true);
    // Capped at the last row; an empty table gives -1.
    return std::min(SkipHiddenRows(point.y()), Count() - 1);
}

QPoint TEasyWrapList::WrapPointToPoint(QPoint point)
{
    QPoint result = point;
    const int i = IndexFromWrapPoint(point);
    if (i >= 0) {
        const TEasyWrapItem *row = Items()[size_t(i)];
        result.setY(row->Line);
        // An X of EasyMaxInt means the end of the line, so it is kept instead of offset.
        if (point.x() != EasyMaxInt)
            result.setX(point.x() + row->StartChar);
    }
    return result;
}

QPoint TEasyWrapList::WrapPointToPointEx(QPoint point)
{
    CheckWrapUpdated(point.y(), true);
    const int r = SkipHiddenRows(point.y());
    QPoint result = WrapPointToPoint(point);
    // Rows past the table count one line each. For example, with 10 rows and r = 12, Y is the last
    // row's line plus 3.
    if (Count() > 0 && r > Count() - 1)
        result.setY(result.y() + r - Count() + 1);
    return result;
}

TPointIndex TEasyWrapList::IndexFromPoint(QPoint point, bool checkEnd)
{
    CheckWrapUpdated(point.y(), false);
    TPointIndex result;
    const int x = point.x(), y = point.y();
    TEasyWrapItem key{y, x, 0, false};
    int p = 0;
    Find(&key, p);
    const auto matches = [&](int i) {
        if (i < 0 || i >= Count())
            return false;
        const TEasyWrapItem *row = Items()[size_t(i)];
        // A row holds x when StartChar <= x < EndChar. x equal to EndChar counts only with
        // checkEnd, or for the EasyMaxInt end of a line's last row.
        return row->Line == y && x >= row->StartChar
            && (x < row->EndChar || (x == row->EndChar && (checkEnd || x == EasyMaxInt)));
    };
    if (matches(p) || matches(p - 1)) {
        const int i = matches(p) ? p : p - 1;
        result.RealIndex = result.VisibleLineIndex = i;
    } else {
        // Otherwise, later rows of the same line are scanned for the first whose end reaches x.
        for (int i = p + 1; i < Count() && Items()[size_t(i)]->Line == y; ++i)
            if (Items()[size_t(i)]->EndChar >= x) {
                result.RealIndex = result.VisibleLineIndex = i;
                break;
            }
    }
    // The hidden rows up to and including the match are taken off. With no match, bound is -1 and
    // nothing is counted.
    if (FAnyLineHidden) {
        const int bound = std::min(result.VisibleLineIndex, Count() - 1);
        int hidden = 0;
        for (int i = 0; i <= bound; ++i)
            if (Items()[size_t(i)]->Hidden)
                ++hidden;
        result.VisibleLineIndex -= hidden;
    }
    return result;
}

QPoint TEasyWrapList::PointToWrapPoint(QPoint point, bool checkEnd)
{
    QPoint result = point;
    const TPointIndex t = IndexFromPoint(point, checkEnd);
    if (t.RealIndex >= 0) {
        result.setY(t.VisibleLineIndex);
        if (point.x() != EasyMaxInt)
            result.setX(point.x() - Items()[size_t(t.RealIndex)]->StartChar);
    }
    return result;
}

int TEasyWrapList::GetHiddenCount() const
{
    if (!FAnyLineHidden)
        return 0;
    int n = 0;
    for (const TEasyWrapItem *row : Items())
        if (row->Hidden)
            ++n;
    return n;
}

void TEasyWrapList::ClearList()
{
    FAnyLineHidden = false;
    Clear();
}

void TEasyWrapList::ClearLines(int fromLine, int toLine)
{
    // The key (toLine, EasyMaxInt) sorts after every row of toLine. Walking backwards from there
    // keeps the indexes still to visit valid while Delete removes rows, and the walk stops at the
    // first earlier line.
    TEasyWrapItem key{toLine, EasyMaxInt, 0, false};
    int p = 0;
    Find(&key, p);
    for (int i = std::min(p, Count() - 1); i >= 0; --i) {
        const int line = Items()[size_t(i)]->Line;
        if (line < fromLine)
            break;
        if (line <= toLine)
            Delete(i);
    }
}
