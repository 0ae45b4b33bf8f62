/*
 * Gives plug-in scripts read-only views of the selected project's settings and the interface
 * language, and lets them enable or disable plug-ins by name. Each project getter loads the
 * selected project's folder record again on every read and answers an empty string when no record
 * loaded. Plug-in toggling drives the plug-in manager's list and buttons, in the open manager or
 * in one made for the call. InstallSettingsScriptObjects creates the objects and registers them on
 * the script.
 */
#include "scriptsettings.h"

#include "constants.h"
#include "pluginloader.h"
#include "pluginmanager.h"
#include "pluginscript.h"
#include "projects.h"

#include <QJSEngine>
#include <QListWidget>

#include <memory>

namespace {
// The selected project's folder record; Loaded false when there is none.
TProjectFolder SelectedFolder()
{
    TProjectFolder f;
    if (!SelectedProject.isEmpty())
        LoadProjectFolder(SelectedProject, f);
    return f;
}
} // namespace

QString TProjectSettings::SelectedProjectName() const { return SelectedProject; }

QString TProjectSettings::SelectedProjectRoot() const
{
    // Nothing is cached, so a script sees the current selection even after the user switches
    // projects.
    const TProjectFolder f = SelectedFolder();
    return f.Loaded ? f.RootFolder : QString();
}

QString TProjectSettings::SelectedProjectFileTypes() const
{
    const TProjectFolder f = SelectedFolder();
    return f.Loaded ? f.FileTypes : QString();
}

QString TProjectSettings::SelectedProjectExcludeFilters() const
{
    const TProjectFolder f = SelectedFolder();
    return f.Loaded ? f.ExcludeFilters.join(u'\r') : QString();
}

QString TProjectSettings::SelectedProjectAssetsBrowseDir() const
{
    const TProjectFolder f = SelectedFolder();
    return f.Loaded ? f.AssetsBrowseDir : QString();
}

QString TIdeOptions::InterfaceLanguage() const { return ::InterfaceLanguage; }

namespace {
void RunOnPlugins(const QString &Name, bool Enable)
{
    // The open manager, or one made for this call.
    std::unique_ptr<TfmPlugins> own;
    // When the manager is open, the change happens in its visible list, which also moves its
    // current row.
    TfmPlugins *dialog = TfmPlugins::Current();
    if (!dialog) {
        own = std::make_unique<TfmPlugins>();
        dialog = own.get();
    }
    // The loop does not stop at the first match, so every item whose text equals Name exactly is
    // toggled.
    for (int i = 0; i < dialog->PluginList->count(); ++i) {
        if (dialog->PluginList->item(i)->text() != Name)
            continue;
        dialog->PluginList->setCurrentRow(i);
        if (Enable)
            dialog->btnEnableClick();
        else
            dialog->btnDisableClick(false);
    }
}
} // namespace

void TScriptablePlugins::DisablePlugin(const QString &Name) { RunOnPlugins(Name, false); }
void TScriptablePlugins::EnablePlugin(const QString &Name) { RunOnPlugins(Name, true); }

void InstallSettingsScriptObjects(TPluginScript &PS)
{
    auto owned = [&PS](QObject *o) {
        // C++ ownership keeps the engine's garbage collector from deleting an object that PS still
        // holds.
        QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
        PS.AddOwnedObject(o);
        return o;
    };
    PS.ProjectSettingsObject = owned(new TProjectSettings);
    PS.IdeOptionsObject = owned(new TIdeOptions);
    auto *plugins = new TScriptablePlugins;
    QJSEngine::setObjectOwnership(plugins, QJSEngine::CppOwnership);
    // This object is reached by scripts through the global name rather than through a PS field.
    PS.AddGlobalObject(QStringLiteral("PluginManager"), plugins);
}
