/*
 * TFastStringList keeps its entries sorted by CompareStrings, case-sensitive or not, so FindEx can
 * binary-search them against the first len characters of a text. With FUseSpaces, comparisons go
 * through WordCompare, which only matches at a word boundary of the text, and FindLastEx extends a
 * match forward to the longest such entry. AddObject inserts at the position FindEx reports.
 * TEasyIniFile reads its lines in the constructor, reads and replaces them by name in memory, and
 * UpdateFile writes them all back as UTF-8.
 */
#include "faststrings.h"

#include "easyutils.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

TFastStringList::TFastStringList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}

void TFastStringList::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    // The order depends on the comparison, so the binary search needs the list re-sorted whenever
    // it changes.
    Sort();
}

QString TFastStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    return FItems[size_t(index)].S;
}

void *TFastStringList::Objects(int index) const
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    return FItems[size_t(index)].Object;
}

void TFastStringList::PutObject(int index, void *object)
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    FItems[size_t(index)].Object = object;
}

int TFastStringList::AddObject(const QString &s, void *object)
{
    int index = 0;
    // The plain search: the key is compared whole, never at a word boundary.
    const bool spaces = FUseSpaces;
    FUseSpaces = false;
    const bool found = FindEx(s, int(s.size()), index);
    FUseSpaces = spaces;
    if (found) {
        if (FDuplicates == TDuplicates::dupIgnore)
            return index;
        if (FDuplicates == TDuplicates::dupError)
            throw EEasyListError(QStringLiteral("String list does not allow duplicates"));
    }
    // With dupAccept, FindEx gives the first of the equal entries, so the new entry goes before
    // its equals. In every case, inserting at index keeps the list sorted.
    FItems.insert(FItems.begin() + index, Entry{s, object});
    return index;
}

void TFastStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    FItems.erase(FItems.begin() + index);
}

int TFastStringList::IndexOf(const QString &s) const
{
    int index = 0;
    return Find(s, index) ? index : -1;
}

int TFastStringList::CompareStrings(const QString &a, const QString &b) const
{
    return FCaseSensitive ? EasyCompareStr(a, b) : EasyCompareText(a, b);
}

int TFastStringList::CompareEx(const QString &entry, QStringView text, int len) const
{
    // len is clamped so a shorter text is never read past its end.
    len = std::clamp(len, 0, int(text.size()));
    return FCaseSensitive ? FastCompareStr(entry, text.data(), len) : FastCompareText(entry, text.data(), len);
}

int TFastStringList::WordCompare(const QString &entry, QStringView text, int &len) const
{
    const int n = int(text.size());
    // Compares at least len characters, or the whole entry when that is longer, capped at the text
    // length. For example, entry "for" against "format" with len 0 gives l = 3, then 4 when 'm' is
    // in WordChars.
    int l = std::max(len, std::min(n, int(entry.size())));
    l = std::min(l, n);
    // One character more when the text goes on with a word character, so that
    // an entry that stops inside a word does not match.
    if (l < n && IsCharInSet(text[l], WordChars))
        ++l;
    const int c = CompareEx(entry, text, l);
    if (c == 0)
        len = l;
    return c;
}

bool TFastStringList::Find(const QString &s, int &index) const
{
    return FindEx(s, int(s.size()), index);
}

bool TFastStringList::FindEx(QStringView text, int len, int &index) const
{
    bool found = false;
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        int l = len;
        // Each probe gets its own copy of len, because WordCompare may widen it.
        const int c = FUseSpaces ? WordCompare(FItems[size_t(mid)].S, text, l)
                                 : CompareEx(FItems[size_t(mid)].S, text, len);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without dupAccept, lo = mid with hi = mid - 1 ends the loop at the equal entry
                // found. With dupAccept, the search keeps narrowing left to the first equal entry.
                if (FDuplicates != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

bool TFastStringList::FindLastEx(QStringView text, int &index, int &len) const
{
    bool any = false;
    // Each entry is compared over its own length (l starts at 0). In a sorted list, a run of ever
    // longer prefixes thus ends at the longest one. index and len stay unchanged when the first
    // entry does not match.
    for (int i = std::max(index, 0); i < Count(); ++i) {
        int l = 0;
        if (WordCompare(FItems[size_t(i)].S, text, l) != 0)
            break;
        index = i;
        len = l;
        any = true;
    }
    return any;
}

void TFastStringList::Sort()
{
    if (Count() > 1)
        QuickSort(0, Count() - 1);
}

void TFastStringList::QuickSort(int l, int r)
{
    // Hoare partition around the middle value. The left part recurses and the loop goes on with
    // the right part, so only one side adds to the stack.
    while (l < r) {
        int i = l, j = r;
        const QString pivot = FItems[size_t((l + r) / 2)].S;
        do {
            while (CompareStrings(FItems[size_t(i)].S, pivot) < 0)
                ++i;
            while (CompareStrings(FItems[size_t(j)].S, pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(FItems[size_t(i)], FItems[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            QuickSort(l, j);
        l = i;
    }
}

// ------------------------------------------------------------------ ini file

TEasyIniFile::TEasyIniFile(const QString &fileName) : FFileName(fileName)
{
    QFile file(fileName);
    // A missing or unreadable file leaves no lines, but the name is kept, so the destructor still
    // writes the file.
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    // FWithBom records whether Qt found a byte-order mark, so UpdateFile can write a UTF-8 mark
    // back. Data with no detected encoding is read as UTF-8.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (auto detected = QStringConverter::encodingForData(bytes)) {
        encoding = *detected;
        FWithBom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    }
    QStringDecoder decoder(encoding);
    QString text = decoder(bytes);
    // A mark the decoder left at the start is removed so it does not join the first key.
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text.remove(0, 1);
    // CRLF is replaced before lone CR so that it does not become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    FStrings = text.split(u'\n');
    // A final line break leaves an empty last entry. Dropping it keeps UpdateFile, which ends each
    // line with a break, from adding a blank line.
    if (!FStrings.isEmpty() && FStrings.back().isEmpty())
        FStrings.removeLast();
}

TEasyIniFile::~TEasyIniFile()
{
    if (!FFileName.isEmpty())
        UpdateFile();
}

bool TEasyIniFile::UpdateFile() const
{
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    // Output is always UTF-8, with a UTF-8 mark when the loaded file had any mark, UTF-16 ones
    // included.
    if (FWithBom)
        out = "\xEF\xBB\xBF";
    for (const QString &line : FStrings) {
        out += line.toUtf8();
        out += '\n';
    }
    file.write(out);
    // commit replaces the file only when every write succeeded.
    return file.commit();
}

int TEasyIniFile::IndexOfName(const QString &name) const
{
    for (int i = 0; i < FStrings.size(); ++i) {
        const QString &line = FStrings[i];
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=' never matches.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TEasyIniFile::WriteString(const QString &section, const QString &value)
{
    const QString line = section + u'=' + value;
    const int i = IndexOfName(section);
    if (i >= 0)
        FStrings[i] = line;
    else
        FStrings.append(line);
}

QString TEasyIniFile::ReadString(const QString &section, const QString &defaultValue) const
{
    const int i = IndexOfName(section);
    if (i < 0)
        return defaultValue;
    const QString &line = FStrings[i];
    // The value is everything after the first '=', so it may itself contain '='.
    return line.mid(line.indexOf(u'=') + 1);
}
