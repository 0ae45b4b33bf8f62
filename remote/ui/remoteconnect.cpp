/*
 * Each public function works out a TFtpConnectionData and a starting folder, then hands both to
 * ConnectWorker, which sets up the worker in a fixed order and connects it. Stored sites are read
 * by index from FtpSettings.FtpSites through BuildSiteConnectionData, which may ask for a password
 * and so can be cancelled. The returned string is the name the connection is known by: a site
 * name, "host:port" for a quick connection, or empty when nothing was connected or the user
 * cancelled.
 */
#include "remoteconnect.h"

#include "ftpdialogs.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "passwordprompt.h"
#include "remotelocation.h"
#include "startup.h"
#include "transferwindow.h"

#include <QMessageBox>
#include <QTreeWidget>

namespace {

// The connection data, the program's FTP settings, the starting folder and the trust questions
// (shown over Owner under SiteName) are all given to the worker before Connect, so the connection
// starts with them in place.
void ConnectWorker(TFtpThread *Worker, const TFtpConnectionData &Data, const QString &InitialDir, QWidget *Owner,
                   const QString &SiteName)
{
    Worker->SetConnection(Data);
    ApplyFtpConnectionSettings(Worker);
    Worker->SetInitialDirectory(InitialDir);
    InstallTrustQuestions(Worker, Owner, SiteName);
    Worker->Connect();
}

// Example: Server "files" and Port 21 give "files:21".
QString QuickName(TFtpThread *Worker)
{
    const TFtpConnectionData c = Worker->Connection();
    return c.Server + u':' + QString::number(c.Port);
}

} // namespace

void BuildSiteConnectionData(int SiteIndex, QWidget *Owner, TFtpThread *Worker, TFtpConnectionData &Data,
                             bool &Cancelled)
{
    // Cleared first so the caller can test it after every return path, not only after the prompt.
    Cancelled = false;
    const TFtpSite &s = FtpSettings.FtpSites.at(SiteIndex);
    // Reset so that fields left unset below, such as Password when the site uses a key file, are
    // empty rather than left over from the caller's earlier value.
    Data = TFtpConnectionData();
    Data.Server = s.Host;
    Data.Port = s.Port;
    Data.ServerType = s.ServerType;
    Data.Passive = s.Passive;
    Data.Username = s.Username;
    // Password order: the stored one, then the one remembered this run, then the prompt. A site
    // with a key file and no password gets no prompt, and Password stays empty.
    if (!s.Password.isEmpty()) {
        Data.Password = s.Password;
    } else if (!s.RememberedPassword.isEmpty()) {
        Data.Password = s.RememberedPassword;
    } else if (s.KeyFile.isEmpty()) {
        QString typed;
        if (!ShowPasswordPrompt(Owner, typed)) {
            Cancelled = true;
            return;
        }
        Data.Password = typed;
        // Hooked on this Worker, so the same worker must be the one that is then connected with
        // Data.
        Worker->FOnConnectedOnce = MakePasswordSaveEvent(s.Name, typed);
    }
    Data.KeyFile = s.KeyFile;
    // Runs whichever branch gave the password, so a site can carry both a password and a key file.
    Data.KeyPassPhrase = ResolveKeyPassphrase(s.KeyFile, s.KeyPassPhrase);
    Data.CertSha256 = s.CertSha256;
}

void QuickConnectWorker(TFtpThread *Worker)
{
    QString dir;
    TFtpConnectionData c;
    // On cancel the worker is left untouched; ConnectSiteTreeSelection then tells the cases apart
    // by whether the worker has a server.
    if (!ShowQuickConnect(RemoteDialogOwner(), dir, c))
        return;
    ConnectWorker(Worker, c, dir, RemoteDialogOwner(), QString());
}

QString ConnectProjectSite(QWidget *Owner, TFtpThread *Worker)
{
    const TFtpLocationProvider &provider = SiteTreeLocationProvider();
    // An unset provider yields an empty location, which the check below turns into an empty
    // result.
    const QString location = provider ? provider() : QString();
    const int index = FindFtpSite(FtpLocationSite(location), FtpSettings);
    // A missing location or one naming no stored site returns empty without any message;
    // ConnectProjectFtp is the variant that tells the user.
    if (location.isEmpty() || index < 0)
        return QString();
    TFtpConnectionData c;
    bool cancelled = false;
    BuildSiteConnectionData(index, Owner, Worker, c, cancelled);
    if (cancelled)
        return QString();
    const QString name = FtpSettings.FtpSites.at(index).Name;
    // The starting folder comes from the project location, not from the site's own InitialDir.
    ConnectWorker(Worker, c, FtpLocationDir(location), Owner, name);
    return name;
}

QString ConnectProjectFtp(QWidget *Owner, TFtpThread *Worker)
{
    const TFtpLocationProvider &provider = SiteTreeLocationProvider();
    // Only the empty-location case gets a message; a location whose site is not stored still
    // returns empty silently through ConnectProjectSite.
    if (!provider || provider().isEmpty()) {
        QMessageBox::information(Owner, ApplicationTitle(),
                                 QObject::tr("The project FTP directory has not been specified or does not exist. "
                                             "Please specify a valid FTP directory."));
        return QString();
    }
    return ConnectProjectSite(Owner, Worker);
}

QString ConnectSiteTreeSelection(QWidget *Owner, QTreeWidget *Tree, TFtpThread *Worker)
{
    QTreeWidgetItem *node = Tree->currentItem();
    // A current item that is not selected counts as no selection and falls through to Quick
    // Connect.
    if (node && !node->isSelected())
        node = nullptr;
    // The first top-level node is Quick Connect.
    if (!node || node == Tree->topLevelItem(0)) {
        QuickConnectWorker(Worker);
        // The name is "host:port" only if the dialog left a server on the worker; otherwise empty.
        return Worker->Connection().Server.isEmpty() ? QString() : QuickName(Worker);
    }
    // The second top-level node is the project node only when the tree has one.
    if (SiteTreeHasProjectNode() && node == Tree->topLevelItem(1))
        return ConnectProjectFtp(Owner, Worker);
    if (node == SiteTreeSitesRoot(Tree)) {
        // Clicking an empty sites root offers to add a site; nothing is connected either way, so
        // the result is empty.
        if (node->childCount() == 0 && AddFtpSite(Tree, FtpSettings))
            Tree->expandAll();
        return QString();
    }
    if (!node->parent())
        return QString();
    // A site node's position under its parent is its index in FtpSettings.FtpSites: the third
    // child uses FtpSites[2]. The range check covers a tree that no longer matches the settings.
    const int index = node->parent()->indexOfChild(node);
    if (index < 0 || index >= FtpSettings.FtpSites.size())
        return QString();
    TFtpConnectionData c;
    bool cancelled = false;
    BuildSiteConnectionData(index, Owner, Worker, c, cancelled);
    if (cancelled)
        return QString();
    const TFtpSite &s = FtpSettings.FtpSites.at(index);
    ConnectWorker(Worker, c, s.InitialDir, Owner, s.Name);
    return s.Name;
}

void ConnectLikeWorker(QWidget *Window, TFtpThread *Worker, TFtpThread *Source)
{
    // Uses Source's current folder rather than its starting folder, and asks trust questions with
    // no site name.
    ConnectWorker(Worker, Source->Connection(), Source->CurrentDirectory(), Window, QString());
}
