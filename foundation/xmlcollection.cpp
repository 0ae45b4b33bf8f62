/*
 * Writes an object's published properties as XML elements and reads them back, for single items
 * and for collections that own a list of items. Writing runs GetXML → GetElementText →
 * PropertyLines → ValueText for each property; a collection writes its own properties first and
 * then each item inside the item tag. Reading runs SetXML → FindDocumentElement → SetElementText,
 * which walks the elements with NextElement and sends each one to ApplyElement → SetValue, or to a
 * new item when the tag is the item tag. Tag names come from class names through
 * XMLTagNameOfClass. Text values pass through the escaping functions at the end, and files and
 * streams hold UTF-8 text.
 */
#include "xmlcollection.h"

#include "commatext.h"
#include "cp1252.h"
#include "registry.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// Ends every property line and every item element that is written.
const QString CRLF = QStringLiteral("\r\n");
// Put in front of the XML by SaveToFile and SaveToStream; on reading, NextElement passes over it
// because its tag starts with '?'.
const QString Declaration = QStringLiteral("<?xml version = \"1.0\"?>");

// A value that does not convert to its property's type.
class ConversionError : public std::runtime_error
{
public:
    // The message is kept as a std::string, and MessageOf reads it back through what().
    explicit ConversionError(const QString &Message) : std::runtime_error(Message.toStdString()) {}
};

// Prefers the QString message that EXMLException keeps, and otherwise reads what() as UTF-8.
QString MessageOf(const std::exception &E)
{
    if (const auto *x = dynamic_cast<const EXMLException *>(&E))
        return x->message();
    return QString::fromStdString(E.what());
}

// windows-1252: the characters of the bytes 0x80 to 0x9F (the five unassigned
// bytes keep their own code).

// The byte of a character in windows-1252; '?' when it has none.
unsigned char AnsiByte(QChar C)
{
    // Plain ASCII maps to itself, so 'A' gives 0x41; a character outside the code page gives '?'.
    const int b = Cp1252::FromUnicode(C.unicode());
    return b < 0 ? '?' : static_cast<unsigned char>(b);
}

QChar AnsiChar(unsigned char B)
{
    // The reverse of AnsiByte: maps a code-page byte back to its character.
    return QChar(Cp1252::ToUnicode(B));
}

// The explicit sign and space checks make only bare hexadecimal digits pass, so "4A" gives 74
// while "-1" or "+1" throw. The '$' in the message only mimics hex notation.
int HexValue(const QString &Digits)
{
    bool ok = false;
    const int v = Digits.toInt(&ok, 16);
    if (!ok || Digits.contains(u'-') || Digits.contains(u'+') || Digits.contains(u' '))
        throw ConversionError(QStringLiteral("'$%1' is not a valid integer value").arg(Digits));
    return v;
}

// The references of both unescaping forms, undone from the end backwards.
// Narrow references ("&#xHH;") name bytes of the ANSI code page; wide ones
// ("&#xHHHH;") name UTF-16 code units.
QString UndoReferences(const QString &Text, bool Narrow)
{
    // Each reference is replaced by one character, and the next search starts before that
    // character. A decoded '&' is therefore never read as the start of another reference:
    // "&#x26;#x41;" gives "&#x41;" as plain text.
    QString s = Text;
    // The i > 0 test stops the loop, because lastIndexOf with a start of -1 would search again
    // from the end.
    for (qsizetype i = s.lastIndexOf(u'&'); i >= 0; i = i > 0 ? s.lastIndexOf(u'&', i - 1) : -1) {
        // "&#x" and at least three further characters.
        if (i + 5 >= s.size() || s[i + 1] != u'#' || s[i + 2] != u'x')
            continue;
        // The wide form is chosen when the sixth character is not ';' and the eighth is:
        // "&#x0041;" becomes 'A' and takes 8 characters. "&#x41;" has ';' sixth, so it takes the
        // narrow branch.
        if (s[i + 5] != u';' && i + 7 < s.size() && s[i + 7] == u';') {
            s.replace(i, 8, QChar(char16_t(HexValue(s.mid(i + 3, 4)))));
        } else {
            // Two digits are read and 6 characters replaced. HexValue throws for non-hex digits,
            // for example "&#xZZ;".
            const int code = HexValue(s.mid(i + 3, 2));
            // Narrow text maps the value through the code page. Wide text uses it directly as a
            // UTF-16 unit.
            s.replace(i, 6, Narrow ? AnsiChar(static_cast<unsigned char>(code)) : QChar(char16_t(code)));
        }
    }
    return s;
}

