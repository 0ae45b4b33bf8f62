/*
 * Builds an RTF document in memory and writes it in one piece at Flush. Callers alternate NewLine,
 * which starts a body line and states its paragraph or table-row format, with WriteString, which
 * writes formatting words only where a run differs from the last one and then the escaped text or
 * a picture. Fonts and colours get numbers as they are first met through FontIndex and ColorIndex,
 * so the tables are complete only at the end; Flush therefore writes the header, both tables and
 * then the collected body lines. FAttributes mirrors what the output has stated so far, and the
 * row fields carry an open table row from WriteRow to the next CloseRow.
 */
#include "rtfexport.h"

namespace {

// Builds a control word as a backslash and the word's name with no trailing space, so a caller
// must add one before plain text (WriteString does).
QString W(TEasyRtfWord word)
{
    return QLatin1Char('\\') + QLatin1String(EasyRtfWordName(word));
}

// W(rwFs, 20) gives \fs20; a negative number keeps its sign, as in \fi-360.
QString W(TEasyRtfWord word, qint64 n)
{
    return W(word) + QString::number(n);
}

// \uN? for one UTF-16 unit: N is signed 16-bit.
QString UnicodeEscape(char16_t c)
{
    const int n = c > 0x7FFF ? int(c) - 0x10000 : int(c);
    return QStringLiteral("\\u") + QString::number(n) + QLatin1Char('?');
}

// A font name with the characters the font table cannot hold as they are.
QString EscapeName(const QString &s)
{
    QString r;
    for (QChar c : s) {
        if (c.unicode() >= 128)
            r += UnicodeEscape(c.unicode());
        else if (c == u';')
            continue; // ends a name in the table: no font name holds one
        else if (c == u'\\' || c == u'{' || c == u'}')
            r += QLatin1Char('\\') + c;
        else
            r += c;
    }
    return r;
}

// Maps EasyNoColor to the fallback so that "no colour" and the default colour compare equal in
// WriteString and write no \cf.
TEasyColor ColorOrDefault(TEasyColor color, TEasyColor fallback)
{
    return color == EasyNoColor ? fallback : color;
}

} // namespace

// ------------------------------------------------------------ exporter base

TCustomEasyExporter::TCustomEasyExporter(QIODevice *Stream, const TEasyFont &DefaultFont)
    : FStream(Stream), FDefaultFont(DefaultFont)
{
}

TCustomEasyExporter::~TCustomEasyExporter() = default;

// Does nothing when no handler is set.
void TCustomEasyExporter::DoProgress(int APos, int ASize)
{
    if (OnProgress)
        OnProgress(this, APos, ASize);
}

// handled stays false unless the handler sets it, so an unset handler means the picture data is
// written.
bool TCustomEasyExporter::DoWriteImage(TEasyGraphic *Graphic, QString &Source)
{
    bool handled = false;
    if (OnWriteImage)
        OnWriteImage(this, Graphic, Source, handled);
    return handled;
}

// ------------------------------------------------------------ RTF writer

TEasyRtfExporter::TEasyRtfExporter(QIODevice *Stream, const TEasyFont &DefaultFont)
    : TCustomEasyExporter(Stream, DefaultFont)
{
    // One empty body line from the start, so Append always has a line to extend and Flush can tell
    // an untouched body.
    FStrings.append(QString());
    // Registered first, so the default colour is entry 0 of the colour table and the default font
    // is \f0.
    ColorIndex(FDefaultFont.Color);
    FontIndex(FDefaultFont.Name, FDefaultFont.Charset, FDefaultFont.Pitch);
    FDefaultAttrs.Assign(FDefaultFont);
    // FDefaultAttrs stands in for runs given no attributes; with no background such runs never
    // write a \highlight group.
    FDefaultAttrs.SetBkColor(EasyNoColor);
    FDefaultAttrs.SetScriptStyle(ssNormal);
    // FAttributes starts equal to the defaults; this matters for the style bits, which, unlike
    // colour, font, size and script, are not forced on the first run.
    FAttributes.Assign(FDefaultAttrs);
}

