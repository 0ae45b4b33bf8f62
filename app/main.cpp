// The program's entry. The editor window comes with the main window; until
// then the program reports its version and which windows it cannot show yet.
// The services of the GUI libraries (message boxes for the user, fonts and
// screen sizes, the keyboard state and desktop opener of the editor) are
// installed as the application object is made.
#include "buildinfo.h"
#include "editorservices.h"
#include "jsxparser.h"
#include "parserstyledefaults.h"
#include "stat_actions.h"
#include "uiservices.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION_STRING));
    // Also made when the application object is created; named here so that
    // the program links them.
    InstallFoundationUiServices();
    InstallEditorServices();
    // The settings save stores which commands this run used.
    InstallUsageStringHook();
    InstallParserStylesHook();
    InstallJsxTagChecker();
    QTextStream out(stdout);
    out << "Vellumo " << VELLUMO_VERSION_STRING
        << ": the editor window is not built yet; nothing to open.\n";
    return 0;
}
