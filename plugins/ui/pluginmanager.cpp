/*
 * Builds the modal plug-in manager dialog. Its first tab lists PluginInfos with buttons to
 * install, assign shortcuts, edit options, enable, disable, remove and describe. Its second tab
 * creates a web view on the plug-in catalogue the first time it is shown. Each list item stores
 * its PluginInfos index in Qt::UserRole: every button handler starts from SelectedIndex, which
 * reads that index back, and ends with RefreshPluginList, which rebuilds the items and resets the
 * button states. Catalogue downloads are saved in the temp folder and passed to DownloadInstall,
 * which installs zips from the catalogue's host and then deletes the file. A file-wide pointer
 * tracks the live dialog for Current.
 */
#include "pluginmanager.h"

#include "dataactions.h"
#include "datafile.h"
#include "appfolders.h"
#include "keyboardshortcuts.h"
#include "openfiledialog.h"
#include "pluginhost.h"
#include "plugininstall.h"
#include "pluginloader.h"
#include "pluginproperties.h"
#include "pluginscript.h"
#include "pluginsignals.h"
#include "programfolder.h"
#include "services.h"
#include "shortcutsdialog.h"
#include "startup.h"
#include "webengine.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Set at the end of the constructor. The destructor clears it only while it still points at that
// dialog, so Current returns null once the most recently made dialog is gone.
TfmPlugins *gCurrent = nullptr;

// Disabled plug-ins are drawn in silver.
class TPluginItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Reads the PluginInfos index that RefreshPluginList stored in Qt::UserRole. An index outside
    // PluginInfos keeps the default colours. A disabled entry gets grey text both when normal and
    // when selected.
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        const int k = Index.data(Qt::UserRole).toInt();
        if (k >= 0 && k < PluginInfos.size() && !PluginInfos[k].Enabled) {
            Option->palette.setColor(QPalette::Text, QColor(192, 192, 192));
            Option->palette.setColor(QPalette::HighlightedText, QColor(192, 192, 192));
        }
    }
};

// The catalogue page: pop-ups and navigation off the catalogue's host go to
// the desktop browser.
class TCatalogPage : public QWebEnginePage
{
public:
    TCatalogPage(QWebEngineProfile *Profile, QObject *Parent) : QWebEnginePage(Profile, Parent) {}

protected:
    // The view keeps subframe loads, pages on the catalogue base's host, data: URLs, typed
    // addresses and reloads. Any other main-frame navigation, such as a link to another host, is
    // handed to the desktop browser and refused here. Only the host is compared, not the scheme or
    // port.
    bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool MainFrame) override
    {
        const QUrl base(TfmPlugins::GetCatalogUrl());
        if (!MainFrame || Url.host() == base.host() || Url.scheme() == QLatin1String("data")
            || Type == NavigationTypeTyped || Type == NavigationTypeReload)
            return true;
        QDesktopServices::openUrl(Url);
        return false;
    }
    // A pop-up gets a throwaway page on the same profile. Its first urlChanged carries the target
    // address, which is opened in the desktop browser, and the page then schedules its own
    // deletion. Because the page is parented to this page, it is also freed with it.
    QWebEnginePage *createWindow(WebWindowType) override
    {
        // The target address opens in the desktop browser.
        auto *p = new QWebEnginePage(profile(), this);
        connect(p, &QWebEnginePage::urlChanged, this, [p](const QUrl &U) {
            QDesktopServices::openUrl(U);
            p->deleteLater();
        });
        return p;
    }
};

} // namespace

// A function-local static, so the value exists from its first use. While it is empty,
// GetCatalogUrl reads the base from product.dat.
QString &TfmPlugins::CatalogBaseOverride()
{
    static QString url;
    return url;
}

