#pragma once
// The logic of the HTML tag dialogs, apart from their windows: the records
// between the insert-tag commands and the dialogs, the config string, the
// attribute list of an edited element, and for every dialog its opening
// state and its result.
//
// A dialog's state is a field set: one text per control, named after the
// control's object name (check boxes and radio buttons "1" when ticked, ""
// when not; colour swatches "#RRGGBB", "" for the default colour; the list
// box's items one line each). Keys that begin with "." are no control's:
// the edited element's style text (".StyleValue") and what was read, so that
// a value the fields cannot show is written back as it stood.
//
// Tag texts: attribute names in lower case, values in double quotes with
// '"' written "&quot;", '<' "&lt;" and a '&' that begins no character
// reference "&amp;" (values read from the document keep their references,
// so an untouched value is written back as it stood), a fixed attribute
// order per dialog, " />" closing empty elements in XHTML documents. The
// removal text lists the attributes that are to disappear from an edited
// element.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// ---- Records ---------------------------------------------------------------

// The snapshot handed to a dialog.
struct TGetAppData
{
    QString EditorSelText;
    QString EditorText;
    qint32 EditorSelStart = 0; // 0-based flat offset
    qint32 EditorSelLength = 0;
    QString DocFileName;
    qint32 DocType = 0;
    bool DocIsXHTML = false;
    QString CodeIndent;
    QString ConfigString;
    qint32 iData = 0;
    QString sData; // the attribute list in edit mode
    qint32 V1 = 0;
    qint32 V2 = 0;
    QString Language;
    QString BrowsePath;
};

// What a dialog hands back.
struct TSetAppData
{
    QString TextBuffA, TextBuffB, TextBuffC;
    qint32 CodeA = 0, CodeB = 0;
    QString BrowseDir;
};

// What the call-in hands its caller.
struct TReceivedData
{
    QString TextA, TextB, TextC;
    qint32 CodeA = 0, CodeB = 0;
};

// ---- Config string ---------------------------------------------------------

struct TConfigValues
{
    QString ProgramFolder; // with a trailing "/"
    QString DoctypeName;
    QString CssProfile;
    QString HelpBase;
    QString SettingsFolder;
    int RuleFormat = 1;
    bool Edit = false;
};
// "HTMLSpec=...;CSSSpec=...;strURLHelp=...;FOLDER_SETTINGS=...;
// loCSSRuleFormat=N;" and, in edit mode, "DoingReplace=true;".
QString BuildConfigString(const TConfigValues &Values);
// The value of the first pair whose key matches (without regard to case);
// a last pair without ";" is not read; empty when absent.
QString ReadConfigValue(const QString &Config, const QString &Key);

// ---- Attribute list --------------------------------------------------------

struct TTagAttribute
{
    QString Name; // lower case
    QString Value;
};
// The name=value lines (CR LF or LF ended) in order. A line without "=" is a
// name with an empty value; an empty name stops the reading when it is the
// last line and is skipped otherwise.
QList<TTagAttribute> ReadAttributeList(const QString &List);

// ---- Tag text --------------------------------------------------------------

// '"' as "&quot;", '<' as "&lt;", a '&' that begins no character reference
// ("&name;", "&#123;", "&#x1F;") as "&amp;".
QString EscapeAttributeValue(const QString &Value);
// The three attribute writers with the value escaped.
void PutAttr(QString &Tag, const QString &Name, const QString &Value);
void PutAttrIfSet(QString &Tag, const QString &Name, const QString &Value);
void PutAttrToEither(QString &Tag, QString &Removal, bool LeaveOut, const QString &Value, const QString &Name);

// ---- Lengths ---------------------------------------------------------------

// A CSS length split for a number field and its unit box: Number keeps a
// "-" and one decimal point; Showable is false for a value the fields
// cannot show (a keyword, calc()), which gives an empty number.
struct TLengthParts
{
    bool Showable = false;
    QString Number;
    QString Unit;
};
TLengthParts SplitLength(const QString &Value);

// ---- Dialogs ---------------------------------------------------------------

enum class TTagEntry {
    Link, Image, FormImage, Table, Cell, List, Line, Form, TextBox, TextArea, Checkbox, Radio, Button, Hidden,
    ListBox, Iframe, Frame, Frameset, UserMeta, SystemMeta, MetaRefresh, Base
};

