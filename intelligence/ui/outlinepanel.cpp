/*
 * Builds the Code Explorer panel and implements the TOutlineView calls through which
 * TOutlineExplorer drives it. The constructor creates the filter box, the two toolbars, the tree,
 * the named commands and the menus, and wires user actions (refresh, option toggles, language
 * buttons, expansion, clicks, filter text) to the explorer. The explorer's view requests come back
 * through the overrides, which map outline nodes to indexes of FExplorer.Model(). Every refresh
 * goes through Execute, which runs the explorer and then SyncControls, so the buttons and check
 * marks follow the explorer's flags after each run.
 */
#include "outlinepanel.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "previewhost.h"
#include "sysprocsui.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

namespace {

// Indexes 0 and 1 draw a grey folder shape. Higher indexes draw a hued rounded square with the
// letter at that position in the language's table, or '?' past the table's end. Any language other
// than CSS or HTML uses the JavaScript table.
QIcon DrawOutlineImage(int Lang, int ImageIndex)
{
    // Category folders are grey; item kinds get their own hue and letter.
    static const char *const cssLetters = "  ECIV";
    static const char *const htmlLetters = "  ILSJ#.FIstrcheBP";
    static const char *const jsLetters = "  MfCvpx";
    const char *letters = Lang == OutlineCSS ? cssLetters : Lang == OutlineHTML ? htmlLetters : jsLetters;
    const int count = int(qstrlen(letters));
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (ImageIndex < 2) {
        p.setBrush(QColor(0xb0, 0xa0, 0x60));
        p.setPen(Qt::NoPen);
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 3);
    } else {
        // The hue mixes index and language, so the same index gets different colours in different
        // languages. For example, a Lang of 1 with ImageIndex 3 gives (3*47 + 1*31) % 360 = 172.
        const QColor hue = QColor::fromHsv((ImageIndex * 47 + Lang * 31) % 360, 150, 200);
        p.setBrush(hue);
        p.setPen(hue.darker(140));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(Qt::white);
        // The letter in the application's own font, which the panel's texts
        // have loaded already (another size or weight would load a font of
        // its own the first time an outline shows).
        p.setFont(QGuiApplication::font());
        const QChar c = ImageIndex < count ? QChar::fromLatin1(letters[ImageIndex]) : QChar(u'?');
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(c));
    }
    return QIcon(pm);
}

} // namespace

// Returns a null icon for OutlineNone or a negative index. The delegate then leaves that row
// without a decoration.
QIcon OutlineImage(int Lang, int ImageIndex)
{
    if (Lang == OutlineNone || ImageIndex < 0)
        return {};
    // Drawn once per language and index; rows ask for them on every paint.
    static QHash<int, QIcon> cache;
    // The key gives each language 1024 slots, and indexes above 1023 are clamped into the last
    // slot. For example, Lang 2 with index 5 gives key 2053.
    const int key = Lang * 1024 + std::min(ImageIndex, 1023);
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, DrawOutlineImage(Lang, ImageIndex));
    return *it;
}

namespace {

// Gives every row a fixed height and draws each row's badge from OutlineImage, using the panel's
// current image language and the row's ImageRole index.
class TOutlineDelegate : public QStyledItemDelegate
{
public:
    TOutlineDelegate(TOutlinePanel *Panel, int RowHeight)
        : QStyledItemDelegate(Panel), FPanel(Panel), FRowHeight(RowHeight)
    {
    }

    // Every row has the panel's row height, and the one stretched column
    // does not depend on the texts' widths; the tree still asks row by row
    // while it lays out, so the first answer is kept.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The width comes from the first row asked about and is reused for all rows. FRowSize is
        // mutable because sizeHint is const.
        if (!FRowSize.isValid())
            FRowSize = QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FRowHeight);
        return FRowSize;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        // The language comes from SetImageList, so changing it changes every badge on the next
        // paint without touching the model.
        const QIcon icon = OutlineImage(FPanel->ImageLang(), Index.data(TOutlineModel::ImageRole).toInt());
        if (!icon.isNull()) {
            Option->icon = icon;
            Option->features |= QStyleOptionViewItem::HasDecoration;
            Option->decorationSize = QSize(16, 16);
        }
    }

