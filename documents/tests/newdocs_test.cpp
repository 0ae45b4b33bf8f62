// New documents: default templates, template folders, the shipped data
// files, and the page wizard's generated pages (golden files in
// data/wizard; VELLUMO_REGENERATE_GOLDEN=1 rewrites them, see
// data/wizard/regenerate.sh).
#include "newdocs.h"

#include "constants.h"
#include "datafile.h"
#include "programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders and overwrites the file. A failed open ends only this helper,
// as ASSERT in a void function returns from that function.
void WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(NewDocuments, DefaultTextOfTheNewCommand)
{
    QTemporaryDir tmp;
    // The folder ends with "/" because template paths such as "HTML/Default.htm" are appended
    // directly to it.
    const QString folder = tmp.path() + u'/';
    // No templates: HTML gets the built-in page, CSS an empty text.
    EXPECT_EQ(DefaultDocumentText(dtHTML, QString(), folder), BuiltInHtmlPage());
    EXPECT_TRUE(BuiltInHtmlPage().startsWith(QStringLiteral("<!DOCTYPE HTML>\r\n\r\n<html>")));
    EXPECT_EQ(DefaultDocumentText(dtCSS, QString(), folder), QString());
    // A template is read like a document: one CR LF appended.
    WriteFile(folder + QStringLiteral("HTML/Default.htm"), "<p>x</p>");
    // A template without a final break gets one CR LF. The PHP template already ends with one, so
    // it ends with two.
    EXPECT_EQ(DefaultDocumentText(dtHTML, QString(), folder), QStringLiteral("<p>x</p>\r\n"));
    WriteFile(folder + QStringLiteral("PHP/Hello World.php"), "<?php ?>\r\n");
    EXPECT_EQ(DefaultDocumentText(dtPHP, QString(), folder), QStringLiteral("<?php ?>\r\n\r\n"));
    // DefTemplate wins; a folder in its place reads as no template.
    WriteFile(folder + QStringLiteral("mine.css"), "a{}");
    // The explicit template path is used before the folder's default. A path that names a folder
    // counts as no template, so HTML falls back to the built-in page.
    EXPECT_EQ(DefaultDocumentText(dtCSS, folder + QStringLiteral("mine.css"), folder), QStringLiteral("a{}\r\n"));
    EXPECT_EQ(DefaultDocumentText(dtHTML, folder + QStringLiteral("HTML"), folder), BuiltInHtmlPage());
}

TEST(NewDocuments, TabsAndFilesOfTheTemplatesFolder)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    const QString ini = tmp.filePath(QStringLiteral("newdoc.ini"));
    // The ini lists the HTML and CSS tabs. The folder also holds "html", Zeta, Alpha and the ini
    // file itself.
    WriteFile(ini, "[%tabs]\r\nHTML\r\nCSS\r\n[php]\r\nTemplate=PHP\\Hello World.php\r\n");
    WriteFile(folder + QStringLiteral("/html/b.htm"), "b");
    WriteFile(folder + QStringLiteral("/Zeta/z.txt"), "z");
    WriteFile(folder + QStringLiteral("/Alpha/sub/deep/s.js"), "s");
    WriteFile(folder + QStringLiteral("/Alpha/a.php"), "a");
    WriteFile(folder + QStringLiteral("/Alpha/.hidden.css"), "h");
    // The listed tabs come first, even CSS, which has no folder. The other folder entries follow,
    // sorted without case and including the ini file. "html" is left out because it matches HTML
    // without case.
    EXPECT_EQ(TemplateTabs(ini, folder),
              (QStringList{"HTML", "CSS", "Alpha", "newdoc.ini", "Zeta"}))
        << "entries already a tab (without case) are not repeated";
    // The listing is recursive. Files in sub-folders come before the folder's own files, hidden
    // files are included, and the caption is the file name without its extension.
    const QList<TTemplateEntry> files = ListTemplateFiles(folder + QStringLiteral("/Alpha"));
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].RelativePath, QStringLiteral("sub/deep/s.js")) << "sub-folders first";
    EXPECT_EQ(files[0].Caption, QStringLiteral("s"));
    EXPECT_EQ(files[1].RelativePath, QStringLiteral(".hidden.css"));
    EXPECT_EQ(files[2].RelativePath, QStringLiteral("a.php"));
    // The Template value of the section is joined to the templates folder, with its backslash read
    // as "/". A type with no section gives an empty path.
    EXPECT_EQ(NewDocTemplatePath(ini, QStringLiteral("php"), folder), folder + QStringLiteral("/PHP/Hello World.php"));
    EXPECT_EQ(NewDocTemplatePath(ini, QStringLiteral("css"), folder), QString());
    // A missing templates folder gives no tabs at all, even though the ini lists some.
    EXPECT_TRUE(TemplateTabs(ini, folder + QStringLiteral("/missing")).isEmpty());
}

