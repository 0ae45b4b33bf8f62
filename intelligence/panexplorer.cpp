/*
 * Keeps the outline panel's tree: a Qt item model mirrors a node tree, and the explorer rebuilds
 * that tree from HTML, CSS, JavaScript or Markdown outlines of the active document.
 * ExecuteExplorer picks the language from the document type and runs that language's builder. Most
 * builders run BeginBuild, then AddTreeNode in document order, then RemoveOldNodes and EndBuild.
 * AddTreeNode reuses an old node with the same parent and text and moves it into place, so
 * unchanged parts keep their view state; leftover nodes are deleted. Expansion and scroll state
 * are stored per language under text keys and reapplied after a build.
 */
#include "panexplorer.h"

#include "constants.h"
#include "jsparser.h"

#include "paths.h"

#include <QCollator>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

// ---------------------------------------------------------------------------
// Mirror tree

TOutlineNode *TOutlineNode::NextSibling() const
{
    // Row is a cached position in the parent's Children; NextSibling relies on Renumber keeping it
    // current. The root and the last child have no next sibling.
    if (!Parent || Row + 1 >= int(Parent->Children.size()))
        return nullptr;
    return Parent->Children[Row + 1].get();
}

TOutlineModel::TOutlineModel(QObject *Parent) : QAbstractItemModel(Parent), FRoot(std::make_unique<TOutlineNode>()) {}

TOutlineModel::~TOutlineModel() = default;

TOutlineNode *TOutlineModel::NodeOf(const QModelIndex &Index) const
{
    // The invalid index stands for the hidden root, and IndexOf maps the root back to it, so
    // top-level rows have an invalid parent.
    return Index.isValid() ? static_cast<TOutlineNode *>(Index.internalPointer()) : FRoot.get();
}

QModelIndex TOutlineModel::IndexOf(const TOutlineNode *Node) const
{
    if (!Node || Node == FRoot.get() || !Node->Parent)
        return {};
    // The node pointer rides in internalPointer, and NodeOf casts it back.
    return createIndex(Node->Row, 0, const_cast<TOutlineNode *>(Node));
}

void TOutlineModel::Renumber(TOutlineNode *Parent, int From)
{
    // Only rows from From on shift after an insert or a removal; e.g. inserting at row 2 among 5
    // children renumbers rows 2 to 5.
    for (int i = std::max(0, From); i < int(Parent->Children.size()); ++i)
        Parent->Children[i]->Row = i;
}

TOutlineNode *TOutlineModel::AppendChild(TOutlineNode *Parent, const TTreeNodeInfo &Data)
{
    return InsertChild(Parent, int(Parent->Children.size()), Data);
}

TOutlineNode *TOutlineModel::InsertChild(TOutlineNode *Parent, int Row, const TTreeNodeInfo &Data)
{
    // An out-of-range Row is clamped, so -1 prepends and any row past the end appends.
    Row = std::clamp(Row, 0, int(Parent->Children.size()));
    // Fill mode: when BeginFill has armed it on an empty tree, the first insertion opens one model
    // reset. Later inserts send no per-row signals until EndFill closes that reset.
    if (FFillArmed && !FFilling) {
        beginResetModel();
        FFilling = true;
    }
    if (!FFilling)
        beginInsertRows(IndexOf(Parent), Row, Row);
    auto node = std::make_unique<TOutlineNode>();
    node->Data = Data;
    node->Parent = Parent;
    TOutlineNode *result = node.get();
    Parent->Children.insert(Parent->Children.begin() + Row, std::move(node));
    Renumber(Parent, Row);
    if (!FFilling)
        endInsertRows();
    return result;
}

void TOutlineModel::BeginFill()
{
    // A reset still open from an earlier fill is closed before the next fill is armed.
    EndFill();
    FFillArmed = FRoot->Children.empty();
}

void TOutlineModel::EndFill()
{
    FFillArmed = false;
    if (FFilling) {
        FFilling = false;
        endResetModel();
    }
}

void TOutlineModel::DeleteChildren(TOutlineNode *Parent, int First, int Last)
{
    // Removals, moves, image changes and sorting close an open fill reset first, so their own row
    // signals are never sent inside it.
    EndFill();
    First = std::max(First, 0);
    Last = std::min(Last, int(Parent->Children.size()) - 1);
    // Out-of-range bounds are clipped. Clear on an empty tree passes 0 and -1 and returns here
    // without a signal.
    if (First > Last)
        return;
    beginRemoveRows(IndexOf(Parent), First, Last);
    Parent->Children.erase(Parent->Children.begin() + First, Parent->Children.begin() + Last + 1);
    Renumber(Parent, First);
    endRemoveRows();
}

void TOutlineModel::DeleteNode(TOutlineNode *Node)
{
    if (Node && Node->Parent)
        DeleteChildren(Node->Parent, Node->Row, Node->Row);
}

void TOutlineModel::MoveNode(TOutlineNode *Node, int Before)
{
    EndFill();
    TOutlineNode *p = Node->Parent;
    if (!p)
        return;
    const int count = int(p->Children.size());
    const int from = Node->Row;
    // Before counts rows as they stand before the removal, as beginMoveRows expects. Before equal
    // to from or from + 1 leaves the order unchanged and is skipped, since beginMoveRows refuses
    // such a move.
    if (Before < 0 || Before > count || Before == from || Before == from + 1)
        return;
    const QModelIndex pi = IndexOf(p);
    beginMoveRows(pi, from, from, pi, Before);
    auto owned = std::move(p->Children[from]);
    p->Children.erase(p->Children.begin() + from);
    // Example: with 4 children, from 1 and Before 3, the old row 3 becomes row 2 after the erase.
    // The node is inserted at 2 and ends just before that row.
    const int to = Before > from ? Before - 1 : Before;
    p->Children.insert(p->Children.begin() + to, std::move(owned));
    // Every row between the old and the new place changes, so renumbering starts at the lower of
    // the two.
    Renumber(p, std::min(from, to));
    endMoveRows();
}

void TOutlineModel::SetImageIndex(TOutlineNode *Node, int ImageIndex)
{
    EndFill();
    // An unchanged image sends no dataChanged.
    if (Node->Data.ImageIndex == ImageIndex)
        return;
    Node->Data.ImageIndex = ImageIndex;
    const QModelIndex i = IndexOf(Node);
    emit dataChanged(i, i, {ImageRole, Qt::DecorationRole});
}

namespace {

using TCompare = std::function<int(const TOutlineNode *, const TOutlineNode *)>;

// A bounded merge sort: stable, and safe with a comparison that is not a
// strict order (categories and same-kind children compare equal).
void MergeSort(std::vector<std::unique_ptr<TOutlineNode>> &v, const TCompare &Compare)
{
    // Bottom-up: runs of width 1, 2, 4 and so on are merged in pairs until one run covers all n.
    const size_t n = v.size();
    if (n < 2)
        return;
    std::vector<std::unique_ptr<TOutlineNode>> tmp(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = Compare(v[j].get(), v[i].get()) < 0 ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid)
                tmp[k++] = std::move(v[i++]);
            while (j < hi)
                tmp[k++] = std::move(v[j++]);
        }
        // The swap makes the merged pass the input of the next one. The emptied pointers left in
        // tmp are all overwritten by that pass.
        v.swap(tmp);
    }
}

