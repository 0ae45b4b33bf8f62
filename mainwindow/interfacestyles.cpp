/*
 * Holds the interface style table, the dark mode switch and a cache of dock styles read from XML
 * files. SetDarkMode flips the global DarkMode, recolours through SetGeneralColorsDarkOrLight,
 * reloads every parser that has already loaded its rules, and then calls the editor refresh hook.
 * DockStyle reads a style file once per base name and caches both the style and its "ML" twin.
 * Skin and dock file names pick a DPI-specific variant when it exists. ResetInterfaceStyleState
 * returns every piece of this shared state to its start.
 */
#include "interfacestyles.h"

#include "constants.h"
#include "parserstyles.h"
#include "programfolder.h"
#include "services.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

// The global read by DarkThemeActiveHook once SetDarkMode has installed it.
bool DarkMode = false;
TDarkModeHooks DarkModeHooks;

namespace {

// Indexed only through ClampInterfaceStyle, so InterfaceStyleCount entries must be present.
constexpr TInterfaceStyle Styles[InterfaceStyleCount] = {
    {u"Flat Blue", false, TStatusBarLook::Classic, 0xF0F5FB, SystemColor, false, u"LightBlue", 0xF0F5FB, false},
    {u"Flat Gray", false, TStatusBarLook::Classic, 0xEFEFF2, SystemColor, false, u"Default", 0xEFEFF2, false},
    {u"Flat Dark", true, TStatusBarLook::Classic, 0x333333, 0xFFFFFF, false, u"Dark", 0x333333, false},
    {u"Flat Dark Blue", false, TStatusBarLook::Classic, 0x293955, 0xFFFFFF, false, u"DarkBlue", 0x293955, false},
    {u"Modern Blue", false, TStatusBarLook::Gradient, 0xF0F5FB, SystemColor, true, u"LightBlue", 0xF0F5FB, false},
    {u"Classic Neutral", false, TStatusBarLook::SystemGradient, SystemColor, SystemColor, true, u"Classic",
     SystemColor, false},
    {u"Classic Colorful", false, TStatusBarLook::OfficeGradient, SystemColor, SystemColor, true, u"Classic",
     SystemColor, false},
    {u"Classic Flat", false, TStatusBarLook::SystemGradient, SystemColor, SystemColor, true, u"Classic", SystemColor,
     true},
};

// The number of parsers reloaded by the last SetDarkMode, as reported by LastParserReloadCount.
int LastReloads = 0;
bool HookInstalled = false;
// Each missing skin file is reported once until ResetInterfaceStyleState clears this set.
QSet<QString> ReportedFiles;
QHash<QString, TDockStyle> DockStyles;

// Adds a trailing slash, so "data" becomes "data/". An empty argument uses ProgramDataFolder
// instead.
QString DataFolderOr(const QString &DataFolder)
{
    if (!DataFolder.isEmpty())
        return DataFolder.endsWith(QLatin1Char('/')) ? DataFolder : DataFolder + QLatin1Char('/');
    QString d = ProgramDataFolder();
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

int ParseColor(const QString &Text)
{
    if (Text.isEmpty())
        return SystemColor;
    // "#rrggbb"
    if (Text.size() != 7 || !Text.startsWith(QLatin1Char('#')))
        return SystemColor;
    bool ok = false;
    const int v = Text.mid(1).toInt(&ok, 16);
    return ok ? v : SystemColor;
}

} // namespace

const TInterfaceStyle &InterfaceStyle(int Index) { return Styles[ClampInterfaceStyle(Index)]; }

// Any index outside 0..InterfaceStyleCount-1, such as -1, maps to style 0.
int ClampInterfaceStyle(int Index) { return Index >= 0 && Index < InterfaceStyleCount ? Index : 0; }

int FindWindowColor(int Index)
{
    // Indexes 3 to 7 use fixed window colours; all others use their style's StatusColor.
    switch (ClampInterfaceStyle(Index)) {
    case 7: return 0xF2F2F2;
    case 5:
    case 6: return SystemColor;
    case 4: return 0xF0F5FB;
    case 3: return 0xCAD3E2;
    default: return InterfaceStyle(Index).StatusColor;
    }
}

QString GetDarkSkinThemeName() { return QStringLiteral("Quarnfold Dark"); }
QString GetLightThemeName() { return QStringLiteral("Windows"); }
QString ActiveThemeName() { return DarkMode ? GetDarkSkinThemeName() : GetLightThemeName(); }

QString GetDarkSkinFileName(int Dpi, const QString &DataFolder)
{
    const QString skins = DataFolderOr(DataFolder) + QStringLiteral("skins/");
    // At 144 dpi the 200 variant is not tried, and Dark_150.qss is used if it exists. Dark.qss is
    // returned even when it does not exist.
    if (Dpi >= 192 && QFileInfo(skins + QStringLiteral("Dark_200.qss")).isFile())
        return skins + QStringLiteral("Dark_200.qss");
    if (Dpi >= 134 && QFileInfo(skins + QStringLiteral("Dark_150.qss")).isFile())
        return skins + QStringLiteral("Dark_150.qss");
    return skins + QStringLiteral("Dark.qss");
}

QString GetDockStyleFileName(const QString &Name, int Dpi, const QString &DataFolder)
{
    const QString base = DataFolderOr(DataFolder) + QStringLiteral("dockstyles/") + Name;
    // The threshold for the 200 variant is 163 here, against 192 for skins. At 168 dpi, for
    // example, "_200.xml" is used when present.
    if (Dpi >= 163 && QFileInfo(base + QStringLiteral("_200.xml")).isFile())
        return base + QStringLiteral("_200.xml");
    if (Dpi >= 134 && QFileInfo(base + QStringLiteral("_150.xml")).isFile())
        return base + QStringLiteral("_150.xml");
    return base + QStringLiteral(".xml");
}

std::optional<TDockStyle> ReadDockStyleFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&f);
    TDockStyle s;
    bool root = false;
    // The first start element must be "dockstyle". A later element with the same name overrides
    // the earlier one, and unknown elements are ignored. A margin outside 0..64 or not a number
    // keeps the TDockStyle default.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto name = xml.name();
        if (!root) {
            if (name != QLatin1String("dockstyle"))
                return std::nullopt;
            root = true;
            s.Name = a.value(QLatin1String("name")).toString();
        } else if (name == QLatin1String("site")) {
            s.SiteBackground = ParseColor(a.value(QLatin1String("background")).toString());
            bool ok = false;
            const int m = a.value(QLatin1String("margin")).toInt(&ok);
            if (ok && m >= 0 && m <= 64)
                s.Margin = m;
        } else if (name == QLatin1String("tab")) {
            s.TabBackground = ParseColor(a.value(QLatin1String("background")).toString());
            s.TabText = ParseColor(a.value(QLatin1String("text")).toString());
            s.ActiveTabBackground = ParseColor(a.value(QLatin1String("activebackground")).toString());
            s.ActiveTabText = ParseColor(a.value(QLatin1String("activetext")).toString());
        } else if (name == QLatin1String("header")) {
            s.HeaderBackground = ParseColor(a.value(QLatin1String("background")).toString());
            s.HeaderText = ParseColor(a.value(QLatin1String("text")).toString());
            s.Border = ParseColor(a.value(QLatin1String("border")).toString());
        }
    }
    // A parse error discards everything read so far.
    if (xml.hasError() || !root)
        return std::nullopt;
    return s;
}

