/*
 * Connects the current project's local files to its remote folder. Each entry point first maps a
 * document to a project-relative path with ProjectRelativePath and shows a message box when the
 * file lies outside Project.RootFolder. It then hands the path to a transfer routine with a
 * completion callback. Callbacks carry their state in one of two ways: a heap QString passed as
 * void* Data, which the reload callback deletes, or a shared_ptr record captured by the download
 * lambdas. BindRemoteCommands attaches the publish, upload and reload commands to named actions.
 */
#include "projectremote.h"

#include "publishdialogs.h"
#include "uitexts.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "constants.h"
#include "dataactions.h"
#include "docloader.h"
#include "paths.h"
#include "qf_documents.h"
#include "reload.h"
#include "remotelocation.h"
#include "remoteops.h"
#include "startup.h"
#include "sysprocs.h"
#include "textfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

// Optional. OnProjectFileDeleted calls it only when it is set, after removing the local copy.
std::function<void()> RefreshFileExplorerHook;

namespace {

void Info(const QString &Text)
{
    // Every notice is owned by RemoteDialogOwner() and titled with the application title.
    QMessageBox::information(RemoteDialogOwner(), ApplicationTitle(), Text);
}

QString OutsideMessage()
{
    return QObject::tr("The file must be saved in the current project root folder or its subfolders.");
}

} // namespace

void OnProjectPublishFinished(const QString &TransferID, const QStringList &Results, void *)
{
    SaveProjectUploadState(TransferID, Results, QString());
}

void OnProjectSubfolderPublishFinished(const QString &TransferID, const QStringList &Results, void *)
{
    // Same as the whole-project handler, except the saved state is keyed with the prefix built
    // from PublishRemoteSubPath.
    SaveProjectUploadState(TransferID, Results, PublishKeyPrefix(PublishRemoteSubPath));
}

void PublishProjectFile(const QString &FileName, const TProjectFolder &Project)
{
    QString rel;
    // Folders, missing paths and paths outside the root all get the same outside-the-project
    // message.
    if (!QFileInfo(FileName).isFile() || !ProjectRelativePath(FileName, Project.RootFolder, rel)) {
        Info(OutsideMessage());
        return;
    }
    // The file list and the base list are parallel: bases[i] is the folder that files[i] is
    // relative to.
    PublishFilesToFtp({rel}, {ProjectBaseDir(Project.RootFolder)}, Project.FtpFolder, nullptr, OnProjectPublishFinished,
                      SelectedProject);
}

void PublishProjectFiles(const QStringList &Files, const TProjectFolder &Project)
{
    QStringList rels, bases;
    int outside = 0;
    // Example: with three files and one outside the root, two are published and one notice is
    // shown first.
    for (const QString &f : Files) {
        QString rel;
        if (QFileInfo(f).isFile() && ProjectRelativePath(f, Project.RootFolder, rel)) {
            rels << rel;
            bases << ProjectBaseDir(Project.RootFolder);
        } else {
            ++outside;
        }
    }
    // Nothing is transferred when every file is rejected.
    if (rels.isEmpty()) {
        Info(QObject::tr("None of the open files belong to the current project.\r\n\r\n"
                         "Only files saved in the current project root folder or its subfolders can be published."));
        return;
    }
    if (outside > 0)
        Info(QObject::tr("Some of the open files do not belong to the current project. These files will not be published."));
    PublishFilesToFtp(rels, bases, Project.FtpFolder, nullptr, OnProjectPublishFinished, SelectedProject);
}

