/*
 * Keeps the program's lists of known and loaded plug-ins, and moves plug-ins between folder, list
 * and running script. LoadPlugin reads a folder's manifest and records or refreshes its entry in
 * PluginInfos. For an enabled JavaScript entry it reads the script, passes it through
 * PreprocessPluginScript and runs the script object's main block, adding that object to
 * PluginScripts. UnloadPlugin and UnloadAllPlugins undo this: they drop the plug-in's actions,
 * action events and signal events before its script object goes. InstallShippedPlugins copies
 * bundled folders once each, and CheckPluginManifest compares a folder's manifest with the
 * installed entry of the same name.
 */
#include "pluginloader.h"

#include "constants.h"
#include "dataactions.h"
#include "datafile.h"
#include "pluginhost.h"
#include "pluginpreprocessor.h"
#include "pluginscript.h"
#include "pluginsignals.h"
#include "startup.h"
#include "stringprocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

// Plug-ins that passed LoadPlugin's manifest checks, enabled or not. An entry's PS is set when
// LoadPlugin creates its script object and is cleared by the unload functions.
TPluginInfoArray PluginInfos;
// The script objects created by LoadPlugin; UnloadAllPlugins empties it from the end.
QList<TPluginScript *> PluginScripts;
// Both lists hold objects tied to a script object through PS(); the unload functions delete the
// ones of the plug-in that goes away.
QList<TScriptActionEvent *> ScriptActionEvents;
QList<TScriptAction *> ScriptActions;

// The manifest path's folder: "/p/abc/plugin.ini" gives "/p/abc/".
QString TPluginInfo::Folder() const { return QFileInfo(Ini).absolutePath() + u'/'; }

QString UnescapeAbout(const QString &Text)
{
    QString s = Text;
    // Order matters: in the text backslash, backslash, n, the pair "\n" is found first at the
    // second backslash, giving a backslash followed by CR LF. Letter case is ignored, so "\N" also
    // becomes CR LF.
    s.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"), Qt::CaseInsensitive);
    return s;
}

bool ReadPluginManifest(const QString &IniFile, TPluginManifest &M)
{
    // A path that is not a regular file fails here, before the data file is built.
    if (!QFileInfo(IniFile).isFile())
        return false;
    TMemDataFile ini(IniFile);
    if (!ini.SectionExists(PluginManifestSection))
        return false;
    const QString &s = PluginManifestSection;
    M.Name = ini.ReadString(s, QStringLiteral("name"), QString());
    M.Version = ini.ReadString(s, QStringLiteral("version"), QString());
    // Defaults apply when a key is absent: author "Unknown", lang "fs", entry "init.js". enabled
    // and loading count as set only when exactly "1", so "true" or "yes" read as false.
    M.Author = ini.ReadString(s, QStringLiteral("author"), QStringLiteral("Unknown"));
    M.About = UnescapeAbout(ini.ReadString(s, QStringLiteral("about"), QString()));
    M.Enabled = ini.ReadString(s, QStringLiteral("enabled"), QStringLiteral("0")) == QLatin1String("1");
    M.Lang = ini.ReadString(s, QStringLiteral("lang"), QStringLiteral("fs"));
    M.Entry = ini.ReadString(s, QStringLiteral("entry"), QStringLiteral("init.js"));
    M.Loading = ini.ReadString(s, QStringLiteral("loading"), QStringLiteral("0")) == QLatin1String("1");
    return true;
}

void WritePluginManifestKey(const QString &IniFile, const QString &Key, const QString &Value)
{
    // Loads the whole file, changes one key of the manifest section and writes the file back; each
    // call is a separate read and write.
    TMemDataFile ini(IniFile);
    ini.WriteString(PluginManifestSection, Key, Value);
    ini.UpdateFile();
}

