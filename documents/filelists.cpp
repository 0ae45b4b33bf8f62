#include "filelists.h"

#include "filenames.h"
#include "myunicode.h"
#include "paths.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

QString FileListText(const QStringList &Entries)
{
    QString t;
    for (const QString &e : Entries)
        t += e + QStringLiteral("\r\n");
    return t;
}

QByteArray FileListBytes(const QStringList &Entries)
{
    const QString text = FileListText(Entries);
    // A name that is not UTF-8 keeps its bytes behind a mark, which tells the
    // reader that such bytes are names' bytes, not windows-1252.
    if (HoldsRawBytes(text))
        return QByteArray("\xEF\xBB\xBF") + StoredBytesFromText(text);
    return text.toUtf8();
}

QStringList ParseFileList(const QByteArray &Bytes)
{
    const TEncoding *enc = nullptr;
    bool detected = false;
    QString text;
    try {
        if (Bytes.startsWith("\xEF\xBB\xBF"))
            text = TextFromStoredBytes(QByteArrayView(Bytes).sliced(3));
        else
            text = DecodeBytesToText(Bytes, enc, detected, 0, false);
    } catch (...) {
        return {};
    }
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || text[i] == u'\r' || text[i] == u'\n') {
            const QString line = text.mid(start, i - start);
            if (!line.trimmed().isEmpty())
                out << line;
            if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    return out;
}

bool ReadFileList(const QString &FileName, QStringList &Entries)
{
    Entries.clear();
    // Read through the name's bytes: a list whose name is not UTF-8 loads.
    QByteArray bytes;
    if (!FileFacts(FileName).IsFile || !ReadWholeFile(FileName, bytes))
        return false;
    Entries = ParseFileList(bytes);
    return true;
}

// Writes Bytes to the file of the name's bytes Target through a new file
// beside it that takes its place, so that a list is whole or as it was.
static bool WriteReplacingByBytes(const QByteArray &Target, const QByteArray &Bytes)
{
    QByteArray temp = Target.left(Target.lastIndexOf('/') + 1) + ".list-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat st;
    const mode_t mode = ::stat(Target.constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0;
    for (qsizetype done = 0; ok && done < Bytes.size();) {
        const ssize_t n = ::write(fd, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.constData(), Target.constData()) == 0)
        return true;
    ::unlink(temp.constData());
    return false;
}

bool WriteFileList(const QString &FileName, const QStringList &Entries, QString *Error)
{
    const QString folder = QFileInfo(FileName).absolutePath();
    // A folder whose name is not UTF-8 is never made under a changed name.
    if (!FileFacts(folder).IsFolder && (HoldsRawBytes(folder) || !QDir().mkpath(folder))) {
        if (Error)
            *Error = QStringLiteral("cannot create folder");
        return false;
    }
    const QByteArray bytes = FileListBytes(Entries);
    if (HoldsRawBytes(FileName)) {
        // Qt's file classes would write another name.
        if (WriteReplacingByBytes(FileNameBytes(FileName), bytes))
            return true;
        if (Error)
            *Error = QStringLiteral("cannot write file");
        return false;
    }
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (Error)
            *Error = QStringLiteral("cannot write file");
        return false;
    }
    return true;
}

QString ResolveListEntry(const QString &Entry, const QString &ListFolder)
{
    const QString e = Entry.trimmed();
    if (e.isEmpty() || e.startsWith(u'*') || IsRemotePath(e))
        return e;
    if (QDir::isAbsolutePath(e))
        return QDir::cleanPath(e);
    return QDir::cleanPath(ListFolder + u'/' + e);
}

TRecoveryListEntry ParseRecoveryListEntry(const QString &Line)
{
    TRecoveryListEntry r;
    if (Line.startsWith(u'*')) {
        const qsizetype semi = Line.indexOf(u';');
        r.Name = semi < 0 ? Line : Line.left(semi);
        r.Caption = semi < 0 ? QString() : Line.mid(semi + 1);
    } else {
        r.Name = Line;
        r.Caption = DisplayPathName(Line);
    }
    return r;
}

QString RecoveryListLine(const QString &Name, const QString &Caption) { return Name + u';' + Caption; }
