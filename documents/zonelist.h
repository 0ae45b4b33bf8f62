#pragma once
// The layout of the document area as a tree of zones, and its XML form
// ("zonelist" of nested "zone" elements) stored with the window layout.
//
//   <zonelist>
//     <zone kind="horizontal" size="800">
//       <zone kind="tabs" size="400">
//         <zone kind="document" size="0" id="/home/u/a.html"/>
//       </zone>
//       ...
//     </zone>
//   </zonelist>
//
// A split zone ("horizontal": children side by side, "vertical": children
// one above the other) holds zones; a "tabs" zone holds "document" zones in
// tab order; a "document" zone names its document (FName) by "id" (a name
// that is not UTF-8 also by "idbytes", its bytes percent-encoded). "size"
// is the zone's extent in pixels along its parent's split. The tree is plain
// data: the document area builds its splitters and tab widgets from it.
#include <QList>
#include <QString>

struct TDocumentZone
{
    enum Kind : uint8_t { Horizontal, Vertical, Tabs, Document };
    Kind ZoneKind = Tabs;
    int Size = 0;
    QString Id; // Document zones: the document's FName
    QList<TDocumentZone> Children;
};
// Equal kind, size, id and children.
bool operator==(const TDocumentZone &A, const TDocumentZone &B);
inline bool operator!=(const TDocumentZone &A, const TDocumentZone &B)
{
    return !(A == B);
}

// The kind's attribute text and back; false for an unknown text.
QString ZoneKindName(TDocumentZone::Kind Kind);
bool ZoneKindFromName(const QString &Name, TDocumentZone::Kind &Kind);

// The XML text (UTF-8, with declaration) of a list of top-level zones.
QByteArray WriteZoneListXml(const QList<TDocumentZone> &Zones);
// Parses the XML text. False with Error set for malformed XML, a root other
// than "zonelist", an element other than "zone", an unknown kind, a size
// that is not a whole number from 0 on, a document zone with children or
// without id, or nesting deeper than 64; Zones is then left unchanged.
// Unknown attributes are ignored.
bool ReadZoneListXml(const QByteArray &Xml, QList<TDocumentZone> &Zones, QString *Error = nullptr);
