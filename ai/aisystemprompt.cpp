/*
 * Assembles the text sent to the AI service: the system message built from editor facts, the
 * question's meta analysis, the project context, the user's preferences and the tool permissions,
 * plus the tool list filtered by those permissions, the model names as shown and as requested, and
 * the summarize prompt of a conversation. The shorter BuildAISystemPrompt gathers the facts
 * through AIEditorFactsHook and hands them to the full one. Tool filtering depends on the model
 * family, because the Claude definitions carry the tool name at the top level and the others under
 * "function".
 */
#include "aisystemprompt.h"

#include "aiattach.h"
#include "aitooldefs.h"
#include "constants.h"
#include "paths.h"
#include "projects.h"
#include "startup.h"
#include "uitexts.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

// When the hook is empty the facts keep their defaults (no document), so the system message gets
// no IDE context.
std::function<TAIEditorFacts(int Action)> AIEditorFactsHook;

namespace {

// The order matters: IsClaudeToolModel treats every entry from index 13 ("Claude Opus") on as a
// Claude model, so Claude names must stay at the end and other models go before them.
const QStringList &ToolModels()
{
    static const QStringList models = {
        QStringLiteral("OpenAI GPT-5"),         QStringLiteral("OpenAI GPT-5 mini"),
        QStringLiteral("OpenAI GPT Sol"),       QStringLiteral("OpenAI GPT Terra"),
        QStringLiteral("OpenAI GPT Luna"),      QStringLiteral("OpenAI GPT Astra"),
        QStringLiteral("OpenAI GPT-4.1 mini"),  QStringLiteral("OpenAI GPT-4.1"),
        QStringLiteral("OpenAI o3-mini-high"),  QStringLiteral("OpenAI o4-mini-high"),
        QStringLiteral("Google Gemini 2.5 Pro"), QStringLiteral("Google Gemini 3 Pro"),
        QStringLiteral("Google Gemini 3 Flash"), QStringLiteral("Claude Opus"),
        QStringLiteral("Claude Opus thinking"), QStringLiteral("Claude Fable"),
        QStringLiteral("Claude Sonnet"),        QStringLiteral("Claude Sonnet thinking"),
        QStringLiteral("Claude Haiku"),
    };
    return models;
}

// A permission above 0 allows its tools; status_update is kept when reading or searching is
// allowed, and any name not listed here (such as ide_info) is always kept.
bool NeedsTool(const QString &Name, int Read, int Write, int Search, int Browse)
{
    if (Name == u"status_update")
        return Read > 0 || Search > 0;
    if (Name == u"read_file")
        return Read > 0;
    if (Name == u"write_entire_file" || Name == u"apply_diff")
        return Write > 0;
    if (Name == u"search_content" || Name == u"search_php_symbols")
        return Search > 0;
    if (Name == u"list_files" || Name == u"glob")
        return Browse > 0;
    return true;
}

const QString CRLF = QStringLiteral("\r\n");

} // namespace

bool AIModelSupportsTools(const QString &Model)
{
    return ToolModels().contains(Model);
}

bool IsClaudeToolModel(const QString &Model)
{
    // A name not in the list gives -1 and so false.
    return ToolModels().indexOf(Model) >= 13;
}

// The thinking variants are shown under their plain names, and AIModelRequestName maps the plain
// names back, so choosing "Claude Opus" requests "Claude Opus thinking".
QString AIModelDisplayName(const QString &Name)
{
    if (Name == u"Claude Opus thinking")
        return QStringLiteral("Claude Opus");
    if (Name == u"Claude Sonnet thinking")
        return QStringLiteral("Claude Sonnet");
    return Name;
}

QString AIModelRequestName(const QString &Name)
{
    if (Name == u"Claude Opus")
        return QStringLiteral("Claude Opus thinking");
    if (Name == u"Claude Sonnet")
        return QStringLiteral("Claude Sonnet thinking");
    return Name;
}

QStringList AIModelListLines()
{
    QStringList out;
    // Any line-break style splits the list and empty lines are skipped: "A\r\n\r\nB" gives "A" and
    // "B".
    for (const QString &line : txtAIEngineNames.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.isEmpty())
            out << AIModelDisplayName(line);
    return out;
}

QString AIModelListForDisplay()
{
    QString out;
    for (const QString &line : AIModelListLines())
        out += line + CRLF;
    return out;
}

