/*
 * Shows one section of the entity file in two views, a grid of characters and a table of
 * description, entity and character, and inserts the chosen entity at the active editor's caret.
 * The table holds the choice: grid cell (Row, Column) maps to table row Row * ColumnCount +
 * Column, and Insert reads the table's current item. Each view's handler moves the other one under
 * a QSignalBlocker, so neither view's handler runs again because of it. The first show loads the
 * "General" section, and SpecialCharactersWindow keeps one window alive across calls.
 */
#include "specialchars.h"

#include "charentities.h"
#include "childform.h"
#include "childformmanager.h"
#include "mainform.h"
#include "programfolder.h"
#include "qf_editor.h"
#include "services.h"

#include "easyedit.h"
#include "easyeditwidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// An empty FileName falls back to entities.ini in the program's data folder.
TfmChar::TfmChar(QWidget *Parent, const QString &FileName)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      FFileName(FileName.isEmpty() ? ProgramDataFolder() + QStringLiteral("/entities.ini") : FileName)
{
    setObjectName(QStringLiteral("fmChar"));
    setWindowTitle(QStringLiteral("Special Characters"));
    setMinimumSize(ScaleToScreenDpi(609), ScaleToScreenDpi(300));
    auto *layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    auto *gridPage = new QWidget(Tabs);
    auto *gridLayout = new QVBoxLayout(gridPage);
    // Example at a scale of 1.5: cells become 30 x 33 pixels and the grid gets round(25 / 1.5) =
    // 17 columns. std::max keeps at least one column at any scale.
    const double scale = ScreenDpiScale();
    int cellWidth = 20, cellHeight = 22;
    if (scale > 1) {
        cellWidth = int(std::nearbyint(cellWidth * scale));
        cellHeight = int(std::nearbyint(cellHeight * scale));
        ColumnCount = std::max(1, int(std::nearbyint(DesignedColumns / scale)));
    }
    // Starts with one row; LoadCategory sets the real row count from the section's size.
    CharMap = new QTableWidget(1, ColumnCount, gridPage);
    CharMap->setObjectName(QStringLiteral("CharMap"));
    CharMap->horizontalHeader()->hide();
    CharMap->verticalHeader()->hide();
    CharMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharMap->setSelectionMode(QAbstractItemView::SingleSelection);
    // A minimum section size of 1 keeps the header from raising the small cell sizes set next.
    CharMap->horizontalHeader()->setMinimumSectionSize(1);
    CharMap->verticalHeader()->setMinimumSectionSize(1);
    CharMap->horizontalHeader()->setDefaultSectionSize(cellWidth);
    CharMap->verticalHeader()->setDefaultSectionSize(cellHeight);
    QFont font = CharMap->font();
    // The glyph size is fixed in pixels, so it does not follow the screen scale the cells use.
    font.setPixelSize(16);
    CharMap->setFont(font);
    gridLayout->addWidget(CharMap);
    lbDescription = new QLabel(gridPage);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setAutoFillBackground(true);
    lbDescription->setBackgroundRole(QPalette::ToolTipBase);
    lbDescription->setForegroundRole(QPalette::ToolTipText);
    gridLayout->addWidget(lbDescription);
    Tabs->addTab(gridPage, QStringLiteral("Grid View"));
    lvCharMap = new QTreeWidget(Tabs);
    lvCharMap->setObjectName(QStringLiteral("lvCharMap"));
    lvCharMap->setRootIsDecorated(false);
    lvCharMap->setHeaderLabels({QStringLiteral("Character"), QStringLiteral("Entity"), QStringLiteral("Preview")});
    lvCharMap->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabs->addTab(lvCharMap, QStringLiteral("Table View"));
    layout->addWidget(Tabs);
    auto *buttons = new QHBoxLayout;
    cbCloseOnInsert = new QCheckBox(QStringLiteral("Close on Insert"), this);
    cbCloseOnInsert->setChecked(true);
    buttons->addWidget(cbCloseOnInsert);
    buttons->addStretch();
    auto *insert = new QPushButton(QStringLiteral("Insert"), this);
    insert->setObjectName(QStringLiteral("InsertButt"));
    insert->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(insert);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(insert, &QPushButton::clicked, this, [this] { InsertButtClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // Maps the new cell to a table row. Example with 25 columns: row 1, column 3 gives index 28.
    connect(CharMap, &QTableWidget::currentCellChanged, this, [this](int Row, int Column, int OldRow, int OldColumn) {
        if (Row < 0 || Column < 0)
            return;
        // Cells past the last character cannot be chosen.
        if (!SelectCharacter(Row * ColumnCount + Column) && OldRow >= 0 && OldColumn >= 0) {
            // Blocking stops the restoring setCurrentCell from running this handler a second time.
            const QSignalBlocker block(CharMap);
            CharMap->setCurrentCell(OldRow, OldColumn);
        }
    });
    connect(CharMap, &QTableWidget::cellDoubleClicked, this, [this] { InsertButtClick(); });
    // The reverse mapping: table row 28 with 25 columns is grid row 1, column 3. The grid's
    // signals are blocked, so the grid handler does not run and the description is set here.
    connect(lvCharMap, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) {
        const int index = lvCharMap->indexOfTopLevelItem(Item);
        if (index >= 0 && index / ColumnCount < CharMap->rowCount()) {
            const QSignalBlocker block(CharMap);
            CharMap->setCurrentCell(index / ColumnCount, index % ColumnCount);
            lbDescription->setText(Item->text(0));
        }
    });
    connect(lvCharMap, &QTreeWidget::itemDoubleClicked, this, [this] { InsertButtClick(); });
}

void TfmChar::LoadCategory(const QString &Name)
{
    // Blocking keeps the grid handler from selecting rows while the table is being cleared and
    // refilled.
    const QSignalBlocker block(CharMap);
    CharMap->clearContents();
    CharMap->setRowCount(1);
    lvCharMap->clear();
    const QList<TCharEntity> list = ReadCharEntities(FFileName, Name);
    // Rows are the entry count divided by the column count, rounded up, and at least 1. Example:
    // 60 entries in 25 columns give 3 rows, and the last row has 15 empty cells that the grid
    // handler refuses.
    CharMap->setRowCount(std::max<qsizetype>(1, (list.size() + ColumnCount - 1) / ColumnCount));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TCharEntity &e = list[i];
        new QTreeWidgetItem(lvCharMap, {e.Description, e.Entity, e.Character});
        CharMap->setItem(int(i / ColumnCount), int(i % ColumnCount), new QTableWidgetItem(e.Character));
    }
    // The grid's signals are still blocked here, so the first table row is selected by the
    // explicit call below.
    CharMap->setCurrentCell(0, 0);
    SelectCharacter(0);
}