// Appends every installed plug-in to the base as Name, or as Name[Version] when it has a version,
// joined by commas. Example: A at version 1.2 and B with no version give base?installed=A[1.2],B.
// With nothing installed the query ends right after "installed=".
QString TfmPlugins::GetCatalogUrl()
{
    QString base = CatalogBaseOverride();
    if (base.isEmpty()) {
        // product.dat is read again on each call. Its strURLPluginCatalog key in the URL section
        // wins over the built-in default.
        TMemDataFile product(ProgramDataFolder() + QStringLiteral("/product.dat"));
        base = product.ReadString(QStringLiteral("URL"), QStringLiteral("strURLPluginCatalog"),
                                  QStringLiteral("https://vellumo.example/plugins/catalog.htm"));
    }
    QStringList installed;
    for (const TPluginInfo &i : std::as_const(PluginInfos))
        installed << (i.Version.isEmpty() ? i.Name : i.Name + u'[' + i.Version + u']');
    return base + QStringLiteral("?installed=") + installed.join(u',');
}

TfmPlugins *TfmPlugins::Current() { return gCurrent; }

TfmPlugins::TfmPlugins(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmPlugins"));
    setWindowTitle(QStringLiteral("Plugins"));
    resize(672, 442);
    setMinimumSize(640, 440);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The catalogue tab's panel only gets its layout here; PageControlChange adds the web view the
    // first time the tab becomes current.
    PageControl = new QTabWidget(this);
    auto *installedPage = new QWidget;
    PluginList = new QListWidget(installedPage);
    PluginList->setObjectName(QStringLiteral("PluginList"));
    PluginList->setItemDelegate(new TPluginItemDelegate(PluginList));
    // Creates a button on the installed page and gives it the object name passed in.
    auto mk = [&](const QString &Text, const char *Name) {
        auto *b = new QPushButton(Text, installedPage);
        b->setObjectName(QLatin1String(Name));
        return b;
    };
    btnInstall = mk(QStringLiteral("Install..."), "btnInstall");
    btnShortcut = mk(QStringLiteral("Shortcuts..."), "btnShortcut");
    btnOptions = mk(QStringLiteral("Options"), "btnOptions");
    btnEnable = mk(QStringLiteral("Enable"), "btnEnable");
    btnDisable = mk(QStringLiteral("Disable"), "btnDisable");
    btnRemove = mk(QStringLiteral("Remove"), "btnRemove");
    btnAbout = mk(QStringLiteral("About"), "btnAbout");
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnInstall, btnShortcut, btnOptions, btnEnable, btnDisable, btnRemove, btnAbout})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *page1 = new QHBoxLayout(installedPage);
    page1->setContentsMargins(12, 12, 12, 12);
    page1->addWidget(PluginList, 1);
    page1->addLayout(buttons);
    PageControl->addTab(installedPage, QStringLiteral("Installed Plugins"));
    FCatalogPanel = new QWidget;
    auto *catalogLayout = new QVBoxLayout(FCatalogPanel);
    catalogLayout->setContentsMargins(12, 12, 12, 12);
    PageControl->addTab(FCatalogPanel, QStringLiteral("Plugin Catalog"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setToolTip(QStringLiteral("Help"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnHelp);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl, 1);
    main->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfmPlugins::btnHelpClick);
    connect(btnInstall, &QPushButton::clicked, this, &TfmPlugins::btnInstallClick);
    connect(btnShortcut, &QPushButton::clicked, this, &TfmPlugins::btnShortcutClick);
    connect(btnOptions, &QPushButton::clicked, this, &TfmPlugins::btnOptionsClick);
    connect(btnEnable, &QPushButton::clicked, this, &TfmPlugins::btnEnableClick);
    // The Disable button always asks first; calling btnDisableClick(false) skips the question.
    connect(btnDisable, &QPushButton::clicked, this, [this] { btnDisableClick(true); });
    connect(btnRemove, &QPushButton::clicked, this, &TfmPlugins::btnRemoveClick);
    connect(btnAbout, &QPushButton::clicked, this, &TfmPlugins::btnAboutClick);
    connect(PluginList, &QListWidget::itemSelectionChanged, this, &TfmPlugins::PluginListSelectItem);
    // A double-click opens the options even while the Options button is disabled because the
    // plug-in has none. The properties dialog then shows nothing if properties.ini does not exist.
    connect(PluginList, &QListWidget::itemDoubleClicked, this, [this] { btnOptionsClick(); });
    connect(PageControl, &QTabWidget::currentChanged, this, &TfmPlugins::PageControlChange);
    // The list is filled before the dialog is published through Current, so code that reaches it
    // that way finds a populated list.
    RefreshPluginList();
    gCurrent = this;
}

