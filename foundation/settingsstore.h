#pragma once
// The settings store: the one way the program reads and writes its settings,
// as keys and values. Each object works, for its whole life, either on the
// registry (our registry file, see platform/registry.h) or on the settings
// file "settings.dat" in SettingsFileFolder: an ini file whose sections are
// named after the root key's name followed by the key path as given to
// OpenKey ("HKEY_CURRENT_USER\Software\Dorwen Harrowmere\Common").
// A value comes back exactly as written in both modes: in the file, a value
// the line format cannot hold (blanks at either end, line breaks and other
// control characters, a text in double quotes) is stored in double quotes
// with "\" escapes; every other value, and every value of an existing file,
// stands as it is.
//
// Callers keep one short-lived object per task: create it, open a key by its
// absolute path (beginning with "\"), test ValueExists before each read, then
// let it go. In file mode an object reads the file once when it is created
// and, when it goes, merges the changes made through it into the file as the
// file is then (other objects' and processes' changes survive), atomically
// and under a lock; an object that changed nothing writes nothing.
#include "inisections.h"
#include "registry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>

// The folder holding "settings.dat", with a trailing "/".
extern QString SettingsFileFolder;
// Set: every object created afterwards works on the settings file.
extern bool SettingsFileMode;
// Set: every object created afterwards works on the registry, whatever it
// was asked; the settings file is deleted by FinalizeSettingsStore.
extern bool SettingsRegistryForced;

// SettingsFileFolder followed by "settings.dat".
QString SettingsFilePath();

class TRegistryAPI
{
public:
    // File mode when (pUseFile or SettingsFileMode) and not
    // SettingsRegistryForced; registry mode otherwise.
    explicit TRegistryAPI(bool pUseFile);
    // File mode: writes the changes made through this object (see Flush); a
    // failure is logged and those changes are lost.
    ~TRegistryAPI();
    TRegistryAPI(const TRegistryAPI &) = delete;
    TRegistryAPI &operator=(const TRegistryAPI &) = delete;

    bool UseFile() const { return m_useFile; }

    // HKEY_CURRENT_USER for a new object. A value outside the known root keys
    // is stored but keeps the previous RootKeyName.
    HKEY RootKey() const;
    void SetRootKey(HKEY Value);
    QString RootKeyName() const { return m_rootKeyName; }
    // File mode: the path given to the last successful OpenKey; empty when
    // no key is open. Registry mode: the open key's path.
    QString CurrentPath() const;

    bool OpenKey(const QString &Key, bool CanCreate);
    void CloseKey();
    bool KeyExists(const QString &Key) const;
    // Registry mode: the key with all its sub-keys. File mode: the key's own
    // section only; true unless an error was raised.
    bool DeleteKey(const QString &Key);
    // Replaces Strings with the open key's sub-keys (file mode: those with a
    // section of their own, in file order).
    void GetKeyNames(QStringList &Strings) const;
    bool ValueExists(const QString &Name) const;
    void GetValueNames(QStringList &Strings) const;
    // File mode: always rdString.
    TRegDataType GetDataType(const QString &ValueName) const;

    // Registry mode: typed reads of a missing value, and reads of a value of
    // another type, raise ERegistryException; ReadString of a missing value
    // gives empty text. File mode: never raises; missing or unreadable values
    // give empty text, 0, false or the zero date (30 December 1899).
    QString ReadString(const QString &Name) const;
    int ReadInteger(const QString &Name) const;
    bool ReadBool(const QString &Name) const;
    QDateTime ReadDate(const QString &Name) const;

    void WriteString(const QString &Name, const QString &Value);
    void WriteInteger(const QString &Name, int Value);
    void WriteBool(const QString &Name, bool Value);
    void WriteDate(const QString &Name, const QDateTime &Value);
    bool DeleteValue(const QString &Name);

    // File mode: merges the changes made so far into the file now; false with
    // a message when the file cannot be read or written (the changes then
    // stay pending). Registry mode: writes the shared registry's pending
    // changes.
    bool Flush(QString *Error = nullptr);

private:
    QString Section() const;
    QString SectionFor(const QString &Key) const;
    // The value text of Name in the current section, unescaped.
    std::optional<QString> FileValue(const QString &Name) const;
    void Change(const std::function<void(TIniSections &)> &Apply);
    void WriteText(const QString &Name, const QString &Text);

    bool m_useFile = false;
    std::unique_ptr<TRegistry> m_registry;
    TIniSections m_file;
    QList<std::function<void(TIniSections &)>> m_changes;
    QString m_filePath;
    HKEY m_rootKeyINI = HKEY_CURRENT_USER;
    QString m_rootKeyName;
    QString m_pathINIStr;
};

// Starts writing the settings of an export: sets SettingsFileMode and writes
// the Boolean "EditorExportMode" = true into the key
// "\Software\Dorwen Harrowmere\Common" of the settings file.
void BeginSettingsExport();
// Whether the settings file carries the import marker set to true. The marker
// stays in the file until the import has completed (FinalizeSettingsStore
// after the saves of the import run), so a run that dies during the import
// imports again at the next start; a marker set to false is removed at once.
bool ReadSettingsImportMarker();
// End of the store's use at shut-down: when SettingsRegistryForced is set
// (the import run's settings are now in the registry), deletes the settings
// file, or, when it cannot be deleted, removes its import marker.
void FinalizeSettingsStore();
