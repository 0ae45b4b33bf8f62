#pragma once
// The preview block of the action module: the active document shown in an
// outside browser (the default one, Firefox, Opera, Chrome or Edge), the
// colour at the caret, and the switches of the document windows' preview
// (toolbar, rulers, caret synchronisation, tabs).
//
// "Insert Color" picks a colour for the value at the caret (a colour
// function such as "rgba(...)" or a hex value, with or without its "#")
// and writes the choice back in the same notation, or inserts one where
// there is none. Without an active document it does nothing.
#include <QString>

#include <functional>

class QWidget;
class TDataActions;

// What a browser gets for a preview name: an address ("http:", "https:",
// "file:" ...) as it stands, a local file as its file URL with every
// character outside the URL alphabet encoded (" " -> "%20", "#" -> "%23",
// "%" -> "%25").
QString BrowserPreviewArgument(const QString &Name);

// The preview name turned into what a browser opens: the folder mappings
// applied (setting UseMappings); a PHP-like document (types 9 and 13) that
// still has no "http" address shows the page that tells how to map its
// folder to a web server (PreviewAddressFor).
QString PrepareWebserverIfNeeded(const QString &FileName, int DocType);

// Shows the active document outside the program. Without an active document
// AppPath (when given) is started alone. With one, the preview file is
// rewritten and used (setting NoSavePrev, and style sheets); otherwise an
// untitled document must be saved first and a modified one may be saved.
// Launcher, when given, receives the name; else AppPath is started with the
// name as its one argument (BrowserPreviewArgument), or with AppPath empty
// the name is handed to the desktop's opener (xdg-open). No shell is used.
// False when nothing was started.
bool ExecFilePreview(const QString &AppPath, const std::function<bool(const QString &Name)> &Launcher = {});

// Compares a local file (the active document or its temporary copy) with
// its copy on the remote site, in the comparison tool (DiffPath). Installed
// by the remote-site subsystem; default: none (the command says it is not
// available yet).
extern std::function<void(const QString &FileName)> CompareWithRemoteHook;

// The colours in use, one per line: Scope 1 those of the active document's
// text (HTML, CSS, PHP-like and SVG documents; sorted, each once), any other
// scope the current project's stored colours (ProjectColorsHook).
QString LoadCSSColors(int Scope);
// The current project's colours, one per line. Default: none.
extern std::function<QString()> ProjectColorsHook;

// "Full Screen Preview...": the preview window, made on first use, shown on
// the active document. Installed by the web tools; default none.
extern std::function<void(QWidget *MainWindow)> ShowPreviewWindowHook;

void BindPreviewCommands(TDataActions &Actions, QWidget *MainWindow = nullptr);
