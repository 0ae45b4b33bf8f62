#pragma once
// Typing aids of a document window: the end tag after the '>' of an opening
// tag, the '}' after a CSS rule's '{', the closing half of bracket and quote
// pairs, the indentation of a line that starts with "</", and Enter between
// braces or between a tag pair splitting them over three lines.
//
// Each aid answers true when it changed the text; the key handler then
// swallows the key. Every change is one undo step. Line breaks inserted are
// the document's own (LineBreak()), so an LF document stays LF. Positions
// are 1-based indexes into CodeText (line breaks count two).
//
// The document window binds its typing-aid hooks to a TypingAids object of
// its own (AutoInsertClosingTag, AutoInsertClosingBrace,
// AutoInsertClosingPair, AlignClosingTagIndent, SplitBracesOnEnter,
// SplitTagPairOnEnter and TypeOverClosingChar), built over the window's
// TTypingHost adapter and CompletionEngine.
#include "completionengine.h"

#include <QString>

// What the aids need of a document window beyond the completion host.
class TTypingHost : public TCompletionHost
{
public:
    // The document's line break ("\n", "\r\n" or "\r").
    virtual QString LineBreak() const = 0;
    // One level of indentation (a tab or spaces).
    virtual QString IndentUnit() const = 0;
    // The document is written in XHTML syntax (void elements end in " />").
    virtual bool UsesXhtmlSyntax() const = 0;
    // Replaces Length characters from Start by Text (whose line breaks are
    // LineBreak()).
    virtual void ReplaceText(int Start, int Length, const QString &Text) = 0;
    // Puts the caret before the character at Position, selecting nothing.
    virtual void SetCaret(int Position) = 0;
    // Brackets around the changes of one aid: one undo step, one repaint.
    virtual void BeginUndoStep() = 0;
    virtual void EndUndoStep() = 0;
};

// Settings the aids follow; the document window fills them.
struct TTypingSettings
{
    bool HtmlAutoComplete = true;   // the end tag after '>'
    bool HtmlAutoIndent = true;     // "</" lines and Enter between tags
    bool CompleteBraces = true;     // '}' after '{' in CSS
    int RuleFormat = 1;             // 0 one line, 1 or 2 several lines
    bool InsertEmptyLine = false;   // a line break after the inserted '}'
    bool CurlyBracket = true;       // the five pairs
    bool SquareBracket = true;
    bool RoundBracket = true;
    bool SingleQuote = true;
    bool DoubleQuote = true;
    bool CurlyBracketAutoIndent = true; // Enter between braces
    bool LeaveTrailSpaces = false;  // the new line's indentation goes in with its break
};

// Pair codes kept in ACType0.
enum : int {
    PairDoubleQuote = 94,
    PairSingleQuote = 95,
    PairParenthesis = 96,
    PairSquareBracket = 97,
    PairCurlyBracket = 98
};

class TypingAids
{
public:
    TypingAids(TTypingHost &Host, CompletionEngine &Engine) : FHost(Host), FEngine(Engine) {}

    TTypingSettings Settings;

    // On the key press of '>': in markup, and in a script after the name of
    // an opening JSX tag.
    bool AutoInsertClosingTag(bool KeepCaret);
    // On the key press of '{' in CSS; the property list follows
    // (ActionAfterAC becomes acaDisplayAC).
    bool AutoInsertClosingBrace();
    // On the key press of an opening character; PairCode 94..98.
    bool AutoInsertClosingPair(int PairCode);
    // On the key release of '/'.
    bool AlignClosingTagIndent();
    // On the key down of Enter: braces first, then a tag pair.
    bool SplitBracesOnEnter();
    bool SplitTagPairOnEnter();
    // On the key down of a closing character: the caret moves over the same
    // character after it instead of typing a second one.
    bool TypeOverClosingChar(QChar Key);

private:
    bool InStringOrComment() const;
    int CodeLength(const QString &Text) const;

    TTypingHost &FHost;
    CompletionEngine &FEngine;
};
