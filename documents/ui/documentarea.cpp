/*
 * Holds the document windows as tabs: each window sits in a TDocumentPanel, each panel is a page
 * of a TDocumentTabZone, and the zones form a tree of QSplitters under one root kept by
 * TDocumentArea. SplitPanel moves a panel into a new zone beside its old one, and Tidy drops empty
 * zones and splitters and collapses a root splitter left with one child. SaveZones writes the tree
 * as a zone list of splitter sizes and window file names; LoadZones takes every panel out,
 * rebuilds the tree and places panels by name, putting the unnamed ones in a fallback zone. Tab
 * moves run under signal blockers so a document is not activated before its caption is set, and
 * DocumentTabsChanged is raised on each change.
 */
#include "documentarea.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "zonelist.h"

#include <QFile>
#include <QMouseEvent>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// Panel

TDocumentPanel::TDocumentPanel(TChildForm *Form, QWidget *Parent) : QWidget(Parent), FForm(Form)
{
    auto *l = new QVBoxLayout(this);
    // No margins or spacing, so the window fills the panel.
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    if (Form) {
        Form->setParent(this);
        l->addWidget(Form);
    }
}

// A panel outside any tab widget answers null.
QTabWidget *TDocumentPanel::TabZone() const
{
    // A tab page's parent is the tab widget's stack.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *t = qobject_cast<QTabWidget *>(w))
            return t;
    return nullptr;
}

void TDocumentPanel::SetCaptionAndHint(const QString &Caption, const QString &Hint)
{
    // Kept even outside a zone, so the caption and hint can be put back after each move between
    // zones.
    FCaption = Caption;
    FHint = Hint;
    if (QTabWidget *t = TabZone()) {
        const int i = t->indexOf(this);
        if (i >= 0) {
            // Ampersands are doubled so the tab does not read them as a mnemonic.
            const QString text = QString(Caption).replace(u'&', QLatin1String("&&"));
            // The zone's own setter avoids laying out the whole zone again when the bar keeps its
            // size.
            if (auto *zone = qobject_cast<TDocumentTabZone *>(t))
                zone->SetTabCaption(i, text);
            else
                t->setTabText(i, text);
            t->setTabToolTip(i, Hint);
        }
    }
}

void TDocumentPanel::ShowPanel()
{
    if (QTabWidget *t = TabZone())
        t->setCurrentWidget(this);
    show();
}

bool TDocumentPanel::ClosePanel()
{
    // A panel without a window closes at once.
    if (!FForm)
        return true;
    bool canClose = true;
    FForm->FormCloseQuery(canClose);
    // The window refused, so the tab stays.
    if (!canClose)
        return false;
    // The user was asked already: the window's own close goes straight through.
    FForm->FlagTabClosing = true;
    FForm->FormClose();
    return true;
}

// ---------------------------------------------------------------------------
// Tab zone

std::function<void(TDocumentPanel *Panel, const QPoint &GlobalPos)> DocumentTabDraggedOutHook;

TDocumentTabZone::TDocumentTabZone(QWidget *Parent) : QTabWidget(Parent)
{
    // The filter watches the tab bar for a tab dragged off it.
    tabBar()->installEventFilter(this);
    setDocumentMode(true);
    setMovable(true);
    // Close buttons follow the ShowTabClose option from the start.
    setTabsClosable(ShowTabClose);
    tabBar()->setExpanding(false);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int i) {
        // Close buttons go through the panel, so the window's close query can refuse.
        if (TDocumentPanel *p = Panel(i))
            p->ClosePanel();
    });
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // Any change of tab, even one that activates nothing, marks the tabs as changed.
        DocumentTabsChanged = true;
        TDocumentPanel *p = Panel(i);
        // A tab brought forward activates its document and gives it the keyboard.
        if (p && p->Form() && isVisible() && !ClosingManyDocuments && !p->Form()->FlagClosed)
            p->Form()->FormShow();
    });
}

TDocumentPanel *TDocumentTabZone::Panel(int Index) const
{
    // Null for a page that is not a panel or an index out of range.
    return qobject_cast<TDocumentPanel *>(widget(Index));
}

void TDocumentTabZone::SetCloseButtons(bool On) { setTabsClosable(On); }

void TDocumentTabZone::SetTabCaption(int Index, const QString &Text)
{
    // An unchanged caption costs nothing.
    if (tabBar()->tabText(Index) == Text)
        return;
    tabBar()->setTabText(Index, Text);
    // The tab widget's own setTabText lays the zone out again and repaints
    // all of it; that is needed only when the tab bar moves or grows.
    if (!LayoutHolds())
        setTabText(Index, Text);
}

