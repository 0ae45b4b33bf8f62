#include "extclipboard.h"

#include <algorithm>

void TExtClipBoard::Add(const QString &Text)
{
    // An empty text never takes a slot: with the ring full it would only
    // push out the oldest entry.
    if (Text.isEmpty() || Text.size() > ExtClipBoardMaxTextLength)
        return;
    if (std::find(FItems.begin(), FItems.end(), Text) != FItems.end())
        return;
    std::move_backward(FItems.begin(), FItems.end() - 1, FItems.end());
    FItems[0] = Text;
}

void TExtClipBoard::Remove(int Index)
{
    if (Index < 0 || Index >= ExtClipBoardSize)
        return;
    std::move(FItems.begin() + Index + 1, FItems.end(), FItems.begin() + Index);
    FItems.back().clear();
}

void TExtClipBoard::Clear()
{
    for (QString &s : FItems)
        s.clear();
}

int TExtClipBoard::Count() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const QString &s) { return !s.isEmpty(); }));
}

QString TExtClipBoard::Item(int Index) const
{
    return Index >= 0 && Index < ExtClipBoardSize ? FItems[Index] : QString();
}
