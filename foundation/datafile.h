#pragma once
// Ini-like data files: sections headed by "[name]", holding name=value lines and
// bare lines (lines without "="). TMemDataFile reads a file whole, keeps every
// line of a section exactly as written and writes the file back only through
// UpdateFile.
//
// Section and value names are compared without regard to case. A section name
// may occur twice; every lookup then finds the first. Comment lines (";...")
// and blank lines are invisible to every read, yet they survive a rewrite in
// their place, as do lines before the first section header.
//
// Reading decodes by byte-order mark (UTF-8, UTF-16LE, UTF-16BE), else as UTF-8
// when the bytes are valid UTF-8, else as windows-1252. Writing keeps the
// encoding the file was read in when it can hold every character, and uses
// UTF-8 with a byte-order mark otherwise (and for new files). Files are saved
// atomically and only when something changed.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QTime>
#include <optional>
#include <stdexcept>

// Raised when a data file cannot be read at creation or written by UpdateFile.
class EDataFileError : public std::runtime_error
{
public:
    EDataFileError(const QString &message, const QString &fileName);
    QString Message() const { return FMessage; }
    QString FileName() const { return FFileName; }

private:
    QString FMessage;
    QString FFileName;
};

class TCustomDataFile
{
public:
    explicit TCustomDataFile(const QString &FileName);
    virtual ~TCustomDataFile();
    TCustomDataFile(const TCustomDataFile &) = delete;
    TCustomDataFile &operator=(const TCustomDataFile &) = delete;

    QString FileName() const { return FFileName; }

    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const = 0;
    virtual void WriteString(const QString &Section, const QString &Ident, const QString &Value) = 0;
    virtual void WriteValue(const QString &Section, const QString &Ident) = 0;

    // "0x1F" and "$1F" read as hexadecimal; a text that is no integer gives Default.
    virtual int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    virtual void WriteInteger(const QString &Section, const QString &Ident, int Value);
    virtual bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    virtual void WriteBool(const QString &Section, const QString &Ident, bool Value);

    // Dates, times and numbers are written in a locale-independent form
    // (ISO 8601, shortest round-trip number) and read in that form or in the
    // process locale's formats. Empty or unreadable text gives Default.
    virtual QDate ReadDate(const QString &Section, const QString &Name, const QDate &Default) const;
    virtual QDateTime ReadDateTime(const QString &Section, const QString &Name, const QDateTime &Default) const;
    virtual double ReadFloat(const QString &Section, const QString &Name, double Default) const;
    virtual QTime ReadTime(const QString &Section, const QString &Name, const QTime &Default) const;
    virtual void WriteDate(const QString &Section, const QString &Name, const QDate &Value);
    virtual void WriteDateTime(const QString &Section, const QString &Name, const QDateTime &Value);
    virtual void WriteFloat(const QString &Section, const QString &Name, double Value);
    virtual void WriteTime(const QString &Section, const QString &Name, const QTime &Value);

    virtual void ReadSection(const QString &Section, QStringList &Strings) const = 0;
    virtual void ReadSections(QStringList &Strings) const = 0;
    virtual void ReadSectionValues(const QString &Section, QStringList &Strings) const = 0;
    virtual void EraseSection(const QString &Section) = 0;
    virtual void DeleteKey(const QString &Section, const QString &Ident) = 0;
    virtual void UpdateFile() = 0;

    // True when the section holds at least one line (an empty section counts as missing).
    bool SectionExists(const QString &Section) const;
    // True when some line of the section has the name Ident (a bare line's name is empty).
    bool ValueExists(const QString &Section, const QString &Ident) const;

protected:
    QString FFileName;
};

class TMemDataFile : public TCustomDataFile
{
public:
    // Loads the file when it exists. With an Encoding (UTF-8, UTF-16LE or
    // UTF-16BE) the file is read in it, and written in it with its byte-order
    // mark; bytes that are not valid in it are decoded by the default rules.
    explicit TMemDataFile(const QString &FileName,
                          std::optional<QStringConverter::Encoding> Encoding = std::nullopt);
    ~TMemDataFile() override;

    void Clear();
    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    void WriteValue(const QString &Section, const QString &Ident) override;
    void ReadSection(const QString &Section, QStringList &Strings) const override;
    void ReadSections(QStringList &Strings) const override;
    void ReadSectionValues(const QString &Section, QStringList &Strings) const override;
    void EraseSection(const QString &Section) override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    void RenameSection(const QString &Section, const QString &NewName);
    void Rename(const QString &FileName, bool Reload);
    // Appends the whole file, in its written form, to List.
    void GetStrings(QStringList &List) const;
    // Replaces the contents by parsing List as the lines of a file.
    void SetStrings(const QStringList &List);
    // Writes the file when its contents changed since it was read or last
    // written (or when it does not exist yet); atomically.
    void UpdateFile() override;

    bool Modified() const { return FModified; }

private:
    struct TDataLine
    {
        QString Text;
        bool Hidden = false; // a comment or blank line, kept only for the rewrite
    };
    struct TDataSection
    {
        QString Name;
        QStringList Leading; // comments and blank lines written before the header
        QList<TDataLine> Lines;
    };
    enum class TWriteForm { Utf8Bom, Utf8, Utf16LE, Utf16BE, Ascii, Ansi, New };

    void LoadFromDisk();
    const TDataSection *FindSection(const QString &Section) const;
    TDataSection *FindSection(const QString &Section);
    TDataSection &AddSection(const QString &Section);
    QByteArray EncodeForWrite(const QString &Text) const;

    QList<TDataSection> FSections;
    QStringList FPreamble; // lines before the first header
    QStringList FTail;     // comments after the last line of the last section
    std::optional<QStringConverter::Encoding> FEncoding;
    TWriteForm FReadForm = TWriteForm::New;
    QString FLineBreak = QStringLiteral("\r\n");
    bool FModified = false;
};

// Makes sure the folder exists, creating missing parents first. Failures are ignored.
void ForceDirectoryPath(const QString &Path);

// One section of a data file as text, each line followed by CR LF; empty when
// the file or the section is missing. The lines also go to List when given.
QString ReadDataFileSectionText(const QString &FileName, const QString &Section, QStringList *List = nullptr);
