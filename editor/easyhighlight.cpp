// Incremental highlighting of a text source: token codes per character and
// the parse context per line, kept up to date lazily.
#include "easysource.h"

#include <algorithm>
#include <array>

namespace {

// What a line hands on to the next one.
struct TParseContext
{
    int State = 0;
    int SaveState = 0;
    TEasyStateStack Stack;
    TEasyStateStack JsxOpening;
    TEasyStateStack JsxClosing;

    bool IsDefaultExceptState() const
    {
        return SaveState == 0 && Stack.empty() && JsxOpening.empty() && JsxClosing.empty();
    }
};

// The context line It was last tokenised from (its start).
bool StartContextEquals(const TEasyStringItem &It, const TParseContext &C)
{
    if (It.FPrevState != C.State)
        return false;
    const TEasyLineContext &lc = It.Context();
    if (lc.FPrevSaveState != C.SaveState || lc.FPrevSaveStateStack != C.Stack)
        return false;
    const TEasyStringItemExtra *x = It.ExtraData();
    if (const TEasyLineJsx *j = x ? x->FJsx.get() : nullptr)
        return j->FPrevJsxOpening == C.JsxOpening && j->FPrevJsxClosing == C.JsxClosing;
    return C.JsxOpening.empty() && C.JsxClosing.empty();
}

// Whether C may be part of an address: 0 not, 1 may, 2 "@", which may be too.
uint8_t UrlKind(QChar C)
{
    static const std::array<uint8_t, 256> kind = [] {
        std::array<uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            if (UrlChars.test(size_t(c)) || WordChars.test(size_t(c)))
                t[size_t(c)] = c == '@' ? 2 : 1;
        return t;
    }();
    return C.unicode() < 256 ? kind[C.unicode()] : uint8_t(0);
}

// Whether the N characters at S start with a prefix that IsUrlText takes
// (ASCII letters in any case).
bool StartsLikeAddress(const QChar *S, int N)
{
    if (N <= 0)
        return false;
    // Only the prefixes of the first letter are compared.
    static const char *const w[] = {"WWW.", nullptr};
    static const char *const h[] = {"HTTP://", "HTTPS://", nullptr};
    static const char *const g[] = {"GOPHER://", nullptr};
    static const char *const f[] = {"FTP://", "FILE://", nullptr};
    static const char *const m[] = {"MAILTO:", nullptr};
    const char *const *prefixes;
    switch (char16_t(S[0].unicode() & ~0x20)) {
    case u'W': prefixes = w; break;
    case u'H': prefixes = h; break;
    case u'G': prefixes = g; break;
    case u'F': prefixes = f; break;
    case u'M': prefixes = m; break;
    default: return false;
    }
    for (; *prefixes; ++prefixes) {
        const char *p = *prefixes;
        int i = 0;
        for (; p[i] && i < N; ++i) {
            char16_t c = S[i].unicode();
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (c != char16_t(p[i]))
                break;
        }
        if (!p[i])
            return true;
    }
    return false;
}

TParseContext EndContext(const TEasyStringItem &It)
{
    TParseContext c;
    c.State = It.FState;
    c.SaveState = It.FSaveState;
    c.Stack = It.SaveStateStack();
    if (const TEasyStringItemExtra *x = It.ExtraData(); x && x->FJsx) {
        c.JsxOpening = x->FJsx->FJsxOpening;
        c.JsxClosing = x->FJsx->FJsxClosing;
    }
    return c;
}

bool SameContext(const TParseContext &a, const TParseContext &b)
{
    return a.State == b.State && a.SaveState == b.SaveState && a.Stack == b.Stack && a.JsxOpening == b.JsxOpening
        && a.JsxClosing == b.JsxClosing;
}

// The context line It was last tokenised from.
TParseContext StartContext(const TEasyStringItem &It)
{
    TParseContext c;
    c.State = It.FPrevState;
    const TEasyLineContext &lc = It.Context();
    c.SaveState = lc.FPrevSaveState;
    c.Stack = lc.FPrevSaveStateStack;
    if (const TEasyStringItemExtra *x = It.ExtraData(); x && x->FJsx) {
        c.JsxOpening = x->FJsx->FPrevJsxOpening;
        c.JsxClosing = x->FJsx->FPrevJsxClosing;
    }
    return c;
}

// The start of the line's context; its save state and stack go to the line
// with the end (StoreEnd), so that the line's shared context changes once.
void StoreStart(TEasyStringItem &It, const TParseContext &C, TEasyLineContext &Line)
{
    It.FPrevState = C.State;
    Line.FPrevSaveState = C.SaveState;
    Line.FPrevSaveStateStack = C.Stack;
    const TEasyStringItemExtra *x = It.ExtraData();
    if ((!x || !x->FJsx) && C.JsxOpening.empty() && C.JsxClosing.empty())
        return;
    TEasyStringItemExtra &m = It.MutableExtra();
    if (!m.FJsx)
        m.FJsx = std::make_unique<TEasyLineJsx>();
    m.FJsx->FPrevJsxOpening = C.JsxOpening;
    m.FJsx->FPrevJsxClosing = C.JsxClosing;
}

void StoreEnd(TEasyStringItem &It, const TParseContext &C, TEasyLineContext &Line)
{
    It.FState = C.State;
    It.FSaveState = C.SaveState;
    Line.FSaveStateStack = C.Stack;
    It.SetContext(Line);
    const bool none = C.JsxOpening.empty() && C.JsxClosing.empty();
    if (none && (!It.ExtraData() || !It.ExtraData()->FJsx))
        return;
    TEasyStringItemExtra &x = It.MutableExtra();
    if (!x.FJsx)
        x.FJsx = std::make_unique<TEasyLineJsx>();
    x.FJsx->FJsxOpening = C.JsxOpening;
    x.FJsx->FJsxClosing = C.JsxClosing;
}

} // namespace

