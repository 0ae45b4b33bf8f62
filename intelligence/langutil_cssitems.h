#pragma once
// CSS items: the class names, ids and custom properties a style sheet
// defines, with the element they are bound to and where they come from; and
// how "@import" rules and "link" tags bring a style sheet into a page.
//
// Positions are 1-based. Files named by documents are read only when they
// are regular files under DocumentFileSizeLimit, so a link to a device or a
// FIFO never blocks.
#include "langutil_css.h"

#include <QList>
#include <QString>

enum class TCSSItemType { citCSSClass, citCSSId, citCssVar };

struct TCSSItem
{
    TCSSItemType ItemType = TCSSItemType::citCSSClass;
    QString ContextElement; // the element before "." or "#"; empty when none or "*"
    QString Name;           // without "." or "#"; a custom property with its "--"
    QString FilePath;       // the sheet; empty for a page's own style blocks
    int Start = 0;          // rule Start for classes and ids, VarStart for custom properties
};
using TCSSItems = QList<TCSSItem>;

constexpr qint64 DocumentFileSizeLimit = 16 * 1024 * 1024;

// The text of a file that a document names: empty unless it is a regular
// local file (links followed) smaller than DocumentFileSizeLimit; the
// encoding is detected.
QString ReadDocumentFile(const QString &Path);

// Appends the items of a style sheet file (custom properties too with
// IncludeCustomProperties). A missing or unreadable file adds nothing.
void ExtractCSSItems(const QString &FileName, TCSSItems &Items, bool IncludeCustomProperties);
// The same over rules already parsed (groups split).
void ExtractCSSItemsFromSelectors(const TStyleSelectors &Rules, const QString &FileName, TCSSItems &Items,
                                  bool IncludeCustomProperties);
// The selector with attribute selectors, arguments, pseudo-classes and
// strings removed and ",", ">", "+", "~" turned into blanks.
QString CleanSelectorForItems(const QString &Selector);

// The next "@import " rule at or after Offset (with InsideStyleBlock, only
// one between "<style" and "</style>"): Start is its "@", Length runs through
// the ";" or line break that ends it, Url is the address named.
void FindImportRule(const QString &Text, int &Start, int &Length, QString &Url, int Offset, bool InsideStyleBlock);
// True when the page (Html, saved at DocumentPath) brings in the style sheet
// at StylesheetPath: the last matching "link" tag (found in any letter case),
// else the first matching "@import" inside a style block. Paths are
// compared with their case.
bool FindStylesheetReference(const QString &Html, const QString &DocumentPath, const QString &StylesheetPath,
                             int &Length, int &Start);
