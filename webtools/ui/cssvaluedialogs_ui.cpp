/*
 * Builds four modal CSS dialogs (a selector builder, a number-and-unit editor, a text-shadow
 * editor and a gradient editor) and wires them, together with the box dialogs from cssboxdialog.h,
 * into global hooks in InstallCssValueDialogs. Each Show function creates its dialog on the stack,
 * seeds it from the caller's string and runs exec. It writes back only on acceptance and returns
 * false on cancel. The shadow and gradient dialogs hold their generated value in Code and an HTML
 * preview in FPage, and rebuild both in Change whenever a control moves; a web view with
 * JavaScript off renders the page. In the shadow dialog the edits and sliders mirror each other,
 * and the UpdateControls flag breaks the loop between them.
 */
#include "cssvaluedialogs_ui.h"

#include "appsettings.h"
#include "cmd_codetools.h"
#include "cmd_css.h"
#include "colorpanel.h"
#include "completioninsert.h"
#include "cssboxdialog.h"
#include "constants.h"
#include "doctyping.h"
#include "cssvaluedialogs.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "registry.h"
#include "screencolorpicker.h"
#include "colorpicker.h"
#include "services.h"
#include "specialwords.h"
#include "uitexts.h"
#include "webengine.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <class T> T *Named(T *W, const char *Name)
{
    W->setObjectName(QLatin1String(Name));
    return W;
}

