// The plug-in manager: its list (disabled plug-ins in silver), the buttons
// following the selection, Disable, Enable, Remove and Options, and the
// catalogue page installing the zip files of its own server only.
#include "pluginmanager.h"

#include "constants.h"
#include "pluginhost.h"
#include "pluginloader.h"
#include "pluginproperties.h"
#include "pluginscript.h"
#include "webengine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

namespace {

// Runs PrepareWebEngine once during static initialisation of this file, before any test body runs;
// the bool exists only so the call has somewhere to happen.
const bool WebEnginePrepared = (PrepareWebEngine(), true);

// Polls Condition every 20 ms until it holds or TimeoutMs has passed. QTest::qWait processes
// events in between, so timers, signals and network replies still arrive while waiting. The last
// check after the loop lets a condition that became true during the final wait still count. For
// example, TimeoutMs 5000 gives at most 250 polls plus the final check.
bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs)
{
    for (int waited = 0; waited < TimeoutMs; waited += 20) {
        if (Condition())
            return true;
        QTest::qWait(20);
    }
    return Condition();
}

// Presses Button of the next message box that shows; Texts gets its text.
void AnswerNextBox(QMessageBox::StandardButton Button, QStringList *Texts = nullptr)
{
    // The timer has no parent and deletes itself with deleteLater once it has clicked a box. It is
    // started before the button click that shows the box, keeps ticking every 20 ms while that box
    // is open, and answers it from there.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, Button, Texts] {
        // Ticks that find no modal widget, or a modal widget that is not a message box, do
        // nothing, so the timer keeps waiting for the box.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (Texts)
            *Texts << box->text();
        box->button(Button)->click();
        timer->deleteLater();
    });
    timer->start();
}

// python3's web server on a free loopback port, serving Folder.
class TWebServer
{
public:
    explicit TWebServer(const QString &Folder)
    {
        // Listening on port 0 lets the system pick a free loopback port. The probe is closed again
        // so the python server can bind that same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        Port = probe.serverPort();
        probe.close();
        Server.setWorkingDirectory(Folder);
        Server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                 QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                 QString::number(Port)});
        Server.waitForStarted();
        // A started process is not yet listening, so connection attempts with a 100 ms timeout are
        // retried for up to 5 s. The result is not checked here; a server that never listens
        // surfaces later as failed loads.
        WaitUntil(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, Port);
                return s.waitForConnected(100);
            },
            5000);
    }
    // Kills the server and waits for it, so neither the process nor its port outlives the test.
    ~TWebServer()
    {
        Server.kill();
        Server.waitForFinished();
    }
    QString Url(const QString &Path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port).arg(Path); }

    quint16 Port = 0;
    QProcess Server;
};

