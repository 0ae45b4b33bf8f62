/*
 * Keeps three kinds of editor marks: bookmarks in a list sorted by line, column and number that
 * follows text edits; bracket matching that scans lines forward or backward; and special words,
 * which pair opening and closing keywords. Special search words are registered once under a key of
 * style number plus word, and a case-folded hash maps each key to its index in the search list.
 * While a line is tokenised, the first CollectSpecialWord call for it removes the line's old
 * occurrences and records their kinds. Later calls add the new occurrences, and SettleKinds (run
 * by Layout) decides whether the set of paired words changed.
 */
#include "easymarks.h"

#include <QVarLengthArray>

#include <charconv>

namespace {

// Orders by line (y) first, then by column (x), and returns only -1, 0 or 1.
qint64 ComparePoints(QPoint a, QPoint b)
{
    if (a.y() != b.y())
        return a.y() < b.y() ? -1 : 1;
    if (a.x() != b.x())
        return a.x() < b.x() ? -1 : 1;
    return 0;
}

// Each of the four pairs maps both ways; any other character gives a null QChar, which
// FindOpenBracket uses to reject non-brackets.
QChar BracketPartner(QChar ch)
{
    switch (ch.unicode()) {
    case '(': return QLatin1Char(')');
    case '<': return QLatin1Char('>');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case ')': return QLatin1Char('(');
    case '>': return QLatin1Char('<');
    case ']': return QLatin1Char('[');
    case '}': return QLatin1Char('{');
    default: return QChar();
    }
}

bool IsOpeningBracket(QChar ch)
{
    return ch == u'(' || ch == u'<' || ch == u'[' || ch == u'{';
}

// Brackets in comment text are not matched; brackets in strings are.
bool SkippedBracket(const TEasyBracketText &text, int line, int index)
{
    return text.IsSpellToken(line, index) && !text.IsStringToken(line, index);
}

} // namespace

// ---------------------------------------------------------------- bookmarks

TEasyBookMarkList::TEasyBookMarkList()
{
    // Marks at one place are allowed by the list; AddMark still refuses an exact repeat of column,
    // line and number.
    SetDuplicates(TDuplicates::dupAccept);
}

TEasyBookMarkList::~TEasyBookMarkList()
{
    Clear();
}

// Sorting by line first lets FindByKey on a line number reach that line's marks.
qint64 TEasyBookMarkList::Compare(TEasyMark *a, TEasyMark *b) const
{
    if (a->Y != b->Y)
        return a->Y < b->Y ? -1 : 1;
    if (a->X != b->X)
        return a->X < b->X ? -1 : 1;
    if (a->Number != b->Number)
        return a->Number < b->Number ? -1 : 1;
    return 0;
}

// The key is a line number only, so any mark on the line matches (item Y 5, key 3 gives 2).
qint64 TEasyBookMarkList::CompareByKey(TEasyMark *item, qint64 key) const
{
    return qint64(item->Y) - key;
}

void TEasyBookMarkList::AddMark(QPoint point, int number)
{
    TEasyMark probe{point.x(), point.y(), number};
    int index = 0;
    if (Find(&probe, index))
        return;
    Add(new TEasyMark(probe));
}

int TEasyBookMarkList::ValueAtLine(int line) const
{
    int index = 0;
    return FindByKey(line, index) ? Get(index)->Number : -1;
}

bool TEasyBookMarkList::FindNumber(int number, int &index) const
{
    // Scans from the end, so if a number is repeated, the entry latest in sort order is returned.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items()[size_t(i)]->Number == number) {
            index = i;
            return true;
        }
    return false;
}

bool TEasyBookMarkList::RemoveNumber(int number, int &line)
{
    int index = 0;
    if (!FindNumber(number, index))
        return false;
    line = Get(index)->Y;
    Delete(index);
    return true;
}

