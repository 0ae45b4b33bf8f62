/*
 * Maps a document type to its parser and token lists, decides how preview tabs and the parser
 * change, attaches the parser to a text source, and turns the global settings into source and
 * editor options. Most functions only read settings and return a decision. ApplyDocTypeParser is
 * the one that changes a source, and it takes its table from ParserSetupForDocType.
 * TEditUpdateDeferral keeps one flag between calls: EditNeedsImmediateUpdate sets it for a long
 * text, and PauseElapsed clears it once the text is short again.
 */
#include "doctype.h"
#include "constants.h"
#include "doctext.h"
#include "easyparser.h"
#include "parserstyles.h"
#include "filetypes.h"
#include "services.h"

int DocTypeForFileName(const QString &FileName)
{
    // Checked before the file-type table, so a name with this part is HTML whatever its extension.
    if (FileName.contains(QStringLiteral("Content.IE5"), Qt::CaseInsensitive))
        return dtHTML;
    return GetDocTypeForFile(FileName);
}

TDocTypeParserSetup ParserSetupForDocType(int DocType)
{
    TDocTypeParserSetup s;
    // The string tokens HTML and SVG share.
    const QStringList htmlStrings{QStringLiteral("tstring"), QStringLiteral("tcssstring"),
                                  QStringLiteral("tjsstring")};
    switch (DocType) {
    case dtHTML:
        s.Parser = DataMain.HTMLParser;
        s.ParserName = QStringLiteral("HTML");
        s.SpellTokens = {QStringLiteral("tnone"), QStringLiteral("tcomment")};
        s.SetStringTokens = true;
        s.StringTokens = htmlStrings;
        s.SpecialWordsFirst = true;
        break;
    case dtXML:
        s.Parser = DataMain.XMLParser;
        s.ParserName = QStringLiteral("XML");
        s.SpellTokens = {QStringLiteral("tXMLcomment"), QStringLiteral("tnone")};
        break;
    case dtCSS:
        s.Parser = DataMain.CSSParser;
        s.ParserName = QStringLiteral("CSS");
        s.SpellTokens = {QStringLiteral("tcsscomment")};
        s.SetStringTokens = true;
        s.StringTokens = {QStringLiteral("tcssstring")};
        break;
    case dtJavaScript:
        s.Parser = DataMain.JSParser;
        s.ParserName = QStringLiteral("JavaScript");
        s.SetStringTokens = true;
        s.StringTokens = {QStringLiteral("tjsstring")};
        s.SpecialWordsFirst = true;
        break;
    case dtPHP:
        s.Parser = DataMain.PHPParser;
        s.ParserName = QStringLiteral("PHP");
        s.SpellTokens = {QStringLiteral("tnone"),       QStringLiteral("tcomment"),   QStringLiteral("tphpcomment"),
                         QStringLiteral("tphpstring"),  QStringLiteral("tcsscomment"), QStringLiteral("tcssstring"),
                         QStringLiteral("tjsstring"),   QStringLiteral("tjscomment")};
        s.SetStringTokens = true;
        s.StringTokens = {QStringLiteral("tstring"), QStringLiteral("tphpstring"), QStringLiteral("tcssstring"),
                          QStringLiteral("tjsstring")};
        s.SpecialWordsFirst = true;
        break;
    case dtSASS:
    case dtLESS:
        // SASS and LESS differ only in parser and name.
        s.Parser = DocType == dtSASS ? DataMain.SassParser : DataMain.LessParser;
        s.ParserName = DocType == dtSASS ? QStringLiteral("SASS") : QStringLiteral("LESS");
        s.SpellTokens = {QStringLiteral("tcsscomment")};
        s.SetStringTokens = true;
        s.StringTokens = {QStringLiteral("tcssstring")};
        break;
    case dtSVG:
        s.Parser = DataMain.SVGParser;
        s.ParserName = QStringLiteral("SVG");
        s.SpellTokens = {QStringLiteral("tnone"), QStringLiteral("tcomment")};
        s.SetStringTokens = true;
        s.StringTokens = htmlStrings;
        s.SpecialWordsFirst = true;
        break;
    case dtMarkdown:
        s.Parser = DataMain.MarkdownParser;
        s.ParserName = QStringLiteral("Markdown");
        s.SpellTokens = {QStringLiteral("tnone"),   QStringLiteral("theader"),     QStringLiteral("tbold"),
                         QStringLiteral("titalic"), QStringLiteral("tbolitalic"), QStringLiteral("tstrikethrough")};
        break;
    // Any type without a case of its own, 0 included, gets the plain-text set-up.
    default:
        s.Parser = DataMain.TxtParser;
        s.ParserName = QStringLiteral("Text");
        s.SpellTokens = {QStringLiteral("tnone")};
        break;
    }
    return s;
}

