#pragma once
// The spell checker's set-up: the main dictionary, chosen among the
// dictionaries installed for the user and the system, and where the user's
// own words are kept. OK loads the chosen dictionary, stores the choice and
// checks the open documents again.
#include <QDialog>

class QLabel;
class QListWidget;

class TfmSpellSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSpellSetup(QWidget *Owner = nullptr);

    QListWidget *Dictionaries() const { return FList; }
    // The dictionary chosen in the list; empty when none is.
    QString ChosenDictionary() const;
    // Takes the choice (what OK does after the dialog closes); false with a
    // message when the dictionary cannot be loaded.
    bool Apply();

private:
    QListWidget *FList;
    QLabel *FNone;
};

// Runs the set-up over Owner (the preferences' "Configure Spell Checker...").
void ShowSpellCheckerSetup(QWidget *Owner);
