/*
 * Keeps one process-wide, file-backed tree of keys and typed values, and gives TRegistry objects a
 * view of it. Every read goes to the in-memory tree under one mutex. Every change is applied to
 * that tree at once and also queued as a replayable closure. The first live TRegistry reloads the
 * file when its time or size changed; the last one to go replays the queued closures onto the
 * file's current content and takes the merged result as the new tree. Names are escaped before
 * they reach the file, and values are stored as text with a type prefix that is decoded on each
 * read.
 */
#include "registry.h"

#include "inisections.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

namespace {

using Change = std::function<void(TIniSections &)>;

// The process-wide tree: the file's content as last read or written, plus the
// changes made since then, replayed onto the file's current content when the
// tree is written.
struct Backend {
    std::recursive_mutex mutex;
    QString overridePath;
    bool loaded = false;
    TIniSections tree;
    // Changes since the last successful write, in call order; while any are queued the tree is
    // never reloaded from the file.
    QList<Change> pending;
    // Number of live TRegistry objects; loading happens when it rises from 0 and writing when it
    // falls to 0.
    int openObjects = 0;
    // Time and size of the file when it was last read or written; an invalid time and -1 stand for
    // no file, so a file that appears later triggers a load.
    QDateTime fileTime;
    qint64 fileSize = -1;
};

Backend &TheBackend()
{
    static Backend b;
    return b;
}

QString DefaultRegistryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, and .config in the home folder is used
    // instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Dorwen Harrowmere/registry.dat");
}

QString PathOf(const Backend &b)
{
    // An empty override means the default path, which is read from the environment again on each
    // call.
    return b.overridePath.isEmpty() ? DefaultRegistryPath() : b.overridePath;
}

bool StartsWithCI(const QString &Text, const QString &Prefix)
{
    return Text.startsWith(Prefix, Qt::CaseInsensitive);
}

// Every key's parents exist as keys of their own (a file edited by hand may
// hold only the deeper sections).
void AddMissingParents(TIniSections &Tree)
{
    const QStringList names = Tree.SectionNames();
    for (const QString &name : names) {
        qsizetype first = name.indexOf(u'\\');
        if (first < 0)
            continue;
        // The search starts after the first "\", so the root level never gets a section. For
        // "R\A\B\C" this adds "R\A" and "R\A\B" when missing, and never the name itself.
        qsizetype next = name.indexOf(u'\\', first + 1);
        while (next > 0) {
            if (Tree.IndexOfSection(name.left(next)) < 0)
                Tree.EnsureSection(name.left(next));
            next = name.indexOf(u'\\', next + 1);
        }
    }
}

void CreateKeyIn(TIniSections &Tree, const QString &Section)
{
    // The root (no "\") needs no section; every level below it gets one.
    qsizetype next = Section.indexOf(u'\\');
    // For "R\A\B" the loop sees "R\A" and then, once no "\" is left, the whole "R\A\B".
    while (next > 0) {
        next = Section.indexOf(u'\\', next + 1);
        const QString level = next < 0 ? Section : Section.left(next);
        if (Tree.IndexOfSection(level) < 0)
            Tree.EnsureSection(level);
    }
}

bool DeleteKeyIn(TIniSections &Tree, const QString &Section)
{
    const QString prefix = Section + u'\\';
    bool found = false;
    // The walk runs backwards so removeAt does not skip the entry after a removed one. The "\" in
    // the prefix keeps "R\AB" from matching when "R\A" is deleted.
    for (qsizetype i = Tree.Sections.size() - 1; i >= 0; --i) {
        const QString &name = Tree.Sections[i].Name;
        if (name.compare(Section, Qt::CaseInsensitive) == 0 || StartsWithCI(name, prefix)) {
            Tree.Sections.removeAt(i);
            found = true;
        }
    }
    return found;
}

