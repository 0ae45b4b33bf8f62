#pragma once
// The preferences dialog: a tree of pages on the left, the page named in a
// caption bar above the page book; OK and Apply copy every control back
// into the settings, apply them to the running program and save them;
// Cancel copies nothing. Also the tool editor and the folder mapping editor
// its list pages use.
#include "colorscheme.h"
#include "fileassoc.h"
#include "prefscore.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TColorPanel;
class TEasyEditorParser;
class TEnvironment;

// What the dialog asks of the program. Every hook has a default that runs
// the real thing or, where the service does not exist yet, says so.
struct TPreferencesHooks
{
    // The tools menu from the external-programs list. Default: the action
    // module's LoadToolsMenu.
    std::function<void(const QStringList &Programs)> LoadToolsMenu;
    // The main window's browser menu. Default: nothing (the menu reads the
    // list whenever it opens).
    std::function<void()> LoadBrowserMenu;
    // The close buttons of the document tabs. Default: nothing.
    std::function<void()> RefreshTabCloseButtons;
    // Every document editor takes the new settings. Default: the documents'
    // RefreshAllDocumentEditors.
    std::function<void()> RefreshEditors;
    // Objects panel, inspector, code features and the window's parser.
    // Default: the objects panel's markup data for the active document and
    // the code features of the action module.
    std::function<void()> RefreshCodePanels;
    // Applies the association rows. Default: ApplyFileAssociations.
    std::function<void(const QList<TAssocRow> &Rows)> ApplyAssociations;
    // Saves every setting. Default: SaveSettings.
    std::function<void()> SaveSettings;
    // The shared spell checker's set-up. Default: "Spell checker set-up
    // comes in a later version.".
    std::function<void(QWidget *Owner)> ConfigureSpellChecker;
    // The AI service: engine display names; request name of a display name
    // and the reverse; the remaining credits (callback: HTTP status and
    // body); login, register and logout (callback when done). Defaults: no
    // engines, no credits request, the account buttons say "Account comes
    // in a later version.".
    std::function<QStringList()> AIModelListForDisplay;
    std::function<QString(const QString &Display)> AIModelRequestName;
    std::function<QString(const QString &Request)> AIModelDisplayName;
    std::function<void(std::function<void(int Status, const QString &Content)> Done)> RequestRemainingCredits;
    std::function<void(const QString &Email, const QString &Password, std::function<void()> Done)> LoginRequest;
    std::function<void(const QString &Email, const QString &Password, std::function<void()> Done)> RegisterRequest;
    std::function<void(std::function<void()> Done)> LogoutRequest;
    // The FTP folder browser: true and the "FTP::" location when chosen.
    // Default: "FTP comes in a later version.".
    std::function<bool(QWidget *Owner, QString &Location)> BrowseFtpFolder;
    // Information boxes (tests record them). Default: a message box.
    std::function<void(QWidget *Owner, const QString &Text)> Inform;
    // The beep of refused input. Default: QApplication::beep.
    std::function<void()> Beep;
    // File pickers (tests answer them). Defaults: Qt's file dialogs.
    std::function<QString(QWidget *Owner, const QString &Caption, const QString &Folder, const QString &Filter)>
        OpenFileName;
    std::function<QString(QWidget *Owner, const QString &Caption, const QString &Folder, const QString &Filter)>
        SaveFileName;
    std::function<bool(QString &Folder, const QString &Title)> BrowseFolder;
};
extern TPreferencesHooks PreferencesHooks;

class TfmPreferences : public QDialog
{
    Q_OBJECT

public:
    // Env: the main window's environment lists (read when shown, written on
    // OK). Creation touches no shared parser.
    explicit TfmPreferences(TEnvironment &Env, QWidget *Owner = nullptr);
    ~TfmPreferences() override;

    // The instance the commands opened; null when none.
    static TfmPreferences *Current();

    // Selects every node matching AName ("Account", "Preview - Browsers").
    void SelectPage(const QString &AName);
    void ShowPage(int Index, const QString &AStr);
    void InitDefPrevBox();
    void AccountToControls();
    // The tree's captions as indented text.
    QString PageListText() const;
    // OK without closing.
    void ApplySettings();
    // The custom highlighter scripts of the languages, Language selected.
    void ShowCustomScriptDialog(int Language);

    QWidget *InitialFocusControl = nullptr;
    QString AIUserContextDefaultPlaceholderText;

    // The widgets tests drive, found by object name too.
    QTreeWidget *Navigator = nullptr;
    QLabel *CaptionBar = nullptr;
    QStackedWidget *Notebook = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnApply = nullptr;
    QWidget *Control(const QString &Name) const;
    QString CurrentPageName() const;
    int Tag() const { return FTag; }
    const QStringList &TempFileExts() const { return FTempFileExts; }
    bool ColorsLoaded() const;
    bool NeedAssoc() const { return FFlagNeedAssoc; }
    TEasyEditorParser *PrivateParser(int Index) const;
    int PrivateParserCount() const { return int(FParserArray.size()); }

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void done(int Result) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TParserEntry
    {
        std::unique_ptr<TEasyEditorParser> Parser;
        QString Name;
        int ParserListIndex = -1;
    };

