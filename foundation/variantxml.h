#pragma once
// Variant values (single values and arrays, with the type codes of the
// program's older variant type) written as XML and read back:
// "<VariantType>" code "</VariantType><VariantData>" data "</VariantData>".
#include <QList>
#include <QPair>
#include <QString>
#include <QMetaType>
#include <QVariant>

// Type codes.
constexpr int varEmpty = 0x0000;
constexpr int varNull = 0x0001;
constexpr int varSmallint = 0x0002;
constexpr int varInteger = 0x0003;
constexpr int varSingle = 0x0004;
constexpr int varDouble = 0x0005;
constexpr int varCurrency = 0x0006;
constexpr int varDate = 0x0007; // the value is a day number (see DateTimeToDateNumber)
constexpr int varOleStr = 0x0008;
constexpr int varDispatch = 0x0009;
constexpr int varError = 0x000A;
constexpr int varBoolean = 0x000B;
constexpr int varVariant = 0x000C;
constexpr int varUnknown = 0x000D;
constexpr int varShortInt = 0x0010;
constexpr int varByte = 0x0011;
constexpr int varWord = 0x0012;
constexpr int varLongWord = 0x0013;
constexpr int varInt64 = 0x0014;
constexpr int varUInt64 = 0x0015;
constexpr int varStrArg = 0x0048;
constexpr int varString = 0x0100;
constexpr int varUString = 0x0102;
constexpr int varArray = 0x2000;
constexpr int varByRef = 0x4000;

// A variant: a type code with its value, or (VType with varArray) an array of
// elements of the type VType without the flag, Bounds giving the low and high
// bound of each dimension and Elements the values in storage order, the first
// dimension varying fastest. Elements of type varVariant carry their own type.
struct TVariant {
    int VType = varEmpty;
    QVariant Value;
    QList<QPair<int, int>> Bounds;
    QList<TVariant> Elements;

    static TVariant Scalar(int Type, const QVariant &Value);
    bool IsArray() const { return (VType & varArray) != 0; }
    bool operator==(const TVariant &Other) const;
};

// Number of elements of an array with these bounds: the product of the
// lengths, 0 when a length exceeds 2147483646.
qint64 VarArrayElementCount(const QList<QPair<int, int>> &Bounds);

// Writes the pieces of an array's XML.
class TVarArrayEncoder
{
public:
    explicit TVarArrayEncoder(const TVariant &VariantArray);
    virtual ~TVarArrayEncoder() = default;
    virtual QString ElementsXML() const;
    virtual QString DimBoundXML(int Dimension) const; // from 1
    virtual QString DimCountXML() const;
    virtual QString TypeXML() const;
    QString XML() const;

private:
    TVariant m_array;
};

// Reads an array from its XML; Current is the variant the target holds now.
class TVarArrayDecoder
{
public:
    TVarArrayDecoder(const QString &XML, const TVariant &CurrentVariant);
    TVariant Decode() const;

private:
    QString m_xml;
    TVariant m_current;
};

QString VariantToXML(const TVariant &Value);
// Sets Value from such a text. Codes it does not know leave Value unchanged;
// data that do not convert raise EXMLException.
void XMLToVariant(const QString &XML, TVariant &Value);
Q_DECLARE_METATYPE(TVariant)
