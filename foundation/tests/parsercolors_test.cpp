/*
 * Tests how syntax parsers get their rules and colours. InitParserScript loads a definition file
 * once, lets a hook add rules, and applies colours stored under the key of the active theme.
 * LoadParserColors reads per-token values and inheritance lines. SaveAllParserColors writes them
 * back, or into a settings file in export mode. CopyHtmlTokenColorsToJs moves HTML colours to JS
 * once. The fixture starts an installed environment, points DataMain at its own four parser
 * objects and writes one small definition as the HTML and JS rules.
 */
#include "appenvfixture.h"

#include "appsettings.h"
#include "filetypes.h"
#include "parserstyles.h"

namespace {

// A four-token definition in the data-file format with CRLF line ends. Tests that set rules
// directly split it on CRLF. tcssinteger and tcsscolor give the inheritance test one token to link
// to another.
const QByteArray Definition = "// Language: Colour test\r\n"
                              "State = sText\r\n"
                              "Token = tnone {None}\r\n"
                              "Token = tident {Identifier}\r\n"
                              "Token = tcssinteger {Number}\r\n"
                              "Token = tcsscolor {Colour}\r\n"
                              "sText [a-z]+ sText tident\r\n"
                              "sText [0-9]+ sText tcssinteger\r\n"
                              "sText #[0-9a-f]+ sText tcsscolor\r\n";

class ParserColorsTest : public AppEnvTest
{
protected:
    // The definition is written only for HTML and JS, so CSS and SVG have no definition file of
    // their own under parsers/.
    void SetUp() override
    {
        AppEnvTest::SetUp();
        StartInstalled();
        DataMain.HTMLParser = &html;
        DataMain.JSParser = &js;
        DataMain.SVGParser = &svg;
        DataMain.CSSParser = &css;
        InitFileTypes();
        WriteFile(DataDir() + QStringLiteral("parsers/HTMLParser.dat"), Definition);
        WriteFile(DataDir() + QStringLiteral("parsers/JSParser.dat"), Definition);
    }
    // Creates the key under ProductKey when it is missing. Bool values are written as bools and
    // everything else as integers, so colours are passed as int.
    void Store(const QString &Key, const QString &Name, const QVariant &Value)
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(ProductKey + Key, true));
        if (Value.typeId() == QMetaType::Bool)
            reg.WriteBool(Name, Value.toBool());
        else
            reg.WriteInteger(Name, Value.toInt());
    }
    // With no name, only the key's existence is checked.
    bool Exists(const QString &Key, const QString &Name = QString())
    {
        TRegistryAPI reg(false);
        if (!reg.OpenKey(ProductKey + Key, false))
            return false;
        return Name.isEmpty() || reg.ValueExists(Name);
    }
    // Looks up a token's style by name. A missing token is reported as a failure and item 0 is
    // returned, so the caller always gets a valid reference.
    static TEasyParserStyle &Style(TEasyEditorParser &P, const char *Token)
    {
        const int i = P.Styles().IndexOfName(QLatin1String(Token));
        EXPECT_GE(i, 0) << Token;
        return P.Styles().GetItem(std::max(i, 0));
    }
    // Owned by the fixture and pointed to from DataMain in SetUp.
    TEasyEditorParser html, js, svg, css;
};

// Light and dark keys hold different colours; with no dark-theme hook set yet, the light key's
// value is the one expected. The merge hook records each parser name it is called for and adds one
// rule.
TEST_F(ParserColorsTest, InitParserScriptLoadsRulesOnceWithStoredColours)
{
    Store(QStringLiteral("Parsers\\HTML"), QStringLiteral("tident_FontColor"), 0x112233);
    Store(QStringLiteral("ParsersDark\\HTML"), QStringLiteral("tident_FontColor"), 0x445566);
    QStringList merged;
    MergeCustomReservedWordsHook = [&merged](const QString &Name, QStringList &Rules) {
        merged << Name;
        Rules << QStringLiteral("sText 'zork' sText tcsscolor");
    };

    InitParserScript(html);
    EXPECT_GT(html.Rules().size(), 1);
    EXPECT_TRUE(html.Rules().contains(QStringLiteral("sText 'zork' sText tcsscolor")));
    EXPECT_EQ(html.Tokens().size(), 4);
    EXPECT_EQ(Style(html, "tident").FontColor(), 0x112233u);
    // The JSX look-ahead asks the checker installed later by the code intelligence.
    ASSERT_TRUE(bool(html.JsxLookaheadFunction()));
    TSpecialParamRec params;
    bool opening = false, closing = false;
    // Until JsxTagCheckerHook is set the look-ahead answers false. With a checker that reports a
    // self-closing tag it answers true and sets both flags.
    EXPECT_FALSE(html.JsxLookaheadFunction()(sdLookaheadJsx, params, u"<b/>", 0, opening, closing));
    JsxTagCheckerHook = [](QStringView, qsizetype) { return TJsxTagKind::SelfClosing; };
    EXPECT_TRUE(html.JsxLookaheadFunction()(sdLookaheadJsx, params, u"<b/>", 0, opening, closing));
    EXPECT_TRUE(opening && closing);

    // The SVG parser reads the HTML rules, under its own colours (dark theme now).
    DarkThemeActiveHook = [] { return true; };
    Store(QStringLiteral("ParsersDark\\SVG"), QStringLiteral("tident_FontColor"), 0x778899);
    InitParserScript(svg);
    EXPECT_EQ(svg.Tokens(), html.Tokens());
    EXPECT_EQ(Style(svg, "tident").FontColor(), 0x778899u);
    // The hook ran once for each of the two loads, in load order.
    EXPECT_EQ(merged, QStringList({"HTML", "SVG"}));

    // A parser with rules stays as it is; a missing file leaves none.
    const QStringList rules = html.Rules();
    // Rewriting the file shows that the second call reads nothing: the rules stay as they were.
    WriteFile(DataDir() + QStringLiteral("parsers/HTMLParser.dat"), "State = sOther\r\n");
    InitParserScript(html);
    EXPECT_EQ(html.Rules(), rules);
    // CSS has no file, so it ends with at most one rule, and the hook is not called for it.
    InitParserScript(css);
    EXPECT_LE(css.Rules().size(), 1);
    EXPECT_EQ(merged.size(), 2);
}

