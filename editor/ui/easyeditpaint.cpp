// The editor's paint cycle: background, gutter with line numbers, fold
// guides and images, the right margin, the text rows through the painter,
// formatting marks and the minimap strip.
#include "easyedit.h"
#include "easypages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxInt = EasyMaxInt;

// Takes exclusive right and bottom edges: QRect built from two points includes both corners, so
// one is taken off each. RectLTRB(0, 0, 10, 5) is 10 pixels wide and 5 high.
QRect RectLTRB(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// Weighted brightness of a colour, from 0 for black to 255 for white. PaintMinimap treats a value
// above 127 as a light background.
double Luma(QColor c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); }

} // namespace

// The default marks are a middle dot for a space, a double angle quote for a tab and a pilcrow for
// a line end. The handler is given the default in c. Callers skip any mark whose character comes
// back null.
QChar TCustomEasyEdit::GetFormattingMark(int Line, TEasyFormattingMark Mark) const
{
    QChar c;
    switch (Mark) {
    case TEasyFormattingMark::fmSpace: c = QChar(0x00B7); break;
    case TEasyFormattingMark::fmTab: c = QChar(0x00BB); break;
    case TEasyFormattingMark::fmEol: c = QChar(0x00B6); break;
    case TEasyFormattingMark::fmEof: c = u'_'; break;
    }
    if (OnGetFormattingMark)
        OnGetFormattingMark(Line, Mark, c);
    return c;
}

// A true result from a before-stage call means the handler drew that part. Callers then leave out
// their own drawing. After-stage results are ignored.
bool TCustomEasyEdit::DoCustomDraw(QPainter &Canvas, const QRect &R, int Line, int Char, const QString &Text,
                                   TEasyDrawStates States)
{
    return OnCustomDraw ? OnCustomDraw(Canvas, R, Line, Char, Text, States) : false;
}

// The display string of a line (tabs expanded, formatting marks, fold mark)
// and, in FmtS, the marks drawn over it; S is the line text handed along.
QString TCustomEasyEdit::DisplayLine(int Line, QString &FmtS) const
{
    // A line shown as it is stored is read in place, not copied: the text
    // does not change while it is painted.
    QString s;
    // Codes let go are made again first: that moves the line's text, which
    // must not happen under the view painted from.
    Lines()->WantCodes(Line);
    // When the view does not point into s, s wraps the view's characters without copying them. A
    // later append to s (the end-of-line blank, the fold blanks) makes Qt detach s into its own
    // buffer, so the stored line is never written through.
    const QStringView view = Lines()->GetView(Line, s);
    if (view.data() != s.constData())
        s = QString::fromRawData(view.data(), view.size());
    // Cleared before the early return, so a line with neither marks nor a fold mark hands back an
    // empty FmtS.
    FmtS.clear();
    const bool marks = FOptions & eoPaintFormattingMarks;
    const bool collapsed = AllowHiddenLines() && (FCollapseOptions & coPaintCollapsedButtons) &&
                           Lines()->GetCollapsed(Line);
    if (!marks && !collapsed)
        return s;
    QString fmt;
    if (marks) {
        const QChar sp = GetFormattingMark(Line, TEasyFormattingMark::fmSpace);
        QChar tab;
        // When tab marks can be needed, the loop reads the text GetStr returns instead of the view
        // and expands each tab itself.
        QString raw = s;
        if (NeedTabs()) {
            tab = GetFormattingMark(Line, TEasyFormattingMark::fmTab);
            raw = Lines()->GetStr(Line);
        }
        if (!sp.isNull() || !tab.isNull()) {
            QString text;
            for (int i = 0; i < raw.size(); ++i) {
                if (raw[i] == u'\t') {
                    const int col = int(text.size());
                    // A tab fills up to the next tab stop and takes at least one cell. At column 5
                    // with the next stop at 8, n is 3 and the tab mark goes in cell max(3/2-1, 0)
                    // = 0. With n 4 it goes in cell 1.
                    const int n = std::max(TabStops()->GetStop(col) - col, 1);
                    QString run(n, u' ');
                    QString mark(n, u' ');
                    if (!tab.isNull())
                        mark[std::max(n / 2 - 1, 0)] = tab;
                    text += run;
                    fmt += mark;
                } else {
                    text += raw[i];
                    // text and fmt grow together one cell at a time, so every mark stands over the
                    // character it belongs to.
                    fmt += (raw[i] == u' ' && !sp.isNull()) ? sp : QChar(u' ');
                }
            }
            s = text;
        } else {
            // With both mark characters null, the format string is all blanks, still as long as
            // the text.
            fmt = QString(s.size(), u' ');
        }
        const QChar eol = GetFormattingMark(Line, TEasyFormattingMark::fmEol);
        if (!eol.isNull()) {
            // The end-of-line mark gets a blank cell of its own at the end of the text, keeping
            // both strings the same length.
            s += u' ';
            fmt += eol;
        }
    }
    if (collapsed) {
        // The fold mark is no text: blanks in the text, the mark in the
        // formatting string, so the painter draws it as its own framed piece.
        QString mark = Lines()->GetHiddenMark(Line);
        if (mark.isEmpty())
            mark = QStringLiteral("...");
        // fmt is empty here only when formatting marks are off, so a blank format string of the
        // text's length is made first.
        if (fmt.isEmpty())
            fmt = QString(s.size(), u' ');
        s += QString(mark.size(), u' ');
        fmt += mark;
    }
    FmtS = fmt;
    return s;
}

