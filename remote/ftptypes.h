#pragma once
// The records shared by the remote-site worker, its owners and the stored
// sites: server kinds, connection data, proxy settings and listing entries.
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

enum TFtpServerType { fstFTP, fstSFTP, fstFTPSImplicit, fstFTPSExplicit };

inline bool IsFtpKind(TFtpServerType T) { return T != fstSFTP; }

enum TFtpProxyType {
    proxNone,
    proxUserSite,
    proxSite,
    proxOpen,
    proxUserPass,
    proxTransparent,
    proxSocks4,
    proxSocks5
};

enum TFtpTransferMode { fmodeAscii, fmodeBinary };
enum TFtpError { feUnknown, feProtocolError, feSocketError };
enum TFtpOverwriteAction { foaNone, foaCancel, foaResume, foaOverwrite };
enum TFtpInfoType { fitNone, fitFileUpload, fitFileDownload, fitMakingDirs, fitOther };
enum TRemoteItemType { ritDirectory, ritFile, ritLink };

// The site to connect to.
struct TFtpConnectionData
{
    QString Server;       // host name or address; a literal IPv6 address selects IPv6
    QString Username;
    QString Password;
    int Port = 21;        // only the low 16 bits are used
    TFtpServerType ServerType = fstFTP;
    bool Passive = true;
    QString KeyFile;      // SFTP private key, empty for none
    QString KeyPassPhrase;
    // FTPS: the SHA-256 fingerprint (hex, colon separated) of a certificate
    // the user accepted although it is not trusted; empty for none.
    QString CertSha256;
};

// Proxy and listing settings.
struct TFtpConnectionSettings
{
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUsername;
    QString ProxyPassword;
    TFtpProxyType ProxyType = proxNone;
    bool ProxyAuth = false;   // SOCKS user name and password authentication
    QString ListFilter;       // argument of LIST
};

// One entry of a remote folder listing. Texts are full Unicode (names
// arrive as UTF-8) and are never cut.
struct TRemoteFileItem
{
    QString Name;          // entry name, no path
    QString RelativeName;  // empty in listings; the full remote path in tree walks
    qint64 Size = 0;
    TRemoteItemType ItemType = ritFile;
    QDateTime ModifiedDate;
    QString ItemAttrib;    // "drwxr-xr-x" style, or the server's own permission text
    QString OwnerName;
    QString GroupName;
};

using TRemoteFileList = QList<TRemoteFileItem>;