TScriptDialect DialectOfEntry(const QString &Entry)
{
    // Only the file name's last dot counts, so a dot in a folder name is ignored: "sub.d/main" has
    // no extension and gives PascalScript, while "init.min.js" gives JScript.
    const QString name = QFileInfo(Entry).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot).toUpper() : QString();
    if (ext == QLatin1String(".JS"))
        return TScriptDialect::JScript;
    if (ext == QLatin1String(".CPP"))
        return TScriptDialect::CppScript;
    return TScriptDialect::PascalScript;
}

void OutputPluginError(const QString &PluginName, const QString &Err, bool AppReady)
{
    const QString text = QStringLiteral("Plugin \"") + PluginName + QStringLiteral("\": ") + Err;
    // Goes to the host's output handler when one is set, otherwise to standard error.
    if (PluginHost().Output)
        PluginHost().Output(QStringLiteral("Script Errors and Warnings"), text, AppReady);
    else
        std::fprintf(stderr, "Script Errors and Warnings: %s\n", qPrintable(text));
}

int FindPluginInfoByName(const QString &Name)
{
    // Linear search with a case-sensitive comparison; the first entry of that name wins, and -1
    // means none.
    for (int i = 0; i < PluginInfos.size(); ++i)
        if (PluginInfos[i].Name == Name)
            return i;
    return -1;
}

int FindPluginInfoByScript(const TPluginScript *PS)
{
    for (int i = 0; i < PluginInfos.size(); ++i)
        if (PluginInfos[i].PS == PS)
            return i;
    return -1;
}

namespace {

// The entry script's text: UTF-8 (a byte-order mark skipped, bad bytes
// decoded leniently). False with Error when it cannot be read.
bool ReadEntryScript(const QString &FileName, QString &Text, QString &Error)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Error = f.errorString();
        return false;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    Text = QString::fromUtf8(bytes);
    return true;
}

QString DialectName(TScriptDialect D)
{
    return D == TScriptDialect::CppScript ? QStringLiteral("C++Script") : QStringLiteral("PascalScript");
}

} // namespace

