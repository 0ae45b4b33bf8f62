/*
 * Converts between a 16-bit shortcut value and its text form. Writing names the low byte with
 * KeyCodeName and puts the modifier bits in front as prefixes. Reading strips those prefixes first
 * and then maps the remaining name back to a code with KeyCodeFromName. Both directions use the
 * kKeyNames table for keys that are neither letters, digits nor function keys, so a name entered
 * there is both written and read.
 */
#include "shortcuttext.h"

#include <QStringList>

namespace {

// One key code with its fixed name; the table is searched from the front in both directions.
struct KeyName
{
    quint8 Code;
    const char16_t *Name;
};

// Named keys other than letters, digits and function keys.
constexpr KeyName kKeyNames[] = {
    {0x08, u"BkSp"},   {0x09, u"Tab"},    {0x0D, u"Enter"},  {0x1B, u"Esc"},
    {0x20, u"Space"},  {0x21, u"PgUp"},   {0x22, u"PgDn"},   {0x23, u"End"},
    {0x24, u"Home"},   {0x25, u"Left"},   {0x26, u"Up"},     {0x27, u"Right"},
    {0x28, u"Down"},   {0x2D, u"Ins"},    {0x2E, u"Del"},
    {0x60, u"Num 0"},  {0x61, u"Num 1"},  {0x62, u"Num 2"},  {0x63, u"Num 3"},
    {0x64, u"Num 4"},  {0x65, u"Num 5"},  {0x66, u"Num 6"},  {0x67, u"Num 7"},
    {0x68, u"Num 8"},  {0x69, u"Num 9"},  {0x6A, u"Num *"},  {0x6B, u"Num +"},
    {0x6D, u"Num -"},  {0x6E, u"Num ."},  {0x6F, u"Num /"},
    {0xBA, u";"},      {0xBB, u"="},      {0xBC, u","},      {0xBD, u"-"},
    {0xBE, u"."},      {0xBF, u"/"},      {0xC0, u"`"},      {0xDB, u"["},
    {0xDC, u"\\"},     {0xDD, u"]"},      {0xDE, u"'"},
};

QString KeyCodeName(int Code)
{
    // Only upper-case codes are letters: 0x41 gives "A", while 0x61 falls through to the table and
    // reads "Num 1".
    if ((Code >= '0' && Code <= '9') || (Code >= 'A' && Code <= 'Z'))
        return QString(QChar(Code));
    // 0x70..0x87 are F1..F24: 0x7B gives 0x7B - 0x70 + 1 = 12, so "F12".
    if (Code >= 0x70 && Code <= 0x87)
        return QStringLiteral("F%1").arg(Code - 0x70 + 1);
    for (const KeyName &k : kKeyNames)
        if (k.Code == Code)
            return QString::fromUtf16(k.Name);
    // An unnamed code, such as 0, gives an empty name, and ShortCutToText then returns an empty
    // text.
    return {};
}

int KeyCodeFromName(const QString &Name)
{
    if (Name.isEmpty())
        return 0;
    if (Name.size() == 1) {
        // A single letter is accepted in either case, so "a" gives 0x41. A lone "F" is read here
        // as the letter, not as a function key.
        const QChar c = Name.at(0).toUpper();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            return c.unicode();
    }
    if (Name.size() >= 2 && (Name.at(0) == u'F' || Name.at(0) == u'f')) {
        bool ok = false;
        const int n = Name.mid(1).toInt(&ok);
        // Only a digit may follow the "F". Then "F12" gives 0x70 + 12 - 1 = 0x7B, and "F25" or
        // "F0" fall through to the table and give 0.
        if (ok && n >= 1 && n <= 24 && Name.at(1).isDigit())
            return 0x70 + n - 1;
    }
    // "Grave" is an extra spelling for reading only; writing always uses the table's "`".
    if (Name.compare(u"Grave", Qt::CaseInsensitive) == 0)
        return 0xC0;
    // The comparison ignores case, so "del" and "DEL" both give 0x2E.
    for (const KeyName &k : kKeyNames)
        if (Name.compare(QString::fromUtf16(k.Name), Qt::CaseInsensitive) == 0)
            return k.Code;
    return 0;
}

} // namespace

QString ShortCutToText(TShortCut ShortCut)
{
    // Only the low byte is named. An unnamed key code makes the whole text empty, even when
    // modifier bits are set.
    const QString key = KeyCodeName(ShortCut & scKeyMask);
    if (key.isEmpty())
        return {};
    // The order is fixed whatever order the bits were set in: 0x4000 | 0x2000 | 0x7B gives
    // "Ctrl+Shift+F12".
    QString text;
    if (ShortCut & scCtrl)
        text += u"Ctrl+";
    if (ShortCut & scShift)
        text += u"Shift+";
    if (ShortCut & scAlt)
        text += u"Alt+";
    return text + key;
}

TShortCut TextToShortCut(const QString &Text)
{
    QString rest = Text.trimmed();
    TShortCut modifiers = 0;
    // Modifiers are read from the front while one is followed by "+", so a
    // key name that holds a "+" ("Num +") stays whole.
    static const struct { const char16_t *Prefix; TShortCut Flag; } kModifiers[] = {
        {u"Ctrl+", scCtrl}, {u"Shift+", scShift}, {u"Alt+", scAlt}};
    // Passes repeat until one finds no prefix. For "shift+ctrl+f3", the first pass strips "shift+"
    // and the second strips "ctrl+", which leaves "f3".
    for (bool found = true; found;) {
        found = false;
        for (const auto &m : kModifiers) {
            const QString prefix = QString::fromUtf16(m.Prefix);
            // A prefix must be followed by something. A bare "Alt+" is therefore not stripped, is
            // read as an unknown name and gives 0.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= m.Flag;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    const int code = KeyCodeFromName(rest);
    // Modifiers without a known key give 0, not the bare modifier bits.
    return code ? TShortCut(modifiers | code) : TShortCut(0);
}
