/*
 * Maps a tool command name and a document type to a TCodeToolCall: which tool runs, its option
 * mode, the Prettier dialect name and whether it works on blocks inside markup. CssToolAdmits and
 * JsToolAdmits gate each command family by type. An unadmitted type or an unknown command name
 * leaves the default call with Tool None. CodeToolName gives each tool's display name for
 * messages.
 */
#include "codetoolgate.h"

#include "constants.h"

bool CssToolAdmits(int DocType)
{
    switch (DocType) {
    case 1: case 3: case 9: case 10: case 13: case 14: case 19: case 20: case 21: case 22:
        return true;
    default:
        return false;
    }
}

bool JsToolAdmits(int DocType)
{
    switch (DocType) {
    case 1: case 4: case 9: case 13: case 21: case 22:
        return true;
    default:
        return false;
    }
}

TCodeToolCall CodeToolCallFor(const QString &Action, int DocType)
{
    TCodeToolCall c;
    // Markup is true for every type except the style-sheet types themselves. For example, dtCSS
    // gives false, while a page type that CssToolAdmits accepts gives true.
    const bool cssMarkup = DocType != dtCSS && DocType != dtSASS && DocType != dtLESS;
    const bool jsMarkup = DocType != dtJavaScript;
    if (Action == QLatin1String("ActCSSFormatter") || Action == QLatin1String("ActCSSFormatterLegacyCssComb")
        || Action == QLatin1String("ActCSSCompress") || Action == QLatin1String("ActCSSCompressLegacy")) {
        // A type the CSS family does not take returns the default call with Tool None, for the
        // legacy commands too.
        if (!CssToolAdmits(DocType))
            return c;
        c.Markup = cssMarkup;
        if (Action == QLatin1String("ActCSSFormatter")) {
            c.Tool = TCodeTool::PrettierCss;
            c.Mode = 2;
            // Prettier is given the sheet's dialect: dtLESS gives "less", dtSASS gives "scss", and
            // every other admitted type gives "css".
            c.Language = DocType == dtLESS   ? QStringLiteral("less")
                         : DocType == dtSASS ? QStringLiteral("scss")
                                             : QStringLiteral("css");
        } else if (Action == QLatin1String("ActCSSFormatterLegacyCssComb")) {
            c.Tool = TCodeTool::CSSComb;
            c.Mode = 2;
        } else if (Action == QLatin1String("ActCSSCompressLegacy")) {
            c.Tool = TCodeTool::CSSComb;
            c.Mode = 0;
        } else if (DocType == dtSASS || DocType == dtLESS) {
            // CSSO reads plain CSS only; the preprocessor sheets are packed
            // by the CSScomb minifying options.
            c.Tool = TCodeTool::CSSComb;
            c.Mode = 0;
            c.Markup = false;
        } else {
            // Plain CSS sheets and style blocks in pages go to CSSO, with Mode left at 0 and
            // Markup taken from cssMarkup.
            c.Tool = TCodeTool::CSSO;
        }
        return c;
    }
    if (Action == QLatin1String("ActJavaScriptFormat") || Action == QLatin1String("ActJavaScriptLint")
        || Action == QLatin1String("ActJavascriptMinify")) {
        if (!JsToolAdmits(DocType))
            return c;
        if (Action == QLatin1String("ActJavaScriptFormat")) {
            c.Tool = TCodeTool::PrettierJs;
            c.Mode = 1;
            c.Markup = jsMarkup;
        } else if (Action == QLatin1String("ActJavaScriptLint")) {
            // JSHint keeps Markup false and Mode 0 for every admitted type, unlike the formatter
            // and the minifier.
            c.Tool = TCodeTool::JsHint;
        } else {
            c.Tool = TCodeTool::Terser;
            c.Markup = jsMarkup;
        }
    }
    return c;
}

QString CodeToolName(TCodeTool Tool)
{
    switch (Tool) {
    case TCodeTool::PrettierCss:
    case TCodeTool::PrettierJs:
        return QStringLiteral("Prettier");
    case TCodeTool::CSSComb:
        return QStringLiteral("CSScomb");
    case TCodeTool::CSSO:
        return QStringLiteral("CSSO");
    case TCodeTool::JsHint:
        return QStringLiteral("JSHint");
    case TCodeTool::Terser:
        return QStringLiteral("Terser");
    // None, like any value outside the listed cases, yields an empty name.
    case TCodeTool::None:
        break;
    }
    return QString();
}
