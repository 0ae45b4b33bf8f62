/*
 * Runs one tool round at a time. StartToolRound turns the model's array of tool calls into slots,
 * and DescribeToolCall gives each slot its card text and consent. Slots that need no decision
 * start at once, while the rest wait for actions that arrive through HandleRoundAction. Every
 * result passes through SetSlotResult, which records it only while its generation matches the open
 * round. CheckRoundResolved then raises the flag that lets SubmitResolvedRound send all results,
 * plus any queued user reply, as new requests once every slot is final. Write tools run one at a
 * time: AIActionInProgress parks later actions in FDeferred until the write's finish callback
 * releases them.
 */
#include "aitoolround.h"

#include "aiattach.h"
#include "aiconversation.h"
#include "aitooldefs.h"
#include "aitools.h"
#include "constants.h"
#include "paths.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "appsettings.h"
#include "uitexts.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

// Every hook used in this file is tested before it is called, so an unset hook just skips that
// step.
TAIToolRoundHooks AIToolRoundHooks;
// Names of the tools the last request offered; NotOffered compares defined tool names against it.
QStringList AIOfferedTools;

namespace {

// A single double quote, used to wrap names and values inside error messages.
const QString Q = QStringLiteral("\"");

QString JsonText(const QJsonObject &O)
{
    return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
}

QString JsonText(const QJsonArray &A)
{
    return QString::fromUtf8(QJsonDocument(A).toJson(QJsonDocument::Compact));
}

// The arguments of a call: a JSON text (or, from some services, an object).
QString ArgumentsText(const QJsonObject &Function)
{
    // An object is re-serialised compactly, and a non-empty string is returned as it is, without
    // checking that it parses. Anything else (missing, empty, a number) becomes "{}".
    const QJsonValue v = Function.value(QStringLiteral("arguments"));
    if (v.isObject())
        return JsonText(v.toObject());
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    return QStringLiteral("{}");
}

// Fails both on a parse error and on valid JSON whose top level is not an object, such as an
// array. Out is left untouched on failure.
bool ParseObject(const QString &Text, QJsonObject &Out)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(Text.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !d.isObject())
        return false;
    Out = d.object();
    return true;
}

QString F(const QString &Format, const QStringList &Args) { return FormatAIText(Format, Args); }

// Empty when the ProjectRoot hook is unset. Trailing slashes are removed but a lone "/" is kept,
// so "/home/p//" becomes "/home/p".
QString ProjectRootFolder()
{
    QString root = AIToolRoundHooks.ProjectRoot ? AIToolRoundHooks.ProjectRoot() : QString();
    while (root.endsWith(u'/') && root.size() > 1)
        root.chop(1);
    return root;
}

// With no project root the path is shown unchanged. Otherwise it is made relative to the root,
// first with a trailing slash and then without one if the first try returned the path unchanged.
QString ShownFile(const QString &File)
{
    const QString root = ProjectRootFolder();
    if (root.isEmpty())
        return File;
    QString rel = PathRelativeToFolder(root + u'/', File);
    if (rel == File)
        rel = PathRelativeToFolder(root, File);
    // Leading slashes are stripped only while the result differs from the input, so a path that
    // could not be made relative keeps its leading slash.
    while (rel.startsWith(u'/') && rel != File)
        rel.remove(0, 1);
    // An empty relative path, as for the root folder itself, falls back to the bare file name.
    return rel.isEmpty() ? QFileInfo(File).fileName() : rel;
}

// Wraps the shown path in a file_link tag for the chat view; the overload below adds a line
// attribute.
QString Link(const QString &File) { return QStringLiteral("<file_link>") + ShownFile(File) + QStringLiteral("</file_link>"); }

QString Link(const QString &File, int Line)
{
    return QStringLiteral("<file_link line=\"") + QString::number(Line) + QStringLiteral("\">") + ShownFile(File) +
           QStringLiteral("</file_link>");
}

// Strings are kept and numbers converted, while any other value becomes an empty string so
// positions stay aligned: ["*.php", 3, null] gives "*.php", "3" and "".
QStringList Texts(const QJsonArray &A)
{
    QStringList out;
    for (const QJsonValue &v : A)
        out << (v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString());
    return out;
}

// The stored permission of a tool: -1 for tools outside the four kinds.
int PermissionOf(const QString &Name)
{
    if (Name == u"read_file")
        return AIToolsReadPermission;
    if (Name == u"search_content" || Name == u"search_php_symbols")
        return AIToolsSearchPermission;
    if (Name == u"list_files" || Name == u"glob")
        return AIToolsBrowsePermission;
    if (Name == u"write_entire_file" || Name == u"apply_diff")
        return AIToolsWritePermission;
    return -1;
}

bool IsWriteTool(const QString &Name) { return Name == u"write_entire_file" || Name == u"apply_diff"; }

// One of the AI tools that the last request did not offer.
bool NotOffered(const QString &Name) { return AIToolNames().contains(Name) && !AIOfferedTools.contains(Name); }

// Without the flag, a break is appended only when the content does not already end in \n or \r,
// using what LineBreakOf returns for the content with "\n" as its second argument. Empty content
// therefore gains one break.
QString FixLineEnds(QString Content, bool EndsWithoutNewline)
{
    if (!EndsWithoutNewline) {
        if (!Content.endsWith(u'\n') && !Content.endsWith(u'\r'))
            Content += LineBreakOf(Content, QStringLiteral("\n"));
        return Content;
    }
    // With the flag, every trailing break is removed, including mixed ones: "a\r\n\n" loses "\n"
    // and then "\r\n", leaving "a".
    for (;;) {
        if (Content.endsWith(QStringLiteral("\r\n")))
            Content.chop(2);
        else if (Content.endsWith(u'\n') || Content.endsWith(u'\r'))
            Content.chop(1);
        else
            return Content;
    }
}

} // namespace

// Public form of Link for callers outside this file.
QString AIToolFileLink(const QString &FullPath) { return Link(FullPath); }

// Names sent to the chat view as the "consent" member; an out-of-range value gives an empty
// string.
QString ToolConsentName(TToolConsent Consent)
{
    switch (Consent) {
    case tcAuto: return QStringLiteral("auto");
    case tcAsk: return QStringLiteral("ask");
    case tcInvalid: return QStringLiteral("invalid");
    case tcNone: return QStringLiteral("none");
    case tcChoice: return QStringLiteral("choice");
    }
    return QString();
}

// Names sent to the chat view as the "state" member; an out-of-range value gives an empty string.
QString ToolSlotStateName(TToolSlotState State)
{
    switch (State) {
    case tsPending: return QStringLiteral("pending");
    case tsRunning: return QStringLiteral("running");
    case tsDone: return QStringLiteral("done");
    case tsDenied: return QStringLiteral("denied");
    case tsDeniedReplied: return QStringLiteral("denied_replied");
    case tsError: return QStringLiteral("error");
    case tsStopped: return QStringLiteral("stopped");
    case tsCancelled: return QStringLiteral("cancelled");
    }
    return QString();
}

