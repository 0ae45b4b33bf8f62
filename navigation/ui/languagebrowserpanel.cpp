/*
 * Implements the language browser dock panel, which lists markup tags, script objects or library
 * entries for the view picked in a combo box. The upper tree holds the view's top-level entries,
 * and a flat filtered copy of its leaves replaces it while the filter box has text. Picking an
 * upper entry fills the lower tree with its members, such as attributes, methods or library items.
 * Double-click, Enter, the popup's Insert and a drop into the editor all send the chosen entry to
 * the active editor. A single panel is tracked in a file-level pointer, and hooks installed by
 * BindLanguageBrowser reach it only while it exists.
 */
#include "languagebrowserpanel.h"

#include "appfolders.h"
#include "codelibraries.h"
#include "codetext.h"
#include "constants.h"
#include "dataactions.h"
#include "datafile.h"
#include "easyedit.h"
#include "editorevents.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "mainform.h"
#include "programfolder.h"
#include "proclib.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The one live panel, set by the constructor and cleared by the destructor. While it is set,
// CreateObjectsPanel builds no second panel, and the hooks do nothing when it is null.
TpnObjects *PanelInstance = nullptr;
// A guarded pointer, so it turns null once the main window is destroyed; it is used only to give
// focus back to the editor after an insert.
QPointer<TQuarnfold> PanelWindow;

// The images of both trees, drawn: 0 group, 1 class or plain member,
// 2 method, 3 event, 4 property or tag with end tag, 5 empty tag.
QIcon BrowserIcon(int Image)
{
    // Built on the first call and reused afterwards. It holds six icons in the order of the image
    // numbers above.
    static QList<QIcon> icons;
    if (icons.isEmpty()) {
        const struct
        {
            QColor Color;
            char Letter;
        } looks[] = {{QColor(0xC8, 0x9B, 0x2C), 'G'}, {QColor(0x3A, 0x7B, 0xD5), 'C'}, {QColor(0x8E, 0x44, 0xAD), 'M'},
                     {QColor(0xD3, 0x54, 0x00), 'E'}, {QColor(0x27, 0xAE, 0x60), 'P'}, {QColor(0x7F, 0x8C, 0x8D), 'T'}};
        for (const auto &l : looks) {
            QIcon icon;
            // Each icon gets 16, 24 and 32 pixel versions drawn in one 16-unit space scaled by
            // side/16. For side 24, k is 1.5, so the 13-unit square spans 19.5 pixels.
            for (const int side : {16, 24, 32}) {
                const qreal k = side / 16.0;
                QPixmap pm(side, side);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(k, k);
                p.setBrush(l.Color);
                p.setPen(l.Color.darker(130));
                p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
                p.setPen(Qt::white);
                QFont f = p.font();
                f.setPixelSize(10);
                f.setBold(true);
                p.setFont(f);
                p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(l.Letter)));
                // Painting must end before the pixmap is copied into the icon.
                p.end();
                icon.addPixmap(pm);
            }
            icons << icon;
        }
    }
    // An image number outside 0..5 falls back to the class/member icon.
    return icons.value(Image, icons.value(1));
}

// Item data roles: the node's image number, its section key (used for script members) and its
// hover hint.
constexpr int ImageRole = Qt::UserRole;
constexpr int SectionRole = Qt::UserRole + 1;
constexpr int HintRole = Qt::UserRole + 2;

// Copies a node tree into widget items breadth-first with a growing work list instead of
// recursion. Top-level nodes are added first, and each node's children are appended under its item
// in order. The node pointers stay valid because Nodes is not changed during the call.
void AddNodes(QTreeWidget *Tree, QTreeWidgetItem *Parent, const TBrowserNodes &Nodes)
{
    struct Work
    {
        const TBrowserNode *Node;
        QTreeWidgetItem *Parent;
    };
    QList<Work> todo;
    for (const TBrowserNode &n : Nodes)
        todo << Work{&n, Parent};
    for (int i = 0; i < todo.size(); ++i) {
        const Work w = todo[i];
        auto *item = new QTreeWidgetItem(QStringList(w.Node->Text));
        item->setIcon(0, BrowserIcon(w.Node->Image));
        item->setData(0, ImageRole, w.Node->Image);
        item->setData(0, SectionRole, w.Node->Section);
        if (!w.Node->Hint.isEmpty())
            item->setData(0, HintRole, w.Node->Hint);
        // A null parent means the item goes at the top level of the tree.
        w.Parent ? w.Parent->addChild(item) : Tree->addTopLevelItem(item);
        for (const TBrowserNode &c : w.Node->Children)
            todo << Work{&c, item};
    }
}

