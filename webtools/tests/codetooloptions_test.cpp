// The code tools' option files and the mapping between their dialogs'
// controls and the JSON keys.
#include <gtest/gtest.h>

#include "codetooloptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Dump gives compact one-line text, so comparisons check key order as well as values.
std::string Dump(const TToolJson &J) { return J.dump(); }

TToolJson Parse(const char *Text) { return TToolJson::parse(Text); }

} // namespace

TEST(CodeToolOptionFiles, ReadWriteAndUnusableFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("opts.json"));
    // zeta is set before alpha, so the expected text shows keys kept in insertion order, not
    // sorted.
    TToolJson j = TToolJson::object();
    j["zeta"] = 1;
    j["alpha"] = "\xF0\x9F\x98\x80 caf\xC3\xA9"; // non-BMP and accented
    QString error;
    ASSERT_TRUE(WriteOptionsFile(file, j, error)) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line, keys in the order set, UTF-8 without a byte-order mark.
    EXPECT_EQ(f.readAll().toStdString(), "{\"zeta\":1,\"alpha\":\"\xF0\x9F\x98\x80 caf\xC3\xA9\"}");
    TToolJson back;
    EXPECT_EQ(ReadOptionsFile(file, back), TOptionsFileState::Read);
    // Reading gives back the same JSON, the non-BMP and accented text included.
    EXPECT_EQ(back, j);
    EXPECT_TRUE(OptionsFileProblem(file).isEmpty());

    // A leading byte-order mark is skipped, while text that is not JSON, a top-level array and
    // bytes that are not valid UTF-8 all make the file Unreadable.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        TOptionsFileState State;
    } table[] = {
        {"bom.json", QByteArray("\xEF\xBB\xBF{\"a\":true}"), TOptionsFileState::Read},
        {"notjson.json", QByteArray("indent: 2"), TOptionsFileState::Unreadable},
        {"array.json", QByteArray("[1,2]"), TOptionsFileState::Unreadable},
        {"latin1.json", QByteArray("{\"a\":\"caf\xE9\"}"), TOptionsFileState::Unreadable},
    };
    for (const auto &row : table) {
        // SCOPED_TRACE adds the file name to any failure in the row.
        SCOPED_TRACE(row.Name);
        const QString path = dir.filePath(QString::fromLatin1(row.Name));
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(row.Bytes);
        w.close();
        TToolJson read;
        EXPECT_EQ(ReadOptionsFile(path, read), row.State);
        // A run names the file it cannot use.
        EXPECT_EQ(OptionsFileProblem(path).contains(path), row.State == TOptionsFileState::Unreadable);
    }
    // A missing file has its own state and, unlike an unreadable one, raises no problem message.
    TToolJson none;
    EXPECT_EQ(ReadOptionsFile(dir.filePath(QStringLiteral("missing.json")), none), TOptionsFileState::Missing);
    EXPECT_TRUE(OptionsFileProblem(dir.filePath(QStringLiteral("missing.json"))).isEmpty());
    // A folder that cannot be written to.
    EXPECT_FALSE(WriteOptionsFile(QStringLiteral("/proc/no-such-folder/x.json"), j, error));
    EXPECT_FALSE(error.isEmpty());
}

// Options at their defaults write only these keys, and the keys starting with -quarnfold- record
// list indices next to the values the tool reads.
TEST(CssCombOptions, DefaultsWriteTheAlwaysWrittenKeysInOrder)
{
    TCssCombPresets presets;
    EXPECT_EQ(Dump(CssCombOptionsToJson(TCssCombOptions(), presets)),
              "{\"remove-empty-rulesets\":false,\"-quarnfold-lines-between-rulesets-index\":1,"
              "\"always-semicolon\":false,\"-quarnfold-sort-order-index\":0,\"sort-order-fallback\":\"abc\","
              "\"vendor-prefix-align\":false,\"unitless-zero\":false,\"strip-spaces\":false,\"remove-comments\":false}");
}

