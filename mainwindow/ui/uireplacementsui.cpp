/*
 * Gives each tab zone of the document area a drop-down list of its tabs, and shows widgets' tool
 * tips through one shared hint window. CreateTabsMenu builds a fresh menu from TabsMenuCaptions
 * each time a zone's corner button is clicked, and TTabZoneWatcher adds that button to zones that
 * appear later by rescanning after child or layout events. THintFilter sits on the whole
 * application: a ToolTip event is sent to HintWindow and ActivateHint, which picks a screen,
 * places the window and chooses an animation. Mouse, key, wheel and leave events hide the hint,
 * except while ActivateHint is still running.
 */
#include "uireplacementsui.h"

#include "childform.h"
#include "documentarea.h"

#include <QAbstractAnimation>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

QStringList TabsMenuCaptions(QTabWidget *Zone)
{
    // The files list gets an entry only for tabs whose panel has a form, so the two lists have the
    // same length only when every tab holds a document window.
    QStringList captions, files;
    for (int i = 0; i < Zone->count(); ++i) {
        captions << Zone->tabText(i);
        auto *panel = qobject_cast<TDocumentPanel *>(Zone->widget(i));
        if (panel && panel->Form())
            files << panel->Form()->FName;
    }
    return UniqueTabCaptions(captions, files);
}

QMenu *CreateTabsMenu(QTabWidget *Zone, QWidget *Parent)
{
    auto *menu = new QMenu(Parent);
    auto *group = new QActionGroup(menu);
    const QStringList captions = TabsMenuCaptions(Zone);
    // The actions can fire after tabs or the zone are gone, so the lambda holds guarded pointers
    // that read as null rather than dangling.
    QPointer<QTabWidget> zone(Zone);
    for (int i = 0; i < captions.size(); ++i) {
        QAction *a = menu->addAction(captions[i]);
        a->setCheckable(true);
        // The group below is exclusive, so only the current tab's item shows a check.
        a->setChecked(i == Zone->currentIndex());
        group->addAction(a);
        QPointer<QWidget> page(Zone->widget(i));
        QObject::connect(a, &QAction::triggered, menu, [zone, page] {
            if (!zone || !page)
                return;
            // The index is looked up again at trigger time because closing or moving tabs after
            // the menu was built shifts positions.
            const int index = zone->indexOf(page);
            if (index < 0)
                return;
            // A tab scrolled out of the strip moves to the front first.
            if (zone->tabBar()->tabRect(index).isEmpty() ||
                !zone->tabBar()->rect().contains(zone->tabBar()->tabRect(index))) {
                // removeTab does not delete the page, so it can be inserted again at index 0 with
                // the icon, text and tool tip saved first.
                const QIcon icon = zone->tabIcon(index);
                const QString text = zone->tabText(index), tip = zone->tabToolTip(index);
                zone->removeTab(index);
                zone->insertTab(0, page, icon, text);
                zone->setTabToolTip(0, tip);
            }
            zone->setCurrentWidget(page);
        });
    }
    return menu;
}

namespace {

void AddListButton(QTabWidget *Zone)
{
    // A zone that already has a top-right corner widget is left alone, so repeated scans add at
    // most one button per zone.
    if (Zone->cornerWidget(Qt::TopRightCorner))
        return;
    auto *button = new QToolButton(Zone);
    button->setObjectName(QStringLiteral("TabListButton"));
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    button->setToolTip(QStringLiteral("Documents"));
    QObject::connect(button, &QToolButton::clicked, Zone, [Zone, button] {
        // The menu is rebuilt at each click so it lists the current tabs; WA_DeleteOnClose frees
        // it once it closes, and it opens just below the button.
        QMenu *menu = CreateTabsMenu(Zone, button);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    Zone->setCornerWidget(button, Qt::TopRightCorner);
}

class TTabZoneWatcher : public QObject
{
public:
    // The first scan in the constructor covers zones that exist already.
    explicit TTabZoneWatcher(TDocumentArea *Area) : QObject(Area), FArea(Area) { Scan(); }
    void Scan()
    {
        for (TDocumentTabZone *z : FArea->TabZones())
            AddListButton(z);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // The scan is deferred to the event loop so a newly added zone is fully in place before it
        // is looked for; returning false lets every event go on as usual.
        if (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { Scan(); });
        return false;
    }

private:
    TDocumentArea *FArea;
};

// A guarded pointer, so that a destroyed hint window reads as null and HintWindow creates a new
// one.
QPointer<TQFHintWindow> TheHintWindow;

class THintFilter : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::ToolTip: {
            auto *w = qobject_cast<QWidget *>(Watched);
            auto *help = static_cast<QHelpEvent *>(Event);
            // With no tool tip, any visible hint is hidden and the event goes on to Qt's default
            // handling.
            if (!w || w->toolTip().isEmpty()) {
                if (TheHintWindow)
                    TheHintWindow->hide();
                return false;
            }
            TQFHintWindow *hint = HintWindow();
            hint->setText(w->toolTip());
            const QSize size = hint->sizeHint();
            // The hint goes 20 pixels below the cursor, sized to its text; returning true swallows
            // the event so Qt's own tool tip is not shown as well.
            hint->ActivateHint(QRect(help->globalPos() + QPoint(0, 20), size), w->toolTip());
            return true;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            // Showing the hint can raise some of these events itself, so the Activating flag keeps
            // ActivateHint from hiding its own window.
            if (TheHintWindow && TheHintWindow->isVisible() && !TheHintWindow->Activating())
                TheHintWindow->hide();
            return false;
        default:
            return false;
        }
    }
};

} // namespace

