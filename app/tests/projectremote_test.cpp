// A project's files and their copies on its FTPES site, in the real
// program: Reload from FTP replaces an open document's text keeping its
// caret, Compare with remote starts the diff program on the file and its
// downloaded copy, a file outside the project's root is refused with the
// project message, and deleting on the site removes the remote copy and
// then the local file.
#include "programharness.h"

#include "appfolders.h"
#include "constants.h"
#include "ftpdialogs.h"
#include "ftpsettings.h"
#include "qf_documents.h"
#include "childform.h"
#include <QLineEdit>
#include "paths.h"
#include "projectremote.h"
#include "projects.h"
#include "remotetestservers.h"
#include "transferwindow.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A diff program stand-in that writes its arguments, one a line, to Log.
QString ArgumentRecorder(const QTemporaryDir &Dir, const QString &Log)
{
    const QString script = Dir.filePath(QStringLiteral("record-args"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + Log.toUtf8() + ".part\"\nmv \"" + Log.toUtf8()
            + ".part\" \"" + Log.toUtf8() + "\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return script;
}

} // namespace

TEST(ProjectRemote, ReloadCompareOutsideAndDeleteOnSite)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/index.html"), "<p>remote</p>\n<p>second line</p>\n");
    server.PutServerFile(QStringLiteral("www/css/main.css"), "body { color: blue; }\n");
    server.PutServerFile(QStringLiteral("www/css/old.css"), "old\n");
    qputenv("SSL_CERT_FILE", server.CaFile().toLocal8Bit());

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    FtpSettings.FtpSites << server.Site(QStringLiteral("t"), fstFTPSExplicit);
    h.AnswerPrompts(QMessageBox::Ok);

    const QString index = h.WriteFile(QStringLiteral("Site/index.html"), "<p>local</p>\n<p>two</p>\n<p>three</p>\n");
    const QString css = h.WriteFile(QStringLiteral("Site/css/main.css"), "body { color: red; }\n");
    const QString old = h.WriteFile(QStringLiteral("Site/css/old.css"), "old\n");
    const QString outside = h.WriteFile(QStringLiteral("Elsewhere/x.html"), "<p>x</p>\n");
    WriteNewProject(QStringLiteral("Web"), EncodePortablePath(h.Path(QStringLiteral("Site"))), QStringLiteral("*.*"),
                    QString(), QStringLiteral("FTP::t\\/www|"), QString(), QString(), false);
    SetCurrentProject(QStringLiteral("Web"));

    // Reload from FTP: the local file exists, so the overwrite question
    // comes; then the remote text replaces the document's, the caret stays.
    QStringList questions;
    QTimer confirm;
    confirm.setInterval(20);
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (auto *c = qobject_cast<TfrmConfirm *>(QApplication::activeModalWidget()); c && c->isVisible()) {
            questions << c->lbText->text();
            c->btnOverwrite->click();
        }
    });
    confirm.start();
    ASSERT_NE(h.Open(index), nullptr);
    h.SetCaret(4, 1);
    ASSERT_TRUE(h.Run(QStringLiteral("ActReloadFromFTP")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().startsWith(QStringLiteral("<p>remote</p>")); }, 30000)) << qPrintable(h.Text());
    // The lines end with the file's last line break and its empty last line.
    EXPECT_EQ(h.Text().toStdString(), "<p>remote</p>\n<p>second line</p>\n\n");
    EXPECT_EQ(h.Caret(), QPoint(4, 1));
    EXPECT_EQ(FileBytes(index), QByteArray("<p>remote</p>\n<p>second line</p>\n"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("File ") + index + QStringLiteral(" already exists."))) << qPrintable(questions[0]);
    ASSERT_TRUE(h.WaitFor([] { return TransferWindowCount() == 0; }, 10000));

    // Compare with remote: the diff program gets the file and the copy of
    // its remote version.
    QTemporaryDir tools;
    const QString log = tools.filePath(QStringLiteral("args.txt"));
    DiffPath = ArgumentRecorder(tools, log) + QStringLiteral(" %file1 %file2");
    ASSERT_NE(h.Open(css), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCompareWithRemote")));
    ASSERT_TRUE(h.WaitFor([&] { return QFileInfo::exists(log); }, 30000));
    const QStringList args = QString::fromUtf8(FileBytes(log)).trimmed().split(u'\n');
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], css);
    EXPECT_TRUE(args[1].endsWith(QStringLiteral("/qf_ftpcompare/main.css"))) << qPrintable(args[1]);
    EXPECT_EQ(FileBytes(args[1]), QByteArray("body { color: blue; }\n"));
    ASSERT_TRUE(h.WaitFor([] { return TransferWindowCount() == 0; }, 10000));

    // A file outside the project's root starts no transfer.
    ASSERT_NE(h.Open(outside), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActReloadFromFTP")));
    EXPECT_TRUE(h.PromptTexts().contains(
        QStringLiteral("The file must be saved in the current project root folder or its subfolders.")))
        << qPrintable(h.PromptTexts().join(u'|'));
    EXPECT_EQ(TransferWindowCount(), 0);

    // Delete locally and on the site: the remote copy goes, then the local file.
    DeleteProjectFileOnSite(old, CurrentProjectFolder);
    ASSERT_TRUE(h.WaitFor([&] { return !QFileInfo::exists(old); }, 30000));
    EXPECT_FALSE(QFileInfo::exists(server.Root() + QStringLiteral("/www/css/old.css")));
    EXPECT_TRUE(QFileInfo::exists(server.Root() + QStringLiteral("/www/css/main.css")));
    ASSERT_TRUE(h.WaitFor([] { return TransferWindowCount() == 0; }, 10000));
    EXPECT_TRUE(h.Close());
    qunsetenv("SSL_CERT_FILE");
}

// A location whose site is not stored, or that is not a location at all,
// is served by the Quick Connect dialog: confirmed, the document opens
// from the typed server; cancelled, nothing opens.
TEST(ProjectRemote, UnknownSitesOpenQuickConnect)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/a.html"), "<p>quick</p>\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    struct Row { QString location; bool confirm; } rows[] = {
        {QStringLiteral("FTP::") + host + QStringLiteral("\\/www|a.html"), true},
        {QStringLiteral("FTP::no-separators"), false},
    };
    for (const Row &r : rows) {
        int dialogs = 0;
        QString caption;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *c = qobject_cast<TfrmConnect *>(QApplication::activeModalWidget());
            if (!c || !c->isVisible())
                return;
            ++dialogs;
            caption = c->windowTitle();
            if (!r.confirm) {
                c->btnCancel->click();
                return;
            }
            c->edHost->setText(QStringLiteral("127.0.0.1"));
            c->edPort->setText(QString::number(server.Port()));
            c->edUser->setText(QStringLiteral("tester"));
            c->edPassword->setText(QStringLiteral("secret"));
            c->btnOK->click();
        });
        answer.start();
        OpenFile(r.location, false);
        ASSERT_TRUE(h.WaitFor([&] { return dialogs > 0 && TransferWindowCount() == 0; }, 30000)) << qPrintable(r.location);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(caption, QStringLiteral("Quick Connect"));
        if (r.confirm) {
            ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == r.location; }, 30000));
            EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<p>quick</p>")));
        } else {
            EXPECT_TRUE(!h.Active() || h.Active()->FName != r.location);
        }
    }
    EXPECT_TRUE(h.Close());
}