// The expected text traces each mapping. Spacing index 1 writes "\n", 2 one blank and 3 an empty
// string. Element case 2 is upper, color case 1 lower, shorthand 1 false, leading zero 2 true and
// quotes 2 single. Sort order 2 writes the Default preset and, with the fallback box clear, no
// fallback. An indent of 3 spaces writes three blanks and tab-size 3.
TEST(CssCombOptions, EveryOptionChangedWritesEveryKey)
{
    TCssCombOptions o;
    o.RemoveEmptyRulesets = true;
    o.SpaceBeforeOpeningBrace = 3;
    o.SpaceAfterOpeningBrace = 1;
    o.SpaceBeforeClosingBrace = 2;
    o.LinesBetweenRulesets = true;
    o.LinesBetweenRulesetsCount = 2;
    o.ElementCase = 2;
    o.SpaceBeforeSelectorDelimiter = 3;
    o.SpaceAfterSelectorDelimiter = 1;
    o.SpaceBeforeCombinator = 1;
    o.SpaceAfterCombinator = 2;
    o.AlwaysSemicolon = true;
    o.SortOrder = 2;
    o.SortOrderFallback = false;
    o.SpaceBetweenDeclarations = 1;
    o.SpaceBeforeColon = 1;
    o.SpaceAfterColon = 2;
    o.VendorPrefixAlign = true;
    o.ColorCase = 1;
    o.ColorShorthand = 1;
    o.LeadingZero = 2;
    o.UnitlessZero = true;
    o.SetBlockIndent = true;
    o.IndentWithTab = false;
    o.IndentSize = 3;
    o.Quotes = 2;
    o.StripSpaces = true;
    o.RemoveComments = true;
    TCssCombPresets presets;
    presets.Default = Parse("[[\"position\",\"top\"]]");
    EXPECT_EQ(Dump(CssCombOptionsToJson(o, presets)),
              "{\"remove-empty-rulesets\":true,\"space-before-opening-brace\":\"\",\"space-after-opening-brace\":\"\\n\","
              "\"space-before-closing-brace\":\" \",\"lines-between-rulesets\":2,"
              "\"-quarnfold-lines-between-rulesets-index\":2,\"element-case\":\"upper\","
              "\"space-before-selector-delimiter\":\"\",\"space-after-selector-delimiter\":\"\\n\","
              "\"space-before-combinator\":\"\",\"space-after-combinator\":\" \",\"always-semicolon\":true,"
              "\"sort-order\":[[\"position\",\"top\"]],\"-quarnfold-sort-order-index\":2,"
              "\"space-between-declarations\":\"\\n\",\"space-before-colon\":\"\",\"space-after-colon\":\" \","
              "\"vendor-prefix-align\":true,\"color-case\":\"lower\",\"color-shorthand\":false,\"leading-zero\":true,"
              "\"unitless-zero\":true,\"block-indent\":\"   \",\"tab-size\":3,\"quotes\":\"single\","
              "\"strip-spaces\":true,\"remove-comments\":true}");
    // Read back, the same controls.
    TCssCombOptions back;
    // Reading the written JSON and writing it again must give the same text, which checks every
    // field without comparing them one by one.
    CssCombOptionsFromJson(CssCombOptionsToJson(o, presets), back);
    EXPECT_EQ(Dump(CssCombOptionsToJson(back, presets)), Dump(CssCombOptionsToJson(o, presets)));
}