int TextToInteger(const QString &Text)
{
    // Accepts decimal, "$" hex or "0x" hex, with surrounding spaces removed.
    const QString t = Text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // The value must lie in INT32_MIN..UINT32_MAX. Values above INT32_MAX pass only when the text
    // starts with '$' or '0', so "$FFFFFFFF" passes and "4294967295" throws.
    if (!ok || v < INT32_MIN || v > UINT32_MAX || (!t.startsWith(u'$') && !t.startsWith(u'0') && v > INT32_MAX))
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    // Wraps through 32 bits: "$FFFFFFFF" gives 4294967295, which becomes -1.
    return static_cast<int>(static_cast<quint32>(v));
}

qint64 TextToInt64(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    // Only '$' marks hex here; "0x" fails the decimal parse and throws.
    qint64 v = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    return v;
}

double TextToFloat(const QString &Text)
{
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(Text.trimmed()));
    return v;
}

QString DateNumberText(double Number, const QString &TypeName)
{
    // TDate writes only the date, TTime only the time, and any other type both. Milliseconds are
    // added only when they are not zero: "12:30:00.250" but "12:30:00".
    const QDateTime dt = DateNumberToDateTime(Number);
    if (TypeName == QStringLiteral("TDate"))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    const QString ms = dt.time().msec() ? QStringLiteral(".zzz") : QString();
    if (TypeName == QStringLiteral("TTime"))
        return dt.toString(QStringLiteral("HH:mm:ss") + ms);
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss") + ms);
}

double TextToDateNumber(const QString &Text, const QString &TypeName)
{
    const QString t = Text.trimmed();
    // A time becomes a fraction of a day: "12:00" gives 43200000 / 86400000 = 0.5.
    if (TypeName == QStringLiteral("TTime")) {
        for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
            const QTime time = QTime::fromString(t, QString::fromLatin1(f));
            if (time.isValid())
                return time.msecsSinceStartOfDay() / 86400000.0;
        }
    } else {
        // TDate and TDateTime both accept a date alone or a date with a time down to milliseconds.
        for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid())
                return DateTimeToDateNumber(dt);
        }
    }
    // Reached only when no format matched.
    throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(t));
}

// The next tag at or after From: its text between "<" and ">" and its start.
bool NextTag(const QString &Text, qsizetype From, QString *Tag, qsizetype *Start)
{
    // Tag receives the text between the brackets, and Start the position of '<'.
    const qsizetype lt = Text.indexOf(u'<', From);
    if (lt < 0)
        return false;
    const qsizetype gt = Text.indexOf(u'>', lt + 1);
    if (gt < 0)
        return false;
    *Tag = Text.mid(lt + 1, gt - lt - 1);
    *Start = lt;
    return true;
}

// The next element at or after From: its name, content and the position
// behind it. Declarations, processing instructions and comments are passed
// over; an empty-element tag "<x/>" has empty content. False at the end of
// the text or at a start tag without its end tag.
bool NextElement(const QString &Text, qsizetype From, QString *Name, QString *Content, qsizetype *After)
{
    qsizetype pos = From;
    QString tag;
    qsizetype start = 0;
    // Loops only past comments and declarations. The first real element, or an empty-element tag,
    // returns.
    while (pos < Text.size() && NextTag(Text, pos, &tag, &start)) {
        // The search for "-->" starts after "<!--". An unterminated comment ends the walk.
        if (tag.startsWith(QStringLiteral("!--"))) {
            const qsizetype end = Text.indexOf(QStringLiteral("-->"), start + 4);
            if (end < 0)
                return false;
            pos = end + 3;
            continue;
        }
        // The +2 accounts for '<' and '>', so pos lands just after the tag, as with "<?xml version
        // = "1.0"?>".
        if (tag.startsWith(u'?') || tag.startsWith(u'!')) {
            pos = start + tag.size() + 2;
            continue;
        }
        // "<x/>" gives name "x" and empty content. ApplyElement ignores empty content, so that
        // property keeps its value.
        if (tag.endsWith(u'/')) {
            *Name = tag.chopped(1).trimmed();
            Content->clear();
            *After = start + tag.size() + 2;
            return true;
        }
        *Name = tag;
        // The whole tag text is used as the name. FindXMLElement counts nested tags of the same
        // name to find the matching close tag.
        return FindXMLElement(Text, tag, start, Content, After);
    }
    return false;
}

QString ColorText(int Color)
{
    // Writes the low byte first: 0x00FF8040 gives "$4080FF". The top byte is dropped.
    const quint32 c = static_cast<quint32>(Color);
    return QStringLiteral("$%1%2%3")
        .arg(c & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 8) & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 16) & 0xFF, 2, 16, QChar(u'0'))
        .toUpper();
}