void LoadIfNeeded(Backend &b)
{
    const QString path = PathOf(b);
    const QFileInfo info(path);
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // There is no reload while changes are pending, so a reload never wipes out the in-memory
    // effect of queued changes; otherwise a reload happens only when the file's time or size moved
    // since the last read.
    if (b.loaded && (!b.pending.isEmpty() || (time == b.fileTime && size == b.fileSize)))
        return;
    TIniSections tree;
    QString error;
    // After a failed read, a tree that is already loaded is kept. The first attempt still takes
    // the result as the tree and marks the backend loaded.
    if (!LoadIniSectionsFile(path, tree, &error)) {
        qWarning("%s", qPrintable(error));
        if (b.loaded)
            return;
    }
    AddMissingParents(tree);
    b.tree = std::move(tree);
    b.loaded = true;
    b.fileTime = time;
    b.fileSize = size;
}

bool FlushLocked(Backend &b, QString *Error)
{
    if (b.pending.isEmpty())
        return true;
    const QString path = PathOf(b);
    const QList<Change> changes = b.pending;
    TIniSections merged;
    // Each queued change is replayed in order onto the file's content as it is now, after missing
    // parents are filled in, so values other processes wrote in the meantime stay. The merged
    // result becomes the tree.
    const bool ok = UpdateIniSectionsFile(
        path,
        [&](TIniSections &data) {
            AddMissingParents(data);
            for (const Change &c : changes)
                c(data);
        },
        &merged, Error);
    // On failure the changes stay queued and the tree keeps their effect, so a later flush can
    // retry.
    if (!ok)
        return false;
    b.pending.clear();
    b.tree = std::move(merged);
    const QFileInfo info(path);
    // Records the stamp of the file just written, so the next load does not read it again.
    b.fileTime = info.lastModified();
    b.fileSize = info.size();
    return true;
}

void Record(Backend &b, const Change &C)
{
    // The change is applied to the tree at once so reads see it, and queued for replay at the next
    // flush; for that replay the closures capture their names by value.
    C(b.tree);
    b.pending.append(C);
}

// Escaping inside the file: "\" doubles, control characters become "\uHHHH";
// names also escape "=", a leading "[" or ";" and blanks at either end, which
// the line format would otherwise swallow.
QString EscapeText(const QString &Text, bool IsName)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        const bool atEdge = i == 0 || i == Text.size() - 1;
        bool escape = c.unicode() < 0x20 || c.unicode() == 0x7F;
        if (IsName)
            escape = escape || c == u'=' || (i == 0 && (c == u'[' || c == u';'))
                     || (atEdge && c.isSpace());
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (escape)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

QString UnescapeText(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\\' && i + 1 < Text.size()) {
            if (Text[i + 1] == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
            if (Text[i + 1] == u'u' && i + 5 < Text.size()) {
                bool ok = false;
                const uint code = Text.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(char16_t(code));
                    i += 5;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

struct TypedValue {
    TRegDataType type = rdUnknown;
    QString text;
    int integer = 0;
    QByteArray bytes;
};

TypedValue DecodeValue(const QString &Stored)
{
    TypedValue v;
    if (Stored.startsWith(QStringLiteral("s:"))) {
        QString body = Stored.mid(2);
        // One pair of surrounding quotes is stripped before unescaping; an unquoted body is taken
        // as it is.
        if (body.size() >= 2 && body.startsWith(u'"') && body.endsWith(u'"'))
            body = body.mid(1, body.size() - 2);
        v.type = rdString;
        v.text = UnescapeText(body);
    } else if (Stored.startsWith(QStringLiteral("i:"))) {
        bool ok = false;
        const qlonglong n = Stored.mid(2).toLongLong(&ok);
        // Accepts both the signed and the unsigned 32-bit range and keeps the low 32 bits, so
        // "i:4294967295" reads as -1, the same as "i:-1". Anything else leaves rdUnknown.
        if (ok && n >= INT32_MIN && n <= UINT32_MAX) {
            v.type = rdInteger;
            v.integer = static_cast<int>(static_cast<std::uint32_t>(n));
        }
    } else if (Stored.startsWith(QStringLiteral("b:"))) {
        const QByteArray hex = Stored.mid(2).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters it cannot read, so the result is turned back into hex and
        // compared. An odd length or a stray character leaves rdUnknown.
        if (bytes.toHex().compare(hex, Qt::CaseInsensitive) == 0) {
            v.type = rdBinary;
            v.bytes = bytes;
        }
    } else {
        // A line written by hand without a type is taken as text.
        v.type = rdString;
        v.text = Stored;
    }
    return v;
}

QString ErrorText(const char *Format, const QString &Name)
{
    return QString::fromLatin1(Format).arg(Name);
}

} // namespace

// An empty name marks an unknown root; the methods below use this as their check for a valid root
// key.
QString RootKeyToName(HKEY Key)
{
    switch (Key) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_PERFORMANCE_DATA: return QStringLiteral("HKEY_PERFORMANCE_DATA");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case HKEY_DYN_DATA: return QStringLiteral("HKEY_DYN_DATA");
    default: return QString();
    }
}

ERegistryException::ERegistryException(const QString &Message)
    : std::runtime_error(Message.toStdString()), m_message(Message)
{
}

QString RegistryFilePath()
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    return PathOf(b);
}

