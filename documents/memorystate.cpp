/*
 * Reads and writes one document's section of the memory file, and checks whether remembered
 * positions still fit a document. ReadDocumentMemory and WriteDocumentMemory both load the whole
 * file as lines through TMemDataFile and find the section with FindSection by its exact bracketed
 * header. They work only on the lines up to the next header. Writing removes that section, appends
 * a rebuilt one and writes all lines back. The fit checks and MemoryOffsetInText are pure
 * functions, used to validate or compute a stored caret before it is applied.
 */
#include "memorystate.h"

#include "constants.h"
#include "datafile.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

TDocumentMemoryOptions CurrentDocumentMemoryOptions()
{
    TDocumentMemoryOptions o;
    o.CursorPos = RememberCursorPos;
    o.Bookmarks = RememberBookmarks;
    o.PreviewFile = RememberPreviewFile;
    // Folding is remembered when either collapse setting is on; the other three options copy their
    // settings one to one.
    o.Folding = CodeCollapse || CodeCollapse2;
    return o;
}

QString DocumentMemoryFileName()
{
    if (SettingsFolder.isEmpty())
        return QString();
    QString f = SettingsFolder;
    // The separator is added only when missing, so "cfg" and "cfg/" both give "cfg/memory.ini".
    if (!f.endsWith(u'/'))
        f += u'/';
    return f + QStringLiteral("memory.ini");
}

// Any line enclosed in brackets, "[]" included, counts as a header and so ends the section before
// it.
static bool IsHeader(const QString &Line) { return Line.size() >= 2 && Line.startsWith(u'[') && Line.endsWith(u']'); }

// The range [First, End) of the section's lines (header included) in Lines;
// First -1 when there is none. Only an exact header matches.
static void FindSection(const QStringList &Lines, const QString &Name, qsizetype &First, qsizetype &End)
{
    // The comparison is exact, case included; only the first matching header is taken, and a later
    // duplicate section is neither read nor removed.
    const QString header = u'[' + Name + u']';
    First = End = -1;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (Lines[i] != header)
            continue;
        First = i;
        End = i + 1;
        // End stops at the next header or at the end of the list; e.g. lines "[a]", "x=1", "[b]"
        // with Name "a" give First 0, End 2.
        while (End < Lines.size() && !IsHeader(Lines[End]))
            ++End;
        return;
    }
}

static bool UsableName(const QString &DocName)
{
    // A name starting with "*" counts as untitled; a name with a line break could not form a
    // one-line header.
    return !DocName.isEmpty() && !DocName.startsWith(u'*') && !DocName.contains(u'\n') && !DocName.contains(u'\r');
}

bool ReadDocumentMemory(const QString &IniFile, const QString &DocName, TDocumentMemory &Memory)
{
    if (IniFile.isEmpty() || !UsableName(DocName) || !QFileInfo::exists(IniFile))
        return false;
    QStringList lines;
    // Any exception while loading makes the read fail instead of giving partial values.
    try {
        TMemDataFile f(IniFile);
        f.GetStrings(lines);
    } catch (...) {
        return false;
    }
    qsizetype first, end;
    FindSection(lines, DocName, first, end);
    if (first < 0)
        return false;
    // Memory is reset only once the section is found, so on false the caller's struct is
    // untouched; keys absent from the section keep the defaults (bookmarks -1).
    Memory = TDocumentMemory();
    bool foldKeys = false;
    for (qsizetype i = first + 1; i < end; ++i) {
        const QString &l = lines[i];
        const qsizetype eq = l.indexOf(u'=');
        // Lines without "=", with "=" first, or starting with ";" are skipped.
        if (eq <= 0 || l.startsWith(u';'))
            continue;
        const QString key = l.left(eq).trimmed();
        const QString value = l.mid(eq + 1);
        bool ok = false;
        if (key.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0) {
            const int v = value.trimmed().toInt(&ok);
            // An unparsable number stores 0 rather than keeping an earlier value.
            Memory.Cursor = ok ? v : 0;
        } else if (key.compare(QLatin1String("TopLine"), Qt::CaseInsensitive) == 0) {
            const int v = value.trimmed().toInt(&ok);
            Memory.TopLine = ok ? v : 0;
        } else if (key.size() == 9 && key.startsWith(QLatin1String("Bookmark"), Qt::CaseInsensitive) &&
                   key[8].isDigit()) {
            // Only "Bookmark0" to "Bookmark9" match, in any letter case, because the key must be
            // exactly nine characters; the ninth is the slot, and an unparsable value clears the
            // slot to -1.
            const int v = value.trimmed().toInt(&ok);
            Memory.Bookmarks[size_t(key[8].digitValue())] = ok ? v : -1;
        } else if (key.compare(QLatin1String("IncCollapse"), Qt::CaseInsensitive) == 0) {
            // Folding values and PreviewFile are stored raw, without trimming.
            Memory.Folding.IncCollapse = value;
            foldKeys = true;
        } else if (key.compare(QLatin1String("DecCollapse"), Qt::CaseInsensitive) == 0) {
            Memory.Folding.DecCollapse = value;
            foldKeys = true;
        } else if (key.compare(QLatin1String("sVisible"), Qt::CaseInsensitive) == 0) {
            Memory.Folding.Visible = value;
            foldKeys = true;
        } else if (key.compare(QLatin1String("sLineVisible"), Qt::CaseInsensitive) == 0) {
            Memory.Folding.LineVisible = value;
            foldKeys = true;
        } else if (key.compare(QLatin1String("sExpanded"), Qt::CaseInsensitive) == 0) {
            Memory.Folding.Expanded = value;
            foldKeys = true;
        } else if (key.compare(QLatin1String("PreviewFile"), Qt::CaseInsensitive) == 0) {
            Memory.PreviewFile = value;
        }
    }
    // HasFolding becomes true when any one of the five folding keys appeared, not only when all
    // five did.
    Memory.HasFolding = foldKeys;
    return true;
}

