/*
 * Finds brackets by reading line text on demand, while TEasyBracketSummaries caches per-block
 * bracket counts under each block's stamp so that searches can pass over whole blocks.
 * TEasyBrackets builds a 256-entry code table from the supported characters. Next, Previous,
 * FindCloseBracket and FindOpenBracket each drive ScanForward or ScanBackward with two callbacks.
 * Skip looks at a block's summary, decides whether the block can be passed over, and when it can,
 * folds the block's counts into the running state. Visit handles each bracket that is read and
 * ends the scan by answering true. The summary cache is shared by reference and is keyed to one
 * table; a call with a different table empties it.
 */
#include "easybrackets.h"

// ---------------------------------------------------------------- summaries

TEasyBracketSummaries::TSummary TEasyBracketSummaries::Get(const TEasyStrings &lines,
                                                           const TEasyLineArray::TBlockSpan &span,
                                                           const std::array<uint8_t, 256> &table)
{
    // Cached summaries were counted with the old table's codes, so they are worthless for a new
    // table.
    if (table != FTable) {
        FKept.clear();
        FTable = table;
    }
    if (const auto it = FKept.find(span.Stamp); it != FKept.end())
        return it->second;
    // Edited blocks get new stamps, so old entries pile up. When the map reaches the threshold,
    // the loop walks every current block and keeps only entries whose stamp still exists.
    if (FKept.size() >= FPruneAt) {
        // Keep only the summaries of blocks as they stand now.
        std::unordered_map<quint64, TSummary> current;
        size_t blocks = 0;
        for (int i = 0; i < lines.Count();) {
            const TEasyLineArray::TBlockSpan s = lines.BlockSpan(i);
            ++blocks;
            if (const auto it = FKept.find(s.Stamp); it != FKept.end())
                current.emplace(*it);
            // Jumps to the first line after this block, so each block is visited once.
            i = s.Start + s.Count;
        }
        FKept.swap(current);
        // The next prune waits until about twice the block count has been added. For example, 100
        // blocks with 80 summaries kept gives a threshold of 280, with 64 as the floor.
        FPruneAt = std::max<size_t>(64, 2 * blocks + FKept.size());
    }
    TSummary s;
    // Running depth per kind from the block's start; after the loop it holds the block's net
    // change (opens minus closes).
    std::array<int32_t, 4> depth{};
    for (int k = 0; k < span.Count; ++k) {
        const TEasyLineBlock &text = span.Items[k].FText;
        const QChar *c = text.TextData();
        for (int i = 0, n = text.TextLength(); i < n; ++i) {
            const char16_t u = c[i].unicode();
            // Characters at or above 256 have no table entry and count as non-brackets.
            const int code = u < 256 ? table[u] : 0;
            if (!code)
                continue;
            // Decodes 1 + 2*kind + open. For example, '(' of Round (1) is code 4: (4-1)>>1 = 1
            // gives Round, and (4-1)&1 = 1 means it opens. ')' is code 3, so its low bit 0 means
            // it closes.
            const int kind = (code - 1) >> 1;
            if ((code - 1) & 1) {
                ++s.Opens[size_t(kind)];
                ++depth[size_t(kind)];
            } else {
                ++s.Closes[size_t(kind)];
                // The lowest point can only fall at a closing bracket, so the minimum is taken
                // just after each decrement; it starts at 0 for the block's start.
                s.LowForward[size_t(kind)] = std::min(s.LowForward[size_t(kind)], --depth[size_t(kind)]);
            }
        }
    }
    // Going back from the end, the running depth at each point is the
    // forward depth there less the block's whole change.
    for (size_t kind = 0; kind < 4; ++kind)
        s.LowBackward[kind] = s.LowForward[kind] - depth[kind];
    // Counts only blocks actually read, not those served from the cache.
    ++FBlocksRead;
    FKept.emplace(span.Stamp, s);
    return s;
}

size_t TEasyBracketSummaries::HeldBytes() const
{
    // An empty map reports 0 even though it may still hold buckets.
    if (FKept.empty())
        return 0; // no bucket array is held for an empty map
    // A node holds the pair and the next pointer (and the kept hash).
    return FKept.size() * (sizeof(std::pair<const quint64, TSummary>) + 2 * sizeof(void *))
           + FKept.bucket_count() * sizeof(void *);
}