void SetRegistryFilePath(const QString &Path)
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    QString error;
    if (!FlushLocked(b, &error))
        qWarning("%s", qPrintable(error));
    // Pending changes are dropped even after a failed flush, so they never reach the new file.
    b.pending.clear();
    b.overridePath = Path;
    // The next TRegistry constructed while none is open loads the new file; objects already open
    // see an empty tree until then.
    b.loaded = false;
    b.tree = TIniSections();
    b.fileSize = -1;
    b.fileTime = QDateTime();
}

bool FlushRegistry(QString *Error)
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    return FlushLocked(b, Error);
}

double DateTimeToDateNumber(const QDateTime &Value)
{
    // Days are counted from the base day, and the fraction is the share of the day gone by in
    // local time. Before the base day the fraction is subtracted, so the day before at 06:00 gives
    // -1.25.
    static const QDate base(1899, 12, 30);
    const QDateTime local = Value.toLocalTime();
    const qint64 days = base.daysTo(local.date());
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime DateNumberToDateTime(double Value)
{
    static const QDate base(1899, 12, 30);
    // The integer part picks the day and the fraction's magnitude the time, so -1.25 becomes the
    // day before the base at 06:00. The time is capped at the day's last millisecond so rounding
    // never spills into the next day.
    const double whole = std::trunc(Value);
    const qint64 ms = std::llround(std::fabs(Value - whole) * 86400000.0);
    QDate date = base.addDays(static_cast<qint64>(whole));
    QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::min<qint64>(ms, 86399999)));
    return QDateTime(date, time);
}

TRegistry::TRegistry()
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    // Only the first of several live objects loads; later ones share the tree as it is.
    if (b.openObjects == 0)
        LoadIfNeeded(b);
    ++b.openObjects;
}

TRegistry::~TRegistry()
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    // The last object to go writes the pending changes; a failure is only logged, and the changes
    // stay queued.
    if (--b.openObjects == 0) {
        QString error;
        if (!FlushLocked(b, &error))
            qWarning("%s", qPrintable(error));
    }
}

void TRegistry::SetRootKey(HKEY Value)
{
    CloseKey();
    m_rootKey = Value;
}

QString TRegistry::SectionOf(const QString &RelPath) const
{
    const QString root = RootKeyToName(m_rootKey);
    return RelPath.isEmpty() ? root : root + u'\\' + RelPath;
}

QString TRegistry::Resolve(const QString &Key) const
{
    QStringList parts;
    // Relative keys build on the open key, while a leading "\" or no open key starts at the root.
    // Empty parts are skipped, so with "Software" open, "A\\B\" resolves to "Software\A\B".
    if (!Key.startsWith(u'\\') && m_open && !m_currentPath.isEmpty())
        parts = m_currentPath.split(u'\\');
    for (const QString &p : Key.split(u'\\', Qt::SkipEmptyParts))
        parts.append(p);
    return parts.join(u'\\');
}