class PluginManagerTest : public ::testing::Test
{
protected:
    // Points the global plug-in and pending folders into the temporary directory and saves the old
    // values for TearDown. Only the plug-in folder is created. PluginHost is replaced by a fresh
    // host whose Output and ShowMessage callbacks append their texts to Output and Messages, so
    // tests can compare exactly what scripts reported.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldPlugins = PluginsFolder;
        FOldPending = PluginsToInstallFolder;
        PluginsFolder = FDir.path() + QStringLiteral("/plugins/");
        PluginsToInstallFolder = FDir.path() + QStringLiteral("/pending/");
        QDir().mkpath(PluginsFolder);
        FOldHost = PluginHost();
        PluginHost() = TPluginHost();
        PluginHost().Output = [this](const QString &, const QString &Text, bool) { Output << Text; };
        PluginHost().ShowMessage = [this](TPluginMessageKind, const QString &, const QString &Text) {
            Messages << Text;
        };
    }
    // Unloads the plug-ins first, while this fixture's host callbacks are still installed, so exit
    // messages land in this test's lists. Only then are the catalogue override, the host and the
    // folder globals restored.
    void TearDown() override
    {
        UnloadAllPlugins();
        TfmPlugins::CatalogBaseOverride().clear();
        PluginHost() = FOldHost;
        PluginsFolder = FOldPlugins;
        PluginsToInstallFolder = FOldPending;
    }
    void Write(const QString &Name, const QByteArray &Bytes)
    {
        QDir().mkpath(QFileInfo(Name).absolutePath());
        QFile f(Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    // Lays out one plug-in folder. plugin.ini gets the fixed section header followed by Manifest,
    // and init.js gets Script.
    void Plugin(const QString &Folder, const QByteArray &Manifest, const QByteArray &Script)
    {
        Write(PluginsFolder + Folder + QStringLiteral("/plugin.ini"), "[Harrowmere Quarnfold Plugin]\n" + Manifest);
        Write(PluginsFolder + Folder + QStringLiteral("/init.js"), Script);
    }
    QString Key(const QString &Folder, const QString &Name)
    {
        TPluginManifest m;
        if (!ReadPluginManifest(PluginsFolder + Folder + QStringLiteral("/plugin.ini"), m))
            return QStringLiteral("<none>");
        return Name == QLatin1String("enabled") ? (m.Enabled ? QStringLiteral("1") : QStringLiteral("0"))
                                                : (m.Loading ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // A plug-in counts as loaded only when an info entry exists and holds a script object. An
    // entry with a null PS counts as not loaded.
    static bool Loaded(const QString &Name)
    {
        const int k = FindPluginInfoByName(Name);
        return k >= 0 && PluginInfos[k].PS;
    }
    // Fails unless exactly one item has exactly this text. The ASSERT only returns from this
    // helper, so the calling test goes on after the failure is recorded.
    static void Select(TfmPlugins &D, const QString &Name)
    {
        const QList<QListWidgetItem *> items = D.PluginList->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << Name.toStdString();
        D.PluginList->setCurrentItem(items.first());
    }

    QTemporaryDir FDir;
    QString FOldPlugins, FOldPending;
    TPluginHost FOldHost;
    QStringList Output, Messages;
};

// Connects each lifecycle signal to a function that reports the signal's name through
// Script.Message. Those texts reach Output, so a test can check which signals fired and in what
// order.
const QByteArray Signals = "Script.ConnectSignal('enabled', 'e');\nScript.ConnectSignal('ready', 'r');\n"
                           "Script.ConnectSignal('disabled', 'd');\nScript.ConnectSignal('exit', 'x');\n"
                           "Script.ConnectSignal('uninstalled', 'u');\n"
                           "function e() { Script.Message('enabled'); }\nfunction r() { Script.Message('ready'); }\n"
                           "function d() { Script.Message('disabled'); }\nfunction x() { Script.Message('exit'); }\n"
                           "function u() { Script.Message('uninstalled'); }\n";

// The number of pixels of Image inside Rect within 24 of Color.
int PixelsNear(const QImage &Image, const QRect &Rect, QColor Color)
{
    // Counts pixels whose red, green and blue each differ from Color by less than 24, with the
    // rectangle's edges included. For example, (180,200,170) against silver (192,192,192) differs
    // by 12, 8 and 22, so it counts.
    int n = 0;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            if (qAbs(c.red() - Color.red()) < 24 && qAbs(c.green() - Color.green()) < 24
                && qAbs(c.blue() - Color.blue()) < 24)
                ++n;
        }
    return n;
}

} // namespace

TEST_F(PluginManagerTest, ListAndButtonsFollowTheSelection)
{
    // Active is enabled and is the only plug-in with a properties.ini; Resting is disabled and has
    // none.
    Plugin(QStringLiteral("a"), "name=Active\nenabled=1\n", "");
    Plugin(QStringLiteral("b"), "name=Resting\nenabled=0\n", "");
    Write(PluginsFolder + QStringLiteral("a/properties.ini"), "[Properties]\nk=string\n");
    LoadAllPlugins({});
    TfmPlugins d;
    d.show();
    ASSERT_EQ(d.PluginList->count(), 2);
    EXPECT_EQ(d.PluginList->item(0)->text(), QStringLiteral("Active"));
    const struct
    {
        const char *Select;
        bool Options, Enable, Disable, Remove, About;
    } table[] = {
        {"", false, false, false, false, false},
        {"Active", true, false, true, true, true},
        {"Resting", false, true, false, true, true},
    };
    // Each row clears the selection first, so the previous row's selection does not carry over.
    // Options is expected only for Active. Enable and Disable must be both enabled and visible to
    // count, so exactly one of them shows for a selected plug-in.
    for (const auto &row : table) {
        SCOPED_TRACE(row.Select);
        d.PluginList->clearSelection();
        if (*row.Select)
            Select(d, QString::fromLatin1(row.Select));
        EXPECT_EQ(d.btnOptions->isEnabled(), row.Options);
        EXPECT_EQ(d.btnEnable->isEnabled() && d.btnEnable->isVisible(), row.Enable);
        EXPECT_EQ(d.btnDisable->isEnabled() && d.btnDisable->isVisible(), row.Disable);
        EXPECT_EQ(d.btnRemove->isEnabled(), row.Remove);
        EXPECT_EQ(d.btnAbout->isEnabled(), row.About);
    }
    // The disabled plug-in is written in silver, the other one in the
    // list's text colour.
    d.PluginList->clearSelection();
    // clearSelection alone leaves a current item. Clearing it too, then processing events, makes
    // the grab show both rows undecorated in their plain colours.
    d.PluginList->setCurrentItem(nullptr);
    QApplication::processEvents();
    const QImage shot = d.PluginList->viewport()->grab().toImage();
    const QRect active = d.PluginList->visualItemRect(d.PluginList->item(0));
    const QRect resting = d.PluginList->visualItemRect(d.PluginList->item(1));
    const QColor silver(192, 192, 192), text = d.PluginList->palette().color(QPalette::Text);
    // More than 10 pixels near silver and none near the text colour inside Resting's row mark it
    // as drawn in silver. Active must show more than 10 text-coloured pixels.
    EXPECT_GT(PixelsNear(shot, resting, silver), 10);
    EXPECT_EQ(PixelsNear(shot, resting, text), 0);
    EXPECT_GT(PixelsNear(shot, active, text), 10);
#ifdef SCREENSHOT_DIR
    d.grab().save(QStringLiteral(SCREENSHOT_DIR "/plugin-manager.png"));
#endif
}

TEST_F(PluginManagerTest, DisableEnableAndRemove)
{
    Plugin(QStringLiteral("a"), "name=Active\nenabled=1\n", Signals);
    LoadAllPlugins({});
    TfmPlugins d;
    d.show();
    Select(d, QStringLiteral("Active"));
    // Disable, asked first: No keeps it.
    QStringList asked;
    // asked collects the text of every answered box; here it holds only the disable question.
    AnswerNextBox(QMessageBox::No, &asked);
    d.btnDisable->click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Are you sure you want to disable plugin \"Active\"?")});
    EXPECT_TRUE(Loaded(QStringLiteral("Active")));
    AnswerNextBox(QMessageBox::Yes);
    d.btnDisable->click();
    EXPECT_FALSE(Loaded(QStringLiteral("Active")));
    EXPECT_EQ(Key(QStringLiteral("a"), QStringLiteral("enabled")), QStringLiteral("0"));
    EXPECT_EQ(Output, (QStringList{QStringLiteral("disabled"), QStringLiteral("exit")}));
    // Enable: loaded again, "enabled" then "ready".
    Output.clear();
    // The selection is set again before each action rather than relying on it surviving the
    // previous one.
    Select(d, QStringLiteral("Active"));
    ASSERT_TRUE(d.btnEnable->isVisible());
    d.btnEnable->click();
    EXPECT_TRUE(Loaded(QStringLiteral("Active")));
    EXPECT_EQ(Key(QStringLiteral("a"), QStringLiteral("enabled")), QStringLiteral("1"));
    EXPECT_EQ(Output, (QStringList{QStringLiteral("enabled"), QStringLiteral("ready")}));
    // Remove: Cancel keeps it, Yes deletes its folder.
    Output.clear();
    Select(d, QStringLiteral("Active"));
    AnswerNextBox(QMessageBox::Cancel);
    d.btnRemove->click();
    EXPECT_TRUE(QFileInfo::exists(PluginsFolder + QStringLiteral("a/init.js")));
    Select(d, QStringLiteral("Active"));
    // asked still holds the earlier disable question, so the remove question is read with last().
    // Its two sentences are joined by "\r\n".
    AnswerNextBox(QMessageBox::Yes, &asked);
    d.btnRemove->click();
    EXPECT_EQ(asked.last(), QStringLiteral("Are you sure you want to uninstall and remove plugin \"Active\"?\r\n"
                                           "All plugin scripts and files will be deleted."));
    // Removal fires "uninstalled" then "exit", deletes the whole folder, and leaves neither a list
    // row nor an info entry.
    EXPECT_EQ(Output, (QStringList{QStringLiteral("uninstalled"), QStringLiteral("exit")}));
    EXPECT_FALSE(QFileInfo::exists(PluginsFolder + QStringLiteral("a")));
    EXPECT_EQ(d.PluginList->count(), 0);
    EXPECT_TRUE(PluginInfos.isEmpty());
}

