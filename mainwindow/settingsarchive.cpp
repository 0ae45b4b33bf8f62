/*
 * Packs a settings folder into a zip archive and unpacks such an archive back, using libzip.
 * Export collects the folder's files, strips account values from the top-level settings.dat,
 * writes the archive to a temporary file beside the target and renames it over the target. Import
 * first checks every entry (name, encryption, file type, duplicates, count and size). It then
 * extracts into a staging folder beside the settings folder, copies in the old files the archive
 * lacks and moves the staging folder into place. ExtractCheckedArchive runs the same checks and
 * extraction straight into a target, with the caller's limits, no stripping and no staging.
 */
#include "settingsarchive.h"
#include "filenames.h"

#include "inisections.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <sys/stat.h>

namespace {

// Compared with the relative entry name, so only a settings.dat directly in the folder is
// stripped, not one in a subfolder.
const QString SettingsFileName = QStringLiteral("settings.dat");

// Error may be null; the text is then dropped.
void SetError(QString *Error, const QString &Text)
{
    if (Error)
        *Error = Text;
}

// Gives an empty text for a null handle instead of calling into libzip.
QString ZipErrorText(zip_t *Zip)
{
    return Zip ? QString::fromUtf8(zip_strerror(Zip)) : QString();
}

// The files to store, relative names in order.
QStringList ArchiveFiles(const QString &Folder)
{
    // Names are relative with "/" separators and become the archive's entry names unchanged.
    QStringList names;
    const QDir base(Folder);
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (!fi.isFile())
            continue;
        // Skips a lock file that sits beside the file it locks: "a.ini.lock" is skipped when
        // "a.ini" exists in the same folder, because completeBaseName drops only the last suffix.
        if (fi.fileName().endsWith(QStringLiteral(".lock")) &&
            QFileInfo::exists(fi.absolutePath() + u'/' + fi.completeBaseName()))
            continue;
        names << base.relativeFilePath(fi.absoluteFilePath());
    }
    // Sorting gives the entries a fixed order whatever order the directory walk returns.
    names.sort();
    return names;
}

} // namespace

// Removes the three account value names from every section. When none was present, the original
// bytes are returned untouched, so the file is stored without being re-encoded.
QByteArray StripAccountValues(const QByteArray &SettingsFile)
{
    TIniSections ini = TIniSections::Parse(DecodeSettingsBytes(SettingsFile));
    bool changed = false;
    for (TIniSection &s : ini.Sections) {
        changed |= s.RemoveValue(QStringLiteral("AccountPassword"));
        changed |= s.RemoveValue(QStringLiteral("AccountToken"));
        changed |= s.RemoveValue(QStringLiteral("AIServiceKey"));
    }
    return changed ? EncodeSettingsText(ini.Serialize()) : SettingsFile;
}

