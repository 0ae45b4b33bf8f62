/*
 * Carries out the remote file commands of the FTP windows through modal dialogs owned by
 * RemoteDialogOwner() and calls that queue work on the given worker. Each public command first
 * refreshes the helper's selection, either from its list (RefreshSelectedLists) or from its folder
 * tree (RefreshSelectedTreeDir), and then reads SelectedFiles, SelectedDirs and, for the tree,
 * SafeParentDir. Helpers in the unnamed namespace hold the shared steps: questions, input boxes,
 * the target dialog with its history, rename, move and delete. The Move and Duplicate dialogs draw
 * on and add to two histories that last for the whole run. The commands that call Connected return
 * at once while the worker is absent or not connected.
 */
#include "remotecommands.h"

#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "myunicode.h"
#include "openfiledialog.h"
#include "remotelistviews.h"
#include "remotelocation.h"
#include "remotepaths.h"
#include "startup.h"
#include "textfile.h"
#include "transferwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

// Filled only by AskTarget. Each accepted target is stored trimmed and at most once when compared
// without regard to case, so "/Docs" and "/docs" share one entry.
QStringList MoveTargetHistory;
QStringList DuplicateTargetHistory;

namespace {

// A null worker counts as not connected, so the commands that check it never dereference a null
// pointer.
bool Connected(TFtpThread *Worker) { return Worker && Worker->Connected(); }

void Inform(const QString &Text)
{
    QMessageBox::information(RemoteDialogOwner(), ApplicationTitle(), Text);
}

bool Ask(const QString &Text)
{
    return QMessageBox::question(RemoteDialogOwner(), ApplicationTitle(), Text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

// An input box; false on Cancel.
bool Input(const QString &Caption, const QString &Prompt, QString &Value)
{
    // Value is both the default text and the result; on Cancel it keeps what the caller passed.
    bool ok = false;
    const QString v = QInputDialog::getText(RemoteDialogOwner(), Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = v;
    return ok;
}

// Adds the trailing "/" that a folder path needs: "/www" gives "/www/", "/www/" stays as it is,
// and an empty string gives "/".
QString WithSlash(const QString &Dir) { return Dir.endsWith(u'/') ? Dir : Dir + u'/'; }

QString CurrentFolder(TFtpThread *Worker) { return WithSlash(Worker->CurrentDirectory()); }

// The Move dialog; OK gives the trimmed text, which joins the history.
bool AskTarget(const QString &Caption, const QString &Label, QStringList &History, QString &Text)
{
    // The combo box lists the history and starts from the caller's text. On OK, Text gets the
    // untrimmed answer while the history gets the trimmed one.
    TfrmMove f(RemoteDialogOwner());
    f.setWindowTitle(Caption);
    f.lbMove->setText(Label);
    f.edMoveTo->addItems(History);
    f.edMoveTo->setEditText(Text);
    if (f.exec() != QDialog::Accepted)
        return false;
    Text = f.edMoveTo->currentText();
    const QString trimmed = Text.trimmed();
    if (!History.contains(trimmed, Qt::CaseInsensitive))
        History.append(trimmed);
    return true;
}

void RenameItem(TFtpThread *Worker, TFileListViewHelper *List)
{
    QString old, prompt;
    // One selected folder wins. Otherwise the first file is used, even when several folders are
    // also selected. Two or more folders with no file return without asking.
    if (List->SelectedDirs.size() == 1) {
        old = List->SelectedDirs.first();
        prompt = QObject::tr("Type the name of the directory:");
    } else if (!List->SelectedFiles.isEmpty()) {
        old = List->SelectedFiles.first();
        prompt = QObject::tr("Type the name of the file:");
    } else {
        return;
    }
    QString name = old;
    // The comparison with the old name is case sensitive, so changing only the letter case still
    // renames.
    if (Input(ApplicationTitle(), prompt, name) && !name.isEmpty() && name != old)
        Worker->Rename(old, name);
}

void MoveItems(TFtpThread *Worker, TFileListViewHelper *List, const QString &SourceFolder)
{
    if (List->SelectedFiles.isEmpty() && List->SelectedDirs.isEmpty()) {
        Inform(QObject::tr("Please select a file or directory."));
        return;
    }
    // The box starts at the source folder. WithSlash then makes sure the worker receives a folder
    // path even when the "/" was typed away.
    QString text = SourceFolder;
    if (!AskTarget(QObject::tr("Move"), QObject::tr("Target remote path:"), MoveTargetHistory, text))
        return;
    Worker->MoveFilesAndDirs(List->SelectedFiles, List->SelectedDirs, WithSlash(text), SourceFolder);
}

void DeleteItems(TFtpThread *Worker, TFileListViewHelper *List, const QString &Folder)
{
    // Taken before the questions so that declining every question returns quietly, while a
    // selection that was empty from the start shows the message below.
    const bool any = !List->SelectedFiles.isEmpty() || !List->SelectedDirs.isEmpty();
    const QString q = QStringLiteral("\"");
    // Each answer clears only its own list. Saying No to the files therefore still deletes the
    // folders that were confirmed, and the other way round.
    if (List->SelectedFiles.size() == 1) {
        if (!Ask(QObject::tr("Are you sure you want to delete the selected file ") + q + List->SelectedFiles.first() + q + u'?'))
            List->SelectedFiles.clear();
    } else if (List->SelectedFiles.size() > 1) {
        if (!Ask(QObject::tr("Are you sure you want to delete selected %1 files?").arg(List->SelectedFiles.size())))
            List->SelectedFiles.clear();
    }
    if (List->SelectedDirs.size() == 1) {
        if (!Ask(QObject::tr("Are you sure you want to delete the selected directory ") + q + List->SelectedDirs.first() + q
                 + QStringLiteral("?\r\n\r\n") + QObject::tr("Warning: All the contents of the selected directory will be deleted.")))
            List->SelectedDirs.clear();
    } else if (List->SelectedDirs.size() > 1) {
        if (!Ask(QObject::tr("Are you sure you want to delete selected %1 directories?").arg(List->SelectedDirs.size())
                 + QStringLiteral("\r\n\r\n")
                 + QObject::tr("Warning: All the contents of the selected directories will be deleted.")))
            List->SelectedDirs.clear();
    }
    if (!any) {
        Inform(QObject::tr("Please select a file or directory to delete."));
        return;
    }
    if (List->SelectedFiles.isEmpty() && List->SelectedDirs.isEmpty())
        return;
    // The tree gives absolute paths: they name the folders wherever the
    // worker stands, so Folder needs no change of the worker's folder.
    Q_UNUSED(Folder);
    Worker->DeleteFilesAndDirs(List->SelectedFiles, List->SelectedDirs);
}

bool PickFolder(const QString &Caption, QString &Folder)
{
    // An empty result from the chooser is taken as Cancel, and Folder changes only when a folder
    // was picked.
    const QString f = TFileChooser::ChooseFolder(RemoteDialogOwner(), Caption, Folder);
    if (f.isEmpty())
        return false;
    Folder = f;
    return true;
}

} // namespace

void RenameRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedLists();
    RenameItem(Worker, List);
}

void RenameRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return;
    // The tree's folder fills SelectedDirs, and SafeParentDir names the folder that holds it,
    // which RenameCustomDir receives together with the old and new names.
    List->RefreshSelectedTreeDir(false);
    if (List->SelectedDirs.size() != 1)
        return;
    const QString old = List->SelectedDirs.first();
    QString name = old;
    if (Input(ApplicationTitle(), QObject::tr("Type the name of the directory:"), name) && !name.isEmpty() && name != old)
        Worker->RenameCustomDir(List->SafeParentDir, old, name);
}

void DuplicateRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List, const QString &TempFile)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedLists();
    if (List->SelectedFiles.size() != 1 || !List->SelectedDirs.isEmpty()) {
        Inform(QObject::tr("Please select a file to duplicate."));
        return;
    }
    const QString folder = CurrentFolder(Worker);
    const QString file = List->SelectedFiles.first();
    // The default target is the current folder, the translated "copy of " and the file name, for
    // example "/www/" + "copy of " + "index.html" giving "/www/copy of index.html".
    QString text = folder + QObject::tr("copy of ") + file;
    if (!AskTarget(QObject::tr("Duplicate"), QObject::tr("Target file name:"), DuplicateTargetHistory, text))
        return;
    QString target = text;
    // A relative answer is joined to the current folder ("new.html" becomes "/www/new.html"). An
    // answer starting with "/" is used as typed.
    if (!target.isEmpty() && !target.startsWith(u'/'))
        target = folder + target;
    // The final name part must pass IsSelectableRemoteEntry; otherwise nothing is queued and no
    // message is shown.
    if (target.isEmpty() || !IsSelectableRemoteEntry(FileNameAfterBackslash(target)))
        return;
    // A copy is byte for byte: ASCII mode would turn the server's CR LF
    // into LF on the way down and store LF on the way up.
    Worker->SetAsciiExts(QString());
    Worker->SetTransferMode(fmodeBinary);
    Worker->GetAndPutFile(TempFile, file, target);
}

void MoveRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedLists();
    // The list's selection always moves from the worker's current folder, with that folder as the
    // default target.
    MoveItems(Worker, List, CurrentFolder(Worker));
}

void MoveRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedTreeDir(false);
    if (List->SelectedDirs.size() != 1)
        return;
    // The tree's folder moves from its parent, so the dialog starts at SafeParentDir instead of
    // the current folder.
    MoveItems(Worker, List, List->SafeParentDir);
}

void CreateRemoteFile(TFtpThread *Worker, const TEncoding *Encoding)
{
    QString name;
    if (!Input(ApplicationTitle(), QObject::tr("Type the name of the file:"), name) || name.isEmpty())
        return;
    // The local file is written with empty text; with no temporary name or a failed write, nothing
    // is uploaded. Unlike Duplicate, the upload keeps the configured ASCII extensions.
    const QString temp = NewFtpTempFileName();
    if (temp.isEmpty() || !WriteTextFile(QString(), temp, Encoding ? Encoding : TEncoding::ANSI()))
        return;
    Worker->SetAsciiExts(FtpSettings.AsciiExts);
    Worker->PutFile(temp, name, false);
}

void DeleteRemoteSelection(TFtpThread *Worker, TFileListViewHelper *List)
{
    List->RefreshSelectedLists();
    // The list passes an empty folder and the tree passes SafeParentDir. DeleteItems ignores both,
    // because the names it deletes are absolute.
    DeleteItems(Worker, List, QString());
}

void DeleteRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List)
{
    List->RefreshSelectedTreeDir(true);
    DeleteItems(Worker, List, List->SafeParentDir);
}

void CreateRemoteFolder(TFtpThread *Worker)
{
    QString name;
    if (Input(QStringLiteral("FTP"), QObject::tr("Type the name of the directory:"), name) && !name.isEmpty())
        Worker->MakeDir(name);
}

void UploadLocalFiles(TFtpThread *Worker, const QStringList &LocalPaths)
{
    if (LocalPaths.isEmpty())
        return;
    QStringList remote;
    // Only the part that FileNameAfterBackslash returns is kept as the remote name, so each file
    // lands in the worker's current folder.
    for (const QString &p : LocalPaths)
        remote << FileNameAfterBackslash(p);
    Worker->SetAsciiExts(FtpSettings.AsciiExts);
    Worker->PutFiles(LocalPaths, remote);
}

void UploadDroppedFiles(TFtpThread *Worker, TFileListViewHelper *List) { UploadLocalFiles(Worker, List->FilesDropped); }

void UploadFilesWithDialog(QWidget *Owner, TFtpThread *Worker, const QString &StartFolder)
{
    TFileChooser d(Owner, QObject::tr("Upload"), QString(), TFileChooser::OpenFiles);
    // The first filter, all files, is the one the dialog starts with.
    d.setNameFilters({QObject::tr("All Files (*)"), QObject::tr("Image Files (*.gif *.jpg *.png *.bmp)")});
    d.setSizeGripEnabled(true);
    d.Begin(StartFolder);
    if (d.exec() == QDialog::Accepted)
        UploadLocalFiles(Worker, d.ChosenFiles());
}