bool TEasyBookMarkList::ShiftMarks(int x, int y, int deltaX, int deltaY)
{
    // Edits within a line (deltaY 0) move only marks on line Y at or after X; a deletion moves
    // marks strictly after X. Inserting lines moves every mark below Y and the marks on Y at or
    // after X. Removing lines moves only marks below Y.
    if (Count() == 0 || (deltaX == 0 && deltaY == 0))
        return false;
    int start = 0;
    FindByKey(y, start); // the first entry on line Y or later
    bool moved = false;
    for (int i = std::clamp(start, 0, Count()); i < Count(); ++i) {
        TEasyMark *m = Items()[size_t(i)];
        if (m->Y < y)
            continue;
        if (deltaY == 0) {
            // The list is sorted, so the first mark past line Y ends an edit within one line.
            if (m->Y > y)
                break;
            if ((deltaX >= 0 && m->X >= x) || (deltaX < 0 && m->X > x)) {
                // A mark inside deleted text stays at the deletion point.
                m->X = deltaX < 0 ? std::max(m->X + deltaX, x) : m->X + deltaX;
                moved = true;
            }
        } else if (deltaY > 0) {
            if (m->Y > y || m->X >= x) {
                if (m->Y == y)
                    m->X += deltaX;
                m->Y += deltaY;
                moved = true;
            }
        } else if (m->Y > y) {
            // Lines below Y move up; the first of them lands on line Y behind
            // the caret, marks of removed lines stay at the caret.
            if (m->Y + deltaY == y) {
                // A mark inside text deleted with the lines stays at the caret.
                m->X = std::max(m->X + deltaX, x);
                m->Y = y;
            } else if (m->Y + deltaY < y) {
                // A mark on a removed line, e.g. Y 4 with Y 3 and deltaY -2, goes to the caret
                // itself.
                m->X = x;
                m->Y = y;
            } else {
                m->Y += deltaY;
            }
            moved = true;
        }
    }
    // Moving marks onto the caret, or shifting columns, can break the sort order that FindByKey
    // relies on.
    if (moved)
        Sort();
    return moved;
}

// ---------------------------------------------------------------- brackets

bool FindCloseBracket(const TEasyBracketText &text, QChar ch, QPoint &point)
{
    // Only brackets of the same pair count toward depth. The search starts one column after point
    // and continues over the following lines from column 0. On success, point becomes the match's
    // 0-based column and line.
    if (!IsOpeningBracket(ch) || point.y() < 0)
        return false;
    const QChar close = BracketPartner(ch);
    int depth = 1;
    int from = point.x() + 1;
    for (int line = point.y(); line < text.LineCount(); ++line, from = 0) {
        const QString s = text.LineText(line);
        for (int i = std::max(from, 0); i < s.size(); ++i) {
            const QChar c = s[i];
            if ((c != ch && c != close) || SkippedBracket(text, line, i))
                continue;
            if (c == ch) {
                ++depth;
            } else if (--depth == 0) {
                point = QPoint(i, line);
                return true;
            }
        }
    }
    return false;
}

