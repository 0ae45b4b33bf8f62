/*
 * Keeps option objects in one settings file in a per-user folder, and searches a line store for
 * plain text or a pattern. TEasySettings loads and saves itself through the ini helpers under its
 * GetKey, inside a BeginUpdate/EndUpdate bracket so Apply runs once after a load.
 * TEasySearchSettings turns its options into the flag word of SearchInStrings, which walks the
 * lines forwards or backwards from a 1-based column. Pattern searches go through an installed
 * factory or, without one, through a per-thread cached TEasyRegExpr. Global settings classes are
 * registered with a creator that runs at once for a probe and again, on first lookup, for the
 * object that is returned.
 */
#include "easysettings.h"
#include "easyregexpr.h"

#include "easystrings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QVariant>

#include <vector>

namespace {

// An empty string means no override, and EasySettingsFolder then falls back to the application
// configuration folder.
QString &SettingsFolderOverride()
{
    static QString folder;
    return folder;
}

// The editor's own rule matcher serves pattern searches unless another
// engine is installed.
class TRuleMatcherPattern : public TEasySearchPattern
{
public:
    TRuleMatcherPattern(const QString &expr, bool caseSensitive) : FExpr(expr, caseSensitive) {}
    bool EmptyLine() const override { return FExpr.EmptyLine(); }
    // Find moves at to the match when it succeeds; 0 is returned for no match, which the 1-based
    // positions of the interface never use for a hit.
    int FindString(QStringView line, int start, bool forward, int &len) override
    {
        int at = start;
        if (!FExpr.Find(line, at, len, forward))
            return 0;
        return at;
    }

private:
    TEasyRegExpr FExpr;
};

// Empty until SetEasySearchPatternFactory installs one; Search tests it on every pattern search,
// so a factory installed later takes over at once.
TEasySearchPatternFactory &PatternFactory()
{
    static TEasySearchPatternFactory factory;
    return factory;
}

// Entries are kept in registration order, so FindGlobalSettings prefers the class registered first
// when several accept an instance.
std::vector<TEasyGlobalSettingsEntry> &GlobalSettingsList()
{
    static std::vector<TEasyGlobalSettingsEntry> list;
    return list;
}

// Where the whole-word test puts the word around a hit (0-based, inclusive).
void WordAround(QStringView line, int hit0, const TEasyCharSet &delims, int &start, int &end)
{
    // Both ends walk outwards while the neighbour is not a delimiter. In "foo bar" with a hit at
    // index 4, start stays 4 because index 3 is a blank, and end reaches 6, so the word is "bar".
    start = hit0;
    while (start > 0 && !IsCharInSet(line[start - 1], delims))
        --start;
    end = hit0;
    while (end + 1 < line.size() && !IsCharInSet(line[end + 1], delims))
        ++end;
}

} // namespace

// ------------------------------------------------------------------ settings

void TEasySettings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, and only the call that closes the
    // outermost bracket runs Apply.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Apply();
}

void SetEasySettingsFolder(const QString &folder)
{
    SettingsFolderOverride() = folder;
}