// Everything except pending and running is final, and SetSlotResult never overwrites a slot that
// is already final.
bool IsFinalSlotState(TToolSlotState State) { return State != tsPending && State != tsRunning; }

// An empty id never matches, so callers get -1 for calls without one. When ids repeat, the first
// matching slot wins.
int TToolRound::IndexOf(const QString &ToolCallId) const
{
    if (ToolCallId.isEmpty())
        return -1;
    for (size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i].ToolCallId == ToolCallId)
            return int(i);
    return -1;
}

// A round with no slots counts as terminal, so it resolves at once.
bool TToolRound::AllTerminal() const { return PendingCount() == 0 && RunningCount() == 0; }

int TToolRound::PendingCount() const
{
    int n = 0;
    for (const TToolRoundSlot &s : Slots)
        n += s.State == tsPending;
    return n;
}

int TToolRound::RunningCount() const
{
    int n = 0;
    for (const TToolRoundSlot &s : Slots)
        n += s.State == tsRunning;
    return n;
}

// Rotates the 32-bit hash left by 5 and XORs in each UTF-16 unit, then prints 8 upper-case hex
// digits. The text "A" (65) gives 0 rotated, XOR 65 = 0x41, so the id is "gen_00000041". Equal
// texts give equal ids, which StartToolRound numbers apart.
QString MakeToolCallId(const QString &CallJson)
{
    quint32 h = 0;
    for (const QChar c : CallJson)
        h = ((h << 5) | (h >> 27)) ^ c.unicode();
    return QStringLiteral("gen_") + QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts a real array, or a string that holds a JSON array, and fails when the key is missing,
// the value is of another type or the text does not parse. Arr is untouched on failure.
bool GetJsonArrayParam(QJsonObject &Args, const QString &Name, QJsonArray &Arr)
{
    if (!Args.contains(Name))
        return false;
    const QJsonValue v = Args.value(Name);
    if (v.isArray()) {
        Arr = v.toArray();
        return true;
    }
    if (!v.isString())
        return false;
    QString text = v.toString().trimmed();
    if (text.endsWith(QStringLiteral("</invoke>"))) {
        text.chop(9);
        text = text.trimmed();
    }
    if (!text.startsWith(u'[') || !text.endsWith(u']'))
        return false;
    // A diff_blocks string is parsed only if both key names appear in it; otherwise it is rejected
    // before parsing.
    if (Name == u"diff_blocks" &&
        !(text.contains(QStringLiteral("search_content")) && text.contains(QStringLiteral("replace_content"))))
        return false;
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !d.isArray()) {
        AITrace(QStringLiteral("Warning: Could not parse %1 parameter as JSON array: %2").arg(Name, text));
        return false;
    }
    Arr = d.array();
    // The parsed array replaces the string in Args, so later readers of the same object see a real
    // array.
    Args.insert(Name, Arr);
    return true;
}

// A blank path, ".", "./" and ".\" all mean the project root.
bool IsRootPathArg(const QString &Path)
{
    const QString p = Path.trimmed();
    return p.isEmpty() || p == u"." || p == u"./" || p == u".\\";
}