void SortLevel(TOutlineNode *Parent, const TCompare &Compare)
{
    MergeSort(Parent->Children, Compare);
    // Rows are rewritten at every level after sorting, so NextSibling and IndexOf stay right.
    for (int i = 0; i < int(Parent->Children.size()); ++i) {
        Parent->Children[i]->Row = i;
        SortLevel(Parent->Children[i].get(), Compare);
    }
}

} // namespace

void TOutlineModel::SortAll(const TCompare &Compare)
{
    EndFill();
    emit layoutAboutToBeChanged();
    // Persistent indexes are mapped to their nodes before the sort and re-created at the nodes'
    // new rows after it, so views keep selection and expansion across the reorder.
    const QModelIndexList before = persistentIndexList();
    QList<TOutlineNode *> nodes;
    nodes.reserve(before.size());
    for (const QModelIndex &i : before)
        nodes.append(NodeOf(i));
    SortLevel(FRoot.get(), Compare);
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after.append(createIndex(nodes[k]->Row, before[k].column(), nodes[k]));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TOutlineModel::Clear()
{
    // Removes every top-level row, and all descendants with them, under one removal signal.
    DeleteChildren(FRoot.get(), 0, int(FRoot->Children.size()) - 1);
}

void TOutlineModel::Walk(const TOutlineNode *Start, const std::function<void(TOutlineNode *)> &Visit)
{
    // Walks in pre-order, parents before children, and does not visit Start itself. AbsoluteIndex
    // and StoreOldNodes number nodes in this order.
    for (const auto &c : Start->Children) {
        Visit(c.get());
        Walk(c.get(), Visit);
    }
}

QModelIndex TOutlineModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    const TOutlineNode *p = NodeOf(Parent);
    // The model has a single column: any other column, or a row outside the parent's children,
    // gives an invalid index.
    if (Column != 0 || Row < 0 || Row >= int(p->Children.size()))
        return {};
    return createIndex(Row, 0, p->Children[Row].get());
}

QModelIndex TOutlineModel::parent(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return {};
    return IndexOf(NodeOf(Index)->Parent);
}

int TOutlineModel::rowCount(const QModelIndex &Parent) const
{
    // Only column 0 has children.
    if (Parent.column() > 0)
        return 0;
    return int(NodeOf(Parent)->Children.size());
}

int TOutlineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TOutlineModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const TOutlineNode *n = NodeOf(Index);
    if (Role == Qt::DisplayRole || Role == Qt::ToolTipRole)
        return n->Data.Text;
    if (Role == ImageRole)
        return n->Data.ImageIndex;
    return {};
}

Qt::ItemFlags TOutlineModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(Index);
    // Nodes with image 2 or above can be dragged; category nodes, which have image 0, cannot.
    if (Index.isValid() && NodeOf(Index)->Data.ImageIndex >= 2)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList TOutlineModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData *TOutlineModel::mimeData(const QModelIndexList &Indexes) const
{
    // Only the first valid index contributes its text; the result is null when no index is valid.
    for (const QModelIndex &i : Indexes)
        if (i.isValid()) {
            auto *data = new QMimeData;
            data->setText(NodeOf(i)->Data.Text);
            return data;
        }
    return nullptr;
}

Qt::DropActions TOutlineModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

// ---------------------------------------------------------------------------
// Markdown headings

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(QStringView s)
{
    int a = 0, b = int(s.size());
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    return s.mid(a, b - a).toString();
}

} // namespace

void ParseMarkdownHeadings(const QString &Text, TMdHeadings &Headings)
{
    Headings.clear();
    const int n = int(Text.size());
    // Line starts and ends (0-based, end exclusive).
    struct Line { int Start, End; };
    std::vector<Line> lines;
    // Splits at CR, LF or CR LF, each counting as one break. Since p may equal n, a text ending
    // with a break gets a final empty line, and an empty text gets one empty line.
    for (int p = 0; p <= n;) {
        int e = p;
        while (e < n && Text[e] != u'\r' && Text[e] != u'\n')
            ++e;
        lines.push_back({p, e});
        if (e >= n)
            break;
        int next = e;
        if (Text[next] == u'\r')
            ++next;
        if (next < n && Text[next] == u'\n')
            ++next;
        p = next;
    }
    auto lineText = [&](const Line &l) { return QStringView(Text).mid(l.Start, l.End - l.Start); };

    size_t first = 0;
    // A first line of "---" opens front matter, and headings start after the next "---" or "..."
    // line. Without such a closing line the text is scanned from its start.
    if (!lines.empty() && TrimBlanks(lineText(lines[0])) == QLatin1String("---")) {
        for (size_t i = 1; i < lines.size(); ++i) {
            const QString t = TrimBlanks(lineText(lines[i]));
            if (t == QLatin1String("---") || t == QLatin1String("...")) {
                first = i + 1;
                break;
            }
        }
    }

    bool inFence = false;
    QChar fenceChar;
    int pendingStart = -1, pendingEnd = -1;
    for (size_t li = first; li < lines.size(); ++li) {
        const QStringView s = lineText(lines[li]);
        const int len = int(s.size());
        int indent = 0;
        while (indent < len && IsBlank(s[indent]))
            ++indent;
        const bool blank = indent == len;
        bool fence = false, atx = false, setext = false;
        int level = 0;
        QChar fc;
        // Four or more leading blanks make a line plain text, and a line holding only blanks is
        // blank.
        if (!blank && indent <= 3) {
            const QChar c = s[indent];
            if (c == u'`' || c == u'~') {
                int k = indent;
                while (k < len && s[k] == c)
                    ++k;
                // A fence needs three or more of the same character, e.g. "```" or "~~~"; "``" is
                // plain text.
                if (k - indent >= 3) {
                    fence = true;
                    fc = c;
                }
            } else if (c == u'#') {
                int k = indent;
                while (k < len && s[k] == u'#')
                    ++k;
                const int hashes = k - indent;
                // One to six "#" followed by a blank or the line end; "#title" and "#######" are
                // not headings.
                if (hashes <= 6 && (k == len || IsBlank(s[k]))) {
                    atx = true;
                    level = hashes;
                }
            }
            // A line of only "=" or only "-", with trailing blanks allowed, is an underline: level
            // 1 for "=", level 2 for "-".
            if (c == u'=' || c == u'-') {
                int k = indent;
                while (k < len && s[k] == c)
                    ++k;
                while (k < len && IsBlank(s[k]))
                    ++k;
                if (k == len) {
                    setext = true;
                    if (!atx && !fence)
                        level = c == u'=' ? 1 : 2;
                }
            }
        }
        bool paragraph = false;
        // Inside a fence every line is skipped until a fence of the same character closes it, so a
        // "~~~" line does not end a "```" block.
        if (inFence) {
            if (fence && fc == fenceChar)
                inFence = false;
        } else if (blank) {
        } else if (fence) {
            inFence = true;
            fenceChar = fc;
        } else if (atx) {
            int k = indent + level;
            // Example: "## Title ##" leaves "Title ##", whose "#" run follows a blank and is cut,
            // giving "Title". "## C#" keeps "C#", since no blank precedes its "#". "## ##" leaves
            // a run that is the whole rest, so the text is cleared.
            QString rest = TrimBlanks(s.mid(k));
            // A closing run of "#": the whole rest, or after a blank.
            int e = int(rest.size());
            int h = e;
            while (h > 0 && rest[h - 1] == u'#')
                --h;
            if (h < e) {
                if (h == 0)
                    rest.clear();
                else if (IsBlank(rest[h - 1]))
                    rest = TrimBlanks(QStringView(rest).left(h));
            }
            // An empty heading is shown as its hashes, e.g. "###".
            if (rest.isEmpty())
                rest = QString(level, u'#');
            // Start is the 0-based offset of the heading's line.
            Headings.append({rest, lines[li].Start, level});
        } else if (!setext) {
            // Any other non-blank line is paragraph text and may become the title of a following
            // underline.
            paragraph = true;
        } else if (pendingStart >= 0) {
            // The heading text is the paragraph line just above, trimmed; only that one line
            // counts, because each paragraph line replaces the pending one. An underline after a
            // blank line adds nothing.
            const QString t = TrimBlanks(QStringView(Text).mid(pendingStart, pendingEnd - pendingStart));
            if (!t.isEmpty())
                Headings.append({t, pendingStart, level});
        }
        // The pending line is kept only while the current line is paragraph text; any other line
        // clears it.
        if (paragraph) {
            pendingStart = lines[li].Start;
            pendingEnd = lines[li].End;
        } else {
            pendingStart = pendingEnd = -1;
        }
    }
}

