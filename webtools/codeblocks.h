#pragma once
// The style and script elements of a markup page as the code tools work on
// them: each element's contents go to the tool on their own, and once every
// element has answered the results are put back from the last to the first,
// each result line indented like the element's opening tag.
//
// Offsets here are 0-based character positions in the text as given (the
// editor's text with every line ended by CR LF).
#include <QString>
#include <QVector>

struct TTextBlock
{
    QString Padding;         // the opening tag's line prefix, tabs kept, other characters as blanks
    int Start = 0;           // 0-based offset of the element's contents
    int Length = 0;          // length of the contents
    bool Processed = false;  // the tool has answered
    QString ReplacementText; // the tool's result
    QString Error;           // the tool's error
};

// The indentation of a tag beginning at TagStart (0-based): one blank for
// each character between the line break before it and the tag, a tab
// staying a tab.
QString BlockPadding(const QString &Text, int TagStart);
// True for the opening tag of a script element whose contents are
// JavaScript: no "type" attribute, or an empty one, "text/javascript",
// "module" or "application/javascript" (without case).
bool IsJavaScriptScriptTag(const QString &OpeningTag);
// The Tag elements ("style" or "script") of Text worth sending, in document
// order: blank elements, elements holding server code ("<?" or "<%") and
// script elements that are not JavaScript are left out.
QVector<TTextBlock> FindTextBlocks(const QString &Text, const QString &Tag);
// The Tag element enclosing Position (0-based), else the next one from
// From; false when there is none worth sending.
bool FindTextBlockAt(const QString &Text, const QString &Tag, int Position, int From, TTextBlock &Block);
// Text with each block's ReplacementText in place of its contents, from the
// last block to the first: LF + the result, every line break followed by the
// block's Padding (the text's CR LF line breaks are kept).
QString MergeTextBlocks(const QString &Text, const QVector<TTextBlock> &Blocks);
// The first block error in document order, -1 when none.
int FirstBlockError(const QVector<TTextBlock> &Blocks);
