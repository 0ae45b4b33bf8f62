#pragma once
// The "Messages" panel (TpnOutput): a plain list into which tools write their
// lines, and a result tree of find results or a project's to-do items. A
// double-click opens what a line or a node names; replace results walk their
// matches with the replace prompt.
#include "outputtree.h"

#include <QWidget>

#include <functional>

class QMenu;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QStackedLayout;

// The options of the last search in files, read when a result is opened.
struct TOutputSearchOptions
{
    QString Search, Replace;
    bool MatchCase = false, WholeWord = false, PresCase = false, RegExpr = false;
};

class TpnOutput : public QWidget
{
    Q_OBJECT

public:
    explicit TpnOutput(QWidget *Parent = nullptr);
    ~TpnOutput() override;
    // The one panel; null before it is made.
    static TpnOutput *Instance();

    QTreeWidget *lvOutput = nullptr;
    QTreeView *vstOutput = nullptr;
    TOutputTreeModel *Model = nullptr;
    QMenu *PopupMenu = nullptr, *PopupMenu2 = nullptr;

    // How a plain-list line is opened (0 HTML Tidy, 1 data line;char, 2
    // sub-item 0 line:column; any other value the location pattern).
    int ValidationSource = -1;
    int gLoadExpandedTree = 0;
    bool gAllowOpenAll = true;
    int gResultTypeLoaded = -1;
    TSearchStatusRec SearchStatus;

    // The plain list: shown, emptied, one column as wide as the panel.
    void Initialize();
    // Adds a line; Image 0 information, 1 warning, 2 error, 3 must fix.
    QTreeWidgetItem *AddLine(const QString &Caption, int Image = 0, const QStringList &SubItems = {},
                             const QString &Data = QString());
    // The result tree reset for find results or to-do items; CallType 1 hides
    // Open All (Find All in a document).
    void Initialize2(TOutputPaneItems Kind, int CallType);
    void vstAddLoadTree_FindResults(const QString &FileName, const QList<TFifMatch> &Matches, int MatchCount,
                                    bool AdvResults, bool IsItemToBeReplaced, int ImgID);
    // UpdateType 1 counts a searched file, 3 only refreshes, 0 finishes.
    void vstAddLoadTree_UpdateStatus(int Ommited, int MatchesFound, int UpdateType);
    void vstLoadTodo_AddResults(const QString &FileName, const QList<TFifMatch> &Items);
    void vstLoadTodo_UpdateStatus(int Ommited, int MatchesFound, int UpdateType);
    // Counts a file that could not be read.
    void CountUnreadable();
    QString StatusText() const;

    // The texts the menus put on the clipboard.
    QString ListLineText(QTreeWidgetItem *Item) const;
    QString ListAllText() const;

    // Opening.
    void DblClickFindResults(const QModelIndex &Index);
    void DblClickTodo(const QModelIndex &Index);
    void DblClickList(QTreeWidgetItem *Item);
    void JumpFromOutputLine(const QString &Line);
    void OpenAll();

    // Provided by the program: the last search in files, the summary open
    // (the find window's find next, or its replace for replace results),
    // the editor's focus, a plain message, the status bar's main pane, and
    // the replace prompt (QMessageBox::Yes, No or Cancel) placed at a
    // screen point.
    std::function<TOutputSearchOptions()> LastSearch;
    std::function<void(const TOutputSearchOptions &Options, bool Replace)> OpenSummary;
    std::function<void()> FocusEditor;
    std::function<void(const QString &Text)> Message;
    std::function<void(const QString &Text, int Kind)> Status;
    std::function<int(QPoint At)> AskReplace;
    std::function<bool(int Count)> ConfirmOpenAll;

signals:
    void StatusChanged(const QString &Text);

private:
    void ShowTree();
    void UpdateStatusText();
    void ListMenu(const QPoint &At);
    void TreeMenu(const QPoint &At);
    QStackedLayout *FStack = nullptr;
};

// The panel in the main window's "dockPanelOutput", made on first use.
TpnOutput *OutputPanel(bool Create = true);
// Shows the panel's dock.
void ShowOutputPanel();
