#pragma once
// A combo box that shows the image of the same index before each item.
// Items are drawn only while an image list is set.
#include "imagelist.h"

#include <QComboBox>
#include <QPointer>

class THMImageCombo : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(TImageList *ImageList READ ImageList WRITE SetImageList)
    Q_PROPERTY(QString Version READ Version)
public:
    explicit THMImageCombo(QWidget *Parent = nullptr);

    QString Version() const { return QStringLiteral("THMImageCombo v1.0"); }
    TImageList *ImageList() const { return FImgLst; }
    // Stores the list; a non-empty one sets the item height to its image
    // height + 4.
    void SetImageList(TImageList *Value);
    // Height of one item in the list.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    // Replaces the items and selects the first one.
    void SetItems(const QStringList &Items);

    // Draws item Index into Rect the way the list shows it.
    void DrawItem(QPainter &Painter, const QRect &Rect, int Index, bool Selected) const;

    // Room for the image beside the longest item.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QPointer<TImageList> FImgLst;
    int FItemHeight = 0;
};
