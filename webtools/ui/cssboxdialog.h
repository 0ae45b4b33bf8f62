#pragma once
// The "Edit Box Properties" dialog: width and height, margins, borders,
// paddings, corner radii and one box shadow of a CSS rule, with a preview
// of a sample element. ShowBoxDialog answers only the declarations the user
// changed; ShowBoxShadowDialog edits one box-shadow value.
#include "cssbox.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QWebEngineView;
class TColorPanel;

class TfmCssBox : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCssBox(QWidget *Owner);

    QString FCode;
    QString FStyleData;
    bool FShadowOnly = false;

    QTabBar *MainTabs;
    QStackedWidget *PageControlMain;
    QWidget *tsBox, *tsBorder, *tsShadow;
    QFrame *shMargin, *shBorder, *shPadding, *shContent;
    QLineEdit *edMargin, *edMarginTop, *edMarginRight, *edMarginBottom, *edMarginLeft;
    QLineEdit *edBorder, *edBorderTop, *edBorderRight, *edBorderBottom, *edBorderLeft;
    QLineEdit *edPadding, *edPaddingTop, *edPaddingRight, *edPaddingBottom, *edPaddingLeft;
    QLineEdit *edWidth, *edHeight;
    QLineEdit *edBorder2, *edBorderTop2, *edBorderRight2, *edBorderBottom2, *edBorderLeft2;
    QComboBox *cbxBorderStyle, *cbxBorderTopStyle, *cbxBorderRightStyle, *cbxBorderBottomStyle, *cbxBorderLeftStyle;
    TColorPanel *pnBorderColor, *pnBorderTopColor, *pnBorderRightColor, *pnBorderBottomColor, *pnBorderLeftColor;
    QToolButton *btnDefBorderColor;
    QLineEdit *edRadius, *edTopLeftRadius, *edTopRightRadius, *edBottomLeftRadius, *edBottomRightRadius;
    QLineEdit *edX, *edY, *edBlur, *edSpread;
    QSlider *tbX, *tbY, *tbBlur, *tbSpread;
    QCheckBox *cbInset;
    TColorPanel *pnlShadowColor;
    QToolButton *btnDefShadowColor;
    QCheckBox *cbShortHands;
    QWebEngineView *WebBrowser;
    QPushButton *btnOK, *btnCancel, *btnHelp;

    // Reads FCode into the controls (FormShow).
    void Load();
    // The controls as fields.
    TBoxFields Fields() const;
    QString PreviewPage() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Show(const TBoxFields &F);
    void Change();
    void MirrorsChanged();
    void ShadowEditChanged();
    void ShadowTrackChanged();
    void ResetDiagram();
    void Confirm();
    TBoxFields FInitial;
    QList<QWidget *> FRadiusWidgets;
    bool FUpdating = false;
};

// Code: "name=value" lines in; on OK the changed lines (an empty value
// removes the property).
bool ShowBoxDialog(QString &Code);
// Code: one box-shadow value.
bool ShowBoxShadowDialog(QString &Code);
