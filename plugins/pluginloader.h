#pragma once
// Plug-in folders, manifests and the lists of known and loaded plug-ins.
//
// A plug-in is a folder of the plug-ins folder holding "plugin.ini" (section
// "Harrowmere Quarnfold Plugin": name, version, author, about, enabled, lang,
// entry, loading), its entry script (default "init.js") and optionally
// "properties.ini" (its user settings). Folder arguments end with "/".
#include <QList>
#include <QString>
#include <QStringList>

class TPluginScript;
class TScriptAction;
class TScriptActionEvent;

inline const QString PluginManifestSection = QStringLiteral("Harrowmere Quarnfold Plugin");

struct TPluginManifest
{
    QString Name, Version, Author, About, Lang, Entry;
    bool Enabled = false, Loading = false;
};
// False when the file or its section is missing. About is unescaped: "\n"
// becomes CR LF first, then "\\" one backslash (letter case ignored).
bool ReadPluginManifest(const QString &IniFile, TPluginManifest &Manifest);
void WritePluginManifestKey(const QString &IniFile, const QString &Key, const QString &Value);
QString UnescapeAbout(const QString &Text);

enum class TScriptDialect { JScript, CppScript, PascalScript };
// ".JS" (any case) JScript, ".CPP" C++Script, anything else PascalScript.
TScriptDialect DialectOfEntry(const QString &Entry);

struct TPluginInfo
{
    QString Name, Version, Author, About;
    bool Enabled = false;
    QString Ini; // the manifest's full path; its folder is the plug-in's
    bool HasOptions = false;
    TPluginScript *PS = nullptr;
    QString Folder() const; // with a trailing "/"
};
using TPluginInfoArray = QList<TPluginInfo>;

extern TPluginInfoArray PluginInfos;
extern QList<TPluginScript *> PluginScripts;
extern QList<TScriptActionEvent *> ScriptActionEvents;
extern QList<TScriptAction *> ScriptActions;

// Loads a plug-in folder (see the manifest above). Enable forces it enabled;
// AppReady: the main window is shown (errors show the output panel at
// once). True when it is enabled and its script ran (also with a reported
// script error). "loading" is "1" only while the script runs, and back to
// "0" on every path.
bool LoadPlugin(const QString &Folder, bool Enable, bool AppReady);
// Every sub-folder of the plug-ins folder, in name order; nothing when any
// of Params is "-safe-mode" (letter case ignored).
void LoadAllPlugins(const QStringList &Params);
// The plug-ins shipped with the program (the folders of Shipped that hold a
// plugin.ini) are copied into the plug-ins folder once each: a name is
// listed in the plug-ins folder's ".shipped" file when offered, so a plug-in
// the user removed stays removed, and a folder of that name the user has
// already is left as it is. The program offers its data folder's "plugins"
// before it loads the plug-ins. Returns the names copied now.
QStringList InstallShippedPlugins(const QString &Shipped);
void UnloadPlugin(TPluginScript *PS, bool Disable, bool Uninstall, bool DeleteFolder);
void RemovePluginInfo(const TPluginInfo &Info, bool DeleteFolder);
int FindPluginInfoByName(const QString &Name);
int FindPluginInfoByScript(const TPluginScript *PS);
// 0 no manifest or not installed, 1 installed with the same or a newer
// version (or the new one has none), 2 installed with a lower version.
int CheckPluginManifest(const QString &Folder, QString &InstalledFolder, QString &PluginName);
// Unloads every plug-in (program end): their commands stop, their engines go.
void UnloadAllPlugins();
// Lists an error of a plug-in that has no script object (a refused dialect).
void OutputPluginError(const QString &PluginName, const QString &Err, bool AppReady);
