#include "markdown.h"

#include "previewpages.h"

#include <QByteArrayView>
#include <QList>

#include <cmark-gfm.h>
#include <cmark-gfm-core-extensions.h>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool IsAsciiDigit(char C) { return C >= '0' && C <= '9'; }
bool IsAsciiLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

// "www." in any case.
bool HoldsWww(QByteArrayView Utf8)
{
    for (qsizetype At = Utf8.indexOf('.', 3); At >= 0; At = Utf8.indexOf('.', At + 1)) {
        const char *p = Utf8.data() + At - 3;
        if ((p[0] | 0x20) == 'w' && (p[1] | 0x20) == 'w' && (p[2] | 0x20) == 'w')
            return true;
    }
    return false;
}

// The end of the line starting at At (the position of its line break, or
// the end of the text).
qsizetype LineEndAt(QByteArrayView Utf8, qsizetype At)
{
    const char *p = Utf8.data() + At;
    const char *End = Utf8.data() + Utf8.size();
    while (p < End && !IsLineEnd(*p))
        ++p;
    return p - Utf8.data();
}

// The start of the next line after a line ending at End ("\r\n", "\r" and
// "\n" each end a line).
qsizetype NextLineAt(QByteArrayView Utf8, qsizetype End)
{
    if (End >= Utf8.size())
        return Utf8.size();
    if (Utf8[End] == '\r' && End + 1 < Utf8.size() && Utf8[End + 1] == '\n')
        return End + 2;
    return End + 1;
}

// A table can only start at a delimiter row: a line that, after the markers
// of block quotes and the indentation of list items, holds nothing but "|",
// ":", "-" and spaces, with a "-" and a "|" or ":" (without them the line is
// a heading's underline or a rule).
bool HoldsTableDelimiterRow(QByteArrayView Utf8)
{
    // Only lines with a "-" need a look: the next "-" from the end of the
    // last line looked at.
    for (qsizetype Dash = Utf8.indexOf('-'); Dash >= 0;) {
        qsizetype At = Dash;
        while (At > 0 && !IsLineEnd(Utf8[At - 1]))
            --At;
        const qsizetype End = LineEndAt(Utf8, Dash);
        qsizetype i = At;
        while (i < End && (Utf8[i] == ' ' || Utf8[i] == '\t' || Utf8[i] == '>'))
            ++i;
        bool Separator = false, Only = true;
        for (; i < End && Only; ++i) {
            const char c = Utf8[i];
            if (c == '|' || c == ':')
                Separator = true;
            else if (c != '-' && c != ' ' && c != '\t' && c != '\v' && c != '\f')
                Only = false;
        }
        if (Only && Separator)
            return true;
        Dash = End < Utf8.size() ? Utf8.indexOf('-', End) : -1;
    }
    return false;
}

// The GitHub extensions the preview renders. Tables and task lists work on
// blocks; strikethrough and bare addresses as links work inside paragraphs
// through characters the library marks in one table shared by every parser
// of the process, so a parser with either of them must not run beside
// another parser.
struct TExtensions
{
    bool Table = false, TaskList = false, Strike = false, AutoLink = false;
    bool Inline() const { return Strike || AutoLink; }
};

// Each extension only when the text holds what its syntax cannot do
// without: a table's delimiter row; "~"; "://", "www." or "@"; "[". The
// others would only walk the whole tree.
TExtensions ExtensionsFor(QByteArrayView Utf8, bool MayHoldTable = true)
{
    TExtensions e;
    e.Table = MayHoldTable && HoldsTableDelimiterRow(Utf8);
    e.Strike = Utf8.contains('~');
    e.AutoLink = Utf8.contains(QByteArrayView("://")) || Utf8.contains('@') || HoldsWww(Utf8);
    e.TaskList = Utf8.contains('[');
    return e;
}

