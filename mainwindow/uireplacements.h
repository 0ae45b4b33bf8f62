#pragma once
// Logic of the program's own versions of three toolkit pieces: the tab-list
// menu of a document zone (unique captions), the hint window (placement and
// animation) and the item links of toolbars and menus in layout files
// ("Default.lay", "Editor.pop", "Tab.pop").
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "mainlayout.h"

#include <functional>
#include <optional>

class TCustomDataFile;

// ---- Tab-list menu

// The last N+1 pieces of Path split at "/", joined by "/" (all pieces when
// there are fewer).
QString PathTail(const QString &Path, int N);

// The captions of a zone's tab list. When every tab hosts a document
// (FileNames as many as Captions), equal captions (letter case counts) are
// made unique by showing more of their paths, up to 10 extra pieces;
// otherwise the captions stay as they are.
QStringList UniqueTabCaptions(const QStringList &Captions, const QStringList &FileNames);

// ---- Hint window

// The hint window's rectangle for the requested one: the bottom grown by 4,
// cut to the size of Monitor, moved inside it (bottom, right, left edges; a
// rectangle wholly above the monitor starts at its top).
QRect PlaceHint(QRect Rect, const QRect &Monitor);

enum class THintAnimation { None, Fade, SlideDown, SlideUp };
// How a hint appears: animated only when more than 250 ms passed since the
// last one, the text is shorter than 100 characters and tooltip animation
// is on; then a fade when tooltip fading is on, else a slide down when the
// hint lies at or below the mouse's line, up when above.
THintAnimation ChooseHintAnimation(qint64 SinceLastMs, int TextLength, bool AnimateOn, bool FadeOn, int HintTop,
                                   int MouseY);

// ---- Item links in layout files

enum TItemLinkUserDefine : quint8 { udCaption = 1, udGlyph = 2, udPaintStyle = 4, udWidth = 8 };
// A link's own paint style (UserPaintStyle, with udPaintStyle set): the
// standard look (a toolbar button shows its icon), its caption, its caption
// in menus only, or caption and icon.
enum TLinkPaintStyle { psStandard = 0, psCaption = 1, psCaptionInMenu = 2, psCaptionGlyph = 3 };
// How a toolbar button of that paint style shows: its icon alone unless the
// style asks for the caption; a button without an icon always shows its
// caption.
Qt::ToolButtonStyle ToolButtonStyleOf(int PaintStyle, bool HasIcon);

struct TItemLink
{
    QString ItemName;
    bool BeginGroup = false;
    quint8 UserDefine = 0;
    QString UserCaption;
    int UserPaintStyle = 0;
    int UserWidth = 100;          // in pixels of the screen (scaled at load and store)
    QByteArray UserGlyph;         // the glyph as PNG bytes
    // Links of a toolbar.
    bool ToolbarLink = false;
    int ButtonGroup = 0;
    int Position = 0;
    int ViewLayout = 0;
    quint8 ViewLevels = 0;
    bool Visible = true;
    // Recent-items state.
    bool RecentState = false;
    int UseCount = 0;
    int RecentIndex = -1;
    bool MostRecentlyUsed = false;
};

// Writes one link into Section. Scale: the screen's scale factor as a
// fraction Numerator/Denominator (UserWidth is stored at 96 dots per inch).
void SaveItemLinkToIni(TCustomDataFile &File, const QString &Section, const TItemLink &Link, int Numerator = 1,
                       int Denominator = 1, bool StoreRecentState = false);
// Reads one link: nullopt when "ItemName" is empty (the link is skipped) or
// ItemExists says no item has that name (the link is dropped).
std::optional<TItemLink> LoadItemLinkFromIni(const TCustomDataFile &File, const QString &Section,
                                             const std::function<bool(const QString &Name)> &ItemExists,
                                             bool ToolbarLink, bool RecentState, int Numerator = 1,
                                             int Denominator = 1);

// The bars of one layout file ("Default.lay" for the toolbars and the menu
// bar, "Editor.pop" and "Tab.pop" for the popups): per bar a section
// "Quarnfold.<bar>" with "ItemCount" (and, for a toolbar, where it stands:
// "Visible", "Side" top/bottom/left/right, "Row" counted from the window's
// edge, "Index" within the row), and one section "Quarnfold.<bar>.Item<n>"
// per link (n from 0).
struct TBarLayout
{
    QString Name;
    bool Toolbar = false; // a toolbar's links carry their toolbar values
    QList<TItemLink> Links;
    // Where a toolbar stands.
    bool Visible = true;
    TToolbarSide Side = TToolbarSide::Top;
    int Row = 0;
    int Index = 0;
};
// Writes the bars as the whole file; false when it cannot be written (the
// write is atomic: the old file stays whole).
bool SaveBarLayouts(const QString &FileName, const QList<TBarLayout> &Bars, int Numerator = 1, int Denominator = 1);
// Reads the bars named in Bars (their Toolbar flag tells the kind) from the
// file; links naming no item (ItemExists) are dropped, a bar missing from the
// file keeps its links and place, a toolbar value missing from a bar keeps
// its value. False, with Bars unchanged, when the file cannot be read or is
// damaged: a bar without "ItemCount" or with fewer link sections than it
// counts (a cut-off file).
bool LoadBarLayouts(const QString &FileName, QList<TBarLayout> &Bars,
                    const std::function<bool(const QString &Name)> &ItemExists, int Numerator = 1,
                    int Denominator = 1);

// ---- The main window's bars and their layouts

// The designed toolbars ("barMainMenu", the menu bar, first) and a popup
// menu of the designed layout as bar layouts.
QList<TBarLayout> DesignedToolbarLayouts();
TBarLayout DesignedPopupLayout(const QString &Name);

// One item a bar shows.
struct TShownItem
{
    QString Name;
    bool SeparatorBefore = false;
    bool operator==(const TShownItem &) const = default;
};
// What a bar shows of its links: the visible ones, a separator before each
// that begins a group.
QList<TShownItem> ShownItems(const QList<TItemLink> &Links);
// The links of a bar that shows Shown, built from the links Built: a shown
// item keeps the values of the first unused link of its name (its user
// caption, glyph, recent-use counts ...), a hidden link of Built stays after
// the link it followed there.
QList<TItemLink> MergeShownLinks(const QList<TShownItem> &Shown, const QList<TItemLink> &Built);

// Where a toolbar stands on the window: its side, whether it is shown, and
// for a shown one its distance from the window's edge on that side (Across)
// and its offset along the side (Along).
struct TToolbarSpot
{
    QString Name;
    TToolbarSide Side = TToolbarSide::Top;
    bool Shown = false;
    int Across = 0;
    int Along = 0;
};
// Sets Side, Visible, Row and Index of the toolbars in Bars from the spots.
// Shown toolbars at an equal distance from the edge share a row; the rows
// rise from the edge inwards, each the lowest row its toolbars had on that
// side when that is higher than the row before (so a hidden toolbar stays
// in the row it shared); indexes follow the offsets. A hidden toolbar keeps
// its row and index.
void PlaceToolbars(QList<TBarLayout> &Bars, const QList<TToolbarSpot> &Spots);
// The toolbars of Bars (the menu bar left out) in the order they are put on
// the window: side by side (top, bottom, left, right), each side's rows from
// the edge inwards, each row by index; BreakBefore starts a new row.
struct TToolbarSlot
{
    QString Name;
    TToolbarSide Side;
    bool BreakBefore;
};
QList<TToolbarSlot> ToolbarOrder(const QList<TBarLayout> &Bars);