// ParserList entry 1 is where InitParserScript(css) takes its custom file from. That file replaces
// the data-folder definition, so its extra token appears.
TEST_F(ParserColorsTest, CustomDefinitionFileIsPreferred)
{
    const QString custom = Root() + QStringLiteral("mine/css.dat");
    WriteFile(custom, "State = sText\r\nToken = tnone\r\nToken = textra\r\nsText [a-z]+ sText textra\r\n"
                      "sText [0-9]+ sText tnone\r\n");
    ParserList[1].CustomParser = custom;
    InitParserScript(css);
    EXPECT_TRUE(css.Tokens().contains(QStringLiteral("textra")));
}

// The line "tcsscolor=tcssinteger" makes tcsscolor take tcssinteger's values unless the key holds
// a font colour of tcsscolor's own. With its own colour, tcssinteger's bold flag is not taken
// either.
TEST_F(ParserColorsTest, InheritedColoursApplyOnlyWithoutOwnColours)
{
    struct Case
    {
        bool StoreKey;
        bool OwnFontColor;
        std::uint32_t Expected;
    };
    const Case cases[] = {
        {true, false, 0x0000FF}, // takes tcssinteger's stored colour
        {true, true, 0x00AA00},  // keeps its own
        {false, false, 0},       // no key: still inherits (tcssinteger's unchanged colour)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.OwnFontColor);
        TEasyEditorParser p;
        p.SetRules(QString::fromLatin1(Definition).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        {
            TRegistryAPI reg(false);
            // Deletes the key so each case starts without the values of the previous one.
            reg.DeleteKey(ProductKey + QStringLiteral("Parsers\\T"));
        }
        if (c.StoreKey) {
            Store(QStringLiteral("Parsers\\T"), QStringLiteral("tcssinteger_FontColor"), 0x0000FF);
            Store(QStringLiteral("Parsers\\T"), QStringLiteral("tcssinteger_fsBold"), true);
            if (c.OwnFontColor)
                Store(QStringLiteral("Parsers\\T"), QStringLiteral("tcsscolor_FontColor"), 0x00AA00);
        }
        // Read before loading, since without a key tcssinteger's colour is whatever the parser
        // already holds.
        const std::uint32_t expected = c.StoreKey ? c.Expected : Style(p, "tcssinteger").FontColor();
        LoadParserColors(p, ProductKey + QStringLiteral("Parsers\\T"), {QStringLiteral("tcsscolor=tcssinteger")});
        EXPECT_EQ(Style(p, "tcsscolor").FontColor(), expected);
        EXPECT_EQ(bool(Style(p, "tcsscolor").FontStyle() & efsBold), c.StoreKey && !c.OwnFontColor);
    }
}

// Stored flags set or clear their bits, and a flag with no stored value leaves its bit as it was.
// Here italic is cleared, bold and underline are set, and strikeout is kept from before.
TEST_F(ParserColorsTest, FontStyleBitsAreSetAndCleared)
{
    TEasyEditorParser p;
    p.SetRules(QString::fromLatin1(Definition).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    Style(p, "tident").SetFontStyle(efsItalic | efsStrikeOut);
    Store(QStringLiteral("Parsers\\T"), QStringLiteral("tident_fsBold"), true);
    Store(QStringLiteral("Parsers\\T"), QStringLiteral("tident_fsItalic"), false);
    Store(QStringLiteral("Parsers\\T"), QStringLiteral("tident_fsUnderline"), true);
    LoadParserColors(p, ProductKey + QStringLiteral("Parsers\\T"), {});
    EXPECT_EQ(Style(p, "tident").FontStyle(), efsBold | efsUnderline | efsStrikeOut);
}

// For each theme, colours changed on fresh parsers are saved, then read back by another pair of
// fresh parsers under the key that theme selects.
TEST_F(ParserColorsTest, SavedColoursLoadBackUnderTheThemesKey)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        DarkThemeActiveHook = [dark] { return dark; };
        const QString scheme = dark ? QStringLiteral("ParsersDark\\") : QStringLiteral("Parsers\\");
        TEasyEditorParser h, j;
        DataMain.HTMLParser = &h;
        DataMain.JSParser = &j;
        InitFileTypes();
        InitParserScript(h);
        InitParserScript(j);
        Style(h, "tident").SetColor(dark ? 0x010203 : 0x030201);
        Style(h, "tident").SetFontStyle(efsBold | efsStrikeOut);
        Style(j, "tcsscolor").SetFontColor(0xFEDCBA);
        SaveAllParserColors();
        EXPECT_TRUE(Exists(scheme + QStringLiteral("JS"), QStringLiteral("tcsscolor_fsStrikeOut")));
        EXPECT_FALSE(Exists(scheme + QStringLiteral("CSS"))) << "a parser without rules saves nothing";

        TEasyEditorParser h2, j2;
        DataMain.HTMLParser = &h2;
        DataMain.JSParser = &j2;
        InitFileTypes();
        InitParserScript(h2);
        InitParserScript(j2);
        EXPECT_EQ(Style(h2, "tident").Color(), dark ? 0x010203u : 0x030201u);
        EXPECT_EQ(Style(h2, "tident").FontStyle(), efsBold | efsStrikeOut);
        EXPECT_EQ(Style(j2, "tcsscolor").FontColor(), 0xFEDCBAu);
        // h2 and j2 are destroyed at the end of the iteration, so DataMain is pointed back at the
        // fixture's parsers.
        DataMain.HTMLParser = &html;
        DataMain.JSParser = &js;
    }
}

