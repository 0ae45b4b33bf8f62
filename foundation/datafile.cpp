/*
 * Reads and writes INI-style data files held wholly in memory. TCustomDataFile builds typed reads
 * and writes (integers, booleans, dates, times, floats) on ReadString, WriteString, ReadSection
 * and ReadSectionValues, which TMemDataFile implements over a list of sections. Each section keeps
 * its comment lines ahead of the header and its value lines, and the text before the first header
 * and after the last section is kept too. Construction loads the file at once and detects its
 * encoding and line break. Edits change only memory and set a modified flag, and UpdateFile writes
 * everything back in the form the file was read or in a requested encoding.
 */
#include "datafile.h"
#include "myunicode.h"
#include "filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// windows-1252 through the shared ANSI encoding: every byte maps to one
// character and back.
QString DecodeCp1252(QByteArrayView bytes) { return TEncoding::ANSI()->GetString(bytes); }

// Empty optional when some character has no windows-1252 byte.
std::optional<QByteArray> EncodeCp1252(const QString &text)
{
    // GetBytes reports through its result whether every character had a byte; on failure the
    // partly filled bytes are dropped.
    QByteArray bytes;
    if (!TEncoding::ANSI()->GetBytes(text, bytes))
        return std::nullopt;
    return bytes;
}

