/*
 * Reads and writes two numbered series of prompt sections in one settings file through
 * TMemDataFile: ReadSeries walks "Prefix 1", "Prefix 2", ... until a number is missing, and
 * WriteSeries rewrites the series from 1 and erases the sections that follow. Each save opens the
 * file again, changes only its own series and writes the whole file back, so the saved and recent
 * series sit side by side. A failed load is swallowed and leaves both lists empty.
 */
#include "aisavedprompts.h"

#include "constants.h"
#include "datafile.h"
#include "escaping.h"

#include <QSet>
#include <QThread>

namespace {

void ReadSeries(const TMemDataFile &F, const QString &Prefix, TSavedPromptArr &Out)
{
    Out.clear();
    QStringList names;
    F.ReadSections(names);
    // Section names are compared without case, so the set holds them lowercased and each lookup
    // lowers the wanted name too.
    QSet<QString> present;
    for (const QString &n : names)
        present.insert(n.toLower());
    // Reading stops at the first gap: with "Save 1" and "Save 3" present only one prompt is read.
    for (int n = 1;; ++n) {
        const QString section = Prefix + QString::number(n);
        if (!present.contains(section.toLower()))
            break;
        // A missing Name gives "Untitled"; the prompt is stored in the one-line escaping and
        // unescaped here.
        Out.push_back({F.ReadString(section, QStringLiteral("Name"), QStringLiteral("Untitled")),
                       UnescapeListValue(F.ReadString(section, QStringLiteral("PromptEnc"), QString()))});
    }
}

// A name is one line of the file: line breaks become blanks.
QString OneLineName(QString Name)
{
    // The CR LF pair is replaced first so it becomes one blank, not two.
    Name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    Name.replace(u'\r', u' ');
    Name.replace(u'\n', u' ');
    return Name;
}

void WriteSeries(TMemDataFile &F, const QString &Prefix, const TSavedPromptArr &Items, bool EraseAllAfter)
{
    for (size_t i = 0; i < Items.size(); ++i) {
        const QString section = Prefix + QString::number(i + 1);
        // Erasing first keeps keys of an older entry with the same number from lingering.
        F.EraseSection(section);
        F.WriteString(section, QStringLiteral("Name"), OneLineName(Items[i].Name));
        F.WriteString(section, QStringLiteral("PromptEnc"), EscapeListValue(Items[i].Prompt));
    }
    // With EraseAllAfter false only the section right after the list is erased: writing 3 items
    // over 5 erases "Recent 4" and leaves "Recent 5", which ReadSeries never reaches because it
    // stops at the gap.
    for (int n = int(Items.size()) + 1;; ++n) {
        const QString section = Prefix + QString::number(n);
        if (!F.SectionExists(section))
            break;
        F.EraseSection(section);
        if (!EraseAllAfter)
            break;
    }
}

} // namespace

QString SavedPromptsFile()
{
    return SettingsFolder + QStringLiteral("savedaiprompts.ini");
}

void LoadPrompts(TSavedPromptArr &Saved, TSavedPromptArr &Recent)
{
    Saved.clear();
    Recent.clear();
    try {
        TMemDataFile f(SavedPromptsFile());
        ReadSeries(f, QStringLiteral("Save "), Saved);
        ReadSeries(f, QStringLiteral("Recent "), Recent);
    } catch (...) {
    }
}

bool SaveSavedPrompts(const TSavedPromptArr &Saved)
{
    // A failed open or write is tried again after 50 ms, three tries in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            TMemDataFile f(SavedPromptsFile());
            WriteSeries(f, QStringLiteral("Save "), Saved, true);
            f.UpdateFile();
            return true;
        } catch (...) {
            QThread::msleep(50);
        }
    }
    return false;
}

bool SaveRecentPrompts(const TSavedPromptArr &Recent)
{
    try {
        TMemDataFile f(SavedPromptsFile());
        WriteSeries(f, QStringLiteral("Recent "), Recent, false);
        f.UpdateFile();
        return true;
    } catch (...) {
        return false;
    }
}

QString RecentPromptName(const QString &Text)
{
    QString name = Text;
    name.remove(u'\r');
    name.remove(u'\n');
    name.remove(u'\t');
    // A 25-character name becomes its first 17 characters plus "...", 20 in all.
    if (name.size() > 20)
        name = name.left(17) + QStringLiteral("...");
    return name;
}

void AddRecentPrompt(TSavedPromptArr &Recent, const QString &Text)
{
    const TSavedPrompt entry{RecentPromptName(Text), Text};
    // A duplicate is an exact match of the whole prompt text; it is taken out and put back on top.
    auto it = std::find_if(Recent.begin(), Recent.end(), [&](const TSavedPrompt &p) { return p.Prompt == Text; });
    if (it != Recent.end())
        Recent.erase(it);
    else if (Recent.size() >= 10)
        Recent.resize(9);
    Recent.insert(Recent.begin(), entry);
    SaveRecentPrompts(Recent);
}

bool AddSavedPrompt(TSavedPromptArr &Saved, const QString &Name, const QString &Prompt)
{
    Saved.push_back({Name, Prompt});
    return SaveSavedPrompts(Saved);
}
