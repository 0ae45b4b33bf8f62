#pragma once
// The "Special Characters" window: the characters of a section of the
// entity file in a grid (25 columns) and in a table (description, entity,
// the character); "Insert" writes the chosen character's entity at the
// active document's caret. It stays on top, is made once and hidden by
// "Close".
#include <QDialog>

class QCheckBox;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

class TfmChar : public QDialog
{
    Q_OBJECT
public:
    // FileName: the entity file (empty: the program's).
    explicit TfmChar(QWidget *Parent = nullptr, const QString &FileName = QString());

    // The designed grid: 25 columns of 20 x 22 pixels. On a screen scaled
    // above 1 the cells grow by the factor and the columns shrink by it, so
    // the grid keeps about its width.
    static constexpr int DesignedColumns = 25;
    int ColumnCount = DesignedColumns;

    // Fills the grid and the table from section Name; selects the first cell.
    void LoadCategory(const QString &Name);
    // Selects character Index (grid cell and table row); false past the end.
    bool SelectCharacter(int Index);
    // Inserts the selected entity into the active document (nothing without
    // one), gives the focus back to the editor, and closes when "Close on
    // Insert" is ticked.
    void InsertButtClick();

    bool Loaded = false;
    QTableWidget *CharMap = nullptr;
    QLabel *lbDescription = nullptr;
    QTreeWidget *lvCharMap = nullptr;
    QCheckBox *cbCloseOnInsert = nullptr;
    QTabWidget *Tabs = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QString FFileName;
};

// The program's one window, made on first use (Parent: the main window).
TfmChar *SpecialCharactersWindow(QWidget *Parent);
