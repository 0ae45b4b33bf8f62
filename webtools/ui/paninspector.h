#pragma once
// The "Inspector" panel: the tag or the CSS rule at the caret as a property
// grid (TInspector holds the rows and the logic), its in-place editors, the
// shared drop-down value list, the value dialogs and the "Compatibility
// Watch" strip.
#include "inspector.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class TDataActions;
class TQuarnfold;
class TpnInspector;

// The rows of a TInspector as a two-column tree (caption, value).
class TInspectorModel : public QAbstractItemModel
{
public:
    enum Roles
    {
        RowRole = Qt::UserRole + 1,
        HintRole,
        EditorRole,
        CategoryRole,
        VendorRole,
        ColorRole,
    };
    TInspectorModel(TInspector &Inspector, QObject *Parent);

    QModelIndex IndexOfRow(int Row, int Column) const;
    int RowOf(const QModelIndex &Index) const;
    void Begin() { beginResetModel(); }
    void End() { endResetModel(); }
    void Changed(int Row);

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Index) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

    // An edited value (the write-back).
    std::function<void(int Row, const QString &Text)> EditValueChanged;

private:
    TInspector &FInspector;
};

// The in-place editor of a text, list or dialog row: a line and, for lists
// and dialogs, a button.
class TInspectorEdit : public QWidget
{
    Q_OBJECT
public:
    TInspectorEdit(TInspectorEditor Kind, QWidget *Parent);
    QLineEdit *Line() const { return FLine; }
    QToolButton *Button() const { return FButton; }
    TInspectorEditor Kind() const { return FKind; }

signals:
    void ButtonClicked();

private:
    TInspectorEditor FKind;
    QLineEdit *FLine;
    QToolButton *FButton = nullptr;
};

class TInspectorDelegate : public QStyledItemDelegate
{
public:
    TInspectorDelegate(TpnInspector *Panel);
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void destroyEditor(QWidget *Editor, const QModelIndex &Index) const override;
    void Commit(QWidget *Editor) { emit commitData(Editor); }

private:
    TpnInspector *FPanel;
};

// The strip's paint box.
class TInspectorStatusBox : public QWidget
{
public:
    TInspectorStatusBox(TpnInspector *Panel, QWidget *Parent);
    // The height the strip needs for the marked values at its width.
    int Layout(QPainter *Painter) const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TpnInspector *FPanel;
};

class TpnInspector : public QWidget
{
    Q_OBJECT
    friend class TInspectorDelegate;
    friend class TInspectorStatusBox;

public:
    explicit TpnInspector(QWidget *Parent = nullptr);
    ~TpnInspector() override;

    TInspector &Core() { return *FCore; }
    TInspectorModel *Model() const { return FModel; }
    QTreeView *Grid() const { return Inspector; }
    QListWidget *List() const { return ListBox; }
    QLabel *Title() const { return TitlePanel; }
    QWidget *CompatibilityStrip() const { return PanelCSS; }
    QAction *SortButton() const { return btnSort; }
    // The in-place editor of the focused row, when it is open.
    QWidget *CurrentEditor() const { return FEditor; }

    void TryLoadHTMLTag(const QString &Text) { FCore->TryLoadHTMLTag(Text); }
    void TryLoadCSS(const QString &Text, int Pos, bool InHtml) { FCore->TryLoadCSS(Text, Pos, InHtml); }
    void ClearInspector() { FCore->ClearInspector(); }
    void HideInspector() { FCore->HideInspector(); }

    // The program's inspector refresh ("Sort" in the normal mode).
    std::function<void()> Refresh;
    // Gives the focus back to the document.
    std::function<void()> SetEditorFocus;
    // Picks a document or a picture (start folder); empty when cancelled.
    std::function<QString(bool Picture, const QString &Folder)> OpenFile;
    // The assets-browse folder and its setter.
    std::function<QString()> AssetsBrowseDir;
    std::function<void(const QString &Folder)> SetAssetsBrowseDir;
    // The picked file relative to the active document's folder.
    std::function<QString(const QString &Path)> MakeDocumentRelativePath;
    // The colours of the document (1) and of the project (2).
    std::function<QString(int Scope)> LoadCSSColors;

    // The handlers of the rows' buttons and of the list.
    void UrlButtonClick();
    void ImageUrlButtonClick();
    void ColorButtonClick();
    void FontButtonClick();
    void TextShadowButtonClick();
    void BoxShadowButtonClick();
    void GradientButtonClick();
    void StyleButtonClick();
    void SelectorNumber(int AType);
    void SelectorPercent();
    void ForcePostEditor(const QString &Text);
    void ListBoxExec();
    void ListBoxCloseUp();
    void OpenList();
    void InspectorEditValueChanged(int Row, const QString &Text);
    void TimerTimer();

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void ApplyLayout();
    void ApplyExpansion();
    void CurrentChanged(const QModelIndex &Current);
    void EditorCreated(TInspectorEdit *Editor, int Row);
    void CheckBoxCreated(QCheckBox *Box, int Row);
    void EditorClosing(QWidget *Editor);
    QString FocusedValue() const;
    int FocusedRow() const;
    bool RunValueDialog(const std::function<bool(QString &)> &Dialog);
    void PickFile(bool Picture);

    std::unique_ptr<TInspector> FCore;
    QLabel *TitlePanel;
    QToolBar *Toolbar;
    QAction *btnSort;
    QTreeView *Inspector;
    TInspectorModel *FModel;
    TInspectorDelegate *FDelegate;
    QListWidget *ListBox;
    QWidget *PanelCSS;
    TInspectorStatusBox *PaintBox;
    QTimer *Timer;
    QTimer *TimerResized;
    QPointer<QWidget> FEditor;
    int FEditorRow = -1;
    bool FRestoring = false;
};

// Fills the "Inspector" dock of the main window and installs the action
// module's load hooks, the panel's clearing and its command.
TpnInspector *InstallInspectorPanel(TQuarnfold &Window, TDataActions &Actions);
// The inspector's row images (our own), by value kind; a null icon for none.
QIcon InspectorRowImage(int Kind);
// The Compatibility Watch icons: 0 not supported, 1 partly, 2 supported.
QPixmap CompatibilityIcon(int State, qreal Scale);
