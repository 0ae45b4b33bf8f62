#pragma once
// A project's files on its remote site: the project's remote folder
// (FtpFolder, a remote location) corresponds to its root folder. These map a
// local file to its remote place and start the transfer; their callbacks act
// when the File Transfer window has finished. Main thread only. The project
// passed is always the current one's settings; the transfer ID is the
// current project's name.
#include "projects.h"
#include "transferwindow.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDataActions;

using TProcessDownloadedCallback = std::function<void(const QString &FileName, const QString &DownloadedCopy)>;
using TProcessDownloadedMissingCallback = std::function<void()>;

void PublishProjectFile(const QString &FileName, const TProjectFolder &Project);
void PublishProjectFiles(const QStringList &Files, const TProjectFolder &Project);
void ReloadProjectFileFromSite(const QString &FileName, const TProjectFolder &Project);
void DeleteProjectFileOnSite(const QString &FileName, const TProjectFolder &Project);
void DownloadAndProcessProjectFile(const QString &FileName, const TProjectFolder &Project, bool Silent,
                                   TProcessDownloadedMissingCallback MissingFileCallback,
                                   TProcessDownloadedCallback Callback);
// The current project's remote folder; empty when no project is loaded.
void ProjectFtpLocationProvider(QString &Location);
// The publish-finished callback of a publish from the file panel: the
// results go to the project's upload state under PublishRemoteSubPath.
void OnProjectSubfolderPublishFinished(const QString &TransferID, const QStringList &Results, void *Data);
void OnProjectPublishFinished(const QString &TransferID, const QStringList &Results, void *Data);
void OnProjectFilesReloaded(const QString &TransferID, const QStringList &Files, void *Data);
void OnProjectFileDeleted(const QString &TransferID, const QString &LocalFileName);

// Compare with the remote copy: downloads it into the temporary folder
// "qf_ftpcompare" and starts the comparison program on both files.
void CompareWithRemote(const QString &FileName);

// Publish project: the publish dialog of the current project, then the
// upload of the ticked files to its remote folder (refused while a transfer
// runs, without a project or without a remote folder).
void PublishProject();

// The main window's remote commands: upload the active file, upload every
// open file, reload from the site, compare with the remote copy.
void BindRemoteCommands(TDataActions &Actions);

// Refreshes the file panel after a deletion on the site; set by the panel.
extern std::function<void()> RefreshFileExplorerHook;
