/*
 * Builds the completion lists for HTML, CSS and JavaScript at the caret. Each list is three
 * parallel lists kept index for index: Strings holds the display rows, plain or with RTF groups
 * for bold and grey parts; CodeStrings holds the insert texts; Images holds the icon kinds.
 * AddRow, InsertRow and ClearLists change all three together. RequestCompletion resets the request
 * state and passes the key to the filler for the caret's code kind. Each filler checks its trigger
 * keys, reads the caret context, records the word range and list kind in ACWordStart, ACWordLength
 * and ACType, and fills rows from the markup definitions, the CSS profile or the script context.
 */
#include "completionengine.h"

#include "datafile.h"
#include "jscompletion.h"
#include "langdefs.h"
#include "langutil_cssitems.h"
#include "langutil_markup.h"
#include "langutil_pagestyles.h"
#include "langutil_scan.h"

#include <QFileInfo>
#include <QSet>

// Optional item sources: every use checks that the hook is set, so an empty hook only leaves its
// rows out.
TFillJsAttributeCompletion FillJsAttributeCompletionHook;
std::function<QStringList()> ScreenFontsHook;
std::function<QStringList()> CssFontListHook;
std::function<bool(bool Tags, bool Attributes, THtmlItems &Items)> GetLibItemsHTMLHook;

namespace {
// The code libraries' tag or attribute names, appended to Lines (attributes
// as "name=" lines, typed like an attribute of unknown type); the list is
// sorted when there were any.
void AddLibraryHtmlNames(bool Tags, QStringList &Lines)
{
    THtmlItems Items;
    // Passing Tags false asks for attribute names only. A missing hook, or a false result, leaves
    // Lines untouched and unsorted.
    if (!GetLibItemsHTMLHook || !GetLibItemsHTMLHook(Tags, !Tags, Items))
        return;
    for (const THtmlItem &Item : Items)
        Lines << (Tags ? Item.Text : Item.Text + QLatin1Char('='));
    // The whole list is resorted, so entries already in it lose their earlier order.
    Lines.sort(Qt::CaseInsensitive);
}
} // namespace

namespace {

const QString GreyColorTable = QStringLiteral("{\\colortbl\\red128\\green128\\blue128}");
const char *const GenericFamilies[] = {"serif", "sans-serif", "cursive", "fantasy", "monospace", "system-ui"};
// Names stand between '#' marks, so a lookup of "#" + name + "#" matches whole names only.
// "onkeyup" is found; "key" is not, although "onkey" contains it.
const QString EventAttributes = QStringLiteral(
    "#onkey#onclick#ondblclick#onkeydown#onkeypress#onkeyup#onmousedown#onmousemove#onmouseup#onmouseout"
    "#onmouseover#onsubmit#onreset#onblur#onfocus#onerror#onload#onunload#onabort#onchange#onselect#");

QString BoldRow(const QString &Text)
{
    return QStringLiteral("{\\rtf\\b ") + RtfEscape(Text) + QStringLiteral(" }");
}

// An item of the page's style sheets: the name in bold, the sheet's file name grey.
QString SheetItemRow(const QString &Name, const QString &FilePath)
{
    // Example: "main" from "/css/site.css" shows main in bold, then site.css. An empty path leaves
    // the grey part empty.
    return GreyColorTable + QStringLiteral("{\\rtf\\cf0 | }{\\rtf\\b ") + RtfEscape(Name) + QStringLiteral("}  ")
           + QStringLiteral("{\\cf0 ") + RtfEscape(FilePath.isEmpty() ? QString() : QFileInfo(FilePath).fileName())
           + QStringLiteral("}");
}

// A CSS value-kind placeholder and the dialog row it becomes; a null Insert removes the
// placeholder from the list.
struct TValueKind
{
    const char *Part;
    const char *Insert; // nullptr: dropped
};

const TValueKind ValueKinds[] = {
    {"<number>", "Number..."},       {"<length>", "Length..."},         {"<time>", "Time..."},
    {"<angle>", "Angle..."},         {"<flex>", "Flex factor..."},     {"<resolution>", "Resolution..."},
    {"<imageurl>", "Choose Image..."}, {"<url>", "Choose URL..."},      {"<color>", "Choose Color..."},
    {"<percentage>", "Percentage..."}, {"<frequency>", "Frequency..."}, {"<semitones>", "Semitones..."},
    {"<decibel>", "Decibel..."},     {"<text-shadow>", "Text Shadow..."}, {"<box-shadow>", "Box Shadow..."},
    {"<gradient>", "Gradient..."},   {"<string>", nullptr},            {"<ident>", nullptr},
    {"<bracketed-ident>", nullptr},  {"<slash>", nullptr},             {"<multiple-values>", nullptr},
};

// Translates one value part: Dialog tells a dialog row; false with an empty
// Insert drops the part.
bool TranslateCssValueKind(const QString &Part, QString &Insert, bool &Dialog)
{
    // Matches exactly and case-sensitively. "<length>" gives "Length..." with Dialog true, and
    // "<string>" returns false. A part not in the table, such as "auto", is inserted as it stands,
    // while an empty part returns false.
    for (const auto &k : ValueKinds) {
        if (Part == QLatin1String(k.Part)) {
            if (!k.Insert)
                return false;
            Insert = QString::fromLatin1(k.Insert);
            Dialog = true;
            return true;
        }
    }
    Insert = Part;
    Dialog = false;
    return !Part.isEmpty();
}

QString DocumentPathOf(const TCompletionHost &Host)
{
    const QString f = Host.FileName();
    // A file name starting with '*' yields an empty path for the style-sheet and variable lookups.
    return f.startsWith(u'*') ? QString() : f;
}

// The "id" values of the page's form tags.
QStringList FormIds(const QString &Text)
{
    QStringList ids;
    const QString lower = LowerCopy(Text);
    TMarkupTag tag;
    // Tags are found in a lower-cased copy, but their parameters are read from Text, so the ids
    // keep their case. Positions start at 1.
    int from = 1;
    while (FindNextTag(lower, from, QStringLiteral("form"), false, tag)) {
        TTagData data;
        QStringList params;
        data.Params = &params;
        data.TagStart = tag.Position;
        ParseTagParams(Text, data);
        const QString id = GetTagParamValue(data, QStringLiteral("id"));
        // Empty and repeated ids are left out, and the list ends sorted.
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
        // Moving on by at least one character keeps a zero-length match from being found again.
        from = tag.Position + std::max(1, tag.Length);
    }
    ids.sort();
    return ids;
}

} // namespace

