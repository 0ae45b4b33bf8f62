#pragma once
// Formatted export of a text source: its lines go to an exporter run by run,
// a run being a stretch of characters with the same token code, with the
// colours and font styles the code stands for. The editor view drives this
// for its SaveToFmtStream and copy with colours; the hooks are the view's
// overridable slots.
//
// Positions: lines count from 0; columns are display columns from 0 (tabs
// expanded), turned into character indexes through the source's
// GetRealChar; an end column of EasyMaxInt means the end of the line.
#include "easysource.h"
#include "rtfexport.h"

#include <QPoint>

#include <functional>

class TEasyFmtExport
{
public:
    explicit TEasyFmtExport(const TCustomEasyEditSource &Source);

    // The font runs start from and the view's background colour: a run whose
    // background equals it is written without one.
    TEasyFont Font;
    TEasyColor BackColor = EasySysColorWindow;

    // The colours and font style of token code Style (-1 beyond the codes):
    // by default the source parser's style, the font's colour for -1.
    std::function<void(int Style, TEasyColor &FontColor, TEasyColor &BkColor, TEasyFontStyles &FontStyle)> GetTokenStyle;
    // The view's slots; empty means the default described at each.
    // Writes one run: by default with the attributes of its style (nothing
    // for empty text).
    std::function<void(TCustomEasyExporter &Exporter, const QString &S, int Style)> ExportLine;
    // Starts a line: by default NewLine(nil, not FirstLine); EndsAtLineStart
    // tells that the range ends at the very start of this line.
    std::function<void(TCustomEasyExporter &Exporter, int Line, bool FirstLine, bool EndsAtLineStart)> ExportNewLine;
    // An embedded-object character (code 1) inside the range: nothing by default.
    std::function<void(TCustomEasyExporter &Exporter, int Style)> ExportObject;

    // Every line, whole.
    void WriteAll(TCustomEasyExporter &Exporter);
    // A stream selection from Start to End (X column, Y line).
    void WriteStream(TCustomEasyExporter &Exporter, QPoint Start, QPoint End);
    // A column block: on every line from Top to Bottom, the columns from
    // Left up to Right.
    void WriteBlock(TCustomEasyExporter &Exporter, int Top, int Bottom, int Left, int Right);
    // Line L from character StartChar up to EndChar (indexes from 0, EndChar
    // exclusive or EasyMaxInt); FirstLine for the first line written.
    void WriteLine(TCustomEasyExporter &Exporter, int Line, int StartChar, int EndChar, bool FirstLine);

private:
    void DoExportLine(TCustomEasyExporter &Exporter, const QString &S, int Style);
    void DoExportNewLine(TCustomEasyExporter &Exporter, int Line, bool FirstLine, bool EndsAtLineStart);

    const TCustomEasyEditSource &FSource;
    TCustomEasyEditorAttributes FAttributes;
};
