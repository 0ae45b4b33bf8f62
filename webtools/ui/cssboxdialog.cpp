/*
 * A modal dialog edits a CSS box (width and height, margins, padding, borders, radii and
 * box-shadow) next to a live preview. ShowBoxDialog and ShowBoxShadowDialog set FCode and, for the
 * shadow form, FShadowOnly, then call Load. Load parses FCode into a TBoxFields, writes it into
 * the controls through Show, and records FInitial as the baseline. Each handler ends in Change,
 * which rebuilds the preview from FInitial and Fields(). FUpdating is the shared guard that keeps
 * text and slider changes made by code from re-entering the handlers. On OK, Confirm replaces
 * FCode with only the lines that differ from the baseline, or with one shadow value in the shadow
 * form.
 */
#include "cssboxdialog.h"

#include "colorpanel.h"
#include "colors.h"
#include "constants.h"
#include "services.h"
#include "webengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Creates a narrow line edit and appends it to All; the constructor later walks that list to
// install the key filter and to connect textChanged, so every edit must be made through here.
QLineEdit *Edit(const char *Name, QList<QLineEdit *> &All)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(Name));
    e->setMaximumWidth(70);
    All << e;
    return e;
}

// The frame's resting colour is stored as the "normalColour" property, which ResetDiagram reads
// back to undo a hover highlight.
QFrame *Shape(const char *Name, const QString &Colour)
{
    auto *f = new QFrame;
    f->setObjectName(QLatin1String(Name));
    f->setFrameShape(QFrame::Box);
    // Without auto-fill the Window colour set by Paint would not be drawn.
    f->setAutoFillBackground(true);
    f->setProperty("normalColour", Colour);
    return f;
}

void Paint(QWidget *W, const QString &Colour)
{
    QPalette p = W->palette();
    p.setColor(QPalette::Window, QColor(Colour));
    W->setPalette(p);
}

TColorPanel *Panel(const char *Name)
{
    auto *p = new TColorPanel;
    p->setObjectName(QLatin1String(Name));
    p->setMinimumSize(40, 22);
    AttachAlphaColorImage(p);
    return p;
}

// An empty text maps to NoColorValue, and PanelText maps that back to an empty string, so "no
// colour" survives a round trip through the panel. Any other text is parsed to hex for the swatch
// and kept as written.
void SetPanelText(TColorPanel *Panel, const QString &Text)
{
    if (Text.isEmpty())
        SetColorPanelValue(Panel, NoColorValue);
    else
        SetColorPanelValue(Panel, HexToColor(ParseColorTextToHex(Text)), Text);
}

QString PanelText(TColorPanel *Panel)
{
    return GetColorPanelValue(Panel) == NoColorValue ? QString() : GetColorPanelText(Panel);
}

QComboBox *StyleList(const char *Name)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(Name));
    // With NoInsert, typed text stays in the edit field and is read back through currentText()
    // without growing the list.
    c->setEditable(true); // a style the list lacks is kept as written
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(BorderStyleItems());
    // Starts with nothing selected, so an unset style reads as empty.
    c->setCurrentIndex(-1);
    return c;
}

// A style found in the list is selected. Otherwise the index becomes -1 and the text is put in the
// edit field, so currentText() still returns it; for example "groove " with a trailing space would
// be kept exactly.
void SetStyle(QComboBox *Box, const QString &Style)
{
    const int i = Box->findText(Style);
    Box->setCurrentIndex(i);
    if (i < 0)
        Box->setEditText(Style);
}

} // namespace

