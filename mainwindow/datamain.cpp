/*
 * Holds the program's shared editing data and helpers: ten syntax parsers with built-in styles, a
 * spell checker created on first use, the list of recently closed tabs that drives the reopen
 * action, error marks on source lines, and helpers for dialog filters, indentation, image list
 * names and inline CSS colour previews. The first TDataMain constructed becomes the run's
 * instance. It publishes its parsers into the DataMain fields and installs the parser style,
 * reserved word and spell service hooks, and its destructor clears all of these so nothing points
 * at freed parsers. A language change runs from siLang1 through UpdateStrings, then the action
 * module's ApplyLanguage, then StringsUpdated.
 */
#include "datamain.h"

#include "appfolders.h"
#include "appsettings.h"
#include "colors.h"
#include "constants.h"
#include "dataactions.h"
#include "datafile.h"
#include "easysource.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "programfolder.h"
#include "services.h"
#include "settingsstore.h"
#include "spelling.h"

#include <QFileInfo>

#include <cctype>
#include <cmath>

// Entries alternate description and masks, separated by '|'; the masks of one entry are separated
// by ';'.
const QString OpenDialogACFilter = QStringLiteral(
    "All Web Documents|*.htm;*.html;*.css;*.js;*.vbs;*.md;*.markdown|HTML Documents|*.htm;*.html|"
    "CSS Documents|*.css|Scripts|*.js;*.vbs|Markdown Documents|*.md;*.markdown;*.mdown;*.mkd;*.mkdn|"
    "All Files|*.*");
const QString OpenPictureDialogACFilter = QStringLiteral(
    "All Image Files (*.gif;*.jpg;*.jpeg;*.png;*.svg;*.webp;*.bmp)|*.gif;*.jpg;*.jpeg;*.png;*.svg;*.webp;*.bmp|"
    "GIF and JPEG Images (*.gif;*.jpg;*.jpeg)|*.gif;*.jpg;*.jpeg|PNG Images (*.png)|*.png|"
    "SVG Images (*.svg)|*.svg|WebP Images (*.webp)|*.webp|Bitmap Images (*.bmp)|*.bmp|All Files|*.*");

double DpiScaleFactor = 1.0;
// When set, CssColorValueAt hands every call to this hook and skips its own scan; the third
// argument is the program data folder with a trailing slash.
std::function<QString(const QString &, int, const QString &)> CssColorValueAtHook;

namespace {

// Set only by a constructor that finds it null, and cleared only by that same object's destructor.
TDataMain *gInstance = nullptr;

// The five built-in styles every shared parser starts with.
void SetBuiltInStyles(TEasyEditorParser &Parser, bool TextParser)
{
    // One built-in style's text and background colours.
    struct Row
    {
        const char *Name;
        TEasyColor Text, Back;
    };
    // Only "Inactive Selection" differs between parsers: the text parser uses the highlight
    // colours, so an inactive selection looks like an active one; other parsers keep the text
    // colour and use a button-face background.
    const Row rows[] = {
        {"Active Selection", ParserStyleSysHighlightText, ParserStyleSysHighlight},
        {"Inactive Selection", TextParser ? ParserStyleSysHighlightText : EasyNoColor,
         TextParser ? ParserStyleSysHighlight : EasySysColorBtnFace},
        {"Search Match", ParserStyleSysHighlightText, ParserStyleSysHighlight},
        {"Disabled Color", EasySysColorBtnFace, EasyNoColor},
        {"ReadOnly Color", EasySysColorBtnFace, EasyNoColor},
    };
    TEasyParserStyles &styles = Parser.Styles();
    styles.BeginUpdate();
    for (const Row &r : rows) {
        // A style the parser lacks is skipped rather than created.
        const int i = styles.IndexOfName(QLatin1String(r.Name));
        if (i < 0)
            continue;
        styles.GetItem(i).SetFontColor(r.Text);
        styles.GetItem(i).SetColor(r.Back);
    }
    // SkipUpdate is set only for this one EndUpdate and reset right after it.
    styles.SkipUpdate = true;
    styles.EndUpdate();
    styles.SkipUpdate = false;
}

} // namespace