bool TDocumentTabZone::LayoutHolds() const
{
    // A hidden zone, or one whose page stack cannot be found by its object name, never skips the
    // layout.
    if (!isVisible())
        return false;
    const auto *stack = findChild<QStackedWidget *>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                                    Qt::FindDirectChildrenOnly);
    if (!stack)
        return false;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    // True only when the style's computed places of the bar and the pages match their current
    // geometry, i.e. the caption change moved nothing.
    return style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this) == tabBar()->geometry()
           && style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this) == stack->geometry();
}

bool TDocumentTabZone::event(QEvent *Event)
{
    // A tab's text changed its size hint: where the tab bar and the pages
    // keep their places, the zone is not laid out and painted again whole
    // (the tab bar repaints itself); the area around still learns the hint.
    if (Event->type() == QEvent::LayoutRequest && LayoutHolds()) {
        // The parent layout still learns the new size hint; QWidget::event bypasses the tab
        // widget's own relayout.
        updateGeometry();
        return QWidget::event(Event);
    }
    return QTabWidget::event(Event);
}

void TDocumentArea::ApplyTabOptions()
{
    for (TDocumentTabZone *z : TabZones())
        z->SetCloseButtons(ShowTabClose);
}

void TDocumentTabZone::TakePanel(TDocumentPanel *Panel)
{
    if (!Panel)
        return;
    // Read before the move, because the tab texts are lost with the old tab.
    const QString caption = Panel->Caption(), hint = Panel->Hint();
    if (QTabWidget *old = Panel->TabZone()) {
        if (old == this)
            return Panel->ShowPanel();
        {
            // The tab left behind is not brought forward: the moved one is.
            const QSignalBlocker block(old);
            old->removeTab(old->indexOf(Panel));
        }
        // Emptied is emitted by hand because the blocker above also silenced the one tabRemoved
        // emits.
        if (auto *zone = qobject_cast<TDocumentTabZone *>(old); zone && zone->count() == 0)
            emit zone->Emptied();
    }
    {
        // Blocked so adding the tab does not activate the window before its caption is set;
        // setCurrentWidget below then raises it normally.
        const QSignalBlocker block(this);
        addTab(Panel, QString());
    }
    Panel->SetCaptionAndHint(caption, hint);
    Panel->show();
    setCurrentWidget(Panel);
    DocumentTabsChanged = true;
}

bool TDocumentTabZone::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != tabBar())
        return QTabWidget::eventFilter(Watched, Event);
    if (Event->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(Event);
        // Only a left press on a tab starts a possible drag; any other press clears it.
        FDragged = m->button() == Qt::LeftButton ? Panel(tabBar()->tabAt(m->position().toPoint())) : nullptr;
        FPressPos = m->position().toPoint();
    } else if (Event->type() == QEvent::MouseButtonRelease && FDragged) {
        auto *m = static_cast<QMouseEvent *>(Event);
        const QPoint at = m->position().toPoint();
        // The release must lie more than one bar height outside the bar on any side: with a bar 30
        // pixels high, 30 pixels around it still count as on the bar.
        const int margin = tabBar()->height();
        QPointer<TDocumentPanel> panel = FDragged;
        FDragged = nullptr;
        // Let go well away from the bar: the tab leaves it (after the bar
        // has finished its own drag).
        if (!tabBar()->rect().adjusted(-margin, -margin, margin, margin).contains(at) && DocumentTabDraggedOutHook) {
            const QPoint global = m->globalPosition().toPoint();
            // Queued so the tab bar finishes its own move first; the QPointer skips a panel
            // deleted in the meantime.
            QMetaObject::invokeMethod(
                this,
                [panel, global] {
                    if (panel && DocumentTabDraggedOutHook)
                        DocumentTabDraggedOutHook(panel, global);
                },
                Qt::QueuedConnection);
        }
    }
    // The event always goes on to the tab bar.
    return QTabWidget::eventFilter(Watched, Event);
}

void TDocumentTabZone::tabRemoved(int Index)
{
    QTabWidget::tabRemoved(Index);
    // Emitted whenever the last tab goes, however it was removed.
    if (count() == 0)
        emit Emptied();
}

// ---------------------------------------------------------------------------
// Area

static TDocumentArea *MainArea = nullptr;

TDocumentArea::TDocumentArea(QWidget *Parent) : QWidget(Parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The area starts with one empty tab zone as its root.
    SetRoot(new TDocumentTabZone(this));
    // The first area made is the one Main answers until it is destroyed.
    if (!MainArea)
        MainArea = this;
}