// ---------------------------------------------------------------------------
// The panel's logic

QString OutlineLangKey(int Lang)
{
    // These names prefix the keys of ScrollPoses and ClosedBranches; an unknown language gives an
    // empty name.
    switch (Lang) {
    case OutlineHTML: return QStringLiteral("HTML");
    case OutlineCSS: return QStringLiteral("CSS");
    case OutlineJS: return QStringLiteral("JS");
    case OutlinePHP: return QStringLiteral("PHP");
    case OutlineRuby: return QStringLiteral("Ruby");
    case OutlineMarkdown: return QStringLiteral("Markdown");
    default: return {};
    }
}

namespace {

bool InTypes(int T, std::initializer_list<int> Types)
{
    return std::find(Types.begin(), Types.end(), T) != Types.end();
}

bool IsPageType(int T)
{
    // The document types that get an HTML outline; the CSS and JS builders accept them too.
    return InTypes(T, {1, 9, 10, 22});
}

// Category titles in the order used to index them: CSS SType 0 to 2 plus custom properties, HTML
// item types 0 to 6, and the JS categories in the order PlaceJsItem fills them.
const char *const CssCategories[] = {"Elements", "Classes", "Identifiers", "Variables"};
const char *const HtmlCategories[] = {"Images", "Hyperlinks", "Style Sheets", "Scripts", "IDs", "Classes", "Form Elements"};
const char *const JsCategories[] = {"Imports", "Classes", "Functions", "Variables", "Constants"};

} // namespace

TOutlineExplorer::TOutlineExplorer(TOutlineView *View) : FView(View)
{
    ResetExplorer();
}

TOutlineExplorer::~TOutlineExplorer()
{
    BeforeClosing();
}

void TOutlineExplorer::ResetExplorer()
{
    FModel.Clear();
    CssCommandsVisible = false;
    JsOptionsVisible = false;
    RefreshEnabled = false;
}

void TOutlineExplorer::BeforeClosing()
{
    FreeJsItems(JSTreeItems);
}

void TOutlineExplorer::SetCurrentLang(int AType, int ActiveDocType)
{
    // With ExplorerSwitch on, the requested language is taken as it is, except that HTML asked for
    // on a document of type 4 becomes JS.
    if (ExplorerSwitch) {
        if (AType == OutlineHTML && ActiveDocType == 4)
            AType = OutlineJS;
        CurrentLang = AType;
        return;
    }
    // Otherwise the current language stays while the document type suits it, by the same type
    // lists ExecuteExplorer uses; only a mismatch switches to AType.
    bool fits = false;
    switch (CurrentLang) {
    case OutlineHTML: fits = InTypes(ActiveDocType, {1, 9, 10, 22}); break;
    case OutlineCSS: fits = InTypes(ActiveDocType, {1, 3, 9, 10, 19, 20, 22}); break;
    case OutlineJS: fits = InTypes(ActiveDocType, {1, 4, 9, 10, 22}); break;
    case OutlinePHP: fits = ActiveDocType == 9; break;
    case OutlineRuby: fits = ActiveDocType == 12; break;
    default: break;
    }
    if (!fits)
        CurrentLang = AType;
}

void TOutlineExplorer::ExecuteExplorer(bool ClearCache)
{
    TOutlineSource doc;
    // LockMain is set while NodeClicked moves focus to the editor, so a refresh caused by that
    // focus change returns here.
    if (LockMain || !ActiveDocument || !ActiveDocument(doc))
        return;
    StoreScroll(PreviousLang);
    // A current language outside this set becomes OutlineNone, and the first section below that
    // fits the document type then claims it.
    if (!InTypes(CurrentLang, {1, 3, 4, 6, 8, 12}))
        CurrentLang = OutlineNone;
    if (ClearCache)
        FCssParsed.Valid = false;
    // The tree is emptied on a forced refresh or a language change; otherwise the builders can
    // reuse the old nodes.
    if (ClearCache || CurrentLang != PreviousLang || CurrentLang == OutlineNone) {
        FModel.Clear();
        ResetExplorer();
    }
    // A filter typed for one language is dropped when the language changes, and FilterTextChanged
    // is told.
    if (CurrentLang != PreviousLang || CurrentLang == OutlineNone) {
        if (!FilterText.isEmpty()) {
            FilterText.clear();
            if (FilterTextChanged)
                FilterTextChanged();
        }
    }
    for (bool &b : LangButtonVisible)
        b = false;
    CheckedLangButton = 0;
    FlagLoadingTree = true;
    // FlagLoadingTree stays set while the builders run, so expansion changes they cause are not
    // recorded in ClosedBranches. The guard clears the flag on any exit.
    struct Guard {
        TOutlineExplorer *E;
        ~Guard() { E->FlagLoadingTree = false; }
    } guard{this};
    const int t = doc.DocType;
    // The sections run in the order HTML, CSS, JS, Markdown. Each shows its button when the type
    // fits, and while no language is set the first fitting section claims it. Example: type 1
    // shows the HTML, CSS and JS buttons and loads only the HTML tree. At most one builder runs,
    // because each compares against the single CurrentLang.
    if (IsPageType(t)) {
        LangButtonVisible[OutlineHTML] = true;
        if (CurrentLang == OutlineNone)
            CurrentLang = OutlineHTML;
        if (CurrentLang == OutlineHTML) {
            CheckedLangButton = OutlineHTML;
            LoadHTMLTree(doc);
        }
    }
    if (InTypes(t, {1, 3, 9, 10, 19, 20, 22})) {
        LangButtonVisible[OutlineCSS] = true;
        if (CurrentLang == OutlineNone)
            CurrentLang = OutlineCSS;
        if (CurrentLang == OutlineCSS) {
            CheckedLangButton = OutlineCSS;
            CssCommandsVisible = true;
            LoadCSSTree(doc);
        }
    }
    if (InTypes(t, {1, 4, 9, 10, 22})) {
        // Set for every document that can have a JS outline. LoadJSTree clears the flag only when
        // it actually parses, so a large text it defers stays marked for PointerOverTree.
        FlagMustReload = true;
        LangButtonVisible[OutlineJS] = true;
        if (CurrentLang == OutlineNone)
            CurrentLang = OutlineJS;
        if (CurrentLang == OutlineJS) {
            JsOptionsVisible = true;
            CheckedLangButton = OutlineJS;
            LoadJSTree(doc);
        }
    }
    if (t == 23) {
        LangButtonVisible[OutlineMarkdown] = true;
        if (CurrentLang == OutlineNone)
            CurrentLang = OutlineMarkdown;
        if (CurrentLang == OutlineMarkdown) {
            CheckedLangButton = OutlineMarkdown;
            LoadMarkdownTree(doc);
        }
    }
    FlagLoadingTree = false;
    // Branch and scroll state are restored after the flag is cleared; RestoreBranches raises the
    // flag itself around its own changes.
    RestoreBranches();
    RestoreScroll(CurrentLang);
    RefreshEnabled = CurrentLang != OutlineNone;
    PreviousLang = CurrentLang;
    // The PHP and Ruby buttons are hidden here.
    LangButtonVisible[OutlinePHP] = LangButtonVisible[OutlineRuby] = false;
    // A filter that is still active is applied to the rebuilt nodes.
    if (!FilterText.isEmpty())
        ApplyFilter();
}

