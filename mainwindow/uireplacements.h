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

// The bars of one layout file ("Default.lay" for the toolbars and menus,
// "Editor.pop" and "Tab.pop" for the popups): per bar a section
// "Quarnfold.<bar>" with "ItemCount", and one section
// "Quarnfold.<bar>.Item<n>" per link (n from 0).
struct TBarLayout
{
    QString Name;
    bool Toolbar = false; // a toolbar's links carry their toolbar values
    QList<TItemLink> Links;
};
// Writes the bars (the file's other sections stay); false when the file
// cannot be written.
bool SaveBarLayouts(const QString &FileName, const QList<TBarLayout> &Bars, int Numerator = 1, int Denominator = 1);
// Reads the bars named in Bars (their Toolbar flag tells the kind) from the
// file; links naming no item (ItemExists) are dropped, a bar missing from the
// file keeps its links. False when the file cannot be read.
bool LoadBarLayouts(const QString &FileName, QList<TBarLayout> &Bars,
                    const std::function<bool(const QString &Name)> &ItemExists, int Numerator = 1,
                    int Denominator = 1);
