/*
 * Turns an interface style from the table into widget looks: a Fusion proxy style, a light or dark
 * palette and a generated style sheet. ApplyInterfaceStyle is the entry point. It clamps the
 * index, switches the dark mode, installs the proxy, palette, icon theme and the sheet built by
 * InterfaceStyleSheet, and restores the window's geometry afterwards. The sheet reads its colours
 * from the style entry and its dock style. A colour equal to SystemColor falls back to a role of
 * the chosen palette. RefreshEditorsForScheme is installed as the dark-mode hook that repaints the
 * document editors after a scheme change.
 */
#include "interfacestylesui.h"

#include "commandicons.h"
#include "constants.h"
#include "childform.h"
#include "childformmanager.h"
#include "displayoptions.h"
#include "easyeditwidget.h"
#include "qf_documents.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Keeps the low 24 bits and pads them to six lowercase hex digits: 0x0078D7 gives "#0078d7".
QString Hex(int Rgb) { return QStringLiteral("#%1").arg(uint(Rgb) & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

// A colour of the table, or the palette's colour for SystemColor.
QString ColorOr(int Rgb, const QPalette &P, QPalette::ColorRole Role)
{
    // SystemColor has to be tested before Hex, since Hex would mask the value into an ordinary
    // colour.
    return Rgb == SystemColor ? P.color(Role).name() : Hex(Rgb);
}

// Forces full opacity, so a plain 0xRRGGBB value is never taken as transparent.
QColor Rgb(int V) { return QColor::fromRgb(QRgb(0xFF000000u | uint(V))); }

// Fusion with disabled icons faded out: Fusion's own disabled icons map the
// ink between black and white around the window colour, so light icons on
// the dark bars came out as bright as enabled ones.
class TInterfaceStyleProxy : public QProxyStyle
{
public:
    // Fusion is the base style. The object name is what ApplyInterfaceStyle checks to avoid
    // installing a second proxy.
    TInterfaceStyleProxy() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setObjectName(QStringLiteral("QuarnfoldStyle"));
    }
    QPixmap generatedIconPixmap(QIcon::Mode Mode, const QPixmap &Pixmap, const QStyleOption *Option) const override
    {
        // Only disabled, non-empty pixmaps are changed. Every other mode is left to Fusion.
        if (Mode != QIcon::Disabled || Pixmap.isNull())
            return QProxyStyle::generatedIconPixmap(Mode, Pixmap, Option);
        QImage faded(Pixmap.size(), QImage::Format_ARGB32_Premultiplied);
        // Keeping the device pixel ratio stops a high-DPI icon from being drawn at a different
        // size.
        faded.setDevicePixelRatio(Pixmap.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        // The disabled icon is the original drawn at 35 % opacity over transparency, whatever the
        // window colour.
        p.setOpacity(0.35);
        p.drawPixmap(0, 0, Pixmap);
        p.end();
        return QPixmap::fromImage(faded);
    }
};

// The editors take the current colours again. A general colour set without
// its own gutter colour ("no colour": the light set by default) gives the
// gutter back its built-in colours, so a dark gutter does not outlive the
// dark mode.
void RefreshEditorsForScheme()
{
    RefreshAllDocumentEditors();
    // Any other gutter colour is left as RefreshAllDocumentEditors set it.
    if (CurrentColors.GutterColor != 0x1FFFFFFF)
        return;
    // A default-constructed gutter supplies the built-in brush and back colour.
    const TEasyEditorGutter defaults;
    for (TChildForm *f : DocumentManager().Children()) {
        // Forms without an editor are skipped.
        if (!f || !f->Editor)
            continue;
        TEasyEditorGutter *g = f->Editor->Editor().Gutter();
        g->SetBrush(defaults.Brush());
        g->SetBackColor(defaults.BackColor());
        f->Editor->viewport()->update();
    }
}

} // namespace

int ScreenDpi()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Physical dots per inch: 96 logical at a pixel ratio of 1.5 gives 144. Without a primary
    // screen it is 96.
    return s ? qRound(s->logicalDotsPerInch() * s->devicePixelRatio()) : 96;
}

