/*
 * Builds the spell checker set-up dialog. It shows a list of the installed dictionaries, a note
 * that appears only when the list is empty, and the place where the user's own words are kept. The
 * constructor fills the list from TSpellChecker::AvailableDictionaries and preselects the
 * dictionary in use. ChosenDictionary reads the selection, and Apply loads it through the data
 * module and checks the open documents again. ShowSpellCheckerSetup runs the dialog and calls
 * Apply only after OK.
 */
#include "spellsetup.h"

#include "appfolders.h"
#include "datamain.h"
#include "spelldialog.h"
#include "spellchecker.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

TfmSpellSetup::TfmSpellSetup(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmSpellSetup"));
    setWindowTitle(QStringLiteral("Spell Checker Setup"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&Main dictionary:"), this));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbDictionaries"));
    layout->addWidget(FList, 1);
    // The note names GetBaseFolder() plus "spelling/", the same folder that holds the user's word
    // file named below.
    FNone = new QLabel(QStringLiteral("No dictionary is installed. Install a Hunspell dictionary package "
                                      "(such as hunspell-en-us) or put a \".aff\" and \".dic\" file into %1.")
                           .arg(GetBaseFolder() + QStringLiteral("spelling/")),
                       this);
    FNone->setWordWrap(true);
    layout->addWidget(FNone);
    auto *words = new QLabel(QStringLiteral("Your own words are kept in %1.")
                                 .arg(GetBaseFolder() + QStringLiteral("spelling/user.dic")),
                             this);
    words->setWordWrap(true);
    layout->addWidget(words);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The note is visible only when no dictionary is found, so an empty list always comes with the
    // install hint.
    const QStringList names = TSpellChecker::AvailableDictionaries();
    FList->addItems(names);
    FNone->setVisible(names.isEmpty());
    QString current;
    // A loaded dictionary is matched by its own name, else by the stored SpellDictionaryName;
    // without a data module, current stays empty and nothing is preselected.
    if (TDataMain *data = DataMainModule())
        current = data->AddictSpell().IsLoaded() ? data->AddictSpell().Name() : data->SpellDictionaryName;
    // The match must be exact. A name not in the list leaves no current item, so ChosenDictionary
    // returns empty until the user picks one.
    const QList<QListWidgetItem *> found = FList->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty())
        FList->setCurrentItem(found.first());
    // A double click accepts the dialog with the clicked item already current, so Apply sees that
    // item.
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString TfmSpellSetup::ChosenDictionary() const
{
    const QListWidgetItem *item = FList->currentItem();
    return item ? item->text() : QString();
}

bool TfmSpellSetup::Apply()
{
    const QString name = ChosenDictionary();
    TDataMain *data = DataMainModule();
    // With no selection or no data module, nothing changes and false comes back without a message.
    if (name.isEmpty() || !data)
        return false;
    if (!data->SetSpellDictionary(name)) {
        QMessageBox::warning(parentWidget(), windowTitle(),
                             QStringLiteral("The dictionary \"%1\" could not be loaded.").arg(name));
        return false;
    }
    // The open documents are checked again only after the dictionary loaded successfully.
    RecheckDocumentSpelling();
    return true;
}

void ShowSpellCheckerSetup(QWidget *Owner)
{
    TfmSpellSetup dlg(Owner);
    // The result of Apply is not used here; on failure Apply has already shown its warning over
    // the owner.
    if (dlg.exec() == QDialog::Accepted)
        dlg.Apply();
}
