#pragma once
// The "Clipboard" panel: the history of texts put on the system clipboard
// while the program runs (the data module's ring, newest first), for
// pasting into the active document (Paste, a double-click, or dragging a row
// onto an editor), removing, clearing, and switching the monitoring off.
#include <QStyledItemDelegate>
#include <QWidget>

class QAction;
class QListView;
class QStandardItemModel;
class QDockWidget;
class TQuarnfold;

// Rows measured and drawn as the panel shows them: the picture 2 px from the
// row's top-left corner, the text from 25 px on the left and 5 px on the
// other sides; a one-line entry word-wrapped, a multi-line one not, each cut
// with an ellipsis; a row is the text's height + 10 px, at most 87 px.
class TClipboardRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int MaxRowHeight = 87;
    static constexpr int TextLeft = 25;
    static constexpr int TextInset = 5;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    // The lines drawn for Text in a box of Width × Height (Height < 0: no
    // limit): a one-line text wrapped at word boundaries, a multi-line one
    // line by line; a line that does not fit, and the last shown line when
    // text remains, end with an ellipsis.
    static QStringList LayoutLines(const QString &Text, const QFont &Font, int Width, int Height);
};

class TpnClipboard : public QWidget
{
    Q_OBJECT

public:
    explicit TpnClipboard(QWidget *Parent = nullptr);
    ~TpnClipboard() override;
    static TpnClipboard *Instance();

    // Rebuilds the rows from the ring; Paste is enabled exactly when a row
    // is selected.
    void RefreshList();
    // Pastes the selected entry into the active document (nothing without
    // a selection).
    void btnPasteClick();
    void ClearAll();
    void RemoveSelected();
    void SetMonitoring(bool On);

    QListView *ListBox;
    QAction *btnPaste, *btnClearAll, *btnDisable, *pmRemove;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int SelectedRow() const;
    QStandardItemModel *FModel;
    int FMoves = 0;
};

// Shows the panel in its dock (creating it on first use) and refreshes it.
void ShowClipboardPanel(TQuarnfold &Window);
// The Extended Clipboard command, the ring's refresh and the drop of a row
// onto an editor.
void BindClipboardPanel(class TDataActions &Actions, TQuarnfold &Window);
