#pragma once
// The status-bar helpers of the main window: documents, commands, find,
// plug-ins and the syntax check report the caret, the modified state, the
// size, the encoding and messages through them, in one way. They write the
// named panes of the main window (through the action module's main-window
// items) and do nothing while the main window does not exist.
#include <QString>
#include <QtGlobal>

class TEncoding;

// Panes, left to right; the main pane fills the rest of the bar.
inline constexpr char16_t StatusPanelPosition[] = u"StatusPanelPosition";
inline constexpr char16_t StatusPanelModified[] = u"StatusPanelModified";
inline constexpr char16_t StatusPanelSize[] = u"StatusPanelSize";
inline constexpr char16_t StatusPanelEncoding[] = u"StatusPanelEncoding";
inline constexpr char16_t StatusPanelMain[] = u"StatusPanelMain";

// Colours of the main pane's error style (0xRRGGBB): red on the light bar,
// a light red (red 255, green 240, blue 208) on the dark bar.
constexpr int StatusErrorColor = 0xFF0000;
constexpr int StatusErrorColorDark = 0xFFF0D0;
constexpr int StatusWhiteColor = 0xFFFFFF;

// "line : column" ("%d : %d", the line first); both counted from 1.
void ShowStatusPosition(int Column, int Line);
// The interface text Modif ("Modified"), or nothing.
void ShowStatusModified(bool Modified);
// The size as FormatFileSize gives it ("1023 bytes", "1.00 kb", "1.00 mb").
void ShowStatusSize(qint64 Size);
// The name of an encoding by its code: 0 "ANSI", 1 "UTF-8" (with byte-order
// mark), 2 "UTF-8 *" (without), 3 "UTF-16"; any other code shows nothing.
void ShowStatusEncodingCode(int Code);
// The same for an encoding; one that has no code shows the name of the
// setting DefaultEncoding.
void ShowStatusEncoding(const TEncoding *Encoding);
// The text of an encoding code as ShowStatusEncodingCode shows it.
QString StatusEncodingName(int Code);

// Writes the main pane. Kind 1 is an error or a warning (bold, red; light red
// on the dark bar); any other kind a normal message. While a macro is being
// recorded nothing is written: the recording owns the status text.
void SetStatusText(const QString &Text, quint8 Kind = 0);
// The main pane's current text.
QString GetStatusText();
