#pragma once
// The line store of one editor document: the text as line records, each with
// its token codes (one 16-bit code per UTF-16 unit), parser states, flags,
// rich-text indexes and code-folding data; the sorted list of hidden lines;
// the navigate-back marks.
//
// Indexes: lines count from 0. PutData/GetData take a 1-based character
// position ("CharPos"); columns elsewhere count from 0.
//
// Records live in blocks of at most about a thousand: inserting or deleting
// a line anywhere moves one block's records at most. A reference from Item()
// stays valid until the next Insert/Delete/Clear/SetText.
//
// Change protocol: every change calls Changing, changes, extends the changed
// range (FirstChangedLine..LastChangedLine; -1 when empty; an insert, delete
// or visibility change extends to EasyMaxInt since the lines below move), then
// calls Changed. Between BeginUpdate and EndUpdate no event fires and
// OnChange fires once at the end. The owner resets the range with
// ResetChangedLines after it has used it.
#include "easyclasses.h"
#include "easystatestack.h"
#include "largememory.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class TEasyWrapList;

inline constexpr int EasyMaxInt = 2147483647;

// Line flags; one byte, bit n = member of ordinal n.
enum TEasyItemState : uint8_t {
    istParsed = 1,       // token codes and end states are current
    istReadolny = 2,     // never read by the store; see TEasyStringItem::FReadOnly
    istHidden = 4,       // inside a foldable block: hidden while the block is collapsed
    istExpanded = 8,     // starts an open foldable block
    istCollapsed = 16,   // starts a closed foldable block
};
using TEasyItemStates = uint8_t;

enum class TEasyLineBreak : uint8_t { lbCRLF = 0, lbCR = 1, lbLF = 2 };

// How a text is read from and written to bytes.
enum class TEasyTextEncoding : uint8_t {
    teAnsi,      // windows-1252; every byte is kept, also the five unassigned ones
    teUtf8,      // no byte-order mark
    teUtf8Bom,
    teUtf16LE,   // with a byte-order mark
    teUtf16BE,   // with a byte-order mark
};

// Fields that few lines use, kept apart to keep a line small.
// The JSX tag stacks at a line's start and end, for the few lines inside
// JSX markup (flags: 1 = true).
struct TEasyLineJsx {
    TEasyStateStack FPrevJsxOpening, FPrevJsxClosing;
    TEasyStateStack FJsxOpening, FJsxClosing;
};

// A line's highlighting context beyond its states: the stack of saved
// states at its end, and the save state and stack it was last tokenised
// from. Nearly every line of a document shares its context with many
// others, so lines hold a small index into a shared table of distinct
// contexts instead of a copy; the stacks themselves are shared nodes
// (TEasyStateStack), compared by identity.
struct TEasyLineContext {
    TEasyStateStack FSaveStateStack;
    int32_t FPrevSaveState = 0;
    TEasyStateStack FPrevSaveStateStack;
    bool IsDefault() const { return FSaveStateStack.empty() && FPrevSaveState == 0 && FPrevSaveStateStack.empty(); }
    bool operator==(const TEasyLineContext &) const = default;
};

struct TEasyStringItemExtra {
    void *FObject = nullptr;
    QString FHiddenMark;
    uint16_t FParagraph = 65535;
    uint16_t FTable = 65535;
    uint16_t FAttribute = 65535;
    // The line's context while the shared table is full (null otherwise).
    std::unique_ptr<TEasyLineContext> FContext;
    // The JSX tag stacks at the line's start and end (null for nearly every
    // line, so apart).
    std::unique_ptr<TEasyLineJsx> FJsx;
};

// The text of a line and its token codes in one block:
// [text length][code count][text units][codes]. No block for an empty line
// without codes; codes cost nothing until the line is highlighted. Blocks up
// to a kilobyte are cells of shared pools of equal-sized cells and keep
// 16-bit lengths; longer ones are allocated alone and keep 32-bit lengths.
class TEasyLineBlock
{
public:
    TEasyLineBlock() = default;
    TEasyLineBlock(const TEasyLineBlock &other);
    TEasyLineBlock &operator=(const TEasyLineBlock &other);
    TEasyLineBlock(TEasyLineBlock &&other) noexcept;
    TEasyLineBlock &operator=(TEasyLineBlock &&other) noexcept;
    ~TEasyLineBlock();

    int TextLength() const
    {
        const uint16_t *b = Block();
        return b ? HeaderText(b) : 0;
    }
    const QChar *TextData() const
    {
        const uint16_t *b = Block();
        return b ? reinterpret_cast<const QChar *>(b + HeaderUnits(b) + TextAt(b)) : nullptr;
    }
    QString Text() const { return TextLength() ? QString(TextData(), TextLength()) : QString(); }
    // Keeps the codes. With ReserveCodes, a new block has room for that
    // many codes, so that the first ResizeData up to it keeps the block.
    void SetText(QStringView text, int reserveCodes = 0);
    // Replaces text and codes with Length unset characters for the caller
    // to fill (with room for ReserveCodes codes); null when Length is 0.
    QChar *NewText(int length, int reserveCodes = 0);
    // Replaces Removed units at Pos (0 <= Pos, Pos + Removed <= length)
    // with Text. The codes follow their characters where they reach past
    // the removed units: those of the removed units go, each inserted unit
    // gets the code before it (at Pos 0 the one after it), and the rest
    // move with the text, so that a highlighter may keep the codes after an
    // edit; shorter codes keep only those before Pos. A line without codes
    // gets none. A long line's block is changed in place (the text and
    // codes after Pos move), without a copy of the whole line.
    void ReplaceText(int pos, int removed, QStringView text);
    // Units of text and codes ReplaceText has copied or moved since the
    // program started, over every line (statistics and tests).
    static quint64 UnitsMoved();

