/*
 * Runs the Export Settings and Import Settings commands in two phases. The command handlers only
 * choose an archive, store it in the data module's SettingsExportFile and raise the flags. The
 * exit path does the actual work. BeforeSettingsSave must run before the settings save, and
 * FinishSettingsTransfer runs after the main window is gone. Both read the three flags together
 * with ImportRun. The two hooks let tests or callers replace the archive choice and the restart,
 * and ResetSettingsTransfer clears every flag when a main window is created.
 */
#include "settingstransfer.h"

#include "dataactions.h"
#include "datamain.h"
#include "hooks.h"
#include "openfiledialog.h"
#include "settingsarchive.h"

#include "appfolders.h"
#include "constants.h"
#include "inisections.h"
#include "services.h"
#include "settingsstore.h"
#include "uitexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

// Set by the export command and read at exit by both BeforeSettingsSave and
// FinishSettingsTransfer.
bool ExportSettingsOnExit = false;
// Set by the import command; it is honoured at exit only when this run is not itself the import
// run.
bool ImportSettingsOnExit = false;
// Set when the user agrees to restart after choosing an import, and forced true during the import
// run itself.
bool RestartOnExit = false;

namespace {

const QString ArchiveFilter = QStringLiteral("Exported Settings (*.szip)");

// Returns the first chosen path, or an empty string when the dialog is cancelled or nothing is
// chosen; Save selects the save mode, so an existing file may be named.
QString DefaultChooseArchive(QWidget *Parent, bool Save)
{
    TFileChooser dlg(Parent, QString(), QString(), Save ? TFileChooser::SaveFile : TFileChooser::OpenFile);
    dlg.setNameFilter(ArchiveFilter);
    dlg.setDefaultSuffix(QStringLiteral("szip"));
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenFiles().isEmpty())
        return QString();
    return dlg.ChosenFiles().constFirst();
}

// The program starts again as users start it: through the launcher beside it
// (this program itself when there is none).
void DefaultRestart()
{
    const QString launcher = QCoreApplication::applicationDirPath() + QStringLiteral("/vellumo");
    // Started detached, so the new process outlives the one that is ending; the launcher is used
    // only when it exists and is executable.
    QProcess::startDetached(QFileInfo(launcher).isExecutable() ? launcher : QCoreApplication::applicationFilePath(),
                            {});
}

void ShowSettingsError(const QString &Detail)
{
    // The detail goes only to the standard error stream; the user sees the general
    // strSettingsError text with a single OK button.
    std::fprintf(stderr, "vellumo: %s\n", qPrintable(Detail));
    DocumentPrompt(TDocPromptKind::Error, strSettingsError, dpbOk);
}

// The export marker leaves the live settings file of a portable installation.
void RemoveExportMarker()
{
    QString error;
    // Rewrites the settings file through UpdateIniSectionsFile. The lambda drops only the
    // EditorExportMode value and leaves a missing section alone, and a failure is reported on
    // standard error only.
    if (!UpdateIniSectionsFile(
            SettingsFilePath(),
            [](TIniSections &t) {
                if (TIniSection *s = t.Section(QStringLiteral("HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common")))
                    s->RemoveValue(QStringLiteral("EditorExportMode"));
            },
            nullptr, &error))
        std::fprintf(stderr, "vellumo: %s\n", qPrintable(error));
}

} // namespace

std::function<QString(QWidget *Parent, bool Save)> ChooseSettingsArchiveHook = DefaultChooseArchive;
std::function<void()> RestartProgramHook = DefaultRestart;

void ResetSettingsTransfer()
{
    ExportSettingsOnExit = false;
    ImportSettingsOnExit = false;
    RestartOnExit = false;
}

void BindSettingsTransferCommands(TDataActions &Actions, std::function<void()> Close)
{
    // Installed before the lookups, so the hook exists even when either action is missing.
    Actions.Hooks.SettingsImportPending = [] { return ImportRun; };
    TAction *exportAction = Actions.FindAction(QStringLiteral("ActExportSettings"));
    TAction *importAction = Actions.FindAction(QStringLiteral("ActImportSettings"));
    // Both actions are required, because each handler disables the other.
    if (!exportAction || !importAction)
        return;
    // Disabling import keeps the two transfers exclusive for this run; answering No leaves the
    // export pending until the program is closed some other way.
    exportAction->SetOnExecute([importAction, Close](TAction &) {
        const QString file = ChooseSettingsArchiveHook ? ChooseSettingsArchiveHook(nullptr, true) : QString();
        if (file.isEmpty())
            return;
        if (TDataMain *data = DataMainModule())
            data->SettingsExportFile = file;
        ExportSettingsOnExit = true;
        importAction->SetEnabled(false);
        if (DocumentPrompt(TDocPromptKind::Information, strSettingsExportClose, dpbYes | dpbNo) == dpbYes && Close)
            Close();
    });
    // The import shares SettingsExportFile with the export; only Yes sets RestartOnExit, so
    // answering No still unpacks the archive at exit but does not start the program again.
    importAction->SetOnExecute([exportAction, Close](TAction &) {
        const QString file = ChooseSettingsArchiveHook ? ChooseSettingsArchiveHook(nullptr, false) : QString();
        if (file.isEmpty())
            return;
        if (TDataMain *data = DataMainModule())
            data->SettingsExportFile = file;
        ImportSettingsOnExit = true;
        exportAction->SetEnabled(false);
        if (DocumentPrompt(TDocPromptKind::Information, strSettingsImportRestart, dpbYes | dpbNo) == dpbYes) {
            RestartOnExit = true;
            if (Close)
                Close();
        }
    });
}

void BeforeSettingsSave()
{
    if (ImportRun) {
        // The imported values go to the registry; the file goes at the end.
        SettingsRegistryForced = true;
        // Returning here means an import run never begins an export, whatever the flags say.
        return;
    }
    // This must happen before the save, so that the save fills the settings file that the archive
    // is packed from.
    if (ExportSettingsOnExit)
        BeginSettingsExport();
}

void FinishSettingsTransfer()
{
    TDataMain *data = DataMainModule();
    const QString archive = data ? data->SettingsExportFile : QString();
    // Neither transfer runs during the import run; the archive path is empty when there is no data
    // module.
    if (ExportSettingsOnExit && !ImportRun) {
        QString error;
        if (!ExportSettingsArchive(SettingsFolder, archive, &error))
            ShowSettingsError(error);
        // In a portable installation the settings file is the live store, so only the marker
        // leaves it; otherwise the file existed only for the export and is deleted.
        if (IsPortable)
            RemoveExportMarker();
        else
            QFile::remove(SettingsFilePath());
        SettingsFileMode = false;
    }
    // The isFile check silently skips an empty or vanished path, so no archive error is shown for
    // it.
    if (ImportSettingsOnExit && !ImportRun && QFileInfo(archive).isFile()) {
        QString error;
        if (!ImportSettingsArchive(archive, SettingsFolder, &error))
            ShowSettingsError(error);
    }
    // The import run always ends the store's use and restarts, regardless of what the user chose.
    if (ImportRun) {
        FinalizeSettingsStore();
        RestartOnExit = true;
    }
    if (RestartOnExit && RestartProgramHook)
        RestartProgramHook();
}
