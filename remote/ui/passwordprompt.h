#pragma once
// The password prompt of a stored site ("Enter Password") and the key
// passphrase prompt ("Key passphrase"): small modal dialogs with a masked box.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfmInputPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInputPassword(QWidget *Owner = nullptr);
    QLabel *lbField1;
    QLineEdit *edPassword;
    QPushButton *OKbutt;
    QPushButton *Cancelbutt;
};

// Shows the prompt with Password in the box: OK sets Password to the box's
// text and gives true; Cancel (or Esc) leaves Password as it was.
bool ShowPasswordPrompt(QWidget *Owner, QString &Password);

class TfrmPasswordQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPasswordQuery(QWidget *Owner = nullptr);
    QLabel *lbInfo;
    QLabel *lbPrompt;
    QLineEdit *edPassphrase;
    QPushButton *OKbutt;
    QPushButton *Cancelbutt;
};

// Shows the "Key passphrase" dialog: true with the typed text on OK.
bool ShowKeyPassphraseQuery(QWidget *Owner, QString &Passphrase);