// ---------------------------------------------------------------------------
// The build frame

void TOutlineExplorer::StoreOldNodes(TOutlineNode *Root)
{
    OldNodes.clear();
    FOldIndex.clear();
    FOldHead.clear();
    FOldIndexBuilt = false;
    FOldCursor = 0;
    // The old tree is flattened in pre-order. FOldLeft counts the entries not yet reused, and a
    // taken entry becomes null.
    TOutlineModel::Walk(Root, [this](TOutlineNode *n) { OldNodes.push_back(n); });
    FOldLeft = int(OldNodes.size());
}

TOutlineNode *TOutlineExplorer::TakeOldNode(const TOutlineNode *Parent, const QString &Text)
{
    // The first old node (in OldNodes order) with this parent and text.
    // Usually the nodes come back in their old order: the lowest old node
    // not reused yet is then the one, and no lookup is needed.
    while (FOldCursor < int(OldNodes.size()) && !OldNodes[FOldCursor])
        ++FOldCursor;
    if (FOldCursor < int(OldNodes.size())) {
        TOutlineNode *first = OldNodes[FOldCursor];
        if (first->Parent == Parent && first->Data.Text == Text) {
            OldNodes[FOldCursor++] = nullptr;
            --FOldLeft;
            return first;
        }
    }
    // When nothing is left to reuse, no lookup is made.
    if (FOldLeft <= 0)
        return nullptr;
    // The index is built once per build, on the first miss of the in-order path, from the cursor
    // on, so entries already taken are not listed. Each key's list rises in OldNodes order and
    // FOldHead walks it, so nodes sharing parent and text are handed out in their old order: of
    // two "div" under one parent, the earlier is taken first.
    if (!FOldIndexBuilt) {
        FOldIndexBuilt = true;
        for (int i = FOldCursor; i < int(OldNodes.size()); ++i)
            if (OldNodes[i])
                FOldIndex[{OldNodes[i]->Parent, OldNodes[i]->Data.Text}].append(i);
    }
    const auto key = qMakePair(Parent, Text);
    const auto it = FOldIndex.constFind(key);
    if (it == FOldIndex.constEnd())
        return nullptr;
    int &head = FOldHead[key];
    // Entries taken meanwhile by the in-order path are skipped.
    while (head < it->size()) {
        const int at = it->at(head++);
        if (TOutlineNode *hit = OldNodes[at]) {
            OldNodes[at] = nullptr;
            --FOldLeft;
            return hit;
        }
    }
    return nullptr;
}

void TOutlineExplorer::BeginBuild()
{
    TreeUpdateStarted = false;
    // PreviousAddedNodes restarts empty, so the first node placed under each parent has no
    // predecessor.
    PreviousAddedNodes.clear();
    StoreOldNodes(FModel.Root());
    // Into an empty tree every node is new: one reset announces them all.
    FModel.BeginFill();
}

void TOutlineExplorer::OpenBracket()
{
    // The view's BeginUpdate is called only on the first change of a build, and EndBuild closes
    // it. Reusing a node in place opens nothing.
    if (!TreeUpdateStarted) {
        if (FView)
            FView->BeginUpdate();
        TreeUpdateStarted = true;
    }
}

void TOutlineExplorer::RecordPlaced(TOutlineNode *Node)
{
    // PreviousAddedNodes works as a stack with one entry per open parent level: placing a node
    // replaces the entry for its parent and drops the deeper entries. Example: A at the top, then
    // A1 under A, then B at the top give [A], then [A, A1], then [B].
    for (int i = int(PreviousAddedNodes.size()) - 1; i >= 0; --i) {
        if (PreviousAddedNodes[i]->Parent == Node->Parent) {
            PreviousAddedNodes[i] = Node;
            PreviousAddedNodes.resize(i + 1);
            return;
        }
    }
    PreviousAddedNodes.push_back(Node);
}

TOutlineNode *TOutlineExplorer::AddTreeNode(TOutlineNode *Parent, const QString &Text, int ImageIndex)
{
    if (!Parent)
        Parent = FModel.Root();
    TOutlineNode *hit = TakeOldNode(Parent, Text);
    TOutlineNode *prev = nullptr;
    // prev is the last node placed under the same parent; the node for Text must end up right
    // after it.
    for (int i = int(PreviousAddedNodes.size()) - 1; i >= 0; --i)
        if (PreviousAddedNodes[i]->Parent == Parent) {
            prev = PreviousAddedNodes[i];
            break;
        }
    if (hit) {
        // A reused node already right after prev stays put, and without prev it stays where it
        // stands. Otherwise, with nothing after prev, it moves to the end. If exactly one node
        // lies between, that one moves to the end instead, to be reused later or deleted. Else the
        // node moves right after prev. Example: [P, X, H] with H reused becomes [P, H, X] by
        // moving X.
        if (prev && prev->NextSibling() != hit) {
            OpenBracket();
            TOutlineNode *after = prev->NextSibling();
            const int count = int(Parent->Children.size());
            if (!after)
                FModel.MoveNode(hit, count);
            else if (after->NextSibling() == hit)
                FModel.MoveNode(after, count);
            else
                FModel.MoveNode(hit, prev->Row + 1);
            if (FView)
                FView->Repaint();
        }
        // A reused node takes the new image while its row and view state stay.
        if (hit->Data.ImageIndex != ImageIndex) {
            FModel.SetImageIndex(hit, ImageIndex);
            if (FView)
                FView->Repaint();
        }
        RecordPlaced(hit);
        return hit;
    }
    OpenBracket();
    TTreeNodeInfo info;
    info.Text = Text;
    info.ImageIndex = ImageIndex;
    // A new node goes right after prev, or at the end when it is the first node placed under this
    // parent.
    TOutlineNode *n = prev ? FModel.InsertChild(Parent, prev->Row + 1, info) : FModel.AppendChild(Parent, info);
    RecordPlaced(n);
    return n;
}

