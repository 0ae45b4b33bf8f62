#pragma once
// A modal box asking for two related texts (a replace rule, a web link's
// title and address).

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TfmInputQuery2 : public QDialog
{
    Q_OBJECT

public:
    explicit TfmInputQuery2(QWidget *Owner = nullptr);

    QLabel *lbField1;
    QLabel *lbField2;
    QLineEdit *edField1;
    QLineEdit *edField2;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// Shows the box with the caption, labels ("&Title:" style, the "&" marks the
// accelerator) and values. On OK returns true and the edited texts in Value1
// and Value2; on Cancel returns false and leaves both unchanged. The dialog
// is gone when this returns.
bool InputQuery2(QWidget *Owner, const QString &Caption, const QString &Label1, const QString &Label2,
                 QString &Value1, QString &Value2);