TfmCssBox::TfmCssBox(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssBox"));
    setWindowTitle(QStringLiteral("Edit Box Properties"));
    QList<QLineEdit *> edits;
    auto *main = new QVBoxLayout(this);
    MainTabs = new QTabBar;
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    MainTabs->addTab(QStringLiteral("Sizes"));
    MainTabs->addTab(QStringLiteral("Borders"));
    MainTabs->addTab(QStringLiteral("Shadow"));
    main->addWidget(MainTabs);
    auto *body = new QHBoxLayout;
    PageControlMain = new QStackedWidget;
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    body->addWidget(PageControlMain);
    main->addLayout(body, 1);

    // Sizes: the box diagram.
    tsBox = new QWidget;
    tsBox->setObjectName(QStringLiteral("tsBox"));
    auto *boxLayout = new QVBoxLayout(tsBox);
    shMargin = Shape("shMargin", QStringLiteral("#FFFFFF"));
    shBorder = Shape("shBorder", QStringLiteral("#C0C0C0"));
    shPadding = Shape("shPadding", QStringLiteral("#F4F4F4"));
    shContent = Shape("shContent", QStringLiteral("#F4F4F4"));
    // Lays one ring of the box diagram into Outer: caption and the all-sides edit across row 0,
    // the top edit above Inner, left and right beside it, the bottom edit below. Inner is
    // reparented into Outer.
    auto ring = [&](QFrame *Outer, const QString &Caption, QLineEdit *All, QLineEdit *T, QLineEdit *R, QLineEdit *B,
                    QLineEdit *L, QWidget *Inner) {
        auto *g = new QGridLayout(Outer);
        auto *head = new QHBoxLayout;
        head->addWidget(new QLabel(Caption));
        head->addWidget(All);
        head->addStretch();
        g->addLayout(head, 0, 0, 1, 3);
        g->addWidget(T, 1, 1, Qt::AlignHCenter);
        g->addWidget(L, 2, 0);
        g->addWidget(Inner, 2, 1);
        g->addWidget(R, 2, 2);
        g->addWidget(B, 3, 1, Qt::AlignHCenter);
    };
    edMargin = Edit("edMargin", edits);
    edMarginTop = Edit("edMarginTop", edits);
    edMarginRight = Edit("edMarginRight", edits);
    edMarginBottom = Edit("edMarginBottom", edits);
    edMarginLeft = Edit("edMarginLeft", edits);
    edBorder = Edit("edBorder", edits);
    edBorderTop = Edit("edBorderTop", edits);
    edBorderRight = Edit("edBorderRight", edits);
    edBorderBottom = Edit("edBorderBottom", edits);
    edBorderLeft = Edit("edBorderLeft", edits);
    edPadding = Edit("edPadding", edits);
    edPaddingTop = Edit("edPaddingTop", edits);
    edPaddingRight = Edit("edPaddingRight", edits);
    edPaddingBottom = Edit("edPaddingBottom", edits);
    edPaddingLeft = Edit("edPaddingLeft", edits);
    edWidth = Edit("edWidth", edits);
    edHeight = Edit("edHeight", edits);
    auto *content = new QHBoxLayout(shContent);
    content->addWidget(edWidth);
    content->addWidget(new QLabel(QStringLiteral("x")));
    content->addWidget(edHeight);
    // Rings are built from the inside out (content in padding, padding in border, border in
    // margin), because each call needs its Inner already filled. This leaves shMargin as the
    // outermost frame.
    ring(shPadding, QStringLiteral("padding"), edPadding, edPaddingTop, edPaddingRight, edPaddingBottom,
         edPaddingLeft, shContent);
    ring(shBorder, QStringLiteral("border"), edBorder, edBorderTop, edBorderRight, edBorderBottom, edBorderLeft,
         shPadding);
    ring(shMargin, QStringLiteral("margin"), edMargin, edMarginTop, edMarginRight, edMarginBottom, edMarginLeft,
         shBorder);
    boxLayout->addWidget(shMargin);
    boxLayout->addWidget(new QLabel(QStringLiteral("Use Up and Down arrow keys to increase or decrease value quickly.")));
    PageControlMain->addWidget(tsBox);

    // Borders.
    tsBorder = new QWidget;
    tsBorder->setObjectName(QStringLiteral("tsBorder"));
    auto *bg = new QGridLayout(tsBorder);
    edBorder2 = Edit("edBorder2", edits);
    edBorderTop2 = Edit("edBorderTop2", edits);
    edBorderRight2 = Edit("edBorderRight2", edits);
    edBorderBottom2 = Edit("edBorderBottom2", edits);
    edBorderLeft2 = Edit("edBorderLeft2", edits);
    cbxBorderStyle = StyleList("cbxBorderStyle");
    cbxBorderTopStyle = StyleList("cbxBorderTopStyle");
    cbxBorderRightStyle = StyleList("cbxBorderRightStyle");
    cbxBorderBottomStyle = StyleList("cbxBorderBottomStyle");
    cbxBorderLeftStyle = StyleList("cbxBorderLeftStyle");
    pnBorderColor = Panel("pnBorderColor");
    pnBorderTopColor = Panel("pnBorderTopColor");
    pnBorderRightColor = Panel("pnBorderRightColor");
    pnBorderBottomColor = Panel("pnBorderBottomColor");
    pnBorderLeftColor = Panel("pnBorderLeftColor");
    btnDefBorderColor = new QToolButton;
    btnDefBorderColor->setObjectName(QStringLiteral("btnDefBorderColor"));
    btnDefBorderColor->setText(QStringLiteral("x"));
    // Rows 1 to 5 of the Borders grid, below the header row 0, in the same top, right, bottom,
    // left order that Show and Fields use for F.Sides.
    const struct
    {
        const char *Caption;
        QLineEdit *Width;
        QComboBox *Style;
        TColorPanel *Colour;
    } rows[] = {{"All sides:", edBorder2, cbxBorderStyle, pnBorderColor},
                {"Top:", edBorderTop2, cbxBorderTopStyle, pnBorderTopColor},
                {"Right:", edBorderRight2, cbxBorderRightStyle, pnBorderRightColor},
                {"Bottom:", edBorderBottom2, cbxBorderBottomStyle, pnBorderBottomColor},
                {"Left:", edBorderLeft2, cbxBorderLeftStyle, pnBorderLeftColor}};
    bg->addWidget(new QLabel(QStringLiteral("Width")), 0, 1);
    bg->addWidget(new QLabel(QStringLiteral("Style")), 0, 2);
    bg->addWidget(new QLabel(QStringLiteral("Color")), 0, 3);
    int r = 1;
    for (const auto &row : rows) {
        bg->addWidget(new QLabel(QLatin1String(row.Caption)), r, 0);
        bg->addWidget(row.Width, r, 1);
        bg->addWidget(row.Style, r, 2);
        bg->addWidget(row.Colour, r, 3);
        ++r;
    }
    // The clear button sits beside the all-sides colour, at row 1, column 4.
    bg->addWidget(btnDefBorderColor, 1, 4);
    const struct
    {
        const char *Caption;
        QLineEdit **Edit;
        const char *Name;
    } radii[] = {{"Radius:", &edRadius, "edRadius"},
                 {"Top left:", &edTopLeftRadius, "edTopLeftRadius"},
                 {"Top right:", &edTopRightRadius, "edTopRightRadius"},
                 {"Bottom left:", &edBottomLeftRadius, "edBottomLeftRadius"},
                 {"Bottom right:", &edBottomRightRadius, "edBottomRightRadius"}};
    // Radius rows continue after the border rows (r is 6 here). Each label and edit goes into
    // FRadiusWidgets so that Show can hide them together when RadiusEditable is false.
    for (const auto &radius : radii) {
        *radius.Edit = Edit(radius.Name, edits);
        auto *label = new QLabel(QLatin1String(radius.Caption));
        bg->addWidget(label, r, 0);
        bg->addWidget(*radius.Edit, r, 1);
        FRadiusWidgets << label << *radius.Edit;
        ++r;
    }
    PageControlMain->addWidget(tsBorder);

    // Shadow.
    tsShadow = new QWidget;
    tsShadow->setObjectName(QStringLiteral("tsShadow"));
    auto *sg = new QGridLayout(tsShadow);
    const struct
    {
        const char *Caption;
        QLineEdit **Edit;
        QSlider **Track;
        const char *EditName, *TrackName;
        int Min;
    } shadowRows[] = {{"X offset:", &edX, &tbX, "edX", "tbX", -30},
                      {"Y offset:", &edY, &tbY, "edY", "tbY", -30},
                      {"Blur:", &edBlur, &tbBlur, "edBlur", "tbBlur", 0},
                      {"Spread:", &edSpread, &tbSpread, "edSpread", "tbSpread", -30}};
    // Each slider runs from Min to 30, so blur cannot go below 0 while the offsets and spread can
    // reach -30.
    r = 0;
    for (const auto &row : shadowRows) {
        *row.Edit = Edit(row.EditName, edits);
        *row.Track = new QSlider(Qt::Horizontal);
        (*row.Track)->setObjectName(QLatin1String(row.TrackName));
        (*row.Track)->setRange(row.Min, 30);
        sg->addWidget(new QLabel(QLatin1String(row.Caption)), r, 0);
        sg->addWidget(*row.Edit, r, 1);
        sg->addWidget(*row.Track, r, 2);
        ++r;
    }
    cbInset = new QCheckBox(QStringLiteral("Inset"));
    cbInset->setObjectName(QStringLiteral("cbInset"));
    sg->addWidget(cbInset, r++, 1);
    pnlShadowColor = Panel("pnlShadowColor");
    btnDefShadowColor = new QToolButton;
    btnDefShadowColor->setObjectName(QStringLiteral("btnDefShadowColor"));
    btnDefShadowColor->setText(QStringLiteral("x"));
    sg->addWidget(new QLabel(QStringLiteral("Color:")), r, 0);
    sg->addWidget(pnlShadowColor, r, 1);
    sg->addWidget(btnDefShadowColor, r, 2, Qt::AlignLeft);
    PageControlMain->addWidget(tsShadow);

    WebBrowser = new QWebEngineView;
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The preview page uses PreviewProfile with JavaScript off. The view is disabled so it shows
    // the box but takes no input.
    auto *page = new QWebEnginePage(PreviewProfile(), WebBrowser);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    WebBrowser->setPage(page);
    WebBrowser->setEnabled(false);
    WebBrowser->setMinimumSize(260, 260);
    body->addWidget(WebBrowser, 1);

    auto *buttons = new QHBoxLayout;
    cbShortHands = new QCheckBox(QStringLiteral("Use short-hand properties"));
    cbShortHands->setObjectName(QStringLiteral("cbShortHands"));
    cbShortHands->setChecked(true);
    btnHelp = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString());
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(cbShortHands);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // FormCreate: page "Sizes", the initial colours.
    MainTabs->setCurrentIndex(0);
    PageControlMain->setCurrentIndex(0);
    SetColorPanelValue(pnBorderColor, NoColorValue);
    for (TColorPanel *p : {pnBorderTopColor, pnBorderRightColor, pnBorderBottomColor, pnBorderLeftColor})
        SetPanelText(p, QStringLiteral("#000000"));
    SetPanelText(pnlShadowColor, QStringLiteral("#808080"));
    cbxBorderStyle->setCurrentIndex(0);
    ResetDiagram();

    // Every registered edit gets the Up/Down key filter. The diagram frames and the Sizes page get
    // the hover filter.
    for (QLineEdit *e : edits)
        e->installEventFilter(this);
    for (QFrame *f : {shMargin, shBorder, shPadding, shContent})
        f->installEventFilter(this);
    tsBox->installEventFilter(this);

    const QList<QLineEdit *> mirrors = {edBorder2, edBorderTop2, edBorderRight2, edBorderBottom2, edBorderLeft2,
                                        edRadius, edTopLeftRadius, edTopRightRadius, edBottomLeftRadius,
                                        edBottomRightRadius};
    // Shadow edits also move their sliders, and the five mirror edits on the Borders tab copy back
    // to the Sizes tab. The radius edits are in the mirrors list, so they go through
    // MirrorsChanged too. The rest go straight to the preview.
    for (QLineEdit *e : edits) {
        if (e == edX || e == edY || e == edBlur || e == edSpread)
            connect(e, &QLineEdit::textChanged, this, &TfmCssBox::ShadowEditChanged);
        else if (mirrors.contains(e))
            connect(e, &QLineEdit::textChanged, this, &TfmCssBox::MirrorsChanged);
        else
            connect(e, &QLineEdit::textChanged, this, &TfmCssBox::Change);
    }
    for (QComboBox *c : {cbxBorderStyle, cbxBorderTopStyle, cbxBorderRightStyle, cbxBorderBottomStyle,
                         cbxBorderLeftStyle})
        connect(c, &QComboBox::currentTextChanged, this, &TfmCssBox::Change);
    for (QSlider *t : {tbX, tbY, tbBlur, tbSpread})
        connect(t, &QSlider::valueChanged, this, &TfmCssBox::ShadowTrackChanged);
    connect(cbInset, &QCheckBox::toggled, this, &TfmCssBox::Change);
    connect(cbShortHands, &QCheckBox::toggled, this, &TfmCssBox::Change);
    // The tab bar and the stack are separate widgets, so a tab change moves the page by index. The
    // preview is redrawn because its layout depends on whether the Shadow tab (index 2) is
    // current.
    connect(MainTabs, &QTabBar::currentChanged, this, [this](int Index) {
        PageControlMain->setCurrentIndex(Index);
        Change();
    });
    for (TColorPanel *p : {pnBorderColor, pnBorderTopColor, pnBorderRightColor, pnBorderBottomColor,
                           pnBorderLeftColor})
        connect(p, &TColorPanel::clicked, this, [this, p] {
            PickColorForPanel(p);
            // The clear button is shown only while the all-sides colour holds a value, whichever
            // border panel was clicked.
            btnDefBorderColor->setVisible(GetColorPanelValue(pnBorderColor) != NoColorValue);
            Change();
        });
    connect(btnDefBorderColor, &QToolButton::clicked, this, [this] {
        SetColorPanelValue(pnBorderColor, NoColorValue);
        btnDefBorderColor->hide();
        Change();
    });
    connect(pnlShadowColor, &TColorPanel::clicked, this, [this] {
        PickColorForPanel(pnlShadowColor);
        Change();
    });
    connect(btnDefShadowColor, &QToolButton::clicked, this, [this] {
        SetColorPanelValue(pnlShadowColor, NoColorValue);
        Change();
    });
    connect(btnOK, &QPushButton::clicked, this, &TfmCssBox::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenWebUrl(OnlineHelpBase + QStringLiteral("css/dlgbox.htm")); });
}