void OnProjectFilesReloaded(const QString &, const QStringList &Files, void *Data)
{
    // Data is the QString allocated in ReloadProjectFileFromSite. It is deleted here, so this
    // callback must run at most once per reload. A null Data gives an empty base.
    const QString base = Data ? *static_cast<QString *>(Data) : QString();
    delete static_cast<QString *>(Data);
    for (TChildForm *w : DocumentManager().Children()) {
        // Closed forms are skipped.
        if (w->FlagClosed)
            continue;
        for (const QString &line : Files) {
            const QString name = line.trimmed();
            // Names starting with '/' are taken as full paths. Any other name is appended to base
            // exactly as is, with no separator added.
            const QString full = name.startsWith(u'/') ? name : base + name;
            if (w->FName != full)
                continue;
            QString text;
            const TEncoding *enc = nullptr;
            // Only documents whose file reads successfully are reloaded, taking the encoding found
            // by the read. A failed read leaves the document as it was.
            if (ReadDocumentFile(full, text, enc, false)) {
                w->TextEncoding = enc;
                ReloadDocumentText(w->Document(), text, false, false, false);
            }
        }
    }
}

void ReloadProjectFileFromSite(const QString &FileName, const TProjectFolder &Project)
{
    QString rel, sub, name;
    if (!ProjectRelativePath(FileName, Project.RootFolder, rel)) {
        Info(OutsideMessage());
        return;
    }
    SplitProjectSubPath(rel, sub, name);
    // The reload's names are relative to the file's own folder; the callback
    // needs that folder to find the documents.
    QString base = ProjectBaseDir(Project.RootFolder), dir;
    ApplyTransferSubPath(sub, base, dir);
    auto *data = new QString(base);
    // On false, Data is taken as never reaching the callback and is freed here. On true,
    // OnProjectFilesReloaded owns it.
    if (!ReloadFilesFromFtp({name}, ProjectBaseDir(Project.RootFolder), Project.FtpFolder, data, OnProjectFilesReloaded,
                            SelectedProject, sub))
        delete data;
}

void OnProjectFileDeleted(const QString &, const QString &LocalFileName)
{
    // The result of the local removal is not checked.
    QFile::remove(LocalFileName);
    if (RefreshFileExplorerHook)
        RefreshFileExplorerHook();
}

void DeleteProjectFileOnSite(const QString &FileName, const TProjectFolder &Project)
{
    QString rel, sub, name;
    if (!ProjectRelativePath(FileName, Project.RootFolder, rel)) {
        Info(OutsideMessage());
        return;
    }
    SplitProjectSubPath(rel, sub, name);
    // The name passed is relative to the sub folder, not to the project root.
    DeleteRemoteFileIfExists(name, ProjectBaseDir(Project.RootFolder), Project.FtpFolder, OnProjectFileDeleted,
                             SelectedProject, sub);
}

void DownloadAndProcessProjectFile(const QString &FileName, const TProjectFolder &Project, bool Silent,
                                   TProcessDownloadedMissingCallback MissingFileCallback,
                                   TProcessDownloadedCallback Callback)
{
    struct TRecord
    {
        QString FName, OrigFileName, TempD, TempFileName;
        TProcessDownloadedCallback Callback;
        TProcessDownloadedMissingCallback MissingFileCallback;
    };
    // The record lives until both lambdas are destroyed, whichever of them runs. On the early
    // return below, it is freed when r goes out of scope.
    auto r = std::make_shared<TRecord>();
    r->Callback = std::move(Callback);
    r->MissingFileCallback = std::move(MissingFileCallback);
    r->FName = r->OrigFileName = FileName;
    QString rel, sub;
    if (!ProjectRelativePath(FileName, Project.RootFolder, rel)) {
        Info(OutsideMessage());
        return;
    }
    // FName becomes the bare name inside the sub folder, while OrigFileName keeps the full local
    // path for Callback.
    SplitProjectSubPath(rel, sub, r->FName);
    r->TempD = TempFilePath(QStringLiteral("qf_ftpcompare"));
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(r->TempD);
    DownloadProjectFileFromFtp(
        r->FName, ProjectBaseDir(Project.RootFolder), Project.FtpFolder,
        [r](const QString &) {
            if (r->MissingFileCallback)
                r->MissingFileCallback();
        },
        [r](const QString &, const QString &Text, bool, const TEncoding *Encoding) {
            // The copy keeps only the bare name: for a file in a sub folder, the copy is TempD +
            // '/' + that name.
            r->TempFileName = r->TempD + u'/' + r->FName;
            // A missing encoding falls back to UTF-8. A failed write skips Callback without any
            // notice.
            if (!WriteTextFile(Text, r->TempFileName, Encoding ? Encoding : TEncoding::UTF8()))
                return;
            if (r->Callback)
                r->Callback(r->OrigFileName, r->TempFileName);
        },
        Silent, SelectedProject, sub);
}

