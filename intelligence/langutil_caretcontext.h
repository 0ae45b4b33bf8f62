#pragma once
// What the caret is in, before a completion list is filled: in markup a tag
// name, an attribute name, an attribute value or a closing tag name; in CSS
// a property name or a property value (and for which property); the same
// inside the value of a style attribute.
//
// Positions are 1-based indexes into CodeText (line breaks count two); the
// caret is SelStart, so the character after it is at SelStart + 1. Every
// procedure clears its outputs first and answers false when it finds no
// context. Kind is relative: the caller passes a base in it and the
// procedure adds its own code (markup 0..4, CSS 0..3).
#include "langutil_tokenstyle.h"

#include <QString>

struct THtmlCaretContext
{
    QString TagName;
    int Kind = 0;       // in: base
    int LineOffset = 0; // always 0 for markup
    int WordLength = 0;
    int WordStart = 0;
    int Context = 0;    // 1 tag names, 2 attribute names, 3 attribute value,
                        // 4 closing tag name, 5 closing tag name followed by '>'
    QString Word;
    QString AttrName;
};

struct TCssCaretContext
{
    int Kind = 0;           // in: base
    int CompletionType = 0; // the caller's completion type, set to 0
    int LineOffset = 0;
    int WordLength = 0;
    int WordStart = 0;
    int Context = 0;        // 1 property names, 2 property value
    int VarLength = 0;
    int VarStart = 0;
    bool InVar = false;
    QString VarName;
    QString Word;
    QString PropertyName;
};

struct TStyleAttributeContext
{
    QString PropertyName;
    int Kind = 0;       // in: base
    int WordLength = 0; // in: the length of the whole quoted value
    int WordStart = 0;  // relative to the value
    int Context = 0;    // 1 property names, 2 property value
    QString Word;
};

bool GetHtmlCaretContext(const TCodeEditorView &Editor, bool Forced, THtmlCaretContext &C);
bool GetCssCaretContext(const TCodeEditorView &Editor, bool Forced, TCssCaretContext &C);
// Value is the attribute's value without its quotes; CaretOffset the 1-based
// index in it of the character after the caret.
bool GetStyleAttributeContext(const QString &Value, int CaretOffset, TStyleAttributeContext &C);

// Helpers shared with the completion lists.
// The CssWord run around Position and a parenthesised group right after it.
QString ReadCssWordAt(const QString &Text, int Position);
// The custom property name after "var(" that the caret (Position) is in.
bool FindCssVarArgument(const QString &Text, int Position, QString &VarName, int &VarStart, int &VarLength);
