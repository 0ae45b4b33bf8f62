/*
 * Records, restores and stores a window's normal rectangle and maximised state, and keeps a
 * restored window on a screen. GetFormPlacement and ApplyFormPlacement work through a
 * TFormPlacement in memory; SaveFormPlacement and LoadFormPlacement work through a settings key.
 * Both recording paths take their rectangle from NormalRect. Both restoring paths first clear the
 * maximised and minimised states, then set size and position, then call MakeFormFullyVisible, and
 * only then maximise again if that was recorded.
 */
#include "formplacement.h"

#include "settingsstore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <exception>

namespace {

// The stored width carries 4 extra pixels (a frame allowance of old).
constexpr int StoredWidthExtra = 4;

// Returns the screen whose geometry overlaps Rect by the largest area, or nullptr when Rect
// touches no screen. Only a strictly larger area replaces the best, so a tie keeps the earlier
// screen. Example: an 800x600 rectangle with 300 px of its width on screen A and 500 px on screen
// B picks B.
QScreen *ScreenHoldingMost(const QRect &Rect)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect r = s->geometry().intersected(Rect);
        // The area is computed in 64 bits so that the product of two large ints cannot overflow.
        const qint64 area = qint64(r.width()) * r.height();
        if (!r.isEmpty() && area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    return best;
}

// Returns the bounding rectangle of all screens, or an empty QRect when there is no primary
// screen. LoadFormPlacement tests stored positions against its right and bottom edges.
QRect DesktopRect()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualGeometry() : QRect();
}

// The normal (restored) rectangle: frame position, client size.
QRect NormalRect(QWidget *Form)
{
    if (!Form->isMaximized())
        return QRect(Form->pos(), Form->size());
    // normalGeometry is a client rectangle. Shifting it back by the client-to-frame offset gives
    // the frame position, the same thing pos() gives in the other branch.
    const QPoint frameOffset = Form->geometry().topLeft() - Form->frameGeometry().topLeft();
    return Form->normalGeometry().translated(-frameOffset);
}

} // namespace

void MakeFormFullyVisible(QWidget *Form)
{
    if (!Form)
        return;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // The frame adds to the client area once the window exists.
    const QRect frame = Form->frameGeometry();
    const QRect client = Form->geometry();
    // extraW and extraH turn a client size into an outer size and back.
    const int extraW = frame.width() - client.width();
    const int extraH = frame.height() - client.height();

    QScreen *screen = ScreenHoldingMost(frame);
    const bool onNoScreen = screen == nullptr;
    if (onNoScreen)
        screen = primary;
    const QRect area = screen->availableGeometry();

    QSize size = client.size();
    // The client is capped so that client plus frame fits the available area. Example: area 1000
    // wide, frame 16, client 1200 gives a client width of 984.
    size.setWidth(qMin(size.width(), area.width() - extraW));
    size.setHeight(qMin(size.height(), area.height() - extraH));
    if (size != client.size())
        Form->resize(size);
    const QSize outer(size.width() + extraW, size.height() + extraH);

    QPoint pos = frame.topLeft();
    if (onNoScreen) {
        pos = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    } else {
        // QRect's right() is inclusive, hence the +1. Example: area 0..1919, outer width 800, x
        // 1500 is bounded to at most 1120.
        pos.setX(qBound(area.left(), pos.x(), area.right() + 1 - outer.width()));
        pos.setY(qBound(area.top(), pos.y(), area.bottom() + 1 - outer.height()));
    }
    if (pos != frame.topLeft())
        Form->move(pos);
}

void GetFormPlacement(QWidget *Form, TFormPlacement &Placement)
{
    // The reset means that a null Form leaves Valid false and every field zero.
    Placement = TFormPlacement();
    if (!Form)
        return;
    const QRect r = NormalRect(Form);
    Placement.Maximized = Form->isMaximized();
    Placement.Left = r.left();
    Placement.Top = r.top();
    // A smaller size leaves Width and Height at 0 ("not recorded"), so ApplyFormPlacement keeps
    // the form's current size.
    if (r.height() > 40 && r.width() > 50) {
        Placement.Width = r.width();
        Placement.Height = r.height();
    }
    Placement.Valid = true;
}

void ApplyFormPlacement(const TFormPlacement &Placement, QWidget *Form)
{
    if (!Form || !Placement.Valid)
        return;
    // A maximised window takes new bounds only once it is normal again.
    Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    QSize size = Form->size();
    if (Placement.Height > 40)
        size.setHeight(Placement.Height);
    if (Placement.Width > 50)
        size.setWidth(Placement.Width);
    Form->resize(size);
    Form->move(Placement.Left, Placement.Top);
    // This runs before maximising, so the normal rectangle that the window returns to lies on a
    // screen.
    MakeFormFullyVisible(Form);
    if (Placement.Maximized)
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
}

void SaveFormPlacement(QWidget *Form, const QString &Key)
{
    if (!Form)
        return;
    try {
        TRegistryAPI reg(false);
        // When the key can be neither opened nor created, nothing is written.
        if (!reg.OpenKey(Key, true))
            return;
        const bool maximized = Form->isMaximized();
        const QRect r = NormalRect(Form);
        reg.WriteInteger("Top", r.top());
        reg.WriteInteger("Left", r.left());
        reg.WriteInteger("Width", r.width() + StoredWidthExtra);
        reg.WriteInteger("Height", r.height());
        reg.WriteBool("Maximized", maximized);
    } catch (const std::exception &) {
    }
}

bool LoadFormPlacement(QWidget *Form, const QString &Key)
{
    if (!Form)
        return false;
    try {
        TRegistryAPI reg(false);
        if (!reg.KeyExists(Key) || !reg.OpenKey(Key, false))
            return false;
        Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        QPoint pos = Form->pos();
        QSize size = Form->size();
        if (reg.ValueExists("Top"))
            pos.setY(reg.ReadInteger("Top"));
        if (reg.ValueExists("Left"))
            pos.setX(reg.ReadInteger("Left"));
        // qMax(1, …) keeps the size positive even when a stored width is 4 or less.
        if (reg.ValueExists("Width"))
            size.setWidth(qMax(1, reg.ReadInteger("Width") - StoredWidthExtra));
        if (reg.ValueExists("Height"))
            size.setHeight(qMax(1, reg.ReadInteger("Height")));
        const QRect desktop = DesktopRect();
        // Example: a desktop bottom of 1079 gives a threshold of 1075, so a stored Top of 1075 or
        // more becomes 20.
        if (pos.y() >= desktop.bottom() + 1 - 5)
            pos.setY(20);
        if (pos.x() >= desktop.right() + 1 - 5)
            pos.setX(20);
        Form->resize(size);
        Form->move(pos);
        MakeFormFullyVisible(Form);
        if (reg.ValueExists("Maximized") && reg.ReadBool("Maximized"))
            Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
