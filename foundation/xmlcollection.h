#pragma once
// Lists of small records kept as XML files (recorded macros, the snippet
// library, code structures). A record type is a TXMLCollectionItem subclass
// that lists its persistent properties in a table of PropertyDescriptor; each
// property becomes one child element, in the order of the names sorted
// without regard to case. The format is the program's own: no schema, no
// attributes; elements are found by searching for their start and end tags.
//
//   <?xml version = "1.0"?><Macros-list>\r\n
//   <Macros><Name>...</Name>\r\n...</Macros>\r\n
//   </Macros-list>
#include "variantxml.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;
class TXMLCollection;
class TXMLCollectionItem;

class EXMLException : public std::runtime_error
{
public:
    explicit EXMLException(const QString &Message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class EXMLIOException : public EXMLException
{
public:
    using EXMLException::EXMLException;
};

// The kinds of persistent properties.
enum class TPropertyKind {
    Integer,      // int; type name "XMLRGBTColor": a colour 00BBGGRR written "$RRGGBB"
    Set,          // int: the set's ordinal value
    Char,         // QChar
    Enumeration,  // int ordinal, named by EnumNames; Booleans: bool, "False"/"True"
    Float,        // double; type names "TDateTime", "TDate", "TTime": a day number
    String,       // QString
    NarrowString, // QString of the ANSI code page; type names "XMLString", "XMLMIMEString"
    Int64,        // qint64
    Variant,      // TVariant
    Collection,   // a nested TXMLCollection
    Item,         // a nested TXMLCollectionItem
    StringList,   // QStringList, as comma text
    Event,        // never written nor read
    Other,        // written empty, ignored on reading
};

class TXMLObject;

// One persistent property of a class. Get and Set work on QVariant values of
// the kind's C++ type; an empty Set means the property has no write accessor.
// Object properties give their object through Collection, Item or Strings.
struct PropertyDescriptor {
    QString Name;
    TPropertyKind Kind = TPropertyKind::Other;
    QString TypeName;
    QStringList EnumNames;
    std::function<QVariant(const TXMLObject &)> Get;
    std::function<void(TXMLObject &, const QVariant &)> Set;
    std::function<TXMLCollection *(TXMLObject &)> Collection;
    std::function<TXMLCollectionItem *(TXMLObject &)> Item;
    std::function<QStringList *(TXMLObject &)> Strings;
};

// Builds a descriptor over a data member of class C (an enumeration type is
// stored as its ordinal).
template <class C, class T>
PropertyDescriptor FieldProperty(const QString &Name, TPropertyKind Kind, T C::*Member,
                                 const QString &TypeName = QString(), const QStringList &EnumNames = {})
{
    PropertyDescriptor d;
    d.Name = Name;
    d.Kind = Kind;
    d.TypeName = TypeName;
    d.EnumNames = Kind == TPropertyKind::Enumeration && EnumNames.isEmpty() && std::is_same_v<T, bool>
                      ? QStringList{QStringLiteral("False"), QStringLiteral("True")}
                      : EnumNames;
    d.Get = [Member](const TXMLObject &o) {
        const T &v = static_cast<const C &>(o).*Member;
        if constexpr (std::is_enum_v<T>)
            return QVariant(static_cast<int>(v));
        else
            return QVariant::fromValue(v);
    };
    d.Set = [Member](TXMLObject &o, const QVariant &v) {
        if constexpr (std::is_enum_v<T>)
            static_cast<C &>(o).*Member = static_cast<T>(v.toInt());
        else
            static_cast<C &>(o).*Member = v.value<T>();
    };
    return d;
}

// The same without a write accessor.
template <class C, class T>
PropertyDescriptor ReadOnlyProperty(const QString &Name, TPropertyKind Kind, T C::*Member,
                                    const QString &TypeName = QString())
{
    PropertyDescriptor d = FieldProperty(Name, Kind, Member, TypeName);
    d.Set = nullptr;
    return d;
}

// A nested collection, item or string list held by a data member of class C.
template <class C, class T>
PropertyDescriptor ObjectProperty(const QString &Name, T C::*Member)
{
    PropertyDescriptor d;
    d.Name = Name;
    if constexpr (std::is_base_of_v<TXMLCollection, T>) {
        d.Kind = TPropertyKind::Collection;
        d.Collection = [Member](TXMLObject &o) -> TXMLCollection * { return &(static_cast<C &>(o).*Member); };
    } else if constexpr (std::is_base_of_v<TXMLCollectionItem, T>) {
        d.Kind = TPropertyKind::Item;
        d.Item = [Member](TXMLObject &o) -> TXMLCollectionItem * { return &(static_cast<C &>(o).*Member); };
    } else {
        static_assert(std::is_same_v<T, QStringList>, "a collection, an item or a string list");
        d.Kind = TPropertyKind::StringList;
        d.Strings = [Member](TXMLObject &o) { return &(static_cast<C &>(o).*Member); };
    }
    return d;
}

// A class with persistent properties.
class TXMLObject
{
public:
    virtual ~TXMLObject() = default;
    // The class's name ("TMacrosCollectionItem"), from which tag names come.
    virtual QString ClassName() const = 0;
    // The persistent properties, in any order; none by default.
    virtual const QList<PropertyDescriptor> &Properties() const;

    // The properties without events, sorted by name without regard to case.
    QList<const PropertyDescriptor *> PublishedProperties() const;
    const PropertyDescriptor *FindProperty(const QString &Name) const; // without regard to case
};

// Tag of a class: the name without its first letter, cut before the first
// "Collection" ("TMacrosCollectionItem" gives "Macros"); collections add
// "-list". Empty when the name holds no "Collection".
QString XMLTagNameOfClass(const QString &ClassName, bool IsCollection);

class TXMLCollectionItem : public TXMLObject
{
public:
    TXMLCollectionItem() = default;
    TXMLCollection *Collection() const { return m_collection; }
    int Index() const;

    virtual QString GetElementText() const;
    virtual void SetElementText(const QString &Value);
    virtual QString getTagName() const;

    QString GetXML() const;
    void SetXML(const QString &Value);
    QString getDTDSequence() const;
    QString getDTDElements() const;
    // Copies every property that has a write accessor (and the content of
    // nested objects) from Source, which must be of the same class.
    virtual void Assign(const TXMLCollectionItem &Source);

private:
    friend class TXMLCollection;
    TXMLCollection *m_collection = nullptr;
};

// The item class of a collection: its name and how to make an item.
struct TXMLCollectionItemClass {
    QString ClassName;
    std::function<std::unique_ptr<TXMLCollectionItem>()> Create;

    template <class T>
    static TXMLCollectionItemClass Of()
    {
        return {T().ClassName(), [] { return std::unique_ptr<TXMLCollectionItem>(new T()); }};
    }
};

// Compare callbacks: negative, 0 or positive as Value sorts before, equal to
// or after Item.
using TCollectionIntegerCompare = std::function<int(int Value, const TXMLCollectionItem *Item)>;
using TCollectionStringCompare = std::function<int(const QString &Value, const TXMLCollectionItem *Item)>;
using TListSortCompare = std::function<int(const TXMLCollectionItem *A, const TXMLCollectionItem *B)>;

class TXMLCollection : public TXMLObject
{
public:
    explicit TXMLCollection(const TXMLCollectionItemClass &ItemClass);
    ~TXMLCollection() override;
    TXMLCollection(const TXMLCollection &) = delete;
    TXMLCollection &operator=(const TXMLCollection &) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TXMLCollectionItem *Add();
    void Clear();
    void Delete(int Index);
    // Removes the item at Index without destroying it (the caller owns it).
    std::unique_ptr<TXMLCollectionItem> Take(int Index);
    // Puts an item of the collection's item class at Index (0..Count); the
    // item keeps its identity.
    TXMLCollectionItem *Insert(int Index, std::unique_ptr<TXMLCollectionItem> Item);
    // Moves the item at From so that it stands at To.
    void Move(int From, int To);
    TXMLCollectionItem *GetXMLCollectionItem(int Index) const;
    void SetXMLCollectionItem(int Index, const TXMLCollectionItem &Value);
    TXMLCollectionItem *operator[](int Index) const { return GetXMLCollectionItem(Index); }
    int IndexOf(const TXMLCollectionItem *Item) const;

    virtual QString GetElementText() const;
    virtual void SetElementText(const QString &Value);
    virtual QString getItemTagName() const;
    virtual QString getTagName() const;

    QString GetXML() const;
    // Clears the collection and reads it from the text of a whole document.
    void SetXML(const QString &Value);
    // A missing file gives an empty collection.
    void LoadFromFile(const QString &FileName);
    // UTF-8 without a byte-order mark, replacing the file atomically; raises
    // EXMLIOException when the file cannot be written.
    void SaveToFile(const QString &FileName) const;
    void SaveToStream(QIODevice *Stream) const;
    void LoadFromStream(QIODevice *Stream);

    QString getPropertiesXML() const;
    // Property lines, then the items Start to Start + Ct - 1 with their tags.
    QString getSubsetElementText(int Start, int Ct) const;
    TXMLCollectionItem *FindInt(int Value, const TCollectionIntegerCompare &Compare) const;
    TXMLCollectionItem *FindStr(const QString &Value, const TCollectionStringCompare &Compare) const;
    void Sort(const TListSortCompare &Compare);
    QString getDTDSequence() const;
    QString getDTDElements() const;

    const TXMLCollectionItemClass &ItemClass() const { return m_itemClass; }

private:
    void QuickSort(int L, int R, const TListSortCompare &Compare);

    TXMLCollectionItemClass m_itemClass;
    std::vector<std::unique_ptr<TXMLCollectionItem>> m_items;
};

// Escaping of string values: letters, digits, punctuation and white space
// stay, except "&"; every other code unit becomes "&#x" and its code in
// upper-case hexadecimal (two digits up to 255, four above) and ";".
QString XMLEscapeText(const QString &Text);
// Undoes it: a "<![CDATA[" section gives its content as it stands; "&#xHH;"
// and "&#xHHHH;" references become their characters. Blanks and line breaks
// at either end are kept. Raises EXMLException for digits that are not
// hexadecimal.
QString XMLUnescapeText(const QString &Text);
// The narrow form, for text of the ANSI code page (windows-1252): only blank,
// "!,-./:;=[\]_", digits and ASCII letters stay; the rest becomes "&#xHH;"
// with the character's byte in the code page, and a character outside it
// "&#xHHHH;" with its UTF-16 code. Unescaping takes both forms.
QString XMLEscapeNarrowText(const QString &Text);
QString XMLUnescapeNarrowText(const QString &Text);

// The whole file decoded as UTF-8, a byte-order mark kept as the first
// character; empty when the file does not exist.
QString ReadFileAsUtf8Text(const QString &FileName);

// Finds the element named Name at or after From (tags matched as plain text,
// with regard to case; nested elements of the same name are skipped). Gives
// its content and the position behind its end tag; false when there is no
// start tag or it has no end tag.
bool FindXMLElement(const QString &Text, const QString &Name, qsizetype From, QString *Content,
                    qsizetype *After);
