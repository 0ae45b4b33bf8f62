/*
 * Shows and edits a plug-in's settings from its properties.ini. Fill reads setting names and kinds
 * from Properties, current values from Values and hint texts from Hints. For a combo setting, it
 * reads the choices, separated by |, from the "values" key of a section named after that setting.
 * Each setting becomes a two-column row: the delegate picks a spin box, a combo box or the default
 * editor for the value cell by its stored kind, and check settings use the cell's check state.
 * EditPluginProperties runs Fill, then exec, and calls WriteValues only on OK; WriteValues stores
 * every row back to Values as text.
 */
#include "pluginproperties.h"

#include "datafile.h"
#include "pluginscript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <climits>

namespace {

// Custom roles on the value cell for the kind string, the combo choices and the hint text,
// starting just above Qt::UserRole.
enum { KindRole = Qt::UserRole + 1, ChoicesRole, HintRole };

// The value editor of a row by its kind.
class TPropertyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // An int row gets a spin box covering the whole int range, and a combo row gets a combo box
    // with its stored choices. Every other kind falls back to the default editor. Check cells are
    // not editable, so no editor opens for them.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QString kind = Index.data(KindRole).toString();
        if (kind == QLatin1String("int")) {
            auto *s = new QSpinBox(Parent);
            s->setRange(INT_MIN, INT_MAX);
            return s;
        }
        if (kind == QLatin1String("combo")) {
            auto *c = new QComboBox(Parent);
            c->addItems(Index.data(ChoicesRole).toStringList());
            return c;
        }
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }
    // Values are held as strings. An int row whose text is not a number shows 0, and a combo value
    // that is not among the choices leaves the combo with no current item, since findText returns
    // -1.
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        if (auto *s = qobject_cast<QSpinBox *>(Editor))
            s->setValue(Index.data(Qt::EditRole).toString().toInt());
        else if (auto *c = qobject_cast<QComboBox *>(Editor))
            c->setCurrentIndex(c->findText(Index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(Editor, Index);
    }
    // Writes back as text, so the model always holds strings: the spin value as a decimal number,
    // or the combo's current text, which is empty when nothing is selected.
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        if (auto *s = qobject_cast<QSpinBox *>(Editor))
            Model->setData(Index, QString::number(s->value()), Qt::EditRole);
        else if (auto *c = qobject_cast<QComboBox *>(Editor))
            Model->setData(Index, c->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
};

} // namespace

TfmPluginProperties::TfmPluginProperties(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Plugin Properties"));
    resize(385, 433);
    Model = new QStandardItemModel(0, 2, this);
    Inspector = new QTreeView(this);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Inspector->setModel(Model);
    Inspector->setRootIsDecorated(false);
    // Only column 1, the values, uses the delegate; the names in column 0 are read-only.
    Inspector->setItemDelegateForColumn(1, new TPropertyDelegate(Inspector));
    Inspector->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Inspector->header()->hide();
    Inspector->setColumnWidth(0, 164);
    lbInspectorHint = new QLabel(this);
    lbInspectorHint->setWordWrap(true);
    lbInspectorHint->setMinimumHeight(52);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnClose"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(Inspector, 1);
    top->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(lbInspectorHint);
    // The hint is stored on the value cell, so it is read from column 1 of the focused row
    // whichever column has focus.
    connect(Inspector->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) {
                lbInspectorHint->setText(Model->index(Current.row(), 1).data(HintRole).toString());
            });
}

// Old rows are cleared and the path is remembered before the existence check, so a missing file
// leaves an empty grid and returns false.
bool TfmPluginProperties::Fill(const QString &PluginName, const QString &PropertiesIniFile)
{
    Model->removeRows(0, Model->rowCount());
    FFile = PropertiesIniFile;
    if (!QFileInfo::exists(PropertiesIniFile))
        return false;
    TMemDataFile ini(PropertiesIniFile);
    QStringList names;
    ini.ReadSection(QStringLiteral("Properties"), names);
    for (const QString &name : std::as_const(names)) {
        // A name with no kind text counts as "string"; missing values and hints read as empty.
        const QString kind = ini.ReadString(QStringLiteral("Properties"), name, QStringLiteral("string"));
        const QString value = ini.ReadString(QStringLiteral("Values"), name, QString());
        auto *caption = new QStandardItem(name);
        caption->setEditable(false);
        auto *cell = new QStandardItem;
        cell->setData(kind, KindRole);
        cell->setData(ini.ReadString(QStringLiteral("Hints"), name, QString()), HintRole);
        if (kind == QLatin1String("check")) {
            cell->setCheckable(true);
            cell->setEditable(false);
            // Checked only for the exact text "1"; anything else, including empty, leaves the box
            // unchecked.
            cell->setCheckState(value == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        } else {
            if (kind == QLatin1String("combo"))
                cell->setData(ini.ReadString(name, QStringLiteral("values"), QString())
                                  .split(u'|', Qt::SkipEmptyParts),
                              ChoicesRole);
            cell->setData(value, Qt::EditRole);
        }
        Model->appendRow({caption, cell});
    }
    setWindowTitle(PluginName + u' ' + QStringLiteral("Properties"));
    // Three settings need less room than the designed height: 150 pixels
    // stay free below the last row; the dialog never grows.
    Inspector->doItemsLayout();
    const int rows = Model->rowCount();
    const int rowHeight = rows ? Inspector->sizeHintForRow(0) : 0;
    const int lastBottom = rows * rowHeight;
    // Example: three rows of 20 pixels end at 60, and 60 + 150 = 210 is below 349, so the dialog
    // shrinks by 139 pixels. Ten such rows give 350, so the size stays.
    const int gridHeight = 349;
    if (lastBottom + 150 < gridHeight)
        resize(width(), height() - (gridHeight - (lastBottom + 150)));
    return true;
}

// Reopens the file recorded by Fill and writes each row under its name from column 0: check rows
// as 1 or 0, all others as their edit text. UpdateFile runs after every row, so the file is saved
// once per setting.
void TfmPluginProperties::WriteValues()
{
    TMemDataFile ini(FFile);
    for (int r = 0; r < Model->rowCount(); ++r) {
        const QStandardItem *cell = Model->item(r, 1);
        const QString kind = cell->data(KindRole).toString();
        const QString value = kind == QLatin1String("check")
                                  ? (cell->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                                  : cell->data(Qt::EditRole).toString();
        ini.WriteString(QStringLiteral("Values"), Model->item(r, 0)->text(), value);
        ini.UpdateFile();
    }
}

// When Fill fails the dialog is never shown and Rejected is returned. Otherwise the exec result is
// returned, and values are written only on Accepted.
int TfmPluginProperties::EditPluginProperties(const QString &PluginName, const QString &PropertiesIniFile)
{
    if (!Fill(PluginName, PropertiesIniFile))
        return QDialog::Rejected;
    const int r = exec();
    if (r == QDialog::Accepted)
        WriteValues();
    return r;
}
