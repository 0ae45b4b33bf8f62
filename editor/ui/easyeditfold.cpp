// Folding blocks found in the parser's token stream, the fold buttons in the
// gutter, and the marking of the bracket pair and the special words around
// the caret.
#include "easyedit.h"

#include "easysourcemarks.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace {

constexpr int kMaxInt = EasyMaxInt;

struct Update
{
    TCustomEasyEditSource *s;
    Update(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~Update() { s->EndSourceUpdate(); }
};

bool SameText(const QString &a, const QString &b, bool caseSensitive)
{
    if (caseSensitive)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = QChar(x.unicode() - 32);
        if (y >= u'a' && y <= u'z')
            y = QChar(y.unicode() - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The first index i with L[i] = S and Tokens[i] = Kind; -1 when none.
int MatchToken(const QStringList &L, const std::vector<int> &Tokens, const QString &S, int Kind, bool cs)
{
    for (int i = 0; i < L.size(); ++i)
        if (i < int(Tokens.size()) && Tokens[size_t(i)] == Kind && SameText(S, L[i], cs))
            return i;
    return -1;
}

bool Before(QPoint a, QPoint b) { return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()); }

bool IsWordChar(QChar c) { return c == u'_' || c.isLetterOrNumber(); }

// The start and end words by token kind, to cut a run of characters of one
// code into tokens: neighbouring tokens of one kind ("{{", "})") share a run.
class TokenWords
{
public:
    TokenWords(const QStringList &Starts, const QStringList &Ends, const std::vector<int> &Tokens, bool cs)
        : FCaseSensitive(cs)
    {
        for (const QStringList *l : {&Starts, &Ends})
            for (int i = 0; i < l->size() && i < int(Tokens.size()); ++i) {
                const int kind = Tokens[size_t(i)];
                if (kind < 0 || kind > 0xFFFF || (*l)[i].isEmpty())
                    continue;
                FListed[size_t(kind)] = true;
                FWords.push_back({kind, (*l)[i]});
            }
    }
    bool Listed(uint16_t kind) const { return FListed[kind]; }
    // Calls Emit with the text of every listed word of Kind in Text[B, E): at
    // each place the longest word that is a whole token there (a word of
    // letters is not part of a longer word); other words are stepped over.
    template <typename F>
    void Split(const QChar *Text, int B, int E, int Kind, F &&Emit) const
    {
        int p = B;
        while (p < E) {
            int best = 0;
            for (const Word &w : FWords) {
                const int len = int(w.Text.size());
                if (w.Kind != Kind || len <= best || p + len > E)
                    continue;
                if (!SameText(w.Text, QString::fromRawData(Text + p, len), FCaseSensitive))
                    continue;
                if (p + len < E && IsWordChar(Text[p + len - 1]) && IsWordChar(Text[p + len]))
                    continue;
                best = len;
            }
            if (best > 0) {
                Emit(QString(Text + p, best));
                p += best;
            } else if (IsWordChar(Text[p])) {
                while (p < E && IsWordChar(Text[p]))
                    ++p;
            } else {
                ++p;
            }
        }
    }

private:
    struct Word
    {
        int Kind;
        QString Text;
    };
    std::vector<Word> FWords;
    std::vector<bool> FListed = std::vector<bool>(0x10000, false);
    bool FCaseSensitive;
};

} // namespace

// ------------------------------------------------------------ folding

void TCustomEasyEdit::UnCollapseCode()
{
    TCustomEasyEditSource *src = EditSource();
    Update u(src, oprOther);
    TEasyStrings *lines = Lines();
    // From the last line up, so that each line leaves the end of the sorted
    // list of hidden lines; a line without fold data has nothing to clear.
    for (int i = lines->Count() - 1; i >= 0; --i) {
        const TEasyStringItem &it = lines->Item(i);
        if (!(it.FItemState & (istCollapsed | istExpanded | istHidden)) && !it.FHidden && it.FHiddenLevel == 0)
            continue;
        lines->SetCollapsed(i, false);
        lines->SetExpanded(i, false);
        lines->SetVisible(i, true);
        lines->SetLineVisible(i, true);
        lines->Item(i).FHiddenLevel = 0;
    }
    src->LinesCollapseChanged();
}

void TCustomEasyEdit::CollapseCode(const QStringList &StartTokens, const QStringList &EndTokens,
                                   const QStringList &TokenMarks, const std::vector<int> &Tokens, bool CaseSensitive,
                                   bool UpdateCaret, bool KeepCollapsing, bool UsePrevLine)
{
    TCustomEasyParser *parser = Parser();
    if (!parser)
        return;
    TCustomEasyEditSource *src = EditSource();
    TEasyStrings *lines = Lines();
    std::vector<int> stack;
    Update u(src, oprOther);
    std::map<int, TEasyItemStates> saved;
    if (KeepCollapsing)
        for (int i = 0; i < lines->Count(); ++i)
            if (lines->GetExpanded(i) || lines->GetCollapsed(i))
                saved[i] = lines->Item(i).FItemState;
    UnCollapseCode();
    parser->SetStrings(TEasyParserStrings{[lines] { return lines->Count(); }, [lines](int i) { return lines->GetStr(i); }});
    parser->Reset();
    // The tokens are those the highlighter wrote into the lines: a line keeps
    // one code per character (made again where they were let go), so the
    // scan reads codes and the parser runs only over lines not highlighted yet.
    src->ParseToLine(lines->Count());
    const int last = lines->Count() - 1;
    const TokenWords words(StartTokens, EndTokens, Tokens, CaseSensitive);
    int depth = 0;
    auto onToken = [&](int at, const QString &s, int kind) {
        const int si = MatchToken(StartTokens, Tokens, s, kind, CaseSensitive);
        if (si >= 0) {
            ++depth;
            const int startLine = UsePrevLine ? std::max(at - 1, 0) : at;
            if (startLine < 0 || startLine > last)
                return;
            if (!lines->GetCollapsed(startLine) && !lines->GetExpanded(startLine)) {
                auto it = saved.find(startLine);
                bool collapsed = stack.empty();
                if (it != saved.end())
                    collapsed = !(it->second & istExpanded) && (it->second & istCollapsed);
                if (collapsed)
                    lines->SetCollapsed(startLine, true);
                else
                    lines->SetExpanded(startLine, true);
                lines->SetHiddenMark(startLine, si < TokenMarks.size() ? TokenMarks[si] : QString());
            }
            stack.push_back(startLine);
            return;
        }
        if (MatchToken(EndTokens, Tokens, s, kind, CaseSensitive) < 0)
            return;
        --depth;
        if (stack.empty())
            return;
        const int top = stack.back();
        const int end = std::min(at, last);
        for (int l = top + 1; l <= end; ++l) {
            TEasyStringItem &item = lines->Item(l);
            if (item.FHiddenLevel == 0)
                item.FHiddenLevel = uint8_t(depth & 0xff);
            // a line hidden by an inner block is already in the hidden list
            if (!(item.FItemState & istHidden) || lines->GetLineVisible(l))
                lines->SetVisible(l, false);
        }
        stack.pop_back();
    };
    for (int i = 0; i <= last; ++i) {
        lines->WantCodes(i);
        const TEasyLineBlock &b = lines->Item(i).FText;
        const int n = std::min(b.TextLength(), b.DataLength());
        const uint16_t *codes = b.Data();
        const QChar *text = b.TextData();
        for (int k = 0; k < n;) {
            const uint16_t kind = codes[k];
            int e = k + 1;
            while (e < n && codes[e] == kind)
                ++e;
            if (words.Listed(kind))
                words.Split(text, k, e, kind, [&](const QString &s) { onToken(i, s, kind); });
            k = e;
        }
    }
    src->LinesCollapseChanged();
    if (UpdateCaret) {
        const int y = CurrentPosition().y();
        if (y >= 0 && y <= last && !lines->GetLineVisible(y))
            lines->ExpandPrevCollapsed(y);
        EnsureCaretVisible();
    }
}

// ------------------------------------------------------------ brackets

void TCustomEasyEdit::InvalidateBracketCells()
{
    if (!FHost)
        return;
    const int lh = FPainter->GetDefaultLineHeight();
    for (QPoint p : {FOpenBracket, FCloseBracket})
        if (p.y() >= 0) {
            FHost->Invalidate(QRect(TextToPixelPoint(p, false), QSize(lh, lh)));
            InvalidateMinimapLines(p.y(), p.y(), true);
        }
}

void TCustomEasyEdit::ResetBrackets()
{
    InvalidateBracketCells();
    FOpenBracket = FCloseBracket = QPoint(-1, -1);
}

void TCustomEasyEdit::HighlightBrackets()
{
    ResetBrackets();
    TEasyEditSourceMarks *marks = EditSource()->EditMarks();
    if (!marks)
        return;
    const QPoint c = CurrentPosition();
    const QPoint p(GetRealChar(c.y(), c.x()), c.y());
    const std::vector<int> &iv = FBracketIntervals;
    const bool useRegions = !iv.empty() && iv.size() <= MaxBracketIntervalValues;
    auto inRegion = [&](QPoint b) {
        if (!useRegions)
            return true;
        // the last region whose start lies before b, or the first one
        const int regions = int((iv.size() + 3) / 4);
        int lo = 0, hi = regions - 1, found = 0;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const QPoint s(iv[size_t(mid) * 4], iv[size_t(mid) * 4 + 1]);
            if (Before(s, b)) {
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        const size_t si = size_t(found) * 4;
        if (si + 3 >= iv.size())
            return false; // a start without an end marks no region
        const QPoint s(iv[si], iv[si + 1]);
        const QPoint e(iv[si + 2], iv[si + 3]);
        return !Before(b, s) && !Before(e, b);
    };
    QPoint open(-1, -1), close(-1, -1);
    const TEasyBrackets brackets = marks->Brackets(*EditSource());
    for (TEasyBracketKind kind :
         {TEasyBracketKind::Curly, TEasyBracketKind::Round, TEasyBracketKind::Square, TEasyBracketKind::Angle}) {
        // The opening brackets before the caret, nearest first.
        TEasyBracketItem item;
        QPoint at = p;
        int tried = 0;
        while (tried < 31 && brackets.Previous(kind, at, item, true)) {
            at = item.FPoint;
            if (!inRegion(item.FPoint))
                continue;
            ++tried;
            QPoint q = item.FPoint + QPoint(1, 0);
            if (!brackets.FindCloseBracket(kind, q) || Before(q, p))
                continue;
            if (open.y() < 0 || (Before(open, item.FPoint) && Before(q, close))) {
                open = item.FPoint;
                close = q;
            }
            break;
        }
    }
    if (open.y() < 0 && FOpenBracket2.y() >= 0 && FCloseBracket2.y() >= 0) {
        open = FOpenBracket2;
        close = FCloseBracket2;
    }
    if (open.y() < 0)
        return;
    FOpenBracket = QPoint(GetRelativeChar(open.y(), open.x()), open.y());
    FCloseBracket = QPoint(GetRelativeChar(close.y(), close.x()), close.y());
    InvalidateBracketCells();
}

bool TCustomEasyEdit::IsBracketCell(int Col, int Line) const
{
    if (!(FOptions & eoHighlightBrackets))
        return false;
    return (Line == FOpenBracket.y() && Col == FOpenBracket.x()) ||
           (Line == FCloseBracket.y() && Col == FCloseBracket.x());
}

// ------------------------------------------------------------ special words

void TCustomEasyEdit::InvalidateSpecialWords()
{
    if (!FHost)
        return;
    const int lh = FPainter->GetDefaultLineHeight(), cw = FPainter->GetDefaultCharWidth();
    for (const TEasySpecialWordItem &w : FSpecialWordsDisplayed) {
        FHost->Invalidate(QRect(TextToPixelPoint(w.FPointDrawCheck, false), QSize(w.FLength * cw, lh)));
        // the strip draws the line again when its highlight changed
        InvalidateMinimapLines(w.FPoint.y(), w.FPoint.y(), true);
    }
}

void TCustomEasyEdit::ClearSpecialWords()
{
    InvalidateSpecialWords();
    FSpecialWordStart = FSpecialWordEnd = -1;
    FSpecialWordsInvalid.clear();
    FSpecialWordsDisplayed.clear();
}

void TCustomEasyEdit::UpdateSpecialWords()
{
    ClearSpecialWords();
    TCustomEasyEditSource *src = EditSource();
    TEasyEditSourceMarks *marks = src->EditMarks();
    FBracketIntervals.clear();
    FOpenBracket2 = FCloseBracket2 = QPoint(-1, -1);
    if (!marks || !marks->CollectSpecialWords() || LineCount() > 300000)
        return;
    const QPoint c = CurrentPosition();
    const QPoint p(GetRealChar(c.y(), c.x()), c.y());
    // The words come from the parsed lines: a text far from parsed gets its
    // lines in slices between events (and the words again once they are
    // all there) instead of all at once at a keystroke.
    if (Parser())
        RequestParse(LineCount());
    // the words of lines that are gone: the list is in text order, they
    // are at its end
    TEasySpecialWordsList &list = marks->SpecialWords().SpecialWords();
    while (list.Count() > 0 && list.Get(list.Count() - 1)->FPoint.y() >= LineCount())
        list.Delete(list.Count() - 1);
    MatchSpecialWords(p);
    InvalidateSpecialWords();
}

namespace {

// The first leaf from From on whose value is at most Limit, -1 when none
// (Tree holds the least value of each node's leaves, root at 1).
int FirstAtMost(const std::vector<int> &Tree, int Leaves, int From, int Limit)
{
    if (Leaves == 0 || From >= Leaves)
        return -1;
    std::function<int(int, int, int)> find = [&](int node, int lo, int hi) -> int {
        if (hi < From || Tree[size_t(node)] > Limit)
            return -1;
        if (lo == hi)
            return lo;
        const int mid = (lo + hi) / 2;
        const int r = find(2 * node, lo, mid);
        return r >= 0 ? r : find(2 * node + 1, mid + 1, hi);
    };
    return find(1, 0, Leaves - 1);
}

void BuildMinTree(std::vector<int> &Tree, int Leaves, const std::vector<int> &Values)
{
    Tree.assign(size_t(2 * Leaves), std::numeric_limits<int>::max());
    for (size_t i = 0; i < Values.size(); ++i)
        Tree[size_t(Leaves) + i] = Values[i];
    for (int n = Leaves - 1; n >= 1; --n)
        Tree[size_t(n)] = std::min(Tree[size_t(2 * n)], Tree[size_t(2 * n + 1)]);
}

} // namespace

void TCustomEasyEdit::PairSpecialWords()
{
    TEasySpecialWords &words = EditSource()->EditMarks()->SpecialWords();
    const quint64 layout = words.Layout();
    TEasySpecialWordsList &list = words.SpecialWords();
    TSpecialPairing &pp = FSpecialPairing;
    const int n = list.Count();
    if (pp.List == &list && pp.Layout == layout && pp.Count == n)
        return; // the same kinds in the same order: the pairs hold
    pp = TSpecialPairing();
    pp.List = &list;
    pp.Layout = layout;
    pp.Count = n;
    std::vector<int> stack1, stack2;
    for (int i = 0; i < n; ++i) {
        ++FSpecialWordsRead;
        const TEasySpecialWordItem *w = list.Get(i);
        std::vector<int> &own = w->FDimension == 1 ? stack1 : stack2;
        if (w->FOpen) {
            own.push_back(i);
            continue;
        }
        if (stack1.empty() && stack2.empty()) {
            pp.Pending.push_back(i);
            continue;
        }
        int k = int(own.size()) - 1;
        while (k >= 0 && list.Get(own[size_t(k)])->FEndtype != w->FStartType) {
            ++FSpecialWordsRead;
            --k;
        }
        if (k < 0) {
            pp.Pending.push_back(i);
            continue;
        }
        // the list is in text order: indexes compare as positions do
        const bool crossed = w->FDimension != 1 && !stack1.empty() && !stack2.empty() && stack2.back() < stack1.back();
        pp.Open.push_back(own[size_t(k)]);
        pp.Close.push_back(i);
        pp.Crossed.push_back(crossed);
        if (k == 0 && i == n - 1) {
            pp.LastPair = int(pp.Close.size()) - 1;
            pp.LastInner.assign(own.begin() + 1, own.end());
        }
        for (size_t j = size_t(k) + 1; j < own.size(); ++j)
            pp.Pending.push_back(own[j]);
        own.resize(size_t(k));
    }
    pp.Pending.insert(pp.Pending.end(), stack1.begin(), stack1.end());
    pp.Pending.insert(pp.Pending.end(), stack2.begin(), stack2.end());
    std::sort(pp.Pending.begin(), pp.Pending.end());
    // the words that bound the regions in which brackets pair when no pair
    // holds the caret (their positions are read when needed: they move)
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const TEasySpecialWordItem *w = list.Get(i);
        if (w->FOpen) {
            if (++depth == 1)
                pp.TopIntervals.push_back(i);
        } else {
            depth = std::max(depth - 1, 0);
            if (depth == 0)
                pp.TopIntervals.push_back(i);
        }
    }
    pp.Leaves = 1;
    while (pp.Leaves < int(pp.Close.size()))
        pp.Leaves *= 2;
    std::vector<int> plain(pp.Open.size()), crossed(pp.Open.size());
    for (size_t j = 0; j < pp.Open.size(); ++j) {
        plain[j] = pp.Crossed[j] ? std::numeric_limits<int>::max() : pp.Open[j];
        crossed[j] = pp.Crossed[j] ? pp.Open[j] : std::numeric_limits<int>::max();
    }
    BuildMinTree(pp.PlainTree, pp.Leaves, plain);
    BuildMinTree(pp.CrossedTree, pp.Leaves, crossed);
}

void TCustomEasyEdit::MatchSpecialWords(QPoint P)
{
    PairSpecialWords();
    const TEasySpecialWordsList &list = EditSource()->EditMarks()->SpecialWords().SpecialWords();
    const TSpecialPairing &pp = FSpecialPairing;
    const auto &items = list.Items();
    // the last word starting at or before P, and the first pair whose
    // closing word does not end before P: from there on, a pair holds P
    // when its opening word is not after it
    const int atOrBefore = int(std::upper_bound(items.begin(), items.end(), P,
                                                [](QPoint p, const TEasySpecialWordItem *item) {
                                                    return Before(p, item->FPoint);
                                                })
                               - items.begin())
                           - 1;
    const auto closeEnd = [&](int pair) {
        const TEasySpecialWordItem *c = list.Get(pp.Close[size_t(pair)]);
        return QPoint(c->FPoint.x() + c->FLength, c->FPoint.y());
    };
    int lo = 0, hi = int(pp.Close.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Before(closeEnd(mid), P))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int holding = FirstAtMost(pp.PlainTree, pp.Leaves, lo, atOrBefore);
    const int crossing = FirstAtMost(pp.CrossedTree, pp.Leaves, lo, atOrBefore);
    if (crossing >= 0) {
        FOpenBracket2 = list.Get(pp.Open[size_t(crossing)])->FPoint;
        FCloseBracket2 = list.Get(pp.Close[size_t(crossing)])->FPoint;
    }
    const int blockOpen = holding >= 0 ? pp.Open[size_t(holding)] : -1;
    const int blockClose = holding >= 0 ? pp.Close[size_t(holding)] : -1;
    if (holding >= 0) {
        FSpecialWordsDisplayed.push_back(*list.Get(blockClose));
        FSpecialWordsDisplayed.push_back(*list.Get(blockOpen));
        FSpecialWordEnd = int(FSpecialWordsDisplayed.size()) - 2;
        FSpecialWordStart = int(FSpecialWordsDisplayed.size()) - 1;
    }
    // the openings left inside a last pair that does not hold P are not
    // shown as unmatched
    const bool dropInner = pp.LastPair >= 0 && (Before(closeEnd(pp.LastPair), P)
                                                || Before(P, list.Get(pp.Open[size_t(pp.LastPair)])->FPoint));
    for (int i : pp.Pending) {
        if (dropInner && std::binary_search(pp.LastInner.begin(), pp.LastInner.end(), i))
            continue;
        FSpecialWordsDisplayed.push_back(*list.Get(i));
        FSpecialWordsInvalid.push_back(int(FSpecialWordsDisplayed.size()) - 1);
    }
    // regions in which brackets pair: the caret's nesting level only
    auto add = [&](QPoint q) {
        FBracketIntervals.push_back(q.x());
        FBracketIntervals.push_back(q.y());
    };
    if (blockOpen < 0) {
        // More regions than HighlightBrackets uses are not read out.
        if (pp.TopIntervals.size() * 2 + 4 > MaxBracketIntervalValues)
            return;
        add(QPoint(0, 0));
        for (int i : pp.TopIntervals)
            add(list.Get(i)->FPoint);
        add(QPoint(kMaxInt, kMaxInt));
        return;
    }
    int depth = 0;
    for (int i = blockOpen; i <= blockClose; ++i) {
        ++FSpecialWordsRead;
        const TEasySpecialWordItem *w = list.Get(i);
        if (w->FOpen) {
            ++depth;
            if (depth == 2 || i == blockOpen)
                add(w->FPoint);
        } else {
            depth = std::max(depth - 1, 0);
            if (depth == 1 || i == blockClose)
                add(w->FPoint);
        }
    }
}

std::vector<TEasyPosRange> TCustomEasyEdit::SpecialWordRanges(int Line, int &CurStart, int &CurEnd) const
{
    CurStart = CurEnd = -1;
    std::vector<TEasyPosRange> out;
    if (!(FOptions2 & eoHighlightSpecialWords) && !(FOptions & eoHighlightBrackets))
        return out;
    struct R
    {
        int col, len, kind; // kind 0 invalid, 1 start, 2 end
    };
    std::vector<R> rs;
    auto addWord = [&](int idx, int kind) {
        if (idx < 0 || idx >= int(FSpecialWordsDisplayed.size()))
            return;
        const TEasySpecialWordItem &w = FSpecialWordsDisplayed[size_t(idx)];
        if (w.FPointDrawCheck.y() != Line)
            return;
        if (kind == 0 && w.FDontHighlightIfNotClosed)
            return;
        rs.push_back({w.FPointDrawCheck.x(), w.FLength, kind});
    };
    addWord(FSpecialWordStart, 1);
    addWord(FSpecialWordEnd, 2);
    // the unmatched words are in text order: only those of Line are read
    auto first = std::lower_bound(FSpecialWordsInvalid.begin(), FSpecialWordsInvalid.end(), Line, [&](int idx, int l) {
        return idx >= 0 && idx < int(FSpecialWordsDisplayed.size())
               && FSpecialWordsDisplayed[size_t(idx)].FPointDrawCheck.y() < l;
    });
    for (auto it = first; it != FSpecialWordsInvalid.end(); ++it) {
        if (*it >= 0 && *it < int(FSpecialWordsDisplayed.size())
            && FSpecialWordsDisplayed[size_t(*it)].FPointDrawCheck.y() > Line)
            break;
        addWord(*it, 0);
    }
    std::sort(rs.begin(), rs.end(), [](const R &a, const R &b) { return a.col < b.col; });
    for (const R &r : rs) {
        if (r.kind == 1)
            CurStart = int(out.size());
        else if (r.kind == 2)
            CurEnd = int(out.size());
        out.push_back({r.col + 1, r.col + r.len + 1});
    }
    return out;
}