bool TCustomEasyEditSource::IsSpellingActive() const
{
    return DataIsHighlighting() && (FOptions & srLiveSpell) && OnWordSpell;
}

bool TCustomEasyEditSource::IsUrlHighlightingActive() const
{
    return DataIsHighlighting() && (FOptions & srHighlightUrls);
}

int TCustomEasyEditSource::ParseStrings(int FromIndex, int ToIndex, bool NeedParse, qint64 Units)
{
    const bool spell = (FOptions & srLiveSpell) && DataIsHighlighting();
    const bool urls = (FOptions & srHighlightUrls) && DataIsHighlighting();
    const bool special = FMarks->NeedSpecialWords(*this);
    TCustomEasyParser *parser = FParser;
    const int last = FStrings->Count() - 1;
    const int to = std::min(ToIndex, last);
    const int from = std::max(FromIndex, 0);
    if (!parser && !spell && !urls && !special)
        return to;
    if (spell)
        FSpellDelims = EasyCharSet("_") | FDelimiters | PunctuationChars;
    if (from > to)
        return to;

    TParseContext ctx;
    if (from == FRemakeLine)
        ctx = StartContext(FStrings->Item(from));
    else if (from == 0)
        ctx.State = parser ? parser->InitialState() : 0;
    else
        ctx = EndContext(FStrings->Item(from - 1));
    // Codes are kept near the lines tokenised now.
    const int keepTo = to > EasyMaxInt - FCodesKeepLines ? EasyMaxInt : to + FCodesKeepLines;
    TSpecialParamRec rec;
    rec.Document = &FDocState;
    TEasyLineContext lineContext;

    const bool wasParsing = FInParse;
    FInParse = true;
    const quint64 charsBefore = FTokenisedChars;
    int done = from - 1;
    for (int i = from; i <= to; ++i) {
        TEasyStringItem &it = FStrings->Item(i);
        // A long line stopped in the middle resumes there while the text
        // is as it was.
        const bool resume = FLineResume.Line == i && FLineResume.Stamp == FStrings->ChangeStamp();
        if (!resume && FLineResume.Line == i)
            FLineResume.Line = -1;
        if (!resume && !NeedParse && (it.FItemState & istParsed) && StartContextEquals(it, ctx)) {
            ctx = EndContext(it);
            done = i;
            continue;
        }
        const int len = it.FText.TextLength();
        int pos = 1;
        QString rulesBefore;
        if (FTokenisedFrom < 0 || i < FTokenisedFrom)
            FTokenisedFrom = i;
        FTokenisedTo = std::max(FTokenisedTo, i);
        // A long line is tokenised again from a restart point before its
        // edit where one holds: it started from the same context and has no
        // heredoc rules (which a restart would not take back).
        const bool restartable = parser && !special && len > LineParseSlice;
        const TLineRestarts::TPoint *restart = nullptr;
        if (!resume && restartable && FRestarts.Line == i && FRestarts.Stamp == FStrings->ChangeStamp()
            && !FRestarts.Points.empty() && StartContextEquals(it, ctx) && FDocState.LineSignature(i).isEmpty())
            restart = &FRestarts.Points.back();
        if (restartable && !resume && !restart) {
            FRestarts.Line = i;
            FRestarts.Stamp = FStrings->ChangeStamp();
            FRestarts.Points.clear();
            FRestarts.Ahead.clear();
        }
        const bool recording = restartable && FRestarts.Line == i && FRestarts.Stamp == FStrings->ChangeStamp();
        // The points of the line's last tokenising past an edit: where the
        // context meets one of them again, the rest of the line stays.
        const std::vector<TLineRestarts::TPoint> *ahead =
            recording && !FRestarts.Ahead.empty() && (resume || restart) ? &FRestarts.Ahead : nullptr;
        size_t aheadAt = 0;
        bool met = false;
        // An address or a misspelt word marked at a kept character may have
        // begun before it: the marks there are made again, so tokenising
        // goes on past it.
        const uint16_t urlCode = uint16_t(UrlStyle());
        const auto marked = [&it, urls, spell, urlCode](int k) {
            const uint16_t c = k < it.FText.DataLength() ? it.FText.Data()[k] : 0;
            return (urls && c == urlCode) || (spell && c >= 32767 && c != 65535);
        };
        // The characters tokenised again (0-based, To excluded).
        int fixedFrom = resume || !restart ? 0 : restart->Pos - 1, fixedTo = EasyMaxInt;
        if (resume) {
            pos = FLineResume.Pos;
            ctx.State = FLineResume.State;
            ctx.SaveState = FLineResume.SaveState;
            ctx.Stack = FLineResume.Stack;
            ctx.JsxOpening = FLineResume.JsxOpening;
            ctx.JsxClosing = FLineResume.JsxClosing;
            rulesBefore = FLineResume.RulesBefore;
            lineContext = FLineResume.LineContext;
            FLineResume.Line = -1;
        } else {
            ++FTokenisedLines;
            StoreStart(it, ctx, lineContext);
            FCodesHeld += len - it.FText.DataLength();
            it.FText.ResizeData(len);
            if (restart) {
                pos = restart->Pos;
                ctx.State = restart->State;
                ctx.SaveState = restart->SaveState;
                ctx.Stack = restart->Stack;
                ctx.JsxOpening = restart->JsxOpening;
                ctx.JsxClosing = restart->JsxClosing;
            }
        }
        // The line's own characters, not copied: nothing changes the line
        // while it is tokenised.
        const QString text = QString::fromRawData(it.FText.TextData(), len);
        bool rulesChanged = false;
        bool finished = true;
        if (!parser) {
            std::fill_n(it.FText.Data(), len, uint16_t(65535));
            FTokenisedChars += quint64(len);
        } else {
            parser->SetCurrentLine(i);
            rec.Line = i;
            rec.JsxIsOpeningTag = std::move(ctx.JsxOpening);
            rec.JsxIsClosingTag = std::move(ctx.JsxClosing);
            if (!resume && !restart) {
                // The line's heredoc end rules are made again by this parse.
                rulesBefore = FDocState.LineSignature(i);
                FDocState.RemoveLine(i);
                FSpecialLineStart = true;
            }
            const int sliceEnd = len > LineParseSlice ? pos + LineParseSlice : EasyMaxInt;
            const int startPos = pos;
            int nextRestart = recording ? (FRestarts.Points.empty() ? pos : FRestarts.Points.back().Pos + RestartEvery)
                                        : EasyMaxInt;
            // An empty line is handed to the parser too (its state may change
            // at an empty line).
            do {
                if (pos >= sliceEnd) {
                    finished = false;
                    break;
                }
                if (ahead) {
                    while (aheadAt < ahead->size() && (*ahead)[aheadAt].Pos < pos)
                        ++aheadAt;
                    if (aheadAt < ahead->size()) {
                        const TLineRestarts::TPoint &a = (*ahead)[aheadAt];
                        if (a.Pos == pos && a.State == ctx.State && a.SaveState == ctx.SaveState && a.Stack == ctx.Stack
                            && a.JsxOpening == rec.JsxIsOpeningTag && a.JsxClosing == rec.JsxIsClosingTag
                            && !marked(pos - 1)) {
                            met = true;
                            break;
                        }
                    } else {
                        ahead = nullptr;
                    }
                }
                if (pos >= nextRestart) {
                    FRestarts.Points.push_back({pos, ctx.State, ctx.SaveState, ctx.Stack, rec.JsxIsOpeningTag,
                                                rec.JsxIsClosingTag});
                    nextRestart = pos + RestartEvery;
                }
                const int runStart = pos;
                TEasySpecialDirective directives = 0;
                const int token = parser->ParseString(ctx.State, text, pos, ctx.SaveState, directives, rec);
                if (directives & sdSaveState) {
                    // Beyond the stored depth the push is only counted.
                    ctx.Stack.push_back(ctx.SaveState);
                } else if ((directives & sdLoadState) && !ctx.Stack.empty()) {
                    ctx.State = ctx.SaveState = ctx.Stack.back();
                    ctx.Stack.pop_back();
                }
                if (pos <= runStart)
                    pos = runStart + 1; // a parser always moves on
                const int runLen = std::min(pos, len + 1) - runStart;
                if (runLen > 0) {
                    if (special) {
                        FMarks->OfferSpecialWord(*this, i, runStart, runLen, token, FSpecialLineStart);
                        FSpecialLineStart = false;
                    }
                    std::fill_n(it.FText.Data() + (runStart - 1), runLen, uint16_t(token));
                }
            } while (pos <= len);
            FTokenisedChars += quint64(std::min(pos, len + 1) - startPos);
            ctx.JsxOpening = std::move(rec.JsxIsOpeningTag);
            ctx.JsxClosing = std::move(rec.JsxIsClosingTag);
            if (recording && !FRestarts.Ahead.empty()) {
                auto &kept = FRestarts.Ahead;
                if (met) {
                    // The rest of the line as it was: its codes, its points
                    // and its end state.
                    FTokensKeptAhead += quint64(len + 1 - pos);
                    FRestarts.Points.insert(FRestarts.Points.end(), std::make_move_iterator(kept.begin() + qsizetype(aheadAt)),
                                            std::make_move_iterator(kept.end()));
                    kept.clear();
                    ctx = EndContext(it);
                    fixedTo = pos - 1;
                } else if (finished) {
                    kept.clear();
                } else {
                    kept.erase(kept.begin(), kept.begin() + qsizetype(std::min(aheadAt, kept.size())));
                }
            }
            if (!finished) {
                // The rest of the line waits for the next call.
                it.FItemState &= ~istParsed;
                FLineResume.Line = i;
                FLineResume.Pos = pos;
                FLineResume.Stamp = FStrings->ChangeStamp();
                FLineResume.State = ctx.State;
                FLineResume.SaveState = ctx.SaveState;
                FLineResume.Stack = std::move(ctx.Stack);
                FLineResume.JsxOpening = std::move(ctx.JsxOpening);
                FLineResume.JsxClosing = std::move(ctx.JsxClosing);
                FLineResume.RulesBefore = rulesBefore;
                FLineResume.LineContext = lineContext;
                break;
            }
            rulesChanged = FDocState.LineSignature(i) != rulesBefore;
        }
        it.FItemState |= istParsed;
        FStrings->NoteParsed(i);
        StoreEnd(it, ctx, lineContext);
        done = i;
        if (special && FSpecialLineStart) {
            FMarks->OfferSpecialWord(*this, i, 1, 1, 0, true);
            FSpecialLineStart = false;
        }
        if (urls)
            MarkLineUrls(i, fixedFrom, fixedTo);
        if (spell)
            CheckLineSpelling(i, fixedFrom, fixedTo);
        if (FCodesHeld > FCodesLimit)
            SweepCodes(std::min(i, to) - FCodesKeepLines, keepTo);
        if (rulesChanged && i < last) {
            // Lines below may end (or no longer end) a heredoc with another
            // word, whatever their start state.
            const int marked = std::min(last, FStrings->ParsedLimit() - 1);
            for (int k = i + 1; k <= marked; ++k)
                FStrings->Item(k).FItemState &= ~istParsed;
            FParserStr = std::min(FParserStr, i + 1);
            FHeredocWidened = true;
        }
        if (Units > 0 && FTokenisedChars - charsBefore >= quint64(Units))
            break;
    }
    FInParse = wasParsing;
    return done;
}