TEasyRtfExporter::~TEasyRtfExporter() = default;

TCustomEasyExporterClass TEasyRtfExporter::Class()
{
    // A factory matching TCustomEasyExporterClass, so callers can create an RTF exporter without
    // naming the type.
    return [](QIODevice *stream, const TEasyFont &font) -> std::unique_ptr<TCustomEasyExporter> {
        return std::make_unique<TEasyRtfExporter>(stream, font);
    };
}

int TEasyRtfExporter::ColorIndex(TEasyColor color)
{
    // Colours are keyed by their decimal value, which Flush parses back with toUInt. A new colour
    // gets the next index, which is its place in FColorTable and so in the written colour table.
    const QString key = QString::number(color);
    const auto it = FIntColorTable.constFind(key);
    if (it != FIntColorTable.constEnd())
        return it.value();
    FColorTable.append(key);
    FIntColorTable.insert(key, int(FColorTable.size()) - 1);
    return int(FColorTable.size()) - 1;
}

int TEasyRtfExporter::FontIndex(const QString &name, uint8_t charset, TEasyFontPitch pitch)
{
    // The key is the whole table entry, so one name under two charsets or pitches takes two
    // numbers. Charset 0, default pitch and Symbol give \fcharset0\fnil Symbol, which Flush writes
    // as {\f0\fcharset0\fnil Symbol;}.
    QString entry = W(rwFcharset, charset) + W(rwFnil);
    if (pitch != fpDefault)
        entry += W(rwFprq, int(pitch));
    entry += QLatin1Char(' ') + EscapeName(name);
    const auto it = FIntFontTable.constFind(entry);
    if (it != FIntFontTable.constEnd())
        return it.value();
    FFontTable.append(entry);
    FIntFontTable.insert(entry, int(FFontTable.size()) - 1);
    return int(FFontTable.size()) - 1;
}

QString TEasyRtfExporter::EscapeText(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Same escaping as for font names, except that tabs are turned into words below.
        if (u >= 128) {
            r += UnicodeEscape(u);
        } else if (u == '\t') {
            // Inside an open table row a tab separates cells; FCurCell counts the \cell words
            // written so CloseRow can add the ones the line lacked.
            if (FWasTableRow) {
                r += QStringLiteral("\\cell ");
                ++FCurCell;
            } else {
                r += QStringLiteral("\\tab ");
            }
        } else if (u == '\\' || u == '{' || u == '}') {
            r += QLatin1Char('\\') + c;
        } else {
            r += c;
        }
    }
    return r;
}

