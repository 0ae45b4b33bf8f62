/*
 * Runs the Spelling Check command and the live check of document sources. SpellCheckDocument
 * builds a TfmSpellCheck on a document window, and its Start sets the parser's range and calls
 * Next. Next takes words from FindNextMisspelledWord, filtered by IsSpellCheckedAt, applies stored
 * Change All replacements and shows the first other word. Each button acts on that word through
 * the parser, then calls Next again. FWord and FFinished are shared by the buttons: once the walk
 * has ended, every button returns at once.
 */
#include "spelldialog.h"

#include "childform.h"
#include "childformmanager.h"
#include "editscope.h"
#include "hooks.h"

#include "customparser.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "painter.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

QString SpellCheckCompleteText() { return QStringLiteral("The spelling check is complete."); }

QString NoSpellDictionaryText()
{
    return QStringLiteral("No spelling dictionary is installed, so the spelling cannot be checked.");
}

// A null source, or one that already has a word-spell handler, is left as it is, so a second call
// never replaces a handler.
void InstallEditorWordSpell(TCustomEasyEditSource *Source)
{
    if (!Source || Source->OnWordSpell)
        return;
    Source->OnWordSpell = [](TCustomEasyEditSource *, const QString &Word, bool &Correct) {
        Correct = EditorWordSpell(Word);
    };
}

bool IsSpellCheckedAt(const TCustomEasyEditSource &Source, int Line, int Column)
{
    const TCustomEasyParser *parser = Source.Parser();
    if (!parser)
        return true;
    // A position outside the text is never checked; that includes a column at or past the line's
    // length.
    if (Line < 0 || Line >= Source.Strings().Count() || Column < 0 ||
        Column >= Source.Strings().Get(Line).size())
        return false;
    bool misspelled = false;
    // The line data is read at Column + 1; the decoder fills misspelled, but its value is not used
    // here.
    const uint16_t code = EasyDecodeTokenCode(Source.Strings().GetData(Line, Column + 1), misspelled);
    // A 0xFFFF code lets the word through. Any other code must equal the style number that the
    // parser gives one of the source's spell token names.
    if (code == 0xFFFF)
        return true;
    for (const QString &name : Source.SpellTokens())
        if (parser->GetStyleByName(name) == int(code))
            return true;
    return false;
}

