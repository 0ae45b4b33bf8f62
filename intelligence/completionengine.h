#pragma once
// The completion lists of a document window: what the caret is in decides
// the list (tag names, attribute names and values, CSS properties, values
// and custom properties), which is written as two parallel lists: the rows
// the popup shows (small RTF fragments: bold names, grey annotations; plug-
// ins see them as they are) and the texts inserted when a row is chosen.
// The engine also holds the state the insertion step and the parameter hint
// read (ACType, the replaced range ...).
//
// One engine per document window. It reads the document through a
// TCompletionHost: code text, selection, caret, token styles, the code kind
// at the caret, the document type and doctype and the file name. Positions
// are 1-based indexes into CodeText (line breaks count two).
#include "htmldocitems.h"
#include "jsmodel.h"
#include "langutil_caretcontext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TMemDataFile;

// What the engine needs of its document window.
class TCompletionHost : public TCodeEditorView
{
public:
    // The code kind at the caret (1 markup, 3 CSS, 4 JavaScript, 5 PHP ...).
    virtual int CodeKind() const = 0;
    // The document type (4 JavaScript, 22 SVG ...; 0 when unknown).
    virtual int DocumentType() const = 0;
    // The name of the document's doctype ("HTML 5", "XHTML 1.0" ...).
    virtual QString DoctypeName() const = 0;
    // The document's file (empty or starting with "*" when unsaved).
    virtual QString FileName() const = 0;
};

enum class TACAction { acaReject, acaNoRestriction, acaDisplayAC, acaAddClosing, acaHint };
enum class TDocuType { dcmNone, dcmRuby, dcmRubyHint, dcmPHP, dcmPHPHint };

// Settings the lists follow; the document window fills them.
struct TCompletionSettings
{
    bool AutoComplete = true;     // general: completion while typing
    bool UpperCaseTags = false;   // markup: tag names in upper case
    bool UpperCaseTagNames = false;
    bool MarkupAutoComplete = true; // markup: the end tag follows a chosen tag name
    QString CssProfile = QStringLiteral("CSS Actual");
};

// JavaScript completion inside an event attribute's value: fills Strings,
// CodeStrings and Images, may narrow the replaced range (WordStart,
// WordLength: 1-based code text positions, entering as the value's) and
// answers whether a list was made. Installed by the script completion
// (InstallJsCompletionHooks); the default makes no list.
using TFillJsAttributeCompletion =
    std::function<bool(TCompletionHost &Host, const QString &AttributeValue, QStringList &Strings,
                       QStringList &CodeStrings, QList<int> &Images, int &WordStart, int &WordLength)>;
extern TFillJsAttributeCompletion FillJsAttributeCompletionHook;
// The fonts installed on the screen, for "<font>" values. Installed by the
// user interface (QFontDatabase); the default lists none.
extern std::function<QStringList()> ScreenFontsHook;
// The main window's CSS font list (its first entry is a heading). The
// default lists none.
extern std::function<QStringList()> CssFontListHook;
// The tag (Tags) or attribute (Attributes) names of the enabled code
// libraries of HTML and JavaScript documents, appended to Items in name
// order; true when any. Installed by the code index; the default adds none.
extern std::function<bool(bool Tags, bool Attributes, THtmlItems &Items)> GetLibItemsHTMLHook;

// One script row: the name (bold with "#BOLD#" in Flags), the parameter
// part of Signature grey, a description grey after " - ".
QString FormatJsItemRow(const QString &Signature, const QString &Flags, const QString &Description);
// The rows, insert texts and images of script items (MarkupFile, when
// given, gives the images of attribute items). Answers how many were added.
int AddJsItemRows(const TPArrJsItems &Items, QStringList &Strings, QStringList &CodeStrings, QList<int> &Images,
                  const TMemDataFile *MarkupFile);

// The RTF special characters "\", "{" and "}" and the column break "|" of a
// name, path or signature escaped for a row (a union type such as
// "array|string" shows in one column); insert texts stay raw.
QString RtfEscape(const QString &Text);