// Fills the slot's name, arguments, card title and message, options, stop flag and consent from
// one raw call. A call is checked for type "function", then a function object, then a name; a
// failure at any step marks it invalid with a message saying which step failed.
void DescribeToolCall(const QJsonObject &Call, TToolRoundSlot &Slot)
{
    QString name, argsText = QStringLiteral("{}"), title, message;
    // consentFree marks ide_info and status_update, which never need a decision. automatic is set
    // only for valid write calls, which run without asking whatever the stored permission.
    bool valid = true, consentFree = false, automatic = false;
    QStringList options;
    // The call's invalid_request flag makes search_php_symbols, search_content, read_file, glob
    // and the write tools invalid even when their arguments parse. The other branches never read
    // it.
    const bool invalidRequest = Call.value(QStringLiteral("invalid_request")).toBool(false);
    const QString type = Call.value(QStringLiteral("type")).toString();
    if (type != u"function") {
        valid = false;
        message = QStringLiteral("Unsupported tool request type ") + Q + type + Q;
    } else if (!Call.value(QStringLiteral("function")).isObject()) {
        valid = false;
        message = QStringLiteral("Tool request without a function object");
    } else {
        const QJsonObject fn = Call.value(QStringLiteral("function")).toObject();
        name = fn.value(QStringLiteral("name")).toString();
        argsText = ArgumentsText(fn);
        if (name.isEmpty()) {
            valid = false;
            message = QStringLiteral("Tool request without a function name");
        } else {
            QJsonObject a;
            const bool isObject = ParseObject(argsText, a);
            const auto str = [&a](const char *Key) { return a.value(QString::fromLatin1(Key)).toString(); };
            if (name == u"ide_info") {
                title = message = strGetIDEInfo;
                consentFree = true;
            } else if (name == u"status_update") {
                // An empty or unreadable message falls back to a generic progress text, which is
                // also used as the title.
                message = isObject ? str("message").trimmed() : QString();
                if (message.isEmpty())
                    message = QStringLiteral("Reporting progress...");
                title = message;
                consentFree = true;
            } else if (name == u"search_php_symbols") {
                // Unreadable arguments show "(invalid)" in the title while the slot is marked
                // invalid.
                const QString symbol = isObject ? str("symbol") : QStringLiteral("(invalid)");
                valid = isObject && !symbol.isEmpty() && !invalidRequest;
                title = F(strSearchPHPSymbol, {symbol});
                message = valid ? F(strAIWantsToSearchPHPSymbol, {symbol}) : strAIWantsToSearchPHPSymbolsInvalidParams;
            } else if (name == u"search_content") {
                valid = isObject && a.value(QStringLiteral("text")).isString() && !invalidRequest;
                if (!valid)
                    message = strAIWantsToSearchContentInvalidParams;
                else {
                    const QString kind = a.value(QStringLiteral("is_regex")).toBool(false) ? QStringLiteral("regex pattern")
                                                                                           : QStringLiteral("text");
                    const QString text = str("text");
                    QJsonArray files, dirs, patterns;
                    // Files take precedence, as the tool's description says. One file is shown as
                    // a link and several as a count, and directories and patterns are looked at
                    // only when no files are given.
                    GetJsonArrayParam(a, QStringLiteral("files"), files);
                    if (files.size() == 1) {
                        const QString l = Link(files[0].toString());
                        title = F(strSearchForInFile, {kind, text, l});
                        message = F(strAIWantsToSearchForInFile, {kind, text, l});
                    } else if (files.size() > 1) {
                        const QString n = QString::number(files.size());
                        title = F(strSearchForInSpecificFiles, {kind, text, n});
                        message = F(strAIWantsToSearchForInSpecificFiles, {kind, text, n});
                    } else {
                        title = F(strSearchForInFiles, {kind, text});
                        message = F(strAIWantsToSearchForInFiles, {kind, text});
                        GetJsonArrayParam(a, QStringLiteral("directories"), dirs);
                        // A single root entry such as ["."] is treated as no directory filter, so
                        // the text does not name a directory.
                        if (dirs.size() == 1 && IsRootPathArg(dirs[0].toString()))
                            dirs = QJsonArray();
                        QString extra;
                        if (dirs.size() == 1)
                            extra = u' ' + F(strInDirectory, {dirs[0].toString()});
                        else if (dirs.size() > 1)
                            extra = u' ' + F(strInDirectories, {QString::number(dirs.size())});
                        GetJsonArrayParam(a, QStringLiteral("filename_patterns"), patterns);
                        // Patterns are appended in parentheses: ["*.php", "*.js"] adds " (*.php,
                        // *.js)" to both title and message.
                        if (!patterns.isEmpty())
                            extra += QStringLiteral(" (") + Texts(patterns).join(QStringLiteral(", ")) + u')';
                        title += extra;
                        message += extra;
                    }
                }
            } else if (name == u"read_file") {
                const QString file = isObject ? str("filename") : QString();
                valid = isObject && !file.isEmpty() && !invalidRequest;
                if (!valid)
                    message = strAIWantsToReadFileInvalidParams;
                else {
                    // A missing key gives 0, meaning not given, and null gives 1. Strings are
                    // trimmed and converted, so a non-numeric string also gives 0.
                    const auto line = [&a](const char *Key) {
                        const QString k = QString::fromLatin1(Key);
                        if (!a.contains(k))
                            return 0;
                        const QJsonValue v = a.value(k);
                        if (v.isNull())
                            return 1;
                        return v.isString() ? v.toString().trimmed().toInt() : v.toInt();
                    };
                    const int from = line("line_from");
                    int to = line("line_to");
                    if (from > 0 && to > 0 && to < from)
                        to = from + 50;
                    const QString f = QString::number(from), t = QString::number(to);
                    if (from != 0 && to != 0) {
                        title = F(strReadFileLinesFromTo, {Link(file, from), f, t});
                        message = F(strAIWantsToReadFileLines, {Link(file, from), f, t, QString::number(to - from + 1)});
                    } else if (from != 0) {
                        title = F(strReadFileLinesFromToEnd, {Link(file, from), f});
                        message = F(strAIWantsToReadFileFromLineToEnd, {Link(file, from), f});
                    } else if (to != 0) {
                        title = F(strReadFileLines1To, {Link(file), t});
                        message = F(strAIWantsToReadFileBeginningToLine, {Link(file), t});
                    } else {
                        title = F(strReadFile, {Link(file)});
                        message = F(strAIWantsToReadEntireFile, {Link(file)});
                    }
                }
            } else if (name == u"glob") {
                const QString pattern = isObject ? str("pattern") : QString();
                valid = isObject && !pattern.isEmpty() && !invalidRequest;
                if (!valid)
                    message = QStringLiteral("AI wants to find files using glob pattern but provided invalid parameters");
                else {
                    const QString cwd = str("cwd");
                    if (IsRootPathArg(cwd)) {
                        title = F(strGlob, {pattern});
                        message = F(strAIWantsToFindFilesGlobInRoot, {pattern});
                    } else {
                        title = F(strGlobInDirectory, {pattern, cwd});
                        message = F(strAIWantsToFindFilesGlobInDirectory, {pattern, cwd});
                    }
                }
            } else if (name == u"list_files") {
                // list_files is never marked invalid here. Unreadable arguments leave a empty, so
                // the card shows a recursive *.* listing of the root.
                const QString path = IsRootPathArg(str("path")) ? QString() : str("path");
                const QString pattern = a.contains(QStringLiteral("pattern")) ? str("pattern") : QStringLiteral("*.*");
                const QString regex = str("filename_regex");
                // recursive defaults to true, as in the tool table, and then the texts say "all".
                const QString all =
                    a.value(QStringLiteral("recursive")).toBool(true) ? QStringLiteral("all ") : QString();
                if (!path.isEmpty() && !regex.isEmpty()) {
                    title = F(strListFilesWithRegexInDirectory, {all, pattern, regex, path});
                    message = F(strAIWantsToListFilesWithRegexInDirectory, {all, pattern, regex, path});
                } else if (!path.isEmpty()) {
                    title = F(strListFilesInDirectory, {all, pattern, path});
                    message = F(strAIWantsToListFilesInDirectory, {all, pattern, path});
                } else if (!regex.isEmpty()) {
                    title = F(strListFilesWithRegex, {all, pattern, regex});
                    message = F(strAIWantsToListFilesWithRegexInRoot, {all, pattern, regex});
                } else {
                    title = F(strListFiles, {all, pattern});
                    message = F(strAIWantsToListFilesInRoot, {all, pattern});
                }
            } else if (IsWriteTool(name)) {
                const QString file = isObject ? str("filename") : QString();
                valid = isObject && !file.isEmpty() && !invalidRequest;
                if (!valid)
                    message = strAIWantsToWriteFileInvalidParams + argsText;
                else {
                    // Write calls need no decision here; the card title and message are the same
                    // text, naming the file as a link.
                    title = message = (name == u"write_entire_file" ? strReceiveFileContent : strReceiveFileChanges) +
                                      QStringLiteral(": ") + Link(file);
                    automatic = true;
                }
            } else if (name == u"user_choice") {
                message = F(strAIWantsToExecuteFunction, {name});
                if (isObject) {
                    QJsonArray opts;
                    if (GetJsonArrayParam(a, QStringLiteral("options"), opts))
                        for (const QJsonValue &v : opts)
                            if (v.isString())
                                options << v.toString();
                    if (a.contains(QStringLiteral("question")))
                        message = str("question");
                }
                title = message;
            } else {
                message = F(strAIWantsToExecuteFunction, {name});
            }
        }
    }
    Slot.FunctionName = name;
    Slot.Arguments = argsText;
    // Set by name alone, so even an invalid search_content or glob call is marked stoppable.
    Slot.CanStop = name == u"search_content" || name == u"glob";
    if (message.isEmpty())
        message = valid ? name : QStringLiteral("Invalid tool request");
    Slot.Message = message;
    Slot.Title = title.isEmpty() ? message : title;
    Slot.Options = options;
    // Calls passed in by StartToolRound always carry an id, because it inserts a generated one
    // first.
    const bool hasId = !Call.value(QStringLiteral("id")).toString().isEmpty();
    // Consent is chosen in this order: invalid, then no decision (consent-free or not offered),
    // then choice (user_choice with options), then automatic (write, or permission 2 with an id),
    // and otherwise ask.
    if (!valid)
        Slot.Consent = tcInvalid;
    else if (consentFree || NotOffered(name))
        Slot.Consent = tcNone; // a tool not offered is answered at once, never run
    else if (name == u"user_choice" && !options.isEmpty())
        Slot.Consent = tcChoice;
    else if (automatic || (PermissionOf(name) == 2 && hasId))
        Slot.Consent = tcAuto;
    else
        Slot.Consent = tcAsk;
    // A path outside the project (or the active document's folder) is never
    // read, listed or searched without the user's word, whatever the
    // permission; the card names where the path really leads.
    if (valid && !name.isEmpty() && !IsWriteTool(name) && Slot.Consent == tcAuto) {
        QJsonObject fn = Call.value(QStringLiteral("function")).toObject(), a;
        ParseObject(ArgumentsText(fn), a);
        const QStringList outside = AIToolOutsidePaths(name, a);
        if (!outside.isEmpty()) {
            Slot.Consent = tcAsk;
            Slot.Message += QStringLiteral(" (outside the project: ") + outside.join(QStringLiteral(", ")) + u')';
        }
    } else if (valid && !name.isEmpty() && !IsWriteTool(name) && Slot.Consent == tcAsk) {
        QJsonObject fn = Call.value(QStringLiteral("function")).toObject(), a;
        ParseObject(ArgumentsText(fn), a);
        const QStringList outside = AIToolOutsidePaths(name, a);
        if (!outside.isEmpty())
            Slot.Message += QStringLiteral(" (outside the project: ") + outside.join(QStringLiteral(", ")) + u')';
    }
}

