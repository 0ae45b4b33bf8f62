#pragma once
// Recent and saved searches: complete searches (texts and options) kept in
// "savedsearches.ini" of the user's settings folder. Saved searches are the
// sections "Save 1", "Save 2" ..., recent searches "Recent 1", "Recent 2" ...
// (numbered from 1; a list ends at the first missing or empty section).
// The two texts are stored with EscapeListValue, so a line break, a tab or
// "=" keeps the value on one line.
#include <QList>
#include <QString>

#include <functional>

class TCustomDataFile;

struct TSavedFind
{
    QString Name;
    bool HasFind = false;
    QString FindVal;
    bool HasReplace = false;
    QString ReplaceVal;
    bool HasCaseSensitive = false;
    bool CaseSensitive = false;
    bool HasWholeWords = false;
    bool WholeWords = false;
    bool HasRegex = false;
    bool Regex = false;
    bool HasPreserveCase = false;
    bool PreserveCase = false;

    // Whether two searches count as the same recent search: equal find
    // texts, equal HasReplace, equal replace texts when A has one, equal
    // HasCaseSensitive (texts compared exactly).
    static bool EqualForMRU(const TSavedFind &A, const TSavedFind &B);
};
using TSavedFindArr = QList<TSavedFind>;

// The menu name of a recent search: the find text without CR, LF and TAB,
// cut to 17 characters and "..." when longer than 20; with a replace text
// " / " and that text are added, line characters removed again, and the
// whole cut to 37 characters and "..." when longer than 40.
QString RecentFindName(const QString &FindVal, bool HasReplace, const QString &ReplaceVal);

// One section of the file (Section "Save 3", "Recent 1" ...).
TSavedFind ReadSavedFind(const TCustomDataFile &File, const QString &Section);
// The same over any lookup of a section's values (true when Key is present).
TSavedFind ReadSavedFindWith(const std::function<bool(const QString &Key, QString &Value)> &Lookup);
void WriteSavedFind(TCustomDataFile &File, const QString &Section, const TSavedFind &Find);

// One entry of the saved-search menu: a separator (Tag -1), a saved search
// (Tag 1000 + index) or a recent search (Tag index + 1). Captions have every
// "&" doubled so that no accelerator is formed.
struct TSavedSearchMenuItem
{
    QString Caption;
    int Tag = 0;
};

class TSavedSearchStore
{
public:
    static constexpr int MaxRecent = 10;

    // FileName: the full path of "savedsearches.ini".
    explicit TSavedSearchStore(QString FileName);

    const QString &FileName() const { return FFileName; }
    TSavedFindArr SavedFinds, RecentFinds;

    // Reads both lists anew from the file (a missing or unreadable file
    // gives empty lists).
    void LoadAllFinds();
    // Records a search as the newest recent one (an equal one moves to the
    // top, taking the new name and options) and writes the recent searches
    // once; false when the file could not be written.
    bool AddRecentFind(const QString &FindVal, bool HasReplace, const QString &ReplaceVal, bool CaseSensitive,
                       bool WholeWords, bool Regex, bool PreserveCase);
    // Appends a named saved search and writes the saved searches.
    bool AddSavedFind(const QString &Name, const QString &FindVal, bool HasReplace, const QString &ReplaceVal,
                      bool CaseSensitive, bool WholeWords, bool Regex, bool PreserveCase);
    // Writes SavedFinds: up to three attempts, Pause called between them
    // (50 ms in the program). False when every attempt failed; the file is
    // then as it was.
    bool SaveSavedFinds();
    bool SaveRecentFinds();

    // The list part of the saved-search menu: a separator and the saved
    // searches, then, when there are any, a separator and the recent ones.
    QList<TSavedSearchMenuItem> MenuItems() const;
    // The search a menu tag stands for; null for 0, negative tags and tags
    // beyond the lists.
    const TSavedFind *ByTag(int Tag) const;

    std::function<void()> Pause;

private:
    bool WriteSections(const QString &Prefix, const TSavedFindArr &List, bool EraseAllAfter);
    QString FFileName;
};
