#pragma once
// New documents: the default template, the templates of "newdoc.ini", the
// template folder's tabs and files, and the page wizard's style sheet and
// page as plain functions of its fields.
//
// The templates folder is the foundation's TemplatesFolder (the user's
// "templates" folder); the New command, "newdoc.ini" and the template
// dialog all read it. It is filled from the program's "data/templates" when
// it is missing or empty.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The page of a new HTML document when there is no template.
QString BuiltInHtmlPage();

// The template of the New command for the document type DocType (an index
// of the type table): DefTemplate when not empty; else for PHP
// Folder + "PHP/Hello World.php"; for HTML Folder + "HTML/Default.htm"; else
// empty. Folder ends with "/".
QString DefaultTemplatePath(int DocType, const QString &DefTemplate, const QString &Folder);
// The text of a template file read with detection; empty when it is missing
// or unreadable. AppendCrLf adds one CR LF as the document loader does.
QString ReadTemplateText(const QString &Path, bool AppendCrLf);
// The text of a new default document: the template's text with CR LF
// appended, or for HTML without a template text the built-in page.
QString DefaultDocumentText(int DocType, const QString &DefTemplate, const QString &Folder);

// "newdoc.ini" in the program's data folder, "misc.ini" beside it, and
// "cssfonts.ini" in the settings folder.
QString NewDocIniFile();
QString MiscIniFile();
QString CssFontsIniFile();

// The template file of a file-type extension from "newdoc.ini" (section =
// the extension, key Template), below Folder; empty when none is set.
QString NewDocTemplatePath(const QString &NewDocIni, const QString &FileType, const QString &Folder);

// The tabs of the template dialog: the lines of section "%tabs", then every
// entry of Folder that is no tab yet (compared without case), in name order
// without regard to case.
QStringList TemplateTabs(const QString &NewDocIni, const QString &Folder);

// One entry of a template tab: the caption (file name without extension)
// and the path relative to the tab folder ("sub/x.htm" for a file of a
// sub-folder), with the icon index: 4 PHP, 3 JavaScript, 2 CSS, 1 HTML, 0
// other.
struct TTemplateEntry
{
    QString Caption;
    QString RelativePath;
    int Image = 0;
};
// The files of TabFolder: first those of its sub-folders (walked the same
// way, in name order without case), then its own files in that order; hidden files
// included, folders not.
QList<TTemplateEntry> ListTemplateFiles(const QString &TabFolder);

// Copies the program's templates (SourceFolder) into Folder when Folder is
// missing or empty. False when a copy failed.
bool EnsureUserTemplates(const QString &Folder, const QString &SourceFolder);

// The names of a section's "name=value" lines, a value, and a section's
// lines as they stand; empty when the file or section is missing.
QStringList DataFileSectionNames(const QString &File, const QString &Section);
QString DataFileValue(const QString &File, const QString &Section, const QString &Name);
QStringList DataFileSectionLines(const QString &File, const QString &Section);

// ---------------------------------------------------------------------------
// The page wizard

struct TWizardFields
{
    bool IsHtml = true;              // page mode; false: style-sheet mode
    QString Title;
    QString DoctypeText;             // from "misc.ini" [Doctype]; "\n" pairs stand for line breaks; empty: none
    QString Charset;                 // from "misc.ini" [Encoding]; empty: none
    bool InsertStyle = false;        // "Insert STYLE block"
    bool InsertMeta = false;         // "Insert META Description and Keywords tags"
    std::optional<unsigned> BgColor, TextColor, LinkColor, VlinkColor, AlinkColor; // 0xRRGGBB
    QString Font;
    QString FontSize;
    QString Margin;                  // pixels
    bool UnderlineLinks = true;
    bool UnderlineHover = true;
    QString FontCode;                // import code of the font dialog
};

// The link tag of a font's import code (web tools), in its XHTML form when
// Xhtml. Default: empty (no tag).
extern std::function<QString(const QString &FontCode, bool Xhtml)> FontLinkTagHook;

// The style sheet of the fields, with the rule layout RuleFormat (0, 1, 2)
// and the indent unit Indent.
QString WizardStyleSheet(const TWizardFields &Fields, int RuleFormat, const QString &Indent);
// The page of the fields with StyleSheet in its style block.
QString WizardPage(const TWizardFields &Fields, const QString &StyleSheet);
// The preview: the page with a sample text after its first "<body>".
QString WizardPreviewPage(const QString &Page);
// The indent unit of the settings: BlockIndent blanks with TabsToSpaces, else a tab.
QString CurrentIndentUnit();
