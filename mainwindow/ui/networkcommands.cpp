/*
 * Binds the main window's settings-transfer, web-links, update-check and open-URL commands, and
 * owns the single notification center for the run. InstallNetworkCommands runs at window creation
 * and either starts the center or, in an import run, makes the window invisible.
 * FinishImportRunShow then readies the parsers and closes the window through the event loop.
 * StopNetworkWork destroys the center, which may block on a modal exit notice, and stops
 * downloads. FinishNetworkCommands completes the settings transfer last.
 */
#include "networkcommands.h"

#include "cmd_openurl.h"
#include "dataactions.h"
#include "download.h"
#include "mainform.h"
#include "settingstransfer.h"
#include "notificationcenter.h"
#include "startup.h"
#include "weblinks.h"
#include "welcomewizard.h"

#include "appsettings.h"
#include "datafile.h"
#include "programfolder.h"

#include "constants.h"
#include "parserstyles.h"
#include "services.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include <memory>

namespace {

// The one notification center of the run. It is null before InstallNetworkCommands, throughout an
// import run, and after StopNetworkWork.
std::unique_ptr<TNotificationCenter> Center;

} // namespace

QString NotificationServiceUrl()
{
    const QString path = ProgramDataFolder() + QStringLiteral("/product.dat");
    if (!QFileInfo(path).isFile())
        return QString();
    // An exception from opening or reading the data file gives an empty address, the same as a
    // missing file. A value that is found is trimmed.
    try {
        const TMemDataFile file(path);
        return file.ReadString(QStringLiteral("URL"), QStringLiteral("strURLNotify"), QString()).trimmed();
    } catch (const std::exception &) {
        return QString();
    }
}

TNotificationCenter *NotificationCenter() { return Center.get(); }

void InstallNetworkCommands(TQuarnfold &Window, TDataActions &Actions)
{
    // Download handlers are unblocked and the transfer state is reset before anything is bound, so
    // a window created after an earlier StopNetworkWork starts with working handlers.
    TDownloadThr::UnblockHandlers();
    ResetSettingsTransfer();
    // The close is queued with a zero timeout, so the window closes from the event loop after the
    // transfer command has returned rather than inside it.
    BindSettingsTransferCommands(Actions, [&Window] { QTimer::singleShot(0, &Window, [&Window] { Window.close(); }); });
    if (TAction *a = Actions.FindAction(QStringLiteral("ActWebLinksEdit")))
        a->SetOnExecute([&Window](TAction &) { EditWebLinks(Window.Environment.WebLinks.Items, &Window); });
    if (TAction *a = Actions.FindAction(QStringLiteral("ActNewVersion")))
        a->SetOnExecute([](TAction &) { StartUpdateCheck(); });
    BindOpenUrlCommands(Window, Actions);
    // An import run stops here: the window is fully transparent, and neither the welcome wizard
    // nor the notification center is started.
    if (ImportRun) {
        Window.setWindowOpacity(0.0);
        return;
    }
    RunWelcomeWizardIfWanted(&Window);
    // The center is created only after the welcome wizard has returned, and its request address
    // comes from NotificationServiceUrl.
    Center = std::make_unique<TNotificationCenter>(&Window, NotificationExtra(ActionStat, DarkThemeActive()),
                                                   InterfaceLanguage, NotificationServiceUrl(), ProductKey,
                                                   ApplicationTitle());
    // The session ends: no exit notice then.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, Center.get(), [](QSessionManager &) {
        if (Center)
            Center->SkipExitNotification = true;
    });
}

bool FinishImportRunShow(TQuarnfold &Window)
{
    if (!ImportRun)
        return false;
    // Each parser that exists but has fewer than two rules gets its script initialized before the
    // window closes.
    for (TEasyEditorParser *p : {DataMain.HTMLParser, DataMain.CSSParser, DataMain.SassParser, DataMain.LessParser,
                                 DataMain.JSParser, DataMain.PHPParser, DataMain.XMLParser, DataMain.TxtParser,
                                 DataMain.SVGParser, DataMain.MarkdownParser})
        if (p && p->Rules().size() < 2)
            InitParserScript(*p);
    // The restart flag is set before the queued close, so it is already in place when the close
    // runs.
    RestartOnExit = true;
    QTimer::singleShot(0, &Window, [&Window] { Window.close(); });
    return true;
}

void StopNetworkWork()
{
    // Resetting the pointer runs the center's destructor first, which can block on a modal exit
    // notice. Downloads are stopped only after that.
    Center.reset();
    TDownloadThr::StopAll();
}

void FinishNetworkCommands()
{
    FinishSettingsTransfer();
}
