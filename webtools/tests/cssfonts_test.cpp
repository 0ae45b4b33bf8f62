// Font-family lists, favourites, the web-font page's query and messages and
// the link element of a web font.
#include "cssfonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CssFonts, ListsGainAndLoseFamilies)
{
    const struct
    {
        // "+" adds a family, "-" removes one, and "g" sets the generic family.
        const char *Op; // "+", "-" or "g" (generic family)
        const char *List;
        const char *Name;
        const char *Result;
    } table[] = {
        {"+", "Arial", "Open Sans", "Arial, \"Open Sans\""},
        {"+", "Arial, \"Open Sans\"", "arial", "Arial, \"Open Sans\""},
        {"+", "Arial, 'Open Sans'", "open sans", "Arial, 'Open Sans'"},
        {"+", "", "Verdana", "Verdana"},
        {"-", "Arial, Verdana, serif", "Arial", "Verdana, serif"},
        {"-", "Arial, \"Open Sans\", serif", "open sans", "Arial, serif"},
        {"-", "Arial", "Verdana", "Arial"},
        {"g", "Arial, serif", "monospace", "Arial, monospace"},
        {"g", "serif, Arial, cursive", "sans-serif", "Arial, sans-serif"},
        {"g", "", "system-ui", "system-ui"},
    };
    // The first character of Op picks the function to call.
    for (const auto &row : table) {
        const QString list = QString::fromUtf8(row.List), name = QString::fromUtf8(row.Name);
        // A name with a space gains double quotes. A family already present is found
        // case-insensitively and regardless of its quotes, so it is not added twice. Removal
        // matches the same way. A generic family replaces any generic one already in the list and
        // goes to the end: "serif, Arial, cursive" becomes "Arial, sans-serif".
        const QString got = row.Op[0] == '+'   ? AddFontToList(list, name)
                            : row.Op[0] == '-' ? RemoveFontFromList(list, name)
                                               : SetGenericFontFamily(list, name);
        EXPECT_EQ(got.toStdString(), std::string(row.Result)) << row.Op << " " << row.List << " " << row.Name;
    }
    // The list is split at commas, each piece is trimmed and its quotes are removed.
    EXPECT_EQ(FontListPieces(QStringLiteral(" 'A B' , \"C\",D ")),
              (QStringList{QStringLiteral("A B"), QStringLiteral("C"), QStringLiteral("D")}));
}

TEST(CssFonts, WebFontPageQuery)
{
    const QStringList favourites = {QStringLiteral("A, B"), QStringLiteral("\"C\"")};
    // Each favourite list is split into families, which are joined with commas: "A, B" and "\"C\""
    // give A,B,C. The css address is percent-encoded, and an empty one still gives "css=".
    EXPECT_EQ(WebFontPageQuery(QStringLiteral("16px"), QStringLiteral("latin"), true, favourites, QString(),
                               QStringLiteral("http://h/css")),
              QStringLiteral("size=16px&subset=latin&favorites=A,B,C&css=http%3A%2F%2Fh%2Fcss"));
    // Without favourites the filter is sent, lower-cased and percent-encoded, so a space becomes
    // %20 and & becomes %26.
    EXPECT_EQ(WebFontPageQuery(QStringLiteral("12px"), QStringLiteral("greek"), false, favourites, QStringLiteral("Open S&x"),
                               QString()),
              QStringLiteral("size=12px&subset=greek&filter=open%20s%26x&css="));
}