bool WriteDocumentMemory(const QString &IniFile, const QString &DocName, const TDocumentMemory &Memory,
                         const TDocumentMemoryOptions &Options, bool SkipFolding)
{
    if (IniFile.isEmpty() || !UsableName(DocName))
        return false;
    try {
        TMemDataFile f(IniFile);
        QStringList lines;
        f.GetStrings(lines);
        qsizetype first, end;
        FindSection(lines, DocName, first, end);
        // The old section is removed wherever it sits, so the rebuilt one lands at the end and the
        // most recently written documents come last.
        if (first >= 0)
            lines.remove(first, end - first);
        QStringList sec;
        sec << u'[' + DocName + u']';
        // With Cursor 0, neither Cursor nor TopLine is written, so a later read gives 0 for both.
        if (Options.CursorPos && Memory.Cursor > 0) {
            sec << QStringLiteral("Cursor=") + QString::number(Memory.Cursor);
            sec << QStringLiteral("TopLine=") + QString::number(Memory.TopLine);
        }
        if (Options.Bookmarks)
            for (int n = 0; n < 10; ++n)
                if (Memory.Bookmarks[size_t(n)] >= 0)
                    sec << QStringLiteral("Bookmark%1=%2").arg(n).arg(Memory.Bookmarks[size_t(n)]);
        if (!SkipFolding) {
            // With Folding off the five keys are still written with empty values, which replaces
            // any folds stored before.
            const TFoldingState fs = Options.Folding ? Memory.Folding : TFoldingState();
            sec << QStringLiteral("IncCollapse=") + fs.IncCollapse << QStringLiteral("DecCollapse=") + fs.DecCollapse
                << QStringLiteral("sVisible=") + fs.Visible << QStringLiteral("sLineVisible=") + fs.LineVisible
                << QStringLiteral("sExpanded=") + fs.Expanded;
        }
        if (Options.PreviewFile && !Memory.PreviewFile.isEmpty() && !Memory.PreviewFile.contains(u'\n'))
            sec << QStringLiteral("PreviewFile=") + Memory.PreviewFile;
        // The header is written even when no key follows it.
        lines << sec;
        f.SetStrings(lines);
        f.UpdateFile();
        return true;
    } catch (...) {
        return false;
    }
}

// A caret exactly at TextLength is accepted; 0 fails, like an unset value.
bool MemoryCursorFits(int Cursor, qint64 TextLength) { return Cursor > 0 && Cursor <= TextLength; }
bool MemoryTopLineFits(int TopLine, int DisplayedRows) { return TopLine > 0 && TopLine < DisplayedRows; }
bool MemoryBookmarkFits(int Line, int LineCount) { return Line >= 0 && Line < LineCount; }

int MemoryOffsetInText(QStringView Text, int Line, int Column)
{
    qint64 offset = 0;
    int line = 0;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    // Whole lines before the caret's line (or before the text's last line).
    while (line < Line) {
        qsizetype j = i;
        while (j < n && Text[j] != u'\r' && Text[j] != u'\n')
            ++j;
        if (j == n)
            break; // the text has no more lines: the caret goes on its last
        // Each break counts 2 whatever its form, so a text with "\n" breaks gives the same offsets
        // as one with "\r\n".
        offset += (j - i) + 2;
        // A "\r\n" pair is skipped as one break; a lone "\r" or "\n" is one character.
        i = j + (Text[j] == u'\r' && j + 1 < n && Text[j + 1] == u'\n' ? 2 : 1);
        ++line;
    }
    qsizetype end = i;
    while (end < n && Text[end] != u'\r' && Text[end] != u'\n')
        ++end;
    offset += std::clamp<qsizetype>(Column, 0, end - i);
    // Very long texts are clamped to the largest int.
    return int(std::min<qint64>(offset, std::numeric_limits<int>::max()));
}