TDocumentArea::~TDocumentArea()
{
    if (MainArea == this)
        MainArea = nullptr;
}

TDocumentArea *TDocumentArea::Main() { return MainArea; }

void TDocumentArea::SetRoot(QWidget *Zone)
{
    // Setting the current root again does nothing.
    if (FRoot == Zone)
        return;
    if (FRoot) {
        layout()->removeWidget(FRoot);
        // A root that moved into the new tree stays; one left behind goes.
        if (FRoot->parentWidget() == this) {
            FRoot->hide();
            FRoot->deleteLater();
        }
    }
    FRoot = Zone;
    // The new root is reparented and laid out alone in the area.
    Zone->setParent(this);
    layout()->addWidget(Zone);
    Zone->show();
}

static void CollectTabZones(QWidget *Zone, QList<TDocumentTabZone *> &Out)
{
    // Depth-first in splitter order, so the list follows the screen's left-to-right, top-to-bottom
    // nesting; widgets of other kinds are skipped.
    if (auto *t = qobject_cast<TDocumentTabZone *>(Zone)) {
        Out << t;
    } else if (auto *s = qobject_cast<QSplitter *>(Zone)) {
        for (int i = 0; i < s->count(); ++i)
            CollectTabZones(s->widget(i), Out);
    }
}

QList<TDocumentTabZone *> TDocumentArea::TabZones() const
{
    QList<TDocumentTabZone *> out;
    CollectTabZones(FRoot, out);
    return out;
}

TDocumentTabZone *TDocumentArea::FirstTabZone() const
{
    QWidget *z = FRoot;
    // Follows each splitter's first child; an empty splitter on the way gives null.
    while (auto *s = qobject_cast<QSplitter *>(z)) {
        if (s->count() == 0)
            return nullptr;
        z = s->widget(0);
    }
    if (auto *t = qobject_cast<TDocumentTabZone *>(z))
        return t;
    // When the first leaf is not a tab zone, the first zone found anywhere is used.
    const QList<TDocumentTabZone *> all = TabZones();
    return all.isEmpty() ? nullptr : all.first();
}

QList<TDocumentPanel *> TDocumentArea::Panels() const
{
    QList<TDocumentPanel *> out;
    // Panels come zone by zone, in tab order within each zone.
    for (TDocumentTabZone *t : TabZones())
        for (int i = 0; i < t->count(); ++i)
            if (TDocumentPanel *p = t->Panel(i))
                out << p;
    return out;
}

QList<TChildForm *> TDocumentArea::FormsByTabOrder() const
{
    QList<TChildForm *> out;
    for (TDocumentPanel *p : Panels())
        if (p->Form())
            out << p->Form();
    return out;
}

TDocumentTabZone *TDocumentArea::TabZoneAt(const QPoint &GlobalPos) const
{
    // The first visible zone whose rectangle holds the point wins.
    for (TDocumentTabZone *t : TabZones())
        if (t->isVisible() && t->rect().contains(t->mapFromGlobal(GlobalPos)))
            return t;
    return nullptr;
}

TDocumentPanel *TDocumentArea::AddPanel(TChildForm *Form, TDocumentTabZone *Zone)
{
    // With no zone given: the active document's zone if it is in this area, else the first zone,
    // else a new one.
    if (!Zone) {
        // The tab zone the active document sits in, else the first one.
        if (TChildForm *active = DocumentManager().ActiveChild())
            if (TDocumentPanel *ap = active->Panel())
                if (auto *t = qobject_cast<TDocumentTabZone *>(ap->TabZone()); t && isAncestorOf(t))
                    Zone = t;
        if (!Zone)
            Zone = FirstTabZone();
        if (!Zone) {
            Zone = new TDocumentTabZone;
            // A new zone joins a splitter root, or replaces a root that is not a splitter.
            if (auto *s = qobject_cast<QSplitter *>(FRoot))
                s->addWidget(Zone);
            else
                SetRoot(Zone);
        }
    }
    auto *panel = new TDocumentPanel(Form);
    // Blocked so the new tab does not activate the window; the panel comes back with an empty
    // caption for the caller to set and is not made current.
    const QSignalBlocker block(Zone);
    Zone->addTab(panel, QString());
    return panel;
}