TEST(CssCombOptions, EdgeCasesOfReadingAndWriting)
{
    TCssCombPresets presets;
    // "Remove spaces" writes an empty string and reads back as "Remove spaces".
    TCssCombOptions o;
    o.SpaceBeforeOpeningBrace = 3;
    const TToolJson j = CssCombOptionsToJson(o, presets);
    EXPECT_EQ(j["space-before-opening-brace"], "");
    TCssCombOptions back;
    CssCombOptionsFromJson(j, back);
    EXPECT_EQ(back.SpaceBeforeOpeningBrace, 3);
    // "Don't sort" with the fallback box clear still writes "abc" and reads
    // back ticked.
    EXPECT_EQ(j["sort-order-fallback"], "abc");
    EXPECT_TRUE(back.SortOrderFallback);
    // A sort other than "Don't sort" without the box writes no fallback; a
    // missing preset writes no "sort-order".
    o.SortOrder = 3;
    // With default-constructed presets sort order 3 has nothing to write, and sort order 1 writes
    // an empty array.
    const TToolJson zen = CssCombOptionsToJson(o, presets);
    EXPECT_FALSE(zen.contains("sort-order-fallback"));
    EXPECT_FALSE(zen.contains("sort-order"));
    o.SortOrder = 1;
    EXPECT_EQ(CssCombOptionsToJson(o, presets)["sort-order"], TToolJson::array());

    // IndentSize starts at 7 to show which rows keep it. Spaces set both the box and the size, a
    // tab ticks both boxes and keeps the size, and an empty string sets size 0. Other text leaves
    // the box clear unless -quarnfold-default-block-indent is true, and a missing key leaves it
    // clear at 7.
    const struct
    {
        const char *Json;
        bool SetBlockIndent;
        bool Tab;
        int Size;
    } indents[] = {
        {"{\"block-indent\":\"    \"}", true, false, 4},
        {"{\"block-indent\":\"\\t\"}", true, true, 7},
        {"{\"block-indent\":\"\"}", true, false, 0},
        {"{\"block-indent\":\"xx\"}", false, false, 7},
        {"{\"block-indent\":\"xx\",\"-quarnfold-default-block-indent\":true}", true, false, 7},
        {"{}", false, false, 7},
    };
    for (const auto &row : indents) {
        SCOPED_TRACE(row.Json);
        TCssCombOptions r;
        r.IndentSize = 7;
        CssCombOptionsFromJson(Parse(row.Json), r);
        EXPECT_EQ(r.SetBlockIndent, row.SetBlockIndent);
        EXPECT_EQ(r.IndentWithTab, row.Tab);
        EXPECT_EQ(r.IndentSize, row.Size);
    }
    // A tab writes no "tab-size"; a clear box writes neither key.
    TCssCombOptions tab;
    tab.SetBlockIndent = true;
    tab.IndentWithTab = true;
    EXPECT_EQ(CssCombOptionsToJson(tab, presets)["block-indent"], "\t");
    EXPECT_FALSE(CssCombOptionsToJson(tab, presets).contains("tab-size"));
    EXPECT_FALSE(CssCombOptionsToJson(TCssCombOptions(), presets).contains("block-indent"));

    // Booleans map false to 1 and true to 2, and the strings "true" and "false" read the same way.
    // Quotes double is 1 and an unknown value -1. A lines count ticks the box, while -1 takes the
    // count from the stored index, 2, and leaves the box clear; without either key the count stays
    // at the preset 5.
    const struct
    {
        const char *Json;
        int Shorthand, Zero, Quotes, Lines;
        bool LinesTicked;
    } values[] = {
        {"{\"color-shorthand\":false,\"leading-zero\":true}", 1, 2, 0, 5, false},
        {"{\"color-shorthand\":\"true\",\"leading-zero\":\"false\"}", 2, 1, 0, 5, false},
        {"{\"quotes\":\"double\",\"lines-between-rulesets\":3}", 0, 0, 1, 3, true},
        {"{\"quotes\":\"backtick\",\"lines-between-rulesets\":-1,\"-quarnfold-lines-between-rulesets-index\":2}", 0, 0,
         -1, 2, false},
    };
    for (const auto &row : values) {
        SCOPED_TRACE(row.Json);
        TCssCombOptions r;
        r.LinesBetweenRulesetsCount = 5;
        CssCombOptionsFromJson(Parse(row.Json), r);
        EXPECT_EQ(r.ColorShorthand, row.Shorthand);
        EXPECT_EQ(r.LeadingZero, row.Zero);
        EXPECT_EQ(r.Quotes, row.Quotes);
        EXPECT_EQ(r.LinesBetweenRulesetsCount, row.Lines);
        EXPECT_EQ(r.LinesBetweenRulesets, row.LinesTicked);
        // A list with no item chosen writes no key.
        if (row.Quotes < 0)
            EXPECT_FALSE(CssCombOptionsToJson(r, presets).contains("quotes"));
    }
    // An unknown spacing value leaves no item chosen, and writes no key.
    TCssCombOptions u;
    CssCombOptionsFromJson(Parse("{\"space-after-colon\":\"\\n\\n\"}"), u);
    EXPECT_EQ(u.SpaceAfterColon, -1);
    EXPECT_FALSE(CssCombOptionsToJson(u, presets).contains("space-after-colon"));
}