// Whether every "://" and "www." of the text sits right at the start of a
// link's destination ("](https://", "](www.") or in an address in angle
// brackets, where the library's own link syntax takes it, and no "@" is
// there: the text then most likely needs no bare-address links, which a
// conversion without them confirms (LinksBareAddresses).
bool AddressesOnlyInLinks(QByteArrayView Utf8)
{
    if (Utf8.contains('@'))
        return false;
    const auto Opens = [&](qsizetype At) {
        return (At >= 2 && Utf8[At - 2] == ']' && Utf8[At - 1] == '(') || (At >= 1 && Utf8[At - 1] == '<');
    };
    for (qsizetype At = Utf8.indexOf(QByteArrayView("://")); At >= 0; At = Utf8.indexOf(QByteArrayView("://"), At + 3)) {
        qsizetype Scheme = At;
        while (Scheme > 0 && IsAsciiLetter(Utf8[Scheme - 1]))
            --Scheme;
        if (Scheme == At || !Opens(Scheme))
            return false;
    }
    for (qsizetype At = Utf8.indexOf('.', 3); At >= 0; At = Utf8.indexOf('.', At + 1)) {
        const char *p = Utf8.data() + At - 3;
        if ((p[0] | 0x20) == 'w' && (p[1] | 0x20) == 'w' && (p[2] | 0x20) == 'w') {
            const qsizetype W = At - 3;
            const bool AfterScheme = W >= 2 && Utf8[W - 1] == '/' && Utf8[W - 2] == '/';
            if (!AfterScheme && !Opens(W))
                return false;
        }
    }
    return true;
}

// Whether a tree converted without the inline extensions holds text they
// would have changed: "://", "www." or "@" for bare addresses, "~" for
// strikethrough. Both act only on literal text.
bool NeedsInlineExtensions(cmark_node *Root, const TExtensions &Wanted)
{
    cmark_iter *It = cmark_iter_new(Root);
    bool Needs = false;
    for (cmark_event_type Ev; !Needs && (Ev = cmark_iter_next(It)) != CMARK_EVENT_DONE;) {
        cmark_node *Node = cmark_iter_get_node(It);
        if (Ev != CMARK_EVENT_ENTER || cmark_node_get_type(Node) != CMARK_NODE_TEXT)
            continue;
        const char *Literal = cmark_node_get_literal(Node);
        if (!Literal)
            continue;
        const QByteArrayView Text(Literal);
        if (Wanted.Strike && Text.contains('~'))
            Needs = true;
        if (Wanted.AutoLink && (Text.contains(QByteArrayView("://")) || Text.contains('@') || HoldsWww(Text)))
            Needs = true;
    }
    cmark_iter_free(It);
    return Needs;
}

// The renderer writes data-sourcepos="L:C-L:C" right after the name of
// every block's start tag; the page keeps only the start line, and only on
// the blocks caret sync uses. Text has its quotes escaped; an author's raw
// tag carrying that very attribute loses it, nothing else. A start tag here
// is "<" and a name of a-z and 0-9 right before the attribute's space.
// LinesBefore is added to every line (a piece of a longer text).

// The digits from At, at least one; answers the position after them or -1.
qsizetype SkipDigits(QByteArrayView S, qsizetype At)
{
    const qsizetype From = At;
    while (At < S.size() && IsAsciiDigit(S[At]))
        ++At;
    return At > From ? At : -1;
}

// The tags whose start line caret sync uses.
bool KeepsLine(QByteArrayView Tag)
{
    static const char *const Kept[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "li"};
    for (const char *K : Kept)
        if (Tag == QByteArrayView(K))
            return true;
    return false;
}