int ColorFromRgb(int Rgb)
{
    const quint32 v = static_cast<quint32>(Rgb);
    // Swaps the lowest and third bytes and keeps the rest, undoing ColorText. Reading "$4080FF"
    // gives 0x4080FF, which becomes 0xFF8040.
    return static_cast<int>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16) | (v & 0xFF000000u));
}

QString ValueText(TXMLObject &Object, const PropertyDescriptor &P)
{
    switch (P.Kind) {
    case TPropertyKind::Integer: {
        const int v = P.Get(Object).toInt();
        return P.TypeName == QStringLiteral("XMLRGBTColor") ? ColorText(v) : QString::number(v);
    }
    case TPropertyKind::Set:
        return QString::number(P.Get(Object).toInt());
    case TPropertyKind::Char:
        return XMLEscapeNarrowText(QString(P.Get(Object).value<QChar>()));
    case TPropertyKind::Enumeration: {
        const QVariant v = P.Get(Object);
        // Boolean enumerations are stored as bool and mapped to ordinal 0 or 1. An ordinal outside
        // the name list is written as a number, which SetValue matches against no name and so
        // leaves the property unchanged.
        const int ordinal = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toInt();
        return ordinal >= 0 && ordinal < P.EnumNames.size() ? XMLEscapeNarrowText(P.EnumNames[ordinal])
                                                            : QString::number(ordinal);
    }
    case TPropertyKind::Float: {
        const double v = P.Get(Object).toDouble();
        if (P.TypeName == QStringLiteral("TDateTime") || P.TypeName == QStringLiteral("TDate")
            || P.TypeName == QStringLiteral("TTime"))
            return DateNumberText(v, P.TypeName);
        // 17 significant digits are enough to read back the same double.
        return QString::number(v, 'g', 17);
    }
    case TPropertyKind::String:
        return XMLEscapeText(P.Get(Object).toString());
    case TPropertyKind::NarrowString:
        if (P.TypeName == QStringLiteral("XMLString"))
            return P.Get(Object).toString();
        if (P.TypeName == QStringLiteral("XMLMIMEString"))
            throw EXMLException(QStringLiteral("Not implemented"));
        return XMLEscapeNarrowText(P.Get(Object).toString());
    case TPropertyKind::Int64:
        return QString::number(P.Get(Object).toLongLong());
    case TPropertyKind::Variant:
        return VariantToXML(P.Get(Object).value<TVariant>());
    case TPropertyKind::Collection:
        // Only the inner text is written. The property element written by PropertyLines wraps it.
        return P.Collection(Object)->GetElementText();
    case TPropertyKind::Item:
        return P.Item(Object)->GetElementText();
    case TPropertyKind::StringList:
        // The list is joined as comma text and then escaped as one string.
        return XMLEscapeText(MakeCommaText(*P.Strings(Object)));
    case TPropertyKind::Event:
    case TPropertyKind::Other:
        break;
    }
    // Event and Other properties give an empty element.
    return QString();
}