    int DataLength() const
    {
        const uint16_t *b = Block();
        return b ? HeaderCodes(b) : 0;
    }
    const uint16_t *Data() const
    {
        const uint16_t *b = Block();
        return b ? b + HeaderUnits(b) + CodesAt(b) : nullptr;
    }
    uint16_t *Data()
    {
        uint16_t *b = Block();
        return b ? b + HeaderUnits(b) + CodesAt(b) : nullptr;
    }
    // New codes are 0.
    void ResizeData(int n);
    QString DataString() const;
    // Text and codes only: a line's rarely used fields stay with the line.
    void swap(TEasyLineBlock &other) noexcept;

private:
    friend class TEasyStringItem;
    friend class TEasyLineArray;  // frees the blocks of a whole document at once
    friend class TEasyStrings;    // lets a line's codes go (DropCodes)
    // A line's rarely used fields with the line's block pointer. A line that
    // has them holds this box's address, tagged with bit 0, in place of the
    // block pointer, so that one pointer serves both.
    struct TExtraBox {
        uint16_t *FBlock = nullptr;
        TEasyStringItemExtra FExtra;
        // Boxes are cells of the line pool: lines inside embedded code all
        // have one, and a general allocation each would cost more.
        static void *operator new(size_t size);
        static void operator delete(void *p);
    };
    // A long block starts with LongMark, 0 and then, as 32-bit values, the
    // lengths of text and codes, where each starts after the header and the
    // units of room after the header: a very long line keeps room before
    // its text, between text and codes and after the codes, so that an edit
    // moves the shorter part of each (before or after the edit), not the
    // whole line. A short one starts with the two lengths as 16-bit values,
    // its codes right after its text.
    static constexpr uint16_t LongMark = 0xFFFF;
    static int HeaderUnits(const uint16_t *b) { return b[0] == LongMark ? 12 : 2; }
    static int HeaderText(const uint16_t *b) { return b[0] == LongMark ? Long(b, 2) : b[0]; }
    static int HeaderCodes(const uint16_t *b) { return b[0] == LongMark ? Long(b, 4) : b[1]; }
    static size_t TextAt(const uint16_t *b) { return b[0] == LongMark ? uint32_t(Long(b, 6)) : 0; }
    static size_t CodesAt(const uint16_t *b) { return b[0] == LongMark ? uint32_t(Long(b, 8)) : b[0]; }
    static int Long(const uint16_t *b, int at)
    {
        uint32_t v;
        std::memcpy(&v, b + at, sizeof v);
        return int(v);
    }
    // The word: bits 0..47 the block or tagged box address (user addresses
    // fit in 47 bits), bits 48..63 the line's context index (see
    // TEasyStringItem::Context), which stays with the line, not the block.
    // Bit 0 tags a box; bit 1 a long block held directly, so that a closing
    // document frees its blocks without reading each one.
    static constexpr int ContextShift = 48;
    static constexpr uintptr_t AddressMask = (uintptr_t(1) << ContextShift) - 1;
    static constexpr uintptr_t BoxTag = 1, LongTag = 2;
    bool Boxed() const { return FWord & BoxTag; }
    bool LongUnboxed() const { return FWord & LongTag; }
    TExtraBox *Box() const { return reinterpret_cast<TExtraBox *>(FWord & AddressMask & ~(BoxTag | LongTag)); }
    uint16_t *Block() const
    {
        return Boxed() ? Box()->FBlock : reinterpret_cast<uint16_t *>(FWord & AddressMask & ~LongTag);
    }
    void SetBlock(uint16_t *block)
    {
        if (Boxed())
            Box()->FBlock = block;
        else
            FWord = (FWord & ~AddressMask) | reinterpret_cast<uintptr_t>(block)
                    | (block && block[0] == LongMark ? LongTag : 0);
    }
    uint32_t ContextId() const { return uint32_t(FWord >> ContextShift); }
    void SetContextId(uint32_t id) { FWord = (FWord & AddressMask) | (uintptr_t(id) << ContextShift); }
    void Reshape(QStringView text, const uint16_t *codes, int codeCount, int reserveCodes = 0);
    uintptr_t FWord = 0;
};