private:
    TOutlinePanel *FPanel;
    int FRowHeight;
    mutable QSize FRowSize;
};

} // namespace

TOutlinePanel::TOutlinePanel(QWidget *Parent) : QWidget(Parent), FExplorer(this)
{
    setObjectName(QStringLiteral("pnExplorer"));
    setWindowTitle(tr("Code Explorer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    FTop = new QToolBar(this);
    FTop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FTop);
    FFilter = new QLineEdit(this);
    FFilter->setObjectName(QStringLiteral("edFilter"));
    FFilter->setClearButtonEnabled(true);
    FFilter->setPlaceholderText(tr("Filter"));
    // The filter box's events pass through eventFilter, which makes the first press after the
    // pointer enters select the whole text.
    FFilter->installEventFilter(this);
    layout->addWidget(FFilter);

    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("vstTree"));
    FTree->setHeaderHidden(true);
    // Uniform heights let the tree take one row's height for all rows, which matches the
    // delegate's fixed size.
    FTree->setUniformRowHeights(true);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setExpandsOnDoubleClick(true);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FTree->setModel(&FExplorer.Model());
    // Rows are 20 pixels high times the screen scale (set by the delegate,
    // not by a style sheet, which would put every paint of the tree through
    // the style-sheet style).
    const qreal scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0 : 1.0;
    FTree->setItemDelegate(new TOutlineDelegate(this, qRound(20 * scale)));
    // Tracking delivers move events with no button held, so eventFilter can report the pointer
    // over the tree and start drags.
    FTree->viewport()->setMouseTracking(true);
    FTree->viewport()->installEventFilter(this);
    layout->addWidget(FTree, 1);

    FBottom = new QToolBar(this);
    FBottom->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FBottom);

    QAction *refresh = AddCommand(QStringLiteral("CmdRefresh"), tr("&Refresh"), tr("Refresh"), false);
    connect(refresh, &QAction::triggered, this, [this] {
        FExplorer.FlagDoNow = true;
        Execute(true);
    });
    QAction *sort = AddCommand(QStringLiteral("CmdSort"), tr("S&ort"), tr("Sort"), true);
    sort->setChecked(ExplorerSort);
    // The checkable action has already toggled by the time this runs. The handler flips the shared
    // ExplorerSort itself and writes the mark back from it, so the two cannot drift apart.
    connect(sort, &QAction::triggered, this, [this, sort] {
        ExplorerSort = !ExplorerSort;
        sort->setChecked(ExplorerSort);
        FExplorer.FlagDoNow = true;
        Execute(true);
    });
    QAction *autoSwitch =
        AddCommand(QStringLiteral("CmdAutoSwitch"), tr("&Auto Switch Language"),
                   tr("Auto Switch|Makes Code Explorer automatically switch to current code language"), true);
    autoSwitch->setChecked(ExplorerSwitch);
    // Auto switch only flips its setting; it does not refresh the outline.
    connect(autoSwitch, &QAction::triggered, this, [autoSwitch] {
        ExplorerSwitch = !ExplorerSwitch;
        autoSwitch->setChecked(ExplorerSwitch);
    });
    // Entries with a null Setting (the Ruby and PHP ones) become actions with no handler.
    // SyncControls never shows them, so they stay hidden. The other entries bind their flag to
    // RunOption.
    struct Option { const char *Name, *Caption, *Hint; bool *Setting; } options[] = {
        {"CmdCSSSeparate", "&Separate Grouped Selectors", "Separate Grouped Selectors", &CSSSelSeparate},
        {"CmdCSSCategorize", "&Categorize by Type", "Categorize by Type", &CSSSelCategorize},
        {"CmdRubyCategorize", "&Categorize by Type", "Categorize by Type", nullptr},
        {"CmdRubyListVars", "&List Variables", "List Variables", nullptr},
        {"CmdRubyGroupVars", "&Group Listed Variables", "Group Variables", nullptr},
        {"CmdPHPListVars", "&List Variables", "List Variables", nullptr},
        {"CmdPHPGroupVars", "&Group Listed Variables", "Group Variables", nullptr},
        {"CmdJSCategorize", "&Categorize by Type", "Categorize by Type", &JSExCategorize},
        {"CmdJSListVars", "&List Local Variables", "List Local Variables", &JSExGetVars},
        {"CmdCSSListVarReferences", "&List Variable References", "List All Variable References",
         &CSSExGetVarReferences},
    };
    FOptions = new QMenu(tr("Options"), this);
    for (const Option &o : options) {
        QAction *a = AddCommand(QString::fromLatin1(o.Name), tr(o.Caption), tr(o.Hint), true);
        a->setVisible(false);
        if (o.Setting) {
            a->setChecked(*o.Setting);
            bool *setting = o.Setting;
            // The pointer is copied out of the loop entry so the lambda does not capture a
            // reference to the array.
            connect(a, &QAction::triggered, this, [this, setting, a] { RunOption(setting, a); });
        }
        FOptions->addAction(a);
    }
    FOptions->addSeparator();
    FOptions->addAction(autoSwitch);

    FTop->addAction(refresh);
    auto *optionsButton = new QToolButton(FTop);
    optionsButton->setText(tr("Options"));
    optionsButton->setMenu(FOptions);
    optionsButton->setPopupMode(QToolButton::InstantPopup);
    FTop->addWidget(optionsButton);
    FTop->addAction(sort);

    // The bottom toolbar's language buttons are stored in FLangButtons by their language value, so
    // each value must be below 13. The PHP and Ruby buttons get no handler.
    const struct { int Lang; const char *Caption; } langs[] = {
        {OutlineHTML, "HTML"}, {OutlineCSS, "CSS"}, {OutlineJS, "JavaScript"},
        {OutlinePHP, "PHP"},   {OutlineRuby, "Ruby"}, {OutlineMarkdown, "Markdown"},
    };
    for (const auto &l : langs) {
        QAction *a = FBottom->addAction(QString::fromLatin1(l.Caption));
        a->setCheckable(true);
        a->setVisible(false);
        FLangButtons[l.Lang] = a;
        const int lang = l.Lang;
        if (lang != OutlinePHP && lang != OutlineRuby)
            connect(a, &QAction::triggered, this, [this, lang] {
                // The explorer's language is set before Execute, so the refresh builds the outline
                // for the chosen language.
                FExplorer.CurrentLang = lang;
                Execute(true);
            });
    }

    // Open starts hidden; PreparePopup shows it only when the explorer can open the focused node.
    QAction *open = AddCommand(QStringLiteral("CmdOpenItem"), tr("&Open"), tr("Open"), false);
    open->setVisible(false);
    QAction *create = AddCommand(QStringLiteral("CmdCSSCreate"), tr("Create &Selector..."),
                                 tr("Create Selector|Creates CSS selector"), false);
    QAction *dup = AddCommand(QStringLiteral("CmdCSSDuplicate"), tr("Duplicat&e Selector"),
                              tr("Duplicate Selector|Creates a new selector using current selector's properties"), false);
    QAction *del = AddCommand(QStringLiteral("CmdCSSDelete"), tr("&Delete Selector"),
                              tr("Delete Selector|Deletes current selector"), false);
    // Each CSS command does nothing while its hook is unset.
    connect(create, &QAction::triggered, this, [this] { if (InsertNewCssRule) InsertNewCssRule(); });
    connect(dup, &QAction::triggered, this, [this] { if (DuplicateCssRuleAtCaret) DuplicateCssRuleAtCaret(); });
    connect(del, &QAction::triggered, this, [this] { if (DeleteCssRuleAtCaret) DeleteCssRuleAtCaret(); });
    // The active document window's preview refresh.
    QAction *refreshPreview = new QAction(tr("Refresh Preview"), this);
    refreshPreview->setObjectName(QStringLiteral("ActRefresh"));
    // Acts only when there is an active document window and it has a preview host.
    connect(refreshPreview, &QAction::triggered, this, [] {
        if (TChildForm *w = DocumentManager().ActiveChild())
            if (TPreviewHost *host = TPreviewHost::Of(w))
                host->ActRefreshExecute();
    });
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("OutlinePopup"));
    FPopup->addAction(open);
    FPopup->addSeparator();
    FPopup->addAction(refreshPreview);
    FPopup->addSeparator();
    FPopup->addAction(create);
    FPopup->addAction(dup);
    FPopup->addAction(del);
    connect(open, &QAction::triggered, this, [this] {
        // With no DocumentFileName hook, the explorer gets an empty file name.
        FExplorer.OpenItem(FocusedNode(), DocumentFileName ? DocumentFileName() : QString());
    });
    // A right click on a row makes that row current first, so Open and the CSS commands act on it.
    // A click on empty space keeps the current row.
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        const QModelIndex i = FTree->indexAt(At);
        if (i.isValid())
            FTree->setCurrentIndex(i);
        PreparePopup();
        FPopup->popup(FTree->viewport()->mapToGlobal(At));
    });

    // Expansions are reported unless FullExpand is running. Collapses are always reported, because
    // FullExpand only expands.
    connect(FTree, &QTreeView::expanded, this, [this](const QModelIndex &I) {
        if (!FSilentExpansion)
            FExplorer.NodeExpansionChanged(FExplorer.Model().NodeOf(I), false);
    });
    connect(FTree, &QTreeView::collapsed, this, [this](const QModelIndex &I) {
        FExplorer.NodeExpansionChanged(FExplorer.Model().NodeOf(I), true);
    });
    connect(FTree, &QTreeView::clicked, this,
            [this](const QModelIndex &I) { FExplorer.NodeClicked(FExplorer.Model().NodeOf(I)); });
    connect(FFilter, &QLineEdit::textChanged, this, [this](const QString &T) { FExplorer.SetFilter(T); });
    // The explorer pushes its filter text back into the box. The signal blocker keeps that from
    // firing textChanged and calling SetFilter again.
    FExplorer.FilterTextChanged = [this] {
        const QSignalBlocker block(FFilter);
        FFilter->setText(FExplorer.FilterText);
    };
    SyncControls();
}