// Writes F into the controls while FUpdating is set, so the textChanged, currentTextChanged and
// toggled signals it raises return early instead of each rebuilding the preview.
void TfmCssBox::Show(const TBoxFields &F)
{
    FUpdating = true;
    edWidth->setText(F.Width);
    edHeight->setText(F.Height);
    edMargin->setText(F.Margin);
    edMarginTop->setText(F.MarginTop);
    edMarginRight->setText(F.MarginRight);
    edMarginBottom->setText(F.MarginBottom);
    edMarginLeft->setText(F.MarginLeft);
    edPadding->setText(F.Padding);
    edPaddingTop->setText(F.PaddingTop);
    edPaddingRight->setText(F.PaddingRight);
    edPaddingBottom->setText(F.PaddingBottom);
    edPaddingLeft->setText(F.PaddingLeft);
    QLineEdit *widths[] = {edBorderTop, edBorderRight, edBorderBottom, edBorderLeft};
    QComboBox *styles[] = {cbxBorderTopStyle, cbxBorderRightStyle, cbxBorderBottomStyle, cbxBorderLeftStyle};
    TColorPanel *colours[] = {pnBorderTopColor, pnBorderRightColor, pnBorderBottomColor, pnBorderLeftColor};
    edBorder->setText(F.Border.Width);
    SetStyle(cbxBorderStyle, F.Border.Style);
    SetPanelText(pnBorderColor, F.Border.Color);
    // F.Sides index 0 to 3 is top, right, bottom, left, matching the three arrays above.
    for (int s = 0; s < 4; ++s) {
        widths[s]->setText(F.Sides[s].Width);
        SetStyle(styles[s], F.Sides[s].Style);
        SetPanelText(colours[s], F.Sides[s].Color);
    }
    edRadius->setText(F.Radius);
    edTopLeftRadius->setText(F.RadiusTopLeft);
    edTopRightRadius->setText(F.RadiusTopRight);
    edBottomLeftRadius->setText(F.RadiusBottomLeft);
    edBottomRightRadius->setText(F.RadiusBottomRight);
    for (QWidget *w : FRadiusWidgets)
        w->setVisible(F.RadiusEditable);
    cbInset->setChecked(F.Inset);
    edX->setText(F.ShadowX);
    edY->setText(F.ShadowY);
    edBlur->setText(F.ShadowBlur);
    edSpread->setText(F.ShadowSpread);
    SetPanelText(pnlShadowColor, F.ShadowColor);
    FUpdating = false;
}