// One line: 24 bytes plus the cell of its text and codes (and its share of
// the context table). The owner (text
// source, highlighter) reads and writes the states, flags and stack directly.
class TEasyStringItem
{
public:
    TEasyStringItem() = default;
    TEasyStringItem(TEasyStringItem &&other) noexcept { Take(other); }
    TEasyStringItem &operator=(TEasyStringItem &&other) noexcept
    {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ~TEasyStringItem()
    {
        if (FText.ContextId())
            DropContext();
        if (FText.Boxed())
            Unbox();
    }

    // The text, without line break, and the token codes (one per unit; the
    // codes may be shorter or longer than the text).
    TEasyLineBlock FText;
    int32_t FState = 0;          // parser state at the end of the line
    int32_t FPrevState = 0;      // parser state at the start of the line
    int32_t FSaveState = 0;      // saved state at the end of the line
    TEasyItemStates FItemState = 0;
    uint8_t FHiddenLevel = 0;    // nesting depth inside foldable blocks
    bool FHidden : 1 = false;    // currently hidden from display
    bool FReadOnly : 1 = false;
    // The break after this line when the text had mixed breaks: 0 = the
    // document's LineBreak, else the TEasyLineBreak value + 1.
    uint8_t FLineBreakKind : 2 = 0;

    // Not owned; never freed by the store. Null by default.
    void *Object() const { return ExtraData() ? ExtraData()->FObject : nullptr; }
    void SetObject(void *object);
    // The highlighting context (shared, read-only; a default one for most lines).
    const TEasyLineContext &Context() const;
    void SetContext(const TEasyLineContext &context);
    // The stack of saved states at the end of the line.
    const TEasyStateStack &SaveStateStack() const { return Context().FSaveStateStack; }
    void SetSaveStateStack(const TEasyStateStack &stack);
    // Rich-text indexes; 65535 = none.
    uint16_t Paragraph() const { return ExtraData() ? ExtraData()->FParagraph : 65535; }
    uint16_t Table() const { return ExtraData() ? ExtraData()->FTable : 65535; }
    uint16_t Attribute() const { return ExtraData() ? ExtraData()->FAttribute : 65535; }
    void SetParagraph(uint16_t v) { Extra().FParagraph = v; }
    void SetTable(uint16_t v) { Extra().FTable = v; }
    void SetAttribute(uint16_t v) { Extra().FAttribute = v; }
    // Text shown in place of a collapsed block that starts here.
    QString HiddenMark() const { return ExtraData() ? ExtraData()->FHiddenMark : QString(); }
    void SetHiddenMark(const QString &mark);
    // The rarely used fields: null while none was ever set / created on demand.
    const TEasyStringItemExtra *ExtraData() const { return FText.Boxed() ? &FText.Box()->FExtra : nullptr; }
    TEasyStringItemExtra &MutableExtra() { return Extra(); }

private:
    friend class TEasyStrings;
    TEasyStringItemExtra &Extra();
    // Moves Other's fields here and leaves it an empty line.
    void Take(TEasyStringItem &other) noexcept
    {
        FText.FWord = other.FText.FWord;
        other.FText.FWord = 0;
        FState = other.FState;
        FPrevState = other.FPrevState;
        FSaveState = other.FSaveState;
        FItemState = other.FItemState;
        FHiddenLevel = other.FHiddenLevel;
        FHidden = other.FHidden;
        FReadOnly = other.FReadOnly;
        FLineBreakKind = other.FLineBreakKind;
    }
    // Frees the extra fields, the context index and the block.
    void Release() noexcept;
    // Gives the context index back to the shared table.
    void DropContext() noexcept;
    // Frees the extra fields; the block stays.
    void Unbox() noexcept;
};

// The line records, in blocks of at most BlockSize() records with the index
// of each block's first line: an insert or delete moves at most one block's
// records and shifts the block starts, wherever it happens; reading line i
// finds its block from the last one used (sequential reads) or by binary
// search.
class TEasyLineArray
{
public:
    static constexpr int DefaultBlockSize = 1024;
    // BlockSize >= 4; small sizes let tests reach block boundaries cheaply.
    explicit TEasyLineArray(int blockSize = DefaultBlockSize);
    ~TEasyLineArray();
    TEasyLineArray(const TEasyLineArray &) = delete;
    TEasyLineArray &operator=(const TEasyLineArray &) = delete;
    int Count() const { return FCount; }
    // At least Count; Reserve raises it.
    int Capacity() const { return std::max(FCount, FReserved); }
    int BlockSize() const { return FBlockSize; }
    int BlockCount() const { return int(FBlocks.size()); }
    TEasyStringItem &operator[](int i)
    {
        const int b = Find(i);
        return FBlocks[size_t(b)][size_t(i - FStarts[size_t(b)])];
    }
    const TEasyStringItem &operator[](int i) const { return const_cast<TEasyLineArray &>(*this)[i]; }
    // The records from line I (0 <= I < Count) to the end of its block, for
    // reading many lines in a row; Count receives how many. Finds the block
    // without touching the last-used block, so that threads reading apart
    // do not disturb one another.
    const TEasyStringItem *Run(int i, int &count) const
    {
        const size_t b = size_t(std::upper_bound(FStarts.begin(), FStarts.end(), i) - FStarts.begin()) - 1;
        const size_t at = size_t(i - FStarts[b]);
        count = int(FBlocks[b].size() - at);
        return FBlocks[b].data() + at;
    }
    // 0 <= Index <= Count.
    void Insert(int index, TEasyStringItem &&item);
    // 0 <= Index < Count.
    void Erase(int index);
    // Inserts Items before Index (0 <= Index <= Count) and erases Count
    // records from Index (Index + Count <= Count) in bulk: the records are
    // moved once and the block starts recomputed once.
    void InsertRange(int index, std::vector<TEasyStringItem> &&items);
    void EraseRange(int index, int count);
    void Reserve(int capacity);
    void Clear();
    void Swap(TEasyLineArray &other) noexcept;
    // Moves every record of Other after the last one here (Other is left
    // empty): its blocks are taken as they are, nothing is copied.
    void Append(TEasyLineArray &other);