// Shared setup for all three trees: read-only, drag-only (so drops into the editor can insert), no
// header, and an icon size chosen from the tree's DPI.
void SetupTree(QTreeWidget *T, const char *Name)
{
    T->setObjectName(QString::fromLatin1(Name));
    T->setHeaderHidden(true);
    T->setColumnCount(1);
    T->setEditTriggers(QAbstractItemView::NoEditTriggers);
    T->setDragEnabled(true);
    T->setDragDropMode(QAbstractItemView::DragOnly);
    const int side = BrowserImageSize(T->logicalDpiY());
    T->setIconSize(QSize(side, side));
}

} // namespace

// Picks the icon side from the DPI: 96 gives 16, 144 gives 24, and 192 gives 32; the bounds are
// 120 and 168.
int BrowserImageSize(int Dpi)
{
    return Dpi < 120 ? 16 : Dpi < 168 ? 24 : 32;
}

// Drags from the browser trees carry this format, which PanelDragDropHook uses to recognise them.
const QString TBrowserTree::MimeType = QStringLiteral("application/x-vellumo-language-browser-item");

// Only the first dragged item's text is carried, as UTF-8. An empty selection still carries the
// format, with empty data.
QMimeData *TBrowserTree::mimeData(const QList<QTreeWidgetItem *> &Items) const
{
    auto *m = new QMimeData;
    m->setData(MimeType, Items.isEmpty() ? QByteArray() : Items.first()->text(0).toUtf8());
    return m;
}

// Restricts drags to the browser's own format.
QStringList TBrowserTree::mimeTypes() const { return {MimeType}; }

// ---------------------------------------------------------------------------