void TCustomEasyEditSource::SetCodesBudget(qint64 Units, int KeepLines)
{
    FCodesBudget = std::max<qint64>(Units, 0);
    FCodesKeepLines = std::max(KeepLines, 0);
    FCodesLimit = FCodesBudget;
}

void TCustomEasyEditSource::SweepCodes(int KeepFrom, int KeepTo)
{
    if (!DataIsHighlighting())
        return;
    const int count = FStrings->Count();
    const qint64 target = FCodesBudget / 4 * 3;
    int k = FCodesSweep < count ? std::max(FCodesSweep, 0) : 0;
    // What the lines walked still hold: the exact count once every line was walked.
    qint64 kept = 0;
    int walked = 0;
    for (; walked < count && FCodesHeld > target; ++walked, k = k + 1 < count ? k + 1 : 0) {
        TEasyStringItem &it = FStrings->Item(k);
        const int codes = it.FText.DataLength();
        if (!codes)
            continue;
        if ((k >= KeepFrom && k <= KeepTo) || !(it.FItemState & istParsed) || it.FText.TextLength() == 0
            || it.FText.TextLength() > LineParseSlice || k == FLineResume.Line) {
            kept += codes;
            continue;
        }
        FStrings->DropCodes(k);
        FCodesHeld = std::max<qint64>(FCodesHeld - codes, 0);
    }
    FCodesSweep = k;
    if (walked >= count)
        FCodesHeld = kept;
    // The next sweep waits for a quarter of the budget more, also when the
    // lines kept hold more than the budget.
    FCodesLimit = std::max(FCodesBudget, FCodesHeld + FCodesBudget / 4);
}