    // Line text goes in through Insert/InsertRange and changes only through
    // these two, so that the text units of each block are known: an offset
    // in the whole text is found from the blocks' totals, without reading
    // every line before it. A line's text changed through Item() directly
    // is not counted.
    void SetText(int index, QStringView text, int reserveCodes = 0);
    void ReplaceText(int index, int pos, int removed, QStringView text);
    void SwapText(int index1, int index2);
    // Exchanges the text and codes of line Lines[k] with Blocks[k] for
    // every k (lines in range, each once) and clears the ClearStates bits of
    // each such line's state: the records and their other fields stay,
    // nothing is copied. Many lines in ascending order are exchanged on
    // several threads, each over blocks of its own.
    void ExchangeTexts(const std::vector<int> &lines, std::vector<TEasyLineBlock> &blocks,
                       TEasyItemStates clearStates = 0);
    // A new value after every change of the lines or of a line's text made
    // through the array.
    quint64 Version() const { return FVersion; }
    // The block holding line I (0 <= I < Count): its first line, its number
    // of lines, its records and its stamp. The stamp changes with every change
    // of the block's lines or of their text; no two contents of any block
    // share one, so a reader may keep what it found in a block under it.
    struct TBlockSpan
    {
        int Start = 0;
        int Count = 0;
        const TEasyStringItem *Items = nullptr;
        quint64 Stamp = 0;
    };
    TBlockSpan Span(int i) const
    {
        const size_t b = size_t(std::upper_bound(FStarts.begin(), FStarts.end(), i) - FStarts.begin()) - 1;
        return TBlockSpan{FStarts[b], int(FBlocks[b].size()), FBlocks[b].data(), FUnits[b].Stamp};
    }
    // UTF-16 units of every line's text, breaks not counted: a sum kept up
    // to date, no block is read.
    qint64 TextUnits() const;
    // The units of the lines before Line (0 <= Line <= Count): reads about
    // log2(blocks) partial sums of the blocks before it and at most half a
    // block's lines.
    qint64 TextUnitsBefore(int line) const;
    // The line holding Offset in a text whose lines each end with a break
    // of BreakLength units (0 <= Offset): the line L with Start(L) <=
    // Offset < Start(L + 1), Start(L) = TextUnitsBefore(L) + L *
    // BreakLength, and Start(L) in LineStart; Count when Offset lies at or
    // past the end of the last line's break.
    int LineAtOffset(qint64 offset, int breakLength, qint64 &lineStart) const;
    // Block totals read by TextUnits, TextUnitsBefore and LineAtOffset
    // since the program started, over every array (statistics and tests).
    static quint64 BlockTotalsRead();

private:
    int Find(int i) const
    {
        const size_t b = size_t(FLastBlock.load(std::memory_order_relaxed));
        if (b < FStarts.size() && i >= FStarts[b] && i - FStarts[b] < int(FBlocks[b].size()))
            return int(b);
        return FindSlow(i);
    }
    int FindSlow(int i) const;
    void ShiftStarts(size_t fromBlock, int delta);
    void RecomputeStarts(size_t fromBlock);
    // A full block of the default size is one 24 KiB chunk of huge pages.
    using TBlock = std::vector<TEasyStringItem, TLargeChunkAllocator<TEasyStringItem>>;
    std::vector<TBlock> FBlocks;
    std::vector<int> FStarts;  // line index of each block's first record
    // Text units of each block's lines, with the block's stamp: every write
    // of the total (each change of the block's lines goes through one) draws
    // a new stamp from one process-wide counter, so that a stamp names one
    // content of one block.
    struct TBlockTotal
    {
        TBlockTotal(qint64 units = 0) : Units(units), Stamp(NewStamp()) {}
        TBlockTotal &operator=(qint64 units)
        {
            Units = units;
            Stamp = NewStamp();
            return *this;
        }
        TBlockTotal &operator+=(qint64 delta) { return *this = Units + delta; }
        TBlockTotal &operator-=(qint64 delta) { return *this = Units - delta; }
        TBlockTotal &operator+=(const TBlockTotal &other) { return *this = Units + other.Units; }
        operator qint64() const { return Units; }
        qint64 Units;
        quint64 Stamp;
    };
    static quint64 NewStamp();
    // The blocks' totals with their sum and a Fenwick tree over them: the
    // whole text's units are known at once, and the units before a block
    // are found in about log2(blocks) steps. Every write of a total goes
    // through Set or Add, so the sum and the tree follow it; changes of the
    // number of blocks build the tree again (they already shift every
    // block's start), except at the end.
    class TBlockTotals
    {
    public:
        size_t size() const { return FItems.size(); }
        const TBlockTotal &operator[](size_t b) const { return FItems[b]; }
        qint64 Total() const { return FTotal; }
        // Units of blocks [0, B); adds the tree's nodes read to Reads.
        qint64 Before(size_t b, size_t &reads) const;
        void Set(size_t b, qint64 units) { Add(b, units - FItems[b].Units); }
        void Add(size_t b, qint64 delta);
        // Totals written on several threads, each on blocks of its own,
        // without the sum and the tree; Rebuild afterwards.
        TBlockTotal &Unsummed(size_t b) { return FItems[b]; }
        void Rebuild();
        void PushBack(qint64 units);
        // N new blocks of Units each before At.
        void Insert(size_t at, size_t n, qint64 units);
        void Erase(size_t from, size_t to);
        void Reserve(size_t n);
        // Gives the memory back.
        void Clear();
        void Swap(TBlockTotals &other) noexcept;

    private:
        std::vector<TBlockTotal> FItems;
        // FTree[i - 1] holds the items (i - lowbit(i), i], 1-based.
        std::vector<qint64> FTree;
        qint64 FTotal = 0;
    };
    TBlockTotals FUnits;
    quint64 FVersion = 0;
    static qint64 CountUnits(const TBlock &block);
    void RecountUnits(size_t fromBlock, size_t toBlock);
    int FCount = 0;
    int FReserved = 0;
    int FBlockSize;
    // The block of the last access; a relaxed atomic so that readers on
    // several threads may share it.
    mutable std::atomic<int> FLastBlock{0};
};

// Sorted indexes of the hidden lines (kept while HideLines is on).
class TEasyVisibleLinesList : public TEasySortedList<int>
{
public:
    qint64 Compare(int item1, int item2) const override;
    // The last entry <= Item (Exact: < Item); with UseIndex entries are
    // compared by the number of visible lines above them. -1 when none.
    int FindNear(int item, bool useIndex, bool exact);
    // The store only ever passes no wrap list.
    int FindNearWrapped(int item, bool useIndex, bool exact, TEasyWrapList *wrapList);
    // Lines from Line on moved by Delta: on an insert (Delta > 0) the entry
    // equal to Line moves too; on a delete the deleted line has already been
    // removed and only entries after it move.
    void LineChanged(int line, int delta);

private:
    bool FUseIndex = false;
};

// A navigate-back mark: a place to jump back to; IDx is its age (larger = newer).
struct TEasyNavigateBackLine {
    int32_t Char = 0;
    int32_t Line = 0;
    uint32_t IDx = 0;
};

using TOnBeforeNavItemAddEvent = std::function<void(void *Sender, uint32_t &Idx)>;

// Marks sorted by line, owned by the list.
class TEasyNavigateBackLinesList : public TEasySortedList<TEasyNavigateBackLine *>
{
public:
    TEasyNavigateBackLinesList() = default;
    ~TEasyNavigateBackLinesList() override;

