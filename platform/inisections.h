#pragma once
// The text format shared by the settings file "settings.dat" and the registry
// file: sections "[name]" holding "name=value" lines, names matched without
// regard to case, sections kept in the order in which they first came into
// being. Files are written as UTF-8 with a byte-order mark, atomically, with
// mode 0600 (they hold scrambled passwords), and read in UTF-8 with or without
// a mark, UTF-16 with a mark, or windows-1252 when the bytes are not UTF-8 and
// there is no mark. The bytes of a file name that is not UTF-8 are written as
// they are and read back to the same name (see filenames.h); after a mark,
// any other byte that is not UTF-8 is read by that rule as well.
#include <QList>
#include <QString>

#include <functional>

// One line of a section: a value ("Name=Text") or a line without "=" that is
// kept as it stands (IsValue false, the line in Name) and names no value.
struct TIniLine {
    QString Name;
    QString Text;
    bool IsValue = true;
};

struct TIniSection {
    QString Name;
    QList<TIniLine> Lines;

    int IndexOfValue(const QString &ValueName) const; // -1 when missing
    const QString *Value(const QString &ValueName) const; // null when missing
    void SetValue(const QString &ValueName, const QString &Text);
    bool RemoveValue(const QString &ValueName);
    QStringList ValueNames() const;
};

class TIniSections
{
public:
    QList<TIniSection> Sections;

    int IndexOfSection(const QString &Name) const; // -1 when missing
    const TIniSection *Section(const QString &Name) const;
    TIniSection *Section(const QString &Name);
    TIniSection &EnsureSection(const QString &Name);
    bool EraseSection(const QString &Name);
    // Sets a value, adding the section and the name when missing.
    void SetValue(const QString &SectionName, const QString &ValueName, const QString &Text);
    QStringList SectionNames() const;

    // Reads the text of a file: lines trimmed, empty lines and ";" comments
    // skipped, lines before the first section dropped, blanks around the
    // first "=" dropped.
    static TIniSections Parse(const QString &Text);
    // Each section followed by one empty line; LF line breaks.
    QString Serialize() const;

    bool operator==(const TIniSections &Other) const;
};

// Bytes of a settings file to text: see the header comment for the encodings.
QString DecodeSettingsBytes(const QByteArray &Bytes);
// Text to the bytes of a settings file: UTF-8 with a byte-order mark.
QByteArray EncodeSettingsText(const QString &Text);

// Loads a settings file. A missing file gives no sections and true; a file
// that exists but cannot be read gives false with a message in Error.
bool LoadIniSectionsFile(const QString &Path, TIniSections &Out, QString *Error = nullptr);

// Changes a settings file safely against other objects, threads and processes:
// under a process-wide mutex and an flock on Path + ".lock", loads the file as
// it is now, passes it to Apply, and when the result differs from what was
// read, writes it atomically (temporary file, flush, rename) with mode 0600.
// The file's content after the change is left in Result when given. Returns
// false with a message in Error when the file cannot be read, locked or
// written; the file is then left as it was.
bool UpdateIniSectionsFile(const QString &Path, const std::function<void(TIniSections &)> &Apply,
                           TIniSections *Result = nullptr, QString *Error = nullptr);