// ---- rounds

TAIToolRounds &AIToolRounds()
{
    // One shared instance for the whole program, created on first use.
    static TAIToolRounds rounds;
    return rounds;
}

// A recorded event is tied in history to the last API message (count minus one). The Send hook
// also receives the Record flag.
void TAIToolRounds::Send(const QString &Command, const QJsonObject &Data, bool Record)
{
    const QString data = JsonText(Data);
    if (Record)
        AIChatHistory.RecordDisplayEvent(Command, data, AIChatHistory.GetCurrentAPIMessageCount() - 1);
    if (AIToolRoundHooks.Send)
        AIToolRoundHooks.Send(Command, data, Record);
}

// No round or an all-final round reads "sending", and any pending slot reads "deciding". Otherwise
// some slot is still running and the phase is "executing".
QString TAIToolRounds::RoundPhase() const
{
    if (!FRound)
        return QStringLiteral("sending");
    if (FRound->PendingCount() > 0)
        return QStringLiteral("deciding");
    return FRound->AllTerminal() ? QStringLiteral("sending") : QStringLiteral("executing");
}

// The full form carries everything the card needs, while the short form used by updates and closes
// carries only id, state and status. Arguments go out only for valid write calls.
QJsonObject TAIToolRounds::SlotToJson(const TToolRoundSlot &Slot, bool Full) const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), Slot.ToolCallId);
    if (Full) {
        o.insert(QStringLiteral("fn"), Slot.FunctionName);
        o.insert(QStringLiteral("message"), Slot.Message);
        o.insert(QStringLiteral("title"), Slot.Title);
        o.insert(QStringLiteral("consent"), ToolConsentName(Slot.Consent));
        if (!Slot.Options.isEmpty())
            o.insert(QStringLiteral("options"), QJsonArray::fromStringList(Slot.Options));
        o.insert(QStringLiteral("stoppable"), Slot.CanStop);
        if (IsWriteTool(Slot.FunctionName) && Slot.Consent != tcInvalid)
            o.insert(QStringLiteral("args"), Slot.Arguments);
    }
    o.insert(QStringLiteral("state"), ToolSlotStateName(Slot.State));
    if (!Slot.DisplayStatus.isEmpty())
        o.insert(QStringLiteral("status"), Slot.DisplayStatus);
    return o;
}

// A direct show goes to the view without being recorded in history; the first show of a round is
// recorded.
void TAIToolRounds::SendRoundShow(bool Direct)
{
    if (!FRound)
        return;
    QJsonArray cards;
    for (const TToolRoundSlot &s : FRound->Slots)
        cards.append(SlotToJson(s, true));
    Send(QStringLiteral("round_show"),
         QJsonObject{{QStringLiteral("id"), FRound->Id},
                     {QStringLiteral("phase"), RoundPhase()},
                     {QStringLiteral("reply_queued"), FRound->HasReply},
                     {QStringLiteral("slots"), cards}},
         !Direct);
}

void TAIToolRounds::SendRoundShowDirect() { SendRoundShow(true); }

// An index of -1, or any out-of-range index, sends only the round's phase and reply flag;
// ReplyInsteadOfRound uses this. Updates are never recorded.
void TAIToolRounds::SendRoundUpdate(int Index)
{
    if (!FRound)
        return;
    QJsonObject o{{QStringLiteral("id"), FRound->Id},
                  {QStringLiteral("phase"), RoundPhase()},
                  {QStringLiteral("reply_queued"), FRound->HasReply}};
    if (Index >= 0 && Index < int(FRound->Slots.size()))
        o.insert(QStringLiteral("slots"), QJsonArray{SlotToJson(FRound->Slots[size_t(Index)], false)});
    Send(QStringLiteral("round_update"), o, false);
}

// Recorded in history with each slot's final state in short form.
void TAIToolRounds::SendRoundClose(const QString &Reason)
{
    if (!FRound)
        return;
    QJsonArray cards;
    for (const TToolRoundSlot &s : FRound->Slots)
        cards.append(SlotToJson(s, false));
    Send(QStringLiteral("round_close"),
         QJsonObject{{QStringLiteral("id"), FRound->Id}, {QStringLiteral("reason"), Reason}, {QStringLiteral("slots"), cards}},
         true);
}

// A reply that is not a JSON array is answered by queuing an error request at the front, with the
// raw text attached, instead of opening a round.
void TAIToolRounds::ProcessToolsRequest(const QString &RequestJson)
{
    AITrace(QStringLiteral("ProcessToolsRequest: ") + RequestJson);
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(RequestJson.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !d.isArray()) {
        AITrace(QStringLiteral("ProcessToolsRequest: tool_use is not a JSON array"));
        EnqueueAIRequestFirst(strRequestErrorCheckJSON + QStringLiteral("\r\n") + RequestJson, strRequestError,
                              aiaChat, TPromptMetaAnalysisResult(), true, false, false, {}, {}, ahmContinueLast);
        return;
    }
    // Only one round exists at a time, so an open one is closed without sending its results.
    if (FRound)
        CancelRoundSilently(QStringLiteral("new tool round arrived"));
    StartToolRound(d.array());
}