QString FilterAIToolsByPermissions(const QString &ToolsJson, const QString &Model)
{
    const int read = AIToolsReadPermission, write = AIToolsWritePermission, search = AIToolsSearchPermission,
              browse = AIToolsBrowsePermission;
    // With every permission 0 the list is empty, which BuildAISystemPrompt takes as no tools, so
    // its tool section is left out.
    if (read == 0 && write == 0 && search == 0 && browse == 0)
        return QString();
    const bool claude = IsClaudeToolModel(Model);
    const TAIJson tools = ParseAIJson(ToolsJson);
    // Text that does not parse to an array is passed on unchanged.
    if (!tools.is_array())
        return ToolsJson;
    try {
        TAIJson kept = TAIJson::array();
        // Entries that are not objects or have no name are dropped.
        for (const TAIJson &t : tools) {
            if (!t.is_object())
                continue;
            QString name;
            if (claude) {
                auto n = t.find("name");
                name = n != t.end() ? AIJsonString(*n) : QString();
            } else {
                auto f = t.find("function");
                if (f != t.end() && f->is_object()) {
                    auto n = f->find("name");
                    name = n != f->end() ? AIJsonString(*n) : QString();
                }
            }
            if (name.isEmpty())
                continue;
            if (NeedsTool(name, read, write, search, browse))
                kept.push_back(t);
        }
        return AIJsonText(kept);
    } catch (...) {
        return ToolsJson;
    }
}

QString AIToolListForModel(const QString &Model)
{
    // The Claude models get the compact form, the others the function form; both go through the
    // permission filter.
    const QJsonArray tools = IsClaudeToolModel(Model) ? AIToolDefinitionsCompactForm() : AIToolDefinitionsFunctionForm();
    // QJsonDocument sorts members; the definitions have no order the service reads.
    return FilterAIToolsByPermissions(QString::fromUtf8(QJsonDocument(tools).toJson(QJsonDocument::Compact)), Model);
}

bool IsContextNeeded(const QString &Value)
{
    return Value == u"essential" || Value == u"might_help";
}

// Index 0 is empty so a code indexes the table directly; codes outside 1..11 give an empty name.
QString CodeLanguageName(int Code)
{
    static const char *const names[] = {"", "HTML", "XML", "CSS", "JavaScript", "WML", "PHP", "ASP", "Ruby", "Smarty", "C#", "Twig"};
    return Code >= 1 && Code <= 11 ? QString::fromLatin1(names[Code]) : QString();
}

QString DocTypeLanguageName(int Code)
{
    static const char *const names[] = {"",     "HTML",  "XML",        "CSS",    "JavaScript", "VBScript", "Perl",
                                        "Text", "WML",   "PHP",        "ASP",    "SQL",        "Ruby",     "ERuby",
                                        "ASPX", "C#",    "Smarty",     "Python", "Apache Config", "Sass CSS",
                                        "Less CSS", "Twig", "SVG"};
    // Codes 1..22 map straight to the 23-entry table; any other code gives an empty name.
    return Code >= 1 && Code <= 22 ? QString::fromLatin1(names[Code]) : QString();
}

QString LimitSelectionText(const QString &Text)
{
    // A 150000-character selection keeps its first 100000 characters plus the note "[Selection
    // truncated from 150000 to 100000 characters]".
    if (Text.size() <= 100000)
        return Text;
    return Text.left(100000) + QStringLiteral("\r\n[Selection truncated from ") + QString::number(Text.size()) +
           QStringLiteral(" to 100000 characters]");
}

QString AIShownPath(const QString &FullName, const QString &ProjectRoot, bool *Remote)
{
    if (Remote)
        *Remote = false;
    QString path = FullName;
    QString root = ProjectRoot;
    // Trailing separators are trimmed so root "C:/proj/" and file "C:/proj/a/b.php" give
    // "a/b.php"; the prefix test is case-sensitive.
    while (root.endsWith(u'/') || root.endsWith(u'\\'))
        root.chop(1);
    if (!root.isEmpty() && (path.startsWith(root + u'/') || path.startsWith(root + u'\\')))
        path = path.mid(root.size() + 1);
    // A remote path shows only its file name and sets Remote.
    if (IsRemotePath(path)) {
        path = PathFileName(path);
        if (Remote)
            *Remote = true;
    } else if (!path.contains(u':') && !path.startsWith(u'\\'))
        path.replace(u'\\', u'/');
    return path;
}