TOutlinePanel::~TOutlinePanel()
{
    // The explorer's view is cleared first, so BeforeClosing runs with no view attached to this
    // widget.
    FExplorer.SetView(nullptr);
    FExplorer.BeforeClosing();
}

// A hint of "Short|Long" gives the tooltip "Short" and the status tip "Long"; without '|', both
// get the whole hint. The action is registered under Name in FCommands, where SyncControls and
// PreparePopup look it up, and a repeated name replaces the earlier entry.
QAction *TOutlinePanel::AddCommand(const QString &Name, const QString &Caption, const QString &Hint, bool Checkable)
{
    auto *a = new QAction(Caption, this);
    a->setObjectName(Name);
    const int bar = int(Hint.indexOf(u'|'));
    a->setToolTip(bar < 0 ? Hint : Hint.left(bar));
    a->setStatusTip(bar < 0 ? Hint : Hint.mid(bar + 1));
    a->setCheckable(Checkable);
    FCommands.insert(Name, a);
    return a;
}

QAction *TOutlinePanel::Command(const QString &Name) const
{
    // QHash::value returns a null pointer for an unknown name.
    return FCommands.value(Name);
}

void TOutlinePanel::RunOption(bool *Setting, QAction *Action)
{
    *Setting = Action->isChecked();
    FExplorer.FlagDoNow = true;
    Execute(true);
}

