#pragma once
// The main window: menus, toolbars and status panes built from the designed
// layout (every command item is the QAction of its action), the document
// area in the middle, the tool panels docked around it, and the window's
// life: creation, the first show (the files of the command line or the
// previous documents), the close (open-documents list, document layout,
// documents closed last first) and the saves at the end (environment lists,
// dock layout, hidden panels, settings).
//
// Layout files in the layouts folder: "Default.lmd" (the docks' and
// toolbars' arrangement, QMainWindow::saveState), "docs.xml" (the document
// zones, only when they are split) and "HiddenPanels.ini".
#include "uireplacements.h"
#include "actionshost.h"
#include "environment.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;
class TActionBinder;
class TDataActions;
class TDocumentArea;
class TPendingFiles;
class TProgramStart;

// The tool panels, in the order the first show creates their content.
struct TToolPanelSpec
{
    const char16_t *Name;      // "dockPanelOutput"
    const char16_t *Caption;   // "Messages"
    const char16_t *Command;   // the action that shows it; empty for none
};
const QList<TToolPanelSpec> &ToolPanelSpecs();

// The run's layout state of the docks.
struct TLayoutSettings
{
    bool FlagDocksLoading = false;
    QStringList FHiddenPanels;        // names of the panels Hide Panels closed
    QStringList FHiddenActivePanels;  // of those, the ones that were the front tab
};
extern TLayoutSettings LayoutSettings;

class TQuarnfold : public QMainWindow, public TMainWindowItems
{
    Q_OBJECT

public:
    // Creates the window (FormCreate). Params: the command line without the
    // program; Start: the run's start (null in tests: no hand-overs).
    TQuarnfold(TDataActions &Actions, const QStringList &Params, TProgramStart *Start = nullptr,
               QWidget *Parent = nullptr);
    ~TQuarnfold() override; // FormDestroy

    // The one main window of the run; null when none.
    static TQuarnfold *Instance();

    TDocumentArea *DocumentArea() const { return FArea; }
    TActionBinder &Binder() const { return *FBinder; }
    TEnvironment Environment;
    TPendingFiles &PendingFiles() const { return *FPending; }

    // Named items: menus, popups, toolbars, toolbar boxes, status panes, docks.
    QMenu *MenuByName(const QString &Name) const { return FMenus.value(Name); }
    QToolBar *ToolbarByName(const QString &Name) const { return FToolbars.value(Name); }
    QDockWidget *DockByName(const QString &Name) const { return FDocks.value(Name); }
    QLabel *StatusPane(const QString &Name) const { return FPanes.value(Name); }
    QWidget *BoxByName(const QString &Name) const { return FBoxes.value(Name); }
    // The entries a list item shows now (recent files, folders, documents ...).
    QStringList ListEntries(const QString &ListName);
    // Runs the entry Index of a list item.
    void ListClick(const QString &ListName, int Index);

    // The main menu as text: one line per item, depth first, 4 blanks per
    // level, captions without their accelerator marks ("&&" stays one "&");
    // a list gives one line per entry; lines end with CR LF.
    QString DumpMainMenuAsText();

    // Services.
    void UpdateAppTitle();
    void SetEditorFocus();
    void ClosedWindow(bool ClosingActiveTab);
    // New document of the default type; open with the dialog.
    void NewDocument();
    void OpenWithDialog();
    // The previous or next tab of the active document's code-view tabs, when
    // they are shown; each wraps round at the ends.
    void PreviousCodeView();
    void NextCodeView();
    void ToggleHidePanels();
    // The encoding commands of the status bar's menu: 0 ANSI, 1 UTF-8 with
    // byte-order mark, 2 UTF-8 without, 3 UTF-16 (little-endian); and the
    // check marks the menu shows for the active document.
    void ExecChangeEncoding(int Code);
    void EncodingPopupPopup();
    void SaveHiddenPanels();
    void LoadHiddenPanels();
    // The document zones: "docs.xml" when split, else the file is removed.
    void SaveDocumentLayout(const QString &FileName);
    void LoadDocumentLayout(const QString &FileName);

