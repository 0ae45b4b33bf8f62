#pragma once
// The transfer jobs that documents, projects and commands start: each
// creates one File Transfer window, gives it its job and starts it. None
// refuses while another transfer runs: the new window waits for the turn.
#include "transferwindow.h"

#include <QString>
#include <QStringList>

class TEncoding;

// Uploads a document's text to Location ("FTP::site\folder|file"); Done gets
// the location when the server has it. A site that is not stored is served
// by the quick-connect dialog.
void UploadTextToFtp(const QString &Location, const QString &Text, const TEncoding *Encoding,
                   TFtpSaveTextFinishedEvent Done);
// Downloads Location as text; Done gets the location, the text, Silent and
// the detected encoding.
void DownloadTextFromFtp(const QString &Location, TFtpOpenTextFinishedEvent Done, bool Silent);

// The project jobs. Location is the project's remote folder; a location
// that is empty or names no stored site shows the project message and
// starts nothing (false).
bool PublishFilesToFtp(const QStringList &Files, const QStringList &BaseDirs, const QString &Location, void *Data,
                       TFtpPublishFinishedEvent Done, const QString &TransferID);
bool ReloadFilesFromFtp(const QStringList &Files, const QString &LocalBaseDir, const QString &Location, void *Data,
                        TFtpPublishFinishedEvent Done, const QString &TransferID, const QString &SubPath);
bool DeleteRemoteFileIfExists(const QString &FileName, const QString &LocalBaseDir, const QString &Location,
                              TFtpDeleteFinishedEvent Done, const QString &TransferID, const QString &SubPath);
bool DownloadProjectFileFromFtp(const QString &FileName, const QString &LocalBaseDir, const QString &Location,
                                TFtpFileNotDownloadedEvent NotDownloaded, TFtpOpenTextFinishedEvent Done, bool Silent,
                                const QString &TransferID, const QString &SubPath);

// True when the location's site is stored; otherwise shows "The project FTP
// directory has not been specified or does not exist..." (caption "Publish
// to FTP").
bool CheckProjectLocation(const QString &Location);

// Downloaded remote files made documents, index by index: a temporary copy
// that exists is read as it was downloaded (encoding detected, nothing
// added; a single-byte encoding becomes UTF-8 without BOM with the setting
// AnsiUtf8) and deleted. A document already open under Locations[i] is
// offered the remote version ("File %s is already open. Do you want to
// revert to the remote version of the file?"; No brings it forward);
// otherwise a document named Locations[i] is created with the text and the
// location goes to the top of the reopen list. BeforeCreate and AfterCreate
// (when set) run around each creation. Returns the documents created.
int OpenFtpDownloadedFiles(const QStringList &Locations, const QStringList &TempFiles,
                           const std::function<void()> &BeforeCreate = {},
                           const std::function<void()> &AfterCreate = {});
