#pragma once
// What the plug-ins ask of the user interface, installed by plugins_ui
// (InstallPluginServices); tests install answers of their own. Every empty
// member has the quiet default written beside it.
#include <QString>

#include <functional>

enum class TPluginAnswer { Yes, No, Cancel };
enum class TPluginMessageKind { Information, Warning, Error, Plain };

struct TPluginHost
{
    // A Yes/No/Cancel question (a warning icon when Warning). Default: Cancel.
    std::function<TPluginAnswer(const QString &Caption, const QString &Text, bool Warning)> Ask;
    // A message box with an OK button. Default: the error output.
    std::function<void(TPluginMessageKind Kind, const QString &Caption, const QString &Text)> ShowMessage;
    // OK and Cancel; true for OK. Default: false.
    std::function<bool(const QString &Caption, const QString &Text)> Confirm;
    // An input box; Ok false on Cancel. Default: cancelled.
    std::function<QString(const QString &Caption, const QString &Prompt, const QString &Default, bool &Ok)> Input;
    // A line under the column Title of the output panel (AppReady: the main
    // window is shown, so the panel shows at once). Default: the error output.
    std::function<void(const QString &Title, const QString &Text, bool AppReady)> Output;
    // Empties the output panel's list (no columns). Default: nothing.
    std::function<void()> ClearOutput;
    // Opens a file or address through the desktop. Default: nothing.
    std::function<void(const QString &FileName, const QString &Parameters)> ExecuteFile;
    // The folder picker; true on OK with Folder set. Default: false.
    std::function<bool(QString &Folder, const QString &Title, bool AllowNewFolder)> BrowseForFolder;
};

TPluginHost &PluginHost();