void TEasyRtfExporter::WriteString(const QString &s, const TCustomEasyEditorAttributes *Attributes,
                                   TCustomEasyEditorObject *AObject)
{
    // Nothing is written for an empty run without an object, and FNewLine then stays set for the
    // next run.
    if (s.isEmpty() && !AObject)
        return;
    if (!s.isEmpty()) {
        const TCustomEasyEditorAttributes &a = Attributes ? *Attributes : FDefaultAttrs;
        const QString url = a.Url();
        // A run with a URL is wrapped in a HYPERLINK field whose result group holds the run; the
        // two braces appended after the text close that group and the field.
        if (!url.isEmpty())
            Append(QStringLiteral("{\\field{\\*\\fldinst {HYPERLINK \"") + EscapeText(url) +
                   QStringLiteral("\"}}{\\fldrslt "));
        QString words;
        // Each group of words is written only on the first run or when it differs from
        // FAttributes, which is then updated to match.
        const TEasyColor color = ColorOrDefault(a.Color(), FDefaultFont.Color);
        if (FFirstTime || color != ColorOrDefault(FAttributes.Color(), FDefaultFont.Color)) {
            words += W(rwCf, ColorIndex(color));
            FAttributes.SetColor(color);
        }
        if (FFirstTime || a.Name() != FAttributes.Name() || a.Charset() != FAttributes.Charset() ||
            a.Pitch() != FAttributes.Pitch()) {
            words += W(rwF, FontIndex(a.Name(), a.Charset(), a.Pitch()));
            FAttributes.SetName(a.Name());
            FAttributes.SetCharset(a.Charset());
            FAttributes.SetPitch(a.Pitch());
        }
        if (FFirstTime || a.Size() != FAttributes.Size()) {
            // \fs counts half-points: size 10 gives \fs20.
            words += W(rwFs, 2 * a.Size());
            FAttributes.SetSize(a.Size());
        }
        const TEasyFontStyles changed = TEasyFontStyles(a.Style() ^ FAttributes.Style());
        auto styleWord = [&](TEasyFontStyle bit, TEasyRtfWord on, const QString &off) {
            if (changed & bit)
                words += (a.Style() & bit) ? W(on) : off;
        };
        styleWord(efsBold, rwB, W(rwB, 0));
        styleWord(efsItalic, rwI, W(rwI, 0));
        styleWord(efsUnderline, rwUl, W(rwUlnone));
        styleWord(efsStrikeOut, rwStrike, W(rwStrike, 0));
        FAttributes.SetStyle(a.Style());
        if (FFirstTime || a.ScriptStyle() != FAttributes.ScriptStyle()) {
            words += a.ScriptStyle() == ssSubScript ? W(rwSub)
                : a.ScriptStyle() == ssSuperScript  ? W(rwSuper)
                                                    : W(rwNosupersub);
            FAttributes.SetScriptStyle(a.ScriptStyle());
        }
        FFirstTime = false;
        Append(words);
        const QString text = EscapeText(s);
        const TEasyColor back = a.BkColor();
        // A space must end the control words before the text, and also the words NewLine put at
        // the line's start (FNewLine); with neither, the text joins the text before it directly.
        if (back == EasyNoColor) {
            if (words.isEmpty() && !FNewLine)
                Append(text);
            else
                Append(QLatin1Char(' ') + text);
        } else {
            // A background goes in its own group so \highlight ends with the run; FAttributes
            // records no background, and the next highlighted run writes it again.
            Append(QLatin1Char('{') + W(rwHighlight, ColorIndex(back)) + QLatin1Char(' ') + text + QLatin1Char('}'));
        }
        if (!url.isEmpty())
            Append(QStringLiteral("}}"));
    }
    // A picture follows the run's text, on a body line of its own.
    if (AObject)
        WritePicture(AObject);
    // Only the first output after NewLine may need the delimiting space it set up.
    FNewLine = false;
}

void TEasyRtfExporter::CloseRow()
{
    if (!FWasTableRow)
        return;
    QString s;
    // Pads the cells the text did not reach: a 3-cell row whose line held one tab has FCurCell 1
    // and gets two \cell before \row.
    for (int i = FCurCell; i < FCellCount; ++i)
        s += W(rwCell);
    // \pard after \row ends the table formatting for what follows.
    Append(s + W(rwRow) + W(rwPard));
    FWasTableRow = false;
}

void TEasyRtfExporter::NewLine(TCustomEasyParagraph *Paragraph, bool StartNewLine)
{
    // Read before CloseRow clears it: \row already ends the line, so no \par follows a row.
    const bool rowWasOpen = FWasTableRow;
    CloseRow();
    // Every call opens a new body line, which Flush ends with CRLF.
    FStrings.append(QString());
    if (StartNewLine && !rowWasOpen)
        Append(W(rwPar));
    if (Paragraph && Paragraph->IsTable()) {
        WriteRow(static_cast<TCustomEasyTableRow *>(Paragraph));
    } else if (Paragraph) {
        WriteParagraph(Paragraph);
        FWasParagraph = true;
    } else {
        // A plain line after a formatted paragraph resets the format with \pard; forgetting the
        // numbering makes the next bullet paragraph write its \pn definition again.
        if (FWasParagraph)
            Append(W(rwPard));
        FWasParagraph = false;
        FParNumbering = nbsNone;
    }
    // The next text needs a delimiting space only after a control word; a
    // line left empty (a row closed on the line before) needs none, or the
    // text would gain a blank.
    const QString &line = FStrings.last();
    FNewLine = (StartNewLine || Paragraph) && !line.isEmpty() && !line.endsWith(QLatin1Char('}'));
    if (StartNewLine) {
        // FIndex counts the lines started, reported against FLineCount, which the caller sets.
        ++FIndex;
        DoProgress(FIndex, FLineCount);
    }
}

