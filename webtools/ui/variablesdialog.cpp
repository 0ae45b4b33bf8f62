/*
 * Lets the user pick one variable name from the Variables section of a data file, with a hint band
 * under the list showing the current entry's name and stored value. LoadData fills the one-column
 * list and makes the first entry current. Each change of the current item refreshes the band
 * through lvVariablesChange, and a double-click or OK accepts. After the dialog closes,
 * SelectedName returns the current item's name only while that item is still selected.
 */
#include "variablesdialog.h"

#include "datafile.h"
#include "programfolder.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmVariable::TfmVariable(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmVariable"));
    setWindowTitle(QStringLiteral("Variables"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("&Variables:"), this);
    layout->addWidget(caption);
    // A single column with a hidden header and no in-place editing, so the list acts as a plain
    // pick list.
    lvVariables = new QTreeWidget(this);
    lvVariables->setObjectName(QStringLiteral("lvVariables"));
    lvVariables->setColumnCount(1);
    lvVariables->setHeaderLabels({QStringLiteral("Variable")});
    lvVariables->setHeaderHidden(true);
    lvVariables->setRootIsDecorated(false);
    lvVariables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    caption->setBuddy(lvVariables);
    layout->addWidget(lvVariables, 1);
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("spHint"));
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::ToolTipBase);
    auto *bandLayout = new QVBoxLayout(band);
    lbInfoTitle = new QLabel(band);
    lbInfoTitle->setObjectName(QStringLiteral("lbInfoTitle"));
    QFont bold = lbInfoTitle->font();
    bold.setBold(true);
    lbInfoTitle->setFont(bold);
    lbInfoTitle->setForegroundRole(QPalette::ToolTipText);
    lbInfo = new QLabel(band);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    lbInfo->setForegroundRole(QPalette::ToolTipText);
    // Room for three text lines keeps the band from resizing as values of different lengths are
    // shown.
    lbInfo->setMinimumHeight(lbInfo->fontMetrics().height() * 3);
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bandLayout->addWidget(lbInfoTitle);
    bandLayout->addWidget(lbInfo);
    layout->addWidget(band);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvVariables, &QTreeWidget::currentItemChanged, this, [this] { lvVariablesChange(); });
    // A double-click accepts only when there is a current item.
    connect(lvVariables, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (lvVariables->currentItem())
            accept();
    });
    resize(360, 420);
}

void TfmVariable::LoadData(const QString &FileName)
{
    lvVariables->clear();
    // A name containing '/' is used as given. Any other name is looked for in the program data
    // folder.
    const QString path =
        FileName.contains(u'/') ? FileName : ProgramDataFolder() + QLatin1Char('/') + FileName;
    if (QFileInfo(path).isFile()) {
        QStringList lines;
        // A missing file, or an exception while reading it, leaves the list empty rather than
        // failing.
        try {
            const TMemDataFile file(path);
            file.ReadSectionValues(QStringLiteral("Variables"), lines);
        } catch (const std::exception &) {
            lines.clear();
        }
        for (const QString &line : std::as_const(lines)) {
            // Each line splits at the first '='. The name and the value are trimmed, and the value
            // is kept in UserRole for the hint band. For example, " Title = Main page " lists
            // "Title" with the hint "Main page". A line without '=' gives a name with an empty
            // value, and a line with an empty name is skipped.
            const qsizetype eq = line.indexOf(u'=');
            const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
            if (name.isEmpty())
                continue;
            auto *item = new QTreeWidgetItem(lvVariables, {name});
            item->setData(0, Qt::UserRole, eq < 0 ? QString() : line.mid(eq + 1).trimmed());
        }
    }
    // The first entry is made current so the band shows it at once. lvVariablesChange is still
    // called when the list is empty, so the band is cleared.
    if (lvVariables->topLevelItemCount() > 0)
        lvVariables->setCurrentItem(lvVariables->topLevelItem(0));
    lvVariablesChange();
}

QString TfmVariable::SelectedName() const
{
    const QTreeWidgetItem *item = lvVariables->currentItem();
    // A current item the user has deselected yields an empty name.
    return item && item->isSelected() ? item->text(0) : QString();
}

void TfmVariable::lvVariablesChange()
{
    const QTreeWidgetItem *item = lvVariables->currentItem();
    lbInfoTitle->setText(item ? item->text(0) : QString());
    lbInfo->setText(item ? item->data(0, Qt::UserRole).toString() : QString());
}
