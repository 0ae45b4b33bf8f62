/*
 * A modal dialog with two labelled line edits stacked over OK and Cancel. InputQuery2 builds it on
 * the stack, fills it, runs it and copies the two texts back only when it is accepted.
 */
#include "inputquery2.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmInputQuery2::TfmInputQuery2(QWidget *Owner)
    : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmInputQuery2"));
    setWindowTitle(tr("Input"));
    lbField1 = new QLabel(this);
    lbField1->setObjectName(QStringLiteral("lbField1"));
    lbField2 = new QLabel(this);
    lbField2->setObjectName(QStringLiteral("lbField2"));
    edField1 = new QLineEdit(this);
    edField1->setObjectName(QStringLiteral("edField1"));
    edField2 = new QLineEdit(this);
    edField2->setObjectName(QStringLiteral("edField2"));
    // As buddies, the labels' "&" accelerators move the focus into the matching edit.
    lbField1->setBuddy(edField1);
    lbField2->setBuddy(edField2);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK accepts the dialog on Enter from either edit.
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // One column: each label sits directly above its edit, in rows 0 to 3.
    auto *grid = new QGridLayout;
    grid->addWidget(lbField1, 0, 0);
    grid->addWidget(edField1, 1, 0);
    grid->addWidget(lbField2, 2, 0);
    grid->addWidget(edField2, 3, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

bool InputQuery2(QWidget *Owner, const QString &Caption, const QString &Label1, const QString &Label2,
                 QString &Value1, QString &Value2)
{
    TfmInputQuery2 dialog(Owner);
    dialog.setWindowTitle(Caption);
    dialog.lbField1->setText(Label1);
    dialog.lbField2->setText(Label2);
    dialog.edField1->setText(Value1);
    dialog.edField2->setText(Value2);
    // The first text starts out selected and focused, so typing replaces it.
    dialog.edField1->selectAll();
    dialog.edField1->setFocus();
    // Cancel, Escape or closing the window returns here without touching Value1 or Value2.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value1 = dialog.edField1->text();
    Value2 = dialog.edField2->text();
    return true;
}