TDocumentTabZone *TDocumentArea::SplitPanel(TDocumentPanel *Panel, Qt::Orientation Orientation)
{
    auto *old = qobject_cast<TDocumentTabZone *>(Panel->TabZone());
    // A panel outside a document tab zone cannot be split.
    if (!old)
        return nullptr;
    auto *zone = new TDocumentTabZone;
    QWidget *parent = old->parentWidget();
    auto *ps = qobject_cast<QSplitter *>(parent);
    QSplitter *s;
    // A parent splitter of the same orientation takes the new zone right after the old one.
    if (ps && ps->orientation() == Orientation) {
        s = ps;
        s->insertWidget(s->indexOf(old) + 1, zone);
    } else {
        s = new QSplitter(Orientation);
        s->setChildrenCollapsible(false);
        if (ps) {
            const int at = ps->indexOf(old);
            // The parent's sizes are kept and restored, so putting the new splitter in the old
            // zone's place leaves its siblings as they were.
            const QList<int> sizes = ps->sizes();
            ps->insertWidget(at, s);
            ps->setSizes(sizes);
            s->addWidget(old);
        } else {
            s->addWidget(old);
            // The old zone was the root: the new splitter becomes the root and the old zone moves
            // into it.
            SetRoot(s);
        }
        s->addWidget(zone);
    }
    const QString caption = Panel->Caption(), hint = Panel->Hint();
    {
        // Both zones are blocked while the panel moves; ShowPanel below then brings it forward in
        // the new zone. A zone left empty stays until Tidy.
        const QSignalBlocker b1(old), b2(zone);
        old->removeTab(old->indexOf(Panel));
        zone->addTab(Panel, QString());
    }
    Panel->SetCaptionAndHint(caption, hint);
    Panel->ShowPanel();
    return zone;
}

static void TidyZone(QWidget *Zone, QWidget *Root)
{
    auto *s = qobject_cast<QSplitter *>(Zone);
    if (!s)
        return;
    // Walked from the end, so removing a child does not shift the indexes still to visit; children
    // are tidied first, so a splitter emptied by them is removed too.
    for (int i = s->count() - 1; i >= 0; --i) {
        QWidget *c = s->widget(i);
        TidyZone(c, Root);
        auto *t = qobject_cast<TDocumentTabZone *>(c);
        auto *cs = qobject_cast<QSplitter *>(c);
        if ((t && t->count() == 0) || (cs && cs->count() == 0)) {
            c->hide();
            // Detached at once because deleteLater is deferred and the splitter would still count
            // the child.
            c->setParent(nullptr);
            c->deleteLater();
        }
    }
}

void TDocumentArea::Tidy()
{
    TidyZone(FRoot, FRoot);
    // A splitter left with one child gives way to that child.
    while (auto *s = qobject_cast<QSplitter *>(FRoot)) {
        // A root splitter left empty gives way to a fresh tab zone.
        if (s->count() == 0) {
            SetRoot(new TDocumentTabZone);
        } else if (s->count() == 1) {
            QWidget *only = s->widget(0);
            // The child is detached first, because SetRoot deletes the old root splitter, which is
            // still this area's child.
            only->setParent(nullptr);
            SetRoot(only);
        } else {
            break;
        }
    }
}

bool TDocumentArea::SaveZonesToFile(const QString &FileName) const
{
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(SaveZones());
    // QSaveFile replaces the file only on commit, so a failed write leaves the old layout; false
    // when opening or committing fails.
    return f.commit();
}

bool TDocumentArea::LoadZonesFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // False when the file cannot be opened or its contents do not parse.
    return LoadZones(f.readAll());
}

// ---------------------------------------------------------------------------
// Zone list

static TDocumentZone ZoneOf(QWidget *Zone, Qt::Orientation ParentOrientation, bool HasParent)
{
    // The root has no parent, so its size stays at the default.
    TDocumentZone z;
    if (HasParent)
        if (auto *ps = qobject_cast<QSplitter *>(Zone->parentWidget())) {
            const int i = ps->indexOf(Zone);
            const QList<int> sizes = ps->sizes();
            z.Size = i >= 0 && i < sizes.size() ? sizes[i] : 0;
        } else {
            // Outside a splitter the size is the widget's extent along the parent's orientation.
            z.Size = ParentOrientation == Qt::Horizontal ? Zone->width() : Zone->height();
        }
    if (auto *s = qobject_cast<QSplitter *>(Zone)) {
        z.ZoneKind = s->orientation() == Qt::Horizontal ? TDocumentZone::Horizontal : TDocumentZone::Vertical;
        for (int i = 0; i < s->count(); ++i)
            z.Children << ZoneOf(s->widget(i), s->orientation(), true);
    } else if (auto *t = qobject_cast<TDocumentTabZone *>(Zone)) {
        z.ZoneKind = TDocumentZone::Tabs;
        for (int i = 0; i < t->count(); ++i) {
            TDocumentZone d;
            d.ZoneKind = TDocumentZone::Document;
            if (TDocumentPanel *p = t->Panel(i); p && p->Form())
                d.Id = p->Form()->FName;
            z.Children << d;
        }
    }
    return z;
}

