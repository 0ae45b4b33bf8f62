#pragma once
// The HTML commands of the action module: tags inserted or wrapped at the
// caret of the active document in the user's tag case, bare tags while
// Shift is held, headings and lists (Markdown aware), script blocks,
// stamps, line breaks, the head-section tags, and the tag selection and
// tag-case commands. Commands whose tag dialogs are not built yet say so
// through the prompt service. Without an active document every command does
// nothing.
#include "cmd_everyday.h" // NotAvailableText: a feature not built yet

#include <QDateTime>
#include <QString>

#include <functional>

class TDataActions;

// The clock of the date and time stamps. Default: the local time now.
extern std::function<QDateTime()> MarkupClockHook;
// Asks one line of text (caption, prompt, in/out value); false when
// cancelled. Default: a modal input box over the active window.
extern std::function<bool(const QString &Caption, const QString &Prompt, QString &Value)> MarkupInputHook;

// The feature name of an action: its caption without "&" and "...".
QString FeatureNameOfCaption(const QString &Caption);

// Gives the HTML and script-markup actions of Actions their handlers.
void BindMarkupCommands(TDataActions &Actions);
