#pragma once
// Tag selection and tag case on an editor view, and the highlight of every
// occurrence of the selected text.
#include <QString>

class TCustomEasyEdit;

// Selects the whole tag around the caret; false when the caret is not in one.
bool SelectTag(TCustomEasyEdit &Editor);
// SelectTag, then deletes the selection (the old one when no tag was found).
void DelTag(TCustomEasyEdit &Editor);
// Selects the content of the element at the caret (the one a start tag
// opens, or the one an end tag closes).
bool SelectTextBetweenTags(TCustomEasyEdit &Editor);
// Selects the element at the caret from its start tag through its end tag.
bool FindClosingTag(TCustomEasyEdit &Editor);
// Converts the case of the tags in the selection (HTML, PHP and SVG
// documents); nothing without a selection.
void UpperTags(TCustomEasyEdit &Editor, int DocType, bool Upper, bool OnlyNames);
// Highlights the occurrences of the selection when it has no surrounding
// blanks; Flag tells whether any were found.
void DoHighlightSelectedWord(TCustomEasyEdit &Editor, bool &Flag);
void DoUnHighlightSelectedWords(TCustomEasyEdit &Editor, bool &Flag);