void TOutlinePanel::Execute(bool ClearCache)
{
    // Counts every refresh request; ExecuteCount reads the count back.
    ++FExecuteCount;
    FExplorer.ExecuteExplorer(ClearCache);
    SyncControls();
}

void TOutlinePanel::SyncControls()
{
    // Commands are looked up by name and dereferenced without a check, so every name listed here
    // must have been added by the constructor.
    for (const char *n : {"CmdCSSCreate", "CmdCSSDuplicate", "CmdCSSDelete", "CmdCSSSeparate", "CmdCSSCategorize",
                          "CmdCSSListVarReferences"})
        FCommands.value(QString::fromLatin1(n))->setVisible(FExplorer.CssCommandsVisible);
    for (const char *n : {"CmdJSListVars", "CmdJSCategorize"})
        FCommands.value(QString::fromLatin1(n))->setVisible(FExplorer.JsOptionsVisible);
    FCommands.value(QStringLiteral("CmdRefresh"))->setEnabled(FExplorer.RefreshEnabled);
    // Goes through indexes 0 to 12 of FLangButtons and skips slots that have no button.
    for (int l = 0; l < 13; ++l)
        if (FLangButtons[l]) {
            FLangButtons[l]->setVisible(FExplorer.LangButtonVisible[l]);
            FLangButtons[l]->setChecked(FExplorer.CheckedLangButton == l);
        }
}