TfmPlugins::~TfmPlugins()
{
    if (gCurrent == this)
        gCurrent = nullptr;
    // Stays null until the catalogue tab has been shown, and deleting a null pointer does nothing.
    delete WebkitBrowser;
}

// Every item is rebuilt from scratch with its current PluginInfos position, because handlers such
// as Remove change PluginInfos. Clearing drops the selection, so PluginListSelectItem then
// disables the per-plugin buttons.
void TfmPlugins::RefreshPluginList()
{
    PluginList->clear();
    for (int i = 0; i < PluginInfos.size(); ++i) {
        auto *item = new QListWidgetItem(PluginInfos[i].Name, PluginList);
        item->setData(Qt::UserRole, i);
    }
    PluginListSelectItem();
}

// Returns the PluginInfos index of the first selected item. It returns -1 when nothing is selected
// or when the stored index no longer fits PluginInfos.
int TfmPlugins::SelectedIndex() const
{
    const QList<QListWidgetItem *> sel = PluginList->selectedItems();
    if (sel.isEmpty())
        return -1;
    const int k = sel.first()->data(Qt::UserRole).toInt();
    return k >= 0 && k < PluginInfos.size() ? k : -1;
}

// With no selection, every per-plugin button is disabled and Disable is the one left visible. With
// a selection, Disable is visible for an enabled entry and Enable for a disabled one. Options
// follows HasOptions.
void TfmPlugins::PluginListSelectItem()
{
    const int k = SelectedIndex();
    if (k < 0) {
        for (QPushButton *b : {btnOptions, btnEnable, btnDisable, btnRemove, btnAbout})
            b->setEnabled(false);
        btnDisable->setVisible(true);
        btnEnable->setVisible(false);
        return;
    }
    const TPluginInfo &i = PluginInfos[k];
    btnOptions->setEnabled(i.HasOptions);
    btnDisable->setEnabled(i.Enabled);
    btnDisable->setVisible(i.Enabled);
    btnEnable->setEnabled(!i.Enabled);
    btnEnable->setVisible(!i.Enabled);
    btnRemove->setEnabled(true);
    btnAbout->setEnabled(true);
}

void TfmPlugins::btnAboutClick()
{
    const int k = SelectedIndex();
    if (k < 0)
        return;
    const TPluginInfo &i = PluginInfos[k];
    // The message reads: name, a space and the version, then an Author line, a blank line and the
    // About text, all separated by \r\n. An empty version leaves a trailing space after the name.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About ") + i.Name,
                    i.Name + u' ' + i.Version + QStringLiteral("\r\nAuthor: ") + i.Author + QStringLiteral("\r\n\r\n")
                        + i.About,
                    QMessageBox::Ok, this);
    box.exec();
}

