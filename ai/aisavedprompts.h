#pragma once
// The prompts the AI prompt dialog keeps in "savedaiprompts.ini" of the
// settings folder: named saved prompts (sections "Save 1", "Save 2", ...)
// and the ten most recent prompts, newest first ("Recent 1", ...). Each
// section holds "Name" and "PromptEnc" (the prompt in the one-line escaping).
#include <QString>
#include <vector>

struct TSavedPrompt
{
    QString Name;
    QString Prompt;
};
using TSavedPromptArr = std::vector<TSavedPrompt>;

QString SavedPromptsFile();
// Both series from the file (reading stops at the first missing number).
void LoadPrompts(TSavedPromptArr &Saved, TSavedPromptArr &Recent);
// Writes "Save 1".."Save N" and erases the sections after them; up to
// three attempts 50 ms apart. False when every attempt failed.
bool SaveSavedPrompts(const TSavedPromptArr &Saved);
bool SaveRecentPrompts(const TSavedPromptArr &Recent);
// The list name of a prompt: line breaks and tabs removed, more than 20
// characters cut to 17 and "...".
QString RecentPromptName(const QString &Text);
// Puts Text at the top of Recent (moved when present, the eleventh dropped)
// and writes the recent prompts.
void AddRecentPrompt(TSavedPromptArr &Recent, const QString &Text);
// Appends a saved prompt and writes the saved prompts.
bool AddSavedPrompt(TSavedPromptArr &Saved, const QString &Name, const QString &Prompt);
