/*
 * Runs the everyday menu commands through replaceable function hooks instead of widgets.
 * ShellServices starts programs and asks for a file's default application, and EverydayServices
 * supplies the active document and save dialogs; both are process-wide singletons, so a caller or
 * test sets their members before running a handler. User tools and Compare With turn a parameter
 * string into arguments with ToolArguments and pass them to ShellOpenReportErrors, which reports
 * any failure through DocumentPrompt. Bookmark, bracket, case and view-option commands work on the
 * callbacks or global settings they are given.
 */
#include "cmd_everyday.h"

#include "commatext.h"
#include "constants.h"
#include "dataactions.h"
#include "doctype.h"
#include "hooks.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

// Replaces every "%s" in the message, so "File %s not found." with "a.txt" gives "File a.txt not
// found."
QString Subst(const char16_t *Pattern, const QString &Value)
{
    return QString::fromUtf16(Pattern).replace(QStringLiteral("%s"), Value);
}

void Info(const QString &Text) { DocumentPrompt(TDocPromptKind::Information, Text, dpbOk); }
void Error(const QString &Text) { DocumentPrompt(TDocPromptKind::Error, Text, dpbOk); }

// An empty name also counts as untitled, so a document that was never named takes the Save As
// path.
bool IsUntitled(const QString &FileName) { return FileName.isEmpty() || FileName.startsWith(QLatin1Char('*')); }

// A remote document never counts as local, even when a file of the same name exists on this
// machine.
bool IsLocalFile(const TEverydayDocument &Doc)
{
    return !Doc.Remote && !IsUntitled(Doc.FileName) && QFileInfo(Doc.FileName).isFile();
}

// Two xdg-mime queries, file name to MIME type and then type to default application, each limited
// to 5 seconds. The result is empty when either query does not finish in time or the first gives
// no type.
QString RunXdgMime(const QString &FileName)
{
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), FileName});
    if (!p.waitForFinished(5000))
        return QString();
    const QString type = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (type.isEmpty())
        return QString();
    QProcess q;
    q.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!q.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(q.readAllStandardOutput()).trimmed();
}

} // namespace

// Built once on first use. Callers and tests may overwrite either member afterwards, and every
// later call sees the change.
TShellServices &ShellServices()
{
    static TShellServices s{
        [](const QString &Program, const QStringList &Arguments, const QString &WorkDir) {
            return QProcess::startDetached(Program, Arguments, WorkDir);
        },
        RunXdgMime};
    return s;
}

// Default-constructed, so every hook starts empty and each handler checks a hook before calling
// it.
TEverydayServices &EverydayServices()
{
    static TEverydayServices s;
    return s;
}

bool ShellOpenReportErrors(const QString &Target, const QStringList &Arguments, const QString &WorkDir)
{
    TShellServices &sh = ShellServices();
    // Programs and xdg-open start in the home folder whenever the given folder is empty or does
    // not exist.
    const QString workDir = WorkDir.isEmpty() || !QFileInfo(WorkDir).isDir() ? QDir::homePath() : WorkDir;
    // A missing StartDetached hook is reported as "Can not run specified command.", the same as a
    // failed start.
    auto start = [&](const QString &Program, const QStringList &Args) {
        if (sh.StartDetached && sh.StartDetached(Program, Args, workDir))
            return true;
        Error(QString::fromUtf16(MsgCanNotRun));
        return false;
    };
    const QUrl url(Target);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("file"))
        return start(QStringLiteral("xdg-open"), {Target});
    if (Target.isEmpty()) {
        Error(Subst(MsgFileNotFound, Target));
        return false;
    }
    const QFileInfo fi(Target);
    // Only text with a '/' is treated as a path. A bare name such as "gimp" is looked up on PATH
    // at the end.
    const bool isPath = Target.contains(QLatin1Char('/'));
    if (isPath && !fi.exists()) {
        // A missing folder is reported before a missing file. For "/no/dir/a.txt" the message
        // names "/no/dir".
        if (!fi.absoluteDir().exists()) {
            Error(Subst(MsgPathNotFound, QDir::toNativeSeparators(fi.absolutePath())));
            return false;
        }
        Error(Subst(MsgFileNotFound, Target));
        return false;
    }
    if (isPath && fi.isDir())
        return start(QStringLiteral("xdg-open"), {fi.absoluteFilePath()});
    if (isPath && fi.isFile() && !fi.isExecutable()) {
        // The association error needs a DefaultApplication hook that returns empty. Without the
        // hook, the file goes straight to xdg-open.
        if (sh.DefaultApplication && sh.DefaultApplication(fi.absoluteFilePath()).isEmpty()) {
            Error(QString::fromUtf16(MsgNoAssociation));
            return false;
        }
        return start(QStringLiteral("xdg-open"), {fi.absoluteFilePath()});
    }
    // Only an existing file that is executable reaches this step, and it starts directly with
    // Arguments.
    if (isPath)
        return start(fi.absoluteFilePath(), Arguments);
    const QString found = QStandardPaths::findExecutable(Target);
    if (found.isEmpty()) {
        Error(Subst(MsgFileNotFound, Target));
        return false;
    }
    return start(found, Arguments);
}