// Only the page's two forms count, and only with a family that is a family
// and an address of the service's own style sheets.
TEST(CssFonts, WebFontMessages)
{
    // The service's style sheet address. Code messages must begin with it followed by '?'.
    const QString css = QStringLiteral("https://fonts.test/css");
    const struct
    {
        const char *Message;
        const char *Subset;
        TWebFontMessage::Kind What;
        const char *Family;
        const char *Import;
    } table[] = {
        {"font:Open Sans", "latin", TWebFontMessage::Font, "Open Sans",
         "@import url(https://fonts.test/css?family=Open+Sans);"},
        {"  font: Roboto-Mono  ", "latin", TWebFontMessage::Font, "Roboto-Mono",
         "@import url(https://fonts.test/css?family=Roboto-Mono);"},
        {"code:https://fonts.test/css?family=Open Sans:regular,700", "latin", TWebFontMessage::Code, "",
         "@import url(https://fonts.test/css?family=Open+Sans:regular,700);"},
        {"code:https://fonts.test/css?family=Lato:regular", "greek", TWebFontMessage::Code, "",
         "@import url(https://fonts.test/css?family=Lato&subset=latin,greek);"},
        {"code:https://fonts.test/css?family=Lato:regular", "latin", TWebFontMessage::Code, "",
         "@import url(https://fonts.test/css?family=Lato);"},
        // Forged or foreign.
        {"font:x);} body{background:url(evil)", "latin", TWebFontMessage::None, "", ""},
        {"font:", "latin", TWebFontMessage::None, "", ""},
        {"font:A\nB", "latin", TWebFontMessage::None, "", ""},
        {"code:https://evil.test/css?family=A", "latin", TWebFontMessage::None, "", ""},
        {"code:https://fonts.test/css.evil.test/?family=A", "latin", TWebFontMessage::None, "", ""},
        {"code:https://fonts.test/css?family=A);@import url(x", "latin", TWebFontMessage::None, "", ""},
        {"hello", "latin", TWebFontMessage::None, "", ""},
    };
    for (const auto &row : table) {
        // A font message gives the trimmed family, with spaces written as '+' in the import. A
        // code message keeps its address. A lone ":regular" style is dropped, while "regular,700"
        // stays. A subset other than latin adds "&subset=latin," plus that subset. Text with ')',
        // ';' or a newline, another host, an address that only starts with the css text, an empty
        // family or an unknown prefix gives None.
        const TWebFontMessage m = ReadWebFontMessage(QString::fromUtf8(row.Message), css, QString::fromUtf8(row.Subset));
        EXPECT_EQ(m.What, row.What) << row.Message;
        EXPECT_EQ(m.Family.toStdString(), std::string(row.Family)) << row.Message;
        EXPECT_EQ(m.Import.toStdString(), std::string(row.Import)) << row.Message;
    }
}

// The href comes from url(...) with its quotes removed, and & is written as &amp;. XHTML closes
// the tag with " />". An import without url(...), or an empty one, gives no tag.
TEST(CssFonts, LinkElementOfAWebFont)
{
    const struct
    {
        const char *Import;
        bool Xhtml;
        const char *Link;
    } table[] = {
        {"@import url(x);", true, "<link href=\"x\" rel=\"stylesheet\" type=\"text/css\" />"},
        {"@import url(https://f.test/css?family=A&display=swap);", false,
         "<link href=\"https://f.test/css?family=A&amp;display=swap\" rel=\"stylesheet\" type=\"text/css\">"},
        {"@import url('https://f.test/b.css');", false,
         "<link href=\"https://f.test/b.css\" rel=\"stylesheet\" type=\"text/css\">"},
        {"@import;", false, ""},
        {"", false, ""},
    };
    for (const auto &row : table)
        EXPECT_EQ(FontImportToLinkTag(QString::fromUtf8(row.Import), row.Xhtml).toStdString(), std::string(row.Link))
            << row.Import;
}

// The favourites survive a round trip with the file's other lines; a file
// that cannot be read is reported and, never written over.
TEST(CssFonts, FavouritesFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cssfonts.ini"));
    QStringList fav;
    // A missing file reads successfully as an empty list.
    EXPECT_TRUE(ReadFavouriteFonts(file, fav)) << "a missing file is an empty list";
    EXPECT_TRUE(fav.isEmpty());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The [Fonts] section sits among comments, a blank line and another section.
        f.write("; my fonts\n[Fonts]\n; lists\nArial, sans-serif\n\n'Open Sans', serif\n[Other]\nx=1\n");
    }
    // Only the non-blank, non-comment lines of [Fonts] are favourites.
    ASSERT_TRUE(ReadFavouriteFonts(file, fav));
    EXPECT_EQ(fav, (QStringList{QStringLiteral("Arial, sans-serif"), QStringLiteral("'Open Sans', serif")}));
    // Writing replaces the lines of [Fonts]. The comment and the [Other] section survive, as
    // checked below.
    ASSERT_TRUE(WriteFavouriteFonts(file, {QStringLiteral("'Open Sans', serif"), QStringLiteral("monospace")}));
    ASSERT_TRUE(ReadFavouriteFonts(file, fav));
    EXPECT_EQ(fav, (QStringList{QStringLiteral("'Open Sans', serif"), QStringLiteral("monospace")}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("; my fonts"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Other]\nx=1"))) << text.toStdString();

    // A folder where the file should be (tests run as root, so permissions
    // would not stop the read).
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    // A folder at the file's path makes both the read and the write fail. Afterwards it must still
    // be a folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(ReadFavouriteFonts(folder, fav));
    EXPECT_FALSE(WriteFavouriteFonts(folder, {QStringLiteral("Arial")}));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // 10,000 favourites.
    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many << QStringLiteral("Font%1, serif").arg(i);
    // 10,000 lists must come back complete and in the same order.
    ASSERT_TRUE(WriteFavouriteFonts(file, many));
    ASSERT_TRUE(ReadFavouriteFonts(file, fav));
    EXPECT_EQ(fav, many);
}
