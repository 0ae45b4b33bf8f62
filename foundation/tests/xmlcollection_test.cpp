/*
 * Tests the XML persistence of collections. Item classes describe their fields in a static table
 * of PropertyDescriptor entries, and TXMLCollection writes and reads those properties as elements,
 * with tags derived from class names. Two test collections, one nested inside each item of the
 * other, go through round trips over files, streams and strings. Further tests cover reading
 * single elements, conversion errors, sorting and search, tag names and DTD text, text escaping,
 * and the element form of variants.
 */
#include "xmlcollection.h"

#include "registry.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Enumerated values are written by name. The Op descriptor lists these names in declaration order,
// so any reordering here must be made there too.
enum class TOp { opNone, opInsertText, opDeleteLine };

// A small item with one string and one integer property. It is used as the nested collection
// inside each macro and on its own in the sorting tests.
class TStepCollectionItem : public TXMLCollectionItem
{
public:
    QString Text;
    int Count = 0;
    QString ClassName() const override { return QStringLiteral("TStepCollectionItem"); }
    // The table is built on the first call and shared by all instances. Its descriptors reach
    // fields through member pointers, not through any one object.
    const QList<PropertyDescriptor> &Properties() const override
    {
        static const QList<PropertyDescriptor> table{
            FieldProperty("Text", TPropertyKind::String, &TStepCollectionItem::Text),
            FieldProperty("Count", TPropertyKind::Integer, &TStepCollectionItem::Count),
        };
        return table;
    }
};

