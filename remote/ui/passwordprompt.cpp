/*
 * Builds two fixed-size modal dialogs, each with a masked line edit and OK/Cancel buttons wired to
 * accept and reject, and a function that runs each one. ShowPasswordPrompt fills the box with the
 * caller's password and writes the box's text back only when the dialog is accepted.
 * ShowKeyPassphraseQuery starts with an empty box and writes the passphrase only on accept. On
 * reject, neither function touches its out-parameter.
 */
#include "passwordprompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmInputPassword::TfmInputPassword(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmInputPassword"));
    setWindowTitle(tr("Enter Password"));
    setFixedSize(337, 97);
    lbField1 = new QLabel(tr("&Password:"), this);
    lbField1->setObjectName(QStringLiteral("lbField1"));
    lbField1->setGeometry(20, 18, 72, 17);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setGeometry(96, 16, 225, 23);
    edPassword->setEchoMode(QLineEdit::Password);
    // The buddy link makes the "&Password" mnemonic (Alt+P) move focus into the masked box.
    lbField1->setBuddy(edPassword);
    OKbutt = new QPushButton(tr("OK"), this);
    OKbutt->setObjectName(QStringLiteral("OKbutt"));
    OKbutt->setGeometry(160, 64, 81, 25);
    // As the default button, OK is pressed by Enter in the box, so typing and pressing Enter
    // accepts the dialog.
    OKbutt->setDefault(true);
    Cancelbutt = new QPushButton(tr("Cancel"), this);
    Cancelbutt->setObjectName(QStringLiteral("Cancelbutt"));
    Cancelbutt->setGeometry(248, 64, 81, 25);
    connect(OKbutt, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelbutt, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(edPassword, OKbutt);
    setTabOrder(OKbutt, Cancelbutt);
    // Focus starts in the box, so the user can type at once when exec() shows the dialog.
    edPassword->setFocus();
}

bool ShowPasswordPrompt(QWidget *Owner, QString &Password)
{
    TfmInputPassword form(Owner);
    form.edPassword->setText(Password);
    if (form.exec() != QDialog::Accepted)
        return false;
    // This is the only write to Password, so Cancel or Esc returns false with the caller's value
    // intact.
    Password = form.edPassword->text();
    return true;
}

TfrmPasswordQuery::TfrmPasswordQuery(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmPasswordQuery"));
    setWindowTitle(tr("Key passphrase"));
    setFixedSize(360, 124);
    lbInfo = new QLabel(tr("The specified private key file is password protected."), this);
    lbInfo->setGeometry(12, 10, 336, 18);
    lbPrompt = new QLabel(tr("Please enter the passphrase:"), this);
    lbPrompt->setGeometry(12, 34, 336, 18);
    edPassphrase = new QLineEdit(this);
    edPassphrase->setObjectName(QStringLiteral("edPassphrase"));
    edPassphrase->setGeometry(12, 56, 336, 23);
    edPassphrase->setEchoMode(QLineEdit::Password);
    lbPrompt->setBuddy(edPassphrase);
    OKbutt = new QPushButton(tr("OK"), this);
    OKbutt->setGeometry(186, 90, 81, 25);
    OKbutt->setDefault(true);
    Cancelbutt = new QPushButton(tr("Cancel"), this);
    Cancelbutt->setGeometry(273, 90, 81, 25);
    connect(OKbutt, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelbutt, &QPushButton::clicked, this, &QDialog::reject);
    edPassphrase->setFocus();
}

bool ShowKeyPassphraseQuery(QWidget *Owner, QString &Passphrase)
{
    TfrmPasswordQuery form(Owner);
    // Unlike the password prompt, the box is not seeded and always starts empty.
    if (form.exec() != QDialog::Accepted)
        return false;
    Passphrase = form.edPassphrase->text();
    return true;
}
