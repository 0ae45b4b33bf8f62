/*
 * Gives each shared parser its token styles. InitParserStyles finds the parser's generated table
 * and sets every row's colours for the active theme inside one BeginUpdate/EndUpdate pair. It then
 * loads the custom rules of the matching parser-list entry, and last the stored scheme colours, so
 * the user's stored colours override the defaults. The custom mark is kept as a dynamic Qt
 * property on the parser object.
 */
#include "parserstyledefaults.h"

#include "appsettings.h"
#include "constants.h"
#include "parserstyles.h"
#include "parserstyles_gen.h"
#include "services.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

namespace {

const char TagProperty[] = "vellumoParserTag";

QStringList ReadRuleLines(const QString &FileName, bool &Ok)
{
    // Ok stays false on an open or read error. A BOM is removed, CRLF and lone CR become LF, and
    // one empty last element left by a final newline is dropped. For example "a\r\nb\r\n" gives
    // ["a", "b"].
    Ok = false;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (f.error() != QFileDevice::NoError)
        return {};
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    Ok = true;
    return lines;
}

// The custom parser file of the parser list's entry named ParserName.
QString CustomParserFile(const QString &ParserName)
{
    // The first entry whose name matches exactly supplies the file. With no match the result is
    // empty, which LoadCustomParserRules treats as no file.
    for (const TParserData &d : ParserList)
        if (d.ParserName == ParserName)
            return d.CustomParser;
    return {};
}

} // namespace

const TParserStyleTable *ParserStyleTables() { return kParserStyleTables; }

int ParserStyleTableCount() { return int(std::size(kParserStyleTables)); }

const TParserStyleTable *ParserStyleTable(const QString &ParserName)
{
    for (const TParserStyleTable &t : kParserStyleTables)
        if (ParserName == QStringView(t.ParserName))
            return &t;
    return nullptr;
}

bool SetParserStyleDefaults(TEasyEditorParser &Parser, const QString &StyleName, const QString &Description,
                            TEasyFontStyles FontStyle, TEasyColor DarkBack, TEasyColor DarkText,
                            TEasyColor LightBack, TEasyColor LightText)
{
    TEasyParserStyles &styles = Parser.Styles();
    int index = Parser.GetStyleByName(StyleName);
    // The token lookup's index is used only when it is in range and names a style equal to
    // StyleName, ignoring case; otherwise the styles are searched by name.
    if (index < 0 || index >= styles.Count() || styles.GetItem(index).Name.compare(StyleName, Qt::CaseInsensitive) != 0)
        index = styles.IndexOfName(StyleName);
    if (index < 0)
        return false;
    TEasyParserStyle &style = styles.GetItem(index);
    // The theme is read at each call, so a row takes the colours of whichever scheme is active at
    // that moment.
    const bool dark = DarkThemeActive();
    style.SetColor(dark ? DarkBack : LightBack);
    style.SetFontColor(dark ? DarkText : LightText);
    style.SetFontStyle(FontStyle);
    style.Description = Description;
    return true;
}

bool LoadCustomParserRules(TEasyEditorParser &Parser, const QString &FileName)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return false;
    bool ok = false;
    const QStringList lines = ReadRuleLines(FileName, ok);
    // A script the parser refuses keeps the built-in rules (the start-up
    // reading has told the user).
    if (!ok || ParserRulesHaveErrors(lines))
        return false;
    // The data module may have read the same file already: setting equal
    // rules again would only parse them twice.
    if (Parser.Rules() != lines)
        Parser.SetRules(lines);
    SetParserTag(Parser, 1);
    return true;
}

// A parser that was never tagged has no such property, and an invalid QVariant converts to 0.
int ParserTag(const TEasyEditorParser &Parser) { return Parser.property(TagProperty).toInt(); }

void SetParserTag(TEasyEditorParser &Parser, int Tag) { Parser.setProperty(TagProperty, Tag); }

void InitParserStyles(TEasyEditorParser &Parser, const QString &ParserName)
{
    const QString name = ParserName.isEmpty() ? SharedParserName(&Parser) : ParserName;
    const QString schemeKey = DarkThemeActive() ? QStringLiteral("ParsersDark") : QStringLiteral("Parsers");
    // Stored schemes of older builds have no "tcsscolor" values: such a
    // scheme shows CSS colours like its "tcssinteger".
    const QStringList styleMap{QStringLiteral("tcsscolor=tcssinteger")};
    const TParserStyleTable *table = ParserStyleTable(name);
    // A parser without a table gets nothing here: no defaults, no custom rules and no stored
    // colours.
    if (!table)
        return;
    TEasyParserStyles &styles = Parser.Styles();
    styles.BeginUpdate();
    for (int i = 0; i < table->Count; ++i) {
        const TParserStyleRow &r = table->Rows[i];
        SetParserStyleDefaults(Parser, QString::fromUtf16(r.Name), QString::fromUtf16(r.Description), r.FontStyle,
                               r.DarkBack, r.DarkText, r.LightBack, r.LightText);
    }
    styles.EndUpdate();
    // The result is ignored. A missing or refused file keeps the rules the parser already has.
    LoadCustomParserRules(Parser, CustomParserFile(name));
    try {
        // For example, in dark mode the colours are read from ProductKey + "ParsersDark\" + the
        // table's KeyName.
        LoadParserColors(Parser, ProductKey + schemeKey + u'\\' + QString::fromUtf16(table->KeyName), styleMap);
    } catch (const std::exception &) {
        // An unreadable store leaves the defaults.
    }
}

void InstallParserStylesHook()
{
    SetupParserStylesHook = [](TEasyEditorParser &Parser, const QString &ParserName) {
        InitParserStyles(Parser, ParserName);
    };
}
