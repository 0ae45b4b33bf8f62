#pragma once
// windows-1252, the code page of ANSI text, with the one table the whole
// program uses. Bytes below 0x80 and from 0xA0 on are the Unicode characters
// of the same code; 0x80..0x9F map through the table, where the five bytes
// the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the C1 control character of the same code, so that every byte survives a
// decode and an encode.
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace Cp1252 {

// The characters of the bytes 0x80..0x9F.
extern const char16_t High[32];

inline char16_t ToUnicode(uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b);
}
// The byte of C; -1 when windows-1252 has none.
int FromUnicode(char16_t c);
// The text of Bytes.
QString Decode(QByteArrayView bytes);

} // namespace Cp1252