void DownloadRemoteItems(TFtpThread *Worker, TFileListViewHelper *List, const QString &TargetFolder, bool NoPrompt)
{
    List->RefreshSelectedLists();
    if (List->SelectedFiles.isEmpty() && List->SelectedDirs.isEmpty()) {
        Inform(QObject::tr("Please select a file or folder to download."));
        return;
    }
    QString target = TargetFolder;
    if (!NoPrompt && !PickFolder(QObject::tr("Select folder where to download files."), target))
        return;
    Worker->SetAsciiExts(FtpSettings.AsciiExts);
    // Files come first and then folders, and the local targets are built in the same order, so
    // each local path lines up with its remote name. Without folders this order equals
    // SelectedFiles, which GetFiles receives.
    const QStringList names = List->SelectedFiles + List->SelectedDirs;
    QStringList local;
    for (const QString &n : names)
        local << WithSlash(target) + FileNameAfterBackslash(n);
    if (List->SelectedDirs.isEmpty())
        Worker->GetFiles(local, List->SelectedFiles);
    else
        Worker->GetFilesAndDirs(local, names);
}

void DownloadRemoteTreeFolder(TFtpThread *Worker, TFileListViewHelper *List, const QString &TargetFolder, bool NoPrompt)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedTreeDir(false);
    if (List->SelectedDirs.isEmpty()) {
        Inform(QObject::tr("Please select a file or folder to download."));
        return;
    }
    QString target = TargetFolder;
    if (!NoPrompt && !PickFolder(QObject::tr("Select download target folder."), target))
        return;
    Worker->SetAsciiExts(FtpSettings.AsciiExts);
    QStringList local;
    // Here the whole selected folder name is appended to the target, without reducing it through
    // FileNameAfterBackslash as DownloadRemoteItems does.
    for (const QString &n : List->SelectedDirs)
        local << WithSlash(target) + n;
    Worker->GetFilesAndDirsFromFolder(local, List->SelectedDirs, QStringLiteral(".."));
}

QString CopyRemoteUrl(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return {};
    List->RefreshSelectedLists();
    QString url;
    // Two or more folders with no file give an empty address. The clipboard is then left unchanged
    // and the caller receives an empty string.
    if (List->SelectedDirs.size() == 1)
        url = Worker->Url() + List->SelectedDirs.first() + u'/';
    else if (!List->SelectedFiles.isEmpty())
        url = Worker->Url() + List->SelectedFiles.first();
    if (!url.isEmpty())
        QApplication::clipboard()->setText(url);
    return url;
}

void ChangeRemotePermissions(TFtpThread *Worker, TFileListViewHelper *List, const QString &PermissionText)
{
    if (List->SelectedFiles.isEmpty() && List->SelectedDirs.isEmpty()) {
        Inform(QObject::tr("Please select a file or directory."));
        return;
    }
    TfrmChmod f(RemoteDialogOwner());
    f.cbSetRecursively->setVisible(!List->SelectedDirs.isEmpty());
    // The dialog starts from the mode read out of the permission text. The recursive option is
    // shown only when folders are among the selection.
    f.SetChmod(PermissionTextToMode(PermissionText));
    if (f.exec() != QDialog::Accepted)
        return;
    bool ok = false;
    // The field is parsed as a decimal number, so "755" is passed on as the integer 755. Text that
    // is not a number queues nothing.
    const int value = f.edChmod->text().toInt(&ok);
    if (!ok)
        return;
    Worker->Chmods(List->SelectedFiles + List->SelectedDirs, value, f.cbSetRecursively->isChecked());
}

void ChangeRemoteSelectionPermissions(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedLists();
    // Nothing happens without a selected item. The item's attribute text gives the dialog its
    // starting permissions.
    if (const TRemoteFileItem *it = List->SelectedItem())
        ChangeRemotePermissions(Worker, List, it->ItemAttrib);
}

void ChangeRemoteTreeFolderPermissions(TFtpThread *Worker, TFileListViewHelper *List)
{
    if (!Connected(Worker))
        return;
    List->RefreshSelectedTreeDir(true);
    // The listing's own "." entry gives the folder's rights; listings that
    // leave it out start the dialog at 000.
    QString text;
    for (const TRemoteFileItem &it : Worker->FFileList)
        if (it.Name == u".")
            text = it.ItemAttrib;
    ChangeRemotePermissions(Worker, List, text);
}
