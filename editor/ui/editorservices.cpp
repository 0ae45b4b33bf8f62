#include "editorservices.h"

#include "easyutils.h"
#include "rtfgraphics.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace {

bool HaveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Shift = 1, Alt = 2, Ctrl = 4, as the core's shift states count them.
uint16_t ShiftStateOf(Qt::KeyboardModifiers m)
{
    uint16_t s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::AltModifier)
        s |= 2;
    if (m & Qt::ControlModifier)
        s |= 4;
    return s;
}

// A file name (absolute, or relative to the working folder) or an address.
QUrl UrlOf(const QString &s)
{
    if (QFileInfo::exists(s))
        return QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
    const QUrl url = QUrl::fromUserInput(s, QDir::currentPath(), QUrl::AssumeLocalFile);
    return url;
}

void ReadScreenMetrics()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    ScreenLogPixelsX = qRound(screen->logicalDotsPerInchX());
    ScreenLogPixelsY = qRound(screen->logicalDotsPerInchY());
    ScreenHighColor = screen->depth() > 8;
}

} // namespace

void InstallEditorServices()
{
    TEasyUtilsHooks &h = EasyUtilsHooks();
    h.ShellOpen = [](const QString &s) {
        if (!s.isEmpty())
            QDesktopServices::openUrl(UrlOf(s));
    };
    if (HaveGui()) {
        // The keyboard as it is now, not as the last event saw it.
        h.IsAltDown = [] { return HaveGui() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier); };
        h.KeyShiftState = [] { return HaveGui() ? ShiftStateOf(QGuiApplication::queryKeyboardModifiers()) : 0; };
        ReadScreenMetrics();
    }
    InstallEasyRtfGraphics();
}

// Runs when the application object is made.
Q_COREAPP_STARTUP_FUNCTION(InstallEditorServices)