// ---------------------------------------------------------------- brackets

TEasyBrackets::TEasyBrackets(const TEasyStrings &lines, const TEasyCharSet &supported,
                             TEasyBracketSummaries &summaries)
    : FLines(lines), FSummaries(summaries)
{
    for (int c = 0; c < 256; ++c) {
        if (!supported.test(size_t(c)))
            continue;
        // Any supported character that is not a round, square or curly bracket falls to Angle.
        TEasyBracketKind kind = TEasyBracketKind::Angle;
        if (c == '(' || c == ')')
            kind = TEasyBracketKind::Round;
        else if (c == '[' || c == ']')
            kind = TEasyBracketKind::Square;
        else if (c == '{' || c == '}')
            kind = TEasyBracketKind::Curly;
        const bool open = c == '(' || c == '<' || c == '[' || c == '{';
        // For example, '{' of Curly (0) gets code 2 and '}' gets code 1.
        FTable[size_t(c)] = uint8_t(1 + 2 * int(kind) + (open ? 1 : 0));
        // Records that this kind has at least one supported character; scans for kinds without one
        // return at once.
        FHasKind[size_t(kind)] = true;
    }
}

TEasyBrackets::TEasyBrackets(const TEasyStrings &lines, TEasyBracketSummaries &summaries)
    : FLines(lines), FSummaries(summaries)
{
}

QStringView TEasyBrackets::LineText(const TEasyLineArray::TBlockSpan &span, int line) const
{
    // Line must lie inside Span's block; the index is relative to the block's first line.
    const TEasyLineBlock &text = span.Items[line - span.Start].FText;
    return QStringView(text.TextData(), text.TextLength());
}

// Visits the brackets of Kind at or after From in order until Visit(Point,
// Open) answers true; a block entered at its start is passed over whole
// when Skip(its summary) answers true.
template <typename Skip, typename Visit>
bool TEasyBrackets::ScanForward(int kind, QPoint from, Skip skip, Visit visit) const
{
    const int count = FLines.Count();
    int line = from.y(), x = from.x();
    // A negative line starts the scan at the very beginning of the text.
    if (line < 0)
        line = x = 0;
    if (line >= count || !FHasKind[size_t(kind)])
        return false;
    // Codes for this kind only; brackets of other kinds are ignored while scanning.
    const int closeCode = 1 + 2 * kind, openCode = closeCode + 1;
    TEasyLineArray::TBlockSpan span = FLines.BlockSpan(line);
    for (;;) {
        // The first block is read from From without asking Skip; later lines of a block start at
        // column 0.
        for (; line < span.Start + span.Count; ++line, x = 0) {
            const QStringView s = LineText(span, line);
            for (qsizetype i = std::max(x, 0); i < s.size(); ++i) {
                const int code = Code(s[i]);
                if ((code == closeCode || code == openCode) && visit(QPoint(int(i), line), code == openCode))
                    return true;
            }
        }
        for (;;) {
            if (line >= count)
                return false;
            span = FLines.BlockSpan(line);
            // Blocks entered at their start are offered to Skip first; a block that Skip declines
            // is read line by line in the outer loop.
            if (!skip(FSummaries.Get(FLines, span, FTable)))
                break;
            line = span.Start + span.Count;
        }
    }
}

