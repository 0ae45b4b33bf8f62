#pragma once
// TFastStringList: a sorted string list whose lookups compare a key with a run
// of characters inside a larger text, and find the longest entry that starts
// the text at a word boundary. TEasyIniFile: a flat key=value text file kept
// in memory and written back when it is destroyed.
#include "easyclasses.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class TFastStringList
{
public:
    explicit TFastStringList(bool caseSensitive = false);

    bool CaseSensitive() const { return FCaseSensitive; }
    // Re-sorts the list when the value changes.
    void SetCaseSensitive(bool value);
    // Word-boundary matching in FindEx (see FindLastEx).
    bool UseSpaces() const { return FUseSpaces; }
    void SetUseSpaces(bool value) { FUseSpaces = value; }
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }

    int Count() const { return int(FItems.size()); }
    QString Strings(int index) const;
    void *Objects(int index) const;
    void PutObject(int index, void *object);

    // Inserts S at its sorted place; with duplicates ignored an existing entry's
    // index is returned; with duplicates as errors EEasyListError is raised.
    int Add(const QString &s) { return AddObject(s, nullptr); }
    int AddObject(const QString &s, void *object);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int IndexOf(const QString &s) const;

    bool Find(const QString &s, int &index) const;
    // Binary search for the first Len characters of Text. With UseSpaces an
    // entry matches only at a word boundary of Text (see FindLastEx). Index is
    // the match, or where the key would be inserted.
    bool FindEx(QStringView text, int len, int &index) const;
    bool FindLast(const QString &s, int &index, int &len) const { return FindLastEx(s, index, len); }
    // From entry Index on, while the entry equals the start of Text and Text
    // does not go on with a word character right after it, Index := that entry
    // and Len := its length. Stops at the first entry that does not match.
    bool FindLastEx(QStringView text, int &index, int &len) const;
    // Quicksort by the list's comparison, the middle entry as pivot.
    void Sort();

private:
    struct Entry {
        QString S;
        void *Object = nullptr;
    };
    int CompareStrings(const QString &a, const QString &b) const;
    int CompareEx(const QString &entry, QStringView text, int len) const;
    int WordCompare(const QString &entry, QStringView text, int &len) const;
    void QuickSort(int l, int r);

    bool FCaseSensitive;
    bool FUseSpaces = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    std::vector<Entry> FItems;
};

class TEasyIniFile
{
public:
    // Loads the file's lines when it exists (UTF-8 or UTF-16 by their
    // byte-order mark, UTF-8 without one).
    explicit TEasyIniFile(const QString &fileName);
    // Writes every line back when the file name is not empty (whether or not
    // anything changed), replacing the file atomically.
    ~TEasyIniFile();
    TEasyIniFile(const TEasyIniFile &) = delete;
    TEasyIniFile &operator=(const TEasyIniFile &) = delete;

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &name) { FFileName = name; }
    // The key is the part of a line before its first "=", compared without
    // regard to case.
    void WriteString(const QString &section, const QString &value);
    QString ReadString(const QString &section, const QString &defaultValue) const;
    // Writes now; false when the file cannot be written.
    bool UpdateFile() const;
    const QStringList &Lines() const { return FStrings; }

private:
    int IndexOfName(const QString &name) const;

    QString FFileName;
    QStringList FStrings;
    bool FWithBom = false;
};
