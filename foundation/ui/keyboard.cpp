/*
 * Converts between the program's classic key codes and the characters they type on its built-in US
 * layout. Letters are computed directly from their codes. Enter, tab, escape and backspace come
 * from a fixed table, and digits and punctuation come from a table of plain and shifted
 * characters.
 */
#include "keyboard.h"

#include <QGuiApplication>

namespace {

// One key with its code and the characters it types without and with Shift.
struct KeyChars
{
    int Key;
    char16_t Plain;
    char16_t Shifted;
};

// The US layout: each key with the character it types alone and with Shift.
constexpr KeyChars Layout[] = {
    {0x20, u' ', u' '},  {0x30, u'0', u')'}, {0x31, u'1', u'!'}, {0x32, u'2', u'@'}, {0x33, u'3', u'#'},
    {0x34, u'4', u'$'},  {0x35, u'5', u'%'}, {0x36, u'6', u'^'}, {0x37, u'7', u'&'}, {0x38, u'8', u'*'},
    {0x39, u'9', u'('},  {0xBA, u';', u':'}, {0xBB, u'=', u'+'}, {0xBC, u',', u'<'}, {0xBD, u'-', u'_'},
    {0xBE, u'.', u'>'},  {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'}, {0xDB, u'[', u'{'}, {0xDC, u'\\', u'|'},
    {0xDD, u']', u'}'},  {0xDE, u'\'', u'"'},
};

// Keys whose character does not change with Shift.
struct FixedKey
{
    int Key;
    char16_t Ch;
};
constexpr FixedKey Fixed[] = {{0x08, u'\b'}, {0x09, u'\t'}, {0x0D, u'\r'}, {0x1B, u'\x1b'}};

} // namespace

bool IsShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QString CharFromVirtualKey(int VirtualKey, Qt::KeyboardModifiers Modifiers)
{
    const bool shift = Modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = Modifiers.testFlag(Qt::ControlModifier);
    const bool alt = Modifiers.testFlag(Qt::AltModifier);
    const bool letter = VirtualKey >= 'A' && VirtualKey <= 'Z';
    // Alt is checked first, so Alt with Control also gives "".
    if (alt)
        return QString();
    if (ctrl)
        return letter ? QString(QChar(char16_t(VirtualKey - 'A' + 1))) : QString();
    if (letter)
        return QString(QChar(char16_t(shift ? VirtualKey : VirtualKey - 'A' + 'a')));
    // Fixed is searched before Layout; blank appears only in Layout.
    for (const FixedKey &k : Fixed)
        if (k.Key == VirtualKey)
            return QString(QChar(k.Ch));
    for (const KeyChars &k : Layout)
        if (k.Key == VirtualKey)
            return QString(QChar(shift ? k.Shifted : k.Plain));
    return QString();
}

QString CharFromVirtualKey(int VirtualKey)
{
    return CharFromVirtualKey(VirtualKey, QGuiApplication::queryKeyboardModifiers());
}

int VirtualKeyForChar(QChar Ch, bool &Shift, bool &Ctrl, bool &Alt)
{
    // All flags start cleared, so an early return reports only the flags set before it.
    Shift = Ctrl = Alt = false;
    const char16_t c = Ch.unicode();
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 'A';
    if (c >= u'A' && c <= u'Z') {
        Shift = true;
        return c;
    }
    for (const FixedKey &k : Fixed)
        if (k.Ch == c)
            return k.Key;
    if (c == u'\n')
        return 0x0D; // Ctrl+Enter: a state that sets no flag
    // Backspace, tab and return (8, 9, 13) were already matched by Fixed, so for example 3 reaches
    // here and gives 'C' (0x43).
    if (c >= 1 && c <= 26)
        return c - 1 + 'A'; // Ctrl with the letter: no flag either
    // Within each entry the plain character is tried first; blank matches its entry's plain side
    // and sets no Shift.
    for (const KeyChars &k : Layout) {
        if (k.Plain == c)
            return k.Key;
        if (k.Shifted == c) {
            Shift = true;
            return k.Key;
        }
    }
    return NoVirtualKey;
}
