/*
 * Provides two Tidy dialogs: a list of named tasks, each stored as a section of the task data
 * file, and an editor for one task's options. The editor fills a two-column tree model from the
 * option catalogue, with options grouped under bold category rows, and a delegate picks each value
 * cell's editor from its stored kind. Loading a task lays its saved values over the catalogue
 * defaults by option name. Saving erases the section, then writes every option row plus a default
 * flag. The list dialog opens the editor for New, Edit and Copy, refills itself after an accepted
 * edit, and stores the errors-only choice whenever it closes.
 */
#include "tidydialogs.h"

#include "cmd_everyday.h"
#include "cmd_tidy.h"
#include "constants.h"
#include "datafile.h"
#include "hooks.h"
#include "tidytasks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A category row stores InspectorGroup plus its key under NameRole, while option rows leave
// NameRole empty; ValueItem and SaveSettings use this to tell the two apart.
constexpr int KindRole = Qt::UserRole + 1;   // TTidyOptionKind of a value cell
constexpr int ValuesRole = Qt::UserRole + 2; // the drop-down's values
constexpr int NameRole = Qt::UserRole + 3;   // a category row's name

// The value column's editors: spin box, drop-down list or line edit (check
// boxes are the cells' own).
class TTidyValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override
    {
        // Integers get a spin box limited to 0..1000000, lists get a combo box filled from the
        // cell's values, and booleans get no editor because their check box is toggled in place.
        // Text falls through to the default line edit.
        switch (TTidyOptionKind(Index.data(KindRole).toInt())) {
        case TTidyOptionKind::Integer: {
            auto *spin = new QSpinBox(Parent);
            spin->setRange(0, 1000000);
            return spin;
        }
        case TTidyOptionKind::List: {
            auto *box = new QComboBox(Parent);
            box->addItems(Index.data(ValuesRole).toStringList());
            return box;
        }
        case TTidyOptionKind::Boolean:
            return nullptr;
        case TTidyOptionKind::Text:
            break;
        }
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }
    // A value that is not a number loads as 0 in the spin box. A value missing from the list
    // selects the first entry, because findText returns -1 and max raises it to 0.
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        const QString text = Index.data(Qt::EditRole).toString();
        if (auto *spin = qobject_cast<QSpinBox *>(Editor))
            spin->setValue(text.toInt());
        else if (auto *box = qobject_cast<QComboBox *>(Editor))
            box->setCurrentIndex(std::max(0, int(box->findText(text))));
        else
            QStyledItemDelegate::setEditorData(Editor, Index);
    }
    // Every kind is stored back as text, so each option cell holds one string that SaveSettings
    // can write as it is.
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(Editor))
            Model->setData(Index, QString::number(spin->value()), Qt::EditRole);
        else if (auto *box = qobject_cast<QComboBox *>(Editor))
            Model->setData(Index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
};

// Appends the page to the online help base and opens the result, with any failure reported by the
// shell-open helper.
void OpenHelp(const QString &Page) { ShellOpenReportErrors(OnlineHelpBase + Page); }

} // namespace

// ---------------------------------------------------------------------------
// One task

TfmTidyConfig::TfmTidyConfig(const QString &TaskName, bool Copy, QWidget *Owner, const QString &CatalogueFile)
    : QDialog(Owner), JustCopy(Copy)
{
    setObjectName(QStringLiteral("fmTidyConfig"));
    setWindowTitle(QStringLiteral("HTML Tidy Task"));
    resize(460, 520);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Task name:"), this);
    edTaskName = new QLineEdit(this);
    edTaskName->setObjectName(QStringLiteral("edTaskName"));
    label->setBuddy(edTaskName);
    row->addWidget(label);
    row->addWidget(edTaskName);
    layout->addLayout(row);
    Inspector = new QTreeView(this);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Model = new QStandardItemModel(0, 2, this);
    Model->setHorizontalHeaderLabels({QStringLiteral("Option"), QStringLiteral("Value")});
    Inspector->setModel(Model);
    Inspector->setItemDelegateForColumn(1, new TTidyValueDelegate(Inspector));
    Inspector->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Inspector->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(Inspector);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &TfmTidyConfig::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Help opens the options page anchored at the current row's name in column 0, whichever column
    // holds the cursor.
    connect(help, &QPushButton::clicked, this, [this] {
        const QModelIndex i = Inspector->currentIndex();
        OpenHelp(QStringLiteral("tidy/config.htm#") + i.siblingAtColumn(0).data().toString());
    });
    // FlagDefault stays false unless LoadSettings finds a positive default key for the task.
    FlagDefault = false;
    // An empty path uses the program's catalogue file, and a caller can pass another one.
    LoadTidyOptions(CatalogueFile.isEmpty() ? TidyCatalogueFile() : CatalogueFile);
    // For an existing task, Edit locks the name field, while Copy leaves it editable and proposes,
    // for example, Clean Copy for Clean. Settings are loaded under the original name before that
    // text changes.
    if (!TaskName.isEmpty()) {
        edTaskName->setText(TaskName);
        if (!JustCopy)
            edTaskName->setEnabled(false);
        LoadSettings(TaskName);
        if (JustCopy)
            edTaskName->setText(TaskName + QStringLiteral(" Copy"));
    }
}

