#pragma once
// Which code tool a tool command starts for a document type, with which
// option set (mode), language name and markup flag; and the messages of
// the tool commands.
//
// CSS tools take the types 1, 3, 9, 10, 13, 14, 19, 20, 21 and 22; the
// JavaScript tools 1, 4, 9, 13, 21 and 22. On a type that is not the tool's
// own language (3, 19 and 20 for CSS, 4 for JavaScript) the tool works on
// the page's style or script blocks (markup flag).
#include <QString>

enum class TCodeTool { None, PrettierCss, PrettierJs, CSSComb, CSSO, JsHint, Terser };

struct TCodeToolCall
{
    TCodeTool Tool = TCodeTool::None; // None: the command does nothing for this type
    int Mode = 0;
    QString Language;                 // Prettier on CSS only: "css", "scss" or "less"
    bool Markup = false;

    bool operator==(const TCodeToolCall &) const = default;
};

bool CssToolAdmits(int DocType);
bool JsToolAdmits(int DocType);

// The call for one of the tool commands ("ActCSSFormatter",
// "ActCSSFormatterLegacyCssComb", "ActCSSCompress", "ActCSSCompressLegacy",
// "ActJavaScriptFormat", "ActJavaScriptLint", "ActJavascriptMinify");
// Tool None for any other name and for a type the tool does not take.
TCodeToolCall CodeToolCallFor(const QString &Action, int DocType);

// The name a tool is known by in messages ("Prettier", "CSScomb" ...).
QString CodeToolName(TCodeTool Tool);

inline constexpr char16_t MsgJsHintNotStarted[] =
    u"JavaScript syntax checking only works in JavaScript files or for HTML-based files by placing cursor inside "
    u"the <script> block that you would like to check.";
inline constexpr char16_t MsgTerserNotStarted[] =
    u"JavaScript minifier only works in JavaScript files or for HTML-based files by placing cursor inside the "
    u"<script> block that you would like to minify.";
