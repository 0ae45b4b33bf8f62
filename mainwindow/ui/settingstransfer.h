#pragma once
// Export Settings and Import Settings: the commands only record the archive
// and the wish; the work happens at exit, after everything else was saved.
//
// Export: at exit the settings store switches to the settings file (with the
// export marker), the settings save fills it, and when the main window is
// destroyed the settings folder is packed into the archive; the file is then
// deleted again unless it is the live store of a portable installation,
// which only loses the marker.
// Import: when the main window is destroyed the archive is unpacked into the
// settings folder (all or nothing) and the program starts again. That run
// finds the marker, reads the file, shows nothing, saves the values into the
// registry, deletes the file and starts the program once more.
// Any archive failure shows strSettingsError; the program ends anyway.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TDataActions;

extern bool ExportSettingsOnExit;
extern bool ImportSettingsOnExit;
extern bool RestartOnExit;

// Asks for the archive: Save true for an export (overwrite prompt), false
// for an import (an existing file). Empty when cancelled. Default: Qt's file
// dialog with the filter "Exported Settings (*.szip)" and the suffix "szip".
extern std::function<QString(QWidget *Parent, bool Save)> ChooseSettingsArchiveHook;
// Starts the program again with no parameters. Default: the running
// program's executable, detached.
extern std::function<void()> RestartProgramHook;

// The flags false (the main window's creation).
void ResetSettingsTransfer();
// Binds the two commands; Close closes the main window.
void BindSettingsTransferCommands(TDataActions &Actions, std::function<void()> Close);

// The exit's share before the settings save: a pending export switches the
// store to the settings file; the import run sends its settings to the
// registry.
void BeforeSettingsSave();
// When the main window is destroyed: writes a pending export, unpacks a
// pending import, then (import run or RestartOnExit) ends the store's use
// and starts the program again.
void FinishSettingsTransfer();