namespace {

// The spell checker's configuration: one key per user under the shared key.
QString SpellConfigKey()
{
    // Without USER, every such user shares the "default" key.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("default");
    return QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\Spell\\") + user;
}

const QString MainDictionaryValue = QStringLiteral("MainDictionary");

} // namespace

// Builds the checker on the first call only, so the stored dictionary name is read once per
// instance. A non-empty stored name replaces SpellDictionaryName; an empty or missing one keeps
// it. The user word list is set before the dictionary loads.
TSpellChecker &TDataMain::AddictSpell()
{
    if (!FSpell) {
        try {
            TRegistryAPI reg(IsPortable || ImportRun);
            reg.SetRootKey(HKEY_CURRENT_USER);
            if (reg.OpenKey(SpellConfigKey(), false) && reg.ValueExists(MainDictionaryValue)) {
                const QString name = reg.ReadString(MainDictionaryValue);
                if (!name.isEmpty())
                    SpellDictionaryName = name;
            }
        } catch (const std::exception &) {
            // An unreadable configuration leaves the default dictionary.
        }
        FSpell = std::make_unique<TSpellChecker>();
        FSpell->SetUserWordList(GetBaseFolder() + QStringLiteral("spelling/user.dic"));
        FSpell->Load(SpellDictionaryName);
    }
    return *FSpell;
}

// On a failed load the previous dictionary, if there was one, is loaded again, and
// SpellDictionaryName and the stored value stay as they were. Only a successful load is remembered
// and written, with the key opened with true here, unlike the read in AddictSpell.
bool TDataMain::SetSpellDictionary(const QString &Name)
{
    TSpellChecker &checker = AddictSpell();
    const QString old = checker.Name();
    if (!checker.Load(Name)) {
        if (!old.isEmpty())
            checker.Load(old);
        return false;
    }
    SpellDictionaryName = Name;
    try {
        TRegistryAPI reg(IsPortable || ImportRun);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(SpellConfigKey(), true))
            reg.WriteString(MainDictionaryValue, Name);
    } catch (const std::exception &) {
        // The choice holds for this run.
    }
    return true;
}

// Index 7 is named TxtParser below, and it alone gets the text parser's selection colours.
TDataMain::TDataMain(QObject *Parent) : QObject(Parent)
{
    for (int i = 0; i < 10; ++i) {
        FParsers[i] = std::make_unique<TEasyEditorParser>();
        SetBuiltInStyles(*FParsers[i], i == 7);
    }
    static const char *const names[] = {"HTMLParser", "CSSParser", "SassParser", "LessParser", "JSParser",
                                        "PHPParser",  "XMLParser", "TxtParser",  "SVGParser",  "MarkdownParser"};
    for (int i = 0; i < 10; ++i)
        FParsers[i]->setObjectName(QLatin1String(names[i]));
    // Later instances keep their own parsers but publish nothing and install no hooks.
    if (!gInstance) {
        gInstance = this;
        DataMain.HTMLParser = HTMLParser();
        DataMain.CSSParser = CSSParser();
        DataMain.SassParser = SassParser();
        DataMain.LessParser = LessParser();
        DataMain.JSParser = JSParser();
        DataMain.PHPParser = PHPParser();
        DataMain.XMLParser = XMLParser();
        DataMain.TxtParser = TxtParser();
        DataMain.SVGParser = SVGParser();
        DataMain.MarkdownParser = MarkdownParser();
        SetupParserStylesHook = [](TEasyEditorParser &Parser, const QString &ParserName) {
            InitParserStyles(Parser, ParserName);
            Parser.CustomStyleFunction = CssColorStyle;
        };
        MergeCustomReservedWordsHook = [](const QString &, QStringList &Rules) { InitParserCustomReswords(Rules); };
        // The service is built once, on the first call. Its lookup asks DataMainModule each time,
        // so it yields nullptr once the instance is gone, and it creates the checker on demand.
        SpellServiceHook = []() -> ISpellService * {
            static TSpellCheckerService service(
                [] { return DataMainModule() ? &DataMainModule()->AddictSpell() : nullptr; });
            return &service;
        };
    }
    // Every instance connects, not just the run's instance.
    connect(&siLang1, &TLanguageContainer::LanguageChanged, this, &TDataMain::siLang1ChangeLanguage);
}