class TStepCollection : public TXMLCollection
{
public:
    // The item class passed to the base decides what Add creates, which is why At may cast every
    // item to TStepCollectionItem.
    TStepCollection() : TXMLCollection(TXMLCollectionItemClass::Of<TStepCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TStepCollection"); }
    TStepCollectionItem *At(int i) const { return static_cast<TStepCollectionItem *>(GetXMLCollectionItem(i)); }
};

// Holds a property of most kinds the writer handles, plus a read-only property and an event, so
// the save and load tests reach many conversion paths at once.
class TMacrosCollectionItem : public TXMLCollectionItem
{
public:
    QString Name;
    bool Enabled = false;
    TOp Op = TOp::opNone;
    int Color = 0;
    // '?' is also what an empty Key element leaves in place, as the ItemValuesFromText cases show.
    QChar Key = u'?';
    qint64 Big = 0;
    double When = 0;
    double Ratio = 0;
    QString Raw;
    QString Ansi;
    QStringList Tags;
    TVariant Extra;
    TStepCollection Steps;
    // Fixed starts at 7 and is declared read-only below. It is written out, but loading leaves it
    // at 7.
    int Fixed = 7;
    QString ClassName() const override { return QStringLiteral("TMacrosCollectionItem"); }
    const QList<PropertyDescriptor> &Properties() const override
    {
        using C = TMacrosCollectionItem;
        // Elements are written in case-insensitive name order, not table order, so "big" comes
        // between "Ansi" and "Color". The type-name argument changes the text form: XMLRGBTColor
        // writes $ followed by the colour's bytes from low to high, so 0x00332211 becomes $112233,
        // and TDateTime writes a date and time, such as 1899-12-30 00:00:00 for 0. A bool given
        // the Enumeration kind is written as False or True. The OnRun event is neither written nor
        // read.
        static const QList<PropertyDescriptor> table{
            FieldProperty("Name", TPropertyKind::String, &C::Name),
            FieldProperty("Enabled", TPropertyKind::Enumeration, &C::Enabled),
            FieldProperty("Op", TPropertyKind::Enumeration, &C::Op, QString(),
                          {"opNone", "opInsertText", "opDeleteLine"}),
            FieldProperty("Color", TPropertyKind::Integer, &C::Color, "XMLRGBTColor"),
            FieldProperty("Key", TPropertyKind::Char, &C::Key),
            FieldProperty("big", TPropertyKind::Int64, &C::Big),
            FieldProperty("When", TPropertyKind::Float, &C::When, "TDateTime"),
            FieldProperty("Ratio", TPropertyKind::Float, &C::Ratio),
            FieldProperty("Raw", TPropertyKind::NarrowString, &C::Raw, "XMLString"),
            FieldProperty("Ansi", TPropertyKind::NarrowString, &C::Ansi),
            ObjectProperty("Tags", &C::Tags),
            FieldProperty("Extra", TPropertyKind::Variant, &C::Extra),
            ObjectProperty("Steps", &C::Steps),
            ReadOnlyProperty("Fixed", TPropertyKind::Integer, &C::Fixed),
            PropertyDescriptor{"OnRun", TPropertyKind::Event, {}, {}, {}, {}, {}, {}, {}},
        };
        return table;
    }
};

class TMacrosCollection : public TXMLCollection
{
public:
    QString Title;
    TMacrosCollection() : TXMLCollection(TXMLCollectionItemClass::Of<TMacrosCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TMacrosCollection"); }
    // The collection's own properties are written before its items, though the DTD sequence lists
    // the items first.
    const QList<PropertyDescriptor> &Properties() const override
    {
        static const QList<PropertyDescriptor> table{
            FieldProperty("Title", TPropertyKind::String, &TMacrosCollection::Title)};
        return table;
    }
    TMacrosCollectionItem *At(int i) const { return static_cast<TMacrosCollectionItem *>(GetXMLCollectionItem(i)); }
};

// Returns an empty array when the file cannot be opened, so a failed save shows up as failed
// content checks rather than as an error.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(XMLCollection, NestedCollectionSurvivesSaveAndLoad)
{
    // The snippet mixes CR, LF and CRLF breaks, leading and trailing blanks, markup characters,
    // both quote kinds, a non-Latin letter and a character outside the Basic Multilingual Plane.
    // All of it must come back unchanged.
    const QString snippet = QStringLiteral("\r\n    if (a < b && c > d) {\n\t\tx += 1; // 'q' \"Ω\" 😀\r\n    }\n\n  ");
    TMacrosCollection out;
    out.Title = QStringLiteral("  My macros  ");
    auto *m = static_cast<TMacrosCollectionItem *>(out.Add());
    m->Name = snippet;
    m->Enabled = true;
    m->Op = TOp::opDeleteLine;
    m->Color = 0x00332211; // red 11, green 22, blue 33
    m->Key = u' ';
    m->Big = -9000000000LL;
    // When is compared with EXPECT_DOUBLE_EQ after reading, so the written date text must keep the
    // time down to the second.
    m->When = DateTimeToDateNumber(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    m->Ratio = 0.1;
    m->Raw = QStringLiteral("<b>bold</b>");
    m->Ansi = QStringLiteral("Café €5 <x>");
    // The tags include an empty one, one with a comma and one with a double quote, which the
    // comma-separated list form must keep apart.
    m->Tags = {"one", "two words", "", "with,comma", "q\"uote"};
    m->Extra = TVariant::Scalar(varInteger, 42);
    m->Fixed = 99;
    // "&#x41;" checks that text which already looks like a character reference is escaped on
    // writing and not decoded on reading.
    for (const QString &t : {QStringLiteral(" a "), QStringLiteral("\tb\r"), QStringLiteral("&#x41;")}) {
        auto *s = static_cast<TStepCollectionItem *>(m->Steps.Add());
        s->Text = t;
        // Count holds each text's length (3, 3 and 6), so the nested integers differ from step to
        // step.
        s->Count = static_cast<int>(t.size());
    }
    out.Add(); // an item with default values

    QTemporaryDir dir;
    const QString path = dir.path() + "/macros.xml";
    // SaveToFile puts the XML declaration in front of what GetXML returns, as
    // WritesTheDocumentFormat compares.
    out.SaveToFile(path);
    const QByteArray bytes = ReadAll(path);
    // The declaration has blanks around its equals sign and no encoding attribute. The collection
    // element follows it with no break, and each property element ends with CRLF.
    EXPECT_TRUE(bytes.startsWith("<?xml version = \"1.0\"?><Macros-list><Title>  My macros  </Title>\r\n<Macros>"));
    EXPECT_TRUE(bytes.contains("<Color>$112233</Color>"));

    TMacrosCollection in;
    in.LoadFromFile(path);
    EXPECT_EQ(in.Title, out.Title);
    // Two items: the item with default values is written and read like any other.
    ASSERT_EQ(in.Count(), 2);
    const TMacrosCollectionItem *r = in.At(0);
    EXPECT_EQ(r->Name, snippet);
    EXPECT_TRUE(r->Enabled);
    EXPECT_EQ(r->Op, TOp::opDeleteLine);
    EXPECT_EQ(r->Color, 0x00332211);
    EXPECT_EQ(r->Key, u' ');
    EXPECT_EQ(r->Big, -9000000000LL);
    EXPECT_DOUBLE_EQ(r->When, m->When);
    EXPECT_DOUBLE_EQ(r->Ratio, 0.1);
    EXPECT_EQ(r->Raw, m->Raw);
    EXPECT_EQ(r->Ansi, m->Ansi);
    EXPECT_EQ(r->Tags, m->Tags);
    EXPECT_EQ(r->Extra, m->Extra);
    EXPECT_EQ(r->Fixed, 7); // no write accessor
    ASSERT_EQ(r->Steps.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->Steps.At(i)->Text, m->Steps.At(i)->Text);
        EXPECT_EQ(r->Steps.At(i)->Count, m->Steps.At(i)->Count);
    }
    // The second item keeps the constructor defaults after loading: an empty Name, the '?' Key and
    // no steps.
    EXPECT_EQ(in.At(1)->Name, QString());
    EXPECT_EQ(in.At(1)->Key, u'?');
    EXPECT_EQ(in.At(1)->Steps.Count(), 0);
}

TEST(XMLCollection, WritesTheDocumentFormat)
{
    TMacrosCollection c;
    auto *m = static_cast<TMacrosCollectionItem *>(c.Add());
    // Of these characters, <, =, + and & become hexadecimal references, while both quotes stay as
    // they are.
    m->Name = QStringLiteral("a<b=c+d&e\"f'");
    auto *s = static_cast<TStepCollectionItem *>(m->Steps.Add());
    s->Text = QStringLiteral("x");
    s->Count = 3;
    // The default Ratio and When become 0 and 1899-12-30 00:00:00, and the default Key '?' is
    // written as a reference. Extra holds a variant of type 0 with empty data. Steps holds one
    // Step element for each item, and each of its property elements ends in CRLF.
    const QString expected = QStringLiteral(
        "<Macros-list><Title></Title>\r\n"
        "<Macros><Ansi></Ansi>\r\n<big>0</big>\r\n<Color>$000000</Color>\r\n<Enabled>False</Enabled>\r\n"
        "<Extra><VariantType>0</VariantType><VariantData></VariantData></Extra>\r\n<Fixed>7</Fixed>\r\n"
        "<Key>&#x3F;</Key>\r\n<Name>a&#x3C;b&#x3D;c&#x2B;d&#x26;e\"f'</Name>\r\n<Op>opNone</Op>\r\n"
        "<Ratio>0</Ratio>\r\n<Raw></Raw>\r\n"
        "<Steps><Step><Count>3</Count>\r\n<Text>x</Text>\r\n</Step>\r\n</Steps>\r\n"
        "<Tags></Tags>\r\n<When>1899-12-30 00:00:00</When>\r\n</Macros>\r\n</Macros-list>");
    // GetXML leaves out the declaration. The file must hold exactly the UTF-8 bytes of the
    // declaration followed by this text.
    EXPECT_EQ(c.GetXML(), expected);

    QTemporaryDir dir;
    c.SaveToFile(dir.path() + "/x.xml");
    EXPECT_EQ(ReadAll(dir.path() + "/x.xml"), ("<?xml version = \"1.0\"?>" + expected).toUtf8());
    // Saving into a folder that does not exist throws EXMLIOException rather than returning
    // quietly.
    EXPECT_THROW(c.SaveToFile(dir.path() + "/no/such/folder/x.xml"), EXMLIOException);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    c.SaveToStream(&buffer);
    // QBuffer's position sits after the written bytes, so it is rewound before loading.
    buffer.seek(0);
    TMacrosCollection back;
    back.LoadFromStream(&buffer);
    EXPECT_EQ(back.GetXML(), expected);
    try {
        // A null stream is reported by an exception with a fixed message when loading, and saving
        // to one throws the same exception type.
        back.LoadFromStream(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EXMLIOException &e) {
        EXPECT_EQ(e.message(), "Could not load from Stream: Stream is not assigned");
    }
    EXPECT_THROW(back.SaveToStream(nullptr), EXMLIOException);
}

// The reader skips a byte-order mark, the declaration, a DOCTYPE and any collection element nested
// in another element. It matches the collection tag and property tags in any case, but the item
// tag only exactly. It keeps CDATA as written, drops an item whose end tag is missing and reads an
// empty-element item as one with default values.
TEST(XMLCollection, ReadsDocumentsWrittenElsewhere)
{
    // Each case gives the Name of every item the reader must produce, in order, and the Title it
    // must set.
    struct Case {
        const char *what;
        QString xml;
        QStringList names; // Name of each item read
        QString title;
    } cases[] = {
        {"byte-order mark, declaration, DOCTYPE and an element before",
         QStringLiteral("\xFEFF<?xml version=\"1.0\"?><!DOCTYPE Macros-list [<!ELEMENT Macros (Name)>]>"
                        "<Other><Macros-list></Macros-list></Other>"
                        "<Macros-list><Macros><Name>one</Name></Macros></Macros-list>"),
         {"one"}, ""},
        {"collection tag in another case",
         QStringLiteral("<MACROS-LIST><Title>T</Title><Macros><NAME>x</NAME></Macros></MACROS-LIST>"), {"x"}, "T"},
        {"item tag in another case is taken as a property and ignored",
         QStringLiteral("<Macros-list><macros><Name>x</Name></macros><Macros><Name>y</Name></Macros></Macros-list>"),
         {"y"}, ""},
        {"CDATA keeps its content as it stands",
         QStringLiteral("<Macros-list><Macros><Name><![CDATA[  <b>&#x41;</b>\n]]></Name></Macros></Macros-list>"),
         {"  <b>&#x41;</b>\n"}, ""},
        {"unknown elements and missing end tags",
         QStringLiteral("<Macros-list><Macros><Name>a</Name><Unknown>1</Unknown></Macros><Macros><Name>b</Name></Macros>"
                        "<Macros><Name>c</Name></Macros-list>"),
         {"a", "b"}, ""},
        {"no collection element", QStringLiteral("<Other></Other>"), {}, ""},
        {"comments, processing instructions and empty-element tags",
         QStringLiteral("<!-- saved <by hand> --><?style x?><Macros-list><!-- one --><Macros><Tags/><Name>a</Name></Macros>"
                        "<Macros/><Macros><Name>c</Name></Macros></Macros-list>"),
         {"a", "", "c"}, ""},
    };
    for (const Case &c : cases) {
        TMacrosCollection col;
        col.Add(); // reading starts from an empty collection
        col.SetXML(c.xml);
        QStringList names;
        for (int i = 0; i < col.Count(); ++i)
            names.append(col.At(i)->Name);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(col.Title, c.title) << c.what;
    }

    // A missing file reads as empty text.
    TMacrosCollection col;
    col.Add();
    col.LoadFromFile("/nonexistent/macros.xml");
    // A count of 0 shows that the earlier item was cleared and that no error was thrown.
    EXPECT_EQ(col.Count(), 0);
}

// SetElementText applies one property element to an item. Booleans and enumeration names match in
// any case, and an unknown name leaves opNone. An empty Char element leaves '?', while a longer
// one keeps its first character. $0000FF reads as 0xFF0000, and blanks around an integer are
// allowed. An empty string element leaves the old Name. Narrow text maps &#x80; to €. The
// read-only Fixed and the event OnRun are ignored.
TEST(XMLCollection, ItemValuesFromText)
{
    struct Case {
        const char *element;
        std::function<bool(const TMacrosCollectionItem &)> check;
    } cases[] = {
        {"<Enabled>true</Enabled>", [](const auto &m) { return m.Enabled; }},
        {"<Enabled>TRUE</Enabled>", [](const auto &m) { return m.Enabled; }},
        {"<Op>OPINSERTTEXT</Op>", [](const auto &m) { return m.Op == TOp::opInsertText; }},
        {"<Op>opUnknown</Op>", [](const auto &m) { return m.Op == TOp::opNone; }},
        {"<Key></Key>", [](const auto &m) { return m.Key == u'?'; }},
        {"<Key>&#xE9;x</Key>", [](const auto &m) { return m.Key == QChar(0xE9); }},
        {"<Color>$0000FF</Color>", [](const auto &m) { return m.Color == 0xFF0000; }},
        {"<big> 12 </big>", [](const auto &m) { return m.Big == 12; }},
        {"<Name></Name>", [](const auto &m) { return m.Name == "default"; }},
        {"<Ansi>&#x80;&#x20;</Ansi>", [](const auto &m) { return m.Ansi == QStringLiteral("€ "); }},
        {"<Tags>a, \"b c\",d</Tags>", [](const auto &m) { return m.Tags == QStringList{"a", "b c", "d"}; }},
        {"<Fixed>1</Fixed>", [](const auto &m) { return m.Fixed == 7; }},
        {"<OnRun>x</OnRun>", [](const auto &m) { return m.Name == "default"; }},
    };
    for (const Case &c : cases) {
        TMacrosCollectionItem m;
        m.Name = QStringLiteral("default");
        // fromLatin1 is enough here because every element text is ASCII.
        m.SetElementText(QString::fromLatin1(c.element));
        EXPECT_TRUE(c.check(m)) << c.element;
    }
}

// Failures put the converter's message in parentheses and then name the element that failed. For a
// nested item this is the inner element, Count, not Steps. A bad character reference fails on its
// own, with no element named.
TEST(XMLCollection, ConversionErrorsNameTheElement)
{
    struct Case {
        QString xml;
        QString message;
    } cases[] = {
        {"<Color>12x</Color>", "('12x' is not a valid integer value)Error Processing XML - Color"},
        {"<When>yesterday</When>", "('yesterday' is not a valid date and time)Error Processing XML - When"},
        {"<Steps><Step><Count>many</Count></Step></Steps>", "('many' is not a valid integer value)Error Processing XML - Count"},
        {"<Name>&#xZZ;</Name>", "'$ZZ' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        TMacrosCollectionItem m;
        try {
            m.SetElementText(c.xml);
            ADD_FAILURE() << qPrintable(c.xml) << ": no error";
        } catch (const EXMLException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(XMLCollection, SubsetsSortingAndSearch)
{
    TStepCollection c;
    // The duplicate 3 shows that equal keys are kept, though their order relative to each other is
    // not checked.
    for (int v : {5, 3, 9, 1, 7, 3}) {
        auto *s = static_cast<TStepCollectionItem *>(c.Add());
        s->Count = v;
        s->Text = QString::number(v * 10);
    }
    // The comparator returns a negative, zero or positive difference, as the comparators given to
    // FindInt and FindStr do.
    c.Sort([](const TXMLCollectionItem *a, const TXMLCollectionItem *b) {
        return static_cast<const TStepCollectionItem *>(a)->Count - static_cast<const TStepCollectionItem *>(b)->Count;
    });
    QList<int> order;
    for (int i = 0; i < c.Count(); ++i)
        order.append(c.At(i)->Count);
    EXPECT_EQ(order, (QList<int>{1, 3, 3, 5, 7, 9}));

    // Search comparators take the value sought first and the item second. No item has Count 4, so
    // searching for it gives nullptr.
    auto byCount = [](int v, const TXMLCollectionItem *item) {
        return v - static_cast<const TStepCollectionItem *>(item)->Count;
    };
    ASSERT_NE(c.FindInt(7, byCount), nullptr);
    EXPECT_EQ(static_cast<TStepCollectionItem *>(c.FindInt(7, byCount))->Text, "70");
    EXPECT_EQ(c.FindInt(4, byCount), nullptr);
    auto byText = [](const QString &v, const TXMLCollectionItem *item) {
        return v.toInt() - static_cast<const TStepCollectionItem *>(item)->Text.toInt();
    };
    // After sorting, "90" belongs to the last item, at index 5.
    EXPECT_EQ(c.FindStr("90", byText), c.At(5));

    // getSubsetElementText(start, ct) writes ct items from index start, each as a full item
    // element ending in CRLF. Start 4 with ct 2 gives the items with Count 7 and 9.
    EXPECT_EQ(c.getSubsetElementText(4, 2),
              QStringLiteral("<Step><Count>7</Count>\r\n<Text>70</Text>\r\n</Step>\r\n"
                             "<Step><Count>9</Count>\r\n<Text>90</Text>\r\n</Step>\r\n"));
    // A count of zero gives empty text, as long as start lies inside the collection.
    EXPECT_EQ(c.getSubsetElementText(2, 0), QString());
    struct Bad {
        int start, ct;
        const char *message;
    } bad[] = {{-1, 1, "Invalid Start (-1)"}, {6, 0, "Invalid Start (6)"}, {4, 3, "Invalid Ct (3)"}, {0, -1, "Invalid Ct (-1)"}};
    for (const Bad &b : bad) {
        try {
            c.getSubsetElementText(b.start, b.ct);
            ADD_FAILURE() << b.message;
        } catch (const EXMLException &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(b.message));
        }
    }
}

TEST(XMLCollection, TagNamesAndDTD)
{
    struct Case {
        const char *cls;
        bool collection;
        const char *tag;
    } cases[] = {{"TMacrosCollection", true, "Macros-list"},
                 {"TMacrosCollectionItem", false, "Macros"},
                 {"TSnippetCollectionItem", false, "Snippet"},
                 {"TThing", false, ""},
                 {"TThing", true, ""}};
    // XMLTagNameOfClass drops the leading T and the CollectionItem suffix for items, or the
    // Collection suffix (adding -list) for collections. A class name without the needed suffix
    // gives an empty tag.
    for (const Case &c : cases)
        EXPECT_EQ(XMLTagNameOfClass(c.cls, c.collection), QString::fromLatin1(c.tag)) << c.cls;

    TMacrosCollection col;
    EXPECT_EQ(col.getItemTagName(), "Macros");
    // The item tag with * comes first, then the collection's own properties.
    EXPECT_EQ(col.getDTDSequence(), "Macros*, Title");
    EXPECT_EQ(col.getDTDElements(), "<!ELEMENT Title (#PCDATA)>\r\n");
    TMacrosCollectionItem item;
    // Item properties follow the same case-insensitive order as the written XML, the read-only
    // Fixed included, and the event OnRun left out.
    EXPECT_EQ(item.getDTDSequence(), "Ansi, big, Color, Enabled, Extra, Fixed, Key, Name, Op, Ratio, Raw, Steps, Tags, When");
    EXPECT_TRUE(item.getDTDElements().startsWith("<!ELEMENT Ansi (#PCDATA)>\r\n<!ELEMENT big (#PCDATA)>\r\n"));
    // A nested collection declares its item tag with *, and a list property gets the empty content
    // model ().
    EXPECT_TRUE(item.getDTDElements().contains("<!ELEMENT Raw (#PCDATA)>\r\n<!ELEMENT Steps (Step*)>\r\n<!ELEMENT Tags ()>\r\n"));
}

TEST(XMLEscaping, StringValuesRoundTripWithTheirBlanks)
{
    struct Case {
        QString text;
        QString escaped;
    } cases[] = {
        {"plain Text, (with) punctuation: \"quoted\" 'x' ?!", "plain Text, (with) punctuation: \"quoted\" 'x' ?!"},
        {"<a href=x>&amp;+$|~", "&#x3C;a href&#x3D;x&#x3E;&#x26;amp;&#x2B;&#x24;&#x7C;&#x7E;"},
        {"  lead and trail \r\n\t", "  lead and trail \r\n\t"},
        {QStringLiteral("Ünïcödé Ω €"), QStringLiteral("Ünïcödé Ω &#x20AC;")},
        {QString(QChar(0x01)) + QStringLiteral("😀"), QStringLiteral("&#x01;&#xD83D;&#xDE00;")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XMLEscapeText(c.text), c.escaped);
        EXPECT_EQ(XMLUnescapeText(c.escaped), c.text);
    }
    // A reference cut short stays as it is; a CDATA section is taken whole.
    EXPECT_EQ(XMLUnescapeText("a&#x4"), "a&#x4");
    // The CDATA markers are matched in any case.
    EXPECT_EQ(XMLUnescapeText("<![cdata[ &#x41; ]]>"), " &#x41; ");
    // A reference with a digit that is not hexadecimal throws rather than staying as text.
    EXPECT_THROW(XMLUnescapeText("&#xG1;"), EXMLException);

    // Narrow text escapes every non-ASCII character and also '?'. € is written as &#x80; and Ω as
    // its four-digit code, and both read back to the original text.
    EXPECT_EQ(XMLEscapeNarrowText(QStringLiteral("a_b [c]=1;Café€<")), QStringLiteral("a_b [c]=1;Caf&#xE9;&#x80;&#x3C;"));
    EXPECT_EQ(XMLUnescapeNarrowText(QStringLiteral("a_b [c]=1;Caf&#xE9;&#x80;&#x3C;")), QStringLiteral("a_b [c]=1;Café€<"));
    EXPECT_EQ(XMLEscapeNarrowText(QStringLiteral("?Ω")), QStringLiteral("&#x3F;&#x03A9;"));
    EXPECT_EQ(XMLUnescapeNarrowText(QStringLiteral("&#x3F;&#x03A9;")), QStringLiteral("?Ω"));
}

TEST(XMLEscaping, Utf8FilesKeepTheirMark)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/f.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes are a UTF-8 byte-order mark, "x" and the two-byte UTF-8 form of é.
    f.write("\xEF\xBB\xBFx\xC3\xA9");
    f.close();
    // The mark stays as U+FEFF at the start of the text, and a missing file gives an empty string
    // rather than an error.
    EXPECT_EQ(ReadFileAsUtf8Text(path), QStringLiteral("\xFEFFxé"));
    EXPECT_EQ(ReadFileAsUtf8Text(dir.path() + "/missing"), QString());
}

TEST(VariantXML, ValuesAndArraysRoundTrip)
{
    TVariant matrix;
    // VType combines the varArray flag with the element type. Bounds holds one low and high pair
    // per dimension, so {0,1},{1,3} is a 2 by 3 array of six elements.
    matrix.VType = varArray | varInteger;
    matrix.Bounds = {{0, 1}, {1, 3}};
    for (int i = 0; i < 6; ++i)
        matrix.Elements.append(TVariant::Scalar(varInteger, i * 11));
    TVariant mixed;
    mixed.VType = varArray | varVariant;
    mixed.Bounds = {{-1, 1}};
    // The string holds an end tag in the element form, next to a Boolean and the whole matrix, so
    // reading must pick the right closing tag through escaping and nesting.
    mixed.Elements = {TVariant::Scalar(varOleStr, QStringLiteral("</ArrayElement0> & Ω")),
                      TVariant::Scalar(varBoolean, true), matrix};
    TVariant strings;
    strings.VType = varArray | varOleStr;
    strings.Bounds = {{0, 1}};
    strings.Elements = {TVariant::Scalar(varOleStr, QStringLiteral(" <x> ")), TVariant::Scalar(varOleStr, QString())};

    const TVariant values[] = {
        TVariant(),
        TVariant::Scalar(varNull, QVariant()),
        TVariant::Scalar(varSmallint, -5),
        TVariant::Scalar(varInteger, 123456),
        TVariant::Scalar(varSingle, 1.5f),
        TVariant::Scalar(varDouble, 0.1),
        TVariant::Scalar(varCurrency, 12.3456),
        TVariant::Scalar(varDate, DateTimeToDateNumber(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)))),
        TVariant::Scalar(varOleStr, QStringLiteral("a<b> é")),
        TVariant::Scalar(varBoolean, false),
        TVariant::Scalar(varByte, 200u),
        TVariant::Scalar(varInt64, qlonglong(-1) << 40),
        matrix,
        mixed,
        strings,
    };
    for (const TVariant &v : values) {
        // back starts as a different value, so a reader that left it unchanged would fail the
        // check.
        TVariant back = TVariant::Scalar(varInteger, 1);
        const QString xml = VariantToXML(v);
        XMLToVariant(xml, back);
        EXPECT_EQ(back, v) << qPrintable(xml);
    }

    // A scalar is written as its type code and its data. Null data is the word null, and an
    // unsupported type writes a fixed message in place of its data.
    EXPECT_EQ(VariantToXML(TVariant::Scalar(varInteger, 42)), "<VariantType>3</VariantType><VariantData>42</VariantData>");
    EXPECT_EQ(VariantToXML(TVariant::Scalar(varNull, QVariant())), "<VariantType>1</VariantType><VariantData>null</VariantData>");
    EXPECT_EQ(VariantToXML(TVariant::Scalar(varUString, "x")),
              "<VariantType>258</VariantType><VariantData>Unsupported Variant Type</VariantData>");
    // An array writes VType with its array flag, the dimension count, each bound as low:high, and
    // its elements numbered from 0 in storage order: 0 to 55 in steps of 11.
    EXPECT_EQ(TVarArrayEncoder(matrix).XML(),
              "<VariantType>8195</VariantType><DimCount>2</DimCount><DimBound1>0:1</DimBound1><DimBound2>1:3</DimBound2>"
              "<VariantArrayElements><ArrayElement0>0</ArrayElement0><ArrayElement1>11</ArrayElement1>"
              "<ArrayElement2>22</ArrayElement2><ArrayElement3>33</ArrayElement3><ArrayElement4>44</ArrayElement4>"
              "<ArrayElement5>55</ArrayElement5></VariantArrayElements>");
    // One dimension from 0 to 2147483647 holds 2147483648 elements, more than an int can hold, and
    // the count comes out as 0.
    EXPECT_EQ(VarArrayElementCount({{0, 2147483647}}), 0);

    // A code it does not know leaves the variant as it was.
    TVariant kept = TVariant::Scalar(varInteger, 9);
    XMLToVariant("<VariantType>258</VariantType><VariantData>x</VariantData>", kept);
    EXPECT_EQ(kept, TVariant::Scalar(varInteger, 9));
}

} // namespace
