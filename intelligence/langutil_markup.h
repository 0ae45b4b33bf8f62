#pragma once
// The markup tag model: tags of HTML and XML found in plain text, the tag that
// matches an element, the element between its tags, the attributes of a tag
// and the document type, without a document tree. Also the small helpers that
// prepare attribute definitions of the markup definition files for lists and
// hints.
//
// Positions are 1-based. Tag names compare exactly (callers that want case
// blindness pass lower-cased text and names). White space inside tags is
// carriage return, line feed and space. Nothing here raises on bad markup:
// an unclosed tag, comment or quote runs to the end of the text.
#include <QString>
#include <QStringList>

class TCustomDataFile;
class TEditorAccess;

struct TMarkupTag
{
    QString Name;     // as written; "/" in front for a closing tag, "!" for a declaration when asked for
    QString Contents; // between "<" and ">"
    int Position = 0; // the "<"
    int Length = 0;   // "<" through ">"; 0 when no ">" follows
};

struct TMarkupBlock
{
    QString Contents; // between the opening tag's ">" and the closing tag's "<"
    int Position = 0; // first position after the opening tag
    int TagStart = 0; // the opening tag's "<"
    int TagEnd = 0;   // first position after the closing tag's ">"
};

struct TTagData
{
    QString TagName;
    int TagStart = 0;          // the "<" (set by the caller)
    int TagEnd = 0;            // the ">" ending the tag, or the "<" of a tag that begins first
    QString SearchParam;       // attribute looked for (set by the caller; compared without case)
    QString SearchValue;       // its value, without quotes
    int SearchParamStart = 0;  // where its token begins, white space before the name included
    int SearchValueStart = 0;  // the value's first character (the opening quote when quoted)
    int SearchValueLength = 0; // with the quotes
    QStringList *Params = nullptr; // optional, the caller's: "name=value" per attribute with a value
};

// From Start, the next tag named Filter (any when empty; "/div" finds closing
// tags). A quoted value after "=" runs to its closing quote, so a ">" inside
// it does not end the tag. Comments, "<?...?>" and "<%...%>" are passed
// over; with Declarations, "<!..." is a tag named "!...".
bool FindNextTag(const QString &Text, int Start, const QString &Filter, bool Declarations, TMarkupTag &Tag);
// The nearest tag named Filter whose ">" is at or before Start.
bool FindPrevTag(const QString &Text, int Start, const QString &Filter, TMarkupTag &Tag);
// Nesting counted; Position is just after the opening tag.
bool FindMatchingClosingTag(const QString &Text, int Position, const QString &Element, TMarkupTag &Tag);
bool FindMatchingOpeningTag(const QString &Text, int Position, const QString &Element, TMarkupTag &Tag);
// The element still open at Position (Text lower-cased), skipping elements
// that the markup definition file DefinitionFile gives "%endtag" 0. The file
// is kept open between calls while the same name is asked for.
bool FindUnclosedOpeningTag(const QString &Text, int Position, TMarkupTag &Tag, const QString &DefinitionFile);
bool GetNextMarkupBlock(const QString &Text, int Position, const QString &Element, TMarkupBlock &Block);
bool GetEnclosingMarkupBlock(const QString &Text, int Position, const QString &Element, TMarkupBlock &Block);
// The "<" of the tag Position is inside, else 0.
int FindEnclosingTagStart(const QString &Text, int Position);
// The same, stepping back over quoted attribute values.
int FindEnclosingTagStartQuoted(const QString &Text, int Position);
// Reads the tag at Data.TagStart; true when ">" closes it.
bool ParseTagParamsEx(const QString &Text, bool SkipSlash, TTagData &Data);
bool ParseTagParams(const QString &Text, TTagData &Data);
// The tag around the editor's caret; AttributeText gets one "name=value"
// line per attribute, each followed by CR LF.
bool ReadTagAtCaret(const TEditorAccess *Editor, TTagData &Data, QString &AttributeText);
// The value of the first attribute whose lower-cased name is Name.
QString GetTagParamValue(const TTagData &Data, const QString &Name);
// "<!DOCTYPE" (exact case) through its ">"; 0 and 0 when absent.
void FindDoctype(const QString &Text, int &Start, int &Length);
// "HTML 4.01", "XHTML 1.0", "HTML 5" ... or empty.
QString GetDoctypeName(const QString &Text);

// Lines "#name" replaced by the lines of section "#name", recursively; at
// most 1001 references are expanded.
void ExpandSectionReferences(const TCustomDataFile &File, QStringList &List);
void SortEventAttributesLast(QStringList &List);
QString StripAttributeFlags(const QString &Definition);
// Mode 1: TypeText names a tag (kind 8 with an end tag, else 9). Otherwise
// the "|" pieces are expanded through section "%types" and the kind (the
// list image) follows the type.
void ResolveMarkupValueType(const TCustomDataFile &File, const QString &TypeText, int &Kind, QString &ExpandedType,
                            int Mode);
int ObjectEntryImageIndex(const QString &KindDigit);
int ObjectEntryKind(const QString &KindDigit);