// A fixed light palette. Disabled text, window text and button text are a mid grey; every other
// role is set for all colour groups.
QPalette LightInterfacePalette()
{
    QPalette p;
    p.setColor(QPalette::Window, Rgb(0xF0F0F0));
    p.setColor(QPalette::WindowText, Rgb(0x000000));
    p.setColor(QPalette::Base, Rgb(0xFFFFFF));
    p.setColor(QPalette::AlternateBase, Rgb(0xF5F5F5));
    p.setColor(QPalette::ToolTipBase, Rgb(0xFFFFE1));
    p.setColor(QPalette::ToolTipText, Rgb(0x000000));
    p.setColor(QPalette::PlaceholderText, Rgb(0x808080));
    p.setColor(QPalette::Text, Rgb(0x000000));
    p.setColor(QPalette::Button, Rgb(0xF0F0F0));
    p.setColor(QPalette::ButtonText, Rgb(0x000000));
    p.setColor(QPalette::BrightText, Rgb(0xFFFFFF));
    p.setColor(QPalette::Light, Rgb(0xFFFFFF));
    p.setColor(QPalette::Midlight, Rgb(0xE3E3E3));
    p.setColor(QPalette::Mid, Rgb(0xA0A0A0));
    p.setColor(QPalette::Dark, Rgb(0xA0A0A0));
    p.setColor(QPalette::Shadow, Rgb(0x696969));
    p.setColor(QPalette::Highlight, Rgb(0x0078D7));
    p.setColor(QPalette::HighlightedText, Rgb(0xFFFFFF));
    p.setColor(QPalette::Link, Rgb(0x0066CC));
    p.setColor(QPalette::Disabled, QPalette::Text, Rgb(0x6D6D6D));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Rgb(0x6D6D6D));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Rgb(0x6D6D6D));
    return p;
}

// The dark counterpart, with the same roles set.
QPalette DarkInterfacePalette()
{
    QPalette p;
    p.setColor(QPalette::Window, Rgb(0x2D2D30));
    p.setColor(QPalette::WindowText, Rgb(0xF1F1F1));
    p.setColor(QPalette::Base, Rgb(0x252526));
    p.setColor(QPalette::AlternateBase, Rgb(0x2D2D30));
    p.setColor(QPalette::ToolTipBase, Rgb(0x252526));
    p.setColor(QPalette::ToolTipText, Rgb(0xF1F1F1));
    p.setColor(QPalette::PlaceholderText, Rgb(0x8A8A8A));
    p.setColor(QPalette::Text, Rgb(0xF1F1F1));
    p.setColor(QPalette::Button, Rgb(0x3F3F46));
    p.setColor(QPalette::ButtonText, Rgb(0xF1F1F1));
    p.setColor(QPalette::BrightText, Rgb(0xFFFFFF));
    p.setColor(QPalette::Light, Rgb(0x505058));
    p.setColor(QPalette::Midlight, Rgb(0x46464E));
    p.setColor(QPalette::Mid, Rgb(0x2A2A2E));
    p.setColor(QPalette::Dark, Rgb(0x1E1E1E));
    p.setColor(QPalette::Shadow, Rgb(0x101010));
    p.setColor(QPalette::Highlight, Rgb(0x3399FF));
    p.setColor(QPalette::HighlightedText, Rgb(0xFFFFFF));
    p.setColor(QPalette::Link, Rgb(0x5CB3FF));
    p.setColor(QPalette::Disabled, QPalette::Text, Rgb(0x7A7A7A));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Rgb(0x7A7A7A));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Rgb(0x7A7A7A));
    return p;
}