// Reverses ValueText kind by kind, unescaping before parsing.
void SetValue(TXMLObject &Object, const PropertyDescriptor &P, const QString &Content)
{
    switch (P.Kind) {
    case TPropertyKind::Integer: {
        const int v = TextToInteger(XMLUnescapeText(Content));
        P.Set(Object, P.TypeName == QStringLiteral("XMLRGBTColor") ? ColorFromRgb(v) : v);
        break;
    }
    case TPropertyKind::Set:
        P.Set(Object, TextToInteger(XMLUnescapeText(Content)));
        break;
    case TPropertyKind::Char: {
        const QString t = XMLUnescapeNarrowText(Content);
        // Empty text leaves the property as it is; longer text keeps only its first character.
        if (!t.isEmpty())
            P.Set(Object, QVariant::fromValue(t[0]));
        break;
    }
    case TPropertyKind::Enumeration: {
        const QString name = XMLUnescapeText(Content).trimmed();
        // Whether to store a bool is decided by the property's current value. Names are matched
        // ignoring case, and the index becomes the ordinal.
        const bool isBool = P.Get(Object).typeId() == QMetaType::Bool;
        for (int i = 0; i < P.EnumNames.size(); ++i) {
            if (P.EnumNames[i].compare(name, Qt::CaseInsensitive) == 0) {
                P.Set(Object, isBool ? QVariant(i != 0) : QVariant(i));
                break;
            }
        }
        // A name of no value (written by a newer version) leaves the default.
        break;
    }
    case TPropertyKind::Float: {
        const QString t = XMLUnescapeText(Content);
        if (P.TypeName == QStringLiteral("TDateTime") || P.TypeName == QStringLiteral("TDate")
            || P.TypeName == QStringLiteral("TTime"))
            P.Set(Object, TextToDateNumber(t, P.TypeName));
        else
            P.Set(Object, TextToFloat(t));
        break;
    }
    case TPropertyKind::String:
        P.Set(Object, XMLUnescapeText(Content));
        break;
    case TPropertyKind::NarrowString:
        if (P.TypeName == QStringLiteral("XMLString"))
            P.Set(Object, Content);
        else if (P.TypeName == QStringLiteral("XMLMIMEString"))
            throw EXMLException(QStringLiteral("Not implemented"));
        else
            P.Set(Object, XMLUnescapeNarrowText(Content));
        break;
    case TPropertyKind::Int64:
        P.Set(Object, TextToInt64(XMLUnescapeText(Content)));
        break;
    case TPropertyKind::Variant: {
        // Starts from the current value because XMLToVariant leaves it unchanged for a type code
        // it does not know.
        TVariant v = P.Get(Object).value<TVariant>();
        XMLToVariant(Content, v);
        P.Set(Object, QVariant::fromValue(v));
        break;
    }
    case TPropertyKind::Collection:
        // The collection clears itself before reading, so the old items are replaced.
        P.Collection(Object)->SetElementText(Content);
        break;
    case TPropertyKind::Item:
        P.Item(Object)->SetElementText(Content);
        break;
    case TPropertyKind::StringList:
        *P.Strings(Object) = ParseCommaText(XMLUnescapeText(Content));
        break;
    case TPropertyKind::Event:
    case TPropertyKind::Other:
        break;
    }
}

// These kinds are reached through a pointer to a sub-object, so they need no setter.
bool IsObjectKind(TPropertyKind K)
{
    return K == TPropertyKind::Collection || K == TPropertyKind::Item || K == TPropertyKind::StringList;
}

// Sets the property named Tag from Content, as reading an item does.
void ApplyElement(TXMLObject &Object, const QString &Tag, const QString &Content)
{
    // Unknown names, events and empty content are passed over without error, so the property keeps
    // its value.
    const PropertyDescriptor *p = Object.FindProperty(Tag);
    if (!p || p->Kind == TPropertyKind::Event || Content.isEmpty())
        return;
    const bool object = IsObjectKind(p->Kind);
    // Plain values without a setter are skipped.
    if (!object && !p->Set)
        return;
    try {
        SetValue(Object, *p, Content);
    } catch (const EXMLException &) {
        // An EXMLException passes through unchanged, so an error raised inside a nested item keeps
        // its innermost text.
        throw;
    } catch (const std::exception &e) {
        // Other errors are wrapped as "(message)Error with property - Name" for object kinds, or
        // "(message)Error Processing XML - Tag" with the tag as written.
        if (object)
            throw EXMLException(u'(' + MessageOf(e) + QStringLiteral(")Error with property - ") + p->Name);
        throw EXMLException(u'(' + MessageOf(e) + QStringLiteral(")Error Processing XML - ") + Tag);
    }
}

QString PropertyLines(const TXMLObject &Object)
{
    QString out;
    // ValueText needs a mutable object because the getters take one.
    auto &self = const_cast<TXMLObject &>(Object);
    // Writes one line per published property, in case-insensitive name order, such as
    // "<Name>value</Name>\r\n".
    for (const PropertyDescriptor *p : Object.PublishedProperties())
        out += u'<' + p->Name + u'>' + ValueText(self, *p) + QStringLiteral("</") + p->Name + u'>' + CRLF;
    return out;
}

QString DTDElements(const TXMLObject &Object)
{
    QString out;
    auto &self = const_cast<TXMLObject &>(Object);
    // Writes one <!ELEMENT> per property. A collection or item declares its child sequence and
    // then appends its own declarations right after. Set, StringList and Other properties get
    // empty content "()".
    for (const PropertyDescriptor *p : Object.PublishedProperties()) {
        QString content;
        QString nested;
        switch (p->Kind) {
        case TPropertyKind::Collection:
            content = p->Collection(self)->getDTDSequence();
            nested = p->Collection(self)->getDTDElements();
            break;
        case TPropertyKind::Item:
            content = p->Item(self)->getDTDSequence();
            nested = p->Item(self)->getDTDElements();
            break;
        case TPropertyKind::Integer:
        case TPropertyKind::Char:
        case TPropertyKind::Enumeration:
        case TPropertyKind::Float:
        case TPropertyKind::String:
        case TPropertyKind::NarrowString:
        case TPropertyKind::Variant:
        case TPropertyKind::Int64:
            content = QStringLiteral("#PCDATA");
            break;
        default:
            break;
        }
        out += QStringLiteral("<!ELEMENT ") + p->Name + QStringLiteral(" (") + content + QStringLiteral(")>") + CRLF
               + nested;
    }
    return out;
}

