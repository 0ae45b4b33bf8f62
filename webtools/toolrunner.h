#pragma once
// What the JavaScript tool runner sends to its hidden page: the request
// script (scripts/handler.js, the tool's library and driver on first use)
// and the payload, in the header form (document name, options, source
// lines) or the lines form (source lines only), every line ended by LF.
#include <QString>
#include <QStringList>

// Channels of the tools; replies come on the channel + "_RESULTS".
inline constexpr const char *JsHintChannel = "QF_EXEC_JSHINT";
inline constexpr const char *HtmlBeautifyChannel = "QF_EXEC_HTMLBEAUTIFY";
inline constexpr const char *TerserChannel = "QF_EXEC_TERSER";
QString ResultsChannel(const QString &Channel);

// Lint payloads longer than this are not sent (the caller gets an error).
inline constexpr int LintPayloadLimit = 1000000;

// A script or options file: a byte-order mark selects the encoding, else
// UTF-8. Raises ETextFileError when it cannot be read.
QString ReadToolFile(const QString &FileName);
// The options file's text on one line (CR and LF each a blank); "{}" when
// the file is missing or empty.
QString ToolOptionsText(const QString &SettingsFile);
// Every "maxerr": <digits> rewritten to "maxerr":Value.
QString OverrideMaxErr(const QString &Options, int Value);
QString HeaderPayload(const QString &FileName, const QString &Options, const QStringList &Lines);
QString LinesPayload(const QStringList &Lines);
// The error a lint request gets instead of an over-long payload.
QString LintTooLongError();
