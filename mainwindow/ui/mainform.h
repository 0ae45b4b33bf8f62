#pragma once
// The main window: menus, toolbars and status panes built from the designed
// layout (every command item is the QAction of its action), the document
// area in the middle, the tool panels docked around it, and the window's
// life: creation, the first show (the files of the command line or the
// previous documents), the close (open-documents list, document layout,
// documents closed last first) and the saves at the end (environment lists,
// dock layout, hidden panels, settings).
//
// Layout files in the layouts folder: "Default.lay" (the toolbars: shown or
// not, where they stand, their items; and the menu bar's menus),
// "Editor.pop" and "Tab.pop" (the item links of the editor's and the
// document tab's popup menus), all read at creation and written at the end
// (the popup files also when the customising dialog applies);
// "Default.lmd" (the docks' arrangement, QMainWindow::saveState),
// "docs.xml" (the document zones, only when they are split),
// "HiddenPanels.ini", and the named workspace layouts ("<name>.lay" and
// "<name>.lmd", written by Save Layout).
#include "actionshost.h"
#include "environment.h"
#include "uireplacements.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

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
struct TMainWindowPlacement;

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
    // The document the title shows (the active one of those docked here).
    QPointer<class TChildForm> ActiveChildOfForm;
    // The CSS toolbar's font list: the line-spacing list's default entry,
    // then the font families of "cssfonts.ini" in the settings folder.
    QStringList CssFontList() const;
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
    // A list item that a later folder fills ("LstProjects"): its entries,
    // the entry shown with a check mark (-1: none) and what choosing entry
    // Index does.
    struct TListSource
    {
        std::function<QStringList()> Entries;
        std::function<int()> Checked;
        std::function<void(int Index)> Click;
    };
    void SetListSource(const QString &ListName, TListSource Source) { FListSources.insert(ListName, std::move(Source)); }
    // The editor's popup menu (or the minimap's) as it opens: the tag
    // commands show only when they apply, "Related Styles" when enabled;
    // with SpellAutoCheck on and a misspelt word at the caret (nothing
    // selected) the word is selected and "Suggestions" lists the checker's
    // suggestions, or "(No Suggestions)". What it hides comes back when it
    // closes.
    void PopupMenuPopup(QMenu *Popup);

    // The main menu as text: one line per item, depth first, 4 blanks per
    // level, captions without their accelerator marks ("&&" stays one "&");
    // a list gives one line per entry; lines end with CR LF.
    QString DumpMainMenuAsText();
    // The action module the window was made with.
    TDataActions &Actions() const { return FActions; }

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
    // layout, SaveToolbarLayout). Apply restores "<name>.lmd" when it exists
    // (ending Hide Panels), then puts the toolbars as "<name>.lay" says when
    // it exists (LoadToolbarLayout); false when neither could be applied.
    // Manage shows the Environment Layouts dialog and applies the one
    // activated.
    void SaveWorkspaceLayout();
    // Writes the window as it stands as the layout Name into Folder
    // ("<name>.lmd" and "<name>.lay"); false when a file failed.
    bool WriteWorkspaceLayout(const QString &Folder, const QString &Name) const;
    bool ApplyWorkspaceLayout(const QString &Name);
    void ManageWorkspaceLayouts();

    // ---- Toolbar and popup layouts
    // The toolbars ("barMainMenu", the menu bar, first) as they stand now:
    // shown or not, side, row, index and items (links the window does not
    // show, and the values of links it does not use, stay as last applied).
    QList<TBarLayout> ToolbarLayouts() const;
    // Gives the toolbars named in Bars those items and puts every toolbar
    // where the layouts (these, else the last applied) say.
    void ApplyToolbarLayouts(const QList<TBarLayout> &Bars);
    // The toolbars' layout file ("Default.lay", a named workspace's ".lay"):
    // the save is false when the file cannot be written; the load is false,
    // changing nothing, when the file is missing, unreadable or damaged.
    bool SaveToolbarLayout(const QString &FileName) const;
    bool LoadToolbarLayout(const QString &FileName);
    // The popup menus ("PopupMenu", the editor's; "TaskbarPopup", the
    // document tabs'). MenuLinks: the item links of a menu as it shows them
    // (a list is one link, not its current entries; each link keeps the
    // values it was last applied with, as MergeShownLinks does; an item
    // showing a picture of its own carries that picture).
    // ApplyMenuLinks rebuilds the menu from links: names no item has, and
    // repeated ones, are skipped; a list left out shows no entries there; a
    // link with its own picture shows as an item of its own that follows and
    // runs the original.
    QList<TItemLink> MenuLinks(QMenu *Menu) const;
    void ApplyMenuLinks(QMenu *Menu, const QList<TItemLink> &Links);
    // A popup menu's layout file: "Editor.pop" for "PopupMenu", "Tab.pop"
    // for "TaskbarPopup", in the layouts folder.
    QString PopupLayoutFile(const QString &PopupName) const;
    // A popup menu's links under "Quarnfold.<popup>" in FileName; the save
    // and the load as the toolbars' above.
    bool SavePopupMenuLayout(const QString &FileName, const QString &PopupName) const;
    bool LoadPopupMenuLayout(const QString &FileName, const QString &PopupName);
    // Customize Context Menu / Customize Tab Menu: the customising dialog
    // for a popup menu; OK applies the links and saves the menu's file.
    void CustomizeMenu(const QString &PopupName);

    // ---- TMainWindowItems ----
    // A menu's state reaches its toolbar buttons too; the buttons are looked
    // for only when the state changes.
    void SetItemEnabled(const QString &Name, bool Enabled) override;
    // How often SetItemEnabled looked through the window for a menu's
    // toolbar buttons (tests count the work with it).
    int MenuButtonSearches() const { return FMenuButtonSearches; }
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
    // Status tips (a hint of a menu item or a button) go to the main status
    // pane only; the position, size and encoding panes stay in view.
    bool event(QEvent *Event) override;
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
    // The lists acting on the active document (mainform_lists.cpp): false
    // for a list they do not own.
    bool DocumentListEntries(const QString &ListName, QStringList &Entries);
    bool DocumentListClick(const QString &ListName, int Index);
    // The CSS toolbar's common-styles box from the environment.
    void FillCssToolbarBoxes();
    void ReopenOpenDocuments();
    void LoadEnvironment();
    void SaveEnvironment();
    void TogglePanel(const QString &DockName, const QString &Command);
    // Toolbar buttons: drop-down menus, text for those without an icon.
    void DecorateToolbar(QToolBar *Bar);
    // The action that shows a named item on a toolbar (the menu bar: its
    // menus) or in a popup menu (a command, a sub-menu of the menu bar's
    // menus, a window command or one of the popup's own lists); null when
    // there is none.
    QAction *ToolbarItemAction(const QString &Bar, const QString &Name) const;
    QAction *PopupItemAction(QMenu *Popup, const QString &Name) const;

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
    int FMenuButtonSearches = 0;
    QHash<QString, QAction *> FPlaced;   // bar items placed at run time
    QString FLastLayout;                 // the workspace layout saved or applied last
    QHash<QString, QAction *> FWindowCommands; // "cmd..." items of the menus
    QHash<QString, QAction *> FBarWidgets;     // boxes and buttons of the toolbars, by name
    QList<TBarLayout> FBars;                   // the toolbars' layouts as last applied
    QHash<QString, QList<TItemLink>> FPopupLinks; // the popups' links as last applied
    // List items: the marker action in a menu and the entries shown before it.
    struct TListSlot { QPointer<QMenu> Menu; QAction *Marker; QString Name; QList<QAction *> Entries; };
    QList<TListSlot> FListSlots;
    QHash<QString, TListSource> FListSources;
    std::optional<QPoint> FPendingPosition; // the frame's position, given again at the first show
    QStringList FSuggestions;               // the spelling suggestions the popup offers
    QList<QPointer<QAction>> FPopupHidden;  // items the open popup menu hides
    bool FFirstShowDone = false;
    bool FFirstShowFinished = false;
    bool FSettingsLoaded = false;
    bool FReopened = false;
    bool FClosed = false;
    bool FlagWindowsShuttingDown = false;
    // The clipboard history's listener (runs while WatchClipboard is on).
    class TClipboardListener *FClipboardListener = nullptr;

public:
    // The window's placement as the settings keep it, and its application
    // (before the first show: the bounds and the maximized state it shows
    // with).
    TMainWindowPlacement Placement() const;
    void ApplyPlacement(const TMainWindowPlacement &Placement);
};