TfmSpellCheck::TfmSpellCheck(TChildForm *Form, ISpellService &Checker, QWidget *Parent)
    : QDialog(Parent), F(Form), FChecker(Checker)
{
    setWindowTitle(QStringLiteral("Spelling Check"));
    setModal(true);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0, 1, 2);
    LineLabel = new QLabel(this);
    LineLabel->setObjectName(QStringLiteral("LineLabel"));
    LineLabel->setTextFormat(Qt::RichText);
    LineLabel->setMinimumWidth(360);
    LineLabel->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(LineLabel, 1, 0, 1, 1);
    auto *changeLabel = new QLabel(QStringLiteral("C&hange to:"), this);
    grid->addWidget(changeLabel, 2, 0);
    ChangeTo = new QLineEdit(this);
    ChangeTo->setObjectName(QStringLiteral("ChangeTo"));
    changeLabel->setBuddy(ChangeTo);
    grid->addWidget(ChangeTo, 3, 0);
    auto *suggestLabel = new QLabel(QStringLiteral("&Suggestions:"), this);
    grid->addWidget(suggestLabel, 4, 0);
    Suggestions = new QListWidget(this);
    Suggestions->setObjectName(QStringLiteral("Suggestions"));
    suggestLabel->setBuddy(Suggestions);
    grid->addWidget(Suggestions, 5, 0, 4, 1);
    // Each action button goes in column 1 at the given row and calls its member slot when clicked.
    // autoDefault is off on all of them, so Enter reaches only BtnChange, which is made the
    // default below.
    auto button = [&](const QString &Name, const QString &Text, int Row, void (TfmSpellCheck::*Slot)()) {
        auto *b = new QPushButton(Text, this);
        b->setObjectName(Name);
        b->setAutoDefault(false);
        grid->addWidget(b, Row, 1);
        connect(b, &QPushButton::clicked, this, Slot);
        return b;
    };
    BtnIgnore = button(QStringLiteral("BtnIgnore"), QStringLiteral("&Ignore"), 1, &TfmSpellCheck::Ignore);
    BtnIgnoreAll = button(QStringLiteral("BtnIgnoreAll"), QStringLiteral("I&gnore All"), 2, &TfmSpellCheck::IgnoreAll);
    BtnAdd = button(QStringLiteral("BtnAdd"), QStringLiteral("&Add"), 3, &TfmSpellCheck::Add);
    BtnChange = button(QStringLiteral("BtnChange"), QStringLiteral("&Change"), 5, &TfmSpellCheck::Change);
    BtnChangeAll = button(QStringLiteral("BtnChangeAll"), QStringLiteral("Change A&ll"), 6, &TfmSpellCheck::ChangeAll);
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setAutoDefault(false);
    grid->addWidget(BtnClose, 8, 1);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    BtnChange->setDefault(true);
    // Picking a suggestion copies it into ChangeTo. An empty current text, as when the list is
    // cleared, leaves the box as it is.
    connect(Suggestions, &QListWidget::currentTextChanged, this, [this](const QString &T) {
        if (!T.isEmpty())
            ChangeTo->setText(T);
    });
    connect(Suggestions, &QListWidget::itemDoubleClicked, this, [this] { Change(); });
}

bool TfmSpellCheck::Start()
{
    TEasyEdit &e = F->Editor->Editor();
    FParser.Initialize(&e);
    const QRect sel = e.SelRect();
    // Only a stream selection that covers at least one character limits the walk. Otherwise the
    // walk starts at (0, 0) with no end point, so the whole document is checked.
    if (e.SelType() == TEasySelType::slStream && sel.topLeft() != sel.bottomRight()) {
        // The selection's words: from its start to its end.
        FParser.SetPosition(sel.left(), sel.top(), 0);
        FParser.SetPosition(sel.right(), sel.bottom(), 1);
    } else {
        FParser.SetPosition(0, 0, 0);
    }
    // When no word is misspelt, Next sets FFinished while the dialog is still hidden, so it skips
    // accept().
    Next();
    return !FFinished;
}

void TfmSpellCheck::Next()
{
    TCustomEasyEditSource *src = F->EditSource();
    const TSpellWordFilter filter = [src](const QString &, int Line, int Column) {
        return IsSpellCheckedAt(*src, Line, Column);
    };
    QString word;
    // The loop stops once the document window is closing. A word with a Change All entry is
    // selected and replaced without being shown, and the search goes on after it. The first other
    // word is selected, centred and shown.
    while (!F->FlagClosed && FindNextMisspelledWord(FParser, FChecker, filter, word)) {
        const auto it = FChangeAll.constFind(word);
        if (it == FChangeAll.constEnd()) {
            FWord = word;
            FParser.SelectWord(int(word.size()));
            FParser.CenterSelection();
            ShowWord();
            return;
        }
        FParser.SelectWord(int(word.size()));
        FParser.ReplaceWord(it.value(), 0);
    }
    // With no word left, the buttons become no-ops. A shown dialog closes through accept(), and
    // SpellCheckDocument reads Finished() as a walk that ran to its end.
    FFinished = true;
    FWord.clear();
    if (isVisible())
        accept();
}