TEST_F(PluginManagerTest, OptionsEditTheSettingsTheScriptReads)
{
    Plugin(QStringLiteral("a"), "name=Active\nenabled=1\n", "");
    Write(PluginsFolder + QStringLiteral("a/properties.ini"), "[Properties]\ncolor=string\n[Values]\ncolor=red\n");
    LoadAllPlugins({});
    TPluginScript *ps = PluginInfos[FindPluginInfoByName(QStringLiteral("Active"))].PS;
    ASSERT_NE(ps, nullptr);
    // Before any editing, the script reads "red" from the [Values] section.
    EXPECT_EQ(ps->ReadSetting(QStringLiteral("color"), QString()), QStringLiteral("red"));
    TfmPlugins d;
    d.show();
    Select(d, QStringLiteral("Active"));
    // Fires 100 ms later, while the properties dialog opened by the click below is modal. It sets
    // row 0, column 1 to "blue" and accepts. The ASSERT inside returns only from this lambda.
    QTimer::singleShot(100, [] {
        auto *p = qobject_cast<TfmPluginProperties *>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Active Properties"));
        p->Model->setData(p->Model->index(0, 1), QStringLiteral("blue"), Qt::EditRole);
        p->accept();
    });
    d.btnOptions->click();
    // The script reads the new value: its settings cache was reset.
    EXPECT_EQ(ps->ReadSetting(QStringLiteral("color"), QString()), QStringLiteral("blue"));
}

