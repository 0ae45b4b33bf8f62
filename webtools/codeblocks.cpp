/*
 * Finds the style and script elements of a page and puts tool results back in their place. The
 * markup search runs on the copy LowerKeepingPositions makes and reports 1-based positions, which
 * MakeBlock turns into 0-based offsets into the original Text. FindTextBlocks and FindTextBlockAt
 * produce the blocks, MergeTextBlocks writes their ReplacementText back.
 */
#include "codeblocks.h"

#include "langutil_markup.h"
#include "searchutils.h"

#include <QRegularExpression>

QString BlockPadding(const QString &Text, int TagStart)
{
    int lineStart = TagStart;
    // Stops after the nearest CR or LF, or at the text's start; e.g. "\t  <style>" with TagStart 3
    // gives "\t  ", and TagStart 0 gives an empty string.
    while (lineStart > 0 && Text[lineStart - 1] != u'\n' && Text[lineStart - 1] != u'\r')
        --lineStart;
    QString padding;
    padding.reserve(TagStart - lineStart);
    for (int i = lineStart; i < TagStart; ++i)
        padding += Text[i] == u'\t' ? u'\t' : u' ';
    return padding;
}

bool IsJavaScriptScriptTag(const QString &OpeningTag)
{
    // The "\s" before "type" keeps "data-type=" from matching; only the first type attribute is
    // read, and one of the three quote forms captures, so joining the groups gives its value.
    static const QRegularExpression type(
        QStringLiteral("\\stype\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = type.match(OpeningTag);
    if (!m.hasMatch())
        return true;
    QString value = m.captured(1) + m.captured(2) + m.captured(3);
    value = value.trimmed().toLower();
    return value.isEmpty() || value == QLatin1String("text/javascript") || value == QLatin1String("module")
           || value == QLatin1String("application/javascript");
}

namespace {

// The block of an element found by the markup search (1-based positions),
// false when it is not worth sending.
bool MakeBlock(const QString &Text, const QString &Tag, const TMarkupBlock &Element, TTextBlock &Block)
{
    const int start = Element.Position - 1;
    const int length = int(Element.Contents.size());
    const QString contents = Text.mid(start, length);
    if (contents.trimmed().isEmpty() || contents.contains(QLatin1String("<?")) || contents.contains(QLatin1String("<%")))
        return false;
    // The opening tag runs from TagStart to the character before the contents: TagStart 5 and
    // Position 20 give mid(4, 15), indices 4 to 18.
    if (Tag == QLatin1String("script") && !IsJavaScriptScriptTag(Text.mid(Element.TagStart - 1, start - Element.TagStart + 1)))
        return false;
    Block = TTextBlock();
    Block.Start = start;
    Block.Length = length;
    Block.Padding = BlockPadding(Text, Element.TagStart - 1);
    return true;
}

} // namespace

QVector<TTextBlock> FindTextBlocks(const QString &Text, const QString &Tag)
{
    QVector<TTextBlock> blocks;
    const QString lower = LowerKeepingPositions(Text);
    TMarkupBlock element;
    int position = 1;
    // TagEnd must pass the position searched from, so a search that does not advance ends the
    // loop.
    while (GetNextMarkupBlock(lower, position, Tag, element) && element.TagEnd > position) {
        TTextBlock block;
        if (MakeBlock(Text, Tag, element, block))
            blocks.push_back(block);
        position = element.TagEnd;
    }
    return blocks;
}

bool FindTextBlockAt(const QString &Text, const QString &Tag, int Position, int From, TTextBlock &Block)
{
    const QString lower = LowerKeepingPositions(Text);
    TMarkupBlock element;
    // Position+1 is the 1-based caret; an element encloses it from its first contents character up
    // to just after the last one.
    if (GetEnclosingMarkupBlock(lower, Position + 1, Tag, element) && element.Position - 1 <= Position
        && Position <= element.Position - 1 + int(element.Contents.size()) && MakeBlock(Text, Tag, element, Block))
        return true;
    int position = From + 1;
    // Otherwise the first element worth sending whose contents start at or after From.
    while (GetNextMarkupBlock(lower, position, Tag, element) && element.TagEnd > position) {
        if (element.Position - 1 >= From && MakeBlock(Text, Tag, element, Block))
            return true;
        position = element.TagEnd;
    }
    return false;
}

QString MergeTextBlocks(const QString &Text, const QVector<TTextBlock> &Blocks)
{
    QString text = Text;
    // Back to front, so each earlier Start still addresses the text as found.
    for (qsizetype i = Blocks.size() - 1; i >= 0; --i) {
        const TTextBlock &b = Blocks[i];
        QString result = b.ReplacementText;
        result.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QString piece = u'\n' + result;
        // E.g. result "a\nb" with padding "  " becomes "\r\n  a\r\n  b" in place of the contents.
        piece.replace(u'\n', QStringLiteral("\r\n") + b.Padding);
        text.replace(b.Start, b.Length, piece);
    }
    return text;
}

int FirstBlockError(const QVector<TTextBlock> &Blocks)
{
    for (qsizetype i = 0; i < Blocks.size(); ++i)
        if (!Blocks[i].Error.isEmpty())
            return int(i);
    return -1;
}
