#pragma once
// The preview of a document window: a browser engine below a small toolbar
// (file-location box, refresh) in the window's preview part, switched by the
// window's tab set (editor, preview, editor above the preview, side by
// side), refreshed a while after typing (the window's RefreshTimer) and
// after a save, keeping the page's scroll position across reloads.
//
// The engine is an interface made by a factory hook that the web tools
// install (a Qt WebEngine view); without one the pane shows the engine
// error text. Tests install a fake engine.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "previewfiles.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QWidget;
class TChildForm;

// One browser engine in a preview pane.
class IPreviewEngine
{
public:
    virtual ~IPreviewEngine() = default;
    // The engine's widget (parented by the host).
    virtual QWidget *Widget() = 0;
    // Navigates; with KeepScroll the current scroll position is read first
    // and put back once the new page has loaded.
    virtual void Navigate(const QUrl &Url, bool KeepScroll) = 0;
    // Reloads the current page keeping its scroll position.
    virtual void Reload() = 0;
    virtual QUrl Url() const = 0;
    // Runs a script in the page (fire and forget).
    virtual void RunScript(const QString &Script) = 0;
    // Zoom step (0 = 100 %, -7 .. 11).
    virtual void SetZoomStep(int Step) = 0;
    // The developer tools of the page in Parent (made on first use), or
    // closed; null when the engine has none.
    virtual QWidget *ShowDevTools(QWidget *Parent) { return nullptr; }
    virtual void HideDevTools() {}
    // The element of the last context menu in the developer tools (they
    // must be shown).
    virtual void InspectElement() {}
    // The page's selection.
    virtual bool HasSelection() const { return false; }
    virtual void Copy() {}
    virtual void SelectAll() {}

    // Events, raised on the main thread.
    std::function<void(bool Ok)> OnLoadFinished;
    std::function<void(const QString &Text)> OnStatusText;   // link hovered, zoom
    std::function<void(const QString &Message)> OnConsoleMessage;
    // A context menu asked for at GlobalPos; the engine shows none of its
    // own.
    std::function<void(const QPoint &GlobalPos)> OnContextMenu;
};

// Makes the engine of a preview pane. Default (no hook): none; the pane
// then shows strWebkitError.
extern std::function<std::unique_ptr<IPreviewEngine>(QWidget *Parent)> CreatePreviewEngineHook;

// The preview side of one document window; a child of the window.
class TPreviewHost : public QObject
{
    Q_OBJECT
public:
    explicit TPreviewHost(TChildForm *Form);
    ~TPreviewHost() override;

    // The host of a window (null when it has none).
    static TPreviewHost *Of(const TChildForm *Form);

    // Tabs: 0 editor only (the page goes blank), 1 preview only, 2 editor
    // above the preview, 3 side by side.
    void TabSetChange(int Index);
    // Types that have preview tabs: 1, 2, 3, 9, 10, 13, 14, 22, 23.
    static bool CanUsePreviewTabs(int DocType);
    // Makes the engine, rewrites the preview file and navigates to it.
    void LoadPreview();
    // Rewrites the preview file; navigates when its name changed, when the
    // engine shows nothing (about:blank) or a generated copy that is no
    // longer wanted, else reloads; the scroll position is kept.
    void ActRefreshExecute();
    // The periodic refresh: only the active window, a preview tab, text
    // changed since, not PHP-like types (9, 10, 13, 14).
    void RefreshTimerTimer();
    // Refreshes when the preview pane is visible; true when it refreshed.
    bool RefreshIfPreviewVisible();
    // After a save (Saved) or a rename (OldName the name before).
    void UpdatePreviewFile(bool ReWriteOnSave, const QString &OldName);
    void RemovePreviewFile();
    // The file-location box: its items and the choice made in it.
    void RefreshPreviewBar();
    void FileLocationChosen(int Index, const QString &Text);
    // The preview file box as the document memory keeps it: its text when
    // another entry than "Generate preview file" is chosen, else empty; and
    // choosing that text again (a name the box does not list is typed into
    // an editable box).
    QString PreviewFileChoice() const;
    void SetPreviewFileChoice(const QString &Text);
    // "Open Preview File..." of CSS documents: a page to show the style
    // sheet in; it goes to the top of the recent CSS preview pages.
    void ActOpenPreviewFileExecute();

