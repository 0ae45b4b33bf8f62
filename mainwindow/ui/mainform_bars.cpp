// The toolbars and popup menus of the main window as layouts: what they show
// read into bar layouts and item links and put back from them, and their
// layout files.
#include "mainform.h"

#include "actionbinder.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>
#include <climits>

namespace {

// The menu bar's name among the bar layouts: it stands in FBars like a toolbar, but its items are
// the menu bar's menus and it is never moved, hidden or given separators.
const QString MenuBarName = QStringLiteral("barMainMenu");

Qt::ToolBarArea AreaOfSide(TToolbarSide Side)
{
    switch (Side) {
    case TToolbarSide::Bottom: return Qt::BottomToolBarArea;
    case TToolbarSide::Left: return Qt::LeftToolBarArea;
    case TToolbarSide::Right: return Qt::RightToolBarArea;
    case TToolbarSide::Top: break;
    }
    return Qt::TopToolBarArea;
}

// Any area other than bottom, left or right (such as Qt::NoToolBarArea) reads as Top, as
// AreaOfSide maps Top back.
TToolbarSide SideOfArea(Qt::ToolBarArea Area)
{
    switch (Area) {
    case Qt::BottomToolBarArea: return TToolbarSide::Bottom;
    case Qt::LeftToolBarArea: return TToolbarSide::Left;
    case Qt::RightToolBarArea: return TToolbarSide::Right;
    default: break;
    }
    return TToolbarSide::Top;
}

// Removes every item of a toolbar or menu; the separators it made go.
void RemoveAllItems(QWidget *Bar)
{
    // actions() returns a copy, so removing while looping is fine; only separators the bar itself
    // owns are deleted, since shared command actions must survive for other bars and menus.
    for (QAction *a : Bar->actions()) {
        Bar->removeAction(a);
        if (a->isSeparator() && a->parent() == Bar)
            delete a;
    }
}

// The shown items of a toolbar or menu: Name gives an action's item name
// (empty: not an item of the layout, such as a list's current entries).
QList<TShownItem> ShownItemsOf(const QWidget *Bar, const std::function<QString(QAction *)> &Name)
{
    QList<TShownItem> shown;
    // The flag carries over skipped items: a separator before an unnamed entry goes to the next
    // named item, runs of separators count once, and a trailing separator is dropped.
    bool separator = false;
    for (QAction *a : Bar->actions()) {
        if (a->isSeparator()) {
            separator = true;
            continue;
        }
        const QString name = Name(a);
        if (name.isEmpty())
            continue;
        shown.append({name, separator});
        separator = false;
    }
    return shown;
}

} // namespace

QAction *TQuarnfold::ToolbarItemAction(const QString &Bar, const QString &Name) const
{
    // A menu counts on the menu bar only when the window built it and the designed layout knows it
    // by that name.
    if (Bar == MenuBarName) {
        QMenu *m = FMenus.value(Name);
        return m && MainLayout::FindMenu(Name) ? m->menuAction() : nullptr;
    }
    // A toolbar's own boxes and buttons are looked up before the binder's command actions.
    if (QAction *w = FBarWidgets.value(Name))
        return w;
    return FBinder->QActionFor(Name);
}

QAction *TQuarnfold::PopupItemAction(QMenu *Popup, const QString &Name) const
{
    // Lookup order: command, then a menu-bar sub-menu (never the popup itself, which would nest it
    // in itself), then a window command, then a list marker owned by this popup.
    if (QAction *a = FBinder->QActionFor(Name))
        return a;
    if (QMenu *m = FMenus.value(Name); m && m != Popup && MainLayout::FindMenu(Name))
        return m->menuAction();
    if (QAction *c = FWindowCommands.value(Name))
        return c;
    // The popup's own lists.
    for (const TListSlot &slot : FListSlots)
        if (slot.Marker->parent() == Popup && slot.Name == Name)
            return slot.Marker;
    return nullptr;
}

