/*
 * Maps between windows-1252 bytes and UTF-16 code units. Decode widens each byte through
 * ToUnicode, and FromUnicode reverses it by searching High.
 */
#include "cp1252.h"

namespace Cp1252 {

const char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int FromUnicode(char16_t c)
{
    // These codes are their own byte. The 0x80..0x9F codes are excluded because those bytes stand
    // for High's characters.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The index k of the match gives the byte, so High[3] comes back as 0x83.
    for (int k = 0; k < 32; ++k)
        if (High[k] == c)
            return 0x80 + k;
    return -1;
}

QString Decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const uint8_t *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = ToUnicode(src[i]);
    return out;
}

} // namespace Cp1252
