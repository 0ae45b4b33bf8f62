#pragma once
// The document area: the place where document windows live, as a tree of
// zones. A split zone is a QSplitter (side by side or one above the other),
// a tab zone a QTabWidget whose tabs are document panels, and each panel
// holds one document window. The tree is saved and restored as "zonelist"
// XML, panels named by their document's file name.
#include <QPoint>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QWidget>

#include <functional>

class TChildForm;
class TDocumentArea;

// A document panel: one tab holding one document window. Its caption is the
// document's display name (with " *" while modified), its hint the file name.
class TDocumentPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TDocumentPanel(TChildForm *Form, QWidget *Parent = nullptr);
    TChildForm *Form() const { return FForm; }
    QString Caption() const { return FCaption; }
    QString Hint() const { return FHint; }
    void SetCaptionAndHint(const QString &Caption, const QString &Hint);
    // The tab zone the panel sits in (null when undocked).
    QTabWidget *TabZone() const;
    // Brings the panel's tab forward.
    void ShowPanel();
    // The panel's close road: asks the window's close query, then closes the
    // window for good. False when the window stays open.
    bool ClosePanel();

private:
    QPointer<TChildForm> FForm;
    QString FCaption, FHint;
};

// A tab zone of the document area (or of a floating window). A tab dragged
// out of its tab bar and let go farther than the bar's height from it is
// handed to DocumentTabDraggedOutHook.
class TDocumentTabZone : public QTabWidget
{
    Q_OBJECT
public:
    explicit TDocumentTabZone(QWidget *Parent = nullptr);
    TDocumentPanel *Panel(int Index) const;
    // Shows or hides the close buttons of the tabs (setting ShowTabClose).
    void SetCloseButtons(bool On);
    // Moves Panel from its tab zone to the end of this one, with its caption
    // and hint, and brings it forward.
    void TakePanel(TDocumentPanel *Panel);
    // Sets the text of tab Index. The zone is laid out (and painted) again
    // only when the tab bar's place changes: a caption's modified mark
    // repaints the tab bar, not the document under it.
    void SetTabCaption(int Index, const QString &Text);

signals:
    // The last tab left the zone.
    void Emptied();

protected:
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void tabRemoved(int Index) override;

private:
    // Whether the tab bar and the pages stand where a layout would put them.
    bool LayoutHolds() const;
    QPointer<TDocumentPanel> FDragged;
    QPoint FPressPos;
};

// A document tab dragged out of its tab bar and let go at GlobalPos (screen
// coordinates): the main window floats the panel in a window of its own
// there, or docks it into the document tab zone under that point.
extern std::function<void(TDocumentPanel *Panel, const QPoint &GlobalPos)> DocumentTabDraggedOutHook;

class TDocumentArea : public QWidget
{
    Q_OBJECT
public:
    explicit TDocumentArea(QWidget *Parent = nullptr);
    ~TDocumentArea() override;

    // The area the program shows documents in (null until one exists).
    static TDocumentArea *Main();

    // The root zone: a tab zone or a splitter.
    QWidget *RootZone() const { return FRoot; }
    // The first tab zone found from the root, following first children.
    TDocumentTabZone *FirstTabZone() const;
    // Every tab zone, depth first.
    QList<TDocumentTabZone *> TabZones() const;
    // Applies the tab settings (ShowTabClose) to every tab zone: after the
    // settings load at start and after Preferences change them.
    void ApplyTabOptions();
    // Every panel, in tab order (zones depth first, tabs in order).
    QList<TDocumentPanel *> Panels() const;
    // The document windows of Panels().
    QList<TChildForm *> FormsByTabOrder() const;

    // The tab zone under a point of the screen; null when there is none.
    TDocumentTabZone *TabZoneAt(const QPoint &GlobalPos) const;

    // Puts Form into a new panel appended to Zone (null: the tab zone of the
    // active document's panel, else the first tab zone).
    TDocumentPanel *AddPanel(TChildForm *Form, TDocumentTabZone *Zone = nullptr);

    // Splits the zone that holds Panel: the panel moves into a new tab zone
    // beside (Horizontal) or below its old one. Returns the new zone.
    TDocumentTabZone *SplitPanel(TDocumentPanel *Panel, Qt::Orientation Orientation);

    // Removes tab zones left without tabs (except the last one) and
    // splitters left with one child. The stored layout keeps empty zones;
    // this runs only when the user closes the last tab of a zone.
    void Tidy();

    // The zone tree as "zonelist" XML, and back. Loading leaves the area as
    // it was when the text cannot be read; panels whose document the layout
    // does not name are docked as tabs into the second zone below the root,
    // or the first tab zone when the root has no second one.
    QByteArray SaveZones() const;
    bool LoadZones(const QByteArray &Xml);

    bool SaveZonesToFile(const QString &FileName) const;
    bool LoadZonesFromFile(const QString &FileName);

private:
    void SetRoot(QWidget *Zone);
    QWidget *FRoot = nullptr;
};
