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
// Channels of the formatters and CSSO named by their callers; a block of a
// page is sent on the channel + ":" + its 0-based number.
inline constexpr const char *CssCombChannel = "QF_EXEC_CSSCOMB";
inline constexpr const char *CssPrettierChannel = "QF_EXEC_CSSPRETTIER";
inline constexpr const char *PrettierChannel = "QF_EXEC_PRETTIER";
inline constexpr const char *CssoChannel = "QF_EXEC_CSSO";
QString ResultsChannel(const QString &Channel);

// Lint payloads longer than this are not sent (the caller gets an error).
inline constexpr int LintPayloadLimit = 1000000;

// A script or options file: a byte-order mark selects the encoding, else
// UTF-8. Raises ETextFileError when it cannot be read.
QString ReadToolFile(const QString &FileName);
// The options file's text on one line (CR and LF each a blank); "{}" when
// the file is missing or empty.
QString ToolOptionsText(const QString &SettingsFile);
// The HTML beautifier's options when the user keeps no options file of his
// own: the program's defaults (a JSON object; anything else counts as
// none) with the indent of the document (Width blanks, or a tab), as one
// line of JSON.
QString HtmlBeautifyIndentOptions(const QString &Defaults, int Width, bool Tabs);
// Every "maxerr": <digits> rewritten to "maxerr":Value.
QString OverrideMaxErr(const QString &Options, int Value);
QString HeaderPayload(const QString &FileName, const QString &Options, const QStringList &Lines);
QString LinesPayload(const QStringList &Lines);
// The error a lint request gets instead of an over-long payload.
QString LintTooLongError();
// Hides JSX elements from a lint check of the header form: in the source
// part (after the second LF), every element of two characters or more
// becomes two apostrophes followed by blanks, its line breaks kept, so the
// checker reads an empty string and lines and columns stay where they were.
// The header lines are not scanned as code (an apostrophe in a file name
// would otherwise hide the whole script).
void BlankJsxTags(QString &Payload);