    qint64 Compare(TEasyNavigateBackLine *a, TEasyNavigateBackLine *b) const override;
    qint64 CompareByKey(TEasyNavigateBackLine *item, qint64 key) const override;

    int AllowedListLength = 5;
    int CurPos = 0;  // list index of the current mark

    int CachedAddedLine() const { return FCachedAddedLine; }
    void SetCachedAddedLine(int line) { FCachedAddedLine = line; }
    bool AddingLocked() const { return FAddingLocked; }
    void SetAddingLocked(bool value) { FAddingLocked = value; }
    TOnBeforeNavItemAddEvent OnBeforeNavItemAdded;

    void AddItem(int line, int chr);
    // Deletes the n oldest marks.
    void RemoveItems(int n);
    // Lines from Line on moved by Delta; a mark that lands on the line of the
    // mark above is dropped (a deleted line merges its mark into the one above).
    void LineChanged(int line, int delta);
    // Steps to an older (MoveUp) or newer mark, wrapping round; -1, -1 without marks.
    void NavigateBack(bool moveUp, int &pLine, int &pChar);
    // Unless forced, only a jump of more than 10 lines leaves a mark.
    void PlaceNavigateBackMark(int line, int chr, QPoint oldPos, bool forced);
    void RemoveNavigateBackMark(int line);
    void ResetNavigateBackMarks() { Clear(); }
    int FindByLine(int line) const;
    void SetAllowedLength(int i);
    // List indexes ordered by age, oldest first.
    std::vector<int> QuickSortByIdx() const;

protected:
    void Notify(TEasyNavigateBackLine *item) override { delete item; }

private:
    uint32_t FIDCounter = 0;
    int FCachedAddedLine = 0;
    bool FAddingLocked = false;
};

using TEasyGetStringEvent = std::function<void(void *Sender, QString &s, bool ChangeTabs)>;
using TEasyChangeEvent = std::function<void(void *Sender)>;

// Lines whose texts were exchanged in place: for an undo record, the texts
// the lines held before (Blocks[k] for line Lines[k], lines ascending); after
// the exchange back, the texts that were taken out. The blocks are moved, never
// copied, so a change of many lines keeps only what it changed.
struct TEasyLineTextsRec {
    std::vector<int> Lines;
    std::vector<TEasyLineBlock> Blocks;
};

class TEasyStrings
{
public:
    TEasyStrings();
    virtual ~TEasyStrings();
    TEasyStrings(const TEasyStrings &) = delete;
    TEasyStrings &operator=(const TEasyStrings &) = delete;

    // --- string list
    int Count() const { return FList.Count(); }
    int Capacity() const { return FList.Capacity(); }
    void SetCapacity(int value);
    // The text with OnGet(ChangeTabs = false) applied to the copy; empty when out of range.
    QString Get(int index) const;
    // The stored text; empty when out of range.
    QString GetStr(int index) const;
    // The same in place, without a copy: valid until the store changes.
    QStringView GetStrView(int index) const;
    // The line as Get answers it, in place where OnGet leaves it as it is
    // (no OnGet, or OnGetChangesTabsOnly and no tab in the line); otherwise
    // Get's answer, kept in Holder. Valid until the store changes. The line
    // last found without a tab is not searched again while typing into it
    // adds none. Main thread only.
    QStringView GetView(int index, QString &holder) const;
    // The token codes as a string of units (made again first when they were
    // let go, see GetData); empty when out of range.
    QString GetStrData(int index) const;
    void Put(int index, const QString &s);
    void *GetObject(int index) const;
    void PutObject(int index, void *object);
    int Add(const QString &s);
    // Allowed for 0 <= Index <= Count; otherwise nothing.
    void Insert(int index, const QString &s);
    void Delete(int index);
    // Insert(Index + i, Lines[i]) and Delete(Index) Count times, as one
    // change (one Changed) that moves the line records once.
    void InsertLines(int index, const QList<QStringView> &lines);
    void DeleteLines(int index, int count);
    void Clear();
    // Swaps text, token codes, object, paragraph and table; states, flags,
    // attribute and folding data stay with their positions.
    void Exchange(int index1, int index2);
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount != 0; }

    // Splits at CR LF, lone CR and lone LF; keeps NUL characters; a break at
    // the very end opens no empty line. Lines whose break differs from the
    // text's first break remember it. Runs as one update.
    void SetText(const QString &text);
    // Every line (through Get) followed by the document's break.
    QString Text() const;
    void Assign(const QStringList &lines);
    // Takes the lines of Other (a store filled elsewhere, a loader's on a
    // worker thread) as a load would put them here, without copying a line;
    // Other is left empty.
    void TakeLines(TEasyStrings &Other);
    void AddStrings(const QStringList &lines);

    // --- line records (0 <= Index < Count; not checked)
    TEasyStringItem &Item(int index) { return FList[index]; }
    const TEasyStringItem &Item(int index) const { return FList[index]; }
    // Lines Index (0 <= Index < Count) and on, as far as they lie together
    // in the store; Run receives how many (see TEasyLineArray::Run).
    const TEasyStringItem *Items(int index, int &run) const { return FList.Run(index, run); }
    // The block of records holding line Index (0 <= Index < Count), see
    // TEasyLineArray::Span.
    TEasyLineArray::TBlockSpan BlockSpan(int index) const { return FList.Span(index); }
    // Replaces the stored text of a line as it stands (no OnGet), keeping
    // its codes; no notification. A line's text changes only through the
    // store (here, Put, Exchange), never through Item(), so that offsets
    // stay known.
    void SetLineText(int index, QStringView text);
    // Replaces Removed characters at Pos (from 0, clamped to the line) of
    // a line with Text, as Put of the changed line would (no OnGet: for
    // text OnGet leaves as it is), without copying the line.
    void ReplaceInLine(int index, int pos, int removed, QStringView text);
    // Exchanges the texts and codes of Rec's lines with the blocks it holds
    // (lines ascending and in range, else nothing), as one change from the
    // first line to the last; the exchanged lines are marked unparsed. No
    // OnGet: the blocks hold stored texts.
    void ExchangeLineTexts(TEasyLineTextsRec &rec);
    // A block holding Text exactly as given, for ExchangeLineTexts (no
    // OnGet, as for a text source's own edits; room for codes as the store
    // reserves them).
    TEasyLineBlock NewLineBlock(QStringView text) const;

