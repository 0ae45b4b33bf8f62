#pragma once
// The Markdown processor of the previews: CommonMark with the GitHub
// extensions (tables, strikethrough, autolinks, task lists), the author's
// raw HTML kept, whose paragraphs, headings, block quotes and list items carry
// data-source-line="N", N the 1-based line of the source where the block
// begins. Other blocks carry no position.
//
// A longer text is converted in pieces of some 16 KB on helper threads, cut
// only where a new block of the document itself begins after a blank line;
// the result is the same as the text's conversion in one piece.
#include <QByteArrayView>
#include <QList>
#include <QString>

// The smallest piece a text is cut into: small enough for each piece's tree
// to stay in the processor's caches.
inline constexpr qsizetype DefaultMarkdownPieceBytes = 16 * 1024;

class TCommonMarkProcessorLineNumbers
{
public:
    TCommonMarkProcessorLineNumbers() = default;
    // The HTML of the Markdown source.
    QString process(const QString &Source) const;
    // The smallest piece the text is cut into; 0 converts it in one piece.
    void SetPieceBytes(qsizetype Bytes) { FPieceBytes = Bytes; }

private:
    bool FIncludeLineNumbers = true;
    qsizetype FPieceBytes = DefaultMarkdownPieceBytes;
};

// The same HTML without positions and without the author's raw HTML (for
// pages that do not come from the user's own preview).
QString CommonMarkToHtml(const QString &Source);

// Installs the processor as the documents' Markdown converter.
void InstallMarkdownProcessor();

// Where a UTF-8 Markdown text may be cut so that its pieces convert to the
// same HTML as the whole: At, the byte offset of a line's start, and Line,
// the number of lines before it (0-based). Pieces are at least PieceBytes
// long; a text of less than twice that, or one with a link reference
// definition, a table or a position attribute of its own, is cut nowhere;
// one with raw HTML blocks or an indented fence, after which the blocks
// cannot be told without parsing, only before them.
struct TMarkdownCut
{
    qsizetype At = 0;
    qint64 Line = 0;
};
QList<TMarkdownCut> MarkdownCuts(QByteArrayView Utf8, qsizetype PieceBytes);
