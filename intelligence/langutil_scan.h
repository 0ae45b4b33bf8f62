#pragma once
// Text scanning: small stateless walks over a text by character set or by a
// list of strings, forwards and backwards. Every code model of this folder
// reads text through them.
//
// Positions are 1-based character indexes into UTF-16 strings: 1 is the first
// character, Length the last, 0 stands before the first and Length + 1 after
// the last. Outside the text a character reads as character 0, which no scan
// tests for. A character set is a 256-entry table of 8-bit codes; a code unit
// above 255 is never a member.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>

class TCharSet
{
public:
    constexpr TCharSet() = default;
    // Every character of Chars (Latin-1 bytes).
    constexpr TCharSet(const char *Chars)
    {
        for (const char *p = Chars; *p; ++p)
            FTable[static_cast<unsigned char>(*p)] = 1;
    }
    static constexpr TCharSet Range(unsigned char From, unsigned char To)
    {
        TCharSet s;
        for (unsigned c = From; c <= To; ++c)
            s.FTable[c] = 1;
        return s;
    }
    bool Has(QChar C) const { return C.unicode() < 256 && FTable[C.unicode()]; }
    bool Has(char16_t C) const { return C < 256 && FTable[C]; }
    constexpr TCharSet &Add(unsigned char C)
    {
        FTable[C] = 1;
        return *this;
    }
    constexpr TCharSet &Remove(unsigned char C)
    {
        FTable[C] = 0;
        return *this;
    }
    constexpr TCharSet operator+(const TCharSet &Other) const
    {
        TCharSet s = *this;
        for (unsigned c = 0; c < 256; ++c)
            s.FTable[c] = FTable[c] | Other.FTable[c];
        return s;
    }
    constexpr TCharSet operator-(const TCharSet &Other) const
    {
        TCharSet s = *this;
        for (unsigned c = 0; c < 256; ++c)
            s.FTable[c] = FTable[c] & !Other.FTable[c];
        return s;
    }

private:
    std::array<uint8_t, 256> FTable{};
};

// Sets used throughout the code models.
namespace CharSets {
inline constexpr TCharSet Digits = TCharSet::Range('0', '9');
inline constexpr TCharSet Letters = TCharSet::Range('a', 'z') + TCharSet::Range('A', 'Z');
inline constexpr TCharSet LettersDigits = Letters + Digits;
// Tab, line feed, carriage return and space.
inline constexpr TCharSet Blanks = TCharSet("\t\n\r ");
// "-", digits, ASCII letters, "\" and "_": a CSS name.
inline constexpr TCharSet CssName = LettersDigits + TCharSet("-\\_");
} // namespace CharSets

// Delphi-style copy: Count characters from the 1-based Index; an Index below
// 1 counts as 1 (Count is not reduced), the copy stops at the end of S.
QString CopyText(const QString &S, qsizetype Index, qsizetype Count);
// Every code unit lower-cased on its own, so positions stay the same.
QString LowerCopy(const QString &S);
// One code unit lower-cased as LowerCopy does it.
inline QChar LowerChar(QChar C)
{
    const char16_t c = C.unicode();
    if (c < 128)
        return QChar(char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return C.toLower();
}

QChar CharAt(const QString &Text, int Index);
QChar CharAtZeroBased(const QString &Text, int Index);
QChar CharBefore(const QString &Text, int Index);

// The run of set characters from Position; Position ends after it. A start
// outside 1..Length moves nothing.
QString ScanCharsInSet(const QString &Text, const TCharSet &Set, int &Position);
// The run of set characters ending at Position, scanning backwards; Position
// ends just before it (0 at the start of the text). A start beyond the text
// is taken as its last character.
QString ScanCharsInSetBack(const QString &Text, const TCharSet &Set, int &Position);
// The characters up to (not including) the first set character at or after
// Position; Position ends on it, or at Length + 1. A start below 1 scans
// from 1 and the text returned then includes the stop character.
QString ScanUntilCharInSet(const QString &Text, const TCharSet &Set, int &Position);
// The characters after the nearest set character at or before Position, up
// to Position; Position ends on that character, or at 0.
QString ScanUntilCharInSetBack(const QString &Text, const TCharSet &Set, int &Position);
// The text after the last set character (that character in front with
// IncludeStop); empty when there is none.
QString TextAfterLastCharInSet(const QString &Text, const TCharSet &Set, bool IncludeStop);

// Forward to the first occurrence of any of Strings (each non-empty; empty
// ones are ignored). At one position the shortest match wins, then the
// earlier in the list. Found: Position ends at the match (after it with
// IncludeMatch). Not found: Position ends on the last character and the
// result leaves it out; with ClearIfNotFound the result is empty and
// Position unchanged.
QString ScanUntilAnyStringEx(const QString &Text, const QStringList &Strings, bool &Found, bool ClearIfNotFound,
                             bool IncludeMatch, int &Position);
QString ScanUntilAnyString(const QString &Text, const QStringList &Strings, bool IncludeMatch, int &Position);
// The mirror image: the nearest listed string ending at or before Position.
// Found: Position ends on the match's last character (before the match with
// IncludeMatch, whose text is then part of the result). Not found: Position
// ends at 1 and the result runs from position 2.
QString ScanUntilAnyStringBack(const QString &Text, const QStringList &Strings, bool IncludeMatch, int &Position);

// A prepared string list for scans repeated over a large text: the first
// characters are looked up in one table.
class TAnyStringScanner
{
public:
    // With FoldCase the text is read as LowerCopy of it would be (Strings
    // must then be lower-case), without making that copy.
    explicit TAnyStringScanner(const QStringList &Strings, bool FoldCase = false);
    // As ScanUntilAnyStringEx, but only the new position and the match index
    // (-1 when none) are given; Text is not copied.
    int Find(const QString &Text, int From, int &MatchLength, int &MatchIndex) const;
    const QStringList &Strings() const { return FStrings; }

private:
    QStringList FStrings;
    std::array<uint8_t, 256> FFirst{};
    QString FOtherFirst; // first characters above 255
    qsizetype FLongest = 0;
    bool FFoldCase = false;
};
