#pragma once
// The HTML editing procedures: the doctype and XHTML syntax of the active
// document, inserting tags at the caret or into the head section, one
// attribute or the style attribute of the tag at the caret, merging a tag's
// attributes, the doctype and character-set declarations, lists from lines,
// and the collapsible elements.
//
// Each works on an editor (the forms without one take the active editor and
// do nothing without it). Positions of TTagData are 1-based indexes into the
// code text (lines joined with CR LF); flat positions are 0-based.
#include "langutil_markup.h"

#include <QString>

class TCustomEasyEdit;

bool IsActiveDocumentSvg();
// The HTML version the active document follows: "HTMLSpec", or with
// "UseDoctype" the doctype name found in its text when that name is known.
QString GetActiveDoctypeName();
// The doctype named in the document's first DoctypeSearchChars characters
// (about), or the default.
inline constexpr int DoctypeSearchChars = 1 << 16;
QString DoctypeNameOf(TCustomEasyEdit *Editor);
bool IsHtml5Doctype();
// SVG documents, and documents whose doctype name contains "XHTML".
bool IsXhtmlSyntax();

// The tag-case settings applied to a text (UpperCaseTags, UpperCaseTagNames).
QString ApplyTagCase(const QString &Text);
void InsertTagText(TCustomEasyEdit &Editor, const QString &Text);
void InsertTagText(const QString &Text);
void WrapSelection(TCustomEasyEdit &Editor, const QString &Before, const QString &After);
void WrapSelection(const QString &Before, const QString &After);
// Only while Shift is held down: inserts the bare tag and answers true.
bool InsertEmptyTag(const QString &Name, bool IntoHead);
// Language is the code type at the caret (1 markup).
void InsertInHeadSection(TCustomEasyEdit &Editor, const QString &Before, const QString &After, int Language);
void InsertInHeadSection(const QString &Before, const QString &After);
void InsertSpanStyle(const QString &Property, const QString &Value);
// Sets one property in the style attribute of the tag at the caret.
// The tag around the caret, its attribute lines ("name=value") read into
// Params (Tag.Params points at it); false when the caret is in no tag or the
// tag cannot be read.
bool ReadTagAroundCaret(const TCustomEasyEdit &Editor, TTagData &Tag, QStringList &Params);
// Whether the attribute lines hold the attribute Name (any letter case).
bool HasTagParam(const QStringList &Params, const QString &Name);
bool SetStyleAttributeProperty(TCustomEasyEdit &Editor, const QString &Property, const QString &Value);
bool SetStyleAttributeProperty(const QString &Property, const QString &Value);
// Sets, changes or (empty value, no Force) removes one attribute of the tag
// around the caret, or renames the tag. A double quote in the value is
// written as "&quot;". True when a tag was found.
bool SetTagAttribute(TCustomEasyEdit &Editor, const QString &Name, const QString &Value, bool Force, bool RenameTag);
bool SetTagAttribute(const QString &Name, const QString &Value, bool Force, bool RenameTag);
void ReplaceTagAttributes(TCustomEasyEdit &Editor, const QString &NewTag, const QString &RemovalTag,
                          bool KeepCaretInTag);
void ApplyTagAttributesAndContent(TCustomEasyEdit &Editor, const QString &NewTag, const QString &RemovalTag,
                                  const QString &Content);
// A copy of the active document's cached tag data and its attribute lines;
// empty text when the cache holds no tag.
bool GetTagDataAtCaret(TTagData &Data, QString &ParamText);
void InsertDoctype(TCustomEasyEdit &Editor, const QString &Doctype);
void SetMetaCharset(TCustomEasyEdit &Editor, const QString &Charset, bool Html5, bool Xhtml);
void SetMetaCharset(const QString &Charset);
void InsertListFromLines(TCustomEasyEdit &Editor, const QString &ListOpen, const QString &ItemOpen,
                         const QString &ItemClose, const QString &ListClose);

#include "collapsibletags.h"
