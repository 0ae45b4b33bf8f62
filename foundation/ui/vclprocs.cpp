/*
 * Lets QTreeWidgets act as name=value tables, rows of caption plus sub-items, and edits them in
 * place. Fill and Store convert between a string list and the items; Delete and Move change the
 * rows and move the selection with them. Save-dialog helpers graft a caller's panel into a Qt file
 * dialog's grid layout and later hand it back. Ruler painting puts ticks every 5 units, each
 * placed through ScaleToScreenDpi, and TRulerBox picks the horizontal or vertical painter by its
 * orientation.
 */
#include "vclprocs.h"

#include "openfiledialog.h"

#include "escaping.h"
#include "formplacement.h"
#include "services.h"
#include "storedlists.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QPainter>
#include <QTreeWidget>

#include <cmath>

namespace {

QStringList SubItemsFrom(const QString &SubItems, bool AsCommaText)
{
    if (AsCommaText)
        return ParseCommaText(SubItems);
    // Without comma text, an empty string gives no sub-items at all rather than one empty one.
    if (SubItems.isEmpty())
        return {};
    QString text = SubItems;
    // CRLF is folded first, so that a lone CR left over can become a break without doubling the
    // CRLF ones.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A single trailing break adds no empty sub-item: "a\r\nb\r\n" gives ["a", "b"], and "\n"
    // gives [""].
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void SetSubItems(QTreeWidgetItem *Item, const QStringList &SubItems)
{
    // Columns past the new sub-items are blanked rather than left stale. An item with 4 columns
    // given 1 sub-item gets it in column 1 and has columns 2 and 3 emptied.
    const int columns = qMax(Item->columnCount(), int(SubItems.size()) + 1);
    for (int c = 1; c < columns; ++c)
        Item->setText(c, c - 1 < SubItems.size() ? SubItems.at(c - 1) : QString());
}

void Select(QTreeWidget *ListView, QTreeWidgetItem *Item)
{
    // The selection is cleared even when Item is null, so a null Item leaves nothing selected.
    ListView->clearSelection();
    if (!Item)
        return;
    ListView->setCurrentItem(Item);
    Item->setSelected(true);
}

void SwapItems(QTreeWidget *ListView, int A, int B)
{
    QTreeWidgetItem *a = ListView->topLevelItem(A);
    QTreeWidgetItem *b = ListView->topLevelItem(B);
    // The items keep their rows and only their contents are exchanged, so after a swap each
    // pointer refers to the other row's texts and data; callers therefore select by index
    // afterwards.
    if (!a || !b)
        return;
    // Exchange contents through a temporary copy.
    QTreeWidgetItem temp(*a);
    *a = *b;
    *b = temp;
}

int RoundedPixels(double Value)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(Value));
}

QFont RulerFont()
{
    QFont font(QStringLiteral("Tahoma"));
    // The SansSerif hint is used to find a substitute when Tahoma is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(7);
    return font;
}

void PrepareRuler(QPainter &Painter, int Width, int Height, const QPalette &Pal)
{
    Painter.fillRect(0, 0, Width, Height, Pal.color(QPalette::Base));
    Painter.setPen(Pal.color(QPalette::Text));
    Painter.setFont(RulerFont());
}

int TickLength(int D)
{
    // Distances that are multiples of 50 get 10 (these are the labelled ones), other multiples of
    // 25 get 5, and all others get 3. For example, 100 gives 10, 75 gives 5 and 30 gives 3.
    return D % 50 == 0 ? 10 : D % 25 == 0 ? 5 : 3;
}

} // namespace

// ---- list views ----

QStringList ListItemSubItems(const QTreeWidgetItem *Item)
{
    QStringList out;
    if (!Item)
        return out;
    for (int c = 1; c < Item->columnCount(); ++c)
        out << Item->text(c);
    return out;
}

QTreeWidgetItem *AddListViewItem(QTreeWidget *ListView, const QString &Caption, const QString &SubItems,
                                 bool AsCommaText, int ImageIndex)
{
    auto *item = new QTreeWidgetItem(ListView);
    item->setData(0, ListItemImageIndexRole, ImageIndex);
    SetListItemTexts(item, Caption, SubItems, AsCommaText);
    return item;
}

