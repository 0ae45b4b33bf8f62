#pragma once
// The icons of the commands and of the main window's toolbar items. Each
// item is named by a freedesktop icon name: one of the installed breeze theme
// where one fits, else one of the program's own web-command icons
// ("vellumo-..."), drawn by icons/gen_icons.py into two icon themes of the
// program's resources: "vellumo" (for light styles, inheriting breeze) and
// "vellumo-dark" (for dark styles, inheriting breeze-dark). The icons follow
// the theme of the interface style: QIcon looks them up again when the theme
// name changes.
#include <QIcon>
#include <QString>

// The icon name of an action or a toolbar item ("ActFileNew",
// "MenuHeading"); empty when it has none.
QString CommandIconName(const QString &ItemName);
// Its icon from the current theme (a null icon when it has none).
QIcon CommandIcon(const QString &ItemName);
// Every item name that has an icon.
QStringList CommandIconItems();

// The icon theme for the light or the dark interface.
QString CommandIconTheme(bool Dark);
// Makes the program's icon themes available (their resources and the
// desktop's icon folders) and selects the theme for Dark.
void InstallCommandIcons(bool Dark);
// Selects the icon theme for Dark (the interface style's switch).
void SelectCommandIconTheme(bool Dark);