// An editable combo for typed element or pseudo-class names. NoInsert keeps typed text out of the
// item list, so the list holds only the offered choices.
QComboBox *ElementBox(const char *Name)
{
    auto *box = Named(new QComboBox, Name);
    box->setEditable(true);
    box->setMaxVisibleItems(20);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

// ---- New Selector ----------------------------------------------------------

TfmCssNewSelector::TfmCssNewSelector(QWidget *Owner) : QDialog(Owner)
{
    // Lays out the entry row with its Add button and the collected-selector list with delete, up
    // and down buttons. Below come the single/separate radio pair, the two-group wizard joined by
    // a combinator, and the button row.
    setObjectName(QStringLiteral("fmCssNewSelector"));
    setWindowTitle(QStringLiteral("New Selector"));
    auto *main = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    auto *selLabel = new QLabel(QStringLiteral("Se&lectors:"));
    lbSelectors = Named(new QListWidget, "lbSelectors");
    selLabel->setBuddy(lbSelectors);
    edSelector = Named(new QLineEdit, "edSelector");
    btnAdd = Named(new QPushButton(QStringLiteral("Add >>")), "btnAdd");
    // BitBtn1 is the icon-only remove button; later it is wired to RemoveSelector, and so is the
    // Delete key on the list.
    BitBtn1 = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogDiscardButton), QString()), "BitBtn1");
    btnUp = Named(new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString()), "btnUp");
    btnDown = Named(new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString()), "btnDown");
    top->addWidget(new QLabel(QStringLiteral("Selector:")), 0, 0);
    top->addWidget(edSelector, 1, 0);
    top->addWidget(btnAdd, 1, 1);
    top->addWidget(selLabel, 0, 2);
    // The list spans rows 1 to 4 of column 2, so it runs alongside the entry, both radio buttons
    // and the space below them.
    top->addWidget(lbSelectors, 1, 2, 4, 1);
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(BitBtn1);
    listButtons->addWidget(btnUp);
    listButtons->addWidget(btnDown);
    listButtons->addStretch();
    top->addLayout(listButtons, 1, 3, 4, 1);
    rbSingle = Named(new QRadioButton(QStringLiteral("Insert as si&ngle selector")), "rbSingle");
    rbSeparate = Named(new QRadioButton(QStringLiteral("Insert as sep&arate selectors")), "rbSeparate");
    // rbSingle is the default until the stored SingleSelector choice, if there is one, is read
    // further down.
    rbSingle->setChecked(true);
    top->addWidget(rbSingle, 2, 0, 1, 2);
    top->addWidget(rbSeparate, 3, 0, 1, 2);
    main->addLayout(top);

    main->addWidget(new QLabel(QStringLiteral("<b>Selector Wizard</b>")));
    main->addWidget(new QLabel(QStringLiteral("Use the wizard below to generate a new selector.")));

    // Builds one "Apply style to" group and hands its widgets back through the reference
    // parameters, so the same code fills both the gbFirst and gbSecond member sets. Each group's
    // QButtonGroup makes Class and ID exclusive only with each other.
    auto group = [this](const char *GroupName, QComboBox *&Html, QRadioButton *&Class, QRadioButton *&Id,
                        QLineEdit *&Edit, QComboBox *&Pseudo, const char *HtmlName, const char *ClassName,
                        const char *IdName, const char *EditName, const char *PseudoName) {
        auto *g = Named(new QGroupBox(QStringLiteral("Apply style to")), GroupName);
        auto *form = new QGridLayout(g);
        Html = ElementBox(HtmlName);
        Pseudo = ElementBox(PseudoName);
        Class = Named(new QRadioButton(QStringLiteral("&Class:")), ClassName);
        Id = Named(new QRadioButton(QStringLiteral("&ID:")), IdName);
        // Class starts checked, so typed text is treated as a class until ID is chosen.
        Class->setChecked(true);
        auto *buttons = new QButtonGroup(g);
        buttons->addButton(Class);
        buttons->addButton(Id);
        Edit = Named(new QLineEdit, EditName);
        auto *htmlLabel = new QLabel(QStringLiteral("&HTML element:"));
        htmlLabel->setBuddy(Html);
        auto *pseudoLabel = new QLabel(QStringLiteral("&Pseudo class:"));
        pseudoLabel->setBuddy(Pseudo);
        form->addWidget(htmlLabel, 0, 0);
        form->addWidget(Html, 0, 1, 1, 2);
        form->addWidget(Class, 1, 0);
        form->addWidget(Id, 1, 1);
        form->addWidget(Edit, 1, 2);
        form->addWidget(pseudoLabel, 2, 0);
        form->addWidget(Pseudo, 2, 1, 1, 2);
        return g;
    };
    gbFirst = group("gbFirst", lbHTML, rbClass, rbID, cbxClass, lbPseudoElement, "lbHTML", "rbClass", "rbID",
                    "cbxClass", "lbPseudoElement");
    // The second group's class radio is named tbClass2, and the rest of the file uses that name.
    gbSecond = group("gbSecond", lbHTML2, tbClass2, rbID2, cbxClass2, lbPseudoElement2, "lbHTML2", "tbClass2",
                     "rbID2", "cbxClass2", "lbPseudoElement2");
    cbxCombinator = Named(new QComboBox, "cbxCombinator");
    cbxCombinator->addItems(SelectorCombinatorNames());
    auto *wizard = new QHBoxLayout;
    wizard->addWidget(gbFirst);
    auto *comb = new QVBoxLayout;
    comb->addWidget(new QLabel(QStringLiteral("Combinator:")));
    comb->addWidget(cbxCombinator);
    comb->addStretch();
    wizard->addLayout(comb);
    wizard->addWidget(gbSecond);
    main->addLayout(wizard);
    // The second group stays hidden until CombinatorChanged selects a combinator above index 0.
    gbSecond->hide();

    auto *buttons = new QHBoxLayout;
    btnHelp = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString()), "btnHelp");
    btnHelp->setToolTip(QStringLiteral("Help"));
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnOK->setDefault(true);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // Showing: the first group's caption, the stored choice, the element lists.
    gbFirst->setTitle(gbSecond->title());
    {
        // A stored SingleSelector flag picks the radio. When the key or value is absent, or
        // ReadBool throws ERegistryException (which is swallowed), rbSingle stays checked.
        TRegistry reg;
        if (reg.OpenKey(ProductKey, false) && reg.ValueExists(QStringLiteral("SingleSelector"))) {
            try {
                (reg.ReadBool(QStringLiteral("SingleSelector")) ? rbSingle : rbSeparate)->setChecked(true);
            } catch (const ERegistryException &) {
            }
        }
    }
    // The element list starts with the universal selector "*", followed by the tag names from the
    // active doctype's markup profile; both HTML boxes get the same list.
    QStringList elements{QStringLiteral("*")};
    for (const TMarkupProfileTag &tag : ReadMarkupProfileTags(GetActiveDoctypeName(), false))
        elements << tag.Name;
    lbHTML->addItems(elements);
    lbHTML2->addItems(elements);
    lbPseudoElement->addItems(SelectorPseudoClasses());
    lbPseudoElement2->addItems(SelectorPseudoClasses());
    // Index -1 leaves each box blank, so the wizard starts with no element or pseudo class chosen.
    for (QComboBox *box : {lbHTML, lbHTML2, lbPseudoElement, lbPseudoElement2})
        box->setCurrentIndex(-1);
    cbxCombinator->setCurrentIndex(0);

    // These connections are made after the boxes are filled and cleared, so the setup above does
    // not trigger RebuildSelector.
    for (QComboBox *box : {lbHTML, lbHTML2, lbPseudoElement, lbPseudoElement2})
        connect(box, &QComboBox::currentTextChanged, this, &TfmCssNewSelector::RebuildSelector);
    connect(cbxCombinator, &QComboBox::currentIndexChanged, this, &TfmCssNewSelector::CombinatorChanged);
    // textEdited fires only when the user types, not on the setText inside PrefixChanged, so
    // rewriting the prefix there does not re-enter PrefixChanged.
    connect(cbxClass, &QLineEdit::textEdited, this, [this] { PrefixChanged(true); });
    connect(cbxClass2, &QLineEdit::textEdited, this, [this] { PrefixChanged(false); });
    for (QRadioButton *b : {rbClass, rbID})
        connect(b, &QRadioButton::toggled, this, [this](bool On) {
            // toggled fires for the button turned off as well as the one turned on; acting only on
            // On runs PrefixChanged once per switch.
            if (On)
                PrefixChanged(true);
        });
    for (QRadioButton *b : {tbClass2, rbID2})
        connect(b, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                PrefixChanged(false);
        });
    connect(btnAdd, &QPushButton::clicked, this, &TfmCssNewSelector::AddSelector);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmCssNewSelector::RemoveSelector);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelector(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelector(1); });
    // WidgetShortcut limits Delete to times when the list has focus, so Delete in the line edits
    // still deletes text.
    auto *del = new QShortcut(QKeySequence(Qt::Key_Delete), lbSelectors);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &TfmCssNewSelector::RemoveSelector);
    connect(btnOK, &QPushButton::clicked, this, &TfmCssNewSelector::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { OpenWebUrl(OnlineHelpBase + QStringLiteral("css/dlgselector.htm")); });
}

