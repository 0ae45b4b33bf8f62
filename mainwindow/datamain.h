#pragma once
// The shared data module: one object for the whole run holding what many
// windows share: the ten syntax parsers and the loading of their rules, the
// translation container of the interface texts, the list of recently closed
// documents, the clipboard history's last text, and the error mark of the
// background syntax check.
//
// The run's instance is reachable through DataMainModule(); foundation's
// DataMain holds pointers to its parsers and the dialog filter texts.
#include "extclipboard.h"
#include "interfacestrings.h"
#include "spellchecker.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCustomEasyEditSource;
struct TCustomStyleParams;
class TEasyEditorParser;

// Filters of the completion list's choose-a-file and choose-an-image
// dialogs ("description|masks|..." as the filter builder writes them).
extern const QString OpenDialogACFilter;
extern const QString OpenPictureDialogACFilter;

// Line styles of the document editor.
inline constexpr int LineStyleNone = -1;
inline constexpr int LineStyleBookmarked = 0;
inline constexpr int LineStyleDebuggerBreak = 1;
inline constexpr int LineStyleBreakpoint = 2;
inline constexpr int LineStyleError = 3;

class TDataMain : public QObject
{
    Q_OBJECT

public:
    // The first module created is the run's instance: it creates the ten
    // parsers (each with the five built-in styles and no rules), points
    // foundation's DataMain at them, and installs the parser hooks (token
    // styles, the CSS profile's property names).
    explicit TDataMain(QObject *Parent = nullptr);
    ~TDataMain() override;

    // ---- Parsers ----
    TEasyEditorParser *HTMLParser() const { return FParsers[0].get(); }
    TEasyEditorParser *CSSParser() const { return FParsers[1].get(); }
    TEasyEditorParser *SassParser() const { return FParsers[2].get(); }
    TEasyEditorParser *LessParser() const { return FParsers[3].get(); }
    TEasyEditorParser *JSParser() const { return FParsers[4].get(); }
    TEasyEditorParser *PHPParser() const { return FParsers[5].get(); }
    TEasyEditorParser *XMLParser() const { return FParsers[6].get(); }
    TEasyEditorParser *TxtParser() const { return FParsers[7].get(); }
    TEasyEditorParser *SVGParser() const { return FParsers[8].get(); }
    TEasyEditorParser *MarkdownParser() const { return FParsers[9].get(); }

    // ---- Interface strings ----

    // The translation container; its language change runs
    // siLang1ChangeLanguage.
    TLanguageContainer siLang1;
    // Reassigns every interface text from the container's active language.
    void UpdateStrings();
    // The container's language-change event: the interface texts, then the
    // actions' captions and hints (when the action module exists), then
    // StringsUpdated for the open windows.
    void siLang1ChangeLanguage();

    // ---- Clipboard ----

    // The last clipboard text taken into the history.
    QString ClipboardBuff;
    // The clipboard history the clipboard panel shows.
    TExtClipBoard ClipboardHistory;
    // The clipboard holds Text now (empty: no text): a new non-empty text
    // enters the history, and the panel (when installed) refreshes.
    void ClipboardChanged(const QString &Text);
    // The clipboard panel's refresh; empty while the panel is not shown.
    std::function<void()> ClipboardPanelRefresh;

    // ---- Recently closed documents ----

    // Oldest first, newest last; no limit.
    QStringList RecentlyClosedTabs;
    // Untitled documents ("*" names) and empty names are ignored; a name
    // already listed (any case) becomes the newest.
    void AddToClosedTabsList(const QString &FileName);
    // Removes the first entry equal to FileName (any case).
    void RemoveFromClosedTabsList(const QString &FileName);
    // The newest entry, or empty.
    QString GetLastClosedTab() const;

    // ---- Syntax error mark ----

    // Sets or clears the error style on the edit source's recorded invalid
    // line, when that line exists.
    void SetInvalidSyntaxLine(TCustomEasyEditSource &Source);
    void ClearInvalidSyntaxLine(TCustomEasyEditSource &Source);
    // Changes line Index's style from OldValue to Value, keeping bookmarks
    // and the error mark: a new error mark does not replace another mark
    // (unless OldValue is the breakpoint style); removing the error mark
    // gives a bookmarked line its bookmark style back and clears stale
    // error marks; removing a bookmark from the recorded invalid line leaves
    // the error mark.
    static void SetLineStyle(TCustomEasyEditSource &Source, int OldValue, int Value, int Index);

    // ---- Spell checker ----

