#pragma once
// The display rows of word wrap: one TEasyWrapItem per row, sorted by line and
// then by the column where the row ends. Rows are made lazily by the owner's
// OnWrap handler, 256 lines beyond what is asked for.
// Points: (X = column, Y = line) on the text side, (X = column inside the
// row, Y = display row) on the wrapped side; all from 0.
#include "easyclasses.h"

#include <QPoint>

#include <functional>

struct TEasyWrapItem {
    int32_t Line = 0;
    int32_t EndChar = 2147483647;  // EasyMaxInt for the last row of a line
    int32_t StartChar = 0;
    bool Hidden = false;
};

struct TPointIndex {
    int32_t RealIndex = -1;         // index of the row entry
    int32_t VisibleLineIndex = -1;  // display row counting only rows of visible lines
};

using TUpdateWordWrapEvent = std::function<void(void *Sender, int FirstLine, int LastLine)>;

// Owns its rows (allocate them with new; the list deletes them).
class TEasyWrapList : public TEasySortedList<TEasyWrapItem *>
{
public:
    TEasyWrapList();
    ~TEasyWrapList() override;

    qint64 Compare(TEasyWrapItem *a, TEasyWrapItem *b) const override;

    TUpdateWordWrapEvent OnWrap;
    bool AnyLineHidden() const { return FAnyLineHidden; }
    void SetAnyLineHidden(bool value) { FAnyLineHidden = value; }

    // Asks OnWrap for rows up to Line (a display row when WrapLine, else a
    // text line) plus 256 lines when they are missing.
    void CheckWrapUpdated(int line, bool wrapLine);
    QPoint PointToWrapPoint(QPoint point, bool checkEnd);
    QPoint WrapPointToPoint(QPoint point);
    // As WrapPointToPoint; rows past the table count one line each.
    QPoint WrapPointToPointEx(QPoint point);
    int IndexFromWrapPoint(QPoint point);
    TPointIndex IndexFromPoint(QPoint point, bool checkEnd);
    int GetHiddenCount() const;
    void ClearList();
    // Deletes the rows of lines FromLine..ToLine.
    void ClearLines(int fromLine, int toLine);

protected:
    void Notify(TEasyWrapItem *item) override { FreeItem(item); }
    virtual void FreeItem(TEasyWrapItem *item) { delete item; }

private:
    int SkipHiddenRows(int row) const;
    bool FAnyLineHidden = false;
};