// Rebuilds the entry line from both groups and the combinator index. The second group's texts are
// passed every time, even while that group is hidden.
void TfmCssNewSelector::RebuildSelector()
{
    edSelector->setText(BuildWizardSelector({lbHTML->currentText(), cbxClass->text(), lbPseudoElement->currentText()},
                                            cbxCombinator->currentIndex(),
                                            {lbHTML2->currentText(), cbxClass2->text(), lbPseudoElement2->currentText()}));
    // Moving the cursor to the end lets the user keep typing after the generated selector.
    edSelector->setCursorPosition(int(edSelector->text().size()));
}

// Normalises one group's class or ID text with PrefixClassOrId, based on that group's ID radio,
// and writes it back only when it differs. After a radio click, focus and the cursor go to the end
// of that edit so typing can continue; then the selector is rebuilt.
void TfmCssNewSelector::PrefixChanged(bool First)
{
    QLineEdit *edit = First ? cbxClass : cbxClass2;
    const bool id = First ? rbID->isChecked() : rbID2->isChecked();
    const QString text = PrefixClassOrId(edit->text(), id);
    if (text != edit->text())
        edit->setText(text);
    edit->setFocus();
    edit->setCursorPosition(int(text.size()));
    RebuildSelector();
}

// Index 0 means no combinator: only the first group shows, and it is bold. Any higher index shows
// the second group in bold instead and retitles the first: 1 gives strAncestor, 2 gives strParent,
// 3 and above give strSibling. For example, picking index 2 shows gbSecond in bold and titles
// gbFirst strParent.
void TfmCssNewSelector::CombinatorChanged()
{
    const int c = cbxCombinator->currentIndex();
    gbSecond->setVisible(c > 0);
    QFont bold = gbFirst->font();
    bold.setBold(c == 0);
    gbFirst->setFont(bold);
    bold.setBold(c > 0);
    gbSecond->setFont(bold);
    gbFirst->setTitle(c == 1   ? strAncestor
                      : c == 2 ? strParent
                      : c >= 3 ? strSibling
                               : QStringLiteral("Apply style to"));
    RebuildSelector();
}

// Ignores an empty entry. Otherwise it appends the entry (duplicates included), selects it as the
// last row and returns focus to the entry for the next one.
void TfmCssNewSelector::AddSelector()
{
    if (edSelector->text().isEmpty())
        return;
    lbSelectors->addItem(edSelector->text());
    edSelector->setFocus();
    lbSelectors->setCurrentRow(lbSelectors->count() - 1);
}

// takeItem gives up ownership, so the item must be deleted here. The selection then stays on the
// same row, or moves to the new last row: removing row 2 of 3 selects min(2, 1) = 1, while
// removing row 0 selects the former row 1, now row 0.
void TfmCssNewSelector::RemoveSelector()
{
    const int row = lbSelectors->currentRow();
    if (row < 0)
        return;
    delete lbSelectors->takeItem(row);
    if (lbSelectors->count() > 0)
        lbSelectors->setCurrentRow(std::min(row, lbSelectors->count() - 1));
}

// Delta -1 moves the current item up and +1 moves it down. With no selection, or at either end,
// nothing happens; for example, row 0 with Delta -1 gives to = -1 and returns.
void TfmCssNewSelector::MoveSelector(int Delta)
{
    const int row = lbSelectors->currentRow();
    const int to = row + Delta;
    if (row < 0 || to < 0 || to >= lbSelectors->count())
        return;
    QListWidgetItem *item = lbSelectors->takeItem(row);
    lbSelectors->insertItem(to, item);
    lbSelectors->setCurrentRow(to);
}

// Saves the single/separate choice for the next opening, joins the list entries in their shown
// order according to that choice, and accepts. An empty list is accepted too and gives whatever
// JoinSelectorEntries returns for no entries.
void TfmCssNewSelector::Confirm()
{
    {
        TRegistry reg;
        if (reg.OpenKey(ProductKey, true))
            reg.WriteBool(QStringLiteral("SingleSelector"), rbSingle->isChecked());
    }
    QStringList entries;
    for (int i = 0; i < lbSelectors->count(); ++i)
        entries << lbSelectors->item(i)->text();
    FCode = JoinSelectorEntries(entries, rbSingle->isChecked());
    FSingle = rbSingle->isChecked();
    accept();
}