bool TRegistry::OpenKey(const QString &Key, bool CanCreate)
{
    if (RootKeyToName(m_rootKey).isEmpty())
        return false;
    const QString rel = Resolve(Key);
    // An empty result is the root itself, which always exists. Passing "\" + rel keeps KeyExists
    // and CreateKey from resolving the path a second time against the open key.
    if (!rel.isEmpty() && !KeyExists(u'\\' + rel)) {
        if (!CanCreate || !CreateKey(u'\\' + rel))
            return false;
    }
    m_open = true;
    m_currentPath = rel;
    return true;
}

bool TRegistry::CreateKey(const QString &Key)
{
    const QString rel = Resolve(Key);
    if (RootKeyToName(m_rootKey).isEmpty() || rel.isEmpty())
        return false;
    // Control characters are refused in key paths. A key that already exists yields true without
    // queuing a change.
    for (QChar c : rel)
        if (c.unicode() < 0x20)
            return false;
    const QString section = SectionOf(rel);
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    if (b.tree.IndexOfSection(section) < 0)
        Record(b, [section](TIniSections &t) { CreateKeyIn(t, section); });
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_currentPath.clear();
}

bool TRegistry::KeyExists(const QString &Key) const
{
    if (RootKeyToName(m_rootKey).isEmpty())
        return false;
    const QString rel = Resolve(Key);
    if (rel.isEmpty())
        return true;
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    return b.tree.IndexOfSection(SectionOf(rel)) >= 0;
}

bool TRegistry::DeleteKey(const QString &Key)
{
    const QString rel = Resolve(Key);
    // The root itself cannot be deleted, and a missing key queues nothing.
    if (rel.isEmpty() || !KeyExists(u'\\' + rel))
        return false;
    const QString section = SectionOf(rel);
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    Record(b, [section](TIniSections &t) { DeleteKeyIn(t, section); });
    return true;
}

QStringList TRegistry::GetKeyNames() const
{
    // Only direct children count: sections under the prefix whose remainder holds no further "\".
    // AddMissingParents makes sure the intermediate levels exist as sections.
    const QString prefix = SectionOf(m_currentPath) + u'\\';
    QStringList names;
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    for (const TIniSection &s : b.tree.Sections) {
        if (!StartsWithCI(s.Name, prefix))
            continue;
        const QString rest = s.Name.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(u'\\'))
            names.append(rest);
    }
    return names;
}

QStringList TRegistry::GetValueNames() const
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    const TIniSection *s = b.tree.Section(SectionOf(m_currentPath));
    QStringList names;
    if (s)
        for (const QString &n : s->ValueNames())
            names.append(UnescapeText(n));
    return names;
}

bool TRegistry::ValueExists(const QString &Name) const
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    const TIniSection *s = b.tree.Section(SectionOf(m_currentPath));
    return s && s->Value(EscapeText(Name, true));
}

TRegDataType TRegistry::GetDataType(const QString &Name) const
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    const TIniSection *s = b.tree.Section(SectionOf(m_currentPath));
    const QString *stored = s ? s->Value(EscapeText(Name, true)) : nullptr;
    return stored ? DecodeValue(*stored).type : rdUnknown;
}

bool TRegistry::DeleteValue(const QString &Name)
{
    const QString section = SectionOf(m_currentPath);
    const QString name = EscapeText(Name, true);
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    const TIniSection *s = b.tree.Section(section);
    // A missing section or value returns false without queuing a change.
    if (!s || !s->Value(name))
        return false;
    Record(b, [section, name](TIniSections &t) {
        if (TIniSection *sec = t.Section(section))
            sec->RemoveValue(name);
    });
    return true;
}

