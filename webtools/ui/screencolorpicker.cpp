/*
 * Picks a colour from the screen in one of two ways, chosen by the platform name. On Wayland it
 * calls the desktop portal's PickColor over D-Bus and waits in a local event loop until
 * TPortalResponse records the request's Response signal. On xcb it grabs every screen and joins
 * the grabs into one image over their united geometry. It then shows that image in a frameless,
 * stay-on-top dialog covering the same rectangle, where mouse moves update a small preview frame
 * and a press picks. When neither way yields a colour, a message box is shown and false is
 * returned.
 */
#include "screencolorpicker.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusArgument>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

QImage JoinScreenShots(const QList<TScreenShot> &Screens, QRect &Desktop)
{
    // Desktop starts as a null rectangle, and uniting with a null rectangle gives the other one,
    // so the loop yields the bounding box of all screens. For example, screens at (0,0 1920x1080)
    // and (1920,0 1280x1024) give (0,0 3200x1080).
    Desktop = QRect();
    for (const TScreenShot &s : Screens)
        Desktop = Desktop.united(s.Geometry);
    // With no screens, or only empty geometries, this returns a null image, which PickScreenColor
    // treats as the xcb way failing.
    if (Desktop.isEmpty())
        return QImage();
    QImage joined(Desktop.size(), QImage::Format_RGB32);
    // Black shows wherever no screen covers the bounding box, such as the 56-pixel strip below the
    // smaller screen in the example above.
    joined.fill(Qt::black);
    QPainter p(&joined);
    for (const TScreenShot &s : Screens) {
        QImage image = s.Image;
        // With the ratio reset, the image's physical pixels are drawn scaled into the screen's
        // logical rectangle.
        image.setDevicePixelRatio(1);
        // Each screen's rectangle is shifted so the desktop's top-left becomes (0,0); a screen at
        // (-1280,0) on a desktop starting at (-1280,0) is drawn at x 0.
        p.drawImage(QRect(s.Geometry.topLeft() - Desktop.topLeft(), s.Geometry.size()), image);
    }
    return joined;
}

TfmColorPickerScreen::TfmColorPickerScreen(QWidget *Owner, const QImage &Desktop, const QRect &Geometry)
    : QDialog(Owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Image(Desktop)
{
    setObjectName(QStringLiteral("fmColorPickerScreen"));
    setWindowTitle(QStringLiteral("Color Picker"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // Geometry is the desktop rectangle, so image pixel (x,y) lies under window point (x,y) and
    // ColourAt can read the event position directly.
    setGeometry(Geometry);
    PanelPreview = new QFrame(this);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    // The 41x41 outer panel holds the boxed 25x25 pnlPreview inset by 8 pixels; mouseMoveEvent
    // paints pnlPreview's background with the colour under the pointer.
    PanelPreview->setGeometry(0, 0, 41, 41);
    PanelPreview->setAutoFillBackground(true);
    pnlPreview = new QFrame(PanelPreview);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setFrameShape(QFrame::Box);
    pnlPreview->setGeometry(8, 8, 25, 25);
    pnlPreview->setAutoFillBackground(true);
    // Moves and clicks that land on the panel still reach the dialog, so the panel never blocks
    // picking.
    PanelPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor TfmColorPickerScreen::ColourAt(const QPoint &Pos) const
{
    // Outside the image the colour is invalid, and PickScreenColor returns false for it.
    return Image.valid(Pos) ? Image.pixelColor(Pos) : QColor();
}

void TfmColorPickerScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Image);
}

void TfmColorPickerScreen::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    QPalette pal = pnlPreview->palette();
    pal.setColor(QPalette::Window, ColourAt(pos));
    pnlPreview->setPalette(pal);
    // The panel follows 5 pixels below and right of the pointer, so it does not cover the pixel
    // being read.
    PanelPreview->move(pos + QPoint(5, 5));
}

void TfmColorPickerScreen::mousePressEvent(QMouseEvent *Event)
{
    // A press of any mouse button picks and closes the dialog.
    SelectedColor = ColourAt(Event->position().toPoint());
    accept();
}

void TfmColorPickerScreen::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyPressEvent(Event);
}

namespace {

// The desktop portal's PickColor; false when there is no portal or the
// user cancelled.
bool PortalPickColor(QColor &Colour)
{
    QDBusInterface screenshot(QStringLiteral("org.freedesktop.portal.Desktop"),
                              QStringLiteral("/org/freedesktop/portal/desktop"),
                              QStringLiteral("org.freedesktop.portal.Screenshot"), QDBusConnection::sessionBus());
    if (!screenshot.isValid())
        return false;
    // An empty parent-window string and no options are passed; the reply's first argument is the
    // object path of the request whose Response follows.
    const QDBusMessage reply = screenshot.call(QStringLiteral("PickColor"), QString(), QVariantMap());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    TPortalResponse response;
    QEventLoop loop;
    QObject::connect(&response, &TPortalResponse::Answered, &loop, &QEventLoop::quit);
    // If the subscription fails, the function returns before loop.exec(), which would otherwise
    // wait for a signal that never comes.
    if (!QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"), handle,
                                               QStringLiteral("org.freedesktop.portal.Request"),
                                               QStringLiteral("Response"), &response,
                                               SLOT(Response(uint, QVariantMap))))
        return false;
    loop.exec();
    // Only response code 0 counts as success; TPortalResponse starts at 1, so a missing answer is
    // never read as success.
    if (response.Code != 0 || !response.Results.contains(QStringLiteral("color")))
        return false;
    const QDBusArgument arg = response.Results.value(QStringLiteral("color")).value<QDBusArgument>();
    double r = 0, g = 0, b = 0;
    // The colour is read as a structure of three doubles and passed to fromRgbF.
    arg.beginStructure();
    arg >> r >> g >> b;
    arg.endStructure();
    Colour = QColor::fromRgbF(float(r), float(g), float(b));
    return true;
}

} // namespace

bool PickScreenColor(QWidget *Owner, QColor &Colour)
{
    const QString platform = QGuiApplication::platformName();
    // When the portal fails on Wayland, control falls through to the message box; screen grabbing
    // is not tried there.
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (PortalPickColor(Colour))
            return true;
    } else if (platform == QLatin1String("xcb")) {
        QList<TScreenShot> shots;
        for (QScreen *s : QGuiApplication::screens())
            shots << TScreenShot{s->geometry(), s->grabWindow(0).toImage()};
        QRect desktop;
        const QImage image = JoinScreenShots(shots, desktop);
        if (!image.isNull()) {
            TfmColorPickerScreen picker(Owner, image, desktop);
            // Both Cancel (Escape) and a click outside the image (an invalid colour) count as
            // nothing picked.
            if (picker.exec() != QDialog::Accepted || !picker.SelectedColor.isValid())
                return false;
            Colour = picker.SelectedColor;
            return true;
        }
    }
    QMessageBox::information(Owner, QStringLiteral("Color Picker"),
                             QStringLiteral("The screen cannot be read here: pick the colour in the dialog instead."));
    return false;
}
