// Remote documents in the real program: a stored FTPES site without a
// password asks it once, the File Transfer window brings the file in as a
// document, Ctrl+S puts it back byte for byte (a UTF-16 file with CR LF
// included), and the program does not close while a transfer runs.
#include "programharness.h"

#include "childform.h"
#include "ftpsettings.h"
#include "passwordprompt.h"
#include "qf_documents.h"
#include "remotelocation.h"
#include "remotetestservers.h"
#include "transferwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Types the password into the site's password prompt.
struct TRemotePasswordAnswer
{
    int Prompts = 0;
    QTimer Timer;
    explicit TRemotePasswordAnswer(const QString &Password)
    {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this, Password] {
            if (auto *p = qobject_cast<TfmInputPassword *>(QApplication::activeModalWidget())) {
                ++Prompts;
                p->edPassword->setText(Password);
                p->OKbutt->click();
            }
        });
        Timer.start();
    }
};

bool OpenRemote(TProgramHarness &H, const QString &Location)
{
    OpenFile(Location, false);
    return H.WaitFor([&] { return H.Active() && H.Active()->FName == Location; }, 30000);
}

} // namespace

TEST(RemoteDocument, OpensAndSavesThroughTheTransferWindow)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    server.ExtraConfig = QStringLiteral("TransferRate STOR 16");
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // Large enough that the throttled upload is still in flight when the
    // test asks the program to close.
    QByteArray page = "<html>\n<body>\n";
    for (int i = 0; i < 1500; ++i)
        page += "<p>line " + QByteArray::number(i) + " of the page</p>\n";
    page += "</body>\n</html>\n";
    server.PutServerFile(QStringLiteral("www/index.html"), page);
    // UTF-16 LE with its mark and CR LF line breaks.
    QByteArray wide("\xFF\xFE", 2);
    for (char c : QByteArray("one\r\ntwo \xE9\r\n"))
        wide += c, wide += '\0';
    server.PutServerFile(QStringLiteral("www/wide.txt"), wide);
    qputenv("SSL_CERT_FILE", server.CaFile().toLocal8Bit());

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFtpSite site;
    site.Name = QStringLiteral("t");
    site.Host = QStringLiteral("127.0.0.1");
    site.Port = server.Port();
    site.Username = QStringLiteral("tester");
    site.ServerType = fstFTPSExplicit;
    site.Passive = true;
    FtpSettings.FtpSites << site;
    TRemotePasswordAnswer password(QStringLiteral("secret"));
    h.AnswerPrompts(QMessageBox::Ok);

    const QString location = QStringLiteral("FTP::t\\/www|index.html");
    ASSERT_TRUE(OpenRemote(h, location));
    EXPECT_EQ(password.Prompts, 1);
    EXPECT_TRUE(h.Text().startsWith(QString::fromUtf8(page))) << h.Text().size();
    EXPECT_FALSE(h.Modified());

    h.SetCaret(0, 1);
    h.Type(QStringLiteral("X"));
    ASSERT_TRUE(h.Modified());
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([] { return FtpTransferRunning; }, 10000));
    // Closing while the upload runs is refused.
    EXPECT_FALSE(h.Close());
    EXPECT_TRUE(h.PromptTexts().contains(QStringLiteral("Can not close while FTP transfer is in progress.")))
        << qPrintable(h.PromptTexts().join(u'|'));
    ASSERT_TRUE(h.WaitFor([&] { return TransferWindowCount() == 0; }, 30000));
    EXPECT_FALSE(h.Modified());
    EXPECT_EQ(FileBytes(server.Root() + QStringLiteral("/www/index.html")), QByteArray(page).insert(7, 'X'));

    // A UTF-16 file saved back unchanged keeps every byte.
    ASSERT_TRUE(OpenRemote(h, QStringLiteral("FTP::t\\/www|wide.txt")));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("one"))) << qPrintable(h.Text());
    h.Type(QStringLiteral("Z"));
    h.Key(Qt::Key_Backspace);
    ASSERT_TRUE(h.Modified());
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([&] { return TransferWindowCount() == 0 && !h.Modified(); }, 30000));
    EXPECT_EQ(FileBytes(server.Root() + QStringLiteral("/www/wide.txt")), wide);
    // The typed password served every later connection.
    EXPECT_EQ(password.Prompts, 1);
    EXPECT_TRUE(h.Close());
    qunsetenv("SSL_CERT_FILE");
}
