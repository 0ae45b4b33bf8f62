/*
 * Tests the file-type table that InitFileTypes fills: ten kinds with document codes and parser
 * entries, extension matching, and lookups by file, code and name. The fixture builds on
 * AppEnvTest and sets the HTML and JavaScript parsers in DataMain before the table is filled.
 */
#include "appenvfixture.h"

#include "filetypes.h"
#include "parserstyles.h"

namespace {

class FileTypesTest : public AppEnvTest
{
protected:
    void SetUp() override
    {
        AppEnvTest::SetUp();
        // Set before InitFileTypes, so the ParserList checks below can expect these two objects.
        DataMain.HTMLParser = &html;
        DataMain.JSParser = &js;
        InitFileTypes();
    }
    TEasyEditorParser html, js;
};

TEST_F(FileTypesTest, TableHoldsTheTenKindsWithTheirParsers)
{
    const QStringList names = {"HTML", "CSS", "SASS", "LESS", "JavaScript", "PHP", "XML", "Text", "SVG", "Markdown"};
    const QList<int> codes = {1, 3, 19, 20, 4, 9, 2, 7, 22, 23};
    ASSERT_EQ(SupportedFileTypes.size(), 10);
    ASSERT_EQ(ParserList.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const TSupportedFileType &t = SupportedFileTypes[i];
        EXPECT_EQ(t.Name, names[i]);
        EXPECT_EQ(t.DocType, codes[i]);
        EXPECT_EQ(t.ParserDataIndex, i);
        // Every kind except SASS and LESS carries its own association flag.
        EXPECT_EQ(t.SeparateAssoc, t.Name != QLatin1String("SASS") && t.Name != QLatin1String("LESS")) << i;
        EXPECT_EQ(ParserList[i].ParserName, names[i]);
        EXPECT_TRUE(ParserList[i].CustomParser.isEmpty());
    }
    EXPECT_EQ(ParserList[0].Parser, &html);
    EXPECT_EQ(ParserList[4].Parser, &js);
    // A kind with no parser set in DataMain, such as CSS, gets a null parser.
    EXPECT_EQ(ParserList[1].Parser, nullptr);
    // A second fill replaces the first.
    InitFileTypes();
    EXPECT_EQ(SupportedFileTypes.size(), 10);
}

TEST_F(FileTypesTest, ExtensionListsMatchTrimmedExtensionsInAnyCase)
{
    struct Case
    {
        const char *List;
        const char *File;
        bool Match;
    };
    const Case cases[] = {
        {"htm,html", "/site/INDEX.HTML", true},
        {"htm,html", "/site/index.html ", true}, // the extension is trimmed
        {"htm, html", "/site/index.html", true}, // and so is each entry
        {"htm ,HTML ", "a.html", true},
        {"htm,html", "a.htmlx", false},
        {"htm,html", "a.xhtml", false},
        {"htm,html", "html", false},
        {"txt,<none>", "/site/README", true},
        {"txt,<none>", "/site/README.md", false},
        {"txt", "/site/README", false},
        {"txt,", "/site/README.", false},     // an empty entry matches nothing
        {"md", "/site.d/README", false},      // a dot in a folder name is no extension
        {"gz", "/site/a.tar.gz", true},
        {"js", "FTP::site|/www/app.JS", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesExtensionList(QString::fromLatin1(c.List), QString::fromLatin1(c.File)), c.Match)
            << c.List << " / " << c.File;
}

TEST_F(FileTypesTest, LookupsTakeTheLastMatchingKind)
{
    struct Case
    {
        const char *File;
        int DocType;
    };
    // Extensions in no list and files without an extension give 0.
    const Case files[] = {
        {"a.vue", dtHTML}, {"a.scss", dtSASS}, {"a.less", dtLESS}, {"a.mjs", dtJavaScript},
        {"a.class", dtPHP}, {"a.xslt", dtXML},  {"a.bat", dtText},  {"a.svg", dtSVG},
        {"a.mkdn", dtMarkdown}, {"a.css", dtCSS}, {"a.exe", 0},    {"noext", 0},
    };
    for (const Case &c : files)
        EXPECT_EQ(GetDocTypeForFile(QString::fromLatin1(c.File)), c.DocType) << c.File;

    // When two kinds claim an extension the later one wins.
    SupportedFileTypes[7].Extensions += QStringLiteral(",svg");
    // Text at index 7 now claims svg as well, yet SVG, later in the table, still wins; HTML
    // claiming txt loses to Text.
    EXPECT_EQ(GetDocTypeForFile(QStringLiteral("a.svg")), dtSVG);
    SupportedFileTypes[0].Extensions += QStringLiteral(",txt");
    EXPECT_EQ(GetDocTypeForFile(QStringLiteral("a.txt")), dtText);

    EXPECT_EQ(GetFileTypeNameForDocType(19), QStringLiteral("SASS"));
    // An unknown code gives the name default, and name lookup is case-sensitive, so html gives 0.
    EXPECT_EQ(GetFileTypeNameForDocType(5), QStringLiteral("default"));
    EXPECT_EQ(GetDocTypeForFileTypeName(QStringLiteral("Markdown")), dtMarkdown);
    EXPECT_EQ(GetDocTypeForFileTypeName(QStringLiteral("html")), 0);
    AddFileType({QStringLiteral("Vue"), QStringLiteral("vue"), dtHTML, 0, false});
    // The added kind comes last in the table, so it is now the one found for its code.
    EXPECT_EQ(GetFileTypeNameForDocType(dtHTML), QStringLiteral("Vue"));
}

} // namespace
