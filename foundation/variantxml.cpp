/*
 * Converts TVariant values to and from XML-like text, writing each value as a VariantType element
 * that holds its numeric code, followed by a VariantData element. Single values go through
 * ScalarText and ScalarFromText. Arrays go through TVarArrayEncoder, which writes the type, the
 * dimension count, one DimBound per dimension and numbered ArrayElement entries; TVarArrayDecoder
 * reads these back by name. Elements of variant type recurse through VariantToXML and
 * XMLToVariant, so nested values nest their elements. Element lookup and escaping come from the
 * xmlcollection helpers.
 */
#include "variantxml.h"

#include "registry.h"
#include "xmlcollection.h"

namespace {

// Codes in this set are written and read as single values; XMLToVariant leaves the target
// untouched for codes it does not handle.
bool IsScalarCode(int Code)
{
    return (Code >= 2 && Code <= 8) || Code == 10 || Code == 11 || (Code >= 16 && Code <= 20) || Code == 72
           || Code == 256;
}

bool IsStringCode(int Code)
{
    return Code == varOleStr || Code == varStrArg || Code == varString || Code == varUString;
}

QString DateText(double Number)
{
    const QDateTime dt = DateNumberToDateTime(Number);
    // Milliseconds are written only when non-zero: 12:30:00.250 keeps ".250", but 12:30:00.000 is
    // written without them. ScalarFromText accepts both forms.
    return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CurrencyText(double Value)
{
    // Four fixed decimals, then trailing zeros and a bare point are removed: 12.5 gives "12.5000"
    // and then "12.5", and 3 gives "3.0000", then "3.", then "3".
    QString t = QString::number(Value, 'f', 4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

// The text of a single value, as the variant's own conversion to text gives it.
QString ScalarText(int Code, const QVariant &V)
{
    switch (Code) {
    case varSmallint:
    case varInteger:
    case varShortInt:
        return QString::number(V.toInt());
    case varByte:
    case varWord:
    case varLongWord:
    case varError:
        return QString::number(V.toUInt());
    case varInt64:
        return QString::number(V.toLongLong());
    case varUInt64:
        return QString::number(V.toULongLong());
    case varSingle:
        // Nine significant digits for float and seventeen for double are enough to read back the
        // same value.
        return QString::number(V.toFloat(), 'g', 9);
    case varDouble:
        return QString::number(V.toDouble(), 'g', 17);
    case varCurrency:
        return CurrencyText(V.toDouble());
    case varDate:
        return DateText(V.toDouble());
    case varBoolean:
        // Booleans are written as True or False here. Array elements use -1 or 0 instead (see
        // ElementText).
        return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return V.toString();
    }
}

[[noreturn]] void Unconvertible(const QString &Text, int Code)
{
    throw EXMLException(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QStringLiteral("String"), QString::number(Code)));
    Q_UNUSED(Text);
}

QVariant ScalarFromText(int Code, const QString &Text)
{
    // Numbers, dates and booleans are parsed from the trimmed text, while the default branch keeps
    // the untrimmed Text.
    const QString t = Text.trimmed();
    bool ok = true;
    QVariant v;
    switch (Code) {
    case varSmallint: {
        const int n = t.toInt(&ok);
        // The value is parsed as int and then range-checked, so "40000" parses but fails the check
        // and throws.
        ok = ok && n >= -32768 && n <= 32767;
        v = n;
        break;
    }
    case varShortInt: {
        const int n = t.toInt(&ok);
        ok = ok && n >= -128 && n <= 127;
        v = n;
        break;
    }
    case varInteger:
        v = t.toInt(&ok);
        break;
    case varByte: {
        const uint n = t.toUInt(&ok);
        ok = ok && n <= 255;
        v = n;
        break;
    }
    case varWord: {
        const uint n = t.toUInt(&ok);
        ok = ok && n <= 65535;
        v = n;
        break;
    }
    case varLongWord:
    case varError:
        v = t.toUInt(&ok);
        break;
    case varInt64:
        v = t.toLongLong(&ok);
        break;
    case varUInt64:
        v = t.toULongLong(&ok);
        break;
    case varSingle:
        v = t.toFloat(&ok);
        break;
    case varDouble:
    case varCurrency:
        // Currency is read as a plain double, so text with any number of decimals is accepted.
        v = t.toDouble(&ok);
        break;
    case varDate: {
        ok = false;
        // Formats are tried from most to least specific and the first valid parse wins. A bare
        // date gives midnight.
        for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid()) {
                v = DateTimeToDateNumber(dt);
                ok = true;
                break;
            }
        }
        break;
    }
    case varBoolean:
        // The words True and False match in any case. Other text is read as an integer where
        // non-zero means true, so "-1" is true and "yes" throws.
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            v = true;
        else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            v = false;
        else
            v = t.toInt(&ok) != 0;
        break;
    default:
        v = Text; // strings keep their blanks
        break;
    }
    // Any failed parse or range check ends in an EXMLException that carries the target code.
    if (!ok)
        Unconvertible(Text, Code);
    return v;
}

QString ElementText(int Type, const TVariant &E)
{
    // An element of variant type holds a complete nested VariantType/VariantData pair.
    if (Type == varVariant)
        return VariantToXML(E);
    if (Type == varBoolean)
        return QString::number(E.Value.toBool() ? -1 : 0);
    // Strings are escaped, so that a "<" in one cannot end its element.
    if (IsStringCode(Type))
        return XMLEscapeText(E.Value.toString());
    return ScalarText(Type, E.Value);
}

TVariant ElementFromText(int Type, const QString &Text)
{
    if (Type == varVariant) {
        TVariant v;
        XMLToVariant(Text, v);
        return v;
    }
    if (Type == varBoolean)
        return TVariant::Scalar(Type, ScalarFromText(varInteger, Text).toInt() != 0);
    if (IsStringCode(Type))
        return TVariant::Scalar(Type, XMLUnescapeText(Text));
    return TVariant::Scalar(Type, ScalarFromText(Type, Text));
}

QString Element(const QString &Name, const QString &Content)
{
    // Neither Name nor Content is escaped here; callers escape the content beforehand.
    return u'<' + Name + u'>' + Content + QStringLiteral("</") + Name + u'>';
}

QString Content(const QString &Text, const QString &Name, bool *Found = nullptr)
{
    QString c;
    qsizetype after = 0;
    // The search starts at position 0, so the first matching element wins. If none is found, the
    // result is empty and Found is false.
    const bool ok = FindXMLElement(Text, Name, 0, &c, &after);
    if (Found)
        *Found = ok;
    return ok ? c : QString();
}

} // namespace

