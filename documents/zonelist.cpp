/*
 * Turns the tree of document-area zones into XML and back. WriteZoneListXml wraps the top-level
 * zones in a "zonelist" element, and WriteZone writes each zone and its children depth-first.
 * ReadZoneListXml checks the root and hands each "zone" element to ReadZone, which fills a zone
 * from its attributes, recurses into its children with a depth count, and reports the first
 * problem as a message. The caller's list is replaced only after the whole text has been read,
 * including anything after the root. ZoneKindName and ZoneKindFromName are the shared text form of
 * a kind in both directions.
 */
#include "zonelist.h"

#include "filenames.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// ReadZone fails beyond this depth. Top-level zones start at depth 1, so a zone nested 65 levels
// deep is rejected, and the recursion stays bounded.
constexpr int kMaxDepth = 64;

// The element stays open while the children are written, so they nest inside it in list order.
void WriteZone(QXmlStreamWriter &W, const TDocumentZone &Zone)
{
    W.writeStartElement(QStringLiteral("zone"));
    W.writeAttribute(QStringLiteral("kind"), ZoneKindName(Zone.ZoneKind));
    W.writeAttribute(QStringLiteral("size"), QString::number(Zone.Size));
    if (Zone.ZoneKind == TDocumentZone::Document) {
        // XML text cannot hold the stray bytes of a name that is not UTF-8:
        // such a name also goes as its bytes, percent-encoded, and "id"
        // shows it readably (as a build that knows no "idbytes" reads it).
        W.writeAttribute(QStringLiteral("id"), ReadableFileName(Zone.Id));
        // The "idbytes" attribute is written only for names holding raw bytes. Percent-encoding
        // leaves "/" as it is and yields pure ASCII, so fromLatin1 keeps every byte.
        if (HoldsRawBytes(Zone.Id))
            W.writeAttribute(QStringLiteral("idbytes"),
                             QString::fromLatin1(FileNameBytes(Zone.Id).toPercentEncoding("/")));
    }
    for (const TDocumentZone &child : Zone.Children)
        WriteZone(W, child);
    W.writeEndElement();
}

// Reads the zone whose start element the reader stands on.
bool ReadZone(QXmlStreamReader &R, TDocumentZone &Zone, int Depth, QString &Error)
{
    if (Depth > kMaxDepth) {
        Error = QStringLiteral("zones nested too deeply");
        return false;
    }
    const QXmlStreamAttributes attrs = R.attributes();
    // A missing "kind" reads as an empty string, which matches no name, so it fails the same way
    // as an unknown kind.
    if (!ZoneKindFromName(attrs.value(QStringLiteral("kind")).toString(), Zone.ZoneKind)) {
        Error = QStringLiteral("unknown zone kind \"%1\"").arg(attrs.value(QStringLiteral("kind")).toString());
        return false;
    }
    bool ok = false;
    const QStringView sizeText = attrs.value(QStringLiteral("size"));
    // An absent or empty size means 0. toInt rejects text such as "12px" and values outside the
    // int range, and the next check also refuses "-1".
    Zone.Size = sizeText.isEmpty() ? 0 : sizeText.toInt(&ok);
    if (!sizeText.isEmpty() && (!ok || Zone.Size < 0)) {
        Error = QStringLiteral("invalid zone size \"%1\"").arg(sizeText.toString());
        return false;
    }
    if (Zone.ZoneKind == TDocumentZone::Document) {
        // Only document zones need an id. For other kinds, "id" and "idbytes" are ignored.
        if (!attrs.hasAttribute(QStringLiteral("id")) || attrs.value(QStringLiteral("id")).isEmpty()) {
            Error = QStringLiteral("document zone without id");
            return false;
        }
        // When both attributes are present, "idbytes" wins and reverses the writer's
        // percent-encoding.
        Zone.Id = attrs.hasAttribute(QStringLiteral("idbytes"))
                      ? FileNameFromBytes(QByteArray::fromPercentEncoding(
                            attrs.value(QStringLiteral("idbytes")).toString().toLatin1()))
                      : attrs.value(QStringLiteral("id")).toString();
    }
    // This stops at this zone's own end element, or on an error, so the caller's loop goes on with
    // the next sibling.
    while (R.readNextStartElement()) {
        if (R.name() != QStringLiteral("zone")) {
            Error = QStringLiteral("unexpected element \"%1\"").arg(R.name().toString());
            return false;
        }
        // The check runs only when a child element actually appears, so an empty document zone
        // passes.
        if (Zone.ZoneKind == TDocumentZone::Document) {
            Error = QStringLiteral("document zone with children");
            return false;
        }
        TDocumentZone child;
        if (!ReadZone(R, child, Depth + 1, Error))
            return false;
        Zone.Children.append(child);
    }
    // This tells a clean end of the children apart from malformed XML.
    if (R.hasError()) {
        Error = R.errorString();
        return false;
    }
    return true;
}

} // namespace

