/*
 * Checks the spelling of words read one character at a time from a TControlParser.
 * FindNextMisspelledWord assembles words and drops trailing apostrophes. It skips words that are
 * exempt, ignored or rejected by the optional filter, and asks the checker about the rest.
 * EditorWordSpell applies the same exemptions to a single word, using the service from
 * SpellServiceHook. The ignore list is one set shared for the whole run. TLinesParser walks plain
 * lines so that MisspelledWords can run the same search over a string.
 */
#include "spelling.h"

#include <QRegularExpression>

std::function<ISpellService *()> SpellServiceHook;

namespace {
// This function-local static is created on first use, lives for the rest of the run and is emptied
// only by ClearSpellIgnoreList.
QSet<QString> &IgnoreList()
{
    static QSet<QString> list;
    return list;
}

// A word is letters, digits and "_" (a word holding the last two is then
// exempt), with apostrophes inside it.
bool IsWordChar(QChar C) { return C.isLetterOrNumber() || C.isMark() || C == u'_'; }
// Both the ASCII apostrophe and the right single quote join the parts of a word, as in don't.
bool IsApostrophe(QChar C) { return C == u'\'' || C == u'\u2019'; }
} // namespace

// Returns null when no hook is installed.
ISpellService *SpellService() { return SpellServiceHook ? SpellServiceHook() : nullptr; }

void SpellIgnoreAll(const QString &Word)
{
    // An empty word is never stored.
    if (!Word.isEmpty())
        IgnoreList().insert(Word);
}

bool SpellIgnored(const QString &Word) { return IgnoreList().contains(Word); }

void ClearSpellIgnoreList() { IgnoreList().clear(); }

bool SpellWordExempt(const QString &Word)
{
    // Example: ab is exempt by its length, abc3 and a_b by their characters, while abc is checked.
    if (Word.size() <= 2)
        return true;
    for (QChar c : Word)
        if (c.isDigit() || c == u'_')
            return true;
    return false;
}

bool EditorWordSpell(const QString &Word)
{
    if (SpellWordExempt(Word) || SpellIgnored(Word))
        return true;
    const ISpellService *s = SpellService();
    // Without a loaded service every word counts as correct.
    if (!s || !s->IsLoaded())
        return true;
    return s->Check(Word);
}

bool FindNextMisspelledWord(TControlParser &Parser, const ISpellService &Checker, const TSpellWordFilter &Filter,
                            QString &Word)
{
    QString word;
    int trailing = 0; // apostrophes at the word's end so far
    for (;;) {
        const QChar c = Parser.GetChar();
        if (IsWordChar(c)) {
            word += c;
            trailing = 0;
        } else if (IsApostrophe(c) && !word.isEmpty()) {
            word += c;
            ++trailing;
        } else if (!word.isEmpty()) {
            // The word ended before this character; apostrophes after it
            // are not part of it.
            for (int i = 0; i < trailing; ++i)
                Parser.MovePrevious();
            word.chop(trailing);
            bool report = !SpellWordExempt(word) && !SpellIgnored(word);
            if (report && Filter) {
                int x = 0, y = 0;
                Parser.GetPosition(x, y);
                // After stepping back, the parser stands on the character that ended the word,
                // with X counting from 1, so X - 1 - length is the word's 0-based start. Example:
                // in cat dog the blank is at X 4 and cat starts at 0.
                report = Filter(word, y, x - 1 - int(word.size()));
            }
            // On a hit, the parser is left just past the word, so the next call resumes there.
            if (report && !Checker.Check(word)) {
                Word = word;
                return true;
            }
            // The word was not reported, so the parser steps forward again over the dropped
            // apostrophes to the character that ended the word.
            for (int i = 0; i < trailing; ++i)
                Parser.MoveNext();
            word.clear();
            trailing = 0;
        }
        if (!Parser.MoveNext())
            break;
    }
    // The text ended inside a word: nothing follows it.
    return false;
}

namespace {

// The walk over plain lines, for tests and measurements.
class TLinesParser : public TControlParser
{
public:
    // FX is the current character's 1-based column (0 before the line's first character), and
    // FIndex is the line currently held in FLine.
    explicit TLinesParser(QStringList Lines) : FLines(std::move(Lines)) {}
    void Initialize(QObject *) override {}
    QChar GetChar() override
    {
        if (!Load())
            return QChar(0);
        // Column 0 and any column past the line give a null character, which ends a word.
        return FX > 0 && FX <= FLine.size() ? FLine[FX - 1] : QChar(0);
    }
    QString GetLine() override { return Load() ? FLine : QString(); }
    bool MoveNext() override
    {
        ++FX;
        return Load();
    }
    bool MovePrevious() override
    {
        --FX;
        return Load();
    }
    void SetPosition(int X, int Y, int) override
    {
        FX = std::max(0, X);
        FY = std::max(0, Y);
        // FIndex -1 forces the next Load to fetch line FY afresh.
        FIndex = -1;
    }
    void GetPosition(int &X, int &Y) override
    {
        X = FX;
        Y = FY;
    }
    void SelectWord(int) override {}
    void ReplaceWord(const QString &, int) override {}
    void IgnoreWord(int) override {}
    void CenterSelection() override {}
    void GetCursorPosition(int &X, int &Y) override { GetPosition(X, Y); }
    void GetSelectionPosition(int &A, int &B, int &C, int &D) override
    {
        GetPosition(A, B);
        C = A;
        D = B;
    }
    void GetControlScreenPosition(QRect &R) override { R = QRect(); }
    void GetSelectionScreenPosition(QRect &R) override { R = QRect(); }
    void UndoLast(int, int, int &) override {}

private:
    // A column past the padded line moves to column 0 of the next line. A blank is appended to
    // each line, so a word at a line's end, including the text's last line, is ended and checked.
    // Example: for cat, columns 1 to 4 give c, a, t and the blank, and column 5 moves to the next
    // line.
    bool Load()
    {
        if (FIndex == FY && FX > FLine.size()) {
            ++FY;
            FX = 0;
        } else if (FIndex == FY && FX < 0) {
            --FY;
            FX = -1;
        }
        // Returns false past either end of the list, which stops the walk.
        if (FY < 0 || FY >= FLines.size())
            return false;
        if (FIndex != FY) {
            FLine = FLines[FY] + u' ';
            FIndex = FY;
        }
        if (FX == -1)
            FX = int(FLine.size()) - 1;
        return true;
    }
    QStringList FLines;
    QString FLine;
    int FX = 0, FY = 0, FIndex = -1;
};

} // namespace

QStringList MisspelledWords(const QString &Text, const ISpellService &Checker)
{
    // CR LF is listed first so that it splits as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    TLinesParser p(Text.split(breaks));
    QStringList out;
    QString w;
    // Each call resumes where the previous one stopped, so a word misspelled twice appears twice.
    while (FindNextMisspelledWord(p, Checker, {}, w))
        out << w;
    return out;
}