// Categories are added first, so each option can be appended under its group key. An option whose
// group matches no category goes at the top level.
void TfmTidyConfig::LoadTidyOptions(const QString &CatalogueFile)
{
    const TTidyCatalogue c = LoadTidyCatalogue(CatalogueFile);
    QHash<QString, QStandardItem *> categories;
    for (const auto &[key, caption] : c.Groups) {
        auto *item = new QStandardItem(caption);
        item->setData(QStringLiteral("InspectorGroup") + key, NameRole);
        item->setEditable(false);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        // A category row needs a second cell for the value column; it is left empty and read-only.
        auto *filler = new QStandardItem;
        filler->setEditable(false);
        Model->appendRow({item, filler});
        categories.insert(key, item);
    }
    for (const TTidyOption &o : c.Options) {
        auto *name = new QStandardItem(o.Name);
        name->setEditable(false);
        auto *value = new QStandardItem;
        value->setData(int(o.Kind), KindRole);
        if (o.Kind == TTidyOptionKind::Boolean) {
            value->setEditable(false);
            value->setCheckable(true);
            // Saved booleans go through TidyToGridBool and are checked only when the result is
            // true.
            value->setCheckState(TidyToGridBool(o.Value) == u"true" ? Qt::Checked : Qt::Unchecked);
        } else {
            value->setText(o.Value);
            value->setData(o.Values, ValuesRole);
        }
        if (QStandardItem *parent = categories.value(o.Group))
            parent->appendRow({name, value});
        else
            Model->appendRow({name, value});
    }
    // All categories start collapsed, and row 0 becomes current, so Help has a row to read.
    Inspector->collapseAll();
    if (Model->rowCount() > 0)
        Inspector->setCurrentIndex(Model->index(0, 0));
}

// Searches top-level option rows, that is rows without NameRole, then one level of children under
// each top row. It returns the value cell of the first name that matches, or null.
QStandardItem *TfmTidyConfig::ValueItem(const QString &Name) const
{
    for (int r = 0; r < Model->rowCount(); ++r) {
        QStandardItem *top = Model->item(r, 0);
        if (top->data(NameRole).isNull() && top->text() == Name)
            return Model->item(r, 1);
        for (int c = 0; c < top->rowCount(); ++c)
            if (top->child(c, 0)->text() == Name)
                return top->child(c, 1);
    }
    return nullptr;
}

// A name not in the grid yields an empty string; a check box yields the text true or false.
QString TfmTidyConfig::GridValue(const QString &Name) const
{
    QStandardItem *v = ValueItem(Name);
    if (!v)
        return QString();
    if (v->isCheckable())
        return v->checkState() == Qt::Checked ? QStringLiteral("true") : QStringLiteral("false");
    return v->text();
}

// Names missing from the grid are ignored, so saved keys the catalogue no longer lists are dropped
// on the next save.
void TfmTidyConfig::SetGridValue(const QString &Name, const QString &Value)
{
    if (QStandardItem *v = ValueItem(Name)) {
        if (v->isCheckable())
            v->setCheckState(TidyToGridBool(Value) == u"true" ? Qt::Checked : Qt::Unchecked);
        else
            v->setText(Value);
    }
}