QString RtfEscape(const QString &Text)
{
    QString r;
    r.reserve(Text.size());
    for (QChar c : Text) {
        // Example: "a{b|c" becomes "a\{b\|c".
        if (c == u'\\' || c == u'{' || c == u'}' || c == u'|')
            r += u'\\';
        r += c;
    }
    return r;
}

void CompletionEngine::AddRow(QStringList &Strings, const QString &Row, const QString &Insert, int Image)
{
    // The three lists must keep the same length and matching entries; code that removes a row
    // removes it from all three, as AddCssValueItems does.
    Strings << Row;
    CodeStrings << Insert;
    Images << Image;
}

void CompletionEngine::InsertRow(QStringList &Strings, int Index, const QString &Row, const QString &Insert,
                                 int Image)
{
    Strings.insert(Index, Row);
    CodeStrings.insert(Index, Insert);
    Images.insert(Index, Image);
}

void CompletionEngine::ClearLists(QStringList &Strings)
{
    Strings.clear();
    CodeStrings.clear();
    Images.clear();
}

std::shared_ptr<const TMemDataFile> CompletionEngine::MarkupFile() const
{
    // Document type 22 always reads the HTML 5 definitions; other types use the host's doctype
    // name.
    const QString doctype = FHost.DocumentType() == 22 ? QStringLiteral("HTML 5") : FHost.DoctypeName();
    return DefinitionFile(MarkupDefinitionFileName(doctype));
}

std::shared_ptr<const TMemDataFile> CompletionEngine::CssProfile(bool UseDefaultProfile) const
{
    // UseDefaultProfile picks "CSS Actual" instead of the profile chosen in the settings; the
    // script path passes true for style values.
    return DefinitionFile(CssProfileFileName(UseDefaultProfile ? QStringLiteral("CSS Actual") : Settings.CssProfile));
}

bool CompletionEngine::RequestCompletion(QStringList &Strings, QChar Key, bool &UseImages)
{
    // Only ACType, the documentation state, the parse flag and the lists are reset here. The word
    // range is set again only by a filler that finds its caret context.
    ParsePending = false;
    ACType = 0;
    DocumentationType = TDocuType::dcmNone;
    DocuClass.clear();
    bool allowPopup = false;
    UseImages = false;
    ClearLists(Strings);
    // A null key asks for plain word completion at the caret, even with AutoComplete off.
    if (Key.isNull()) {
        PrepareGenericWordCompletion(Strings, allowPopup);
        return allowPopup;
    }
    if (Settings.AutoComplete) {
        const int code = FHost.CodeKind();
        static const QSet<int> cssDocuments{1, 3, 9, 10, 13, 14, 19, 20, 22};
        // CSS code gets a list only in the listed document types; in any other type it falls to
        // the last branch and gets none.
        if (code == 3 && cssDocuments.contains(FHost.DocumentType())) {
            FillCssCompletion(Strings, Key, UseImages, allowPopup);
        } else if (code == 4) {
            FillJavaScriptCompletion(Strings, Key, UseImages, allowPopup);
        } else if (code == 1) {
            bool filter = true;
            FillHtmlCompletion(Strings, Key, filter, UseImages, allowPopup);
        } else {
            // Document words come from the word index, which fills no
            // list here.
            UserForcedAC = false;
        }
    }
    // A filler may fill rows and still refuse the popup; those rows are dropped, so a false result
    // never comes with rows.
    if (!allowPopup)
        ClearLists(Strings);
    return allowPopup;
}