QString OpenTabsSummary(const QStringList &OpenFiles, const QString &ProjectRoot, int MaxLength)
{
    QString root = ProjectRoot;
    // Only "/" is trimmed from the root here, and only a "/" after the root cuts it off.
    while (root.endsWith(u'/'))
        root.chop(1);
    QString text;
    bool first = true;
    for (const QString &f : OpenFiles) {
        // Names starting with '*' and remote paths are skipped.
        if (f.isEmpty() || f.startsWith(u'*') || IsRemotePath(f))
            continue;
        QString name = f;
        if (!root.isEmpty() && name.startsWith(root + u'/'))
            name = name.mid(root.size() + 1);
        if (!first)
            text += u',';
        text += name;
        first = false;
        // Once the text passes MaxLength it is cut to MaxLength - 3 plus "...": with 10,
        // "abc,defghij" (11) becomes "abc,def...".
        if (text.size() > MaxLength) {
            text = text.left(std::max(0, MaxLength - 3)) + QStringLiteral("...");
            break;
        }
    }
    return text;
}

QString BuildAISystemPrompt(int Action, bool ToolsMode, const TPromptMetaAnalysisResult &Meta, const QString &Prompt,
                            const TProjectFolder &Project, const QString &ToolsJson)
{
    TAIEditorFacts facts;
    if (AIEditorFactsHook)
        facts = AIEditorFactsHook(Action);
    return BuildAISystemPrompt(Action, ToolsMode, Meta, Prompt, Project, ToolsJson, facts);
}

