// The one windows-1252 table: every byte survives a decode and an encode,
// the table's characters are the code page's, and characters outside it
// have no byte.
#include "cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1252::Decode(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(text[b].unicode(), Cp1252::ToUnicode(uint8_t(b))) << b;
        EXPECT_EQ(Cp1252::FromUnicode(text[b].unicode()), b) << b;
    }
    struct Row {
        uint8_t byte;
        char16_t ch;
    } rows[] = {{0x41, u'A'}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x96, 0x2013},
                {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const Row &r : rows)
        EXPECT_EQ(Cp1252::ToUnicode(r.byte), r.ch) << int(r.byte);
    EXPECT_EQ(Cp1252::FromUnicode(0x263A), -1);
    EXPECT_EQ(Cp1252::FromUnicode(0x0100), -1);
    EXPECT_EQ(Cp1252::FromUnicode(0x20AC), 0x80);
}
