/*
 * Reads and writes the JSON option files of the code tools and maps JSON objects to and from the
 * option structures of CSScomb, Prettier for CSS and JavaScript, the HTML beautifier and JSHint.
 * ReadOptionsFile requires UTF-8 text holding a JSON object; WriteOptionsFile replaces the file
 * through QSaveFile. The ToJson functions turn dialog indexes into keys through small value lists,
 * and the FromJson functions read them back, mostly giving 0 for a missing key and -1 for a value
 * matching no item. Keys beginning "-quarnfold-" store dialog indexes beside the tools' own keys.
 */
#include "codetooloptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

// The size is passed explicitly, so embedded NUL characters stay in the string.
std::string ToStd(const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString FromStd(const std::string &Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

// ---- Option files

TOptionsFileState ReadOptionsFile(const QString &File, TToolJson &Json, QString *Error)
{
    QFile f(File);
    // A path that is not a regular file, a folder included, counts as Missing and sets no Error.
    if (!QFileInfo(File).isFile())
        return TOptionsFileState::Missing;
    const auto fail = [Error](const QString &Why) {
        if (Error)
            *Error = Why;
        return TOptionsFileState::Unreadable;
    };
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QByteArray bytes = f.readAll();
    // A UTF-8 byte order mark is dropped before both the check and the parse.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Decoded only to find invalid UTF-8; the parse below works on the bytes.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("The file is not UTF-8 text."));
    Q_UNUSED(text);
    try {
        // Malformed JSON throws; the catch below turns the library's message into Error. Json is
        // assigned only on success, so on any failure the caller's object stays as it was.
        TToolJson parsed = TToolJson::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!parsed.is_object())
            return fail(QStringLiteral("The file holds no JSON object."));
        Json = std::move(parsed);
        return TOptionsFileState::Read;
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

bool WriteOptionsFile(const QString &File, const TToolJson &Json, QString &Error)
{
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // the old file.
    QSaveFile f(File);
    if (!f.open(QIODevice::WriteOnly)) {
        Error = f.errorString();
        return false;
    }
    // Compact output; invalid UTF-8 in strings is replaced instead of throwing.
    const std::string text = Json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    f.write(text.data(), qint64(text.size()));
    if (!f.commit()) {
        Error = f.errorString();
        return false;
    }
    return true;
}

// Empty for a missing or readable file; a message only when the file exists but cannot be used.
QString OptionsFileProblem(const QString &File)
{
    TToolJson json;
    QString error;
    if (ReadOptionsFile(File, json, &error) != TOptionsFileState::Unreadable)
        return QString();
    return QStringLiteral("The options file %1 cannot be used: %2").arg(File, error);
}

namespace {

// The values of the lists (index 0 writes no key).
const char *const SpacingA[] = {nullptr, "\n", " ", ""};
const char *const SpacingB[] = {nullptr, "", " "};
const char *const CaseList[] = {nullptr, "lower", "upper"};

// Erasing first leaves no stale key; indexes outside 1..Count-1, -1 included, write nothing. E.g.
// SpacingA index 2 writes " ".
void PutList(TToolJson &Json, const char *Key, int Index, const char *const *Values, int Count)
{
    Json.erase(Key);
    if (Index > 0 && Index < Count)
        Json[Key] = Values[Index];
}

// The item of a text list matching the key's value: 0 when the key is
// missing, -1 when nothing matches.
int ListIndex(const TToolJson &Json, const char *Key, const char *const *Values, int Count)
{
    const auto it = Json.find(Key);
    if (it == Json.end())
        return 0;
    if (!it->is_string())
        return -1;
    const std::string value = it->get<std::string>();
    // Starting at 1 skips the null item 0, which is never compared.
    for (int i = 1; i < Count; ++i)
        if (value == Values[i])
            return i;
    return -1;
}

// A value read as text: strings as they are, numbers and Booleans as JSON
// writes them.
bool TextOf(const TToolJson &Json, const char *Key, std::string &Text)
{
    const auto it = Json.find(Key);
    if (it == Json.end() || it->is_null())
        return false;
    // e.g. the number 2 gives "2" and true gives "true"; null counts as missing.
    Text = it->is_string() ? it->get<std::string>() : it->dump();
    return true;
}

// Accepts a JSON integer or an integer string such as " 3 "; Value is left unchanged on failure,
// and a floating number fails.
bool IntOf(const TToolJson &Json, const char *Key, int &Value)
{
    const auto it = Json.find(Key);
    if (it == Json.end())
        return false;
    if (it->is_number_integer()) {
        Value = it->get<int>();
        return true;
    }
    if (it->is_string()) {
        bool ok = false;
        const int v = FromStd(it->get<std::string>()).trimmed().toInt(&ok);
        if (ok)
            Value = v;
        return ok;
    }
    return false;
}

// Value changes only for a JSON Boolean, so callers passing an option field keep its earlier value
// when the key is missing or not Boolean.
bool BoolOf(const TToolJson &Json, const char *Key, bool &Value)
{
    const auto it = Json.find(Key);
    if (it == Json.end() || !it->is_boolean())
        return false;
    Value = it->get<bool>();
    return true;
}

// A Boolean list: item 0 when the key is missing, the item whose value the
// Boolean is, -1 for anything else.
int BoolListIndex(const TToolJson &Json, const char *Key, bool Item0Value)
{
    const auto it = Json.find(Key);
    if (it == Json.end())
        return 0;
    if (!it->is_boolean())
        return -1;
    // E.g. Item0Value true and a stored false give 1.
    return it->get<bool>() == Item0Value ? 0 : 1;
}

void PutBoolList(TToolJson &Json, const char *Key, int Index, bool Item0Value)
{
    Json.erase(Key);
    // E.g. Item0Value false and Index 1 write true; other indexes write nothing.
    if (Index == 0 || Index == 1)
        Json[Key] = Index == 0 ? Item0Value : !Item0Value;
}

#define COUNT(A) int(sizeof(A) / sizeof(A[0]))

} // namespace

// ---- CSScomb

TCssCombPresets ReadCssCombPresets(const QString &PresetsFolder)
{
    TCssCombPresets presets;
    // A preset is null when its file is missing or unusable or has no "sort-order" key.
    const auto sortOrder = [&](const QString &Name) {
        TToolJson json;
        if (ReadOptionsFile(PresetsFolder + u'/' + Name, json) == TOptionsFileState::Read && json.contains("sort-order"))
            return json["sort-order"];
        return TToolJson();
    };
    presets.Default = sortOrder(QStringLiteral("csscomb.json"));
    presets.Zen = sortOrder(QStringLiteral("zen.json"));
    return presets;
}

TToolJson CssCombOptionsToJson(const TCssCombOptions &O, const TCssCombPresets &Presets)
{
    TToolJson j = TToolJson::object();
    j["remove-empty-rulesets"] = O.RemoveEmptyRulesets;
    PutList(j, "space-before-opening-brace", O.SpaceBeforeOpeningBrace, SpacingA, COUNT(SpacingA));
    PutList(j, "space-after-opening-brace", O.SpaceAfterOpeningBrace, SpacingA, COUNT(SpacingA));
    PutList(j, "space-before-closing-brace", O.SpaceBeforeClosingBrace, SpacingA, COUNT(SpacingA));
    // The count is written under the "-quarnfold-" key even when the option is off, so it is
    // restored on reading.
    if (O.LinesBetweenRulesets)
        j["lines-between-rulesets"] = O.LinesBetweenRulesetsCount;
    j["-quarnfold-lines-between-rulesets-index"] = O.LinesBetweenRulesetsCount;
    PutList(j, "element-case", O.ElementCase, CaseList, COUNT(CaseList));
    PutList(j, "space-before-selector-delimiter", O.SpaceBeforeSelectorDelimiter, SpacingA, COUNT(SpacingA));
    PutList(j, "space-after-selector-delimiter", O.SpaceAfterSelectorDelimiter, SpacingA, COUNT(SpacingA));
    PutList(j, "space-before-combinator", O.SpaceBeforeCombinator, SpacingB, COUNT(SpacingB));
    PutList(j, "space-after-combinator", O.SpaceAfterCombinator, SpacingB, COUNT(SpacingB));
    j["always-semicolon"] = O.AlwaysSemicolon;
    // SortOrder 0 writes no "sort-order", 1 an empty array, 2 and 3 the preset array, left out
    // when that preset did not load.
    if (O.SortOrder == 1)
        j["sort-order"] = TToolJson::array();
    else if (O.SortOrder == 2 && !Presets.Default.is_null())
        j["sort-order"] = Presets.Default;
    else if (O.SortOrder == 3 && !Presets.Zen.is_null())
        j["sort-order"] = Presets.Zen;
    j["-quarnfold-sort-order-index"] = O.SortOrder;
    // SortOrder 0 always gets the "abc" fallback.
    if (O.SortOrderFallback || O.SortOrder == 0)
        j["sort-order-fallback"] = "abc";
    PutList(j, "space-between-declarations", O.SpaceBetweenDeclarations, SpacingA, COUNT(SpacingA));
    PutList(j, "space-before-colon", O.SpaceBeforeColon, SpacingB, COUNT(SpacingB));
    PutList(j, "space-after-colon", O.SpaceAfterColon, SpacingB, COUNT(SpacingB));
    j["vendor-prefix-align"] = O.VendorPrefixAlign;
    PutList(j, "color-case", O.ColorCase, CaseList, COUNT(CaseList));
    // 1 writes false, 2 true, any other index no key; LeadingZero below works alike.
    if (O.ColorShorthand == 1 || O.ColorShorthand == 2)
        j["color-shorthand"] = O.ColorShorthand == 2;
    if (O.LeadingZero == 1 || O.LeadingZero == 2)
        j["leading-zero"] = O.LeadingZero == 2;
    j["unitless-zero"] = O.UnitlessZero;
    // Tab: "\t" alone; blanks: IndentSize blanks plus "tab-size", a negative size giving an empty
    // string.
    if (O.SetBlockIndent) {
        if (O.IndentWithTab) {
            j["block-indent"] = "\t";
        } else {
            j["block-indent"] = std::string(size_t(std::max(0, O.IndentSize)), ' ');
            j["tab-size"] = O.IndentSize;
        }
    }
    if (O.Quotes == 1 || O.Quotes == 2)
        j["quotes"] = O.Quotes == 1 ? "double" : "single";
    j["strip-spaces"] = O.StripSpaces;
    j["remove-comments"] = O.RemoveComments;
    return j;
}

// Fields whose keys are missing or of another type keep their values where BoolOf or IntOf is
// used; the list fields become 0 or -1.
void CssCombOptionsFromJson(const TToolJson &J, TCssCombOptions &O)
{
    BoolOf(J, "remove-empty-rulesets", O.RemoveEmptyRulesets);
    O.SpaceBeforeOpeningBrace = ListIndex(J, "space-before-opening-brace", SpacingA, COUNT(SpacingA));
    O.SpaceAfterOpeningBrace = ListIndex(J, "space-after-opening-brace", SpacingA, COUNT(SpacingA));
    O.SpaceBeforeClosingBrace = ListIndex(J, "space-before-closing-brace", SpacingA, COUNT(SpacingA));
    int lines = 0;
    // A count of -1 reads as switched off; the count then comes from the "-quarnfold-" key if it
    // holds an integer.
    if (IntOf(J, "lines-between-rulesets", lines) && lines != -1) {
        O.LinesBetweenRulesets = true;
        O.LinesBetweenRulesetsCount = lines;
    } else {
        O.LinesBetweenRulesets = false;
        IntOf(J, "-quarnfold-lines-between-rulesets-index", O.LinesBetweenRulesetsCount);
    }
    O.ElementCase = ListIndex(J, "element-case", CaseList, COUNT(CaseList));
    O.SpaceBeforeSelectorDelimiter = ListIndex(J, "space-before-selector-delimiter", SpacingA, COUNT(SpacingA));
    O.SpaceAfterSelectorDelimiter = ListIndex(J, "space-after-selector-delimiter", SpacingA, COUNT(SpacingA));
    O.SpaceBeforeCombinator = ListIndex(J, "space-before-combinator", SpacingB, COUNT(SpacingB));
    O.SpaceAfterCombinator = ListIndex(J, "space-after-combinator", SpacingB, COUNT(SpacingB));
    BoolOf(J, "always-semicolon", O.AlwaysSemicolon);
    int sort = 0;
    // Only the stored index decides, limited to 0..3; the "sort-order" array itself is not read
    // back.
    O.SortOrder = IntOf(J, "-quarnfold-sort-order-index", sort) && sort >= 0 && sort <= 3 ? sort : 0;
    std::string text;
    O.SortOrderFallback = TextOf(J, "sort-order-fallback", text) && text == "abc";
    O.SpaceBetweenDeclarations = ListIndex(J, "space-between-declarations", SpacingA, COUNT(SpacingA));
    O.SpaceBeforeColon = ListIndex(J, "space-before-colon", SpacingB, COUNT(SpacingB));
    O.SpaceAfterColon = ListIndex(J, "space-after-colon", SpacingB, COUNT(SpacingB));
    BoolOf(J, "vendor-prefix-align", O.VendorPrefixAlign);
    O.ColorCase = ListIndex(J, "color-case", CaseList, COUNT(CaseList));
    // "false" gives 1, "true" 2, a missing key 0, anything else -1; as TextOf dumps Booleans, JSON
    // true and the string "true" both give 2.
    const auto falseTrue = [&](const char *Key) {
        std::string t;
        if (!TextOf(J, Key, t))
            return 0;
        return t == "false" ? 1 : t == "true" ? 2 : -1;
    };
    O.ColorShorthand = falseTrue("color-shorthand");
    O.LeadingZero = falseTrue("leading-zero");
    BoolOf(J, "unitless-zero", O.UnitlessZero);
    const auto indent = J.find("block-indent");
    bool indentRead = false;
    // "\t" means tab indent; a string of blanks, the empty one too, means that many blanks, e.g. "
    // " gives 4. Any other string falls through.
    if (indent != J.end() && indent->is_string()) {
        const std::string value = indent->get<std::string>();
        if (value == "\t") {
            O.SetBlockIndent = true;
            O.IndentWithTab = true;
            indentRead = true;
        } else if (value.find_first_not_of(' ') == std::string::npos) {
            O.SetBlockIndent = true;
            O.IndentWithTab = false;
            O.IndentSize = int(value.size());
            indentRead = true;
        }
    }
    // Without a usable "block-indent", SetBlockIndent comes only from a true
    // "-quarnfold-default-block-indent"; the indent fields keep their values.
    if (!indentRead) {
        bool byDefault = false;
        O.SetBlockIndent = BoolOf(J, "-quarnfold-default-block-indent", byDefault) && byDefault;
    }
    // Missing gives 0, "double" 1, "single" 2, anything else -1.
    const auto quotes = J.find("quotes");
    if (quotes == J.end())
        O.Quotes = 0;
    else
        O.Quotes = quotes->is_string() && quotes->get<std::string>() == "double"   ? 1
                   : quotes->is_string() && quotes->get<std::string>() == "single" ? 2
                                                                                   : -1;
    BoolOf(J, "strip-spaces", O.StripSpaces);
    BoolOf(J, "remove-comments", O.RemoveComments);
}

// ---- Prettier

namespace {

// Unlike the CSScomb lists, item 0 here is a real value and is written.
const char *const SelectorGroupValues[] = {"newline", "space", "keep"};
const char *const TrailingCommaValues[] = {"es5", "all", "none"};
const char *const ArrowParensValues[] = {"always", "avoid"};

// A missing key gives 0, the same as the first value, so the two read alike.
int TextListIndex(const TToolJson &Json, const char *Key, const char *const *Values, int Count)
{
    const auto it = Json.find(Key);
    if (it == Json.end())
        return 0;
    if (!it->is_string())
        return -1;
    const std::string v = it->get<std::string>();
    for (int i = 0; i < Count; ++i)
        if (v == Values[i])
            return i;
    return -1;
}

void PutTextList(TToolJson &Json, const char *Key, int Index, const char *const *Values, int Count)
{
    Json.erase(Key);
    if (Index >= 0 && Index < Count)
        Json[Key] = Values[Index];
}

// "tabWidth" and "printWidth": read as text and made a whole number.
int WidthOf(const TToolJson &Json, const char *Key, int Otherwise)
{
    std::string text;
    if (!TextOf(Json, Key, text))
        return Otherwise;
    bool ok = false;
    const int v = FromStd(text).trimmed().toInt(&ok);
    return ok ? v : Otherwise;
}

void ReadIndent(const TToolJson &Json, int &TabWidth, bool &UseTabs, int &PrintWidth, int EditorTabSize)
{
    TabWidth = WidthOf(Json, "tabWidth", EditorTabSize);
    bool tabs = false;
    UseTabs = BoolOf(Json, "useTabs", tabs) && tabs;
    // printWidth defaults to 90, tabWidth to the editor's tab size; useTabs is on only for a JSON
    // true.
    PrintWidth = WidthOf(Json, "printWidth", 90);
}

} // namespace

TToolJson PrettierCssOptionsToJson(const TPrettierCssOptions &O, const QString &Language)
{
    TToolJson j = TToolJson::object();
    // The parser is the Language passed in, unchecked.
    j["parser"] = ToStd(Language);
    // Item 0 is false here, so index 0 writes false and 1 true; for "singleQuote" item 0 is true.
    PutBoolList(j, "openingBraceNewLine", O.OpeningBrace, false);
    PutTextList(j, "selectorGroupSpacing", O.SelectorGroups, SelectorGroupValues, COUNT(SelectorGroupValues));
    PutBoolList(j, "preventSplittingSelector", O.ComplexSelectors, false);
    PutBoolList(j, "colorsUpperCase", O.HexColorCase, false);
    j["tabWidth"] = O.TabWidth;
    j["useTabs"] = O.UseTabs;
    PutBoolList(j, "singleQuote", O.Quotes, true);
    j["printWidth"] = O.PrintWidth;
    return j;
}

void PrettierCssOptionsFromJson(const TToolJson &J, TPrettierCssOptions &O, int EditorTabSize)
{
    O.OpeningBrace = BoolListIndex(J, "openingBraceNewLine", false);
    O.SelectorGroups = TextListIndex(J, "selectorGroupSpacing", SelectorGroupValues, COUNT(SelectorGroupValues));
    O.ComplexSelectors = BoolListIndex(J, "preventSplittingSelector", false);
    O.HexColorCase = BoolListIndex(J, "colorsUpperCase", false);
    O.Quotes = BoolListIndex(J, "singleQuote", true);
    ReadIndent(J, O.TabWidth, O.UseTabs, O.PrintWidth, EditorTabSize);
}

TToolJson PrettierJsOptionsToJson(const TPrettierJsOptions &O)
{
    TToolJson j = TToolJson::object();
    j["parser"] = "babel";
    // "parser" and "quoteProps" are fixed, whatever the options hold.
    j["quoteProps"] = "preserve";
    PutBoolList(j, "bracketSpacing", O.BracketSpacing, true);
    PutTextList(j, "trailingComma", O.TrailingComma, TrailingCommaValues, COUNT(TrailingCommaValues));
    PutBoolList(j, "semi", O.Semicolons, true);
    PutTextList(j, "arrowParens", O.ArrowParens, ArrowParensValues, COUNT(ArrowParensValues));
    PutBoolList(j, "singleQuote", O.Quotes, true);
    j["tabWidth"] = O.TabWidth;
    j["useTabs"] = O.UseTabs;
    j["printWidth"] = O.PrintWidth;
    return j;
}

void PrettierJsOptionsFromJson(const TToolJson &J, TPrettierJsOptions &O, int EditorTabSize)
{
    O.BracketSpacing = BoolListIndex(J, "bracketSpacing", true);
    O.TrailingComma = TextListIndex(J, "trailingComma", TrailingCommaValues, COUNT(TrailingCommaValues));
    O.Semicolons = BoolListIndex(J, "semi", true);
    O.ArrowParens = TextListIndex(J, "arrowParens", ArrowParensValues, COUNT(ArrowParensValues));
    O.Quotes = BoolListIndex(J, "singleQuote", true);
    ReadIndent(J, O.TabWidth, O.UseTabs, O.PrintWidth, EditorTabSize);
}

// ---- HTML beautifier

TToolJson HtmlBeautifyOptionsToJson(const THtmlBeautifyOptions &O)
{
    TToolJson j = TToolJson::object();
    // Tabs write indent_size 1 and no indent_char; blanks write the size and indent_char " ".
    if (O.IndentWithTab) {
        j["indent_size"] = 1;
        j["indent_with_tabs"] = true;
    } else {
        j["indent_size"] = O.IndentSize;
        j["indent_with_tabs"] = false;
        j["indent_char"] = " ";
    }
    j["preserve_newlines"] = O.PreserveNewlines;
    // With newlines not preserved the limit is written as 0.
    j["max_preserve_newlines"] = O.PreserveNewlines ? O.MaxPreserveNewlines : 0;
    j["indent_inner_html"] = O.IndentInnerHtml;
    j["indent_scripts"] = O.IndentScripts ? "keep" : "normal";
    if (O.Unformatted)
        j["unformatted"] = ToStd(O.UnformattedText);
    if (O.ExtraLiners)
        j["extra_liners"] = ToStd(O.ExtraLinersText);
    return j;
}

void HtmlBeautifyOptionsFromJson(const TToolJson &J, THtmlBeautifyOptions &O)
{
    int limit = 0;
    // Only a JSON integer above 0 switches preserving on, not an integer string IntOf would
    // accept; the next step still turns it off unless "preserve_newlines" is a true Boolean.
    if (IntOf(J, "max_preserve_newlines", limit) && J["max_preserve_newlines"].is_number_integer() && limit > 0) {
        O.MaxPreserveNewlines = limit;
        O.PreserveNewlines = true;
    }
    bool preserve = false;
    if (!BoolOf(J, "preserve_newlines", preserve) || !preserve)
        O.PreserveNewlines = false;
    bool inner = false;
    O.IndentInnerHtml = BoolOf(J, "indent_inner_html", inner) && inner;
    std::string text;
    // IndentScripts and the text boxes are only switched on here; otherwise they keep their values
    // from O.
    if (J.contains("indent_scripts") && J["indent_scripts"].is_string() && J["indent_scripts"].get<std::string>() == "keep")
        O.IndentScripts = true;
    const auto textBox = [&](const char *Key, bool &Box, QString &Edit) {
        const auto it = J.find(Key);
        if (it != J.end() && it->is_string() && !it->get<std::string>().empty()) {
            Box = true;
            Edit = FromStd(it->get<std::string>());
        }
    };
    textBox("unformatted", O.Unformatted, O.UnformattedText);
    textBox("extra_liners", O.ExtraLiners, O.ExtraLinersText);
}

// ---- JSHint

QString JsHintKeyOf(const QString &ObjectName, TJsHintControl::TKind &Kind)
{
    static const struct
    {
        const char *Prefix;
        TJsHintControl::TKind Kind;
    } prefixes[] = {{"cbJSHint_", TJsHintControl::Check},
                    {"cmbJSHint_", TJsHintControl::Combo},
                    {"edJSHint_", TJsHintControl::Spin}};
    for (const auto &p : prefixes) {
        const QLatin1String prefix(p.Prefix);
        // A name that is only the prefix gives an empty key and leaves Kind unchanged, as does a
        // name without a known prefix. E.g. "cmbJSHint_esversion" gives Combo and "esversion".
        if (ObjectName.startsWith(prefix) && ObjectName.size() > prefix.size()) {
            Kind = p.Kind;
            return ObjectName.mid(prefix.size());
        }
    }
    return QString();
}

void JsHintControlsFromJson(const TToolJson &J, QVector<TJsHintControl> &Controls, QString &Globals)
{
    for (TJsHintControl &c : Controls) {
        const std::string key = ToStd(c.Key);
        const auto it = J.find(key);
        if (it == J.end())
            continue;
        // Check reads only Booleans, Combo takes a string or the dumped text of any other value (6
        // gives "6"), Spin reads only integers and then clears Blank.
        switch (c.Kind) {
        case TJsHintControl::Check:
            if (it->is_boolean())
                c.Checked = it->get<bool>();
            break;
        case TJsHintControl::Combo:
            c.Text = it->is_string() ? FromStd(it->get<std::string>()) : FromStd(it->dump());
            break;
        case TJsHintControl::Spin:
            if (it->is_number_integer()) {
                c.Value = it->get<int>();
                c.Blank = false;
            }
            break;
        }
    }
    const auto globals = J.find("globals");
    // Globals changes only when "globals" is an object; its member names are joined with commas.
    if (globals != J.end() && globals->is_object()) {
        QStringList names;
        for (auto m = globals->begin(); m != globals->end(); ++m)
            names << FromStd(m.key());
        Globals = names.join(u',');
    }
}

void JsHintControlsToJson(TToolJson &J, const QVector<TJsHintControl> &Controls, const QString &Globals)
{
    // A non-object J is replaced by an empty object before keys are written.
    if (!J.is_object())
        J = TToolJson::object();
    for (const TJsHintControl &c : Controls) {
        const std::string key = ToStd(c.Key);
        J.erase(key);
        switch (c.Kind) {
        case TJsHintControl::Check:
            J[key] = c.Checked;
            break;
        case TJsHintControl::Combo:
            // "esversion" is written as a number; text that is not an integer writes 5.
            if (c.Key == QLatin1String("esversion")) {
                bool ok = false;
                const int v = c.Text.trimmed().toInt(&ok);
                J[key] = ok ? v : 5;
            } else {
                J[key] = ToStd(c.Text);
            }
            break;
        case TJsHintControl::Spin:
            // A blank or zero spin writes no key.
            if (!c.Blank && c.Value != 0)
                J[key] = c.Value;
            break;
        }
    }
    J.erase("globals");
    TToolJson names = TToolJson::object();
    // E.g. " $, jQuery ,," gives {"$":true,"jQuery":true}; no names leave "globals" removed.
    if (!Globals.trimmed().isEmpty())
        for (const QString &piece : Globals.split(u','))
            if (!piece.trimmed().isEmpty())
                names[ToStd(piece.trimmed())] = true;
    if (!names.empty())
        J["globals"] = names;
}
