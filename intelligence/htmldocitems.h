#pragma once
// What a page refers to, read in one forward pass: forms with their fields,
// images, hyperlinks, linked style sheets, script sources, the ids and
// classes used and, on request, every tag. Server blocks ("<?...?>",
// "<%...%>"), comments and script bodies give nothing.
//
// Positions are 1-based character indexes into the text.
#include <QString>

#include <cstdint>
#include <vector>

// Ordinals are fixed.
enum class THtmlItemType : uint8_t {
    hltImage = 0,
    hltHyperlink = 1,
    hltStyle = 2,
    htlScript = 3,
    hltId = 4,
    hltClass = 5,
    hltForm = 6,
    hltFormInput = 7,
    hltFormSelect = 8,
    hltFormText = 9,
    hltFormRadio = 10,
    hltFormCheck = 11,
    hltFormHidden = 12,
    hltFormButton = 13,
    hltFormImage = 14,
    htTag = 15,
    htAttribute = 16, // not produced by ExtractHtmlItems
};

struct THtmlItem
{
    // A URL, an id, the classes of one attribute, a form or field name, a
    // lower-case tag name.
    QString Text;
    // The value's first character for attribute values; the "<" for tags;
    // the character after the "<" for forms and form fields.
    int Start = 0;
    QString Form; // form fields: the form's name, else "Form<number>"
    THtmlItemType ItemType = THtmlItemType::hltImage;

    bool operator==(const THtmlItem &) const = default;
};
using THtmlItems = std::vector<THtmlItem>;

// Clears Items and fills it in text order. Without IncludeTags an id or
// class item reads "value (tag)"; with it, ids and classes read as written
// and every tag outside "noscript" gives an htTag item. Only attributes
// named exactly "id" and "class" give ids and classes ("data-valid" does
// not).
void ExtractHtmlItems(const QString &Text, bool IncludeTags, THtmlItems &Items);
// Reads a quoted or bare attribute value from the 1-based Pos just after the
// "="; ValueStart is its first character, Value its trimmed text; Pos moves
// past it.
void ReadAttributeValue(const QString &Text, int &Pos, int &ValueStart, QString &Value);
// Moves the 1-based Pos past the ">" that ends the current tag (quoted
// values and server blocks passed over), or to after the text.
void SkipTagRest(const QString &Text, int &Pos);
void AppendHtmlItem(THtmlItems &Items, const THtmlItem &Item);
