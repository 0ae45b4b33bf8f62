#pragma once
// The outline of the active document ("Code Explorer"): a mirror tree of
// labelled nodes, exposed as a QAbstractItemModel, and the builders that fill
// it from the CSS, HTML, JavaScript and Markdown code models.
//
// A refresh updates the tree incrementally: nodes that exist again (same
// parent, same text) are reused, so a view keeps their expansion, focus and
// selection; only real changes emit model signals. A refresh of an unchanged
// text emits none.
//
// What a view shows of the state (expansion, focus, selection, scroll offset,
// hidden rows) goes through TOutlineView; the widget implements it, tests
// record it with a fake.
//
// Positions: TMdHeading::Start and the caret offset are 0-based character
// offsets into the code text (lines joined with CR LF, as CodeText gives).
#include "htmldocitems.h"
#include "jsmodel.h"
#include "langutil_css.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Outline languages (the code kinds of the caret, 12 for Markdown).
enum : int {
    OutlineNone = 0,
    OutlineHTML = 1,
    OutlineCSS = 3,
    OutlineJS = 4,
    OutlinePHP = 6,
    OutlineRuby = 8,
    OutlineMarkdown = 12,
};

// The key of a language inside the branch and scroll memories ("" for none).
QString OutlineLangKey(int Lang);

struct TTreeNodeInfo
{
    QString Text;
    int ImageIndex = -1;        // 0 category node, 2 and higher item nodes, -1 none
    int OverlayIndex = -1;      // always -1
    const void *CustomData = nullptr; // the item the node shows; nullptr for categories
};

struct TOutlineNode
{
    TTreeNodeInfo Data;
    TOutlineNode *Parent = nullptr;
    std::vector<std::unique_ptr<TOutlineNode>> Children;
    int Row = 0; // index within Parent

    int IndexInParent() const { return Parent ? Row : -1; }
    TOutlineNode *NextSibling() const;
};

// The mirror tree as a model: one column, Qt::DisplayRole the text,
// ImageRole the image index.
class TOutlineModel : public QAbstractItemModel
{
public:
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit TOutlineModel(QObject *Parent = nullptr);
    ~TOutlineModel() override;

    TOutlineNode *Root() const { return FRoot.get(); }
    TOutlineNode *NodeOf(const QModelIndex &Index) const;
    QModelIndex IndexOf(const TOutlineNode *Node) const;

    TOutlineNode *AppendChild(TOutlineNode *Parent, const TTreeNodeInfo &Data);
    TOutlineNode *InsertChild(TOutlineNode *Parent, int Row, const TTreeNodeInfo &Data);
    // Deletes the children First..Last (inclusive) with their subtrees.
    void DeleteChildren(TOutlineNode *Parent, int First, int Last);
    void DeleteNode(TOutlineNode *Node);
    // Moves Node within its parent to stand before the child now at Before;
    // Before equal to the child count moves it last, a larger one does nothing.
    void MoveNode(TOutlineNode *Node, int Before);
    void SetImageIndex(TOutlineNode *Node, int ImageIndex);
    // Filling an empty model: the nodes added until EndFill are announced
    // with one model reset instead of one row insertion each (begun with the
    // first node, so a fill that adds nothing emits nothing). Does nothing
    // when the model has rows. Any other change ends the fill first.
    void BeginFill();
    void EndFill();
    // Sorts every level with Less (stable; Less may be inconsistent).
    void SortAll(const std::function<int(const TOutlineNode *, const TOutlineNode *)> &Compare);
    void Clear();
    // Pre-order walk below Start (Start itself not visited).
    static void Walk(const TOutlineNode *Start, const std::function<void(TOutlineNode *)> &Visit);

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Index) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    // Item nodes (image 2 or more) can be dragged; their text travels as
    // plain text (the first node of Indexes).
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    static void Renumber(TOutlineNode *Parent, int From);
    std::unique_ptr<TOutlineNode> FRoot;
    bool FFillArmed = false; // BeginFill found the model empty
    bool FFilling = false;   // the reset has begun
};

// What the tree control does for the panel.
class TOutlineView
{
public:
    virtual ~TOutlineView() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Repaint() = 0;
    virtual TOutlineNode *FocusedNode() const = 0;
    // Focuses and selects Node; nullptr clears the focus.
    virtual void SetFocusedNode(TOutlineNode *Node) = 0;
    virtual void ClearSelection() = 0;
    virtual void ScrollIntoView(TOutlineNode *Node, bool Centre) = 0;
    virtual bool IsExpanded(TOutlineNode *Node) const = 0;
    virtual void SetExpanded(TOutlineNode *Node, bool Expanded) = 0;
    virtual void FullExpand() = 0;
    virtual int OffsetY() const = 0;
    virtual void SetOffsetY(int Offset) = 0;
    virtual TOutlineNode *TopNode() const = 0;
    virtual void SetTopNode(TOutlineNode *Node) = 0;
    virtual void SetNodeHidden(TOutlineNode *Node, bool Hidden) = 0;
    // The image list of a language (OutlineNone: no images).
    virtual void SetImageList(int Lang) = 0;
};

struct TMdHeading
{
    QString Text;
    int Start = 0; // 0-based offset of the heading's line
    int Level = 1; // 1..6
};
using TMdHeadings = QList<TMdHeading>;

// Headings of a Markdown text (ATX and one-line setext headings, outside
// fenced blocks and front matter).
void ParseMarkdownHeadings(const QString &Text, TMdHeadings &Headings);

