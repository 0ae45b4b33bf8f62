/*
 * Turns editor colour values into real colours, converts them to and from QColor, and picks
 * readable text colours. System colours are looked up either through a resolver the program
 * installs or, when none is installed, through a fixed table of application palette roles.
 * EasyResolveColor is the common step: EasyQColor, the contrast helpers and EasyReadableTextColor
 * all resolve their inputs through it first.
 */
#include "easyeditdefs.h"

#include <cmath>

#include <QGuiApplication>
#include <QPalette>

namespace {

// The palette group and role that answer one system colour index.
struct RoleOfIndex
{
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// System colour index -> palette role, 0..30.
constexpr RoleOfIndex kRoles[] = {
    {QPalette::Active, QPalette::Button},            // 0 scroll bar
    {QPalette::Active, QPalette::Dark},              // 1 desktop
    {QPalette::Active, QPalette::Highlight},         // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},       // 3 inactive caption
    {QPalette::Active, QPalette::Window},            // 4 menu
    {QPalette::Active, QPalette::Base},              // 5 window
    {QPalette::Active, QPalette::Shadow},            // 6 window frame
    {QPalette::Active, QPalette::WindowText},        // 7 menu text
    {QPalette::Active, QPalette::Text},              // 8 window text
    {QPalette::Active, QPalette::HighlightedText},   // 9 caption text
    {QPalette::Active, QPalette::Window},            // 10 active border
    {QPalette::Active, QPalette::Window},            // 11 inactive border
    {QPalette::Active, QPalette::Dark},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},         // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},   // 14 highlighted text
    {QPalette::Active, QPalette::Button},            // 15 button face
    {QPalette::Active, QPalette::Mid},               // 16 button shadow
    {QPalette::Disabled, QPalette::Text},            // 17 grey text
    {QPalette::Active, QPalette::ButtonText},        // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText}, // 19 inactive caption text
    {QPalette::Active, QPalette::Light},             // 20 button highlight
    {QPalette::Active, QPalette::Shadow},            // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},          // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},       // 23 tool tip text
    {QPalette::Active, QPalette::ToolTipBase},       // 24 tool tip background
    {QPalette::Active, QPalette::Window},            // 25 unused
    {QPalette::Active, QPalette::Link},              // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},         // 27 active caption gradient
    {QPalette::Active, QPalette::Window},            // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},         // 29 menu highlight
    {QPalette::Active, QPalette::Window},            // 30 menu bar
};

// A single function-local resolver is shared by every call and created on first use; it stays
// empty until SetEasySystemColorResolver installs one.
TEasySystemColorResolver &Resolver()
{
    static TEasySystemColorResolver r;
    return r;
}

TEasyColor PaletteColor(int Index)
{
    // The table holds indexes 0..30, so -1 or 31 give black. Without a QGuiApplication there is no
    // palette to read, so that case also gives black.
    if (Index < 0 || Index >= int(std::size(kRoles)) || !qGuiApp)
        return EasyColorBlack;
    const QPalette pal = QGuiApplication::palette();
    return EasyFromQColor(pal.color(kRoles[Index].Group, kRoles[Index].Role));
}

} // namespace

// Installing an empty function switches lookup back to the palette, because EasySystemColor then
// tests false.
void SetEasySystemColorResolver(TEasySystemColorResolver R) { Resolver() = std::move(R); }

TEasyColor EasySystemColor(int Index)
{
    // The installed resolver's answer is masked to 24 bits, so it can never read as a system
    // colour or as EasyNoColor.
    if (Resolver())
        return Resolver()(Index) & 0x00FFFFFFu;
    return PaletteColor(Index);
}

TEasyColor EasyResolveColor(TEasyColor C)
{
    if (C == EasyNoColor)
        return C;
    // The low byte is the index; for example 0xFF00000D gives index 13, which is Active Highlight.
    if (IsEasySystemColor(C))
        return EasySystemColor(int(C & 0xFFu));
    return C & 0x00FFFFFFu;
}

QColor EasyQColor(TEasyColor C)
{
    if (C == EasyNoColor)
        return QColor();
    const TEasyColor v = EasyResolveColor(C);
    // Red sits in the low byte, so 0x0000FF becomes QColor(255, 0, 0).
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

double RelativeLuminance(TEasyColor C)
{
    const TEasyColor v = EasyResolveColor(C);
    const auto channel = [](TEasyColor Byte) {
        const double c = double(Byte & 0xFF) / 255.0;
        // Linearises one sRGB byte: 0 gives 0 and 255 gives 1.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Green is v >> 8 and blue is v >> 16. The lambda masks each one to a byte.
    return 0.2126 * channel(v) + 0.7152 * channel(v >> 8) + 0.0722 * channel(v >> 16);
}

} // namespace

double EasyContrastRatio(TEasyColor A, TEasyColor B)
{
    const double a = RelativeLuminance(A), b = RelativeLuminance(B);
    // The result is always at least 1; black against white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEasyColor EasyReadableTextColor(TEasyColor Text, TEasyColor Back)
{
    // EasyNoColor on either side returns Text unchanged, without any contrast test.
    if (Text == EasyNoColor || Back == EasyNoColor || EasyContrastRatio(Text, Back) >= 4.5)
        return Text;
    // On a tie between the two ratios, black wins.
    return EasyContrastRatio(Back, EasyColorBlack) >= EasyContrastRatio(Back, EasyColorWhite) ? EasyColorBlack
                                                                                             : EasyColorWhite;
}

TEasyColor EasyFromQColor(const QColor &C)
{
    // Colours in other specs, such as HSV, are converted first, and alpha is dropped.
    const QColor c = C.toRgb();
    return TEasyColor(c.red()) | (TEasyColor(c.green()) << 8) | (TEasyColor(c.blue()) << 16);
}
