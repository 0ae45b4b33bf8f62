#pragma once
// Positions that follow the text while it is edited: numbered bookmarks and
// line styles (mark lists), the bracket matchers that read the text, special
// words collected while highlighting, and the registered special words with
// their lookup.
// Lines and characters count from 0 unless a parameter name ends in 1.
#include "easyclasses.h"
#include "easyutils.h"

#include <QHash>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// ---------------------------------------------------------------- mark lists

struct TEasyMark {
    int X = 0;      // column
    int Y = 0;      // line
    int Number = 0; // bookmark number, or the style index in the line-style list
};

// Sorted by line, column, number; duplicates accepted. The list owns its
// entries.
class TEasyBookMarkList : public TEasySortedList<TEasyMark *>
{
public:
    TEasyBookMarkList();
    ~TEasyBookMarkList() override;

    qint64 Compare(TEasyMark *a, TEasyMark *b) const override;
    // Compares the entry's line with Key.
    qint64 CompareByKey(TEasyMark *item, qint64 key) const override;

    // Adds {Point.X, Point.Y, Number} unless exactly that entry exists.
    void AddMark(QPoint point, int number);
    // Number of an entry on Line; -1 when none.
    int ValueAtLine(int line) const;
    // From the last entry down, the first with that Number.
    bool FindNumber(int number, int &index) const;
    // Removes the entry with that Number; Line := its line.
    bool RemoveNumber(int number, int &line);
    // Moves the marks after an edit at (X, Y): DeltaY = 0 is a change within
    // line Y; DeltaY > 0 a break (marks at or after X go to the new line);
    // DeltaY < 0 a join of the following line onto line Y (marks of that
    // line land on line Y, shifted by DeltaX). Marks on line Y itself never
    // move up, so deleting an empty line's break keeps its mark. True when a
    // mark moved.
    bool ShiftMarks(int x, int y, int deltaX, int deltaY);

protected:
    void Notify(TEasyMark *item) override { delete item; }
};

// ---------------------------------------------------------------- brackets

struct TEasyBracketItem {
    QPoint FPoint; // X = character index, Y = line
    bool FOpen = false;
};

// What the text-scanning matchers read: the lines as the views show them and
// the token tests at a character (index from 0).
class TEasyBracketText
{
public:
    virtual ~TEasyBracketText() = default;
    virtual int LineCount() const = 0;
    virtual QString LineText(int line) const = 0;
    virtual bool IsSpellToken(int line, int index) const = 0;
    virtual bool IsStringToken(int line, int index) const = 0;
};

// From the opening bracket Ch at APoint (index from 0), the closing partner
// at the same depth, across lines; brackets in comment text (a spell token
// that is not a string token) are skipped. Ch must be ( < [ {.
bool FindCloseBracket(const TEasyBracketText &text, QChar ch, QPoint &point);
// From the closing bracket Ch at APoint, the opening partner. Ch must be
// ) > ] }.
bool FindOpenBracket(const TEasyBracketText &text, QChar ch, QPoint &point);

// ---------------------------------------------------------------- special words

inline constexpr uint16_t EasyNoMatchingWord = 65535;

// One occurrence of a special word in the text.
struct TEasySpecialWordItem {
    QPoint FPoint;          // character index, line
    QPoint FPointDrawCheck; // display column, line
    int FLength = 0;
    uint16_t FStartType = 0;
    uint16_t FEndtype = 0;
    bool FOpen = false;
    bool FDontHighlightIfNotClosed = false;
    uint16_t FDimension = 0;
};

// Occurrences sorted by position; owns its items.
class TEasySpecialWordsList : public TEasySortedList<TEasySpecialWordItem *>
{
public:
    TEasySpecialWordsList();
    ~TEasySpecialWordsList() override;

    qint64 Compare(TEasySpecialWordItem *a, TEasySpecialWordItem *b) const override;
    static bool PosIsLess(const TEasySpecialWordItem *item, QPoint checkPoint, bool orEqual);
    // CheckPoint lies before the item's end (at it, with OrEqual).
    static bool PosIsGreater(const TEasySpecialWordItem *item, QPoint checkPoint, bool orEqual);
    // The first occurrence not starting before APoint, or the one holding it.
    int FindFirstGreater(QPoint point, bool doCheck) const;
    // Removes the occurrences on Line; true when there were any. With
    // Kinds, their kinds (see KindOf) in text order go there and the removal
    // leaves Layout as it is: the caller tells whether the line's new
    // occurrences differ.
    bool RemoveLine(int line, std::vector<quint64> *kinds = nullptr);