TPreviewTabsChange PreviewTabsForDocType(int DocType)
{
    switch (DocType) {
    // Raw type codes. Only 2 (XML) hides the split tabs.
    case 1:
    case 3:
    case 9:
    case 10:
    case 13:
    case 14:
    case 22:
    case 23:
        return TPreviewTabsChange::ShowAll;
    case 2:
        return TPreviewTabsChange::HideSplitTabs;
    default:
        return TPreviewTabsChange::Keep;
    }
}

bool DocTypeNeedsParserReset(bool ResetParser, bool TypeChanged, qint64 TextLength)
{
    // Example: ResetParser true with an unchanged type gives true for a text of 1,000 characters
    // and false for one of 2,000,000. A changed type gives true at any length.
    return TypeChanged || (ResetParser && TextLength < FullReparseTextLength);
}

TEasyEditorParser *ApplyDocTypeParser(TCustomEasyEditSource &Source, int DocType,
                                      const std::function<void()> &SpecialWords)
{
    TEasyEditorParser *parser = nullptr;
    bool wordsBuilt = false;
    // The update must be ended on every path: the catch below ends it and rethrows, and the normal
    // path ends it after the try.
    Source.BeginSourceUpdate(oprOther);
    try {
        // Detached first, so with HighlightSyntax off the source is left with no parser.
        Source.SetParser(nullptr);
        if (HighlightSyntax) {
            const TDocTypeParserSetup setup = ParserSetupForDocType(DocType);
            parser = setup.Parser;
            if (parser) {
                InitParserScript(*parser);
                Source.SetParser(parser);
            }
            // Set even when the setup has no parser, since the setup always carries spell tokens.
            Source.SetSpellTokens(setup.SpellTokens);
            // A type whose SetStringTokens is false leaves the source's string tokens as they
            // were.
            if (setup.SetStringTokens)
                Source.SetStringTokens(setup.StringTokens);
            // wordsBuilt keeps the special words from being built a second time after the update.
            if (parser && setup.SpecialWordsFirst && SpecialWords) {
                SpecialWords();
                wordsBuilt = true;
            }
        } else {
            Source.SetSpellTokens(QStringList());
        }
    } catch (...) {
        Source.EndSourceUpdate();
        throw;
    }
    Source.EndSourceUpdate();
    // Runs after the update has ended. Changed() is called only when the words were not built
    // inside the update. That includes a SpecialWordsFirst type that was given no SpecialWords
    // callback.
    if (parser && !wordsBuilt) {
        if (SpecialWords)
            SpecialWords();
        parser->Changed();
    }
    return parser;
}

TEasySourceOptions SourceOptionsFromSettings(TEasySourceOptions Current, int DocType)
{
    // Sets or clears one bit of Current, leaving the others alone.
    const auto set = [&Current](TEasySourceOptions bit, bool on) {
        if (on)
            Current |= bit;
        else
            Current &= ~bit;
    };
    set(srAutoIndent, AutoIndent);
    set(srSmartTab, SmartTabs);
    set(srUseTab, !SmartTabs);
    set(srTabIndent, !TabsToSpaces);
    set(srOptimalFill, !TabsToSpaces);
    set(srBeyondEol, !CursorTraverse);
    set(srMoveUpAtLineBegin, CursorTraverse);
    set(srMoveDownAtLineEnd, CursorTraverse);
    set(srHighlightUrls, ClickableURL);
    // Two blanks at a line's end are a Markdown line break.
    set(srLeaveTrailSpaces, LeaveTrailSpaces || DocType == dtMarkdown);
    set(srLiveSpell, SpellAutoCheck);
    // Tabs a file holds stay tab characters, whatever the tab settings say
    // about typing: a document is saved with the bytes it was read with.
    set(srLeaveTabs, true);
    // Every bit not named above comes back as it was in Current.
    return Current;
}

