#pragma once
// Keyboard state and key codes. This system has no virtual-key codes of its
// own, so the program keeps the classic codes (letters and digits are their
// upper-case characters, 0x08 backspace, 0x09 tab, 0x0D enter, 0x1B escape,
// 0x20 blank, 0xBA-0xC0 and 0xDB-0xDE the punctuation keys) over a US
// keyboard layout of its own.
#include <QChar>
#include <QString>
#include <Qt>

// Code given for a character that no key types.
constexpr int NoVirtualKey = 255;

// True while a Shift key is down.
bool IsShiftDown();
// The text that VirtualKey types with Modifiers on the US layout: Shift
// selects the upper character, Control with a letter gives its control
// character (1-26), Alt or Control with any other key gives "". Keys that
// type nothing give "".
QString CharFromVirtualKey(int VirtualKey, Qt::KeyboardModifiers Modifiers);
// The same in the current keyboard state.
QString CharFromVirtualKey(int VirtualKey);
// The key that types Ch and whether Shift, Ctrl and Alt must be held: an
// upper-case letter or a shifted symbol sets Shift; a control character
// 1-26 is Ctrl with its letter, which (as the classic shift-state rule has
// it) sets no flag. A character no key types gives NoVirtualKey and no flags.
int VirtualKeyForChar(QChar Ch, bool &Shift, bool &Ctrl, bool &Alt);
