// The program's entry. The editor window comes with the editor control; until
// then the program reports its version and which windows it cannot show yet.
#include "buildinfo.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellumo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION_STRING));
    QTextStream out(stdout);
    out << "Vellumo " << VELLUMO_VERSION_STRING
        << ": the editor window is not built yet; nothing to open.\n";
    return 0;
}