struct TTagEntryInfo
{
    TTagEntry Entry;
    const char16_t *Name;    // "LinkDialogEntry" ...
    const char16_t *Caption; // the form's designed caption
    const char16_t *Help;    // the element of its help page
    int IData;               // -1: unchanged
    int InsertCode;
    int EditCode;
};
const QList<TTagEntryInfo> &TagEntries();
const TTagEntryInfo &TagEntryInfo(TTagEntry Entry);
// The snapshot as the entry passes it on (iData set for the entries that
// set it).
TGetAppData EntrySnapshot(TTagEntry Entry, const TGetAppData &Data);
// True when the entry reads the attribute list: its codes differ and the
// config string says "DoingReplace=true" (the value compared exactly).
bool EntryEdits(TTagEntry Entry, const TGetAppData &Data);
// The code of a confirmed dialog.
int EntryCode(TTagEntry Entry, const TGetAppData &Data);

using TFieldSet = QMap<QString, QString>;
inline bool Ticked(const TFieldSet &F, const QString &Name) { return !F.value(Name).isEmpty(); }
inline QString Tick(bool On) { return On ? QStringLiteral("1") : QString(); }

// The fields of a dialog when it is shown (Data as the entry passes it on):
// the designed values, and in edit mode what the attribute list gives.
TFieldSet OpenTagFields(TTagEntry Entry, const TGetAppData &Data);
// The dialog's OK: the result texts and the code, or false with the
// message of a refused input (Refusal) and nothing else changed.
bool ConfirmTagFields(TTagEntry Entry, const TFieldSet &Fields, const TGetAppData &Data, TSetAppData &Result,
                      QString &Refusal);

// Image dialog: the size rule after the source was typed (not when read):
// unless "Fix" is ticked, a source that is no address beside a document
// with a folder gives the file's size, empties both sizes when the file does
// not exist, and leaves them when the file's size cannot be read.
void ImageSourceTyped(TFieldSet &Fields, const QString &DocFileName);
// Image dialog: the General page shown for the first time in form-field
// mode: a size of "0" becomes empty; in edit mode the sizes read come back.
void ImageGeneralPageShown(TFieldSet &Fields, bool Edit);
// Hyperlink dialog: a quick-pick button ("http://", "https://", "ftp://",
// "mailto:") in front of the URL without its old prefix.
QString LinkQuickPick(const QString &Url, const QString &Prefix);
// Table cell and line dialogs: ticking "No shading" makes an empty or "0"
// height "1" and a default colour black.
void LineNoShading(TFieldSet &Fields);
// Text box: the max-length field is enabled for the text-like types, the
// step, min and max fields shown for the number and date types.
bool TextBoxMaxLengthEnabled(const QString &Type);
bool TextBoxRangeShown(const QString &Type);

// List box items: "choice", TAB, "Yes" or "No", TAB, value; one per line.
struct TListBoxItem
{
    QString Choice;
    bool Selected = false;
    QString Value;
};
QList<TListBoxItem> ListBoxItems(const TFieldSet &Fields);
void SetListBoxItems(TFieldSet &Fields, const QList<TListBoxItem> &Items);
// Adding an item: a selected one clears the marks of the others unless
// multiple selections are allowed.
void ListBoxAdd(TFieldSet &Fields, const TListBoxItem &Item);
// Clearing "Allow multiple selections" is refused (false) while two or more
// items are selected.
bool ListBoxMayClearMultiple(const TFieldSet &Fields);

// Messages of the dialogs.
extern const QString MsgValidNumber;     // "Please enter a valid number."
extern const QString MsgUrlOrTarget;     // "Please select a URL or Target."
extern const QString MsgChoiceValue;     // "Please specify Choice field value."
extern const QString MsgMultipleChoices; // "Multiple choices are already selected. ..."

// File picker filters in Qt's form.
extern const QString ImageFileFilter;
extern const QString AllFilesFilter;

// ---- Paragraph, media query, meta viewport ---------------------------------

// The paragraph dialog's fields from a property list (name=value lines).
TFieldSet OpenParagraphFields(const QString &Code);
// The eight lines; a value the fields could not show comes back as it stood
// while its field is untouched.
QString ConfirmParagraphFields(const TFieldSet &Fields);

// "all", "braille", ... "tv" and their descriptions.
const QStringList &MediaTypeNames();
QString MediaTypeDescription(const QString &Type);
// Fields: "cbxMediaTypes" the ticked types joined by ",", the four widths,
// "cbxOrientation".
QString MediaQueryCondition(const TFieldSet &Fields);

// "Typical Mobile Optimized".
void TypicalViewport(TFieldSet &Fields);
QString MetaViewportTag(const TFieldSet &Fields, bool Xhtml);