QStringList ToolArguments(const QString &Params, const QHash<QString, QString> &Values)
{
    // Sorting longest name first makes "%file1" win over a shorter name that is its prefix. Names
    // of the same length sort alphabetically, so the order is the same on every run.
    QStringList names = Values.keys();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    QStringList args = QProcess::splitCommand(Params);
    for (QString &arg : args) {
        QString out;
        int i = 0;
        while (i < arg.size()) {
            bool hit = false;
            if (arg.at(i) == QLatin1Char('%')) {
                for (const QString &n : names) {
                    // Matching ignores case and the replacement is not scanned again. With "%file"
                    // = "/h/a.txt", "%FILE.bak" becomes "/h/a.txt.bak"; an unknown "%x" is copied
                    // unchanged.
                    if (QStringView(arg).mid(i).startsWith(n, Qt::CaseInsensitive)) {
                        out += Values.value(n);
                        i += n.size();
                        hit = true;
                        break;
                    }
                }
            }
            if (!hit)
                out += arg.at(i++);
        }
        arg = out;
    }
    return args;
}

bool RunExternalTool(const QString &Program, const QString &Params)
{
    TEverydayServices &s = EverydayServices();
    std::optional<TEverydayDocument> doc = s.ActiveDocument ? s.ActiveDocument() : std::nullopt;
    // Only these two placeholders require a document, and the test looks at the raw Params before
    // they are split.
    const bool usesFile = Params.contains(QLatin1String("%file"), Qt::CaseInsensitive)
                          || Params.contains(QLatin1String("%dir"), Qt::CaseInsensitive);
    if (!doc && usesFile) {
        Info(QString::fromUtf16(MsgNoOpenFilesForTool));
        return false;
    }
    // A remote document is never asked to save. It is not local, so "%file" and "%dir" become
    // empty below.
    if (doc && usesFile && !doc->Remote) {
        if (IsUntitled(doc->FileName)) {
            if (DocumentPrompt(TDocPromptKind::Question, QString::fromUtf16(MsgMustSaveForTool), dpbOk | dpbCancel)
                != dpbOk)
                return false;
            if (!s.SaveActiveAs || !s.SaveActiveAs())
                return false;
            // Save As may rename the document, so it is read again; the tool only runs once the
            // document has a real name.
            doc = s.ActiveDocument();
            if (!doc || IsUntitled(doc->FileName))
                return false;
        } else if (doc->Modified) {
            // "No" still runs the tool, on the saved version. The result of SaveActive is not
            // checked.
            if (DocumentPrompt(TDocPromptKind::Question, QString::fromUtf16(MsgSaveChangedForTool), dpbYes | dpbNo)
                == dpbYes && s.SaveActive)
                s.SaveActive();
        }
    }
    QString file, dir, workDir;
    if (doc && IsLocalFile(*doc)) {
        const QFileInfo fi(doc->FileName);
        file = fi.absoluteFilePath();
        // With "/home/u/a.txt", "%dir" becomes "/home/u/" and the tool starts in "/home/u".
        dir = fi.absolutePath() + QLatin1Char('/');
        workDir = fi.absolutePath();
    }
    const QStringList args = ToolArguments(Params, {{QStringLiteral("%file"), file}, {QStringLiteral("%dir"), dir}});
    return ShellOpenReportErrors(Program, args, workDir);
}