QList<TBarLayout> TQuarnfold::ToolbarLayouts() const
{
    // Starting from FBars keeps bars without a toolbar, and link values the shown items cannot
    // give, as last applied.
    QList<TBarLayout> bars = FBars;
    QList<TToolbarSpot> spots;
    for (TBarLayout &b : bars) {
        if (b.Name == MenuBarName) {
            // Menu-bar items are named by their menu's objectName; an action without a menu gets
            // no name and is left out.
            const QList<TShownItem> shown = ShownItemsOf(menuBar(), [](QAction *A) {
                return A->menu() ? A->menu()->objectName() : QString();
            });
            b.Links = MergeShownLinks(shown, b.Links);
            b.Visible = true;
            continue;
        }
        QToolBar *tb = FToolbars.value(b.Name);
        if (!tb)
            continue;
        // A toolbar item is named by its key in FBarWidgets when it is one, else by its
        // objectName.
        const QList<TShownItem> shown = ShownItemsOf(tb, [this](QAction *A) {
            for (auto i = FBarWidgets.cbegin(); i != FBarWidgets.cend(); ++i)
                if (i.value() == A)
                    return i.key();
            return A->objectName();
        });
        b.Links = MergeShownLinks(shown, b.Links);
        TToolbarSpot spot;
        spot.Name = b.Name;
        spot.Side = SideOfArea(toolBarArea(tb));
        spot.Shown = tb->isVisibleTo(this);
        // Before the window was first laid out the bars have no places yet.
        if (!FFirstShowDone && spot.Shown) {
            spot.Across = b.Row;
            spot.Along = b.Index;
        } else if (tb->isFloating()) {
            spot.Across = INT_MAX; // docks again on the side's innermost row
            spot.Along = 0;
        } else {
            // Across is the distance from the window edge of the bar's side, Along the position
            // along that edge; e.g. a bottom bar whose bottom is 590 in a 600-high window gets
            // Across 10.
            const QRect r = tb->geometry();
            switch (spot.Side) {
            case TToolbarSide::Top: spot.Across = r.top(), spot.Along = r.left(); break;
            case TToolbarSide::Bottom: spot.Across = height() - r.bottom(), spot.Along = r.left(); break;
            case TToolbarSide::Left: spot.Across = r.left(), spot.Along = r.top(); break;
            case TToolbarSide::Right: spot.Across = width() - r.right(), spot.Along = r.top(); break;
            }
        }
        spots << spot;
    }
    PlaceToolbars(bars, spots);
    return bars;
}

void TQuarnfold::ApplyToolbarLayouts(const QList<TBarLayout> &Bars)
{
    for (const TBarLayout &given : Bars) {
        // A layout is taken only for a bar FBars already has; it then replaces the stored layout
        // whole, with Toolbar forced true.
        const auto b = std::find_if(FBars.begin(), FBars.end(), [&given](const TBarLayout &B) { return B.Name == given.Name; });
        if (b == FBars.end())
            continue;
        *b = given;
        b->Toolbar = true;
        QWidget *bar = given.Name == MenuBarName ? static_cast<QWidget *>(menuBar()) : FToolbars.value(given.Name);
        if (!bar)
            continue;
        RemoveAllItems(bar);
        bool first = true;
        for (const TShownItem &item : ShownItems(given.Links)) {
            // Names no action answers to are skipped, and so are repeated ones, since the action
            // is already on the bar.
            QAction *a = ToolbarItemAction(given.Name, item.Name);
            // A box or button stands on one toolbar only.
            if (!a || bar->actions().contains(a)
                || (qobject_cast<QWidgetAction *>(a) && !a->associatedObjects().isEmpty()))
                continue;
            // The menu bar takes no separators, and none goes before the first item placed even
            // when its link begins a group.
            if (item.SeparatorBefore && !first) {
                if (auto *tb = qobject_cast<QToolBar *>(bar))
                    tb->addSeparator();
            }
            bar->addAction(a);
            first = false;
        }
        if (auto *tb = qobject_cast<QToolBar *>(bar))
            DecorateToolbar(tb);
    }
    // Every toolbar to its side, row and place in the row.
    const QList<TToolbarSlot> order = ToolbarOrder(FBars);
    // All toolbars are taken out first and added again in ToolbarOrder's sequence, so adding order
    // gives each its row and place; BreakBefore starts a new row on that side.
    for (const TToolbarSlot &slot : order)
        if (QToolBar *tb = FToolbars.value(slot.Name))
            removeToolBar(tb);
    for (const TToolbarSlot &slot : order) {
        QToolBar *tb = FToolbars.value(slot.Name);
        if (!tb)
            continue;
        if (slot.BreakBefore)
            addToolBarBreak(AreaOfSide(slot.Side));
        addToolBar(AreaOfSide(slot.Side), tb);
    }
    // Docking a toolbar again gives its buttons the bar's style: each
    // button's own look is set afterwards.
    for (const TBarLayout &b : std::as_const(FBars))
        if (QToolBar *tb = FToolbars.value(b.Name); tb && b.Name != MenuBarName) {
            DecorateToolbar(tb);
            // Visibility comes from the layout after re-docking, since re-adding a bar leaves its
            // visibility as the layout does not say.
            tb->setVisible(b.Visible);
        }
}

