// The program's entry. The editor window comes with the editor control; until
// then the program reports its version and which windows it cannot show yet.
#include "buildinfo.h"
#include "parserstyledefaults.h"
#include "stat_actions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellumo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION_STRING));
    // The settings save stores which commands this run used.
    InstallUsageStringHook();
    InstallParserStylesHook();
    QTextStream out(stdout);
    out << "Vellumo " << VELLUMO_VERSION_STRING
        << ": the editor window is not built yet; nothing to open.\n";
    return 0;
}
