/*
 * Tidy tasks are kept as sections of tidy.dat in the settings folder, and a key named default
 * marks which task is the default. Each task function opens that file anew, and a change only
 * reaches the disk through UpdateFile. MakeTidyConfig turns a task's raw "name=value" lines into
 * the text of a Tidy configuration. After a run, ParseTidyMessages splits Tidy's report into rows
 * with icons, and TidyFailureMessage and TidyResultReplaces decide what to tell the user and
 * whether the output replaces the document. LoadTidyCatalogue reads the option list from the
 * program data folder.
 */
#include "tidytasks.h"

#include "constants.h"
#include "datafile.h"
#include "programfolder.h"

#include <QRegularExpression>

namespace {

constexpr QLatin1StringView KeyWriteBack("write-back");
constexpr QLatin1StringView KeyDefault("default");

// The lines of Tidy's report that end its message part (that line is still
// a message).
bool EndsMessagePart(const QString &Line)
{
    // The trimmed line must match in full, with either the singular or the plural of warnings and
    // errors, for example "Tidy found 1 warning and 0 errors!".
    static const QRegularExpression summary(QStringLiteral("^Tidy found \\d+ warnings? and \\d+ errors?!$"));
    static const char *const endings[] = {" errors were found!", " error were found!",
                                          " Not all warnings/errors were shown.", "No warnings or errors were found.",
                                          "This document has errors that must be fixed before"};
    // The endings are tested on the line as given, so trailing spaces after them stop a match. The
    // summary test below trims first.
    for (const char *e : endings)
        if (Line.endsWith(QLatin1String(e)))
            return true;
    const QString trimmed = Line.trimmed();
    return trimmed.startsWith(QLatin1String("Tidy found ")) && summary.match(trimmed).hasMatch();
}

// Later tests override earlier ones: a line with both " - Warning: " and " - Error: " gets 2, and
// the must-be-fixed text gives 3. Otherwise the result is 0.
int IconOf(const QString &Line)
{
    int icon = 0;
    if (Line.contains(QLatin1String(" - Warning: ")))
        icon = 1;
    if (Line.contains(QLatin1String(" - Error: ")))
        icon = 2;
    if (Line.contains(QLatin1String("This document has errors that must be fixed")))
        icon = 3;
    return icon;
}

} // namespace

// The folder and the file name are joined with no separator added.
QString TidyTaskFile() { return SettingsFolder + QStringLiteral("tidy.dat"); }

// Every section with default above 0 overwrites result, so if several are marked, the last one
// read wins. With none marked the result is empty.
QString GetDefaultTidyTask()
{
    TMemDataFile f(TidyTaskFile());
    QStringList sections;
    f.ReadSections(sections);
    QString result;
    for (const QString &s : sections)
        if (f.ReadInteger(s, KeyDefault, 0) > 0)
            result = s;
    return result;
}

// Marks the matching task with 1 and every other with 0, comparing names without regard to case. A
// name not yet present gets a new section whose only key is default.
void SetDefaultTidyTask(const QString &TaskName)
{
    TMemDataFile f(TidyTaskFile());
    QStringList sections;
    f.ReadSections(sections);
    for (const QString &s : sections)
        f.WriteInteger(s, KeyDefault, s.compare(TaskName, Qt::CaseInsensitive) == 0 ? 1 : 0);
    if (!sections.contains(TaskName, Qt::CaseInsensitive))
        f.WriteInteger(TaskName, KeyDefault, 1);
    f.UpdateFile();
}

bool TidyTaskExists(const QString &TaskName)
{
    TMemDataFile f(TidyTaskFile());
    return f.SectionExists(TaskName);
}

QStringList ReadTidyTaskNames()
{
    TMemDataFile f(TidyTaskFile());
    QStringList sections;
    f.ReadSections(sections);
    return sections;
}

void DeleteTidyTask(const QString &TaskName)
{
    TMemDataFile f(TidyTaskFile());
    f.EraseSection(TaskName);
    f.UpdateFile();
}

