#pragma once
// Font-family lists of the Select Font dialog without its window: the
// pieces of a list, adding and removing a family, the generic families,
// the user's favourite lists ("cssfonts.ini", section "Fonts"), the
// web-font page's address and the messages it sends, and the link element
// standing for a web font's "@import" line.
#include <QString>
#include <QStringList>

// The pieces of a font list: split at every ",", trimmed, a piece that
// starts with a quote loses its first and last characters.
QStringList FontListPieces(const QString &List);
// A family as a list writes it: in double quotes when it holds a blank.
QString QuotedFontFamily(const QString &Family);
// Name appended (after ", " unless the list is empty), quoted when it holds
// a blank; nothing when a piece already equals it (ignoring case).
QString AddFontToList(const QString &List, const QString &Name);
// The pieces that do not equal Name (ignoring case), joined by ", ".
QString RemoveFontFromList(const QString &List, const QString &Name);
// "serif", "sans-serif", "cursive", "fantasy", "monospace", "system-ui".
const QStringList &GenericFontFamilies();
// Every generic family removed, then Generic added.
QString SetGenericFontFamily(const QString &List, const QString &Generic);

// The favourites: the lines of section "Fonts" of FileName. False when the
// file exists but cannot be read (a missing file is an empty list).
bool ReadFavouriteFonts(const QString &FileName, QStringList &Favourites);
// Section "Fonts" rewritten with Favourites, one a line, the rest of the
// file kept; written atomically. False when it could not be written.
bool WriteFavouriteFonts(const QString &FileName, const QStringList &Favourites);

// The family names of every favourite (each split at ",", double quotes
// removed, trimmed), in order.
QStringList FavouriteFamilies(const QStringList &Favourites);
// The web-font page's query: "size=" Size "&subset=" Subset, then
// "&favorites=" the favourite families joined by "," when OnlyFavourites,
// then "&filter=" the filter in lower case when it is not empty; then
// "&css=" the service's style-sheet address. Values are percent-encoded.
QString WebFontPageQuery(const QString &Size, const QString &Subset, bool OnlyFavourites,
                         const QStringList &Favourites, const QString &Filter, const QString &StyleSheets);

// The web-font service's addresses, registry values under
// "Tools\Web Fonts" ("Catalogue", "StyleSheets") with the public service's
// addresses as defaults.
QString WebFontCatalogueAddress();
QString WebFontStyleSheetAddress();

// What a message of the web-font page asks for. Only two forms count:
// "font:" + a family made of letters, digits, blanks and "-"; "code:" + an
// address that starts with StyleSheets + "?". Anything else is None.
struct TWebFontMessage
{
    enum Kind
    {
        None,
        Font,
        Code,
    } What = None;
    QString Family; // Font: the family
    QString Import; // the "@import url(...);" line
};
TWebFontMessage ReadWebFontMessage(const QString &Message, const QString &StyleSheets, const QString &Subset);

// The link element of a web font's "@import url(ADDRESS);" line:
// <link href="ADDRESS" rel="stylesheet" type="text/css"> (" />" for XHTML),
// "&" written as "&amp;". Empty when the line holds no address.
QString FontImportToLinkTag(const QString &ImportCode, bool Xhtml);