class CompletionEngine
{
public:
    explicit CompletionEngine(TCompletionHost &Host) : FHost(Host) {}

    // Completion state of the document window.
    int ACType = 0;
    int ACType0 = 0;
    QString ACItemType;
    QString DocuClass;
    TDocuType DocumentationType = TDocuType::dcmNone;
    bool ACSetCaretFlag = false;
    TACAction ActionAfterAC = TACAction::acaNoRestriction;
    bool UserForcedAC = false;
    int ACWordStart = 0;
    int ACWordLength = 0;
    int ACLineOffset = 0;
    QString ListItemAtCursorAC;
    std::array<QString, 9> CSSNumberUnits;
    // Parameter hint state.
    int HintPos = 0;
    QString HintCache;
    bool WeakHint = false;

    TCompletionSettings Settings;

    // The insert list of the popup (row i is inserted when row i is chosen)
    // and the row images (-1 none), parallel to the display list.
    QStringList CodeStrings;
    QList<int> Images;

    // The document window's handler for a completion request: Key is the
    // typed character (null for a request without one). Fills Strings and
    // CodeStrings; answers AllowPopup.
    bool RequestCompletion(QStringList &Strings, QChar Key, bool &UseImages);
    // Set by the window: the parse of a large script may go to a worker
    // (TJsDeferredParse); ParseReady then runs on the main thread when the
    // same request made again can be answered. ParsePending tells the last
    // request that its list waits for that parse.
    std::function<void()> ParseReady;
    bool ParsePending = false;

    void FillHtmlCompletion(QStringList &Strings, QChar Key, bool &FilterStrings, bool &UseImages,
                            bool &AllowPopup);
    void FillCssCompletion(QStringList &Strings, QChar Key, bool &UseImages, bool &AllowPopup);
    // Script items at the caret (a script file, or a script in a page), or
    // the markup and CSS lists a script asks for (ACType 13 .. 17).
    void FillJavaScriptCompletion(QStringList &Strings, QChar Key, bool &UseImages, bool &AllowPopup);
    void AddJsItemsToList(const TPArrJsItems &Items, QStringList &Strings);
    // The word range of template and plug-in lists.
    void PrepareWordCompletion(QStringList *Strings, bool &AllowPopup);
    void PrepareGenericWordCompletion(QStringList &Strings, bool &AllowPopup);

    bool AddCssPropertyNames(QStringList &Strings);
    bool AddCssPropertyValues(const QString &PropertyName, QStringList &Strings, bool UseDefaultProfile);
    bool AddCssCustomProperties(QStringList &Strings);
    void AddHtmlAttributeNames(const QString &TagName, QStringList &Strings, const QString &Quote,
                               const TMemDataFile &MarkupFile);
    void AddHtmlAttributeValues(const QString &PageText, const QString &TagName, bool &FilterStrings,
                                const QString &Quote, const TMemDataFile &MarkupFile, bool &Done,
                                QStringList &Strings, const QString &AttributeName);
    void AddMarkupTypeValues(const TMemDataFile &MarkupFile, QStringList &Strings, const QString &Quote,
                             const QString &ValueType);

    // The markup definition file of the document.
    std::shared_ptr<const TMemDataFile> MarkupFile() const;
    std::shared_ptr<const TMemDataFile> CssProfile(bool UseDefaultProfile) const;

private:
    void AddCssValueItems(const TMemDataFile &Profile, const QString &Property, QStringList &Strings);
    void AddCssValueAlternatives(const QString &Value, QStringList &Strings, int &InsertIndex);
    void AddGenericFontFamilies(QStringList &Strings);
    void AddRow(QStringList &Strings, const QString &Row, const QString &Insert, int Image = -1);
    void InsertRow(QStringList &Strings, int Index, const QString &Row, const QString &Insert, int Image = -1);
    void ClearLists(QStringList &Strings);

    TCompletionHost &FHost;
};