// Example: " Yes " and "T" give "true"; anything else, "1" included, gives "false".
QString TidyToGridBool(const QString &Value)
{
    const QString v = Value.trimmed().toLower();
    return v == u"yes" || v == u"true" || v == u"y" || v == u"t" ? QStringLiteral("true") : QStringLiteral("false");
}

// Only "true", in any case and with spaces around it, gives "yes".
QString GridToTidyBool(const QString &Value)
{
    return Value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral("yes")
                                                                                    : QStringLiteral("no");
}

// Worked example: {"indent=auto", "default=1", "write-back=no"} gives WriteBack false and the text
// "indent: auto\nwrite-back: yes\n". With ForceUtf8, input-encoding and output-encoding lines set
// to utf8 follow, except for any the task already sets.
TTidyConfig MakeTidyConfig(const QStringList &SectionValues, bool ForceUtf8)
{
    TTidyConfig config;
    QList<std::pair<QString, QString>> lines;
    for (const QString &line : SectionValues) {
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=' or starting with '=' has no name and is skipped.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // write-back sets only the WriteBack flag and is not copied into the text.
        if (name.compare(KeyWriteBack, Qt::CaseInsensitive) == 0) {
            config.WriteBack = value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (value.isEmpty() || name.compare(KeyDefault, Qt::CaseInsensitive) == 0)
            continue;
        lines.append({name, value});
    }
    // The text always asks for write-back: yes, whatever the task said.
    lines.append({QString(KeyWriteBack), QStringLiteral("yes")});
    if (ForceUtf8)
        for (const char *option : {"input-encoding", "output-encoding"}) {
            const bool set = std::any_of(lines.begin(), lines.end(), [option](const auto &l) {
                return l.first.compare(QLatin1String(option), Qt::CaseInsensitive) == 0;
            });
            if (!set)
                lines.append({QLatin1String(option), QStringLiteral("utf8")});
        }
    for (const auto &[name, value] : lines)
        config.Text += name + QStringLiteral(": ") + value + u'\n';
    return config;
}

// The lines before the first one that ends the message part, that line included, become one row
// each with an icon. Everything after it is grouped into paragraphs that become further rows.
QList<TTidyMessage> ParseTidyMessages(const QString &Output, const QString &TempPath, const QString &Caption)
{
    QList<TTidyMessage> result;
    // CR LF, LF and a lone CR each end a line.
    QStringList lines;
    // Only an estimate of the line count: lone CRs can add more lines.
    lines.reserve(Output.count(u'\n') + 1);
    {
        const QChar *d = Output.constData();
        const qsizetype n = Output.size();
        qsizetype from = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i].unicode();
            if (c != u'\r' && c != u'\n')
                continue;
            lines.append(QString(d + from, i - from));
            // CR LF ends just one line. "a\r\rb" gives a, an empty line, then b.
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            from = i + 1;
        }
        // The text after the last break is always added. A trailing newline gives an empty last
        // line, which the later trimming skips.
        lines.append(QString(d + from, n - from));
    }
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty())
        return result;
    qsizetype i = 0;
    for (; i < lines.size(); ++i) {
        QString &line = lines[i];
        // Every occurrence of the temporary file's path shows the document's caption instead, both
        // in the stored row and in the checks below.
        if (!TempPath.isEmpty())
            line.replace(TempPath, Caption);
        QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            const int icon = IconOf(line);
            result.append({std::move(trimmed), icon});
        }
        // The ending line was already stored as a message. i moves past it so that the paragraph
        // loop starts on the next line.
        if (EndsMessagePart(line)) {
            ++i;
            break;
        }
    }
    // The explanatory text: one row per paragraph.
    QStringList paragraph;
    // Joins the lines gathered so far into one row. Paragraphs that contain either of the two
    // fixed phrases are dropped.
    auto flush = [&] {
        if (paragraph.isEmpty())
            return;
        const QString row = paragraph.join(u' ');
        paragraph.clear();
        if (row.contains(QLatin1String("About HTML Tidy:"))
            || row.contains(QLatin1String("Do you speak a language other than English,")))
            return;
        result.append({row, IconOf(row)});
    };
    // If no ending line was found, i already equals the size, and no paragraphs follow.
    for (; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            flush();
        else
            paragraph << line;
    }
    flush();
    return result;
}