// Accepts only relative "/"-separated names that stay inside the folder. "a/b.ini" and "a/" pass;
// "/x", "C:x", "a\\b", "../x", "./a" and "a//b" fail.
bool IsSafeArchiveEntryName(const QString &Name)
{
    if (Name.isEmpty() || Name.startsWith(u'/') || Name.contains(u'\\') || Name.contains(QChar(0)))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(Name).hasMatch())
        return false;
    QString path = Name;
    // Only one trailing slash, the mark of a folder entry, is removed; "a//" still leaves an empty
    // part and fails below.
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return false;
    // Empty parts catch doubled slashes; "." and ".." would step outside or repeat a level.
    for (const QString &part : path.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

bool ExportSettingsArchive(const QString &Folder, const QString &Archive, QString *Error)
{
    const QFileInfo target(Archive);
    const QString targetPath = target.absoluteFilePath();
    if (!QFileInfo(Folder).isDir()) {
        SetError(Error, QStringLiteral("The settings folder does not exist: %1").arg(Folder));
        return false;
    }
    // The temporary file beside the target (same file system: the rename
    // replaces the target in one step).
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        SetError(Error, QStringLiteral("Cannot write beside %1: %2").arg(targetPath, temp.errorString()));
        return false;
    }
    // Only the path is kept and the handle closed, so that libzip can open the file itself.
    // QTemporaryFile still deletes the file on every return until auto-remove is cleared at the
    // end.
    const QString tempPath = temp.fileName();
    temp.close();
    int zerr = 0;
    // ZIP_TRUNCATE makes libzip start an empty archive on the temporary path.
    zip_t *zip = zip_open(FileNameBytes(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!zip) {
        // zip_open reports only an error code; a zip_error_t turns it into text.
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        SetError(Error, QStringLiteral("Cannot create %1: %2").arg(tempPath, QString::fromUtf8(zip_error_strerror(&e))));
        zip_error_fini(&e);
        return false;
    }
    // zip_source_buffer with freep 0 neither copies nor frees the data, and libzip reads it only
    // in zip_close. Every buffer must therefore live until then. A std::list keeps each element in
    // place while more are appended.
    std::list<QByteArray> buffers; // alive until the archive is written
    const QStringList names = ArchiveFiles(Folder);
    for (const QString &name : names) {
        QFile f(QDir(Folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            SetError(Error, QStringLiteral("Cannot read %1: %2").arg(f.fileName(), f.errorString()));
            zip_discard(zip);
            return false;
        }
        QByteArray data = f.readAll();
        // Only the top-level settings file loses its account values.
        if (name == SettingsFileName)
            data = StripAccountValues(data);
        buffers.push_back(std::move(data));
        const QByteArray &b = buffers.back();
        zip_source_t *src = zip_source_buffer(zip, b.constData(), zip_uint64_t(b.size()), 0);
        const QByteArray entry = name.toUtf8();
        // ZIP_FL_OVERWRITE replaces an entry of the same name, and ZIP_FL_ENC_UTF_8 marks the name
        // as UTF-8. A source that zip_file_add did not take is freed here.
        if (!src || zip_file_add(zip, entry.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            SetError(Error, QStringLiteral("Cannot add %1: %2").arg(name, ZipErrorText(zip)));
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            return false;
        }
    }
    // An empty folder is refused only after the loop. Discarding writes nothing, and the temporary
    // file is removed.
    if (names.isEmpty()) {
        SetError(Error, QStringLiteral("The settings folder holds no files"));
        zip_discard(zip);
        return false;
    }
    // zip_close is where the buffers are compressed and written. On failure the handle stays open
    // and is discarded.
    if (zip_close(zip) < 0) {
        SetError(Error, QStringLiteral("Cannot write %1: %2").arg(tempPath, ZipErrorText(zip)));
        zip_discard(zip);
        return false;
    }
    // Both paths lie in the same directory, so the rename replaces the target in one step.
    if (std::rename(FileNameBytes(tempPath).constData(), FileNameBytes(targetPath).constData()) != 0) {
        SetError(Error, QStringLiteral("Cannot replace %1: %2").arg(targetPath, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    // The temporary path no longer names a file; clearing auto-remove keeps the destructor from
    // acting on it.
    temp.setAutoRemove(false);
    return true;
}

namespace {

// One checked entry: its archive index, its name without a trailing "/", whether it is a folder
// entry and its stated uncompressed size (0 when unknown).
struct TEntry
{
    zip_uint64_t Index;
    QString Name;
    bool Folder;
    zip_uint64_t Size;
};

// Checks every entry; the list of entries to extract, or false with Error.
bool CheckEntries(zip_t *Zip, QList<TEntry> &Entries, QString *Error, int MaxEntries = SettingsArchiveMaxEntries,
                  qint64 MaxBytes = SettingsArchiveMaxBytes)
{
    // A negative count is a libzip error and is refused like a count over the limit.
    const zip_int64_t count = zip_get_num_entries(Zip, 0);
    if (count < 0 || count > MaxEntries) {
        SetError(Error, QStringLiteral("The archive holds too many entries (%1)").arg(count));
        return false;
    }
    // Keys drop the trailing slash, so "a" and "a/" count as duplicates.
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_GUESS returns the name converted to UTF-8, which is then read as UTF-8.
        const char *raw = zip_get_name(Zip, i, ZIP_FL_ENC_GUESS);
        if (!raw || zip_stat_index(Zip, i, 0, &st) < 0) {
            SetError(Error, QStringLiteral("Entry %1 cannot be read").arg(i));
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        if (!IsSafeArchiveEntryName(name)) {
            SetError(Error, QStringLiteral("Unsafe entry name: %1").arg(name));
            return false;
        }
        // Encrypted entries are refused instead of asking for a password.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            SetError(Error, QStringLiteral("Encrypted entry: %1").arg(name));
            return false;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix, the upper 16 bits of the external attributes hold the file
        // mode. A type other than none, regular file or folder (such as a link or device) is
        // refused. Entries from other systems skip this test.
        if (zip_file_get_external_attributes(Zip, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                SetError(Error, QStringLiteral("Link or special file: %1").arg(name));
                return false;
            }
        }
        const bool folder = name.endsWith(u'/');
        QString key = name;
        if (folder)
            key.chop(1);
        if (seen.contains(key)) {
            SetError(Error, QStringLiteral("Duplicate entry: %1").arg(name));
            return false;
        }
        seen.insert(key);
        // The stated sizes are checked here, both per entry and as a running sum. ExtractEntry
        // counts the bytes actually read against the same limit.
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        total += qint64(size);
        if (size > zip_uint64_t(MaxBytes) || total > MaxBytes) {
            SetError(Error, QStringLiteral("The archive unpacks to more than %1 bytes").arg(MaxBytes));
            return false;
        }
        Entries << TEntry{i, key, folder, size};
    }
    return true;
}

// Writes one checked entry under Staging. Total runs across all entries of the archive and is
// checked after every block read. With MaxBytes 100, a total of 90 followed by a 20-byte block
// stops at 110 without writing that block.
bool ExtractEntry(zip_t *Zip, const TEntry &Entry, const QString &Staging, qint64 &Total, QString *Error,
                  qint64 MaxBytes = SettingsArchiveMaxBytes, bool SettingsFolder = true)
{
    const QString path = Staging + u'/' + Entry.Name;
    if (Entry.Folder)
        return QDir().mkpath(path) || (SetError(Error, QStringLiteral("Cannot create %1").arg(path)), false);
    // A file's parent folders are created even when the archive has no entry for them.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        SetError(Error, QStringLiteral("Cannot create the folder of %1").arg(Entry.Name));
        return false;
    }
    zip_file_t *zf = zip_fopen_index(Zip, Entry.Index, 0);
    if (!zf) {
        SetError(Error, QStringLiteral("Cannot open %1: %2").arg(Entry.Name, ZipErrorText(Zip)));
        return false;
    }
    QFile out(path);
    // NewOnly never opens an existing path; an existing file makes the extraction fail instead of
    // being overwritten.
    if (out.exists() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        zip_fclose(zf);
        SetError(Error, QStringLiteral("Cannot write %1").arg(Entry.Name));
        return false;
    }
    QByteArray data;
    char block[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, block, sizeof block);
        if (n < 0) {
            SetError(Error, QStringLiteral("Cannot read %1").arg(Entry.Name));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        Total += n;
        if (Total > MaxBytes) {
            SetError(Error, QStringLiteral("The archive unpacks to more than %1 bytes").arg(MaxBytes));
            ok = false;
            break;
        }
        // The settings file is gathered whole in memory, so that it can be stripped and written
        // once. Every other file is written block by block.
        if (SettingsFolder && Entry.Name == SettingsFileName)
            data.append(block, n);
        else if (out.write(block, n) != n) {
            SetError(Error, QStringLiteral("Cannot write %1: %2").arg(Entry.Name, out.errorString()));
            ok = false;
            break;
        }
    }
    zip_fclose(zf);
    if (ok && SettingsFolder && Entry.Name == SettingsFileName) {
        const QByteArray stripped = StripAccountValues(data);
        ok = out.write(stripped) == stripped.size();
        if (!ok)
            SetError(Error, QStringLiteral("Cannot write %1: %2").arg(Entry.Name, out.errorString()));
    }
    // Flushing brings a pending write error to light before success is reported. A failed file
    // stays where it was written.
    if (ok && !out.flush()) {
        SetError(Error, QStringLiteral("Cannot write %1: %2").arg(Entry.Name, out.errorString()));
        ok = false;
    }
    return ok;
}

// Copies the files of Folder that Staging lacks into Staging.
bool CompleteStaging(const QString &Folder, const QString &Staging, QString *Error)
{
    const QDir base(Folder);
    QDirIterator it(Folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = base.relativeFilePath(fi.absoluteFilePath());
        const QString dest = Staging + u'/' + rel;
        if (fi.isDir() && !fi.isSymLink()) {
            if (!QFileInfo(dest).isDir() && !QDir().mkpath(dest)) {
                SetError(Error, QStringLiteral("Cannot create %1").arg(dest));
                return false;
            }
            continue;
        }
        // exists() is false for a dangling link, so the link test is needed too.
        if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink())
            continue;
        if (!QDir().mkpath(QFileInfo(dest).absolutePath()) ||
            !(fi.isSymLink() ? QFile::link(fi.symLinkTarget(), dest) : QFile::copy(fi.absoluteFilePath(), dest))) {
            SetError(Error, QStringLiteral("Cannot keep %1").arg(rel));
            return false;
        }
    }
    return true;
}

} // namespace

// On failure, the entries extracted before it stay in Target.
bool ExtractCheckedArchive(const QString &Archive, const QString &Target, int MaxEntries, qint64 MaxBytes,
                           QString *Error)
{
    int zerr = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency when it opens it.
    zip_t *zip = zip_open(FileNameBytes(Archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        SetError(Error, QStringLiteral("Cannot open %1: %2").arg(Archive, QString::fromUtf8(zip_error_strerror(&e))));
        zip_error_fini(&e);
        return false;
    }
    QList<TEntry> entries;
    if (!CheckEntries(zip, entries, Error, MaxEntries, MaxBytes)) {
        zip_discard(zip);
        return false;
    }
    qint64 total = 0;
    // std::as_const keeps the range loop from detaching the list.
    for (const TEntry &e : std::as_const(entries))
        if (!ExtractEntry(zip, e, Target, total, Error, MaxBytes, false)) {
            zip_discard(zip);
            return false;
        }
    zip_discard(zip);
    return true;
}

bool ImportSettingsArchive(const QString &Archive, const QString &Folder, QString *Error)
{
    int zerr = 0;
    zip_t *zip = zip_open(FileNameBytes(Archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        SetError(Error, QStringLiteral("Cannot open %1: %2").arg(Archive, QString::fromUtf8(zip_error_strerror(&e))));
        zip_error_fini(&e);
        return false;
    }
    QList<TEntry> entries;
    if (!CheckEntries(zip, entries, Error)) {
        zip_discard(zip);
        return false;
    }
    // Cleaning the absolute path keeps a trailing slash from leaving fileName empty.
    // "/u/.cfg/app/" gives the parent "/u/.cfg" and the staging folder
    // "/u/.cfg/.app-import-XXXXXX".
    QString folder = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    const QString parent = QFileInfo(folder).absolutePath();
    // The staging folder lies beside the settings folder, so the final rename stays on one file
    // system. QTemporaryDir removes it on every early return.
    QTemporaryDir staging(parent + QStringLiteral("/.") + QFileInfo(folder).fileName() + QStringLiteral("-import-XXXXXX"));
    if (!staging.isValid()) {
        SetError(Error, QStringLiteral("Cannot create a staging folder beside %1: %2").arg(folder, staging.errorString()));
        zip_discard(zip);
        return false;
    }
    // While extracting, only the owner can enter the staging folder.
    QFile::setPermissions(staging.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qint64 total = 0;
    for (const TEntry &e : std::as_const(entries))
        if (!ExtractEntry(zip, e, staging.path(), total, Error)) {
            zip_discard(zip);
            return false;
        }
    zip_discard(zip);
    const bool existed = QFileInfo(folder).isDir();
    // Old files missing from the archive are carried over before the swap.
    if (existed && !CompleteStaging(folder, staging.path(), Error))
        return false;
    const QByteArray from = FileNameBytes(staging.path());
    const QByteArray to = FileNameBytes(folder);
    if (existed) {
        struct stat st;
        // The staging folder takes the old folder's permission bits, so the swapped-in folder
        // keeps them.
        if (::stat(to.constData(), &st) == 0)
            ::chmod(from.constData(), st.st_mode & 07777);
        // Both folders exchange their places in one step; the staging path
        // then holds the old settings, removed with the staging folder.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
            // These codes mean the kernel or file system lacks RENAME_EXCHANGE. Any other error
            // stops with the old folder untouched, and the staging folder is removed.
            if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
                SetError(Error, QStringLiteral("Cannot move the imported settings into %1: %2")
                                    .arg(folder, QString::fromLocal8Bit(strerror(errno))));
                return false;
            }
            // A file system without the exchange: the old folder steps aside
            // first and comes back when the new one cannot take its place.
            const QByteArray aside = FileNameBytes(staging.path() + QStringLiteral("-old"));
            // "aside" is the staging path with "-old" appended.
            if (::rename(to.constData(), aside.constData()) != 0) {
                SetError(Error, QStringLiteral("Cannot move the imported settings into %1: %2")
                                    .arg(folder, QString::fromLocal8Bit(strerror(errno))));
                return false;
            }
            if (::rename(from.constData(), to.constData()) != 0) {
                // errno is saved first because the restoring rename may change it.
                const int code = errno;
                ::rename(aside.constData(), to.constData());
                SetError(Error, QStringLiteral("Cannot move the imported settings into %1: %2")
                                    .arg(folder, QString::fromLocal8Bit(strerror(code))));
                return false;
            }
            // The staging path has moved into place; clearing auto-remove keeps QTemporaryDir from
            // acting on it.
            staging.setAutoRemove(false);
            // The old folder is deleted only once the new one is in place; a failure here is
            // ignored.
            QDir(FileNameFromBytes(aside)).removeRecursively();
        }
    } else {
        // With no existing folder, a plain rename puts the staging folder in place.
        if (::rename(from.constData(), to.constData()) != 0) {
            SetError(Error, QStringLiteral("Cannot move the imported settings into %1: %2")
                                .arg(folder, QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
        staging.setAutoRemove(false);
    }
    return true;
}
