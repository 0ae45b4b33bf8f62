/*
 * Finds the data folder by trying, in order, an environment variable, a folder beside the
 * executable, one under it in share, and a path fixed at build time.
 */
#include "programfolder.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramDataFolder()
{
    const QString env = qEnvironmentVariable("VELLUMO_DATA_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // The executable's folder is only known once an application object exists; without one, the
    // build-time path is used.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QString beside = QDir::cleanPath(exeDir + QStringLiteral("/data"));
        if (QFileInfo(beside).isDir())
            return beside;
        const QString shared = QDir::cleanPath(exeDir + QStringLiteral("/../share/vellumo/data"));
        if (QFileInfo(shared).isDir())
            return shared;
    }
    return QDir::cleanPath(QStringLiteral(VELLUMO_SOURCE_DATA_DIR));
}