    // Where the layout files go (the layouts folder unless set).
    QString LayoutsDir() const;
    // Named workspace layouts (workspacelayouts.h). Save asks for a name
    // (proposing the layout applied last) and writes "<name>.lmd" (the docks
    // and toolbars as QMainWindow::saveState) and "<name>.lay" (the toolbars'
    // item links). Apply restores "<name>.lmd" and ends Hide Panels; false
    // when the layout has no ".lmd" file or it cannot be applied. Manage
    // shows the Environment Layouts dialog and applies the one activated.
    void SaveWorkspaceLayout();
    bool ApplyWorkspaceLayout(const QString &Name);
    void ManageWorkspaceLayouts();
    // The popup menus' own arrangement ("PopupMenu", the editor's, kept in
    // "Editor.pop"; "TaskbarPopup", the document tabs', in "Tab.pop"): the
    // item links of a menu as it is; a menu rebuilt from links (names no
    // item has are skipped; a link with its own picture shows as an item of
    // its own that runs the original); the customising dialog (OK applies
    // and saves); and the saved arrangements applied at creation.
    QList<TItemLink> MenuLinks(QMenu *Menu) const;
    void ApplyMenuLinks(QMenu *Menu, const QList<TItemLink> &Links);
    void CustomizeMenu(const QString &MenuName);
    void LoadPopupLayouts();

    // ---- TMainWindowItems ----
    void SetItemEnabled(const QString &Name, bool Enabled) override;
    void SetItemText(const QString &Name, const QString &Text) override;
    QString ItemText(const QString &Name) const override;
    void SetStatusPaneStyle(const QString &Name, bool Bold, int Color) override;
    bool StatusBarFontIsWhite() const override;
    TBarItemKind BarItemKind(const QString &Name) const override;
    void PlaceActionItem(const QString &MenuName, const QString &ItemName, int Category, TAction *Action) override;
    void AddSubMenu(const QString &MenuName, const QString &ItemName, const QString &Caption, int Category) override;
    void RemoveBarItem(const QString &Name) override;
    int BarCategoryCount() const override;
    bool DocksLoading() const override;
    void RequestCssToolbarVisibility(bool Visible) override;

    bool CssToolbarVisibilityToSet = false;
    QTimer TmpTimer, RecoveryTimer, ToolbarTimer;
    // True once FirstShowDone was sent.
    bool FirstShowFinished() const { return FFirstShowFinished; }

signals:
    // The first show is complete (documents opened, "ready" raised).
    void FirstShowDone();

protected:
    void showEvent(QShowEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    void BuildDocks();
    void BindCommands();
    void InstallServices();
    QMenu *BuildMenu(const QString &Name, const QString &Caption);
    void FillMenu(QMenu *Menu, const struct TMenuSpec &Spec);
    void AddItem(QMenu *Menu, const struct TLayoutItem &Item);
    void RefreshLists(QMenu *Menu);
    void ReopenOpenDocuments();
    void LoadEnvironment();
    void SaveEnvironment();
    void TogglePanel(const QString &DockName, const QString &Command);

    TDataActions &FActions;
    QStringList FParams;
    TProgramStart *FStart;
    std::unique_ptr<TActionBinder> FBinder;
    class TAppMessageFilter *FMessageFilter = nullptr;
    TPendingFiles *FPending = nullptr;
    TDocumentArea *FArea = nullptr;
    QHash<QString, QMenu *> FMenus;
    QHash<QString, QToolBar *> FToolbars;
    QHash<QString, QDockWidget *> FDocks;
    QHash<QString, QLabel *> FPanes;
    QHash<QString, QWidget *> FBoxes;
    QHash<QString, QAction *> FPlaced;   // bar items placed at run time
    QString FLastLayout;                 // the workspace layout saved or applied last
    QHash<QString, QStringList> FPopupItems; // the items each popup menu was built with
    QAction *MenuItemAction(QMenu *Menu, const QString &Name) const;
    QString PopupLayoutFile(const QString &MenuName) const;
    QHash<QString, QAction *> FWindowCommands; // "cmd..." items of the menus
    // List items: the marker action in a menu and the entries shown before it.
    struct TListSlot { QPointer<QMenu> Menu; QAction *Marker; QString Name; QList<QAction *> Entries; };
    QList<TListSlot> FListSlots;
    bool FFirstShowDone = false;
    bool FFirstShowFinished = false;
    bool FSettingsLoaded = false;
    bool FReopened = false;
    bool FClosed = false;
    bool FlagWindowsShuttingDown = false;
};
