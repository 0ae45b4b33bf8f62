#pragma once
// The program's main block: what a start becomes (a help request, a second
// start that hands its files over and ends, or the instance), the
// command-line switches, freeze detection, the embedded browser's switches,
// and the order in which the instance sets itself up before and after its
// main window exists.
#include "freezewatchdog.h"
#include "singleinstance.h"

#include <QString>
#include <QStringList>

#include <functional>

// ---- Process-wide switches ----

extern bool DisableGpu;     // "-disable-gpu": three more browser switches
extern bool LogLibraryScan; // "-loglibrary": the code-index scanner writes its log
extern bool FtpLog;         // "-ftplog": the FTP client writes one log per server

struct TCommandLineSwitches
{
    bool DisableGpu = false;
    bool LogLibraryScan = false;
    bool FtpLog = false;
    bool FreezeDetection = true;
    int FreezeSeconds = 90;
};

// Reads the switches, compared exactly (letter case counts), every parameter
// in order, a later one overriding an earlier one: "-checkfreezes" (60 s,
// detection on), "-nocheckfreezes" (detection off), "-loglibrary", "-ftplog",
// "-disable-gpu". Every other parameter is left to others.
TCommandLineSwitches ReadCommandLineSwitches(const QStringList &Params);
// "-safe-mode" at any position, in any letter case: no plug-ins are loaded.
bool IsSafeMode(const QStringList &Params);

// The embedded browser's switches: "--no-proxy-server",
// "--disable-gpu-sandbox", and with DisableGpu "--disable-gpu",
// "--disable-software-rasterizer" and "--disable-gpu-compositing", in this
// order.
QStringList ChromiumSwitches(bool DisableGpu);
// Adds them to QTWEBENGINE_CHROMIUM_FLAGS (before the browser starts).
void ApplyChromiumSwitches(bool DisableGpu);

// The application's title.
QString ApplicationTitle(); // "Vellumo 2025"

// ---- Help requests ----

// A start whose first parameter is exactly "-cmd".
bool IsHelpViewerStart(const QStringList &Params);
// "-cmd" "winhelp" <help file> <keyword>: when an instance runs (its lock is
// held in InstanceFolder; empty: the private folder) the keyword is shown
// through ShowHtmlHelpKeyword; with fewer parameters, another command or no
// instance nothing is shown. Returns whether it was shown.
bool RunHelpViewerHost(const QStringList &Params, const QString &InstanceFolder = QString());

// ---- The main block ----

struct TStartupHooks
{
    // The splash window, shown unless HideSplashScreen is on. Default: none.
    std::function<void()> ShowSplash;
    // Creates the shared data module and the action module. Default: the
    // core modules (TDataMain, then TDataActions), owned by the start.
    std::function<void()> CreateDataModules;
    // Creates the main window (its creation listens for hand-overs through
    // ListenForHandOvers) and the find, find-in-files and smart-tag windows.
    // False: the start ends with exit code 1. Default: nothing to create.
    std::function<bool()> CreateMainWindow;
    // Runs the event loop until the main window closes; its result is the
    // exit code. Default: QCoreApplication::exec().
    std::function<int()> RunMessageLoop;
    // Reports a failed start to the user. Default: the error output.
    std::function<void(const QString &Message)> ReportError;
};

// The steps of the first show that only a normal run takes.
struct TFirstShowHooks
{
    std::function<void()> InstallWaitingPlugins; // not in safe mode
    std::function<void()> RaiseReadySignal;      // plug-ins' "ready"
    std::function<void()> AccountLogin;
    // Offers the coding agents (or not) for the account the settings hold.
    std::function<void()> UpdateAgentCliAvailability;
};
// The steps the program installs (the main window's first show runs them).
extern TFirstShowHooks FirstShowHooks;

// The plug-ins' steps of the main window: the last step of loading its
// environment (the command line decides about safe mode), the first step of
// its closing, and the plug-in manager of "Manage Plugins...".
struct TPluginWindowHooks
{
    std::function<void(const QStringList &Params)> LoadAllPlugins;
    std::function<void()> RaiseExitSignal;
};
extern TPluginWindowHooks PluginWindowHooks;

class TDataMain;
class TDataActions;
class TPendingFiles;

class TProgramStart
{
public:
    // Params: the command line without the program. InstanceFolder: where
    // the locks and the hand-over socket live (empty: the private folder).
    explicit TProgramStart(const QStringList &Params, const QString &InstanceFolder = QString());
    ~TProgramStart();

    const QStringList &Params() const { return FParams; }
    TCommandLineSwitches Switches;
    TFreezeWatchdog Watchdog;
    TSingleInstance Instance;
    TInstanceRole Role = TInstanceRole::Instance;
    // Files named on the command line (one per parameter not beginning with "-").
    QStringList Files() const;

    // Up to the decision: freeze detection (90 s), a help request (ends),
    // the switches, the instance lock and the hand-over. Returns -1 when this
    // start goes on as an instance, else its exit code (0 handed over, 2 a
    // failed hand-over reported through ReportError).
    int Begin(const TStartupHooks &Hooks = {});
    // Takes the instance decision of Begin early, before the GUI
    // application exists (a QCoreApplication must), so that a second start
    // hands its files over without starting the GUI libraries. Begin then
    // keeps this decision instead of taking it again. Not for help requests.
    void DecideInstance();

    // The early settings: product links, portable mode, folders and the
    // settings store, the import marker, HideSplashScreen and
    // InterfaceLanguage, the "." decimal separator.
    void LoadEarlySettings();

    // Selects InterfaceLanguage from the language file of the program
    // folder; any error leaves the interface in English.
    void LoadInterfaceLanguage();

    // The whole main block: Begin, browser switches, early settings, splash,
    // data modules, language, main window, event loop, release. Returns the
    // exit code.
    int Run(const TStartupHooks &Hooks);
    // Run in two halves, for a caller that runs the event loop itself: Start
    // goes up to the created main window (-1 while the program runs, else
    // the exit code of a start that ended); Finish releases the instance
    // lock and stops the freeze detection.
    int Start(const TStartupHooks &Hooks);
    void Finish();

    // The main window's creation: listen for hand-overs, each of which goes
    // to Queue (the main window's pending files). Not in an import run, nor
    // without the instance lock.
    bool ListenForHandOvers(TPendingFiles &Queue);
    // The end of the main window's first show: waiting plug-ins (not in safe
    // mode), "ready", the ready lock, the account login. An import run takes
    // none of these steps.
    void FinishFirstShow(const TFirstShowHooks &Hooks);

private:
    QStringList FParams;
    bool FDecided = false;
    QString FDecisionMessage;
    TDataMain *FDataMain = nullptr;
    TDataActions *FDataActions = nullptr;
};

// The run's start; nullptr outside Run.
TProgramStart *ProgramStart();
