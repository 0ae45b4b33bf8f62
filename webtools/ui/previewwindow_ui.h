#pragma once
// The preview window ("Full Screen Preview..."): the active document as a
// web page in a window of its own, one per run. An address box (its first
// entry the document's generated preview file), Refresh, a Tools menu
// (rulers, X-Ray, Visual Event, developer tools, the user's bookmarklets),
// the engine buttons and the page sizes; the developer tools in a closable
// dock. It follows saves and F5 (RefreshPreviewWindowHook), keeps the
// scroll position when the same document is shown again and remembers its
// placement under "Tools\Preview".
//
// The three engine buttons keep the setting PreviewBrowser (0, 1, 2) and
// all show the one engine the program has (CreatePreviewEngineHook).
#include "previewhost.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QScrollArea;
class QWidget;

class TfmPreview : public QMainWindow
{
public:
    explicit TfmPreview(QWidget *MainWindow);
    ~TfmPreview() override;

    // The window of this run (null until the command made it).
    static TfmPreview *Instance();

    // The command: made on first use, placed, shown when hidden or over the
    // main window, then refreshed (and focused when it was shown).
    static void ShowPreview(QWidget *MainWindow);

    // Shows URL for the document FName; MustReload navigates even to the
    // address shown. The same document keeps its scroll position.
    void DoPreview(const QString &FName, const QString &URL, bool MustReload);
    // Shows or refreshes the active document; FocusWindow false gives the
    // focus back to the editor when loading ends; DoNotUpdatePreview skips
    // rewriting the document's preview file.
    void RefreshBrowsers(bool FocusWindow, bool DoNotUpdatePreview);
    // The address box's text accepted.
    void GoToAddress(const QString &Text);
    // The size box's item Index (0: fit to the window).
    void ApplyScreenSize(int Index);
    // Runs a script file of the disk in the page (nothing when unreadable).
    void RunScriptFile(const QString &FileName);
    // The developer tools, inspecting the element under the last context
    // menu when Inspect is set.
    void ShowPreviewDevTools(bool Inspect);
    void ClosePreviewDevTools();
    // "Inspect Element" of the page's menu (a queued step).
    void InspectElementAt(const QPoint &GlobalPos);
    // The Tools menu's bookmarklet items brought up to date.
    void UpdateBookmarkletItems();

    QString CurFName;
    QString FURL;
    bool IsWindowRefreshing = false;

    IPreviewEngine *Engine() const { return FEngine.get(); }
    QAction *Action(const QString &Name) const;
    QScrollArea *ScrollBox() const { return FScrollBox; }
    QComboBox *SizeBox() const { return FSize; }
    QComboBox *AddressBox() const { return FAddress; }
    QDockWidget *DevToolsDock() const { return FDevToolsDock; }
    QMenu *ToolsMenu() const { return FTools; }

private:
    void ApplyPreviewBrowser();
    void ChooseEngine(int Engine);
    void SetRulers(bool Show);
    void LoadSizes();
    void PageLoaded();
    void ShowPageMenu(const QPoint &GlobalPos);
    void RunBookmarklet(int Number);

    QPointer<QWidget> FMainWindow;
    std::unique_ptr<IPreviewEngine> FEngine;
    bool FEngineFailed = false;
    QComboBox *FAddress = nullptr;
    QComboBox *FSize = nullptr;
    QMenu *FTools = nullptr;
    QAction *FSnippetsSeparator = nullptr;
    QWidget *FRulerX = nullptr;
    QWidget *FRulerY = nullptr;
    QScrollArea *FScrollBox = nullptr;
    QLabel *FError = nullptr;
    QDockWidget *FDevToolsDock = nullptr;
    QPoint FDevToolsPoint;
};

// Installs ShowPreviewWindowHook and RefreshPreviewWindowHook.
void InstallPreviewWindow();