bool FindOpenBracket(const TEasyBracketText &text, QChar ch, QPoint &point)
{
    // Here ch must be a closing bracket.
    if (IsOpeningBracket(ch))
        return false;
    const QChar open = BracketPartner(ch);
    // A negative line needs no test here: the backward loop below then never runs.
    if (open.isNull() || point.y() >= text.LineCount())
        return false;
    int depth = 1;
    bool first = true;
    for (int line = point.y(); line >= 0; --line) {
        const QString s = text.LineText(line);
        // On the first line the scan starts one column left of point, clamped to the line's end;
        // with point.x 0 that line is skipped. Lines above are scanned from their last character.
        const int from = first ? std::min(point.x() - 1, int(s.size()) - 1) : int(s.size()) - 1;
        first = false;
        for (int i = from; i >= 0; --i) {
            const QChar c = s[i];
            if ((c != ch && c != open) || SkippedBracket(text, line, i))
                continue;
            if (c == ch) {
                ++depth;
            } else if (--depth == 0) {
                point = QPoint(i, line);
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- special words

TEasySpecialWordsList::TEasySpecialWordsList()
{
    // Several occurrences may start at one point.
    SetDuplicates(TDuplicates::dupAccept);
}

TEasySpecialWordsList::~TEasySpecialWordsList()
{
    Clear();
}

qint64 TEasySpecialWordsList::Compare(TEasySpecialWordItem *a, TEasySpecialWordItem *b) const
{
    return ComparePoints(a->FPoint, b->FPoint);
}

bool TEasySpecialWordsList::PosIsLess(const TEasySpecialWordItem *item, QPoint checkPoint, bool orEqual)
{
    const qint64 c = ComparePoints(item->FPoint, checkPoint);
    return c < 0 || (orEqual && c == 0);
}

// Tells whether checkPoint lies before the item's end. With FPoint.x 4 and FLength 3 the end is 7:
// x 6 gives true, and x 7 gives true only when orEqual is set. On other lines only the line
// numbers are compared.
bool TEasySpecialWordsList::PosIsGreater(const TEasySpecialWordItem *item, QPoint checkPoint, bool orEqual)
{
    if (checkPoint.y() != item->FPoint.y())
        return checkPoint.y() < item->FPoint.y();
    const int end = item->FPoint.x() + item->FLength;
    return checkPoint.x() < end || (orEqual && checkPoint.x() == end);
}

// lower_bound finds the first occurrence starting at or after point. With doCheck set, the index
// is clamped to a valid entry, or 0 for an empty list.
int TEasySpecialWordsList::FindFirstGreater(QPoint point, bool doCheck) const
{
    const auto &items = Items();
    const auto it = std::lower_bound(items.begin(), items.end(), point, [](TEasySpecialWordItem *item, QPoint p) {
        return ComparePoints(item->FPoint, p) < 0;
    });
    int index = int(it - items.begin());
    // The occurrence before may still hold the point.
    if (index > 0 && PosIsGreater(items[size_t(index - 1)], point, false))
        --index;
    if (doCheck)
        index = std::clamp(index, 0, std::max(Count() - 1, 0));
    return index;
}

// Packs both flags, the dimension and both type ids into one number, so that a line's occurrences
// before and after retokenising can be compared kind by kind.
quint64 TEasySpecialWordsList::KindOf(const TEasySpecialWordItem &item)
{
    return quint64(item.FOpen) | quint64(item.FDontHighlightIfNotClosed) << 1 | quint64(item.FDimension) << 2
           | quint64(item.FStartType) << 18 | quint64(item.FEndtype) << 34;
}

// Occurrences are ordered by line and then column, so the range from the first one at (0, line) up
// to the first one at (0, line + 1) is exactly this line's occurrences. Their kinds are recorded
// in order before they are deleted. Returns whether any were removed.
bool TEasySpecialWordsList::RemoveLine(int line, std::vector<quint64> *kinds)
{
    const auto &items = Items();
    auto first = [&](int l) {
        return int(std::lower_bound(items.begin(), items.end(), QPoint(0, l),
                                    [](TEasySpecialWordItem *item, QPoint p) {
                                        return ComparePoints(item->FPoint, p) < 0;
                                    })
                   - items.begin());
    };
    const int from = first(line);
    const int to = first(line + 1);
    if (kinds) {
        kinds->clear();
        for (int i = from; i < to; ++i)
            kinds->push_back(KindOf(*items[size_t(i)]));
    }
    FQuietRemoval = kinds != nullptr;
    DeleteRange(from, to - from);
    FQuietRemoval = false;
    return to > from;
}

TEasySpecialWordSearchList::TEasySpecialWordSearchList()
{
    // Lookups go through the hash, not through the order of the list.
    SetSorted(false);
    SetDuplicates(TDuplicates::dupError);
}

TEasySpecialWordSearchList::~TEasySpecialWordSearchList()
{
    Clear();
}

qint64 TEasySpecialWordSearchList::Compare(TEasySpecialWordSearchItem *a, TEasySpecialWordSearchItem *b) const
{
    return a->SpWName.compare(b->SpWName, Qt::CaseInsensitive);
}

int TEasySpecialWords::AddSpecialSearchWord(const TStyleByName &styleByName, const QString &specWord,
                                            const QString &tokenType, uint16_t wordType, uint16_t wordTypeMatch,
                                            uint16_t dimension, bool isHTMLToken, bool isHighlighted,
                                            bool isUsedInCollapse)
{
    // Returns -1 for an unknown style, a word type outside 1 to 4, or a full list; a key already
    // present throws. The key is the style number followed by the word: style 12 and "Begin" give
    // "12Begin", which is hashed as "12begin".
    const int style = styleByName ? styleByName(tokenType) : -1;
    if (style < 0 || wordType < 1 || wordType > 4)
        return -1;
    // Identifiers are 16 bits and 65535 means "no matching word".
    if (FSpecialSearchWords.Count() >= int(EasyNoMatchingWord))
        return -1;
    const QString key = QString::number(style) + specWord;
    if (GetSpcSrchWrdsHashIdx(key) >= 0)
        throw EEasyListError(QStringLiteral("String list does not allow duplicates"));

    auto *item = new TEasySpecialWordSearchItem;
    // The id is the item's index in the search list, and is the same index that DoSpcSrchWrdsHash
    // stores after Add.
    item->SelfTokID = uint16_t(FSpecialSearchWords.Count());
    item->SpWName = key;
    item->MatchingTokID = wordTypeMatch;
    item->IsHTMLToken = isHTMLToken;
    item->UsedInHighlighting = isHighlighted;
    item->UsedInCollapse = isUsedInCollapse;
    item->Dimension = dimension;
    // Type 1 opens, 2 closes with no match, 3 both opens and closes and matches itself, and 4
    // opens with DontHighlightUnmatched set.
    switch (wordType) {
    case 4:
        item->DontHighlightUnmatched = true;
        [[fallthrough]];
    case 1:
        item->IsOpening = true;
        break;
    case 2:
        item->IsClosing = true;
        item->MatchingTokID = EasyNoMatchingWord;
        break;
    case 3:
        item->IsOpening = true;
        item->IsClosing = true;
        item->MatchingTokID = item->SelfTokID;
        break;
    }
    // A style is pushed once per word, so it may appear many times; IsSupportedStyle only searches
    // for it.
    FSupportedSpecialWordIDs.push_back(style);
    FSpecialSearchWords.Add(item);
    // Must follow Add, since the hashed index is Count() - 1.
    DoSpcSrchWrdsHash(key);
    return item->SelfTokID;
}

void TEasySpecialWords::ClearSpecialSearchWords()
{
    FSupportedSpecialWordIDs.clear();
    FSpecialWords.Clear();
    FSpecialCollapseWords.Clear();
    FSpecialSearchWords.Clear();
    FHash.clear();
    FSpecDeleted = true;
    // With FKindsLine at -1, the next SettleKinds leaves the layout unchanged.
    FKindsLine = -1;
    FKindsBefore.clear();
}

int TEasySpecialWords::GetSpcSrchWrdsHashIdx(const QString &key) const
{
    // Keys are lower-cased both when stored and when looked up, so lookups ignore case.
    return FHash.value(key.toLower(), -1);
}

int TEasySpecialWords::DoSpcSrchWrdsHash(const QString &key)
{
    const QString lower = key.toLower();
    auto it = FHash.find(lower);
    if (it == FHash.end())
        it = FHash.insert(lower, FSpecialSearchWords.Count() - 1);
    return it.value();
}

bool TEasySpecialWords::IsSupportedStyle(int token) const
{
    return std::find(FSupportedSpecialWordIDs.begin(), FSupportedSpecialWordIDs.end(), token)
           != FSupportedSpecialWordIDs.end();
}

// The SelfTokID of the token number and word as a key; an ASCII word (nearly
// every one) is lower-cased on the stack, the rest as GetSpcSrchWrdsHashIdx
// does it.
int TEasySpecialWords::SpecialWordId(int token, QStringView word) const
{
    QVarLengthArray<QChar, 128> key;
    char digits[16];
    // Sixteen characters hold any int in decimal, sign included; token 12 with "End" gives the key
    // "12end".
    const auto end = std::to_chars(digits, digits + sizeof digits, token).ptr;
    for (const char *d = digits; d != end; ++d)
        key.append(QChar(d[0]));
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return GetSpcSrchWrdsHashIdx(QString::number(token) + word.toString());
        key.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u));
    }
    // The raw-data string is used only for this lookup, while key is still alive.
    return FHash.value(QString::fromRawData(key.constData(), key.size()), -1);
}

void TEasySpecialWords::SettleKinds()
{
    // FKindsBack counts the old kinds that came back in order; any other new word has already
    // changed the layout in CollectSpecialWord.
    if (FKindsLine >= 0 && FKindsBack != FKindsBefore.size())
        FSpecialWords.ChangeLayout(); // fewer words came back
    FKindsLine = -1;
    FKindsBefore.clear();
    FKindsBack = 0;
}

quint64 TEasySpecialWords::Layout()
{
    // A line that came back with fewer words must be counted before the layout value is read.
    SettleKinds();
    return FSpecialWords.Layout();
}

void TEasySpecialWords::CollectSpecialWord(int line, int start1, int length, int token, QStringView lineText,
                                           const std::function<int(int)> &displayColumn)
{
    // The first call for a line settles the previous line, then drops this line's occurrences from
    // both lists, recording their kinds for comparison.
    if (FLineStart) {
        FLineStart = false;
        SettleKinds();
        FSpecialWords.RemoveLine(line, &FKindsBefore);
        FKindsLine = line;
        FKindsBack = 0;
        FSpecialCollapseWords.RemoveLine(line);
        FSpecDeleted = true;
    }
    // start1 is 1-based; start1 5 with length 3 on a 6-character line needs 7 characters and is
    // rejected.
    if (lineText.isEmpty() || length <= 0 || start1 < 1 || start1 - 1 + length > lineText.size()
        || !IsSupportedStyle(token))
        return;
    const int start = start1 - 1;
    const int id = SpecialWordId(token, lineText.mid(start, length));
    if (id < 0 || id >= FSpecialSearchWords.Count())
        return;
    const TEasySpecialWordSearchItem *w = FSpecialSearchWords.Get(id);

    TEasySpecialWordItem word;
    word.FPoint = QPoint(start, line);
    word.FLength = length;
    word.FDimension = w->Dimension;
    word.FOpen = w->IsOpening;
    word.FDontHighlightIfNotClosed = w->DontHighlightUnmatched;
    // An opening word runs from itself to its match. A closing word runs from its matching word
    // (or itself when it has none) to itself.
    if (w->IsOpening) {
        word.FStartType = w->SelfTokID;
        word.FEndtype = w->MatchingTokID;
    } else {
        word.FStartType = w->MatchingTokID == EasyNoMatchingWord ? w->SelfTokID : w->MatchingTokID;
        word.FEndtype = w->SelfTokID;
    }
    // A closing tag: the name follows "</" (and is no "<?" instruction).
    if (w->IsHTMLToken && start >= 2 && lineText[start - 2] == u'<' && lineText[start - 1] == u'/'
        && (length < 2 || lineText[start + 1] != u'?'))
        word.FOpen = false;
    word.FPointDrawCheck = QPoint(displayColumn ? displayColumn(start) : start, line);

    // Past the cap, occurrences go to neither list.
    if (FSpecialWords.Count() >= MaxOccurrences)
        return;
    if (w->UsedInHighlighting) {
        // the same kind as the line's occurrence at this place before, or
        // the order of kinds changed
        if (line == FKindsLine && FKindsBack < FKindsBefore.size()
            && FKindsBefore[FKindsBack] == TEasySpecialWordsList::KindOf(word))
            ++FKindsBack;
        else
            FSpecialWords.ChangeLayout();
        FSpecialWords.Add(new TEasySpecialWordItem(word));
        if (w->UsedInCollapse) {
            // The collapse copy keeps only position, length and the two flags; its types and
            // dimension stay at their defaults.
            auto *copy = new TEasySpecialWordItem;
            copy->FPoint = word.FPoint;
            copy->FLength = word.FLength;
            copy->FOpen = word.FOpen;
            copy->FDontHighlightIfNotClosed = word.FDontHighlightIfNotClosed;
            FSpecialCollapseWords.Add(copy);
        }
    } else {
        // Words not used in highlighting go only to the collapse list, with all their fields.
        FSpecialCollapseWords.Add(new TEasySpecialWordItem(word));
    }
}
