// Our side of the remote-site benchmarks: one download or upload through the
// remote worker, as the transfer window runs it (connect, transfer with
// progress events, disconnect).
// vellumo_bench_remote get|put ftp|ftpes|ftps|sftp HOST PORT USER PASSWORD REMOTE LOCAL
// vellumo_bench_remote putmany KIND HOST PORT USER PASSWORD REMOTEFOLDER LOCALFOLDER
//   uploads every file below LOCALFOLDER with its folders (PutFilesAndDirs).
#include "ftpthread.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    // Exactly eight arguments are needed for every mode, putmany included, although the usage text
    // shows only get and put.
    if (a.size() != 8 || (a[0] != u"get" && a[0] != u"put" && a[0] != u"putmany")) {
        std::fprintf(stderr, "usage: vellumo_bench_remote get|put ftp|ftpes|ftps|sftp HOST PORT USER PASSWORD REMOTE LOCAL\n");
        return 2;
    }
    TFtpConnectionData c;
    // Any kind other than sftp, ftps or ftpes, including a misspelt one, falls back to plain FTP.
    c.ServerType = a[1] == u"sftp" ? fstSFTP : a[1] == u"ftps" ? fstFTPSImplicit : a[1] == u"ftpes" ? fstFTPSExplicit : fstFTP;
    c.Server = a[2];
    c.Port = a[3].toInt();
    c.Username = a[4];
    c.Password = a[5];
    const bool get = a[0] == u"get";
    const bool many = a[0] == u"putmany";
    const QString remote = a[6], local = a[7];
    auto *w = new TFtpThread;
    w->SetConnection(c);
    w->SetAsciiExts(QString());
    int status = 1;
    qint64 bytes = 0;
    // Only the latest Done count is kept, so the printed byte count is the last progress the
    // worker reported.
    w->FOnProgress = [&](TFtpThread *, qint64, qint64 Done, qint64, qint64, const QString &, TFtpInfoType) { bytes = Done; };
    // The overwrite, host-key and certificate prompts are answered here without asking, so a run
    // needs no user.
    w->FOnOverwrite = [](TFtpThread *, const QString &, TFtpOverwriteAction &A, bool &, const QString &, const QString &) {
        A = foaOverwrite;
    };
    w->FOnHostKey = [](TFtpThread *, const QString &, const QString &, bool &Accept) { Accept = true; };
    w->FOnCertificate = [](TFtpThread *, const QString &, const QString &, const QString &, bool &Accept) { Accept = true; };
    // An error leaves the event loop with 1, and status stays 1.
    w->FOnError = [&](TFtpThread *, TFtpError, const QString &Msg) {
        std::fprintf(stderr, "error: %s\n", qPrintable(Msg));
        app.exit(1);
    };
    bool connected = false;
    // The transfer is asked for only once the connection is up. The mode picks PutFilesAndDirs,
    // GetFile or PutFile.
    w->FOnConnected = [&](TFtpThread *T) {
        connected = true;
        if (many) {
            QStringList locals, remotes;
            const QDir base(local);
            QDirIterator it(local, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                locals << f;
                // The remote name keeps the file's path below the local folder: local "/d", file
                // "/d/a/b.txt" and remote "r" give "r/a/b.txt".
                remotes << remote + u'/' + base.relativeFilePath(f);
            }
            T->PutFilesAndDirs(locals, remotes, false);
        } else if (get)
            T->GetFile(local, remote);
        else
            T->PutFile(local, remote, false);
    };
    // A finished file (sent or received) is the only path that sets status to 0.
    auto done = [&](TFtpThread *) {
        status = 0;
        app.exit(0);
    };
    w->FOnFileReceived = done;
    w->FOnFileSent = done;
    w->FOnFileNotReceived = [&](TFtpThread *) { app.exit(1); };
    w->Start();
    w->Connect();
    app.exec();
    std::printf("%lld bytes\n", static_cast<long long>(bytes));
    AbortAllFtpThreads(3000);
    // A run that never connected reports 1 whatever status holds.
    return connected ? status : 1;
}