// True for empty input; pure ASCII bytes decode the same as Latin-1, windows-1252 or UTF-8, so no
// choice is needed.
bool IsAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Decides on writing whether a file read as ASCII can stay ASCII after edits, or must switch to
// UTF-8 with a mark.
bool IsAsciiText(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Decodes the whole buffer in one stateless call; any invalid sequence sets hasError, so callers
// get nullopt instead of text holding replacement characters.
std::optional<QString> DecodeStrict(QByteArrayView bytes, QStringConverter::Encoding enc)
{
    QStringDecoder decoder(enc, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Byte-order marks, tested at the start of a loaded file and put back in front of encoded text
// when writing.
const QByteArray kBomUtf8("\xEF\xBB\xBF", 3);
const QByteArray kBomUtf16LE("\xFF\xFE", 2);
const QByteArray kBomUtf16BE("\xFE\xFF", 2);

// The name of a line: the text before its first "=", empty for a bare line.
QString LineName(const QString &line)
{
    // Only the first "=" splits, so "a=b=c" has the name "a" and the value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

// Lines without "=" are bare names written by WriteValue; ReadString, WriteString and DeleteKey
// skip them.
bool IsValueLine(const QString &line) { return line.contains(QLatin1Char('=')); }

// Section and key names compare without regard to case, so "[Main]" and "[MAIN]" are one section.
bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Blank lines and ";" lines are kept for the rewrite but never listed or matched.
bool IsHiddenLine(const QString &line) { return line.isEmpty() || line.startsWith(QLatin1Char(';')); }

// Only the exact bracketed form counts: leading blanks or text after "]" make an ordinary line,
// while "[]" is a header with an empty name.
bool IsHeaderLine(const QString &line)
{
    return line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// Used to drop blank lines that the writer itself puts between sections, so a read and write cycle
// does not add more each time.
void DropLeadingBlanks(QStringList &lines)
{
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
}

void DropTrailingBlanks(QStringList &lines)
{
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

// Splits at CR LF, LF or CR. A final line break ends the last line rather than
// starting an empty one.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    // The LF count is only a guess at the size; CR-only text grows past it.
    lines.reserve(text.count(QLatin1Char('\n')) + 1);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // A CR LF pair is one break because the LF is skipped here: "a\r\nb\n" gives "a","b",
            // and "a\n\nb" gives "a","","b".
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text without a final break keeps its last line; empty text gives an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString FirstLineBreak(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            return QStringLiteral("\n");
        if (text.at(i) == QLatin1Char('\r'))
            return (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                  : QStringLiteral("\r");
    }
    // The first break found decides how the whole file is rewritten; text with no break at all, or
    // a new file, gets CR LF.
    return QStringLiteral("\r\n");
}

QString TrimmedLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

// Decimal, or hexadecimal after "$"; leading blanks and a sign allowed.
std::optional<int> ParseInteger(const QString &raw)
{
    // Example: "  -$10" drops the blanks, takes the sign, switches to base 16 on "$", and parses
    // "10" as 16, giving -16.
    QString text = TrimmedLeft(raw);
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+'))) {
        negative = text.at(0) == QLatin1Char('-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        // Every character must be a digit of the base before toLongLong runs, so a trailing blank
        // or letter makes the whole value fail instead of being ignored.
        const bool ok = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : isxdigit(c.toLatin1()) != 0;
        if (!ok || c.unicode() >= 0x80)
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (base == 16) {
        // Hexadecimal texts stand for the 32-bit pattern ("$FFFFFFFF" is -1).
        if (v > 0xFFFFFFFFLL)
            return std::nullopt;
        // "$80000000" gives 2147483648, whose 32-bit pattern is INT_MIN.
        const int bits = static_cast<int>(static_cast<quint32>(v));
        return negative ? -bits : bits;
    }
    const qlonglong s = negative ? -v : v;
    // Decimal texts outside int range, such as "3000000000", fail, and the caller's default is
    // used.
    if (s < INT_MIN || s > INT_MAX)
        return std::nullopt;
    return static_cast<int>(s);
}

// The default locale at call time; the readers use it only after the ISO or C form failed.
QLocale ProcessLocale() { return QLocale(); }

} // namespace

// what() carries "message: file name", while message and file name are also kept apart.
EDataFileError::EDataFileError(const QString &message, const QString &fileName)
    : std::runtime_error((message + QStringLiteral(": ") + fileName).toStdString()), FMessage(message),
      FFileName(fileName)
{
}

// ---------------------------------------------------------------------------
// TCustomDataFile

TCustomDataFile::TCustomDataFile(const QString &FileName) : FFileName(FileName) {}

TCustomDataFile::~TCustomDataFile() = default;

// "0x1F" is rewritten to "$1F" and reads as 31; a missing key reads as empty text, which fails to
// parse and gives Default.
int TCustomDataFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    QString text = ReadString(Section, Ident, QString());
    if (text.size() >= 3 && text.at(0) == QLatin1Char('0')
        && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X')))
        text = QLatin1Char('$') + text.mid(2);
    return ParseInteger(text).value_or(Default);
}

void TCustomDataFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

// Any nonzero integer is true; text that is not a number, such as "true", gives Default.
bool TCustomDataFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomDataFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// ISO first, then the locale's short and long forms; unreadable text gives Default, never an
// invalid date.
QDate TCustomDataFile::ReadDate(const QString &Section, const QString &Name, const QDate &Default) const
{
    const QString text = ReadString(Section, Name, QString()).trimmed();
    if (text.isEmpty())
        return Default;
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        d = ProcessLocale().toDate(text, QLocale::ShortFormat);
    if (!d.isValid())
        d = ProcessLocale().toDate(text, QLocale::LongFormat);
    return d.isValid() ? d : Default;
}

// Tries ISO date-time with milliseconds, then a bare ISO date taken as the start of that day, then
// the locale's forms.
QDateTime TCustomDataFile::ReadDateTime(const QString &Section, const QString &Name, const QDateTime &Default) const
{
    const QString text = ReadString(Section, Name, QString()).trimmed();
    if (text.isEmpty())
        return Default;
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        dt = ProcessLocale().toDateTime(text, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = ProcessLocale().toDateTime(text, QLocale::LongFormat);
    return dt.isValid() ? dt : Default;
}

// The C locale first, so "1.5" reads the same on every system, then the process locale, which may
// use a decimal comma.
double TCustomDataFile::ReadFloat(const QString &Section, const QString &Name, double Default) const
{
    const QString text = ReadString(Section, Name, QString()).trimmed();
    if (text.isEmpty())
        return Default;
    bool ok = false;
    double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        v = ProcessLocale().toDouble(text, &ok);
    return ok ? v : Default;
}

QTime TCustomDataFile::ReadTime(const QString &Section, const QString &Name, const QTime &Default) const
{
    const QString text = ReadString(Section, Name, QString()).trimmed();
    if (text.isEmpty())
        return Default;
    QTime t = QTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = ProcessLocale().toTime(text, QLocale::ShortFormat);
    if (!t.isValid())
        t = ProcessLocale().toTime(text, QLocale::LongFormat);
    return t.isValid() ? t : Default;
}

// The writers use only ISO-style forms, so values they write come back through the readers' first
// branch.
void TCustomDataFile::WriteDate(const QString &Section, const QString &Name, const QDate &Value)
{
    WriteString(Section, Name, Value.toString(Qt::ISODate));
}

void TCustomDataFile::WriteDateTime(const QString &Section, const QString &Name, const QDateTime &Value)
{
    // Milliseconds are written only when nonzero: 12:00:00.250 gives "…T12:00:00.250", a whole
    // second gives no fraction; no time zone is written.
    const QString form = Value.time().msec() != 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    WriteString(Section, Name, Value.toString(form));
}

void TCustomDataFile::WriteFloat(const QString &Section, const QString &Name, double Value)
{
    // The shortest form that reads back to the same double, e.g. 0.1 as "0.1"; QString::number
    // uses the C form that ReadFloat tries first.
    WriteString(Section, Name, QString::number(Value, 'g', QLocale::FloatingPointShortest));
}

void TCustomDataFile::WriteTime(const QString &Section, const QString &Name, const QTime &Value)
{
    WriteString(Section, Name, Value.toString(Value.msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate));
}

// A section holding only comment lines, or no lines, counts as missing, since hidden lines are not
// listed.
bool TCustomDataFile::SectionExists(const QString &Section) const
{
    QStringList lines;
    ReadSectionValues(Section, lines);
    return !lines.isEmpty();
}

bool TCustomDataFile::ValueExists(const QString &Section, const QString &Ident) const
{
    // Names come from every visible line and compare without case, so "Width" finds "width=3".
    QStringList names;
    ReadSection(Section, names);
    for (const QString &name : names)
        if (SameName(name, Ident))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// TMemDataFile

TMemDataFile::TMemDataFile(const QString &FileName, std::optional<QStringConverter::Encoding> Encoding)
    : TCustomDataFile(FileName), FEncoding(Encoding)
{
    // UTF-16 without byte order is taken as little-endian, and any other encoding but UTF-8 and
    // the two UTF-16 forms becomes UTF-8, so EncodeForWrite handles only these three.
    if (FEncoding && *FEncoding == QStringConverter::Utf16)
        FEncoding = QStringConverter::Utf16LE;
    if (FEncoding && *FEncoding != QStringConverter::Utf8 && *FEncoding != QStringConverter::Utf16LE
        && *FEncoding != QStringConverter::Utf16BE)
        FEncoding = QStringConverter::Utf8;
    // An empty name or a missing file gives an empty, unmodified store; open and read errors throw
    // EDataFileError out of the constructor.
    LoadFromDisk();
}

TMemDataFile::~TMemDataFile() = default;

void TMemDataFile::LoadFromDisk()
{
    // Every load starts from scratch, so a reload through Rename drops unsaved edits; Clear may
    // set FModified, which is reset here.
    Clear();
    FModified = false;
    FReadForm = TWriteForm::New;
    FLineBreak = QStringLiteral("\r\n");
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName))
        return;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDataFileError(QStringLiteral("Cannot open data file for reading (%1)").arg(file.errorString()),
                             FFileName);
    // readAll can return partial data, so the device error is checked before decoding.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EDataFileError(QStringLiteral("Cannot read data file (%1)").arg(file.errorString()), FFileName);

    // A byte-order mark decides; without one a given encoding is tried, then
    // UTF-8 when the bytes are valid UTF-8, then windows-1252.
    QString text;
    QByteArrayView body(bytes);
    if (body.startsWith(kBomUtf8)) {
        // Bytes that are not UTF-8 after the mark (a file name that is not
        // UTF-8) are kept as such names keep them, and written back as they
        // came.
        text = TextFromStoredBytes(body.sliced(3));
        FReadForm = TWriteForm::Utf8Bom;
    } else if (body.startsWith(kBomUtf16LE)) {
        text = QStringDecoder(QStringConverter::Utf16LE)(body.sliced(2));
        FReadForm = TWriteForm::Utf16LE;
    } else if (body.startsWith(kBomUtf16BE)) {
        text = QStringDecoder(QStringConverter::Utf16BE)(body.sliced(2));
        FReadForm = TWriteForm::Utf16BE;
    } else if (auto given = FEncoding ? DecodeStrict(body, *FEncoding) : std::nullopt) {
        text = *given;
        FReadForm = TWriteForm::Utf8Bom; // not used: a given encoding decides the writing
    } else if (IsAscii(body)) {
        text = QString::fromLatin1(body);
        FReadForm = TWriteForm::Ascii;
    } else if (auto utf8 = DecodeStrict(body, QStringConverter::Utf8)) {
        text = *utf8;
        FReadForm = TWriteForm::Utf8;
    } else {
        // The last resort never fails, since every byte has a windows-1252 character.
        text = DecodeCp1252(body);
        FReadForm = TWriteForm::Ansi;
    }
    FLineBreak = FirstLineBreak(text);
    SetStrings(SplitLines(text));
    // SetStrings marks the store modified; it is cleared because memory now matches the disk.
    FModified = false;
}

void TMemDataFile::Clear()
{
    // Only a store that held something counts as changed, so clearing an empty store writes
    // nothing.
    if (!FSections.isEmpty() || !FPreamble.isEmpty() || !FTail.isEmpty())
        FModified = true;
    FSections.clear();
    FPreamble.clear();
    FTail.clear();
}

const TMemDataFile::TDataSection *TMemDataFile::FindSection(const QString &Section) const
{
    // With duplicate section names the first one wins, here and in every lookup that goes through
    // FindSection.
    for (const TDataSection &s : FSections)
        if (SameName(s.Name, Section))
            return &s;
    return nullptr;
}

TMemDataFile::TDataSection *TMemDataFile::FindSection(const QString &Section)
{
    for (TDataSection &s : FSections)
        if (SameName(s.Name, Section))
            return &s;
    return nullptr;
}

TMemDataFile::TDataSection &TMemDataFile::AddSection(const QString &Section)
{
    // No check for an existing section: callers look it up first. The new section goes to the end
    // with no leading comments.
    FSections.append(TDataSection{Section, {}, {}});
    FModified = true;
    return FSections.last();
}

// The value is returned as stored, untrimmed: "Key= 5" gives " 5", and "Key =5" has the name "Key
// " and does not match "Key".
QString TMemDataFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const TDataSection *s = FindSection(Section);
    if (!s)
        return Default;
    for (const TDataLine &line : s->Lines) {
        if (line.Hidden || !IsValueLine(line.Text))
            continue;
        const qsizetype eq = line.Text.indexOf(QLatin1Char('='));
        if (SameName(line.Text.left(eq), Ident))
            return line.Text.mid(eq + 1);
    }
    return Default;
}

// The first matching line is changed in place and keeps its position; identical text leaves
// FModified alone, and a new key goes to the end of the section.
void TMemDataFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    const QString newLine = Ident + QLatin1Char('=') + Value;
    TDataSection *s = FindSection(Section);
    if (!s)
        s = &AddSection(Section);
    for (TDataLine &line : s->Lines) {
        if (line.Hidden || !IsValueLine(line.Text) || !SameName(LineName(line.Text), Ident))
            continue;
        if (line.Text != newLine) {
            line.Text = newLine;
            FModified = true;
        }
        return;
    }
    s->Lines.append(TDataLine{newLine, false});
    FModified = true;
}

// Turns a matching "name=value" line into the bare name, or appends the bare name when no value
// line matches.
void TMemDataFile::WriteValue(const QString &Section, const QString &Ident)
{
    TDataSection *s = FindSection(Section);
    if (!s)
        s = &AddSection(Section);
    for (TDataLine &line : s->Lines) {
        if (line.Hidden || !IsValueLine(line.Text) || !SameName(LineName(line.Text), Ident))
            continue;
        line.Text = Ident;
        FModified = true;
        return;
    }
    s->Lines.append(TDataLine{Ident, false});
    FModified = true;
}

// Lists the name of each visible line, including the empty name of a bare line.
void TMemDataFile::ReadSection(const QString &Section, QStringList &Strings) const
{
    Strings.clear();
    if (const TDataSection *s = FindSection(Section))
        for (const TDataLine &line : s->Lines)
            if (!line.Hidden)
                Strings.append(LineName(line.Text));
}

void TMemDataFile::ReadSections(QStringList &Strings) const
{
    Strings.clear();
    // Sections come in file order, duplicates included.
    for (const TDataSection &s : FSections)
        Strings.append(s.Name);
}

void TMemDataFile::ReadSectionValues(const QString &Section, QStringList &Strings) const
{
    Strings.clear();
    if (const TDataSection *s = FindSection(Section))
        for (const TDataLine &line : s->Lines)
            if (!line.Hidden)
                Strings.append(line.Text);
}

void TMemDataFile::EraseSection(const QString &Section)
{
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (!SameName(FSections[i].Name, Section))
            continue;
        // Comments written above the erased header stay where they were.
        QStringList leading = FSections[i].Leading;
        FSections.removeAt(i);
        if (!leading.isEmpty()) {
            if (i < FSections.size())
                FSections[i].Leading = leading + FSections[i].Leading;
            else
                FTail = leading + FTail;
        }
        FModified = true;
        return;
    }
}

void TMemDataFile::DeleteKey(const QString &Section, const QString &Ident)
{
    TDataSection *s = FindSection(Section);
    if (!s)
        return;
    for (qsizetype i = 0; i < s->Lines.size(); ++i) {
        const TDataLine &line = s->Lines[i];
        if (line.Hidden || !IsValueLine(line.Text) || !SameName(LineName(line.Text), Ident))
            continue;
        // Only the first matching line is removed; later duplicates remain.
        s->Lines.removeAt(i);
        FModified = true;
        return;
    }
}

void TMemDataFile::RenameSection(const QString &Section, const QString &NewName)
{
    TDataSection *s = FindSection(Section);
    // A rename that differs only in case still counts as a change.
    if (!s || s->Name == NewName)
        return;
    s->Name = NewName;
    FModified = true;
}

void TMemDataFile::Rename(const QString &FileName, bool Reload)
{
    FFileName = FileName;
    // Reload reads the new file and drops unsaved edits.
    if (Reload)
        LoadFromDisk();
    else
        FModified = true; // the contents are not yet in the new file
}

// Appends to List rather than replacing it; each section is followed by one blank line, which
// SetStrings drops again on reading.
void TMemDataFile::GetStrings(QStringList &List) const
{
    List.append(FPreamble);
    for (const TDataSection &s : FSections) {
        List.append(s.Leading);
        List.append(QLatin1Char('[') + s.Name + QLatin1Char(']'));
        for (const TDataLine &line : s.Lines)
            List.append(line.Text);
        List.append(QString());
    }
    List.append(FTail);
}

void TMemDataFile::SetStrings(const QStringList &List)
{
    // Rebuilds the whole store: text before the first header becomes the preamble, comment lines
    // attach to what follows them, and comment lines after the last value become the tail.
    Clear();
    FModified = true;
    qsizetype sections = 0;
    for (const QString &line : List)
        if (IsHeaderLine(line))
            ++sections;
    FSections.reserve(sections);
    QStringList pending; // comments and blank lines not yet placed
    TDataSection *current = nullptr;
    for (const QString &line : List) {
        // Until the first header appears, every line, headers excepted, is preamble.
        if (!current && !IsHeaderLine(line)) {
            FPreamble.append(line); // kept for the rewrite, never read
            continue;
        }
        if (IsHeaderLine(line)) {
            // The writer puts one blank line after each section, so blank lines
            // right after the previous section are not kept again.
            if (current)
                DropLeadingBlanks(pending);
            // The lines move to the section and the next ones start a new list:
            // a list that lost its first lines keeps that room, and a shared
            // one carries it into the copy made for the next line, so each
            // section's list would be larger than the last.
            FSections.append(TDataSection{line.mid(1, line.size() - 2), std::move(pending), {}});
            // The moved-from list is reset so the next section starts with an empty, fresh one.
            pending = QStringList();
            current = &FSections.last();
            continue;
        }
        // Comment and blank lines wait until a value line or header decides their place: before a
        // value line they become its hidden lines, before a header they become that section's
        // Leading.
        if (IsHiddenLine(line)) {
            pending.append(line);
            continue;
        }
        for (const QString &p : std::as_const(pending))
            current->Lines.append(TDataLine{p, true});
        pending.clear();
        current->Lines.append(TDataLine{line, false});
    }
    // Without any header everything is already in the preamble, so there is no tail.
    if (current) {
        DropLeadingBlanks(pending);
        DropTrailingBlanks(pending);
        FTail = pending;
    }
}

// A given encoding always decides; otherwise the form read is kept while the text still fits it,
// and UTF-8 with a mark is used when it does not.
QByteArray TMemDataFile::EncodeForWrite(const QString &Text) const
{
    // A name that is not UTF-8 keeps its bytes, behind a mark so that they
    // are read back the same way.
    auto utf8Bom = [&] { return kBomUtf8 + StoredBytesFromText(Text); };
    if (FEncoding) {
        if (*FEncoding == QStringConverter::Utf16LE)
            return kBomUtf16LE + QStringEncoder(QStringConverter::Utf16LE)(Text);
        if (*FEncoding == QStringConverter::Utf16BE)
            return kBomUtf16BE + QStringEncoder(QStringConverter::Utf16BE)(Text);
        return utf8Bom();
    }
    switch (FReadForm) {
    case TWriteForm::Utf8:
        // UTF-8 without a mark stays so unless the text holds raw bytes kept from a name that is
        // not UTF-8.
        if (HoldsRawBytes(Text))
            return utf8Bom();
        return Text.toUtf8();
    case TWriteForm::Utf16LE:
        return kBomUtf16LE + QStringEncoder(QStringConverter::Utf16LE)(Text);
    case TWriteForm::Utf16BE:
        return kBomUtf16BE + QStringEncoder(QStringConverter::Utf16BE)(Text);
    case TWriteForm::Ascii:
        if (IsAsciiText(Text))
            return Text.toLatin1();
        return utf8Bom();
    case TWriteForm::Ansi:
        // windows-1252 is kept while every character has a byte in it.
        if (auto bytes = EncodeCp1252(Text))
            return *bytes;
        return utf8Bom();
    case TWriteForm::Utf8Bom:
    // Files read with a UTF-8 mark and new files fall through to UTF-8 with a mark.
    case TWriteForm::New:
        break;
    }
    return utf8Bom();
}

void TMemDataFile::UpdateFile()
{
    // An unchanged store is not written, but a missing file is created even when nothing changed.
    if (!FModified && QFileInfo::exists(FFileName))
        return;
    QStringList lines;
    GetStrings(lines);
    QString text;
    // Every line ends with the stored break, the last one included.
    for (const QString &line : std::as_const(lines)) {
        text += line;
        text += FLineBreak;
    }
    const QByteArray bytes = EncodeForWrite(text);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EDataFileError(QStringLiteral("Cannot open data file for writing (%1)").arg(file.errorString()),
                             FFileName);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EDataFileError(QStringLiteral("Cannot write data file (%1)").arg(file.errorString()), FFileName);
    // Cleared only after a successful commit; a throw leaves the store marked modified.
    FModified = false;
}

// ---------------------------------------------------------------------------

void ForceDirectoryPath(const QString &Path)
{
    QString path = Path;
    // A trailing "/" is dropped, except when the path is just "/".
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    QDir().mkpath(path); // creates the missing parents first; a failure is ignored
}

QString ReadDataFileSectionText(const QString &FileName, const QString &Section, QStringList *List)
{
    QStringList own;
    // The caller's list, when given, receives the lines as well as the returned text.
    QStringList &lines = List ? *List : own;
    lines.clear();
    // A file that cannot be read gives empty text and an empty list, since the constructor throws
    // before any lines are read.
    try {
        TMemDataFile file(FileName);
        file.ReadSectionValues(Section, lines);
    } catch (const EDataFileError &) {
        return QString();
    }
    QString text;
    for (const QString &line : std::as_const(lines)) {
        text += line;
        // Each line ends with CR LF whatever break the file itself uses.
        text += QLatin1String("\r\n");
    }
    return text;
}