void CompletionEngine::FillHtmlCompletion(QStringList &Strings, QChar Key, bool &FilterStrings, bool &UseImages,
                                          bool &AllowPopup)
{
    // Without a forced request, only space, '/', '<' and '=' open the HTML list.
    if (!UserForcedAC && Key != u' ' && Key != u'/' && Key != u'<' && Key != u'=') {
        UserForcedAC = false;
        AllowPopup = false;
        return;
    }
    UseImages = false;
    THtmlCaretContext c;
    c.Kind = 0;
    if (!GetHtmlCaretContext(FHost, UserForcedAC, c))
        return;
    ACLineOffset = c.LineOffset;
    ACWordLength = c.WordLength;
    ACWordStart = c.WordStart;
    ACType = c.Kind;
    ACType0 = 0;
    ClearLists(Strings);
    const auto file = MarkupFile();
    const TMemDataFile &defs = *file;
    const QString text = CodeText(FHost);
    QString word = c.Word;

    // Contexts 1, 4 and 5 list tag names, context 2 lists the tag's attribute names, and context 3
    // lists the values of one attribute.
    if (c.Context == 1 || c.Context == 4 || c.Context == 5) {
        UseImages = true;
        // Tag names come from the SVG section in document type 22, or when the word lies inside an
        // svg element.
        bool svg = FHost.DocumentType() == 22;
        if (!svg) {
            const QString lower = LowerCopy(text);
            const int open = int(lower.lastIndexOf(QLatin1String("<svg"), std::max(0, ACWordStart - 2)));
            // The last "<svg" before the word counts when no "</svg" follows it, or when that
            // close is not before the word. With ACWordStart 50, a "</svg" at index 48 still
            // counts (49 >= 49); one at index 40 does not.
            if (open >= 0) {
                const int close = int(lower.indexOf(QLatin1String("</svg"), open));
                svg = close < 0 || close + 1 >= ACWordStart - 1;
            }
        }
        QStringList tags;
        defs.ReadSectionValues(svg ? QStringLiteral("%svgtags") : QStringLiteral("%tags"), tags);
        if (c.Context == 4 || c.Context == 5) {
            TMarkupTag open;
            // In contexts 4 and 5 the word becomes the nearest unclosed opening tag's name, and
            // tags whose %endtag is 0 are removed; a missing or non-numeric %endtag keeps the tag.
            if (FindUnclosedOpeningTag(LowerCopy(text), std::max(1, ACWordStart - 2), open,
                                       defs.FileName()))
                word = open.Name;
            // Context 4 also keeps its list kind in ACType0.
            if (c.Context == 4)
                ACType0 = ACType;
            for (qsizetype i = tags.size() - 1; i >= 0; --i) {
                bool ok = false;
                const int end = defs.ReadString(tags[i], QStringLiteral("%endtag"), QString()).trimmed().toInt(&ok);
                if (ok && end == 0)
                    tags.removeAt(i);
            }
        }
        AddLibraryHtmlNames(true, tags);
        // Tags are lower-cased unless UpperCaseTags is set; SVG tag names always keep their case.
        if (!Settings.UpperCaseTags && !svg) {
            for (QString &t : tags)
                t = t.toLower();
        }
        for (const QString &t : tags) {
            int kind = -1;
            QString expanded;
            // kind starts at -1, and the row's image is whatever ResolveMarkupValueType leaves in
            // it.
            ResolveMarkupValueType(defs, t, kind, expanded, 1);
            AddRow(Strings, t, t, kind);
        }
        AllowPopup = true;
    } else if (c.Context == 2) {
        UseImages = true;
        AddHtmlAttributeNames(c.TagName, Strings, QString(), defs);
        AllowPopup = true;
    } else if (c.Context == 3) {
        const QString tag = c.TagName.toLower();
        const QString attr = c.AttrName.toLower();
        static const QSet<QString> formOwners{QStringLiteral("input"),  QStringLiteral("output"),
                                              QStringLiteral("select"), QStringLiteral("textarea"),
                                              QStringLiteral("button"), QStringLiteral("fieldset")};
        // An attribute typed "<event>" in the definitions holds script,
        // whatever its name.
        bool event = EventAttributes.contains(QLatin1Char('#') + attr + QLatin1Char('#'));
        // The tag's section is looked up by its upper-cased name. A line reads "name,flags=type",
        // and only the name before the first comma is compared, in any case.
        if (!event && !attr.isEmpty()) {
            QStringList lines;
            defs.ReadSectionValues(c.TagName.toUpper(), lines);
            ExpandSectionReferences(defs, lines);
            for (const QString &line : lines) {
                const int eq = line.indexOf(u'=');
                if (eq > 0 && line.left(eq).section(u',', 0, 0).compare(attr, Qt::CaseInsensitive) == 0
                    && line.mid(eq + 1).trimmed().compare(QLatin1String("<event>"), Qt::CaseInsensitive) == 0)
                    event = true;
            }
        }
        // Form ids are offered only for the form-owning tags, and the popup shows only when the
        // page has some.
        if (attr == QLatin1String("form") && formOwners.contains(tag)) {
            for (const QString &id : FormIds(text))
                AddRow(Strings, id, id);
            AllowPopup = !Strings.isEmpty();
        } else if (attr == QLatin1String("style")) {
            TStyleAttributeContext s;
            s.Kind = 6;
            s.WordLength = ACWordLength;
            // The style value is read as CSS. The caret's place inside it is SelStart -
            // ACWordStart + 1, and the CSS word start, which is relative to the value, is added to
            // ACWordStart.
            if (GetStyleAttributeContext(word, FHost.SelStart() - ACWordStart + 1, s)) {
                ACWordStart += s.WordStart;
                ACWordLength = s.WordLength;
                ACType = s.Kind;
                word = s.Word;
                if (s.Context == 1) {
                    UseImages = true;
                    AllowPopup = AddCssPropertyNames(Strings);
                } else if (s.Context == 2 && !s.PropertyName.isEmpty()) {
                    AllowPopup = AddCssPropertyValues(s.PropertyName, Strings, false);
                }
            }
        } else if (event) {
            // The hook fills CodeStrings and Images itself; ACType 10 marks a script list, as in
            // FillJavaScriptCompletion.
            const bool made = FillJsAttributeCompletionHook && FillJsAttributeCompletionHook(FHost, word, Strings, CodeStrings, Images, ACWordStart,
                                                            ACWordLength);
            AllowPopup = made;
            UseImages = made;
            if (made && !Strings.isEmpty())
                ACType = 10;
        } else {
            bool done = false;
            AddHtmlAttributeValues(text, c.TagName, FilterStrings, QString(), defs, done, Strings, c.AttrName);
            AllowPopup = !Strings.isEmpty();
        }
    }
    // For contexts 4 and 5 this is the unclosed tag's name, not the typed word.
    ListItemAtCursorAC = word;
    UserForcedAC = false;
}