// ReadCssCombPresets takes the sort-order array of csscomb.json as the Default preset, ignores its
// other keys, and leaves Zen null here.
TEST(CssCombOptions, PresetsComeFromTheirFiles)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("csscomb.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"sort-order\":[[\"a\",\"b\"]],\"x\":1}");
    f.close();
    const TCssCombPresets p = ReadCssCombPresets(dir.path());
    EXPECT_EQ(Dump(p.Default), "[[\"a\",\"b\"]]");
    EXPECT_TRUE(p.Zen.is_null());
}

// Defaults write these keys in this order, with the parser the caller names. Opening brace 1 is
// true, selector groups 2 keep (1 space, 0 newline), hex color case 1 upper case, and quotes 1 is
// singleQuote false.
TEST(PrettierOptions, CssWritesItsKeysInOrderAndReadsTheEdgeCases)
{
    TPrettierCssOptions o;
    EXPECT_EQ(Dump(PrettierCssOptionsToJson(o, QStringLiteral("less"))),
              "{\"parser\":\"less\",\"openingBraceNewLine\":false,\"selectorGroupSpacing\":\"newline\","
              "\"preventSplittingSelector\":false,\"colorsUpperCase\":false,\"tabWidth\":2,\"useTabs\":false,"
              "\"singleQuote\":true,\"printWidth\":80}");
    o.OpeningBrace = 1;
    o.SelectorGroups = 2;
    o.ComplexSelectors = 1;
    o.HexColorCase = 1;
    o.UseTabs = true;
    o.TabWidth = 8;
    o.Quotes = 1;
    o.PrintWidth = 120;
    EXPECT_EQ(Dump(PrettierCssOptionsToJson(o, QStringLiteral("css"))),
              "{\"parser\":\"css\",\"openingBraceNewLine\":true,\"selectorGroupSpacing\":\"keep\","
              "\"preventSplittingSelector\":true,\"colorsUpperCase\":true,\"tabWidth\":8,\"useTabs\":true,"
              "\"singleQuote\":false,\"printWidth\":120}");
    // The third argument, 6, is the editor's tab size used when tabWidth is absent. A numeric
    // string such as "3" is accepted, a non-numeric or missing printWidth gives 90, and an unknown
    // group spacing gives -1.
    const struct
    {
        const char *Json;
        int Groups, TabWidth, PrintWidth;
        bool UseTabs;
    } table[] = {
        // Without "printWidth" 90, not the form's 80; without "tabWidth" the
        // editor's tab size; without "useTabs" spaces.
        {"{}", 0, 6, 90, false},
        {"{\"tabWidth\":\"3\",\"printWidth\":\"x\",\"useTabs\":true,\"selectorGroupSpacing\":\"space\"}", 1, 3, 90, true},
        {"{\"selectorGroupSpacing\":\"wide\",\"tabWidth\":4,\"printWidth\":100}", -1, 4, 100, false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Json);
        TPrettierCssOptions r;
        r.UseTabs = true;
        r.PrintWidth = 80;
        PrettierCssOptionsFromJson(Parse(row.Json), r, 6);
        EXPECT_EQ(r.SelectorGroups, row.Groups);
        EXPECT_EQ(r.TabWidth, row.TabWidth);
        EXPECT_EQ(r.PrintWidth, row.PrintWidth);
        EXPECT_EQ(r.UseTabs, row.UseTabs);
    }
}