QByteArray KeepStartLines(QByteArrayView Html, qint64 LinesBefore)
{
    static const QByteArrayView Attr(" data-sourcepos=\"");
    QByteArray Out;
    Out.reserve(Html.size());
    qsizetype Last = 0, From = 0;
    while ((From = Html.indexOf(Attr, From)) >= 0) {
        const qsizetype Hit = From;
        From += Attr.size();
        qsizetype NameStart = Hit;
        while (NameStart > Last && ((Html[NameStart - 1] >= 'a' && Html[NameStart - 1] <= 'z') ||
                                    IsAsciiDigit(Html[NameStart - 1])))
            --NameStart;
        if (NameStart == Hit || NameStart - 1 < Last || Html[NameStart - 1] != '<')
            continue;
        // L:C-L:C"
        const qsizetype LineEnd = SkipDigits(Html, From);
        qsizetype At = LineEnd;
        bool Whole = At >= 0 && At < Html.size() && Html[At] == ':';
        if (Whole)
            Whole = (At = SkipDigits(Html, At + 1)) >= 0 && At < Html.size() && Html[At] == '-';
        if (Whole)
            Whole = (At = SkipDigits(Html, At + 1)) >= 0 && At < Html.size() && Html[At] == ':';
        if (Whole)
            Whole = (At = SkipDigits(Html, At + 1)) >= 0 && At < Html.size() && Html[At] == '"';
        if (!Whole)
            continue;
        Out.append(Html.data() + Last, Hit - Last);
        if (KeepsLine(Html.sliced(NameStart, Hit - NameStart))) {
            Out.append(" data-source-line=\"");
            if (LinesBefore == 0)
                Out.append(Html.data() + From, LineEnd - From);
            else {
                qint64 Line = 0;
                std::from_chars(Html.data() + From, Html.data() + LineEnd, Line);
                char Digits[24];
                const auto [End, Error] = std::to_chars(Digits, Digits + sizeof Digits, Line + LinesBefore);
                Out.append(Digits, End - Digits);
            }
            Out.append('"');
        }
        Last = From = At + 1;
    }
    Out.append(Html.data() + Last, Html.size() - Last);
    return Out;
}

// One part of the text converted on its own.
struct TPiece
{
    QByteArrayView Utf8;
    qint64 LinesBefore = 0;
    bool Deferred = false; // must be converted with the inline extensions, alone
    bool Whole = false;    // the whole text (a text in pieces holds no table)
    QString Html;
};

// Parses with the extensions given; the caller frees the tree and then the
// parser (the tree's extension nodes refer to the parser's extensions).
cmark_node *Parse(cmark_parser *Parser, const TExtensions &E, bool WithInline, QByteArrayView Utf8)
{
    const auto Attach = [Parser](const char *Name) {
        if (cmark_syntax_extension *Ext = cmark_find_syntax_extension(Name))
            cmark_parser_attach_syntax_extension(Parser, Ext);
    };
    if (E.Table)
        Attach("table");
    if (WithInline && E.Strike)
        Attach("strikethrough");
    if (WithInline && E.AutoLink)
        Attach("autolink");
    if (E.TaskList)
        Attach("tasklist");
    cmark_parser_feed(Parser, Utf8.data(), size_t(Utf8.size()));
    return cmark_parser_finish(Parser);
}

// Converts a piece. Without WithInline (a parser beside others) a piece
// that wants the inline extensions is converted without them first and
// kept only when the tree shows they would have changed nothing; otherwise
// it is marked Deferred.
void ConvertPiece(TPiece &Piece, bool RawHtml, bool SourcePos, bool WithInline)
{
    const int Options = CMARK_OPT_DEFAULT | (RawHtml ? CMARK_OPT_UNSAFE : 0) | (SourcePos ? CMARK_OPT_SOURCEPOS : 0);
    const TExtensions E = ExtensionsFor(Piece.Utf8, Piece.Whole);
    if (!WithInline && E.Inline() && !(!E.Strike && AddressesOnlyInLinks(Piece.Utf8))) {
        Piece.Deferred = true;
        return;
    }
    cmark_parser *Parser = cmark_parser_new(Options);
    if (!Parser)
        return;
    cmark_node *Root = Parse(Parser, E, WithInline, Piece.Utf8);
    if (Root && !WithInline && E.Inline() && NeedsInlineExtensions(Root, E)) {
        Piece.Deferred = true;
        cmark_node_free(Root);
        cmark_parser_free(Parser);
        return;
    }
    QByteArray Html;
    if (Root) {
        if (char *Rendered = cmark_render_html(Root, Options, cmark_parser_get_syntax_extensions(Parser))) {
            Html = SourcePos ? KeepStartLines(QByteArrayView(Rendered), Piece.LinesBefore) : QByteArray(Rendered);
            cmark_get_default_mem_allocator()->free(Rendered);
        }
        cmark_node_free(Root);
    }
    cmark_parser_free(Parser);
    Piece.Html = QString::fromUtf8(Html);
    Piece.Deferred = false;
}

