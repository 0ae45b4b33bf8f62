/*
 * Two tools: a dialog that edits a list of title and address rows, and the check for a newer
 * build. EditWebLinks loads "title=address" lines into TfmManager and writes them back only on OK.
 * StartUpdateCheck starts a TDownloadThr on UpdateInfoUrl and records it in UpdateCheckThread; the
 * thread's OnFinished calls UpdateCheckFinished, which reads the download with EvaluateUpdateInfo
 * and then asks about the website, shows TfmUpdates with the offered message and address, or says
 * the build is current.
 */
#include "weblinks.h"

#include "download.h"
#include "hooks.h"
#include "inputquery2.h"

#include "appfolders.h"
#include "services.h"
#include "storedlists.h"
#include "sysprocs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mainform.h"

TfmManager::TfmManager(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Web Link Manager"));
    lvList = new QTreeWidget(this);
    lvList->setColumnCount(2);
    lvList->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Address")});
    lvList->setRootIsDecorated(false);
    lvList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvList->header()->resizeSection(0, 160);
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnEdit = new QPushButton(QStringLiteral("&Edit"), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnUp = new QPushButton(QStringLiteral("Move Up"), this);
    btnDown = new QPushButton(QStringLiteral("Move Down"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setDefault(true);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnUp, btnDown})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btnOK);
    side->addWidget(btnCancel);
    auto *main = new QHBoxLayout(this);
    main->addWidget(lvList, 1);
    main->addLayout(side);
    resize(560, 340);
    connect(btnAdd, &QPushButton::clicked, this, &TfmManager::Add);
    connect(btnEdit, &QPushButton::clicked, this, &TfmManager::Edit);
    connect(btnDelete, &QPushButton::clicked, this, &TfmManager::Delete);
    connect(btnUp, &QPushButton::clicked, this, &TfmManager::MoveUp);
    connect(btnDown, &QPushButton::clicked, this, &TfmManager::MoveDown);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click edits the current row, like the Edit button.
    connect(lvList, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    // Selection alone decides which buttons are enabled, so each change of it goes through
    // UpdateButtons.
    connect(lvList, &QTreeWidget::itemSelectionChanged, this, &TfmManager::UpdateButtons);
    UpdateButtons();
}

void TfmManager::SetLinks(const QStringList &Lines)
{
    lvList->clear();
    for (const QString &line : Lines)
        lvList->addTopLevelItem(new QTreeWidgetItem({ListLineName(line), ListLineValue(line)}));
    UpdateButtons();
}

QStringList TfmManager::Links() const
{
    QStringList lines;
    for (int i = 0; i < lvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lvList->topLevelItem(i);
        // Rows are joined back with a single '=' between title and address.
        lines << it->text(0) + u'=' + it->text(1);
    }
    return lines;
}

void TfmManager::Add()
{
    QString title, address;
    // InputQuery2 returning false means the input was cancelled, and the list is left as it was.
    if (!InputQuery2(this, QStringLiteral("Online Resource"), QStringLiteral("&Title:"), QStringLiteral("&Address:"),
                     title, address))
        return;
    auto *it = new QTreeWidgetItem({title, address});
    lvList->addTopLevelItem(it);
    // The new row becomes current, so the next Edit or Move acts on it.
    lvList->setCurrentItem(it);
}

void TfmManager::Edit()
{
    QTreeWidgetItem *it = lvList->currentItem();
    if (!it)
        return;
    QString title = it->text(0), address = it->text(1);
    if (!InputQuery2(this, QStringLiteral("Online Resource"), QStringLiteral("&Title:"), QStringLiteral("&Address:"),
                     title, address))
        return;
    it->setText(0, title);
    it->setText(1, address);
}

void TfmManager::Delete()
{
    QTreeWidgetItem *it = lvList->currentItem();
    // A current item can exist without a selection, so both are needed before anything is deleted.
    if (!it || !it->isSelected())
        return;
    const int row = lvList->indexOfTopLevelItem(it);
    delete lvList->takeTopLevelItem(row);
    const int count = lvList->topLevelItemCount();
    if (count > 0) {
        // The row that takes the deleted one's place is selected, or the last row when the last
        // was deleted: deleting row 2 of 3 leaves 2 rows and selects row min(2, 1) = 1.
        QTreeWidgetItem *next = lvList->topLevelItem(std::min(row, count - 1));
        lvList->setCurrentItem(next);
        next->setSelected(true);
    }
    UpdateButtons();
}

void TfmManager::MoveUp() { Move(-1); }
void TfmManager::MoveDown() { Move(1); }

void TfmManager::Move(int Delta)
{
    QTreeWidgetItem *it = lvList->currentItem();
    if (!it)
        return;
    const int row = lvList->indexOfTopLevelItem(it);
    const int to = row + Delta;
    // Moving the first row up or the last row down does nothing.
    if (to < 0 || to >= lvList->topLevelItemCount())
        return;
    // The same item object is taken out and put back; it is made current and selected again
    // because taking it out drops the selection.
    lvList->takeTopLevelItem(row);
    lvList->insertTopLevelItem(to, it);
    lvList->setCurrentItem(it);
    it->setSelected(true);
}

void TfmManager::UpdateButtons()
{
    // Edit, Delete, Move Up and Move Down need a selected row; Add, OK and Cancel are always
    // enabled.
    const bool selected = !lvList->selectedItems().isEmpty();
    for (QPushButton *b : {btnEdit, btnDelete, btnUp, btnDown})
        b->setEnabled(selected);
}

void TfmManager::keyPressEvent(QKeyEvent *Event)
{
    // Delete removes a row only while the list has focus; any other key goes on to the dialog's
    // default handling.
    if (Event->key() == Qt::Key_Delete && lvList->hasFocus()) {
        Delete();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool EditWebLinks(QStringList &Links, QWidget *Owner)
{
    TfmManager dlg(Owner);
    dlg.SetLinks(Links);
    // On Cancel, Links stays as passed in.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Links = dlg.Links();
    return true;
}

// ---------------------------------------------------------------------------

TfmUpdates::TfmUpdates(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Updates"));
    lbText = new QLabel(this);
    lbText->setWordWrap(true);
    lbText->setMinimumWidth(320);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnLater = new QPushButton(QStringLiteral("&Later"), this);
    btnOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnLater);
    auto *main = new QVBoxLayout(this);
    main->addWidget(lbText, 1);
    main->addLayout(buttons);
    // OK opens the address the caller put in DownloadUrl before exec, then closes the dialog.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        OpenWebUrl(DownloadUrl);
        accept();
    });
    connect(btnLater, &QPushButton::clicked, this, &QDialog::reject);
}

