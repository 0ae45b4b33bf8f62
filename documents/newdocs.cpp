/*
 * Builds the starting text of new documents and lists the template files offered for them. A
 * template path comes from the DefTemplate setting, from the PHP or HTML default inside the
 * templates folder, or from the "Template" value of a file type's section in newdoc.ini.
 * ReadTemplateText then loads that file through DecodeFileText. The data-file helpers open an ini
 * file with TMemDataFile and give empty results when the file is missing or reading throws. The
 * page wizard turns TWizardFields into a style sheet and then an HTML page, with FontLinkTagHook
 * optionally supplying a font link tag.
 */
#include "newdocs.h"

#include "constants.h"
#include "datafile.h"
#include "doctype.h"
#include "programfolder.h"
#include "textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// While unset, WizardPage adds no font link tag.
std::function<QString(const QString &, bool)> FontLinkTagHook;

QString BuiltInHtmlPage()
{
    // Used when an HTML document gets no template text; lines end with "\r\n".
    return QStringLiteral("<!DOCTYPE HTML>\r\n\r\n<html>\r\n\r\n<head>\r\n  <title>Untitled</title>\r\n</head>\r\n\r\n"
                          "<body>\r\n\r\n</body>\r\n\r\n</html>");
}

// An empty string stays empty, so callers test for an empty folder before joining.
static QString WithSlash(const QString &F) { return F.isEmpty() || F.endsWith(u'/') ? F : F + u'/'; }

QString DefaultTemplatePath(int DocType, const QString &DefTemplate, const QString &Folder)
{
    // An explicit DefTemplate wins for every document type; otherwise only PHP and HTML have a
    // default file in Folder, and other types get an empty path.
    if (!DefTemplate.isEmpty())
        return DefTemplate;
    if (Folder.isEmpty())
        return QString();
    if (DocType == dtPHP)
        return WithSlash(Folder) + QStringLiteral("PHP/Hello World.php");
    if (DocType == dtHTML)
        return WithSlash(Folder) + QStringLiteral("HTML/Default.htm");
    return QString();
}

QString ReadTemplateText(const QString &Path, bool AppendCrLf)
{
    // An empty path, a missing file or a directory gives empty text, as does any exception while
    // decoding.
    if (Path.isEmpty() || !QFileInfo(Path).isFile())
        return QString();
    try {
        const TEncoding *enc = nullptr;
        bool detected = false;
        QString t = DecodeFileText(Path, enc, detected, 0, true);
        // The break is added only to text actually read, so a failed read stays empty and
        // DefaultDocumentText can fall back.
        if (AppendCrLf)
            t += QStringLiteral("\r\n");
        return t;
    } catch (...) {
        return QString();
    }
}

QString DefaultDocumentText(int DocType, const QString &DefTemplate, const QString &Folder)
{
    QString text = ReadTemplateText(DefaultTemplatePath(DocType, DefTemplate, Folder), true);
    // The built-in page is used only when nothing was read; an existing but empty template still
    // yields "\r\n" and keeps the page out. Other types without a template start empty.
    if (text.isEmpty() && DocType == dtHTML)
        text = BuiltInHtmlPage();
    return text;
}

// Both of these files live in the program data folder, not in the settings folder.
QString NewDocIniFile() { return ProgramDataFolder() + QStringLiteral("/newdoc.ini"); }
QString MiscIniFile() { return ProgramDataFolder() + QStringLiteral("/misc.ini"); }
QString CssFontsIniFile()
{
    // Empty while there is no settings folder.
    return SettingsFolder.isEmpty() ? QString() : WithSlash(SettingsFolder) + QStringLiteral("cssfonts.ini");
}

QStringList DataFileSectionNames(const QString &File, const QString &Section)
{
    QStringList out;
    if (File.isEmpty() || !QFileInfo(File).isFile())
        return out;
    try {
        TMemDataFile f(File);
        QStringList lines;
        // ReadSectionValues gives "name=value" lines; only the part before the first "=" is kept,
        // and lines with no name are dropped.
        f.ReadSectionValues(Section, lines);
        for (const QString &l : lines) {
            const qsizetype eq = l.indexOf(u'=');
            if (eq > 0)
                out << l.left(eq);
        }
    } catch (...) {
    }
    // Exceptions are swallowed; the list holds whatever was collected before one occurred.
    return out;
}