// Builds the round, settles queued user requests against it, shows it, starts every slot that
// needs no decision and ends invalid ones with an error result. The generation count bumped here
// is what later callbacks compare against.
void TAIToolRounds::StartToolRound(const QJsonArray &Calls)
{
    FRound = std::make_unique<TToolRound>();
    FRound->Generation = ++FRoundGeneration;
    FRoundSubmitPending = false;
    QSet<QString> made;
    for (const QJsonValue &v : Calls) {
        // Entries that are not objects get no slot and no result.
        if (!v.isObject())
            continue;
        QJsonObject call = v.toObject();
        QString id = call.value(QStringLiteral("id")).toString();
        if (id.isEmpty()) {
            // Identical calls give the same text: later ones are numbered so
            // that every slot can end.
            const QString base = MakeToolCallId(JsonText(call));
            id = base;
            // Repeated generated ids are numbered base, base_2, base_3 and so on; ids supplied by
            // the service are used as they are.
            for (int n = 2; made.contains(id); ++n)
                id = base + u'_' + QString::number(n);
            made.insert(id);
            call.insert(QStringLiteral("id"), id);
        }
        TToolRoundSlot slot;
        slot.ToolCallId = id;
        slot.RequestJson = JsonText(call);
        slot.State = tsPending;
        DescribeToolCall(call, slot);
        AITrace(QStringLiteral("Tool round: slot %1 %2 %3 consent=%4")
                    .arg(FRound->Slots.size())
                    .arg(id, slot.FunctionName)
                    .arg(int(slot.Consent)));
        FRound->Slots.push_back(std::move(slot));
    }
    // The round id joins the generation and the first slot's id: generation 3 with first id
    // "call_1" gives "r3-call_1". An empty round is just "r3".
    FRound->Id = QStringLiteral("r") + QString::number(FRound->Generation);
    if (!FRound->Slots.empty())
        FRound->Id += u'-' + FRound->Slots.front().ToolCallId;
    // Slots that run without a decision are marked running before the first show, so the view
    // never sees them as pending.
    for (TToolRoundSlot &s : FRound->Slots)
        if (s.Consent == tcAuto || s.Consent == tcNone)
            s.State = tsRunning;

    // User requests queued while the model was answering are settled now. A new conversation is
    // requeued and cancels this round, compression or summarising is refused with an error, and
    // anything else becomes the round's queued reply without denying slots.
    TAIRequestQueue waiting;
    TakeQueuedUserRequests(waiting);
    bool newConversation = false;
    for (const TAIRequestQueueItem &item : waiting) {
        if (item.HistoryMode == ahmNewConversation) {
            EnqueueAIRequests({item});
            newConversation = true;
        } else if (item.HistoryMode == ahmCustom || item.Action == aiaSummarize) {
            if (AIToolRoundHooks.AddError)
                AIToolRoundHooks.AddError(strCannotCompressDuringRound);
        } else
            ReplyInsteadOfRound(item.Prompt, item.ShowPrompt, item.Action, item.SendingFiles, item.FromDialog, false);
    }
    if (newConversation) {
        CancelRoundSilently(QStringLiteral("new conversation queued while the request was in flight"));
        return;
    }
    SendRoundShow(false);
    const int gen = FRoundGeneration;
    // Each start can end or replace the round through callbacks, so the loop stops as soon as the
    // round or its generation changes.
    for (size_t i = 0; FRound && FRound->Generation == gen && i < FRound->Slots.size(); ++i) {
        const TToolRoundSlot &s = FRound->Slots[i];
        if (s.Consent == tcAuto || s.Consent == tcNone)
            RunAutoSlot(int(i));
        else if (s.Consent == tcInvalid)
            FinishSlot(gen, s.ToolCallId, {}, strRoundErrorInvalidParams, true,
                       QStringLiteral("Error: Invalid tool call parameters for ") + Q + s.FunctionName + Q +
                           QStringLiteral(": ") + s.Message +
                           QStringLiteral(". Fix the parameter values/types and retry."),
                       s.FunctionName);
    }
    // Sets the submit flag if every slot already ended, for example when all calls were invalid.
    CheckRoundResolved();
}

// Only running slots are started, and always with "allow". Slots with no-decision consent reach
// RunAllowed, which answers status_update and tools not offered without any hook.
void TAIToolRounds::RunAutoSlot(int Index)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()) || FRound->Slots[size_t(Index)].State != tsRunning)
        return;
    ExecuteToolAction(QStringLiteral("allow"), FRound->Slots[size_t(Index)].RequestJson);
}

// Only pending slots can be approved. The slot is marked running and the view updated before
// execution, and the JSON is copied first because execution may drop the round.
void TAIToolRounds::ApproveSlot(int Index, const QString &Action)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()) || FRound->Slots[size_t(Index)].State != tsPending)
        return;
    FRound->Slots[size_t(Index)].State = tsRunning;
    const QString json = FRound->Slots[size_t(Index)].RequestJson;
    SendRoundUpdate(Index);
    ExecuteToolAction(Action, json);
}

void TAIToolRounds::HandleRoundAction(const QString &Action, const QString &RoundId, const QString &ToolCallId)
{
    if (!FRound)
        return;
    // An empty round id is taken as the open round; any other id that does not match is ignored.
    if (!RoundId.isEmpty() && RoundId != FRound->Id) {
        AITrace(QStringLiteral("Tool round: action ") + Action + QStringLiteral(" for stale round ") + RoundId +
                QStringLiteral(" ignored"));
        return;
    }
    // An unknown call id gives -1, which makes every single-slot action below do nothing, since
    // each callee checks the index.
    const int index = FRound->IndexOf(ToolCallId);
    const QString denied = QStringLiteral("Request denied by user.");
    if (Action == u"allow")
        ApproveSlot(index, Action);
    else if (Action.startsWith(QStringLiteral("choice_")))
        ApproveSlot(index, Action);
    else if (Action == u"deny")
        DenySlot(index, denied, {}, QString(), tsDenied);
    else if (Action == u"deny_msg") {
        if (index >= 0 && FRound->Slots[size_t(index)].State == tsPending)
            OpenDenyMessagePrompt({ToolCallId});
    } else if (Action == u"deny_all_msg") {
        QStringList ids;
        for (const TToolRoundSlot &s : FRound->Slots)
            if (s.State == tsPending)
                ids << s.ToolCallId;
        OpenDenyMessagePrompt(ids);
    } else if (Action == u"allow_all") {
        const int gen = FRound->Generation;
        for (size_t i = 0; FRound && FRound->Generation == gen && i < FRound->Slots.size(); ++i)
            if (FRound->Slots[i].State == tsPending && FRound->Slots[i].Consent != tcChoice)
                ApproveSlot(int(i), QStringLiteral("allow"));
    } else if (Action == u"deny_all") {
        // DenySlot itself skips slots that are not pending, so running and finished slots are left
        // alone.
        const int gen = FRound->Generation;
        for (size_t i = 0; FRound && FRound->Generation == gen && i < FRound->Slots.size(); ++i)
            DenySlot(int(i), denied, {}, QString(), tsDenied);
    } else if (Action == u"stop")
        StopSlot(index);
    else if (Action == u"abort")
        AbortRound();
    else if (Action == u"reply") {
        if (AIToolRoundHooks.ShowReplyPrompt)
            AIToolRoundHooks.ShowReplyPrompt();
    } else
        AITrace(QStringLiteral("Tool round: unknown action ") + Action);
}