bool LoadPlugin(const QString &FolderArg, bool Enable, bool AppReady)
{
    QString Folder = FolderArg;
    // The trailing "/" is added so that the file paths joined below are correct.
    if (!Folder.endsWith(u'/'))
        Folder += u'/';
    const QString ini = Folder + QStringLiteral("plugin.ini");
    TPluginManifest m;
    if (!ReadPluginManifest(ini, m))
        return false;
    bool enabled = m.Enabled;
    // Enable writes enabled=1 to the manifest before the crash check below, which may still turn
    // it off.
    if (Enable && !enabled) {
        WritePluginManifestKey(ini, QStringLiteral("enabled"), QStringLiteral("1"));
        enabled = true;
    }
    // "loading" still set to "1" means an earlier run stopped while this plug-in's script ran.
    // Without an Ask handler the answer is Cancel and nothing changes; only Yes clears both keys.
    if (m.Loading) {
        const TPluginAnswer a = PluginHost().Ask
                                    ? PluginHost().Ask(ApplicationTitle(),
                                                       QStringLiteral("Plugin %1 crashed during initialization on "
                                                                      "previous application launch.\r\nWould you like "
                                                                      "to disable it?")
                                                           .arg(m.Name),
                                                       true)
                                    : TPluginAnswer::Cancel;
        if (a == TPluginAnswer::Yes) {
            WritePluginManifestKey(ini, QStringLiteral("enabled"), QStringLiteral("0"));
            WritePluginManifestKey(ini, QStringLiteral("loading"), QStringLiteral("0"));
            enabled = false;
        }
    }
    // A nameless manifest, a missing entry file or a lang other than "fs" is refused before any
    // list entry is made, so such folders never appear in PluginInfos.
    if (m.Name.isEmpty() || !QFileInfo::exists(Folder + m.Entry) || m.Lang != QLatin1String("fs"))
        return false;
    // An entry of the same name is reused and overwritten, so loading again refreshes the listing
    // instead of adding a duplicate.
    int index = FindPluginInfoByName(m.Name);
    if (index < 0) {
        PluginInfos << TPluginInfo();
        index = int(PluginInfos.size()) - 1;
    }
    TPluginInfo &info = PluginInfos[index];
    info.Name = m.Name;
    info.Version = m.Version;
    info.Author = m.Author;
    info.About = m.About;
    info.Ini = ini;
    info.Enabled = enabled;
    info.HasOptions = QFileInfo::exists(Folder + QStringLiteral("properties.ini"));
    // A disabled plug-in stays listed with its fields filled but gets no script object.
    if (!enabled)
        return false;
    const TScriptDialect dialect = DialectOfEntry(m.Entry);
    if (dialect != TScriptDialect::JScript) {
        // Listed, not loaded: no interpreter of that dialect here.
        OutputPluginError(m.Name,
                          QStringLiteral("Line 0: ") + QStringLiteral(" Compile error: the ") + DialectName(dialect)
                              + QStringLiteral(" dialect cannot run on this system; write the entry script in "
                                               "JavaScript (.js)."),
                          AppReady);
        return false;
    }
    QString program, readError;
    if (!ReadEntryScript(Folder + m.Entry, program, readError)) {
        OutputPluginError(m.Name, QStringLiteral("Cannot read ") + m.Entry + QStringLiteral(": ") + readError,
                          AppReady);
        return false;
    }
    // Set just before the engine and script exist and reset after they ran. A crash in between
    // leaves "1" for the question at the next start.
    WritePluginManifestKey(ini, QStringLiteral("loading"), QStringLiteral("1"));
    auto *ps = new TPluginScript(m.Name, Folder);
    PluginScripts << ps;
    // The info records the script object so that the unload functions find it through
    // FindPluginInfoByScript.
    PluginInfos[index].PS = ps;
    ps->CreateEngine();
    bool preprocessed = true;
    // A preprocessor error is reported and the main block is skipped, but the script object stays
    // in PluginScripts and the function still returns true.
    try {
        program = PreprocessPluginScript(program, Folder);
    } catch (const EPreprocessorError &e) {
        ps->OutputScriptError(QStringLiteral("Precompiler error: ") + e.Message(), AppReady);
        preprocessed = false;
    }
    if (preprocessed) {
        QString error;
        // Script errors are reported, not returned: a failing main block still counts as loaded.
        if (!ps->RunMainBlock(program, Folder + m.Entry, error))
            ps->OutputScriptError(error, AppReady);
    }
    WritePluginManifestKey(ini, QStringLiteral("loading"), QStringLiteral("0"));
    return true;
}

namespace {

// Copies the files and folders of From into To (created); false when any
// could not be copied.
bool CopyFolderTree(const QString &From, const QString &To)
{
    // mkpath also creates any missing parents of To.
    if (!QDir().mkpath(To))
        return false;
    const QDir from(From);
    bool ok = true;
    // Hidden entries are copied and symbolic links are skipped altogether.
    for (const QFileInfo &f : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = To + u'/' + f.fileName();
        if (f.isSymLink())
            continue;
        if (f.isDir())
            ok = CopyFolderTree(f.absoluteFilePath(), target) && ok;
        else
            ok = QFile::copy(f.absoluteFilePath(), target) && ok;
    }
    return ok;
}

} // namespace