// Reading maps semi false, arrowParens avoid, bracketSpacing false and singleQuote false to index
// 1. trailingComma "always" matches no choice, so it becomes -1 and is left out when writing.
// tabWidth, absent from the input, takes the 4 passed in.
TEST(PrettierOptions, JavaScriptWritesItsKeysInOrderAndDropsAnUnknownTrailingComma)
{
    TPrettierJsOptions o;
    EXPECT_EQ(Dump(PrettierJsOptionsToJson(o)),
              "{\"parser\":\"babel\",\"quoteProps\":\"preserve\",\"bracketSpacing\":true,\"trailingComma\":\"es5\","
              "\"semi\":true,\"arrowParens\":\"always\",\"singleQuote\":true,\"tabWidth\":2,\"useTabs\":false,"
              "\"printWidth\":90}");
    TPrettierJsOptions r;
    PrettierJsOptionsFromJson(Parse("{\"trailingComma\":\"always\",\"semi\":false,\"arrowParens\":\"avoid\","
                                    "\"bracketSpacing\":false,\"singleQuote\":false}"),
                              r, 4);
    EXPECT_EQ(r.TrailingComma, -1);
    EXPECT_EQ(r.Semicolons, 1);
    EXPECT_EQ(r.ArrowParens, 1);
    EXPECT_EQ(r.BracketSpacing, 1);
    EXPECT_EQ(r.Quotes, 1);
    const TToolJson j = PrettierJsOptionsToJson(r);
    EXPECT_FALSE(j.contains("trailingComma"));
    EXPECT_EQ(Dump(j), "{\"parser\":\"babel\",\"quoteProps\":\"preserve\",\"bracketSpacing\":false,\"semi\":false,"
                       "\"arrowParens\":\"avoid\",\"singleQuote\":false,\"tabWidth\":4,\"useTabs\":false,"
                       "\"printWidth\":90}");
}

// Defaults indent with two blanks and name the indent character, while tabs write size 1 and no
// indent_char. Script indentation writes keep when ticked and normal otherwise, and ticked text
// options write their texts.
TEST(HtmlBeautifyOptions, PreserveLinesIndentAndTextKeys)
{
    THtmlBeautifyOptions o;
    EXPECT_EQ(Dump(HtmlBeautifyOptionsToJson(o)),
              "{\"indent_size\":2,\"indent_with_tabs\":false,\"indent_char\":\" \",\"preserve_newlines\":false,"
              "\"max_preserve_newlines\":0,\"indent_inner_html\":false,\"indent_scripts\":\"normal\"}");
    o.IndentWithTab = true;
    o.PreserveNewlines = true;
    o.MaxPreserveNewlines = 2;
    o.IndentInnerHtml = true;
    o.IndentScripts = true;
    o.Unformatted = true;
    o.UnformattedText = QStringLiteral("pre,code");
    o.ExtraLiners = true;
    o.ExtraLinersText = QStringLiteral("head, body");
    const TToolJson j = HtmlBeautifyOptionsToJson(o);
    EXPECT_EQ(Dump(j), "{\"indent_size\":1,\"indent_with_tabs\":true,\"preserve_newlines\":true,"
                       "\"max_preserve_newlines\":2,\"indent_inner_html\":true,\"indent_scripts\":\"keep\","
                       "\"unformatted\":\"pre,code\",\"extra_liners\":\"head, body\"}");
    THtmlBeautifyOptions back;
    HtmlBeautifyOptionsFromJson(j, back);
    EXPECT_TRUE(back.PreserveNewlines);
    EXPECT_EQ(back.MaxPreserveNewlines, 2);
    EXPECT_TRUE(back.IndentScripts);
    EXPECT_EQ(back.ExtraLinersText, QStringLiteral("head, body"));
    // The indentation keys are not read.
    EXPECT_FALSE(back.IndentWithTab);
    // preserve_newlines ticks only when it is true and the limit is above 0, and a limit of 0
    // reads as 1 with the box clear. The limit is read even with preservation off, and indent_size
    // does not move IndentSize from 2.
    const struct
    {
        const char *Json;
        bool Preserve;
        int Limit;
    } table[] = {
        {"{\"max_preserve_newlines\":3,\"preserve_newlines\":false}", false, 3},
        {"{\"max_preserve_newlines\":3}", false, 3},
        {"{\"max_preserve_newlines\":0,\"preserve_newlines\":true}", false, 1},
        {"{\"max_preserve_newlines\":4,\"preserve_newlines\":true,\"indent_size\":8}", true, 4},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Json);
        THtmlBeautifyOptions r;
        HtmlBeautifyOptionsFromJson(Parse(row.Json), r);
        EXPECT_EQ(r.PreserveNewlines, row.Preserve);
        EXPECT_EQ(r.MaxPreserveNewlines, row.Limit);
        EXPECT_EQ(r.IndentSize, 2);
    }
}