// A missing section leaves the catalogue defaults in place.
void TfmTidyConfig::LoadSettings(const QString &TaskName)
{
    TMemDataFile f(TidyTaskFile());
    if (!f.SectionExists(TaskName))
        return;
    QStringList values;
    f.ReadSectionValues(TaskName, values);
    for (const QString &line : values) {
        // Lines with no = or with it in first place are skipped. The key is trimmed but the value
        // is not, so wrap = 80 sets wrap to " 80".
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            SetGridValue(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    FlagDefault = f.ReadInteger(TaskName, QStringLiteral("default"), 0) > 0;
}

void TfmTidyConfig::SaveSettings(const QString &TaskName)
{
    TMemDataFile f(TidyTaskFile());
    // Erasing the section first removes keys that are no longer in the grid.
    f.EraseSection(TaskName);
    auto write = [&](QStandardItem *Name, QStandardItem *Value) {
        f.WriteString(TaskName, Name->text(),
                      Value->isCheckable() ? GridToTidyBool(Value->checkState() == Qt::Checked ? "true" : "false")
                                           : Value->text());
    };
    for (int r = 0; r < Model->rowCount(); ++r) {
        QStandardItem *top = Model->item(r, 0);
        // Category rows have NameRole set and are not written; only their children are.
        if (top->data(NameRole).isNull())
            write(top, Model->item(r, 1));
        for (int c = 0; c < top->rowCount(); ++c)
            write(top->child(c, 0), top->child(c, 1));
    }
    // The default flag is written after the options, and UpdateFile then writes everything to
    // disk.
    f.WriteInteger(TaskName, QStringLiteral("default"), FlagDefault ? 1 : 0);
    f.UpdateFile();
}

void TfmTidyConfig::Confirm()
{
    const QString name = edTaskName->text().trimmed();
    // An enabled field means a new name, from New or Copy: a name that is already taken is refused
    // and the dialog stays open. A locked field saves under the task being edited.
    if (edTaskName->isEnabled()) {
        if (TidyTaskExists(name)) {
            DocumentPrompt(TDocPromptKind::Information,
                           QStringLiteral("Task with the specified name already exists. Please specify a different name."),
                           dpbOk);
            return;
        }
        SaveSettings(name);
    } else if (!name.isEmpty()) {
        SaveSettings(name);
    }
    accept();
}

// ---------------------------------------------------------------------------
// The task list

TfmTidy::TfmTidy(QWidget *Owner)
    : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmTidy"));
    setWindowTitle(QStringLiteral("HTML Tidy Configuration"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("HTML Tidy is a powerful HTML validator and processor. You can use Tidy for "
                                            "various purposes by defining specific tasks and settings for each task."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *row = new QHBoxLayout;
    lvTaskName = new QTreeWidget(this);
    lvTaskName->setObjectName(QStringLiteral("lvTaskName"));
    lvTaskName->setColumnCount(2);
    lvTaskName->setHeaderLabels({QStringLiteral("Task name"), QStringLiteral("Default")});
    lvTaskName->setRootIsDecorated(false);
    lvTaskName->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTaskName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tasks are sorted by name, and the second column shows Yes for each task marked as default.
    lvTaskName->setSortingEnabled(true);
    lvTaskName->sortByColumn(0, Qt::AscendingOrder);
    row->addWidget(lvTaskName);
    auto *column = new QVBoxLayout;
    // Every button has autoDefault turned off, so Enter presses only Execute, the default button.
    auto button = [&](const char *Name, const char *Text) {
        auto *b = new QPushButton(QString::fromLatin1(Text), this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setAutoDefault(false);
        column->addWidget(b);
        return b;
    };
    btnExecute = button("btnExecute", "Execute");
    btnExecute->setDefault(true);
    btnNew = button("btnNew", "New...");
    btnCopy = button("btnCopy", "Copy...");
    btnEdit = button("btnEdit", "Edit...");
    btnDelete = button("btnDelete", "Delete");
    btnDefault = button("btnDefault", "Set Default");
    column->addStretch();
    QPushButton *close = button("btnClose", "Close");
    QPushButton *help = button("btnHelp", "Help");
    row->addLayout(column);
    layout->addLayout(row);
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    cbErrorsOnly = new QCheckBox(QStringLiteral("&Display messages only if errors/warnings found"), options);
    cbErrorsOnly->setObjectName(QStringLiteral("cbErrorsOnly"));
    optionsLayout->addWidget(cbErrorsOnly);
    layout->addWidget(options);

    // Selection changes refresh which buttons need a selected task.
    connect(lvTaskName, &QTreeWidget::itemSelectionChanged, this, &TfmTidy::UpdateButtons);
    // Execute runs the selected task and closes the dialog as accepted; with nothing selected it
    // does nothing.
    connect(btnExecute, &QPushButton::clicked, this, [this] {
        const QString task = SelectedTask();
        if (task.isEmpty())
            return;
        RunTidyTask(task);
        accept();
    });
    connect(btnNew, &QPushButton::clicked, this, [this] {
        EditTask(QString(), false);
        lvTaskName->setFocus();
    });
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditTask(SelectedTask(), false); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { EditTask(SelectedTask(), true); });
    connect(btnDelete, &QPushButton::clicked, this, &TfmTidy::DeleteSelected);
    connect(btnDefault, &QPushButton::clicked, this, &TfmTidy::SetDefaultSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { OpenHelp(QStringLiteral("html/htmltidy.htm")); });

    // The task list is filled before the checkbox is set from the stored errors-only value.
    FillTaskList();
    cbErrorsOnly->setChecked(TidyErrorsOnly);
}

// Rebuilds the rows from the file's section names, selects the first row, and refreshes the
// buttons.
void TfmTidy::FillTaskList()
{
    lvTaskName->clear();
    TMemDataFile f(TidyTaskFile());
    QStringList sections;
    f.ReadSections(sections);
    for (const QString &s : sections) {
        auto *item = new QTreeWidgetItem(lvTaskName);
        item->setText(0, s);
        if (f.ReadInteger(s, QStringLiteral("default"), 0) > 0)
            item->setText(1, QStringLiteral("Yes"));
    }
    if (lvTaskName->topLevelItemCount() > 0)
        lvTaskName->setCurrentItem(lvTaskName->topLevelItem(0));
    UpdateButtons();
}

QString TfmTidy::SelectedTask() const
{
    const QList<QTreeWidgetItem *> items = lvTaskName->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text(0);
}

void TfmTidy::UpdateButtons()
{
    const bool selected = !lvTaskName->selectedItems().isEmpty();
    // Only these four buttons depend on a selection; New, Copy, Close and Help are left as they
    // are.
    for (QPushButton *b : {btnExecute, btnEdit, btnDelete, btnDefault})
        b->setEnabled(selected);
}

// The list is reread only when the editor is accepted, so a cancelled edit leaves it as it was.
void TfmTidy::EditTask(const QString &TaskName, bool JustCopy)
{
    TfmTidyConfig dlg(TaskName, JustCopy, this);
    if (dlg.exec() == QDialog::Accepted)
        FillTaskList();
}

void TfmTidy::DeleteSelected()
{
    const QList<QTreeWidgetItem *> items = lvTaskName->selectedItems();
    if (items.isEmpty())
        return;
    if (DocumentPrompt(TDocPromptKind::Warning,
                       QStringLiteral("Once deleted, this task can not be restored automatically.\r\n\r\nAre you sure "
                                      "you want to delete this task?"),
                       dpbYes | dpbNo)
        != dpbYes)
        return;
    // After the user confirms, the section is deleted, then the row, because deleting a
    // QTreeWidgetItem takes it out of the tree.
    DeleteTidyTask(items.first()->text(0));
    delete items.first();
    UpdateButtons();
}

void TfmTidy::SetDefaultSelected()
{
    const QList<QTreeWidgetItem *> items = lvTaskName->selectedItems();
    if (items.isEmpty())
        return;
    SetDefaultTidyTask(items.first()->text(0));
    // Every row's marker is cleared before the chosen row is marked, so the list shows one
    // default.
    for (int i = 0; i < lvTaskName->topLevelItemCount(); ++i)
        lvTaskName->topLevelItem(i)->setText(1, QString());
    items.first()->setText(1, QStringLiteral("Yes"));
}

// Execute, Close and Escape all finish through done, so the checkbox value is stored on every way
// out.
void TfmTidy::done(int Result)
{
    TidyErrorsOnly = cbErrorsOnly->isChecked();
    QDialog::done(Result);
}

// Shows the task list as a modal dialog; its result is not used.
void ShowTidyDialog(QWidget *Owner)
{
    TfmTidy dlg(Owner);
    dlg.exec();
}
