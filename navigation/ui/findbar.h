#pragma once
// The docked find bar (TfmFindFlat) in the main window's "Search" panel
// under the editor. It does not search by itself: before each action it
// copies its controls into the find window (TfmFind), presses that window's
// button and copies the window's state back, so every rule, report and
// recent search of the window applies.
#include "findwindow.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QDockWidget;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// The height a docked bar of Ideal pixels, now Zone high, asks of its dock
// as its horizontal scroll bar (ScrollBarHeight high) shows or goes; 0
// leaves the dock as it is. Added keeps the room given for the scroll bar.
int ScrolledBarDockHeight(int Zone, int Ideal, bool Scroll, int ScrollBarHeight, int &Added);

class TfmFindFlat : public QWidget
{
    Q_OBJECT

public:
    // Dock: the main window's search panel, which receives the bar.
    TfmFindFlat(TfmFind &Window, QDockWidget *Dock);

    TfmFind &Window;
    TSearchDialogLayout FLayout = TSearchDialogLayout::sdlSingleFind;
    bool DoNotInitializeSearchField = false;

    QLineEdit *edFind = nullptr, *edReplace = nullptr;
    QPlainTextEdit *edFind2 = nullptr, *edReplace2 = nullptr;
    QLabel *lblFind = nullptr, *lblReplace = nullptr;
    QPushButton *btnFind = nullptr, *btnFindAll = nullptr, *btnReplace = nullptr, *btnReplaceAll = nullptr;
    QComboBox *cbxScope = nullptr;
    QToolBar *Options1 = nullptr, *Options2 = nullptr, *SideBar = nullptr;
    QAction *cbMatchCase = nullptr, *cbWholeWord = nullptr, *cbRegEx = nullptr, *cbPresCase = nullptr;
    QAction *cbEntireScope = nullptr, *cbBackward = nullptr, *cbWrap = nullptr;
    QAction *tbFind = nullptr, *tbReplace = nullptr, *tbFindInFiles = nullptr;
    QToolButton *btnRegexpr = nullptr, *btnUndock = nullptr, *btnHelp = nullptr, *imgClose = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *miSaveSearch = nullptr, *miEditSavedSearches = nullptr;
    // Every control sits on the container, which never gets smaller than
    // 680 x 68 px (90 px with the replace box): a smaller bar scrolls.
    QScrollArea *Scroller = nullptr;
    QWidget *MainContainerPanel = nullptr;
    // The dock zone height set while room for a horizontal scroll bar was
    // added; 0 when none.
    int FScrollbarsAddedHeight = 0;

    void ControlsToFindDialog(bool CheckShift);
    void ControlsFromFindDialog(bool IgnoreBackwardsCheck);
    void InitializeFields();
    void ApplyLayout(TSearchDialogLayout Layout);
    void SetFindText(const QString &Text);
    void FocusFindBox();
    // A history entry chosen in the window's drop-down goes into the bar's box too.
    void HistoryChosen(bool FindBox, const QString &Text);
    // The opening sequence of the find and replace commands: the bar in the
    // search panel, shown and focused, in the window's layout and state.
    // ShowPanel: the panel is asked to show (the search field is then
    // initialised).
    void OpenDocked(bool ShowPanel);
    // Closes the search panel; the focus returns to the editor.
    void CloseSearchPanel();
    // The height the panel should have in the current single-line layout:
    // the bottom of the options row + the top of the find box (+ 8 px
    // without the replace box); in the multi-line layouts the bar's height.
    int IdealHeight() const;
    bool MultiLine() const;
    QString VisibleFindText() const;
    QString VisibleReplaceText() const;

    // The focus back to the document's editor (the program: the main window's).
    std::function<void()> FocusEditor;

    // The ideal size: a dock gives the bar its ideal height at first.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Press(QPushButton *WindowButton, bool ShiftDown);
    void UpdateButtons();
    // The dock zone to the ideal height 50 ms after a layout switch.
    void AdjustDockHeight();
    // After a resize: room for the container's horizontal scroll bar, or
    // back to the ideal height.
    void CheckDockHeight();
    void SetDockHeight(int BarHeight);
    // The margins of the single- and multi-line layouts, and the memos'
    // horizontal scroll bars.
    void ArrangeControls();
    int Scaled(int Pixels) const;
    QPointer<QDockWidget> FDock;
    QGridLayout *FGrid = nullptr;
    QHBoxLayout *FPanelLayout = nullptr;
    QVBoxLayout *FColumn = nullptr;
    QTimer *TimerAdjustSize = nullptr;
    bool FApplying = false;
};
