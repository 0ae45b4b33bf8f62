/*
 * Gives the rest of the program its platform and application services through replaceable hooks:
 * each public function calls its std::function hook when one is set and otherwise falls back to a
 * default (a 1920x1080 screen, scale 1.0, a light theme, a stored window placement).
 * ResetServiceHooks clears the hooks so every call returns to these defaults. The file also gives
 * a shared syntax parser its rules: a custom script listed in ParserList when it reads and passes
 * ParserRulesHaveErrors, else the bundled definition file. Then come merged reserved words,
 * colours or styles, and a JSX look-ahead. LoadKnownSpecLists fills the HTML and CSS spec lists
 * from data files.
 */
#include "services.h"

#include <QSet>

#include "appsettings.h"
#include "constants.h"
#include "parserstyles.h"
#include "programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cmath>

std::function<QString()> ActiveDocumentFileNameHook;
std::function<double()> ScreenDpiScaleHook;
std::function<QSize()> ScreenSizeHook;
std::function<QSize()> DesktopSizeHook;
std::function<bool()> DarkThemeActiveHook;
std::function<void()> GeneralColorsChangedHook;
std::function<bool(const QString &)> FontInstalledHook;
std::function<QString()> FallbackFontNameHook;
TDataMainServices DataMain;
QStringList KnownHtmlSpecs;
QStringList KnownCssSpecs;
QStringList OpenDialogFilterList;
QStringList SaveDialogFilterList;
std::function<void(const QString &, QStringList &)> MergeCustomReservedWordsHook;
std::function<void(TEasyEditorParser &, const QString &)> SetupParserStylesHook;
TJsxTagChecker JsxTagCheckerHook;
std::function<void(TEasyEditorParser &)> InitParserScriptHook;
std::function<QString()> UsageStringHook;
TMainWindowPlacement MainWindowPlacement;
std::function<TMainWindowPlacement()> GetMainWindowPlacementHook;
std::function<void(const TMainWindowPlacement &)> SetMainWindowPlacementHook;
std::function<TFilePanelServices *()> FilePanelHook;
std::function<void(const QString &)> OpenUrlHook;
std::function<void(const QString &FileName, const QString &Problem)> CustomParserFailedHook;

namespace {

// Used by ScreenSize when no ScreenSizeHook is set, and so by DesktopSize too, which falls back to
// ScreenSize.
const QSize DefaultScreenSize(1920, 1080);

// The lines of a small data file, without blank ones; empty when the file
// cannot be read.
QStringList ReadDataLines(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    // Splitting on LF and chopping a trailing CR accepts both CR LF and LF files; a lone CR is not
    // a line break here. Lines holding only blanks are dropped, but kept lines are not trimmed.
    for (const QString &line : text.split(u'\n')) {
        QString l = line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (!l.trimmed().isEmpty())
            lines << l;
    }
    return lines;
}

void ReportCustomParserFailure(const QString &FileName, const QString &Problem)
{
    // Each file name is reported once for the life of the process; a later failure of the same
    // file stays silent even with a different problem.
    static QSet<QString> reported;
    if (reported.contains(FileName))
        return;
    reported.insert(FileName);
    if (CustomParserFailedHook)
        CustomParserFailedHook(FileName, Problem);
    else
        qWarning("Custom highlighter script %s passed over: %s", qPrintable(FileName), qPrintable(Problem));
}

void DefaultInitParserScript(TEasyEditorParser &Parser)
{
    // A parser with more than one rule is taken as already set up and is not reloaded.
    if (Parser.Rules().size() > 1)
        return;
    // Only parsers known to SharedParserName get rules; any other parser is left as it is.
    const QString name = SharedParserName(&Parser);
    if (name.isEmpty())
        return;
    QString custom;
    // The loop does not stop, so when several entries name this parser the last one with a custom
    // script wins.
    for (const TParserData &d : ParserList)
        if (d.Parser == &Parser && !d.CustomParser.isEmpty())
            custom = d.CustomParser;
    // Ok stays false unless the whole file was read. Line endings become LF (CR LF first, so it
    // does not turn into two breaks), and one empty last line, left by a final line break, is
    // removed.
    auto read = [](const QString &File, bool &Ok) {
        Ok = false;
        QFile f(File);
        if (!QFileInfo(File).isFile() || !f.open(QIODevice::ReadOnly))
            return QStringList();
        QString text = QString::fromUtf8(f.readAll());
        if (f.error() != QFileDevice::NoError)
            return QStringList();
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        QStringList rules = text.split(u'\n');
        if (!rules.isEmpty() && rules.last().isEmpty())
            rules.removeLast();
        Ok = true;
        return rules;
    };
    QStringList rules;
    bool ok = false;
    if (!custom.isEmpty()) {
        // A broken script never leaves the language unusable: the built-in
        // rules take its place and the user hears which file failed.
        rules = read(custom, ok);
        QString problem;
        if (!ok)
            problem = QStringLiteral("The file cannot be read.");
        else if (ParserRulesHaveErrors(rules, &problem))
            ok = false;
        if (!ok)
            ReportCustomParserFailure(custom, problem);
    }
    if (!ok) {
        // When even the bundled file cannot be read, the parser keeps whatever rules it had and
        // gets no styles.
        rules = read(ProgramDataFolder() + QStringLiteral("/parsers/") + ParserDefinitionFileName(name), ok);
        if (!ok)
            return;
    }
    // Merging before SetRules makes the extra words part of the rules the parser is built from.
    if (MergeCustomReservedWordsHook)
        MergeCustomReservedWordsHook(name, rules);
    Parser.SetRules(rules);
    if (SetupParserStylesHook)
        SetupParserStylesHook(Parser, name);
    else
        LoadParserColors(Parser,
                         ProductKey + (DarkThemeActive() ? QStringLiteral("ParsersDark\\") : QStringLiteral("Parsers\\"))
                             + ParserColorsLanguageKey(name),
                         {QStringLiteral("tcsscolor=tcssinteger")});
    // The checker is asked through the hook at each look-ahead, so a checker
    // installed after the parser was set up is used too.
    Parser.SetJsxLookaheadFunction(MakeJsxLookaheadFunction([](QStringView Line, qsizetype Index) {
        return JsxTagCheckerHook ? JsxTagCheckerHook(Line, Index) : TJsxTagKind::None;
    }));
}

} // namespace