QStringList PropertyNames(const TXMLObject &Object)
{
    QStringList names;
    // Uses the same order as PropertyLines, so the DTD sequence matches the written order.
    for (const PropertyDescriptor *p : Object.PublishedProperties())
        names.append(p->Name);
    return names;
}

// The content of the element named Tag in a whole document: declarations
// and elements of other names before it are passed over.
bool FindDocumentElement(const QString &Text, const QString &Tag, QString *Content)
{
    qsizetype pos = 0;
    // Skips an internal DOCTYPE subset up to "]>", so element declarations inside it are not read
    // as elements.
    const qsizetype doctype = Text.indexOf(QStringLiteral("<!DOCTYPE "));
    if (doctype >= 0) {
        const qsizetype end = Text.indexOf(QStringLiteral("]>"), doctype);
        if (end >= 0)
            pos = end + 2;
    }
    QString name;
    QString content;
    qsizetype after = 0;
    while (NextElement(Text, pos, &name, &content, &after)) {
        // The name is compared ignoring case here. The matching of nested tags inside
        // FindXMLElement is exact.
        if (name.compare(Tag, Qt::CaseInsensitive) == 0) {
            *Content = content;
            return true;
        }
        pos = after;
    }
    return false;
}

} // namespace

// Keeps the message both as std::string for what() and as a QString for message().
EXMLException::EXMLException(const QString &Message)
    : std::runtime_error(Message.toStdString()), m_message(Message)
{
}

// Returns the content of the first "<Name>" at or after From up to its matching close tag. Content
// and After may be null. It gives false when there is no opening tag or the close tags run out.
bool FindXMLElement(const QString &Text, const QString &Name, qsizetype From, QString *Content, qsizetype *After)
{
    const QString open = u'<' + Name + u'>';
    const QString close = QStringLiteral("</") + Name + u'>';
    const qsizetype start = Text.indexOf(open, From);
    if (start < 0)
        return false;
    const qsizetype contentStart = start + open.size();
    qsizetype pos = contentStart;
    // Counts depth: in "<a><a></a></a>" the inner pair raises and lowers it, so the content is
    // "<a></a>".
    int depth = 1;
    while (true) {
        const qsizetype nextClose = Text.indexOf(close, pos);
        if (nextClose < 0)
            return false;
        const qsizetype nextOpen = Text.indexOf(open, pos);
        // An opening tag before the next close tag nests one level deeper.
        if (nextOpen >= 0 && nextOpen < nextClose) {
            ++depth;
            pos = nextOpen + open.size();
            continue;
        }
        if (--depth == 0) {
            if (Content)
                *Content = Text.mid(contentStart, nextClose - contentStart);
            if (After)
                *After = nextClose + close.size();
            return true;
        }
        pos = nextClose + close.size();
    }
}

const QList<PropertyDescriptor> &TXMLObject::Properties() const
{
    // This list has no entries, so with it nothing is written, read or copied.
    static const QList<PropertyDescriptor> none;
    return none;
}