// Order matters here. Show fills the controls. FInitial is set to the parsed fields so that
// Fields() has a base while ShadowEditChanged syncs the sliders. FInitial is then replaced by
// Fields(), so the baseline is what the controls actually hold, and Change draws the first
// preview.
void TfmCssBox::Load()
{
    FStyleData.clear();
    TBoxFields f;
    if (FShadowOnly) {
        MainTabs->setTabVisible(0, false);
        MainTabs->setTabVisible(1, false);
        MainTabs->setCurrentIndex(2);
        PageControlMain->setCurrentWidget(tsShadow);
        // Clears both offsets before ReadBoxShadow, so an offset missing from FCode stays empty.
        f.ShadowX = f.ShadowY = QString();
        ReadBoxShadow(FCode, f);
    } else {
        f = ReadBoxDeclarations(FCode);
    }
    Show(f);
    FInitial = f;
    ShadowEditChanged();
    btnDefBorderColor->setVisible(GetColorPanelValue(pnBorderColor) != NoColorValue);
    ResetDiagram();
    // What the controls hold before the user acts: the base the answer is
    // compared with.
    FInitial = Fields();
    Change();
}

// Starts from a copy of FInitial, so any member not read from a control (such as RadiusEditable)
// carries over unchanged.
TBoxFields TfmCssBox::Fields() const
{
    TBoxFields F = FInitial;
    F.Width = edWidth->text();
    F.Height = edHeight->text();
    F.Margin = edMargin->text();
    F.MarginTop = edMarginTop->text();
    F.MarginRight = edMarginRight->text();
    F.MarginBottom = edMarginBottom->text();
    F.MarginLeft = edMarginLeft->text();
    F.Padding = edPadding->text();
    F.PaddingTop = edPaddingTop->text();
    F.PaddingRight = edPaddingRight->text();
    F.PaddingBottom = edPaddingBottom->text();
    F.PaddingLeft = edPaddingLeft->text();
    F.Border = {edBorder->text(), cbxBorderStyle->currentText(), PanelText(pnBorderColor)};
    const QLineEdit *widths[] = {edBorderTop, edBorderRight, edBorderBottom, edBorderLeft};
    const QComboBox *styles[] = {cbxBorderTopStyle, cbxBorderRightStyle, cbxBorderBottomStyle, cbxBorderLeftStyle};
    TColorPanel *colours[] = {pnBorderTopColor, pnBorderRightColor, pnBorderBottomColor, pnBorderLeftColor};
    for (int s = 0; s < 4; ++s)
        F.Sides[s] = {widths[s]->text(), styles[s]->currentText(), PanelText(colours[s])};
    F.Radius = edRadius->text();
    F.RadiusTopLeft = edTopLeftRadius->text();
    F.RadiusTopRight = edTopRightRadius->text();
    F.RadiusBottomLeft = edBottomLeftRadius->text();
    F.RadiusBottomRight = edBottomRightRadius->text();
    F.Inset = cbInset->isChecked();
    F.ShadowX = edX->text();
    F.ShadowY = edY->text();
    F.ShadowBlur = edBlur->text();
    F.ShadowSpread = edSpread->text();
    F.ShadowColor = PanelText(pnlShadowColor);
    F.ShortHands = cbShortHands->isChecked();
    return F;
}