QString GetActiveDocumentFileName()
{
    return ActiveDocumentFileNameHook ? ActiveDocumentFileNameHook() : QString();
}

double ScreenDpiScale()
{
    return ScreenDpiScaleHook ? ScreenDpiScaleHook() : 1.0;
}

int ScaleToScreenDpi(int Value)
{
    // std::lround rounds halves away from zero: 15 at scale 1.5 gives 22.5, which becomes 23.
    return int(std::lround(Value * ScreenDpiScale()));
}

QSize ScreenSize()
{
    return ScreenSizeHook ? ScreenSizeHook() : DefaultScreenSize;
}

QSize DesktopSize()
{
    return DesktopSizeHook ? DesktopSizeHook() : ScreenSize();
}

bool DarkThemeActive()
{
    // Without a hook the light theme is assumed.
    return DarkThemeActiveHook && DarkThemeActiveHook();
}

void SetGeneralColorsDarkOrLight()
{
    // The colours are switched before the hook runs, so a listener already reads the new set.
    CurrentColors = DarkThemeActive() ? ColorsDark : Colors;
    if (GeneralColorsChangedHook)
        GeneralColorsChangedHook();
}

bool IsFontInstalled(const QString &Family)
{
    // Without a hook every family counts as installed.
    return FontInstalledHook ? FontInstalledHook(Family) : true;
}

QString FallbackFontName()
{
    return FallbackFontNameHook ? FallbackFontNameHook() : QStringLiteral("Monospace");
}

void LoadKnownSpecLists()
{
    const QString data = ProgramDataFolder();
    KnownHtmlSpecs = ReadDataLines(data + QStringLiteral("/mldefs/html.dat"));
    KnownCssSpecs = ReadDataLines(data + QStringLiteral("/cssdefs/css.dat"));
}

