// The editor's small floating interface: the completion list box (items are
// short RTF texts laid out into runs, with an optional image), the hint with
// its window (formatted lines or a colour swatch, shown after a pause and
// hidden when the pointer leaves), the frameless popup that carries the list
// next to the caret, and the timer the hint ticks on.
//
// Popups never take the focus: they are frameless tool windows shown without
// activation, and the editor forwards its keys to them. A popup is placed,
// and a hint corrected, within the available area of the monitor that holds
// its anchor point, also on a secondary monitor.
//
// Markup: the RTF subset of the RTF reader (groups, \b \i \ul \strike,
// \plain, \f, \fs, \cf, \highlight, \tab, \u, \'hh, escaped braces). A run
// whose text is exactly "|" separates columns: measured, never drawn.
#pragma once

#include "customparser.h"
#include "displayoptions.h"

#include <QFont>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TCustomEasyEditorAttributes;
class TEasyRtfImporter;

// One laid-out run; the head of an item holds the sums and its runs.
struct TEasyRtfInfo
{
    int Width = 0;              // run: its width; head: the sum of its runs'
    int Height = 0;             // run: the font's cell height; head: the largest
    int BaseLine = 0;           // run: the font's ascent; head: the largest
    TEasyColor FColor = EasyNoColor;     // background from the markup (kept, not drawn)
    TEasyColor FFontColor = EasyNoColor; // text colour
    TEasyFontStyles FStyle = 0;
    QString FString;
    int ImageIndex = 0; // head: the item's image (-1 for none); 0 in runs
    bool LiteralBar = false; // run: an escaped bar (\|) that is text, not a column break
    std::vector<TEasyRtfInfo> Runs; // head only: the runs in order
};
using PEasyRtfInfo = TEasyRtfInfo *;
using TEasyRtfInfoList = std::vector<TEasyRtfInfo>;

// The minimum width of an item's first column: pixels per inch * 50 / 96.
int ListTabWidth();
// The logical pixels per inch of the primary screen (96 without one).
int EasyScreenPixelsPerInch();

class TEasyRtfFontManager
{
public:
    // The font with the attributes' name (exactly), size, style and colour;
    // a new one is appended when none matches.
    int IndexOfFont(const TCustomEasyEditorAttributes &Attributes);
    const QFont &Font(int Index) const { return FFontList.at(size_t(Index)).Font; }
    TEasyColor FontColor(int Index) const { return FFontList.at(size_t(Index)).Color; }
    int Count() const { return int(FFontList.size()); }

private:
    struct Entry
    {
        QString Name;
        int Size;
        TEasyFontStyles Style;
        TEasyColor Color;
        QFont Font;
    };
    std::vector<Entry> FFontList;
};

// Plain text as the RTF of a hint or list item: the characters "\\", "{",
// "}" and "|" escaped, so that they show as typed instead of opening groups
// or breaking columns (a bare "|" separates the columns of an item).
QString EasyRtfPlainText(const QString &Text);

class TEasyRtfPainter
{
public:
    TEasyRtfPainter();
    ~TEasyRtfPainter();
    TEasyRtfPainter(const TEasyRtfPainter &) = delete;
    TEasyRtfPainter &operator=(const TEasyRtfPainter &) = delete;

    // Runs without font words take a copy of AFont.
    void AssignFont(const QFont &AFont);
    PEasyRtfInfo AddRtfString(const QString &s);
    PEasyRtfInfo InsertRtfString(int Index, const QString &s);
    void DeleteItem(int Index);
    void Clear();
    int Count() const { return int(FList.size()); }
    PEasyRtfInfo Item(int Index) const;

    // Draws an item from Rect's left: with AUseImage the runs start past a
    // square of the row height; AFill fills first; ASelection draws in the
    // highlight-text colour.
    void PaintToCanvas(QPainter &Canvas, QRect Rect, const TEasyRtfInfo *AInfo, bool AFill, bool ASelection,
                       bool AUseImage) const;
    // Widens the first run of item Index (-1: of all) to ListTabWidth.
    void SimulateTab(int Index);
    // The text of run Offset - 1 (runs from 1); empty for Offset <= 1, a
    // missing item or a missing run.
    QString ReadCodeString(int ItemIndex, int Offset) const;
    // Import: the items become a deep copy of Source; export: Source becomes
    // a deep copy of the items.
    void ImportExportList(TEasyRtfInfoList &Source, bool Import);

private:
    TEasyRtfInfo Layout(const QString &s);
    void AddRun(TEasyRtfInfo &head, const QString &text, const TCustomEasyEditorAttributes *a, int fi,
                const QFont &font);
    QFont FDefaultFont;
    std::vector<std::unique_ptr<TEasyRtfInfo>> FList;
    std::unique_ptr<TEasyRtfImporter> FParser;
    TEasyRtfFontManager FFontManager;
};

