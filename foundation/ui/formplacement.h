#pragma once
// Where a window was: recorded in memory (GetFormPlacement and
// ApplyFormPlacement) or under a settings key (SaveFormPlacement and
// LoadFormPlacement). A window placed back is always fully visible on a
// screen that exists now: a rectangle on no screen is centred on the primary
// screen, one partly off its screen is moved (and, when larger, shrunk) into
// that screen's available area.
#include <QString>
#include <QtGlobal>

class QWidget;

struct TFormPlacement
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;  // 0: not recorded
    qint32 Height = 0; // 0: not recorded
    bool Maximized = false;
    bool Valid = false;
};

// A maximised form records its normal (restored) rectangle and Maximized;
// Width and Height only when the height is above 40 and the width above 50.
void GetFormPlacement(QWidget *Form, TFormPlacement &Placement);
// Nothing when not Valid; height applied when above 40, width when above 50,
// then Left and Top; the form is made visible on a screen (see above); last
// the window state becomes maximised or normal as recorded.
void ApplyFormPlacement(const TFormPlacement &Placement, QWidget *Form);

// Writes the integers "Top", "Left", "Width" (the width plus 4, as stored
// placements have always held it), "Height" and the Boolean "Maximized"
// under Key (created when missing). Errors are swallowed.
void SaveFormPlacement(QWidget *Form, const QString &Key);
// False when Key cannot be opened or reading fails. Otherwise sets Top,
// Left, Width (the stored value minus 4, so a window does not grow on every
// run) and Height from the values that exist; a Top within 5 pixels of the
// desktop's height or beyond becomes 20, likewise Left against its width;
// the form is made visible on a screen; "Maximized" true maximises it.
bool LoadFormPlacement(QWidget *Form, const QString &Key);

// Moves Form so that it lies wholly on one screen: the screen holding most of
// it, else (on no screen at all) centred on the primary screen. A form larger
// than the screen's available area is shrunk to it.
void MakeFormFullyVisible(QWidget *Form);