// Both switches start false in each run.
bool BlockSelectionSwitch = false;
bool LegacyWordNavigationSwitch = false;

TEditorRefreshOptions EditorOptionsFromSettings(bool TemporarilyDisableDynamicHighlighting,
                                                bool HugeDisableDynamicHighlighting, bool HugeDisableWordWrap,
                                                bool LegacyWordNavigation, bool BlockSelection)
{
    // Dynamic highlighting is off when either the temporary switch or the huge-line switch is on.
    // It gates only bracket, special-word and current-line highlighting.
    const bool dynamic = !TemporarilyDisableDynamicHighlighting && !HugeDisableDynamicHighlighting;
    TEditorRefreshOptions o;
    o.PaintFormattingMarks = HiddenCharacters;
    o.HighlightBrackets = HighlightBrackets && dynamic;
    o.HighlightSpecialWords = HighlightTokens && dynamic;
    o.CodeCollapseSpecialWords = CodeCollapse2;
    o.DrawIndentLines = IndentLinesVisible;
    o.LegacyWordNavigate = LegacyWordNavigation;
    o.Minimap = MiniMap;
    o.BlockSelectionOnly = BlockSelection;
    o.PaintMargin = ShowMargin;
    o.PaintGutter = ShowGutter;
    o.LineNumbers = LineNumbers;
    o.MarginPosition = Margin;
    o.HighlightCurrentLine = HighlightFocused && dynamic;
    o.BlockIndent = BlockIndent;
    // Example: TabSize 4 gives "4".
    o.TabStops = QString::number(TabSize);
    o.WordWrap = WordWrap && !HugeDisableWordWrap;
    o.AutoCompletePause = AutoCompleteDelay;
    // PreviewTimer counts seconds: 2 gives 2000 ms.
    o.RefreshTimerInterval = PreviewTimer * 1000;
    // Lines can be hidden under either collapse setting, but selection folding follows
    // CodeCollapse only.
    o.HiddenLines = CodeCollapse || CodeCollapse2;
    o.SelectionFolding = CodeCollapse;
    return o;
}

bool TEditUpdateDeferral::EditNeedsImmediateUpdate(qint64 TextLength)
{
    // While FTag is 1, every edit waits for the pause, whatever the text's length.
    if (FTag == 1)
        return false;
    // Example: an edit at 30,000 characters still returns true, but it sets FTag, so the next edit
    // returns false. At exactly 20,480 characters FTag is not set.
    if (TextLength > DeferredUpdateTextLength)
        FTag = 1;
    return true;
}

void TEditUpdateDeferral::PauseElapsed(qint64 TextLength)
{
    // A text still longer than the limit keeps deferring, and each pause that runs out brings one
    // refresh.
    if (TextLength <= DeferredUpdateTextLength)
        FTag = 0;
}

bool CaretStaysAfterAutoComplete(int ACType, bool ActionIsHint, bool HintCacheEmpty, const QString &ACItemType)
{
    // Both ends of the range are included.
    const auto in = [ACType](int from, int to) { return ACType >= from && ACType <= to; };
    // These types keep the caret where it is in every case.
    if (in(2, 10) || in(12, 18) || ACType == 23 || ACType == 24 || in(26, 29) || in(31, 35) || ACType == 40
        || ACType == 50 || ACType == 99)
        return true;
    // Example: type 20 with a hint action and an empty hint cache returns true. The same with a
    // filled cache falls through to false.
    if ((in(19, 22) || ACType == 25) && ActionIsHint && HintCacheEmpty)
        return true;
    // Types 19 and 21 with a hint action also keep the caret for the item types "class" and
    // "const", whatever the cache holds.
    if ((ACType == 19 || ACType == 21) && ActionIsHint
        && (ACItemType == QStringLiteral("class") || ACItemType == QStringLiteral("const")))
        return true;
    // Any other combination moves the caret one column left.
    return false;
}