TpnObjects::TpnObjects(QWidget *Parent) : QWidget(Parent)
{
    // Builds a toolbar with the view combo over a vertical splitter. The upper part holds the
    // filter box plus the main and filtered trees (one of them hidden), and the lower part holds a
    // title line over the member tree.
    setObjectName(QStringLiteral("pnObjects"));
    setWindowTitle(QStringLiteral("Language Browser"));
    // Registers this panel so the hooks and CreateObjectsPanel can find it.
    PanelInstance = this;
    auto *bar = new QToolBar(this);
    cbxSelect = new QComboBox(bar);
    cbxSelect->setObjectName(QStringLiteral("cbxSelect"));
    cbxSelect->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(cbxSelect);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    TreeMain = new TBrowserTree(this);
    SetupTree(TreeMain, "TreeMain");
    TreeMain->setRootIsDecorated(false);
    FilteredTreeMain = new TBrowserTree(this);
    SetupTree(FilteredTreeMain, "FilteredTreeMain");
    FilteredTreeMain->setRootIsDecorated(false);
    // Stays hidden until edFilterChange has a non-empty filter.
    FilteredTreeMain->hide();
    Tree = new TBrowserTree(this);
    SetupTree(Tree, "Tree");
    TitlePanel = new QLabel(this);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    TitlePanel->setFixedHeight(20);
    TitlePanel->setAutoFillBackground(true);
    TitlePanel->setBackgroundRole(QPalette::AlternateBase);
    auto *upper = new QWidget(this);
    auto *ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->setSpacing(0);
    ul->addWidget(edFilter);
    ul->addWidget(TreeMain, 1);
    ul->addWidget(FilteredTreeMain, 1);
    auto *lower = new QWidget(this);
    auto *ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    ll->addWidget(TitlePanel);
    ll->addWidget(Tree, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(lower);
    split->setSizes({49, 51});
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(split, 1);

    // One menu serves all three trees. The Insert action's data records which tree opened it, so
    // the triggered handler can run that tree's double-click behaviour.
    PopupMenu = new QMenu(this);
    QAction *insert = PopupMenu->addAction(QStringLiteral("Insert"));
    QAction *help = PopupMenu->addAction(QStringLiteral("Help"));
    QPointer<QTreeWidget> popupTree;
    for (TBrowserTree *t : {TreeMain, FilteredTreeMain, Tree}) {
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(t, &QWidget::customContextMenuRequested, this, [this, t, insert](const QPoint &P) {
            // The menu appears only in markup views.
            if (ViewKind() != TBrowserView::Markup)
                return;
            // A right-click on an item makes it current so Insert acts on it; a click on empty
            // space keeps the previous current item.
            if (QTreeWidgetItem *n = t->itemAt(P))
                t->setCurrentItem(n);
            insert->setData(QVariant::fromValue(static_cast<QObject *>(t)));
            PopupMenu->popup(t->viewport()->mapToGlobal(P));
        });
        // Lets eventFilter turn Enter and Return into the double-click action.
        t->installEventFilter(this);
    }
    connect(insert, &QAction::triggered, this, [this, insert] {
        // Any object other than the member tree or the filtered tree, including missing data,
        // falls back to the main tree's action.
        QObject *t = insert->data().value<QObject *>();
        if (t == Tree)
            TreeDblClick();
        else if (t == FilteredTreeMain)
            FilteredTreeMainDblClick();
        else
            TreeMainDblClick();
    });
    connect(help, &QAction::triggered, this, [this] {
        // Help always uses the main tree's current item, whichever tree opened the menu.
        if (QTreeWidgetItem *n = TreeMain->currentItem())
            OpenHtmlElementReference(n->text(0));
    });
    connect(TreeMain, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *N) { MainNodeSelected(N); });
    // Mirrors a filtered pick onto the first leaf in the main tree with the same text. Its
    // currentItemChanged then loads the members.
    connect(FilteredTreeMain, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *N) {
        if (!N)
            return;
        for (QTreeWidgetItemIterator it(TreeMain); *it; ++it)
            if ((*it)->text(0) == N->text(0) && (*it)->childCount() == 0) {
                TreeMain->setCurrentItem(*it);
                break;
            }
    });
    connect(TreeMain, &QTreeWidget::itemDoubleClicked, this, &TpnObjects::TreeMainDblClick);
    connect(FilteredTreeMain, &QTreeWidget::itemDoubleClicked, this, &TpnObjects::FilteredTreeMainDblClick);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TpnObjects::TreeDblClick);
    connect(edFilter, &QLineEdit::textChanged, this, &TpnObjects::edFilterChange);
    // Gives the filter box its click-to-select-all behaviour.
    edFilter->installEventFilter(this);
    // Tool tip events on the member tree's viewport are turned into the positioned hint label.
    Tree->viewport()->installEventFilter(this);
    // A tool-tip-flagged label that ShowMemberHint places by hand over a member's text.
    HintLabel = new QLabel(this, Qt::ToolTip);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    HintLabel->setTextFormat(Qt::PlainText);
    HintLabel->setForegroundRole(QPalette::ToolTipText);
    HintLabel->setBackgroundRole(QPalette::ToolTipBase);
    HintLabel->setAutoFillBackground(true);
    HintLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    HintLabel->setMargin(1);
    HintLabel->hide();
    Tree->setMouseTracking(true);
    // With mouse tracking on, moving onto another item or scrolling hides a stale hint.
    connect(Tree, &QTreeWidget::itemEntered, HintLabel, &QWidget::hide);
    connect(Tree->verticalScrollBar(), &QScrollBar::valueChanged, HintLabel, &QWidget::hide);

    // The initial view is the active document's doctype, else "HTML 5", else the first entry.
    cbxSelect->addItems(BrowserViewNames(ProgramDataFolder(), CodeLibraries));
    QString doctype = GetActiveDoctypeName();
    if (doctype.isEmpty())
        doctype = QStringLiteral("HTML 5");
    const int at = cbxSelect->findText(doctype);
    cbxSelect->setCurrentIndex(at >= 0 ? at : 0);
    // Connected only after the initial index is set, so that setting it does not reload; the load
    // happens just below.
    connect(cbxSelect, &QComboBox::currentIndexChanged, this, &TpnObjects::ReloadData);
    // ReloadMarkupData sets the flag when markup tags got loaded. If it returned early instead,
    // ReloadData fills the trees for the chosen view.
    FMarkupJustLoaded = false;
    ReloadMarkupData(-1);
    if (!FMarkupJustLoaded)
        ReloadData();
}