QString TfmCssBox::PreviewPage() const
{
    // In the shadow form FCode holds only a value, so it is prefixed with "box-shadow=" before it
    // is passed on as declarations.
    return BoxPreviewPage(BoxPreviewDeclarations(FShadowOnly ? QStringLiteral("box-shadow=") + FCode : FCode, FInitial,
                                                 Fields()),
                          MainTabs->currentIndex() == 2);
}

// Copies the Sizes-tab border widths into their Borders-tab mirrors under FUpdating, so
// MirrorsChanged does not copy them back. It then reloads the preview HTML.
void TfmCssBox::Change()
{
    if (FUpdating)
        return;
    FUpdating = true;
    edBorder2->setText(edBorder->text());
    edBorderTop2->setText(edBorderTop->text());
    edBorderRight2->setText(edBorderRight->text());
    edBorderBottom2->setText(edBorderBottom->text());
    edBorderLeft2->setText(edBorderLeft->text());
    FUpdating = false;
    WebBrowser->setHtml(PreviewPage());
}

// Copies the Borders-tab widths back to the Sizes tab under the guard, then calls Change, which
// copies them forward again unchanged and redraws.
void TfmCssBox::MirrorsChanged()
{
    if (FUpdating)
        return;
    FUpdating = true;
    edBorder->setText(edBorder2->text());
    edBorderTop->setText(edBorderTop2->text());
    edBorderRight->setText(edBorderRight2->text());
    edBorderBottom->setText(edBorderBottom2->text());
    edBorderLeft->setText(edBorderLeft2->text());
    FUpdating = false;
    Change();
}