QString InterfaceStyleSheet(int Index, int Dpi)
{
    // The palette is picked by the style's Dark flag and supplies every colour the table leaves as
    // SystemColor.
    const TInterfaceStyle &s = InterfaceStyle(Index);
    const QPalette p = s.Dark ? DarkInterfacePalette() : LightInterfacePalette();
    const TDockStyle &dock = DockStyle(QString::fromUtf16(s.DockStyle), Dpi);
    const QString background = ColorOr(s.Background, p, QPalette::Button);
    const QString statusColor = ColorOr(s.StatusColor, p, QPalette::Button);
    const QString statusText = ColorOr(s.StatusText, p, QPalette::WindowText);
    // Classic keeps the flat status colour.
    QString statusBackground = statusColor;
    switch (s.StatusLook) {
    case TStatusBarLook::Classic:
        break;
    case TStatusBarLook::Gradient: // the custom gradient of the table: one colour to the same
        statusBackground = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %1)").arg(statusColor);
        break;
    case TStatusBarLook::SystemGradient:
        // Runs from the palette's Light colour at the top down to its Button colour.
        statusBackground = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                               .arg(p.color(QPalette::Light).name(), p.color(QPalette::Button).name());
        break;
    case TStatusBarLook::OfficeGradient:
        statusBackground = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #afd2ff)");
        break;
    }
    // Either a one-pixel top border in the palette's Mid colour or no border at all.
    const QString border = s.StatusTopBorder ? QStringLiteral("border-top: 1px solid %1;").arg(p.color(QPalette::Mid).name())
                                             : QStringLiteral("border: none;");
    const QString text = p.color(QPalette::WindowText).name();
    const QString tabBack = ColorOr(dock.TabBackground, p, QPalette::Button);
    const QString tabText = ColorOr(dock.TabText, p, QPalette::ButtonText);
    const QString tabActive = ColorOr(dock.ActiveTabBackground, p, QPalette::Base);
    const QString tabActiveText = ColorOr(dock.ActiveTabText, p, QPalette::Text);
    const QString headerBack = ColorOr(dock.HeaderBackground, p, QPalette::Button);
    const QString headerText = ColorOr(dock.HeaderText, p, QPalette::ButtonText);
    const QString site = ColorOr(dock.SiteBackground, p, QPalette::Window);
    // Flat toolbars take the plain background. Otherwise a vertical gradient runs from the
    // palette's Light colour into that background.
    const QString toolbar = s.FlatToolbars ? QStringLiteral("QToolBar { background: %1; border: none; spacing: 1px; }").arg(background)
                                           : QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
                                                            " border: none; spacing: 1px; }")
                                                 .arg(p.color(QPalette::Light).name(), background);

    QString css;
    css += QStringLiteral("QMainWindow { background: %1; }\n").arg(background);
    // The separator between docks is twice the dock margin plus one pixel: a margin of 2 gives 5
    // px.
    css += QStringLiteral("QMainWindow::separator { background: %1; width: %2px; height: %2px; }\n").arg(site).arg(dock.Margin * 2 + 1);
    css += QStringLiteral("QMenuBar { background: %1; color: %2; }\n").arg(background, text);
    css += QStringLiteral("QMenuBar::item:selected { background: %1; color: %2; }\n")
               .arg(p.color(QPalette::Highlight).name(), p.color(QPalette::HighlightedText).name());
    css += toolbar + QLatin1Char('\n');
    css += QStringLiteral("QStatusBar { background: %1; color: %2; %3 }\nQStatusBar QLabel { color: %2; }\n")
               .arg(statusBackground, statusText, border);
    // A dock border of SystemColor leaves the title without a bottom border.
    css += QStringLiteral("QDockWidget { color: %1; }\nQDockWidget::title { background: %2; padding: 3px; %3 }\n")
               .arg(headerText, headerBack,
                    dock.Border == SystemColor ? QString() : QStringLiteral("border-bottom: 1px solid %1;").arg(Hex(dock.Border)));
    css += QStringLiteral("TDocumentTabZone::pane { border: none; background: %1; }\n").arg(site);
    css += QStringLiteral("TDocumentTabZone > QTabBar { background: %1; }\n").arg(background);
    css += QStringLiteral("QTabBar::tab { background: %1; color: %2; border: 1px solid %3; padding: 3px 10px; }\n")
               .arg(tabBack, tabText, p.color(QPalette::Mid).name());
    css += QStringLiteral("QTabBar::tab:selected { background: %1; color: %2; }\n").arg(tabActive, tabActiveText);
    // The dark file comes last, after the generated rules, so by the usual cascade it takes
    // precedence at equal specificity. An unreadable file leaves the generated sheet as it is.
    if (s.Dark) {
        const QString file = GetDarkSkinFileName(Dpi);
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            css += QString::fromUtf8(f.readAll());
        else
            ReportMissingSkinFile(file);
    }
    return css;
}

void ApplyInterfaceStyle(QMainWindow *Window, int Index, int Dpi)
{
    // An out-of-range index is clamped before anything reads the table, so InterfaceStyle is only
    // called with a valid index.
    Index = ClampInterfaceStyle(Index);
    // Zero or a negative value means the primary screen's DPI.
    if (Dpi <= 0)
        Dpi = ScreenDpi();
    const TInterfaceStyle &s = InterfaceStyle(Index);
    UIStyle2 = Index; // always the style shown: the dark look needs no file
    // With a style sheet in place the application's style is the sheet's, set
    // over Fusion here before.
    if (qApp->styleSheet().isEmpty() && (!qApp->style() || qApp->style()->objectName() != u"QuarnfoldStyle"))
        QApplication::setStyle(new TInterfaceStyleProxy);
    // The editor refresh hook is installed only when none is set, so a hook set elsewhere is kept.
    if (!DarkModeHooks.RefreshEditors)
        DarkModeHooks.RefreshEditors = RefreshEditorsForScheme;
    // The dark mode is switched before the palette, icons and sheet are changed.
    SetDarkMode(s.Dark);
    // What is already in place is not set again: each of these restyles
    // every widget of the application.
    const QPalette palette = s.Dark ? DarkInterfacePalette() : LightInterfacePalette();
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
    // The icons follow: breeze and the program's own, light or dark.
    SelectCommandIconTheme(s.Dark);
    // The sheet is built on every call and compared as text, so switching to the style already
    // shown costs no restyle.
    const QString css = InterfaceStyleSheet(Index, Dpi);
    if (qApp->styleSheet() != css)
        qApp->setStyleSheet(css);
    // The window's geometry and state are taken before its palette is set and put back afterwards.
    // The geometry is restored only when the window is neither maximized nor full screen.
    if (Window) {
        const QRect geometry = Window->geometry();
        const Qt::WindowStates state = Window->windowState();
            Window->setPalette(QApplication::palette());
            Window->setWindowState(state);
        if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            Window->setGeometry(geometry);
    }
}