    // Caret synchronisation ("Synchronize with Cursor"; new windows start
    // with the setting PreviewSynch). Switching it reloads the preview.
    bool Synchronize() const { return FSync; }
    void SetSynchronize(bool Value);
    bool IsPreviewSyncActive() const;
    // Caret to preview: highlight the element (HTML, SVG) or the block
    // (Markdown) under the caret; Init after a page load.
    void SyncPreviewToCaret(bool Init = false);
    // Markdown documents with a preview tab shown: the block of the caret's
    // line (or the nearest above it) goes to the top of the page, whether
    // synchronisation is on or not (the outline's headings use it).
    void ScrollMarkdownPreviewToCursor();
    // A console message of the page: the "MD Sync:" and "QF Sync:" commands.
    void HandlePageMessage(const QString &Message);
    // Moves the caret after the first TextPos characters of the text (a
    // count of characters, tabs one each) with navigate-back marks where it
    // was and where it goes, gives the editor the focus and centres the line.
    void DoCursorSync(int TextPos);

    // Style sheets: with the generated page chosen and a split tab shown,
    // the preview goes to the anchor of the rule at the caret. Answers the
    // address, empty when nothing was done.
    QString PreviewCssRuleAtCaret();
    // Shows Address (a file name or web address, maybe ending in
    // "#fragment") in the preview; the pending reload is dropped.
    void NavigateToAddress(const QString &Address);

    // Tools: scripts run in the page, rulers, preview sizes, bookmarklets.
    void RunScriptInPreview(const QString &Script);
    void RunScriptFile(const QString &FileName);
    void ActXRayExecute();
    void ActVisualEventExecute();
    // Adds the bookmarklets of the data file not shown yet (the Tools menu
    // does this as it opens); items are never removed.
    void UpdateBookmarkletItems();
    void RunBookmarklet(int Number);
    void SetShowRulers(bool Show);
    // "W x H[ - label]"; empty or unreadable: fit to the window.
    void SetPreviewSize(const QString &Text);
    void LayoutPreviewForCustomSize();
    // "Developer Tools": beside the page (below it in the side-by-side tab).
    void SetDevTools(bool Show);
    bool DevToolsShown() const;
    // The page's context menu: Refresh Preview, Copy, Select All, Inspect
    // Element (opens the developer tools at the element), Close Preview
    // Toolbar. Made on first use.
    void ShowContextMenu(const QPoint &GlobalPos);
    QMenu *ContextMenu() const { return FContextMenu; }
    // "Close Preview Toolbar": back to the editor tab.
    void ActCloseToolbarExecute();
    QMenu *ToolsMenu() const { return FTools; }
    QWidget *ScrollBox() const { return FScrollBox; }
    QWidget *RulerX() const { return FRulerX; }
    QWidget *RulerY() const { return FRulerY; }

    IPreviewEngine *Engine() const { return FEngine.get(); }
    QComboBox *FileLocationBox() const { return FLocation; }
    // The address the preview shows (a file URL for a local name).
    static QUrl PreviewUrl(const QString &Name);
    TPreviewDocument &PreviewDocument() { return FDoc; }
    // Called by the engine's load end: focus back to the editor when needed.
    void PreviewLoaded(bool Ok);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SyncFromForm();
    void SyncToForm();
    bool ApplyPreviewEngine();
    void Navigate(const QString &Name, bool KeepScroll);

    QPointer<TChildForm> FForm;
    TPreviewDocument FDoc;
    std::unique_ptr<IPreviewEngine> FEngine;
    QWidget *FToolbar = nullptr;
    QComboBox *FLocation = nullptr;
    QLabel *FError = nullptr;
    QAction *FOpenPreviewFile = nullptr;
    bool FEngineFailed = false;
    QString FShownName;
    bool FSync = false;
    QMenu *FTools = nullptr;
    QMenu *FContextMenu = nullptr;
    QAction *FCloseToolbar = nullptr;
    QAction *FSyncAction = nullptr;
    QAction *FRulersAction = nullptr;
    QAction *FSnippetsSeparator = nullptr;
    QWidget *FScrollBox = nullptr;
    class QSplitter *FBrowserSite = nullptr; // the page and the developer tools
    QAction *FDevToolsAction = nullptr;
    QWidget *FDevTools = nullptr;
    QWidget *FRulerX = nullptr;
    QWidget *FRulerY = nullptr;
    bool FMarkdownPreviewSyncInProgress = false;
};

// The page support script (data/xray.js), read once.
QString XRayScript();

// The recent CSS preview pages, newest first (the main window keeps them
// with its lists).
extern QStringList RecentCssPreviewPages;
// Asks for the page to preview a style sheet in; empty when cancelled.
// Default: an open dialog for HTML files starting in StartFolder.
extern std::function<QString(QWidget *Parent, const QString &StartFolder)> OpenPreviewFileDialogHook;

// Creates the host of every new document window and installs the preview
// hooks of the documents (after-save refresh, preview file after a save,
// removal on close).
void InstallPreviewHost();
// Called by the window when it is made; default: nothing.
extern std::function<void(TChildForm *Form)> CreatePreviewHostHook;