// Only the run's instance has cleanup to do, because only it published parsers and hooks.
TDataMain::~TDataMain()
{
    if (gInstance != this)
        return;
    gInstance = nullptr;
    // The document memory keeps the newest 99 documents.
    if (!SettingsFolder.isEmpty() && QFileInfo::exists(SettingsFolder + QStringLiteral("memory.ini")))
        TrimDocumentMemoryFile();
    SpellServiceHook = nullptr;
    // Nothing may keep pointing at the parsers that go now.
    TEasyEditorParser **fields[] = {&DataMain.HTMLParser, &DataMain.CSSParser, &DataMain.SassParser,
                                   &DataMain.LessParser, &DataMain.JSParser,  &DataMain.PHPParser,
                                   &DataMain.XMLParser,  &DataMain.TxtParser, &DataMain.SVGParser,
                                   &DataMain.MarkdownParser};
    for (TEasyEditorParser **f : fields)
        *f = nullptr;
    // Parser list entries pointing at this object's parsers are cleared; entries with other
    // parsers are left alone.
    for (TParserData &d : ParserList)
        for (const auto &p : FParsers)
            if (d.Parser == p.get())
                d.Parser = nullptr;
    SetupParserStylesHook = nullptr;
    MergeCustomReservedWordsHook = nullptr;
}

TDataMain *DataMainModule() { return gInstance; }

void TDataMain::UpdateStrings()
{
    ::UpdateStrings([this](const QString &Key) { return siLang1.Text(Key); });
}

void TDataMain::siLang1ChangeLanguage()
{
    UpdateStrings();
    if (TDataActions *actions = DataActions())
        actions->ApplyLanguage(siLang1.ActiveLanguage(), siLang1.FileName());
    emit StringsUpdated();
}

// Empty text and a repeat of the last text seen are ignored, so one clipboard content adds a
// single history entry however often it is reported.
void TDataMain::ClipboardChanged(const QString &Text)
{
    if (Text.isEmpty() || Text == ClipboardBuff)
        return;
    ClipboardBuff = Text;
    ClipboardHistory.Add(Text);
    if (ClipboardPanelRefresh)
        ClipboardPanelRefresh();
}

