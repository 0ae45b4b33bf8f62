#pragma once
// Process-wide option objects of the editor and the search over a line store.
// Settings objects are kept in "EasySettings.txt", one line per settings
// class (key=hex of its properties), in the user's own settings folder.
#include "easyutils.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class TEasyStrings;

class TEasySettings : public TEasyPersistent
{
public:
    TEasySettings() = default;
    ~TEasySettings() override = default;

    virtual void LoadFromStore();
    virtual void SaveToStore();
    // The key of the object's line in the settings file.
    virtual QString GetKey() const { return QStringLiteral("EasySettings"); }
    virtual void Init() {}
    virtual void Apply() {}
    // A settings class that serves other objects pushes its values into Instance.
    virtual void ApplySettings(void *instance) {}
    virtual bool IsValidSettings(void *instance) const { return false; }

    void BeginUpdate() { ++FUpdateCount; }
    // Calls Apply when the outermost bracket closes.
    void EndUpdate();

    void WriteProperties(const TPropertyWriter &) const override {}
    void ReadProperty(const QString &, const QVariant &) override {}

private:
    int FUpdateCount = 0;
};

// The folder of "EasySettings.txt": the one set here, else the user's
// application configuration folder. Created with mode 0700 when saving.
void SetEasySettingsFolder(const QString &folder);
QString EasySettingsFolder();
QString EasySettingsFileName();

enum class TEasySearchDirection { srForward, srBackward };
enum class TEasySearchScope { scGlobal, scSelectedText };
enum class TEasySearchOrigin { sgFromCursor, sgEntireScope };
enum class TEasySearchTarget { stProjectDocs, stOpenedDocs, stDirectories };

// A compiled search pattern, supplied by the pattern matcher.
class TEasySearchPattern
{
public:
    virtual ~TEasySearchPattern() = default;
    // The pattern is a pure anchor (matches an empty run at a line edge).
    virtual bool EmptyLine() const = 0;
    // 1-based position of a match in Line searching from Start (forwards, or
    // backwards from Start); 0 when none. Len is the match length.
    virtual int FindString(QStringView line, int start, bool forward, int &len) = 0;
};
// Compiles Expr; throws the matcher's error when it does not compile.
using TEasySearchPatternFactory =
    std::function<std::unique_ptr<TEasySearchPattern>(const QString &expr, bool caseSensitive)>;
// Installed at start-up by the pattern matcher's side.
void SetEasySearchPatternFactory(TEasySearchPatternFactory factory);

// Raised by Search for a pattern search when no pattern engine is installed.
class EEasySearchError : public std::runtime_error
{
public:
    explicit EEasySearchError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class TEasySearchSettings : public TEasySettings
{
public:
    TEasySearchSettings() { Init(); }

    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    bool RegularExpr = false;
    TEasySearchDirection Direction = TEasySearchDirection::srForward;
    TEasySearchScope Scope = TEasySearchScope::scGlobal;
    TEasySearchOrigin Origin = TEasySearchOrigin::sgEntireScope;
    bool PromptOnReplace = true;
    QString TextToFind;
    QString ReplaceWith;
    bool FirstSearch = false;
    bool InReplace = false;
    bool ReplaceAll = false;
    bool ShowNotFound = true;
    int32_t GotoLineNumber = 0;
    bool PreserveCase = false;
    TEasySearchTarget Target = TEasySearchTarget::stDirectories;
    QString FileMask;
    bool IncludeSubDirs = false;

    QString GetKey() const override { return QStringLiteral("SearchSettings"); }
    void Init() override;
    void Assign(const TEasySearchSettings &source);

    // Finds TextToFind from Pt (Pt.x a 1-based character position, Pt.y a
    // line index); on success Pt is the match's start and Len its length.
    // DelimSet delimits words for WholeWordsOnly. Trailing blanks of a line
    // are never searched.
    bool Search(const TEasyStrings &strings, QPoint &pt, int &len, const TEasyCharSet &delimSet);

    void WriteProperties(const TPropertyWriter &write) const override;
    void ReadProperty(const QString &name, const QVariant &value) override;
};

// The shared search settings, created on first use.
TEasySearchSettings &GlobalSearchSettings();

// A pattern search for SearchInStrings: (line, 1-based start, forward, var len)
// -> 1-based position or 0.
using TEasyFindFunc = std::function<int(QStringView line, int start, bool forward, int &len)>;

// Search flags: 1 case-sensitive, 2 whole words only, 4 forward.
bool SearchInStrings(const QString &text, const TEasyStrings &strings, int flags, const TEasyFindFunc &findFunc,
                     int &len, QPoint &pt, const TEasyCharSet &delimSet);

// The global settings list: classes that serve parsers, text sources and
// editors with UseGlobalSettings. FindGlobalSettings returns the object of the
// first class whose IsValidSettings(Instance) holds, creating it on first use.
struct TEasyGlobalSettingsEntry {
    std::function<std::unique_ptr<TEasySettings>()> Create;
    std::unique_ptr<TEasySettings> Object;
    std::unique_ptr<TEasySettings> Probe;  // answers IsValidSettings before Object exists
};
void AddGlobalSettingsClass(std::function<std::unique_ptr<TEasySettings>()> create);
TEasySettings *FindGlobalSettings(void *instance);