void CompletionEngine::AddHtmlAttributeNames(const QString &TagName, QStringList &Strings, const QString &Quote,
                                             const TMemDataFile &MarkupFile)
{
    // Lines read "name[,flags]=type"; lines with nothing before '=', and names holding '%', are
    // skipped.
    QStringList lines;
    MarkupFile.ReadSectionValues(TagName.toUpper(), lines);
    ExpandSectionReferences(MarkupFile, lines);
    SortEventAttributesLast(lines);
    AddLibraryHtmlNames(false, lines);
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        if (name.contains(u'%'))
            continue;
        const QString type = line.mid(eq + 1);
        const QString bare = StripAttributeFlags(name);
        // The ",r" flag shows the name in bold. Quote wraps the insert text, so the script path
        // inserts 'name'.
        const QString row = name.contains(QLatin1String(",r")) ? BoldRow(bare) : bare;
        QString insert = Quote + bare + Quote;
        // Boolean and <noex> attributes carry a "#bool#" or "#noex#" marker in front of the insert
        // text; the row shows only the name.
        if (type.toLower() == QLatin1String("<boolean>"))
            insert.prepend(QStringLiteral("#bool#"));
        else if (type.toLower() == QLatin1String("<noex>"))
            insert.prepend(QStringLiteral("#noex#"));
        int kind = -1;
        QString expanded;
        ResolveMarkupValueType(MarkupFile, type, kind, expanded, 0);
        // A type that resolves to no kind gets image 0.
        AddRow(Strings, row, insert, kind < 0 ? 0 : kind);
    }
    // Rows are lower-cased except when UpperCaseTags is on and UpperCaseTagNames off. This runs
    // over every row in Strings, not only the ones just added.
    if (!(Settings.UpperCaseTags && !Settings.UpperCaseTagNames)) {
        for (QString &s : Strings)
            s = s.toLower();
    }
}

void CompletionEngine::AddHtmlAttributeValues(const QString &PageText, const QString &TagName, bool &FilterStrings,
                                              const QString &Quote, const TMemDataFile &MarkupFile, bool &Done,
                                              QStringList &Strings, const QString &AttributeName)
{
    QStringList lines;
    MarkupFile.ReadSectionValues(TagName.toUpper(), lines);
    ExpandSectionReferences(MarkupFile, lines);
    QString type;
    bool found = false;
    // The first line whose flag-free name equals AttributeName, in any case, gives the value type.
    // An attribute the tag does not define adds nothing and leaves Done false.
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        if (StripAttributeFlags(line.left(eq)).compare(AttributeName, Qt::CaseInsensitive) == 0) {
            type = line.mid(eq + 1);
            found = true;
            break;
        }
    }
    if (!found)
        return;
    const QString attr = AttributeName.toLower();
    // Values of class and id are the selectors found in the page and its style sheets (mode 1 for
    // classes, 2 for ids). They replace any rows, and FilterStrings is turned off.
    if (attr == QLatin1String("class") || attr == QLatin1String("id")) {
        TStyleSelectors selectors;
        TCSSItems items;
        CollectStyleSelectors(PageText, TagName, DocumentPathOf(FHost), selectors, TStyleSearch(),
                              attr == QLatin1String("class") ? 1 : 2, items, true);
        FilterStrings = false;
        ClearLists(Strings);
        for (const TCSSItem &item : items)
            AddRow(Strings, SheetItemRow(item.Name, item.FilePath), item.Name);
    } else if (type.toLower() == QLatin1String("<boolean>")) {
        AddRow(Strings, Quote + AttributeName + Quote, AttributeName);
    } else {
        AddMarkupTypeValues(MarkupFile, Strings, Quote, type);
    }
    // Done is true for every defined attribute, even when no value was added.
    Done = true;
}