void InstallTabListMenus(TDocumentArea *Area)
{
    // A property on the area marks it as done, so a second call for the same area returns at once.
    if (!Area || Area->property("vellumoTabListMenus").toBool())
        return;
    Area->setProperty("vellumoTabListMenus", true);
    auto *watcher = new TTabZoneWatcher(Area);
    // Only widgets that exist now get the filter; their ChildAdded and LayoutRequest events
    // trigger the rescans.
    Area->installEventFilter(watcher);
    // Zones are created inside splitters too.
    for (QWidget *w : Area->findChildren<QWidget *>())
        w->installEventFilter(watcher);
}

TQFHintWindow::TQFHintWindow(QWidget *Parent)
    : QLabel(Parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // The window shows without taking focus and paints with the palette's tool-tip colours.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setMargin(2);
    setWordWrap(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void TQFHintWindow::ActivateHint(const QRect &Rect, const QString &Hint)
{
    FActivating = true;
    setText(Hint);
    QScreen *screen = QGuiApplication::screenAt(Rect.topLeft());
    if (!screen) {
        // The nearest screen to the corner.
        qint64 best = -1;
        // The nearest screen by squared distance from the rectangle's top-left corner; dx and dy
        // are 0 inside a screen's span, e.g. a screen spanning x 0 to 1919 and a left edge at 2000
        // gives dx 81. The products are taken in 64 bits so large offsets cannot overflow.
        for (QScreen *s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            const int dx = std::max({g.left() - Rect.left(), 0, Rect.left() - g.right()});
            const int dy = std::max({g.top() - Rect.top(), 0, Rect.top() - g.bottom()});
            const qint64 d = qint64(dx) * dx + qint64(dy) * dy;
            if (best < 0 || d < best) {
                best = d;
                screen = s;
            }
        }
    }
    // With no screen at all, a fixed rectangle is used as the monitor.
    const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QRect placed = PlaceHint(Rect, monitor);
    setGeometry(placed);
    // The time since the last activation goes to ChooseHintAnimation, or the largest value when no
    // hint has been shown yet.
    const qint64 since = FLastActive.isValid() ? FLastActive.elapsed() : std::numeric_limits<qint64>::max();
    FLastAnimation = ChooseHintAnimation(since, int(Hint.size()), QApplication::isEffectEnabled(Qt::UI_AnimateTooltip),
                                         QApplication::isEffectEnabled(Qt::UI_FadeTooltip), placed.top(),
                                         QCursor::pos().y());
    switch (FLastAnimation) {
    case THintAnimation::None:
        setWindowOpacity(1.0);
        break;
    case THintAnimation::Fade: {
        // The fade runs opacity from 0 to 1 over 100 ms; the animation is a child of the window
        // and deletes itself when it stops.
        setWindowOpacity(0.0);
        auto *a = new QPropertyAnimation(this, "windowOpacity", this);
        a->setDuration(100);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->start(QAbstractAnimation::DeleteWhenStopped);
        break;
    }
    case THintAnimation::SlideDown:
    case THintAnimation::SlideUp: {
        setWindowOpacity(1.0);
        auto *a = new QPropertyAnimation(this, "geometry", this);
        a->setDuration(100);
        // A slide starts as a strip one pixel high at the top (down) or the bottom (up) of the
        // final rectangle and grows to it.
        const QRect start = FLastAnimation == THintAnimation::SlideDown
                                ? QRect(placed.topLeft(), QSize(placed.width(), 1))
                                : QRect(QPoint(placed.left(), placed.bottom()), QSize(placed.width(), 1));
        a->setStartValue(start);
        a->setEndValue(placed);
        a->start(QAbstractAnimation::DeleteWhenStopped);
        break;
    }
    }
    show();
    raise();
    update();
    // The timer is restarted after showing, so the next call measures the gap from this hint.
    FLastActive.start();
    FActivating = false;
}

TQFHintWindow *HintWindow()
{
    // Created on first use with no parent.
    if (!TheHintWindow)
        TheHintWindow = new TQFHintWindow;
    return TheHintWindow;
}

void InstallHintWindow()
{
    // A static guard installs the filter once; its parent is the application, which deletes it.
    static THintFilter *filter = nullptr;
    if (filter)
        return;
    filter = new THintFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}