    // Changes whenever the order of the occurrences' kinds may have
    // changed (an occurrence removed, or a line collected again with other
    // words); together with Count it says whether a pairing of the
    // occurrences made before still holds (positions may have moved).
    quint64 Layout() const { return FLayout; }
    void ChangeLayout() { ++FLayout; }
    // What pairs an occurrence: opening or closing, dimension and types.
    static quint64 KindOf(const TEasySpecialWordItem &item);

protected:
    void Notify(TEasySpecialWordItem *item) override
    {
        if (!FQuietRemoval)
            ++FLayout;
        delete item;
    }

private:
    quint64 FLayout = 0;
    bool FQuietRemoval = false;
};

// One registered word.
struct TEasySpecialWordSearchItem {
    uint16_t SelfTokID = 0;     // its index in the search list
    uint16_t MatchingTokID = 0; // the word that closes it; EasyNoMatchingWord for a closing word
    QString SpWName;            // decimal style index followed by the word
    bool IsOpening = false;
    bool IsClosing = false;
    bool IsHTMLToken = false;
    bool UsedInCollapse = false;
    bool UsedInHighlighting = false;
    bool DontHighlightUnmatched = false;
    uint16_t Dimension = 0;
};

// Registered words in registration order (an entry's index is its
// SelfTokID); names compare case-insensitively and must be unique.
class TEasySpecialWordSearchList : public TEasySortedList<TEasySpecialWordSearchItem *>
{
public:
    TEasySpecialWordSearchList();
    ~TEasySpecialWordSearchList() override;
    qint64 Compare(TEasySpecialWordSearchItem *a, TEasySpecialWordSearchItem *b) const override;

protected:
    void Notify(TEasySpecialWordSearchItem *item) override { delete item; }
};

// The special words of one source: the registered words, their lookup, and
// the occurrences found while highlighting (for highlighting and folding).
class TEasySpecialWords
{
public:
    // Answers the style index of a token name, -1 when unknown.
    using TStyleByName = std::function<int(const QString &)>;

    // Registers a word; WordType 1 opening, 2 closing, 3 both, 4 opening
    // that is not highlighted when unmatched. Returns its SelfTokID, or -1
    // when the style is unknown, WordType is out of range or all 65535
    // identifiers are taken. A word registered twice raises EEasyListError.
    int AddSpecialSearchWord(const TStyleByName &styleByName, const QString &specWord, const QString &tokenType,
                             uint16_t wordType, uint16_t wordTypeMatch, uint16_t dimension, bool isHTMLToken,
                             bool isHighlighted, bool isUsedInCollapse);
    void ClearSpecialSearchWords();
    // The SelfTokID registered under a key (case-insensitive), -1 when none.
    int GetSpcSrchWrdsHashIdx(const QString &key) const;
    // Files Key; answers its SelfTokID.
    int DoSpcSrchWrdsHash(const QString &key);

    // Offers one token run of a tokenised line (Start1 from 1). The first
    // offer for a line (see StartLine) removes the line's old occurrences.
    // DisplayColumn maps a character index of the line to its display column.
    void CollectSpecialWord(int line, int start1, int length, int token, QStringView lineText,
                            const std::function<int(int)> &displayColumn = {});
    // Marks the start of a line's runs; the next offer clears the line.
    void StartLine() { FLineStart = true; }
    // The occurrences' Layout, after telling whether the line collected
    // last got other words than it had.
    quint64 Layout();
    bool LineStartPending() const { return FLineStart; }

    int WordCount() const { return FSpecialSearchWords.Count(); }
    const TEasySpecialWordSearchList &SpecialSearchWords() const { return FSpecialSearchWords; }
    TEasySpecialWordsList &SpecialWords() { return FSpecialWords; }
    TEasySpecialWordsList &SpecialCollapseWords() { return FSpecialCollapseWords; }
    const std::vector<int> &SupportedSpecialWordIDs() const { return FSupportedSpecialWordIDs; }
    bool IsSupportedStyle(int token) const;
    bool SpecDeleted() const { return FSpecDeleted; }
    void SetSpecDeleted(bool value) { FSpecDeleted = value; }

    static constexpr int MaxOccurrences = 100000;

private:
    int SpecialWordId(int token, QStringView word) const;
    TEasySpecialWordsList FSpecialWords;
    TEasySpecialWordsList FSpecialCollapseWords;
    TEasySpecialWordSearchList FSpecialSearchWords;
    std::vector<int> FSupportedSpecialWordIDs;
    QHash<QString, int> FHash;
    bool FSpecDeleted = false;
    bool FLineStart = false;
    // The line being collected again: the kinds it had, how many of them
    // came back in the same order so far.
    int FKindsLine = -1;
    std::vector<quint64> FKindsBefore;
    size_t FKindsBack = 0;
    void SettleKinds();
};