void TCustomEasyEditSource::RemakeCodes(int Line)
{
    if (FInParse || Line < 0 || Line >= FStrings->Count())
        return;
    FRemakeLine = Line;
    ParseStrings(Line, Line, true);
    FRemakeLine = -1;
}

void TCustomEasyEditSource::ParseToLine(int ToLine)
{
    const int to = std::min(ToLine, FStrings->Count() - 1);
    while (to >= FParserStr) {
        FParserStr = ParseStrings(FParserStr, to, false) + 1;
        if (!LineParsePending())
            break;
    }
}

void TCustomEasyEditSource::ParseToLineInSlices(int ToLine, qint64 Units)
{
    const int to = std::min(ToLine, FStrings->Count() - 1);
    if (to < FParserStr)
        return;
    FParserStr = ParseStrings(FParserStr, to, false, Units) + 1;
}

bool TCustomEasyEditSource::ReparseLine(int Index)
{
    if (!(FParser || IsSpellingActive()) || Index < 0 || Index >= FStrings->Count())
        return false;
    const TEasyStringItem &it = FStrings->Item(Index);
    const TParseContext before = EndContext(it);
    FHeredocWidened = false;
    if (ParseStrings(Index, Index, true) < Index) {
        // A long line: the rest is tokenised later, from the parse watermark.
        FParserStr = std::min(FParserStr, Index);
        return false;
    }
    const bool changed = !SameContext(before, EndContext(FStrings->Item(Index)));
    return changed || FHeredocWidened;
}

