#pragma once
// The brackets of a text, found in its lines when they are asked for instead
// of a stored entry for each bracket: a large script holds tens of millions.
// What is kept is a few counts per block of line records (see
// TEasyLineArray::Span), under the block's stamp, so that a search that
// crosses many lines passes over whole blocks without reading them.
// Lines and character indexes count from 0; positions are QPoint(index, line)
// in the stored text.
#include "easymarks.h"
#include "easystrings.h"
#include "easyutils.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <unordered_map>

// ( ) round, [ ] square, { } curly; any other supported character is of the
// angle kind. ( < [ { open.
enum class TEasyBracketKind : uint8_t { Curly, Round, Square, Angle };

// The counts kept per block for the supported brackets they were made for.
class TEasyBracketSummaries
{
public:
    // Per kind: brackets that open and close, the lowest running depth going
    // forward from the block's start (opening +1, closing -1; 0 for none
    // below the start) and going backward from its end (closing +1,
    // opening -1).
    struct TSummary
    {
        std::array<int32_t, 4> Opens{}, Closes{}, LowForward{}, LowBackward{};
    };
    // The summary of Span's block of Lines for the bracket codes of Table
    // (see TEasyBrackets::Code): read once, then kept under the block's
    // stamp. Summaries of blocks that changed are let go now and then.
    TSummary Get(const TEasyStrings &lines, const TEasyLineArray::TBlockSpan &span,
                 const std::array<uint8_t, 256> &table);
    // Bytes held by the summaries kept.
    size_t HeldBytes() const;
    // Summaries of blocks read since creation (statistics and tests).
    quint64 BlocksRead() const { return FBlocksRead; }
    void Clear() { FKept.clear(); }

private:
    std::unordered_map<quint64, TSummary> FKept;
    size_t FPruneAt = 64;
    std::array<uint8_t, 256> FTable{};
    quint64 FBlocksRead = 0;
};

// The brackets of Lines whose character is in Supported, as one sorted
// sequence per kind. A view: valid while Lines lives; reads the current text
// at every call.
class TEasyBrackets
{
public:
    TEasyBrackets(const TEasyStrings &lines, const TEasyCharSet &supported, TEasyBracketSummaries &summaries);
    // No brackets at all (a source that does not look for them).
    TEasyBrackets(const TEasyStrings &lines, TEasyBracketSummaries &summaries);

    // The first bracket of Kind at or after From.
    bool Next(TEasyBracketKind kind, QPoint from, TEasyBracketItem &item) const;
    // The last bracket of Kind before Before; with OpenOnly the last opening
    // one.
    bool Previous(TEasyBracketKind kind, QPoint before, TEasyBracketItem &item, bool openOnly = false) const;
    // From Point (just after an opening bracket), the closing bracket that
    // brings the depth of the brackets of Kind from Point on back to 0.
    bool FindCloseBracket(TEasyBracketKind kind, QPoint &point) const;
    // From Point (at a closing bracket, or after the brackets before it),
    // going back: the opening bracket met when the closing ones outnumber
    // the opening ones by one.
    bool FindOpenBracket(TEasyBracketKind kind, QPoint &point) const;

    // The codes of the supported brackets by character (see Code).
    const std::array<uint8_t, 256> &Table() const { return FTable; }

private:
    template <typename Skip, typename Visit>
    bool ScanForward(int kind, QPoint from, Skip skip, Visit visit) const;
    template <typename Skip, typename Visit>
    bool ScanBackward(int kind, QPoint before, Skip skip, Visit visit) const;
    // The kind's code in the table: 1 + 2 * kind for a closing bracket, one
    // more for an opening one; 0 for other characters.
    int Code(QChar c) const { return c.unicode() < 256 ? FTable[c.unicode()] : 0; }
    QStringView LineText(const TEasyLineArray::TBlockSpan &span, int line) const;
    const TEasyStrings &FLines;
    TEasyBracketSummaries &FSummaries;
    std::array<uint8_t, 256> FTable{};
    // Whether any supported character is of each kind: a search for a kind
    // without one reads nothing.
    std::array<bool, 4> FHasKind{};
};