// Cached by name only, so the DPI and data folder of the first request decide the result until
// ForgetDockStyles. For "BlueML", the Blue file is read, then "Blue" and "BlueML" (with margin 0)
// are both stored. An unreadable file stores a default TDockStyle under both names.
const TDockStyle &DockStyle(const QString &Name, int Dpi, const QString &DataFolder)
{
    auto it = DockStyles.find(Name);
    if (it != DockStyles.end())
        return *it;
    const bool twin = Name.endsWith(QStringLiteral("ML"));
    const QString base = twin ? Name.chopped(2) : Name;
    TDockStyle s = ReadDockStyleFile(GetDockStyleFileName(base, Dpi, DataFolder)).value_or(TDockStyle());
    s.Name = base;
    TDockStyle ml = s;
    ml.Name = base + QStringLiteral("ML");
    ml.Margin = 0;
    DockStyles.insert(base, s);
    DockStyles.insert(ml.Name, ml);
    return *DockStyles.find(Name);
}

void ForgetDockStyles() { DockStyles.clear(); }

static void ReloadParsers()
{
    LastReloads = 0;
    QList<TEasyEditorParser *> parsers;
    // Collects each parser once, although ParserList and DataMain may share parsers.
    for (const TParserData &p : ParserList)
        if (p.Parser && !parsers.contains(p.Parser))
            parsers.append(p.Parser);
    for (TEasyEditorParser *p : {DataMain.HTMLParser, DataMain.CSSParser, DataMain.SassParser, DataMain.LessParser,
                                 DataMain.JSParser, DataMain.PHPParser, DataMain.XMLParser, DataMain.TxtParser,
                                 DataMain.SVGParser, DataMain.MarkdownParser})
        if (p && !parsers.contains(p))
            parsers.append(p);
    for (TEasyEditorParser *p : parsers) {
        if (p->Rules().size() <= 1)
            continue; // never loaded: it takes the scheme of the day when first used
        // Clearing the rules makes InitParserScript load them again with the colours of the
        // current mode.
        p->SetRules(QStringList());
        InitParserScript(*p);
        ++LastReloads;
    }
}

bool SetDarkMode(bool On)
{
    // Installs the theme hook on the first call only; ResetInterfaceStyleState removes it again.
    if (!HookInstalled) {
        DarkThemeActiveHook = [] { return DarkMode; };
        HookInstalled = true;
    }
    // When the mode does not change, nothing is recoloured or reloaded and false is returned.
    if (On == DarkMode)
        return false;
    DarkMode = On;
    SetGeneralColorsDarkOrLight();
    LastReloads = 0;
    // While the main form is being created, the parser reload is skipped.
    if (!(DarkModeHooks.MainFormCreating && DarkModeHooks.MainFormCreating()))
        ReloadParsers();
    if (DarkModeHooks.RefreshEditors)
        DarkModeHooks.RefreshEditors();
    return true;
}

int LastParserReloadCount() { return LastReloads; }

void ReportMissingSkinFile(const QString &FileName)
{
    if (ReportedFiles.contains(FileName))
        return;
    // The file name is recorded before reporting, so even when no ReportStatus hook is set the
    // file is not reported later.
    ReportedFiles.insert(FileName);
    if (DarkModeHooks.ReportStatus)
        DarkModeHooks.ReportStatus(QStringLiteral("Style file not found: %1 (the built-in dark colours are used)")
                                       .arg(FileName));
}

// Clears the hooks and removes the theme hook only if this module installed it, then recolours for
// light mode.
void ResetInterfaceStyleState()
{
    DarkMode = false;
    LastReloads = 0;
    ReportedFiles.clear();
    DockStyles.clear();
    DarkModeHooks = TDarkModeHooks();
    if (HookInstalled) {
        DarkThemeActiveHook = nullptr;
        HookInstalled = false;
    }
    SetGeneralColorsDarkOrLight();
}
