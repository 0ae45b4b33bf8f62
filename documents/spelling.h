#pragma once
// Spelling of documents, the parts without widgets: the spell checker the
// documents use (installed by the main window over its dictionary), the
// words ignored for the rest of the run, the live check's rule for one word,
// the parser interface that walks an editor's text for the spelling dialog,
// and the walk itself.
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The spell checker of the program.
class ISpellService
{
public:
    virtual ~ISpellService() = default;
    // A dictionary is loaded; without one nothing is marked.
    virtual bool IsLoaded() const = 0;
    // True for a correctly spelt word (and for a word the dictionary's
    // encoding cannot hold).
    virtual bool Check(const QString &Word) const = 0;
    virtual QStringList Suggest(const QString &Word) const = 0;
    // Adds the word to the user's word list.
    virtual void AddWord(const QString &Word) = 0;
};

// The checker; the main window installs its data module's. Default: none
// (nothing is marked, the spelling dialog says that no dictionary exists).
extern std::function<ISpellService *()> SpellServiceHook;
ISpellService *SpellService();

// Words ignored for the rest of the run (Ignore All), compared as written.
void SpellIgnoreAll(const QString &Word);
bool SpellIgnored(const QString &Word);
void ClearSpellIgnoreList();

// A word with a digit or "_", or of at most two characters, is never
// marked.
bool SpellWordExempt(const QString &Word);
// The live check of one word (the edit sources' word-spell event): true when
// it is correct or exempt, ignored, or there is no dictionary.
bool EditorWordSpell(const QString &Word);

// Walks the text of an editor for the spelling dialog and changes it. X is
// a 1-based index into the loaded line (0 before its first character), Y a
// 0-based line.
class TControlParser
{
public:
    virtual ~TControlParser() = default;
    virtual void Initialize(QObject *EditControl) = 0;
    // The character at the position; character 0 off the text.
    virtual QChar GetChar() = 0;
    virtual QString GetLine() = 0;
    virtual bool MoveNext() = 0;
    virtual bool MovePrevious() = 0;
    // PosType 0: the position; 1: the end of the range to check.
    virtual void SetPosition(int XPos, int YPos, int PosType) = 0;
    virtual void GetPosition(int &XPos, int &YPos) = 0;
    // Selects the word of Length characters that ends before the position.
    virtual void SelectWord(int Length) = 0;
    virtual void ReplaceWord(const QString &Replacement, int State) = 0;
    virtual void IgnoreWord(int State) = 0;
    virtual void CenterSelection() = 0;
    virtual void GetCursorPosition(int &XPos, int &YPos) = 0;
    virtual void GetSelectionPosition(int &XPosStart, int &YPosStart, int &XPosEnd, int &YPosEnd) = 0;
    virtual void GetControlScreenPosition(QRect &ControlPosition) = 0;
    virtual void GetSelectionScreenPosition(QRect &SelectionPosition) = 0;
    virtual void UndoLast(int State, int UndoAction, int &UndoData) = 0;
};

// Which words the dialog checks: Word starts at the 0-based Column of the
// 0-based Line. Empty: every word.
using TSpellWordFilter = std::function<bool(const QString &Word, int Line, int Column)>;

// Goes on from the parser's position to the next word the checker does not
// accept (exempt, ignored and filtered words pass). True with Word set and
// the parser just after it; false at the end of the text or range.
bool FindNextMisspelledWord(TControlParser &Parser, const ISpellService &Checker, const TSpellWordFilter &Filter,
                            QString &Word);

// Every word of Text (lines split at LF, CR LF or CR) the checker does not
// accept, in order, as the dialog's walk finds them.
QStringList MisspelledWords(const QString &Text, const ISpellService &Checker);
