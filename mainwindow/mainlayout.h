#pragma once
// The designed layout of the main window as constant tables: the toolbars
// (side, row, shown at the first start), the menus with their sub-menus and
// the popup menus. The tables are generated from mainlayout.txt.
//
// An item is either an action of the catalogue (Caption null) or a named
// item of the main window with its caption: a sub-menu when a menu of that
// name exists (FindMenu), else a list or a toolbar box.
#include <QString>

enum class TToolbarSide { Top, Bottom, Left, Right };

struct TLayoutItem
{
    const char16_t *Name;
    const char16_t *Caption;   // null: an action
    bool SeparatorBefore;      // a separator line before this item
};

struct TToolbarSpec
{
    const char16_t *Name;      // "barStandard"
    const char16_t *Caption;   // "Standard"
    const char16_t *OldName;   // "tbStandard"; empty when none
    TToolbarSide Side;
    int Row;                   // 0 is the row nearest the window's edge
    bool ShownAtFirstStart;
    const TLayoutItem *Items;
    int Count;
};

struct TMenuSpec
{
    const char16_t *Name;
    const char16_t *Caption;   // null for popup menus
    const TLayoutItem *Items;
    int Count;
};

namespace MainLayout {
// The toolbars in their designed order ("barMainMenu" first: the menu bar).
int ToolbarCount();
const TToolbarSpec &Toolbar(int Index);
const TToolbarSpec *FindToolbar(const QString &Name);
// Sub-menus of menus and toolbars, and the popup menus.
int MenuCount();
const TMenuSpec &Menu(int Index);
const TMenuSpec *FindMenu(const QString &Name);
int PopupCount();
const TMenuSpec &Popup(int Index);
const TMenuSpec *FindPopup(const QString &Name);
} // namespace MainLayout