QList<TItemLink> TQuarnfold::MenuLinks(QMenu *Menu) const
{
    // What the menu shows, each item by its link's name (an item with its
    // own picture by the name of the item it stands for), with the picture
    // it shows of its own, if any.
    QList<QByteArray> glyphs;
    // A picture is appended only for a named item, so glyphs[k] belongs to the k-th named item
    // shown; a list's current entries add none.
    const QList<TShownItem> shown = ShownItemsOf(Menu, [this, &glyphs](QAction *A) {
        for (const TListSlot &slot : FListSlots)
            if (slot.Entries.contains(A))
                return QString(); // a list's entry of the moment
        // "linkName" marks a pictured item ApplyMenuLinks made; it names the original it stands
        // for.
        QString name = A->property("linkName").toString();
        if (name.isEmpty())
            name = A->menu() ? A->menu()->objectName() : A->objectName();
        if (!name.isEmpty())
            glyphs << A->property("userGlyph").toByteArray();
        return name;
    });
    // Merging with the links last applied keeps links the menu does not show, with their values.
    QList<TItemLink> links = MergeShownLinks(shown, FPopupLinks.value(Menu->objectName()));
    int k = 0;
    for (TItemLink &l : links) {
        if (!l.Visible)
            continue;
        // k pairs the k-th visible link with the k-th picture; the first visible link never begins
        // a group, and the udGlyph bit follows whether a picture is present.
        l.BeginGroup = l.BeginGroup && k > 0;
        l.UserGlyph = glyphs.value(k++);
        if (l.UserGlyph.isEmpty())
            l.UserDefine &= quint8(~udGlyph);
        else
            l.UserDefine |= udGlyph;
    }
    return links;
}

