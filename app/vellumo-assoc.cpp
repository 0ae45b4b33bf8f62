// The association program: makes the desktop open file types with Vellumo.
// Arguments: the product name, then "EXT=Type" (associate) or "EXT=0"
// (remove this program's association) items.
#include "fileassoc.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QStringList errors;
    const int rc = RunAssociationTool(args, &errors);
    for (const QString &e : errors)
        std::fprintf(stderr, "vellumo-assoc: %s\n", qPrintable(e));
    return rc;
}
