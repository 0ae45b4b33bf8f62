#pragma once
// The code tools the hidden tool page runs for the commands: Terser
// (minify), JSHint (check), the HTML formatter, Prettier (CSS and script),
// CSScomb and CSSO, installed into CodeToolHooks(). On a markup page the
// script tools take the script element at the caret and the CSS tools the
// style element there (an element holding server code, "<?" or "<%", is
// skipped); its reply names that block so only it is replaced.
//
// Option files: the user's copy in the settings folder wins over the one
// beside the tool's script ("jshint/.jshintrc", "beautifyhtml/.jsbeautifyrc").
#include <QString>

// The script element around Caret (0-based, CR LF offsets) of Text: its
// content's start and length; false when the caret is in none, or the
// element is empty (blanks only) or holds server code.
bool ScriptBlockAtCaret(const QString &Text, int Caret, int &Start, int &Length);
// The same for any element (Tag in lower case: "script", "style").
bool MarkupBlockAtCaret(const QString &Text, int Caret, const QString &Tag, int &Start, int &Length);

void InstallCodeToolRunners();
