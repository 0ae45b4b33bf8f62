#pragma once
// The eight interface styles (setting "UIStyle2", in menu order) and the dark
// mode. A style decides the colours of the status bar, the toolbars, the
// docks and the document tabs; Flat Dark also turns the dark mode on: the
// editors' general colours become the dark set and every loaded parser is
// reloaded with its dark token styles.
//
// The dark look is built in (a palette of its own, activated under the name
// "Quarnfold Dark"; the light one is "Windows"); the file
// "<data>/skins/Dark.qss" (with "_150" and "_200" variants by screen dpi)
// only refines it. A missing refinement file is reported once and never
// stops the dark mode, so "UIStyle2" always names the style shown.
//
// Colours are 0xRRGGBB; SystemColor means a colour of the platform palette
// (window text, button face).
#include <QString>

#include <functional>
#include <optional>

constexpr int SystemColor = -1;

enum class TStatusBarLook { Classic, Gradient, SystemGradient, OfficeGradient };

struct TInterfaceStyle
{
    const char16_t *Name;
    bool Dark;
    TStatusBarLook StatusLook;
    int StatusColor;     // SystemColor: left as it is (button face)
    int StatusText;      // SystemColor: window text
    bool StatusTopBorder;
    const char16_t *DockStyle;
    int Background;      // SystemColor: button face
    bool FlatToolbars;   // Classic Flat: flat bars instead of the gradient ones
};

constexpr int InterfaceStyleCount = 8;
// The style of an index; an index out of range gives Flat Blue.
const TInterfaceStyle &InterfaceStyle(int Index);
int ClampInterfaceStyle(int Index);

// The colour of the docked find panels for a style: F2F2F2 for Classic Flat,
// button face (SystemColor) for the two other Classic styles, F0F5FB for
// Modern Blue, CAD3E2 for Flat Dark Blue, else the status bar's colour.
int FindWindowColor(int Index);

// The dark mode and its names.
extern bool DarkMode;
QString GetDarkSkinThemeName();   // "Quarnfold Dark"
QString GetLightThemeName();      // "Windows"
// The active theme's name.
QString ActiveThemeName();

// The dark refinement file for a screen of Dpi dots per inch: "Dark_200.qss"
// at 192 or more when it exists, else "Dark_150.qss" at 134 or more when it
// exists, else "Dark.qss" (which may not exist either). DataFolder ends
// with "/"; empty: the program's data folder.
QString GetDarkSkinFileName(int Dpi, const QString &DataFolder = QString());
// The dock style file of Name: Name + "_200.xml" at 163 dpi or more, else
// Name + "_150.xml" at 134 or more (each when it exists), else Name + ".xml".
QString GetDockStyleFileName(const QString &Name, int Dpi, const QString &DataFolder = QString());

// A dock style: the colours of the dock sites, their tabs and headers, and
// the site margins (the "ML" twin of every style has margins 0).
struct TDockStyle
{
    QString Name;
    int SiteBackground = SystemColor;
    int TabBackground = SystemColor;
    int TabText = SystemColor;
    int ActiveTabBackground = SystemColor;
    int ActiveTabText = SystemColor;
    int HeaderBackground = SystemColor;
    int HeaderText = SystemColor;
    int Border = SystemColor;
    int Margin = 2;
};
// Reads a dock style file:
//   <dockstyle name="Dark">
//     <site background="#333333" margin="2"/>
//     <tab background="#2d2d30" text="#f1f1f1" activebackground="#3f3f46" activetext="#ffffff"/>
//     <header background="#2d2d30" text="#f1f1f1" border="#3f3f46"/>
//   </dockstyle>
// Missing attributes keep SystemColor; nullopt when the file cannot be read
// or is not a dock style.
std::optional<TDockStyle> ReadDockStyleFile(const QString &FileName);
// The style of Name (loaded once per run; Name + "ML" is its marginless
// twin). A missing file gives a style of system colours under that name.
const TDockStyle &DockStyle(const QString &Name, int Dpi, const QString &DataFolder = QString());
void ForgetDockStyles(); // tests

// What the dark-mode switch asks of its surroundings.
struct TDarkModeHooks
{
    // True while the main window is still being created (no parser reload).
    std::function<bool()> MainFormCreating;
    // Refreshes every document editor. Default: nothing.
    std::function<void()> RefreshEditors;
    // Reports a text in the status bar. Default: nothing.
    std::function<void(const QString &Text)> ReportStatus;
};
extern TDarkModeHooks DarkModeHooks;

// Switches the dark mode: nothing when On equals DarkMode. Otherwise the
// general colours follow (SetGeneralColorsDarkOrLight), every parser of the
// parser list (and the shared parsers) holding more than one rule line is
// cleared and set up again (unless the main window is being created), and
// the editors are refreshed. True when the mode changed. Installs
// DarkThemeActiveHook on first use.
bool SetDarkMode(bool On);
// Number of parsers the last switch reloaded.
int LastParserReloadCount();

// Reports a missing refinement file once per run (through ReportStatus).
void ReportMissingSkinFile(const QString &FileName);
void ResetInterfaceStyleState(); // tests: light mode, nothing reported