// Sizes are compared first, so the index in the loop is always in range for both lists.
bool operator==(const TDocumentZone &A, const TDocumentZone &B)
{
    if (A.ZoneKind != B.ZoneKind || A.Size != B.Size || A.Id != B.Id || A.Children.size() != B.Children.size())
        return false;
    for (qsizetype i = 0; i < A.Children.size(); ++i)
        if (!(A.Children[i] == B.Children[i]))
            return false;
    return true;
}

// Document, and any value outside the listed kinds, falls through to "document".
QString ZoneKindName(TDocumentZone::Kind Kind)
{
    switch (Kind) {
    case TDocumentZone::Horizontal:
        return QStringLiteral("horizontal");
    case TDocumentZone::Vertical:
        return QStringLiteral("vertical");
    case TDocumentZone::Tabs:
        return QStringLiteral("tabs");
    case TDocumentZone::Document:
        break;
    }
    return QStringLiteral("document");
}

// The search is exact and case-sensitive, and Kind is left untouched when no name matches.
bool ZoneKindFromName(const QString &Name, TDocumentZone::Kind &Kind)
{
    for (const TDocumentZone::Kind k :
         {TDocumentZone::Horizontal, TDocumentZone::Vertical, TDocumentZone::Tabs, TDocumentZone::Document})
        if (ZoneKindName(k) == Name) {
            Kind = k;
            return true;
        }
    return false;
}

QByteArray WriteZoneListXml(const QList<TDocumentZone> &Zones)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Auto-formatting only adds indentation. The reader's readNextStartElement skips that
    // whitespace.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("zonelist"));
    for (const TDocumentZone &zone : Zones)
        WriteZone(w, zone);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool ReadZoneListXml(const QByteArray &Xml, QList<TDocumentZone> &Zones, QString *Error)
{
    QXmlStreamReader r(Xml);
    QString error;
    QList<TDocumentZone> zones;
    const auto fail = [&](const QString &Message) {
        if (Error)
            *Error = Message;
        return false;
    };
    // Input with no element and no parse error, such as an empty array, is reported as an empty
    // zone list.
    if (!r.readNextStartElement())
        return fail(r.hasError() ? r.errorString() : QStringLiteral("empty zone list"));
    if (r.name() != QStringLiteral("zonelist"))
        return fail(QStringLiteral("the root element is not \"zonelist\""));
    while (r.readNextStartElement()) {
        if (r.name() != QStringLiteral("zone"))
            return fail(QStringLiteral("unexpected element \"%1\"").arg(r.name().toString()));
        TDocumentZone zone;
        if (!ReadZone(r, zone, 1, error))
            return fail(error);
        zones.append(zone);
    }
    if (r.hasError())
        return fail(r.errorString());
    // Nothing may follow the root element.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            return fail(QStringLiteral("content after the zone list"));
    }
    if (r.hasError())
        return fail(r.errorString());
    // The list is committed only here, so every failure above leaves Zones as it was.
    Zones = zones;
    return true;
}