void TfmCssBox::ShadowEditChanged()
{
    if (FUpdating)
        return;
    FUpdating = true;
    // An offset emptied by the user, while it has focus and outside the shadow form, is refilled
    // with "0".
    for (QLineEdit *e : {edX, edY})
        if (e->text().isEmpty() && !FShadowOnly && e->hasFocus())
            e->setText(QStringLiteral("0"));
    // toInt() gives 0 for empty or non-numeric text, and setValue clamps to the slider range. For
    // example "45" puts tbX at 30 but leaves the edit at "45", because the slider's valueChanged
    // hits the FUpdating guard in ShadowTrackChanged.
    tbX->setValue(edX->text().toInt());
    tbY->setValue(edY->text().toInt());
    // Empty blur or spread leaves its slider where it was.
    if (!edBlur->text().isEmpty())
        tbBlur->setValue(edBlur->text().toInt());
    if (!edSpread->text().isEmpty())
        tbSpread->setValue(edSpread->text().toInt());
    FUpdating = false;
    Change();
}

void TfmCssBox::ShadowTrackChanged()
{
    if (FUpdating)
        return;
    FUpdating = true;
    // One slot serves all four sliders, so sender() decides which edit receives the new value.
    QSlider *moved = qobject_cast<QSlider *>(sender());
    if (moved == tbX)
        edX->setText(QString::number(tbX->value()));
    else if (moved == tbY)
        edY->setText(QString::number(tbY->value()));
    else if (moved == tbBlur)
        edBlur->setText(QString::number(tbBlur->value()));
    else if (moved == tbSpread)
        edSpread->setText(QString::number(tbSpread->value()));
    FUpdating = false;
    Change();
}

