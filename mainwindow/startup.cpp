/*
 * Runs a program start. It reads the command-line switches, settles the instance role, then loads
 * early settings and creates the data modules and main window through hooks. Begin returns an exit
 * code of 0 or more when the start ends there (help viewer, hand-over, failure) and -1 to go on.
 * Start and Run pass that convention up, and Run then runs the message loop and releases the
 * locks. DecideInstance may settle the role earlier, and Begin then reuses it. FinishFirstShow
 * runs after the first show and takes the ready lock, so a waiting start hands over only then.
 */
#include "startup.h"

#include "appfolders.h"
#include "appsettings.h"
#include "constants.h"
#include "dataactions.h"
#include "datamain.h"
#include "instancelock.h"
#include "pendingfiles.h"
#include "privatedir.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

// Process-wide copies of the switches, set in Begin for code that has no TProgramStart at hand.
bool DisableGpu = false;
bool LogLibraryScan = false;
bool FtpLog = false;

namespace {
// The start in progress: set in Start, cleared by its destructor and returned by ProgramStart().
TProgramStart *gStart = nullptr;
}

TCommandLineSwitches ReadCommandLineSwitches(const QStringList &Params)
{
    TCommandLineSwitches s;
    for (const QString &p : Params) {
        // Switches are applied in order, so the later of "-checkfreezes" and "-nocheckfreezes"
        // wins. All matches here are exact and case-sensitive, unlike "-safe-mode".
        if (p == QLatin1String("-checkfreezes")) {
            s.FreezeSeconds = 60;
            s.FreezeDetection = true;
        }
        if (p == QLatin1String("-nocheckfreezes"))
            s.FreezeDetection = false;
        if (p == QLatin1String("-loglibrary"))
            s.LogLibraryScan = true;
        if (p == QLatin1String("-ftplog"))
            s.FtpLog = true;
        if (p == QLatin1String("-disable-gpu"))
            s.DisableGpu = true;
    }
    return s;
}

