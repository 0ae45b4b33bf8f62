#include "doctext.h"
#include "constants.h"

#include <algorithm>

namespace {

// The stored text is taken as it is: the source's tab expansion (which the
// store applies to lines it is given) must not change a file's bytes.
class TRawLines
{
public:
    explicit TRawLines(TEasyStrings &Lines) : FLines(Lines), FOnGet(std::move(Lines.OnGet)) { Lines.OnGet = nullptr; }
    ~TRawLines() { FLines.OnGet = std::move(FOnGet); }

private:
    TEasyStrings &FLines;
    TEasyGetStringEvent FOnGet;
};

// Calls Piece(from, to, kind) for every piece of Text between breaks, kind
// being the break after it (-1 for the last piece, which always exists).
template <typename F>
void ForEachPiece(QStringView Text, F &&Piece)
{
    const qsizetype n = Text.size();
    const QChar *p = Text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\n') {
            Piece(start, i, int(TEasyLineBreak::lbLF));
            start = i + 1;
        } else if (c == u'\r') {
            if (i + 1 < n && p[i + 1] == u'\n') {
                Piece(start, i, int(TEasyLineBreak::lbCRLF));
                start = i + 2;
                ++i;
            } else {
                Piece(start, i, int(TEasyLineBreak::lbCR));
                start = i + 1;
            }
        }
    }
    Piece(start, n, -1);
}

} // namespace

QString LineBreakChars(TEasyLineBreak Kind)
{
    switch (Kind) {
    case TEasyLineBreak::lbCR:
        return QStringLiteral("\r");
    case TEasyLineBreak::lbLF:
        return QStringLiteral("\n");
    case TEasyLineBreak::lbCRLF:
        break;
    }
    return QStringLiteral("\r\n");
}

TEasyLineBreak LineBreakAfter(const TEasyStrings &Lines, int Index)
{
    const uint8_t own = Lines.Item(Index).FLineBreakKind;
    return own ? TEasyLineBreak(own - 1) : Lines.LineBreak();
}

TEasyLineBreak LineBreakFromTextFormat(int TextFormat)
{
    switch (TextFormat) {
    case LineBreakLF:
        return TEasyLineBreak::lbLF;
    case LineBreakCR:
        return TEasyLineBreak::lbCR;
    default:
        return TEasyLineBreak::lbCRLF;
    }
}

void SetDocumentText(TEasyStrings &Lines, const QString &Text, TEasyLineBreak DefaultBreak)
{
    SetDocumentText(Lines, QString(Text), DefaultBreak);
}

void SetDocumentText(TEasyStrings &Lines, QString &&Text, TEasyLineBreak DefaultBreak)
{
    TRawLines raw(Lines);
    int first = -1;
    ForEachPiece(Text, [&first](qsizetype, qsizetype, int kind) {
        if (first < 0)
            first = kind;
    });
    const TEasyLineBreak docBreak = first >= 0 ? TEasyLineBreak(first) : DefaultBreak;
    // The store's own splitter keeps each line's break; one break of the
    // document's kind appended makes it open the last piece as a line (the
    // empty one after a final break too). A text ending in CR would join an
    // appended LF into CR LF, so it gets a CR instead. The break is appended
    // in place and taken off again afterwards.
    const qsizetype size = Text.size();
    if (Text.endsWith(u'\r') && docBreak != TEasyLineBreak::lbCR)
        Text += u'\r';
    else
        Text += LineBreakChars(docBreak);
    Lines.BeginUpdate();
    Lines.SetLineBreak(docBreak);
    Lines.SetText(Text);
    // The store marks the lines whose break differs from the first one,
    // which is DocBreak; the appended break may have marked the last line:
    // every kind is set from the text itself.
    int index = 0;
    ForEachPiece(QStringView(Text).first(size), [&](qsizetype, qsizetype, int kind) {
        if (index < Lines.Count())
            Lines.Item(index).FLineBreakKind = kind >= 0 && kind != int(docBreak) ? uint8_t(kind + 1) : 0;
        ++index;
    });
    Lines.LineBreakKindsChanged();
    Text.truncate(size);
    Lines.SetTrailingLineBreak(false);
    Lines.EndUpdate();
}

QString DocumentText(const TEasyStrings &Lines)
{
    const int count = Lines.Count();
    QString r;
    r.reserve(qsizetype(std::min<qint64>(DocumentTextLength(Lines), qint64(1) << 40)));
    for (int i = 0; i < count; ++i) {
        const TEasyStringItem &item = Lines.Item(i);
        r.append(item.FText.TextData(), item.FText.TextLength());
        if (i + 1 < count || Lines.TrailingLineBreak())
            r += LineBreakChars(LineBreakAfter(Lines, i));
    }
    return r;
}

qint64 DocumentTextLength(const TEasyStrings &Lines)
{
    // Both sums are kept by the store: no walk over the lines at a keystroke.
    return Lines.TextUnits() + Lines.BreakUnits();
}

int LongestLineLength(const TEasyStrings &Lines)
{
    int longest = 0;
    for (int i = 0; i < Lines.Count(); ++i)
        longest = std::max(longest, Lines.Item(i).FText.TextLength());
    return longest;
}

int GetLongestLineLength(const QString &Text)
{
    qsizetype longest = 0, current = 0;
    for (const QChar c : Text) {
        if (c == u'\r' || c == u'\n') {
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    return int(std::min<qsizetype>(std::max(longest, current), 2147483647));
}

void SplitTextToLines(const QString &Text, QStringList &List)
{
    List.clear();
    ForEachPiece(Text, [&](qsizetype from, qsizetype to, int) { List.append(Text.mid(from, to - from)); });
    if (!Text.isEmpty() && (Text.endsWith(u'\r') || Text.endsWith(u'\n')))
        List.removeLast();
    else if (Text.isEmpty())
        List.clear();
}

void SplitDocumentText(const QString &Text, QStringList &Lines, std::vector<TEasyLineBreak> &Breaks)
{
    Lines.clear();
    Breaks.clear();
    ForEachPiece(Text, [&](qsizetype from, qsizetype to, int kind) {
        Lines.append(Text.mid(from, to - from));
        if (kind >= 0)
            Breaks.push_back(TEasyLineBreak(kind));
    });
}

void SetAllLineBreaks(TEasyStrings &Lines, TEasyLineBreak Kind)
{
    for (int i = 0; i < Lines.Count(); ++i)
        Lines.Item(i).FLineBreakKind = 0;
    Lines.LineBreakKindsChanged();
    Lines.SetLineBreak(Kind);
}
