#pragma once
// A registry of our own, kept in a file: the current user's settings as keys
// (paths of names joined by "\") holding typed values, as the system registry
// keeps them on other platforms.
//
// The file is $XDG_CONFIG_HOME/Dorwen Harrowmere/registry.dat (default
// ~/.config), mode 0600, in the format of the settings file: one section per
// key, named after its full path ("HKEY_CURRENT_USER\Software\..."), keys
// without values kept as empty sections. Values carry their type:
// "s:" and a quoted string, "i:" and a decimal 32-bit integer, "b:" and
// hexadecimal bytes.
//
// Names of keys and values are matched without regard to case; a trailing "\"
// is dropped from key paths. All objects of a process share one tree behind a
// mutex; when the last open object goes and something changed, the changes
// are merged into the file as it is then (so other processes' changes to
// other values survive) and written atomically.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// The name of a root key ("HKEY_CURRENT_USER" ...); empty for other values.
QString RootKeyToName(HKEY Key);

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Raised by typed reads: "Failed to get data for '%s'" when the value is
// missing, "Invalid data type for '%s'" when it has another type.
class ERegistryException : public std::runtime_error
{
public:
    explicit ERegistryException(const QString &Message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The registry file in use. Setting a path (tests use a temporary folder)
// writes out pending changes to the previous file and forgets the loaded
// tree; an empty path goes back to the default, which follows XDG_CONFIG_HOME.
QString RegistryFilePath();
void SetRegistryFilePath(const QString &Path);
// Writes pending changes now; false with a message when the file cannot be
// written (the changes stay pending).
bool FlushRegistry(QString *Error = nullptr);

class TRegistry
{
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    HKEY RootKey() const { return m_rootKey; }
    void SetRootKey(HKEY Value); // closes the current key
    // The open key's path below the root, without leading "\"; empty at the root.
    QString CurrentPath() const { return m_currentPath; }
    bool HasCurrentKey() const { return m_open; }

    // A path beginning with "\" is taken from the root, any other from the
    // open key.
    bool OpenKey(const QString &Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString &Key) { return OpenKey(Key, false); }
    bool CreateKey(const QString &Key);
    void CloseKey();
    bool KeyExists(const QString &Key) const;
    // Deletes the key with all its sub-keys; false when it does not exist.
    bool DeleteKey(const QString &Key);
    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;
    bool ValueExists(const QString &Name) const;
    TRegDataType GetDataType(const QString &Name) const;
    bool DeleteValue(const QString &Name);

    QString ReadString(const QString &Name) const;
    int ReadInteger(const QString &Name) const;
    bool ReadBool(const QString &Name) const;
    // Dates are kept as 8 bytes holding the day number counted from
    // 30 December 1899, the fraction being the time of day (local time).
    QDateTime ReadDate(const QString &Name) const;
    QByteArray ReadBinaryData(const QString &Name) const;

    void WriteString(const QString &Name, const QString &Value);
    void WriteInteger(const QString &Name, int Value);
    void WriteBool(const QString &Name, bool Value);
    void WriteDate(const QString &Name, const QDateTime &Value);
    void WriteBinaryData(const QString &Name, const QByteArray &Value);

private:
    QString SectionOf(const QString &RelPath) const;
    QString Resolve(const QString &Key) const;
    void WriteTyped(const QString &Name, const QString &Text);

    HKEY m_rootKey = HKEY_CURRENT_USER;
    bool m_open = false;
    QString m_currentPath;
};

// Date numbers (days from 30 December 1899, local time) and back.
double DateTimeToDateNumber(const QDateTime &Value);
QDateTime DateNumberToDateTime(double Value);
