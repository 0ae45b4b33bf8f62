#pragma once
// The settings archive (".szip"): a zip file of the settings folder, entry
// names relative to it, "/"-separated, in UTF-8.
//
// Export stores every file below the folder (a lock file "X.lock" beside its
// file "X" excepted); the entry "settings.dat" is stored without the account
// values "AccountPassword" and "AccountToken", whatever the live file holds.
// The archive is written to a temporary file beside the target and renamed
// over it only when complete, so a failure leaves an older archive as it was.
//
// Import checks every entry before anything is written and refuses the whole
// archive for one bad entry: an empty, absolute or drive name ("C:"), a "\",
// an empty, "." or ".." component, a link or other special file, an
// encrypted entry, a duplicate name, more than SettingsArchiveMaxEntries
// entries or more than SettingsArchiveMaxBytes unpacked. The entries are
// extracted into a staging folder (mode 0700) beside the settings folder,
// which is completed with the settings folder's own files the archive does
// not hold and then exchanged with it in one step; a failure at any point
// leaves the settings folder as it was. An imported "settings.dat" loses its
// account values too, so the user logs in again after an import.
#include <QByteArray>
#include <QString>

inline constexpr int SettingsArchiveMaxEntries = 10000;
inline constexpr qint64 SettingsArchiveMaxBytes = 256LL * 1024 * 1024;

// Writes Archive from the files of Folder. False with a message in Error.
bool ExportSettingsArchive(const QString &Folder, const QString &Archive, QString *Error = nullptr);
// Extracts Archive into Folder as described above. False with a message in
// Error; Folder is then unchanged.
bool ImportSettingsArchive(const QString &Archive, const QString &Folder, QString *Error = nullptr);

// Extracts every entry of Archive into the existing folder Target after the
// import's checks of every entry (the name rules, no link, special,
// encrypted or duplicate entry, at most MaxEntries entries and MaxBytes
// unpacked, also counted while unpacking). False with a message in Error;
// Target may then hold part of the entries (the caller removes it).
bool ExtractCheckedArchive(const QString &Archive, const QString &Target, int MaxEntries, qint64 MaxBytes,
                           QString *Error = nullptr);

// The text of a settings file without the account values (every section).
QByteArray StripAccountValues(const QByteArray &SettingsFile);
// Whether an archive entry name may be extracted (the name rules above).
bool IsSafeArchiveEntryName(const QString &Name);