// Code and Single are written only on OK; on Cancel both keep their values and false comes back.
bool ShowNewSelectorDialog(QString &Code, bool &Single)
{
    TfmCssNewSelector dialog(QApplication::activeWindow());
    dialog.FCode = Code;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Code = dialog.FCode;
    Single = dialog.FSingle;
    return true;
}

// ---- Edit Value ------------------------------------------------------------

TBlankableSpinBox::TBlankableSpinBox(QWidget *Parent) : QDoubleSpinBox(Parent)
{
    // FBlank follows every user edit, so clearing the text sets it and typing a digit afterwards
    // clears it again.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) { FBlank = Text.trimmed().isEmpty(); });
}

// Empty or whitespace-only text counts as Acceptable, so the user can leave the field blank and
// still press OK; ShowEditValueDialog then returns no number.
QValidator::State TBlankableSpinBox::validate(QString &Text, int &Pos) const
{
    if (Text.trimmed().isEmpty())
        return QValidator::Acceptable;
    return QDoubleSpinBox::validate(Text, Pos);
}

// Because a blank text maps to the current value, clearing the field never changes value(), and
// valueChanged does not fire for it.
double TBlankableSpinBox::valueFromText(const QString &Text) const
{
    // A blank box keeps the number it had: the arrows go on from there.
    return Text.trimmed().isEmpty() ? value() : QDoubleSpinBox::valueFromText(Text);
}

// While blank, the box shows no text, whatever value it holds.
QString TBlankableSpinBox::textFromValue(double Value) const
{
    return FBlank ? QString() : QDoubleSpinBox::textFromValue(Value);
}

// An arrow press on a blank box first restores the held value as text and then steps from it. For
// example, a box cleared while holding 12, with step 1, shows 13 after one up step.
void TBlankableSpinBox::stepBy(int Steps)
{
    if (FBlank) {
        FBlank = false;
        lineEdit()->setText(QDoubleSpinBox::textFromValue(value()));
    }
    QDoubleSpinBox::stepBy(Steps);
}

// A parentless dialog with one spin box plus a units combo and a percent sign, both hidden until
// ShowEditValueDialog reveals one of them. The C locale keeps the decimal separator a dot whatever
// the system locale. Keyboard tracking makes valueChanged fire on each keystroke, so the change
// flag sees typed values.
TfmEditNum::TfmEditNum() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("fmEditNum"));
    setWindowTitle(QStringLiteral("Edit Value"));
    auto *grid = new QGridLayout(this);
    edValue = Named(new TBlankableSpinBox, "edValue");
    edValue->setLocale(QLocale::c());
    edValue->setRange(-5000, 5000);
    edValue->setKeyboardTracking(true);
    cbxUnits = Named(new QComboBox, "cbxUnits");
    cbxUnits->setEditable(true);
    cbxUnits->setInsertPolicy(QComboBox::NoInsert);
    auto *valueLabel = new QLabel(QStringLiteral("&Value:"));
    valueLabel->setBuddy(edValue);
    lbUnits = new QLabel(QStringLiteral("&Units:"));
    lbUnits->setBuddy(cbxUnits);
    lbPercent = Named(new QLabel(QStringLiteral("%")), "lbPercent");
    grid->addWidget(valueLabel, 0, 0);
    grid->addWidget(edValue, 0, 1);
    grid->addWidget(lbPercent, 0, 2);
    grid->addWidget(lbUnits, 1, 0);
    grid->addWidget(cbxUnits, 1, 1);
    lbUnits->hide();
    cbxUnits->hide();
    lbPercent->hide();
    auto *buttons = new QHBoxLayout;
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Kind 1 shows the unit list split from Units on "|" (for example, "px|em" gives two items), Kind
// 2 shows a percent sign, and any other Kind shows neither. The incoming value is split into
// number and unit, and the spin box's decimals and step are derived from how the number was
// written.
bool ShowEditValueDialog(QString &Value, int Kind, const QString &Units, bool UnitFromList)
{
    TfmEditNum dialog;
    if (Kind == 1) {
        dialog.lbUnits->show();
        dialog.cbxUnits->show();
        dialog.cbxUnits->clear();
        if (!Units.isEmpty())
            dialog.cbxUnits->addItems(Units.split(u'|'));
    } else if (Kind == 2) {
        dialog.lbPercent->show();
    }
    const TEditValueSplit split = SplitEditValue(Value);
    QStringList unitList;
    for (int i = 0; i < dialog.cbxUnits->count(); ++i)
        unitList << dialog.cbxUnits->itemText(i);
    // A number that does not parse shows as 0. Unless the user then changes it, the original
    // split.Number text is what goes back.
    bool ok = false;
    const double number = split.Number.toDouble(&ok);
    TBlankableSpinBox *spin = dialog.edValue;
    const int opening = EditValueOpeningDecimals(split.Digits);
    // Decimals are at least what the number holds, so setValue does not round it. An opening with
    // one decimal steps by 0.1; any other opening, including none, steps by 0.01.
    spin->setDecimals(std::max(opening, EditValueHeldDecimals(number)));
    spin->setSingleStep(opening == 1 ? 0.1 : 0.01);
    spin->setValue(ok ? number : 0);
    // When free units are allowed (UnitFromList false) and the value has a unit, that unit is
    // typed into the combo as written, even if it is not in the list. Otherwise the index from
    // EditValueUnitIndex is selected.
    const int unitIndex = EditValueUnitIndex(unitList, split.Unit, UnitFromList);
    if (!split.Unit.isEmpty() && !UnitFromList)
        dialog.cbxUnits->setEditText(split.Unit);
    else
        dialog.cbxUnits->setCurrentIndex(unitIndex);
    // changed starts false and becomes true on any value change or keystroke; it decides whether
    // the spin box text or the original number text is returned.
    bool changed = false;
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, &dialog, [spin, &changed](double V) {
        changed = true;
        // After each change the step follows the decimals of the new value: 0 decimals steps by 1,
        // 1 by 0.1, anything else by 0.01.
        const int d = EditValueChangeDecimals(V);
        spin->setSingleStep(d == 0 ? 1 : d == 1 ? 0.1 : 0.01);
        // Never fewer decimals than the value holds: the control would round it.
        const int shown = std::max(d, EditValueHeldDecimals(V));
        if (shown != spin->decimals())
            spin->setDecimals(shown);
    });
    // findChild reaches the spin box's own line edit. textEdited catches typing that leaves the
    // value unchanged, such as clearing the field, which valueChanged would miss.
    QObject::connect(spin->findChild<QLineEdit *>(), &QLineEdit::textEdited, &dialog, [&changed] { changed = true; });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The number the user left alone goes back as it came, beyond the
    // spin edit's range or decimals included.
    const QString numberText = spin->Blank() ? QString() : changed ? spin->cleanText() : split.Number;
    // The unit is the combo's current text, which may be typed rather than listed. It is read even
    // when the combo stays hidden for Kind 0 or 2, and JoinEditValue also receives Kind.
    Value = JoinEditValue(numberText, Kind, dialog.cbxUnits->currentText());
    return true;
}