bool CompareWithOtherFile(const QString &DiffPath)
{
    TEverydayServices &s = EverydayServices();
    std::optional<TEverydayDocument> doc = s.ActiveDocument ? s.ActiveDocument() : std::nullopt;
    if (!doc)
        return false;
    if (DiffPath.trimmed().isEmpty()) {
        Info(QString::fromUtf16(MsgNoDiffTool));
        return false;
    }
    QString file1 = doc->FileName;
    bool viaCopy = false;
    if (!IsLocalFile(*doc)) {
        // Untitled or remote: the comparison reads a temporary copy of the
        // text as it is now, so nothing needs saving.
        file1 = s.SaveTempCopy ? s.SaveTempCopy(QString()) : QString();
        // viaCopy is true only when the copy was actually written. Otherwise the save question
        // below is asked.
        viaCopy = QFileInfo(file1).isFile();
    }
    if (!QFileInfo(file1).isFile()) {
        if (DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgSaveBeforeCompare), dpbOk | dpbCancel)
            != dpbOk)
            return false;
        // The result of SaveActive is ignored. The document read again must now be a local file,
        // or the comparison stops.
        if (s.SaveActive)
            s.SaveActive();
        doc = s.ActiveDocument();
        if (!doc || !IsLocalFile(*doc))
            return false;
        file1 = doc->FileName;
    } else if (!viaCopy && doc->Modified) {
        if (DocumentPrompt(TDocPromptKind::Question, QString::fromUtf16(MsgChangedBeforeCompare), dpbOk | dpbCancel)
            != dpbOk)
            return false;
        // Here the save must succeed, so a cancelled save also cancels the comparison.
        if (!s.SaveActive || !s.SaveActive())
            return false;
    }
    QString file2 = s.ChooseCompareFile ? s.ChooseCompareFile(file1) : QString();
    if (file2.isEmpty())
        return false;
    // A chosen name that is not on disk but is an open document (for example an untitled "*...")
    // is compared through its temporary copy.
    if (!QFileInfo(file2).isFile() && s.IsOpenDocument && s.IsOpenDocument(file2) && s.SaveTempCopy)
        file2 = s.SaveTempCopy(file2);
    const QStringList parts =
        ToolArguments(DiffPath, {{QStringLiteral("%file1"), file1}, {QStringLiteral("%file2"), file2}});
    if (parts.isEmpty())
        return false;
    // The first part of DiffPath is the program and the rest are its arguments. The tool starts in
    // the folder of file1.
    return ShellOpenReportErrors(parts.first(), parts.mid(1), QFileInfo(file1).absolutePath());
}

bool SaveAfterMacro()
{
    TEverydayServices &s = EverydayServices();
    std::optional<TEverydayDocument> doc = s.ActiveDocument ? s.ActiveDocument() : std::nullopt;
    if (!doc)
        return false;
    if (IsUntitled(doc->FileName))
        return s.SaveActiveAs && s.SaveActiveAs();
    return s.SaveActive && s.SaveActive();
}

// ---------------------------------------------------------------------------

namespace {
constexpr int BookmarkCount = 10;
// Orders positions by line, then by column within the line.
bool Before(QPoint a, QPoint b) { return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()); }
} // namespace

int ToggleBookmark(const TBookmarkAccess &B)
{
    const QPoint caret = B.Caret();
    for (int n = 0; n < BookmarkCount; ++n) {
        QPoint p;
        // Any column on the caret line counts. The lowest number found there is cleared.
        if (B.Find(n, p) && p.y() == caret.y()) {
            B.Clear(n);
            if (B.Refresh)
                B.Refresh();
            return n;
        }
    }
    for (int n = 0; n < BookmarkCount; ++n) {
        QPoint p;
        if (!B.Find(n, p)) {
            B.Set(n, caret);
            if (B.Refresh)
                B.Refresh();
            return n;
        }
    }
    TEverydayServices &s = EverydayServices();
    // The count rises even when no Beep hook is set, so tests can see that the command beeped.
    ++s.BeepCount;
    if (s.Beep)
        s.Beep();
    return -1;
}