// In settings-file mode the save goes into settings.dat in the given folder, with sections only
// for parsers that have a rules file. The HTML parser had no rules before the save and has them
// after, so the save loads parsers first.
TEST_F(ParserColorsTest, AnExportRunLoadsParsersBeforeSavingTheirColours)
{
    SettingsFileMode = true;
    SettingsFileFolder = Root() + QStringLiteral("export/");
    SaveAllParserColors();
    SettingsFileMode = false;
    const QByteArray file = ReadFile(SettingsFileFolder + QStringLiteral("settings.dat"));
    EXPECT_TRUE(file.contains("Vellumo\\7.0\\Parsers\\HTML]"));
    EXPECT_TRUE(file.contains("Vellumo\\7.0\\Parsers\\JS]"));
    EXPECT_FALSE(file.contains("Parsers\\CSS]")) << "no rules file for it";
    EXPECT_GT(html.Rules().size(), 1);
}

TEST_F(ParserColorsTest, HtmlColoursAreCopiedToJsOnceOnly)
{
    struct Case
    {
        bool OldJs, NewJs;
        bool Copied;
    };
    // Copying happens only when the JS key has an old-style tjsident value and no tident value.
    // The second case shows a tident value stops it; the third shows nothing is copied without
    // tjsident.
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Copied);
        {
            TRegistryAPI reg(false);
            // The JS key is deleted so values copied in one case cannot count in the next.
            reg.DeleteKey(ProductKey + QStringLiteral("Parsers\\JS"));
        }
        Store(QStringLiteral("Parsers\\HTML"), QStringLiteral("tstring_Color"), 5);
        Store(QStringLiteral("Parsers\\HTML"), QStringLiteral("tresword_fsBold"), true);
        Store(QStringLiteral("Parsers\\HTML"), QStringLiteral("tsymbol_FontColor"), 6);
        Store(QStringLiteral("Parsers\\JS"), QStringLiteral("tsymbol_FontColor"), 9);
        if (c.OldJs)
            Store(QStringLiteral("Parsers\\JS"), QStringLiteral("tjsident_Color"), 1);
        if (c.NewJs)
            Store(QStringLiteral("Parsers\\JS"), QStringLiteral("tident_Color"), 1);
        CopyHtmlTokenColorsToJs();
        EXPECT_EQ(Exists(QStringLiteral("Parsers\\JS"), QStringLiteral("tstring_Color")), c.Copied);
        EXPECT_EQ(Exists(QStringLiteral("Parsers\\JS"), QStringLiteral("tresword_fsBold")), c.Copied);
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(ProductKey + QStringLiteral("Parsers\\JS"), false));
        // The copy never overwrites a value JS already has.
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("tsymbol_FontColor")), 9) << "JS keeps its own values";
        if (c.Copied) {
            EXPECT_EQ(reg.ReadInteger(QStringLiteral("tstring_Color")), 5);
            EXPECT_EQ(reg.ReadInteger(QStringLiteral("tresword_fsBold")), 1);
        }
    }
}

} // namespace