    // --- offsets in the whole text (lines count from 0; offsets from 0)
    // Where Line starts when every line ends with a break of BreakLength
    // units; lines past the last count as empty lines. Reads per-block
    // totals, not every line before it.
    qint64 LineOffset(int line, int breakLength) const;
    // The line that holds Offset (0 <= Offset) under the same count: the
    // line L with LineOffset(L) <= Offset < LineOffset(L + 1), which may lie
    // past the last line; LineStart receives LineOffset(L).
    int LineAtOffset(qint64 offset, int breakLength, qint64 &lineStart) const;
    // UTF-16 units of every line's text, breaks not counted.
    qint64 TextUnits() const { return FList.TextUnits(); }
    // Whether a line holds neither a tab nor a unit at or above U+0300
    // (no combining mark, wide character or surrogate): each character is
    // then one display cell. The answer for the last line found plain is
    // kept while the text is unchanged, and across ReplaceInLine of plain
    // text into it, so that typing in a long line does not read it again.
    // Main thread only.
    bool LineIsPlain(int index) const;
    static bool IsPlainText(QStringView text);
    // Whether a line (in range) holds no tab; the answer for the last such
    // line is kept as for LineIsPlain. Main thread only.
    bool LineHasNoTab(int index) const;
    // Units read by LineIsPlain and the tab search of lines since creation
    // (statistics and tests).
    quint64 LineScanUnits() const { return FLineScanUnits; }
    // Units of line text copied out by Get and GetStr since creation
    // (statistics and tests).
    quint64 CopiedUnits() const { return FCopiedUnits; }

    bool GetLineReadOnly(int index) const;
    void SetLineReadOnly(int index, bool value);
    // Writes Data at CharPos..CharPos+Len-1 (CharPos from 1), lengthening the
    // codes to exactly that end when shorter. No notification.
    void PutData(int index, int charPos, int len, uint16_t data);
    // Code at CharPos (from 1); 65535 outside the line or the codes.
    // A parsed line whose codes were let go (DropCodes) has them made again
    // through OnCodesWanted first, which moves that line's text: a reader
    // holding a view of the line calls WantCodes before taking the view.
    uint16_t GetData(int index, int charPos) const;
    // Frees a line's codes and keeps its text (a block just large enough
    // for it), to save memory; no notification. The line stays parsed: its
    // states still hold, and its codes are made again when read.
    void DropCodes(int index);
    // Whether a line's codes were let go: parsed, with text and no codes.
    bool CodesDropped(int index) const
    {
        const TEasyStringItem &it = FList[index];
        return (it.FItemState & istParsed) && it.FText.DataLength() == 0 && it.FText.TextLength() > 0;
    }
    // Makes the codes of a line whose codes were let go again (through
    // OnCodesWanted); nothing for other lines. Readers of a line's block
    // (Item(i).FText.Data()) call it first.
    void WantCodes(int index) const
    {
        if (OnCodesWanted && InRange(index) && CodesDropped(index))
            OnCodesWanted(index);
    }
    // Set by the highlighter: makes the codes of line Index again from the
    // start state the line was last tokenised from.
    std::function<void(int Index)> OnCodesWanted;
    int GetState(int index) const;
    int GetSaveState(int index) const;
    // Every line from ParsedLimit() on has istParsed clear: a line inserted
    // above the limit pushes it on, a deleted one pulls it back, and the
    // highlighter raises it for each line it tokenises (NoteParsed). Marking
    // everything below a line unparsed then visits only lines that may be
    // marked.
    int ParsedLimit() const { return std::min(FParsedLimit, Count()); }
    void NoteParsed(int index) { FParsedLimit = std::max(FParsedLimit, index + 1); }
    std::vector<int32_t> GetSaveStateStack(int index) const;
    void SetState(int index, int state);

    // --- folding and hidden lines
    bool GetVisible(int index) const;
    void SetVisible(int index, bool value);
    bool GetLineVisible(int index) const;
    void SetLineVisible(int index, bool value);
    bool GetExpanded(int index) const;
    bool GetCollapsed(int index) const;
    void SetExpanded(int index, bool value);
    void SetCollapsed(int index, bool value);
    void ExpandPrevCollapsed(int index);
    QString GetHiddenMark(int index) const;
    void SetHiddenMark(int index, const QString &value);
    bool HideLines() const { return FHideLines; }
    void SetHideLines(bool value);
    int VisibleCount() const;
    int InVisibleCount() const;
    const TEasyVisibleLinesList &InVisibleLines() const { return FInVisibleLines; }
    bool VisibleChanged() const { return FVisibleChanged; }
    int LineToVisibleIndex(int line, TEasyWrapList *wrapList) const;
    int VisibleIndexToLine(int row, TEasyWrapList *wrapList) const;
    void SynchronizeHiddenLinesWithWrapList(TEasyWrapList *wrapList) const;

