/*
 * Installs a plug-in from a zip archive into the plug-ins folder and undoes its steps when any of
 * them fails. InstallPluginFromZip extracts into a hidden staging folder, renames it to a free
 * target folder, and lets CheckPluginManifest choose between a new plug-in, one already installed,
 * and an update. An update merges the old files, the new files and the user's saved values into a
 * fresh folder, and sets the old version aside to restore it if loading or the plug-in's
 * "installed" answer fails. InstallPendingPlugins runs the same path silently for each waiting
 * archive.
 */
#include "plugininstall.h"

#include "constants.h"
#include "datafile.h"
#include "pluginhost.h"
#include "pluginloader.h"
#include "pluginscript.h"
#include "pluginsignals.h"
#include "settingsarchive.h"
#include "startup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void Show(bool Silent, TPluginMessageKind Kind, const QString &Text)
{
    // Silent suppresses every message, errors included; without a host message function the text
    // goes to standard error.
    if (Silent)
        return;
    if (PluginHost().ShowMessage)
        PluginHost().ShowMessage(Kind, ApplicationTitle(), Text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(Text));
}

// Copies every file of From into To (folders made, files overwritten).
bool CopyTree(const QString &From, const QString &To)
{
    const QDir base(From);
    if (!QDir().mkpath(To))
        return false;
    QDirIterator it(From, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // The destination mirrors each entry's path relative to From.
        const QString dest = To + u'/' + base.relativeFilePath(fi.absoluteFilePath());
        // Links are skipped, neither followed nor copied.
        if (fi.isSymLink())
            continue;
        if (fi.isDir()) {
            if (!QDir().mkpath(dest))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(dest).absolutePath()))
            return false;
        // QFile::copy does not overwrite an existing file, so the destination is removed first.
        QFile::remove(dest);
        if (!QFile::copy(fi.absoluteFilePath(), dest))
            return false;
    }
    return true;
}

QString WithoutSlash(QString Folder)
{
    // Keeps a lone "/" intact; the renames below take folder names without the trailing slash that
    // PluginTargetFolder adds.
    while (Folder.size() > 1 && Folder.endsWith(u'/'))
        Folder.chop(1);
    return Folder;
}

// Raises "installed" to the plug-in; its text refuses the installation.
QString InstalledAnswer(TPluginScript *PS)
{
    QVariantList none;
    QVariant r;
    DispatchPluginSignal(QStringLiteral("installed"), none, PS, r);
    // An invalid or null result means acceptance; the caller treats only a non-empty text as a
    // refusal.
    if (!r.isValid() || r.isNull())
        return QString();
    return r.toString();
}

TPluginScript *ScriptOf(const QString &Name)
{
    const int k = FindPluginInfoByName(Name);
    // Null when no plug-in of that name is registered or when its entry has no script.
    return k >= 0 ? PluginInfos[k].PS : nullptr;
}

} // namespace

QString PluginTargetFolder(const QString &ZipFile)
{
    QString name = QFileInfo(ZipFile).fileName();
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        name.chop(4);
    const QString base = PluginsFolder + name;
    QString folder = base;
    // The first free name wins: for "tool.zip" with a folder "tool" present, it tries "tool1",
    // then "tool2" and so on.
    for (int n = 1; QFileInfo::exists(folder); ++n)
        folder = base + QString::number(n);
    return folder + u'/';
}

void MergePluginProperties(const QString &OldFile, const QString &NewFile)
{
    if (!QFileInfo::exists(OldFile))
        return;
    if (!QFileInfo::exists(NewFile)) {
        QFile::copy(OldFile, NewFile);
        return;
    }
    TMemDataFile oldIni(OldFile), newIni(NewFile);
    QStringList keys;
    oldIni.ReadSection(QStringLiteral("Values"), keys);
    // Only the Values section is carried over: each old key overwrites the new file's value, and
    // keys found only in the new file stay.
    for (const QString &key : std::as_const(keys))
        if (!key.isEmpty())
            newIni.WriteString(QStringLiteral("Values"), key,
                               oldIni.ReadString(QStringLiteral("Values"), key, QString()));
    newIni.UpdateFile();
}

