/*
 * Routes colour-picking requests to installed hook functions and falls back to a QColorDialog.
 * Each hook is a function-local static built on first use, and SetColorPickerHooks replaces both
 * together; an empty std::function tests false, so the dialog serves again.
 */
#include "colorpicker.h"

#include <QColorDialog>
#include <QLocale>

#include <cmath>

namespace {

TShowColorPickerForText &TextHook()
{
    static TShowColorPickerForText hook;
    return hook;
}

TShowColorPickerForColor &ColorHook()
{
    static TShowColorPickerForColor hook;
    return hook;
}

QColor ToQColor(TColor Color)
{
    int r, g, b;
    SplitColorRGB(ResolveSystemColor(Color), r, g, b);
    return QColor(r, g, b);
}

TColor FromQColor(const QColor &C)
{
    return MakeColorRGB(C.red(), C.green(), C.blue());
}

// The extra colour lists are ignored here; the dialog always uses Qt's own widget rather than the
// native one.
bool DefaultPickerForText(QWidget *Owner, QString &ColorText, const QString &, const QString &)
{
    const QString text = ColorText.toLower();
    const int format = ColorTextFormat(text);
    QString alphaText, hex;
    ParseColorText(text, alphaText, hex);
    QColor initial = hex.isEmpty() ? QColor(Qt::white) : ToQColor(HexToColor(hex));
    bool ok = false;
    const double alpha = alphaText.toDouble(&ok);
    // An unreadable alpha starts the dialog opaque; a readable one is clamped to 0..1.
    initial.setAlphaF(ok ? qBound(0.0, alpha, 1.0) : 1.0);
    QColorDialog::ColorDialogOptions options = QColorDialog::DontUseNativeDialog;
    // Only the rgba and hsla forms show the alpha channel, so picking in other forms keeps alpha
    // at its starting value.
    if (format == 3 || format == 5)
        options |= QColorDialog::ShowAlphaChannel;
    const QColor chosen = QColorDialog::getColor(initial, Owner, QString(), options);
    // An invalid colour is how getColor reports a cancel; ColorText is then left as it was.
    if (!chosen.isValid())
        return false;
    // Alpha in the shortest decimal form, at most two places.
    QString chosenAlpha = QString::number(std::round(chosen.alphaF() * 100) / 100, 'g', 3);
    // Example: alphaF 0.456 rounds to 0.46 and is written "0.46"; full opacity is written "1".
    ColorText = FormatColorText(FromQColor(chosen), format, chosenAlpha);
    return true;
}

bool DefaultPickerForColor(QWidget *Owner, TColor &Color)
{
    // The no-colour value has no RGB of its own, so the dialog starts on white.
    const QColor initial = Color == NoColorValue ? QColor(Qt::white) : ToQColor(Color);
    const QColor chosen = QColorDialog::getColor(initial, Owner, QString(), QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return false;
    Color = FromQColor(chosen);
    return true;
}

} // namespace

int ColorTextFormat(const QString &ColorText)
{
    // Leading spaces and case are ignored; hex, names and anything else give 0.
    const QString t = ColorText.trimmed().toLower();
    if (t.startsWith(u"rgba("))
        return 3;
    if (t.startsWith(u"rgb("))
        return 2;
    if (t.startsWith(u"hsla("))
        return 5;
    if (t.startsWith(u"hsl("))
        return 4;
    return 0;
}

bool ShowColorPickerForText(QWidget *Owner, QString &ColorText, const QString &ExtraColors1,
                            const QString &ExtraColors2)
{
    if (TextHook())
        return TextHook()(Owner, ColorText, ExtraColors1, ExtraColors2);
    return DefaultPickerForText(Owner, ColorText, ExtraColors1, ExtraColors2);
}

bool ShowColorPickerForColor(QWidget *Owner, TColor &Color)
{
    if (ColorHook())
        return ColorHook()(Owner, Color);
    return DefaultPickerForColor(Owner, Color);
}

bool ColorPickerHooksInstalled() { return TextHook() && ColorHook(); }

std::function<bool(QWidget *Owner, TColor &Color)> PickScreenColorHook;

void SetColorPickerHooks(TShowColorPickerForText ForText, TShowColorPickerForColor ForColor)
{
    // Both hooks are replaced on each call; passing an empty function for one restores its dialog
    // while keeping nothing of the former hook.
    TextHook() = std::move(ForText);
    ColorHook() = std::move(ForColor);
}