// Only pending slots can be denied. The result content is not marked as an error, while State
// records how the slot ended.
void TAIToolRounds::DenySlot(int Index, const QString &Content, const QStringList &Files,
                             const QString &DisplayStatus, TToolSlotState State)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()) || FRound->Slots[size_t(Index)].State != tsPending)
        return;
    const TToolRoundSlot &s = FRound->Slots[size_t(Index)];
    SetSlotResult(FRound->Generation, s.ToolCallId, State, Files, DisplayStatus,
                  MakeToolResultJSON(s.ToolCallId, s.FunctionName, Content, false));
}

// The generation is captured, so text entered after the round closed or was replaced is thrown
// away.
void TAIToolRounds::OpenDenyMessagePrompt(const QStringList &Ids)
{
    if (!FRound || Ids.isEmpty() || !AIToolRoundHooks.AskText)
        return;
    const int gen = FRound->Generation;
    AIToolRoundHooks.AskText(strDenyRequest, strEnterReasonForDenying,
                             [this, gen, Ids](const QString &Text, const QStringList &Files) {
                                 if (FRound && FRound->Generation == gen)
                                     DenySlotsWithMessage(Ids, Text, Files);
                             });
}

// Every listed slot that is still pending gets the same content. A blank reason gives the plain
// denial with no status text.
void TAIToolRounds::DenySlotsWithMessage(const QStringList &Ids, const QString &Text, const QStringList &Files)
{
    if (!FRound)
        return;
    QString content = QStringLiteral("Request denied by user."), status;
    if (!Text.trimmed().isEmpty()) {
        content = QStringLiteral("Request denied by user: ") + Text;
        status = strRequestDenied + QStringLiteral(": ") + Text;
    }
    QStringList visual, other;
    for (const QString &f : Files)
        (IsVisualAttachment(f) ? visual : other) << f;
    // Non-image files are inlined into the denial text and recorded as sent.
    if (!other.isEmpty()) {
        content += QStringLiteral("\r\n\r\n") +
                   F(strIncludedFullContentOfFiles, {other.size() == 1 ? strFile : strFiles}) +
                   QStringLiteral("\r\n") + AttachedFilesContent(other, ProjectRootFolder());
        for (const QString &f : other)
            AddFileSent(AIFilesSent, f);
    }
    bool visualTaken = false;
    const int gen = FRound->Generation;
    for (const QString &id : Ids) {
        if (!FRound || FRound->Generation != gen)
            break;
        const int i = FRound->IndexOf(id);
        if (i < 0 || FRound->Slots[size_t(i)].State != tsPending)
            continue;
        // Image attachments go with the first denied slot only; the others get none.
        DenySlot(i, content, visualTaken ? QStringList() : visual, status, tsDenied);
        visualTaken = true;
    }
    // If no slot could be denied, the image files had nowhere to go and the user is told.
    if (!visual.isEmpty() && !visualTaken && AIToolRoundHooks.AddError)
        AIToolRoundHooks.AddError(strRoundVisionFilesNotSent);
}

// Only running slots marked stoppable can be stopped. A false answer from StopSearch is just
// logged, and the slot still ends through its own result.
void TAIToolRounds::StopSlot(int Index)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()))
        return;
    const TToolRoundSlot &s = FRound->Slots[size_t(Index)];
    if (s.State != tsRunning || !s.CanStop)
        return;
    if (!(AIToolRoundHooks.StopSearch && AIToolRoundHooks.StopSearch(s.ToolCallId)))
        AITrace(QStringLiteral("Tool round: nothing to stop for ") + s.ToolCallId + QStringLiteral(" (already finished)"));
}

void TAIToolRounds::AbortRound() { CloseRoundWithoutSending(QStringLiteral("aborted"), QStringLiteral("user abort")); }

void TAIToolRounds::CancelRoundSilently(const QString &Why) { CloseRoundWithoutSending(QStringLiteral("aborted"), Why); }

// Stops all searches, marks each unfinished slot cancelled, tells the view and drops the round; no
// result reaches the model.
void TAIToolRounds::CloseRoundWithoutSending(const QString &Reason, const QString &Why)
{
    if (!FRound)
        return;
    AITrace(QStringLiteral("Tool round ") + FRound->Id + QStringLiteral(" closed without sending: ") + Why);
    if (AIToolRoundHooks.StopAllSearches)
        AIToolRoundHooks.StopAllSearches();
    for (TToolRoundSlot &s : FRound->Slots)
        if (!IsFinalSlotState(s.State)) {
            s.State = tsCancelled;
            s.DisplayStatus.clear();
        }
    SendRoundClose(Reason);
    DropRound();
}

// Bumping the generation makes every callback that captured the old one fall through the check in
// SetSlotResult.
void TAIToolRounds::DropRound()
{
    ++FRoundGeneration;
    FRoundSubmitPending = false;
    FRound.reset();
}

// Only raises or clears the flag; nothing is sent until SubmitResolvedRound runs.
void TAIToolRounds::CheckRoundResolved() { FRoundSubmitPending = FRound && FRound->AllTerminal(); }

// An error result leaves the slot in the error state, and any other result leaves it done.
void TAIToolRounds::FinishSlot(int Generation, const QString &ToolCallId, const QStringList &Files,
                               const QString &DisplayStatus, bool IsError, const QString &Content,
                               const QString &FunctionName)
{
    SetSlotResult(Generation, ToolCallId, IsError ? tsError : tsDone, Files, DisplayStatus,
                  MakeToolResultJSON(ToolCallId, FunctionName, Content, IsError));
}

void TAIToolRounds::SetSlotResult(int Generation, const QString &ToolCallId, TToolSlotState State,
                                  const QStringList &Files, const QString &DisplayStatus, const QString &ResultJson)
{
    // Results for a closed or replaced round are dropped here, even if their call id matches a
    // slot of the new round.
    if (!FRound || Generation != FRound->Generation) {
        AITrace(QStringLiteral("Tool round: late result for ") + ToolCallId + QStringLiteral(" ignored (round closed)"));
        return;
    }
    const int i = FRound->IndexOf(ToolCallId);
    if (i < 0 || IsFinalSlotState(FRound->Slots[size_t(i)].State))
        return;
    TToolRoundSlot &s = FRound->Slots[size_t(i)];
    s.State = State;
    s.ResultJson = ResultJson;
    // An error with no status text gets the generic error status.
    s.DisplayStatus = State == tsError && DisplayStatus.isEmpty() ? strTaskStatusError : DisplayStatus;
    s.AttachFiles = Files;
    AITrace(QStringLiteral("Tool round: %1 -> %2").arg(ToolCallId, ToolSlotStateName(State)));
    SendRoundUpdate(i);
    CheckRoundResolved();
}

