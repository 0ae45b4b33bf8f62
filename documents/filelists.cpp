#include "filelists.h"

#include "filenames.h"
#include "myunicode.h"
#include "paths.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool WriteFileList(const QString &FileName, const QStringList &Entries, QString *Error)
{
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (Error)
            *Error = QStringLiteral("cannot create folder");
        return false;
    }
    QSaveFile f(FileName);
    const QByteArray bytes = FileListBytes(Entries);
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
