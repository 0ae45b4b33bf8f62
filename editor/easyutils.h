#pragma once
// Character sets and string, list, stream and file helpers of the editor
// units. Positions named "From"/"Pos" here are 1-based, as the callers count
// them; a result of 0 means "not found".
#include <QByteArray>
#include <QIODevice>
#include <QRect>
#include <QString>
#include <QStringView>

#include <bitset>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <vector>

// A set of the character codes 0..255. A character above 255 is never a
// member of any set.
using TEasyCharSet = std::bitset<256>;

extern const TEasyCharSet WordChars;         // - 0-9 A-Z _ a-z
extern const TEasyCharSet SpaceChars;        // codes 1..32
extern const TEasyCharSet PunctuationChars;  // 33-38, 40-47, 58-64, 91-94, 123-125
extern const TEasyCharSet UrlChars;          // % & - . / : = ? @ ~

// Builds a set from the characters of a Latin-1 string.
TEasyCharSet EasyCharSet(const char *chars);

inline bool IsCharInSet(QChar c, const TEasyCharSet &set)
{
    return c.unicode() <= 255 && set.test(c.unicode());
}

// Screen metrics, filled by the user interface at start-up (the core has no
// screen): logical pixels per inch and "more than 8 bits per pixel".
extern int ScreenLogPixelsX;
extern int ScreenLogPixelsY;
extern bool ScreenHighColor;

// Calls the core cannot make itself; the user interface installs them at
// start-up. Unset hooks answer "no key down" and do nothing.
struct TEasyUtilsHooks {
    std::function<bool()> IsAltDown;
    // Shift = 1, Alt = 2, Ctrl = 4 (the low bits of a shift state).
    std::function<uint16_t()> KeyShiftState;
    std::function<void(const QString &)> ShellOpen;
};
TEasyUtilsHooks &EasyUtilsHooks();

bool IsAltDown();
uint16_t KeyShiftState();
// Asks the desktop to open S (a URL or a file).
void ShellOpen(const QString &s);
int MaskShiftState(uint16_t shift);

// The user's own temporary folder ($XDG_RUNTIME_DIR/vellumo, else
// /tmp/vellumo-<uid>), created with mode 0700 and checked to belong to the
// user; without the trailing "/". Empty when no safe folder can be had.
QString GetTempDir();

inline void SwapInt(int &a, int &b) { std::swap(a, b); }
inline void OrderPair(int &a, int &b)
{
    if (b < a)
        std::swap(a, b);
}
void SwapRectCorners(QRect &r);
inline int IntMin(int a, int b) { return a < b ? a : b; }
inline int IntMax(int a, int b) { return a > b ? a : b; }
// All four coordinates are 0 (the rectangle's left, top, right, bottom).
bool IsNullRect(const QRect &r);

// Deletes every object of the list (an exception from one is ignored) and
// empties the list.
template <typename T>
void FreeListObjects(std::vector<T *> &list)
{
    for (T *item : list) {
        try {
            delete item;
        } catch (...) {
        }
    }
    list.clear();
}

// Releases every item's memory block (malloc'ed) and empties the list.
template <typename T>
void FreeListItems(std::vector<T *> &list)
{
    for (T *item : list)
        std::free(item);
    list.clear();
}
// The same, then deletes the list itself.
template <typename T>
void FreeListAndObjects(std::vector<T *> *list)
{
    if (list)
        FreeListObjects(*list);
    delete list;
}
template <typename T>
void FreeListAndItems(std::vector<T *> *list)
{
    if (list)
        FreeListItems(*list);
    delete list;
}

// Deletes the object of every line of a string list as a T (an exception
// from one is ignored; lines without one are passed over) and empties the
// list. A string list is a class with Count() and Clear() whose lines carry
// a void* object, read with Objects(i) (TFastStringList) or GetObject(i)
// (TEasyStrings).
template <typename T, typename List>
void FreeStringsObjects(List &list)
{
    for (int i = 0; i < list.Count(); ++i) {
        void *object;
        if constexpr (requires { list.GetObject(i); })
            object = list.GetObject(i);
        else
            object = list.Objects(i);
        try {
            delete static_cast<T *>(object);
        } catch (...) {
        }
    }
    list.Clear();
}
// The same, then deletes the list itself.
template <typename T, typename List>
void FreeStringsAndObjects(List *list)
{
    if (list)
        FreeStringsObjects<T>(*list);
    delete list;
}

