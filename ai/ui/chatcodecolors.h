#pragma once
// Code in chat answers coloured like the editor: each
// <pre><code class="language-X"> block of an answer (HTML, PHP, CSS,
// JavaScript) is split into the tokens of the editor's parser for that
// language, every run wrapped in <span class="hl-<key>-<style>">, and the
// page takes the colours of those styles from custom properties that the
// script of SyntaxColorsScript sets on its document element.
#include <QString>

class TEasyEditorParser;

// The page's key of a code block's language ("html", "php", "css",
// "javascript"); empty for a language the editor has no parser for here.
QString ChatCodeLanguageKey(const QString &Language);
// The style name as it appears in class and property names (letters,
// digits, "_" and "-"; anything else becomes "_").
QString ChatStyleIdent(const QString &StyleName);
// The shared parser of a page key (null for other keys or without the
// data module).
TEasyEditorParser *ChatParserFor(const QString &Key);

// Code (plain text) as coloured HTML with the parser of Key; the plain
// escaped text when the parser has no rules.
QString ColorCodeText(const QString &Code, const QString &Key);
// The answer HTML with its code blocks coloured; other HTML unchanged.
QString ColorCodeBlocks(const QString &Html);

// The script that sets the six custom properties of every style of the four
// parsers and the editor font on the page's document element (each in a
// "try" of its own statement list), preceded by the probe that asks for a
// reload when the page lost its message function.
QString SyntaxColorsScript(const QString &Channel);
