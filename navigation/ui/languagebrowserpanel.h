#pragma once
// The "Language Browser" panel: a drop-down of views (markup dialects,
// JavaScript, catalogued code libraries), the view's main items above (with
// a filter) and the members of the selected item below; a double-click,
// Enter, "Insert" or a drag onto an editor inserts the item into the active
// document.
#include "languagebrowser.h"

#include <QTreeWidget>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class TDataActions;
class TMemDataFile;
class TQuarnfold;

// The side of the trees' images for a screen of Dpi dots per inch: 16, 24
// or 32 pixels.
int BrowserImageSize(int Dpi);

class TBrowserTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    static const QString MimeType;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Items) const override;
    QStringList mimeTypes() const override;
};

class TpnObjects : public QWidget
{
    Q_OBJECT
public:
    explicit TpnObjects(QWidget *Parent);
    ~TpnObjects() override;
    static TpnObjects *Instance();

    void ReloadData();
    void ReloadMarkupData(int Idx);
    void LoadMarkupTag(const QString &TagName);
    void TreeDblClick();
    void TreeMainDblClick();
    void FilteredTreeMainDblClick();
    void edFilterChange();
    void MainNodeSelected(QTreeWidgetItem *Node);

    QComboBox *cbxSelect;
    QLineEdit *edFilter;
    TBrowserTree *TreeMain, *FilteredTreeMain, *Tree;
    QLabel *TitlePanel;
    QMenu *PopupMenu;
    QString CashedItem;
    bool lbSimpleSec = false;
    bool FMarkupJustLoaded = false;
    int MemberLoads = 0; // how often members were listed (the cache skips reloads)
    // The member tree's tooltip: the member's hint, over the member's text.
    QLabel *HintLabel;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TBrowserView ViewKind() const;
    void OpenFile(const QString &View);
    void LoadMarkupTags();
    void InsertTag();
    void InsertAttribute();
    bool ShowMemberHint(const QPoint &ViewportPos);
    bool FFilterClickSelects = true; // the next click into the filter selects its text
    std::unique_ptr<TMemDataFile> FData;
    bool FPhpMode = false;
    TPhpItems FPhpItems;
    QString FLibrary;
};

void BindLanguageBrowser(TDataActions &Actions, TQuarnfold &Window);
