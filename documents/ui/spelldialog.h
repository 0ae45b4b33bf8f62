#pragma once
// The spelling dialog of a document window: it walks the selection (or the
// whole document) for words the dictionary does not know, checking only
// words whose token the language marks for spelling, and shows each in its
// line with suggestions. Change, Change All (later occurrences are changed
// as the walk meets them), Ignore, Ignore All (for the rest of the run), Add
// (to the user's word list) and Close. Each change is one undo step.
//
// The live check: every document source asks EditorWordSpell for the words
// of its spell tokens (InstallEditorWordSpell).
#include "spellparser.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TChildForm;
class TCustomEasyEditSource;

// Texts of the spelling check.
QString SpellCheckCompleteText();
QString NoSpellDictionaryText();

// The source's word-spell event answers through EditorWordSpell.
void InstallEditorWordSpell(TCustomEasyEditSource *Source);

// Whether the dialog checks the word that starts at the 0-based Column of
// Line: a source without a parser checks every word, otherwise the token
// there must be one of the source's spell tokens (a word without a token is
// checked too).
bool IsSpellCheckedAt(const TCustomEasyEditSource &Source, int Line, int Column);

class TfmSpellCheck : public QDialog
{
    Q_OBJECT
public:
    TfmSpellCheck(TChildForm *Form, ISpellService &Checker, QWidget *Parent = nullptr);

    // Starts the walk; false when no word is misspelt (nothing to show).
    bool Start();
    bool Finished() const { return FFinished; }
    QString CurrentWord() const { return FWord; }

    void Change();
    void ChangeAll();
    void Ignore();
    void IgnoreAll();
    void Add();

    QLabel *LineLabel = nullptr;
    QLineEdit *ChangeTo = nullptr;
    QListWidget *Suggestions = nullptr;
    QPushButton *BtnChange = nullptr;
    QPushButton *BtnChangeAll = nullptr;
    QPushButton *BtnIgnore = nullptr;
    QPushButton *BtnIgnoreAll = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *BtnClose = nullptr;

    TEasyAddictParser &Parser() { return FParser; }

private:
    // Goes to the next misspelt word (changing those of Change All on the
    // way); ends the dialog when none is left.
    void Next();
    void ShowWord();

    TChildForm *F;
    ISpellService &FChecker;
    TEasyAddictParser FParser;
    QHash<QString, QString> FChangeAll;
    QString FWord;
    bool FFinished = false;
};

// Every open document checks its words again (after a word was added to the
// dictionary).
void RecheckDocumentSpelling();

// The Spelling Check command on Form (the active document when null): says
// so when no dictionary is installed, shows the dialog while words are
// misspelt, and "The spelling check is complete." at the end.
void SpellCheckDocument(TChildForm *Form = nullptr);
