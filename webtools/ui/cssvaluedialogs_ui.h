#pragma once
// The CSS value dialogs: "New Selector" (selectors typed or built with a
// wizard), "Edit Value" (a CSS number with its unit) and "Text Shadow" (one
// text-shadow value with a live preview). InstallCssValueDialogs puts them
// into the hooks the CSS commands call.
#include <QDialog>
#include <QDoubleSpinBox>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class QWebEngineView;
class TColorPanel;

class TfmCssNewSelector : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCssNewSelector(QWidget *Owner);

    QString FCode;
    bool FSingle = true;

    QListWidget *lbSelectors;
    QPushButton *btnAdd, *BitBtn1, *btnUp, *btnDown;
    QLineEdit *edSelector;
    QRadioButton *rbSingle, *rbSeparate;
    QGroupBox *gbFirst, *gbSecond;
    QComboBox *lbHTML, *lbPseudoElement, *cbxCombinator, *lbHTML2, *lbPseudoElement2;
    QRadioButton *rbClass, *rbID, *tbClass2, *rbID2;
    QLineEdit *cbxClass, *cbxClass2;
    QPushButton *btnOK, *btnCancel, *btnHelp;

    void RebuildSelector();
    void AddSelector();
    void RemoveSelector();
    void MoveSelector(int Delta);
    void Confirm();

private:
    void PrefixChanged(bool First);
    void CombinatorChanged();
};

// Code: in-out (the dialog starts empty); Single: out. False when cancelled.
bool ShowNewSelectorDialog(QString &Code, bool &Single);

// The value box of Edit Value: a number that may also be left blank (the
// unit box then holds the whole value, such as "auto").
class TBlankableSpinBox : public QDoubleSpinBox
{
public:
    explicit TBlankableSpinBox(QWidget *Parent = nullptr);
    // The box shows nothing.
    bool Blank() const { return FBlank; }

protected:
    QValidator::State validate(QString &Text, int &Pos) const override;
    double valueFromText(const QString &Text) const override;
    QString textFromValue(double Value) const override;
    void stepBy(int Steps) override;

private:
    bool FBlank = false;
};

class TfmEditNum : public QDialog
{
    Q_OBJECT
public:
    TfmEditNum();

    TBlankableSpinBox *edValue;
    QComboBox *cbxUnits;
    QLabel *lbUnits, *lbPercent;
    QPushButton *btnOK, *btnCancel;
};

// Kind 1: a unit from Units ("px|em"), 2: a percentage, else a bare number;
// UnitFromList: an incoming unit is chosen from the list, else shown as
// typed. A number left unchanged is written as it came.
bool ShowEditValueDialog(QString &Value, int Kind, const QString &Units, bool UnitFromList);

class TfmCssTextShadow : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCssTextShadow(QWidget *Owner);

    QString Code;
    QString Css;

    TColorPanel *pnlColor;
    QToolButton *btnDefColor;
    QLineEdit *edX, *edY, *edBlur;
    QSlider *tbX, *tbY, *tbBlur;
    QComboBox *cbxPresets;
    QWidget *pnlPreview;
    QWebEngineView *WebkitBrowser = nullptr;
    QToolButton *btnBold, *btnWhite, *btnGray, *btnBlack;
    QLabel *htmWarning;
    QPushButton *btnOK, *btnCancel;

    void Load(const QString &Value);
    void Change();
    void ApplyPreset(int Index);
    QString PreviewPage() const { return FPage; }

private:
    void EditChanged();
    void TrackChanged();
    int Background() const;
    bool UpdateControls = false;
    QString FPage;
};

bool ShowTextShadowDialog(QString &Code, const QString &Css);

class TfmCssGradient : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCssGradient(QWidget *Owner);

    QString Code;
    QComboBox *cbxType;
    TColorPanel *pnlColor1, *pnlColor2;
    QPushButton *RzBitBtn1;
    QLabel *htmWarning;
    QWidget *pnlPreview;
    QWebEngineView *WebkitBrowser;
    QPushButton *btnOK, *btnCancel;

    void Load(const QString &Value);
    void Change();
    void SwapColours();
    QString PreviewPage() const { return FPage; }

private:
    QString FPage;
};

// Code: the background value in; on OK the "linear-gradient(" value.
bool ShowGradientDialog(QString &Code);

// Installs the dialogs into the CSS commands' hooks.
void InstallCssValueDialogs();
