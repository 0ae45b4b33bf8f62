// Default token styles of the shared parsers: golden light and dark tables per
// parser, the rows that differ between parsers, stored colours over the
// defaults, custom parser files, and distinct looks for distinct token kinds
// in real samples.
#include "../../editor/tests/syntaxrun.h"

#include "appsettings.h"
#include "constants.h"
#include "filetypes.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "registry.h"
#include "settingsstore.h"
#include "services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// No test of this program may reach the user's own registry file.
class PrivateConfigHome : public ::testing::Environment
{
public:
    // The configuration home is moved into the temporary directory before the explicit registry
    // path is cleared, so the registry is left with no set file while the home is the temporary
    // one.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        SetRegistryFilePath(QString());
    }

private:
    // The directory lives as long as the environment object, which gtest keeps for the whole run.
    QTemporaryDir m_dir;
};
// Registering during static initialisation makes gtest run SetUp before the first test. The
// pointer is kept only so that the call runs.
const auto *const configHome = ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);

// TEST_DATA_DIR is a string literal that the build supplies and that joins the suffix at compile
// time.
const QString GoldenDir = QStringLiteral(TEST_DATA_DIR "/parserstyles");

// The ten shared parsers of a data module, in the file-type table, with the
// styles hook installed and the wanted scheme.
class ParserStyles : public ::testing::Test
{
protected:
    // Each test starts in the light scheme. Tests call Build again to switch schemes or to reload
    // after storing colours.
    void SetUp() override { Build(false); }
    // Resets the global parser slots and lists before Owned frees the parsers at fixture
    // destruction, and deletes both stored scheme keys so colours written by one test never reach
    // the next.
    void TearDown() override
    {
        ResetServiceHooks();
        DataMain = TDataMainServices();
        ParserList.clear();
        SupportedFileTypes.clear();
        ClearStored();
    }

    // The order matters: hooks are reset first, then the dark answer and the styles hook are
    // installed, then fresh parsers fill the ten DataMain slots, and InitFileTypes runs last, once
    // the slots hold the new parsers.
    void Build(bool Dark)
    {
        ResetServiceHooks();
        // Frees the parsers of the previous Build. Their slots are overwritten in the loop below.
        Owned.clear();
        // Dark is captured by value, so the hook keeps giving this build's scheme.
        DarkThemeActiveHook = [Dark] { return Dark; };
        InstallParserStylesHook();
        TEasyEditorParser **fields[] = {&DataMain.HTMLParser, &DataMain.CSSParser, &DataMain.SassParser,
                                       &DataMain.LessParser, &DataMain.JSParser,  &DataMain.PHPParser,
                                       &DataMain.XMLParser,  &DataMain.TxtParser, &DataMain.SVGParser,
                                       &DataMain.MarkdownParser};
        for (TEasyEditorParser **field : fields) {
            Owned.push_back(std::make_unique<TEasyEditorParser>());
            *field = Owned.back().get();
        }
        InitFileTypes();
    }

    // Finds the shared parser by its name in ParserList and runs InitParserScript on it on every
    // call, so stored values and custom files are read again. An unknown name records a failure
    // and returns the first owned parser, so the caller still gets a valid reference.
    TEasyEditorParser &Loaded(const QString &Name)
    {
        for (const TParserData &d : ParserList)
            if (d.ParserName == Name) {
                InitParserScript(*d.Parser);
                return *d.Parser;
            }
        ADD_FAILURE() << "no parser " << Name.toStdString();
        return *Owned.front();
    }

    // Removes the light and the dark stored style keys under the product key.
    static void ClearStored()
    {
        TRegistryAPI reg(false);
        reg.SetRootKey(HKEY_CURRENT_USER);
        reg.DeleteKey(ProductKey + QStringLiteral("Parsers"));
        reg.DeleteKey(ProductKey + QStringLiteral("ParsersDark"));
    }

