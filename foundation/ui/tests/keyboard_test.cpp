/*
 * Checks the US-layout mapping between characters and virtual-key codes both ways.
 * VirtualKeyForChar gives the key and sets the shift, ctrl and alt flags, and CharFromVirtualKey
 * turns a key and modifiers back into text.
 */
#include "keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(Keyboard, VirtualKeyForCharOnTheUsLayout)
{
    struct Case
    {
        QChar ch;
        int key;
        bool shift;
    };
    const Case cases[] = {
        {u'a', 'A', false}, {u'Z', 'Z', true},   {u'7', '7', false}, {u'&', '7', true},
        {u')', '0', true},  {u' ', 0x20, false}, {u';', 0xBA, false}, {u'"', 0xDE, true},
        {u'|', 0xDC, true}, {u'\t', 0x09, false}, {u'\r', 0x0D, false}, {u'\x03', 'C', false},
        {QChar(0xE9), NoVirtualKey, false}, {QChar(0x20AC), NoVirtualKey, false},
    };
    for (const Case &c : cases) {
        // All flags start true so the checks show the function writes each one, clearing ctrl and
        // alt every time.
        bool shift = true, ctrl = true, alt = true;
        EXPECT_EQ(VirtualKeyForChar(c.ch, shift, ctrl, alt), c.key) << int(c.ch.unicode());
        EXPECT_EQ(shift, c.shift) << int(c.ch.unicode());
        EXPECT_FALSE(ctrl);
        EXPECT_FALSE(alt);
    }
}

TEST(Keyboard, CharFromVirtualKeyInvertsTheTable)
{
    // Every printable ASCII character comes back from its key and shift state.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        bool shift, ctrl, alt;
        const int key = VirtualKeyForChar(QChar(c), shift, ctrl, alt);
        ASSERT_NE(key, NoVirtualKey) << int(c);
        // The round trip feeds back only the shift flag as a modifier.
        EXPECT_EQ(CharFromVirtualKey(key, shift ? Qt::ShiftModifier : Qt::NoModifier), QString(QChar(c)))
            << int(c);
    }
    // With Control only a letter yields a character; a digit, Alt or a key with no character gives
    // an empty string.
    EXPECT_EQ(CharFromVirtualKey('C', Qt::ControlModifier), QString(QChar(3)));
    EXPECT_EQ(CharFromVirtualKey('1', Qt::ControlModifier), "");
    EXPECT_EQ(CharFromVirtualKey('A', Qt::AltModifier), "");
    EXPECT_EQ(CharFromVirtualKey(0x70, Qt::NoModifier), ""); // a function key
}

} // namespace