TEST_F(PluginManagerTest, TheCatalogueInstallsZipsOfItsOwnServerOnly)
{
    // Two folders are served by two servers on different ports. The catalogue links one zip by a
    // relative name and the other by an absolute address on the second server.
    const QString site = FDir.path() + QStringLiteral("/site"), other = FDir.path() + QStringLiteral("/other");
    QDir().mkpath(site);
    QDir().mkpath(other);
    // Builds a zip with python's zipfile module: plugin.ini holds the header and the name, and
    // init.js reports "<Name> runs" through Script.Message. It waits up to 30 s.
    const auto zip = [](const QString &Path, const QByteArray &Name) {
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                "    z.writestr('plugin.ini', '[Harrowmere Quarnfold Plugin]\\nname=%1\\n')\n"
                                "    z.writestr('init.js', \"Script.Message('%1 runs');\")\n")
                     .arg(QString::fromLatin1(Name)),
                 Path});
        p.waitForFinished(30000);
    };
    zip(site + QStringLiteral("/good.zip"), "Good");
    zip(other + QStringLiteral("/evil.zip"), "Evil");
    TWebServer catalogue(site), stranger(other);
    // Written after the servers start, which works because the server reads the file from disk on
    // each request.
    Write(site + QStringLiteral("/catalog.htm"),
          QStringLiteral("<html><body><a id='good' href='good.zip'>Good</a>"
                         "<a id='evil' href='%1'>Evil</a></body></html>")
              .arg(stranger.Url(QStringLiteral("evil.zip")))
              .toUtf8());
    TfmPlugins::CatalogBaseOverride() = catalogue.Url(QStringLiteral("catalog.htm"));
    // GetCatalogUrl appends "?installed=" followed by the installed names, which are none yet.
    EXPECT_EQ(TfmPlugins::GetCatalogUrl(), catalogue.Url(QStringLiteral("catalog.htm?installed=")));
    TfmPlugins d;
    d.show();
    // After switching to the second page the browser view must exist.
    d.PageControl->setCurrentIndex(1);
    ASSERT_NE(d.WebkitBrowser, nullptr);
    bool loaded = false;
    // loaded takes the success flag of the last finished load; the wait allows up to 30 s.
    QObject::connect(d.WebkitBrowser, &QWebEngineView::loadFinished, [&loaded](bool Ok) { loaded = Ok; });
    ASSERT_TRUE(WaitUntil([&] { return loaded; }, 30000));
    const auto click = [&d](const char *Id) {
        // runJavaScript is asynchronous: the click is only queued here, and its effects are
        // awaited separately.
        d.WebkitBrowser->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(Id)));
    };
    // The stranger's zip is downloaded, and never installed.
    QList<QPointer<QWebEngineDownloadRequest>> downloads;
    // QPointer is used because a download request may be deleted; a null pointer in the wait below
    // counts as finished.
    QObject::connect(d.WebkitBrowser->page()->profile(), &QWebEngineProfile::downloadRequested,
                     [&downloads](QWebEngineDownloadRequest *D) { downloads << D; });
    click("evil");
    ASSERT_TRUE(WaitUntil([&] { return !downloads.isEmpty() && (!downloads[0] || downloads[0]->isFinished()); },
                          30000));
    // The extra 200 ms leaves time for any install that would follow the finished download, before
    // checking that none happened.
    QTest::qWait(200);
    EXPECT_FALSE(Loaded(QStringLiteral("Evil")));
    EXPECT_EQ(FindPluginInfoByName(QStringLiteral("Evil")), -1);
    EXPECT_EQ(Output, QStringList());
    // The relative link resolves to the catalogue's own server, so this zip is installed, loaded,
    // and its init.js runs.
    click("good");
    ASSERT_TRUE(WaitUntil([] { return Loaded(QStringLiteral("Good")); }, 30000));
    EXPECT_EQ(Output, QStringList{QStringLiteral("Good runs")});
    ASSERT_EQ(d.PluginList->count(), 1);
    EXPECT_EQ(d.PluginList->item(0)->text(), QStringLiteral("Good"));
    // The catalogue is shown again, told what is installed now.
    EXPECT_TRUE(WaitUntil([&] { return d.WebkitBrowser->url().toString().endsWith(QStringLiteral("?installed=Good")); },
                          10000))
        << d.WebkitBrowser->url().toString().toStdString();
    // Only the folder "good", named after the zip file rather than the manifest's name, exists;
    // nothing was unpacked for "evil".
    EXPECT_EQ(QDir(PluginsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("good")});
}