QList<const PropertyDescriptor *> TXMLObject::PublishedProperties() const
{
    QList<const PropertyDescriptor *> list;
    // Event properties are left out of the published list.
    for (const PropertyDescriptor &p : Properties())
        if (p.Kind != TPropertyKind::Event)
            list.append(&p);
    // The stable sort keeps declaration order for names that are equal ignoring case. The pointers
    // point into the list that Properties() returns.
    std::stable_sort(list.begin(), list.end(), [](const PropertyDescriptor *a, const PropertyDescriptor *b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    return list;
}

const PropertyDescriptor *TXMLObject::FindProperty(const QString &Name) const
{
    // Searches every property, events included, and returns the first case-insensitive match.
    // ApplyElement rejects events afterwards.
    for (const PropertyDescriptor &p : Properties())
        if (p.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QString XMLTagNameOfClass(const QString &ClassName, bool IsCollection)
{
    // Drops the first character and cuts at the first "Collection". "TBookCollectionItem" gives
    // "Book", and as a collection "TBookCollection" gives "Book-list". A name without "Collection"
    // gives an empty string.
    const QString rest = ClassName.mid(1);
    const qsizetype cut = rest.indexOf(QStringLiteral("Collection"));
    if (cut < 0)
        return QString();
    return IsCollection ? rest.left(cut) + QStringLiteral("-list") : rest.left(cut);
}

// ---- items

int TXMLCollectionItem::Index() const
{
    // A linear search; -1 while the item belongs to no collection.
    return m_collection ? m_collection->IndexOf(this) : -1;
}

QString TXMLCollectionItem::GetElementText() const
{
    return PropertyLines(*this);
}

void TXMLCollectionItem::SetElementText(const QString &Value)
{
    qsizetype pos = 0;
    QString tag;
    QString content;
    qsizetype after = 0;
    // Applies the elements in document order. Properties with no element keep their current
    // values.
    while (NextElement(Value, pos, &tag, &content, &after)) {
        ApplyElement(*this, tag, content);
        pos = after;
    }
}

QString TXMLCollectionItem::getTagName() const
{
    return XMLTagNameOfClass(ClassName(), false);
}

QString TXMLCollectionItem::GetXML() const
{
    const QString tag = getTagName();
    return u'<' + tag + u'>' + GetElementText() + QStringLiteral("</") + tag + u'>';
}

void TXMLCollectionItem::SetXML(const QString &Value)
{
    QString content;
    // When the tag is missing, the empty text changes nothing.
    SetElementText(FindDocumentElement(Value, getTagName(), &content) ? content : QString());
}

QString TXMLCollectionItem::getDTDSequence() const
{
    return PropertyNames(*this).join(QStringLiteral(", "));
}

QString TXMLCollectionItem::getDTDElements() const
{
    return DTDElements(*this);
}

void TXMLCollectionItem::Assign(const TXMLCollectionItem &Source)
{
    // The source getters need a mutable object.
    auto &source = const_cast<TXMLCollectionItem &>(Source);
    // Copies only the properties found by name in the source with the same kind.
    for (const PropertyDescriptor &p : Properties()) {
        const PropertyDescriptor *s = source.FindProperty(p.Name);
        if (!s || s->Kind != p.Kind)
            continue;
        switch (p.Kind) {
        case TPropertyKind::Collection: {
            TXMLCollection *to = p.Collection(*this);
            // Copies a collection by writing it as text and reading that text back, which rebuilds
            // its items.
            to->SetElementText(s->Collection(source)->GetElementText());
            break;
        }
        case TPropertyKind::Item:
            p.Item(*this)->Assign(*s->Item(source));
            break;
        case TPropertyKind::StringList:
            *p.Strings(*this) = *s->Strings(source);
            break;
        case TPropertyKind::Event:
        case TPropertyKind::Other:
            break;
        default:
            if (p.Set && s->Get)
                p.Set(*this, s->Get(source));
        }
    }
}

// ---- collections

TXMLCollection::TXMLCollection(const TXMLCollectionItemClass &ItemClass) : m_itemClass(ItemClass) {}

TXMLCollection::~TXMLCollection() = default;

TXMLCollectionItem *TXMLCollection::Add()
{
    // The collection owns the new item and sets its back-pointer, which Index relies on.
    m_items.push_back(m_itemClass.Create());
    m_items.back()->m_collection = this;
    return m_items.back().get();
}

void TXMLCollection::Clear()
{
    // Destroys every item; pointers returned by Add or GetXMLCollectionItem become invalid.
    m_items.clear();
}

void TXMLCollection::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(Index));
    m_items.erase(m_items.begin() + Index);
}

std::unique_ptr<TXMLCollectionItem> TXMLCollection::Take(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // Ownership passes to the caller. The back-pointer is cleared, so Index on the taken item
    // gives -1.
    std::unique_ptr<TXMLCollectionItem> item = std::move(m_items[Index]);
    m_items.erase(m_items.begin() + Index);
    item->m_collection = nullptr;
    return item;
}

TXMLCollectionItem *TXMLCollection::Insert(int Index, std::unique_ptr<TXMLCollectionItem> Item)
{
    // Index may equal Count to append. A null item throws the same bounds message.
    if (Index < 0 || Index > Count() || !Item)
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(Index));
    Item->m_collection = this;
    TXMLCollectionItem *raw = Item.get();
    m_items.insert(m_items.begin() + Index, std::move(Item));
    return raw;
}

void TXMLCollection::Move(int From, int To)
{
    // The message names From when From is bad, otherwise To.
    if (From < 0 || From >= Count() || To < 0 || To >= Count())
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(From < 0 || From >= Count() ? From : To));
    if (From == To)
        return;
    // Removes and then reinserts, so To is the final position: A B C with Move(0, 2) gives B C A.
    std::unique_ptr<TXMLCollectionItem> item = std::move(m_items[From]);
    m_items.erase(m_items.begin() + From);
    m_items.insert(m_items.begin() + To, std::move(item));
}

