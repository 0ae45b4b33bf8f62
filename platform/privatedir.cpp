/*
 * Qt wrappers over the wire functions for private folders, converting paths through the file-name
 * byte rules. The temporary folder is worked out and checked once per process.
 */
#include "privatedir.h"
#include "filenames.h"

#include "handoverwire.h"

#include <QFile>

bool EnsurePrivateFolder(const QString &Path, QString *Error)
{
    std::string error;
    if (wire::EnsurePrivateFolder(FileNameBytes(Path).toStdString(), &error))
        return true;
    if (Error)
        *Error = QString::fromStdString(error);
    return false;
}

QString PrivateTempFolder()
{
    // Made once on the first call; a failure is remembered too, so later calls return empty
    // without trying again.
    static const QString folder = [] {
        const std::string path = wire::PrivateTempFolderPath();
        return wire::EnsurePrivateFolder(path) ? FileNameFromBytes(path.c_str()) : QString();
    }();
    return folder;
}