QString DataFileValue(const QString &File, const QString &Section, const QString &Name)
{
    if (File.isEmpty() || !QFileInfo(File).isFile())
        return QString();
    try {
        TMemDataFile f(File);
        return f.ReadString(Section, Name, QString());
    } catch (...) {
        return QString();
    }
}

QStringList DataFileSectionLines(const QString &File, const QString &Section)
{
    QStringList lines;
    if (File.isEmpty() || !QFileInfo(File).isFile())
        return lines;
    try {
        TMemDataFile f(File);
        f.ReadSectionValues(Section, lines);
    } catch (...) {
        // Cleared so that a failed read returns no partial lines.
        lines.clear();
    }
    return lines;
}

QString NewDocTemplatePath(const QString &NewDocIni, const QString &FileType, const QString &Folder)
{
    // The file type names the section. Backslashes in the stored path become slashes and cleanPath
    // resolves "..", e.g. Template "HTML\..\PHP\a.php" under "/t" gives "/t/PHP/a.php".
    const QString t = DataFileValue(NewDocIni, FileType, QStringLiteral("Template"));
    if (t.isEmpty() || Folder.isEmpty())
        return QString();
    QString rel = t;
    rel.replace(u'\\', u'/');
    return QDir::cleanPath(WithSlash(Folder) + rel);
}

QStringList TemplateTabs(const QString &NewDocIni, const QString &Folder)
{
    QStringList tabs;
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return tabs;
    // Tabs listed in the "%tabs" section come first, trimmed and in stored order, whether or not
    // such an entry exists. Each other entry of Folder, files included, follows in
    // case-insensitive name order unless it matches a listed tab, ignoring case.
    for (const QString &l : DataFileSectionLines(NewDocIni, QStringLiteral("%tabs")))
        if (!l.trimmed().isEmpty())
            tabs << l.trimmed();
    const QStringList entries =
        QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &e : entries) {
        bool known = false;
        for (const QString &t : tabs)
            known |= t.compare(e, Qt::CaseInsensitive) == 0;
        if (!known)
            tabs << e;
    }
    return tabs;
}

static int TemplateImage(const QString &FileName)
{
    // Image index by document type: 1 HTML, 2 CSS, 3 JavaScript, 4 PHP, 0 for anything else.
    switch (DocTypeForFileName(FileName)) {
    case dtPHP:
        return 4;
    case dtJavaScript:
        return 3;
    case dtCSS:
        return 2;
    case dtHTML:
        return 1;
    default:
        return 0;
    }
}

static void ListInto(const QString &Folder, const QString &Prefix, QList<TTemplateEntry> &Out, int Depth)
{
    // The depth limit of 32 nested folders bounds the recursion; folders that are symbolic links
    // are not entered, so a link cycle cannot recurse.
    if (Depth > 32)
        return;
    const QDir d(Folder);
    // Subfolders are walked before this folder's files, so files in nested folders come ahead of
    // files at this level.
    for (const QFileInfo &sub : d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (!sub.isSymLink())
            ListInto(sub.filePath(), Prefix + sub.fileName() + u'/', Out, Depth + 1);
    for (const QFileInfo &f : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase)) {
        TTemplateEntry e;
        // Only the last suffix is dropped, e.g. "page.min.htm" gives the caption "page.min";
        // RelativePath keeps the folder prefix joined with "/".
        e.Caption = f.completeBaseName();
        e.RelativePath = Prefix + f.fileName();
        e.Image = TemplateImage(f.fileName());
        Out << e;
    }
}

QList<TTemplateEntry> ListTemplateFiles(const QString &TabFolder)
{
    QList<TTemplateEntry> out;
    if (QFileInfo(TabFolder).isDir())
        ListInto(TabFolder, QString(), out, 0);
    return out;
}

