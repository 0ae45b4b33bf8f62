#pragma once
// The general procedure library: string arrays and their sorting, the filter
// index of file dialogs, the text of HTML tags built piece by piece and their
// letter case, the older colour parser and image sizes read from file headers.
//
// Positions are 1-based.
#include "colors.h"
#include "stringprocs.h"

#include <QString>
#include <QStringList>

// The common result of splitting and the common argument of file filters.
using TStringArray = QStringList;

// ---- string arrays ---------------------------------------------------------

// The text before each Delimiter, in turn; the remainder only when it is not
// empty. So leading and inner empty pieces stay, a trailing Delimiter gives
// no empty last piece, and an empty S gives an empty array.
TStringArray SplitByChar(const QString &S, QChar Delimiter);
// The pieces between occurrences of Delimiter, empty pieces kept. An empty
// Delimiter gives S as the one piece.
TStringArray SplitByString(const QString &S, const QString &Delimiter);
QString JoinStringArray(const TStringArray &Items, const QString &Separator);
bool StringArrayContains(const TStringArray &Items, const QString &S);
// Quicksort of the index range Lo..Hi (0-based, inclusive), comparing by
// character code after lower-casing the ASCII letters. Not stable.
void SortStringArrayNoCase(TStringArray &Items, int Lo, int Hi);
// The same sort over a string list; a list of at most one entry is left alone.
void SortStringListNoCase(QStringList &List, int Lo, int Hi);

// The 1-based index of the entry of a file-dialog filter ("description|mask|
// description|mask...") whose mask holds Item (an extension). An extension
// found nowhere gives 1; an empty one gives the entry whose mask is a single
// character, or the last entry.
int BarListIndexOf(QString Item, const QString &FilterText);

// ---- HTML tag text ---------------------------------------------------------

// Appends ' Name="Value"' to Tag.
void AddAttr(QString &Tag, const QString &Name, const QString &Value);
// AddAttr only when Value is not empty.
void AddAttrIfSet(QString &Tag, const QString &Name, const QString &Value);
// Appends the attribute to TagA when Value is not empty and Flag is false,
// otherwise to TagB (there also with an empty value).
void AddAttrToEither(QString &TagA, QString &TagB, bool Flag, const QString &Value, const QString &Name);
// Appends " />" (Xhtml) or ">".
void CloseTagText(QString &Tag, bool Xhtml);
// Changes the case of everything in a tag text except values written in
// double quotes right after "=". Comments ("<!--"), percent blocks ("<%") and
// processing or PHP blocks ("<?") come back unchanged. Only A-Z and a-z change.
QString UpperCaseAttrNames(const QString &TagText);
QString LowerCaseAttrNames(const QString &TagText);
// Changes the case of the text up to and including the first white-space
// character (all of it when there is none); the rest stays. Comments, percent
// and PHP blocks come back unchanged.
QString UpperCaseTagName(const QString &TagText);
QString LowerCaseTagName(const QString &TagText);
// Changes the case of every tag of a document: tag names only (NamesOnly) or
// tag and attribute names, in upper or lower case. Text between tags, the
// code inside script elements, comments, percent and PHP blocks stay as they
// are.
QString ConvertTagCase(const QString &Text, bool Upper, bool NamesOnly);
// The address of an element's page in the author view of the HTML
// specification, or of its contents page when Element is empty.
QString HtmlSpecPageUrl(const QString &Element);

// ---- colours and images ----------------------------------------------------

// Reads "#RRGGBB" or "#RGB" (the "#" may be missing) as HexToColor does, but
// an empty or unreadable text gives white.
TColor HtmlColorToColor(const QString &Text);

// Width and height of a GIF, JPEG, BMP, PNG or WebP file, read from its header
// and chosen by the file's extension. Both are -1 when the file cannot be
// read or has another extension; an unknown WebP header gives 0 and 0. True
// only when both are greater than 0. A BMP stored top-down (negative height)
// reports its height as a positive number.
bool GetImageFileSize(const QString &FileName, int &Width, int &Height);
// The size from a WebP file's header (lossy, lossless or extended form).
// Width and Height stay as they are when the file cannot be read, and become
// 0 for a header of another kind. True only when both are greater than 0.
bool GetWebPImageSize(const QString &FileName, int &Width, int &Height);