TXMLCollectionItem *TXMLCollection::GetXMLCollectionItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_items[Index].get();
}

void TXMLCollection::SetXMLCollectionItem(int Index, const TXMLCollectionItem &Value)
{
    // Copies property values into the existing item; the object itself is not replaced.
    GetXMLCollectionItem(Index)->Assign(Value);
}

int TXMLCollection::IndexOf(const TXMLCollectionItem *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == Item)
            return i;
    return -1;
}

QString TXMLCollection::getItemTagName() const
{
    return XMLTagNameOfClass(m_itemClass.ClassName, false);
}

QString TXMLCollection::getTagName() const
{
    return XMLTagNameOfClass(ClassName(), true);
}

QString TXMLCollection::getPropertiesXML() const
{
    return PropertyLines(*this);
}

QString TXMLCollection::GetElementText() const
{
    return getSubsetElementText(0, Count());
}

QString TXMLCollection::getSubsetElementText(int Start, int Ct) const
{
    // Start must be a valid index when items exist, and 0 when there are none.
    if (Count() > 0 && (Start < 0 || Start >= Count()))
        throw EXMLException(QStringLiteral("Invalid Start (%1)").arg(Start));
    if (Count() == 0 && Start != 0)
        throw EXMLException(QStringLiteral("Invalid Start (%1)").arg(Start));
    // Computed in 64 bits so that a large Ct cannot overflow. With 3 items, (1, 2) passes and (1,
    // 3) throws. With none, (0, 0) writes only the properties.
    if (Ct < 0 || qint64(Start) + Ct > Count())
        throw EXMLException(QStringLiteral("Invalid Ct (%1)").arg(Ct));
    // The collection's own properties come before the items.
    QString out = getPropertiesXML();
    const QString tag = getItemTagName();
    for (int i = Start; i < Start + Ct; ++i)
        out += u'<' + tag + u'>' + m_items[i]->GetElementText() + QStringLiteral("</") + tag + u'>' + CRLF;
    return out;
}

void TXMLCollection::SetElementText(const QString &Value)
{
    // Cleared first, so items that are missing from the text are gone afterwards.
    Clear();
    const QString itemTag = getItemTagName();
    qsizetype pos = 0;
    QString tag;
    QString content;
    qsizetype after = 0;
    while (NextElement(Value, pos, &tag, &content, &after)) {
        // Item tags are compared exactly. Each one adds an item in document order; any other
        // element sets a collection property.
        if (tag == itemTag)
            Add()->SetElementText(content);
        else
            ApplyElement(*this, tag, content);
        pos = after;
    }
}

QString TXMLCollection::GetXML() const
{
    const QString tag = getTagName();
    return u'<' + tag + u'>' + GetElementText() + QStringLiteral("</") + tag + u'>';
}

void TXMLCollection::SetXML(const QString &Value)
{
    QString content;
    SetElementText(FindDocumentElement(Value, getTagName(), &content) ? content : QString());
}

void TXMLCollection::LoadFromFile(const QString &FileName)
{
    // An unreadable file gives empty text, and reading empty text clears the collection.
    SetXML(ReadFileAsUtf8Text(FileName));
}