    void BuildPages();
    QWidget *NewPage(const QString &Name, QVBoxLayout *&Layout);
    void AddTableControls(const QString &Page, QVBoxLayout *Layout);
    void AddColorSwatches(const QString &Page, QVBoxLayout *Layout);
    QPushButton *AddButton(QLayout *Layout, const QString &Name, const QString &Caption);
    // A button standing on its own on a page, as wide as its caption.
    QPushButton *AddPageButton(QVBoxLayout *Layout, const QString &Name, const QString &Caption);
    // A button beside the text box Control of the control table (a browse
    // button filling it).
    QPushButton *AddButtonBeside(const QString &Control, const QString &Name, const QString &Caption);
    // A named list with, beside it, a named entry box over "&Add" and
    // "&Remove"; further buttons may go below them before EndEntryList
    // places the row on the page.
    struct TEntryList
    {
        QListWidget *List = nullptr;
        QVBoxLayout *Buttons = nullptr;
        QPushButton *Add = nullptr;
        QPushButton *Remove = nullptr;
    };
    // A row of two texts the user gives through Ask (false: cancelled),
    // added to the named two-column list and selected; or the current row's
    // texts edited the same way.
    void AddPair(const QString &ListName, const std::function<bool(QString &, QString &)> &Ask);
    void EditPair(const QString &ListName, const std::function<bool(QString &, QString &)> &Ask);
    bool AskReplaceRule(QString &Replace, QString &With);
    TEntryList BeginEntryList(const QString &ListName, const QString &EditName, const QString &AddName,
                              const QString &RemoveName);
    void EndEntryList(QVBoxLayout *Page, const TEntryList &List);
    void BuildGeneralPage();
    void BuildColorsPage();
    void BuildAutoReplacePage();
    void BuildBackupsPage();
    void BuildAssociationsPage();
    void BuildDialogTypesPage(const QString &Page, const QString &Prefix);
    void BuildDocumentTypesPage();
    void BuildPreviewPages();
    void BuildToolsPages();
    void BuildSpellingAIAccountPages();
    void TranslatePages();

    void SettingsToControls();
    void ControlsToSettings();
    void NavigatorChanged();
    void LoadLanguages();
    void LanguageChosen(int Index);
    void ElementSelected(int Row);
    void StyleBoxesClicked();
    void PickStyleColor(bool Background);
    void ShowPreviewStyle();
    QList<TEasyEditorParser *> PrivateParsers() const;
    // What a colour scheme saves or loads: the dialog's colours (the swatches
    // over the current ones) into Colors, and the private parser copies.
    QList<TSchemeLanguage> SchemeState(TEditorColors &Colors);
    void SaveScheme();
    void LoadScheme();
    void RefreshFontPanel();
    void FillAssociationRows(const QList<TAssocRow> &Rows);
    QList<TAssocRow> AssociationRows() const;
    void AddAssociation();
    void AddExtension();
    void RemoveExtension();
    void AddTool(QTreeWidget *List, int ImageIndex);
    void EditTool(QTreeWidget *List);
    void EditStandardBrowser();
    void DetectBrowsers(bool Defaults);
    void AddProgram();
    void EditProgram();
    void AddMapping();
    void EditMapping();
    void AddReplaceRule();
    void EditReplaceRule();
    void UpdateListButtons();
    void AccountAction(int Which);
    QStringList StandardPaths() const;
    QStringList AdditionalBrowserLines() const;

    TEnvironment &FEnv;
    TPrefPageTree FTree;
    QList<QTreeWidgetItem *> FNodeItems; // tree order, as FTree.Nodes
    QHash<QString, QWidget *> FControls;
    // The row of each text box of the control table, for the buttons beside it.
    QHash<QString, class QHBoxLayout *> FBoxRows;
    QHash<QString, TColorPanel *> FSwatches;
    std::vector<TParserEntry> FParserArray;
    TEasyEditorParser *FCurHighlighter = nullptr;
    bool FLockParser = true;
    bool FFlagSelectIndex = true;
    bool FFlagNeedAssoc = false;
    bool FAlreadyUpdatedRemainingCredits = false;
    bool FClosedOnce = false;
    QStringList FTempFileExts;
    int FTag = -1;
    int FColorsPage = -1;
    int FTypesPage = -1;
    QString FTypeName;
};

// The tool editor (caption "Add Tool"): title, program and parameters. With
// Browser set the parameter box shows "%file" quoted, disabled, and is not
// stored; ReadOnlyTitle fixes the title. True on OK with the values.
bool EditToolDialog(QWidget *Owner, QString &Title, QString &Path, QString &Params, bool Browser,
                    bool ReadOnlyTitle = false);
// The folder mapping editor (caption "Add Folder Mapping"), preset with both
// values; on OK both are normalised and true is returned.
bool ShowFolderMappingDialog(QWidget *Owner, QString &LocalPath, QString &WebPath);

// Opens the dialog for the Preferences command (on Page when not empty; the
// remembered page is then forgotten) modally.
void ShowPreferences(TEnvironment &Env, QWidget *Owner, const QString &Page = QString());
