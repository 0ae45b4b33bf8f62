#pragma once
// The plug-in manager (TfmPlugins): the installed plug-ins with Install,
// Shortcuts, Options, Enable/Disable, Remove and About, and the catalogue
// page, whose zip downloads install at once. Only downloads from the
// catalogue's own host are installed; a page's other navigation opens in
// the desktop browser.
#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QWebEngineView;
class QWebEngineDownloadRequest;

class TfmPlugins : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPlugins(QWidget *Parent = nullptr);
    ~TfmPlugins() override;
    // The open dialog, or null.
    static TfmPlugins *Current();

    void RefreshPluginList();
    // The catalogue address with "?installed=" and the installed plug-ins.
    static QString GetCatalogUrl();
    // The catalogue's base address (data/product.dat's strURLPluginCatalog);
    // a test may point it elsewhere.
    static QString &CatalogBaseOverride();

    void PluginListSelectItem();
    void btnInstallClick();
    void btnShortcutClick();
    void btnOptionsClick();
    // Ask: the button was pressed (a question first); the script object
    // calls without one.
    void btnEnableClick();
    void btnDisableClick(bool Ask = true);
    void btnRemoveClick();
    void btnAboutClick();
    void btnHelpClick();
    void PageControlChange(int Index);
    // A finished download of the catalogue: installed when it is a ".zip"
    // from the catalogue's host; deleted in every case.
    void DownloadInstall(const QString &Path, const QUrl &Source);

    QTabWidget *PageControl = nullptr;
    QListWidget *PluginList = nullptr;
    QPushButton *btnInstall = nullptr, *btnShortcut = nullptr, *btnOptions = nullptr, *btnEnable = nullptr,
                *btnDisable = nullptr, *btnRemove = nullptr, *btnAbout = nullptr, *btnHelp = nullptr,
                *btnClose = nullptr;
    QWebEngineView *WebkitBrowser = nullptr;

private:
    int SelectedIndex() const;
    QWidget *FCatalogPanel = nullptr;
};

// "Manage Plugins...": the dialog, modal.
void ShowPluginManager(QWidget *Parent);