bool TOutlinePanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FTree->viewport() && Event->type() == QEvent::MouseMove) {
        FExplorer.PointerOverTree();
        // An item node's text can be dragged into a document.
        const TOutlineNode *focused = FocusedNode();
        // Only item nodes (image index 2 or higher) can start a drag; the category folders at 0
        // and 1 cannot.
        if (focused && focused->Data.ImageIndex >= 2) {
            const auto *me = static_cast<QMouseEvent *>(Event);
            // The position is in viewport coordinates, the same widget that is passed to
            // BeginDragIfItemSelected.
            const QPoint p = me->position().toPoint();
            BeginDragIfItemSelected(FTree->viewport(), me->buttons(), p.x(), p.y());
        }
    } else if (Watched == FFilter) {
        switch (Event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            // Entering or leaving the box re-arms select-all for the next press.
            FFilterSelectsAll = true;
            break;
        case QEvent::MouseButtonPress:
            if (FFilterSelectsAll) {
                FFilterSelectsAll = false;
                FFilter->setFocus(Qt::MouseFocusReason);
                FFilter->selectAll();
                return true; // the press must not place the cursor
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TOutlinePanel::ResetExplorer()
{
    FExplorer.ResetExplorer();
    SyncControls();
}

void TOutlinePanel::BeginUpdate()
{
    // The updates form a nesting counter: only the outermost BeginUpdate turns painting off. Two
    // Begins followed by one End leave it off.
    if (FUpdateDepth++ == 0)
        FTree->setUpdatesEnabled(false);
}

void TOutlinePanel::EndUpdate()
{
    // An EndUpdate at depth zero is ignored, so extra calls cannot drive the depth negative.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        FTree->setUpdatesEnabled(true);
}

void TOutlinePanel::Repaint()
{
    FTree->viewport()->update();
}

TOutlineNode *TOutlinePanel::FocusedNode() const
{
    const QModelIndex i = FTree->currentIndex();
    return i.isValid() ? FExplorer.Model().NodeOf(i) : nullptr;
}

void TOutlinePanel::SetFocusedNode(TOutlineNode *Node)
{
    // A null node clears the current index and leaves the selection as it is.
    if (!Node) {
        FTree->selectionModel()->clearCurrentIndex();
        return;
    }
    FTree->setCurrentIndex(FExplorer.Model().IndexOf(Node));
}

void TOutlinePanel::ClearSelection()
{
    FTree->selectionModel()->clearSelection();
}

void TOutlinePanel::ScrollIntoView(TOutlineNode *Node, bool Centre)
{
    FTree->scrollTo(FExplorer.Model().IndexOf(Node),
                    Centre ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

bool TOutlinePanel::IsExpanded(TOutlineNode *Node) const
{
    return FTree->isExpanded(FExplorer.Model().IndexOf(Node));
}

void TOutlinePanel::SetExpanded(TOutlineNode *Node, bool Expanded)
{
    FTree->setExpanded(FExplorer.Model().IndexOf(Node), Expanded);
}

void TOutlinePanel::FullExpand()
{
    // Only branches can open: a flat outline has nothing to expand, and
    // expandAll would still walk (and remember) every row.
    std::vector<TOutlineNode *> closed;
    TOutlineModel::Walk(FExplorer.Model().Root(), [&](TOutlineNode *N) {
        if (!N->Children.empty() && !FTree->isExpanded(FExplorer.Model().IndexOf(N)))
            closed.push_back(N);
    });
    if (closed.empty())
        return;
    // These expansions are the panel's own, not the user's: they are not
    // reported to the explorer's branch memory.
    const bool silent = FSilentExpansion;
    FSilentExpansion = true;
    // Above 64 closed branches, one expandAll replaces the branch-by-branch calls. Both paths run
    // with FSilentExpansion set.
    if (closed.size() > 64) {
        FTree->expandAll();
    } else {
        for (TOutlineNode *n : closed)
            FTree->expand(FExplorer.Model().IndexOf(n));
    }
    FSilentExpansion = silent;
}

int TOutlinePanel::OffsetY() const
{
    return FTree->verticalScrollBar()->value();
}

void TOutlinePanel::SetOffsetY(int Offset)
{
    FTree->verticalScrollBar()->setValue(Offset);
}

TOutlineNode *TOutlinePanel::TopNode() const
{
    // The row under viewport point (1,1) is the topmost visible row; a null result means the tree
    // is empty there.
    const QModelIndex i = FTree->indexAt(QPoint(1, 1));
    return i.isValid() ? FExplorer.Model().NodeOf(i) : nullptr;
}

void TOutlinePanel::SetTopNode(TOutlineNode *Node)
{
    FTree->scrollTo(FExplorer.Model().IndexOf(Node), QAbstractItemView::PositionAtTop);
}

void TOutlinePanel::SetNodeHidden(TOutlineNode *Node, bool Hidden)
{
    const QModelIndex i = FExplorer.Model().IndexOf(Node);
    // setRowHidden is called only when the state differs from the one wanted.
    if (FTree->isRowHidden(i.row(), i.parent()) != Hidden)
        FTree->setRowHidden(i.row(), i.parent(), Hidden);
}

void TOutlinePanel::SetImageList(int Lang)
{
    // Repaints only on an actual change; the delegate reads FImageLang for every badge.
    if (FImageLang != Lang) {
        FImageLang = Lang;
        FTree->viewport()->update();
    }
}

void TOutlinePanel::PreparePopup()
{
    if (auto *refresh = findChild<QAction *>(QStringLiteral("ActRefresh"))) {
        TChildForm *w = DocumentManager().ActiveChild();
        // Refresh Preview is enabled only when there is an active document with a preview host and
        // its tab set is past the first tab.
        refresh->setEnabled(w && TPreviewHost::Of(w) && w->TabSet->currentIndex() > 0);
    }
    // CanOpenItem receives null when no row is current.
    FCommands.value(QStringLiteral("CmdOpenItem"))->setVisible(FExplorer.CanOpenItem(FocusedNode()));
    const struct { const char *Own, *Module; } css[] = {
        {"CmdCSSCreate", "ActCSSSelector"}, {"CmdCSSDuplicate", "ActCSSDuplicate"}, {"CmdCSSDelete", "ActCSSDelete"}};
    // Each CSS command mirrors the enabled state of the module action it names. With no
    // CssCommandEnabled hook, all three stay enabled.
    for (const auto &c : css)
        FCommands.value(QString::fromLatin1(c.Own))
            ->setEnabled(!CssCommandEnabled || CssCommandEnabled(QString::fromLatin1(c.Module)));
}
