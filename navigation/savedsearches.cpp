/*
 * Keeps two lists of complete searches in one INI-style file and turns them into menu entries.
 * Loading reads the whole file once into an index of lower-cased section names and keys, then
 * walks the numbered "Save" and "Recent" sections through ReadSavedFindWith. Writing rewrites a
 * list's sections from 1, erases what lies past its end and saves the file in one go; saved
 * searches retry up to three times. MenuItems gives each entry a tag that ByTag turns back into
 * it.
 */
#include "savedsearches.h"

#include "datafile.h"
#include "escaping.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <exception>

namespace {

const QString SavePrefix = QStringLiteral("Save ");
const QString RecentPrefix = QStringLiteral("Recent ");

// Menu names must stay on one line; CR, LF and TAB are dropped, not replaced, so "a\nb" becomes
// "ab".
QString WithoutLineChars(QString S)
{
    S.remove(QLatin1Char('\r'));
    S.remove(QLatin1Char('\n'));
    S.remove(QLatin1Char('\t'));
    return S;
}

// The sections of a loaded file by lower-cased name, each with its values
// by lower-cased key (the first of a name wins), read once so that a file
// of many sections is read in one pass.
using TSectionValues = QHash<QString, QString>;
// A line "[x]" of at least two characters opens a section; a name seen twice reuses the same
// entry, so its keys merge. Lines before the first header, empty lines and ";" lines are skipped.
QHash<QString, TSectionValues> IndexSections(const TMemDataFile &File)
{
    QStringList lines;
    File.GetStrings(lines);
    QHash<QString, TSectionValues> index;
    TSectionValues *current = nullptr;
    for (const QString &line : std::as_const(lines)) {
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = &index[line.mid(1, line.size() - 2).toLower()];
            continue;
        }
        if (!current || line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A line without "=" is a bare value with an empty name.
        const qsizetype eq = std::max<qsizetype>(line.indexOf(QLatin1Char('=')), 0);
        const QString key = line.left(eq).toLower();
        if (!current->contains(key))
            current->insert(key, line.mid(eq + 1));
    }
    return index;
}

// Section name and every key are lower-cased to match the index, so "save 1" in the file is found
// as "Save 1". A section holding only its header is empty and ends the list like a missing one.
void ReadList(const QHash<QString, TSectionValues> &Index, const QString &Prefix, TSavedFindArr &List)
{
    for (int i = 1;; ++i) {
        const auto it = Index.constFind((Prefix + QString::number(i)).toLower());
        if (it == Index.constEnd() || it->isEmpty())
            break;
        const TSectionValues &values = *it;
        List.append(ReadSavedFindWith([&values](const QString &Key, QString &Value) {
            const auto v = values.constFind(Key.toLower());
            if (v == values.constEnd())
                return false;
            Value = *v;
            return true;
        }));
    }
}

QString BoolText(bool B) { return B ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// Of the options only the HasCaseSensitive flag is compared, so searches differing just in option
// values count as the same. ReplaceVal is compared only when both have a replace text, HasReplace
// having matched already.
bool TSavedFind::EqualForMRU(const TSavedFind &A, const TSavedFind &B)
{
    if (A.FindVal != B.FindVal || A.HasReplace != B.HasReplace)
        return false;
    if (A.HasReplace && A.ReplaceVal != B.ReplaceVal)
        return false;
    return A.HasCaseSensitive == B.HasCaseSensitive;
}

// A 25-character find text becomes its first 17 characters and "...", 20 in all; adding " / " and
// a 30-character replace text gives 53, cut again to 37 and "...".
QString RecentFindName(const QString &FindVal, bool HasReplace, const QString &ReplaceVal)
{
    QString name = WithoutLineChars(FindVal);
    if (name.size() > 20)
        name = name.left(17) + QStringLiteral("...");
    if (HasReplace) {
        name = WithoutLineChars(name + QStringLiteral(" / ") + ReplaceVal);
        if (name.size() > 40)
            name = name.left(37) + QStringLiteral("...");
    }
    return name;
}

TSavedFind ReadSavedFind(const TCustomDataFile &File, const QString &Section)
{
    return ReadSavedFindWith([&](const QString &Key, QString &Value) {
        if (!File.ValueExists(Section, Key))
            return false;
        Value = File.ReadString(Section, Key, QString());
        return true;
    });
}

// Name defaults to "Untitled"; an encoded text ("FindEnc") wins over the plain key and is
// unescaped, and each found key sets its Has flag. An option is trimmed and read as an integer,
// nonzero being true, else only "true" in any case counts: " 2 " gives true, "yes" false.
TSavedFind ReadSavedFindWith(const std::function<bool(const QString &Key, QString &Value)> &Lookup)
{
    TSavedFind f;
    if (!Lookup(QStringLiteral("Name"), f.Name))
        f.Name = QStringLiteral("Untitled");
    auto text = [&](const char *Enc, const char *Plain, bool &Has, QString &Value) {
        QString v;
        if (Lookup(QLatin1String(Enc), v)) {
            Has = true;
            Value = UnescapeListValue(v);
        } else if (Lookup(QLatin1String(Plain), v)) {
            Has = true;
            Value = v;
        }
    };
    text("FindEnc", "Find", f.HasFind, f.FindVal);
    text("ReplaceEnc", "Replace", f.HasReplace, f.ReplaceVal);
    auto option = [&](const char *Key, bool &Has, bool &Value) {
        QString v;
        if (!Lookup(QLatin1String(Key), v))
            return;
        Has = true;
        v = v.trimmed();
        bool ok = false;
        const int n = v.toInt(&ok);
        Value = ok ? n != 0 : v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    option("CaseSensitive", f.HasCaseSensitive, f.CaseSensitive);
    option("WholeWords", f.HasWholeWords, f.WholeWords);
    option("Regex", f.HasRegex, f.Regex);
    option("PreserveCase", f.HasPreserveCase, f.PreserveCase);
    return f;
}

// Erasing first drops keys of options the search no longer has; texts are always written encoded,
// so a section read from plain "Find" comes back as "FindEnc".
void WriteSavedFind(TCustomDataFile &File, const QString &Section, const TSavedFind &Find)
{
    File.EraseSection(Section);
    File.WriteString(Section, QStringLiteral("Name"), Find.Name);
    if (Find.HasFind)
        File.WriteString(Section, QStringLiteral("FindEnc"), EscapeListValue(Find.FindVal));
    if (Find.HasReplace)
        File.WriteString(Section, QStringLiteral("ReplaceEnc"), EscapeListValue(Find.ReplaceVal));
    if (Find.HasCaseSensitive)
        File.WriteString(Section, QStringLiteral("CaseSensitive"), BoolText(Find.CaseSensitive));
    if (Find.HasWholeWords)
        File.WriteString(Section, QStringLiteral("WholeWords"), BoolText(Find.WholeWords));
    if (Find.HasRegex)
        File.WriteString(Section, QStringLiteral("Regex"), BoolText(Find.Regex));
    if (Find.HasPreserveCase)
        File.WriteString(Section, QStringLiteral("PreserveCase"), BoolText(Find.PreserveCase));
}

TSavedSearchStore::TSavedSearchStore(QString FileName) : FFileName(std::move(FileName)) {}

// Clearing first means a missing file or a failed read leaves both lists empty, not holding older
// entries.
void TSavedSearchStore::LoadAllFinds()
{
    SavedFinds.clear();
    RecentFinds.clear();
    if (!QFileInfo(FFileName).isFile())
        return;
    try {
        const TMemDataFile file(FFileName, QStringConverter::Utf8);
        const QHash<QString, TSectionValues> index = IndexSections(file);
        ReadList(index, SavePrefix, SavedFinds);
        ReadList(index, RecentPrefix, RecentFinds);
    } catch (const std::exception &) {
        SavedFinds.clear();
        RecentFinds.clear();
    }
}

// Writes Prefix 1 to Prefix N, then erases Prefix N+1 and, with EraseAllAfter, every later one:
// with 3 entries and Save 1 to Save 5 on disk, 4 and 5 go. Erasing N+1 alone already ends the list
// for the reader. Any exception gives false.
bool TSavedSearchStore::WriteSections(const QString &Prefix, const TSavedFindArr &List, bool EraseAllAfter)
{
    try {
        TMemDataFile file(FFileName, QStringConverter::Utf8);
        for (int i = 0; i < List.size(); ++i)
            WriteSavedFind(file, Prefix + QString::number(i + 1), List[i]);
        for (int i = int(List.size()) + 1;; ++i) {
            const QString section = Prefix + QString::number(i);
            if (!file.SectionExists(section))
                break;
            file.EraseSection(section);
            if (!EraseAllAfter)
                break;
        }
        file.UpdateFile();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TSavedSearchStore::AddRecentFind(const QString &FindVal, bool HasReplace, const QString &ReplaceVal,
                                      bool CaseSensitive, bool WholeWords, bool Regex, bool PreserveCase)
{
    // Every option is marked present and ReplaceVal emptied without a replace text. A matching
    // entry is removed and the new one put first, so its name and options win; an eleventh
    // distinct search then drops the oldest.
    TSavedFind f;
    f.HasFind = f.HasCaseSensitive = f.HasWholeWords = f.HasRegex = f.HasPreserveCase = true;
    f.FindVal = FindVal;
    f.HasReplace = HasReplace;
    f.ReplaceVal = HasReplace ? ReplaceVal : QString();
    f.CaseSensitive = CaseSensitive;
    f.WholeWords = WholeWords;
    f.Regex = Regex;
    f.PreserveCase = PreserveCase;
    f.Name = RecentFindName(FindVal, HasReplace, ReplaceVal);
    qsizetype found = -1;
    for (qsizetype i = 0; i < RecentFinds.size(); ++i)
        if (TSavedFind::EqualForMRU(RecentFinds[i], f)) {
            found = i;
            break;
        }
    if (found >= 0)
        RecentFinds.removeAt(found);
    RecentFinds.prepend(f);
    while (RecentFinds.size() > MaxRecent)
        RecentFinds.removeLast();
    return SaveRecentFinds();
}

bool TSavedSearchStore::SaveRecentFinds() { return WriteSections(RecentPrefix, RecentFinds, false); }

bool TSavedSearchStore::AddSavedFind(const QString &Name, const QString &FindVal, bool HasReplace,
                                     const QString &ReplaceVal, bool CaseSensitive, bool WholeWords, bool Regex,
                                     bool PreserveCase)
{
    // Names are not checked for duplicates; the search becomes the highest-numbered "Save"
    // section.
    TSavedFind f;
    f.Name = Name;
    f.HasFind = f.HasCaseSensitive = f.HasWholeWords = f.HasRegex = f.HasPreserveCase = true;
    f.FindVal = FindVal;
    f.HasReplace = HasReplace;
    f.ReplaceVal = HasReplace ? ReplaceVal : QString();
    f.CaseSensitive = CaseSensitive;
    f.WholeWords = WholeWords;
    f.Regex = Regex;
    f.PreserveCase = PreserveCase;
    SavedFinds.append(f);
    return SaveSavedFinds();
}

// The first attempt runs at once; before each retry Pause runs, or the thread sleeps 50 ms when
// Pause is empty. Each attempt reopens the file.
bool TSavedSearchStore::SaveSavedFinds()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            if (Pause)
                Pause();
            else
                QThread::msleep(50);
        }
        if (WriteSections(SavePrefix, SavedFinds, true))
            return true;
    }
    return false;
}

// Two saved searches and one recent give "-" (-1), the saved ones (1000, 1001), "-" (-1) and the
// recent one (1); a name "A&B" still shows as written.
QList<TSavedSearchMenuItem> TSavedSearchStore::MenuItems() const
{
    QList<TSavedSearchMenuItem> items;
    auto caption = [](QString S) { return S.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    items.append({QStringLiteral("-"), -1});
    for (int i = 0; i < SavedFinds.size(); ++i)
        items.append({caption(SavedFinds[i].Name), 1000 + i});
    if (!RecentFinds.isEmpty()) {
        items.append({QStringLiteral("-"), -1});
        for (int i = 0; i < RecentFinds.size(); ++i)
            items.append({caption(RecentFinds[i].Name), i + 1});
    }
    return items;
}

// Tag 1001 gives the second saved search, tag 1 the newest recent one.
const TSavedFind *TSavedSearchStore::ByTag(int Tag) const
{
    if (Tag >= 1000)
        return Tag - 1000 < SavedFinds.size() ? &SavedFinds[Tag - 1000] : nullptr;
    if (Tag >= 1 && Tag - 1 < RecentFinds.size())
        return &RecentFinds[Tag - 1];
    return nullptr;
}