namespace {

// The stored value of Name in Section, decoded; raises the registry's
// "Failed to get data" when it is missing.
TypedValue FetchValue(const QString &Section, const QString &Name)
{
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    const TIniSection *s = b.tree.Section(Section);
    const QString *stored = s ? s->Value(EscapeText(Name, true)) : nullptr;
    if (!stored)
        throw ERegistryException(ErrorText("Failed to get data for '%1'", Name));
    return DecodeValue(*stored);
}

} // namespace

QString TRegistry::ReadString(const QString &Name) const
{
    // Unlike the other reads, a missing string gives an empty result instead of raising.
    if (!ValueExists(Name))
        return QString();
    const TypedValue v = FetchValue(SectionOf(m_currentPath), Name);
    if (v.type != rdString && v.type != rdExpandString)
        throw ERegistryException(ErrorText("Invalid data type for '%1'", Name));
    return v.text;
}

int TRegistry::ReadInteger(const QString &Name) const
{
    const TypedValue v = FetchValue(SectionOf(m_currentPath), Name);
    if (v.type != rdInteger)
        throw ERegistryException(ErrorText("Invalid data type for '%1'", Name));
    return v.integer;
}

bool TRegistry::ReadBool(const QString &Name) const
{
    return ReadInteger(Name) != 0;
}

QDateTime TRegistry::ReadDate(const QString &Name) const
{
    const TypedValue v = FetchValue(SectionOf(m_currentPath), Name);
    // A date must be exactly 8 bytes: the little-endian bit pattern of the day number as a double.
    if (v.type != rdBinary || v.bytes.size() != 8)
        throw ERegistryException(ErrorText("Invalid data type for '%1'", Name));
    double number = 0;
    const quint64 raw = qFromLittleEndian<quint64>(v.bytes.constData());
    std::memcpy(&number, &raw, sizeof number);
    return DateNumberToDateTime(number);
}

QByteArray TRegistry::ReadBinaryData(const QString &Name) const
{
    const TypedValue v = FetchValue(SectionOf(m_currentPath), Name);
    if (v.type != rdBinary)
        throw ERegistryException(ErrorText("Invalid data type for '%1'", Name));
    return v.bytes;
}

void TRegistry::WriteTyped(const QString &Name, const QString &Text)
{
    // An unknown root raises before anything is queued.
    if (RootKeyToName(m_rootKey).isEmpty())
        throw ERegistryException(ErrorText("Failed to set data for '%1'", Name));
    const QString section = SectionOf(m_currentPath);
    const QString name = EscapeText(Name, true);
    Backend &b = TheBackend();
    std::lock_guard<std::recursive_mutex> g(b.mutex);
    // The replay also recreates the key chain, so the write lands even if another process removed
    // the key before the flush.
    Record(b, [section, name, Text](TIniSections &t) {
        CreateKeyIn(t, section);
        t.SetValue(section, name, Text);
    });
}

void TRegistry::WriteString(const QString &Name, const QString &Value)
{
    WriteTyped(Name, QStringLiteral("s:\"") + EscapeText(Value, false) + u'"');
}

void TRegistry::WriteInteger(const QString &Name, int Value)
{
    // Negative values are written signed, for example "i:-1", which DecodeValue accepts.
    WriteTyped(Name, QStringLiteral("i:") + QString::number(Value));
}

void TRegistry::WriteBool(const QString &Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteDate(const QString &Name, const QDateTime &Value)
{
    const double number = DateTimeToDateNumber(Value);
    quint64 raw = 0;
    // The double's bits are copied and then laid down little-endian, so the file reads the same on
    // either byte order.
    std::memcpy(&raw, &number, sizeof raw);
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(raw, bytes.data());
    WriteBinaryData(Name, bytes);
}

void TRegistry::WriteBinaryData(const QString &Name, const QByteArray &Value)
{
    WriteTyped(Name, QStringLiteral("b:") + QString::fromLatin1(Value.toHex()));
}
