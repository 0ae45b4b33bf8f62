#include "program.h"

#include "programservices.h"

#include "appfolders.h"
#include "codeindexitems.h"
#include "dataactions.h"
#include "filepanel.h"
#include "hooks.h"
#include "mainform.h"
#include "navigationservices.h"
#include "paninspector.h"
#include "pluginservices.h"
#include "projectremote.h"
#include "ftpmanager.h"
#include "newdocuments.h"
#include "smallforms.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

TProgram::TProgram(std::unique_ptr<TProgramStart> Start)
    : FCodeIndex(std::make_unique<TCodeIndex>()), FStart(std::move(Start))
{
}

TProgram::~TProgram() { Release(); }

int TProgram::Start()
{
    InstallProgramServices(FCodeIndex.get());
    TStartupHooks hooks;
    hooks.ShowSplash = [this] {
        FSplash = std::make_unique<TfmSplash>();
        FSplash->ShowAndPaint();
    };
    hooks.CreateMainWindow = [this] {
        TDataActions *actions = DataActions();
        if (!actions)
            return false;
        // The user's templates (seeded from the program's on first use) and
        // the code-library catalogue, read as the main window is made.
        InstallUserTemplates();
        LoadExtLibraries();
        FWindow = std::make_unique<TQuarnfold>(*actions, FStart->Params(), FStart.get());
        // The commands of search, navigation and projects.
        BindNavigationCommands(*actions, *FWindow);
        // Uploading, reloading and comparing project files on the site.
        BindRemoteCommands(*actions);
        // The Browse FTP window: Open from, Save and Publish to FTP, the FTP
        // Explorer and the remote folder picker.
        BindFtpManagerCommands(*actions);
        // The File Explorer panel, made when its dock first shows.
        InstallFilePanel(*FWindow, *actions);
        // "Manage Plugins..." and the code-type signal of plug-ins.
        BindPluginCommands(*actions, FWindow.get());
        // The Inspector panel in its dock, its load hooks and its clearing.
        InstallInspectorPanel(*FWindow, *actions);
        // The first show ends with the splash window gone.
        QObject::connect(FWindow.get(), &TQuarnfold::FirstShowDone, [this] { FSplash.reset(); });
        FWindow->show();
        return true;
    };
    hooks.ReportError = [](const QString &Message) {
        QMessageBox::critical(nullptr, ApplicationTitle(), Message);
    };
    const int code = FStart->Start(hooks);
    FRunning = code < 0;
    return code;
}

int TProgram::Exec()
{
    const int code = QCoreApplication::exec();
    Release();
    return code;
}

bool TProgram::Close()
{
    if (FWindow && !FWindow->close())
        return false;
    Release();
    return true;
}

void TProgram::Release()
{
    FWindow.reset();
    // The plug-ins of this run end with its window.
    ReleasePlugins();
    FSplash.reset();
    // Closed document windows go before the parsers they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (FRunning) {
        FStart->Finish();
        FRunning = false;
    }
    // The start (with the data modules) goes while the application lives.
    FStart.reset();
    QueueSavedFileScanHook = nullptr;
}

// ---------------------------------------------------------------------------

namespace {

const char *const FreshUserVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                          "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"};

} // namespace

TFreshUser::TFreshUser()
{
    if (!FDir.isValid())
        return;
    for (const char *name : FreshUserVariables) {
        if (qEnvironmentVariableIsSet(name))
            FSaved.append({QByteArray(name), qgetenv(name)});
        else
            FUnset.append(QByteArray(name));
    }
    const QString home = FDir.path();
    const QString run = home + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    // The first-run wizard would wait for the user.
    const QString config = home + QStringLiteral("/.config/Dorwen Harrowmere");
    QDir().mkpath(config);
    QFile registry(config + QStringLiteral("/registry.dat"));
    if (registry.open(QIODevice::WriteOnly))
        registry.write("[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\General]\nShowWelcome=i:0\n");
}

TFreshUser::~TFreshUser()
{
    for (const auto &[name, value] : FSaved)
        qputenv(name.constData(), value);
    for (const QByteArray &name : FUnset)
        qunsetenv(name.constData());
}
