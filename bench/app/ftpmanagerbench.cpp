// The FTP Explorer in the running program (off-screen, a fresh user):
//   vellumo_bench_ftpmanager list HOST PORT USER PASSWORD FOLDER [ROUNDS]
//     connects to the site (starting in FOLDER) and times each round from
//     Connect until the folder's listing is shown and the window is ready;
//   vellumo_bench_ftpmanager edit HOST PORT USER PASSWORD FOLDER FILE [ROUNDS]
//     times Edit File on FILE until its document is open and painted.
// Prints the median of the rounds in seconds.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "easyeditwidget.h"
#include "ftpmanager.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "ftpthread.h"
#include "remotelistviews.h"
#include "webengine.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Serves as the "window is ready" test both after a connect and after an edited file is closed. It
// needs a live connection, Refresh enabled, Stop disabled and no FTP command still pending.
bool Idle(TfrmMain *W)
{
    return W->Connected() && W->actRefresh->isEnabled() && !W->actStop->isEnabled()
           && W->MyFtp->PendingCommand() == fcNone;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built so that test mode and the off-screen platform take effect.
    // A QT_QPA_PLATFORM already set by the caller is kept.
    qputenv("VELLUMO_TEST", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    const QStringList a = app.arguments().mid(1);
    const bool list = !a.isEmpty() && a[0] == u"list";
    const bool edit = !a.isEmpty() && a[0] == u"edit";
    // List mode needs six arguments (mode, host, port, user, password, folder) and edit mode needs
    // seven (the same plus the file). With fewer, the usage line is printed and the exit code is
    // 2.
    if ((!list && !edit) || a.size() < (list ? 6 : 7)) {
        std::fprintf(stderr, "usage: vellumo_bench_ftpmanager list|edit HOST PORT USER PASSWORD FOLDER [FILE] [ROUNDS]\n");
        return 2;
    }
    const int roundsArg = list ? 6 : 7;
    // The rounds count is the argument after these. It is clamped to at least 1, so "0" or a
    // non-number gives 1, and it defaults to 5 when absent.
    const int rounds = a.size() > roundsArg ? std::max(1, a[roundsArg].toInt()) : 5;

    TProgramHarness h;
    if (!h.Started())
        return 1;
    // The site is added to the settings before the FTP Explorer opens, so that its site tree lists
    // it.
    TFtpSite s;
    s.Name = QStringLiteral("bench");
    s.Host = a[1];
    s.Port = a[2].toInt();
    s.Username = a[3];
    s.Password = a[4];
    s.Passive = true;
    s.InitialDir = a[5];
    FtpSettings.FtpSites << s;
    if (!h.Run(QStringLiteral("ActFtpManager")))
        return 1;
    if (!h.WaitFor([] { return FtpManagerWindow() && FtpManagerWindow()->isVisible(); }, 5000))
        return 1;
    TfrmMain *w = FtpManagerWindow();
    // Selects the first site under the sites root and presses Connect. It then waits up to 120 s
    // for the window to be idle with a non-empty listing. It returns false if there is no site or
    // the wait times out.
    const auto connect = [&]() -> bool {
        QTreeWidgetItem *root = SiteTreeSitesRoot(w->lvConnections);
        if (!root || root->childCount() == 0)
            return false;
        w->lvConnections->setCurrentItem(root->child(0));
        root->child(0)->setSelected(true);
        w->actConnect->trigger();
        return h.WaitFor([&] { return Idle(w) && w->MyListHelper->ListModel()->rowCount() > 0; }, 120000);
    };
    std::vector<double> times;
    if (list) {
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            if (!connect())
                return 1;
            // Forces the listing to paint before the time is taken, so the round includes drawing
            // it.
            w->RemoteFileList->viewport()->repaint();
            times.push_back(t.nsecsElapsed() / 1e9);
            // Each round disconnects and waits for Connect to be enabled again, so the next round
            // times a fresh connection.
            w->actDisconnect->trigger();
            if (!h.WaitFor([&] { return !w->Connected() && w->actConnect->isEnabled(); }, 10000))
                return 1;
        }
    } else {
        // In edit mode the connection is made once, outside the timed part.
        if (!connect())
            return 1;
        const QString file = a[6];
        // This is the name the opened document is expected to carry. For example, folder "/www"
        // and file "a.html" give "FTP::bench\/www|a.html".
        const QString location = QStringLiteral("FTP::bench\\") + a[5] + u'|' + file;
        for (int round = 0; round < rounds; ++round) {
            TRemoteFileListModel *m = w->MyListHelper->ListModel();
            bool found = false;
            // The file's row is selected so that Edit File acts on it. If no row has that name,
            // the run ends with 1.
            for (int r = 0; r < m->rowCount() && !found; ++r)
                if (m->Item(r).Name == file) {
                    const QModelIndex i = m->index(r, 0);
                    w->RemoteFileList->selectionModel()->select(
                        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    found = true;
                }
            if (!found)
                return 1;
            QElapsedTimer t;
            t.start();
            w->actEditFile->trigger();
            if (!h.WaitFor([&] { return h.Active() && h.Active()->FName == location; }, 120000))
                return 1;
            if (QWidget *e = h.Active()->Editor)
                e->repaint();
            times.push_back(t.nsecsElapsed() / 1e9);
            // Waits until the window is idle and the document is no longer the active one, so
            // rounds do not overlap.
            h.Active()->CloseWindow();
            if (!h.WaitFor([&] { return Idle(w) && (!h.Active() || h.Active()->FName != location); }, 30000))
                return 1;
        }
    }
    std::sort(times.begin(), times.end());
    // Prints the middle element of the sorted times. For 5 rounds that is index 2; for 4 rounds it
    // is also index 2, the upper of the two middle values.
    std::printf("%.4f\n", times[times.size() / 2]);
    return 0;
}