QStringList InstallShippedPlugins(const QString &Shipped)
{
    QStringList copied;
    // Nothing is done without a plug-ins folder or an existing Shipped folder.
    if (PluginsFolder.isEmpty() || Shipped.isEmpty() || !QDir(Shipped).exists())
        return copied;
    QDir().mkpath(PluginsFolder);
    // The list file holds one offered folder name per line in UTF-8; a missing file means nothing
    // has been offered yet.
    const QString listFile = PluginsFolder + QStringLiteral(".shipped");
    QStringList offered;
    {
        QFile f(listFile);
        if (f.open(QIODevice::ReadOnly))
            offered = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    const int before = int(offered.size());
    const QDir dir(Shipped);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Names already offered are skipped even when their folder is gone now, which keeps a
        // removed plug-in removed. Folders without a plugin.ini are never offered.
        if (offered.contains(name) || !QFile::exists(dir.filePath(name) + QStringLiteral("/plugin.ini")))
            continue;
        const QString target = PluginsFolder + name;
        if (!QFileInfo::exists(target)) {
            // Copied beside the target first, so that a failed copy leaves
            // no half plug-in behind (and is offered again next time).
            const QString staging = PluginsFolder + QStringLiteral(".shipping-") + name;
            // Clears a staging folder left by an earlier failed attempt, so that the copy starts
            // empty.
            QDir(staging).removeRecursively();
            if (!CopyFolderTree(dir.filePath(name), staging) || !QDir().rename(staging, target)) {
                QDir(staging).removeRecursively();
                // A failed copy is not added to offered, so the next call tries it again.
                continue;
            }
            copied << name;
        }
        // Reached both after a copy and when the user already has a folder of that name; either
        // way the name is offered only once.
        offered << name;
    }
    // The list file is rewritten only when a name was added.
    if (offered.size() != before) {
        QFile f(listFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(offered.join(u'\n').toUtf8() + '\n');
    }
    return copied;
}

void LoadAllPlugins(const QStringList &Params)
{
    if (IsSafeMode(Params))
        return;
    if (PluginsFolder.isEmpty())
        return;
    // Creates the plug-ins folder on first run; the exists check covers a failed creation.
    QDir().mkpath(PluginsFolder);
    QDir dir(PluginsFolder);
    if (!dir.exists())
        return;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Plug-ins are not forced enabled, and AppReady is false. Folders without a usable manifest
    // just make LoadPlugin return false.
    for (const QString &f : folders)
        LoadPlugin(dir.absoluteFilePath(f) + u'/', false, false);
}

void RemovePluginInfo(const TPluginInfo &InfoArg, bool DeleteFolder)
{
    const TPluginInfo info = InfoArg; // the argument may be an element of the list
    // Removes every entry of that name, walking backwards so that removeAt does not skip the next
    // entry.
    for (qsizetype i = PluginInfos.size() - 1; i >= 0; --i)
        if (PluginInfos[i].Name == info.Name)
            PluginInfos.removeAt(i);
    // The folder removed is the manifest's folder, that is, the plug-in's whole folder; an empty
    // Ini deletes nothing.
    if (DeleteFolder && !info.Ini.isEmpty()) {
        QDir folder(QFileInfo(info.Ini).absolutePath());
        if (folder.exists())
            folder.removeRecursively();
    }
}

void UnloadPlugin(TPluginScript *PS, bool Disable, bool Uninstall, bool DeleteFolder)
{
    if (!PS)
        return;
    QVariantList none;
    QVariant r;
    // The signals go out while the script object and its signal events are still registered, in
    // the order disabled, uninstalled, exit.
    if (Disable)
        DispatchPluginSignal(QStringLiteral("disabled"), none, PS, r);
    if (Uninstall)
        DispatchPluginSignal(QStringLiteral("uninstalled"), none, PS, r);
    DispatchPluginSignal(QStringLiteral("exit"), none, PS, r);
    TDataActions *module = DataActions();
    // Walks backwards so that removeAt keeps the remaining indexes valid. Each host action is
    // disabled and loses its handler before its script action is deleted, so the menu command no
    // longer reaches it.
    for (qsizetype i = ScriptActions.size() - 1; i >= 0; --i) {
        TScriptAction *a = ScriptActions[i];
        if (a->PS() != PS)
            continue;
        if (module)
            if (TAction *action = module->FindAction(a->SID)) {
                action->SetEnabled(false);
                action->SetOnExecute(nullptr);
            }
        ScriptActions.removeAt(i);
        delete a;
    }
    for (qsizetype i = ScriptActionEvents.size() - 1; i >= 0; --i)
        if (ScriptActionEvents[i]->PS() == PS)
            delete ScriptActionEvents.takeAt(i);
    // Menu actions and categories the plug-in registered leave the host only on uninstall; a
    // plug-in that is only disabled or unloaded keeps them.
    if (Uninstall && module) {
        for (const QString &name : PS->RegisteredMenuActions())
            module->RemoveUserAction(name);
        for (const QString &id : PS->RegisteredMenuCategories())
            module->RemoveUserCategory(id);
    }
    // Signal events are removed only after the dispatches above.
    for (qsizetype i = SignalEvents.size() - 1; i >= 0; --i)
        if (SignalEvents[i]->PS() == PS)
            delete SignalEvents.takeAt(i);
    if (Disable) {
        TPluginManifest m;
        // enabled is written as "0" only when the manifest still reads; the listed entry is marked
        // disabled as well.
        if (ReadPluginManifest(PS->PluginIniFile, m))
            WritePluginManifestKey(PS->PluginIniFile, QStringLiteral("enabled"), QStringLiteral("0"));
        const int k = FindPluginInfoByName(PS->PluginName);
        if (k >= 0)
            PluginInfos[k].Enabled = false;
    }
    PluginScripts.removeAll(PS);
    // On uninstall the entry is removed entirely, and with DeleteFolder the plug-in's folder too,
    // so the lookup below finds nothing. Otherwise the entry stays listed and only loses its PS
    // pointer.
    if (Uninstall) {
        const int k = FindPluginInfoByScript(PS);
        if (k >= 0)
            RemovePluginInfo(PluginInfos[k], DeleteFolder);
    }
    const int k = FindPluginInfoByScript(PS);
    if (k >= 0)
        PluginInfos[k].PS = nullptr;
    // No timer or download of the plug-in calls it from now on.
    PS->StopObjects();
    // Freed last: the engine may still be on the stack of a handler that
    // unloads its own plug-in.
    PS->deleteLater();
}

void UnloadAllPlugins()
{
    // Works from the last plug-in to the first and dispatches no signals. Each plug-in's actions,
    // action events and signal events go before its script object, which is deleted at once rather
    // than later.
    while (!PluginScripts.isEmpty()) {
        TPluginScript *ps = PluginScripts.last();
        for (qsizetype i = ScriptActions.size() - 1; i >= 0; --i)
            if (ScriptActions[i]->PS() == ps)
                delete ScriptActions.takeAt(i);
        // Before the engine: the events hold its functions.
        for (qsizetype i = ScriptActionEvents.size() - 1; i >= 0; --i)
            if (ScriptActionEvents[i]->PS() == ps)
                delete ScriptActionEvents.takeAt(i);
        for (qsizetype i = SignalEvents.size() - 1; i >= 0; --i)
            if (SignalEvents[i]->PS() == ps)
                delete SignalEvents.takeAt(i);
        PluginScripts.removeLast();
        const int k = FindPluginInfoByScript(ps);
        if (k >= 0)
            PluginInfos[k].PS = nullptr;
        delete ps;
    }
    // Cleared at the end, so plug-ins that were listed but never loaded go too.
    PluginInfos.clear();
}

int CheckPluginManifest(const QString &FolderArg, QString &InstalledFolder, QString &PluginName)
{
    QString Folder = FolderArg;
    if (!Folder.endsWith(u'/'))
        Folder += u'/';
    TPluginManifest m;
    if (!ReadPluginManifest(Folder + QStringLiteral("plugin.ini"), m))
        return 0;
    // PluginName is set whenever the manifest reads, even when the result is 0 because no plug-in
    // of that name is installed.
    PluginName = m.Name;
    const int k = FindPluginInfoByName(m.Name);
    if (k < 0)
        return 0;
    // absolutePath gives the installed folder without a trailing "/".
    InstalledFolder = QFileInfo(PluginInfos[k].Ini).absolutePath();
    // A new manifest without a version never counts as newer and gives 1.
    if (!m.Version.isEmpty() && CompareVersionStrings(PluginInfos[k].Version, m.Version) < 0)
        return 2;
    return 1;
}