void SetListItemTexts(QTreeWidgetItem *Item, const QString &Caption, const QString &SubItems, bool AsCommaText)
{
    if (!Item)
        return;
    Item->setText(0, Caption);
    SetSubItems(Item, SubItemsFrom(SubItems, AsCommaText));
}

void FillListViewFromNameValues(QTreeWidget *ListView, const QStringList &List, int ImageIndex, bool Unescape)
{
    if (!ListView)
        return;
    // Repaints are held off while many items are added and resumed once they are all in.
    ListView->setUpdatesEnabled(false);
    // This is the same test as the >= 3 in StoreListViewAsNameValues, so a filled list stores back
    // in the same form.
    const bool commaText = ListView->columnCount() > 2;
    for (const QString &line : List) {
        QString name = ListLineName(line);
        // The value comes from the first line carrying this name, so lines with the same name all
        // get the same value.
        QString value = ListValueOf(List, name);
        if (Unescape) {
            name = UnescapeListValue(name);
            value = UnescapeListValue(value);
        }
        if (commaText) {
            AddListViewItem(ListView, name, value, true, ImageIndex);
        } else {
            auto *item = new QTreeWidgetItem(ListView);
            item->setData(0, ListItemImageIndexRole, ImageIndex);
            item->setText(0, name);
            item->setText(1, value);
        }
    }
    ListView->setUpdatesEnabled(true);
}

void StoreListViewAsNameValues(QTreeWidget *ListView, QStringList &List, bool Escape)
{
    // List is emptied even when ListView is null.
    List.clear();
    if (!ListView)
        return;
    const bool commaText = ListView->columnCount() >= 3;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView->topLevelItem(i);
        const QStringList subs = ListItemSubItems(item);
        QString name = item->text(0);
        // With one or two columns, only the first sub-item is stored and any further columns are
        // dropped.
        QString value = commaText ? MakeCommaText(subs) : (subs.isEmpty() ? QString() : subs.first());
        if (Escape) {
            name = EscapeListValue(name);
            value = EscapeListValue(value);
        }
        List << name + u'=' + value;
    }
}

void DeleteSelectedListItem(QTreeWidget *ListView)
{
    if (!ListView)
        return;
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is deleted, and only when it is a top-level item.
    const int index = ListView->indexOfTopLevelItem(selected.first());
    if (index < 0)
        return;
    delete ListView->takeTopLevelItem(index);
    const int count = ListView->topLevelItemCount();
    // The row at the old index is selected, or the new last row when the deleted one was last. For
    // example, deleting index 4 of 5 selects index 3. An emptied list keeps no selection.
    if (count > 0)
        Select(ListView, ListView->topLevelItem(qMin(index, count - 1)));
}

void MoveListItemUp(QTreeWidget *ListView)
{
    if (!ListView || !ListView->currentItem())
        return;
    Select(ListView, ListView->currentItem());
    const int index = ListView->indexOfTopLevelItem(ListView->currentItem());
    // Index 0 is the first row, and -1 means the current item is not top-level; neither moves.
    if (index <= 0)
        return;
    SwapItems(ListView, index, index - 1);
    Select(ListView, ListView->topLevelItem(index - 1));
}

void MoveListItemDown(QTreeWidget *ListView)
{
    if (!ListView || !ListView->currentItem())
        return;
    Select(ListView, ListView->currentItem());
    const int index = ListView->indexOfTopLevelItem(ListView->currentItem());
    // The last row, or a current item that is not top-level, does not move.
    if (index < 0 || index + 1 >= ListView->topLevelItemCount())
        return;
    SwapItems(ListView, index, index + 1);
    Select(ListView, ListView->topLevelItem(index + 1));
}

// ---- save dialog panel ----

QFileDialog *CreateSaveDialog(QWidget *Parent, const QString &Caption)
{
    return new TFileChooser(Parent, Caption, QString(), TFileChooser::SaveFile);
}