void TEasyRtfExporter::WriteParagraph(TCustomEasyParagraph *Paragraph)
{
    const TEasyNumberingStyle numbering = Paragraph->Numbering();
    QString s;
    // Consecutive bullet paragraphs keep their properties without \pard, and only the first of
    // them writes the \pn definition, so a reader sees one list.
    if (!(numbering == nbsBullet && FParNumbering == nbsBullet))
        s += W(rwPard);
    static const TEasyRtfWord align[] = {rwQl, rwQc, rwQr, rwQj};
    // Masked to 0..3 so the index stays inside the four words.
    s += W(align[Paragraph->Alignment() & 3]);
    // The stored first indent (the number's hanging part is not stored).
    const int first = Paragraph->FirstIndent() - (numbering != nbsNone ? 24 : 0);
    if (first != 0)
        s += W(rwFi, EasyPixelsToTwips(first));
    if (Paragraph->LeftIndent() != 0)
        s += W(rwLi, EasyPixelsToTwips(Paragraph->LeftIndent()));
    if (Paragraph->RightIndent() != 0)
        s += W(rwRi, EasyPixelsToTwips(Paragraph->RightIndent()));
    if (numbering == nbsBullet) {
        // The Symbol font enters the font table once, on the first bullet, and its index is kept
        // in FSymbolFont.
        if (FSymbolFont < 0)
            FSymbolFont = FontIndex(QStringLiteral("Symbol"), FDefaultAttrs.Charset(), FDefaultAttrs.Pitch());
        const QString f = QString::number(FSymbolFont);
        s += QStringLiteral("{\\pntext\\f") + f + QStringLiteral("\\'B7\\tab}");
        if (FParNumbering != nbsBullet)
            s += QStringLiteral("{\\*\\pn\\pnlvlblt\\pnf") + f + QStringLiteral("\\pnindent360{\\pntxtb\\'B7}}");
    } else if (numbering == nbsNumber) {
        // The same number text goes into both the \listtext group and the \pn group.
        const QString n = QString::number(Paragraph->Number());
        s += QStringLiteral("{\\listtext ") + n + QStringLiteral(".\\tab}{\\*\\pn\\pnlvlbody\\pnindent360\\pntxta ") + n +
             QStringLiteral(".}");
    }
    FParNumbering = numbering;
    Append(s);
}

