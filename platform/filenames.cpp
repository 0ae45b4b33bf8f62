/*
 * Converts file names between the file system's bytes and QString, and reads files and their stat
 * data through those bytes. Pure-ASCII names take a Latin-1 shortcut. Other names go through the
 * wire conversions, where raw bytes appear as U+DC80..U+DCFF characters. FileFacts and
 * ReadWholeFile hand FileNameBytes to the system calls, so a name with raw bytes still reaches its
 * file.
 */
#include "filenames.h"
#include "handoverwire.h"

#include <climits>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRawByte(QChar C)
{
    return C.unicode() >= 0xDC80 && C.unicode() <= 0xDCFF;
}

} // namespace

QString FileNameFromBytes(QByteArrayView Bytes)
{
    bool ascii = true;
    for (const char b : Bytes)
        if (uchar(b) >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII bytes read the same as Latin-1 and as UTF-8, so the wire conversion can be skipped.
    if (ascii)
        return QString::fromLatin1(Bytes);
    const std::u16string name = wire::FileNameFromBytes(std::string(Bytes.data(), std::size_t(Bytes.size())));
    return QString::fromStdU16String(name);
}

QByteArray FileNameBytes(const QString &Name)
{
    // A name without raw-byte characters is plain Unicode, so its UTF-8 is its bytes.
    if (!HoldsRawBytes(Name))
        return Name.toUtf8();
    const std::string bytes = wire::FileNameToBytes(Name.toStdU16String());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool HoldsRawBytes(const QString &Name)
{
    for (const QChar c : Name)
        if (IsRawByte(c))
            return true;
    return false;
}

QString ReadableFileName(const QString &Name)
{
    QString out = Name;
    for (QChar &c : out)
        if (IsRawByte(c))
            c = QChar(QChar::ReplacementCharacter);
    return out;
}

QString CurrentFolderName()
{
    char buf[PATH_MAX + 1];
    if (::getcwd(buf, sizeof buf))
        return FileNameFromBytes(buf);
    return QStringLiteral("/");
}

TFileFacts FileFacts(const QString &Name)
{
    TFileFacts f;
    struct stat st;
    // An empty name or a failed stat returns the defaults, with Exists false.
    if (Name.isEmpty() || ::stat(FileNameBytes(Name).constData(), &st) != 0)
        return f;
    f.Exists = true;
    f.IsFile = S_ISREG(st.st_mode);
    f.IsFolder = S_ISDIR(st.st_mode);
    f.Size = qint64(st.st_size);
    // Seconds and nanoseconds are combined: 5 s and 2,500,000 ns give 5002 ms, and the rest below
    // a millisecond is dropped.
    f.ModifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    f.Mode = unsigned(st.st_mode & 07777);
    return f;
}

bool ReadWholeFile(const QString &Name, QByteArray &Bytes, struct stat *Stat)
{
    Bytes.clear();
    const int fd = ::open(FileNameBytes(Name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && Stat)
        *Stat = st;
    try {
        // The size only sizes the reservation. Reading goes on until end of file, so a file that
        // grows, or a special file with no size, is still read whole.
        if (ok && S_ISREG(st.st_mode))
            Bytes.reserve(qsizetype(st.st_size));
        char buf[65536];
        while (ok) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            else if (n == 0)
                break;
            else
                Bytes.append(buf, qsizetype(n));
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    ::close(fd);
    // A failed read or allocation leaves Bytes empty, never partly filled.
    if (!ok)
        Bytes.clear();
    return ok;
}