void TOutlineExplorer::RemoveOldNodes(bool ClearFocusInstead)
{
    // An open fill reset is closed before any deletion.
    FModel.EndFill();
    if (FOldLeft > 0) {
        OpenBracket();
        if (FView) {
            // The JS builder clears focus and the others clear the selection, before nodes that
            // may hold it are deleted.
            if (ClearFocusInstead)
                FView->SetFocusedNode(nullptr);
            else
                FView->ClearSelection();
        }
        // Reverse pre-order deletes children before their parents, so no entry still to be visited
        // points into a subtree that has already been freed.
        for (int i = int(OldNodes.size()) - 1; i >= 0; --i)
            if (OldNodes[i])
                FModel.DeleteNode(OldNodes[i]);
    }
    OldNodes.clear();
    FOldIndex.clear();
    FOldHead.clear();
    FOldIndexBuilt = false;
    FOldCursor = 0;
    FOldLeft = 0;
}

void TOutlineExplorer::SortIfNeeded()
{
    // Sorting runs only when this build changed the tree, and only with ExplorerSort.
    if (TreeUpdateStarted && ExplorerSort)
        FModel.SortAll(&TOutlineExplorer::CompareNodes);
}

void TOutlineExplorer::EndBuild()
{
    // Each builder runs this from its Frame destructor, so the working lists are emptied on every
    // exit, including LoadJSTree's deferral. A BeginUpdate opened by OpenBracket is matched there
    // too.
    FModel.EndFill();
    PreviousAddedNodes.clear();
    OldNodes.clear();
    FOldIndex.clear();
    FOldHead.clear();
    FOldIndexBuilt = false;
    FOldCursor = 0;
    FOldLeft = 0;
    if (TreeUpdateStarted) {
        if (FView) {
            FView->Repaint();
            FView->EndUpdate();
        }
        TreeUpdateStarted = false;
    }
}

int TOutlineExplorer::CompareNodes(const TOutlineNode *A, const TOutlineNode *B)
{
    // The order is kept (0) when A's parent is not the root and has A's image, or when either node
    // has image 0 or 1. Otherwise the lower image comes first, and equal images compare their text
    // with a case-sensitive collator.
    if (A->Parent && A->Parent->Parent && A->Parent->Data.ImageIndex == A->Data.ImageIndex)
        return 0;
    if (A->Data.ImageIndex < 2 || B->Data.ImageIndex < 2)
        return 0;
    if (A->Data.ImageIndex != B->Data.ImageIndex)
        return A->Data.ImageIndex < B->Data.ImageIndex ? -1 : 1;
    // The collator is built once on first use and shared by every comparison.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator.compare(A->Data.Text, B->Data.Text);
}

// ---------------------------------------------------------------------------
// Builders

void TOutlineExplorer::LoadCSSTree(const TOutlineSource &Doc)
{
    struct Frame {
        TOutlineExplorer *E;
        // The frame runs EndBuild on every exit.
        ~Frame() { E->EndBuild(); }
    } frame{this};
    BeginBuild();
    const int caret = Doc.Caret;
    // Parsing is most of a refresh; unchanged text with the same options
    // gives the same items, so those of the last build are kept.
    const bool reuse = FCssParsed.Valid && FCssParsed.DocType == Doc.DocType &&
                       FCssParsed.Separate == CSSSelSeparate && FCssParsed.References == CSSExGetVarReferences &&
                       FCssParsed.Text == Doc.Text;
    // Any difference in text, document type or either option parses the text again.
    if (!reuse) {
        FCssParsed.Valid = false;
        CSSItems.clear();
        // The outline shows rules and custom properties only: the
        // declarations are not kept.
        if (IsPageType(Doc.DocType))
            GetDocumentStyleSelectors(Doc.Text, CSSSelSeparate, CSSItems, TCssBlockDetail::VariablesOnly);
        else if (InTypes(Doc.DocType, {3, 19, 20}))
            ParseStyleSelectors(Doc.Text, CSSSelSeparate, CSSItems, TCssBlockDetail::VariablesOnly);
        CSSVars.clear();
        CollectCustomProperties(CSSItems, CSSExGetVarReferences, CSSVars);
        // The models count from 1; the caret and the editor's positions from 0.
        for (TStyleSelector &s : CSSItems) {
            // Example: a rule whose model StyleStart is 1 starts at offset 0, which can be
            // compared with Doc.Caret.
            s.StyleStart -= 1;
            s.StyleEnd -= 1;
        }
        for (TStyleSelector &v : CSSVars) {
            v.StyleStart -= 1;
            v.StyleEnd -= 1;
            for (TStyleSelector &sub : v.SubStyles) {
                sub.StyleStart -= 1;
                sub.StyleEnd -= 1;
            }
        }
        // The cache key records the inputs that were just parsed.
        FCssParsed = {true, Doc.Text, Doc.DocType, CSSSelSeparate, CSSExGetVarReferences};
    }
    if (FView)
        FView->SetImageList(OutlineCSS);
    TOutlineNode *cats[4] = {};
    // With categorizing on, the four category nodes (image 0) come first; they are reused like any
    // other node.
    if (CSSSelCategorize)
        for (int i = 0; i < 4; ++i)
            cats[i] = AddTreeNode(nullptr, QString::fromLatin1(CssCategories[i]), 0);
    TOutlineNode *focused = nullptr;
    for (const TStyleSelector &s : CSSItems) {
        // SType is clamped to 0..2 to pick the category, and the image is SType + 2. Example:
        // SType 1 goes under "Classes" with image 3.
        TOutlineNode *parent = CSSSelCategorize ? cats[std::clamp(s.SType, 0, 2)] : nullptr;
        TOutlineNode *n = AddTreeNode(parent, s.Name, s.SType + 2);
        n->Data.CustomData = &s;
        // The rule whose range [StyleStart, StyleEnd) holds the caret gets focus. Later items win,
        // so a custom property holding the caret beats a rule.
        if (s.StyleStart <= caret && s.StyleEnd > caret)
            focused = n;
    }
    for (const TStyleSelector &v : CSSVars) {
        TOutlineNode *n = AddTreeNode(CSSSelCategorize ? cats[3] : nullptr, v.Name, v.SType + 2);
        n->Data.CustomData = &v;
        if (v.StyleStart <= caret && v.StyleEnd > caret)
            focused = n;
        // With reference collection on, each property lists its SubStyles as its children.
        if (CSSExGetVarReferences)
            for (const TStyleSelector &sub : v.SubStyles) {
                TOutlineNode *c = AddTreeNode(n, sub.Name, sub.SType + 2);
                c->Data.CustomData = &sub;
            }
    }
    RemoveOldNodes(false);
    SortIfNeeded();
    // With a focused item the view shows it; with none the whole tree is expanded.
    if (FView && !FModel.Root()->Children.empty()) {
        if (focused) {
            if (FView->FocusedNode() != focused)
                FView->SetFocusedNode(focused);
            FView->ScrollIntoView(focused, true);
        } else {
            FView->FullExpand();
        }
    }
}

