#pragma once
// The system message that opens a conversation, the tool filter by the
// user's permissions, the model names of the choosers, and the summarize
// request of a long conversation.
#include "aiconversation.h"

#include <QString>
#include <QStringList>

#include <functional>

struct TProjectFolder;

// What the system message says of the editor; gathered by the program
// (AIEditorFactsHook) when a request starts.
struct TAIEditorFacts
{
    bool HasDocument = false;   // a document open in an editor
    QString Selection;          // already cut by LimitSelectionText
    QString Language;           // CodeLanguageName of the caret's context
    QString FileType;           // DocTypeLanguageName of the document
    QString FileName;           // without folder
    QString FullFileName;       // "/" separated; remote "FTP::" form allowed
    QString OpenTabs;           // OpenTabsSummary(500)
    std::function<QString()> MainMenuText;
    std::function<QString()> PreferencesPagesText;
    int IndexedFiles = -1;      // files of the code index; -1 without one
};
// Action: the request's first action (the selection is snapped to the line
// start unless it is 1 or 100-102).
extern std::function<TAIEditorFacts(int Action)> AIEditorFactsHook;

bool AIModelSupportsTools(const QString &Model);
bool IsClaudeToolModel(const QString &Model);
QString AIModelDisplayName(const QString &Name);
QString AIModelRequestName(const QString &Name);
// Every model line of the list, display names, each ended by CR LF.
QString AIModelListForDisplay();
QStringList AIModelListLines();

QString FilterAIToolsByPermissions(const QString &ToolsJson, const QString &Model);
// The tool list of a model (compact for the Claude models), filtered.
QString AIToolListForModel(const QString &Model);

QString BuildAISystemPrompt(int Action, bool ToolsMode, const TPromptMetaAnalysisResult &Meta, const QString &Prompt,
                            const TProjectFolder &Project, const QString &ToolsJson);
QString BuildAISystemPrompt(int Action, bool ToolsMode, const TPromptMetaAnalysisResult &Meta, const QString &Prompt,
                            const TProjectFolder &Project, const QString &ToolsJson, const TAIEditorFacts &Facts);

// The display path of a document in the system message and the requests:
// below the project root (same case) without it, a remote path's remote
// part; Remote set for a remote one.
QString AIShownPath(const QString &FullName, const QString &ProjectRoot, bool *Remote = nullptr);

// The open documents' names (untitled and remote ones skipped, the project
// root cut off), joined by "," and cut to MaxLength with "...".
QString OpenTabsSummary(const QStringList &OpenFiles, const QString &ProjectRoot, int MaxLength);

// The summarize prompt of a conversation and its attached files.
QString ConversationCompressionPrompt(const TAIMessagesHistory &Messages, const QStringList &FilesSent);

bool IsContextNeeded(const QString &Value);
QString CodeLanguageName(int Code);
QString DocTypeLanguageName(int Code);
QString LimitSelectionText(const QString &Text);