void TfmSpellCheck::ShowWord()
{
    const QString line = FParser.GetLine();
    int x = 0, y = 0;
    FParser.GetPosition(x, y);
    // After SelectWord the position is on the word's first character: X - 1
    // is its 0-based column.
    const int start = std::clamp(x - 1, 0, int(line.size()));
    // Example: for the line "the wrod is " with X 5, start is 4, before is "the " and after is "
    // is ". The parts are HTML-escaped because the label shows rich text.
    const QString before = line.left(start).toHtmlEscaped();
    const QString after = line.mid(start + FWord.size()).toHtmlEscaped();
    LineLabel->setText(before + QStringLiteral("<b><font color=\"red\">") + FWord.toHtmlEscaped() +
                       QStringLiteral("</font></b>") + after);
    Suggestions->clear();
    const QStringList s = FChecker.Suggest(FWord);
    Suggestions->addItems(s);
    // ChangeTo gets the first suggestion, which also becomes the current row, or the word itself
    // when there are no suggestions.
    ChangeTo->setText(s.isEmpty() ? FWord : s.first());
    if (!s.isEmpty())
        Suggestions->setCurrentRow(0);
}

void TfmSpellCheck::Change()
{
    if (FFinished)
        return;
    // The selected word is replaced as one undo step, and Next searches on from just after the
    // replacement.
    FParser.ReplaceWord(ChangeTo->text(), 0);
    Next();
}

void TfmSpellCheck::ChangeAll()
{
    if (FFinished)
        return;
    // A second Change All for the same word overwrites its earlier entry. Change then fixes the
    // current occurrence right away.
    FChangeAll.insert(FWord, ChangeTo->text());
    Change();
}

void TfmSpellCheck::Ignore()
{
    if (FFinished)
        return;
    FParser.IgnoreWord(0);
    Next();
}

void TfmSpellCheck::IgnoreAll()
{
    if (FFinished)
        return;
    // The word is recorded for the rest of the run, then this occurrence is skipped as with
    // Ignore.
    SpellIgnoreAll(FWord);
    Ignore();
}

void TfmSpellCheck::Add()
{
    if (FFinished)
        return;
    // The checker adds the word to the user's list, then this occurrence is skipped.
    FChecker.AddWord(FWord);
    Ignore();
}

void SpellCheckDocument(TChildForm *Form)
{
    if (!Form)
        Form = DocumentManager().ActiveChild();
    if (!Form || Form->FlagClosed || !Form->EditSource())
        return;
    ISpellService *checker = SpellService();
    if (!checker || !checker->IsLoaded()) {
        DocumentPrompt(TDocPromptKind::Warning, NoSpellDictionaryText(), dpbOk);
        return;
    }
    TEasyEdit &e = Form->Editor->Editor();
    // The caret is saved so it can be put back when Start finds nothing to show.
    const QPoint caret = e.CurrentPosition();
    TfmSpellCheck dialog(Form, *checker, Form->window());
    if (dialog.Start()) {
        dialog.exec();
        // Closing with Close leaves Finished false, so no completion message is shown.
        if (!dialog.Finished())
            return;
    } else {
        // Nothing was selected by the walk: the caret stays where it was.
        e.SetCurrentPosition(caret);
    }
    DocumentPrompt(TDocPromptKind::Information, SpellCheckCompleteText(), dpbOk);
}

void RecheckDocumentSpelling()
{
    // Split views share one source, so the set makes sure each source is marked only once.
    QSet<TCustomEasyEditSource *> done;
    for (TChildForm *w : DocumentManager().Children()) {
        TCustomEasyEditSource *src = w->EditSource();
        if (w->FlagClosed || !src || done.contains(src) || !src->IsSpellingActive())
            continue;
        done.insert(src);
        const int last = src->Strings().Count() - 1;
        if (last < 0)
            continue;
        // Within one source update, the whole text from (0, 0) to the last line's end is marked
        // changed and invalidated, and the paragraph and block states are raised.
        editscope::TSourceUpdate u(src);
        src->ExtendChangedRange(0, int(src->Strings().Get(last).size()), 0, last, false);
        src->InvalidateLines(0, last);
        src->RaiseState(csParagraphChanged | csBlockChanged);
    }
}
