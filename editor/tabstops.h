#pragma once
// Tab stops: maps character indexes of a line that holds tabs (code 9) to
// display columns and back. Columns and character indexes count from 0.
// Stops are computed arithmetically: beyond the last defined stop they go on
// at the distance of the last two stops (or at the single stop).
#include <QString>

#include <stdexcept>
#include <vector>

class TEasyStrings;

// "Invalid Tab Stop", or the integer conversion error for a non-numeric item.
class ETabStopError : public std::runtime_error
{
public:
    explicit ETabStopError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class TTabStopList
{
public:
    TTabStopList();

    QString TabStops() const { return FTabStops; }
    // A comma list (commas and blanks separate items, "quoted" items allowed)
    // of increasing positive integers; an empty list means every 8 columns.
    // On an error the stops in force stay.
    void SetTabStops(const QString &text);
    const std::vector<int> &Tabs() const { return FTabs; }

    // The first stop greater than column Index.
    int GetStop(int index) const;
    // As GetStop; Index = 2147483647 answers 2147483647.
    int Get(int index) const;
    // The greatest stop below Index; 0 when there is none.
    int GetPrev(int index) const;
    // Display column of character Index of S.
    int RealPosToPos(const QString &s, int index) const;
    // The character covering display column Index. Inside a tab's span: the
    // tab's index, ALen := its extra width, Dif := the column's offset in it.
    int PosToRealPos(const QString &s, int index, int &aLen, int &dif) const;
    // S with every tab replaced by blanks up to its stop.
    QString GetRealString(const QString &s) const;

    // The same results as PosToRealPos / RealPosToPos for a run of calls on
    // one line with non-decreasing Index. Set the three cache integers to -1
    // before the first call of a run. Between calls cacheP holds the 1-based
    // position of the last tab passed (0: none), cacheLen the extra width of
    // the tabs up to it, cacheNextP the 1-based position of the next tab (0:
    // none left, -1: not looked for yet) and cacheRes the last result.
    // PosToRealPosCache reads the line only when it looks for a tab.
    int PosToRealPosCache(const TEasyStrings &lines, int line, int index, int &cacheNextP, int &cacheLen,
                          int &cacheP) const;
    int RealPosToPosCache(const QString &s, int index, int lenS, int &cacheRes, int &cacheLen, int &cacheP) const;

private:
    QString FTabStops;
    std::vector<int> FTabs;
};
