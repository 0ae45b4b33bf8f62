#pragma once
// What the dialogs share on top of the widgets: list views edited as
// name=value lists, an options panel added to the save dialog, and the pixel
// rulers of the preview.
//
// List views are QTreeWidgets used as tables: column 0 holds an item's
// caption, column i its sub-item i - 1; an item's image index is kept under
// ListItemImageIndexRole (drawn by THMListView). Lines "name=value" are split
// at their first "=".
#include <QString>
#include <QStringList>
#include <QWidget>

class QFileDialog;
class QPainter;
class QTreeWidget;
class QTreeWidgetItem;

constexpr int ListItemImageIndexRole = Qt::UserRole + 1;

// ---- list views as name=value lists ----

// For every line: caption = its name, value = the value of the first line of
// that name, both unescaped when asked. With more than two columns the value
// is comma text spread over the sub-items; otherwise it is the one sub-item,
// whole (line breaks included).
void FillListViewFromNameValues(QTreeWidget *ListView, const QStringList &List, int ImageIndex, bool Unescape);
// List = for every item: caption "=" and its first sub-item (empty when none)
// with fewer than three columns, else all sub-items as comma text; both parts
// escaped when asked.
void StoreListViewAsNameValues(QTreeWidget *ListView, QStringList &List, bool Escape);
// Adds an item whose sub-items come from SubItems as comma text or, without
// AsCommaText, as its lines.
QTreeWidgetItem *AddListViewItem(QTreeWidget *ListView, const QString &Caption, const QString &SubItems,
                                 bool AsCommaText, int ImageIndex);
void SetListItemTexts(QTreeWidgetItem *Item, const QString &Caption, const QString &SubItems, bool AsCommaText);
// The sub-items of an item (columns 1 and on).
QStringList ListItemSubItems(const QTreeWidgetItem *Item);
// Deletes the selected item and selects the one now at its place (or the new
// last one); nothing without a selection.
void DeleteSelectedListItem(QTreeWidget *ListView);
// Exchanges the current item with the one above (below), then selects and
// focuses it at its new place; nothing at the first (last) item.
void MoveListItemUp(QTreeWidget *ListView);
void MoveListItemDown(QTreeWidget *ListView);

// ---- the save dialog's options panel ----

// Puts Panel below the controls of a QFileDialog (which must not be native,
// see CreateSaveDialog), aligned with them, shows it and makes the dialog
// taller by the panel's height + 5; the dialog stays on its screen.
void AttachSaveDialogPanel(QFileDialog *SaveDialog, QWidget *Panel);
// Hides Panel and gives it back to MainForm.
void DetachSaveDialogPanel(QWidget *Panel, QWidget *MainForm);
// A save dialog of Qt's own (not the desktop's), which can hold a panel.
QFileDialog *CreateSaveDialog(QWidget *Parent, const QString &Caption);

// ---- rulers ----

// The pixel ruler above the preview on a Width x Height box: it starts after
// Height / ScreenDpiScale (the corner above the vertical ruler); a tick every
// 5 pixels, 10 long every 50, 5 long every 25, else 3, drawn upwards from the
// bottom edge, with the distance written beside every long tick.
void PaintHorizontalRuler(QPainter &Painter, int Width, int Height);
// The same down the left side from 0, ticks drawn leftwards from the right
// edge, numbers turned by 90 degrees.
void PaintVerticalRuler(QPainter &Painter, int Width, int Height);
// Writes Text turned by 90 degrees (reading upwards) with its top-left
// corner, before turning, at (X, Y).
void DrawRotatedText(QPainter &Painter, int X, int Y, const QString &Text);

// A box that paints a ruler.
class TRulerBox : public QWidget
{
    Q_OBJECT
public:
    explicit TRulerBox(Qt::Orientation Orientation, QWidget *Parent = nullptr);
    Qt::Orientation Orientation() const { return FOrientation; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    Qt::Orientation FOrientation;
};