bool InstallPluginFromZip(const QString &ZipFile, bool Silent)
{
    const QString zipName = QFileInfo(ZipFile).fileName();
    const QString invalid = QStringLiteral("File %1 does not contain valid plugin.").arg(zipName);
    if (!QDir().mkpath(PluginsFolder)) {
        Show(Silent, TPluginMessageKind::Error, QStringLiteral("Error while trying to install plugin."));
        return false;
    }
    // 1-2. Extraction into a hidden staging folder, moved into place whole.
    QString target;
    {
        // A unique hidden folder inside PluginsFolder, so half-extracted files never appear under
        // a plug-in's name before the rename.
        QTemporaryDir staging(PluginsFolder + QStringLiteral(".install-XXXXXX"));
        QString error;
        // Extraction is bounded by entry count and total size; the detail goes to standard error
        // even when Silent.
        if (!staging.isValid()
            || !ExtractCheckedArchive(ZipFile, staging.path(), PluginZipMaxEntries, PluginZipMaxBytes, &error)) {
            if (!error.isEmpty())
                std::fprintf(stderr, "vellumo: %s: %s\n", qPrintable(ZipFile), qPrintable(error));
            Show(Silent, TPluginMessageKind::Error, QStringLiteral("Error while trying to install plugin."));
            return false;
        }
        // The staging folder is opened to reading and entering by group and others before it
        // becomes the plug-in folder.
        QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther);
        target = PluginTargetFolder(ZipFile);
        if (!QDir().rename(staging.path(), WithoutSlash(target))) {
            Show(Silent, TPluginMessageKind::Error, QStringLiteral("Error while trying to install plugin."));
            return false;
        }
        // The folder now belongs to the plug-in, so auto-removal is turned off.
        staging.setAutoRemove(false);
    }
    // 3.
    QString installedFolder, name;
    const int kind = CheckPluginManifest(target, installedFolder, name);
    bool loaded = false;
    QString loadedFolder = target;
    QString aside; // the old version, kept until the new one is accepted
    bool oldWasLoaded = false;
    // As the messages show, 0 is a new plug-in, 1 one already installed, and anything else an
    // older version in installedFolder. In case 1, and when the update is declined, loaded stays
    // false and step 5 deletes the extracted target.
    if (kind == 0) {
        loaded = LoadPlugin(target, true, true);
        if (!loaded)
            Show(Silent, TPluginMessageKind::Warning, invalid);
    } else if (kind == 1) {
        Show(Silent, TPluginMessageKind::Warning,
             QStringLiteral("Installation failed: plugin \"%1\" is already installed.").arg(name));
    } else {
        TPluginAnswer a = TPluginAnswer::Yes;
        // Silent installs update without asking; a missing Ask counts as Cancel.
        if (!Silent)
            a = PluginHost().Ask ? PluginHost().Ask(ApplicationTitle(),
                                                    QStringLiteral("Plugin \"%1\" has older version installed.\n\r"
                                                                   "Would you like to update it?")
                                                        .arg(name),
                                                    true)
                                 : TPluginAnswer::Cancel;
        if (a == TPluginAnswer::Yes) {
            // The old version is unloaded, or its entry dropped, before its folder is moved.
            const int k = FindPluginInfoByName(name);
            if (k >= 0) {
                if (TPluginScript *ps = PluginInfos[k].PS) {
                    oldWasLoaded = true;
                    UnloadPlugin(ps, false, true, false);
                } else {
                    RemovePluginInfo(PluginInfos[k], false);
                }
            }
            // The new folder: the old files, the new ones over them, the
            // user's values carried into the new settings.
            MergePluginProperties(installedFolder + QStringLiteral("/properties.ini"),
                                  target + QStringLiteral("properties.ini"));
            // Old files are copied first and the new ones over them, so files the new version
            // lacks remain.
            QTemporaryDir merged(PluginsFolder + QStringLiteral(".update-XXXXXX"));
            aside = PluginsFolder + QStringLiteral(".previous-") + QFileInfo(installedFolder).fileName();
            // The aside name is fixed for each folder, so a leftover one is removed first.
            QDir(aside).removeRecursively();
            const bool ok = merged.isValid() && CopyTree(installedFolder, merged.path())
                            && CopyTree(WithoutSlash(target), merged.path())
                            && QDir().rename(installedFolder, aside);
            // On failure, the old folder is put back if it was moved and the extracted copy is
            // deleted. The old version is reloaded when it had been loaded or its folder still
            // exists.
            if (!ok || !QDir().rename(merged.path(), installedFolder)) {
                if (QFileInfo::exists(aside) && !QFileInfo::exists(installedFolder))
                    QDir().rename(aside, installedFolder);
                aside.clear();
                QDir(WithoutSlash(target)).removeRecursively();
                if (oldWasLoaded || QFileInfo::exists(installedFolder))
                    LoadPlugin(installedFolder + u'/', false, true);
                Show(Silent, TPluginMessageKind::Error, QStringLiteral("Error while trying to install plugin."));
                return false;
            }
            merged.setAutoRemove(false);
            // The update now lives in installedFolder, so the separately extracted folder is no
            // longer needed.
            QDir(WithoutSlash(target)).removeRecursively();
            loadedFolder = installedFolder + u'/';
            loaded = LoadPlugin(loadedFolder, true, true);
            if (!loaded)
                Show(Silent, TPluginMessageKind::Warning, invalid);
        }
    }
    // 4.
    if (loaded) {
        TPluginScript *ps = ScriptOf(name);
        // When name finds no script, the loaded folder's manifest supplies the name to look up.
        if (!ps) {
            TPluginManifest m;
            if (ReadPluginManifest(loadedFolder + QStringLiteral("plugin.ini"), m))
                ps = ScriptOf(m.Name);
        }
        // Without a script no answer can be asked for, which counts as acceptance.
        const QString refusal = ps ? InstalledAnswer(ps) : QString();
        if (!refusal.isEmpty()) {
            UnloadPlugin(ps, false, true, true);
            Show(Silent, TPluginMessageKind::Warning,
                 QStringLiteral("Plugin refused to install.") + QStringLiteral("\r\n\r\n") + refusal);
            loaded = false;
        } else if (!Silent && ps) {
            QVariantList none;
            QVariant r;
            DispatchPluginSignal(QStringLiteral("ready"), none, ps, r);
        }
    }
    // 5.
    if (!loaded) {
        const int k = FindPluginInfoByName(name);
        // Only during an update whose new version is registered from loadedFolder is it unloaded
        // before that folder is deleted.
        if (!aside.isEmpty() && k >= 0 && PluginInfos[k].Folder() == loadedFolder) {
            if (PluginInfos[k].PS)
                UnloadPlugin(PluginInfos[k].PS, false, true, false);
            else
                RemovePluginInfo(PluginInfos[k], false);
        }
        // Deletes the rejected new version: the extracted target folder, or installedFolder
        // holding the merged update.
        QDir(WithoutSlash(loadedFolder)).removeRecursively();
        if (!aside.isEmpty()) {
            // The old version goes back, as it was.
            QDir().rename(aside, WithoutSlash(loadedFolder));
            LoadPlugin(loadedFolder, false, true);
        }
        return false;
    }
    // The set-aside old version is deleted only after the new one has been accepted.
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
    return true;
}

bool InstallPendingPlugins()
{
    QDir dir(PluginsToInstallFolder);
    if (PluginsToInstallFolder.isEmpty() || !dir.exists())
        return false;
    // Sorted by name, so pending archives install in a fixed order.
    const QStringList zips = dir.entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    for (const QString &z : zips) {
        InstallPluginFromZip(dir.absoluteFilePath(z), true);
        // Each archive is deleted whether or not its installation succeeded, so a bad one is not
        // tried again.
        QFile::remove(dir.absoluteFilePath(z));
    }
    // True when any archive was found, not when any was installed.
    return !zips.isEmpty();
}