TpnObjects::~TpnObjects()
{
    // Clears the registration only if no other panel has replaced it.
    if (PanelInstance == this)
        PanelInstance = nullptr;
}

TpnObjects *TpnObjects::Instance() { return PanelInstance; }

// Recomputed from the combo text on each call.
TBrowserView TpnObjects::ViewKind() const { return GetViewKind(cbxSelect->currentText(), CodeLibraries); }

void TpnObjects::OpenFile(const QString &View)
{
    // Replaces any previously loaded data file with the one for this view in the program data
    // folder.
    FData = std::make_unique<TMemDataFile>(ProgramDataFolder() + QLatin1Char('/') + BrowserViewFile(View));
}

// Reloads the main tree from FData and selects the first tag. The flag tells ReloadMarkupData and
// the constructor that tags were loaded, even when this ran indirectly through the combo's signal.
void TpnObjects::LoadMarkupTags()
{
    TreeMain->clear();
    AddNodes(TreeMain, nullptr, ::LoadMarkupTags(*FData));
    if (TreeMain->topLevelItemCount() > 0)
        TreeMain->setCurrentItem(TreeMain->topLevelItem(0));
    FMarkupJustLoaded = true;
}

// Rebuilds the panel for the current combo entry. It clears the filter, the member tree, the title
// and CashedItem (so MainNodeSelected will not skip the first entry), then fills the main tree by
// view kind.
void TpnObjects::ReloadData()
{
    {
        // Blocked, so clearing the filter does not run edFilterChange; the scope releases the
        // blocker right away.
        QSignalBlocker b(edFilter);
        edFilter->clear();
    }
    FilteredTreeMain->hide();
    TreeMain->show();
    Tree->clear();
    CashedItem.clear();
    TitlePanel->clear();
    // The main tree's signals stay blocked while it is refilled, so currentItemChanged does not
    // fire for items that are only briefly current.
    QSignalBlocker block(TreeMain);
    TreeMain->clear();
    const QString view = cbxSelect->currentText();
    FPhpMode = false;
    FLibrary.clear();
    switch (ViewKind()) {
    case TBrowserView::Script:
        OpenFile(view);
        AddNodes(TreeMain, nullptr, LoadScriptObjects(*FData, view));
        TreeMain->expandAll();
        break;
    case TBrowserView::Markup:
        OpenFile(view);
        LoadMarkupTags();
        break;
    case TBrowserView::Library: {
        FLibrary = view;
        QString objects, entries;
        CodeLibraries->GetExtLibraryIniFiles(view, objects, entries);
        // When the objects file is named "libraries.sqlite" (compared case-insensitively), entries
        // come from the library catalogue instead of a data file.
        if (objects.compare(QStringLiteral("libraries.sqlite"), Qt::CaseInsensitive) == 0) {
            FPhpMode = true;
            FPhpItems.clear();
            // Each catalogue entry with this name is unloaded, enabled for now and fetched if
            // needed. FPhpItems ends up holding the items of the last match.
            for (tExtLibrary &l : CodeLibraries->Catalogue())
                if (l.libname == view) {
                    CodeLibraries->UnloadExtLibrary(view);
                    l.TempEnabled = true;
                    if (!l.itemsFetched)
                        CodeLibraries->FetchLibraryItems(l);
                    FPhpItems = l.phpItems;
                }
            const TBrowserNodes tree = PhpLibraryTree(FPhpItems, view);
            AddNodes(TreeMain, nullptr, tree);
            // The tree is expanded only when the first top-level node has fewer than 3000
            // children: 2999 expands, 3000 stays collapsed.
            if (tree.value(0).Children.size() < 3000)
                TreeMain->expandAll();
        } else {
            FData = std::make_unique<TMemDataFile>(CodeLibraries->LibrariesFolder + objects);
            bool expand = false;
            AddNodes(TreeMain, nullptr, BuildCategoryTree(*FData, view, &expand));
            // BuildCategoryTree decides through expand whether everything opens; otherwise only
            // the top level is expanded.
            expand ? TreeMain->expandAll() : TreeMain->expandToDepth(0);
        }
        break;
    }
    case TBrowserView::None:
        break;
    }
    block.unblock();
    // The first item may already be current from loading while signals were blocked, in which case
    // setCurrentItem emits nothing. The explicit call makes sure members load.
    if (TreeMain->topLevelItemCount() > 0) {
        TreeMain->setCurrentItem(TreeMain->topLevelItem(0));
        TreeMain->scrollToItem(TreeMain->topLevelItem(0));
        MainNodeSelected(TreeMain->currentItem());
    }
}

