#include "findinfileswindow.h"

#include "projects.h"

#include "constants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

TfmFindInFilesFlat::TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent) : QWidget(Parent), FWindow(Window)
{
    setObjectName(QStringLiteral("fmFindInFilesFlat"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    auto *lblFind = new QLabel(QStringLiteral("&Search for:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind2 = new QPlainTextEdit(this);
    edFind2->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblFind->setBuddy(edFind);
    auto *lblReplace = new QLabel(QStringLiteral("Replace wi&th:"), this);
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace2 = new QPlainTextEdit(this);
    edReplace2->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblReplace->setBuddy(edReplace);
    grid->addWidget(lblFind, 0, 0);
    grid->addWidget(edFind, 0, 1);
    grid->addWidget(edFind2, 0, 1);
    grid->addWidget(lblReplace, 1, 0);
    grid->addWidget(edReplace, 1, 1);
    grid->addWidget(edReplace2, 1, 1);
    auto *lblDir = new QLabel(QStringLiteral("&Look in:"), this);
    edDirectory = new QComboBox(this);
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    edDirectory->setEditable(true);
    edDirectory->setInsertPolicy(QComboBox::NoInsert);
    lblDir->setBuddy(edDirectory);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse"));
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(edDirectory, 1);
    dirRow->addWidget(btnBrowse);
    grid->addWidget(lblDir, 0, 2);
    grid->addLayout(dirRow, 0, 3);
    edFilter = new QComboBox(this);
    edFilter->setEditable(true);
    edFilter->setInsertPolicy(QComboBox::NoInsert);
    edFilter->setEditText(QStringLiteral("*.*"));
    grid->addWidget(new QLabel(QStringLiteral("File filter:"), this), 1, 2);
    grid->addWidget(edFilter, 1, 3);

    auto *options = new QHBoxLayout;
    cbMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    cbWholeWord = new QCheckBox(QStringLiteral("Whole words"), this);
    cbRegEx = new QCheckBox(QStringLiteral("Regex"), this);
    cbPresCase = new QCheckBox(QStringLiteral("Preserve case"), this);
    rbProject = new QCheckBox(QStringLiteral("Current project"), this);
    cbSubfolders = new QCheckBox(QStringLiteral("Look in subfolders"), this);
    cbSubfolders->setChecked(true);
    cbAdvResults = new QCheckBox(QStringLiteral("Detailed results"), this);
    cbAdvResults->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{cbMatchCase, cbWholeWord, cbRegEx, cbPresCase})
        options->addWidget(w);
    options->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{rbProject, cbSubfolders, cbAdvResults})
        options->addWidget(w);
    grid->addLayout(options, 2, 0, 1, 4);

    auto *buttons = new QVBoxLayout;
    btnFind = new QPushButton(QStringLiteral("&Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->hide();
    CircularProgress = new QProgressBar(this);
    CircularProgress->setRange(0, 0);
    CircularProgress->setMaximumHeight(6);
    CircularProgress->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{btnFind, btnReplace, btnReplaceAll, btnCancel, CircularProgress})
        buttons->addWidget(w);
    grid->addLayout(buttons, 0, 4, 3, 1);
    auto *side = new QVBoxLayout;
    btnUndock = new QToolButton(this);
    btnUndock->setText(QStringLiteral("Undock"));
    imgClose = new QToolButton(this);
    imgClose->setText(QStringLiteral("x"));
    side->addWidget(imgClose);
    side->addWidget(btnUndock);
    side->addStretch();
    grid->addLayout(side, 0, 5, 3, 1);
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll})
        b->setEnabled(false);
    edFind2->hide();
    edReplace2->hide();

    connect(btnFind, &QPushButton::clicked, this, [this] { Run(FWindow.btnFind); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { Run(FWindow.btnReplace); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { Run(FWindow.btnReplaceAll); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { FWindow.CancelAndJoin(); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { Run(FWindow.btnFind); });
    connect(edFind, &QLineEdit::textChanged, this, [this] { ReEnable(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { ReEnable(); });
    connect(edDirectory, &QComboBox::editTextChanged, this, [this] { ReEnable(); });
    connect(rbProject, &QCheckBox::clicked, this, [this](bool On) {
        FindCurrentProjectPreselected = On;
        if (On)
            ApplyFindInProject(true);
        ReEnable();
    });
    connect(cbAdvResults, &QCheckBox::clicked, this, [](bool On) { FindAdvanced = On; });
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder:"),
                                                              edDirectory->currentText());
        if (!dir.isEmpty())
            edDirectory->setEditText(dir);
        edDirectory->setFocus();
    });
    connect(imgClose, &QToolButton::clicked, this, [this] {
        if (ClosePanel)
            ClosePanel();
    });
    connect(btnUndock, &QToolButton::clicked, this, [this] {
        FindDocked = false;
        if (ClosePanel)
            ClosePanel();
        ControlsToFindInFilesDialog();
        FWindow.DoNotInitializeSearchField = true;
        FWindow.ShowMode(FWindow.Replace);
        FWindow.DoNotInitializeSearchField = false;
    });
}

QString TfmFindInFilesFlat::VisibleFindText() const
{
    return edFind2->isVisibleTo(this) ? edFind2->toPlainText() : edFind->text();
}

void TfmFindInFilesFlat::ReEnable()
{
    const bool can = !VisibleFindText().isEmpty() && !edDirectory->currentText().isEmpty() && !FWindow.Running();
    btnFind->setEnabled(can);
    btnReplace->setEnabled(can);
    btnReplaceAll->setEnabled(can);
    edDirectory->setEnabled(!rbProject->isChecked() && !FWindow.Running());
    btnBrowse->setEnabled(!rbProject->isChecked() && !FWindow.Running());
}

void TfmFindInFilesFlat::ApplyLayout(TSearchDialogLayout Layout)
{
    if (Layout == FLayout)
        return;
    const bool multi = Layout == TSearchDialogLayout::sdlMultiFind || Layout == TSearchDialogLayout::sdlMultiReplace;
    auto toMulti = [](QLineEdit *Single, QPlainTextEdit *Memo) {
        if (!Single->text().isEmpty() && Memo->toPlainText().section(u'\n', 0, 0).remove(u'\r') != Single->text())
            Memo->setPlainText(Single->text());
    };
    auto toSingle = [](QLineEdit *Single, QPlainTextEdit *Memo) {
        if (!Memo->toPlainText().isEmpty())
            Single->setText(Memo->toPlainText().section(u'\n', 0, 0).remove(u'\r'));
    };
    if (multi) {
        toMulti(edFind, edFind2);
        toMulti(edReplace, edReplace2);
    } else {
        toSingle(edFind, edFind2);
        toSingle(edReplace, edReplace2);
    }
    edFind->setVisible(!multi);
    edReplace->setVisible(!multi);
    edFind2->setVisible(multi);
    edReplace2->setVisible(multi);
    cbPresCase->setVisible(!multi);
    FLayout = Layout;
}

void TfmFindInFilesFlat::ControlsToFindInFilesDialog()
{
    TfmFindInFiles &w = FWindow;
    if (FLayout != w.CurrentLayout)
        w.AlignControls(FLayout);
    w.FlagLockDropDown = true;
    w.edFind->setText(edFind->text());
    w.edFind2->setPlainText(edFind2->toPlainText());
    w.edReplace->setText(edReplace->text());
    w.edReplace2->setPlainText(edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    w.cbMatchCase->setChecked(cbMatchCase->isChecked());
    w.cbWholeWord->setChecked(cbWholeWord->isChecked());
    w.cbRegExpr->setChecked(cbRegEx->isChecked());
    w.cbPresCase->setChecked(cbPresCase->isChecked());
    w.cbAdvResults->setChecked(cbAdvResults->isChecked());
    (rbProject->isChecked() ? static_cast<QRadioButton *>(w.rbProject) : w.rbFolder)->setChecked(true);
    w.edDirectory->setEditText(edDirectory->currentText());
    w.cbSubfolders->setChecked(cbSubfolders->isChecked());
    w.edFilter->setEditText(edFilter->currentText());
}

void TfmFindInFilesFlat::ControlsFromFindInFilesDialog()
{
    TfmFindInFiles &w = FWindow;
    w.FlagLockDropDown = true;
    edFind->setText(w.edFind->text());
    edFind2->setPlainText(w.edFind2->toPlainText());
    edReplace->setText(w.edReplace->text());
    edReplace2->setPlainText(w.edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    cbMatchCase->setChecked(w.cbMatchCase->isChecked());
    cbWholeWord->setChecked(w.cbWholeWord->isChecked());
    cbRegEx->setChecked(w.cbRegExpr->isChecked());
    cbPresCase->setChecked(w.cbPresCase->isChecked());
    cbAdvResults->setChecked(w.cbAdvResults->isChecked());
    rbProject->setChecked(w.rbProject->isChecked());
    const QSignalBlocker b1(edDirectory), b2(edFilter);
    edDirectory->clear();
    for (int i = 0; i < w.edDirectory->count(); ++i)
        edDirectory->addItem(w.edDirectory->itemText(i));
    edDirectory->setEditText(w.edDirectory->currentText());
    cbSubfolders->setChecked(w.cbSubfolders->isChecked());
    edFilter->clear();
    for (int i = 0; i < w.edFilter->count(); ++i)
        edFilter->addItem(w.edFilter->itemText(i));
    edFilter->setEditText(w.edFilter->currentText());
    ReEnable();
}

void TfmFindInFilesFlat::InitializeFields()
{
    if (isVisible()) {
        QWidget *box = edFind2->isVisible() ? static_cast<QWidget *>(edFind2) : edFind;
        box->setFocus();
    }
    if (!DoNotInitializeSearchField) {
        const QString t = GetFindTextAtCaret();
        if (!t.isEmpty()) {
            FWindow.FlagLockDropDown = true;
            edFind->setText(t);
            edFind2->setPlainText(t);
            FWindow.FlagLockDropDown = false;
        }
    }
    edFind->selectAll();
    cbPresCase->setVisible(edReplace->isVisible() || !edReplace2->isVisible());
    ApplyFindInProject(true);
    ReEnable();
}

void TfmFindInFilesFlat::ApplyFindInProject(bool MustSetFilter)
{
    if (!rbProject->isChecked())
        return;
    TProjectFolder p;
    if (LoadProjectFolder(SelectedProject, p)) {
        edDirectory->setEditText(p.RootFolder);
        if (MustSetFilter)
            edFilter->setEditText(p.FileTypes);
    } else {
        TfmFind::Inform(this, QStringLiteral("Find in Files"),
                        QStringLiteral("There is no project selected. Please select a valid project from the "
                                       "Project menu."));
        rbProject->setChecked(false);
    }
    ReEnable();
}

void TfmFindInFilesFlat::SetBusy(bool Busy)
{
    CircularProgress->setVisible(Busy);
    btnReplaceAll->setVisible(!Busy);
    btnCancel->setVisible(Busy);
    for (QWidget *w : std::initializer_list<QWidget *>{edFind, edFind2, edReplace, edReplace2, edFilter, cbMatchCase,
                                                       cbWholeWord, cbRegEx, cbPresCase, rbProject, cbSubfolders,
                                                       cbAdvResults})
        w->setEnabled(!Busy);
    ReEnable();
}

void TfmFindInFilesFlat::Run(QPushButton *WindowButton)
{
    if (FWindow.Running())
        return;
    ControlsToFindInFilesDialog();
    FWindow.btnFindClick(WindowButton);
    if (!FWindow.Running()) {
        ControlsFromFindInFilesDialog();
        return;
    }
    SetBusy(true);
    auto *c = new QMetaObject::Connection;
    *c = connect(&FWindow, &TfmFindInFiles::RunFinished, this, [this, c] {
        disconnect(*c);
        delete c;
        ControlsFromFindInFilesDialog();
        SetBusy(false);
    });
}

void TfmFindInFilesFlat::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        if (ClosePanel)
            ClosePanel();
        return;
    }
    QWidget::keyPressEvent(Event);
}