QString EasySettingsFolder()
{
    if (!SettingsFolderOverride().isEmpty())
        return SettingsFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString EasySettingsFileName()
{
    // The file name is rebuilt from the folder on each call, so a folder set later with
    // SetEasySettingsFolder is honoured by the next load or save.
    return QDir(EasySettingsFolder()).filePath(QStringLiteral("EasySettings.txt"));
}

void TEasySettings::LoadFromStore()
{
    // The bracket makes every property read from the file land before Apply runs, and Apply runs
    // only once.
    BeginUpdate();
    LoadObjectFromIniFile(*this, EasySettingsFileName(), GetKey());
    EndUpdate();
}

void TEasySettings::SaveToStore()
{
    // A missing folder is created together with its parents and limited to its owner; after each
    // write the file itself is set to owner read and write only.
    const QString folder = EasySettingsFolder();
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SaveObjectToIniFile(*this, EasySettingsFileName(), GetKey());
    QFile::setPermissions(EasySettingsFileName(), QFile::ReadOwner | QFile::WriteOwner);
}

// ----------------------------------------------------------- search settings

void TEasySearchSettings::Init()
{
    // The constructor calls this, so these four values stand before any load; a property missing
    // from the file keeps them.
    Origin = TEasySearchOrigin::sgEntireScope;
    Target = TEasySearchTarget::stDirectories;
    ShowNotFound = true;
    PromptOnReplace = true;
}

void TEasySearchSettings::Assign(const TEasySearchSettings &source)
{
    // Copying to itself is skipped. The bracket makes Apply run once for the whole copy, not once
    // per field.
    if (&source == this)
        return;
    BeginUpdate();
    CaseSensitive = source.CaseSensitive;
    WholeWordsOnly = source.WholeWordsOnly;
    RegularExpr = source.RegularExpr;
    Direction = source.Direction;
    Scope = source.Scope;
    Origin = source.Origin;
    PromptOnReplace = source.PromptOnReplace;
    TextToFind = source.TextToFind;
    ReplaceWith = source.ReplaceWith;
    FirstSearch = source.FirstSearch;
    InReplace = source.InReplace;
    ReplaceAll = source.ReplaceAll;
    ShowNotFound = source.ShowNotFound;
    GotoLineNumber = source.GotoLineNumber;
    PreserveCase = source.PreserveCase;
    Target = source.Target;
    FileMask = source.FileMask;
    IncludeSubDirs = source.IncludeSubDirs;
    EndUpdate();
}

void TEasySearchSettings::WriteProperties(const TPropertyWriter &write) const
{
    write(QStringLiteral("TextToFind"), TextToFind);
    write(QStringLiteral("ReplaceWith"), ReplaceWith);
    write(QStringLiteral("PromptOnReplace"), PromptOnReplace);
    write(QStringLiteral("CaseSensitive"), CaseSensitive);
    write(QStringLiteral("WholeWordsOnly"), WholeWordsOnly);
    write(QStringLiteral("RegularExpr"), RegularExpr);
    write(QStringLiteral("Direction"), int(Direction));
    write(QStringLiteral("Scope"), int(Scope));
    write(QStringLiteral("Origin"), int(Origin));
    if (!ShowNotFound)  // true is the default and is not written
        write(QStringLiteral("ShowNotFound"), ShowNotFound);
    write(QStringLiteral("ReplaceAll"), ReplaceAll);
    write(QStringLiteral("InReplace"), InReplace);
    write(QStringLiteral("FirstSearch"), FirstSearch);
    write(QStringLiteral("GotoLineNumber"), GotoLineNumber);
    write(QStringLiteral("PreserveCase"), PreserveCase);
    write(QStringLiteral("Target"), int(Target));
    write(QStringLiteral("FileMask"), FileMask);
    write(QStringLiteral("IncludeSubDirs"), IncludeSubDirs);
}

void TEasySearchSettings::ReadProperty(const QString &name, const QVariant &value)
{
    // A value that is not a number or lies outside 0..count-1 keeps the current setting, so a
    // damaged file cannot yield an enum value outside its range.
    const auto enumValue = [&](int count, int current) {
        bool ok = false;
        const int v = value.toInt(&ok);
        return ok && v >= 0 && v < count ? v : current;
    };
    // Names not listed here are ignored; GotoLineNumber is taken without a range check.
    if (name == u"TextToFind")
        TextToFind = value.toString();
    else if (name == u"ReplaceWith")
        ReplaceWith = value.toString();
    else if (name == u"PromptOnReplace")
        PromptOnReplace = value.toBool();
    else if (name == u"CaseSensitive")
        CaseSensitive = value.toBool();
    else if (name == u"WholeWordsOnly")
        WholeWordsOnly = value.toBool();
    else if (name == u"RegularExpr")
        RegularExpr = value.toBool();
    else if (name == u"Direction")
        Direction = TEasySearchDirection(enumValue(2, int(Direction)));
    else if (name == u"Scope")
        Scope = TEasySearchScope(enumValue(2, int(Scope)));
    else if (name == u"Origin")
        Origin = TEasySearchOrigin(enumValue(2, int(Origin)));
    else if (name == u"ShowNotFound")
        ShowNotFound = value.toBool();
    else if (name == u"ReplaceAll")
        ReplaceAll = value.toBool();
    else if (name == u"InReplace")
        InReplace = value.toBool();
    else if (name == u"FirstSearch")
        FirstSearch = value.toBool();
    else if (name == u"GotoLineNumber")
        GotoLineNumber = value.toInt();
    else if (name == u"PreserveCase")
        PreserveCase = value.toBool();
    else if (name == u"Target")
        Target = TEasySearchTarget(enumValue(3, int(Target)));
    else if (name == u"FileMask")
        FileMask = value.toString();
    else if (name == u"IncludeSubDirs")
        IncludeSubDirs = value.toBool();
}

void SetEasySearchPatternFactory(TEasySearchPatternFactory factory)
{
    PatternFactory() = std::move(factory);
}

bool TEasySearchSettings::Search(const TEasyStrings &strings, QPoint &pt, int &len, const TEasyCharSet &delimSet)
{
    // An empty store finds nothing and leaves pt, len and FirstSearch untouched.
    if (strings.Count() == 0)
        return false;
    const bool forward = Direction == TEasySearchDirection::srForward;
    if (FirstSearch) {
        if (Origin == TEasySearchOrigin::sgEntireScope) {
            if (forward)
                pt = QPoint(1, 0);
            else
                pt = QPoint(int(strings.GetStr(strings.Count() - 1).size()), strings.Count() - 1);
        }
        FirstSearch = false;
    }
    // The same bit values SearchInStrings decodes: 1 case-sensitive, 2 whole words, 4 forward.
    const int flags = (CaseSensitive ? 1 : 0) + (WholeWordsOnly ? 2 : 0) + (forward ? 4 : 0);
    if (!RegularExpr)
        return SearchInStrings(TextToFind, strings, flags, nullptr, len, pt, delimSet);

    // A replace-all searches once per match: the built-in matcher keeps the
    // last compiled pattern (one per thread, as it keeps working memory).
    struct LastPattern
    {
        QString Text;
        bool CaseSensitive = false;
        std::unique_ptr<TRuleMatcherPattern> Pattern;
    };
    // The cache is kept per thread and rebuilt only when the pattern text or the case setting
    // changes.
    static thread_local LastPattern last;
    std::unique_ptr<TEasySearchPattern> pattern;
    TEasySearchPattern *expr = nullptr;
    // An installed factory compiles the pattern anew on every call; the object lives only for this
    // search.
    if (PatternFactory()) {
        pattern = PatternFactory()(TextToFind, CaseSensitive);
        expr = pattern.get();
    } else {
        if (!last.Pattern || last.Text != TextToFind || last.CaseSensitive != CaseSensitive) {
            last.Pattern.reset();
            last.Pattern = std::make_unique<TRuleMatcherPattern>(TextToFind, CaseSensitive);
            last.Text = TextToFind;
            last.CaseSensitive = CaseSensitive;
        }
        expr = last.Pattern.get();
    }
    // A pure anchor matches an empty run at the search start, so the start is stepped one column
    // in the search direction first, or the same place would be found again.
    if (expr->EmptyLine())
        pt.rx() += forward ? 1 : -1;
    const QPoint start = pt;
    const bool found = SearchInStrings(
        TextToFind, strings, flags,
        [expr](QStringView line, int from, bool fwd, int &l) { return expr->FindString(line, from, fwd, l); },
        len, pt, delimSet);
    // The check compares with the start after the anchor step, and it only applies going forwards.
    if (forward && len == 0 && pt == start) {
        // An empty match where the search began: step on so that repeating
        // the search makes progress.
        if (pt.x() >= strings.GetStr(pt.y()).size() && pt.y() < strings.Count() - 1)
            pt = QPoint(0, pt.y() + 1);
        else
            pt.rx() += 1;
    }
    return found;
}

bool SearchInStrings(const QString &text, const TEasyStrings &strings, int flags, const TEasyFindFunc &findFunc,
                     int &len, QPoint &pt, const TEasyCharSet &delimSet)
{
    // len is set before the early return, so an empty search text still reports length 0.
    len = int(text.size());
    if (text.isEmpty() || strings.Count() == 0)
        return false;
    const bool caseSensitive = flags & 1, wholeWords = flags & 2, forward = flags & 4;
    const bool pattern = bool(findFunc);
    // Plain case-insensitive searches compare in capitals, both key and line. A pattern gets the
    // line as it stands and does its own case handling.
    const bool upper = !caseSensitive && !pattern;
    const QString key = upper ? EasyUpperCase(text) : text;
    // A line is read in place unless the store changes it on reading or
    // the search needs it in capitals; trailing blanks never match.
    QString held;
    // held owns the text when the store hands out a copy or when the line is uppercased; the
    // returned view stays valid only until the next call.
    const auto lineAt = [&](int y) {
        QStringView s = TrimRightBlanks(strings.GetView(y, held));
        if (upper) {
            held = EasyUpperCase(s.toString());
            s = held;
        }
        return s;
    };
    // Whole-word test of a hit at 1-based Pos; Start/End receive the word.
    const auto wholeWord = [&](QStringView line, int pos, int &ws, int &we) {
        // The hit is a whole word only when the word starts at the hit and is exactly len long.
        // Searching "ba" in "foo bar" hits at 5, but the word spans 5..7 (length 3), so it is
        // rejected.
        WordAround(line, pos - 1, delimSet, ws, we);
        return ws == pos - 1 && len == we - ws + 1;
    };

    if (forward) {
        while (pt.y() < strings.Count()) {
            const QStringView line = lineAt(pt.y());
            // A line is tried while the start column is within it. An empty line at column 1 is
            // tried only by a pattern, so an anchor can match it.
            if (line.size() >= pt.x() || (line.isEmpty() && pt.x() == 1 && pattern)) {
                int from = pt.x();
                for (;;) {
                    const int pos = pattern ? findFunc(line, from, true, len) : SearchFrom(key, line, from);
                    if (pos <= 0)
                        break;
                    int ws = 0, we = 0;
                    if (!wholeWords || wholeWord(line, pos, ws, we)) {
                        pt.setX(pos);
                        return true;
                    }
                    // The next try starts at the word's last character, or one past the hit if
                    // that would not move on, so the loop always makes progress.
                    from = we + 1;  // the word's end position (1-based)
                    if (from <= pos)
                        from = pos + 1;
                }
            }
            // A line with no further hit sends the search to column 1 of the next line.
            pt = QPoint(1, pt.y() + 1);
        }
        return false;
    }

    while (pt.y() >= 0) {
        const QStringView line = lineAt(pt.y());
        // Column 0 of a non-empty line has nothing before it; only a pattern is tried on an empty
        // line.
        if (pt.x() > 0 || (line.isEmpty() && pt.x() == 0 && pattern)) {
            int from = std::min<int>(pt.x(), int(line.size()));
            pt.setX(from);
            while (from >= 0) {
                const int pos = pattern ? findFunc(line, from, false, len) : SearchBackFrom(key, line, from);
                if (pos <= 0)
                    break;
                int ws = 0, we = 0;
                if (!wholeWords || wholeWord(line, pos, ws, we)) {
                    pt.setX(pos);
                    return true;
                }
                // The next backward try starts before the rejected word (or before the hit), and
                // the line is given up at column 0 or below.
                from = std::min(ws, pos - 1);  // just before the word's start (1-based)
                if (from <= 0)
                    break;
            }
        }
        const int y = pt.y() - 1;
        pt = QPoint(y >= 0 ? int(strings.Get(y).size()) : 0, y);
    }
    return false;
}

TEasySearchSettings &GlobalSearchSettings()
{
    // Created on the first call and kept until the process ends.
    static std::unique_ptr<TEasySearchSettings> settings = std::make_unique<TEasySearchSettings>();
    return *settings;
}

void AddGlobalSettingsClass(std::function<std::unique_ptr<TEasySettings>()> create)
{
    // The creator runs once here for the probe; FindGlobalSettings runs it again for the object it
    // hands out.
    TEasyGlobalSettingsEntry entry;
    entry.Probe = create();
    entry.Create = std::move(create);
    GlobalSettingsList().push_back(std::move(entry));
}

TEasySettings *FindGlobalSettings(void *instance)
{
    // The probe answers IsValidSettings, so a class's real object is created only when a matching
    // instance first asks for it, and is reused afterwards.
    for (TEasyGlobalSettingsEntry &entry : GlobalSettingsList()) {
        if (!entry.Probe || !entry.Probe->IsValidSettings(instance))
            continue;
        if (!entry.Object)
            entry.Object = entry.Create();
        return entry.Object.get();
    }
    return nullptr;
}
