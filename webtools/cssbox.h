#pragma once
// The box properties dialog's logic: the rule's declarations (name=value
// lines) read into the dialog's fields, the fields written back as lines,
// the lines the user changed, and the preview page.
//
// Sizes are plain texts; a number without a unit means pixels. Colours are
// colour texts; an empty text is no colour.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A number without a unit gets "px" ("10" -> "10px"; "0", "auto", "2em" stay).
QString AddDefaultUnit(const QString &Text);
// A value in pixels is shown as its number ("1.5px" -> "1.5").
QString StripPxUnit(const QString &Text);
// One, two or four values for top, right, bottom and left.
QString CombineFourSides(const QString &Top, const QString &Right, const QString &Bottom, const QString &Left);
// Top, right, bottom and left of a margin or padding value (each through
// StripPxUnit); false for fewer than two parts and for a value the four
// sides cannot hold ("!important"), which then stays whole.
bool ReadFourSides(const QString &Value, QString &Top, QString &Right, QString &Bottom, QString &Left);
// Empty without a style; else width (with unit), style and colour.
QString JoinBorderValue(const QString &Width, const QString &Style, const QString &Color);
// One box shadow; empty when x and y are 0 or empty and there is no blur or spread.
QString BuildShadowValue(bool Inset, const QString &X, const QString &Y, const QString &Color, const QString &Spread,
                         const QString &Blur);
bool IsBorderWidthToken(const QString &Part);
bool IsBorderStyleToken(const QString &Part);
// The style list's items ("inset " with its trailing blank, as the list shows it).
QStringList BorderStyleItems();

struct TBoxBorder
{
    QString Width;
    QString Style;
    QString Color;
};

struct TBoxFields
{
    QString Width, Height;
    QString Margin, MarginTop, MarginRight, MarginBottom, MarginLeft;
    QString Padding, PaddingTop, PaddingRight, PaddingBottom, PaddingLeft;
    // All sides, then top, right, bottom, left.
    TBoxBorder Border{QString(), QStringLiteral("solid"), QString()};
    TBoxBorder Sides[4] = {{QString(), QString(), QStringLiteral("#000000")},
                           {QString(), QString(), QStringLiteral("#000000")},
                           {QString(), QString(), QStringLiteral("#000000")},
                           {QString(), QString(), QStringLiteral("#000000")}};
    bool RadiusEditable = true;
    QString Radius, RadiusTopLeft, RadiusTopRight, RadiusBottomLeft, RadiusBottomRight;
    bool Inset = false;
    QString ShadowX, ShadowY, ShadowBlur, ShadowSpread, ShadowColor = QStringLiteral("#808080");
    // The shadows after the first, kept behind the edited one.
    QString LaterShadows;
    bool ShortHands = true;
};

// Reads "name=value" lines (names in any case).
TBoxFields ReadBoxDeclarations(const QString &Code);
// Reads one box-shadow value into the shadow fields.
void ReadBoxShadow(const QString &Value, TBoxFields &Fields);
// The shadow fields as a box-shadow value, the later shadows behind.
QString BoxShadowValue(const TBoxFields &Fields);
// Every line the fields stand for, in the dialog's order; an empty value
// asks for the property's removal.
QList<QPair<QString, QString>> BoxDeclarationLines(const TBoxFields &Fields);
// The dialog's answer: the lines of Current that differ from what the
// fields as read (Initial) stand for, so that a declaration the user did not
// touch stays as it was written (and an absent one stays absent).
QString BoxChangedLines(const TBoxFields &Initial, const TBoxFields &Current);
// The declarations the sample element shows: the rule's own (Code, as
// read) with the lines the user changed applied, so that the preview shows
// the rule as OK would leave it.
QList<QPair<QString, QString>> BoxPreviewDeclarations(const QString &Code, const TBoxFields &Initial,
                                                      const TBoxFields &Current);
// The preview page of the sample element; ShadowPage: the shadow page is
// shown (the box shadow only there, with room around the element).
QString BoxPreviewPage(const QList<QPair<QString, QString>> &Declarations, bool ShadowPage);
