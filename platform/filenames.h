#pragma once
// File names keep the file system's bytes. Linux names are bytes, most of
// them UTF-8; a name that is not (an old archive's "caf\xE9.html") must
// still open, save and show. Every place where a name becomes bytes, or
// bytes become a name, goes through these two functions: the bytes of
// well-formed UTF-8 become their characters, and each other byte becomes
// the lone surrogate U+DC80..U+DCFF, which turns back into that byte. The
// launcher's hand-over uses the same rule (wire::FileNameFromBytes).
//
// Qt's own file classes read such a name with U+FFFD in place of the byte,
// so a name that holds one (HoldsRawBytes) is accessed through the system
// calls with FileNameBytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct stat;

QString FileNameFromBytes(QByteArrayView Bytes);
QByteArray FileNameBytes(const QString &Name);
// Whether Name holds a byte that is not part of well-formed UTF-8.
bool HoldsRawBytes(const QString &Name);
// The name as shown to the user: each such byte as U+FFFD.
QString ReadableFileName(const QString &Name);
// The current folder by the same rule.
QString CurrentFolderName();

// Stored text that holds file names (settings, lists, the registry) is read
// and written by the same rule as names: TextFromStoredBytes /
// StoredBytesFromText are FileNameFromBytes / FileNameBytes for a whole
// text, so a UTF-8 file stays as it was and the bytes of a name that is not
// UTF-8 are written back as they came.
inline QString TextFromStoredBytes(QByteArrayView Bytes) { return FileNameFromBytes(Bytes); }
inline QByteArray StoredBytesFromText(const QString &Text) { return FileNameBytes(Text); }

// What the system says of a name (links followed), read through the name's
// bytes: for use where Qt's file classes would read another name.
struct TFileFacts
{
    bool Exists = false;
    bool IsFile = false;   // a regular file
    bool IsFolder = false;
    qint64 Size = 0;
    qint64 ModifiedMs = 0; // milliseconds since the epoch (UTC)
    unsigned Mode = 0;     // permission bits
};
TFileFacts FileFacts(const QString &Name);
// The whole content of the file Name into Bytes (and, when Stat is given,
// what fstat says of it); false when it cannot be read.
bool ReadWholeFile(const QString &Name, QByteArray &Bytes, struct stat *Stat = nullptr);
