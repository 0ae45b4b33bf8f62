/*
 * Implements a spin field whose value is its text rather than a stored number. Number parses the
 * text when asked, stepBy rewrites it, and stepEnabled compares it with the arrow limits. Key
 * presses are filtered one character at a time to digits (plus "-" and "." for lengths). validate
 * checks each whole input, pasted text included, against the anchored pattern built in the
 * constructor.
 */
#include "numberspin.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

TNumberSpin::TNumberSpin(TKind Kind, int Minimum, int Maximum, int MaxChars, const QString &Pattern, QWidget *Parent)
    : QAbstractSpinBox(Parent), FKind(Kind), FMinimum(Minimum), FMaximum(Maximum)
{
    // With no Pattern given, a length allows an optional sign, up to six integer digits and up to
    // four decimals. Digits allow any run of digits, the empty text included, so a blank field
    // stays acceptable.
    const QString pattern = !Pattern.isEmpty() ? Pattern
                            : Kind == Length   ? QStringLiteral("-?[0-9]{0,6}(\\.[0-9]{0,4})?")
                                               : QStringLiteral("[0-9]*");
    // Anchoring makes the match cover the whole input, so "12a" fails instead of matching its "12"
    // prefix.
    FAccepted.setPattern(QRegularExpression::anchoredPattern(pattern));
    if (MaxChars > 0)
        lineEdit()->setMaxLength(MaxChars);
}

QString TNumberSpin::Text() const { return lineEdit()->text(); }

void TNumberSpin::SetText(const QString &Text) { lineEdit()->setText(Text); }

bool TNumberSpin::Number(double &Value) const
{
    bool ok = false;
    const QString t = Text();
    // Lengths parse as doubles and digits as 64-bit integers; a blank text fails both parses.
    Value = FKind == Length ? t.toDouble(&ok) : double(t.toLongLong(&ok));
    // A text that parses to infinity or NaN counts as unreadable.
    return ok && std::isfinite(Value);
}

void TNumberSpin::stepBy(int Steps)
{
    double v = 0;
    if (!Number(v))
        v = 0;
    // The value is brought into the limits, stepped, then clamped again. With limits 0..10, a text
    // of 25 and Steps 1: 25 becomes 10, plus 1 gives 11, and 11 is clamped to 10.
    v = std::clamp(std::clamp(v, double(FMinimum), double(FMaximum)) + Steps, double(FMinimum), double(FMaximum));
    int decimals = 0;
    if (FKind == Length) {
        const qsizetype dot = Text().indexOf(u'.');
        // Decimals are counted from the text's dot to its end, so "1.50" stepped up becomes
        // "2.50". A length without a dot is written as a rounded integer.
        decimals = dot < 0 ? 0 : int(Text().size() - dot - 1);
    }
    SetText(decimals > 0 ? QString::number(v, 'f', decimals) : QString::number(std::llround(v)));
    lineEdit()->selectAll();
}

QValidator::State TNumberSpin::validate(QString &Input, int &) const
{
    return FAccepted.match(Input).hasMatch()
               ? QValidator::Acceptable
               : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TNumberSpin::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    double v = 0;
    if (!Number(v))
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (v < FMaximum)
        e |= StepUpEnabled;
    if (v > FMinimum)
        e |= StepDownEnabled;
    return e;
}

void TNumberSpin::keyPressEvent(QKeyEvent *Event)
{
    // Typed characters: digits, and for lengths "-" and ".".
    const QString t = Event->text();
    // Only single printable characters typed without Ctrl or Alt are filtered, so shortcuts and
    // editing keys reach the base class.
    if (t.size() == 1 && t[0].isPrint() && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = t[0];
        const bool allowed = (c >= u'0' && c <= u'9') || (FKind == Length && (c == u'-' || c == u'.'));
        if (!allowed) {
            // Accepting the event swallows the key, so it never reaches the line edit.
            Event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(Event);
}
