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
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.lay")}, QDir::Files))
        if (f.suffix() == u"lay")
            names << f.completeBaseName();
    std::sort(names.begin(), names.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return names;
}

bool DeleteWorkspaceLayout(const QString &Folder, const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (const char *ext : {".lay", ".lmd", ".png"}) {
        const QString file = WorkspaceLayoutFile(Folder, Name, QString::fromLatin1(ext));
        if (QFileInfo::exists(file))
            QFile::remove(file);
    }
    return !QFileInfo::exists(WorkspaceLayoutFile(Folder, Name, QStringLiteral(".lay")));
}
