// Lists every PHP file under a folder, leaving out "vendor" folders at any
// depth, as find in files does for a project with that exclude filter.
#include "benchcase.h"
#include "paths.h"

#include <QHash>

#include <cstdio>

namespace {

int ListPhpFiles(const QStringList &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: list FOLDER\n");
        return 2;
    }
    const QString root = ExcludeTrailingSlash(args[0]);
    const QStringList filters = {QStringLiteral("vendor/*.*")};
    QStringList files;
    int excluded = 0;
    ListFiles(root, QStringLiteral("*.php"), true, nullptr, QDateTime(), true, excluded, false, files, nullptr);

    // A file is left out when one of its folders below the root is excluded.
    QHash<QString, bool> excludedFolders;
    std::function<bool(const QString &)> folderExcluded = [&](const QString &folder) -> bool {
        if (folder.size() <= root.size())
            return false;
        auto it = excludedFolders.constFind(folder);
        if (it != excludedFolders.constEnd())
            return *it;
        const bool result = InExcludedFolder(folder, filters, root)
                            || folderExcluded(folder.left(folder.lastIndexOf(QLatin1Char('/'))));
        excludedFolders.insert(folder, result);
        return result;
    };
    qsizetype count = 0;
    for (const QString &file : std::as_const(files))
        if (!folderExcluded(file.left(file.lastIndexOf(QLatin1Char('/')))))
            ++count;
    std::printf("%lld\n", static_cast<long long>(count));
    return 0;
}

} // namespace

VELLUMO_BENCH("list", ListPhpFiles);