// Control names map to keys by prefix: cbJSHint_ to a check, cmbJSHint_ to a combo and edJSHint_
// to a spin. A name without these prefixes, such as edAdditionalGlobals, gives an empty key.
TEST(JsHintOptions, NamesLoadingAndWriting)
{
    TJsHintControl::TKind kind;
    EXPECT_EQ(JsHintKeyOf(QStringLiteral("cbJSHint_curly"), kind), QStringLiteral("curly"));
    EXPECT_EQ(kind, TJsHintControl::Check);
    EXPECT_EQ(JsHintKeyOf(QStringLiteral("cmbJSHint_esversion"), kind), QStringLiteral("esversion"));
    EXPECT_EQ(kind, TJsHintControl::Combo);
    EXPECT_EQ(JsHintKeyOf(QStringLiteral("edJSHint_maxdepth"), kind), QStringLiteral("maxdepth"));
    EXPECT_EQ(kind, TJsHintControl::Spin);
    EXPECT_TRUE(JsHintKeyOf(QStringLiteral("edAdditionalGlobals"), kind).isEmpty());

    const auto controls = [] {
        QVector<TJsHintControl> c(4);
        c[0].Kind = TJsHintControl::Check;
        c[0].Key = QStringLiteral("curly");
        c[0].Checked = true;
        c[1].Kind = TJsHintControl::Combo;
        c[1].Key = QStringLiteral("esversion");
        c[2].Kind = TJsHintControl::Spin;
        c[2].Key = QStringLiteral("maxparams");
        c[3].Kind = TJsHintControl::Spin;
        c[3].Key = QStringLiteral("maxdepth");
        return c;
    };
    // Loading: Booleans, the version's digits, integers; globals' names.
    QVector<TJsHintControl> c = controls();
    QString globals = QStringLiteral("old");
    // Only a JSON integer fills a spin: the string "2" gives maxdepth 0. The globals object's
    // names are joined by commas whatever their values, and maxlen, which has no control, is
    // skipped.
    JsHintControlsFromJson(Parse("{\"curly\":false,\"esversion\":6,\"maxparams\":3,\"maxdepth\":\"2\","
                                 "\"globals\":{\"$\":false,\"jQuery\":true},\"maxlen\":120}"),
                           c, globals);
    EXPECT_FALSE(c[0].Checked);
    EXPECT_EQ(c[1].Text, QStringLiteral("6"));
    EXPECT_EQ(c[2].Value, 3);
    EXPECT_EQ(c[3].Value, 0);
    EXPECT_EQ(globals, QStringLiteral("$,jQuery"));

    // Writing updates the JSON it is given: maxlen, with no control, stays first. A version made
    // of digits is written as a number and anything else as 5. The globals text is split on
    // commas, trimmed and stripped of empty names, with each name written true; with no names the
    // old globals key goes.
    const struct
    {
        const char *Version;
        const char *Globals;
        const char *Written;
    } table[] = {
        {"2015", " $ ,, jQuery ",
         "{\"maxlen\":120,\"curly\":false,\"esversion\":2015,\"maxparams\":3,\"globals\":{\"$\":true,\"jQuery\":true}}"},
        {"es6", "", "{\"maxlen\":120,\"curly\":false,\"esversion\":5,\"maxparams\":3}"},
        {"", " , ", "{\"maxlen\":120,\"curly\":false,\"esversion\":5,\"maxparams\":3}"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Version);
        TToolJson j = Parse("{\"maxlen\":120,\"globals\":{\"a\":true}}");
        // Each row copies the loaded controls and changes only the version text.
        QVector<TJsHintControl> w = c;
        w[1].Text = QString::fromLatin1(row.Version);
        // A spin at 0 is no limit: its key goes.
        JsHintControlsToJson(j, w, QString::fromLatin1(row.Globals));
        EXPECT_EQ(Dump(j), row.Written);
    }
}