QString BuildAISystemPrompt(int Action, bool ToolsMode, const TPromptMetaAnalysisResult &Meta, const QString &Prompt,
                            const TProjectFolder &Project, const QString &ToolsJson, const TAIEditorFacts &F)
{
    QString s = QStringLiteral("You are a world class programmer level IDE agent working in ") + ApplicationTitle() +
                QStringLiteral(" to assist with code and technical questions.");
    const QString &qn = Meta.QuestionNature;
    const QString &pl = Meta.ProgrammingLanguage;
    // Most IDE lines need the question to be about programming in general or this codebase.
    const bool generalOrSpecific = qn == u"programming_general" || qn == u"codebase_specific";
    QString ide;
    if (F.HasDocument) {
        bool remote = false;
        const QString shown = AIShownPath(F.FullFileName, Project.RootFolder, &remote);
        // In tools mode the full shown path and up to 500 characters of open tabs always go in; a
        // remote file is marked because the tools cannot reach it.
        if (ToolsMode) {
            ide = QStringLiteral("\r\n<IDE_Environment_Details>") + QStringLiteral("\r\n# Current file name") + CRLF +
                  shown + (remote ? QStringLiteral(" (remote FTP - tools cannot access)") : QString()) + CRLF +
                  QStringLiteral("\r\n# Open tabs") + CRLF + F.OpenTabs.left(500) +
                  QStringLiteral("\r\n</IDE_Environment_Details>") + CRLF;
        } else {
            // Without tools the file name is added only when the meta analysis says it is
            // essential or might help.
            if (!F.FileName.isEmpty() && generalOrSpecific && IsContextNeeded(Meta.CurrentFilenameNeeded))
                ide += QStringLiteral("\r\nCurrent file name: ") + F.FileName;
            // An empty question nature (no meta result) still lets the file type and language in.
            if (!F.FileType.isEmpty() && (generalOrSpecific || qn.isEmpty()))
                ide += QStringLiteral("\r\nCurrent file type: ") + F.FileType;
            // The language is added only when the meta analysis found no single language.
            if (!F.Language.isEmpty() && (generalOrSpecific || qn.isEmpty()) &&
                (pl == u"undetermined" || pl == u"multiple_languages" || pl.isEmpty()))
                ide += QStringLiteral("\r\nCurrent language: ") + F.Language;
            const bool phpHtml = F.FileType == u"PHP" || F.FileType == u"HTML";
            const bool webLanguage = F.Language == u"PHP" || F.Language == u"HTML" || F.Language == u"CSS" ||
                                     F.Language == u"JavaScript";
            // Action 1 with a write task in a PHP or HTML document gets the insert-at-cursor note;
            // otherwise a selection gets the tag-wrapping note.
            if (Action == 1 && Meta.QuestionTask == u"write" && phpHtml && webLanguage)
                ide += QStringLiteral("\r\nCursor is placed inside ") + F.Language +
                       QStringLiteral(" tags. If you return code snippet, prepare it for insertion at cursor.");
            else if (!F.Selection.isEmpty() && generalOrSpecific && phpHtml && webLanguage)
                ide += QStringLiteral("\r\nThe code fragment is wrapped in ") + F.Language + QStringLiteral(" tags.");
            const QString lower = QLocale().toLower(Prompt);
            bool aboutIde = qn == u"how_to_use_ide";
            // The prompt counts as being about the IDE when the question nature says so or the
            // lowered prompt contains any of these words.
            for (const char *word : {"quarnfold", "tallowix", "tallow ix", "vellumo", "editor"})
                aboutIde = aboutIde || lower.contains(QLatin1String(word));
            if (aboutIde) {
                // Either text function may be empty, which leaves the block empty.
                ide += QStringLiteral("\r\n<main_menu>\r\n") + (F.MainMenuText ? F.MainMenuText() : QString()) + CRLF +
                       QStringLiteral("</main_menu>");
                ide += QStringLiteral("\r\n<preferences_dialog_pages>\r\n") +
                       (F.PreferencesPagesText ? F.PreferencesPagesText() : QString()) + CRLF +
                       QStringLiteral("</preferences_dialog_pages>");
            }
        }
    }
    // Project context is left out for non-technical and how-to-use-IDE questions.
    const QString project = (qn != u"non_technical" && qn != u"how_to_use_ide") ? Project.ProjectContext : QString();
    // The context heading is written only when at least one context is present, and the usage
    // rules only for project or user context.
    if (!ide.isEmpty() || !project.isEmpty() || !AIUserContext.isEmpty()) {
        s += QStringLiteral("\r\nThe following contexts are provided for reference:");
        if (!ide.isEmpty())
            s += QStringLiteral("\r\n<IDE_Context>") + ide + QStringLiteral("</IDE_Context>");
        if (!project.isEmpty())
            s += QStringLiteral("\r\n<Project_Context>") + project + QStringLiteral("</Project_Context>");
        if (!AIUserContext.isEmpty())
            s += QStringLiteral("\r\n<User_Preferences>") + AIUserContext + QStringLiteral("</User_Preferences>");
        if (!project.isEmpty() || !AIUserContext.isEmpty()) {
            s += QStringLiteral("\r\nApply contexts appropriately:");
            if (!project.isEmpty())
                s += QStringLiteral("\r\n* Project Context: for codebase/architecture queries");
            if (!AIUserContext.isEmpty())
                s += QStringLiteral("\r\n* User Preferences: always honor communication style; apply technical "
                                    "preferences for implementation tasks");
        }
    }
    const bool allOff = AIToolsReadPermission == 0 && AIToolsWritePermission == 0 && AIToolsSearchPermission == 0 &&
                        AIToolsBrowsePermission == 0;
    // The tool section needs tools mode and a non-empty tool list; an all-zero permission filter
    // gives an empty list and skips it.
    if (ToolsMode && !ToolsJson.isEmpty()) {
        s += QStringLiteral("\r\n\r\nTool Usage:");
        s += QStringLiteral("\r\n- Use tools immediately when task is clear - don't ask permission. Tools will show "
                            "the \"would you like to\" request to user, so you don't.");
        s += QStringLiteral("\r\n- For IDE functionality/settings questions, ALWAYS use ide_info tool - never guess");
        s += QStringLiteral("\r\n- Continue using tools until task completion");
        if (!F.Selection.isEmpty())
            s += QStringLiteral("\r\n- Code selected: start with the selection, read files if broader context needed");
        // This matches NeedsTool, which keeps status_update only when reading or searching is
        // allowed.
        if (AIToolsReadPermission > 0 || AIToolsSearchPermission > 0)
            s += QStringLiteral("\r\n- IMPORTANT:  After every 5 tool calls (or 10 at most), you must call "
                                "status_update with what was done and what\u2019s next.");
        // IndexedFiles is -1 without a code index, so the hint needs an index of more than 500
        // files.
        if (AIToolsSearchPermission > 0 && F.IndexedFiles > 500)
            s += QStringLiteral("\r\n- Large project (") + QString::number(F.IndexedFiles) +
                 QStringLiteral("+ files): when searching, narrow scope by specifying filename_patterns (e.g., "
                                "*.php) or directories");
        s += QStringLiteral("\r\n\r\nSpecial tags:");
        s += QStringLiteral("\r\n- <show_file_to_user_button name=\"filepath\" line=\"num\" /> - standard markdown "
                            "extension, required for any code or file reference, quote or mention - no exceptions.");
        s += QStringLiteral("\r\n- <quick_response text=\"text\" /> - creates a clickable quick-reply button that "
                            "sends its text back verbatim as the next user message. ");
        s += QStringLiteral("Rule: If your response contains a list, examples, or any items the user might choose, "
                            "you MUST provide quick_response tags for each item, and this includes \"Would you "
                            "like\" questions. ");
        s += QStringLiteral("Make each text self-explanatory on its own (e.g. <quick_response text=\"Yes, apply the "
                            "fix\" /> <quick_response text=\"Skip this file\" />, not a bare number or word that "
                            "only makes sense next to your question); keep each under 6 words.");
        s += QStringLiteral("\r\nAlways use these special tags to enhance user experience when applicable.");
    } else if (!ToolsMode && AIModelSupportsTools(AIEngine) && (!AIEnableTools || allOff)) {
        s += QStringLiteral("\r\n\r\nIMPORTANT: User has configured to disable AI tools for reading and writing "
                            "files. Work with the provided context only.");
    }
    s += QStringLiteral("\r\n\r\nReturn responses as markdown. Skip introductions and flavor text.");
    return s;
}