void TEasyRtfExporter::WriteRow(TCustomEasyTableRow *Row)
{
    // Sets the state that EscapeText and CloseRow use: tabs on this line become cells, up to
    // FCellCount of them.
    FWasTableRow = true;
    FCurCell = 0;
    FCellCount = Row->GetCellCount();
    QString s;
    // Only the first row of a table resets paragraph formatting.
    if (Row->IsFirstRow())
        s += W(rwPard);
    s += W(rwTrowd);
    // \trgaph carries the left margin and \trleft the indent less that margin; the reader adds the
    // margin back when it meets \trleft.
    s += W(rwTrgaph, EasyPixelsToTwips(Row->LeftMargin()));
    s += W(rwTrleft, EasyPixelsToTwips(Row->LeftIndent() - Row->LeftMargin()));
    switch (Row->Alignment()) {
    case algLeft: s += W(rwTrql); break;
    case algCenter: s += W(rwTrqc); break;
    case algRight: s += W(rwTrqr); break;
    default: break;
    }
    s += W(rwTrautofit, 1);
    s += W(rwTrpaddl, EasyPixelsToTwips(Row->LeftMargin()));
    s += W(rwTrpaddr, EasyPixelsToTwips(Row->RightMargin()));
    s += W(rwTrpaddt, EasyPixelsToTwips(Row->TopMargin()));
    s += W(rwTrpaddb, EasyPixelsToTwips(Row->BottomMargin()));
    // A framed side is a single 10-twip border and an unframed one \brdrnone, so all four sides
    // are stated for the row and for each cell.
    const QString single = W(rwBrdrs) + W(rwBrdrw, 10);
    auto sides = [&](TEasyTableFrames frame, const TEasyRtfWord words[4]) {
        // Same order as the two word arrays: top, bottom, left, right.
        static const TEasyTableFrame order[4] = {tfAbove, tfBelow, tfLeftSide, tfRightSide};
        for (int i = 0; i < 4; ++i)
            s += W(words[i]) + ((frame & order[i]) ? single : W(rwBrdrnone));
    };
    static const TEasyRtfWord rowSides[4] = {rwTrbrdrt, rwTrbrdrb, rwTrbrdrl, rwTrbrdrr};
    static const TEasyRtfWord cellSides[4] = {rwClbrdrt, rwClbrdrb, rwClbrdrl, rwClbrdrr};
    sides(Row->Frame(), rowSides);
    int right = 0;
    for (int i = 0; i < Row->GetCellCount(); ++i) {
        TCustomEasyTableDataCell *cell = Row->Cells().Items(i);
        s += W(rwClNoWrap);
        // Padding is written only for margins the cell does not take from the row.
        if (!cell->ParentLeftMargin())
            s += W(rwClpaddl, EasyPixelsToTwips(cell->LeftMargin()));
        if (!cell->ParentRightMargin())
            s += W(rwClpaddr, EasyPixelsToTwips(cell->RightMargin()));
        if (!cell->ParentTopMargin())
            s += W(rwClpaddt, EasyPixelsToTwips(cell->TopMargin()));
        if (!cell->ParentBottomMargin())
            s += W(rwClpaddb, EasyPixelsToTwips(cell->BottomMargin()));
        sides(cell->Frame(), cellSides);
        // Colours equal to the window and window-text system colours are left out and enter no
        // table.
        if (cell->BackColor() != EasySysColorWindow)
            s += W(rwClcbpat, ColorIndex(cell->BackColor()));
        if (cell->BorderColor() != EasySysColorWindowText)
            s += W(rwClcfpat, ColorIndex(cell->BorderColor()));
        // \cellx is the running right edge: widths of 50 and 80 px give edges at 50 and 130 px,
        // converted to twips.
        right += cell->Width();
        s += W(rwCellx, EasyPixelsToTwips(right));
    }
    Append(s);
}