// Does nothing unless the flag is up and the program is not closing. The flag is cleared before
// anything else, and the round is checked again for being all final.
void TAIToolRounds::SubmitResolvedRound()
{
    if (!FRoundSubmitPending || !FRound || (AIToolRoundHooks.ProgramClosing && AIToolRoundHooks.ProgramClosing()))
        return;
    FRoundSubmitPending = false;
    if (!FRound->AllTerminal())
        return;
    TAIRequestQueue items;
    // One request per slot in slot order, each with its attachments, followed by the queued reply
    // if there is one.
    for (const TToolRoundSlot &s : FRound->Slots) {
        TAIRequestQueueItem item;
        FillAIRequestQueueItem(s.ResultJson, QString(), aiaToolResults, item, true, false, s.AttachFiles, ahmContinueLast);
        items.push_back(std::move(item));
    }
    if (FRound->HasReply) {
        TAIRequestQueueItem item;
        FillAIRequestQueueItem(FRound->ReplyPrompt, FRound->ReplyShowPrompt, FRound->ReplyAction, item, true,
                               FRound->ReplyFromDialog, FRound->ReplyFiles, ahmContinueLast);
        items.push_back(std::move(item));
    }
    AITrace(QStringLiteral("Tool round %1 resolved: submitting %2 tool result(s), reply=%3")
                .arg(FRound->Id)
                .arg(FRound->Slots.size())
                .arg(int(FRound->HasReply)));
    // The round is closed and dropped before the items are queued, so FRound is already empty when
    // EnqueueAIRequests runs.
    SendRoundClose(QStringLiteral("resolved"));
    DropRound();
    EnqueueAIRequests(items);
}

// Non-image files are inlined into the text after a blank line, marked as sent and reported to the
// chat one by one. Images cannot travel with a reply, so the user is told, and Files is always
// emptied.
void TAIToolRounds::InlineReplyFiles(QString &Text, QStringList &Files)
{
    if (Files.isEmpty())
        return;
    QStringList visual, other;
    for (const QString &f : Files)
        (IsVisualAttachment(f) ? visual : other) << f;
    if (!other.isEmpty()) {
        const QString root = ProjectRootFolder();
        if (!Text.isEmpty())
            Text += QStringLiteral("\r\n\r\n");
        Text += F(strIncludedFullContentOfFiles, {other.size() == 1 ? strFile : strFiles}) + QStringLiteral("\r\n") +
                AttachedFilesContent(other, root);
        QStringList shown;
        for (const QString &f : other) {
            AddFileSent(AIFilesSent, f);
            shown << AIDisplayPath(f, root);
            AIChat::SendFileSentInfo(shown.back());
        }
        AIChat::AddSentFiles(shown.join(u'|'));
    }
    if (!visual.isEmpty() && AIToolRoundHooks.AddError)
        AIToolRoundHooks.AddError(strRoundVisionFilesNotSent);
    Files.clear();
}

void TAIToolRounds::ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                                        const QStringList &Files, bool FromDialog, bool DenyPending)
{
    if (!FRound)
        return;
    // Every pending slot is denied with its own replied state; running and finished slots keep
    // theirs.
    if (DenyPending) {
        const int gen = FRound->Generation;
        for (size_t i = 0; FRound && FRound->Generation == gen && i < FRound->Slots.size(); ++i)
            DenySlot(int(i), QStringLiteral("Request denied: the user replied with a new message instead."), {},
                     strRoundDeniedReplied, tsDeniedReplied);
    }
    // Checked again after the denials, before the reply is stored on the round.
    if (!FRound)
        return;
    QString text = Prompt;
    QStringList files = Files;
    InlineReplyFiles(text, files);
    // The first reply is stored as given. Later ones are appended after a blank line, the dialog
    // flag is combined, and an added-files action gives way to a later action of any other kind.
    if (!FRound->HasReply) {
        FRound->HasReply = true;
        FRound->ReplyPrompt = text;
        FRound->ReplyShowPrompt = ShowPrompt;
        FRound->ReplyAction = Action;
        FRound->ReplyFromDialog = FromDialog;
    } else {
        if (!text.isEmpty())
            FRound->ReplyPrompt += QStringLiteral("\r\n\r\n") + text;
        if (!ShowPrompt.isEmpty())
            FRound->ReplyShowPrompt +=
                (FRound->ReplyShowPrompt.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) + ShowPrompt;
        FRound->ReplyFromDialog = FRound->ReplyFromDialog || FromDialog;
        if (FRound->ReplyAction == aiaAddedFiles && Action != aiaAddedFiles)
            FRound->ReplyAction = Action;
    }
    FRound->ReplyFiles.clear();
    // Sends only the round's phase and reply flag, then sets the submit flag if every slot has
    // already ended.
    SendRoundUpdate(-1);
    CheckRoundResolved();
}

// ---- running a call

void TAIToolRounds::ExecuteToolAction(const QString &Action, const QString &CommandJson)
{
    // While a write runs, every action, not just writes, waits in FDeferred and is replayed in
    // order later.
    if (AIActionInProgress) {
        FDeferred.push_back({Action, CommandJson});
        return;
    }
    QJsonObject call;
    // Text that does not parse as an object is dropped without a result.
    if (!ParseObject(CommandJson, call))
        return;
    const QString id = call.value(QStringLiteral("id")).toString();
    // FRoundGeneration equals the open round's generation, because StartToolRound assigns both and
    // DropRound bumps it when the round goes.
    const int gen = FRoundGeneration;
    if (!FRound || FRound->IndexOf(id) < 0) {
        AITrace(QStringLiteral("ExecuteToolAction: no round slot for ") + id + QStringLiteral(", ignored"));
        return;
    }
    if (Action.startsWith(QStringLiteral("choice_")))
        RunChoice(gen, id, call, Action);
    else
        RunAllowed(gen, id, call, Action);
}

// Any check that fails ends the slot with an error result rather than leaving it running.
void TAIToolRounds::RunChoice(int Gen, const QString &Id, const QJsonObject &Call, const QString &Action)
{
    const auto error = [&](const QString &Name, const QString &Content) {
        FinishSlot(Gen, Id, {}, QString(), true, Content, Name);
    };
    if (!Call.value(QStringLiteral("function")).isObject())
        return error(QString(), QStringLiteral("Error: tool call without a function object."));
    const QJsonObject fn = Call.value(QStringLiteral("function")).toObject();
    const QString name = fn.value(QStringLiteral("name")).toString();
    if (name != u"user_choice")
        return error(name, QStringLiteral("Error: a choice was sent for a tool that is not user_choice."));
    QJsonObject args;
    if (!ParseObject(ArgumentsText(fn), args))
        return error(name, QStringLiteral("Error: user_choice has no readable arguments."));
    QJsonArray options;
    if (!GetJsonArrayParam(args, QStringLiteral("options"), options))
        return error(name, QStringLiteral("Error: user_choice has no options array."));
    // Seven is the length of "choice_": "choice_2" picks options[2], and "choice_x" fails the
    // integer check.
    const QString number = Action.mid(7);
    bool ok = false;
    const int index = number.toInt(&ok);
    if (!ok)
        return error(name, QStringLiteral("Error: Tool call failed: '") + number +
                               QStringLiteral("' is not a valid integer value."));
    if (index < 0 || index >= options.size())
        return error(name, QStringLiteral("Error: invalid option index."));
    const QString t = options[index].toString();
    FinishSlot(Gen, Id, {}, strRoundSelected + u' ' + t, false, QStringLiteral("User selected option: ") + t, name);
}

