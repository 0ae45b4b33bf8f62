#pragma once
// Read-only views of the selected project (Script.ProjectSettings) and the
// interface language (Script.IdeOptions), and enabling or disabling plug-ins
// by name (global PluginManager).
#include <QObject>
#include <QString>

class TPluginScript;

class TProjectSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString SelectedProjectName READ SelectedProjectName)
    Q_PROPERTY(QString SelectedProjectRoot READ SelectedProjectRoot)
    Q_PROPERTY(QString SelectedProjectFileTypes READ SelectedProjectFileTypes)
    Q_PROPERTY(QString SelectedProjectExcludeFilters READ SelectedProjectExcludeFilters)
    Q_PROPERTY(QString SelectedProjectAssetsBrowseDir READ SelectedProjectAssetsBrowseDir)

public:
    QString SelectedProjectName() const;
    QString SelectedProjectRoot() const;
    QString SelectedProjectFileTypes() const;
    // The filters joined by a single CR.
    QString SelectedProjectExcludeFilters() const;
    QString SelectedProjectAssetsBrowseDir() const;
};

class TIdeOptions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString InterfaceLanguage READ InterfaceLanguage)

public:
    QString InterfaceLanguage() const;
};

class TScriptablePlugins : public QObject
{
    Q_OBJECT

public:
    // Every plug-in the manager lists under exactly this name, as its
    // Disable (Enable) button would, without the question.
    Q_INVOKABLE void DisablePlugin(const QString &Name);
    Q_INVOKABLE void EnablePlugin(const QString &Name);
};

void InstallSettingsScriptObjects(TPluginScript &PS);
