#pragma once
// Key combinations as 16-bit shortcut values and their text form.
//
// A value holds the key code in its low byte (the classic key codes of
// foundation/ui/keyboard.h: letters and digits are their upper-case
// characters, 0x70 F1, 0x2E Del, 0xC0 the grave accent key ...) and the
// modifiers in its high bits: 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt. 0 is no
// shortcut.
//
// The text form is stable (keyboard files and the catalogue store it): the
// modifiers in the order "Ctrl+", "Shift+", "Alt+", then the key's name:
// "A".."Z", "0".."9", "F1".."F24", "Del", "Ins", "Home", "End", "PgUp",
// "PgDn", "Left", "Up", "Right", "Down", "Enter", "Space", "Tab", "Esc",
// "BkSp", "Num 0".."Num 9", "Num *", "Num +", "Num -", "Num .", "Num /", and
// the punctuation keys of a US keyboard ";", "=", ",", "-", ".", "/", "`",
// "[", "\", "]", "'".
#include <QString>
#include <QtGlobal>

using TShortCut = quint16;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scKeyMask = 0x00FF;

// The text of a shortcut; empty for 0 and for a key code that has no name.
QString ShortCutToText(TShortCut ShortCut);

// The value of a shortcut text. Modifiers may come in any order and any
// letter case ("shift+ctrl+f3" reads as Ctrl+Shift+F3), key names in any
// letter case; "Grave" is read as the grave accent key. Surrounding blanks
// are ignored. An empty text, a text without a key or with an unknown name
// gives 0.
TShortCut TextToShortCut(const QString &Text);
