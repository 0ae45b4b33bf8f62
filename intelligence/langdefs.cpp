/*
 * Reads the language definition files through one process-wide cache keyed by path, and builds the
 * paths of the CSS profile, CSS compatibility, markup and JavaScript definition files in the
 * program data folder. DefinitionFile compares a file's current existence, size and modification
 * time with its cached entry under a mutex, and reads the file again when any of them differs. The
 * read itself runs outside the lock, so two threads may read the same file at once; the later
 * insert replaces the earlier one. Profile and document type names are checked against what is
 * listed or present before they are joined into a path.
 */
#include "langdefs.h"

#include "datafile.h"
#include "programfolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The file's state when it was read, together with its loaded contents. For a missing or oversized
// file, Exists is false, Modified is null and Size is -1, so the entry keeps matching for as long
// as the file stays unusable.
struct TCachedFile
{
    QDateTime Modified;
    qint64 Size = -1;
    bool Exists = false;
    std::shared_ptr<const TMemDataFile> File;
};

// Definition files larger than this are not data we wrote: read as empty.
constexpr qint64 DefinitionFileSizeLimit = 32 * 1024 * 1024;

QMutex &CacheMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, TCachedFile> &Cache()
{
    static QHash<QString, TCachedFile> c;
    return c;
}

} // namespace

std::shared_ptr<const TMemDataFile> DefinitionFile(const QString &Path)
{
    const QFileInfo info(Path);
    // An unusable file gets a null time and size -1, the same values its cache entry holds, so it
    // is not loaded again on every call.
    const bool usable = info.isFile() && info.size() <= DefinitionFileSizeLimit;
    const QDateTime modified = usable ? info.lastModified() : QDateTime();
    const qint64 size = usable ? info.size() : -1;
    {
        QMutexLocker lock(&CacheMutex());
        const auto it = Cache().constFind(Path);
        if (it != Cache().cend() && it->Exists == usable && it->Modified == modified && it->Size == size)
            return it->File;
    }
    std::shared_ptr<const TMemDataFile> file;
    try {
        file = std::make_shared<const TMemDataFile>(usable ? Path : QString());
    } catch (...) {
        // A read that throws still leaves an entry built from an empty path, cached under the
        // file's real state, so the same failing file is not retried until its size or time
        // changes.
        file = std::make_shared<const TMemDataFile>(QString());
    }
    // The lock is taken again only to insert; an entry another thread inserted in the meantime is
    // overwritten.
    QMutexLocker lock(&CacheMutex());
    Cache().insert(Path, TCachedFile{modified, size, usable, file});
    return file;
}

void ClearDefinitionFileCache()
{
    QMutexLocker lock(&CacheMutex());
    Cache().clear();
}

QString DefinitionFolder()
{
    return ProgramDataFolder();
}

QStringList CssProfileNames()
{
    QStringList names;
    QFile f(DefinitionFolder() + QStringLiteral("/cssdefs/css.dat"));
    if (f.size() > DefinitionFileSizeLimit || !f.open(QIODevice::ReadOnly))
        return names;
    // There is one name per line. trimmed() also drops the "\r" of CRLF line ends, and blank lines
    // are skipped.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (!line.isEmpty())
            names << line;
    }
    return names;
}

QString CssProfileFileName(const QString &Profile)
{
    QString name = QStringLiteral("CSS Actual");
    // The match ignores case, the spelling from css.dat is the one used, and the last matching
    // line wins. A listed name containing '/' is never used, so the path stays inside "cssdefs/".
    for (const QString &listed : CssProfileNames()) {
        if (listed.compare(Profile, Qt::CaseInsensitive) == 0 && !listed.contains(u'/'))
            name = listed;
    }
    return DefinitionFolder() + QStringLiteral("/cssdefs/") + name + QStringLiteral(".ini");
}

QString CssCompatFileName()
{
    return DefinitionFolder() + QStringLiteral("/cssdefs/compat.ini");
}

QString MarkupDefinitionFileName(const QString &DoctypeName)
{
    const QString folder = DefinitionFolder() + QStringLiteral("/mldefs/");
    // A name with a slash or backslash, or one with no existing ".ini" file, falls back to HTML 5.
    if (!DoctypeName.isEmpty() && !DoctypeName.contains(u'/') && !DoctypeName.contains(u'\\')
        && QFileInfo(folder + DoctypeName + QStringLiteral(".ini")).isFile())
        return folder + DoctypeName + QStringLiteral(".ini");
    return folder + QStringLiteral("HTML 5.ini");
}

QString JsDefinitionFileName()
{
    return DefinitionFolder() + QStringLiteral("/javascr.ini");
}