bool TCustomEasyEditSource::CheckWordSpelling(const QString &s)
{
    if (!OnWordSpell)
        return true;
    const QString word = TrimPunctuation(s);
    if (word.isEmpty())
        return true;
    bool correct = true;
    OnWordSpell(this, word, correct);
    return correct;
}

int TCustomEasyEditSource::UrlStyle() const
{
    if (!FParser)
        return 8;
    return FUrlStyle >= 0 ? FUrlStyle : 32759;
}

bool TCustomEasyEditSource::IsSpellToken(int Line, int CharPos) const
{
    if (!FParser || CharPos < 1 || CharPos > FStrings->Get(Line).size())
        return false;
    const int code = FStrings->GetData(Line, CharPos);
    return std::find(FSpellTokenStyles.begin(), FSpellTokenStyles.end(), code) != FSpellTokenStyles.end();
}

bool TCustomEasyEditSource::IsStringToken(int Line, int CharPos) const
{
    if (!FParser)
        return false;
    const size_t code = FStrings->GetData(Line, CharPos);
    return code >= FStringTokensArray.size() || FStringTokensArray[code];
}

void TCustomEasyEditSource::MarkLineUrls(int Line, int From, int To)
{
    TEasyStringItem &it = FStrings->Item(Line);
    const int len = it.FText.TextLength();
    if (len != it.FText.DataLength())
        return;
    const QChar *s = it.FText.TextData();
    uint16_t *data = it.FText.Data();
    const uint16_t code = uint16_t(UrlStyle());
    const auto kindOf = UrlKind;
    // From the start of the run at From.
    int k = std::clamp(From, 0, len);
    while (k > 0 && kindOf(s[k - 1]))
        --k;
    while (k < len) {
        while (k < len && !kindOf(s[k]))
            ++k;
        if (k >= len || k >= To)
            break;
        const int b = k;
        int firstAt = -1;
        for (uint8_t t; k < len && (t = kindOf(s[k])) != 0; ++k)
            if (t == 2 && firstAt < 0)
                firstAt = k;
        // An address starts with a prefix StartsLikeAddress knows or holds an "@"
        // with a dot after it (the run's characters are ASCII); other runs,
        // such as CSS at-rules, cost no string.
        const int end = k < len ? k + 1 : k;
        bool candidate = StartsLikeAddress(s + b, end - b);
        for (int j = firstAt + 1; firstAt >= 0 && j < end && !candidate; ++j)
            candidate = s[j] == u'.';
        if (!candidate)
            continue;
        QString run(s + b, k - b);
        if (k < len)
            run += s[k];
        if (IsUrlText(run))
            std::fill(data + b, data + k, code);
    }
}