void ProjectFtpLocationProvider(QString &Location)
{
    // The location is empty when no project is selected or the current project folder is not
    // loaded.
    Location = SelectedProject.isEmpty() || !CurrentProjectFolder.Loaded ? QString() : CurrentProjectFolder.FtpFolder;
}

void CompareWithRemote(const QString &FileName)
{
    DownloadAndProcessProjectFile(FileName, CurrentProjectFolder, false, nullptr,
                                  [](const QString &Local, const QString &Copy) {
                                      // DiffPath is expanded with %file1 as the local file and
                                      // %file2 as the downloaded copy. The first part is the
                                      // program and the rest are its arguments, run in the local
                                      // file's folder. An empty result runs nothing.
                                      const QStringList parts = ToolArguments(
                                          DiffPath, {{QStringLiteral("%file1"), Local}, {QStringLiteral("%file2"), Copy}});
                                      if (!parts.isEmpty())
                                          ShellOpenReportErrors(parts.first(), parts.mid(1), QFileInfo(Local).absolutePath());
                                  });
}

namespace {

// The active document's file, saved first when it was changed; empty when
// there is none or the user did not save.
QString SavedActiveFile()
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return QString();
    if (w->Document().Source().Modified())
        SaveActiveDocument();
    return w->FName;
}

} // namespace

void PublishProject()
{
    // A new publish is refused while a transfer is already running.
    if (FtpTransferRunning) {
        Info(txtFtpTransferInProgress);
        return;
    }
    TProjectFolder project;
    // Loads a fresh copy of the selected project rather than using CurrentProjectFolder.
    if (SelectedProject.isEmpty() || !LoadProjectFolder(SelectedProject, project)) {
        Info(QObject::tr("There is no project selected. Please select a valid project from the Project menu."));
        return;
    }
    if (project.FtpFolder.isEmpty()) {
        Info(QObject::tr("No remote folder is specified for the current project. Please check the project properties."));
        return;
    }
    QStringList files, bases;
    // Cancelling the dialog or selecting no files ends here without any notice.
    if (!ShowPublishProjectDialog(RemoteDialogOwner(), files, bases, project, SelectedProject) || files.isEmpty())
        return;
    PublishFilesToFtp(files, bases, project.FtpFolder, nullptr, OnProjectPublishFinished, SelectedProject);
}

void BindRemoteCommands(TDataActions &Actions)
{
    Actions.Bind(QStringLiteral("ActProjectPublish"), [](TAction &) { PublishProject(); });
    Actions.Bind(QStringLiteral("ActProjectUpload"), [](TAction &) {
        // Upload saves the active document first if it was modified.
        const QString f = SavedActiveFile();
        if (!f.isEmpty())
            PublishProjectFile(f, CurrentProjectFolder);
    });
    Actions.Bind(QStringLiteral("ActProjectUploadAll"), [](TAction &) {
        QStringList files;
        // Upload All takes only closed-off candidates: open, named, local and unmodified
        // documents, each path once. Unlike Upload, modified documents are skipped rather than
        // saved.
        for (TChildForm *w : DocumentManager().Children())
            if (!w->FlagClosed && !IsUntitledName(w->FName) && !IsRemotePath(w->FName)
                && !w->Document().Source().Modified() && !files.contains(w->FName))
                files << w->FName;
        PublishProjectFiles(files, CurrentProjectFolder);
    });
    Actions.Bind(QStringLiteral("ActReloadFromFTP"), [](TAction &) {
        TChildForm *w = DocumentManager().ActiveChild();
        if (w)
            ReloadProjectFileFromSite(w->FName, CurrentProjectFolder);
    });
}
