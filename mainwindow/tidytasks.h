#pragma once
// HTML Tidy tasks: the task store "tidy.dat" of the settings folder (one
// section per task: Tidy option = value, "write-back" and "default"), the
// configuration a run hands to Tidy, and the reading of Tidy's messages.
#include <QList>
#include <QString>
#include <QStringList>

class TMemDataFile;

// The task store's full path (SettingsFolder + "tidy.dat").
QString TidyTaskFile();

// The name of the last section, in file order, whose "default" is above 0;
// empty when there is none.
QString GetDefaultTidyTask();
// "default" = 1 in TaskName's section and 0 in every other; saves the file.
void SetDefaultTidyTask(const QString &TaskName);
// The section exists and holds at least one value.
bool TidyTaskExists(const QString &TaskName);
// The section names in file order.
QStringList ReadTidyTaskNames();
// Erases a task's section and saves the file.
void DeleteTidyTask(const QString &TaskName);

// The option grid's Boolean texts: "yes", "true", "y", "t" (any case) are
// "true", anything else "false"; and back: "true" (any case) is "yes",
// anything else "no".
QString TidyToGridBool(const QString &Value);
QString GridToTidyBool(const QString &Value);

// The configuration of one run made from a task's "name=value" lines: only a
// line's first "=" separates name and value; "write-back" is always "yes" (Tidy
// rewrites its copy), empty values and "default" are left out, and with
// ForceUtf8 "input-encoding" and "output-encoding" are "utf8" unless the task
// sets them. Lines are "name: value", each ended by LF.
struct TTidyConfig
{
    QString Text;
    bool WriteBack = false; // the task's own "write-back" is "yes"
};
TTidyConfig MakeTidyConfig(const QStringList &SectionValues, bool ForceUtf8);

// One line of Tidy's report; Icon 1 warning, 2 error, 3 "the document has
// errors that must be fixed", else 0.
struct TTidyMessage
{
    QString Text;
    int Icon = 0;
};
// Tidy's captured output as list rows: leading empty lines dropped; the
// message part (every occurrence of TempPath replaced by Caption, empty lines
// dropped) ends at Tidy's summary line ("Tidy found N warnings and M
// errors!", "No warnings or errors were found.", ...); the explanatory text
// after it becomes one row per paragraph (its lines joined by blanks). Rows
// of Tidy's "About HTML Tidy:" and translation footers are left out.
QList<TTidyMessage> ParseTidyMessages(const QString &Output, const QString &TempPath, const QString &Caption);
// Whether any row reports a warning (" - Warning: ") or an error (" - Error: ").
bool TidyReportedProblems(const QList<TTidyMessage> &Messages);

// How a finished run ends, from what Tidy did: Tidy exits with 0 (clean),
// 1 (warnings) or 2 (errors; then it writes nothing back). A crash, a
// status above 2, a failed start or a time-out is a failure; the result
// replaces the document only after a clean or warning exit with a non-empty
// readable result, or when the document itself is empty.
enum class TTidyEnd
{
    FailedToStart,
    Crashed,
    TimedOut,
    BadStatus,
    Finished,
};
// The message shown for a failed run (empty for Finished).
QString TidyFailureMessage(TTidyEnd End, int ExitStatus, const QString &Program);
// Whether a result may replace Document: Status 0 or 1, and a result that is
// not empty unless the document is empty too.
bool TidyResultReplaces(int ExitStatus, const QString &Result, bool ResultReadable, const QString &Document);

// ---- The option catalogue "tidy/settings.dat" of the program's data folder
// ([groups] key=caption, [options] names in display order, one section per
// option with value, type and group, [types] name=value|value...).

enum class TTidyOptionKind
{
    Boolean, // "boolean": a check box ("true"/"false" in the grid)
    Integer, // "integer": a spin box
    List,    // a type of [types] with values: a drop-down list
    Text,    // any other type: free text
};

struct TTidyOption
{
    QString Name;
    QString Value; // the default value
    QString Type;
    QString Group; // group key
    TTidyOptionKind Kind = TTidyOptionKind::Text;
    QStringList Values; // of a List
};

struct TTidyCatalogue
{
    QList<std::pair<QString, QString>> Groups; // key, caption
    QList<TTidyOption> Options;                // display order
};

// The catalogue's path (ProgramDataFolder() + "/tidy/settings.dat").
QString TidyCatalogueFile();
// Reads a catalogue; an option listed without a section of its own is
// skipped. An unreadable file gives an empty catalogue.
TTidyCatalogue LoadTidyCatalogue(const QString &FileName);