TEST(NewDocuments, UserTemplatesAreFilledWhenMissingOrEmpty)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    WriteFile(src + QStringLiteral("/HTML/Default.htm"), "d");
    WriteFile(src + QStringLiteral("/PHP/Hello World.php"), "p");
    const QString user = tmp.filePath(QStringLiteral("user/templates"));
    // Copies the source templates into a user folder that does not exist yet, creating it.
    ASSERT_TRUE(EnsureUserTemplates(user, src));
    EXPECT_EQ(ReadAll(user + QStringLiteral("/PHP/Hello World.php")), "p");
    // A folder the user filled is left alone.
    WriteFile(user + QStringLiteral("/HTML/Default.htm"), "mine");
    // Once the user folder has content, a second call keeps the user's changed file.
    ASSERT_TRUE(EnsureUserTemplates(user, src));
    EXPECT_EQ(ReadAll(user + QStringLiteral("/HTML/Default.htm")), "mine");
}

// Checks the real program data folder, so this test depends on the installed data files.
TEST(NewDocuments, ShippedDataFiles)
{
    const QString data = ProgramDataFolder();
    const QString templates = data + QStringLiteral("/templates");
    // Every tab has a folder, every file type's template exists.
    for (const QString &tab : DataFileSectionLines(data + QStringLiteral("/newdoc.ini"), QStringLiteral("%tabs")))
        EXPECT_TRUE(QFileInfo(templates + u'/' + tab).isDir()) << tab.toStdString();
    TMemDataFile ini(data + QStringLiteral("/newdoc.ini"));
    QStringList sections;
    ini.ReadSections(sections);
    int types = 0;
    // Every section apart from the two lists is a file type, and each type's template path must
    // name an existing file.
    for (const QString &s : sections) {
        if (s == QLatin1String("%tabs") || s == QLatin1String("%types"))
            continue;
        ++types;
        const QString path = NewDocTemplatePath(data + QStringLiteral("/newdoc.ini"), s, templates);
        EXPECT_TRUE(QFileInfo(path).isFile()) << s.toStdString() << " -> " << path.toStdString();
    }
    EXPECT_GE(types, 6);
    // Every type of the New Document menu has its section and menu text.
    const QStringList offered = DataFileSectionLines(data + QStringLiteral("/newdoc.ini"), QStringLiteral("%types"));
    EXPECT_FALSE(offered.isEmpty());
    for (const QString &type : offered) {
        EXPECT_TRUE(sections.contains(type)) << type.toStdString();
        EXPECT_FALSE(DataFileValue(data + QStringLiteral("/newdoc.ini"), type, QStringLiteral("Description")).isEmpty())
            << type.toStdString();
    }
    EXPECT_TRUE(QFileInfo(templates + QStringLiteral("/HTML/Default.htm")).isFile());
    EXPECT_TRUE(QFileInfo(templates + QStringLiteral("/PHP/Hello World.php")).isFile());
    // Every template keeps its final line break.
    QDirIterator it(templates, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_TRUE(ReadAll(f).endsWith("\r\n")) << f.toStdString();
    }
    const QStringList doctypes = DataFileSectionNames(data + QStringLiteral("/misc.ini"), QStringLiteral("Doctype"));
    // HTML 5 must be the first doctype offered.
    EXPECT_EQ(doctypes.value(0), QStringLiteral("HTML 5"));
    for (const char *name : {"HTML 4.01 Strict", "HTML 4.01 Transitional", "HTML 4.01 Frameset", "XHTML 1.0 Strict",
                             "XHTML 1.0 Transitional", "XHTML 1.0 Frameset", "XHTML 1.1"})
        EXPECT_TRUE(doctypes.contains(QLatin1String(name))) << name;
    EXPECT_EQ(DataFileValue(data + QStringLiteral("/misc.ini"), QStringLiteral("Encoding"),
                            QStringLiteral("Unicode (UTF-8)")),
              QStringLiteral("utf-8"));
    EXPECT_FALSE(DataFileSectionLines(data + QStringLiteral("/cssfonts.ini"), QStringLiteral("Fonts")).isEmpty());
}