void TCustomEasyEditSource::CheckLineSpelling(int Line, int From, int To)
{
    TEasyStringItem &it = FStrings->Item(Line);
    const int whole = it.FText.TextLength();
    // The words that meet From..To, with a character either side; a copy,
    // as the handler may change the text.
    int start = std::clamp(From, 0, whole), end = std::clamp(To, start, whole);
    while (start > 0 && !IsCharInSet(it.FText.TextData()[start - 1], FSpellDelims))
        --start;
    while (end < whole && !IsCharInSet(it.FText.TextData()[end], FSpellDelims))
        ++end;
    const int at = std::max(start - 1, 0);
    const QString part(it.FText.TextData() + at, std::min(end + 1, whole) - at);
    // Read by the line's positions.
    struct
    {
        const QString &s;
        int at;
        QChar operator[](int k) const { return s[k - at]; }
        QString mid(int k, int n) const { return s.mid(k - at, n); }
    } text{part, at};
    const int len = end;
    if (it.FText.DataLength() < whole)
        it.FText.ResizeData(whole);
    int k = start;
    while (k < len) {
        while (k < len && IsCharInSet(text[k], FSpellDelims))
            ++k;
        const int b = k;
        while (k < len && !IsCharInSet(text[k], FSpellDelims))
            ++k;
        if (b == k)
            continue;
        // A run joined to others by "_" is part of an identifier
        // (snake_case), which the word-spell handler never rejects: the
        // separator must not hand it over in pieces.
        if ((b > 0 && text[b - 1] == u'_') || (k < whole && text[k] == u'_'))
            continue;
        // The handler may change the text; read the codes afresh.
        const uint16_t first = FStrings->Item(Line).FText.Data()[b];
        if (FParser && first != 65535
            && std::find(FSpellTokenStyles.begin(), FSpellTokenStyles.end(), int(first)) == FSpellTokenStyles.end())
            continue;
        if (!CheckWordSpelling(text.mid(b, k - b))) {
            TEasyStringItem &cur = FStrings->Item(Line);
            if (cur.FText.DataLength() < k)
                return;
            const uint16_t code = first == 65535 ? uint16_t(65534) : uint16_t(first + 32767);
            std::fill(cur.FText.Data() + b, cur.FText.Data() + k, code);
        }
    }
}