class TEasyListModel;

// The completion list: a flat owner-drawn list of laid-out items.
class TEasyListBox : public QListView
{
public:
    explicit TEasyListBox(QWidget *Parent = nullptr);
    ~TEasyListBox() override;

    TEasyRtfPainter &Painter() { return FPainter; }
    const QStringList &Items() const { return FItems; }

    int AddRtfString(const QString &s, int ImageIndex);
    void InsertRtfString(int Index, const QString &s, int ImageIndex);
    void DeleteItem(int Index);
    void Clear();
    void ClearItems() { Clear(); }
    void ImportExportList(TEasyRtfInfoList &Source, bool Import, const QStringList *Strings = nullptr);
    void SimulateTAB(int Index) { FPainter.SimulateTab(Index); }
    // Run Offset - 1 of the selected item; empty when none is selected.
    QString ReadCodeString(int Offset) const;
    // Aligns the columns of all items; the width they need (at most
    // pixels per inch * 400 / 96).
    int AdjustColumns();
    int ItemHeight() const;
    // The rows the list shows (set by the caller after adding items).
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    // The selected row that is also the focused one, else -1.
    int GetSelectedIndex() const;
    void SetSelectedIndex(int Index);
    int GetImageIndex(int Index) const;
    void SetImageIndex(int Index, int Value);
    // Moves the selection for Up, Down, Page Up, Page Down, Home and End
    // (key codes of easykeys.h); Page Down with no row selected focuses the
    // first. False for other keys.
    bool DefaultKeyDown(uint16_t Key);
    void ScaleForPPI(int NewPPI);
    int DefaultRowHeight() const { return FRowHeight; }
    const TEasyImageList *Images() const { return FImages; }
    void SetImages(const TEasyImageList *Value);

    // Raised for a double click and, when set, for a left button release.
    std::function<void()> OnDblClick;
    std::function<void()> OnMouseUp;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    friend class TEasyListDelegate;
    void Reset();
    TEasyRtfPainter FPainter;
    QStringList FItems;
    TEasyListModel *FModel;
    int FRowCount = 0;
    int FRowHeight = 0;
    int PreviousPPI = 0;
    const TEasyImageList *FImages = nullptr;
};

// A timer with an interval, a handler and an enabled flag; each of them
// re-arms it. The handler's exceptions are reported and the timer goes on.
class TEasyTimer
{
public:
    TEasyTimer();
    ~TEasyTimer();
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    const std::function<void()> &OnTimer() const { return FOnTimer; }
    void SetOnTimer(std::function<void()> Value);
    bool Active() const { return FTimer.isActive(); }

private:
    void UpdateTimer();
    QTimer FTimer;
    unsigned FInterval = 1000;
    bool FEnabled = true;
    std::function<void()> FOnTimer;
};

enum class TEasyHintWindowMode : uint8_t { ehwmHint, ehwmColor };

// The hint's window: lines of formatted text, or a colour swatch.
class TEasyHintWindow : public QWidget
{
public:
    explicit TEasyHintWindow(QWidget *Parent = nullptr);
    TEasyHintWindowMode Mode() const { return FMode; }
    void SetMode(TEasyHintWindowMode Value) { FMode = Value; }
    TEasyColor HintColor() const { return FHintColor; }
    void SetHintColor(TEasyColor Value) { FHintColor = Value; }
    // The text's size: colour 20 x 20; text: the widest line by the sum of
    // the lines' heights (lines cut at CR LF).
    QSize CalcHintSize(const QString &AHint);
    // Shows AHint at Rect's top left, sized to the text + 8, kept within the
    // monitor that holds Rect's top left; never activated.
    void ActivateHint(QRect Rect, const QString &AHint);
    const QStringList &Strings() const { return FStrings; }
    QString Text() const { return FText; }
    // The characters the laid-out lines show, lines joined by LF.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void SetHintText(const QString &s);
    bool FDisableUpdate = false;
    QString FText;
    QStringList FStrings;
    TEasyRtfPainter FPainter;
    TEasyHintWindowMode FMode = TEasyHintWindowMode::ehwmHint;
    TEasyColor FHintColor = EasyNoColor;
};

enum class TEasyHintState : uint8_t { hstShow, hstHide, hstOnShow };

class TEasyHint
{
public:
    TEasyHint();
    ~TEasyHint();
    TEasyHint(const TEasyHint &) = delete;
    TEasyHint &operator=(const TEasyHint &) = delete;

    // Process-wide pauses (ms): before showing, before showing again while
    // one is visible, and before hiding.
    static int HintPause;
    static int HintShortPause;
    static int HintHidePause;

