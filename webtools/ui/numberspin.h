#pragma once
// The number fields of the tag and paragraph dialogs: a text field with
// up-down arrows. The text is the field's value as it stands, so a field can
// be blank (nothing written) and holds what was read even when the arrows'
// limits would not reach it. Typed keys are limited to digits (and "-" and
// one "." for lengths); pasted text may also hold what Pattern allows, so
// that the dialog's own check on OK still sees it.
#include <QAbstractSpinBox>
#include <QRegularExpression>
#include <QString>

class TNumberSpin : public QAbstractSpinBox
{
    Q_OBJECT
public:
    enum TKind { Digits, Length };
    // Minimum and Maximum bound the arrows; MaxChars limits the text (0: no
    // limit); Pattern: what the field accepts beyond its typed keys (empty:
    // the typed keys' form).
    TNumberSpin(TKind Kind, int Minimum, int Maximum, int MaxChars = 0, const QString &Pattern = QString(),
                QWidget *Parent = nullptr);

    QString Text() const;
    void SetText(const QString &Text);
    int Minimum() const { return FMinimum; }
    int Maximum() const { return FMaximum; }

    // An arrow step: the number moves by Steps within the limits; a length
    // keeps its decimals; a blank or unreadable text counts as 0 brought
    // into the limits.
    void stepBy(int Steps) override;
    QValidator::State validate(QString &Input, int &Pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    bool Number(double &Value) const;
    TKind FKind;
    int FMinimum, FMaximum;
    QRegularExpression FAccepted;
};
