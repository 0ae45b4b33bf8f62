#pragma once
// The "Code Explorer" panel: a filter box, the top toolbar (Refresh, Options,
// Sort), the outline tree and the bottom toolbar of languages, over the
// outline logic of TOutlineExplorer. The tree shows the explorer's model
// directly; this widget only maps the explorer's view requests onto it.
#include "panexplorer.h"

#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;

class TOutlinePanel : public QWidget, public TOutlineView
{
    Q_OBJECT
public:
    explicit TOutlinePanel(QWidget *Parent = nullptr);
    ~TOutlinePanel() override;

    TOutlineExplorer &Explorer() { return FExplorer; }
    QTreeView *Tree() const { return FTree; }
    QLineEdit *FilterBox() const { return FFilter; }
    QAction *Command(const QString &Name) const;
    // Shows the buttons, commands and check marks as the last refresh left them.
    void SyncControls();
    // Refresh request of the action module (after SetCurrentLang).
    void Execute(bool ClearCache);
    // How many refresh requests the panel has run.
    int ExecuteCount() const { return FExecuteCount; }

    // The CSS rule commands of the popup menu; defaults: nothing happens.
    std::function<void()> InsertNewCssRule, DuplicateCssRuleAtCaret, DeleteCssRuleAtCaret;
    // Whether the action module's matching CSS commands are enabled
    // (default: enabled), and the active document's file name for "Open".
    std::function<bool(const QString &Command)> CssCommandEnabled;
    std::function<QString()> DocumentFileName;
    // Prepares the popup menu as it opens (visible for tests).
    void PreparePopup();
    // The active document's tab closed: the tree empties, the language stays.
    void ResetExplorer();

    // TOutlineView
    void BeginUpdate() override;
    void EndUpdate() override;
    void Repaint() override;
    TOutlineNode *FocusedNode() const override;
    void SetFocusedNode(TOutlineNode *Node) override;
    void ClearSelection() override;
    void ScrollIntoView(TOutlineNode *Node, bool Centre) override;
    bool IsExpanded(TOutlineNode *Node) const override;
    void SetExpanded(TOutlineNode *Node, bool Expanded) override;
    void FullExpand() override;
    int OffsetY() const override;
    void SetOffsetY(int Offset) override;
    TOutlineNode *TopNode() const override;
    void SetTopNode(TOutlineNode *Node) override;
    void SetNodeHidden(TOutlineNode *Node, bool Hidden) override;
    void SetImageList(int Lang) override;

    int ImageLang() const { return FImageLang; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QAction *AddCommand(const QString &Name, const QString &Caption, const QString &Hint, bool Checkable);
    void RunOption(bool *Setting, QAction *Action);

    TOutlineExplorer FExplorer;
    // The next press into the filter box selects its text (the first press
    // after the pointer came in).
    bool FFilterSelectsAll = true;
    QTreeView *FTree = nullptr;
    QLineEdit *FFilter = nullptr;
    QToolBar *FTop = nullptr, *FBottom = nullptr;
    QMenu *FOptions = nullptr, *FPopup = nullptr;
    QHash<QString, QAction *> FCommands;
    QAction *FLangButtons[13] = {};
    int FUpdateDepth = 0;
    bool FSilentExpansion = false; // FullExpand's own expansions are not reported
    int FImageLang = OutlineNone;
    int FExecuteCount = 0;
};

// An item image of the outline: a small drawn badge per language and index
// (none for OutlineNone).
QIcon OutlineImage(int Lang, int ImageIndex);