// ---------------------------------------------------------------------------
// The page wizard

namespace {

// Returns the doctype text stored under Name in the shipped misc.ini.
QString Doctype(const char *Name)
{
    return DataFileValue(ProgramDataFolder() + QStringLiteral("/misc.ini"), QStringLiteral("Doctype"),
                         QLatin1String(Name));
}

// One golden-file case: the file name under data/wizard, a setter that fills the wizard fields,
// and the rule layout passed to WizardStyleSheet.
struct WizardCase
{
    const char *golden;
    std::function<void(TWizardFields &)> set;
    int ruleFormat;
};

// When the regenerate variable is set, the text is written over the golden file and nothing is
// compared. Otherwise a missing golden file reads as empty, and the comparison fails.
void CheckGolden(const QString &Name, const QString &Text)
{
    const QString path = QStringLiteral(TEST_DATA_DIR "/wizard/") + Name;
    if (qEnvironmentVariableIsSet("VELLUMO_REGENERATE_GOLDEN")) {
        WriteFile(path, Text.toUtf8());
        return;
    }
    EXPECT_EQ(QString::fromUtf8(ReadAll(path)), Text) << Name.toStdString();
}

} // namespace

TEST(PageWizard, GeneratedPagesMatchTheirGoldenFiles)
{
    const WizardCase cases[] = {
        {"nothing.htm", [](TWizardFields &) {}, 1},
        {"html5-full.htm",
         [](TWizardFields &f) {
             f.Title = QStringLiteral("My page");
             f.DoctypeText = Doctype("HTML 5");
             f.Charset = QStringLiteral("utf-8");
             f.InsertMeta = true;
             // Colours are 0xRRGGBB integers; RuleLayouts shows 0x0000FF written as "#0000FF".
             f.BgColor = 0xFFFFFF;
             f.TextColor = 0x102030;
             f.Font = QStringLiteral("Arial, Helvetica, sans-serif");
             f.FontSize = QStringLiteral("12px");
             f.Margin = QStringLiteral("8");
             f.LinkColor = 0x0000FF;
             f.VlinkColor = 0x800080;
             f.AlinkColor = 0xFF0000;
         },
         1},
        {"xhtml-strict.htm",
         [](TWizardFields &f) {
             f.Title = QStringLiteral("X");
             f.DoctypeText = Doctype("XHTML 1.0 Strict");
             f.Charset = QStringLiteral("iso-8859-1");
             f.InsertMeta = true;
             f.UnderlineLinks = false;
         },
         0},
        {"html401-style-only.htm",
         [](TWizardFields &f) {
             f.DoctypeText = Doctype("HTML 4.01 Transitional");
             f.InsertStyle = true;
             f.UnderlineHover = false;
         },
         2},
    };
    for (const WizardCase &c : cases) {
        TWizardFields f;
        c.set(f);
        // The style sheet is built first, with a two-space indent, and then passed into the page.
        const QString css = WizardStyleSheet(f, c.ruleFormat, QStringLiteral("  "));
        CheckGolden(QLatin1String(c.golden), WizardPage(f, css));
    }
}