void TXMLCollection::SaveToFile(const QString &FileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file as it was.
    const QByteArray bytes = (Declaration + GetXML()).toUtf8();
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EXMLIOException(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
}

void TXMLCollection::SaveToStream(QIODevice *Stream) const
{
    if (!Stream)
        throw EXMLIOException(QStringLiteral("Could not save to Stream: Stream is not assigned"));
    const QByteArray bytes = (Declaration + GetXML()).toUtf8();
    // Writes at the stream's current position, without a byte order mark.
    if (Stream->write(bytes) != bytes.size())
        throw EXMLIOException(QStringLiteral("Could not save to Stream: %1").arg(Stream->errorString()));
}

void TXMLCollection::LoadFromStream(QIODevice *Stream)
{
    if (!Stream)
        throw EXMLIOException(QStringLiteral("Could not load from Stream: Stream is not assigned"));
    // Reads everything left in the stream; a leading UTF-8 byte order mark is removed.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    SetXML(dec.decode(Stream->readAll()));
}

// A binary search that needs the items sorted in the order Compare implies. A positive result
// means Value lies after the item. Any equal item may be returned, not necessarily the first. An
// empty collection gives nullptr.
TXMLCollectionItem *TXMLCollection::FindInt(int Value, const TCollectionIntegerCompare &Compare) const
{
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = Compare(Value, m_items[mid].get());
        if (c == 0)
            return m_items[mid].get();
        if (c > 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// The same binary search as FindInt, with a string key.
TXMLCollectionItem *TXMLCollection::FindStr(const QString &Value, const TCollectionStringCompare &Compare) const
{
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = Compare(Value, m_items[mid].get());
        if (c == 0)
            return m_items[mid].get();
        if (c > 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

void TXMLCollection::Sort(const TListSortCompare &Compare)
{
    // Fewer than two items need no sorting.
    if (Count() > 1)
        QuickSort(0, Count() - 1, Compare);
}

// Partitions around the middle item, then recurses into the left part and loops over the right
// part. Equal items can change order.
void TXMLCollection::QuickSort(int L, int R, const TListSortCompare &Compare)
{
    int i = L;
    do {
        i = L;
        int j = R;
        const TXMLCollectionItem *pivot = m_items[(L + R) / 2].get();
        do {
            // The bound on i keeps the scan inside the list.
            while (i < Count() - 1 && Compare(m_items[i].get(), pivot) < 0)
                ++i;
            while (Compare(m_items[j].get(), pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(m_items[i], m_items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            QuickSort(L, j, Compare);
        L = i;
    } while (i < R);
}

QString TXMLCollection::getDTDSequence() const
{
    // Items come first and may repeat, then the collection's own properties: "Book*, Name, Owner".
    QString out = getItemTagName() + u'*';
    const QStringList names = PropertyNames(*this);
    if (!names.isEmpty())
        out += QStringLiteral(", ") + names.join(QStringLiteral(", "));
    return out;
}

QString TXMLCollection::getDTDElements() const
{
    return DTDElements(*this);
}

// ---- escaping

namespace {

// A CDATA section's content as it stands, else the text with its character
// references undone (Narrow: references are code-page bytes).
QString UnescapeValue(const QString &Text, bool Narrow)
{
    // The CDATA marker is matched ignoring case. The content after it is returned with its last
    // three characters removed, and the min guards short text. "<![CDATA[a<b]]>" gives "a<b".
    if (Text.left(9).compare(QStringLiteral("<![CDATA["), Qt::CaseInsensitive) == 0)
        return Text.mid(9).chopped(std::min<qsizetype>(3, Text.size() - 9));
    try {
        return UndoReferences(Text, Narrow);
    } catch (const ConversionError &e) {
        // Conversion errors become EXMLException so callers see one exception type.
        throw EXMLException(MessageOf(e));
    }
}

// "&#xHH;" with at least Width hexadecimal digits.
QString HexReference(uint Code, int Width)
{
    // Width is the minimum number of digits: 0x41 with width 2 gives "&#x41;".
    return QStringLiteral("&#x") + QStringLiteral("%1").arg(Code, Width, 16, QChar(u'0')).toUpper() + u';';
}

} // namespace

QString XMLEscapeText(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        // Letters, digits, punctuation and whitespace stay as they are. '&' is always escaped so
        // that unescaping cannot misread it. Symbols such as '<' are not punctuation, so "a<b"
        // gives "a&#x3C;b".
        if (c != u'&' && (c.isLetter() || c.isDigit() || c.isPunct() || c.isSpace())) {
            out += c;
            continue;
        }
        // Two digits up to 0xFF and four above, matching the two forms that UndoReferences reads.
        const int width = c.unicode() <= 0xFF ? 2 : 4;
        out += HexReference(c.unicode(), width);
    }
    return out;
}

QString XMLUnescapeText(const QString &Text) { return UnescapeValue(Text, false); }

QString XMLEscapeNarrowText(const QString &Text)
{
    // Besides ASCII letters and digits, only these characters stay unescaped.
    static const QString keep = QStringLiteral(" !,-./:;=[\\]_");
    QString out;
    for (QChar c : Text) {
        const unsigned char b = AnsiByte(c);
        // AnsiByte also returns '?' for a real '?', so the character itself is checked. A real '?'
        // is not kept and is written as "&#x3F;".
        if (b == '?' && c != u'?') {
            // Not in the code page: a wide reference, so nothing is lost.
            out += HexReference(c.unicode(), 4);
            continue;
        }
        const bool stays = b < 0x80 && (keep.contains(QChar(b)) || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z')
                                        || (b >= 'A' && b <= 'Z'));
        if (stays)
            out += QChar(b);
        else
            out += HexReference(b, 2);
    }
    return out;
}

QString XMLUnescapeNarrowText(const QString &Text) { return UnescapeValue(Text, true); }

QString ReadFileAsUtf8Text(const QString &FileName)
{
    QFile file(FileName);
    // A file that cannot be opened gives an empty string instead of an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return dec.decode(file.readAll());
}
