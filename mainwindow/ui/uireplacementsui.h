#pragma once
// The tab-list menu of the document zones and the program's hint window.
//
// From the main window's creation (after the document area exists):
//     InstallTabListMenus(documentArea);   // a list button in every tab zone
//     InstallHintWindow();                 // tool tips through TQFHintWindow
#include "uireplacements.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

class QMenu;
class QTabWidget;
class TDocumentArea;

// The captions the tab list of Zone shows: the tab texts, made unique by
// path when every tab holds a document window.
QStringList TabsMenuCaptions(QTabWidget *Zone);
// The tab list of Zone as a menu (one checkable item per tab, the current
// tab checked; choosing an item shows its tab). The caller owns the menu.
QMenu *CreateTabsMenu(QTabWidget *Zone, QWidget *Parent = nullptr);
// Gives every tab zone of Area, now and later, a list button in its top
// right corner that pops the menu up below it.
void InstallTabListMenus(TDocumentArea *Area);

class TQFHintWindow : public QLabel
{
    Q_OBJECT
public:
    explicit TQFHintWindow(QWidget *Parent = nullptr);
    // Shows Hint in Rect (screen coordinates), kept on the nearest screen.
    void ActivateHint(const QRect &Rect, const QString &Hint);
    THintAnimation LastAnimation() const { return FLastAnimation; }
    bool Activating() const { return FActivating; }

private:
    QElapsedTimer FLastActive;
    bool FActivating = false;
    THintAnimation FLastAnimation = THintAnimation::None;
};

// The run's hint window (created at first use) and the filter that shows
// widgets' tool tips in it.
TQFHintWindow *HintWindow();
void InstallHintWindow();