// A line of up to three spaces and at least three "`" or "~" (a "`" fence's
// info holds no "`"): answers the fence's character and length, else 0.
int FenceAt(QByteArrayView Utf8, qsizetype At, qsizetype End, char *Char)
{
    qsizetype i = At;
    while (i < End && Utf8[i] == ' ')
        ++i;
    if (i - At > 3 || i >= End || (Utf8[i] != '`' && Utf8[i] != '~'))
        return 0;
    const char c = Utf8[i];
    const qsizetype Run = i;
    while (i < End && Utf8[i] == c)
        ++i;
    if (i - Run < 3)
        return 0;
    if (c == '`' && Utf8.sliced(i, End - i).contains('`'))
        return 0;
    *Char = c;
    return int(i - Run);
}

// Whether the line closes a fence of Char at least Length long.
bool ClosesFence(QByteArrayView Utf8, qsizetype At, qsizetype End, char Char, int Length)
{
    qsizetype i = At;
    while (i < End && Utf8[i] == ' ')
        ++i;
    if (i - At > 3)
        return false;
    const qsizetype Run = i;
    while (i < End && Utf8[i] == Char)
        ++i;
    if (i - Run < Length)
        return false;
    while (i < End && (Utf8[i] == ' ' || Utf8[i] == '\t'))
        ++i;
    return i == End;
}

} // namespace

QList<TMarkdownCut> MarkdownCuts(QByteArrayView Utf8, qsizetype PieceBytes)
{
    QList<TMarkdownCut> Cuts;
    if (PieceBytes <= 0 || Utf8.size() < 2 * PieceBytes)
        return Cuts;
    // A link's reference definition serves the whole text; a table's rows
    // read fences and raw HTML as cells; a position attribute the author
    // wrote in raw HTML must not move with a piece's lines.
    if (Utf8.contains(QByteArrayView("]:")) || Utf8.contains(QByteArrayView("data-sourcepos")) ||
        HoldsTableDelimiterRow(Utf8))
        return Cuts;
    qint64 Line = 0;
    qsizetype Previous = 0;
    bool PreviousBlank = false;
    char FenceChar = 0;
    int FenceLength = 0;
    for (qsizetype At = 0; At < Utf8.size(); ++Line) {
        const qsizetype End = LineEndAt(Utf8, At);
        const qsizetype Next = NextLineAt(Utf8, End);
        if (FenceLength > 0) {
            if (ClosesFence(Utf8, At, End, FenceChar, FenceLength))
                FenceLength = 0;
            PreviousBlank = false;
            At = Next;
            continue;
        }
        qsizetype Indent = 0;
        while (At + Indent < End && Utf8[At + Indent] == ' ')
            ++Indent;
        const char First = At + Indent < End ? Utf8[At + Indent] : '\n';
        if (Indent <= 3 && First == '<')
            break; // raw HTML blocks may hold blank lines and fences
        if (const int Length = FenceAt(Utf8, At, End, &FenceChar)) {
            if (Indent > 0)
                break; // perhaps a fence inside a list item
            FenceLength = Length;
            PreviousBlank = false;
            At = Next;
            continue;
        }
        // After a blank line a line starting with a letter or "#" in the
        // first column ends every open block: it begins a paragraph or a
        // heading of the document itself.
        if (PreviousBlank && Indent == 0 && (IsAsciiLetter(First) || First == '#') && At - Previous >= PieceBytes &&
            Utf8.size() - At >= PieceBytes) {
            Cuts.append({At, Line});
            Previous = At;
        }
        qsizetype i = At;
        while (i < End && (Utf8[i] == ' ' || Utf8[i] == '\t'))
            ++i;
        PreviousBlank = i == End;
        At = Next;
    }
    return Cuts;
}

