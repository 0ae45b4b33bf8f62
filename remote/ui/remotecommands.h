#pragma once
// The remote file commands the FTP windows share: rename, duplicate, move,
// create, delete, upload, download, copy the address and change
// permissions, each with its questions and messages; the selection comes
// from the window's TFileListViewHelper (its list or its folder tree) and
// the work is queued on the window's worker, whose events report the
// outcome. Commands marked "connected only" do nothing while the worker is
// not connected.
#include "ftpthread.h"

#include <QString>
#include <QStringList>

class QWidget;
class TEncoding;
class TFileListViewHelper;

// The targets typed into the Move and Duplicate dialogs this run.
extern QStringList MoveTargetHistory;
extern QStringList DuplicateTargetHistory;

// Connected only. One selected folder: "Type the name of the directory:";
// else the first selected file: "Type the name of the file:". Rename when
// the answer is not empty and differs.
void RenameRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List);
// Connected only; exactly one folder selected in the tree.
void RenameRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List);
// Connected only; exactly one file: the "Duplicate" dialog, then the file is
// downloaded into TempFile and uploaded under the target name.
void DuplicateRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List, const QString &TempFile);
// Connected only; the "Move" dialog for the selection of the list or of the
// tree (exactly one folder).
void MoveRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List);
void MoveRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List);
// An empty file in Encoding (the ANSI encoding when null; its preamble
// written) uploaded under the typed name.
void CreateRemoteFile(TFtpThread *Worker, const TEncoding *Encoding);
// The two questions (files, folders) answered apart, then one delete of
// what was confirmed.
void DeleteRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List);
void DeleteRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List);
void CreateRemoteFolder(TFtpThread *Worker);
// Local files uploaded into the worker's current folder under their own
// names (the part after the last separator).
void UploadDroppedFiles(TFtpThread *Worker, TFileListViewHelper *List);
void UploadLocalFiles(TFtpThread *Worker, const QStringList &LocalPaths);
void UploadFilesWithDialog(QWidget *Owner, TFtpThread *Worker, const QString &StartFolder);
// The selection downloaded into TargetFolder (asked unless NoPrompt).
void DownloadRemoteItems(TFtpThread *Worker, TFileListViewHelper *List, const QString &TargetFolder, bool NoPrompt);
void DownloadRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List, const QString &TargetFolder, bool NoPrompt);
// Connected only; the address of the one selected folder or the first file
// on the clipboard. Returns it (empty when nothing was put).
QString CopyRemoteUrl(TFtpThread *Worker, TFileListViewHelper *List);
// The "Permissions / CHMOD" dialog starting at the permission text's value;
// OK queues Chmods for the selected files and folders.
void ChangeRemotePermissions(TFtpThread *Worker, TFileListViewHelper *List, const QString &PermissionText);
void ChangeRemoteSelectionPermissions(TFtpThread *Worker, TFileListViewHelper *List);
void ChangeRemoteTreeFolderPermissions(TFtpThread *Worker, TFileListViewHelper *List);