int NearestBookmark(const TBookmarkAccess &B, QPoint Point, bool BeforePoint)
{
    int best = -1;
    QPoint bestPos;
    for (int n = 0; n < BookmarkCount; ++n) {
        QPoint p;
        if (!B.Find(n, p))
            continue;
        // Bookmarks mark lines: the caret's own line is never "next".
        const bool ok = BeforePoint ? p.y() < Point.y() : p.y() > Point.y();
        if (!ok)
            continue;
        if (best < 0 || (BeforePoint ? Before(bestPos, p) : Before(p, bestPos))) {
            best = n;
            bestPos = p;
        }
    }
    return best;
}

int GoToNextBookmark(const TBookmarkAccess &B, bool Backward)
{
    int n = NearestBookmark(B, B.Caret(), Backward);
    if (n < 0)
        n = Backward ? NearestBookmark(B, B.DocumentEnd() + QPoint(0, 1), true) : NearestBookmark(B, QPoint(0, -1), false);
    if (n >= 0)
        B.GoTo(n);
    return n;
}

// Shared by every editor and changed by the menu code.
int BookmarkMenuMode = 0;

void NumberedBookmark(const TBookmarkAccess &B, int Mode, int Number)
{
    if (Mode == 1) {
        QPoint p;
        const QPoint caret = B.Caret();
        // The number is cleared only when it already sits on the caret line. Set anywhere else, it
        // moves to the caret.
        if (B.Find(Number, p) && p.y() == caret.y())
            B.Clear(Number);
        else
            B.Set(Number, caret);
        if (B.Refresh)
            B.Refresh();
    } else if (Mode == 2) {
        // GoTo is called without checking that the bookmark is set.
        B.GoTo(Number);
    }
}

// ---------------------------------------------------------------------------

int MatchBracketTarget(const QString &Text, int CaretPos, bool IsPhp)
{
    const int n = int(Text.size());
    // A CaretPos outside the text is pulled to 0 or to its length before any index is read.
    CaretPos = std::clamp(CaretPos, 0, n);
    if (IsPhp) {
        auto inSet = [&](int i) {
            const QChar c = Text.at(i).toLower();
            return c == u'<' || c == u'>' || c == u'?' || c == u'h' || c == u'p';
        };
        int a = CaretPos, b = CaretPos;
        // Grows a run of the characters <, >, ?, h and p (any case) around the caret. "?><?php"
        // forms one run, matches neither word and falls through to the bracket search.
        while (a > 0 && inSet(a - 1))
            --a;
        while (b < n && inSet(b))
            ++b;
        const QString word = Text.mid(a, b - a).toLower();
        if (word == QLatin1String("<?php") || word == QLatin1String("<?")) {
            const int close = Text.indexOf(QLatin1String("?>"), CaretPos);
            return close >= 0 ? close : -1;
        }
        if (word == QLatin1String("?>")) {
            // The search starts before the run, so the "<?" found always lies before the "?>".
            const int open = Text.lastIndexOf(QLatin1String("<?"), std::max(0, a - 1));
            return open >= 0 && open < a ? open : -1;
        }
    }
    static const QString open = QStringLiteral("([{<"), close = QStringLiteral(")]}>");
    auto isBracket = [&](int i) { return i >= 0 && i < n && (open.contains(Text.at(i)) || close.contains(Text.at(i))); };
    int at = -1;
    // A bracket after the caret takes priority over one before it. '<' and '>' count as brackets
    // too.
    if (isBracket(CaretPos))
        at = CaretPos;
    else if (isBracket(CaretPos - 1))
        at = CaretPos - 1;
    if (at < 0)
        return -1;
    const QChar c = Text.at(at);
    const int oi = int(open.indexOf(c)), ci = int(close.indexOf(c));
    const QChar me = c, other = oi >= 0 ? close.at(oi) : open.at(ci);
    const int step = oi >= 0 ? 1 : -1;
    int depth = 0;
    // Only the same bracket pair is counted. For "(a(b)c)" with the caret at 0, depth goes 1, 2,
    // 1, 0 and the result is 6.
    for (int i = at; i >= 0 && i < n; i += step) {
        if (Text.at(i) == me)
            ++depth;
        else if (Text.at(i) == other && --depth == 0)
            return i;
    }
    return -1;
}