void AttachSaveDialogPanel(QFileDialog *SaveDialog, QWidget *Panel)
{
    if (!SaveDialog || !Panel)
        return;
    // Only a dialog whose layout is a QGridLayout can take the panel; any other leaves the dialog
    // and the panel as they were.
    auto *grid = qobject_cast<QGridLayout *>(SaveDialog->layout());
    if (!grid) {
        // A desktop dialog has no layout of ours to join.
        return;
    }
    // The panel's height and the dialog's size are read before the layout takes the panel, since
    // the layout may resize both.
    const int panelHeight = Panel->height();
    const QSize before = SaveDialog->size();
    // Below the last row, under the file name and type fields (column 1 on).
    grid->addWidget(Panel, grid->rowCount(), 0, 1, grid->columnCount());
    Panel->setMinimumHeight(panelHeight);
    Panel->show();
    // The dialog grows by the panel's height plus 5. For example, a 400-pixel dialog with an
    // 80-pixel panel becomes 485.
    SaveDialog->resize(before.width(), before.height() + panelHeight + 5);
    MakeFormFullyVisible(SaveDialog);
}

void DetachSaveDialogPanel(QWidget *Panel, QWidget *MainForm)
{
    if (!Panel)
        return;
    Panel->hide();
    // The panel is taken out of its parent's layout before reparenting, so that layout keeps no
    // entry for a widget it no longer holds.
    if (QWidget *parent = Panel->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(Panel);
    Panel->setParent(MainForm);
}

// ---- rulers ----

void DrawRotatedText(QPainter &Painter, int X, int Y, const QString &Text)
{
    Painter.save();
    Painter.translate(X, Y);
    Painter.rotate(-90);
    // Drawing at the ascent puts the top of the text, not its baseline, at the translated origin;
    // after the -90 degree turn the text reads upwards.
    Painter.drawText(0, Painter.fontMetrics().ascent(), Text);
    Painter.restore();
}

void PaintHorizontalRuler(QPainter &Painter, int Width, int Height)
{
    PrepareRuler(Painter, Width, Height, QPalette());
    // For example, Height 20 at scale 1.25 gives 16, so ticks begin at p = 16 and that point is
    // labelled 0.
    const int start = RoundedPixels(Height / ScreenDpiScale());
    // This is 15 x scale, rounded. At scale 1.25 it is 18.75, rounded to 19, so the labels start
    // 19 pixels above the bottom edge.
    const int textY = Height - RoundedPixels(96 * ScreenDpiScale() * 15 / 96);
    for (int p = start; p < Width; p += 5) {
        // Tick lengths and labels use the distance from start, not p, so labels read 0, 50, 100
        // from the ruler's origin.
        const int d = p - start;
        const int len = TickLength(d);
        const int x = ScaleToScreenDpi(p) + 1;
        Painter.drawLine(x, Height - 1, x, Height - len);
        if (len == 10)
            Painter.drawText(ScaleToScreenDpi(p) + 5, textY + Painter.fontMetrics().ascent(), QString::number(d));
    }
}

void PaintVerticalRuler(QPainter &Painter, int Width, int Height)
{
    PrepareRuler(Painter, Width, Height, QPalette());
    // The same 15 x scale inset as the horizontal labels, taken from the right edge.
    const int textX = Width - RoundedPixels(96 * ScreenDpiScale() * 15 / 96);
    for (int p = 0; p < Height; p += 5) {
        const int len = TickLength(p);
        const int y = ScaleToScreenDpi(p) + 1;
        Painter.drawLine(Width - 1, y, Width - len, y);
        if (len == 10)
            DrawRotatedText(Painter, textX, ScaleToScreenDpi(p) - 5, QString::number(p));
    }
}

TRulerBox::TRulerBox(Qt::Orientation Orientation, QWidget *Parent) : QWidget(Parent), FOrientation(Orientation) {}

void TRulerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Any orientation other than Horizontal paints the vertical ruler.
    if (FOrientation == Qt::Horizontal)
        PaintHorizontalRuler(p, width(), height());
    else
        PaintVerticalRuler(p, width(), height());
}
