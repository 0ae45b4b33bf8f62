/*
 * Maps the system-colour indices to palette roles through Roles, whose order must follow the index
 * table in the header. SystemColorFromPalette reads the application palette on every call, so a
 * palette change shows at once. InstallPaletteSystemColors registers it as the resolver.
 */
#include "syscolors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct RoleOf {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Entry n is system colour n, for indices 0 to 30. Several indices share a role: 4, 10, 11, 25, 28
// and 30 all read Window.
constexpr RoleOf Roles[31] = {
    {QPalette::Active, QPalette::Button},          {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},       {QPalette::Inactive, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},          {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},          {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},            {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},          {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Dark},            {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText}, {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Mid},             {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},      {QPalette::Inactive, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Light},           {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},        {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},     {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Link},            {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},          {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},
};

} // namespace

TColor SystemColorFromPalette(int Index)
{
    // An index out of range gives 0, which is black.
    if (Index < 0 || Index >= int(std::size(Roles)))
        return 0;
    const QPalette palette = QGuiApplication::palette();
    const QColor c = palette.color(Roles[Index].group, Roles[Index].role);
    // The palette colour's alpha is dropped; only red, green and blue are passed on.
    return MakeColorRGB(c.red(), c.green(), c.blue());
}

void InstallPaletteSystemColors()
{
    SetSystemColorResolver(&SystemColorFromPalette);
}
