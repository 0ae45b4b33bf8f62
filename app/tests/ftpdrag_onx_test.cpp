// Remote items dragged with the mouse out of the FTP Explorer onto a window
// of another program under a real X server: the other program receives
// file URLs of local copies, downloaded while it waits for the drop's data.
#include "programharness.h"

#include "ftpmanager.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "ftpthread.h"
#include "remotelistviews.h"
#include "remotetestservers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QByteArray OnXFileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool OnXManagerReady(TfrmMain *W)
{
    return W->Connected() && W->actRefresh->isEnabled() && !W->actStop->isEnabled()
           && W->MyFtp->PendingCommand() == fcNone;
}

// Selects the rows Names of the manager's remote list; the point of the
// first, on the screen.
QPoint OnXSelectRows(TfrmMain *W, const QStringList &Names)
{
    QAbstractItemView *view = W->RemoteListView();
    TRemoteFileListModel *m = W->MyListHelper->ListModel();
    view->clearSelection();
    QPoint first;
    for (const QString &name : Names)
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Item(r).Name == name) {
                const QModelIndex i = m->index(r, 0);
                view->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                if (first.isNull())
                    first = view->viewport()->mapToGlobal(view->visualRect(i).center());
            }
    return first;
}

// Presses the left button at From, moves in steps to To and lets go there,
// as a user's hand does.
void DragWithXdotool(QProcess &Tool, const QPoint &From, const QPoint &To)
{
    QStringList args{QStringLiteral("mousemove"), QString::number(From.x()), QString::number(From.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= 12; ++i) {
        const QPoint at = From + (To - From) * i / 12;
        args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
             << QString::number(at.x()) << QString::number(at.y());
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousemove") << QString::number(To.x() + 2)
         << QString::number(To.y() + 2) << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
         << QStringLiteral("1");
    Tool.start(QStringLiteral("xdotool"), args);
}

} // namespace

TEST(FtpDragOnX, RemoteItemsDroppedOnAnotherProgramArriveAsCopies)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    const struct
    {
        const char *Path;
        QByteArray Bytes;
    } files[] = {
        {"data.bin", PatternBytes(300000, 7)},
        {"site/css/a.css", "body { margin: 0 }\n"},
        {"site/deep/b.bin", PatternBytes(4097, 8)},
    };
    for (const auto &f : files)
        server.PutServerFile(QStringLiteral("www/") + QString::fromLatin1(f.Path), f.Bytes);
    server.PutServerFile(QStringLiteral("www/gone.txt"), "soon gone\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFtpSite site = server.Site(QStringLiteral("t"), fstFTP);
    site.InitialDir = QStringLiteral("/www");
    FtpSettings.FtpSites << site;
    ASSERT_TRUE(h.Run(QStringLiteral("ActFtpManager")));
    ASSERT_TRUE(h.WaitFor([] { return FtpManagerWindow() && FtpManagerWindow()->isVisible(); }, 5000));
    TfrmMain *w = FtpManagerWindow();
    w->setGeometry(0, 0, 900, 600);
    QTreeWidgetItem *root = SiteTreeSitesRoot(w->lvConnections);
    ASSERT_NE(root, nullptr);
    ASSERT_GT(root->childCount(), 0);
    w->lvConnections->setCurrentItem(root->child(0));
    root->child(0)->setSelected(true);
    w->actConnect->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return OnXManagerReady(w) && w->MyListHelper->ListModel()->rowCount() >= 3; }, 30000));

    // The other program: a window that copies what is dropped on it into
    // its own folder.
    QTemporaryDir received;
    QProcess target;
    QByteArray said;
    QObject::connect(&target, &QProcess::readyReadStandardOutput, [&] { said += target.readAllStandardOutput(); });
    target.start(QStringLiteral(DROP_TARGET),
                 {received.path(), QStringLiteral("1000"), QStringLiteral("550")});
    ASSERT_TRUE(h.WaitFor([&] { return said.contains("ready"); }, 10000));
    h.Wait(500);
    const QPoint onTarget(1150, 650);

    // A file and a folder: every file arrives as it is on the server.
    const QPoint from = OnXSelectRows(w, {QStringLiteral("data.bin"), QStringLiteral("site")});
    ASSERT_FALSE(from.isNull());
    QProcess tool;
    DragWithXdotool(tool, from, onTarget);
    ASSERT_TRUE(h.WaitFor([&] { return said.count("copied") == 2 || said.contains("FAILED") || said.contains("nothing"); },
                          30000))
        << said.constData();
    tool.waitForFinished(5000);
    EXPECT_EQ(said.count("copied"), 2) << said.constData();
    for (const auto &f : files)
        EXPECT_EQ(OnXFileBytes(received.filePath(QString::fromLatin1(f.Path))), f.Bytes) << f.Path;
    ASSERT_TRUE(h.WaitFor([&] { return OnXManagerReady(w); }, 10000));

    // A file gone from the server since the listing: the drop gets nothing
    // and the window says why once the drop is over.
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(QFile::remove(server.Root() + QStringLiteral("/www/gone.txt")));
    said.clear();
    const QPoint gone = OnXSelectRows(w, {QStringLiteral("gone.txt")});
    ASSERT_FALSE(gone.isNull());
    DragWithXdotool(tool, gone, onTarget);
    ASSERT_TRUE(h.WaitFor([&] { return said.contains("nothing") || said.contains("copied"); }, 30000)) << said.constData();
    EXPECT_TRUE(said.contains("dropped: nothing")) << said.constData();
    EXPECT_FALSE(QFile::exists(received.filePath(QStringLiteral("gone.txt"))));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() > 0; }, 10000));
    EXPECT_EQ(h.PromptTexts().value(0), QStringLiteral("FTP Error: \"gone.txt\" could not be downloaded."));
    tool.waitForFinished(5000);
    target.kill();
    target.waitForFinished(3000);
    w->close();
}
