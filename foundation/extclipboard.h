#pragma once
// The extra clipboard: a fixed ring of the 24 most recent texts the program
// offers as its clipboard history. Index 0 is the most recent; an empty text
// is a free slot.
#include <QString>

#include <array>

constexpr int ExtClipBoardSize = 24;
// Texts longer than this many UTF-16 characters are not kept.
constexpr int ExtClipBoardMaxTextLength = 204800;

using TExtClipBoardArray = std::array<QString, ExtClipBoardSize>;

class TExtClipBoard
{
public:
    TExtClipBoard() = default; // all 24 entries empty

    // Ignored when Text is empty, longer than ExtClipBoardMaxTextLength or
    // equal to any entry; otherwise
    // every entry moves one place down, the 24th is dropped, and Text becomes
    // entry 0.
    void Add(const QString &Text);
    // Index outside 0..23: nothing; otherwise the entries after it move one
    // place up and the last becomes empty.
    void Remove(int Index);
    void Clear();
    // The number of non-empty entries.
    int Count() const;

    const TExtClipBoardArray &Items() const { return FItems; }
    // Entry Index, or "" outside 0..23.
    QString Item(int Index) const;

private:
    TExtClipBoardArray FItems;
};