void TCustomEasyEdit::Paint(QPainter &Canvas, const QRect &Clip, const QRegion &Region)
{
    // Nothing is drawn while updates are batched, and neither custom-draw stage is called.
    if (FUpdateCount > 0)
        return;
    // Counts the text rows drawn in this pass. An empty document counts as one row.
    FLastPaintedRows = 0;
    // An empty clip means the whole client area.
    const QRect area = Clip.isEmpty() ? QRect(0, 0, ClientWidth(), ClientHeight()) : Clip;
    Canvas.setFont(FFont);
    TEasyColor back = FColor;
    const TEasyColor effective = FPainter->EffectiveBackColor();
    back = effective;
    // A handler that returns true here replaces the whole paint, and the after-editor stage is not
    // called either.
    if (DoCustomDraw(Canvas, area, -1, -1, QString(), csdBeforeEditorPaint))
        return;
    if (InPageLayout()) {
        FPainter->SetNeedSpell(EditSource()->IsSpellingActive());
        FPainter->SetNeedUrls(EditSource()->Options() & srHighlightUrls);
        // In page layout, lines are parsed up to two past the last line of the page found at the
        // window's bottom edge. PaintPageLayout then does all the drawing.
        RequestParse(FPages->Items(PageAtLayoutY(FWindowLine + ClientHeight())).EndLine() + 2);
        PaintPageLayout(Canvas, area);
        DoCustomDraw(Canvas, area, -1, -1, QString(), csdAfterEditorPaint);
        return;
    }
    const QImage *picture = BackgroundImage();
    // The picture is drawn with the same rectangle as source and target, so its pixels line up
    // with client coordinates.
    if (picture)
        Canvas.drawImage(area, *picture, area);
    else
        Canvas.fillRect(area, EasyQColor(back));
    TCustomEasyEditSource *src = EditSource();
    FPainter->SetNeedSpell(src->IsSpellingActive());
    FPainter->SetNeedUrls(src->Options() & srHighlightUrls);
    const int textLeft = TextLeft(), textRight = TextRight(), h = ClientHeight();
    const int cw = FPainter->GetDefaultCharWidth(), lh = FPainter->GetDefaultLineHeight();
    // parse what is about to be shown
    const int firstLine = LineOfRow(FWindowLine);
    // Parses from the first shown line through one page more plus two lines, so the painter has
    // highlighting for every row it may draw.
    RequestParse(firstLine + GetPageSize().y() + 2);
    // The parts of the area that are asked for: the gutter's and the text's.
    const auto asked = [&](const QRect &Part) {
        const QRect r = area.intersected(Part);
        return Region.isEmpty() ? r : Region.intersected(r).boundingRect();
    };
    if (area.left() < textLeft) {
        const QRect gutter = asked(RectLTRB(0, 0, textLeft, h));
        if (!gutter.isEmpty())
            PaintGutter(Canvas, gutter, FWindowLine);
    }
    // the text
    auto &pages = FPainter->PagesList();
    pages.clear();
    auto rec = FPainter->CreatePainterRecord();
    // The page starts left of the text by the scrolled-away columns. With textLeft 40, cw 8 and
    // FWindowChar 3, its left edge is 16, so column 3 falls at x 40. Right and bottom are left
    // practically open.
    rec->PageRect = RectLTRB(textLeft - FWindowChar * cw, TextTop(), kMaxInt / 2, kMaxInt / 2);
    // PaintRect is only the asked-for part, while LinesRect is the full text area the rows are
    // laid out in.
    rec->PaintRect = asked(RectLTRB(textLeft, TextTop(), textRight, h));
    rec->LinesRect = RectLTRB(textLeft, TextTop(), textRight, h);
    rec->PageStartLine = 0;
    rec->PageStartChar = 0;
    if (!rec->PaintRect.isEmpty()) {
        Canvas.save();
        FPainter->SetDrawCanvas(&Canvas);
        FPainter->SetCurPainterRecord(rec.get());
        // over a picture the text is drawn transparently, row by row on it
        FPainter->SetPaintBackground(picture != nullptr);
        // the margin line stays out of the text's clip
        int marginX = -1;
        if (FOptions & eoPaintMargin) {
            // Worked in 64 bits so a large margin position times the char width cannot overflow.
            // Margin 80, FWindowChar 10, cw 8, textLeft 40 gives x 600. The line is drawn only
            // while it falls inside the text area.
            const qint64 x = textLeft + (qint64(FMargin->Position()) - FWindowChar) * cw;
            if (x >= textLeft && x < textRight)
                marginX = int(x);
        }
        QRegion clip(rec->PaintRect);
        // A strip as wide as the margin pen (at least one pixel) is cut out of the clip. The text
        // cannot paint over the margin line, which is drawn afterwards with clipping off.
        if (marginX >= 0)
            clip -= QRegion(marginX, TextTop(), std::max(FMargin->Pen().Width, 1), h);
        // within the clip the canvas came with (a paint event's region)
        Canvas.setClipRegion(clip, Canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        // Looked up once per paint, with the line count as the line number, rather than once per
        // line.
        const bool eolMark = (FOptions & eoPaintFormattingMarks) &&
                             !GetFormattingMark(LineCount(), TEasyFormattingMark::fmEol).isNull();
        const int count = LineCount();
        FPainter->InitPainterRecord(*rec);
        // The bands of rows to draw: the whole rectangle, or the rows the
        // region touches (a key's row and a bracket's row far below it are
        // two bands, not every row between them).
        std::vector<std::pair<int, int>> bands;
        if (Region.isEmpty()) {
            bands.emplace_back(rec->PaintRect.top(), rec->PaintRect.bottom() + 1);
        } else {
            // Each region rectangle becomes a band whose top is snapped down to a row boundary.
            // With TextTop 2 and lh 16, a rectangle at y 40 starts its band at 2 + (38/16)*16 =
            // 34.
            for (const QRect &r : Region.intersected(rec->PaintRect))
                bands.emplace_back(TextTop() + ((r.top() - TextTop()) / lh) * lh, r.bottom() + 1);
            // Sorted bands that overlap or touch are joined. (34,50) and (50,70) become (34,70),
            // so no row is drawn twice.
            std::sort(bands.begin(), bands.end());
            std::vector<std::pair<int, int>> merged;
            for (const auto &b : bands) {
                if (!merged.empty() && b.first <= merged.back().second)
                    merged.back().second = std::max(merged.back().second, b.second);
                else
                    merged.push_back(b);
            }
            bands.swap(merged);
        }
        for (const auto &[bandTop, bandBottom] : bands) {
            const int rowTop = TextTop() + ((bandTop - TextTop()) / lh) * lh;
            // row counts display rows from the window's first row. LineOfRow maps it to a document
            // line, which skips hidden lines.
            int row = FWindowLine + (rowTop - TextTop()) / lh;
            int y = rowTop;
            const int bottom = std::min(bandBottom, h);
            int line = LineOfRow(row);
            int startChar = 0;
            if (FWordWrap) {
                // With word wrap, the band can start inside a line. The wrap point gives that line
                // and the character the row starts at.
                const QPoint p = FWrapList->WrapPointToPointEx(QPoint(0, row));
                line = p.y();
                startChar = p.x();
            }
            if (count == 0 && y < bottom)
                ++FLastPaintedRows;
            while (y < bottom && line < count) {
                // Hidden lines take no height; they are skipped without moving y.
                if (AllowHiddenLines() && !Lines()->GetLineVisible(line)) {
                    ++line;
                    continue;
                }
                QString fmt;
                const QString s = DisplayLine(line, fmt);
                const QRect r = RectLTRB(rec->PaintRect.left(), y, textRight, bottom);
                // PaintLine returns the height it used, several rows for a wrapped line. A result
                // of zero or less ends this band. Only the first line of a band starts at
                // startChar; later lines start at 0.
                const int used = FPainter->PaintLine(startChar, line, s, fmt, r, eolMark);
                if (used <= 0)
                    break;
                FLastPaintedRows += std::max(used / lh, 1);
                y += used;
                startChar = 0;
                ++line;
            }
            // Once the last line is drawn and room is left, the end-of-file mark goes at column 0
            // of the next row, moved left by the horizontal scroll like the text.
            if (line >= count && (FOptions & eoPaintFormattingMarks) && y < bottom) {
                const QChar eof = GetFormattingMark(count, TEasyFormattingMark::fmEof);
                if (!eof.isNull()) {
                    Canvas.setPen(EasyQColor(FColors->FmtMarkColor() == EasyNoColor ? EasyColorSilver
                                                                                    : FColors->FmtMarkColor()));
                    Canvas.drawText(QRect(textLeft - FWindowChar * cw, y, cw * 2, lh), Qt::AlignLeft | Qt::AlignTop,
                                    QString(eof));
                }
            }
        }
        if (marginX >= 0) {
            Canvas.setClipping(false);
            Canvas.setPen(FMargin->Pen().ToQPen());
            // Drawn after the text, with clipping off, from the top of the text area (or the asked
            // area, if lower) to the bottom of the asked area.
            Canvas.drawLine(marginX, std::max(area.top(), TextTop()), marginX, std::min(area.bottom(), h));
        }
        // The painter is detached from this canvas and record before the record is freed. Restore
        // then puts back the clip the canvas came with.
        FPainter->SetCurPainterRecord(nullptr);
        FPainter->SetDrawCanvas(nullptr);
        FPainter->SetPaintBackground(false);
        Canvas.restore();
    }
    // The minimap is painted only when the asked area reaches past the text's right edge.
    if ((FOptions2 & eoMinimap) && FMiniMap->GetWidth() > 0 && area.right() >= textRight)
        PaintMinimap(Canvas, area);
    DoCustomDraw(Canvas, area, -1, -1, QString(), csdAfterEditorPaint);
}

void TCustomEasyEdit::PaintGutter(QPainter &Canvas, const QRect &Area, int FirstRow)
{
    Canvas.save();
    const int h = ClientHeight();
    const int lh = FPainter->GetDefaultLineHeight(), cw = FPainter->GetDefaultCharWidth();
    // With eoPaintGutter off, the gutter band has no width and every gutter-band layer below is
    // skipped.
    const int gutterW = (FOptions & eoPaintGutter) ? FGutter->GetWidth() : 0;
    const bool numbers = FLineNumbers->Visible();
    const bool onGutter = FLineNumbers->Options() & lnPaintOnGutter;
    const int textLeft = TextLeft();
    TEasyGutterBackground &gutterBack = FGutter->Background();
    const bool gutterPicture = gutterW > 0 && gutterBack.NeedPaint();
    if (gutterW > 0) {
        // The last two pixels of the gutter are kept for the edge line drawn separately.
        const QRect band = RectLTRB(0, 0, std::max(gutterW - 2, 0), h);
        if (gutterPicture) {
            // the picture holds the band and its edge
            if (gutterBack.TempBackground().size() != QSize(gutterW, h + 1) &&
                gutterBack.TempBackground().height() < h)
                gutterBack.Paint();
            Canvas.drawImage(QPoint(0, 0), gutterBack.TempBackground(), QRect(0, 0, gutterW, h));
        } else {
            if (!DoCustomDraw(Canvas, band, -1, -1, QString(), csdBeforePaint | csdGutter))
                Canvas.fillRect(band, FGutter->Brush().ToQBrush());
            DoCustomDraw(Canvas, band, -1, -1, QString(), csdAfterPaint | csdGutter);
            const QRect edge = RectLTRB(gutterW - 2, 0, gutterW, h);
            if (!DoCustomDraw(Canvas, edge, -1, -1, QString(), csdBeforePaint | csdGutterLine)) {
                Canvas.fillRect(edge, EasyQColor(FGutter->BackColor()));
                Canvas.setPen(FGutter->Pen().ToQPen());
                Canvas.drawLine(gutterW - 2, 0, gutterW - 2, h);
            }
            DoCustomDraw(Canvas, edge, -1, -1, QString(), csdAfterPaint | csdGutterLine);
        }
    }
    // the line-number column, the gutter indent and the button column
    const int numLeft = gutterW;
    // Line numbers get a column of their own only when they are not painted on the gutter.
    const int numRight = (numbers && !onGutter) ? numLeft + FLineNumberWidth : numLeft;
    const QColor numBack = EasyQColor(onGutter ? FGutter->Brush().Color : FLineNumbers->BackColor());
    // Fills from the gutter's end to the text start: the number column, the gutter indent and the
    // fold-button column.
    if (textLeft > numLeft)
        Canvas.fillRect(RectLTRB(numLeft, 0, textLeft, h), numBack);
    // numbers on a gutter picture are drawn transparently (drawText never fills)
    if (numbers) {
        Canvas.setFont(FFont);
        Canvas.setPen(EasyQColor(FLineNumbers->Color()));
        const int cellLeft = onGutter ? 0 : numLeft;
        const int cellRight = onGutter ? gutterW - 2 : numRight;
        const bool right = FLineNumbers->Alignment() == TEasyLineNumbersAlign::lnRight;
        const int ascent = QFontMetrics(FFont).ascent();
        const int count = LineCount();
        // Starts at the row that holds the area's top. With TextTop 0, lh 16 and an area top of
        // 40, that is FirstRow + 2 at y 32.
        int row = FirstRow + (Area.top() - TextTop()) / lh;
        int y = TextTop() + (row - FirstRow) * lh;
        for (; y < std::min(Area.bottom() + 1, h); y += lh, ++row) {
            QPoint p(0, row);
            bool firstRowOfLine = true;
            if (FWordWrap) {
                p = FWrapList->WrapPointToPointEx(QPoint(0, row));
                firstRowOfLine = p.x() == 0;
            } else {
                p.setY(LineOfRow(row));
            }
            const int line = p.y();
            // Continuation rows of a wrapped line get no number.
            if (!firstRowOfLine)
                continue;
            // Rows past the last line stop the numbers unless lnPaintBeyondEof is set. In that
            // case numbers keep counting past the end.
            if (line >= count && !(FLineNumbers->Options() & lnPaintBeyondEof))
                break;
            QString n = QString::number(qint64(line) + FLineNumbers->StartFrom());
            n = right ? n.rightJustified(FLineNumberLength, u' ') : n.leftJustified(FLineNumberLength, u' ');
            // clipped to the cell: digits that do not fit are left out
            const int start = cellLeft + 5 + FLineNumbers->LeftIndent();
            // Characters are cut from the end of the padded number until it fits before the cell's
            // right edge.
            while (!n.isEmpty() && start + QFontMetrics(FFont).horizontalAdvance(n) > cellRight)
                n.chop(1);
            Canvas.drawText(QPoint(cellLeft + 5 + FLineNumbers->LeftIndent(), y + ascent), n);
        }
    }
    // fold buttons and guides
    if (AllowHiddenLines()) {
        const int imgW = FGutter->Images().Count() > 0 ? FGutter->Images().Images.front().width() : 16;
        const bool onGutter = (FCollapseOptions & coCollapseButtonOnGutter) && gutterW > 0;
        // On the gutter, the button column sits just before the edge line. Otherwise it follows
        // the number column and the gutter indent.
        const int colLeft = onGutter ? std::max(gutterW - 2 - imgW, 0) : numRight + FGutter->Indent();
        const int glyph = 9;
        const int mid = colLeft + imgW / 2;
        const QColor lineColor = EasyQColor(FColors->CollapseLineColor());
        TEasyStrings *lines = Lines();
        const int count = LineCount();
        int row = FirstRow + (Area.top() - TextTop()) / lh;
        int y = TextTop() + (row - FirstRow) * lh;
        Canvas.setPen(QPen(lineColor, 1));
        for (; y < std::min(Area.bottom() + 1, h); y += lh, ++row) {
            int line;
            bool firstRowOfLine = true;
            if (FWordWrap) {
                const QPoint p = FWrapList->WrapPointToPointEx(QPoint(0, row));
                line = p.y();
                firstRowOfLine = p.x() == 0;
            } else {
                line = LineOfRow(row);
            }
            if (line >= count)
                break;
            const TEasyStringItem &item = lines->Item(line);
            const bool collapsed = item.FItemState & istCollapsed;
            const bool expanded = item.FItemState & istExpanded;
            const int level = item.FHiddenLevel;
            // The last line compares with level 0, so an open block that runs to the end gets its
            // end tick.
            const int nextLevel = line + 1 < count ? lines->Item(line + 1).FHiddenLevel : 0;
            if (firstRowOfLine && (collapsed || expanded) && (FCollapseOptions & coPaintCollapsedButtons)) {
                const TEasyImageList &images = FGutter->Images();
                // Collapsed and expanded lines use images 12 and 13 of the gutter list, only when
                // the list holds that many.
                const int index = collapsed ? 12 : 13;
                if ((FCollapseOptions & coUseEditorImages) && index < images.Count()) {
                    // the editor's own button images
                    const QImage &im = images.Images[size_t(index)];
                    const QRect slot(colLeft + 2, y + std::max((lh - im.height()) / 2, 0), im.width(), im.height());
                    if (!DoCustomDraw(Canvas, slot, line, -1, QString(), csdBeforePaint | csdGutterImage))
                        Canvas.drawImage(slot.topLeft(), im);
                    DoCustomDraw(Canvas, slot, line, -1, QString(), csdAfterPaint | csdGutterImage);
                    // The pen is set again because the custom-draw handler was given the canvas.
                    Canvas.setPen(QPen(lineColor, 1));
                } else {
                    // A 9-pixel box centred on the column and the row. With lh 16, its top is 3
                    // pixels below the row's top.
                    const QRect box(mid - glyph / 2, y + (lh - glyph) / 2, glyph, glyph);
                    if (!DoCustomDraw(Canvas, box, line, -1, QString(), csdBeforePaint | csdCollapsedLine)) {
                        Canvas.fillRect(box, EasyQColor(FColor));
                        Canvas.drawRect(box.adjusted(0, 0, -1, -1));
                        const int cy = box.top() + glyph / 2, cx = box.left() + glyph / 2;
                        // The horizontal stroke alone is drawn for an expanded block. A collapsed
                        // block also gets the vertical stroke.
                        Canvas.drawLine(box.left() + 2, cy, box.right() - 2, cy);
                        if (collapsed)
                            Canvas.drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
                    }
                    DoCustomDraw(Canvas, box, line, -1, QString(), csdAfterPaint | csdCollapsedLine);
                    Canvas.setPen(QPen(lineColor, 1));
                    // the guide continues above and below the button
                    if ((FCollapseOptions & coPaintCollapseLines) && lh > glyph) {
                        const QRect guide(mid, y, 1, lh);
                        if (!DoCustomDraw(Canvas, guide, line, -1, QString(), csdBeforePaint | csdCollapsedButton)) {
                            // Nested lines link up to the block above. An open block's guide runs
                            // on down from the box.
                            if (level > 0)
                                Canvas.drawLine(mid, y, mid, box.top() - 1);
                            if (expanded)
                                Canvas.drawLine(mid, box.bottom() + 1, mid, y + lh - 1);
                        }
                        DoCustomDraw(Canvas, guide, line, -1, QString(), csdAfterPaint | csdCollapsedButton);
                    }
                }
            } else if ((FCollapseOptions & coPaintCollapseLines) && level > 0) {
                // inside an open block: the guide, with a tick where the block ends
                Canvas.drawLine(mid, y, mid, y + lh - 1);
                // The tick marks the last row of a block, found by the next line sitting at a
                // lower level.
                if (nextLevel < level && firstRowOfLine)
                    Canvas.drawLine(mid, y + lh - 1, mid + imgW / 2 - 2, y + lh - 1);
            }
        }
    }
    // line-style images and the wrap image of continuation rows
    if (gutterW > 0) {
        const TEasyImageList &images = FGutter->Images();
        const int count = LineCount();
        int row = FirstRow + (Area.top() - TextTop()) / lh;
        int y = TextTop() + (row - FirstRow) * lh;
        for (; y < std::min(Area.bottom() + 1, h); y += lh, ++row) {
            int line;
            bool firstRowOfLine = true;
            if (FWordWrap) {
                const QPoint p = FWrapList->WrapPointToPointEx(QPoint(0, row));
                line = p.y();
                firstRowOfLine = p.x() == 0;
            } else {
                line = LineOfRow(row);
            }
            if (line >= count)
                break;
            // The first row of a line shows the image of its line style, if the style index is in
            // range. Continuation rows show image 10 when eoPaintWrapBookmark is set.
            int image = -1;
            if (firstRowOfLine) {
                const int style = EditSource()->GetLineStyle(line);
                if (style >= 0 && style < FLineStyles->Count())
                    image = FLineStyles->GetItem(style).ImageIndex();
            } else if (FOptions & eoPaintWrapBookmark) {
                image = 10;
            }
            if (image >= 0 && image < images.Count()) {
                const QImage &img = images.Images[size_t(image)];
                const QRect slot(2, y + std::max((lh - img.height()) / 2, 0), img.width(), img.height());
                if (!DoCustomDraw(Canvas, slot, line, -1, QString(), csdBeforePaint | csdGutterImage))
                    Canvas.drawImage(slot.topLeft(), img);
                DoCustomDraw(Canvas, slot, line, -1, QString(), csdAfterPaint | csdGutterImage);
            }
            // the slot for a handler's own image
            const int slotW = images.Count() > 0 ? images.Images.front().width() : 16;
            // Each row offers a handler this slot for its own image. Only the before stage is
            // called, and its result is not used.
            DoCustomDraw(Canvas, QRect(2, y, slotW, lh), line, -1, QString(), csdBeforePaint | csdCustomGutterImage);
        }
    }
    // bookmark images in the gutter band
    if (gutterW > 0) {
        const int count = LineCount();
        // Bookmarks 0 to 9 use gutter images 0 to 9. A bookmark past the last line or outside the
        // window is skipped.
        for (int n = 0; n <= 9; ++n) {
            QPoint p;
            if (!EditSource()->FindBookMark(n, p) || p.y() >= count)
                continue;
            const int row = DisplayRow(p) - FirstRow;
            if (row < 0 || row * lh > h)
                continue;
            const int y = TextTop() + row * lh;
            const TEasyImageList &images = FGutter->Images();
            if (n < images.Count()) {
                const QImage &img = images.Images[size_t(n)];
                const int top = y + std::max((lh - img.height()) / 2, 0);
                Canvas.drawImage(2, top, img);
            }
        }
    }
    Canvas.restore();
}

// The text of a line as far as the minimap can show it (Width pixels, a
// character taking at least one): a long line is not copied whole.
QString TCustomEasyEdit::MinimapLineText(int Line, int Width) const
{
    const TEasyStringItem &item = Lines()->Item(Line);
    const int len = item.FText.TextLength();
    // With a 100-pixel strip, keep is 101. A line of up to 404 characters is fetched whole through
    // Get. A longer one gives only its first 101 characters, passed through OnGet.
    const int keep = std::max(Width, 1) + 1;
    if (len <= keep * 4)
        return Lines()->Get(Line);
    QString s(item.FText.TextData(), keep);
    if (Lines()->OnGet)
        Lines()->OnGet(const_cast<TEasyStrings *>(Lines()), s, false);
    return s;
}

int TCustomEasyEdit::MinimapTopRow() const
{
    // the first line shown follows the window proportionally
    const int rows = MaxVisibleLine() + 1;
    const int pageRows = GetPageSize().y();
    const int half = ClientHeight() / 2;
    int top = 0;
    // The whole document fits in the strip when it has fewer rows than half the client height,
    // since each minimap row is 2 pixels high. Otherwise the top moves in proportion. With 1000
    // rows, a 40-row page, a client 600 high and FWindowLine 480, the top is 480/960*700 = 350.
    if (!(rows < half || rows == pageRows) && rows > pageRows)
        top = int(std::lround(double(FWindowLine) / double(rows - pageRows) * double(rows - half)));
    return std::max(top, 0);
}

QPoint TCustomEasyEdit::MinimapLineSpan() const
{
    const int top = FMiniMap->TopLine();
    // The strip shows half the client height in rows, plus one.
    return QPoint(LineOfRow(top), LineOfRow(top + ClientHeight() / 2 + 1));
}

// What the minimap draws of a line, as a number: its text as far as the
// strip shows it, the colour codes of those characters and the words and
// brackets highlighted on it (0 never).
quint64 TCustomEasyEdit::MinimapLineSignature(int Line, int Width) const
{
    const TEasyLineBlock &block = Lines()->Item(Line).FText;
    // Only as many characters as MinimapLineText would keep are hashed.
    const qsizetype n = std::min<qsizetype>(block.TextLength(), qsizetype(std::max(Width, 1)) + 1);
    // Seeded with the line number, so the same text on two lines gives two signatures.
    const size_t text = qHash(QStringView(block.TextData(), n), size_t(Line));
    const qsizetype held = std::min<qsizetype>(block.DataLength(), n);
    // Only colour codes for the hashed characters are included; a line without codes contributes
    // 0.
    const size_t codes = held > 0 ? qHashBits(block.Data(), size_t(held) * sizeof(*block.Data()), size_t(n)) : 0;
    // the matching words and brackets highlighted on the line
    int curStart = -1, curEnd = -1;
    // curStart and curEnd are hashed before and after the call, so any change the call makes to
    // them changes the signature.
    size_t marks = qHashMulti(0, curStart, curEnd);
    for (const TEasyPosRange &r : SpecialWordRanges(Line, curStart, curEnd))
        marks = qHashMulti(marks, r.Start, r.End);
    marks = qHashMulti(marks, curStart, curEnd);
    if (FOptions & eoHighlightBrackets) {
        if (FOpenBracket.y() == Line)
            marks = qHashMulti(marks, 1, FOpenBracket.x());
        if (FCloseBracket.y() == Line)
            marks = qHashMulti(marks, 2, FCloseBracket.x());
    }
    // held + 1 is mixed in, so a change in how many codes are held alters the signature even when
    // the hashes match.
    const quint64 sig = (quint64(text) * 0x9E3779B97F4A7C15ull) ^ quint64(codes) ^ (quint64(marks) << 1) ^
                        quint64(held + 1);
    return sig ? sig : 1;
}

void TCustomEasyEdit::PaintMinimap(QPainter &Canvas, const QRect &Area)
{
    (void)Area;
    const int w = FMiniMap->GetWidth();
    const int h = ClientHeight();
    const int full = FMiniMap->GetFullWidth();
    const int left = ClientWidth() - full;
    QImage &bmp = FMiniMap->Bitmap();
    // The kept picture is w + 1 by h + 2 pixels. A new size loses its contents, so every line is
    // marked for redrawing.
    if (bmp.width() != w + 1 || bmp.height() != h + 2) {
        bmp = QImage(w + 1, h + 2, QImage::Format_RGB32);
        FMiniMap->SetWidth(w);
        FMiniMap->SetHeight(h);
        FMiniMap->InvalidateAll();
    }
    const int pageRows = GetPageSize().y();
    const int top = MinimapTopRow();
    // A new top row moves every row in the picture, so all of them are redrawn.
    if (top != FMiniMap->TopLine()) {
        FMiniMap->SetTopLine(top);
        FMiniMap->InvalidateAll();
    }
    // Only the lines marked invalid are drawn again into the kept picture.
    if (FMiniMap->HasInvalidLines()) {
        const QColor backQ = EasyQColor(FPainter->EffectiveBackColor());
        QPainter mp(&bmp);
        FPainter->SetMinimapMode(true);
        FPainter->SetMinimapBitmap(&bmp);
        FPainter->SetDrawCanvas(&mp);
        TSimplePainterRecord rec;
        rec.PageRect = rec.PaintRect = rec.LinesRect = bmp.rect();
        FPainter->SetCurPainterRecord(&rec);
        const int count = LineCount();
        // Each line row takes 2 pixels, so half the height in rows, plus one, fills the picture.
        const int lastRow = top + h / 2 + 1;
        RequestParse(std::min(LineOfRow(lastRow), count));
        int y = 0;
        for (int row = top; row <= lastRow && y < bmp.height(); ) {
            int line = LineOfRow(row);
            if (line >= count) {
                mp.fillRect(QRect(0, y, bmp.width(), bmp.height() - y), backQ);
                break;
            }
            int used = 2;
            bool wanted = FMiniMap->LineInvalid(line);
            quint64 sig = 0;
            // The signature is computed only for lines marked invalid or to be checked. A line is
            // redrawn when it is invalid or its signature differs from the one kept for that row
            // slot. Otherwise sig stays 0.
            if (wanted || FMiniMap->LineToCheck(line)) {
                sig = MinimapLineSignature(line, bmp.width());
                wanted = wanted || sig != FMiniMap->RowSignature(row - top, line);
            }
            int rowsOfLine = 1;
            // A wrapped line takes all of its display rows, each 2 pixels, and the loop jumps past
            // them together.
            if (FWordWrap) {
                int r2 = row + 1;
                while (r2 <= lastRow + 1 && LineOfRow(r2) == line)
                    ++r2;
                rowsOfLine = r2 - row;
            }
            used = rowsOfLine * 2;
            if (wanted) {
                FMiniMap->CountRenderedLine();
                FMiniMap->SetRowSignature(row - top, line, sig);
                // The row strip is cleared and the line is drawn with no formatting marks and no
                // end-of-line mark.
                mp.fillRect(QRect(0, y, bmp.width(), used), backQ);
                FPainter->PaintLine(0, line, MinimapLineText(line, bmp.width()), QString(),
                                    QRect(0, y, bmp.width(), used), false);
            }
            y += used;
            row += rowsOfLine;
        }
        FPainter->SetCurPainterRecord(nullptr);
        FPainter->SetDrawCanvas(nullptr);
        FPainter->SetMinimapMode(false);
        FPainter->SetMinimapBitmap(nullptr);
        // Clears the invalid range, so the next paint redraws only lines marked again after this
        // one.
        FMiniMap->SetInvalidatedLines(-1, -1);
    }
    // the strip: bitmap, shadow, and the window's page dimmed
    Canvas.save();
    const QColor backQ = EasyQColor(FColor);
    Canvas.fillRect(RectLTRB(left, 0, ClientWidth(), h), backQ);
    // The picture is placed after the shadow and padding. Only its first w by h pixels are shown.
    Canvas.drawImage(QPoint(left + FMiniMap->ShadowWidth() + FMiniMap->PaddingWidth(), 0), bmp, QRect(0, 0, w, h));
    FMiniMap->RefreshShadowBitmap(FColor);
    const QImage &shadow = FMiniMap->ShadowBitmap();
    if (!shadow.isNull())
        Canvas.drawImage(QRect(left, 0, FMiniMap->ShadowWidth(), h), shadow);
    const double l = MinimapLightness();
    FMiniMap->SetPageLightness(l);
    // The fade ends once 100 ticks have passed since the mouse entered the strip.
    if (FMouseOverMinimapTime != 0 && FHost && FHost->TickCount() - FMouseOverMinimapTime >= 100)
        FMouseOverMinimapTime = 0; // the fade is over
    // The window's page is marked at 2 pixels per row. With FWindowLine 350 and top 330, it starts
    // at y 40. A 40-row page is 82 pixels high.
    const int pageTop = (FWindowLine - top) * 2;
    const int pageH = pageRows * 2 + 2;
    const QRect page = QRect(0, pageTop, w, pageH).intersected(QRect(0, 0, w, h));
    if (!page.isEmpty()) {
        QImage pb = bmp.copy(page).convertToFormat(QImage::Format_RGB32);
        // On a light background the page is darkened by scaling each channel by l. On a dark one
        // it is lightened toward 255 by 1 - l. With l 0.9 and a channel of 200, the results are
        // 180 and 206.
        const bool light = Luma(EasyQColor(FColor)) > 127;
        for (int yy = 0; yy < pb.height(); ++yy) {
            auto *line = reinterpret_cast<QRgb *>(pb.scanLine(yy));
            for (int xx = 0; xx < pb.width(); ++xx) {
                const QRgb c = line[xx];
                auto ch = [&](int v) {
                    return light ? int(std::lround(v * l)) : int(std::lround(v + (1 - l) * (255 - v)));
                };
                line[xx] = qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
            }
        }
        Canvas.drawImage(QPoint(left + FMiniMap->ShadowWidth() + FMiniMap->PaddingWidth(), page.top()), pb);
    }
    // The lightness just drawn is kept on the editor.
    FMinimapPaintedLightness = l;
    Canvas.restore();
}
