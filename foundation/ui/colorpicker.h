#pragma once
// The colour picker that the colour swatch panels open. The web-tools
// subsystem installs its own picker at start-up; until then (and in tests
// that install fakes) a plain QColorDialog serves.
#include "colors.h"

#include <QString>

#include <functional>

class QWidget;

// Opens the picker on the lower-cased ColorText, keeping its form ("rgb(",
// "rgba(", "hsl(", "hsla(" prefixes, otherwise hex); ExtraColors1 and
// ExtraColors2 are extra colour lists to offer (may be empty). Confirmed:
// ColorText receives the chosen colour in that form and the result is true;
// cancelled: ColorText is unchanged and the result is false.
using TShowColorPickerForText = std::function<bool(QWidget *Owner, QString &ColorText, const QString &ExtraColors1,
                                                   const QString &ExtraColors2)>;
// Opens the picker on Color; confirmed: Color receives the choice, true.
using TShowColorPickerForColor = std::function<bool(QWidget *Owner, TColor &Color)>;

bool ShowColorPickerForText(QWidget *Owner, QString &ColorText, const QString &ExtraColors1 = QString(),
                            const QString &ExtraColors2 = QString());
bool ShowColorPickerForColor(QWidget *Owner, TColor &Color);
// Installs the pickers; an empty function restores the QColorDialog default.
void SetColorPickerHooks(TShowColorPickerForText ForText, TShowColorPickerForColor ForColor);
// True while both pickers are installed.
bool ColorPickerHooksInstalled();
// Picks a colour from anywhere on the screen (the picker's "Select..."
// button); true with Color set, false when cancelled or impossible.
// Installed by the web tools; default: none.
extern std::function<bool(QWidget *Owner, TColor &Color)> PickScreenColorHook;

// The output form (FormatColorText's Format) that a colour text asks for:
// 2 "rgb(", 3 "rgba(", 4 "hsl(", 5 "hsla(", otherwise 0 (hex).
int ColorTextFormat(const QString &ColorText);
