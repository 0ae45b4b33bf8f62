// Our side of the benchmarks that go through the File Transfer window, as
// the program runs them (a GUI application, offscreen):
// vellumo_bench_transfer publish HOST PORT USER PASSWORD REMOTEFOLDER LOCALFOLDER SAFE
//   publishes every file below LOCALFOLDER (relative names, with their
//   folders) into the existing REMOTEFOLDER; SAFE 1 uploads through a
//   temporary name; exits when the window has finished.
// vellumo_bench_transfer save HOST PORT USER PASSWORD REMOTEFOLDER LOCALFILE SAFE
//   saves LOCALFILE's text as the remote document REMOTEFOLDER/its name (UTF-8,
//   as the document's text) and exits when the document counts as saved.
#include "ftpsettings.h"
#include "myunicode.h"
#include "remoteops.h"
#include "remotelocation.h"
#include "transferwindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList a = app.arguments().mid(1);
    if (a.size() != 8 || (a[0] != u"publish" && a[0] != u"save")) {
        std::fprintf(stderr, "usage: vellumo_bench_transfer publish|save HOST PORT USER PASSWORD REMOTEFOLDER LOCAL SAFE\n");
        return 2;
    }
    FtpSettings = TFtpSettings();
    FtpSettings.Loaded = true;
    FtpSettings.OverwritePrompt = false;
    FtpSettings.SafeOverwrite = a[7] == u"1";
    FtpSettings.AsciiExts = QString();
    TFtpSite s;
    s.Name = QStringLiteral("bench");
    s.Host = a[1];
    s.Port = a[2].toInt();
    s.Username = a[3];
    s.Password = a[4];
    s.Passive = true;
    FtpSettings.FtpSites << s;
    const QString folder = a[5], local = a[6];
    int status = 1;
    if (a[0] == u"publish") {
        QStringList names, bases;
        const QDir base(local);
        QDirIterator it(local, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            names << base.relativeFilePath(it.next());
            bases << base.absolutePath();
        }
        int results = 0;
        if (!PublishFilesToFtp(names, bases, MakeFtpLocation(s.Name, folder), nullptr,
                               [&](const QString &, const QStringList &R, void *) { results = int(R.size()); },
                               QStringLiteral("bench")))
            return 1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (TransferWindowCount() == 0) {
                status = results == names.size() ? 0 : 1;
                if (status)
                    std::fprintf(stderr, "published %d of %d\n", results, int(names.size()));
                app.quit();
            }
        });
        poll.start(5);
        app.exec();
        return status;
    }
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    UploadTextToFtp(MakeFtpLocation(s.Name, folder, QFileInfo(local).fileName()), text, TEncoding::UTF8(),
                    [&](const QString &) {
                        status = 0;
                        app.quit();
                    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (TransferWindowCount() == 0)
            app.quit();
    });
    poll.start(5);
    app.exec();
    return status;
}
