#pragma once
// File lists (".flist") and the open-documents list of the recovery folder
// ("tabs.dat"): one entry per line, each line ending with CR LF.
//
// Lists are written in UTF-8 without a byte-order mark, so every path
// survives; a list that holds a file name that is not UTF-8 is written with
// the mark and that name's bytes as they are (filenames.h). They are read
// with the foundation's detection: a byte-order mark (after a UTF-8 mark,
// bytes that are not UTF-8 are names' bytes), else well-formed UTF-8, else
// windows-1252, so lists written by older versions in the ANSI code page
// still load. CR LF, CR and LF all end a
// line; a last line without a break counts; blank lines are skipped.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The text of a list: every entry followed by CR LF.
QString FileListText(const QStringList &Entries);
// The bytes of a list (UTF-8, no byte-order mark unless a name is not UTF-8).
QByteArray FileListBytes(const QStringList &Entries);
// The entries of a list file's bytes, in order, blank lines left out.
QStringList ParseFileList(const QByteArray &Bytes);
// Reads a list file; false (and no entries) when it cannot be read.
bool ReadFileList(const QString &FileName, QStringList &Entries);
// Writes a list file (the folder and its missing parents made first),
// replacing an existing file in one step. False with Error on failure.
bool WriteFileList(const QString &FileName, const QStringList &Entries, QString *Error = nullptr);

// An entry as a file name: untitled ("*...") and remote ("FTP::...") entries
// and absolute paths stay; a relative entry is taken from ListFolder. The
// result is cleaned ("a/../b" gives "b").
QString ResolveListEntry(const QString &Entry, const QString &ListFolder);

// One line of the recovery list: a titled document's name with its display
// name as caption, or for an untitled one ("*.htm;Untitled1.htm") the part
// before the first ";" and the caption after it.
struct TRecoveryListEntry
{
    QString Name;
    QString Caption;
};
TRecoveryListEntry ParseRecoveryListEntry(const QString &Line);
// The line of an untitled document in the recovery list.
QString RecoveryListLine(const QString &Name, const QString &Caption);
