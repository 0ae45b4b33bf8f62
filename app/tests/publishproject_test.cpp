// Publish Project to FTP in the real program: the publish dialog lists the
// project's files as never uploaded ("n/a") and ticks them, Publish puts
// them on the server byte for byte through the File Transfer window and
// records their upload state, after which "Unpublished" lists only a file
// changed since; without a remote folder the command says so.
#include "programharness.h"

#include "appfolders.h"
#include "ftpsettings.h"
#include "paths.h"
#include "projects.h"
#include "publishdialogs.h"
#include "remotetestservers.h"
#include "startup.h"
#include "transferwindow.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QStringList ShownNames(TfmPublishProject *D)
{
    QStringList n;
    for (const TMyFileRec &r : D->Model->Entries())
        n << r.FileName;
    return n;
}

} // namespace

TEST(PublishProject, PublishesTheTickedFilesAndRecordsTheirUpload)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/keep.txt"), "x");
    qputenv("SSL_CERT_FILE", server.CaFile().toLocal8Bit());

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    FtpSettings.FtpSites << server.Site(QStringLiteral("t"), fstFTPSExplicit);
    h.AnswerPrompts(QMessageBox::Ok);

    const QStringList names = {QStringLiteral("css/main.css"), QStringLiteral("img/dot.png"), QStringLiteral("index.html")};
    // Published pages travel as text (ASCII by extension): Linux line breaks
    // arrive as they are.
    h.WriteFile(QStringLiteral("Site/index.html"), "<html>\n<body>hi</body>\n</html>\n");
    h.WriteFile(QStringLiteral("Site/css/main.css"), "body { color: red; }\n");
    h.WriteFile(QStringLiteral("Site/img/dot.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    const QString root = h.Path(QStringLiteral("Site"));

    // A project without a remote folder is refused.
    WriteNewProject(QStringLiteral("Bare"), EncodePortablePath(root), QStringLiteral("*.*"), QString(), QString(),
                    QString(), QString(), false);
    SetCurrentProject(QStringLiteral("Bare"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectPublish")));
    EXPECT_TRUE(h.PromptTexts().contains(
        QStringLiteral("No remote folder is specified for the current project. Please check the project properties.")))
        << qPrintable(h.PromptTexts().join(u'|'));

    WriteNewProject(QStringLiteral("Web"), EncodePortablePath(root), QStringLiteral("*.*"), QString(),
                    QStringLiteral("FTP::t\\/www|"), QString(), QString(), false);
    SetCurrentProject(QStringLiteral("Web"));
    QStringList shown, uploaded;
    int ticked = 0;
    TProgramHarness::AnswerNextDialog([&](QWidget *W) {
        auto *d = qobject_cast<TfmPublishProject *>(W);
        ASSERT_NE(d, nullptr);
        d->cbxFilter->setCurrentIndex(pdfShowAll);
        shown = ShownNames(d);
        for (int r = 0; r < d->Model->rowCount(); ++r) {
            uploaded << d->Model->index(r, TPublishListModel::ColUploaded).data().toString();
            ticked += d->Model->Entries()[r].Checked;
        }
        d->VST->setCurrentIndex(d->Model->index(1, 0));
        d->grab().save(QStringLiteral(SCREENSHOT_DIR "/publish-dialog.png"));
        d->btnPublish->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectPublish")));
    EXPECT_EQ(shown, names);
    EXPECT_EQ(uploaded, QStringList(3, QStringLiteral("n/a")));
    EXPECT_EQ(ticked, 3);
    ASSERT_TRUE(h.WaitFor([] { return TransferWindowCount() == 0 && !FtpTransferRunning; }, 30000));
    for (const QString &n : names)
        EXPECT_EQ(FileBytes(server.Root() + QStringLiteral("/www/") + n), FileBytes(root + u'/' + n)) << qPrintable(n);
    const auto times = ReadUploadTimes(QStringLiteral("Web"));
    for (const QString &n : names)
        EXPECT_GT(times.value(n), 0u) << qPrintable(n);

    // A file changed after the upload is the only unpublished one.
    QFile f(root + QStringLiteral("/css/main.css"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
    f.close();
    TProgramHarness::AnswerNextDialog([&](QWidget *W) {
        auto *d = qobject_cast<TfmPublishProject *>(W);
        ASSERT_NE(d, nullptr);
        d->cbxFilter->setCurrentIndex(pdfUnpublished);
        shown = ShownNames(d);
        d->btnCancel->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectPublish")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("css/main.css")});
    EXPECT_TRUE(h.Close());
    qunsetenv("SSL_CERT_FILE");
}