    // The run's checker, loaded at first use: the main dictionary "en_US"
    // (the user's spelling folder first, then the system's) and the user's
    // word list "spelling/user.dic" in the user data folder. The first
    // module created makes it the documents' checker (SpellServiceHook).
    TSpellChecker &AddictSpell();
    // The dictionary's name: the user's choice of the spell checker's
    // set-up (kept in the shared "Spell" key of the settings under the
    // user's name), else "en_US"; read at the checker's first use.
    QString SpellDictionaryName = QStringLiteral("en_US");
    // Takes another main dictionary: loads it into the checker and stores
    // the choice. False (nothing changed) when it cannot be loaded.
    bool SetSpellDictionary(const QString &Name);

    // ---- Other shared state ----

    int MemLastPrefPage = 0;
    QString SettingsExportFile;
    bool RecentlySetSaveDialogFolder = false;
    // The folder File > Open starts in: the folder of the file last chosen
    // there (empty before the first choice of the run).
    QString OpenDialogFolder;

signals:
    // Every interface text now follows the active language: windows
    // retranslate their captions and labels.
    void StringsUpdated();

private:
    void UpdateReopenClosedTab();

    std::unique_ptr<TEasyEditorParser> FParsers[10];
    std::unique_ptr<TSpellChecker> FSpell;
};

// The run's data module; nullptr before it exists.
TDataMain *DataMainModule();

// ---- Parser rules ----

// Rule lines State + " '" + L + "' " + NextState + " " + Token for every
// line L of Section in IniFile (a data file), in order; empty when the file
// or the section is missing.
QStringList BuildReswordRules(const QString &IniFile, const QString &Section, const QString &State,
                              const QString &Token, const QString &NextState);
// Between the marker lines "//@@@CSS" and "//CSS@@@" (both needed; the
// markers stay) the lines are replaced by the property names of the CSS
// profile CSSSpec ("<data folder>/cssdefs/<CSSSpec>.ini", section
// "%properties"); nothing changes when the profile gives no names.
void InitParserCustomReswords(QStringList &Rules);

// ---- Inline colour preview ----

// The colour-value finder of the code intelligence: the colour text ("#RGB",
// "#RRGGBB", a colour name or function as it knows them) at the 0-based
// Position of Line, or empty. Default: a "#RGB" or "#RRGGBB" literal
// covering Position.
extern std::function<QString(const QString &Line, int Position, const QString &DataFolder)> CssColorValueAtHook;
QString CssColorValueAt(const QString &Line, int Position);
// The parsers' custom-style function: with InlineColorPreview on, a token of
// the "tcsscolor" style is painted on its own colour, with text 333333 on
// light colours (0.299 R + 0.587 G + 0.114 B at least 190) and FFFFFF on
// dark ones.
void CssColorStyle(TCustomStyleParams &P);

// ---- Module procedures ----

// Pixels per inch / 96 when the screen is above 96 dpi, else 1; set by the
// user interface at start-up.
extern double DpiScaleFactor;
// "TabsToSpaces" on: BlockIndent spaces; otherwise one tab.
QString GetIndentUnit();
// The length of Text with every tab replaced by TabSize spaces.
int LengthWithTabsExpanded(const QString &Text);
// Keeps the document state file "memory.ini" of the settings folder at 99
// sections: from 100 on, the first ones in file order are erased. The file is
// written back in any case. FileName empty: SettingsFolder + "memory.ini".
void TrimDocumentMemoryFile(const QString &FileName = QString());

// The name of the image list to use at Dpi dots per inch for the list
// named Name (its last two characters are its size): below 150 % the list
// itself; from 150 % "16" becomes "24" and "32" "48" (source DPI 144), from
// 200 % "16" becomes "32" and "32" "64" (source DPI 192). SourceDpi gets the
// chosen source DPI (96 for the list itself).
QString ImageListNameForDpi(const QString &Name, int Dpi, int *SourceDpi = nullptr);

// The dialog filters: DataMain's open and save filter texts and the save
// dialog's file types from the open and save filter lists; an empty list is
// first filled from the file-type table (one "<name> files=*.ext;..." line
// per kind, then "All files=*.*").
void RebuildDialogFilters();
// Makes Open and Save the open and save filter lists ("description=masks"
// lines) and rebuilds the dialog filters; an empty list is filled as
// RebuildDialogFilters says.
void SetDialogTypeLists(const QStringList &Open, const QStringList &Save);
// A file dialog's name filter for a description and its masks separated by
// ";": "HTML documents (*.htm *.html)". A description that already ends with
// its masks in parentheses keeps only its text before them.
QString DialogNameFilter(const QString &Description, const QString &Masks);
// The file name after the save dialog's type changed to one with Mask: the
// extension after the mask's last dot replaces the name's, "*" or "*.*"
// removes it; an empty name stays empty. DefaultExt gets the extension.
QString FileNameForSaveType(const QString &FileName, const QString &Mask, QString *DefaultExt = nullptr);