bool TidyReportedProblems(const QList<TTidyMessage> &Messages)
{
    // Only warning and error markers count. Rows that carry only icon 3, or that come from
    // paragraphs without those markers, do not.
    return std::any_of(Messages.begin(), Messages.end(), [](const TTidyMessage &m) {
        return m.Text.contains(QLatin1String(" - Warning: ")) || m.Text.contains(QLatin1String(" - Error: "));
    });
}

QString TidyFailureMessage(TTidyEnd End, int ExitStatus, const QString &Program)
{
    // Finished falls through to an empty text, so there is no message for a normal end.
    switch (End) {
    case TTidyEnd::FailedToStart:
        return QStringLiteral("HTML Tidy could not be started (%1). Please make sure the \"tidy\" program is "
                              "installed.")
            .arg(Program);
    case TTidyEnd::Crashed:
        return QStringLiteral("HTML Tidy stopped unexpectedly. The document was not changed.");
    case TTidyEnd::TimedOut:
        return QStringLiteral("HTML Tidy did not finish within 60 seconds and was stopped. The document was not "
                              "changed.");
    case TTidyEnd::BadStatus:
        return QStringLiteral("HTML Tidy failed with exit status %1. The document was not changed.").arg(ExitStatus);
    case TTidyEnd::Finished:
        break;
    }
    return QString();
}

// Exit status 0 or 1 and a readable result are required. An empty result replaces only an empty
// document: status 1, readable, an empty result and the document "x" give false.
bool TidyResultReplaces(int ExitStatus, const QString &Result, bool ResultReadable, const QString &Document)
{
    if (ExitStatus != 0 && ExitStatus != 1)
        return false;
    if (!ResultReadable)
        return false;
    return !Result.isEmpty() || Document.isEmpty();
}

QString TidyCatalogueFile() { return ProgramDataFolder() + QStringLiteral("/tidy/settings.dat"); }

TTidyCatalogue LoadTidyCatalogue(const QString &FileName)
{
    TTidyCatalogue c;
    // The file is opened inside try, because the constructor can throw EDataFileError. In that
    // case the empty catalogue is returned.
    std::unique_ptr<TMemDataFile> f;
    try {
        f = std::make_unique<TMemDataFile>(FileName);
    } catch (const EDataFileError &) {
        return c;
    }
    QStringList groups;
    f->ReadSectionValues(QStringLiteral("groups"), groups);
    for (const QString &g : groups) {
        const qsizetype eq = g.indexOf(u'=');
        // A group line needs a name before '='; the text after it becomes the group's second
        // field.
        if (eq > 0)
            c.Groups.append({g.left(eq), g.mid(eq + 1)});
    }
    QStringList names;
    f->ReadSectionValues(QStringLiteral("options"), names);
    for (const QString &n : names) {
        const QString name = n.trimmed();
        // A name listed under options is kept only if it has its own section.
        if (name.isEmpty() || !f->SectionExists(name))
            continue;
        TTidyOption o;
        o.Name = name;
        o.Value = f->ReadString(name, QStringLiteral("value"), QString());
        o.Type = f->ReadString(name, QStringLiteral("type"), QString());
        o.Group = f->ReadString(name, QStringLiteral("group"), QString());
        // The types section is looked up by the option's type name. Boolean and integer ignore
        // this entry, and any other type becomes a list only when the entry is not empty: "a|b|c"
        // gives three values. Otherwise Kind keeps its default.
        const QString values = f->ReadString(QStringLiteral("types"), o.Type, QString());
        if (o.Type == u"boolean")
            o.Kind = TTidyOptionKind::Boolean;
        else if (o.Type == u"integer")
            o.Kind = TTidyOptionKind::Integer;
        else if (!values.isEmpty()) {
            o.Kind = TTidyOptionKind::List;
            o.Values = values.split(u'|');
        }
        c.Options.append(o);
    }
    return c;
}