    // --- whole text, files
    // Every line raw (no OnGet) followed by the document's break, sized once.
    QString GetTextAsStr() const;
    // Reads the text at the device's position: UTF-16 with a byte-order mark
    // (and an even size), UTF-16 LE without one only when unambiguous, UTF-8 with a byte-order
    // mark, else windows-1252. Every byte is kept. Detects the line break
    // (the first one in the text) and whether the text ends with one.
    // False when the device cannot be read, or a line is longer than a line
    // can be (2^31 - 1 characters); the store is then unchanged.
    bool LoadFromStream(QIODevice &stream);
    // The same for the whole content of a file already read. Text in a
    // single-byte encoding or UTF-8 goes from the bytes straight into the
    // lines, without a copy of the whole text in between.
    void LoadFromBytes(QByteArrayView bytes);
    // The same, telling Taken, after each piece of about PieceBytes made
    // into lines, where the bytes still to be read begin: the owner of the
    // bytes may give back the memory before that point while the lines grow.
    void LoadFromBytes(QByteArrayView bytes, const std::function<void(const char *Rest)> &Taken,
                       qsizetype PieceBytes = qsizetype(16) << 20);
    // The same on several threads, with the same result as LoadFromBytes:
    // single-byte and UTF-8 text is cut at line ends into parts of at least
    // PartBytes (at most Threads parts), each part is checked and made into
    // lines on a thread of its own, and the parts' lines are joined in
    // order. Taken(From, To), when set, is called on the part's thread (at
    // the same time for other parts) each time the bytes [From, To) have
    // been made into lines, after pieces of about PieceBytes. UTF-16 text,
    // a store with OnGet, and a text of one part load on the calling thread.
    struct TParallelLoad
    {
        int Threads = 1;
        qsizetype PartBytes = qsizetype(8) << 20;
        qsizetype PieceBytes = qsizetype(16) << 20;
        std::function<void(const char *From, const char *To)> Taken;
    };
    void LoadFromBytesParallel(QByteArrayView bytes, const TParallelLoad &Options);
    bool LoadFromFile(const QString &fileName);
    // Writes the stored text as it is (no OnGet, no tab change) with each
    // line's break (the document's, or the line's own in a mixed text) between
    // lines, and after the last one when the loaded text had one. Encoding: UTF-16 LE when the text was read as
    // UTF-16, else the one read (UTF-8 for a new store). False, with nothing
    // written, when a character has no code in the encoding or the device fails.
    bool SaveToStream(QIODevice &stream) const;
    bool SaveToStream(QIODevice &stream, TEasyTextEncoding encoding) const;
    // Replaces the file atomically.
    bool SaveToFile(const QString &fileName) const;
    QByteArray EncodeText(TEasyTextEncoding encoding, bool *ok) const;
    // Hands the encoded text to Write in pieces of up to about a megabyte,
    // without the whole text in memory at once; stops when Write answers
    // false. False when a character has no code in the encoding (the
    // pieces before it were handed on) or Write failed.
    bool EncodeTextInPieces(TEasyTextEncoding encoding, const std::function<bool(QByteArrayView)> &write) const;
    // Whether every character has a code in Encoding.
    bool CanEncode(TEasyTextEncoding encoding) const;

    // The document's line break (default on Linux: LF). A text with mixed
    // breaks keeps each line's own break for saving until the document's
    // break is set; setting it turns every break into it.
    TEasyLineBreak LineBreak() const { return FLineBreak; }
    void SetLineBreak(TEasyLineBreak value);
    // The own break after line Index: 0 = the document's LineBreak, else the
    // TEasyLineBreak value + 1 (edits move it with the line it ends, undo
    // gives it back).
    uint8_t OwnBreak(int index) const { return InRange(index) ? FList[index].FLineBreakKind : 0; }
    void SetOwnBreak(int index, uint8_t kind);
    bool LoadSaveAsUnicode() const { return FLoadSaveAsUnicode; }
    void SetLoadSaveAsUnicode(bool value) { FLoadSaveAsUnicode = value; }
    TEasyTextEncoding Encoding() const { return FEncoding; }
    // Lines added from now on get room for one token code per character
    // (set while a parser highlights the text): highlighting a line then
    // keeps its block instead of moving it.
    bool ReserveCodes() const { return FReserveCodes; }
    void SetReserveCodes(bool value) { FReserveCodes = value; }
    void SetEncoding(TEasyTextEncoding value) { FEncoding = value; }
    // The text ends with a line break (true for a new store).
    bool TrailingLineBreak() const { return FTrailingLineBreak; }
    // UTF-16 units of every line break of the text (each line's own break or
    // the store's, the last line's only with a trailing break). The sum is
    // kept while the lines are unchanged and across ReplaceInLine, so that
    // the length of a text of millions of lines is known at each keystroke
    // without a walk over them. Who sets a line's FLineBreakKind through
    // Item() calls LineBreakKindsChanged() after. Main thread only.
    qint64 BreakUnits() const;
    void LineBreakKindsChanged() { FBreakUnitsVersion = ~quint64(0); }
    // Lines walked by BreakUnits since creation (statistics and tests).
    quint64 BreakWalkLines() const { return FBreakWalkLines; }
    void SetTrailingLineBreak(bool value) { FTrailingLineBreak = value; }

    // --- navigate-back marks
    TEasyNavigateBackLinesList &NavigateBackLines() { return FNavigateBackLines; }
    void PlaceNavigateBackMark(int line, int chr, QPoint oldPos, bool forced);
    void PutNavigateBackMark(int line);
    void NavigateBack(bool moveUp, int &line, int &chr);
    void ResetNavigateBackMarks();

    // --- changes
    int FirstChangedLine() const { return FFirstChangedLine; }
    int LastChangedLine() const { return FLastChangedLine; }
    void ResetChangedLines() { FFirstChangedLine = FLastChangedLine = -1; }
    void ExtendChangedRange(int from, int to);
    // A new value with every change of the lines or of the document's break,
    // also inside an update bracket, drawn from one process-wide counter (so
    // no two stores ever show the same value): readers that keep a copy of
    // the text compare it to know whether the copy is still good.
    quint64 ChangeStamp() const { return FChangeStamp; }
    // For a change made to the line records directly (through Item()).
    void TouchChangeStamp() { FChangeStamp = NextChangeStamp(); }

