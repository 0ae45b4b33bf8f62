#pragma once
// Installing plug-ins from zip files, updating an installed one, and the zip
// files waiting in the pending-install folder.
//
// Every entry of the zip passes the settings archive's checks before
// anything is written; the entries go to a hidden staging folder of the
// plug-ins folder, which takes its place only when complete, so a refused
// or broken archive leaves nothing behind. An update keeps the installed
// folder aside until the new version loaded and accepted "installed", and
// puts it back otherwise.
#include <QString>

inline constexpr int PluginZipMaxEntries = 20000;
inline constexpr qint64 PluginZipMaxBytes = 512LL * 1024 * 1024;

// The plug-in's folder for a zip (the zip's name without ".zip", then "1",
// "2" ... until free), with a trailing "/"; not created.
QString PluginTargetFolder(const QString &ZipFile);
// Silent: no message, an older version is updated without asking, and
// "ready" is left to the caller. True when a plug-in was installed and
// loaded.
bool InstallPluginFromZip(const QString &ZipFile, bool Silent);
// Installs and deletes every "*.zip" of the pending-install folder; true
// when there was at least one.
bool InstallPendingPlugins();
// Carries the user's "Values" of OldFile into NewFile (copies the file when
// NewFile is missing).
void MergePluginProperties(const QString &OldFile, const QString &NewFile);