QString NextCaseForm(const QString &Text)
{
    const QString lower = Text.toLower(), upper = Text.toUpper();
    // Text without letters equals its upper case form and is returned as its lower case form,
    // which is the same text.
    if (Text == upper)
        return lower;
    if (Text != lower)
        return upper;
    // All lower case: each word starts with a capital.
    QString cap = lower;
    bool start = true;
    for (QChar &c : cap) {
        if (c.isLetter()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            // A digit or an apostrophe does not start a word, so "don't 3d" becomes "Don't 3d"
            // while "a-b" becomes "A-B".
            start = !c.isLetterOrNumber() && c != u'\'';
        }
    }
    return cap;
}

// ---------------------------------------------------------------------------

void RegisterEverydayCommands(TDataActions &Actions, std::function<QString()> DiffPath,
                              std::function<QString(const QString &ToolId)> ToolEntry)
{
    // DiffPath is read only when the command runs, so a changed preference applies without
    // registering again.
    if (TAction *a = Actions.FindAction(QStringLiteral("ActDiffCompare")))
        a->SetOnExecute([DiffPath](TAction &) { CompareWithOtherFile(DiffPath ? DiffPath() : QString()); });
    Actions.Hooks.RunUserTool = [ToolEntry](const QString &ToolId) {
        if (ToolId.isEmpty() || !ToolEntry)
            return;
        const QString entry = ToolEntry(ToolId);
        // Field 1 of the tool's comma text is passed as the program and field 2 as the parameters.
        RunExternalTool(GetCommaTextField(entry, 1), GetCommaTextField(entry, 2));
    };
}

// ---------------------------------------------------------------------------

bool *ViewOptionSetting(const QString &ActionName)
{
    static const QHash<QString, bool *> map = {
        {QStringLiteral("ActWordWrap"), &WordWrap},
        {QStringLiteral("ActURL"), &ClickableURL},
        {QStringLiteral("ActHiddenCharacters"), &HiddenCharacters},
        {QStringLiteral("ActCodeCollapse"), &CodeCollapse},
        {QStringLiteral("ActCodeCollapse2"), &CodeCollapse2},
        {QStringLiteral("ActMinimap"), &MiniMap},
        {QStringLiteral("ActBlockSelect"), &BlockSelectionSwitch},
        {QStringLiteral("ActAutoSpellCheck"), &SpellAutoCheck},
    };
    // A name not in the map gives a null pointer, which ToggleViewOption treats as nothing to do.
    return map.value(ActionName);
}

void ToggleViewOption(TDataActions &Actions, const QString &ActionName,
                      const std::function<void(const QString &ActionName)> &Apply)
{
    bool *setting = ViewOptionSetting(ActionName);
    if (!setting)
        return;
    const QString other = ActionName == QLatin1String("ActCodeCollapse")    ? QStringLiteral("ActCodeCollapse2")
                          : ActionName == QLatin1String("ActCodeCollapse2") ? QStringLiteral("ActCodeCollapse")
                                                                             : QString();
    // The other mode is switched off only when this one is about to turn on. The other's setting
    // is then on, so the nested call cannot recurse again.
    if (!*setting && !other.isEmpty() && *ViewOptionSetting(other))
        ToggleViewOption(Actions, other, Apply);
    *setting = !*setting;
    if (TAction *a = Actions.FindAction(ActionName))
        a->SetChecked(*setting);
    if (Apply)
        Apply(ActionName);
}

void RegisterViewOptions(TDataActions &Actions, std::function<void(const QString &ActionName)> Apply)
{
    for (const char *name :
         {"ActWordWrap", "ActURL", "ActHiddenCharacters", "ActCodeCollapse", "ActCodeCollapse2", "ActMinimap",
          "ActBlockSelect", "ActAutoSpellCheck"}) {
        const QString n = QString::fromLatin1(name);
        if (TAction *a = Actions.FindAction(n)) {
            a->SetChecked(*ViewOptionSetting(n));
            // The lambda holds a reference to Actions, so Actions must outlive every action bound
            // here.
            a->SetOnExecute([&Actions, n, Apply](TAction &) { ToggleViewOption(Actions, n, Apply); });
        }
    }
}