void TfmCssBox::ResetDiagram()
{
    for (QFrame *f : {shMargin, shBorder, shPadding, shContent})
        Paint(f, f->property("normalColour").toString());
}

bool TfmCssBox::eventFilter(QObject *Watched, QEvent *Event)
{
    // Line edits get the step keys and select-all on mouse release. The release still passes on
    // (returns false), so the click is handled normally before the text is selected.
    if (auto *e = qobject_cast<QLineEdit *>(Watched)) {
        if (Event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(Event);
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
                // The whole number at the start; a unit after it is dropped.
                static const QRegularExpression number(QStringLiteral("^-?[0-9]+"));
                // Dots are removed before the leading integer is matched. For example, "12px" with
                // Up becomes "13", "-3" with Down becomes "-4", and text with no leading digits
                // counts as 0, so Up gives "1".
                const QString digits = e->text().remove(u'.');
                const QRegularExpressionMatch m = number.match(digits);
                const int value = m.hasMatch() ? m.captured(0).toInt() : 0;
                e->setText(QString::number(value + (k->key() == Qt::Key_Up ? 1 : -1)));
                e->selectAll();
                // Returning true consumes the arrow key so the edit does not also move its cursor.
                return true;
            }
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            e->selectAll();
        }
        return false;
    }
    if (Event->type() == QEvent::Enter) {
        // Entering a diagram frame first resets all four colours, then highlights only the entered
        // one. The frame that directly holds shContent is skipped.
        if (auto *shape = qobject_cast<QFrame *>(Watched); shape && shape != shContent->parentWidget()) {
            ResetDiagram();
            if (shape == shMargin || shape == shBorder || shape == shPadding || shape == shContent)
                Paint(shape, QStringLiteral("#DAE7F3"));
        }
    } else if (Event->type() == QEvent::Leave && (Watched == shMargin || Watched == tsBox)) {
        ResetDiagram();
    }
    return false;
}

void TfmCssBox::Confirm()
{
    // In the shadow form FCode is rewritten with a single shadow value only when some field
    // differs from the baseline. Otherwise FCode keeps its exact text.
    if (FShadowOnly) {
        // A shadow the user left alone comes back as it was written.
        if (!BoxChangedLines(FInitial, Fields()).isEmpty())
            FCode = BoxShadowValue(Fields());
    }
    else
        FCode = BoxChangedLines(FInitial, Fields());
    accept();
}

// Load must run after FCode is set and before exec. On Cancel, Code is left untouched and false is
// returned.
bool ShowBoxDialog(QString &Code)
{
    TfmCssBox dialog(QApplication::activeWindow());
    dialog.FCode = Code;
    dialog.Load();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Code = dialog.FCode;
    return true;
}

bool ShowBoxShadowDialog(QString &Code)
{
    TfmCssBox dialog(QApplication::activeWindow());
    // The flag must be set before Load, which hides the Sizes and Borders tabs and parses FCode as
    // a bare shadow value.
    dialog.FShadowOnly = true;
    dialog.FCode = Code;
    dialog.Load();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Code = dialog.FCode;
    return true;
}