void CompletionEngine::AddMarkupTypeValues(const TMemDataFile &MarkupFile, QStringList &Strings, const QString &Quote,
                                           const QString &ValueType)
{
    ClearLists(Strings);
    const QString type = ValueType.toLower();
    // URL, image and colour types give one bold dialog row and nothing else.
    if (type == QLatin1String("<imageurl>") || type == QLatin1String("<url>") || type == QLatin1String("<color>")) {
        const QString item = type == QLatin1String("<imageurl>") ? QStringLiteral("Choose Image...")
                             : type == QLatin1String("<url>")    ? QStringLiteral("Choose URL...")
                                                                 : QStringLiteral("Choose Color...");
        AddRow(Strings, BoldRow(item), Quote + item + Quote);
        return;
    }
    if (type == QLatin1String("<font>")) {
        // Fonts from the screen hook come first, then the generic families not yet listed.
        for (const QString &f : ScreenFontsHook ? ScreenFontsHook() : QStringList())
            AddRow(Strings, f, f);
        AddGenericFontFamilies(Strings);
        return;
    }
    // The type's %types entry is a '|' list; a type with no entry and no '<' is itself taken as
    // the list, and one with '<' gives no rows. Each piece is looked up once more, one level only:
    // pieces of that second list stay literal.
    QString list = MarkupFile.ReadString(QStringLiteral("%types"), ValueType, QString());
    if (list.isEmpty() && !ValueType.contains(u'<'))
        list = ValueType;
    QStringList items;
    for (const QString &piece : list.split(u'|', Qt::SkipEmptyParts)) {
        const QString sub = MarkupFile.ReadString(QStringLiteral("%types"), piece, QString());
        items += sub.isEmpty() ? QStringList{piece} : sub.split(u'|', Qt::SkipEmptyParts);
    }
    for (const QString &item : items)
        AddRow(Strings, item, Quote + item + Quote);
    if (!(Settings.UpperCaseTags && !Settings.UpperCaseTagNames)) {
        for (QString &s : Strings)
            s = s.toLower();
    }
}

void CompletionEngine::AddGenericFontFamilies(QStringList &Strings)
{
    for (const char *f : GenericFamilies) {
        const QString family = QString::fromLatin1(f);
        // Checks the insert texts, so a family already offered is not added twice.
        if (!CodeStrings.contains(family))
            AddRow(Strings, family, family);
    }
}

void CompletionEngine::FillCssCompletion(QStringList &Strings, QChar Key, bool &UseImages, bool &AllowPopup)
{
    // Without a forced request, only a line feed, space or '(' opens the CSS list.
    if (!UserForcedAC && Key != QChar(10) && Key != u' ' && Key != u'(') {
        AllowPopup = false;
        UserForcedAC = false;
        return;
    }
    AllowPopup = false;
    UseImages = false;
    ClearLists(Strings);
    TCssCaretContext c;
    c.Kind = 6;
    if (!GetCssCaretContext(FHost, UserForcedAC, c))
        return;
    ACType = c.Kind;
    ACLineOffset = c.LineOffset;
    ACWordLength = c.WordLength;
    ACWordStart = c.WordStart;
    ACType0 = 0;
    if (c.Context == 1) {
        UseImages = true;
        AllowPopup = AddCssPropertyNames(Strings);
    } else if (c.Context == 2 && c.InVar) {
        AllowPopup = AddCssCustomProperties(Strings);
        ACWordStart = c.VarStart;
        ACWordLength = c.VarLength;
        ACType = 50;
    } else if (c.Context == 2 && !c.PropertyName.isEmpty()) {
        AllowPopup = AddCssPropertyValues(c.PropertyName, Strings, false);
    }
    ListItemAtCursorAC = c.Word;
    UserForcedAC = false;
}

bool CompletionEngine::AddCssPropertyNames(QStringList &Strings)
{
    const auto profile = CssProfile(false);
    QStringList names;
    profile->ReadSectionValues(QStringLiteral("%properties"), names);
    QStringList prefixed;
    // Vendor-prefixed names (starting with '-') follow all others, each group in profile order.
    // The result is always true, even for an empty profile.
    for (const QString &n : names) {
        if (n.startsWith(u'-'))
            prefixed << n;
        else
            AddRow(Strings, n, n, 0);
    }
    for (const QString &n : prefixed)
        AddRow(Strings, n, n, 0);
    return true;
}

bool CompletionEngine::AddCssPropertyValues(const QString &PropertyName, QStringList &Strings, bool UseDefaultProfile)
{
    const auto file = CssProfile(UseDefaultProfile);
    const TMemDataFile &profile = *file;
    QStringList names;
    profile.ReadSectionValues(QStringLiteral("%properties"), names);
    const QString wanted = PropertyName.toLower();
    QString property;
    // The property is found in any case, and the profile's own spelling names its section.
    for (const QString &n : names) {
        if (n.toLower() == wanted) {
            property = n;
            break;
        }
    }
    if (property.isEmpty())
        return false;
    AddCssValueItems(profile, property, Strings);
    static const char *const unitKinds[] = {"<number>",     "<length>",    "<time>",    "<angle>", "<frequency>",
                                           "<resolution>", "<semitones>", "<decibel>", "<flex>"};
    // The unit lists of the nine numeric kinds are stored by index, in this order.
    for (int i = 0; i < 9; ++i)
        CSSNumberUnits[i] = profile.ReadString(QStringLiteral("%units"), QString::fromLatin1(unitKinds[i]), QString());
    const QString value = profile.ReadString(property, QStringLiteral("value"), QString());
    // ACType 8 marks a shorthand (a <mixed> value with sub1 parts), but only with the user's
    // profile.
    if (!UseDefaultProfile && value.startsWith(QLatin1String("<mixed>"))
        && profile.ValueExists(property, QStringLiteral("sub1")))
        ACType = 8;
    return true;
}