// Switches to the markup view that fits the active document (Idx < 0) or to combo entry Idx. If
// the combo change did not load tags, it loads them directly.
void TpnObjects::ReloadMarkupData(int Idx)
{
    // Returns without change while a non-markup view is selected and its data is loaded, so the
    // user's script or library choice is kept.
    if (ViewKind() != TBrowserView::Markup && cbxSelect->currentIndex() >= 0 && FData)
        return;
    QString wanted;
    if (Idx < 0) {
        // With no active editor the type is -1, which picks the first combo entry.
        const int type = GetActiveEditor() ? GetActiveDocType() : -1;
        if (type == 1 || type == 9 || type == 10 || type == 22)
            wanted = GetActiveDoctypeName();
        else if (type == 8)
            wanted = QStringLiteral("WML 1.1");
        else
            wanted = cbxSelect->itemText(0);
    } else {
        // An index past the end of the list is ignored.
        if (Idx >= cbxSelect->count())
            return;
        wanted = cbxSelect->itemText(Idx);
    }
    const int at = cbxSelect->findText(wanted);
    if (at < 0)
        return;
    // The wanted view is already shown and loaded, so nothing happens.
    if (at == cbxSelect->currentIndex() && FData)
        return;
    FMarkupJustLoaded = false;
    // Changing the index reloads through the combo signal; an unchanged index (reachable only
    // while FData is null) reloads directly.
    if (at != cbxSelect->currentIndex())
        cbxSelect->setCurrentIndex(at);
    else
        ReloadData();
    // If the reload did not load markup tags, the wanted view's file is opened and its tags are
    // loaded anyway.
    if (!FMarkupJustLoaded) {
        OpenFile(wanted);
        LoadMarkupTags();
    }
}

// Selects the first top-level tag whose text matches exactly (case-sensitive); with no match the
// selection stays as it was.
void TpnObjects::LoadMarkupTag(const QString &TagName)
{
    for (int i = 0; i < TreeMain->topLevelItemCount(); ++i)
        if (TreeMain->topLevelItem(i)->text(0) == TagName) {
            TreeMain->setCurrentItem(TreeMain->topLevelItem(i));
            TreeMain->scrollToItem(TreeMain->topLevelItem(i));
            return;
        }
}

// Fills the member tree for a main-tree node. A node with the same text as the last loaded one, or
// a missing FData, changes nothing.
void TpnObjects::MainNodeSelected(QTreeWidgetItem *Node)
{
    if (!Node || Node->text(0) == CashedItem || !FData)
        return;
    const QString name = Node->text(0);
    const bool top = !Node->parent();
    TBrowserNodes members;
    switch (ViewKind()) {
    case TBrowserView::Markup:
        members = LoadTagAttributes(*FData, name);
        break;
    case TBrowserView::Library:
        if (FPhpMode) {
            // The functions entry lists all functions (empty name), other child nodes list their
            // own members, and any other top-level node leaves the member list empty.
            if (IsFunctionsItem(name, top, Node->childCount() > 0))
                members = PhpLibraryMembers(FPhpItems, QString());
            else if (!top)
                members = PhpLibraryMembers(FPhpItems, name);
        } else {
            members = LoadLibraryMembers(*FData, name, IsFunctionsItem(name, top, Node->childCount() > 0));
        }
        break;
    case TBrowserView::Script: {
        // A top-level script section that is not simple leaves the member tree as it was. A simple
        // section lists its own entries; other nodes use their stored section key.
        const bool simple = top && IsSimpleSection(*FData, name);
        if (!simple && top)
            return;
        // TreeDblClick reads this to know how to insert a member.
        lbSimpleSec = simple;
        members = LoadObjectMembers(*FData, Node->data(0, SectionRole).toString(), simple);
        break;
    }
    case TBrowserView::None:
        return;
    }
    CashedItem = name;
    // Counts only the reloads that were actually done.
    ++MemberLoads;
    Tree->clear();
    AddNodes(Tree, nullptr, members);
    Tree->expandAll();
    TitlePanel->setText(QLatin1Char(' ') + name);
}