// Names starting with '*' are not recorded. Matching ignores letter case, and a repeat is moved to
// the end so the last entry is always the newest: [a, b, c] plus "A" gives [b, c, a].
void TDataMain::AddToClosedTabsList(const QString &FileName)
{
    if (FileName.isEmpty() || FileName.startsWith(u'*'))
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < RecentlyClosedTabs.size(); ++i)
        if (RecentlyClosedTabs[i].compare(FileName, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    if (at < 0)
        RecentlyClosedTabs << FileName;
    else
        RecentlyClosedTabs.move(at, RecentlyClosedTabs.size() - 1);
    UpdateReopenClosedTab();
}

// Removes only the first case-insensitive match, and refreshes the reopen action even when nothing
// matched.
void TDataMain::RemoveFromClosedTabsList(const QString &FileName)
{
    for (qsizetype i = 0; i < RecentlyClosedTabs.size(); ++i)
        if (RecentlyClosedTabs[i].compare(FileName, Qt::CaseInsensitive) == 0) {
            RecentlyClosedTabs.removeAt(i);
            break;
        }
    UpdateReopenClosedTab();
}

QString TDataMain::GetLastClosedTab() const
{
    return RecentlyClosedTabs.isEmpty() ? QString() : RecentlyClosedTabs.last();
}

// Does nothing before the action module exists.
void TDataMain::UpdateReopenClosedTab()
{
    if (TDataActions *actions = DataActions())
        actions->Action(ActionId::ActTabReopenClosed)->SetEnabled(!RecentlyClosedTabs.isEmpty());
}

// Lines outside the source are ignored.
void TDataMain::SetInvalidSyntaxLine(TCustomEasyEditSource &Source)
{
    const int line = Source.InvalidSyntaxLine();
    if (line >= 0 && line < Source.Strings().Count())
        SetLineStyle(Source, LineStyleNone, LineStyleError, line);
}

void TDataMain::ClearInvalidSyntaxLine(TCustomEasyEditSource &Source)
{
    const int line = Source.InvalidSyntaxLine();
    if (line >= 0 && line < Source.Strings().Count())
        SetLineStyle(Source, LineStyleError, LineStyleNone, line);
}

// Setting the error style succeeds only on an unstyled line, or when OldValue is the breakpoint
// style. When clearing it, a bookmarked line first takes the bookmark style; if the line then no
// longer shows the error style, each error-styled line of the source gets Value instead. Setting
// LineStyleNone on the source's invalid syntax line restores the error style, so the mark survives
// while the source still reports that line.
void TDataMain::SetLineStyle(TCustomEasyEditSource &Source, int OldValue, int Value, int Index)
{
    if (Index < 0 || Index >= Source.Strings().Count())
        return;
    if (Value == LineStyleError) {
        if (Source.GetLineStyle(Index) != LineStyleNone && OldValue != LineStyleBreakpoint)
            return;
        Source.SetLineStyle(Index, LineStyleError);
        return;
    }
    if (OldValue == LineStyleError) {
        if (Source.GetLineBookMark(Index) >= 0)
            Source.SetLineStyle(Index, LineStyleBookmarked);
        if (Source.GetLineStyle(Index) != LineStyleError) {
            for (int i = 0; i < Source.Strings().Count(); ++i)
                if (Source.GetLineStyle(i) == LineStyleError)
                    Source.SetLineStyle(i, Value);
            return;
        }
        Source.SetLineStyle(Index, Value);
        return;
    }
    if (Index == Source.InvalidSyntaxLine() && Value == LineStyleNone)
        Source.SetLineStyle(Index, LineStyleError);
    else
        Source.SetLineStyle(Index, Value);
}

// Each value of Section becomes one rule: value "color" gives "scssstyle 'color' scssafterproperty
// tcssresword" for the call below. A missing or unreadable file gives no rules.
QStringList BuildReswordRules(const QString &IniFile, const QString &Section, const QString &State,
                              const QString &Token, const QString &NextState)
{
    if (!QFileInfo(IniFile).isFile())
        return {};
    QStringList lines;
    try {
        const TMemDataFile file(IniFile);
        file.ReadSectionValues(Section, lines);
    } catch (const EDataFileError &) {
        return {};
    }
    QStringList rules;
    for (const QString &l : lines)
        rules << State + QStringLiteral(" '") + l + QStringLiteral("' ") + NextState + u' ' + Token;
    return rules;
}

void InitParserCustomReswords(QStringList &Rules)
{
    qsizetype a = -1, c = -1;
    for (qsizetype i = 0; i < Rules.size(); ++i) {
        if (a < 0 && Rules[i].contains(QLatin1String("//@@@CSS")))
            a = i;
        else if (a >= 0 && Rules[i].contains(QLatin1String("//CSS@@@"))) {
            c = i;
            break;
        }
    }
    if (a < 0 || c < 0)
        return;
    const QStringList generated =
        BuildReswordRules(ProgramDataFolder() + QStringLiteral("/cssdefs/") + CSSSpec + QStringLiteral(".ini"),
                          QStringLiteral("%properties"), QStringLiteral("scssstyle"), QStringLiteral("tcssresword"),
                          QStringLiteral("scssafterproperty"));
    bool blank = true;
    for (const QString &g : generated)
        blank = blank && g.trimmed().isEmpty();
    if (blank)
        return;
    Rules.erase(Rules.begin() + a + 1, Rules.begin() + c);
    for (qsizetype i = 0; i < generated.size(); ++i)
        Rules.insert(a + 1 + i, generated[i]);
}

// A negative BlockIndent counts as zero, which gives an empty unit.
QString GetIndentUnit()
{
    return TabsToSpaces ? QString(qMax(0, BlockIndent), u' ') : QStringLiteral("\t");
}

// Each tab counts as a full TabSize regardless of its column: "\tab" with TabSize 4 gives 3 + 1 ×
// 3 = 6.
int LengthWithTabsExpanded(const QString &Text)
{
    return int(Text.size() + Text.count(u'\t') * (qMax(0, TabSize) - 1));
}

// Keeps the last 99 sections in file order: with 120 sections, the first 21 are erased. An empty
// FileName means memory.ini in the settings folder.
void TrimDocumentMemoryFile(const QString &FileName)
{
    const QString file = FileName.isEmpty() ? SettingsFolder + QStringLiteral("memory.ini") : FileName;
    try {
        TMemDataFile ini(file);
        QStringList sections;
        ini.ReadSections(sections);
        for (qsizetype i = 0; i + 99 < sections.size(); ++i)
            ini.EraseSection(sections[i]);
        ini.UpdateFile();
    } catch (const EDataFileError &) {
        // An unreadable or unwritable state file is left as it is.
    }
}

// Dpi 144 scales to 150, so "Tools16" becomes "Tools24" and SourceDpi becomes 144. Dpi 192 scales
// to 200, so "…32" becomes "…64" with SourceDpi 192. Under 150, or with a suffix other than 16 or
// 32, the name is unchanged and SourceDpi stays 96.
QString ImageListNameForDpi(const QString &Name, int Dpi, int *SourceDpi)
{
    const int scale = int(std::lround(Dpi * 100.0 / 96.0));
    if (SourceDpi)
        *SourceDpi = 96;
    if (scale < 150 || Name.size() < 2)
        return Name;
    const QString suffix = Name.right(2);
    const bool high = scale >= 200;
    QString to;
    if (suffix == QLatin1String("16"))
        to = high ? QStringLiteral("32") : QStringLiteral("24");
    else if (suffix == QLatin1String("32"))
        to = high ? QStringLiteral("64") : QStringLiteral("48");
    else
        return Name;
    if (SourceDpi)
        *SourceDpi = high ? 192 : 144;
    return Name.left(Name.size() - 2) + to;
}

void RebuildDialogFilters()
{
    auto fromTypes = [] {
        QStringList list;
        for (const TSupportedFileType &t : SupportedFileTypes) {
            QStringList masks;
            for (const QString &e : t.Extensions.split(u',', Qt::SkipEmptyParts))
                if (e.trimmed() != QLatin1String("<none>"))
                    masks << QStringLiteral("*.") + e.trimmed();
            if (!masks.isEmpty())
                list << t.Name + QStringLiteral(" files=") + masks.join(u';');
        }
        list << QStringLiteral("All files=*.*");
        return list;
    };
    if (OpenDialogFilterList.isEmpty())
        OpenDialogFilterList = fromTypes();
    if (SaveDialogFilterList.isEmpty())
        SaveDialogFilterList = fromTypes();
    DataMain.OpenDialogFilter = DialogFilterText(OpenDialogFilterList);
    DataMain.SaveDialogFilter = DialogFilterText(SaveDialogFilterList);
    DataMain.SaveDialogFileTypes.clear();
    const QStringList parts = DataMain.SaveDialogFilter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            DataMain.SaveDialogFileTypes.append({parts[i], parts[i + 1]});
}

// An empty list here makes RebuildDialogFilters regenerate it from the supported file types.
void SetDialogTypeLists(const QStringList &Open, const QStringList &Save)
{
    OpenDialogFilterList = Open;
    SaveDialogFilterList = Save;
    RebuildDialogFilters();
}

// A trailing "(…)" is dropped and the masks are rewritten: "HTML Documents (*.htm)" with
// "*.htm;*.html" gives "HTML Documents (*.htm *.html)", and a lone "*.*" becomes "*". A
// description that is only "(…)" keeps it, because the parenthesis must come after position 0.
QString DialogNameFilter(const QString &Description, const QString &Masks)
{
    QString name = Description.trimmed();
    if (name.endsWith(u')')) {
        const qsizetype open = name.lastIndexOf(u'(');
        if (open > 0)
            name = name.left(open).trimmed();
    }
    QStringList patterns = Masks.split(u';', Qt::SkipEmptyParts);
    for (QString &p : patterns)
        p = p.trimmed();
    if (patterns == QStringList{QStringLiteral("*.*")})
        patterns = {QStringLiteral("*")};
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// Only the first mask counts. With "/x/page.htm" and "*.html;*.htm", the result is "/x/page.html"
// and DefaultExt is "html". With "*" or "*.*", the extension is removed. DefaultExt is set even
// when FileName is empty.
QString FileNameForSaveType(const QString &FileName, const QString &Mask, QString *DefaultExt)
{
    QString ext;
    const QString mask = Mask.section(u';', 0, 0).trimmed();
    if (mask != QLatin1String("*") && mask != QLatin1String("*.*")) {
        const qsizetype dot = mask.lastIndexOf(u'.');
        ext = dot >= 0 ? mask.mid(dot + 1) : mask;
        while (ext.startsWith(u'.'))
            ext.remove(0, 1);
    }
    if (DefaultExt)
        *DefaultExt = ext;
    if (FileName.isEmpty())
        return FileName;
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // A leading dot (".htaccess") starts a name, not an extension.
    const QString stem = dot > slash + 1 ? FileName.left(dot) : FileName;
    return ext.isEmpty() ? stem : stem + u'.' + ext;
}

// Walks back over hex digits to a '#', then forward to the end of the digits; only 3 or 6 digits
// count. In "color: #fa0;" position 9 gives start 7, end 11 and "#fa0", while "#abcd" gives
// nothing.
QString CssColorValueAt(const QString &Line, int Position)
{
    if (CssColorValueAtHook)
        return CssColorValueAtHook(Line, Position, ProgramDataFolder() + u'/');
    if (Position < 0 || Position >= Line.size())
        return {};
    qsizetype start = Position;
    while (start > 0 && Line[start] != u'#' && isxdigit(Line[start].toLatin1()))
        --start;
    if (Line[start] != u'#')
        return {};
    qsizetype end = start + 1;
    while (end < Line.size() && isxdigit(Line[end].toLatin1()))
        ++end;
    const qsizetype digits = end - start - 1;
    if ((digits != 3 && digits != 6) || Position >= end)
        return {};
    return Line.mid(start, end - start);
}

// Acts only on runs whose style is named "tcsscolor", ignoring letter case, and only when inline
// preview is on. The colour becomes the background, and text is 0x333333 when the weighted
// brightness reaches 190, otherwise white. For r 255, g 170, b 0 the brightness is 76.2 + 99.8 + 0
// = 176, so the text is white.
void CssColorStyle(TCustomStyleParams &P)
{
    if (!InlineColorPreview || !P.Sender || !P.Edit || !P.AData || P.Line < 0)
        return;
    auto *parser = dynamic_cast<TEasyEditorParser *>(P.Sender);
    if (!parser)
        return;
    const int index = *P.AData;
    const TEasyParserStyles &styles = parser->Styles();
    if (index >= styles.Count() || styles.GetItem(index).Name.compare(QLatin1String("tcsscolor"), Qt::CaseInsensitive))
        return;
    // PosInLine is the run's 1-based position in the row text.
    const QString text = CssColorValueAt(P.LineStr, P.PosInLine - 1);
    if (text.isEmpty())
        return;
    const TColor c = HexToColor(text);
    if (c == NoColorValue)
        return;
    int r, g, b;
    SplitColorRGB(c, r, g, b);
    P.AColor = TEasyColor(c);
    P.AFontColor = 0.299 * r + 0.587 * g + 0.114 * b >= 190 ? 0x333333u : 0xFFFFFFu;
}