void TOutlineExplorer::LoadHTMLTree(const TOutlineSource &Doc)
{
    struct Frame {
        TOutlineExplorer *E;
        ~Frame() { E->EndBuild(); }
    } frame{this};
    BeginBuild();
    HtmlItems.clear();
    if (IsPageType(Doc.DocType))
        ExtractHtmlItems(Doc.Text, false, HtmlItems);
    if (FView)
        FView->SetImageList(OutlineHTML);
    // This builder reuses nothing: the snapshot is dropped and the model cleared, so BeginFill
    // arms on the empty tree and the whole build goes out as one reset. The bracket is opened
    // unconditionally.
    OpenBracket();
    OldNodes.clear();
    FOldIndex.clear();
    FOldHead.clear();
    FOldIndexBuilt = false;
    FOldCursor = 0;
    FOldLeft = 0;
    FModel.Clear();
    FModel.BeginFill();
    TOutlineNode *cats[7];
    for (int i = 0; i < 7; ++i)
        cats[i] = AddTreeNode(nullptr, QString::fromLatin1(HtmlCategories[i]), 0);
    TOutlineNode *lastForm = nullptr;
    for (const THtmlItem &item : HtmlItems) {
        const int t = int(item.ItemType);
        // Types above 14 are skipped. Types 0 to 6 go under their category, and 7 to 14 under the
        // last form seen, or at the top before any form. Example: type 8 after a form becomes that
        // form's child with image 10.
        if (t > 14)
            continue;
        TOutlineNode *parent = t <= 6 ? cats[t] : lastForm;
        TOutlineNode *n = AddTreeNode(parent, item.Text, t + 2);
        n->Data.CustomData = &item;
        if (item.ItemType == THtmlItemType::hltForm)
            lastForm = n;
    }
    // The reset is closed before the view expands the nodes.
    FModel.EndFill();
    if (FView)
        FView->FullExpand();
    // The tree is sorted directly: TreeUpdateStarted is always set by this point, so SortIfNeeded
    // would do the same.
    if (ExplorerSort)
        FModel.SortAll(&TOutlineExplorer::CompareNodes);
}

void TOutlineExplorer::PlaceJsItem(const TJsItem &Item, TOutlineNode *Parent, bool UseCategories, bool Members,
                                   TOutlineNode *const Categories[5])
{
    using K = TJsItemType;
    const K k = Item.ItemType;
    // Parameters never appear, and local variables appear only with JSExGetVars.
    if (k == K::jitParameter || (k == K::jitLocalVariable && !JSExGetVars))
        return;
    const bool isVar = k == K::jitLocalVariable || k == K::jitGlobalVariable;
    // When categorizing applies, the targets are imports, classes, functions, non-const globals,
    // and locals together with const globals. Other kinds keep the parent they were given.
    if (UseCategories && JSExCategorize) {
        if (k == K::jitExternal)
            Parent = Categories[0];
        else if (k == K::jitClass)
            Parent = Categories[1];
        else if (k == K::jitFunction)
            Parent = Categories[2];
        else if (k == K::jitGlobalVariable && !Item.IsConst)
            Parent = Categories[3];
        else if (k == K::jitLocalVariable || (k == K::jitGlobalVariable && Item.IsConst))
            Parent = Categories[4];
    }
    // An item named "function" is shown by its Text instead.
    const QString label = Item.Name == QLatin1String("function") ? Item.Text : Item.Name;
    int image;
    // A variable placed with Members true gets image 5 and passes false to its children; with
    // Members false it gets image 6. Functions, classes and methods pass true, and other kinds
    // pass on what they were given.
    bool members = Members;
    if (k == K::jitFunction) {
        image = 3;
        members = true;
    } else if (k == K::jitClass) {
        image = 4;
        members = true;
    } else if (isVar && Members) {
        image = 5;
        members = false;
    } else if (k == K::jitMethod) {
        image = 3;
        members = true;
    } else if (k == K::jitProperty || isVar) {
        image = 6;
    } else {
        image = int(k) + 2;
    }
    // A childless copy is kept in JSTreeItems, so CustomData stays valid after the parsed list is
    // freed at the end of LoadJSTree.
    JSTreeItems.push_back(Item.CopyWithoutChilds());
    TOutlineNode *n = AddTreeNode(Parent, label, image);
    n->Data.CustomData = JSTreeItems.back().get();
    // The children of an item filed under Functions stay under it instead of going to categories.
    const bool childCats = !(JSExCategorize && Parent && Parent == Categories[2]);
    for (const auto &c : Item.Childs)
        PlaceJsItem(*c, n, childCats, members, Categories);
}

namespace {

// Absolute (pre-order) index of Node among all nodes; -1 when absent.
int AbsoluteIndex(TOutlineNode *Root, TOutlineNode *Node)
{
    if (!Node)
        return -1;
    // Counts in Walk's pre-order; the root itself is not numbered, so the first top-level node is
    // 0.
    int i = 0, found = -1;
    TOutlineModel::Walk(Root, [&](TOutlineNode *n) {
        if (n == Node)
            found = i;
        ++i;
    });
    return found;
}

TOutlineNode *NodeAtOrAfter(TOutlineNode *Root, int Index)
{
    int i = 0;
    TOutlineNode *hit = nullptr, *last = nullptr;
    TOutlineModel::Walk(Root, [&](TOutlineNode *n) {
        // Gives the first node at or past Index, else the last node, else null on an empty tree.
        // Example: Index 7 in a tree of 5 nodes gives node 4.
        if (!hit && i >= Index)
            hit = n;
        last = n;
        ++i;
    });
    return hit ? hit : last;
}

} // namespace