    int Interval() const { return int(FTimer.Interval()); }
    void SetInterval(int Value) { FTimer.SetInterval(unsigned(std::max(Value, 0))); }
    bool Visible() const;
    void SetVisible(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TEasyHintWindowMode Mode() const { return FHintWindow->Mode(); }
    TEasyHintWindow *HintWindow() const { return FHintWindow.get(); }
    QRect HintRect() const { return FHintRect; }
    TEasyHintState HintState() const { return FHintState; }
    int TimerDelay() const { return FTimerDelay; }
    bool TimerEnabled() const { return FTimer.Enabled(); }

    void ActivateHintAtPos(QPoint Point, const QString &s);
    void ActivateColorHintAtPos(QPoint Point, TEasyColor Col);
    void ActivateHint(const QString &s);
    QSize GetSize(const QString &s);
    void CancelHint();
    void EnableTimer() { FTimer.SetEnabled(true); }
    void DisableTimer() { FTimer.SetEnabled(false); }
    void HideHintWindow();
    // One tick of the hint's timer (public for the timer and for tests).
    void TimerTick();

    virtual void VisibleChanged();
    virtual bool CursorInHint(const QRect &HintRect, QPoint P) const;

    bool AutoHide = true;
    bool Immediate = true;
    bool UseShortPause = false;
    bool UseHintRect = false;
    int HintDelta = 0;
    std::function<void()> OnVisibleChanged;
    // The pointer's screen position (QCursor::pos unless replaced).
    std::function<QPoint()> CursorPos;

private:
    void ShowWindow();
    std::unique_ptr<TEasyHintWindow> FHintWindow;
    QRect FHintRect;
    QString FCaption;
    TEasyHintState FHintState = TEasyHintState::hstShow;
    int FTimerDelay = 0;
    TEasyTimer FTimer;
};

// (Sender: the popup's control, Accept)
using TEasyPopupEvent = std::function<void(QWidget *Sender, bool Accept)>;

// The popup form: a frameless tool window that never takes the focus.
class TEasyPopup : public QWidget
{
public:
    TEasyPopup();
    ~TEasyPopup() override;
    // Moves the popup's top left to the screen point (X, Y) and shows it.
    void PopupAt(int X, int Y);
    // Places the popup above its line instead of below.
    void SetPopupDirectionUp();
    QWidget *PopupControl() const { return FPopupControl; }
    // The control will not go back to its former parent when the popup
    // closes (that parent is being destroyed); it is left without a parent.
    void DetachControl() { FOldParent = nullptr; }
    QPoint OriginalPopupPos() const { return FOriginalPopupPos; }
    bool Accepted() const { return FAccepted; }
    bool IsClosing() const { return FIsClosing; }
    // Closes (calling the callback); FreeNow deletes at once, else later.
    void ClosePopup(bool Accept, bool FreeNow);
    // The keys the popup handles itself: Enter and Tab accept, Escape
    // cancels (no shift key). True when the key was consumed.
    bool PopupKey(uint16_t Key, uint8_t Shift);

protected:
    bool eventFilter(QObject *Watched, QEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend void ShowEasyPopup(QWidget *, QWidget *, int, int, TEasyPopupEvent, int, bool, bool);
    void SetPopupControl(QWidget *AControl);
    void Hook(QWidget *Form);
    void Unhook();
    QPointer<QWidget> FPopupControl;
    QPointer<QWidget> FOldParent;
    QPointer<QWidget> FHookedForm;
    bool FOldVisible = false;
    QRect FOldRect;
    bool FHandleClick = false;
    TEasyPopupEvent FCallBack;
    bool FIsClosing = false;
    QPoint FOriginalPopupPos;
    int FLineHeight = 0;
    bool FAccepted = false;
    bool FSizeable = false;
    QWidget *FGrip = nullptr;
};

// Opens the popup with AControl at AOwner's client point (X, Y); nothing
// while a popup is open.
void ShowEasyPopup(QWidget *AControl, QWidget *AOwner, int X, int Y, TEasyPopupEvent ACallBack, int ALineHeight,
                   bool AHandleClick, bool ASizeable);
// Closes the open popup, if any, and frees it at once.
void CloseEasyPopup(bool Accept);
// The open popup (at most one), or null.
TEasyPopup *EasyOpenPopup();

// The available area of the monitor that holds P (the primary one when none
// does).
QRect EasyMonitorRect(QPoint P);
// R moved (not resized) within Monitor's edges: up and left when it passes
// the bottom or right edge, then right and down when it starts before the
// left or top edge. Monitors right of or below the primary one keep their
// own edges.
QRect EasyFitIntoMonitor(QRect R, const QRect &Monitor);
// Whether a popup Height high placed at Top passes Monitor's bottom edge
// (so that it opens upwards instead).
bool EasyPopupPassesBottom(int Top, int Height, const QRect &Monitor);
