/*
 * Routes each status value to a named pane of the main window's items, which are fetched again
 * from the action module on every call. When the module or its items are missing, each writer
 * returns without writing and GetStatusText gives an empty string.
 */
#include "statushelpers.h"

#include "constants.h"
#include "dataactions.h"
#include "myunicode.h"
#include "paths.h"
#include "uitexts.h"

namespace {

TMainWindowItems *Items()
{
    TDataActions *module = DataActions();
    // Null when the action module is absent; every helper below takes that as "no main window".
    return module ? module->MainWindowItems() : nullptr;
}

void SetPane(const char16_t *Pane, const QString &Text)
{
    if (TMainWindowItems *items = Items())
        items->SetItemText(QString::fromUtf16(Pane), Text);
}

} // namespace

void ShowStatusPosition(int Column, int Line) { SetPane(StatusPanelPosition, QString::asprintf("%d : %d", Line, Column)); }

void ShowStatusModified(bool Modified) { SetPane(StatusPanelModified, Modified ? Modif : QString()); }

void ShowStatusSize(qint64 Size) { SetPane(StatusPanelSize, FormatFileSize(Size)); }

QString StatusEncodingName(int Code)
{
    switch (Code) {
    case 0: return QStringLiteral("ANSI");
    case 1: return QStringLiteral("UTF-8");
    case 2: return QStringLiteral("UTF-8 *");
    case 3: return QStringLiteral("UTF-16");
    default: return {};
    }
}

void ShowStatusEncodingCode(int Code) { SetPane(StatusPanelEncoding, StatusEncodingName(Code)); }

void ShowStatusEncoding(const TEncoding *Encoding)
{
    // The setting DefaultEncoding is passed along as the code to use for an encoding that has
    // none.
    ShowStatusEncodingCode(EncodingToType(Encoding, quint8(DefaultEncoding)));
}

void SetStatusText(const QString &Text, quint8 Kind)
{
    TDataActions *module = DataActions();
    TMainWindowItems *items = Items();
    if (!items)
        return;
    // A checked macro-record action means a recording is running, and its status text is left
    // alone.
    if (module->Action(ActionId::ActMacroRecord)->Checked())
        return;
    const QString pane = QString::fromUtf16(StatusPanelMain);
    // A white font marks the dark bar: error text is then light red and normal text white, instead
    // of red and the window text colour.
    const bool dark = items->StatusBarFontIsWhite();
    if (Kind == 1)
        items->SetStatusPaneStyle(pane, true, dark ? StatusErrorColorDark : StatusErrorColor);
    else
        items->SetStatusPaneStyle(pane, false, dark ? StatusWhiteColor : WindowTextColor);
    items->SetItemText(pane, Text);
}

QString GetStatusText()
{
    TMainWindowItems *items = Items();
    return items ? items->ItemText(QString::fromUtf16(StatusPanelMain)) : QString();
}