void TpnObjects::edFilterChange()
{
    FilteredTreeMain->clear();
    // Keeps only leaves of the main tree whose lowercased text contains the lowercased filter. For
    // example, "tab" keeps "table" but not "tbody".
    const QString filter = LowerCaseAttrNames(edFilter->text()).toLower();
    if (filter.isEmpty()) {
        FilteredTreeMain->hide();
        TreeMain->show();
        return;
    }
    for (QTreeWidgetItemIterator it(TreeMain); *it; ++it)
        if ((*it)->childCount() == 0 && (*it)->text(0).toLower().contains(filter)) {
            // A clone keeps the item's icon and data roles, so the filtered rows look and drag
            // like the originals.
            auto *copy = (*it)->clone();
            FilteredTreeMain->addTopLevelItem(copy);
        }
    TreeMain->hide();
    FilteredTreeMain->show();
}

// Names are upper- or lower-cased as UpperCaseTagNames says. Tags with an end tag wrap the
// selection, for example "<div>" … "</div>". Others insert one tag: "<br />" in XHTML syntax,
// "<br>" otherwise.
void TpnObjects::InsertTag()
{
    QTreeWidgetItem *n = TreeMain->currentItem();
    if (!n || !FData)
        return;
    const QString name = UpperCaseTagNames ? n->text(0).toUpper() : n->text(0).toLower();
    if (TagHasEndTag(*FData, n->text(0)))
        WrapSelection(QLatin1Char('<') + name + QLatin1Char('>'), QStringLiteral("</") + name + QLatin1Char('>'));
    else
        InsertTagText(QLatin1Char('<') + name + (IsXhtmlSyntax() ? QStringLiteral(" />") : QStringLiteral(">")));
}

void TpnObjects::InsertAttribute()
{
    QTreeWidgetItem *attr = Tree->currentItem();
    QTreeWidgetItem *tagNode = TreeMain->currentItem();
    TEasyEdit *e = GetActiveEditor();
    if (!attr || !tagNode || !e || !FData)
        return;
    // The attribute is upper-cased only when UpperCaseTags is set and UpperCaseTagNames is not;
    // otherwise it is lower-cased.
    const QString a = UpperCaseTags && !UpperCaseTagNames ? attr->text(0).toUpper() : attr->text(0).toLower();
    TTagData tag;
    QStringList params;
    // Asks ReadTagAroundCaret to report where this attribute already appears, through
    // SearchParamStart.
    tag.SearchParam = attr->text(0);
    bool inTag = ReadTagAroundCaret(*e, tag, params);
    if (!inTag && e->SelLength() == 0) {
        // Just after a tag of the selected name (the nearest "<" or ">"
        // before the caret is its ">"): the caret goes inside that tag.
        const QString text = CodeText(*e->Lines());
        const int caret = e->SelStart();
        // Scans back from the character before the caret to the nearest "<" or ">". For "<td>"
        // with the caret at 4: close is 3, open is 0, and the name read is "td".
        int close = std::min(caret, int(text.size())) - 1;
        while (close >= 0 && text[close] != u'<' && text[close] != u'>')
            --close;
        const int open = close > 0 && text[close] == u'>' ? int(text.lastIndexOf(u'<', close - 1)) : -1;
        if (open >= 0) {
            int end = open + 1;
            while (end < close && !text[end].isSpace() && text[end] != u'/' && text[end] != u'>')
                ++end;
            if (text.mid(open + 1, end - open - 1).compare(tagNode->text(0), Qt::CaseInsensitive) == 0) {
                // Puts the caret before that ">" and reads the tag again; if that fails, the caret
                // goes back where it was.
                e->SetSelStart(close);
                inTag = ReadTagAroundCaret(*e, tag, params);
                if (!inTag)
                    e->SetSelStart(caret);
            }
        }
    }
    // Inside a tag of the selected name: an existing attribute gets the caret at its first
    // non-space character; otherwise SetTagAttribute adds it with an empty value.
    if (inTag) {
        if (tag.TagName.compare(tagNode->text(0), Qt::CaseInsensitive) == 0) {
            if (tag.SearchParamStart > 0) {
                const QString text = CodeText(*e->Lines());
                int pos = tag.SearchParamStart - 1;
                while (pos < text.size() && text[pos].isSpace())
                    ++pos;
                e->SetSelStart(pos);
                e->SetSelLength(0);
            } else {
                SetTagAttribute(*e, a, QString(), true, false);
            }
            return;
        }
    }
    // Outside such a tag, a boolean attribute is inserted as its bare name. Any other attribute
    // wraps the selection, for example "title" around "x" gives title="x".
    if (TagAttributeValueKind(*FData, tagNode->text(0), attr->text(0)) == u"<boolean>")
        InsertTextAtCaret(*e, a);
    else
        WrapSelectionWith(*e, a + QStringLiteral("=\""), QStringLiteral("\""));
}