// Visits the brackets of Kind before Before from the last one back until
// Visit answers true; a block entered at its end is passed over whole when
// Skip(its summary) answers true.
template <typename Skip, typename Visit>
bool TEasyBrackets::ScanBackward(int kind, QPoint before, Skip skip, Visit visit) const
{
    const int count = FLines.Count();
    int line = before.y();
    qsizetype x = before.x();
    // A line past the end means the search starts after the last character of the last line.
    if (line >= count) {
        line = count - 1;
        x = std::numeric_limits<qsizetype>::max();
    }
    if (line < 0 || !FHasKind[size_t(kind)])
        return false;
    const int closeCode = 1 + 2 * kind, openCode = closeCode + 1;
    TEasyLineArray::TBlockSpan span = FLines.BlockSpan(line);
    for (;;) {
        for (; line >= span.Start; --line, x = std::numeric_limits<qsizetype>::max()) {
            const QStringView s = LineText(span, line);
            // min caps the start column at the line's length, so x = max reads the whole line from
            // its last character.
            for (qsizetype i = std::min(x, s.size()) - 1; i >= 0; --i) {
                const int code = Code(s[i]);
                if ((code == closeCode || code == openCode) && visit(QPoint(int(i), line), code == openCode))
                    return true;
            }
        }
        for (;;) {
            if (line < 0)
                return false;
            span = FLines.BlockSpan(line);
            if (!skip(FSummaries.Get(FLines, span, FTable)))
                break;
            // Moves to the last line of the previous block.
            line = span.Start - 1;
        }
    }
}

bool TEasyBrackets::Next(TEasyBracketKind kind, QPoint from, TEasyBracketItem &item) const
{
    const size_t k = size_t(kind);
    return ScanForward(
        int(kind), from, [k](const TEasyBracketSummaries::TSummary &s) { return s.Opens[k] + s.Closes[k] == 0; },
        [&item](QPoint p, bool open) {
            item = TEasyBracketItem{p, open};
            return true;
        });
}

bool TEasyBrackets::Previous(TEasyBracketKind kind, QPoint before, TEasyBracketItem &item, bool openOnly) const
{
    const size_t k = size_t(kind);
    return ScanBackward(
        int(kind), before,
        [k, openOnly](const TEasyBracketSummaries::TSummary &s) {
            // With OpenOnly, blocks with closing brackets but no opening ones are passed over too,
            // and Visit ignores closings.
            return s.Opens[k] + (openOnly ? 0 : s.Closes[k]) == 0;
        },
        [&item, openOnly](QPoint p, bool open) {
            if (openOnly && !open)
                return false;
            item = TEasyBracketItem{p, open};
            return true;
        });
}

bool TEasyBrackets::FindCloseBracket(TEasyBracketKind kind, QPoint &point) const
{
    const size_t k = size_t(kind);
    // Depth 1 stands for the opening bracket just before Point; the match is the closing bracket
    // that brings it to 0.
    int depth = 1;
    return ScanForward(
        int(kind), point,
        [k, &depth](const TEasyBracketSummaries::TSummary &s) {
            // The depth reaches 0 inside only when its lowest point does.
            if (depth + s.LowForward[k] <= 0)
                return false;
            // Passing a block adds its net change. For example, at depth 2, a block with
            // LowForward -1 (2 - 1 = 1 > 0) is skipped, and 3 opens with 2 closes make the depth
            // 3.
            depth += s.Opens[k] - s.Closes[k];
            return true;
        },
        [&depth, &point](QPoint p, bool open) {
            if (open) {
                ++depth;
                return false;
            }
            if (--depth != 0)
                return false;
            point = p;
            return true;
        });
}

bool TEasyBrackets::FindOpenBracket(TEasyBracketKind kind, QPoint &point) const
{
    const size_t k = size_t(kind);
    int surplus = 0; // closing brackets passed less opening ones
    return ScanBackward(
        int(kind), QPoint(point.x() + 1, point.y()),
        [k, &surplus](const TEasyBracketSummaries::TSummary &s) {
            // From a surplus of 1 or more, an opening bracket met at 1 is the
            // step down to 0: the block holds it only when its lowest point
            // comes that far.
            if (s.Opens[k] != 0 && (surplus < 1 || surplus + s.LowBackward[k] <= 0))
                return false;
            // A block with no opening brackets is always passed over; its closing ones just raise
            // the surplus.
            surplus += s.Closes[k] - s.Opens[k];
            return true;
        },
        [&surplus, &point](QPoint p, bool open) {
            if (!open) {
                ++surplus;
                return false;
            }
            // The opening bracket that meets a surplus of exactly 1 balances the closing bracket
            // being matched.
            if (surplus == 1) {
                point = p;
                return true;
            }
            --surplus;
            return false;
        });
}