bool EnsureUserTemplates(const QString &Folder, const QString &SourceFolder)
{
    // Nothing is copied when there is no target name or the source is not a folder.
    if (Folder.isEmpty() || !QFileInfo(SourceFolder).isDir())
        return false;
    QDir target(Folder);
    // A target that already holds any entry counts as done and is left as it is, so existing user
    // templates are never overwritten.
    if (target.exists() && !target.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        return true;
    // ok turns false when any folder or copy fails, but copying goes on for the rest; QFile::copy
    // does not replace an existing file.
    bool ok = QDir().mkpath(Folder);
    QDirIterator it(SourceFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir src(SourceFolder);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = src.relativeFilePath(file);
        const QString dest = WithSlash(Folder) + rel;
        ok &= QDir().mkpath(QFileInfo(dest).absolutePath());
        ok &= QFile::copy(file, dest);
    }
    return ok;
}

// ---------------------------------------------------------------------------
// The page wizard

static QString Hex(unsigned Rgb) { return QStringLiteral("#%1").arg(Rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

QString WizardStyleSheet(const TWizardFields &F, int RuleFormat, const QString &Indent)
{
    const int r = RuleFormat;
    // RuleFormat 0 keeps each rule on one line; 1 puts the declarations on their own lines after "
    // {"; 2 also moves "{" to its own line. Values above 2 put "{" right after the selector and no
    // break after "}", while declarations still end with a break. Negative values use those braces
    // with "; " between declarations.
    const QString opener = r == 0 ? QStringLiteral(" {")
                           : r == 1 ? QStringLiteral(" {\r\n")
                           : r == 2 ? QStringLiteral("\r\n{\r\n")
                                    : QStringLiteral("{");
    const QString declEnd = r <= 0 ? QStringLiteral("; ") : QStringLiteral(";\r\n");
    const QString closer = r == 0 ? QStringLiteral("}\r\n")
                           : (r == 1 || r == 2) ? QStringLiteral("}\r\n\r\n")
                                                : QStringLiteral("}");
    auto rule = [&](const QString &Selector, const QStringList &Decls) {
        QString s = Selector + opener;
        for (const QString &d : Decls)
            s += Indent + d + declEnd;
        return s + closer;
    };
    QString css;
    // The font code goes at the top of the sheet only when IsHtml is false.
    if (!F.IsHtml && !F.FontCode.isEmpty())
        css += F.FontCode + QStringLiteral("\r\n\r\n");
    // The body rule appears only when at least one of its five values is set; Margin is a bare
    // number and gets "px" appended.
    if (F.BgColor || F.TextColor || !F.Font.isEmpty() || !F.FontSize.isEmpty() || !F.Margin.isEmpty()) {
        QStringList d;
        if (F.BgColor)
            d << QStringLiteral("background-color: ") + Hex(*F.BgColor);
        if (F.TextColor)
            d << QStringLiteral("color: ") + Hex(*F.TextColor);
        if (!F.Font.isEmpty())
            d << QStringLiteral("font-family: ") + F.Font;
        if (!F.FontSize.isEmpty())
            d << QStringLiteral("font-size: ") + F.FontSize;
        if (!F.Margin.isEmpty())
            d << QStringLiteral("margin: ") + F.Margin + QStringLiteral("px");
        css += rule(QStringLiteral("body"), d);
    }
    // Turning link underlines off gives "a" a "text-decoration: none" declaration even when there
    // is no link color.
    if (F.LinkColor || !F.UnderlineLinks) {
        QStringList d;
        if (F.LinkColor)
            d << QStringLiteral("color: ") + Hex(*F.LinkColor);
        if (!F.UnderlineLinks)
            d << QStringLiteral("text-decoration: none");
        css += rule(QStringLiteral("a"), d);
    }
    if (F.VlinkColor)
        css += rule(QStringLiteral("a:visited"), {QStringLiteral("color: ") + Hex(*F.VlinkColor)});
    // The hover rule restores the underline when links are not underlined but hover is, and
    // removes it in the opposite case. With both off it is still written, possibly with no
    // declarations, and hover then follows the "none" of the "a" rule.
    if (F.AlinkColor || !F.UnderlineLinks || !F.UnderlineHover) {
        QStringList d;
        if (F.AlinkColor)
            d << QStringLiteral("color: ") + Hex(*F.AlinkColor);
        if (!F.UnderlineLinks && F.UnderlineHover)
            d << QStringLiteral("text-decoration: underline");
        if (F.UnderlineLinks && !F.UnderlineHover)
            d << QStringLiteral("text-decoration: none");
        css += rule(QStringLiteral("a:hover"), d);
    }
    return css;
}

QString WizardPage(const TWizardFields &F, const QString &StyleSheet)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString q = QStringLiteral("\"");
    // XHTML is recognised by " XHTML " with spaces in the doctype text; it switches empty tags to
    // " />" and wraps the style in CDATA comments instead of "<!--".
    const bool xhtml = F.DoctypeText.contains(QLatin1String(" XHTML "));
    const QString tagEnd = xhtml ? QStringLiteral(" />") : QStringLiteral(">");
    QString head = QStringLiteral("<title>") + F.Title + QStringLiteral("</title>");
    if (!F.Charset.isEmpty())
        head += crlf + QStringLiteral("<meta http-equiv=") + q + QStringLiteral("content-type") + q +
                QStringLiteral(" content=") + q + QStringLiteral("text/html; charset=") + F.Charset + q + tagEnd;
    // The description and keywords tags are written with empty content.
    if (F.InsertMeta)
        for (const char *name : {"description", "keywords"})
            head += crlf + QStringLiteral("<meta name=") + q + QLatin1String(name) + q + QStringLiteral(" content=") +
                    q + q + tagEnd;
    if (!F.FontCode.isEmpty() && FontLinkTagHook) {
        const QString link = FontLinkTagHook(F.FontCode, xhtml);
        if (!link.isEmpty())
            head += crlf + link;
    }
    // A style block is written when asked for or when there is a sheet, so InsertStyle with an
    // empty sheet still gives an empty block.
    if (F.InsertStyle || !StyleSheet.isEmpty())
        head += crlf + QStringLiteral("<style type=") + q + QStringLiteral("text/css") + q + QStringLiteral(">") + crlf +
                (xhtml ? QStringLiteral("/*<![CDATA[*/") : QStringLiteral("<!--")) + crlf + StyleSheet + crlf +
                (xhtml ? QStringLiteral("/*]]>*/") : QStringLiteral("-->")) + crlf + QStringLiteral("</style>");
    QString body = QStringLiteral("<html>\r\n\r\n<head>\r\n") + head + crlf + QStringLiteral("</head>") +
                   QStringLiteral("\r\n\r\n<body>\r\n\r\n<!-- page content goes here -->\r\n\r\n</body>\r\n\r\n</html>");
    if (!F.DoctypeText.isEmpty()) {
        QString dt = F.DoctypeText;
        // A literal backslash followed by "n" in the doctype text becomes a line break, so a
        // doctype stored on one line can span several.
        dt.replace(QLatin1String("\\n"), crlf);
        body = dt + QStringLiteral("\r\n\r\n") + body;
    }
    return body;
}

QString WizardPreviewPage(const QString &Page)
{
    QString p = Page;
    // The sample text goes right after the first "<body>", 6 characters long; a page without that
    // exact lowercase tag is returned unchanged.
    const qsizetype at = p.indexOf(QLatin1String("<body>"));
    if (at < 0)
        return p;
    p.insert(at + 6, QStringLiteral("This is sample body text.<br><br>\r\n"
                                    "This sentence holds a <a href=\"#sample\">sample link</a>.\r\n"));
    return p;
}

// With TabsToSpaces the unit is BlockIndent spaces, a negative count giving none; otherwise it is
// a single tab.
QString CurrentIndentUnit() { return TabsToSpaces ? QString(std::max(BlockIndent, 0), u' ') : QStringLiteral("\t"); }