TVariant TVariant::Scalar(int Type, const QVariant &Value)
{
    TVariant v;
    v.VType = Type;
    v.Value = Value;
    return v;
}

bool TVariant::operator==(const TVariant &Other) const
{
    // All four fields must match, so arrays with equal elements but different bounds are unequal.
    return VType == Other.VType && Value == Other.Value && Bounds == Other.Bounds && Elements == Other.Elements;
}

// Returns the product of the dimension lengths, or 0 for no dimensions, for any non-positive
// length, or when a length or the running product exceeds 2147483646. For example, bounds
// (1,3),(0,1) give 3*2=6, and bounds (5,4) give length 0 and so 0.
qint64 VarArrayElementCount(const QList<QPair<int, int>> &Bounds)
{
    if (Bounds.isEmpty())
        return 0;
    qint64 count = 1;
    for (const auto &b : Bounds) {
        const qint64 length = qint64(b.second) - b.first + 1;
        if (length > 2147483646 || length <= 0)
            return 0;
        count *= length;
        if (count > 2147483646)
            return 0;
    }
    return count;
}

TVarArrayEncoder::TVarArrayEncoder(const TVariant &VariantArray) : m_array(VariantArray) {}

QString TVarArrayEncoder::ElementsXML() const
{
    const int type = m_array.VType & ~varArray & ~varByRef;
    // The count is capped by the elements actually held, so a short Elements list writes fewer
    // entries.
    const qint64 count = std::min<qint64>(VarArrayElementCount(m_array.Bounds), m_array.Elements.size());
    QString out;
    for (qint64 k = 0; k < count; ++k)
        out += Element(QStringLiteral("ArrayElement") + QString::number(k), ElementText(type, m_array.Elements[k]));
    return Element(QStringLiteral("VariantArrayElements"), out);
}

QString TVarArrayEncoder::DimBoundXML(int Dimension) const
{
    // Dimension is 1-based, matching the DimBound names.
    const auto &b = m_array.Bounds.at(Dimension - 1);
    return Element(QStringLiteral("DimBound") + QString::number(Dimension),
                   QString::number(b.first) + u':' + QString::number(b.second));
}

QString TVarArrayEncoder::DimCountXML() const
{
    return Element(QStringLiteral("DimCount"), QString::number(m_array.Bounds.size()));
}