TEST(PageWizard, XhtmlDoctypesCloseEmptyTagsAndUseCdata)
{
    TWizardFields f;
    f.DoctypeText = Doctype("XHTML 1.1");
    f.Charset = QStringLiteral("utf-8");
    f.InsertMeta = true;
    f.InsertStyle = true;
    const QString page = WizardPage(f, QString());
    // With an XHTML doctype, the meta and style output holds three empty tags closed with " />",
    // the charset attribute is not followed directly by ">", and the style body is wrapped in
    // CDATA comments.
    EXPECT_EQ(page.count(QStringLiteral(" />")), 3);
    EXPECT_FALSE(page.contains(QStringLiteral("\"utf-8\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("<style type=\"text/css\">\r\n/*<![CDATA[*/\r\n\r\n/*]]>*/\r\n</style>")));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"\r\n\"http")))
        << "\\n in the doctype becomes a line break";
    f.DoctypeText = Doctype("HTML 4.01 Strict");
    const QString html = WizardPage(f, QString());
    EXPECT_EQ(html.count(QStringLiteral(" />")), 0);
    // With an HTML 4.01 doctype, no tag is self-closed and the empty style body is wrapped in an
    // HTML comment instead.
    EXPECT_TRUE(html.contains(QStringLiteral("<!--\r\n\r\n-->")));
}

TEST(PageWizard, NothingSetGivesNoStyleBlock)
{
    // With default fields the style sheet is empty and the page has no style block. InsertStyle
    // adds the block even when the style sheet is empty.
    TWizardFields f; // no colours, both underline boxes on, no font, size, margin
    EXPECT_EQ(WizardStyleSheet(f, 1, QStringLiteral("\t")), QString());
    EXPECT_FALSE(WizardPage(f, QString()).contains(QStringLiteral("<style")));
    f.InsertStyle = true;
    EXPECT_TRUE(WizardPage(f, QString()).contains(QStringLiteral("<style")));
}

TEST(PageWizard, RuleLayouts)
{
    TWizardFields f;
    f.LinkColor = 0x0000FF;
    f.UnderlineLinks = false;
    // Layout 0 puts each rule on one line, with the indent before each declaration and a space
    // after it. Link underlining off gives "none" on a and "underline" on a:hover.
    EXPECT_EQ(WizardStyleSheet(f, 0, QStringLiteral("\t")),
              QStringLiteral("a {\tcolor: #0000FF; \ttext-decoration: none; }\r\n"
                             "a:hover {\ttext-decoration: underline; }\r\n"));
    // Layout 2 puts the selector and each brace on their own lines, indents each declaration, and
    // adds a blank line after each rule. Layout 3 runs the rules together and breaks the line
    // after each declaration.
    EXPECT_EQ(WizardStyleSheet(f, 2, QStringLiteral("  ")),
              QStringLiteral("a\r\n{\r\n  color: #0000FF;\r\n  text-decoration: none;\r\n}\r\n\r\n"
                             "a:hover\r\n{\r\n  text-decoration: underline;\r\n}\r\n\r\n"));
    EXPECT_EQ(WizardStyleSheet(f, 3, QStringLiteral("")),
              QStringLiteral("a{color: #0000FF;\r\ntext-decoration: none;\r\n}a:hover{text-decoration: underline;\r\n}"));
    // Style-sheet mode puts the font's import code first.
    TWizardFields s;
    // In style-sheet mode, with nothing else set, the result is only the font's import code
    // followed by a blank line.
    s.IsHtml = false;
    s.FontCode = QStringLiteral("@import url(x);");
    EXPECT_EQ(WizardStyleSheet(s, 1, QStringLiteral("\t")), QStringLiteral("@import url(x);\r\n\r\n"));
}

TEST(PageWizard, PreviewAddsSampleTextAfterBody)
{
    // The preview puts its sample text right after "<body>" in the generated page.
    const QString p = WizardPreviewPage(WizardPage(TWizardFields(), QString()));
    EXPECT_TRUE(p.contains(QStringLiteral("<body>This is sample body text.<br><br>\r\n")));
}
