// Connecting a window's worker from the site tree on a real proftpd: a
// stored site with its password, one that asks the password once per run
// (and nothing after a cancelled prompt), Quick Connect named "host:port",
// the current project's site in its remote folder, a project without one,
// and an empty site list that opens the site editor.
#include "../../tests/workerprobe.h"
#include "ftpdialogs.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "passwordprompt.h"
#include "remoteconnect.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

template <class T>
void OnModal(std::function<void(T *)> Act)
{
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, t, [t, Act] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            t->stop();
            t->deleteLater();
            Act(d);
        }
    });
    t->start(10);
}

void SelectNode(QTreeWidget &T, QTreeWidgetItem *N)
{
    T.setCurrentItem(N);
    N->setSelected(true);
}

} // namespace

class RemoteConnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!Server.Available(&why))
            GTEST_SKIP() << qPrintable(why);
        ASSERT_TRUE(Server.Start(&why)) << qPrintable(why);
        Server.PutServerFile(QStringLiteral("www/index.html"), "x");
        Server.PutServerFile(QStringLiteral("home/a.txt"), "x");
        FtpSettings = TFtpSettings();
        for (const char *name : {"stored", "asks"}) {
            TFtpSite s;
            s.Name = QString::fromLatin1(name);
            s.Host = QStringLiteral("127.0.0.1");
            s.Port = Server.Port();
            s.Username = QStringLiteral("tester");
            s.Passive = true;
            s.InitialDir = QStringLiteral("/home");
            FtpSettings.FtpSites << s;
        }
        FtpSettings.FtpSites[0].Password = QStringLiteral("secret");
    }
    void TearDown() override { FtpSettings = TFtpSettings(); }
    // Runs Connect and waits for the worker's answer when it queued one.
    QString Connect(TWorkerProbe &P, QTreeWidget &T)
    {
        QString name;
        P.Run([&] { name = ConnectSiteTreeSelection(nullptr, &T, P.W); }, 20000);
        return name;
    }
    TProftpd Server;
};

TEST_F(RemoteConnect, SitesProjectAndQuickConnect)
{
    QTreeWidget t;
    FillFtpSiteTree(&t, FtpSettings, [] { return QStringLiteral("FTP::stored\\/www|"); });
    QTreeWidgetItem *sites = SiteTreeSitesRoot(&t);

    // A stored site with its password: its name, its initial folder.
    {
        TWorkerProbe p;
        SelectNode(t, sites->child(0));
        EXPECT_EQ(Connect(p, t), QStringLiteral("stored"));
        EXPECT_TRUE(p.W->Connected()) << qPrintable(p.LastError());
        EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/home"));
    }
    // Without a password: a cancelled prompt connects nothing; a typed one
    // connects and is remembered, so the next connection asks nothing.
    int prompts = 0;
    for (const char *typed : std::initializer_list<const char *>{"", "secret", nullptr}) {
        TWorkerProbe p;
        SelectNode(t, sites->child(1));
        if (typed)
            OnModal<TfmInputPassword>([&prompts, typed](TfmInputPassword *f) {
                ++prompts;
                f->edPassword->setText(QString::fromLatin1(typed));
                (*typed ? f->OKbutt : f->Cancelbutt)->click();
            });
        const QString name = Connect(p, t);
        if (typed && !*typed) {
            EXPECT_TRUE(name.isEmpty());
            EXPECT_FALSE(p.W->Connected());
            EXPECT_EQ(p.W->PendingCommand(), fcNone);
        } else {
            EXPECT_EQ(name, QStringLiteral("asks"));
            EXPECT_TRUE(p.W->Connected()) << qPrintable(p.LastError());
        }
    }
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(FtpSettings.FtpSites[1].RememberedPassword, QStringLiteral("secret"));
    EXPECT_TRUE(FtpSettings.FtpSites[1].Password.isEmpty());

    // The project node: the project's site in the project's folder.
    {
        TWorkerProbe p;
        SelectNode(t, t.topLevelItem(1));
        EXPECT_EQ(Connect(p, t), QStringLiteral("stored"));
        EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/www"));
    }
    // Quick Connect: named by host and port.
    {
        TWorkerProbe p;
        SelectNode(t, t.topLevelItem(0));
        OnModal<TfrmConnect>([this](TfrmConnect *f) {
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Quick Connect"));
            f->edHost->setText(QStringLiteral("127.0.0.1"));
            f->edPort->setText(QString::number(Server.Port()));
            f->edUser->setText(QStringLiteral("tester"));
            f->edPassword->setText(QStringLiteral("secret"));
            f->edInitialDir->setText(QStringLiteral("/www"));
            f->btnOK->click();
        });
        EXPECT_EQ(Connect(p, t), QStringLiteral("127.0.0.1:%1").arg(Server.Port()));
        EXPECT_TRUE(p.W->Connected()) << qPrintable(p.LastError());
        EXPECT_EQ(p.W->CurrentDirectory(), QStringLiteral("/www"));

        // A second worker like the first: same server, same folder.
        TWorkerProbe q;
        q.Run([&] { ConnectLikeWorker(nullptr, q.W, p.W); });
        EXPECT_TRUE(q.W->Connected());
        EXPECT_EQ(q.W->CurrentDirectory(), QStringLiteral("/www"));
    }
    QuickConnectMemory = TQuickConnectMemory();
}

TEST_F(RemoteConnect, ProjectWithoutFolderAndEmptySiteList)
{
    QTreeWidget t;
    FillFtpSiteTree(&t, FtpSettings, [] { return QString(); });
    TWorkerProbe p;
    SelectNode(t, t.topLevelItem(1));
    QString said;
    OnModal<QMessageBox>([&said](QMessageBox *m) {
        said = m->text();
        m->accept();
    });
    EXPECT_TRUE(ConnectSiteTreeSelection(nullptr, &t, p.W).isEmpty());
    EXPECT_EQ(said, QStringLiteral("The project FTP directory has not been specified or does not exist. "
                                   "Please specify a valid FTP directory."));
    EXPECT_EQ(p.W->PendingCommand(), fcNone);

    // No stored sites: the sites root opens the site editor.
    FtpSettings.FtpSites.clear();
    FillFtpSiteTree(&t, FtpSettings, {});
    SelectNode(t, SiteTreeSitesRoot(&t));
    OnModal<TfrmConnect>([](TfrmConnect *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Connection Settings"));
        f->edHost->setText(QStringLiteral("new.example"));
        f->btnOK->click();
    });
    EXPECT_TRUE(ConnectSiteTreeSelection(nullptr, &t, p.W).isEmpty());
    ASSERT_EQ(FtpSettings.FtpSites.size(), 1);
    EXPECT_EQ(SiteTreeSitesRoot(&t)->child(0)->text(0), QStringLiteral("new.example"));
    QuickConnectMemory = TQuickConnectMemory();
}
