#pragma once
// System colours over the application palette.
//
// A colour value with FF in its top byte names a system colour by the index
// in its low byte. They map to the roles of QGuiApplication::palette()
// (Active group unless given):
//
//  index  system colour                  palette role
//   0     scroll bar                     Button
//   1     desktop                        Dark
//   2     active caption                 Highlight
//   3     inactive caption               Inactive Highlight
//   4     menu                           Window
//   5     window                         Base
//   6     window frame                   Shadow
//   7     menu text                      WindowText
//   8     window text                    Text
//   9     caption text                   HighlightedText
//  10     active border                  Window
//  11     inactive border                Window
//  12     application workspace          Dark
//  13     highlight                      Highlight
//  14     highlighted text               HighlightedText
//  15     button face                    Button
//  16     button shadow                  Mid
//  17     grey (disabled) text           Disabled Text
//  18     button text                    ButtonText
//  19     inactive caption text          Inactive HighlightedText
//  20     button highlight               Light
//  21     3-D dark shadow                Shadow
//  22     3-D light                      Midlight
//  23     tool tip text                  ToolTipText
//  24     tool tip background            ToolTipBase
//  25     (unused)                       Window
//  26     hot-tracked item               Link
//  27     active caption gradient        Highlight
//  28     inactive caption gradient      Window
//  29     menu highlight                 Highlight
//  30     menu bar                       Window
//  other indices give black.
#include "colors.h"

// The current value (00BBGGRR) of system colour Index from the palette.
TColor SystemColorFromPalette(int Index);
// Makes ResolveSystemColor (and ColorToHexResolved) use the palette. Called
// once at start-up, after the application object exists.
void InstallPaletteSystemColors();
