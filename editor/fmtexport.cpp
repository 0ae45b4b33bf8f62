/*
 * Turns lines of the source into exporter calls. WriteAll, WriteStream and WriteBlock choose
 * ranges and call WriteLine. WriteLine starts a line through DoExportNewLine, splits the range
 * into runs of equal style code taken from the line's data string, and hands each run to
 * DoExportLine. DoExportLine resolves a code into colours and font style through GetTokenStyle or
 * the source parser, then writes the text with FAttributes. Each hook that is set replaces the
 * matching default step.
 */
#include "fmtexport.h"

#include "easystrings.h"

#include <algorithm>

TEasyFmtExport::TEasyFmtExport(const TCustomEasyEditSource &Source) : FSource(Source)
{
    Font.Name = QStringLiteral("Courier New");
    Font.Size = 10;
}

void TEasyFmtExport::DoExportLine(TCustomEasyExporter &Exporter, const QString &S, int Style)
{
    if (ExportLine) {
        ExportLine(Exporter, S, Style);
        return;
    }
    if (S.isEmpty())
        return;
    TEasyColor fontColor = Font.Color;
    TEasyColor back = EasyNoColor;
    TEasyFontStyles style = Font.Style;
    if (GetTokenStyle) {
        GetTokenStyle(Style, fontColor, back, style);
    } else if (Style >= 0 && FSource.Parser()) {
        // A misspelling mark stands for the code it hides.
        int code = Style;
        // For example, code 0x8001 becomes 2, and 0xFFFE becomes 0xFFFF.
        if (code >= 0x7FFF && code < 0xFFFF)
            code = code == 0xFFFE ? 0xFFFF : code - 0x7FFF;
        FSource.Parser()->GetFont(code, fontColor, style);
        back = FSource.Parser()->GetColor(code);
        // A parser giving no font colour falls back to the export font's colour.
        if (fontColor == EasyNoColor)
            fontColor = Font.Color;
    }
    // FAttributes is reused for every run, starting from Font each time. A background equal to
    // BackColor is dropped, so runs over the plain background carry none.
    FAttributes.Assign(Font);
    FAttributes.SetColor(fontColor);
    FAttributes.SetStyle(style);
    FAttributes.SetBkColor(back == BackColor ? EasyNoColor : back);
    Exporter.WriteString(S, &FAttributes, nullptr);
}

void TEasyFmtExport::DoExportNewLine(TCustomEasyExporter &Exporter, int Line, bool FirstLine, bool EndsAtLineStart)
{
    if (ExportNewLine)
        ExportNewLine(Exporter, Line, FirstLine, EndsAtLineStart);
    else
        Exporter.NewLine(nullptr, !FirstLine);
}

void TEasyFmtExport::WriteLine(TCustomEasyExporter &Exporter, int Line, int StartChar, int EndChar, bool FirstLine)
{
    const TEasyStrings &strings = FSource.Strings();
    const QString s = strings.GetStr(Line);
    const QString d = strings.GetStrData(Line);
    const int len = int(s.size());
    const bool endsInside = EndChar != EasyMaxInt;
    // Both ends are clamped into the line, and the end never comes before the start.
    const int start = std::clamp(StartChar, 0, len);
    const int end = endsInside ? std::clamp(EndChar, start, len) : len;
    // A range inside one line is a run of text with no line break.
    if (!(FirstLine && endsInside))
        DoExportNewLine(Exporter, Line, FirstLine, endsInside && EndChar <= 0);
    // A character's style code comes from the data string. Positions past its end give -1, which
    // also covers lines with no data.
    auto code = [&](int i) { return i < d.size() ? int(d[i].unicode()) : -1; };
    int runStart = start;
    for (int i = start; i < end; ++i) {
        const int c = code(i);
        // Code 1 marks an embedded object. The run before it is flushed, the object character
        // itself is not written as text, and the next run starts after it.
        if (c == 1) {
            DoExportLine(Exporter, s.mid(runStart, i - runStart), code(runStart));
            if (ExportObject)
                ExportObject(Exporter, c);
            runStart = i + 1;
        } else if (c != code(runStart)) {
            DoExportLine(Exporter, s.mid(runStart, i - runStart), code(runStart));
            runStart = i;
        }
    }
    if (runStart < end)
        DoExportLine(Exporter, s.mid(runStart, end - runStart), code(runStart));
}

void TEasyFmtExport::WriteAll(TCustomEasyExporter &Exporter)
{
    const int count = FSource.Strings().Count();
    for (int line = 0; line < count; ++line)
        WriteLine(Exporter, line, 0, EasyMaxInt, line == 0);
}

void TEasyFmtExport::WriteStream(TCustomEasyExporter &Exporter, QPoint Start, QPoint End)
{
    // A reversed selection is put in order first.
    if (End.y() < Start.y() || (End.y() == Start.y() && End.x() < Start.x()))
        std::swap(Start, End);
    const int last = std::min(End.y(), FSource.Strings().Count() - 1);
    for (int line = std::max(0, Start.y()); line <= last; ++line) {
        // Only the first and last lines are cut, at columns turned into character indexes; the
        // lines between go whole.
        const int from = line == Start.y() ? FSource.GetRealChar(line, Start.x()) : 0;
        const int to = line == End.y() ? FSource.GetRealChar(line, End.x()) : EasyMaxInt;
        // The first line written is flagged first, even when Start.y is negative.
        WriteLine(Exporter, line, from, to, line == std::max(0, Start.y()));
    }
}

void TEasyFmtExport::WriteBlock(TCustomEasyExporter &Exporter, int Top, int Bottom, int Left, int Right)
{
    if (Bottom < Top)
        std::swap(Top, Bottom);
    if (Right < Left)
        std::swap(Left, Right);
    const int first = std::max(0, Top);
    const int last = std::min(Bottom, FSource.Strings().Count() - 1);
    for (int line = first; line <= last; ++line) {
        const int from = FSource.GetRealChar(line, Left);
        // Capping at the line length keeps the end from being EasyMaxInt. WriteLine, called with
        // FirstLine set, then sees a range inside one line and starts no line itself, so the break
        // comes only from the call above it.
        const int to = std::min(FSource.GetRealChar(line, Right), int(FSource.Strings().GetStr(line).size()));
        // Every row of the block is a line of its own.
        if (line > first)
            DoExportNewLine(Exporter, line, false, to <= 0);
        WriteLine(Exporter, line, from, to, true);
    }
}
