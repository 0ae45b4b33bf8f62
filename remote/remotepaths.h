#pragma once
// Path and name helpers of the remote-site worker.
#include "ftptypes.h"

#include <QString>

// A name beginning with "/" unchanged; otherwise CurrentDir + "/" + Name, or
// CurrentDir + Name when CurrentDir ends with "/" or "\"; an empty CurrentDir
// gives "/" + Name.
QString AbsoluteRemotePath(const QString &CurrentDir, const QString &Name);
// The text before the last "/" found at the second position or later; "/"
// when nothing is left: /a/b gives /a, /a gives /, /a/b/ gives /a/b.
QString RemoteParentDir(const QString &Dir);
// The extension with its dot; a leading dot belongs to the name.
QString RemoteFileExt(const QString &Name);
// Whether Ext (with its dot) is one of the comma list's entries (no dots),
// compared without regard to case; false for an empty extension.
bool IsAsciiExtension(const QString &List, const QString &Ext);
// Size in bytes, 0 when the file is not found.
qint64 LocalFileSize(const QString &FileName);
// Permissions text to a three-digit mode: 0 for fewer than ten characters;
// otherwise characters 2 to 10 (1-based) as rwx for owner, group and others.
// Only the letter of its place counts: "s", "t" and any other letter count
// as unset. drwxr-xr-x gives 755, drwsr-xr-x 655.
int PermissionTextToMode(const QString &Text);
// The nine permission bits (0777 style) of a three-decimal-digit mode such as
// 644; -1 when the number is not such a mode.
int ModeToPermissionBits(int Mode);
// A name a server may send and we may send: not empty, no CR, LF or NUL.
bool IsSafeRemoteName(const QString &Name);
// A server-sent name that may become one component of a local path: safe as
// above, not "." or "..", no "/" and no "\".
bool IsSafeLocalComponent(const QString &Name);
// The location of a site's folder: "ftp://", "ftps://" (implicit FTPS) or
// "sftp://"; IPv6 hosts in brackets; the port when it is not the kind's
// default; the folder percent-encoded, ending with "/".
QString RemoteUrl(const TFtpConnectionData &Connection, const QString &CurrentDir);
// Whether Host is a literal IPv6 address.
bool IsIPv6Literal(const QString &Host);