    // Owns the parsers whose raw pointers sit in the DataMain slots.
    std::vector<std::unique_ptr<TEasyEditorParser>> Owned;
};

// Gives "none" for EasyNoColor and "sys:N" when the top byte is all ones, with N the low byte.
// Otherwise it gives the low three bytes as hex, lowest first: 0x00563412 gives "123456".
QString ColourText(TEasyColor C)
{
    if (C == EasyNoColor)
        return QStringLiteral("none");
    if ((C & 0xFF000000u) == 0xFF000000u)
        return QStringLiteral("sys:%1").arg(C & 0xFFu);
    return QStringLiteral("%1%2%3")
        .arg(C & 0xFFu, 2, 16, QLatin1Char('0'))
        .arg((C >> 8) & 0xFFu, 2, 16, QLatin1Char('0'))
        .arg((C >> 16) & 0xFFu, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The letters always come in the order B, I, U, S, so combinations such as "BI" compare as plain
// text. No style gives "".
QString FontText(TEasyFontStyles S)
{
    QString t;
    if (S & efsBold)
        t += u'B';
    if (S & efsItalic)
        t += u'I';
    if (S & efsUnderline)
        t += u'U';
    if (S & efsStrikeOut)
        t += u'S';
    return t;
}

// One line per style: name, description, font letters, text and background.
QString Listing(const TEasyEditorParser &P)
{
    // Lines follow the order of the style list, so a reordered list also differs from the golden
    // file.
    QString out;
    for (int i = 0; i < P.Styles().Count(); ++i) {
        const TEasyParserStyle &s = P.Styles().GetItem(i);
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                   .arg(s.Name, s.Description, FontText(s.FontStyle()), ColourText(s.FontColor()),
                        ColourText(s.Color()));
    }
    return out;
}

// A name that is not there records a failure and falls back to item 0, so the reference stays
// valid.
const TEasyParserStyle &Style(const TEasyEditorParser &P, const QString &Name)
{
    const int i = P.Styles().IndexOfName(Name);
    EXPECT_GE(i, 0) << Name.toStdString();
    return P.Styles().GetItem(qMax(0, i));
}

// Swaps the outer bytes of a 0xRRGGBB value into the layout with red lowest: Rgb(0x123456) is
// 0x563412, which ColourText prints as "123456".
constexpr TEasyColor Rgb(quint32 rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

TEST_F(ParserStyles, EveryParserMatchesItsGoldenTables)
{
    // With this variable set to 1, the test writes the current listings into the golden files
    // instead of comparing against them.
    const bool regen = qEnvironmentVariableIntValue("VELLUMO_REGEN_GOLDEN") == 1;
    ASSERT_EQ(ParserStyleTableCount(), 10);
    for (bool dark : {false, true}) {
        // Each scheme gets fresh parsers, and all ten are loaded under it.
        Build(dark);
        for (int t = 0; t < ParserStyleTableCount(); ++t) {
            const QString name = QString::fromUtf16(ParserStyleTables()[t].ParserName);
            SCOPED_TRACE(name.toStdString() + (dark ? " dark" : " light"));
            const QString listing = Listing(Loaded(name));
            const QString golden =
                GoldenDir + u'/' + name + (dark ? QStringLiteral(".dark.txt") : QStringLiteral(".light.txt"));
            if (regen) {
                QFile f(golden);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(listing.toUtf8());
                // Writing replaces the comparison for this parser.
                continue;
            }
            QFile f(golden);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
            // Comparing std::string values lets gtest print the two listings on failure.
            EXPECT_EQ(listing.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
        }
    }
}

// Every row names a style the parser's definition declares (or one of the
// built-in selection styles), so no default is lost to a misspelt name; every
// declared token gets a default.
TEST_F(ParserStyles, TablesAndDefinitionsNameTheSameStyles)
{
    for (int t = 0; t < ParserStyleTableCount(); ++t) {
        const TParserStyleTable &table = ParserStyleTables()[t];
        const QString name = QString::fromUtf16(table.ParserName);
        SCOPED_TRACE(name.toStdString());
        TEasyEditorParser &p = Loaded(name);
        // More than two tokens shows that the definition file was really loaded.
        ASSERT_GT(p.Tokens().size(), 2);
        std::set<QString> rows;
        for (int i = 0; i < table.Count; ++i) {
            const QString row = QString::fromUtf16(table.Rows[i].Name);
            // Names are lowered before insertion, so a row repeated in another case also counts
            // twice.
            EXPECT_TRUE(rows.insert(row.toLower()).second) << "twice: " << row.toStdString();
            EXPECT_GE(p.Styles().IndexOfName(row), 0) << row.toStdString();
        }
        // Each token the definition declares must have a row, matched without case.
        for (const QString &token : p.Tokens())
            EXPECT_TRUE(rows.count(token.toLower())) << "no default for " << token.toStdString();
    }
}

// One expected look. Colours are written as 0xRRGGBB and go through Rgb, and the font is given as
// FontText letters.
struct RowCase
{
    const char *Parser;
    const char *Style;
    bool Dark;
    quint32 Text;  // RGB
    quint32 Back;  // RGB
    const char *Font;
};

// Rows whose look depends on the parser or the scheme.
TEST_F(ParserStyles, RowsThatDependOnParserAndScheme)
{
    // For example, "tcsssymbol" is black in HTML and PHP but grey in the three stylesheet parsers,
    // and "tjsinteger" is bold inside HTML and PHP but not in plain JavaScript.
    const RowCase cases[] = {
        {"HTML", "turl", false, 0x0000FF, 0xFFFFFF, "U"},
        {"Markdown", "turl", false, 0x0000FF, 0xFFFFFF, "U"},
        {"CSS", "turl", true, 0x6A9FB5, 0x202020, "U"},
        {"Text", "turl", true, 0x6A9FB5, 0x202020, "U"},
        {"HTML", "tcsssymbol", false, 0x000000, 0xFFFFFF, ""},
        {"PHP", "tcsssymbol", false, 0x000000, 0xFFFFFF, ""},
        {"CSS", "tcsssymbol", false, 0x808080, 0xFFFFFF, ""},
        {"LESS", "tcsssymbol", false, 0x808080, 0xFFFFFF, ""},
        {"SASS", "tcsssymbol", false, 0x808080, 0xFFFFFF, ""},
        {"HTML", "tcssembedrules", false, 0x000000, 0xFFFFFF, "BI"},
        {"CSS", "tcssembedrules", false, 0x008080, 0xFFFFFF, "BI"},
        {"PHP", "thtmlasp", false, 0x000000, 0xFFFF00, ""},
        {"PHP", "thtmlasp", true, 0x75B5AA, 0x202020, ""},
        {"HTML", "tjsinteger", false, 0x800080, 0xFFFFFF, "B"},
        {"PHP", "tjsinteger", true, 0xAA759F, 0x202020, "B"},
        {"JavaScript", "tjsinteger", false, 0x800080, 0xFFFFFF, ""},
        {"JavaScript", "tresword", false, 0x0000FF, 0xFFFFFF, ""},
        {"SVG", "tcomment", true, 0x505050, 0x202020, "I"},
        {"XML", "tXMLdoctype", false, 0x0000FF, 0xFFFFFF, "I"},
        {"Markdown", "tstrikethrough", false, 0x000000, 0xFFFFFF, "S"},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(std::string(c.Parser) + " " + c.Style + (c.Dark ? " dark" : " light"));
        // Rebuilt for every row because the rows mix schemes.
        Build(c.Dark);
        const TEasyParserStyle &s = Style(Loaded(QString::fromLatin1(c.Parser)), QString::fromLatin1(c.Style));
        // Both sides go through ColourText, so a failure prints readable colours.
        EXPECT_EQ(ColourText(s.FontColor()), ColourText(Rgb(c.Text)));
        EXPECT_EQ(ColourText(s.Color()), ColourText(Rgb(c.Back)));
        EXPECT_EQ(FontText(s.FontStyle()), QString::fromLatin1(c.Font));
    }
    // An inactive selection looks like an active one, in both schemes.
    for (bool dark : {false, true}) {
        Build(dark);
        const TEasyParserStyle &s = Style(Loaded(QStringLiteral("HTML")), QStringLiteral("Inactive Selection"));
        EXPECT_EQ(s.FontColor(), ParserStyleSysHighlightText);
        EXPECT_EQ(s.Color(), ParserStyleSysHighlight);
        EXPECT_TRUE(s.Description.isEmpty());
    }
}

// Stored colours go over the defaults of their own scheme only; a stored
// scheme without "tcsscolor" values shows CSS colours like its "tcssinteger".
TEST_F(ParserStyles, StoredColoursOverrideTheDefaultsOfTheirScheme)
{
    {
        // Only light-scheme values for CSS are written, and none for "tcsscolor". Build reads them
        // afterwards.
        TRegistryAPI reg(false);
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(ProductKey + QStringLiteral("Parsers\\CSS"), true));
        reg.WriteInteger(QStringLiteral("tcssinteger_FontColor"), int(Rgb(0x123456)));
        reg.WriteBool(QStringLiteral("tcssinteger_fsBold"), true);
        reg.WriteInteger(QStringLiteral("tcssselector_FontColor"), int(Rgb(0x00AA00)));
        reg.CloseKey();
    }
    Build(false);
    TEasyEditorParser &css = Loaded(QStringLiteral("CSS"));
    EXPECT_EQ(ColourText(Style(css, QStringLiteral("tcssinteger")).FontColor()), QStringLiteral("123456"));
    // With no "tcsscolor" values stored, it takes the colour and the bold of the stored
    // "tcssinteger".
    EXPECT_EQ(ColourText(Style(css, QStringLiteral("tcsscolor")).FontColor()), QStringLiteral("123456"));
    EXPECT_EQ(FontText(Style(css, QStringLiteral("tcsscolor")).FontStyle()), QStringLiteral("B"));
    EXPECT_EQ(ColourText(Style(css, QStringLiteral("tcssselector")).FontColor()), QStringLiteral("00AA00"));
    // Defaults stay where nothing is stored.
    EXPECT_EQ(ColourText(Style(css, QStringLiteral("tcssvalue")).FontColor()), QStringLiteral("0000FF"));

    // The dark scheme has its own key: the light values do not reach it.
    Build(true);
    // The same stored values leave the dark defaults in place.
    TEasyEditorParser &dark = Loaded(QStringLiteral("CSS"));
    EXPECT_EQ(ColourText(Style(dark, QStringLiteral("tcssinteger")).FontColor()), QStringLiteral("AA759F"));
    EXPECT_EQ(ColourText(Style(dark, QStringLiteral("tcssselector")).FontColor()), QStringLiteral("D28445"));

    // With its own "tcsscolor" values stored, a scheme keeps them.
    {
        // Once stored, "tcsscolor" keeps its own colour instead of following "tcssinteger".
        TRegistryAPI reg(false);
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(ProductKey + QStringLiteral("Parsers\\CSS"), true));
        reg.WriteInteger(QStringLiteral("tcsscolor_FontColor"), int(Rgb(0xABCDEF)));
        reg.CloseKey();
    }
    Build(false);
    EXPECT_EQ(ColourText(Style(Loaded(QStringLiteral("CSS")), QStringLiteral("tcsscolor")).FontColor()),
              QStringLiteral("ABCDEF"));
}

// A custom parser file replaces the rules and marks the parser; the defaults
// still reach the styles it declares. Without a file the mark stays.
TEST_F(ParserStyles, CustomParserFileMarksTheParser)
{
    // The custom file is the Text parser's definition with one extra token inserted after the
    // "turl" line.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.dat"));
    {
        QFile src(QStringLiteral(TEST_DATA_DIR "/../../../data/parsers/TxtParser.dat"));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        QByteArray text = src.readAll();
        // The replace only happens if that exact line exists. Otherwise the token check for the
        // custom file fails.
        text.replace("Token = turl {URL}", "Token = turl {URL}\nToken = tXMLcomment {Mine}");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    Build(false);
    TEasyEditorParser &html = Loaded(QStringLiteral("HTML"));
    // Without a custom file, InitParserStyles leaves the tag at whatever it was, here 0 and then a
    // set 5.
    EXPECT_EQ(ParserTag(html), 0);
    SetParserTag(html, 5);
    InitParserStyles(html, QStringLiteral("HTML"));
    EXPECT_EQ(ParserTag(html), 5); // no custom file: the mark is left alone

    // CustomParser is set after Build, and Loaded picks it up on the next load.
    for (TParserData &d : ParserList)
        if (d.ParserName == QLatin1String("Text"))
            d.CustomParser = file;
    TEasyEditorParser &txt = Loaded(QStringLiteral("Text"));
    // Loading the custom file sets tag 1 and adds the new token, while "turl" still gets its
    // default colour.
    EXPECT_EQ(ParserTag(txt), 1);
    EXPECT_TRUE(txt.Tokens().contains(QStringLiteral("tXMLcomment")));
    EXPECT_EQ(ColourText(Style(txt, QStringLiteral("turl")).FontColor()), QStringLiteral("0000FF"));

    // A missing file leaves the standard rules and no mark.
    Build(false);
    // A path to a file that does not exist.
    for (TParserData &d : ParserList)
        if (d.ParserName == QLatin1String("Text"))
            d.CustomParser = dir.filePath(QStringLiteral("gone.dat"));
    TEasyEditorParser &plain = Loaded(QStringLiteral("Text"));
    EXPECT_EQ(ParserTag(plain), 0);
    EXPECT_FALSE(plain.Tokens().contains(QStringLiteral("tXMLcomment")));
    // An empty path loads nothing and reports false.
    EXPECT_FALSE(LoadCustomParserRules(plain, QString()));
}

// A parser outside the ten tables keeps whatever styles it has.
TEST_F(ParserStyles, UnknownParserIsLeftAlone)
{
    // The parser is built from the definition file directly and is not in ParserList.
    TEasyEditorParser other;
    other.SetRules(syntaxrun::ReadDefinition(syntaxrun::ParsersDir() + QStringLiteral("/TxtParser.dat")));
    const QString before = Listing(other);
    // "Cobol" has no table, so both the listing and the table lookup show nothing changed.
    InitParserStyles(other, QStringLiteral("Cobol"));
    EXPECT_EQ(Listing(other), before);
    EXPECT_EQ(ParserStyleTable(QStringLiteral("Cobol")), nullptr);
}

// An empty Kinds means the sample mixes languages, and the per-language groups below are checked
// instead.
struct SampleCase
{
    const char *File;
    const char *Parser;      // shared parser name
    const char *Definition;  // definition file
    std::vector<const char *> Kinds;
};

// Each kind of token in a sample shows in a look (colour and font) of its
// own, in both schemes, and none but identifiers and property names (plain
// text in one scheme by design) looks like plain text.
TEST_F(ParserStyles, DistinctTokenKindsGetDistinctLooks)
{
    // Groups for mixed pages. Each group is checked on its own, so kinds from different languages
    // may share a look.
    const std::vector<const char *> htmlKinds{"tresword", "tident", "tstring", "tcomment", "tentity", "tdoctype"};
    const std::vector<const char *> cssKinds{"tcssselector", "tcssresword", "tcssvalue", "tcssinteger",
                                             "tcsscomment", "tcssstring"};
    const std::vector<const char *> jsKinds{"tjsresword", "tjsident", "tjsstring", "tjscomment", "tjsinteger"};
    const std::vector<const char *> phpKinds{"tphpresword", "tphpvar", "tphpstring", "tphpcomment", "tphpinteger"};
    const SampleCase cases[] = {
        {"sample.php", "PHP", "PHPParser", {"tphpresword", "tphpvar", "tphpstring", "tphpcomment", "tphpinteger",
                                            "tphpident"}},
        {"sample.js", "JavaScript", "JSParser", {"tjsresword", "tjsident", "tjsstring", "tjscomment", "tjsinteger"}},
        {"sample.css", "CSS", "CSSParser", {"tcssselector", "tcssresword", "tcssvalue", "tcssinteger",
                                            "tcsscomment", "tcssstring", "tcssembedrules"}},
        {"sample.scss", "SASS", "SassParser", {"tcssselector", "tcssresword", "tcssvariable", "tcssinteger",
                                               "tcsscomment", "tcssstring"}},
        {"sample.md", "Markdown", "MarkdownParser", {"theader", "titalic", "tlistmarker", "tquotemarker", "tlink",
                                                     "tinlinecode"}},
        {"page.html", "HTML", "HTMLParser", {}},
        {"page.php", "PHP", "PHPParser", {}},
    };
    for (bool dark : {false, true}) {
        Build(dark);
        for (const SampleCase &c : cases) {
            SCOPED_TRACE(std::string(c.File) + (dark ? " dark" : " light"));
            std::vector<std::vector<const char *>> groups;
            if (!c.Kinds.empty()) {
                groups.push_back(c.Kinds);
            } else {
                groups = {htmlKinds, cssKinds, jsKinds};
                if (QByteArray(c.Parser) == "PHP")
                    groups.push_back(phpKinds);
            }
            TEasyEditorParser &p = Loaded(QString::fromLatin1(c.Parser));
            // The sample is tokenised with the named definition file, and the token names it gives
            // must match the style names of the shared parser.
            syntaxrun::Highlighter h(QString::fromLatin1(c.Definition));
            ASSERT_TRUE(h.Ok());
            QFile f(GoldenDir + QStringLiteral("/samples/") + QString::fromLatin1(c.File));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
            std::set<QString> seen;
            // Only runs with visible text count as seen, so a kind that occurs only as whitespace
            // fails the check below.
            for (const auto &line : h.Tokenize(lines))
                for (const syntaxrun::TokenRun &r : line)
                    if (!r.Text.trimmed().isEmpty())
                        seen.insert(h.TokenName(r.Token));
            const TEasyParserStyle &plain = Style(p, QStringLiteral("tnone"));
            for (const auto &group : groups) {
                // A look is the text colour and font style. Background is not part of it.
                std::map<std::pair<TEasyColor, int>, QString> looks;
                for (const char *kind : group) {
                    const QString k = QString::fromLatin1(kind);
                    EXPECT_TRUE(seen.count(k)) << k.toStdString() << " does not occur in the sample";
                    const TEasyParserStyle &s = Style(p, k);
                    const auto look = std::make_pair(s.FontColor(), int(s.FontStyle()));
                    // These three kinds may look like plain text, as the comment above the test
                    // allows.
                    if (k != QLatin1String("tcssresword") && k != QLatin1String("tjsident")
                        && k != QLatin1String("tphpident")) {
                        EXPECT_NE(look, std::make_pair(plain.FontColor(), int(plain.FontStyle())))
                            << k.toStdString() << " looks like plain text";
                    }
                    // emplace fails when another kind of the same group already has this look, and
                    // the message names both kinds.
                    const auto [it, fresh] = looks.emplace(look, k);
                    EXPECT_TRUE(fresh) << k.toStdString() << " looks like " << it->second.toStdString();
                }
            }
        }
    }
}

} // namespace