bool IsSafeMode(const QStringList &Params)
{
    for (const QString &p : Params)
        if (p.compare(QLatin1String("-safe-mode"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList ChromiumSwitches(bool DisableGpu)
{
    QStringList s{QStringLiteral("--no-proxy-server"), QStringLiteral("--disable-gpu-sandbox")};
    if (DisableGpu)
        s << QStringLiteral("--disable-gpu") << QStringLiteral("--disable-software-rasterizer")
          << QStringLiteral("--disable-gpu-compositing");
    return s;
}

void ApplyChromiumSwitches(bool DisableGpu)
{
    // Flags already in the environment are kept, and each of these is added only once, so a
    // repeated call changes nothing.
    QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    for (const QString &s : ChromiumSwitches(DisableGpu))
        if (!flags.contains(s))
            flags << s;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(u' ').toUtf8());
}

QString ApplicationTitle() { return QStringLiteral("Vellumo 2025"); }

bool IsHelpViewerStart(const QStringList &Params)
{
    return !Params.isEmpty() && Params.first() == QLatin1String("-cmd");
}

bool RunHelpViewerHost(const QStringList &Params, const QString &InstanceFolder)
{
    // At least four parameters, "winhelp" second. Help is shown only while some process holds the
    // instance lock.
    if (Params.size() < 4 || Params.at(1) != QLatin1String("winhelp"))
        return false;
    const QString folder = InstanceFolder.isEmpty() ? PrivateTempFolder() : InstanceFolder;
    if (folder.isEmpty() || !TInstanceLock::IsHeldByAnyone(folder, InstanceMutexName()))
        return false;
    ShowHtmlHelpKeyword(Params.at(2), Params.at(3));
    return true;
}

TProgramStart::TProgramStart(const QStringList &Params, const QString &InstanceFolder)
    : Instance(InstanceFolder), FParams(Params)
{
}

TProgramStart::~TProgramStart()
{
    // The watchdog and locks are given up before the data modules are deleted. FDataMain and
    // FDataActions are null unless Start created them itself.
    Watchdog.Stop();
    Instance.Release();
    delete FDataActions;
    delete FDataMain;
    if (gStart == this)
        gStart = nullptr;
}

QStringList TProgramStart::Files() const { return FileParams(FParams); }

int TProgramStart::Begin(const TStartupHooks &Hooks)
{
    // The default of 90 s runs from here. A "-checkfreezes" switch restarts it with 60 s, and
    // "-nocheckfreezes" stops it.
    Watchdog.SetFreezeTimeMs(90000);
    Watchdog.Start();
    if (IsHelpViewerStart(FParams)) {
        // A help viewer start ends with 0 whether or not the help could be shown.
        RunHelpViewerHost(FParams, Instance.Folder());
        return 0;
    }
    Switches = ReadCommandLineSwitches(FParams);
    DisableGpu = Switches.DisableGpu;
    LogLibraryScan = Switches.LogLibraryScan;
    FtpLog = Switches.FtpLog;
    if (Switches.FreezeDetection) {
        if (Switches.FreezeSeconds != 90) {
            Watchdog.SetFreezeTimeMs(qint64(Switches.FreezeSeconds) * 1000);
            Watchdog.Start();
        }
    } else {
        Watchdog.Stop();
    }
    QString message;
    // A role settled earlier by DecideInstance is reused with its message rather than trying the
    // locks again.
    if (FDecided)
        message = FDecisionMessage;
    else
        Role = Instance.Start(FParams, &message);
    switch (Role) {
    case TInstanceRole::HandedOver:
        return 0;
    case TInstanceRole::Failed: {
        const QString text = QStringLiteral("The files could not be handed to the running Vellumo: %1").arg(message);
        if (Hooks.ReportError)
            Hooks.ReportError(text);
        else
            std::fprintf(stderr, "vellumo: %s\n", qPrintable(text));
        // A failed hand-over ends with exit code 2. Without a ReportError hook, the text goes to
        // stderr.
        return 2;
    }
    case TInstanceRole::Instance:
    case TInstanceRole::FurtherInstance:
        if (!message.isEmpty())
            std::fprintf(stderr, "vellumo: %s\n", qPrintable(message));
        // -1 lets the start go on; a message such as a refused folder is only printed.
        return -1;
    }
    return -1;
}

void TProgramStart::DecideInstance()
{
    // A help viewer start never takes the instance lock.
    if (FDecided || IsHelpViewerStart(FParams))
        return;
    Role = Instance.Start(FParams, &FDecisionMessage);
    FDecided = true;
}

void TProgramStart::LoadEarlySettings()
{
    // Product links, portable mode, folders, the settings store and the
    // import marker, in that order.
    InitAppFoldersAndStore();
    LoadStartupSettings();
    // A locale whose decimal point is not "." is replaced by the C locale as the default, so
    // numbers keep "." as their decimal point.
    if (QLocale().decimalPoint() != QLatin1String("."))
        QLocale::setDefault(QLocale::c());
}

void TProgramStart::LoadInterfaceLanguage()
{
    TDataMain *data = DataMainModule();
    if (!data)
        return;
    data->siLang1.SetFileName(GetProgramFolder() + LanguageFileName);
    // An empty InterfaceLanguage falls back to DefaultLanguageName.
    data->siLang1.SetActiveLanguage(InterfaceLanguage.isEmpty() ? DefaultLanguageName : InterfaceLanguage);
}

int TProgramStart::Run(const TStartupHooks &Hooks)
{
    const int early = Start(Hooks);
    if (early >= 0)
        return early;
    // A hook may replace Qt's event loop. Finish runs only here, while an early return leaves the
    // release to the destructor.
    const int code = Hooks.RunMessageLoop ? Hooks.RunMessageLoop() : QCoreApplication::exec();
    Finish();
    return code;
}

int TProgramStart::Start(const TStartupHooks &Hooks)
{
    gStart = this;
    const int early = Begin(Hooks);
    if (early >= 0)
        return early;
    // This is done before any data module or window is created. Qt WebEngine reads
    // QTWEBENGINE_CHROMIUM_FLAGS when it starts.
    ApplyChromiumSwitches(Switches.DisableGpu);
    LoadEarlySettings();
    if (!HideSplashScreen && Hooks.ShowSplash)
        Hooks.ShowSplash();
    // Modules made by the hook are not owned here; only the default branch fills the pointers the
    // destructor deletes.
    if (Hooks.CreateDataModules) {
        Hooks.CreateDataModules();
    } else {
        FDataMain = new TDataMain;
        FDataActions = new TDataActions;
    }
    LoadInterfaceLanguage();
    // A main window hook that returns false ends the start with 1.
    if (Hooks.CreateMainWindow && !Hooks.CreateMainWindow())
        return 1;
    return -1;
}

void TProgramStart::Finish()
{
    Instance.Release();
    Watchdog.Stop();
}

bool TProgramStart::ListenForHandOvers(TPendingFiles &Queue)
{
    // An import run, or a start without the instance lock, never listens.
    if (ImportRun || !Instance.HoldsInstanceLock())
        return false;
    // UniqueConnection keeps a second call from delivering each hand-over twice.
    QObject::connect(&Instance.Server(), &THandOverServer::Received, &Queue, &TPendingFiles::HandOverReceived,
                     Qt::UniqueConnection);
    QString error;
    if (!Instance.Listen(&error)) {
        std::fprintf(stderr, "vellumo: cannot take hand-overs: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

TFirstShowHooks FirstShowHooks;
TPluginWindowHooks PluginWindowHooks;

void TProgramStart::FinishFirstShow(const TFirstShowHooks &Hooks)
{
    // An import run skips all of the first-show steps.
    if (ImportRun)
        return;
    if (!IsSafeMode(FParams) && Hooks.InstallWaitingPlugins)
        Hooks.InstallWaitingPlugins();
    if (Hooks.RaiseReadySignal)
        Hooks.RaiseReadySignal();
    // The ready lock comes after the plugins and the ready signal, so a waiting start hands over
    // only from this point.
    if (Instance.HoldsInstanceLock())
        Instance.SetReady();
    if (Hooks.UpdateAgentCliAvailability)
        Hooks.UpdateAgentCliAvailability();
    if (Hooks.AccountLogin)
        Hooks.AccountLogin();
}

TProgramStart *ProgramStart() { return gStart; }
