/*
 * Exposes the generated layout tables (toolbars, menus, popup menus) by count, by index and by
 * name. Each name lookup walks its table in order and returns the first entry whose name matches,
 * or nullptr when none does.
 */
#include "mainlayout.h"

#include "mainlayout_gen.h"

#include <iterator>

namespace {
// The match is exact and case-sensitive: the char16_t name is viewed as a QStringView and compared
// as it stands.
template <typename T, size_t N>
const T *FindByName(const T (&Table)[N], const QString &Name)
{
    for (const T &entry : Table)
        if (QStringView(entry.Name) == Name)
            return &entry;
    return nullptr;
}
} // namespace

namespace MainLayout {
int ToolbarCount() { return int(std::size(MainLayoutData::Toolbars)); }
// Index is not checked here; callers keep it within 0 to ToolbarCount() - 1, and the same holds
// for Menu and Popup.
const TToolbarSpec &Toolbar(int Index) { return MainLayoutData::Toolbars[Index]; }
const TToolbarSpec *FindToolbar(const QString &Name) { return FindByName(MainLayoutData::Toolbars, Name); }
int MenuCount() { return int(std::size(MainLayoutData::Menus)); }
const TMenuSpec &Menu(int Index) { return MainLayoutData::Menus[Index]; }
const TMenuSpec *FindMenu(const QString &Name) { return FindByName(MainLayoutData::Menus, Name); }
int PopupCount() { return int(std::size(MainLayoutData::Popups)); }
const TMenuSpec &Popup(int Index) { return MainLayoutData::Popups[Index]; }
const TMenuSpec *FindPopup(const QString &Name) { return FindByName(MainLayoutData::Popups, Name); }
} // namespace MainLayout