// "SVG" gives "HTMLParser.dat"; a name outside the table such as "Python" gives
// "PythonParser.dat".
QString ParserDefinitionFileName(const QString &ParserName)
{
    // The files carry the shared parser objects' names; the SVG parser reads
    // the HTML rules.
    static const std::pair<const char *, const char *> files[] = {
        {"HTML", "HTMLParser"},     {"CSS", "CSSParser"}, {"SASS", "SassParser"}, {"LESS", "LessParser"},
        {"JavaScript", "JSParser"}, {"PHP", "PHPParser"}, {"XML", "XMLParser"},   {"Text", "TxtParser"},
        {"SVG", "HTMLParser"},      {"Markdown", "MarkdownParser"}};
    for (const auto &[name, file] : files)
        if (ParserName == QLatin1String(name))
            return QLatin1String(file) + QStringLiteral(".dat");
    return ParserName + QStringLiteral("Parser.dat");
}

QString SharedParserName(const TEasyEditorParser *Parser)
{
    // ParserList is searched first, so a name there wins over the DataMain fields; a null or
    // unknown parser gives an empty name.
    if (!Parser)
        return {};
    for (const TParserData &d : ParserList)
        if (d.Parser == Parser)
            return d.ParserName;
    const std::pair<TEasyEditorParser *, const char *> fields[] = {
        {DataMain.HTMLParser, "HTML"}, {DataMain.CSSParser, "CSS"},       {DataMain.SassParser, "SASS"},
        {DataMain.LessParser, "LESS"}, {DataMain.JSParser, "JavaScript"}, {DataMain.PHPParser, "PHP"},
        {DataMain.XMLParser, "XML"},   {DataMain.TxtParser, "Text"},      {DataMain.SVGParser, "SVG"},
        {DataMain.MarkdownParser, "Markdown"},
    };
    for (const auto &[parser, name] : fields)
        if (parser == Parser)
            return QString::fromLatin1(name);
    return {};
}

QString ParserColorsLanguageKey(const QString &ParserName)
{
    return ParserName == QLatin1String("JavaScript") ? QStringLiteral("JS") : ParserName;
}

void InitParserScript(TEasyEditorParser &Parser)
{
    if (InitParserScriptHook)
        InitParserScriptHook(Parser);
    else
        DefaultInitParserScript(Parser);
}

QString GetUsageString()
{
    return UsageStringHook ? UsageStringHook() : QString();
}

TMainWindowPlacement GetMainWindowPlacement()
{
    // The stored placement is read only when no hook is set; with a hook it may be stale.
    return GetMainWindowPlacementHook ? GetMainWindowPlacementHook() : MainWindowPlacement;
}

void SetMainWindowPlacement(const TMainWindowPlacement &Placement)
{
    if (SetMainWindowPlacementHook)
        SetMainWindowPlacementHook(Placement);
    else
        MainWindowPlacement = Placement;
}

TFilePanelServices *FilePanel()
{
    // Callers must handle nullptr, which is what they get when no panel hook is set.
    return FilePanelHook ? FilePanelHook() : nullptr;
}

void OpenWebUrl(const QString &Url)
{
    if (OpenUrlHook) {
        OpenUrlHook(Url);
        return;
    }
    const QUrl url(Url);
    // Without a hook only http and https addresses are opened, through xdg-open as a detached
    // process; any other scheme is ignored silently.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

// Clears only the hooks; data such as MainWindowPlacement, DataMain and the spec and filter lists
// keeps its values.
void ResetServiceHooks()
{
    ActiveDocumentFileNameHook = nullptr;
    ScreenDpiScaleHook = nullptr;
    ScreenSizeHook = nullptr;
    DesktopSizeHook = nullptr;
    DarkThemeActiveHook = nullptr;
    GeneralColorsChangedHook = nullptr;
    FontInstalledHook = nullptr;
    FallbackFontNameHook = nullptr;
    MergeCustomReservedWordsHook = nullptr;
    SetupParserStylesHook = nullptr;
    JsxTagCheckerHook = nullptr;
    InitParserScriptHook = nullptr;
    UsageStringHook = nullptr;
    GetMainWindowPlacementHook = nullptr;
    SetMainWindowPlacementHook = nullptr;
    FilePanelHook = nullptr;
    OpenUrlHook = nullptr;
    CustomParserFailedHook = nullptr;
}

bool ParserRulesHaveErrors(const QStringList &Rules, QString *Problem)
{
    // A throwaway parser built only to collect rule errors; only the first error's message is
    // passed back.
    TEasyParser probe;
    probe.SetRules(Rules);
    if (probe.RuleErrors().empty())
        return false;
    if (Problem)
        *Problem = probe.RuleErrors().front().Message;
    return true;
}
