#pragma once
// A list view (a table of items with sub-items in columns) whose rows have a
// settable height, drawn by the program: a selected row in the highlight
// colours, each column's text single-line with an ellipsis and the column's
// alignment, the item's small image (ListItemImageIndexRole) in the first
// column.
#include "imagelist.h"

#include <QPointer>
#include <QTreeWidget>

#include <functional>

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class THMListView : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(TImageList *SmallImages READ SmallImages WRITE SetSmallImages)
public:
    // The value the item height is stored with by default.
    static constexpr int DefaultItemHeight = 19;

    explicit THMListView(QWidget *Parent = nullptr);

    // Row height in list and report style; 0 (a new control) keeps the
    // style's own height.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    TViewStyle ViewStyle() const { return FViewStyle; }
    // List and report style draw rows themselves; the others leave it to
    // the standard drawing.
    void SetViewStyle(TViewStyle Value);
    bool OwnerDraw() const { return FViewStyle == vsList || FViewStyle == vsReport; }
    TImageList *SmallImages() const { return FSmallImages; }
    void SetSmallImages(TImageList *Value);

    // Paints a row instead of the built-in drawing when set.
    std::function<void(QPainter &Painter, const QRect &Rect, QTreeWidgetItem *Item, int Column, bool Selected)>
        OnDrawItem;

private:
    void Remeasure();

    int FItemHeight = 0;
    TViewStyle FViewStyle = vsReport;
    QPointer<TImageList> FSmallImages;
};