namespace {

QString Render(const QString &Source, bool LineNumbers, bool RawHtml, qsizetype PieceBytes)
{
    // The library's table of inline characters is shared by the whole
    // process: one conversion at a time, whoever asks.
    static std::mutex Converting;
    const std::lock_guard<std::mutex> Lock(Converting);
    cmark_gfm_core_extensions_ensure_registered();
    const QByteArray Utf8 = Source.toUtf8();
    const QByteArrayView Text(Utf8);
    std::vector<TPiece> Pieces;
    qsizetype From = 0;
    qint64 Lines = 0;
    // Small pieces: each piece's tree stays in the processor's caches, and a
    // thread whose core is busy with other work holds up the rest little.
    for (const TMarkdownCut &Cut : MarkdownCuts(Text, PieceBytes)) {
        Pieces.push_back({Text.sliced(From, Cut.At - From), Lines, false, false, {}});
        From = Cut.At;
        Lines = Cut.Line;
    }
    Pieces.push_back({Text.sliced(From), Lines, false, false, {}});
    if (Pieces.size() == 1)
        Pieces[0].Whole = true;
    const size_t Threads = std::min<size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), Pieces.size());
    if (Threads == 1) {
        // Nothing runs beside: each piece with every extension it wants.
        qsizetype Size = 0;
        for (TPiece &Piece : Pieces) {
            ConvertPiece(Piece, RawHtml, LineNumbers, true);
            Size += Piece.Html.size();
        }
        if (Pieces.size() == 1)
            return Pieces[0].Html;
        QString Html;
        Html.reserve(Size);
        for (const TPiece &Piece : Pieces)
            Html += Piece.Html;
        return Html;
    }
    {
        // Each thread takes the next piece nobody has taken.
        std::atomic<size_t> Next{0};
        const auto Work = [&] {
            for (size_t i; (i = Next.fetch_add(1)) < Pieces.size();)
                ConvertPiece(Pieces[i], RawHtml, LineNumbers, false);
        };
        std::vector<std::thread> Helpers;
        for (size_t i = 1; i < Threads; ++i)
            Helpers.emplace_back(Work);
        Work();
        for (std::thread &t : Helpers)
            t.join();
    }
    // Pieces that need the inline extensions, one after another now that no
    // other parser runs.
    qsizetype Size = 0;
    for (TPiece &Piece : Pieces) {
        if (Piece.Deferred)
            ConvertPiece(Piece, RawHtml, LineNumbers, true);
        Size += Piece.Html.size();
    }
    QString Html;
    Html.reserve(Size);
    for (const TPiece &Piece : Pieces)
        Html += Piece.Html;
    return Html;
}

} // namespace

QString TCommonMarkProcessorLineNumbers::process(const QString &Source) const
{
    return Render(Source, FIncludeLineNumbers, true, FPieceBytes);
}

QString CommonMarkToHtml(const QString &Source)
{
    return Render(Source, false, false, DefaultMarkdownPieceBytes);
}

void InstallMarkdownProcessor()
{
    MarkdownToHtmlHook = [](const QString &Markdown) { return TCommonMarkProcessorLineNumbers().process(Markdown); };
}