void CompletionEngine::AddCssValueAlternatives(const QString &Value, QStringList &Strings, int &InsertIndex)
{
    // Dialog rows go in at InsertIndex, which then moves on, so they form a block at the top in
    // their own order; plain values are appended, and a row already present is skipped. Example
    // with InsertIndex 0: "<length>|auto|<percentage>" gives Length... at 0, Percentage... at 1
    // and auto at the end.
    for (const QString &part : Value.split(u'|', Qt::SkipEmptyParts)) {
        QString insert;
        bool dialog = false;
        if (!TranslateCssValueKind(part, insert, dialog))
            continue;
        const QString row = dialog ? BoldRow(insert) : insert;
        if (Strings.contains(row))
            continue;
        if (dialog)
            InsertRow(Strings, InsertIndex++, row, insert);
        else
            AddRow(Strings, row, insert);
    }
}

void CompletionEngine::AddCssValueItems(const TMemDataFile &Profile, const QString &Property, QStringList &Strings)
{
    // "<mixed>" alone becomes empty, and "<mixed>|a|b" becomes "a|b".
    QString value = Profile.ReadString(Property, QStringLiteral("value"), QString());
    const bool shorthand = value.startsWith(QLatin1String("<mixed>")) && Profile.ValueExists(Property, QStringLiteral("sub1"));
    if (value == QLatin1String("<mixed>"))
        value.clear();
    else if (value.startsWith(QLatin1String("<mixed>|")))
        value.remove(0, 8);
    int insertIndex = 0;
    AddCssValueAlternatives(value, Strings, insertIndex);
    if (shorthand) {
        // Shorthands add the alternatives after the first comma of sub1, sub2 and so on, stopping
        // at the first missing number.
        for (int i = 1;; ++i) {
            const QString key = QStringLiteral("sub%1").arg(i);
            if (!Profile.ValueExists(Property, key))
                break;
            const QString sub = Profile.ReadString(Property, key, QString());
            const int comma = sub.indexOf(u',');
            if (comma >= 0)
                AddCssValueAlternatives(sub.mid(comma + 1), Strings, insertIndex);
        }
    }
    // Kinds of "%types" are replaced by their items, repeatedly; each kind
    // once, so a kind that refers to itself ends.
    QSet<QString> expanded;
    for (qsizetype i = 0; i < Strings.size();) {
        const QString row = Strings[i];
        // <font> is replaced, once only, by a bold Choose Font... row at the top, the hook's fonts
        // after its first entry, and the generic families. Inserting at 0 moves the walk position
        // and the dialog block down by one.
        if (row == QLatin1String("<font>")) {
            Strings.removeAt(i);
            CodeStrings.removeAt(i);
            Images.removeAt(i);
            if (!CodeStrings.contains(QStringLiteral("Choose Font..."))) {
                InsertRow(Strings, 0, BoldRow(QStringLiteral("Choose Font...")), QStringLiteral("Choose Font..."));
                ++insertIndex;
                ++i;
                const QStringList fonts = CssFontListHook ? CssFontListHook() : QStringList();
                for (qsizetype k = 1; k < fonts.size(); ++k)
                    AddRow(Strings, fonts[k], fonts[k]);
                AddGenericFontFamilies(Strings);
            }
            continue;
        }
        // The kind's row is removed; its plain items are appended behind the walk, so kinds among
        // them are expanded in turn, while a kind met again is only removed.
        if (row.startsWith(u'<') && Profile.ValueExists(QStringLiteral("%types"), row)) {
            Strings.removeAt(i);
            CodeStrings.removeAt(i);
            Images.removeAt(i);
            if (!expanded.contains(row)) {
                expanded.insert(row);
                const int before = int(Strings.size());
                const QString list = Profile.ReadString(QStringLiteral("%types"), row, QString());
                const int oldIndex = insertIndex;
                AddCssValueAlternatives(list, Strings, insertIndex);
                // Dialog rows went in above the walk position.
                i += insertIndex - oldIndex;
                Q_UNUSED(before);
            }
            continue;
        }
        ++i;
    }
    // "!important" always ends the list.
    AddRow(Strings, QStringLiteral("!important"), QStringLiteral("!important"));
}

bool CompletionEngine::AddCssCustomProperties(QStringList &Strings)
{
    TCSSItems items;
    // The custom properties come from the page text and the document's path; the popup shows only
    // when there are any.
    CollectCssVariableItems(CodeText(FHost), DocumentPathOf(FHost), items);
    ClearLists(Strings);
    for (const TCSSItem &item : items)
        AddRow(Strings, SheetItemRow(item.Name, item.FilePath), item.Name);
    return !items.isEmpty();
}

