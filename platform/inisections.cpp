/*
 * Holds a settings file in memory as ordered sections of lines, with names matched without regard
 * to case, and turns it to and from text and bytes. Parse builds the sections through
 * EnsureSection and TIniSection::SetValue, Serialize writes them back, and equality compares the
 * serialized text. UpdateIniSectionsFile is the read-change-write path: it takes a process-wide
 * mutex and then an flock on a ".lock" file, loads through LoadIniSectionsFile and
 * DecodeSettingsBytes, and runs the caller's change. It writes through EncodeSettingsText and
 * WriteAtomically only when the text changed or the file was missing.
 */
#include "inisections.h"
#include "filenames.h"

#include "cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameName(const QString &A, const QString &B)
{
    // Used for both section and value names, so "Width" and "WIDTH" find the same entry.
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// One mutex for every path, so updates of two different files in this process also wait for each
// other; the function-local static is made on first use.
std::mutex &FileMutex()
{
    static std::mutex m;
    return m;
}

// Reads errno as it is at the call, so it has to be called right after the failing system call.
QString SysError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An flock on a lock file beside the settings file, released when the object
// goes (or the process dies).
class FileLock
{
public:
    // Opens or creates the lock file with mode 0600 and blocks until the exclusive lock is
    // granted; on any failure the descriptor is -1 and error() holds the message.
    explicit FileLock(const QString &Path)
    {
        const QByteArray native = FileNameBytes(Path);
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = QStringLiteral("Cannot open the lock file %1: %2").arg(Path, SysError());
            return;
        }
        // Waits as long as another holder keeps the lock; a signal interrupting the wait (EINTR)
        // simply retries.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = QStringLiteral("Cannot lock %1: %2").arg(Path, SysError());
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool ok() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// QSaveFile writes to a temporary file beside Path and renames it over Path on commit, so a reader
// sees either the whole old file or the whole new one.
bool WriteAtomically(const QString &Path, const QByteArray &Bytes, QString *Error)
{
    const QFileInfo info(Path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (Error)
            *Error = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (Error)
            *Error = QStringLiteral("Cannot write %1: %2").arg(Path, file.errorString());
        return false;
    }
    // Owner only, before a single byte is in the file.
    ::fchmod(file.handle(), 0600);
    // A short write, a failed flush or a failed fsync discards the temporary file through
    // cancelWriting, and Path keeps its old content; fsync comes before the rename so the new
    // bytes are on disk first.
    if (file.write(Bytes) != Bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        if (Error)
            *Error = QStringLiteral("Cannot write %1: %2").arg(Path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (Error)
            *Error = QStringLiteral("Cannot write %1: %2").arg(Path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

// Linear scan returning the first match; lines with IsValue false are skipped, so a bare line
// whose text equals ValueName is never found.
int TIniSection::IndexOfValue(const QString &ValueName) const
{
    for (int i = 0; i < Lines.size(); ++i)
        if (Lines[i].IsValue && SameName(Lines[i].Name, ValueName))
            return i;
    return -1;
}

const QString *TIniSection::Value(const QString &ValueName) const
{
    const int i = IndexOfValue(ValueName);
    // The pointer points into Lines and is only good until Lines changes.
    return i < 0 ? nullptr : &Lines[i].Text;
}

// An existing value keeps its place and the spelling of its name: SetValue("WIDTH", "5") on a
// stored "Width" changes only the text. A new name is appended at the end of the section.
void TIniSection::SetValue(const QString &ValueName, const QString &Text)
{
    const int i = IndexOfValue(ValueName);
    if (i >= 0)
        Lines[i].Text = Text;
    else
        Lines.append(TIniLine{ValueName, Text, true});
}

// Removes only the first line with that name.
bool TIniSection::RemoveValue(const QString &ValueName)
{
    const int i = IndexOfValue(ValueName);
    if (i < 0)
        return false;
    Lines.removeAt(i);
    return true;
}

// Names in line order; bare lines are left out.
QStringList TIniSection::ValueNames() const
{
    QStringList names;
    for (const TIniLine &l : Lines)
        if (l.IsValue)
            names.append(l.Name);
    return names;
}

int TIniSections::IndexOfSection(const QString &Name) const
{
    for (int i = 0; i < Sections.size(); ++i)
        if (SameName(Sections[i].Name, Name))
            return i;
    return -1;
}

const TIniSection *TIniSections::Section(const QString &Name) const
{
    const int i = IndexOfSection(Name);
    // The pointer is only good until Sections changes.
    return i < 0 ? nullptr : &Sections[i];
}

TIniSection *TIniSections::Section(const QString &Name)
{
    const int i = IndexOfSection(Name);
    return i < 0 ? nullptr : &Sections[i];
}

// A new section goes to the end, which keeps sections in the order they first came into being; the
// returned reference is only good until Sections changes.
TIniSection &TIniSections::EnsureSection(const QString &Name)
{
    const int i = IndexOfSection(Name);
    if (i >= 0)
        return Sections[i];
    Sections.append(TIniSection{Name, {}});
    return Sections.last();
}

bool TIniSections::EraseSection(const QString &Name)
{
    const int i = IndexOfSection(Name);
    if (i < 0)
        return false;
    Sections.removeAt(i);
    return true;
}

void TIniSections::SetValue(const QString &SectionName, const QString &ValueName, const QString &Text)
{
    EnsureSection(SectionName).SetValue(ValueName, Text);
}

QStringList TIniSections::SectionNames() const
{
    QStringList names;
    names.reserve(Sections.size());
    for (const TIniSection &s : Sections)
        names.append(s.Name);
    return names;
}

// Walks the text line by line, a line ending at LF, CR or CRLF; pos <= n lets a last line without
// a break be read, and a text ending in a break yields one empty line that is skipped.
TIniSections TIniSections::Parse(const QString &Text)
{
    TIniSections result;
    TIniSection *current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = Text.size();
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && Text[end] != u'\n' && Text[end] != u'\r')
            ++end;
        const QString line = Text.mid(pos, end - pos).trimmed();
        // CRLF counts as one break: for "a\r\nb" the first line ends at 1, end moves to 2, and the
        // next line starts at 3.
        if (end < n && Text[end] == u'\r' && end + 1 < n && Text[end + 1] == u'\n')
            ++end;
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            // "[ Main ]" opens "Main". A repeated header returns the earlier section, so its later
            // lines join it and its place stays where it first appeared.
            current = &result.EnsureSection(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (!current)
            continue;
        // Only the first "=" splits: "a=b=c" gives name "a" and text "b=c"; "=x" gives an empty
        // name.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            // The whole trimmed line is kept in Name; repeated bare lines are all kept.
            current->Lines.append(TIniLine{line, QString(), false});
            continue;
        }
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A repeated name keeps its first place and takes the last text, as
        // an in-memory ini file that sets values one by one would.
        current->SetValue(name, value);
    }
    return result;
}

// Section Main holding a=1 and a bare line "x" gives "[Main]\na=1\nx\n\n". Comments and blank
// lines were dropped by Parse, so they are not written back.
QString TIniSections::Serialize() const
{
    QString out;
    for (const TIniSection &s : Sections) {
        out += u'[' + s.Name + QStringLiteral("]\n");
        for (const TIniLine &l : s.Lines) {
            if (l.IsValue)
                out += l.Name + u'=' + l.Text + u'\n';
            else
                out += l.Name + u'\n';
        }
        out += u'\n';
    }
    return out;
}

// Compares serialized text, so order matters and names compare with case here, unlike the lookups:
// sections "Main" and "main" are not equal.
bool TIniSections::operator==(const TIniSections &Other) const
{
    return Serialize() == Other.Serialize();
}

// The marks are tried in order UTF-8, UTF-16LE, UTF-16BE; without a mark strict UTF-8 is tried,
// then windows-1252. Empty bytes take the UTF-8 path and give empty text.
QString DecodeSettingsBytes(const QByteArray &Bytes)
{
    // Bytes that are not UTF-8 after a mark belong to a file name that is
    // not UTF-8 either; they are kept as such names keep them.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return TextFromStoredBytes(QByteArrayView(Bytes).sliced(3));
    if (Bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(Bytes.mid(2));
    }
    if (Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec.decode(Bytes.mid(2));
    }
    // The whole buffer is decoded in one call, so any invalid sequence anywhere sets hasError and
    // the whole file is read as windows-1252 instead.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = dec.decode(Bytes);
    if (!dec.hasError())
        return text;
    // An older file written in the ANSI code page.
    return Cp1252::Decode(Bytes);
}

QByteArray EncodeSettingsText(const QString &Text)
{
    // The mark is always written, so reading back takes the first branch of DecodeSettingsBytes
    // and the file-name byte rule of TextFromStoredBytes.
    return QByteArray("\xEF\xBB\xBF") + StoredBytesFromText(Text);
}

bool LoadIniSectionsFile(const QString &Path, TIniSections &Out, QString *Error)
{
    QFile file(Path);
    // A missing file is an empty settings file, not an error, so an update can create it.
    if (!file.exists()) {
        Out = TIniSections();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = QStringLiteral("Cannot read %1: %2").arg(Path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no error itself; the device's error state is checked after it so a failing
    // read is not taken as a short file.
    if (file.error() != QFileDevice::NoError) {
        if (Error)
            *Error = QStringLiteral("Cannot read %1: %2").arg(Path, file.errorString());
        return false;
    }
    Out = TIniSections::Parse(DecodeSettingsBytes(bytes));
    return true;
}

// The mutex is taken first and covers threads of this process; the flock then covers other
// processes, and both stay held through load, Apply and write.
bool UpdateIniSectionsFile(const QString &Path, const std::function<void(TIniSections &)> &Apply,
                           TIniSections *Result, QString *Error)
{
    std::lock_guard<std::mutex> guard(FileMutex());
    const QFileInfo info(Path);
    // The folder is made before the lock because the lock file lives in it.
    if (!QDir().mkpath(info.absolutePath())) {
        if (Error)
            *Error = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // The lock sits on a separate file because each write replaces Path with a new file by rename,
    // while the lock file stays the same.
    FileLock lock(Path + QStringLiteral(".lock"));
    if (!lock.ok()) {
        if (Error)
            *Error = lock.error();
        return false;
    }
    TIniSections data;
    if (!LoadIniSectionsFile(Path, data, Error))
        return false;
    const QString before = data.Serialize();
    const bool existed = info.exists();
    Apply(data);
    const QString after = data.Serialize();
    // A missing file is written even when Apply changes nothing, so the file exists afterwards.
    if (after != before || !existed) {
        if (!WriteAtomically(Path, EncodeSettingsText(after), Error))
            return false;
    }
    // Result gets the data after Apply even when nothing had to be written.
    if (Result)
        *Result = std::move(data);
    return true;
}