// The active document as the outline reads it.
struct TOutlineSource
{
    QString Text;     // lines joined with CR LF
    int DocType = 0;  // file-type code of the document
    int Caret = 0;    // 0-based selection start
    QString FileName;
};

class TOutlineExplorer
{
public:
    explicit TOutlineExplorer(TOutlineView *View = nullptr);
    ~TOutlineExplorer();

    TOutlineModel &Model() { return FModel; }
    const TOutlineModel &Model() const { return FModel; }
    void SetView(TOutlineView *View) { FView = View; }

    // Hooks installed by the host; defaults: no document, nothing happens.
    std::function<bool(TOutlineSource &Source)> ActiveDocument;
    std::function<void(int Offset)> GoToTextPosition;     // 0-based
    std::function<void()> InvokeCssFeatures;              // inspector, CSS toolbar, CSS preview
    std::function<void()> ScrollMarkdownPreviewToCursor;
    std::function<void()> SetEditorFocus;
    std::function<void()> FilterTextChanged;              // the filter box must show FilterText

    void ExecuteExplorer(bool ClearCache);
    void SetCurrentLang(int AType, int ActiveDocType);
    void ResetExplorer();
    void BeforeClosing();

    TOutlineNode *AddTreeNode(TOutlineNode *Parent, const QString &Text, int ImageIndex);
    void StoreOldNodes(TOutlineNode *Root);

    void LoadCSSTree(const TOutlineSource &Doc);
    void LoadHTMLTree(const TOutlineSource &Doc);
    void LoadJSTree(const TOutlineSource &Doc);
    void LoadMarkdownTree(const TOutlineSource &Doc);

    // View state and navigation.
    QString BranchKey(const TOutlineNode *Node) const;
    void NodeExpansionChanged(TOutlineNode *Node, bool Collapsed);
    void RestoreBranches();
    void StoreScroll(int Lang);
    void RestoreScroll(int Lang);
    void SetFilter(const QString &Text);
    void ApplyFilter();
    static int CompareNodes(const TOutlineNode *A, const TOutlineNode *B);
    void NodeClicked(TOutlineNode *Node);

    // "Open": whether the node names something to open (an image, link,
    // sheet or script of a page, an import of a script), and opening it.
    // Only http and https addresses go to the browser; a resolved image file
    // goes to the viewer when its type is image/*; any other resolved file
    // opens as a document. Nothing found: the "File %s not found." message.
    bool CanOpenItem(const TOutlineNode *Node) const;
    void OpenItem(const TOutlineNode *Node, const QString &DocumentFileName);
    std::function<bool(const QString &Path)> FileExists;       // default: an existing file
    std::function<QStringList()> LibraryPaths;                 // default: none
    std::function<void(const QString &Url)> OpenInBrowser;     // default: nothing
    std::function<void(const QString &Path)> OpenWithViewer;   // default: nothing
    std::function<void(const QString &Path)> OpenDocument;     // default: nothing
    std::function<void(const QString &Message)> ShowInfo;      // default: nothing
    void PointerOverTree(); // deferred JavaScript build

    int CurrentLang = 0;
    int PreviousLang = 0;
    bool FlagLoadingTree = false;
    bool LockMain = false;
    bool FlagMustReload = false;
    bool FlagDoNow = false;
    QString FilterText;
    QHash<QString, bool> ClosedBranches;
    QHash<QString, int> ScrollPoses;

    // Commands and buttons as the last refresh left them.
    bool RefreshEnabled = false;
    bool CssCommandsVisible = false;
    bool JsOptionsVisible = false;
    bool LangButtonVisible[13] = {};
    int CheckedLangButton = 0;

    // The rules (without their declarations) and custom properties of the
    // last CSS build.
    TStyleSelectors CSSItems, CSSVars;
    THtmlItems HtmlItems;
    TPArrJsItems JSTreeItems;
    TMdHeadings MdItems;

    // True while a build has opened the view's update bracket.
    bool TreeUpdateStarted = false;

private:
    void BeginBuild();
    void OpenBracket();
    void RemoveOldNodes(bool ClearFocusInstead);
    void SortIfNeeded();
    void EndBuild();
    void RecordPlaced(TOutlineNode *Node);
    void PlaceJsItem(const TJsItem &Item, TOutlineNode *Parent, bool UseCategories, bool Members,
                     TOutlineNode *const Categories[5]);
    bool FilterNode(TOutlineNode *Node);

    TOutlineModel FModel;
    TOutlineView *FView = nullptr;

    // The style sheet the CSS items were parsed from, with the options
    // that shape them: a refresh of the same text reuses the items.
    struct TCssParsed
    {
        bool Valid = false;
        QString Text;
        int DocType = 0;
        bool Separate = false, References = false;
    } FCssParsed;

    // Working lists of a build.
    std::vector<TOutlineNode *> OldNodes; // nullptr once reused
    QHash<QPair<const TOutlineNode *, QString>, QList<int>> FOldIndex;
    QHash<QPair<const TOutlineNode *, QString>, int> FOldHead;
    std::vector<TOutlineNode *> PreviousAddedNodes;
    int FOldLeft = 0;
    int FOldCursor = 0;          // no old node below it is left
    bool FOldIndexBuilt = false; // FOldIndex is built on the first miss
    TOutlineNode *TakeOldNode(const TOutlineNode *Parent, const QString &Text);
};