void TOutlineExplorer::LoadJSTree(const TOutlineSource &Doc)
{
    struct Frame {
        TOutlineExplorer *E;
        ~Frame() { E->EndBuild(); }
    } frame{this};
    BeginBuild();
    // Texts over 7000 characters are parsed only when FlagDoNow is set, which PointerOverTree
    // does; FlagMustReload stays set meanwhile.
    if (Doc.Text.size() > 7000 && !FlagDoNow) {
        // Deferred: leave the tree as it stands, and no stale working lists.
        OldNodes.clear();
        FOldIndex.clear();
        FOldHead.clear();
        FOldIndexBuilt = false;
        FOldCursor = 0;
        FOldLeft = 0;
        PreviousAddedNodes.clear();
        return;
    }
    FlagDoNow = false;
    FlagMustReload = false;
    FreeJsItems(JSTreeItems);
    TOutlineNode *root = FModel.Root();
    // Focus and the top row are kept as pre-order positions, since the nodes themselves may move
    // or be deleted; NodeAtOrAfter maps them back afterwards.
    TOutlineNode *oldFocus = FView ? FView->FocusedNode() : nullptr;
    const int focusIndex = AbsoluteIndex(root, oldFocus);
    // A top index of -1, when there is no top node, counts as 0.
    const int topIndex = oldFocus && FView ? std::max(0, AbsoluteIndex(root, FView->TopNode())) : 0;
    if (FView)
        FView->SetImageList(OutlineJS);
    TOutlineNode *cats[5] = {};
    if (JSExCategorize)
        for (int i = 0; i < 5; ++i)
            cats[i] = AddTreeNode(nullptr, QString::fromLatin1(JsCategories[i]), 0);
    TPArrJsItems items;
    if (IsPageType(Doc.DocType) || Doc.DocType == 4) {
        int caretLevel = 1;
        ParseJavaScriptItems(Doc.Text, Doc.DocType != 4, caretLevel, false, Doc.FileName, false, items);
    }
    for (const auto &item : items)
        PlaceJsItem(*item, nullptr, true, true, cats);
    // The parsed tree is freed here; the nodes refer to the copies in JSTreeItems.
    FreeJsItems(items);
    RemoveOldNodes(true);
    SortIfNeeded();
    if (!FView)
        return;
    if (focusIndex >= 0) {
        if (TOutlineNode *f = NodeAtOrAfter(root, focusIndex); f && FView->FocusedNode() != f)
            FView->SetFocusedNode(f);
    }
    // Every node with children is expanded except an import. Category nodes have no CustomData, so
    // they are expanded too.
    TOutlineModel::Walk(root, [this](TOutlineNode *n) {
        if (n->Children.empty())
            return;
        const auto *item = static_cast<const TJsItem *>(n->Data.CustomData);
        const bool want = !(item && item->ItemType == TJsItemType::jitExternal);
        if (want && !FView->IsExpanded(n))
            FView->SetExpanded(n, true);
    });
    // The top row and focus scrolling are restored only when the build changed the tree.
    if (TreeUpdateStarted) {
        if (TOutlineNode *top = NodeAtOrAfter(root, topIndex))
            FView->SetTopNode(top);
        if (TOutlineNode *f = FView->FocusedNode())
            FView->ScrollIntoView(f, false);
    }
}

void TOutlineExplorer::LoadMarkdownTree(const TOutlineSource &Doc)
{
    struct Frame {
        TOutlineExplorer *E;
        ~Frame() { E->EndBuild(); }
    } frame{this};
    BeginBuild();
    const int caret = Doc.Caret;
    ParseMarkdownHeadings(Doc.Text, MdItems);
    if (FView)
        FView->SetImageList(OutlineNone);
    // levelSlots[l] holds the latest heading of level l that is still open; slot 0 stays empty.
    TOutlineNode *levelSlots[7] = {};
    TOutlineNode *focused = nullptr;
    for (int i = 0; i < MdItems.size(); ++i) {
        const TMdHeading &h = MdItems[i];
        TOutlineNode *parent = nullptr;
        // The parent is the nearest open shallower heading, so skipped levels attach directly.
        // Example: "# A", "### B", "## C" put both B and C under A, and C clears slot 3.
        for (int l = h.Level - 1; l >= 1; --l)
            if (levelSlots[l]) {
                parent = levelSlots[l];
                break;
            }
        TOutlineNode *n = AddTreeNode(parent, h.Text, 2);
        n->Data.CustomData = &h;
        levelSlots[h.Level] = n;
        for (int l = h.Level + 1; l <= 6; ++l)
            levelSlots[l] = nullptr;
        // The caret and Start are both 0-based offsets; a heading owns the text from its own start
        // up to the next heading's start.
        if (caret >= h.Start && (i == MdItems.size() - 1 || caret < MdItems[i + 1].Start))
            focused = n;
    }
    RemoveOldNodes(false);
    if (FView && !FModel.Root()->Children.empty()) {
        if (focused && FView->FocusedNode() != focused)
            FView->SetFocusedNode(focused);
        FView->FullExpand();
        if (focused)
            FView->ScrollIntoView(focused, true);
    }
}

// ---------------------------------------------------------------------------
// View state

QString TOutlineExplorer::BranchKey(const TOutlineNode *Node) const
{
    QStringList pieces;
    for (const TOutlineNode *n = Node; n && n->Parent; n = n->Parent) {
        int same = 0;
        // The count of earlier siblings with the same text tells duplicates apart. Example, with |
        // for character 1: the second ".a" under the first "Classes" in CSS gives
        // "CSS|Classes|0|.a|1|".
        for (int i = 0; i < n->Row; ++i)
            if (n->Parent->Children[i]->Data.Text == n->Data.Text)
                ++same;
        pieces.prepend(n->Data.Text + QChar(1) + QString::number(same) + QChar(1));
    }
    return OutlineLangKey(CurrentLang) + QChar(1) + pieces.join(QString());
}

void TOutlineExplorer::NodeExpansionChanged(TOutlineNode *Node, bool Collapsed)
{
    // Changes made while a tree loads, or while RestoreBranches applies saved state, are not
    // stored.
    if (!FlagLoadingTree)
        ClosedBranches.insert(BranchKey(Node), Collapsed);
}

void TOutlineExplorer::RestoreBranches()
{
    if (!FView)
        return;
    const QString lang = OutlineLangKey(CurrentLang);
    bool opened = false;
    for (auto it = ClosedBranches.cbegin(); it != ClosedBranches.cend(); ++it) {
        // Splitting gives the language, then pairs of text and count. The empty piece after the
        // final separator is ignored by the test p + 1 < size.
        const QStringList parts = it.key().split(QChar(1));
        if (parts.isEmpty() || parts[0] != lang)
            continue;
        TOutlineNode *level = FModel.Root();
        TOutlineNode *found = nullptr;
        bool ok = true;
        for (int p = 1; p + 1 < parts.size(); p += 2) {
            const QString &text = parts[p];
            // Looks for the (count + 1)-th child with that text; a path that no longer exists is
            // skipped.
            int want = parts[p + 1].toInt() + 1;
            found = nullptr;
            for (const auto &c : level->Children)
                if (c->Data.Text == text && --want == 0) {
                    found = c.get();
                    break;
                }
            if (!found) {
                ok = false;
                break;
            }
            level = found;
        }
        if (!ok || !found)
            continue;
        // The stored value is Collapsed, so a branch is expanded when it was not collapsed.
        const bool expand = !it.value();
        if (FView->IsExpanded(found) != expand) {
            if (!opened) {
                FView->BeginUpdate();
                opened = true;
            }
            const bool loading = FlagLoadingTree;
            // The flag is raised around SetExpanded so that this change is not recorded back.
            FlagLoadingTree = true;
            FView->SetExpanded(found, expand);
            FlagLoadingTree = loading;
        }
    }
    if (opened)
        FView->EndUpdate();
}