// Needs an active editor. Markup inserts the tag, and Library inserts only leaves that have a
// parent. Script and None views insert nothing and leave the focus alone.
void TpnObjects::TreeMainDblClick()
{
    QTreeWidgetItem *n = TreeMain->currentItem();
    if (!n || !GetActiveEditor())
        return;
    switch (ViewKind()) {
    case TBrowserView::Markup:
        InsertTag();
        break;
    case TBrowserView::Library:
        if (n->parent() && n->childCount() == 0)
            InsertTextAtCaret(n->text(0));
        break;
    default:
        return;
    }
    if (PanelWindow)
        PanelWindow->SetEditorFocus();
}

// Maps the filtered pick to the main tree's first leaf with the same text, then acts as the main
// tree would. With no filtered pick, the main tree's current item is used.
void TpnObjects::FilteredTreeMainDblClick()
{
    if (QTreeWidgetItem *n = FilteredTreeMain->currentItem())
        for (QTreeWidgetItemIterator it(TreeMain); *it; ++it)
            if ((*it)->text(0) == n->text(0) && (*it)->childCount() == 0) {
                TreeMain->setCurrentItem(*it);
                break;
            }
    TreeMainDblClick();
}

void TpnObjects::TreeDblClick()
{
    QTreeWidgetItem *n = Tree->currentItem();
    QTreeWidgetItem *main = TreeMain->currentItem();
    // FData is required unless the library view is in PHP mode.
    if (!n || !main || !GetActiveEditor() || !FData && !FPhpMode)
        return;
    switch (ViewKind()) {
    case TBrowserView::Markup:
        InsertAttribute();
        break;
    case TBrowserView::Script:
        // In a simple section the member text goes in unchanged. Otherwise only child members are
        // inserted, formatted from the object, the section's object type and the member's image
        // number.
        if (n->parent() || lbSimpleSec) {
            const int type = lbSimpleSec ? 0 : ScriptObjectType(*FData, main->data(0, SectionRole).toString());
            InsertTextAtCaret(lbSimpleSec ? n->text(0)
                                          : ScriptMemberText(main->text(0), type, n->text(0),
                                                             n->data(0, ImageRole).toInt()));
        }
        break;
    case TBrowserView::Library:
        if (n->parent())
            InsertTextAtCaret(n->text(0));
        break;
    case TBrowserView::None:
        return;
    }
    if (PanelWindow)
        PanelWindow->SetEditorFocus();
}

// Shows the member's hint over its text and returns whether a hint was shown. Items without a hint
// hide the label.
bool TpnObjects::ShowMemberHint(const QPoint &ViewportPos)
{
    QTreeWidgetItem *n = Tree->itemAt(ViewportPos);
    const QString hint = n ? n->data(0, HintRole).toString() : QString();
    if (hint.isEmpty()) {
        HintLabel->hide();
        return false;
    }
    // The tip lies exactly over the member's text, never left of the tree.
    QStyleOptionViewItem opt;
    opt.initFrom(Tree);
    opt.rect = Tree->visualItemRect(n);
    opt.text = n->text(0);
    opt.icon = n->icon(0);
    opt.font = Tree->font();
    opt.decorationSize = Tree->iconSize();
    opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Asks the style for the text rectangle after the icon, so the tip lines up with the text.
    const QRect text = Tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, Tree);
    QPoint at = Tree->viewport()->mapToGlobal(text.topLeft());
    // Clamps the tip's left edge to the tree's left edge.
    at.setX(std::max(at.x(), Tree->mapToGlobal(QPoint(0, 0)).x()));
    HintLabel->setText(hint);
    HintLabel->adjustSize();
    HintLabel->move(at);
    HintLabel->show();
    HintLabel->raise();
    return true;
}

