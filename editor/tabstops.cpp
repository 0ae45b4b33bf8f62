/*
 * Maps character indexes of a line holding tabs to display columns and back, against the stop list
 * that SetTabStops keeps sorted and non-empty. GetStop finds a stop by binary search, or past the
 * last stop steps on by the last interval; Get, GetPrev and the string walkers build on it. The
 * cache variants keep, between calls on one line, the last tab passed and the extra width up to
 * it, so a run with non-decreasing Index resumes there instead of rescanning.
 */
#include "tabstops.h"

#include "commatext.h"
#include "easystrings.h"

#include <algorithm>

// The text "8" and the single stop 8 agree, so tabs fall every 8 columns.
TTabStopList::TTabStopList() : FTabStops(QStringLiteral("8")), FTabs{8} {}

void TTabStopList::SetTabStops(const QString &text)
{
    if (text == FTabStops)
        return;
    std::vector<int> tabs;
    for (const QString &item : ParseCommaText(text)) {
        if (item.isEmpty())
            continue; // "8,,16" and a trailing comma name no stop
        bool ok = false;
        const int value = item.toInt(&ok);
        if (!ok)
            throw ETabStopError(QStringLiteral("'%1' is not a valid integer value").arg(item));
        // Stops must be positive and strictly increasing; throwing here leaves FTabs and FTabStops
        // as they were.
        if (value <= 0 || (!tabs.empty() && value <= tabs.back()))
            throw ETabStopError(QStringLiteral("Invalid Tab Stop"));
        tabs.push_back(value);
    }
    if (tabs.empty())
        tabs.push_back(8);
    // Both fields change only after every item parsed.
    FTabs = std::move(tabs);
    FTabStops = text;
}

int TTabStopList::GetStop(int index) const
{
    // Beyond the last stop, e.g. stops 4,10 and index 13: interval 6, stop 10 + 6*((13-10)/6 + 1)
    // = 16; index 16 gives 22.
    const auto it = std::upper_bound(FTabs.begin(), FTabs.end(), index);
    if (it != FTabs.end())
        return *it;
    // 64-bit arithmetic so that indexes near 2147483647 cannot overflow before the clamp.
    const qint64 last = FTabs.back();
    const qint64 interval = FTabs.size() > 1 ? last - FTabs[FTabs.size() - 2] : last;
    const qint64 stop = last + interval * ((qint64(index) - last) / interval + 1);
    return int(std::min<qint64>(stop, 2147483647));
}

int TTabStopList::Get(int index) const
{
    return index == 2147483647 ? index : GetStop(index);
}

int TTabStopList::GetPrev(int index) const
{
    if (index <= 0)
        return 0;
    const int c = index - 1;
    // Stops above c are those at or above Index; the one before is the greatest below it. With
    // stops 4,10 and index 17: 10 + 6*((16-10)/6) = 16.
    const auto it = std::upper_bound(FTabs.begin(), FTabs.end(), c);
    if (it != FTabs.end())
        return it == FTabs.begin() ? 0 : *(it - 1);
    const int last = FTabs.back();
    const int interval = FTabs.size() > 1 ? last - FTabs[FTabs.size() - 2] : last;
    return last + interval * ((c - last) / interval);
}

int TTabStopList::RealPosToPos(const QString &s, int index) const
{
    int col = 0;
    const int n = int(std::min<qsizetype>(index, s.size()));
    for (int i = 0; i < n; ++i)
        col = s[i] == u'\t' ? Get(col) : col + 1;
    // Characters asked for past the end count one column each.
    return col + std::max(index - n, 0);
}

int TTabStopList::PosToRealPos(const QString &s, int index, int &aLen, int &dif) const
{
    aLen = 0;
    dif = 0;
    if (index < 0)
        return index;
    int col = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'\t') {
            const int next = Get(col);
            // With stops every 8, "a\tb" and index 5: the tab spans columns 1 to 7, so aLen 6, dif
            // 4, result 1.
            if (index >= col && index < next) {
                aLen = next - col - 1;
                dif = index - col;
                return i;
            }
            col = next;
        } else {
            if (col == index)
                return i;
            ++col;
        }
    }
    // Columns past the end map one to one beyond the string.
    return int(s.size()) + (index - col);
}

QString TTabStopList::GetRealString(const QString &s) const
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        if (c == u'\t') {
            const int j = int(r.size());
            // r already holds expanded text, so its length is the tab's column.
            r.append(QString(Get(j) - j, u' '));
        } else {
            r.append(c);
        }
    }
    return r;
}

int TTabStopList::PosToRealPosCache(const TEasyStrings &lines, int line, int index, int &cacheNextP, int &cacheLen,
                                    int &cacheP) const
{
    if (cacheP < 0) {
        cacheP = 0;
        cacheLen = 0;
        cacheNextP = -1;
    }
    for (;;) {
        if (cacheNextP < 0) {
            // Read in place: a long line is not copied for it.
            cacheNextP = 0;
            // Lines out of range or plain count as having no tab; indexOf's -1 becomes 0.
            if (line >= 0 && line < lines.Count() && !lines.LineIsPlain(line)) {
                const TEasyLineBlock &b = lines.Item(line).FText;
                cacheNextP = int(QStringView(b.TextData(), b.TextLength()).indexOf(u'\t', cacheP)) + 1;
            }
        }
        if (cacheNextP == 0)
            return index - cacheLen;
        const int tab = cacheNextP - 1;
        // The tab's column: its character index plus the extra width of the tabs before it.
        const int start = tab + cacheLen;
        if (index < start)
            return index - cacheLen;
        const int next = Get(start);
        if (index < next)
            return tab;
        cacheLen += next - start - 1;
        cacheP = cacheNextP;
        cacheNextP = -1;
    }
}

int TTabStopList::RealPosToPosCache(const QString &s, int index, int lenS, int &cacheRes, int &cacheLen,
                                    int &cacheP) const
{
    if (cacheP < 0) {
        cacheP = 0;
        cacheLen = 0;
        cacheRes = 0;
    }
    // Characters before max(cacheP, last index) have been scanned already.
    const int scanned = std::max(cacheP, cacheRes - cacheLen);
    const int end = std::min({index, lenS, int(s.size())});
    for (int i = scanned; i < end; ++i)
        if (s[i] == u'\t') {
            const int start = i + cacheLen;
            cacheLen += Get(start) - start - 1;
            cacheP = i + 1;
        }
    // Kept so the next call resumes scanning at this index minus cacheLen.
    cacheRes = index + cacheLen;
    return cacheRes;
}
