/*
 * Keeps named layouts in one folder, each as ".lay", ".lmd" and ".png" files built by
 * WorkspaceLayoutFile. Listing and the success test of deletion both look only at the ".lay" file,
 * so a layout counts as existing exactly when that file does. Shipped layouts are copied into the
 * folder without overwriting files already there.
 */
#include "workspacelayouts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString WorkspaceLayoutFile(const QString &Folder, const QString &Name, const QString &Extension)
{
    return QDir(Folder).filePath(Name + Extension);
}

QStringList WorkspaceLayoutNames(const QString &Folder)
{
    QStringList names;
    const QDir dir(Folder);
    if (Folder.isEmpty() || !dir.exists())
        return names;
    // The suffix test keeps only an exact lower-case "lay", whatever the filter matched.
    // completeBaseName keeps inner dots: "a.b.lay" gives "a.b".
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.lay")}, QDir::Files))
        if (f.suffix() == u"lay")
            names << f.completeBaseName();
    // Case-insensitive order puts "alpha" before "Beta".
    std::sort(names.begin(), names.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return names;
}

bool DeleteWorkspaceLayout(const QString &Folder, const QString &Name)
{
    if (Name.isEmpty())
        return false;
    // A missing file is skipped, and a failed removal is not reported here.
    for (const char *ext : {".lay", ".lmd", ".png"}) {
        const QString file = WorkspaceLayoutFile(Folder, Name, QString::fromLatin1(ext));
        if (QFileInfo::exists(file))
            QFile::remove(file);
    }
    // Leftover ".lmd" or ".png" files do not make this false.
    return !QFileInfo::exists(WorkspaceLayoutFile(Folder, Name, QStringLiteral(".lay")));
}

int InstallShippedLayouts(const QString &From, const QString &Folder)
{
    const QDir source(From);
    if (!source.exists() || Folder.isEmpty())
        return 0;
    // Missing parent folders are created too. If creation fails, each copy fails and 0 is
    // returned.
    QDir().mkpath(Folder);
    const QDir target(Folder);
    int copied = 0;
    for (const QFileInfo &f : source.entryInfoList({QStringLiteral("*.lay"), QStringLiteral("*.lmd"), QStringLiteral("*.png")},
                                                   QDir::Files, QDir::Name))
        if (!target.exists(f.fileName()) && QFile::copy(f.filePath(), target.filePath(f.fileName()))) {
            // The copy is the user's: writable whatever the program folder's files are.
            QFile::setPermissions(target.filePath(f.fileName()),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            // Counts files, not layouts: a layout with all three files adds 3.
            ++copied;
        }
    return copied;
}
