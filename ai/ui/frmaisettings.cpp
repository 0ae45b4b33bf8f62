/*
 * Builds a "disable tools" box and, for each of four tool kinds, a kind box with an indented "ask
 * for permission" box, then loads the stored values into them. LoadPermissions maps each stored
 * 0/1/2 to a pair's boxes through ShowPermission, and SavePermissions turns the boxes back into
 * values through PermissionOf. Only OK writes the globals; Cancel rejects and leaves them as they
 * were. While the dialog is open, UpdateEnabledState and UpdateAskBox keep each ask box enabled
 * only while tools are on and its kind is checked, and ToolsSwitched is told the new disabled
 * state after a save.
 */
#include "frmaisettings.h"

#include "constants.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Empty unless something assigns it; SavePermissions checks it before calling.
std::function<void(bool Disabled)> TfmAISettings::ToolsSwitched;

TfmAISettings::TfmAISettings(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmAISettings"));
    setWindowTitle(QStringLiteral("AI Settings"));
    auto *top = new QVBoxLayout(this);
    chkDisableAITools = new QCheckBox(QStringLiteral("Disable AI Tools"), this);
    chkDisableAITools->setObjectName(QStringLiteral("chkDisableAITools"));
    top->addWidget(chkDisableAITools);
    gbPermissions = new QGroupBox(QStringLiteral("AI Tool Permissions"), this);
    gbPermissions->setObjectName(QStringLiteral("gbPermissions"));
    auto *grid = new QGridLayout(gbPermissions);
    // Creates both boxes of one kind, each checked (the state of stored value 1), and places kind
    // row N in grid rows 2N and 2N+1, so the kind of row 3 lands in grid row 6 and its ask box in
    // row 7.
    const auto pair = [&](int Row, const QString &Name, const QString &Caption, QCheckBox *&Kind, QCheckBox *&Ask) {
        Kind = new QCheckBox(Caption, gbPermissions);
        Kind->setObjectName(QStringLiteral("chk") + Name);
        Kind->setChecked(true);
        Ask = new QCheckBox(QStringLiteral("Ask for permission"), gbPermissions);
        Ask->setObjectName(QStringLiteral("chk") + Name + QStringLiteral("Ask"));
        Ask->setChecked(true);
        // The ask box sits below its kind, indented.
        grid->addWidget(Kind, Row * 2, 0, 1, 2);
        grid->addWidget(Ask, Row * 2 + 1, 1);
        // The click handler outlives this call, so it captures the pointer values rather than the
        // reference parameters.
        QCheckBox *k = Kind, *a = Ask;
        connect(Kind, &QCheckBox::clicked, this, [this, k, a] { UpdateAskBox(k, a); });
    };
    // Column 0 holds nothing in the ask rows, so this width is the ask boxes' indent.
    grid->setColumnMinimumWidth(0, 16);
    pair(0, QStringLiteral("ListFiles"), QStringLiteral("List files"), chkListFiles, chkListFilesAsk);
    pair(1, QStringLiteral("ReadFiles"), QStringLiteral("Read files"), chkReadFiles, chkReadFilesAsk);
    pair(2, QStringLiteral("SearchFiles"), QStringLiteral("Search files"), chkSearchFiles, chkSearchFilesAsk);
    pair(3, QStringLiteral("WriteFiles"), QStringLiteral("Write files"), chkWriteFiles, chkWriteFilesAsk);
    top->addWidget(gbPermissions);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    top->addWidget(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkDisableAITools, &QCheckBox::clicked, this, [this] { UpdateEnabledState(); });
    // Runs last because LoadPermissions and UpdateEnabledState dereference every box created
    // above.
    FormCreate();
}

void TfmAISettings::FormCreate()
{
    LoadPermissions();
    UpdateEnabledState();
}

void TfmAISettings::ShowPermission(int Value, QCheckBox *Kind, QCheckBox *Ask)
{
    switch (Value) {
    case 0:
        Kind->setChecked(false);
        Ask->setChecked(false);
        // A kind that is not allowed leaves its ask box unchecked and disabled.
        Ask->setEnabled(false);
        break;
    case 1:
        Kind->setChecked(true);
        Ask->setChecked(true);
        Ask->setEnabled(true);
        break;
    case 2:
        Kind->setChecked(true);
        Ask->setChecked(false);
        Ask->setEnabled(true);
        break;
    default:
        break;
    }
}

// Kind unchecked gives 0 whatever the ask box shows; kind checked with ask checked gives 1, with
// ask unchecked gives 2.
int TfmAISettings::PermissionOf(const QCheckBox *Kind, const QCheckBox *Ask)
{
    if (!Kind->isChecked())
        return 0;
    return Ask->isChecked() ? 1 : 2;
}

void TfmAISettings::LoadPermissions()
{
    // The box shows the negation of AIEnableTools.
    chkDisableAITools->setChecked(!AIEnableTools);
    ShowPermission(AIToolsBrowsePermission, chkListFiles, chkListFilesAsk);
    ShowPermission(AIToolsReadPermission, chkReadFiles, chkReadFilesAsk);
    ShowPermission(AIToolsSearchPermission, chkSearchFiles, chkSearchFilesAsk);
    ShowPermission(AIToolsWritePermission, chkWriteFiles, chkWriteFilesAsk);
}

// Applied after LoadPermissions, so it overrides the enabled state that ShowPermission set: with
// tools disabled all eight boxes are disabled, and turning tools on again enables only the ask
// boxes whose kind is checked.
void TfmAISettings::UpdateEnabledState()
{
    const bool on = !chkDisableAITools->isChecked();
    gbPermissions->setEnabled(on);
    for (auto [kind, ask] : {std::pair{chkListFiles, chkListFilesAsk}, std::pair{chkReadFiles, chkReadFilesAsk},
                             std::pair{chkSearchFiles, chkSearchFilesAsk}, std::pair{chkWriteFiles, chkWriteFilesAsk}}) {
        kind->setEnabled(on);
        ask->setEnabled(on && kind->isChecked());
    }
}

void TfmAISettings::UpdateAskBox(QCheckBox *Kind, QCheckBox *Ask)
{
    Ask->setEnabled(Kind->isChecked());
    // Checking a kind again asks for each call: allowing without asking is
    // never switched on unseen.
    Ask->setChecked(Kind->isChecked());
}

// Runs only from OK and writes the globals in the same order that LoadPermissions reads them.
void TfmAISettings::SavePermissions()
{
    AIEnableTools = !chkDisableAITools->isChecked();
    AIToolsBrowsePermission = PermissionOf(chkListFiles, chkListFilesAsk);
    AIToolsReadPermission = PermissionOf(chkReadFiles, chkReadFilesAsk);
    AIToolsSearchPermission = PermissionOf(chkSearchFiles, chkSearchFilesAsk);
    AIToolsWritePermission = PermissionOf(chkWriteFiles, chkWriteFilesAsk);
    // The hook receives the disabled state, the inverse of what is stored in AIEnableTools.
    if (ToolsSwitched)
        ToolsSwitched(chkDisableAITools->isChecked());
}

void TfmAISettings::btnOKClick()
{
    SavePermissions();
    accept();
}

bool ShowAISettings(QWidget *Owner)
{
    // Without an owner, the active window (possibly none) becomes the parent; the dialog lives on
    // the stack and runs modally.
    TfmAISettings dialog(Owner ? Owner : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