// ---- Text Shadow -----------------------------------------------------------

TfmCssTextShadow::TfmCssTextShadow(QWidget *Owner) : QDialog(Owner)
{
    // Lays out the color panel with its clear button, three edit/slider rows, the presets, a
    // hidden warning and the buttons on the left, and the preview area with bold and background
    // toggles on the right. The web view itself is created on the first Load.
    setObjectName(QStringLiteral("fmCssTextShadow"));
    setWindowTitle(QStringLiteral("Text Shadow"));
    auto *main = new QHBoxLayout(this);
    auto *left = new QGridLayout;
    pnlColor = Named(new TColorPanel, "pnlColor");
    pnlColor->setMinimumSize(40, 22);
    btnDefColor = Named(new QToolButton, "btnDefColor");
    btnDefColor->setText(QStringLiteral("x"));
    left->addWidget(new QLabel(QStringLiteral("Color:")), 0, 0);
    left->addWidget(pnlColor, 0, 1);
    left->addWidget(btnDefColor, 0, 2);
    // Each row pairs an edit that accepts only an optional minus sign and digits with a slider
    // from Min to 20. The slider does not bound the edit: a typed 40 stays in the text while the
    // slider clamps at 20.
    auto row = [&](int Row, const char *Caption, QLineEdit *&Edit, QSlider *&Track, const char *EditName,
                   const char *TrackName, int Min, const char *Initial) {
        Edit = Named(new QLineEdit(QLatin1String(Initial)), EditName);
        Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), Edit));
        Edit->setMaximumWidth(60);
        Track = Named(new QSlider(Qt::Horizontal), TrackName);
        Track->setRange(Min, 20);
        left->addWidget(new QLabel(QLatin1String(Caption)), Row, 0);
        left->addWidget(Edit, Row, 1);
        left->addWidget(new QLabel(QStringLiteral("px")), Row, 2);
        left->addWidget(Track, Row, 3);
    };
    // The offset sliders run from -20 to 20 and blur from 0 to 20; the edits start at 1, 1 and 3,
    // and the sliders stay at 0 until Load syncs them.
    row(1, "X offset:", edX, tbX, "edX", "tbX", -20, "1");
    row(2, "Y offset:", edY, tbY, "edY", "tbY", -20, "1");
    row(3, "Blur:", edBlur, tbBlur, "edBlur", "tbBlur", 0, "3");
    cbxPresets = Named(new QComboBox, "cbxPresets");
    auto *presetLabel = new QLabel(QStringLiteral("&Presets:"));
    presetLabel->setBuddy(cbxPresets);
    left->addWidget(presetLabel, 4, 0);
    left->addWidget(cbxPresets, 4, 1, 1, 3);
    htmWarning = Named(new QLabel, "htmWarning");
    htmWarning->setText(QStringLiteral("\u26A0 Existing shadow will be replaced."));
    htmWarning->hide();
    left->addWidget(htmWarning, 5, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    left->addLayout(buttons, 6, 0, 1, 4);
    main->addLayout(left);

    auto *right = new QVBoxLayout;
    pnlPreview = Named(new QWidget, "pnlPreview");
    pnlPreview->setMinimumSize(320, 200);
    auto *previewLayout = new QVBoxLayout(pnlPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    right->addWidget(pnlPreview, 1);
    auto *look = new QHBoxLayout;
    auto tool = [&](const char *Name, const QString &Text) {
        auto *b = Named(new QToolButton, Name);
        b->setText(Text);
        b->setCheckable(true);
        look->addWidget(b);
        return b;
    };
    btnBold = tool("btnBold", QStringLiteral("B"));
    btnWhite = tool("btnWhite", QStringLiteral("White"));
    btnGray = tool("btnGray", QStringLiteral("Gray"));
    btnBlack = tool("btnBlack", QStringLiteral("Black"));
    // The exclusive button group makes the three backgrounds act as radio choices, starting on
    // White; Bold toggles on its own.
    auto *backgrounds = new QButtonGroup(this);
    backgrounds->setExclusive(true);
    for (QToolButton *b : {btnWhite, btnGray, btnBlack})
        backgrounds->addButton(b);
    btnWhite->setChecked(true);
    look->addStretch();
    right->addLayout(look);
    main->addLayout(right, 1);

    AttachAlphaColorImage(pnlColor);
    SetColorPanelValue(pnlColor, HexToColor(QStringLiteral("808080")));
    cbxPresets->addItem(QStringLiteral("<none>"));
    for (const TTextShadowPreset &p : TextShadowPresets())
        cbxPresets->addItem(QString::fromUtf16(p.Name));

    // textChanged also fires on setText, so programmatic updates reach EditChanged as well;
    // UpdateControls makes those calls return early.
    for (QLineEdit *e : {edX, edY, edBlur})
        connect(e, &QLineEdit::textChanged, this, &TfmCssTextShadow::EditChanged);
    for (QSlider *t : {tbX, tbY, tbBlur})
        connect(t, &QSlider::valueChanged, this, &TfmCssTextShadow::TrackChanged);
    // activated fires only on a user pick, not on the setCurrentIndex(0) calls that reset the
    // combo after manual edits.
    connect(cbxPresets, &QComboBox::activated, this, &TfmCssTextShadow::ApplyPreset);
    connect(pnlColor, &TColorPanel::clicked, this, [this] {
        PickColorForPanel(pnlColor);
        cbxPresets->setCurrentIndex(0);
        Change();
    });
    connect(btnDefColor, &QToolButton::clicked, this, [this] {
        // Sets the panel to NoColorValue and regenerates. Unlike a picked color, this leaves the
        // preset selection as it is.
        SetColorPanelValue(pnlColor, NoColorValue);
        Change();
    });
    for (QToolButton *b : {btnBold, btnWhite, btnGray, btnBlack})
        connect(b, &QToolButton::toggled, this, [this] { Change(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Maps the toggles to 0 for white, 1 for gray and 2 for black, the same numbering ApplyPreset
// reads from a preset's Background.
int TfmCssTextShadow::Background() const { return btnGray->isChecked() ? 1 : btnBlack->isChecked() ? 2 : 0; }

// With several shadows, shows the replacement warning and grows the dialog by 24 px to fit it.
// BlackSwatch sets the panel to color 0, and an explicit color, if present, then overrides it. The
// edits are filled while UpdateControls is set, so their textChanged does nothing. EditChanged
// then syncs the sliders once, and Change builds Code and FPage. The view is created only on the
// first Load and loads FPage immediately, because Change had no view to show it in.
void TfmCssTextShadow::Load(const QString &Value)
{
    const TTextShadowFields f = ReadTextShadow(Value);
    if (f.SeveralShadows) {
        htmWarning->show();
        resize(width(), height() + 24);
    }
    if (f.BlackSwatch)
        SetColorPanelValue(pnlColor, 0);
    if (f.ColorSet)
        SetColorPanelValue(pnlColor, HexToColor(ParseColorTextToHex(f.Color)), f.Color);
    UpdateControls = true;
    edX->setText(f.X);
    edY->setText(f.Y);
    edBlur->setText(f.Blur);
    UpdateControls = false;
    EditChanged();
    Change();
    cbxPresets->setCurrentIndex(0);
    if (!WebkitBrowser) {
        WebkitBrowser = new QWebEngineView(pnlPreview);
        WebkitBrowser->setObjectName(QStringLiteral("WebkitBrowser"));
        auto *page = new QWebEnginePage(PreviewProfile(), WebkitBrowser);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        WebkitBrowser->setPage(page);
        WebkitBrowser->setEnabled(false);
        pnlPreview->layout()->addWidget(WebkitBrowser);
        WebkitBrowser->setHtml(FPage);
    }
}

// Regenerates Code from the three edit texts and the color panel's text, then wraps it in the
// preview page together with the rule's Css and the bold/background style. Until Load creates the
// view, only FPage is updated.
void TfmCssTextShadow::Change()
{
    Code = TextShadowCode(edX->text(), edY->text(), edBlur->text(), GetColorPanelText(pnlColor));
    FPage = TextShadowPreviewPage(TextShadowPageStyle(btnBold->isChecked(), Background()), Css, Code);
    if (WebkitBrowser)
        WebkitBrowser->setHtml(FPage);
}

void TfmCssTextShadow::EditChanged()
{
    if (UpdateControls)
        return;
    UpdateControls = true;
    tbX->setValue(edX->text().toInt());
    tbY->setValue(edY->text().toInt());
    tbBlur->setValue(edBlur->text().toInt());
    cbxPresets->setCurrentIndex(0);
    UpdateControls = false;
    Change();
}

// Mirrors in the other direction, rewriting all three edits from their sliders. An X of 40 typed
// earlier therefore becomes 20 as soon as any slider moves, because the X slider was clamped at
// 20.
void TfmCssTextShadow::TrackChanged()
{
    if (UpdateControls)
        return;
    UpdateControls = true;
    edX->setText(QString::number(tbX->value()));
    edY->setText(QString::number(tbY->value()));
    edBlur->setText(QString::number(tbBlur->value()));
    cbxPresets->setCurrentIndex(0);
    UpdateControls = false;
    Change();
}

void TfmCssTextShadow::ApplyPreset(int Index)
{
    if (Index <= 0 || Index > TextShadowPresets().size())
        return;
    const TTextShadowPreset &p = TextShadowPresets()[Index - 1];
    UpdateControls = true;
    edX->setText(QString::number(p.X));
    edY->setText(QString::number(p.Y));
    edBlur->setText(QString::number(p.Blur));
    tbX->setValue(p.X);
    tbY->setValue(p.Y);
    tbBlur->setValue(p.Blur);
    const QString colour = QString::fromUtf16(p.Color);
    SetColorPanelValue(pnlColor, HexToColor(colour), colour);
    (p.Background == 1 ? btnGray : p.Background == 2 ? btnBlack : btnWhite)->setChecked(true);
    UpdateControls = false;
    Change();
    cbxPresets->setCurrentIndex(Index);
}

bool ShowTextShadowDialog(QString &Code, const QString &Css)
{
    TfmCssTextShadow dialog(QApplication::activeWindow());
    dialog.Css = Css;
    dialog.Load(Code);
    // Code right after Load is the dialog's own rendering of the input; it is the baseline for
    // telling whether the user changed anything. An empty input always takes the generated shadow.
    const QString loaded = dialog.Code;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A shadow the user left alone comes back as it was written.
    if (dialog.Code != loaded || Code.trimmed().isEmpty())
        Code = dialog.Code;
    return true;
}

// ---- Gradient --------------------------------------------------------------

TfmCssGradient::TfmCssGradient(QWidget *Owner) : QDialog(Owner)
{
    // Unlike the text-shadow dialog, this one creates its preview view in the constructor, so
    // Change can always load into it. Both colors start from a default-constructed
    // TGradientFields.
    setObjectName(QStringLiteral("fmCssGradient"));
    setWindowTitle(QStringLiteral("Gradient Assistant"));
    auto *main = new QHBoxLayout(this);
    auto *left = new QGridLayout;
    cbxType = Named(new QComboBox, "cbxType");
    cbxType->addItems(GradientTypeNames());
    pnlColor1 = Named(new TColorPanel, "pnlColor1");
    pnlColor2 = Named(new TColorPanel, "pnlColor2");
    for (TColorPanel *p : {pnlColor1, pnlColor2}) {
        p->setMinimumSize(40, 22);
        AttachAlphaColorImage(p);
    }
    RzBitBtn1 = Named(new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString()), "RzBitBtn1");
    RzBitBtn1->setToolTip(QStringLiteral("Swap colors"));
    htmWarning = Named(new QLabel(QStringLiteral("\u26A0 Existing gradient will be replaced.")), "htmWarning");
    htmWarning->hide();
    left->addWidget(new QLabel(QStringLiteral("Gradient Type:")), 0, 0);
    left->addWidget(cbxType, 0, 1, 1, 2);
    left->addWidget(new QLabel(QStringLiteral("Color 1:")), 1, 0);
    left->addWidget(pnlColor1, 1, 1);
    left->addWidget(RzBitBtn1, 1, 2, 2, 1);
    left->addWidget(new QLabel(QStringLiteral("Color 2:")), 2, 0);
    left->addWidget(pnlColor2, 2, 1);
    left->addWidget(htmWarning, 3, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    left->addLayout(buttons, 4, 0, 1, 3);
    left->setRowStretch(5, 1);
    main->addLayout(left);
    pnlPreview = Named(new QWidget, "pnlPreview");
    pnlPreview->setMinimumSize(200, 200);
    auto *previewLayout = new QVBoxLayout(pnlPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    WebkitBrowser = new QWebEngineView(pnlPreview);
    WebkitBrowser->setObjectName(QStringLiteral("WebkitBrowser"));
    auto *page = new QWebEnginePage(PreviewProfile(), WebkitBrowser);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    WebkitBrowser->setPage(page);
    WebkitBrowser->setEnabled(false);
    previewLayout->addWidget(WebkitBrowser);
    main->addWidget(pnlPreview, 1);

    const TGradientFields defaults;
    SetColorPanelValue(pnlColor1, HexToColor(defaults.Color1), defaults.Color1);
    SetColorPanelValue(pnlColor2, HexToColor(defaults.Color2), defaults.Color2);
    // Type changes regenerate directly; Load blocks this signal while setting the type, so Change
    // runs only once, at the end of Load.
    connect(cbxType, &QComboBox::currentIndexChanged, this, &TfmCssGradient::Change);
    for (TColorPanel *p : {pnlColor1, pnlColor2})
        connect(p, &TColorPanel::clicked, this, [this, p] {
            PickColorForPanel(p);
            Change();
        });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfmCssGradient::SwapColours);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets the type and both colors from the parsed value, with each panel keeping its color text as
// written. When ReadGradient flags a warning, the replacement notice is shown and the dialog grows
// by 24 px.
void TfmCssGradient::Load(const QString &Value)
{
    const TGradientFields g = ReadGradient(Value);
    const QSignalBlocker block(cbxType);
    cbxType->setCurrentIndex(g.Type);
    SetColorPanelValue(pnlColor1, HexToColor(ParseColorTextToHex(g.Color1)), g.Color1);
    SetColorPanelValue(pnlColor2, HexToColor(ParseColorTextToHex(g.Color2)), g.Color2);
    if (g.Warning) {
        htmWarning->show();
        resize(width(), height() + 24);
    }
    Change();
}

// Code comes from the type index and both panel texts, and the preview page is built from Code
// alone.
void TfmCssGradient::Change()
{
    Code = GradientValue(cbxType->currentIndex(), GetColorPanelText(pnlColor1), GetColorPanelText(pnlColor2));
    FPage = GradientPreviewPage(Code);
    WebkitBrowser->setHtml(FPage);
}

// Both texts are read before either panel is written, so neither color is lost. Each panel then
// gets the other's text along with the color parsed from it.
void TfmCssGradient::SwapColours()
{
    const QString one = GetColorPanelText(pnlColor1);
    const QString two = GetColorPanelText(pnlColor2);
    SetColorPanelValue(pnlColor1, HexToColor(ParseColorTextToHex(two)), two);
    SetColorPanelValue(pnlColor2, HexToColor(ParseColorTextToHex(one)), one);
    Change();
}

// Unlike the text-shadow dialog, OK here always writes the regenerated Code, even when nothing was
// changed.
bool ShowGradientDialog(QString &Code)
{
    TfmCssGradient dialog(QApplication::activeWindow());
    dialog.Load(Code);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Code = dialog.Code;
    return true;
}

void InstallCssValueDialogs()
{
    // QColor::name() gives "#rrggbb", and mid(1) drops the "#" before HexToColor. A cancelled pick
    // leaves Color untouched and returns false.
    PickScreenColorHook = [](QWidget *Owner, TColor &Color) {
        QColor picked;
        if (!PickScreenColor(Owner, picked))
            return false;
        Color = HexToColor(picked.name().mid(1));
        return true;
    };
    ShowGradientDialogHook = [](QString &Value) { return ShowGradientDialog(Value); };
    ShowNewSelectorDialogHook = [](QString &Selector, bool &Single) { return ShowNewSelectorDialog(Selector, Single); };
    ShowEditValueDialogHook = [](QString &Value, int Kind, const QString &Units, bool UnitFromList) {
        return ShowEditValueDialog(Value, Kind, Units, UnitFromList);
    };
    ShowTextShadowDialogHook = [](QString &Value, const QString &RuleText) {
        return ShowTextShadowDialog(Value, RuleText);
    };
    // The box dialog from cssboxdialog.h receives the "name=value" declaration lines and, on OK,
    // gets back only the changed ones.
    ShowBoxDialogHook = [](QString &Declarations) { return ShowBoxDialog(Declarations); };
    // The completion counts its kinds 0 percentage, 1 number, 2 with a unit.
    CompletionValueDialogsHook = [](TCompletionDialogs &D) {
        // Each completion hook copies the incoming value into Result and lets the dialog edit
        // Result in place, so after a cancel Result still holds the original value.
        D.EditValue = [](int Kind, const QString &Units, const QString &Value, QString &Result) {
            Result = Value;
            // Completion kind 0 becomes dialog kind 2 (percent sign), 2 becomes 1 (unit list), and
            // 1 becomes 0 (bare number). UnitFromList is false, so a unit that is not in the list
            // is kept.
            return ShowEditValueDialog(Result, Kind == 0 ? 2 : Kind == 2 ? 1 : 0, Units, false);
        };
        D.Gradient = [](const QString &Value, QString &Result) {
            Result = Value;
            return ShowGradientDialog(Result);
        };
        D.BoxShadow = [](const QString &Value, QString &Result) {
            Result = Value;
            return ShowBoxShadowDialog(Result);
        };
        D.TextShadow = [](const QString &Value, QString &Result) {
            Result = Value;
            // Completion has no rule text to offer, so the shadow preview is built with an empty
            // Css.
            return ShowTextShadowDialog(Result, QString());
        };
    };
}