TUpdateVerdict EvaluateUpdateInfo(bool Downloaded, const QString &Text, int OwnBuild, QString *Message, QString *Url)
{
    // A failed download gives AskVisitWebsite without reading Text, and Message and Url are not
    // touched.
    if (!Downloaded)
        return TUpdateVerdict::AskVisitWebsite;
    QString build;
    bool haveBuild = false, haveMessage = false, haveUrl = false;
    // Lines may end in CRLF, CR or LF.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : Text.split(lineBreak)) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' and lines that start with '=' (an empty name) are skipped.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        // The value after the first '=' is kept as it is for Message; Build and URL are trimmed.
        const QString value = line.mid(eq + 1);
        // The first line of a name counts, as in a name=value list.
        if (name.compare(QStringLiteral("Build"), Qt::CaseInsensitive) == 0 && !haveBuild) {
            haveBuild = true;
            build = value.trimmed();
        } else if (name.compare(QStringLiteral("Message"), Qt::CaseInsensitive) == 0 && !haveMessage) {
            haveMessage = true;
            if (Message)
                *Message = value;
        } else if (name.compare(QStringLiteral("URL"), Qt::CaseInsensitive) == 0 && !haveUrl) {
            haveUrl = true;
            if (Url)
                *Url = value.trimmed();
        }
    }
    bool ok = false;
    // A missing or non-numeric Build leaves the string unreadable as a number and gives
    // AskVisitWebsite. With OwnBuild 1200, "Build=1234" gives Newer and "Build=1200" gives Latest.
    const qlonglong number = build.toLongLong(&ok);
    if (!ok)
        return TUpdateVerdict::AskVisitWebsite;
    return number > OwnBuild ? TUpdateVerdict::Newer : TUpdateVerdict::Latest;
}

QString UpdateInfoUrl()
{
    QString base = strURLGeneral;
    // A base with or without a trailing slash yields exactly one slash before the path.
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + QStringLiteral("chkver/vellumo.ver");
}

TDownloadThr *UpdateCheckThread = nullptr;

void StartUpdateCheck()
{
    try {
        // If creating or starting the thread throws, UpdateCheckThread is reset to null and no
        // result is shown.
        auto *t = new TDownloadThr(20000);
        t->FURL = UpdateInfoUrl();
        t->OnFinished = UpdateCheckFinished;
        UpdateCheckThread = t;
        t->start();
    } catch (...) {
        UpdateCheckThread = nullptr;
    }
}

void UpdateCheckFinished(TDownloadThr &Sender)
{
    // The global is cleared only when it still points at this thread, so a newer check's record is
    // kept.
    if (UpdateCheckThread == &Sender)
        UpdateCheckThread = nullptr;
    QString message, url;
    switch (EvaluateUpdateInfo(Sender.Succeeded(), Sender.FOutput, GetExeBuildNumber(), &message, &url)) {
    case TUpdateVerdict::AskVisitWebsite:
        // Yes opens strURLGeneral in the browser; No ends the check.
        if (DocumentPrompt(TDocPromptKind::Question,
                           QStringLiteral("Could not retrieve the update information. Would you like to visit the "
                                          "product website?"),
                           dpbYes | dpbNo) == dpbYes)
            OpenWebUrl(strURLGeneral);
        break;
    case TUpdateVerdict::Newer: {
        // The notice is modal and owned by the main window instance.
        TfmUpdates dlg(TQuarnfold::Instance());
        dlg.lbText->setText(message);
        dlg.DownloadUrl = url;
        dlg.exec();
        break;
    }
    case TUpdateVerdict::Latest:
        DocumentPrompt(TDocPromptKind::Information, QStringLiteral("You are already using the latest version."), dpbOk);
        break;
    }
}