void TEasyRtfExporter::WritePicture(TCustomEasyEditorObject *AObject)
{
    TEasyGraphic *graphic = EasyObjectGraphic(AObject);
    const int w = AObject->Width();
    const int h = AObject->Height();
    QString source = AObject->Source();
    // A handled OnWriteImage turns the picture into a reference: \picw and \pich in pixels and the
    // possibly changed Source in a \pictsrc group, with no image data.
    if (DoWriteImage(graphic, source)) {
        Append(QStringLiteral("{\\pict\\picw%1\\pich%2 {\\*\\pictsrc {PICTSOURCE \"%3\"}}}")
                   .arg(w)
                   .arg(h)
                   .arg(EscapeText(source)));
        return;
    }
    // With no graphic and no handler, nothing is written for the object.
    if (!graphic)
        return;
    QString kind;
    int picw = w, pich = h, skip = 0;
    const QByteArray bytes = graphic->SaveToBytes();
    switch (graphic->Kind()) {
    case TEasyGraphicKind::gkEnhMetafile:
        kind = QStringLiteral("emfblip");
        // Metafile sizes are scaled by 2540/96, so 96 px become 2540; an enhanced metafile uses
        // the graphic's own size, a Windows metafile the object's.
        picw = EasyMulDiv(graphic->Width(), 2540, 96);
        pich = EasyMulDiv(graphic->Height(), 2540, 96);
        break;
    case TEasyGraphicKind::gkMetafile:
        kind = QStringLiteral("wmetafile8");
        picw = EasyMulDiv(w, 2540, 96);
        pich = EasyMulDiv(h, 2540, 96);
        // The first 22 bytes of the saved data are not written.
        skip = 22;
        break;
    case TEasyGraphicKind::gkBitmap: {
        // The row length of the saved BMP: its width and bits per pixel.
        auto le = [&](int at, int n) {
            quint32 v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = (v << 8) | uchar(at + i < bytes.size() ? bytes[at + i] : 0);
            return v;
        };
        // Reads the little-endian width at offset 18 and the bit count at offset 28 of the saved
        // BMP, with zero for bytes past the end.
        const qint64 width = qint32(le(18, 4));
        const int bits = int(le(28, 2));
        // Rows are padded to whole 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 = 8
        // words, so 32 bytes.
        const qint64 stride = ((qAbs(width) * bits + 31) / 32) * 4;
        kind = QStringLiteral("dibitmap0\\wbmwidthbytes") + QString::number(stride);
        // The 14-byte file header is left out; the reader rebuilds one in BitmapFile.
        skip = 14;
        break;
    }
    }
    // Data no longer than the skipped part writes no picture.
    if (bytes.size() <= skip)
        return;
    // The picture starts its own body line; its data goes out as uppercase hex, two digits per
    // byte.
    FStrings.append(QString());
    Append(QStringLiteral("{\\pict\\") + kind + QStringLiteral("\\picw") + QString::number(picw) +
           QStringLiteral("\\pich") + QString::number(pich) + QLatin1Char(' ') +
           QString::fromLatin1(bytes.mid(skip).toHex().toUpper()) + QLatin1Char('}'));
}

void TEasyRtfExporter::Flush()
{
    // A row still open at the end is padded and closed first.
    CloseRow();
    QString out = QStringLiteral("{\\rtf1\\ansi ");
    if (!FFontTable.isEmpty()) {
        // Entries are numbered by position, matching the indexes FontIndex handed out.
        out += QLatin1Char('{') + W(rwFonttbl) + QStringLiteral("\r\n");
        for (int i = 0; i < FFontTable.size(); ++i)
            out += QLatin1Char('{') + W(rwF, i) + FFontTable[i] + QStringLiteral(";}");
        out += QLatin1Char('}');
    }
    if (!FColorTable.isEmpty()) {
        out += QLatin1Char('{') + W(rwColortbl) + QStringLiteral("\r\n");
        for (const QString &key : FColorTable) {
            // Colours are resolved only now, through whatever resolver is installed at Flush; the
            // 0x00BBGGRR result splits into red in the low byte, then green, then blue.
            const TEasyColor c = EasyRtfResolveColor(TEasyColor(key.toUInt()));
            out += W(rwRed, c & 0xFF) + W(rwGreen, (c >> 8) & 0xFF) + W(rwBlue, (c >> 16) & 0xFF) + QLatin1Char(';');
        }
        out += QLatin1Char('}');
    }
    // The body is left out when the first line stayed empty and no line followed it.
    if (!(FStrings.size() == 1 && FStrings.first().isEmpty()))
        for (const QString &line : FStrings)
            out += line + QStringLiteral("\r\n");
    out += QLatin1Char('}');
    // Everything above is ASCII: characters from 128 up were escaped.
    const QByteArray bytes = out.toLatin1();
    // A missing stream is handled like a refused write.
    if (!FStream || FStream->write(bytes) != bytes.size())
        throw EEasyExportError(QStringLiteral("The RTF text could not be written."));
}