// The UTF-16 test of the line store: a byte-order mark FF FE / FE FF (BOM
// then holds 0xFEFF or 0xFFFE and the device is left after it), else UTF-16
// LE without a mark when the first 256 bytes leave no doubt (see
// IsUnicodeText). The device is left at its start in that case.
bool IsUnicodeStream(QIODevice &stream, int &bom);
// True only when Bytes can be nothing but UTF-16 LE text: an even length,
// NUL bytes at odd offsets only, no NUL unit, no control characters other
// than tab, line feed, form feed and carriage return, well-formed surrogate
// pairs, and at least half of the units in the ASCII range. Text of single
// bytes (ANSI, UTF-8) has no NUL bytes and is never taken.
bool IsUnicodeText(const QByteArray &bytes);

// Position (1-based) of Sub in S searching from max(From, 1); 0 when absent.
int SearchFrom(QStringView sub, QStringView s, int from);
// The last position <= min(From, length(S) - length(Sub) + 1) of Sub; 0 when absent.
int SearchBackFrom(QStringView sub, QStringView s, int from);
void FillWord(uint16_t value, uint16_t *dest, int count);

// Case-insensitive comparison of S with the Len units at P: each UTF-16 unit
// is upper-cased one to one and the whole units are compared; equal common
// parts compare by length. Agrees with EasyCompareText.
int FastCompareText(QStringView s, const QChar *p, int len);
// Case-sensitive counterpart: whole units, then lengths.
int FastCompareStr(QStringView s, const QChar *p, int len);
// The orders the sorted string lists use; the same as the two above.
int EasyCompareText(QStringView a, QStringView b);
int EasyCompareStr(QStringView a, QStringView b);
// One-to-one upper case of one unit (the string keeps its length).
QChar EasyUpCaseChar(QChar c);
QString EasyUpperCase(const QString &s);

// Drops a final CR or LF, then another one.
QString RemoveTrailingLineBreak(const QString &s);
void PadRightTo(QString &s, int n);
// One more than the number of leading blanks (code 32).
int FirstNonBlankPos(const QString &s);
QString RemoveCharsInSet(const QString &s, const TEasyCharSet &set);
bool IsEMailText(const QString &s);
bool HasUrlPrefix(const QString &s);
bool IsUrlText(const QString &s);
// Without leading and trailing characters below 33, apostrophes and
// punctuation.
QString TrimPunctuation(const QString &s);
// Without trailing characters of code 32 or less; code 1 stops the trimming.
QString TrimRightBlanks(const QString &s);
QStringView TrimRightBlanks(QStringView s);
// S with a "/" appended unless it is empty or already ends with one.
QString AddBackslash(const QString &s);
// Two upper-case hexadecimal digits per byte, and back (an odd last digit is
// ignored).
QString StrToHex(const QByteArray &bytes);
QByteArray HexToStr(const QString &text);
inline QByteArray HexToBytes(const QString &text) { return HexToStr(text); }
// Drops the first and last characters when both are quotes (' or ").
QString UnquoteText(const QString &s);

// Objects that can be written as named values. Each class writes its own
// properties explicitly; a reader ignores names it does not know, so files
// written by other versions still load.
class TEasyPersistent
{
public:
    virtual ~TEasyPersistent() = default;
    using TPropertyWriter = std::function<void(const QString &name, const QVariant &value)>;
    virtual void WriteProperties(const TPropertyWriter &write) const = 0;
    virtual void ReadProperty(const QString &name, const QVariant &value) = 0;
};

void WriteObjectToStream(QIODevice &stream, const TEasyPersistent &instance);
// Returns false (and changes nothing) when the stream holds no valid object.
bool ReadObjectFromStream(QIODevice &stream, TEasyPersistent &instance);
// Stores the object, hex-encoded, as the value of Section in the ini file.
void SaveObjectToIniFile(const TEasyPersistent &instance, const QString &fileName, const QString &section);
void LoadObjectFromIniFile(TEasyPersistent &instance, const QString &fileName, const QString &section);
