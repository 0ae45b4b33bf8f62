#pragma once
// The AI tools that reach the windows: the dispatcher of the chat's tool
// calls (arguments read with their defaults and limits; ide_info and the PHP
// symbol search are aiidetools'), the two writing tools (the change goes
// through the file's document and its own save) and the file tags of
// answers.
//
// Line numbers in and out are 1-based; ranges (TDiffRange) are 0-based.
#include "aitools.h"

#include <QJsonArray>
#include <QString>

struct TAIToolCall;

// Takes a call of one of the file tools (true) and finishes it, now or when
// its search completes.
bool RunAITool(const TAIToolCall &Call);

void AIToolWriteFile(QString &Status, bool &IsError, const QString &FileName, QString &ResultText,
                     const QString &Content);
void ApplyDiffJson(QString &Status, bool &IsError, const QString &FileName, QString &ResultText,
                   const QJsonArray &Blocks, const QString &Reason);
// IsError (when given) is set when the change could not be written.
void AIToolApplyDiff(QString &Status, const QString &FileName, const TDiffEditArray &Blocks, QString &ResultText,
                     int High, bool *IsError = nullptr);
// Failed (when given) is set when the document could not be made, found or
// saved; the change then stays in the editor.
void ApplyTextToDocument(QString &Status, const QString &FileName, const QString &NewText, QString &ResultText,
                         const TDiffRangeArray &Ranges, int WindowLine, int CaretLine, bool UserModified,
                         const QString &FullPath, const QString &DisplayName, bool *Failed = nullptr);

// Answer tags. Carried out only while the AI tools are on and writing is
// allowed; otherwise each tag answers "Error: file changes are switched off.".
bool ProcessFileTags(const QString &Html, QString &Results, QString &Statuses);
bool ProcessWriteTag(const QString &Text, QString &ResultText, QString &Status);
bool ProcessApplyDiffTag(const QString &Text, QString &ResultText, QString &Status);
void ApplyDiffText(QString &Status, const QString &FileName, const QString &BlockText, QString &ResultText);

// Installs the dispatcher and the search hooks of the chat's rounds.
void InstallAIToolServices();