QString ConversationCompressionPrompt(const TAIMessagesHistory &Messages, const QStringList &FilesSent)
{
    // The wrapper tags are removed from the transcript so its text cannot close or reopen the
    // block early.
    QString transcript = AIConversationTranscript(Messages);
    transcript.remove(QStringLiteral("<conversation_to_compress>"), Qt::CaseInsensitive);
    transcript.remove(QStringLiteral("</conversation_to_compress>"), Qt::CaseInsensitive);
    const QString fileList = AttachedFilesList(FilesSent, QString());
    QString p = QStringLiteral(
        "Your task is to create a detailed summary of the conversation so far, paying close attention to the "
        "user's explicit requests and your previous actions.\r\n"
        "The summary must keep the technical details, code patterns and architectural decisions needed to go on "
        "with the work without losing context.\r\n\r\n"
        "Before the summary, write your analysis inside <analysis> tags: go through the conversation in order and, "
        "for each part, note the user's requests and intents, the approach taken, the key decisions and concepts, "
        "and the specific details such as file names, code snippets, function signatures and edits. Then check the "
        "analysis again for accuracy and completeness.\r\n\r\n"
        "The summary has these sections:\r\n"
        "1. Primary Request and Intent: every request of the user, in detail.\r\n"
        "2. Key Technical Concepts: the technologies, concepts and frameworks discussed.\r\n"
        "3. Files and Code Sections: the files examined, changed or created, with the important code.\r\n"
        "4. Problem Solving: the problems solved and any troubleshooting still going on.\r\n"
        "5. Pending Tasks: the tasks the user asked for that are not done yet.\r\n"
        "6. Current Work: what was being worked on right before this summary.\r\n"
        "7. Optional Next Step: the next step that follows directly from the current work.\r\n\r\n"
        "IMPORTANT: Follow this format exactly:\r\n\r\n"
        "<analysis>\r\n[Your thought process, making sure every point is covered]\r\n</analysis>\r\n\r\n"
        "[Your structured summary with sections 1-7 above]\r\n\r\n"
        "At the very end, put a brief conversational message for the user inside <display_summary> tags; it is "
        "shown once the conversation is compressed, for example:\r\n"
        "<display_summary>We were adding form validation to the sign-up page; the e-mail check is done and the "
        "password rules come next.</display_summary>\r\n\r\n"
        "Here is the conversation to summarize:\r\n\r\n<conversation_to_compress>\r\n");
    p += transcript + CRLF + QStringLiteral("</conversation_to_compress>");
    // The file section and its relevance categories are added only when files were attached.
    if (!fileList.isEmpty()) {
        p += QStringLiteral("\r\n\r\nThe following files were actually attached during this conversation:\r\n") +
             fileList +
             QStringLiteral("\r\n\r\nIMPORTANT: For your final summary, include ONLY these attached files in the "
                            "following XML format:\r\n<attached_files>\r\n<file relevance=\"essential|reference|"
                            "completed|obsolete\" purpose=\"brief description\">\r\npath/filename.ext\r\n</file>\r\n"
                            "</attached_files>\r\n\r\nCategories:\r\n- essential: needed for ongoing work (will be "
                            "auto-reattached)\r\n- reference: may be needed for context\r\n- completed: task done, "
                            "no longer needed\r\n- obsolete: superseded or irrelevant\r\n\r\nDo NOT include any files "
                            "that were merely mentioned in conversation but not actually attached.");
    }
    return p;
}