QByteArray TDocumentArea::SaveZones() const
{
    // The orientation argument does not matter here: it is read only when there is a parent.
    return WriteZoneListXml({ZoneOf(FRoot, Qt::Horizontal, false)});
}

namespace {
struct TZoneBuild
{
    // Panels taken out of the old tree and not yet placed; after Build, those the layout does not
    // name remain.
    QList<TDocumentPanel *> Leftover;
    // The panel of the first registered window named Id that is still unplaced.
    TDocumentPanel *PanelFor(const QString &Id)
    {
        // Closed windows are skipped, and two windows with the same name are placed in
        // registration order.
        for (TChildForm *w : DocumentManager().Children()) {
            if (w->FlagClosed || w->FName != Id)
                continue;
            TDocumentPanel *p = w->Panel();
            if (p && Leftover.contains(p)) {
                Leftover.removeOne(p);
                return p;
            }
        }
        return nullptr;
    }
    QWidget *Build(const TDocumentZone &Z)
    {
        // A lone Document entry becomes a tab zone of its own; a Tabs zone is made even when none
        // of its documents is found.
        if (Z.ZoneKind == TDocumentZone::Tabs || Z.ZoneKind == TDocumentZone::Document) {
            auto *t = new TDocumentTabZone;
            const QSignalBlocker block(t);
            QList<TDocumentZone> docs = Z.ZoneKind == TDocumentZone::Document ? QList<TDocumentZone>{Z} : Z.Children;
            for (const TDocumentZone &d : docs)
                if (TDocumentPanel *p = PanelFor(d.Id)) {
                    const QString c = p->Caption(), h = p->Hint();
                    t->addTab(p, QString());
                    // The caption is put back because addTab was given an empty text.
                    p->SetCaptionAndHint(c, h);
                }
            return t;
        }
        auto *s = new QSplitter(Z.ZoneKind == TDocumentZone::Horizontal ? Qt::Horizontal : Qt::Vertical);
        s->setChildrenCollapsible(false);
        QList<int> sizes;
        for (const TDocumentZone &c : Z.Children) {
            s->addWidget(Build(c));
            sizes << c.Size;
        }
        if (!sizes.isEmpty())
            s->setSizes(sizes);
        return s;
    }
};
} // namespace

bool TDocumentArea::LoadZones(const QByteArray &Xml)
{
    QList<TDocumentZone> zones;
    // Unreadable or empty XML changes nothing.
    if (!ReadZoneListXml(Xml, zones) || zones.isEmpty())
        return false;
    TZoneBuild b;
    // Take every panel out of the old tree (they are placed again below).
    for (TDocumentTabZone *t : TabZones()) {
        const QSignalBlocker block(t);
        while (t->count() > 0) {
            if (auto *p = t->Panel(0))
                b.Leftover << p;
            t->removeTab(0);
        }
    }
    for (TDocumentPanel *p : std::as_const(b.Leftover))
        p->setParent(nullptr);
    TDocumentZone top = zones.first();
    // Several top-level zones are laid side by side in a horizontal splitter.
    if (zones.size() > 1) {
        top = TDocumentZone();
        top.ZoneKind = TDocumentZone::Horizontal;
        top.Children = zones;
    }
    QWidget *root = b.Build(top);
    // The old tree is deleted by SetRoot, since its root is still this area's child.
    SetRoot(root);
    // Documents the layout does not name: into the second zone below the
    // root, else the first tab zone, so that none is lost from sight.
    TDocumentTabZone *target = nullptr;
    // With a root splitter [A, B], leftovers go to the first tab zone inside B.
    if (auto *s = qobject_cast<QSplitter *>(root); s && s->count() > 1) {
        QList<TDocumentTabZone *> in;
        CollectTabZones(s->widget(1), in);
        if (!in.isEmpty())
            target = in.first();
    }
    if (!target)
        target = FirstTabZone();
    for (TDocumentPanel *p : std::as_const(b.Leftover)) {
        const QString c = p->Caption(), h = p->Hint();
        const QSignalBlocker block(target);
        target->addTab(p, QString());
        p->SetCaptionAndHint(c, h);
    }
    ApplyTabOptions();
    // The active document's tab is brought forward in its new zone.
    if (TChildForm *active = DocumentManager().ActiveChild())
        if (TDocumentPanel *p = active->Panel())
            p->ShowPanel();
    DocumentTabsChanged = true;
    return true;
}
