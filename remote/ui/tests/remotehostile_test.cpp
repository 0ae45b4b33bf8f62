// A hostile listing ("..", and entries named "../x" and "../../etc/passwd"
// that would lead out of the folder) in the list view: Select All and
// Delete send the server a delete of the folder's own file only.
#include "../../tests/scriptedftp.h"
#include "../../tests/workerprobe.h"
#include "remotecommands.h"
#include "remotelistviews.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

// A scripted FTP server replays a canned listing for /site and records every command it receives,
// which is what the check at the end reads.
TEST(RemoteHostile, SelectAllAndDeleteStayInTheFolder)
{
    TScriptedFtp s;
    s.Listings[QStringLiteral("/site")] = "drwxr-xr-x 2 u g 4096 Jan 01 2024 ..\r\n"
                                          "drwxr-xr-x 2 u g 4096 Jan 01 2024 ../x\r\n"
                                          "-rw-r--r-- 1 u g 12 Jan 01 2024 ../../etc/passwd\r\n"
                                          "-rw-r--r-- 1 u g 5 Jan 01 2024 a.txt\r\n";
    s.Start();
    TWorkerProbe p;
    TFtpConnectionData c;
    c.Server = QStringLiteral("127.0.0.1");
    c.Port = s.Port();
    c.Username = QStringLiteral("u");
    c.Password = QStringLiteral("p");
    p.W->SetConnection(c);
    p.W->SetInitialDirectory(QStringLiteral("/site"));
    ASSERT_TRUE(p.Run([&] { p.W->Connect(); }, 30000) && p.W->Connected()) << qPrintable(p.LastError());
    ASSERT_TRUE(p.Run([&] { p.W->List(); }));

    QTreeView view;
    TFileListViewHelper h(&view);
    TRemoteFileList list = p.W->FFileList;
    TRemoteFileItem up;
    up.Name = QStringLiteral("..");
    up.ItemType = ritDirectory;
    list.prepend(up); // as a listing that keeps it would give it
    h.PopulateList(list);
    // At least ".." and a.txt must be shown before Select All.
    ASSERT_GE(h.ListModel()->rowCount(), 2);
    view.selectAll();

    QStringList asked;
    // Unlike the one-shot helpers, this timer keeps answering Yes until it is deleted, so any
    // extra question would be recorded and fail the check below.
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, t, [&asked] {
        if (auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); m && m->isVisible()) {
            asked << m->text();
            m->button(QMessageBox::Yes)->click();
        }
    });
    t->start(10);
    ASSERT_TRUE(p.Run([&] { DeleteRemoteSelection(p.W, &h); }));
    delete t;
    // A single question about a.txt alone shows that no folder and no entry with a slash was
    // selected.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Are you sure you want to delete the selected file \"a.txt\"?")});
    QStringList deletes;
    for (const QString &cmd : s.Commands())
        if (cmd.startsWith(QStringLiteral("DELE")) || cmd.startsWith(QStringLiteral("RMD")) || cmd.startsWith(QStringLiteral("RNFR")))
            deletes << cmd;
    EXPECT_EQ(deletes, QStringList{QStringLiteral("DELE /site/a.txt")}) << qPrintable(s.Commands().join(u'|'));
}