void TOutlineExplorer::StoreScroll(int Lang)
{
    if (FView)
        ScrollPoses.insert(OutlineLangKey(Lang), FView->OffsetY());
}

void TOutlineExplorer::RestoreScroll(int Lang)
{
    const auto it = ScrollPoses.constFind(OutlineLangKey(Lang));
    // An offset of 0 is not restored.
    if (FView && it != ScrollPoses.cend() && it.value() != 0 && FView->OffsetY() != it.value())
        FView->SetOffsetY(it.value());
}

void TOutlineExplorer::SetFilter(const QString &Text)
{
    // The filter is lowercased once and node texts at each comparison, so matching ignores case.
    FilterText = Text.toLower();
    ApplyFilter();
}

bool TOutlineExplorer::FilterNode(TOutlineNode *Node)
{
    bool childVisible = false;
    for (const auto &c : Node->Children)
        childVisible = FilterNode(c.get()) || childVisible;
    const bool match = FilterText.isEmpty() || Node->Data.Text.toLower().contains(FilterText);
    // A node stays visible when it matches or any descendant does, so a match keeps its path to
    // the top visible. An empty filter shows every node.
    const bool visible = match || childVisible;
    FView->SetNodeHidden(Node, !visible);
    return visible;
}

void TOutlineExplorer::ApplyFilter()
{
    if (!FView)
        return;
    FView->BeginUpdate();
    for (const auto &c : FModel.Root()->Children)
        FilterNode(c.get());
    FView->EndUpdate();
}

void TOutlineExplorer::NodeClicked(TOutlineNode *Node)
{
    if (!Node || !Node->Data.CustomData)
        return;
    int offset = -1;
    bool css = false, md = false;
    // Offsets are 0-based for the editor. HTML and JS items start at 1 and are shifted here, CSS
    // items were shifted in LoadCSSTree, and Markdown starts are already 0-based. Nodes with image
    // below 2 do nothing.
    switch (CurrentLang) {
    case OutlineHTML:
        if (Node->Data.ImageIndex >= 2)
            offset = static_cast<const THtmlItem *>(Node->Data.CustomData)->Start - 1;
        break;
    case OutlineCSS:
        if (Node->Data.ImageIndex >= 2) {
            offset = static_cast<const TStyleSelector *>(Node->Data.CustomData)->StyleStart;
            css = true;
        }
        break;
    case OutlineJS:
        if (Node->Data.ImageIndex >= 2)
            offset = static_cast<const TJsItem *>(Node->Data.CustomData)->Start - 1;
        break;
    case OutlineMarkdown:
        offset = static_cast<const TMdHeading *>(Node->Data.CustomData)->Start;
        md = true;
        break;
    default: return;
    }
    if (offset < 0)
        return;
    if (GoToTextPosition)
        GoToTextPosition(offset);
    if (css && InvokeCssFeatures)
        InvokeCssFeatures();
    if (md && ScrollMarkdownPreviewToCursor)
        ScrollMarkdownPreviewToCursor();
    // LockMain makes ExecuteExplorer skip the refresh that the focus change may cause.
    LockMain = true;
    if (SetEditorFocus)
        SetEditorFocus();
    LockMain = false;
}

void TOutlineExplorer::PointerOverTree()
{
    // Only a JS tree whose load was deferred reloads on hover; FlagDoNow makes LoadJSTree parse
    // whatever the text's size.
    if (CurrentLang != OutlineJS || !FlagMustReload)
        return;
    TOutlineSource doc;
    if (!ActiveDocument || !ActiveDocument(doc))
        return;
    FlagDoNow = true;
    StoreScroll(OutlineJS);
    // FlagLoadingTree is raised for the load and restored after it, so expansion changes during
    // the load are not recorded.
    const bool loading = FlagLoadingTree;
    FlagLoadingTree = true;
    LoadJSTree(doc);
    FlagLoadingTree = loading;
    RestoreBranches();
    RestoreScroll(OutlineJS);
}

// ---------------------------------------------------------------------------
// Open

bool TOutlineExplorer::CanOpenItem(const TOutlineNode *Node) const
{
    if (!Node || Node->Data.ImageIndex < 2 || !Node->Data.CustomData)
        return false;
    // HTML items of types 0 to 3 and JS imports can be opened; category nodes cannot.
    if (CurrentLang == OutlineHTML)
        return int(static_cast<const THtmlItem *>(Node->Data.CustomData)->ItemType) <= 3;
    if (CurrentLang == OutlineJS)
        return static_cast<const TJsItem *>(Node->Data.CustomData)->ItemType == TJsItemType::jitExternal;
    return false;
}

void TOutlineExplorer::OpenItem(const TOutlineNode *Node, const QString &DocumentFileName)
{
    if (!CanOpenItem(Node))
        return;
    QString link;
    bool image = false;
    if (CurrentLang == OutlineHTML) {
        const auto *item = static_cast<const THtmlItem *>(Node->Data.CustomData);
        link = item->Text;
        image = item->ItemType == THtmlItemType::hltImage;
    } else {
        link = static_cast<const TJsItem *>(Node->Data.CustomData)->Name;
    }
    // Any link holding "://" ends here whether or not it is opened; every other link is taken as a
    // file path.
    const bool address = link.contains(QLatin1String("://"));
    if (address) {
        const QUrl url(link);
        const QString scheme = url.scheme().toLower();
        // Only web addresses leave the program; other schemes run nothing.
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && OpenInBrowser)
            OpenInBrowser(link);
        return;
    }
    // Percent escapes are decoded, e.g. "my%20page.html" becomes "my page.html".
    link = QUrl::fromPercentEncoding(link.toUtf8());
    auto exists = [this](const QString &P) {
        if (P.isEmpty())
            return false;
        // FileExists, when it is set, replaces the check on disk.
        return FileExists ? FileExists(P) : QFileInfo(P).isFile();
    };
    // The path is resolved against the document first, then against each library folder in turn;
    // each folder gets a trailing "/" before resolving.
    QString found = ResolveRelativePath(DocumentFileName, link);
    if (!exists(found)) {
        found.clear();
        const QStringList libs = LibraryPaths ? LibraryPaths() : QStringList();
        for (QString folder : libs) {
            if (!folder.endsWith(u'/'))
                folder += u'/';
            const QString c = ResolveRelativePath(folder, link);
            if (exists(c)) {
                found = c;
                break;
            }
        }
    }
    if (found.isEmpty()) {
        // A missing image is passed over silently; any other missing file is reported.
        if (!image && ShowInfo)
            ShowInfo(QStringLiteral("File %1 not found.").arg(link));
        return;
    }
    // An image link opens in the viewer only when the file found has an image MIME type; otherwise
    // it opens as a document.
    if (image && QMimeDatabase().mimeTypeForFile(found).name().startsWith(QLatin1String("image/"))) {
        if (OpenWithViewer)
            OpenWithViewer(found);
        return;
    }
    if (OpenDocument)
        OpenDocument(found);
}