bool TpnObjects::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edFilter) {
        // The first click into the filter selects its whole text; leaving
        // the box arms that again.
        if (Event->type() == QEvent::MouseButtonPress && FFilterClickSelects
            && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            FFilterClickSelects = false;
            edFilter->setFocus(Qt::MouseFocusReason);
            edFilter->selectAll();
            return true;
        }
        if (Event->type() == QEvent::Leave)
            FFilterClickSelects = true;
        return QWidget::eventFilter(Watched, Event);
    }
    if (Watched == Tree->viewport()) {
        // Consumed even when there is no hint, so the default tool tip never appears.
        if (Event->type() == QEvent::ToolTip) {
            ShowMemberHint(static_cast<QHelpEvent *>(Event)->pos());
            return true;
        }
        if (Event->type() == QEvent::Leave || Event->type() == QEvent::MouseButtonPress
            || Event->type() == QEvent::Wheel)
            HintLabel->hide();
        return QWidget::eventFilter(Watched, Event);
    }
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Enter and Return act like a double-click on the tree that has focus, and the key is
        // consumed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Watched == Tree)
                TreeDblClick();
            else if (Watched == TreeMain)
                TreeMainDblClick();
            else if (Watched == FilteredTreeMain)
                FilteredTreeMainDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

static void CreateObjectsPanel(TQuarnfold &Window)
{
    // Needs the dock to exist and no panel to be live. The dock's old widget is deleted before the
    // panel takes its place.
    QDockWidget *dock = Window.DockByName(QStringLiteral("dockPanelLanguageBrowser"));
    if (!dock || PanelInstance)
        return;
    auto *panel = new TpnObjects(dock);
    delete dock->widget();
    dock->setWidget(panel);
}

// Remembers the window and creates the panel the first time the dock is visible, or right away if
// it already is. It also installs hooks that forward to the panel while one exists.
void BindLanguageBrowser(TDataActions &Actions, TQuarnfold &Window)
{
    PanelWindow = &Window;
    TQuarnfold *W = &Window;
    if (QDockWidget *dock = Window.DockByName(QStringLiteral("dockPanelLanguageBrowser"))) {
        QObject::connect(dock, &QDockWidget::visibilityChanged, W, [W](bool Visible) {
            if (Visible)
                CreateObjectsPanel(*W);
        });
        if (dock->isVisible())
            CreateObjectsPanel(Window);
    }
    ReloadMarkupDataHook = [](int Idx) {
        if (PanelInstance)
            PanelInstance->ReloadMarkupData(Idx);
    };
    Actions.Hooks.LoadMarkupTag = [](const QString &TagName) {
        if (PanelInstance)
            PanelInstance->LoadMarkupTag(TagName);
    };
    // Chains to the hook that was installed before this one. A browser drag is accepted both while
    // hovering and on drop, but inserts only on drop, through the source tree's double-click
    // action. Other drags go to the previous hook, or are refused if there is none.
    PanelDragDropHook = [previous = PanelDragDropHook](const QMimeData *Data, QObject *Source, bool Drop,
                                                       TChildForm *Form) {
        if (Data && Data->hasFormat(TBrowserTree::MimeType) && PanelInstance) {
            if (Source == PanelInstance->Tree) {
                if (Drop)
                    PanelInstance->TreeDblClick();
                return true;
            }
            if (Source == PanelInstance->TreeMain || Source == PanelInstance->FilteredTreeMain) {
                if (Drop)
                    Source == PanelInstance->TreeMain ? PanelInstance->TreeMainDblClick()
                                                      : PanelInstance->FilteredTreeMainDblClick();
                return true;
            }
        }
        return previous ? previous(Data, Source, Drop, Form) : false;
    };
    // Clears the markup hook when the window is destroyed. The connection has no context object,
    // so it lasts as long as the window.
    QObject::connect(&Window, &QObject::destroyed, [] {
        ReloadMarkupDataHook = nullptr;
    });
}