void CompletionEngine::PrepareWordCompletion(QStringList *Strings, bool &AllowPopup)
{
    // Positions are 1-based, and p is the character after the caret. With text "abc def" and
    // SelStart 5, p is 6: the scan back stops at the space and the scan forward at the end, so the
    // word is "def", starting at 5 with length 3.
    static const TCharSet wordSet = TCharSet("-_") + CharSets::LettersDigits;
    const QString text = CodeText(FHost);
    ACLineOffset = FHost.CaretBeyondLineEnd();
    const int p = FHost.SelStart() + 1;
    int s = p;
    while (s > 1 && wordSet.Has(CharAt(text, s - 1)))
        --s;
    int e = p;
    while (e <= text.size() && wordSet.Has(CharAt(text, e)))
        ++e;
    ACWordStart = s;
    ACWordLength = std::max(0, e - s);
    const QString word = CopyText(text, s, ACWordLength);
    // Only the word goes into Strings, and only when there is one; AllowPopup is always true.
    if (Strings && !word.isEmpty())
        *Strings = QStringList{word};
    AllowPopup = true;
}

void CompletionEngine::PrepareGenericWordCompletion(QStringList &Strings, bool &AllowPopup)
{
    // ACType 99 marks a plain word list.
    ACType = 99;
    PrepareWordCompletion(&Strings, AllowPopup);
}

QString FormatJsItemRow(const QString &Signature, const QString &Flags, const QString &Description)
{
    // The signature splits at its first '(': "push(item)" gives the name push and the grey
    // parameters (item). "#BOLD#" in Flags makes the name bold, and a description follows in grey
    // after " - ".
    const int open = int(Signature.indexOf(u'('));
    const QString name = open < 0 ? Signature : Signature.left(open);
    const QString params = open < 0 ? QString() : Signature.mid(open);
    QString row = Flags.contains(QLatin1String("#BOLD#"))
                      ? QStringLiteral("{\\rtf\\b ") + RtfEscape(name) + QStringLiteral("} ")
                      : RtfEscape(name);
    if (!params.isEmpty())
        row += QStringLiteral("{\\colortbl\\red128\\green128\\blue128} {\\cf0 ")
               + RtfEscape(params) + QStringLiteral(" }");
    if (!Description.isEmpty())
        row += QStringLiteral("{\\colortbl\\red128\\green128\\blue128} {\\cf0  - ") + RtfEscape(Description)
               + QStringLiteral(" }");
    return row;
}

int AddJsItemRows(const TPArrJsItems &Items, QStringList &Strings, QStringList &CodeStrings, QList<int> &Images,
                  const TMemDataFile *MarkupFile)
{
    using enum TJsItemType;
    int added = 0;
    QString prevName, prevRow;
    QList<TJsItemType> runTypes;
    for (const auto &item : Items) {
        const TJsItem &i = *item;
        QString text = i.Text;
        QString description;
        // A description may sit between the first two '%' of the text: "foo(a)%adds%" gives the
        // text "foo(a)" and the description "adds".
        const int p1 = int(text.indexOf(u'%'));
        const int p2 = p1 >= 0 ? int(text.indexOf(u'%', p1 + 1)) : -1;
        if (p2 > p1) {
            description = text.mid(p1 + 1, p2 - p1 - 1);
            text.remove(p1, p2 - p1 + 1);
        }
        int image = -1;
        // An HTML attribute's icon is the kind its type resolves to in the markup definitions;
        // without them it stays -1.
        switch (i.ItemType) {
        case jitExternal:
        case jitSourceTextItem:
        case jitFunction2: image = 15; break;
        case jitFunction:
        case jitBuiltInFunc:
        case jitMethod:
        case jitClass:
        case jitExtFunction:
        case jitExtMethod: image = 10; break;
        case jitLocalVariable: image = 1; break;
        case jitGlobalVariable:
        case jitParameter:
        case jitLibitem: image = 0; break;
        case jitBuiltInObj: image = 13; break;
        case jitBuiltInEvent: image = 2; break;
        case jitBuiltInProperty:
        case jitExtProperty:
        case jitProperty: image = 11; break;
        case jitHTMLAttribute: {
            int kind = -1;
            QString expanded;
            if (MarkupFile)
                ResolveMarkupValueType(*MarkupFile, i.ObjClass, kind, expanded, 0);
            image = kind;
            break;
        }
        case jitString:
        case jitDOMItem: image = 14; break;
        case jitExtObj: image = 12; break;
        case jitKeyword: image = -1; break;
        }
        QString name = i.Name;
        // Functions, methods and classes whose name has no parameters take them from the text,
        // from '(' to the last ')', or to the end when no ')' follows.
        if (i.ItemType == jitFunction || i.ItemType == jitFunction2 || i.ItemType == jitMethod
            || i.ItemType == jitClass) {
            const int open = int(text.indexOf(u'('));
            if (open >= 0 && !name.contains(u'('))
                name += text.mid(open, text.lastIndexOf(u')') >= open ? text.lastIndexOf(u')') - open + 1 : -1);
        }
        // Library items show their class in a first column, cut to six characters plus ".." when
        // it has nine or more: "HTMLElement" shows "HTMLEl..". With no class the column reads N/A.
        const bool library = i.ItemType == jitLibitem || i.ItemType == jitExtObj || i.ItemType == jitExtFunction
                             || i.ItemType == jitExtMethod || i.ItemType == jitExtProperty;
        QString row;
        if (!library) {
            row = QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0 ")
                  + (i.ItemType == jitBuiltInObj ? QStringLiteral("class") : QString()) + QStringLiteral(" | }")
                  + FormatJsItemRow(name, i.Formatting, description);
        } else if (!i.ObjClass.isEmpty()) {
            const QString cls = i.ObjClass.size() >= 9 ? i.ObjClass.left(6) + QStringLiteral("..") : i.ObjClass;
            row = QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0 ") + RtfEscape(cls)
                  + QStringLiteral(" | }{\\rtf\\b ") + RtfEscape(name) + QStringLiteral("}  {\\cf0 ")
                  + RtfEscape(text) + QStringLiteral("}");
        } else {
            row = QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0 N/A | }{\\rtf\\b ")
                  + RtfEscape(name) + QStringLiteral("}{\\cf0 ") + RtfEscape(text) + QStringLiteral("}");
        }
        if (i.Name.isEmpty())
            continue;
        // Consecutive items with the same name and row are added once per item kind; the set of
        // kinds starts over when either the name or the row differs.
        if (i.Name == prevName && row == prevRow) {
            if (runTypes.contains(i.ItemType))
                continue;
            runTypes << i.ItemType;
        } else {
            runTypes = {i.ItemType};
        }
        prevName = i.Name;
        prevRow = row;
        QString insert = name;
        // Attributes are inserted in double quotes, strings in single quotes.
        if (i.ItemType == jitHTMLAttribute)
            insert = u'"' + insert + u'"';
        else if (i.ItemType == jitString)
            insert = u'\'' + insert + u'\'';
        Strings << row;
        CodeStrings << insert;
        Images << image;
        ++added;
    }
    return added;
}

