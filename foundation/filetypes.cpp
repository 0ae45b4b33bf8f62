/*
 * Builds the file-type table and the parser list from a fixed set of rows, and answers lookups by
 * extension, type code or name. InitFileTypes appends one parser entry per kind and stores its
 * index in the kind's ParserDataIndex, linking the two lists. Each lookup scans the whole table
 * and keeps the last match, so a kind appended later wins over an earlier one with the same
 * extension, code or name.
 */
#include "filetypes.h"

#include "services.h"

namespace {

// The extension of a file name with its dot: the text from the last "." after
// the last "/" on; empty when there is none.
QString FileExtension(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // The dot must come after the last slash: in "dir.v2/readme" the dot belongs to a folder, so
    // the name has no extension.
    if (dot < 0 || dot < FileName.lastIndexOf(u'/'))
        return QString();
    return FileName.mid(dot);
}

} // namespace

int AddFileType(const TSupportedFileType &FileType)
{
    SupportedFileTypes.append(FileType);
    return int(SupportedFileTypes.size()) - 1;
}

int AddParserData(const QString &ParserName, TEasyEditorParser *Parser)
{
    TParserData d;
    d.ParserName = ParserName;
    d.Parser = Parser;
    ParserList.append(d);
    return int(ParserList.size()) - 1;
}

void InitFileTypes()
{
    struct Row
    {
        const char *Name;
        const char *Extensions;
        int DocType;
        bool SeparateAssoc;
        TEasyEditorParser *Parser;
    };
    const Row rows[] = {
        {"HTML", "htm,html,htt,hta,cfm,sgm,sgml,shtm,shtml,stm,stml,pht,phtml,xhtml,vue", dtHTML, true,
         DataMain.HTMLParser},
        {"CSS", "css", dtCSS, true, DataMain.CSSParser},
        {"SASS", "scss", dtSASS, false, DataMain.SassParser},
        {"LESS", "less", dtLESS, false, DataMain.LessParser},
        {"JavaScript", "js,json,jsx,mjs,cjs", dtJavaScript, true, DataMain.JSParser},
        {"PHP", "php,inc,class", dtPHP, true, DataMain.PHPParser},
        {"XML", "xml,xsd,xsl,xslt", dtXML, true, DataMain.XMLParser},
        {"Text", "txt,ini,inf,log,bat", dtText, true, DataMain.TxtParser},
        {"SVG", "svg", dtSVG, true, DataMain.SVGParser},
        {"Markdown", "md,markdown,mdown,mkd,mkdn", dtMarkdown, true, DataMain.MarkdownParser},
    };
    // Clearing both lists first makes a second call replace the kinds instead of duplicating them.
    SupportedFileTypes.clear();
    ParserList.clear();
    // Each row appends exactly one parser entry and one kind, so after a fresh fill kind i and
    // parser entry i share the same index.
    for (const Row &r : rows) {
        TSupportedFileType t;
        t.Name = QString::fromLatin1(r.Name);
        t.DocType = r.DocType;
        t.Extensions = QString::fromLatin1(r.Extensions);
        t.SeparateAssoc = r.SeparateAssoc;
        t.ParserDataIndex = AddParserData(t.Name, r.Parser);
        AddFileType(t);
    }
}

bool MatchesExtensionList(const QString &Extensions, const QString &FileName)
{
    // The extension keeps its dot and is lower-cased: "Page.HTML" gives ".html", which equals "."
    // + "html" from the HTML row.
    const QString ext = FileExtension(FileName).toLower().trimmed();
    if (ext.isEmpty())
        return Extensions.contains(QLatin1String("<none>"));
    for (const QString &entry : Extensions.split(u',')) {
        const QString e = entry.trimmed();
        // An empty entry (",," or a trailing comma) matches nothing.
        if (!e.isEmpty() && u'.' + e.toLower() == ext)
            return true;
    }
    return false;
}

int GetDocTypeForFile(const QString &FileName)
{
    int result = 0;
    for (const TSupportedFileType &t : SupportedFileTypes)
        if (MatchesExtensionList(t.Extensions, FileName))
            result = t.DocType;
    return result;
}

QString GetFileTypeNameForDocType(int DocType)
{
    QString result = QStringLiteral("default");
    for (const TSupportedFileType &t : SupportedFileTypes)
        if (t.DocType == DocType)
            result = t.Name;
    return result;
}

int GetDocTypeForFileTypeName(const QString &Name)
{
    int result = 0;
    for (const TSupportedFileType &t : SupportedFileTypes)
        if (t.Name == Name)
            result = t.DocType;
    return result;
}