bool TfmChar::SelectCharacter(int Index)
{
    // The range check is against the table's rows, which is what makes empty grid cells
    // unselectable.
    if (Index < 0 || Index >= lvCharMap->topLevelItemCount())
        return false;
    QTreeWidgetItem *item = lvCharMap->topLevelItem(Index);
    lvCharMap->setCurrentItem(item);
    lbDescription->setText(item->text(0));
    return true;
}

void TfmChar::InsertButtClick()
{
    // The entity inserted is column 1 of the table's current item.
    QTreeWidgetItem *item = lvCharMap->currentItem();
    // Nothing is inserted unless there is both an active child document and a current item; the
    // text then goes to the active editor.
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || !item)
        return;
    if (TEasyEdit *e = GetActiveEditor())
        InsertTextAtCaret(*e, item->text(1));
    if (TQuarnfold *main = TQuarnfold::Instance())
        main->SetEditorFocus();
    if (cbCloseOnInsert->isChecked())
        hide();
}

void TfmChar::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The section is read only once, on the first show; hiding and showing again keeps the loaded
    // characters.
    if (!Loaded) {
        LoadCategory(QStringLiteral("General"));
        Loaded = true;
    }
}

TfmChar *SpecialCharactersWindow(QWidget *Parent)
{
    // QPointer becomes null when the window is deleted, so the next call makes a new one. Parent
    // is used only when the window is created.
    static QPointer<TfmChar> window;
    if (!window)
        window = new TfmChar(Parent);
    return window;
}