void CompletionEngine::AddJsItemsToList(const TPArrJsItems &Items, QStringList &Strings)
{
    const auto markup = MarkupFile();
    // ACType becomes 10 only when at least one row was added.
    if (AddJsItemRows(Items, Strings, CodeStrings, Images, markup.get()) > 0)
        ACType = 10;
}

void CompletionEngine::FillJavaScriptCompletion(QStringList &Strings, QChar Key, bool &UseImages, bool &AllowPopup)
{
    const bool letter = (Key >= u'a' && Key <= u'z') || (Key >= u'A' && Key <= u'Z');
    // Without a forced request, only letters, '$', '.' and '_' start the script list, and not
    // inside a string or comment token.
    if (!UserForcedAC && !letter && Key != u'$' && Key != u'.' && Key != u'_') {
        AllowPopup = false;
        return;
    }
    if (!UserForcedAC) {
        const QString style = GetTokenStyleNameAt(FHost, FHost.SelStart() + 1, true);
        if (style == QLatin1String("tjsstring") || style == QLatin1String("tjscomment")) {
            AllowPopup = false;
            return;
        }
    }
    ACLineOffset = 0;
    const auto defs = DefinitionFile(JsDefinitionFileName());
    const auto markup = MarkupFile();
    ACType = 10;
    TJsCompletionContext c;
    const QString file = FHost.FileName();
    TJsDeferredParse defer;
    // When ParseReady is set, the context may defer a parse; on failure, ParsePending reports
    // whether one is pending.
    defer.Ready = ParseReady;
    if (!GetJsCompletionContext(FHost, FHost.DocumentType() != 4, UserForcedAC, file, false, *defs, c,
                                ParseReady ? &defer : nullptr)) {
        ParsePending = defer.Pending;
        return;
    }
    ACType = c.ACType;
    ACLineOffset = c.LineOffset;
    ACWordLength = c.WordLength;
    ACWordStart = c.WordStart;
    UseImages = true;
    ClearLists(Strings);
    // ACType picks the list: 12 gives none; 13 the attribute names of the tag in c.Word; 14 all
    // tags, quoted; 15 values, with c.Word as "tag#attribute"; 16 and 17 the CSS values of a style
    // property; any other kind the script items.
    switch (ACType) {
    case 12: break;
    case 13: AddHtmlAttributeNames(c.Word, Strings, QStringLiteral("'"), *markup); break;
    case 14: {
        QStringList tags;
        markup->ReadSectionValues(QStringLiteral("%tags"), tags);
        for (const QString &t : tags) {
            const QString tag = t.toLower();
            int kind = -1;
            QString expanded;
            ResolveMarkupValueType(*markup, t, kind, expanded, 1);
            AddRow(Strings, tag, u'\'' + tag + u'\'', kind);
        }
        break;
    }
    case 15: {
        const QString tag = c.Word.section(u'#', 0, 0);
        const QString attr = c.Word.section(u'#', 1);
        bool filter = true;
        bool done = false;
        AddHtmlAttributeValues(CodeText(FHost), tag, filter, QStringLiteral("'"), *markup, done, Strings, attr);
        UseImages = false;
        break;
    }
    case 16:
    case 17: {
        // A script style name listed in %cssmapp is mapped to its CSS property, and its values
        // come from the default profile.
        const QString mapped = markup->ReadString(QStringLiteral("%cssmapp"), c.Word, QString());
        AddCssPropertyValues(mapped.isEmpty() ? c.Word : mapped, Strings, true);
        ACType = c.ACType; // a shorthand keeps the script's kind
        UseImages = false;
        break;
    }
    default: AddJsItemsToList(c.Items, Strings); break;
    }
    // Once the context is found the popup is allowed, even for an empty list.
    AllowPopup = true;
    UserForcedAC = false;
}