// Only Yes goes on; No and Cancel both abort. A loaded plug-in (PS set) goes to UnloadPlugin with
// the flags true, false, false. An enabled plug-in without a script gets enabled=0 written to its
// manifest and its flag cleared here. A disabled entry changes nothing, but the list is still
// rebuilt.
void TfmPlugins::btnDisableClick(bool Ask)
{
    const int k = SelectedIndex();
    if (k < 0)
        return;
    if (Ask) {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                        QStringLiteral("Are you sure you want to disable plugin \"%1\"?").arg(PluginInfos[k].Name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    if (PluginInfos[k].Enabled && PluginInfos[k].PS)
        UnloadPlugin(PluginInfos[k].PS, true, false, false);
    else if (PluginInfos[k].Enabled) {
        WritePluginManifestKey(PluginInfos[k].Ini, QStringLiteral("enabled"), QStringLiteral("0"));
        PluginInfos[k].Enabled = false;
    }
    RefreshPluginList();
}

void TfmPlugins::btnEnableClick()
{
    const int k = SelectedIndex();
    if (k < 0)
        return;
    // The name is kept because LoadPlugin can change PluginInfos and make k stale; the entry is
    // looked up again by name before its script is used.
    const QString name = PluginInfos[k].Name;
    if (!PluginInfos[k].Enabled)
        LoadPlugin(PluginInfos[k].Folder(), true, true);
    const int n = FindPluginInfoByName(name);
    if (n >= 0 && PluginInfos[n].PS) {
        TPluginScript *ps = PluginInfos[n].PS;
        QVariantList none;
        QVariant r;
        // The script receives "enabled" and then "ready", in that order. This also happens for an
        // entry that was already enabled, as long as it has a script.
        DispatchPluginSignal(QStringLiteral("enabled"), none, ps, r);
        DispatchPluginSignal(QStringLiteral("ready"), none, ps, r);
    }
    RefreshPluginList();
}

void TfmPlugins::btnRemoveClick()
{
    const int k = SelectedIndex();
    if (k < 0)
        return;
    // Only Yes goes on. A plug-in with a script object goes through UnloadPlugin with the flags
    // false, true, true. One without a script goes straight to RemovePluginInfo with true.
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                    QStringLiteral("Are you sure you want to uninstall and remove plugin \"%1\"?\r\nAll plugin "
                                   "scripts and files will be deleted.")
                        .arg(PluginInfos[k].Name),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    if (box.exec() != QMessageBox::Yes)
        return;
    if (PluginInfos[k].PS)
        UnloadPlugin(PluginInfos[k].PS, false, true, true);
    else
        RemovePluginInfo(PluginInfos[k], true);
    RefreshPluginList();
}

void TfmPlugins::btnOptionsClick()
{
    const int k = SelectedIndex();
    if (k < 0)
        return;
    // Folder() is joined to properties.ini with no separator in between, so it must already end in
    // one.
    const QString name = PluginInfos[k].Name;
    {
        TfmPluginProperties dialog(this);
        dialog.EditPluginProperties(name, PluginInfos[k].Folder() + QStringLiteral("properties.ini"));
    }
    // Looked up again by name because PluginInfos may have changed while the modal dialog ran. An
    // enabled plug-in with a script then drops its cached settings.
    const int n = FindPluginInfoByName(name);
    if (n >= 0 && PluginInfos[n].Enabled && PluginInfos[n].PS)
        PluginInfos[n].PS->ResetSettingsCache();
}

void TfmPlugins::btnShortcutClick()
{
    // Returns without doing anything when there is no actions module. The dialog preselects the
    // manager's own action, or the selected plug-in's first registered menu action if it has any.
    // Shortcuts are reloaded after the dialog closes, whatever its result.
    TDataActions *module = DataActions();
    if (!module)
        return;
    TfmShortcuts dialog(*module, this);
    dialog.ActionToSelect = QStringLiteral("ActManagePlugins");
    const int k = SelectedIndex();
    if (k >= 0 && PluginInfos[k].PS && !PluginInfos[k].PS->RegisteredMenuActions().isEmpty())
        dialog.ActionToSelect = PluginInfos[k].PS->RegisteredMenuActions().first();
    dialog.exec();
    LoadKeyboardShortcuts(*module, false);
}

// An empty choice, such as a cancelled dialog, does nothing. After an install the list is rebuilt,
// and the keyboard file is regenerated when an actions module exists.
void TfmPlugins::btnInstallClick()
{
    const QString file = TFileChooser::ChooseFileToOpen(this, QString(), QString(),
                                                         QStringLiteral("Zip Archive (*.zip)"));
    if (file.isEmpty())
        return;
    InstallPluginFromZip(file, false);
    RefreshPluginList();
    if (DataActions())
        RegenerateKeyboardFile(*DataActions());
}

void TfmPlugins::btnHelpClick() { QDesktopServices::openUrl(QUrl(strURLHelp + QStringLiteral("plugins/index.htm"))); }

// Reacts only when the catalogue tab becomes current. Later visits just reload GetCatalogUrl, so
// the installed list in the query is rebuilt each time. The first visit creates the view, gives it
// a TCatalogPage on the preview profile and connects the download handler once.
void TfmPlugins::PageControlChange(int Index)
{
    if (PageControl->widget(Index) != FCatalogPanel)
        return;
    if (WebkitBrowser) {
        WebkitBrowser->load(QUrl(GetCatalogUrl()));
        return;
    }
    WebkitBrowser = new QWebEngineView(FCatalogPanel);
    QWebEngineProfile *profile = PreviewProfile();
    auto *page = new TCatalogPage(profile, WebkitBrowser);
    WebkitBrowser->setPage(page);
    FCatalogPanel->layout()->addWidget(WebkitBrowser);
    QPointer<TfmPlugins> self(this);
    // The profile may also serve other pages, so the handler ignores downloads from other pages
    // and does nothing once the dialog is gone. Each accepted download is saved under its
    // suggested name in the temp folder.
    connect(profile, &QWebEngineProfile::downloadRequested, this, [self, page](QWebEngineDownloadRequest *D) {
        if (!self || D->page() != page)
            return;
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        D->setDownloadDirectory(dir);
        D->setDownloadFileName(D->suggestedFileName());
        const QUrl source = D->url();
        // isFinishedChanged also fires for downloads that end without completing, so the state is
        // checked. Only a completed download reaches DownloadInstall, with its full path and
        // source URL. Using self as the context drops this connection when the dialog is
        // destroyed.
        connect(D, &QWebEngineDownloadRequest::isFinishedChanged, self, [self, D, source] {
            if (self && D->state() == QWebEngineDownloadRequest::DownloadCompleted)
                self->DownloadInstall(QDir(D->downloadDirectory()).filePath(D->downloadFileName()), source);
        });
        D->accept();
    });
    WebkitBrowser->load(QUrl(GetCatalogUrl()));
}

// Installs only when the source has the same scheme, host and port as the catalogue base and the
// saved name ends in lowercase .zip. Example: x.zip from the catalogue's host installs; the same
// file from another port, or saved as x.ZIP, does not. After an install the catalogue reloads so
// its query lists the new plug-in.
void TfmPlugins::DownloadInstall(const QString &Path, const QUrl &Source)
{
    const QUrl base(GetCatalogUrl());
    const bool sameHost = Source.scheme() == base.scheme() && Source.host() == base.host()
                          && Source.port() == base.port();
    if (sameHost && QFileInfo(Path).suffix() == QLatin1String("zip") && Path.endsWith(QLatin1String(".zip"))) {
        InstallPluginFromZip(Path, false);
        RefreshPluginList();
        if (WebkitBrowser)
            WebkitBrowser->load(QUrl(GetCatalogUrl()));
        if (DataActions())
            RegenerateKeyboardFile(*DataActions());
    }
    // The file is deleted whether or not it was installed.
    QFile::remove(Path);
}

// The dialog lives on the stack, so it exists, and Current returns it, only while exec runs.
void ShowPluginManager(QWidget *Parent)
{
    TfmPlugins dialog(Parent);
    dialog.exec();
}