QString TVarArrayEncoder::TypeXML() const
{
    // The array flag is kept here, while ElementsXML strips it to get the element type.
    return Element(QStringLiteral("VariantType"), QString::number(m_array.VType & ~varByRef));
}

QString TVarArrayEncoder::XML() const
{
    QString out = TypeXML() + DimCountXML();
    for (int i = 1; i <= m_array.Bounds.size(); ++i)
        out += DimBoundXML(i);
    return out + ElementsXML();
}

TVarArrayDecoder::TVarArrayDecoder(const QString &XML, const TVariant &CurrentVariant)
    : m_xml(XML), m_current(CurrentVariant)
{
}

TVariant TVarArrayDecoder::Decode() const
{
    TVariant result;
    // A missing or non-numeric VariantType gives code 0.
    result.VType = Content(m_xml, QStringLiteral("VariantType")).trimmed().toInt() & ~varByRef;
    const int dims = Content(m_xml, QStringLiteral("DimCount")).trimmed().toInt();
    for (int i = 1; i <= dims; ++i) {
        const QString bound = Content(m_xml, QStringLiteral("DimBound") + QString::number(i));
        const qsizetype colon = bound.indexOf(u':');
        bool okLow = false, okHigh = false;
        const int low = bound.left(colon).trimmed().toInt(&okLow);
        const int high = bound.mid(colon + 1).trimmed().toInt(&okHigh);
        // Both sides of the colon must parse: "1:3" is accepted, while "13" or "a:3" throws.
        if (colon < 0 || !okLow || !okHigh)
            throw EXMLException(QStringLiteral("Invalid array bound (%1)").arg(bound));
        result.Bounds.append({low, high});
    }
    // An array of the same shape as the target's is filled in place.
    if (m_current.IsArray() && m_current.VType == result.VType && m_current.Bounds == result.Bounds)
        result.Elements = m_current.Elements;
    const int type = result.VType & ~varArray;
    const qint64 count = VarArrayElementCount(result.Bounds);
    const QString elements = Content(m_xml, QStringLiteral("VariantArrayElements"));
    // Elements copied from a target of the same shape survive the resize. Otherwise all slots
    // start as default TVariants, and slots with no matching element stay that way.
    result.Elements.resize(count);
    qsizetype pos = 0;
    for (qint64 k = 0; k < count; ++k) {
        QString text;
        qsizetype after = 0;
        const QString name = QStringLiteral("ArrayElement") + QString::number(k);
        // The search starts after the previous match and falls back to the start, so elements in
        // any order are found. Missing elements are skipped.
        if (!FindXMLElement(elements, name, pos, &text, &after) && !FindXMLElement(elements, name, 0, &text, &after))
            continue;
        pos = after;
        result.Elements[k] = ElementFromText(type, text);
    }
    return result;
}

QString VariantToXML(const TVariant &Value)
{
    // The by-reference flag is dropped before the code is written.
    const int code = Value.VType & ~varByRef;
    QString data;
    if (code & varArray)
        data = TVarArrayEncoder(Value).XML();
    else if (code == varEmpty || code == varDispatch || code == varUnknown)
        data.clear();
    else if (code == varNull)
        data = QStringLiteral("null");
    else if (IsScalarCode(code))
        data = XMLEscapeNarrowText(ScalarText(code, Value.Value));
    else
        data = QStringLiteral("Unsupported Variant Type");
    return Element(QStringLiteral("VariantType"), QString::number(code)) + Element(QStringLiteral("VariantData"), data);
}

void XMLToVariant(const QString &XML, TVariant &Value)
{
    bool found = false;
    const QString typeText = Content(XML, QStringLiteral("VariantType"), &found);
    bool ok = false;
    const int code = typeText.trimmed().toInt(&ok);
    // If VariantType is missing or not a number, Value is left as it was.
    if (!found || !ok)
        return;
    const QString data = Content(XML, QStringLiteral("VariantData"));
    if (code & varArray) {
        // Array data are written as they are, their strings escaped one by one.
        Value = TVarArrayDecoder(data, Value).Decode();
    } else if (code == varEmpty) {
        Value = TVariant();
    } else if (code == varNull) {
        Value = TVariant::Scalar(varNull, QVariant());
    } else if (IsScalarCode(code)) {
        // Failed conversions throw from ScalarFromText, so Value is only assigned on success.
        Value = TVariant::Scalar(code, ScalarFromText(code, XMLUnescapeNarrowText(data)));
    }
}