void TQuarnfold::ApplyMenuLinks(QMenu *Menu, const QList<TItemLink> &Links)
{
    // The lists' current entries are deleted first; their markers stay and are placed again as
    // links.
    for (TListSlot &slot : FListSlots)
        if (slot.Marker->parent() == Menu) {
            qDeleteAll(slot.Entries);
            slot.Entries.clear();
        }
    // Everything leaves the menu, but only its own separators and pictured items are deleted;
    // commands and sub-menus are shared.
    for (QAction *a : Menu->actions()) {
        Menu->removeAction(a);
        // Group lines and pictured items are the arrangement's own.
        if ((a->isSeparator() && a->parent() == Menu) || a->property("linkName").isValid())
            a->deleteLater();
    }
    QStringList placed;
    for (const TItemLink &link : Links) {
        // Only an action that was found is recorded in placed, so a later link of the same name
        // can still be tried.
        if (!link.Visible || placed.contains(link.ItemName))
            continue;
        QAction *a = PopupItemAction(Menu, link.ItemName);
        if (!a)
            continue;
        placed << link.ItemName;
        // The menu never starts with a group line.
        if (link.BeginGroup && !Menu->actions().isEmpty())
            Menu->addSeparator();
        const bool list = std::any_of(FListSlots.cbegin(), FListSlots.cend(),
                                      [a](const TListSlot &S) { return S.Marker == a; });
        QPixmap picture;
        // A list never gets a pictured item; a link with the udGlyph bit whose data does not load
        // as a picture shows the original.
        if (!list && (link.UserDefine & udGlyph) && picture.loadFromData(link.UserGlyph)) {
            // An item of its own with the picture, following the original.
            auto *item = new QAction(QIcon(picture), a->text(), Menu);
            item->setProperty("linkName", link.ItemName);
            item->setProperty("userGlyph", link.UserGlyph);
            // follow copies the original's state at once and on each change, and triggering the
            // copy triggers the original, so the copy behaves as the command does.
            const auto follow = [item, a] {
                item->setText(a->text());
                item->setStatusTip(a->statusTip());
                item->setEnabled(a->isEnabled());
                item->setVisible(a->isVisible());
                item->setCheckable(a->isCheckable());
                item->setChecked(a->isChecked());
                item->setMenu(a->menu());
            };
            follow();
            connect(a, &QAction::changed, item, follow);
            connect(item, &QAction::triggered, a, [a] { a->trigger(); });
            a = item;
        }
        Menu->addAction(a);
    }
    // A list left out of the menu shows no entries there.
    for (TListSlot &slot : FListSlots)
        if (slot.Marker->parent() == Menu)
            slot.Menu = Menu->actions().contains(slot.Marker) ? Menu : nullptr;
    // The links are kept as given, invisible ones included; MenuLinks merges against them later.
    FPopupLinks.insert(Menu->objectName(), Links);
}

QString TQuarnfold::PopupLayoutFile(const QString &PopupName) const
{
    // Any popup other than "TaskbarPopup" maps to "Editor.pop".
    return LayoutsDir() + (PopupName == u"TaskbarPopup" ? QStringLiteral("Tab.pop") : QStringLiteral("Editor.pop"));
}

bool TQuarnfold::SaveToolbarLayout(const QString &FileName) const
{
    return SaveBarLayouts(FileName, ToolbarLayouts());
}

bool TQuarnfold::LoadToolbarLayout(const QString &FileName)
{
    // A missing file returns false before anything changes, and loading goes into a copy of FBars,
    // so a damaged file leaves the bars as they are.
    if (!QFileInfo::exists(FileName))
        return false;
    QList<TBarLayout> bars = FBars;
    const auto exists = [this](const QString &Name) {
        // A name is accepted when either the menu-bar lookup or, with an empty bar name, the
        // toolbar lookup finds an action for it.
        return ToolbarItemAction(MenuBarName, Name) || ToolbarItemAction(QString(), Name);
    };
    if (!LoadBarLayouts(FileName, bars, exists))
        return false;
    ApplyToolbarLayouts(bars);
    return true;
}

bool TQuarnfold::SavePopupMenuLayout(const QString &FileName, const QString &PopupName) const
{
    QMenu *menu = FMenus.value(PopupName);
    if (!menu)
        return false;
    // The popup is written as one non-toolbar layout of its current links.
    return SaveBarLayouts(FileName, {TBarLayout{PopupName, false, MenuLinks(menu)}});
}

bool TQuarnfold::LoadPopupMenuLayout(const QString &FileName, const QString &PopupName)
{
    QMenu *menu = FMenus.value(PopupName);
    if (!menu || !QFileInfo::exists(FileName))
        return false;
    // The current links are the base the file's links are read onto, as FBars is for the toolbars.
    QList<TBarLayout> bars = {TBarLayout{PopupName, false, MenuLinks(menu)}};
    const auto exists = [this, menu](const QString &Name) { return PopupItemAction(menu, Name) != nullptr; };
    if (!LoadBarLayouts(FileName, bars, exists))
        return false;
    ApplyMenuLinks(menu, bars.first().Links);
    return true;
}