    TEasyChangeEvent OnChange;
    TEasyChangeEvent OnChanging;
    TOnBeforeNavItemAddEvent OnNavMarkAdded;
    TEasyGetStringEvent OnGet;
    // OnGet changes only lines that hold a tab, so the others can be read in
    // place.
    bool OnGetChangesTabsOnly = false;

protected:
    virtual void SetUpdateState(bool updating);
    virtual void Changed();
    virtual void Changing();

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    // A line record for S: OnGet applied where it may change S, room for
    // codes reserved when asked for.
    TEasyStringItem NewItem(QStringView s) const;
    void InsertItem(int index, QStringView s);
    bool ReadFromStream(QIODevice &stream);
    // Replaces the lines with those of a text read: windows-1252 bytes or
    // UTF-8 (Utf8) fed in pieces, with Check UTF-8 checked line by line; or
    // a text decoded from UTF-16 fed whole.
    class TLinesLoad
    {
    public:
        // FirstBreak: the kind of the text's first break when it is known
        // before the lines (a part after the first one), else -1.
        TLinesLoad(TEasyStrings &store, bool utf8, bool check, int firstBreak = -1);
        // Appends the complete lines of P (all of them when AtEnd) and
        // answers the bytes taken; Good goes false at a line that is not
        // well-formed UTF-8. Plain: on entry, how many bytes at P are known
        // to hold no break; on return, the same for the bytes not taken,
        // so that a line longer than a piece is not searched again.
        qsizetype Feed(const char *p, qsizetype n, bool atEnd, bool &good, qsizetype &plain);
        void FeedText(const QString &text);
        // Unicode: the text was UTF-16 (and is saved so).
        void Finish(TEasyTextEncoding encoding, bool unicode);
        // Takes the lines of the load of the part that follows this one.
        void Join(TLinesLoad &next);

    private:
        TEasyStrings &FStore;
        // The new lines gather here and replace the store's at Finish: a
        // load that fails half-way leaves the store as it was.
        TEasyLineArray FLines;
        bool FUtf8, FCheck;
        bool FTrailing = false;
        bool FMixed = false;
        int FFirstBreak = -1;
        void AddBreak(int kind);
    };
    void AppendBytesLine(TEasyLineArray &to, const uchar *s, qsizetype n, bool utf8) const;
    void RebuildInVisibleLines();
    void PropagateVisibility(int line);
    void SetFoldState(int index, uint8_t flags);

    TEasyLineArray FList;
    TEasyVisibleLinesList FInVisibleLines;
    TEasyNavigateBackLinesList FNavigateBackLines;
    int FUpdateCount = 0;   // 1 while an update bracket is open
    int FParsedLimit = 0;
    int FUpdateDepth = 0;   // nesting of BeginUpdate
    int FFirstChangedLine = -1;
    int FLastChangedLine = -1;
    quint64 FChangeStamp = NextChangeStamp();
    // The line last found plain and the array's version then; the same for
    // the line last found without a tab. A line shorter than KeptAnswerLength
    // takes the place only of an answer no longer valid, so that painting
    // short lines around a line of megabytes keeps the long line's answer.
    static constexpr int KeptAnswerLength = 4096;
    mutable quint64 FLineScanUnits = 0;
    mutable quint64 FCopiedUnits = 0;
    // BreakUnits and what it was counted for.
    mutable qint64 FBreakUnits = 0;
    mutable quint64 FBreakUnitsVersion = ~quint64(0);
    mutable TEasyLineBreak FBreakUnitsBreak = TEasyLineBreak::lbCRLF;
    mutable bool FBreakUnitsTrailing = false;
    mutable quint64 FBreakWalkLines = 0;
    mutable int FPlainLine = -1;
    mutable quint64 FPlainVersion = ~quint64(0);
    mutable int FTabFreeLine = -1;
    mutable quint64 FTabFreeVersion = ~quint64(0);
    static quint64 NextChangeStamp();
    bool FHideLines = false;
    bool FVisibleChanged = false;
    bool FLoadSaveAsUnicode = false;
    bool FTrailingLineBreak = true;
    bool FMixedBreaks = false;  // some line has its own break
    bool FReserveCodes = false;
    TEasyLineBreak FLineBreak = TEasyLineBreak::lbLF;
    TEasyTextEncoding FEncoding = TEasyTextEncoding::teUtf8;
};

// While one lives, the line blocks the constructing thread makes (NewText,
// NewLineBlock, a load) take cells from slabs of the thread's own, without
// the pool's lock, so that threads building many lines at once do not queue
// at it. Lives on the stack of that thread; nested ones use the outer one.
class TEasyBlockLease
{
public:
    TEasyBlockLease();
    ~TEasyBlockLease();
    TEasyBlockLease(const TEasyBlockLease &) = delete;
    TEasyBlockLease &operator=(const TEasyBlockLease &) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FLease;
};

// Where Bytes may be cut into parts of whole lines: the starts of the
// parts, from From on, each at least PartBytes after the one before (at most
// MaxParts), and Bytes' size at the end. A cut lies right after an LF, or
// after a CR that no LF follows, so that no line break, and no UTF-8
// sequence, spans two parts.
std::vector<qsizetype> EasyLineParts(QByteArrayView bytes, qsizetype from, qsizetype partBytes, int maxParts);
// Runs Work(0) .. Work(Count - 1), each on a thread of its own (Work(0) on
// the calling thread), and waits for them all; an exception of a work is
// thrown again here once every thread has ended.
void EasyRunParts(int count, const std::function<void(int)> &work);

// Reads everything from Device's position on into Buffer (huge pages for a
// large file). False when the device cannot be read.
bool ReadWholeDevice(QIODevice &device, TLargeBuffer &buffer);
