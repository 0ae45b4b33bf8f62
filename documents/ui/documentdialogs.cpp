/*
 * Builds the real dialogs behind the document hooks: a four-button save-changes question, the Save
 * As file chooser with an added encoding box, and message boxes for every other prompt.
 * InstallDocumentDialogs points DocumentPromptHook at RunPrompt and SaveAsDialogHook at
 * RunSaveAsDialog, both holding the owner through a QPointer. RunPrompt switches to TfmSaveConfirm
 * whenever the button set includes No to All, takes the document name back out of the question
 * text, and maps each dialog's result onto the TDocPromptButton values callers expect.
 */
#include "documentdialogs.h"

#include "hooks.h"
#include "openfiledialog.h"
#include "uitexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

std::function<bool(const TSaveAsRequest &, TSaveAsAnswer &)> SaveAsDialogHook;

// The position of a name is the encoding index: RunSaveAsDialog selects and reports items by
// position, so index 1 is "UTF-8", the default EncodingIndex of the request and answer structs.
QStringList SaveEncodingNames()
{
    return {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 without BOM"),
            QStringLiteral("UTF-16")};
}

// ---------------------------------------------------------------------------
// Save-changes question

TfmSaveConfirm::TfmSaveConfirm(const QString &Name, QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmSaveConfirm"));
    // Titled with the display name, falling back to the plain application name when no display
    // name is set.
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                                    : QApplication::applicationDisplayName());
    auto *icon = new QLabel(this);
    // The icon uses the style's message box icon size, so it matches the icon QMessageBox would
    // draw.
    const int sz = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(sz, sz));
    // The text is strSaveChanges, the name and a '?'; RunPrompt strips exactly these pieces to
    // rebuild the name, so the two must stay in step.
    lbMessage = new QLabel(strSaveChanges + Name + QLatin1Char('?'), this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    auto *yes = new QPushButton(QStringLiteral("&Yes"), this);
    auto *no = new QPushButton(QStringLiteral("&No"), this);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto *noToAll = new QPushButton(QStringLiteral("No to All"), this);
    yes->setObjectName(QStringLiteral("btnYes"));
    no->setObjectName(QStringLiteral("btnNo"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    noToAll->setObjectName(QStringLiteral("btnNoToAll"));
    yes->setDefault(true);
    // Each button ends the dialog with its TResult code. srYes starts at 1, so no answer equals
    // QDialog::Rejected (0), which exec returns when the window is closed another way and
    // RunPrompt treats as Cancel.
    connect(yes, &QPushButton::clicked, this, [this] { done(srYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(srNo); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(srCancel); });
    connect(noToAll, &QPushButton::clicked, this, [this] { done(srNoToAll); });
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lbMessage, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Yes, No, Cancel, No to All, right-aligned by the stretch in front of them.
    for (QPushButton *b : {yes, no, cancel, noToAll})
        buttons->addWidget(b);
    auto *l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addLayout(buttons);
}

void TfmSaveConfirm::keyPressEvent(QKeyEvent *e)
{
    // Compares the typed text, not the key code, so lower-case letters fall through to QDialog;
    // Escape is caught here too, answering srCancel instead of QDialog's rejection.
    const QString t = e->text();
    if (t == QLatin1String("C") || e->key() == Qt::Key_Escape)
        done(srCancel);
    else if (t == QLatin1String("N"))
        done(srNo);
    else if (t == QLatin1String("Y"))
        done(srYes);
    else
        QDialog::keyPressEvent(e);
}

void TfmSaveConfirm::showEvent(QShowEvent *e)
{
    // Beeps on each showing, before the normal show handling.
    QApplication::beep();
    QDialog::showEvent(e);
}

// ---------------------------------------------------------------------------
// Save As

bool RunSaveAsDialog(const TSaveAsRequest &Request, TSaveAsAnswer &Answer, QWidget *Owner)
{
    TFileChooser dlg(Owner, Request.Title, QString(), TFileChooser::SaveFile);
    if (!Request.Filter.isEmpty()) {
        // One filter per line, empty lines skipped. FilterIndex is 1-based: with three lines an
        // index of 2 selects the second, while 0 or anything past the count leaves the dialog's
        // own choice.
        const QStringList filters = Request.Filter.split(u'\n', Qt::SkipEmptyParts);
        dlg.setNameFilters(filters);
        if (Request.FilterIndex >= 1 && Request.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[Request.FilterIndex - 1]);
    }
    if (!Request.DefaultSuffix.isEmpty())
        dlg.setDefaultSuffix(Request.DefaultSuffix);
    // Begin is called with the folder and then with the file name, so when both are set the file
    // name is passed last.
    if (!Request.Folder.isEmpty())
        dlg.Begin(Request.Folder);
    if (!Request.FileName.isEmpty())
        dlg.Begin(Request.FileName);
    // The "Encoding:" box below the file type box.
    auto *label = new QLabel(QStringLiteral("Encoding:"), &dlg);
    auto *box = new QComboBox(&dlg);
    box->setObjectName(QStringLiteral("cbEncoding"));
    box->addItems(SaveEncodingNames());
    // Clamped into the four entries: an EncodingIndex of 7 selects 3 ("UTF-16"), -1 selects 0
    // ("ANSI").
    box->setCurrentIndex(std::clamp(Request.EncodingIndex, 0, int(box->count()) - 1));
    label->setBuddy(box);
    // The label and box are placed only when the dialog's layout is a QGridLayout, in a new row
    // below the existing ones (label in column 0, box in column 1); otherwise they go into no
    // layout, yet the box's index is still reported.
    if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
    }
    // A cancelled dialog and an accepted one with no chosen file both report false and leave
    // Answer untouched.
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenFiles().isEmpty())
        return false;
    Answer.FileName = dlg.ChosenFiles().first();
    Answer.EncodingIndex = box->currentIndex();
    return true;
}

// ---------------------------------------------------------------------------
// The prompt service

static TDocPromptButton RunPrompt(QWidget *Owner, TDocPromptKind Kind, const QString &Text, int Buttons)
{
    // Any button set containing No to All uses the custom dialog, whatever Kind and the other bits
    // are.
    if (Buttons & dpbNoToAll) {
        // The save-changes question of many documents: its name is the text
        // after the fixed beginning, without the final "?".
        QString name = Text;
        // For Text equal to strSaveChanges + "a.txt?", name becomes "a.txt"; text lacking either
        // piece keeps it.
        if (name.startsWith(strSaveChanges))
            name = name.mid(strSaveChanges.size());
        if (name.endsWith(u'?'))
            name.chop(1);
        TfmSaveConfirm dlg(name, Owner);
        switch (dlg.exec()) {
        case TfmSaveConfirm::srYes:
            return dpbYes;
        case TfmSaveConfirm::srNo:
            return dpbNo;
        case TfmSaveConfirm::srNoToAll:
            return dpbNoToAll;
        // Covers srCancel and the 0 a window closed from its frame returns.
        default:
            return dpbCancel;
        }
    }
    QMessageBox box(Owner);
    box.setWindowTitle(DocApplicationTitle());
    box.setText(Text);
    switch (Kind) {
    case TDocPromptKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TDocPromptKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TDocPromptKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TDocPromptKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Each requested bit maps to its standard button; a set with none of Ok, Yes, No or Cancel
    // falls back to a lone Ok.
    QMessageBox::StandardButtons set;
    if (Buttons & dpbOk)
        set |= QMessageBox::Ok;
    if (Buttons & dpbYes)
        set |= QMessageBox::Yes;
    if (Buttons & dpbNo)
        set |= QMessageBox::No;
    if (Buttons & dpbCancel)
        set |= QMessageBox::Cancel;
    if (!set)
        set = QMessageBox::Ok;
    box.setStandardButtons(set);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return dpbOk;
    case QMessageBox::Yes:
        return dpbYes;
    case QMessageBox::No:
        return dpbNo;
    // With Yes and No only, closing the box answers dpbNo; with Yes, No and Cancel it answers
    // dpbCancel; with just Ok it answers dpbOk.
    default:
        // Closed without a choice.
        return (Buttons & dpbCancel) ? dpbCancel : (Buttons & dpbNo) ? dpbNo : dpbOk;
    }
}

void InstallDocumentDialogs(QWidget *Owner)
{
    // QPointer turns a deleted owner into a null parent for later prompts instead of a dangling
    // one.
    QPointer<QWidget> owner(Owner);
    // Both assignments replace whatever hooks were set before, such as answers installed by tests.
    DocumentPromptHook = [owner](TDocPromptKind Kind, const QString &Text, int Buttons) {
        return RunPrompt(owner, Kind, Text, Buttons);
    };
    SaveAsDialogHook = [owner](const TSaveAsRequest &Request, TSaveAsAnswer &Answer) {
        return RunSaveAsDialog(Request, Answer, owner);
    };
}
