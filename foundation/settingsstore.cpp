/*
 * Reads and writes settings either through TRegistry or, in file mode, through an in-memory copy
 * of the ini sections loaded when the object is created. Each write or delete is applied to that
 * copy at once and is also kept as a closure in m_changes. Flush, which the destructor runs,
 * replays those closures onto the file as it then is through UpdateIniSectionsFile, and then
 * adopts the merged result. Values are stored as text, passing through EncodeValue and DecodeValue
 * so they survive the line format. The export and import marker functions at the end use
 * short-lived objects on the common key.
 */
#include "settingsstore.h"

#include <QFile>

QString SettingsFileFolder;
bool SettingsFileMode = false;
bool SettingsRegistryForced = false;

namespace {

const QString CommonKey = QStringLiteral("\\Software\\Dorwen Harrowmere\\Common");
const QString ExportMarker = QStringLiteral("EditorExportMode");

// A name or section is one line of the file: a line break inside it would
// end the line and could start a section of its own, so it becomes a blank.
QString OneLine(QString Text)
{
    // Text is taken by value, so replacing characters in place leaves the caller's string
    // untouched.
    for (QChar &c : Text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return Text;
}

// Whether a value text can stand in the file as it is: the reader trims a
// line and ends it at a line break, and a text in double quotes is read as
// an escaped one.
bool PlainValueFits(const QString &Text)
{
    if (Text.isEmpty())
        return true;
    // The reader trims lines, so a value such as " a" would lose its blank unless it is quoted.
    if (Text.front().isSpace() || Text.back().isSpace())
        return false;
    // A text with quotes at both ends is quoted again so that DecodeValue does not take it for an
    // encoded one: "ab" with its quotes is stored as ""ab"".
    if (Text.size() >= 2 && Text.front() == u'"' && Text.back() == u'"')
        return false;
    // Control characters include DEL, and any of them would break or end the line.
    for (QChar c : Text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// The stored form of a value: the text itself when it fits the line format,
// else the text in double quotes with "\" doubled, CR, LF and tab as "\r",
// "\n" and "\t" and other control characters as "\uHHHH".
QString EncodeValue(const QString &Text)
{
    if (PlainValueFits(Text))
        return Text;
    QString out;
    out.reserve(Text.size() + 8);
    out += u'"';
    for (QChar c : Text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// The value a stored text stands for. A quoted text is decoded only when it
// is exactly what EncodeValue writes for the result, so that a value written
// in quotes by hand or by an older version (such as "abc") keeps its quotes.
QString DecodeValue(const QString &Stored)
{
    // A text that is not enclosed in quotes, including a lone quote character, is returned as
    // stored.
    if (Stored.size() < 2 || Stored.front() != u'"' || Stored.back() != u'"')
        return Stored;
    QString out;
    out.reserve(Stored.size());
    // end indexes the closing quote, so the loop walks only the inside of the quotes.
    const qsizetype end = Stored.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = Stored[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash just before the closing quote has no escape letter, so the stored text is
        // taken literally.
        if (i + 1 >= end)
            return Stored;
        const QChar e = Stored[++i];
        if (e == u'\\')
            out += u'\\';
        else if (e == u'r')
            out += u'\r';
        else if (e == u'n')
            out += u'\n';
        else if (e == u't')
            out += u'\t';
        else if (e == u'u' && i + 4 < end) {
            bool ok = false;
            const uint code = Stored.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok)
                return Stored;
            out += QChar(char16_t(code));
            // This skips the four digits; the loop's ++i then moves past the last one.
            i += 4;
        } else {
            return Stored;
        }
    }
    return EncodeValue(out) == Stored ? out : Stored;
}

// Text to integer as the settings file takes it: decimal with an optional
// sign, or hexadecimal after "$" or "0x"; Default for anything else.
int TextToInt(const QString &Text, int Default)
{
    // Worked example: "-$10" sets negative, parses $10 as 16 and returns -16.
    QString t = Text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    bool ok = false;
    qlonglong n = 0;
    if (t.startsWith(u'$'))
        n = t.mid(1).toLongLong(&ok, 16), ok = ok && !t.mid(1).isEmpty() && n <= 0xFFFFFFFFLL;
    else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toLongLong(&ok, 16), ok = ok && n <= 0xFFFFFFFFLL;
    else {
        // Only ASCII digits may follow the sign, so "1.5" or "1e3" give Default. isDigit also
        // admits digits of other scripts, which the >127 test rejects. An empty t passes the loop,
        // but toLongLong then fails and the result is Default.
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > 127)
                return Default;
        n = t.toLongLong(&ok, 10);
        // "2147483648" gives Default, while "-2147483648" is kept because -n equals INT32_MIN.
        if (ok && (negative ? -n < INT32_MIN : n > INT32_MAX))
            return Default;
        return ok ? static_cast<int>(negative ? -n : n) : Default;
    }
    if (!ok)
        return Default;
    // Hexadecimal texts cover the 32 bits, "$FFFFFFFF" being -1.
    const int value = static_cast<int>(static_cast<quint32>(n));
    return negative ? -value : value;
}

// Writes local time in the shortest of three formats that loses nothing: milliseconds only when
// they are non-zero, and the time only when it is not midnight.
QString DateToText(const QDateTime &Value)
{
    const QDateTime local = Value.toLocalTime();
    if (local.time().msec() != 0)
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (local.time() != QTime(0, 0))
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return local.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime TextToDate(const QString &Text)
{
    // Tries the longest format first. "yyyy-MM-dd HH:mm" is accepted on reading although
    // DateToText never writes it.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(Text.trimmed(), QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    // Unparseable text gives the same zero date as a missing value.
    return DateNumberToDateTime(0);
}

// S is a direct child of P: P, a backslash, then a non-empty name without
// further backslashes.
bool IsDirectChild(const QString &S, const QString &P)
{
    // With P = "A\B": "A\B\C" is a child, "A\B\C\D" is not, and "A\BC" is not because the
    // character after P is not a backslash. The prefix comparison ignores case.
    if (S.size() <= P.size() + 1 || !S.startsWith(P, Qt::CaseInsensitive) || S[P.size()] != u'\\')
        return false;
    return !S.mid(P.size() + 1).contains(u'\\');
}

} // namespace

QString SettingsFilePath()
{
    // An empty folder yields the bare file name, which is resolved against the working directory.
    QString folder = SettingsFileFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("settings.dat");
}

TRegistryAPI::TRegistryAPI(bool pUseFile)
    : m_useFile((pUseFile || SettingsFileMode) && !SettingsRegistryForced)
{
    if (m_useFile) {
        m_filePath = SettingsFilePath();
        QString error;
        // A load failure is only logged; the object still works in file mode.
        if (!LoadIniSectionsFile(m_filePath, m_file, &error))
            qWarning("%s", qPrintable(error));
    } else {
        m_registry = std::make_unique<TRegistry>();
    }
    // Also sets m_rootKeyName, which Section() uses as prefix. Without this call, section names
    // would lack the root name.
    SetRootKey(HKEY_CURRENT_USER);
}

TRegistryAPI::~TRegistryAPI()
{
    QString error;
    // Only file mode flushes here; registry changes are written by the registry's own Flush.
    if (m_useFile && !Flush(&error))
        qWarning("Settings not saved: %s", qPrintable(error));
}

HKEY TRegistryAPI::RootKey() const
{
    return m_useFile ? m_rootKeyINI : m_registry->RootKey();
}

void TRegistryAPI::SetRootKey(HKEY Value)
{
    if (m_useFile)
        m_rootKeyINI = Value;
    else
        m_registry->SetRootKey(Value);
    // RootKeyToName gives empty text for an unknown key, which then keeps the previous name.
    const QString name = RootKeyToName(Value);
    if (!name.isEmpty())
        m_rootKeyName = name;
}

QString TRegistryAPI::CurrentPath() const
{
    return m_useFile ? m_pathINIStr : m_registry->CurrentPath();
}

QString TRegistryAPI::Section() const
{
    // For example, root name "HKEY_CURRENT_USER" with an opened path "\Software\X" gives
    // "HKEY_CURRENT_USER\Software\X".
    return m_rootKeyName + m_pathINIStr;
}

QString TRegistryAPI::SectionFor(const QString &Key) const
{
    return m_rootKeyName + Key;
}

std::optional<QString> TRegistryAPI::FileValue(const QString &Name) const
{
    const TIniSection *s = m_file.Section(Section());
    // The name is made one line and trimmed exactly as WriteText stores it, so reads find what
    // writes stored.
    const QString *stored = s ? s->Value(OneLine(Name).trimmed()) : nullptr;
    if (!stored)
        return std::nullopt;
    return DecodeValue(*stored);
}

void TRegistryAPI::Change(const std::function<void(TIniSections &)> &Apply)
{
    // Applying the change to the local copy now lets this object's reads see its own writes. The
    // kept closure is replayed onto the file at Flush.
    Apply(m_file);
    m_changes.append(Apply);
}

bool TRegistryAPI::OpenKey(const QString &Key, bool CanCreate)
{
    if (!m_useFile)
        return m_registry->OpenKey(Key, CanCreate);
    // With CanCreate the key opens without a check, and OpenKey writes no section itself. Without
    // it, the key counts as existing if it has its own section or at least one direct child
    // section.
    bool found = CanCreate;
    if (!found) {
        const QString name = SectionFor(Key);
        found = m_file.IndexOfSection(name) >= 0;
        for (qsizetype i = m_file.Sections.size() - 1; !found && i >= 0; --i)
            found = IsDirectChild(m_file.Sections[i].Name, name);
    }
    // A failed open leaves the previous path open.
    if (found)
        m_pathINIStr = Key;
    return found;
}

void TRegistryAPI::CloseKey()
{
    if (m_useFile)
        m_pathINIStr.clear();
    else
        m_registry->CloseKey();
}

bool TRegistryAPI::KeyExists(const QString &Key) const
{
    if (!m_useFile)
        return m_registry->KeyExists(Key);
    // Unlike OpenKey, only the key's own section counts here.
    return m_file.IndexOfSection(SectionFor(Key)) >= 0;
}

bool TRegistryAPI::DeleteKey(const QString &Key)
{
    if (!m_useFile)
        return m_registry->DeleteKey(Key);
    const QString name = SectionFor(Key);
    // Only that exact section is erased; the sections of sub-keys remain.
    Change([name](TIniSections &t) { t.EraseSection(name); });
    return true;
}

void TRegistryAPI::GetKeyNames(QStringList &Strings) const
{
    if (!m_useFile) {
        Strings = m_registry->GetKeyNames();
        return;
    }
    Strings = m_file.SectionNames();
    const QString parent = Section();
    // The list is walked backwards so that removeAt does not skip entries. Children are cut to
    // their last path component.
    for (qsizetype i = Strings.size() - 1; i >= 0; --i) {
        if (IsDirectChild(Strings[i], parent))
            Strings[i] = Strings[i].mid(Strings[i].lastIndexOf(u'\\') + 1);
        else
            Strings.removeAt(i);
    }
}

bool TRegistryAPI::ValueExists(const QString &Name) const
{
    if (!m_useFile)
        return m_registry->ValueExists(Name);
    return FileValue(Name).has_value();
}

void TRegistryAPI::GetValueNames(QStringList &Strings) const
{
    if (!m_useFile) {
        Strings = m_registry->GetValueNames();
        return;
    }
    const TIniSection *s = m_file.Section(Section());
    Strings = s ? s->ValueNames() : QStringList();
}

TRegDataType TRegistryAPI::GetDataType(const QString &ValueName) const
{
    return m_useFile ? rdString : m_registry->GetDataType(ValueName);
}

QString TRegistryAPI::ReadString(const QString &Name) const
{
    if (!m_useFile)
        return m_registry->ReadString(Name);
    return FileValue(Name).value_or(QString());
}

int TRegistryAPI::ReadInteger(const QString &Name) const
{
    if (!m_useFile)
        return m_registry->ReadInteger(Name);
    const std::optional<QString> v = FileValue(Name);
    // A value that is present but unparseable also gives 0.
    return v ? TextToInt(*v, 0) : 0;
}

bool TRegistryAPI::ReadBool(const QString &Name) const
{
    if (!m_useFile)
        return m_registry->ReadBool(Name);
    // Any non-zero integer reads as true. A text such as "true" parses to 0 and so reads as false.
    return ReadInteger(Name) != 0;
}

QDateTime TRegistryAPI::ReadDate(const QString &Name) const
{
    if (!m_useFile)
        return m_registry->ReadDate(Name);
    const std::optional<QString> v = FileValue(Name);
    return v ? TextToDate(*v) : DateNumberToDateTime(0);
}

void TRegistryAPI::WriteText(const QString &Name, const QString &Text)
{
    // The section and name are captured by value at write time, so a later OpenKey cannot move the
    // write when Flush replays it.
    const QString section = OneLine(Section());
    const QString name = OneLine(Name).trimmed();
    const QString text = EncodeValue(Text);
    Change([section, name, text](TIniSections &t) { t.SetValue(section, name, text); });
}

void TRegistryAPI::WriteString(const QString &Name, const QString &Value)
{
    if (!m_useFile)
        m_registry->WriteString(Name, Value);
    else
        WriteText(Name, Value);
}

void TRegistryAPI::WriteInteger(const QString &Name, int Value)
{
    if (!m_useFile)
        m_registry->WriteInteger(Name, Value);
    else
        WriteText(Name, QString::number(Value));
}

void TRegistryAPI::WriteBool(const QString &Name, bool Value)
{
    if (!m_useFile)
        m_registry->WriteBool(Name, Value);
    else
        WriteText(Name, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegistryAPI::WriteDate(const QString &Name, const QDateTime &Value)
{
    if (!m_useFile)
        m_registry->WriteDate(Name, Value);
    else
        WriteText(Name, DateToText(Value));
}

bool TRegistryAPI::DeleteValue(const QString &Name)
{
    if (!m_useFile)
        return m_registry->DeleteValue(Name);
    const QString section = Section();
    const QString name = OneLine(Name).trimmed();
    Change([section, name](TIniSections &t) {
        if (TIniSection *s = t.Section(section))
            s->RemoveValue(name);
    });
    // Returns true whether or not the value existed.
    return true;
}

bool TRegistryAPI::Flush(QString *Error)
{
    if (!m_useFile)
        return FlushRegistry(Error);
    // An object that changed nothing does not touch the file.
    if (m_changes.isEmpty())
        return true;
    const QList<std::function<void(TIniSections &)>> changes = m_changes;
    TIniSections merged;
    // The closures run on the file as read now, not on m_file, so changes made by other writers
    // since construction survive.
    const bool ok = UpdateIniSectionsFile(
        m_filePath,
        [&](TIniSections &t) {
            for (const auto &c : changes)
                c(t);
        },
        &merged, Error);
    // On failure, m_changes and m_file stay as they were, so a later Flush can retry.
    if (!ok)
        return false;
    m_changes.clear();
    // Clearing the list prevents a second replay. Adopting the merged sections lets later reads
    // see other writers' changes too.
    m_file = std::move(merged);
    return true;
}

void BeginSettingsExport()
{
    // The flag is set before the object is created, so this object and every later one use the
    // file unless the registry is forced.
    SettingsFileMode = true;
    TRegistryAPI reg(true);
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKey(CommonKey, true))
        reg.WriteBool(ExportMarker, true);
}

bool ReadSettingsImportMarker()
{
    TRegistryAPI reg(true);
    // The object's destructor flushes the removal below when the function returns.
    if (!reg.OpenKey(CommonKey, false) || !reg.ValueExists(ExportMarker))
        return false;
    const bool marked = reg.ReadBool(ExportMarker);
    // A marker set to false is deleted. A true marker is left for FinalizeSettingsStore.
    if (!marked)
        reg.DeleteValue(ExportMarker);
    return marked;
}

void FinalizeSettingsStore()
{
    // Only acts after a run whose settings were forced into the registry.
    if (!SettingsRegistryForced)
        return;
    const QString path = SettingsFilePath();
    // Returns when there is no file or when it was removed.
    if (!QFile::exists(path) || QFile::remove(path))
        return;
    // The file stays (read-only folder ...): at least the import is not
    // repeated at the next start.
    QString error;
    const bool ok = UpdateIniSectionsFile(
        path,
        [](TIniSections &t) {
            // The section name is built the same way Section() builds it for HKEY_CURRENT_USER and
            // the common key.
            if (TIniSection *s = t.Section(QStringLiteral("HKEY_CURRENT_USER") + CommonKey))
                s->RemoveValue(ExportMarker);
        },
        nullptr, &error);
    // A failure here is only logged.
    if (!ok)
        qWarning("%s", qPrintable(error));
}