// Runs an allowed call: the checks come first, then status_update is answered as "Continue", and
// every other tool is handed to the RunTool hook with a finish callback bound to the slot.
void TAIToolRounds::RunAllowed(int Gen, const QString &Id, const QJsonObject &Call, const QString &Action)
{
    const auto error = [&](const QString &Name, const QString &Content, const QString &Status = QString()) {
        FinishSlot(Gen, Id, {}, Status, true, Content, Name);
    };
    if (!Call.value(QStringLiteral("function")).isObject())
        return error(QString(), QStringLiteral("Error: tool call without a function object."));
    const QJsonObject fn = Call.value(QStringLiteral("function")).toObject();
    const QString name = fn.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        return error(name, QStringLiteral("Error: tool call without a function name."));
    QJsonObject args;
    // Unreadable arguments are not an error here; the tool receives an empty object.
    ParseObject(ArgumentsText(fn), args);
    if (Action != u"allow")
        return error(name, QStringLiteral("Error: unsupported tool action ") + Q + Action + Q + u'.');
    if (NotOffered(name))
        return error(name, QStringLiteral("Error: tool ") + name + QStringLiteral(" is not enabled."));
    if (name == u"status_update")
        return FinishSlot(Gen, Id, {}, QString(), false, QStringLiteral("Continue"), name);

    TAIToolCall call;
    call.Generation = Gen;
    call.ToolCallId = Id;
    call.FunctionName = name;
    call.InvalidRequest = Call.value(QStringLiteral("invalid_request")).toBool(false);
    const bool write = IsWriteTool(name);
    if (write) {
        const QString file = args.value(QStringLiteral("filename")).toString();
        // A file that another call is already working on is skipped with an error result and the
        // skipped status.
        if (AIToolRoundHooks.FileInProgress && AIToolRoundHooks.FileInProgress(file))
            return error(name,
                         QStringLiteral("Skipped: this file is already being processed by another tool call in this turn."),
                         strTaskStatusSkipped);
        // Only a string content is adjusted, following ends_without_newline (default false).
        if (name == u"write_entire_file" && args.value(QStringLiteral("content")).isString())
            args.insert(QStringLiteral("content"),
                        FixLineEnds(args.value(QStringLiteral("content")).toString(),
                                    args.value(QStringLiteral("ends_without_newline")).toBool(false)));
    }
    call.Arguments = args;
    // The callback keeps the generation, so a late finish is ignored by SetSlotResult but still
    // releases the write lock and resumes deferred actions.
    call.Finish = [this, Gen, Id, name, write](const QStringList &Files, const QString &Status, bool IsError,
                                               const QString &Content) {
        FinishSlot(Gen, Id, Files, Status, IsError, Content, name);
        if (write) {
            AIActionInProgress = false;
            RunDeferredToolActions();
        }
    };
    // The lock is set before RunTool, so any action started meanwhile is deferred.
    if (write)
        AIActionInProgress = true;
    if (AIToolRoundHooks.RunTool && AIToolRoundHooks.RunTool(call))
        return;
    // When RunTool is absent or returns false, the write lock is released and deferred actions
    // resume before the slot ends with an error.
    if (write) {
        AIActionInProgress = false;
        RunDeferredToolActions();
    }
    // A known tool that no hook ran gets a message telling the model to go on without it; unknown
    // names get the unknown-function text.
    if (AIToolNames().contains(name))
        return error(name, QStringLiteral("Error: tool ") + name +
                               QStringLiteral(" cannot run in this version of the editor; continue without it."));
    error(name, F(strUnknownFunction, {name}));
}

void TAIToolRounds::RunDeferredToolActions()
{
    if (FDeferred.empty() || AIActionInProgress)
        return;
    // The list is taken out and cleared first, because ExecuteToolAction may add to FDeferred
    // again during the loop.
    const std::vector<TDeferred> list = std::move(FDeferred);
    FDeferred.clear();
    // A deferred write that waits for the user again defers the rest anew,
    // in the same order.
    for (const TDeferred &d : list)
        ExecuteToolAction(d.Action, d.CommandJson);
}

// Returns false for events that should not be shown again, and puts the data to show into Out.
bool ReplayedEventData(const QString &Command, const QString &Data, QString &Out)
{
    // Transient messages are not shown again.
    if (!IsRecordedChatCommand(Command))
        return false;
    Out = Data;
    // The show and close events of the round that is still open are skipped.
    if (Command == u"round_show" || Command == u"round_close") {
        const TToolRound *open = AIToolRounds().Round();
        QJsonObject o;
        if (open && ParseObject(Data, o) && o.value(QStringLiteral("id")).toString() == open->Id)
            return false;
    } else if (Command == u"tools_request_command") {
        QJsonObject o;
        if (ParseObject(Data, o)) {
            // A replayed tools request is marked with dontSendResponse.
            o.insert(QStringLiteral("dontSendResponse"), true);
            Out = JsonText(o);
        }
    }
    return true;
}

void ClearAIChat()
{
    // The round is cancelled first, then any history is saved before it is cleared, and the
    // conversation file is forgotten and that choice saved before the view is cleared.
    AIToolRounds().CancelRoundSilently(QStringLiteral("clear"));
    if (AIChatHistory.HasHistory())
        SaveAIConversation();
    if (AIToolRoundHooks.StopAllSearches)
        AIToolRoundHooks.StopAllSearches();
    AIChatHistory.Clear();
    AICurrentConversationFile.clear();
    SaveCurrentAIConversationFile();
    AIChat::Clear();
}

void ResendEditedAIMessage(const QString &OldText, int MessageIndex, const QString &NewText,
                           const QStringList &Files)
{
    // The round is cancelled and the conversation saved before anything is truncated. The
    // clear_from_message event is both recorded and sent to the view.
    AIToolRounds().CancelRoundSilently(QStringLiteral("message edited"));
    if (AIChatHistory.HasHistory())
        SaveAIConversation();
    AICurrentConversationFile.clear();
    SaveCurrentAIConversationFile();
    AIChatHistory.ResetConversationStartTime();
    const QString index = QString::number(MessageIndex);
    AIChatHistory.RecordDisplayEvent(QStringLiteral("clear_from_message"), index,
                                     AIChatHistory.GetCurrentAPIMessageCount() - 1);
    if (AIChatHooks.Send)
        AIChatHooks.Send(QStringLiteral("clear_from_message"), index);
    // Editing the first message starts a new conversation. Any later message rebuilds the
    // conversation as it stood before the old text and continues it with the new text.
    if (MessageIndex != 0) {
        SetAIConversation(AIConversationBeforeUserMessage(OldText, MessageIndex));
        SubmitAIRequest(NewText, NewText, aiaChat, TPromptMetaAnalysisResult(), true, true, false, Files, {},
                        ahmContinueLast);
    } else
        AIRequestWithMeta(NewText, NewText, aiaAsk, true, true, false, Files, {}, ahmNewConversation);
}
