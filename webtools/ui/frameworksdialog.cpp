/*
 * Shows one checkable row per library name the catalogue lists, each ticked from the matching
 * Boolean value under the frameworks key of the current user. Showing the dialog fills the list
 * with watching switched off, then turns watching on, so each later tick change calls
 * UnloadExtLibrary for that row's name. Watching goes off again on OK, Cancel and done. OK also
 * writes every row's tick back, deletes values whose names match no row (ignoring case) and marks
 * the item caches for reloading.
 */
#include "frameworksdialog.h"

#include "codeindexitems.h"
#include "codelibraries.h"
#include "registry.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmFrameworks::TfmFrameworks(QWidget *Parent, TCodeLibraries *Libraries)
    : QDialog(Parent), FLibraries(Libraries ? Libraries : CodeLibraries)
{
    // Watching stays off until showEvent has filled the list.
    FlagEnableWatch = false;
    setObjectName(QStringLiteral("fmFrameworks"));
    setWindowTitle(QStringLiteral("Frameworks"));
    setMinimumSize(360, 360);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Select programming frameworks to be loaded in Auto Complete popup windows."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    lvOptions = new QTreeWidget(this);
    lvOptions->setObjectName(QStringLiteral("lvOptions"));
    lvOptions->setHeaderLabels({QStringLiteral("Available Frameworks")});
    lvOptions->setRootIsDecorated(false);
    lvOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lvOptions, 1);
    auto *note = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    note->addWidget(icon, 0, Qt::AlignTop);
    auto *noteText = new QLabel(
        QStringLiteral("To maximize performance and avoid clutter, select only the frameworks that you really need."), this);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    layout->addLayout(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Watching stops before the commit, so nothing from here on unloads a library.
        FlagEnableWatch = false;
        CommitLibraries();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        FlagEnableWatch = false;
        reject();
    });
    // itemChanged also fires for the check states RefreshFrameWorks sets, which is why that method
    // switches watching off while it adds rows.
    connect(lvOptions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) {
        if (FlagEnableWatch && FLibraries)
            FLibraries->UnloadExtLibrary(Item->text(0));
    });
}

TfmFrameworks::~TfmFrameworks() = default;

void TfmFrameworks::RefreshFrameWorks()
{
    // The old state is saved and restored, so a refresh while the dialog is open unloads nothing
    // and leaves watching as it was.
    const bool watch = FlagEnableWatch;
    FlagEnableWatch = false;
    lvOptions->clear();
    QStringList names;
    if (FLibraries)
        FLibraries->ListExtLibraryNames(names, false);
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // If the key can't be opened or created, every row is shown unticked.
    const bool open = reg.OpenKey(FrameworksRegistryKey(), true);
    for (const QString &name : std::as_const(names)) {
        auto *item = new QTreeWidgetItem(lvOptions, {name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, open && RegistryReadBoolOrFalse(reg, name) ? Qt::Checked : Qt::Unchecked);
    }
    FlagEnableWatch = watch;
}

void TfmFrameworks::CommitLibraries()
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // Without the key nothing is written and the caches are not marked.
    if (!reg.OpenKey(FrameworksRegistryKey(), true))
        return;
    QStringList listed;
    for (int i = 0; i < lvOptions->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvOptions->topLevelItem(i);
        reg.WriteBool(item->text(0), item->checkState(0) == Qt::Checked);
        // Names are compared in lower case, so a stored "JQuery" is kept when a row reads
        // "jquery".
        listed << item->text(0).toLower();
    }
    // Removes values for libraries the catalogue no longer lists.
    for (const QString &value : reg.GetValueNames())
        if (!listed.contains(value.toLower()))
            reg.DeleteValue(value);
    if (CodeIndexItems)
        CodeIndexItems->MarkItemCachesForReload();
}

void TfmFrameworks::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    RefreshFrameWorks();
    // Active from now on: each tick change unloads its library.
    FlagEnableWatch = true;
}

void TfmFrameworks::done(int Result)
{
    // Every way out reaches done, Escape and the close button included, because reject calls it.
    FlagEnableWatch = false;
    QDialog::done(Result);
}
