#pragma once
// Remote locations and the small pieces the transfer jobs share: the parts
// of a location text ("FTP::" site "\" folder "|" file), the transfer
// windows' temporary files, local-to-remote mapping of a project's files,
// the size text of listings and the transfer results lines.
#include <QDateTime>
#include <QString>
#include <QStringList>

// The site part: the text after the first five characters, cut before the
// first "\"; empty when there is no "\".
QString FtpLocationSite(const QString &Location);
// The folder part: after the first "\", cut before the first "|" that
// follows; empty when there is no "\" or no "|" after it.
QString FtpLocationDir(const QString &Location);
// The file part: everything after the first "|"; empty when there is none.
QString FtpLocationFile(const QString &Location);
// "FTP::" Site "\" Dir "|" File.
QString MakeFtpLocation(const QString &Site, const QString &Dir, const QString &File = QString());

// Temporary files of the transfers: "qfftp<n>.tmp" in the program's private
// temporary folder, each created empty and exclusively (a taken number
// draws another), so two windows never share one. Empty when the folder
// cannot be written.
QString NewFtpTempFileName();
// Count names "qfftp<n>_<i>.tmp" sharing one number, each created
// exclusively (the whole batch draws again when one is taken).
void NewFtpTempFileNames(QStringList &List, int Count);
// Deletes every "qfftp*.tmp" of the temporary folder; files that cannot be
// deleted are left.
void DeleteFtpTempFiles();

// Not empty and none of / \ : * ? " < > |.
bool IsValidRemoteName(const QString &Name);
// The name after the last path separator ("/" or "\"); the whole text when
// there is none.
QString FileNameAfterBackslash(const QString &Path);

// A transfer's sub-path (relative to its remote folder, with "/"): the local
// base folder gets it appended (as a local path; a rooted sub-path replaces
// it) and the remote initial folder gets "/" (when missing) and the sub-path.
// An empty sub-path changes nothing.
void ApplyTransferSubPath(const QString &SubPath, QString &LocalBaseDir, QString &InitialDir);

// A project's file mapped to its remote place. The letter case of both is
// kept: File belongs to Root only when it begins with Root followed by "/"
// (a trailing "/" of Root is ignored), so /site2/a is not inside /site.
bool ProjectRelativePath(const QString &File, const QString &Root, QString &Relative);
// The relative path split at its last "/": SubPath up to and including it
// (empty for a file directly in the root), Name the rest.
void SplitProjectSubPath(const QString &Relative, QString &SubPath, QString &Name);
// Root with one trailing "/".
QString ProjectBaseDir(const QString &Root);

// Listing sizes: "n b", then "%4.2f KB", "MB", "GB" with the locale's
// decimal separator.
QString FormatRemoteFileSize(qint64 Size);

// The DOS file date-time number of a local time (seconds halved), 0 before
// 1980 or after 2107; and back (an invalid time for 0 or a bad number).
quint32 DateTimeToFileDate(const QDateTime &Time);
QDateTime FileDateToDateTime(quint32 FileDate);

// A transfer's results: Name + "=" + the upload time as a DOS file date-time
// number for an upload, the name alone for a download; a name already
// listed (as a name part) is not added again.
void AddTransferResult(QStringList &Results, const QString &Name, bool Upload, const QDateTime &Time);
