/*
 * Paints editor rows in a fixed cell grid onto a QPainter or a minimap image, and converts between
 * text positions and pixels. PaintLine splits a line into wrap rows, and PaintRow paints each
 * row's backgrounds, dividers and bookmarks. PaintRowText cuts out the row's painted columns,
 * SyntaxPaint splits the text into runs of one style, PaintTextRun splits those by selection,
 * search and marks, and DoTextOut chooses the colours and calls TextOut or MinimapTextOut.
 * SetDrawCanvas sets the FCanvas* state that DoTextOut starts from and restores after every run.
 * Line height, character width and baseline are cached until FontChanged. TIndentPainter keeps a
 * bounded per-line cache of indents for the indent guide dots.
 */
#include "painter.h"

#include "displayoptions.h"
#include "drawhelpers.h"
#include "easystrings.h"
#include "easyutils.h"
#include "easywrap.h"
#include "tabstops.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {
// Total of characters handed to row painting by PaintRowText, readable through
// PainterCharsPainted.
std::atomic<qint64> GCharsPainted{0};
} // namespace

qint64 PainterCharsPainted() { return GCharsPainted.load(); }

namespace {

// kMaxInt stands for "no limit" or "unknown" in positions and pixels throughout this code.
constexpr int kMaxInt = EasyMaxInt;
// Longest run given to DoTextOut in one call, and the starting size of the width buffer.
constexpr int kMaxRun = 512;

TEasyFontStyles StylesOf(const QFont &f)
{
    TEasyFontStyles s = 0;
    if (f.bold())
        s |= efsBold;
    if (f.italic())
        s |= efsItalic;
    if (f.underline())
        s |= efsUnderline;
    if (f.strikeOut())
        s |= efsStrikeOut;
    return s;
}

// The inverse of StylesOf for the four flags. Any other property of f is kept.
QFont WithStyles(QFont f, TEasyFontStyles s)
{
    f.setBold(s & efsBold);
    f.setItalic(s & efsItalic);
    f.setUnderline(s & efsUnderline);
    f.setStrikeOut(s & efsStrikeOut);
    return f;
}

// The upper limit stops one below kMaxInt, so a computed pixel can never be mistaken for the
// "unknown" value.
int Clamp64(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN + 1, kMaxInt - 1)); }

// The display text of a line: tabs expanded when the source keeps them.
QString DisplayText(IEasyEditView *v, int line)
{
    const TEasyStrings *lines = v->Lines();
    if (!lines || line < 0 || line >= lines->Count())
        return QString();
    QString s = lines->GetStr(line);
    if (v->NeedTabs() && v->TabStops() && s.contains(QLatin1Char('\t')))
        s = v->TabStops()->GetRealString(s);
    return s;
}

} // namespace

// Codes 0x7FFF..0xFFFE are flagged and shifted down by 0x7FFF: for example, 0x8005 decodes to 6,
// and 0x7FFF to 0. The one exception is 0xFFFE, which decodes to 0xFFFF. Any other code, 0xFFFF
// included, is returned unflagged.
uint16_t EasyDecodeTokenCode(uint16_t Code, bool &Misspelled)
{
    Misspelled = Code >= 0x7FFF && Code <= 0xFFFE;
    if (!Misspelled)
        return Code;
    return Code == 0xFFFE ? uint16_t(0xFFFF) : uint16_t(Code - 0x7FFF);
}

// --- TCustomEasyPainter

TCustomEasyPainter::TCustomEasyPainter(IEasyEditView *AOwner) : FEdit(AOwner) {}

TCustomEasyPainter::~TCustomEasyPainter() = default;

// The base painter keeps no width buffer; TEasyPainter overrides this.
const int32_t *TCustomEasyPainter::AllocWidthBuffer(int) { return nullptr; }

// Swapping with an empty vector releases the capacity as well, which clear() alone would keep.
void TCustomEasyPainter::FreeWidthBuffer() { std::vector<int32_t>().swap(FBuffer); }

std::unique_ptr<TCustomPainterRecord> TCustomEasyPainter::CreatePainterRecord() const
{
    return std::make_unique<TCustomPainterRecord>();
}

void TCustomEasyPainter::InitWordWrap(int AWidth, const QString &) { FWidth = AWidth; }

// The read-only colour wins over the disabled colour, and either wins over the control's own
// colour. Each needs both its option and a colour set.
TEasyColor TCustomEasyPainter::EffectiveBackColor() const
{
    const TEasyEditorOptions o = FEdit->Options();
    const TEasyEditorColors *c = FEdit->Colors();
    if (c && FEdit->ReadOnly() && (o & eoUseReadOnlyColor))
        return c->ReadOnlyColor();
    if (c && !FEdit->Enabled() && (o & eoUseDisabledColor))
        return c->DisabledColor();
    return FEdit->Color();
}

// Must run before any DoTextOut, which starts every run from these fields. The background brush
// starts as the effective back colour, so read-only and disabled colours apply to fills as well.
void TCustomEasyPainter::SetDrawCanvas(QPainter *Canvas)
{
    FDrawCanvas = Canvas;
    FCanvasFont = FEdit->Font();
    FCanvasFontStyle = StylesOf(FCanvasFont);
    FCanvasTextColor = FEdit->FontColor();
    FCanvasBkColor = EffectiveBackColor();
    FCanvasBrush = FCanvasBkColor;
    FCanvasOpaque = true;
}

// An explicit colour always fills. EasyNoColor means the canvas brush, which is skipped in minimap
// mode and when the brush has no colour.
void TCustomEasyPainter::DoFillRect(const QRect &Rect, TEasyColor ABkColor)
{
    if (Rect.isEmpty() || !FDrawCanvas)
        return;
    if (ABkColor != EasyNoColor) {
        FDrawCanvas->fillRect(Rect, EasyQColor(ABkColor));
        return;
    }
    if (FMinimapMode || FCanvasBrush == EasyNoColor)
        return;
    FDrawCanvas->fillRect(Rect, EasyQColor(FCanvasBrush));
}

// Splits Rect into three parts: the left outside, the selected middle clipped to [ALeft, ARight),
// and the right outside. For example, Rect 0..100 with selection 30..60 fills 0..30, 30..60 in the
// selection colour, and 60..100. The outside parts are skipped when no colour is given and the
// background is painted already.
void TCustomEasyPainter::DoFillSelRect(const QRect &Rect, int ALeft, int ARight, TEasyColor AColor,
                                       TEasyColor ABkColor)
{
    const auto fillOutside = [&](const QRect &r) {
        if (AColor == EasyNoColor && FPaintBackground)
            return;
        DoFillRect(r, AColor);
    };
    const int right = std::min(EasyRectRight(Rect), ARight);
    const int left = std::max(Rect.left(), ALeft);
    // A selection that misses Rect fills the whole of it as outside.
    if (right > Rect.left() && left < right) {
        fillOutside(EasyRect(Rect.left(), Rect.top(), left, EasyRectBottom(Rect)));
        TEasyColor sel = ABkColor;
        if (sel == EasyNoColor && FEdit->Colors())
            sel = FEdit->Colors()->GetSelBackColor();
        DoFillRect(EasyRect(left, Rect.top(), right, EasyRectBottom(Rect)), sel);
        fillOutside(EasyRect(right, Rect.top(), EasyRectRight(Rect), EasyRectBottom(Rect)));
    } else {
        fillOutside(Rect);
    }
}

// Chooses the run's font and colours, paints through output() or the custom draw handlers, and
// restores the canvas state. A search match beats the selection, and the selection beats the token
// and line colours. When both line colours are given, the selection swaps them: the text takes
// ABkColor and the background AColor.
void TCustomEasyPainter::DoTextOut(QRect R, const QRect *BoundRect, const QString &S, const QFont *AFont,
                                   TEasyFontStyles NewFontStyle, TEasyColor NewFontColor, TEasyColor NewColor,
                                   bool InSel, bool InSearchRect, bool InFmtMark, TEasyColor AColor,
                                   TEasyColor ABkColor, int ALine, int AChar)
{
    const TEasyEditorColors *colors = FEdit->Colors();
    const TEasyEditorColors defaults;
    const TEasyEditorColors &c = colors ? *colors : defaults;
    // The canvas state in effect before the run, restored afterwards.
    const QFont savedFont = FCanvasFont;
    const TEasyFontStyles savedStyle = FCanvasFontStyle;
    const TEasyColor savedText = FCanvasTextColor, savedBk = FCanvasBkColor;
    const bool savedOpaque = FCanvasOpaque;

    QFont font = FCanvasFont;
    if (!FMinimapMode && AFont)
        font = *AFont;
    if (InFmtMark && AColor == EasyNoColor && !FMinimapMode)
        NewFontColor = c.FmtMarkColor();
    TEasyFontStyles style = FCanvasFontStyle;
    TEasyColor text = FCanvasTextColor, bk = FCanvasBkColor;
    // The style passed in is used only together with a font colour; without one the run keeps the
    // canvas style.
    if (NewFontColor != EasyNoColor) {
        text = NewFontColor;
        style = NewFontStyle;
    }
    bool bkChosen = false;
    const auto chooseBk = [&](TEasyColor v) {
        if (v != EasyNoColor) {
            bk = v;
            bkChosen = true;
        }
    };
    const auto chooseText = [&](TEasyColor v) {
        if (v != EasyNoColor)
            text = v;
    };
    if (InSearchRect) {
        chooseText(c.SearchMatchColor());
        chooseBk(c.SearchMatchBackColor());
    } else if (InSel) {
        if (AColor != EasyNoColor && ABkColor != EasyNoColor) {
            chooseText(ABkColor);
            chooseBk(AColor);
        } else {
            chooseBk(c.GetSelBackColor());
            if (FEdit->Options() & eoColorSelection)
                chooseText(NewFontColor);
            else if (FEdit->InvertSelectionColors() && NewFontColor != EasyNoColor)
                chooseText(InvertColor(NewFontColor));
            else
                chooseText(c.GetSelColor());
        }
        if (NewColor != EasyNoColor && FEdit->InvertSelectionColors())
            chooseBk(InvertColor(NewColor));
    } else {
        chooseBk(ABkColor != EasyNoColor ? ABkColor : NewColor);
        chooseText(AColor != EasyNoColor ? AColor : NewFontColor);
    }
    FRunTextColor = text;
    FRunBkColor = bk;
    FRunFontStyle = style;

    // With background painting on, the run is filled only when it chose a background that differs
    // from the effective one, since the row's background is already there. With it off, the run is
    // always filled.
    bool opaque;
    if (bkChosen && EasyResolveColor(bk) != EasyResolveColor(EffectiveBackColor()) && FPaintBackground)
        opaque = true;
    else
        opaque = !FPaintBackground;
    bool preFill = false;
    // On a screen of 8 bits or less without background painting, the run's clip is filled with the
    // control colour and no run colour is filled.
    if (!ScreenHighColor && !FPaintBackground) {
        preFill = true;
        opaque = false;
    }
    // BoundRect, when given, supplies the vertical extent; R always gives the horizontal one.
    const QRect clip = BoundRect ? QRect(R.left(), BoundRect->top(), R.width(), BoundRect->height()) : R;

    const auto output = [&] {
        if (FMinimapMode) {
            if (FMinimapDrawBitmap)
                MinimapTextOut(R.left(), R.top(), S, style, text, bk);
            return;
        }
        if (!FDrawCanvas)
            return;
        if (preFill)
            FDrawCanvas->fillRect(clip, EasyQColor(FEdit->Color()));
        if (opaque)
            FDrawCanvas->fillRect(clip, EasyQColor(bk));
        FCanvasFont = WithStyles(font, style);
        FCanvasTextColor = text;
        TextOut(R, clip, S);
    };
    // When custom drawing is on, a before-paint handler that returns true replaces the default
    // output. The after-paint handler runs in both cases.
    if (!FEdit->HasCustomDraw() || FMinimapMode) {
        output();
    } else {
        TEasyDrawStates states = csdText;
        if (InSel)
            states |= csdSelection;
        if (InSearchRect)
            states |= csdSearchMark;
        if (!FEdit->DoCustomDraw(*FDrawCanvas, R, ALine, AChar, S, states | csdBeforePaint))
            output();
        FEdit->DoCustomDraw(*FDrawCanvas, R, ALine, AChar, S, states | csdAfterPaint);
    }
    FCanvasFont = savedFont;
    FCanvasFontStyle = savedStyle;
    FCanvasTextColor = savedText;
    FCanvasBkColor = savedBk;
    FCanvasOpaque = savedOpaque;
}

// Caches up to 16 font and cell-width pairs; a miss when full empties the whole cache. A later
// miss may therefore clear it, so the returned reference is used before the next call. A font
// counts as uniform when 'i' and 'W' have the same advance.
const TCustomEasyPainter::TextFont &TCustomEasyPainter::TextFontFor(const QFont &Font, int CellWidth)
{
    for (const TextFont &t : FTextFonts)
        if (t.Cell == CellWidth && t.Base == Font)
            return t;
    if (FTextFonts.size() >= 16)
        FTextFonts.clear();
    TextFont t;
    t.Base = Font;
    t.Cell = CellWidth;
    const QFontMetricsF fmf(Font);
    const qreal advance = fmf.horizontalAdvance(QLatin1Char('W'));
    t.Uniform = qAbs(fmf.horizontalAdvance(QLatin1Char('i')) - advance) < 0.001;
    t.Spaced = Font;
    // The letter spacing makes up the difference between the advance and a cell. For example,
    // advance 7.6 in a cell of 8 adds 0.4 px after each letter, so the letters stay on the cell
    // grid.
    t.Spaced.setLetterSpacing(QFont::AbsoluteSpacing, CellWidth - advance);
    t.Spaced.setKerning(false);
    t.Ascent = QFontMetrics(Font).ascent();
    t.Raw = QRawFont::fromFont(Font);
    if (t.Raw.isValid()) {
        QString ascii;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            ascii += QChar(c);
        // Glyph indexes for the 95 printable ASCII codes, 0x20..0x7E, stored at the code's own
        // position so TextOut can index them by character.
        const QList<quint32> g = t.Raw.glyphIndexesForString(ascii);
        for (int i = 0; i < g.size() && i < 0x5F; ++i)
            t.Glyphs[size_t(0x20 + i)] = g[i];
    }
    FTextFonts.push_back(t);
    return FTextFonts.back();
}

// Fast path: a uniform font and only printable ASCII, drawn in one call. Slow path: one character
// at a time, each with the combining marks after it, in its own cells. Control characters take
// their cells but draw nothing. A clip is set on the fast path only when the run's cell box leaves
// Clip.
void TCustomEasyPainter::TextOut(const QRect &R, const QRect &Clip, const QString &S)
{
    if (S.isEmpty())
        return;
    QPainter &p = *FDrawCanvas;
    const int cw = std::max(GetDefaultCharWidth(), 1);
    const int lh = GetDefaultLineHeight();
    // Plain ASCII in a fixed-pitch font: one call, the letter spacing making
    // up the difference between the font's (fractional) advance and a cell.
    const TextFont &tf = TextFontFor(FCanvasFont, cw);
    bool plain = tf.Uniform;
    for (qsizetype i = 0; plain && i < S.size(); ++i)
        plain = S[i].unicode() >= 0x20 && S[i].unicode() < 0x7F;
    if (plain) {
        const bool clipped = !Clip.contains(QRect(R.left(), R.top(), int(S.size()) * cw, lh));
        if (clipped) {
            p.save();
            p.setClipRect(Clip, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        p.setPen(EasyQColor(FCanvasTextColor));
        if (tf.Raw.isValid()) {
            // Glyphs placed on the cells: no shaping for plain text.
            QList<quint32> glyphs(S.size());
            QList<QPointF> positions(S.size());
            for (qsizetype i = 0; i < S.size(); ++i) {
                glyphs[i] = tf.Glyphs[S[i].unicode()];
                // Each glyph sits at the start of its own cell, whatever its advance in the font.
                positions[i] = QPointF(qreal(i) * cw, 0);
            }
            QGlyphRun run;
            run.setRawFont(tf.Raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            run.setUnderline(tf.Base.underline());
            run.setStrikeOut(tf.Base.strikeOut());
            run.setOverline(tf.Base.overline());
            p.drawGlyphRun(QPointF(R.left(), R.top() + tf.Ascent), run);
        } else {
            p.setFont(tf.Spaced);
            p.drawText(QPoint(R.left(), R.top() + tf.Ascent), S);
        }
        if (clipped)
            p.restore();
        return;
    }
    p.save();
    p.setClipRect(Clip, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setFont(FCanvasFont);
    p.setPen(EasyQColor(FCanvasTextColor));
    const QFontMetrics fm(FCanvasFont);
    const int ascent = tf.Ascent;
    int x = R.left();
    for (qsizetype i = 0; i < S.size(); ++i) {
        const int cells = EasyUnitCells(S, i);
        if (cells == 0)
            continue; // second half of a surrogate pair, or a mark drawn with its base
        const bool pair = S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate();
        // the character with the combining marks that follow it
        qsizetype next = i + (pair ? 2 : 1);
        while (next < S.size() && EasyUnitCells(S, next) == 0)
            ++next;
        const QString ch = S.mid(i, next - i);
        const char32_t ucs = pair ? QChar::surrogateToUcs4(S[i], S[i + 1]) : S[i].unicode();
        const int room = cells * cw;
        if (ucs >= 0x20 && ucs != 0x7F) {
            // Only a character the font lacks (drawn by a fallback font) and wider than 4/3 of its
            // room is shrunk to 5/8 size. For example, room 16 triggers this above a width of 21.
            const bool missing = !fm.inFontUcs4(ucs);
            const int own = fm.horizontalAdvance(ch);
            if (missing && own > room * 4 / 3) {
                // Too wide for its cells: a smaller copy, a quarter row down.
                QFont small = FCanvasFont;
                if (small.pixelSize() > 0)
                    small.setPixelSize(std::max(1, small.pixelSize() * 5 / 8));
                else
                    small.setPointSizeF(small.pointSizeF() * 5 / 8);
                p.setFont(small);
                p.drawText(QPoint(x, R.top() + lh / 4 + QFontMetrics(small).ascent()), ch);
                p.setFont(FCanvasFont);
            } else if (own > room) {
                // A glyph wider than its cells stays inside them, so what a
                // cell shows never depends on what was painted beside it.
                p.save();
                p.setClipRect(QRect(x, R.top(), room, lh).intersected(Clip), Qt::IntersectClip);
                p.drawText(QPoint(x, R.top() + ascent), ch);
                p.restore();
            } else {
                // Centred in its cells: room 16 and width 10 start it 3 px in.
                p.drawText(QPoint(x + (room - own) / 2, R.top() + ascent), ch);
            }
        }
        x += room;
    }
    p.restore();
}

// Orders the key on all six fields, so FMinimapFontCache has one entry per face, weight, style,
// colour pair and character.
bool TCustomEasyPainter::GlyphKey::operator<(const GlyphKey &o) const
{
    return std::tie(Face, Weight, Style, Bg, Fg, Ch) < std::tie(o.Face, o.Weight, o.Style, o.Bg, o.Fg, o.Ch);
}

// Each cell becomes a column one pixel wide and two pixels high in the minimap image. The two
// pixels come from rendering the character at 3 px into a 1x2 sprite, and are cached by GlyphKey.
// Y must leave room for the second pixel. A wide character moves x by two columns but sets only
// the first.
void TCustomEasyPainter::MinimapTextOut(int X, int Y, const QString &S, TEasyFontStyles Style, TEasyColor Fg,
                                        TEasyColor Bg)
{
    QImage &bmp = *FMinimapDrawBitmap;
    if (Y < 0 || Y >= bmp.height() - 1)
        return;
    GlyphKey key;
    key.Face = FEdit->Font().family().left(31);
    // Both weights are heavy; a 3 px rendering leaves little ink otherwise.
    key.Weight = (Style & efsBold) ? 900 : 700;
    key.Style = Style & (efsItalic | efsUnderline);
    key.Fg = EasyResolveColor(Fg != EasyNoColor ? Fg : FEdit->FontColor());
    key.Bg = EasyResolveColor(Bg != EasyNoColor ? Bg : EffectiveBackColor());
    int x = X;
    for (qsizetype i = 0; i < S.size() && x < bmp.width() - 1; ++i) {
        const int cells = EasyUnitCells(S, i);
        if (cells == 0)
            continue;
        const bool pair = S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate();
        key.Ch = pair ? QChar::surrogateToUcs4(S[i], S[i + 1]) : S[i].unicode();
        auto it = FMinimapFontCache.find(key);
        if (it == FMinimapFontCache.end()) {
            const QRgb bg = EasyQColor(key.Bg).rgb();
            QImage sprite(1, 2, QImage::Format_ARGB32);
            sprite.fill(bg);
            // Whitespace keeps the plain background pixels.
            if (!QChar::isSpace(key.Ch)) {
                QFont f(key.Face);
                f.setPixelSize(3);
                f.setWeight(QFont::Weight(key.Weight));
                f.setItalic(key.Style & efsItalic);
                f.setUnderline(key.Style & efsUnderline);
                f.setStyleStrategy(QFont::PreferAntialias);
                QPainter sp(&sprite);
                sp.setFont(f);
                sp.setPen(EasyQColor(key.Fg));
                sp.drawText(QPoint(0, -1 + QFontMetrics(f).ascent()), pair ? S.mid(i, 2) : QString(S[i]));
            }
            // Alpha is forced opaque, so the minimap pixels cover what is below them.
            const QRgb top = sprite.pixel(0, 0) | 0xFF000000u, bottom = sprite.pixel(0, 1) | 0xFF000000u;
            it = FMinimapFontCache.emplace(key, std::make_pair(top, bottom)).first;
        }
        bmp.setPixel(x, Y, it->second.first);
        bmp.setPixel(x, Y + 1, it->second.second);
        x += cells;
    }
}

// --- TEasyPainter

TEasyPainter::TEasyPainter(IEasyEditView *AOwner) : TCustomEasyPainter(AOwner), FIndentPainter(AOwner)
{
    // Inside TEasyPainter's own constructor this call reaches TEasyPainter::AllocWidthBuffer. That
    // version fills the buffer with the default character width, which reads the editor's font.
    AllocWidthBuffer(kMaxRun);
}

TEasyPainter::~TEasyPainter() = default;

const int32_t *TEasyPainter::AllocWidthBuffer(int Count)
{
    // The buffer only grows; a request it already covers returns the existing data.
    if (int(FBuffer.size()) >= Count)
        return FBuffer.data();
    FreeWidthBuffer();
    FBuffer.assign(size_t(std::max(Count, 0)), GetDefaultCharWidth());
    return FBuffer.data();
}

std::unique_ptr<TCustomPainterRecord> TEasyPainter::CreatePainterRecord() const
{
    return std::make_unique<TSimplePainterRecord>();
}

// The font height plus 1, raised to the tallest parser style whose font style differs from the
// base one (without the extra pixel). For example, a height of 15 gives 16, and a bold style 17 px
// tall makes it 17. The minimap uses 2 px rows.
int TEasyPainter::GetDefaultLineHeight()
{
    if (FMinimapMode)
        return 2;
    if (FLineHeight == 0) {
        const QFont font = FEdit->Font();
        int h = FontManagerFontInfo(font)->FontHeight + 1;
        const TCustomEasyParser *parser = FEdit->Parser();
        if (FSyntaxPaint && parser) {
            const TEasyFontStyles base = StylesOf(font);
            for (int i = 0; i < parser->GetStyleCount(); ++i) {
                TEasyColor color = EasyNoColor;
                TEasyFontStyles style = 0;
                parser->GetFont(i, color, style);
                if (style != base)
                    h = std::max(h, FontManagerFontInfo(WithStyles(font, style))->FontHeight);
            }
        }
        FLineHeight = std::max(h, 1);
    }
    return FLineHeight;
}

// A cell is the font's average character width, at least 1 px. FCharWidthDelta keeps the regular
// width minus the bold one. The minimap uses 1 px cells.
int TEasyPainter::GetDefaultCharWidth()
{
    if (FMinimapMode)
        return 1;
    if (FCharWidth == 0) {
        const QFont font = FEdit->Font();
        const int w = FontManagerFontInfo(font)->AveCharWidth;
        QFont bold = font;
        bold.setBold(true);
        FCharWidthDelta = w - FontManagerFontInfo(bold)->AveCharWidth;
        FCharWidth = std::max(w, 1);
    }
    return FCharWidth;
}

int TEasyPainter::GetCharWidthDelta()
{
    // The delta is set only as a side effect of computing the width, so the width is computed
    // first when needed.
    if (FCharWidth == 0)
        GetDefaultCharWidth();
    return FCharWidthDelta;
}

int TEasyPainter::BaseLine()
{
    // 0 means "not computed", so a font with ascent 0 is asked again on each call.
    if (FBaseLine == 0)
        FBaseLine = FontManagerFontInfo(FEdit->Font())->Ascent;
    return FBaseLine;
}

int TEasyPainter::GetOffsetFromChar(int X)
{
    // For example, column 10 with 8 px cells gives 80. kMaxInt passes through as "unknown".
    return X == kMaxInt ? kMaxInt : Clamp64(qint64(X) * GetDefaultCharWidth());
}

QSize TEasyPainter::GetCaretSize()
{
    // The block caret takes one cell, and only in overwrite mode with eoOverwriteCaret; otherwise
    // the caret is 2 px wide.
    const bool block = FEdit->OverwriteMode() && (FEdit->Options() & eoOverwriteCaret);
    return QSize(block ? GetDefaultCharWidth() : 2, GetDefaultLineHeight());
}

void TEasyPainter::FontChanged()
{
    // Every cached metric goes back to 0 so the next call measures the new font, and the width
    // buffer is rebuilt with the new cell width.
    FLineHeight = FCharWidth = FCharWidthDelta = FBaseLine = 0;
    FreeWidthBuffer();
    AllocWidthBuffer(kMaxRun);
}

void TEasyPainter::InitWordWrap(int AWidth, const QString &ADelimiterSet)
{
    TCustomEasyPainter::InitWordWrap(AWidth, ADelimiterSet);
    // Whole cells per row, at least 1: a width of 100 with 8 px cells gives 12.
    FWrapLen = std::max(AWidth / GetDefaultCharWidth(), 1);
}

// The font argument is not used: width is cells times cell width, so "a中" with 8 px cells is 24.
int TEasyPainter::GetTextWidth(const QFont *, const QString &S)
{
    return Clamp64(qint64(EasyTextCells(S)) * GetDefaultCharWidth());
}

// With word wrap, APoint moves to wrap coordinates, and rowStart is the text column where its row
// begins. Cells are then counted in the display text from rowStart, so wide characters before the
// point move it right. Without wrap but with hidden lines, the row becomes a visible index;
// StartAt's row is mapped the same way only in page layout.
QPoint TEasyPainter::TextToPixelPoint(QPoint APoint, QPoint StartAt, bool Wrapped, bool EndOfLine)
{
    TEasyWrapList *wl = FEdit->WordWrap() ? FEdit->WrapList() : nullptr;
    const QPoint textPoint = APoint;
    int rowStart = 0;
    if (wl) {
        APoint = wl->PointToWrapPoint(APoint, EndOfLine);
        if (!Wrapped)
            StartAt = wl->PointToWrapPoint(StartAt, false);
        if (textPoint.x() != kMaxInt)
            rowStart = textPoint.x() - APoint.x();
    }
    int x = kMaxInt;
    if (APoint.x() != kMaxInt) {
        int cells = APoint.x();
        const TEasyStrings *lines = FEdit->Lines();
        // A plain line's cells are its characters: not read again at each key.
        if (!FMinimapMode && textPoint.y() != kMaxInt && !(lines && lines->LineIsPlain(textPoint.y()))) {
            const QString s = DisplayText(FEdit, textPoint.y());
            if (rowStart >= 0 && rowStart < s.size())
                cells = EasyIndexToCells(QStringView(s).mid(rowStart), APoint.x());
        }
        x = Clamp64(qint64(cells) * GetDefaultCharWidth());
    }
    int y = kMaxInt;
    if (APoint.y() != kMaxInt) {
        int row = APoint.y(), start = StartAt.y();
        TEasyStrings *lines = FEdit->Lines();
        if (!wl && FEdit->AllowHiddenLines() && lines) {
            row = lines->LineToVisibleIndex(row, nullptr); // no word wrap here: the line store counts
            if (FEdit->PageType() == TEasyPageType::ptPageLayout)
                start = lines->LineToVisibleIndex(start, nullptr);
        }
        // For example, row 12 with start row 10 and 16 px rows gives y 32.
        y = Clamp64((qint64(row) - start) * GetDefaultLineHeight());
    }
    return QPoint(x, y);
}

// Turns a pixel offset into a text position. With MaxLine set, a row whose bottom would pass
// MaxLine falls back one row: with 16 px rows, MaxLine 40 and y 40, row 2 ends at 48, so row 1 is
// used. StartAt's row is added next, then a visible row is mapped back to its line when lines can
// be hidden and word wrap is off.
QPoint TEasyPainter::PixelToTextPoint(QPoint APoint, QPoint StartAt, int MaxLine, bool Wrapped, bool CheckLineEnd,
                                      bool EndOfLine, bool Exact)
{
    TEasyWrapList *wl = FEdit->WordWrap() ? FEdit->WrapList() : nullptr;
    TEasyStrings *lines = FEdit->Lines();
    const bool hidden = FEdit->AllowHiddenLines() && lines;
    if (wl && !Wrapped)
        StartAt = wl->PointToWrapPoint(StartAt, false);
    else if (!wl && hidden && FEdit->PageType() == TEasyPageType::ptPageLayout)
        StartAt.setY(lines->LineToVisibleIndex(StartAt.y(), nullptr));
    const int lh = GetDefaultLineHeight();
    int y = APoint.y();
    if (MaxLine != kMaxInt)
        y = std::min(y, MaxLine);
    int row = y / lh;
    if (row != 0 && MaxLine != kMaxInt && qint64(MaxLine) < qint64(row) * lh + lh)
        --row;
    row += StartAt.y();
    if (!wl && hidden)
        row = lines->VisibleIndexToLine(row, nullptr);
    const int col = PixelToTextChar(row, APoint.x(), CheckLineEnd, EndOfLine, Exact);
    return QPoint(col, row);
}

// WrapLine is in-out: a wrap row when called, the text line on return. Without Exact, X rounds to
// the nearer cell edge. For example, with 8 px cells X 13 gives column 2, since 2*(13-8) > 8, and
// X 11 gives column 1. With word wrap, no rounding happens past FWidth.
int TEasyPainter::PixelToTextChar(int &WrapLine, int X, bool CheckLineEnd, bool EndOfLine, bool Exact)
{
    TEasyWrapList *wl = FEdit->WordWrap() ? FEdit->WrapList() : nullptr;
    const int cw = GetDefaultCharWidth();
    // The line and row start the columns are counted in.
    int line = WrapLine, rowStart = 0, rowIndex = -1;
    bool beyond = false;
    if (wl) {
        wl->CheckWrapUpdated(WrapLine, true);
        // While FBeyondEof is raised (InitPainterRecord, LinesOnPage), a row past the last wrap
        // row is allowed, and its line is extrapolated from the last one.
        if (FBeyondEof > 0 && WrapLine > wl->Count() - 1) {
            beyond = true;
        } else if (wl->Count() > 0) {
            rowIndex = wl->IndexFromWrapPoint(QPoint(0, WrapLine));
            line = wl->Items()[size_t(rowIndex)]->Line;
            rowStart = wl->Items()[size_t(rowIndex)]->StartChar;
        }
    }
    int col;
    if (X == kMaxInt) {
        col = kMaxInt;
    } else if (wl && X < 0) {
        col = 0;
    } else {
        const bool round = !Exact && (!wl || X < FWidth);
        const TEasyStrings *lines = FEdit->Lines();
        // A plain line, and the minimap, skip reading the text: their cells equal their
        // characters.
        const QString s = FMinimapMode || (lines && lines->LineIsPlain(line)) ? QString() : DisplayText(FEdit, line);
        if (X >= 0 && rowStart >= 0 && rowStart < s.size() && EasyHasWideUnits(s, rowStart)) {
            // Wide characters span two cells, a surrogate pair is one character.
            const QStringView row = QStringView(s).mid(rowStart);
            int start = 0;
            col = EasyCellsToIndex(row, X / cw, start);
            if (col < row.size()) {
                const int w = EasyUnitCells(row, col) * cw;
                int next = col + 1;
                if (row[col].isHighSurrogate() && next < row.size() && row[next].isLowSurrogate())
                    ++next;
                // Rounding inside a wide character uses its own width, measured from its first
                // cell. For example, "中" on cells 0-1 with 8 px cells and X 9 gives 2*9 > 16, so
                // the column after it.
                if (round && 2 * (X - start * cw) > w)
                    col = next;
            } else if (round && 2 * (X % cw) > cw) {
                ++col;
            }
        } else {
            col = X / cw;
            if (round && 2 * (X - col * cw) > cw)
                ++col;
        }
    }
    if (!wl)
        return col;
    if (beyond) {
        const int lastRow = wl->Count() - 1;
        const int lastLine = lastRow >= 0 ? wl->Items()[size_t(lastRow)]->Line : (FEdit->Lines() ? FEdit->Lines()->Count() - 1 : 0);
        // Rows past the end map one-to-one to lines: the row two past the last one is the line two
        // past its line.
        WrapLine = lastLine + (WrapLine - lastRow);
        return col;
    }
    const QPoint p = wl->WrapPointToPoint(QPoint(col, WrapLine));
    col = p.x();
    if (CheckLineEnd && rowIndex >= 0) {
        const TEasyWrapItem *item = wl->Items()[size_t(rowIndex)];
        // CheckLineEnd keeps the column inside the row: at EndChar when EndOfLine is set, else one
        // before. A row that runs to the line's end is limited to kMaxInt - 1.
        const int limit = item->EndChar == kMaxInt ? kMaxInt - 1 : (EndOfLine ? item->EndChar : item->EndChar - 1);
        col = std::min(col, limit);
    }
    WrapLine = p.y();
    return col;
}

// Works out the record's first and last painted columns. It moves the paint rectangle's left edge
// to its first column's edge and its top to a row edge. For example, with PageRect left 0,
// PaintRect left 21 and 8 px cells, beg is 2 and the left edge becomes 16. Then it finds the first
// painted line and its row start.
void TEasyPainter::InitPainterRecord(TCustomPainterRecord &ARecord)
{
    auto *rec = dynamic_cast<TSimplePainterRecord *>(&ARecord);
    const int cw = GetDefaultCharWidth(), lh = GetDefaultLineHeight();
    // Only the columns of the paint rectangle, with fold buttons as well:
    // the mark after a folded line is painted at its own columns, and a
    // line of megabytes must not be painted whole at every repaint.
    const int beg = (ARecord.PaintRect.left() - ARecord.PageRect.left()) / cw;
    const int end = (EasyRectRight(ARecord.PaintRect) - ARecord.PageRect.left()) / cw + 1;
    if (rec) {
        rec->BegChar = beg;
        rec->EndChar = end;
    }
    QRect &pr = ARecord.PaintRect;
    const int right = EasyRectRight(pr), bottom = EasyRectBottom(pr);
    const int top = ARecord.PageRect.top() + (pr.top() - ARecord.PageRect.top()) / lh * lh;
    pr = EasyRect(beg * cw + ARecord.PageRect.left(), top, right, bottom);
    // Raised around the lookup so the page's first row may lie past the end. It is lowered again
    // on both the normal and the exception path.
    ++FBeyondEof;
    QPoint p;
    try {
        const int maxLine = ARecord.PageRect.height() > 0 && EasyRectBottom(ARecord.PageRect) < kMaxInt
                                ? ARecord.PageRect.height()
                                : kMaxInt;
        p = PixelToTextPoint(QPoint(0, pr.top() - ARecord.PageRect.top()),
                             QPoint(ARecord.PageStartChar, ARecord.PageStartLine), maxLine, false, false, true, true);
    } catch (...) {
        --FBeyondEof;
        throw;
    }
    --FBeyondEof;
    ARecord.StartLine = p.y();
    int startChar = ARecord.PageStartChar;
    if (TEasyWrapList *wl = FEdit->WordWrap() ? FEdit->WrapList() : nullptr) {
        const QPoint w = wl->PointToWrapPoint(p, false);
        const int i = wl->IndexFromWrapPoint(w);
        startChar = i >= 0 ? wl->Items()[size_t(i)]->StartChar : 0;
    }
    // A row start of 0 stays 0; any other start is stored plus 1.
    ARecord.StartChar = startChar != 0 ? startChar + 1 : 0;
}

// Counts the lines from StartPos to the line at the page's bottom, rows past the end allowed. A
// page reaching past the last line returns the lines that remain instead. EndChar is kMaxInt
// unless a wrap row is found, which gives its EndChar - 1.
int TEasyPainter::LinesOnPage(QPoint StartPos, const QRect &ARect, int &EndChar)
{
    ++FBeyondEof;
    QPoint p;
    try {
        p = PixelToTextPoint(QPoint(0, ARect.height()), StartPos, ARect.height(), false, false, false, true);
    } catch (...) {
        --FBeyondEof;
        throw;
    }
    --FBeyondEof;
    EndChar = kMaxInt;
    const int count = FEdit->Lines() ? FEdit->Lines()->Count() : 0;
    if (p.y() >= count && count > 0)
        return count - StartPos.y();
    if (TEasyWrapList *wl = FEdit->WordWrap() ? FEdit->WrapList() : nullptr) {
        const int i = wl->IndexFromWrapPoint(wl->PointToWrapPoint(p, false));
        if (i >= 0) {
            const TEasyWrapItem *item = wl->Items()[size_t(i)];
            EndChar = item->EndChar == kMaxInt ? kMaxInt : item->EndChar - 1;
        }
    }
    return p.y() - StartPos.y() + 1;
}

QSize TEasyPainter::ScrollPageSize(const QRect &ARect, bool)
{
    const int w = ARect.width(), h = ARect.height();
    // For example, 800x600 with 8x16 cells gives 100x37. A side of zero or less gives -1.
    return QSize(w <= 0 ? -1 : w / GetDefaultCharWidth(), h <= 0 ? -1 : h / GetDefaultLineHeight());
}

uint16_t TEasyPainter::GetSyntaxData(int Line, int Char)
{
    const TEasyStrings *lines = FEdit->Lines();
    int index = Char;
    if (FEdit->NeedTabs() && FEdit->TabStops() && lines) {
        int len = 0, dif = 0;
        // Char is a display column. It goes to the tab-stop conversion 0-based (Char - 1), and the
        // result comes back 1-based (+1).
        index = FEdit->TabStops()->PosToRealPos(lines->GetStr(Line), Char - 1, len, dif) + 1;
    }
    // Without a line store the code is 0xFFFF. GetDrawStyle then gets the last word on the code.
    uint16_t code = lines ? lines->GetData(Line, index) : uint16_t(0xFFFF);
    FEdit->GetDrawStyle(Line, Char, code);
    return code;
}

// Like GetSyntaxData, but the three cache values live in the caller between calls for one row;
// SyntaxPaint starts them all at -1.
uint16_t TEasyPainter::GetSyntaxDataCache(int Line, int Char, int &CacheNextP, int &CacheLen, int &CacheP)
{
    const TEasyStrings *lines = FEdit->Lines();
    int index = Char;
    if (FEdit->NeedTabs() && FEdit->TabStops() && lines) {
        // No tab left after the last one passed: the rest is plain arithmetic.
        if (CacheNextP == 0 && CacheLen != -1 && CacheP != -1)
            index = Char - CacheLen;
        else
            index = FEdit->TabStops()->PosToRealPosCache(*lines, Line, Char - 1, CacheNextP, CacheLen, CacheP) + 1;
    }
    uint16_t code = lines ? lines->GetData(Line, index) : uint16_t(0xFFFF);
    FEdit->GetDrawStyle(Line, Char, code);
    return code;
}

// Fills the token's colours and font style from its code. Without syntax painting or a parser, the
// two codes tested here get the hyperlink colour and an underline, and everything else gets the
// editor font and colour. With a parser, a background equal to the control colour turns into the
// effective back colour. A custom style function, when set, sees the decoded code and has the last
// word.
void TEasyPainter::GetTokenStyle(TEasyTokenStyle &Style)
{
    bool misspelled = false;
    const uint16_t code = EasyDecodeTokenCode(Style.Code, misspelled);
    TCustomEasyParser *parser = FEdit->Parser();
    const TEasyEditorColors *colors = FEdit->Colors();
    if (!FSyntaxPaint || !parser) {
        Style.BkColor = EffectiveBackColor();
        if ((code == 8 && FNeedUrls) || code == 0x7FF7) {
            Style.FontColor = colors ? colors->HyperStringColor() : 0xFF0000u;
            Style.FontStyle = efsUnderline;
        } else {
            Style.FontColor = FEdit->FontColor();
            Style.FontStyle = StylesOf(FEdit->Font());
        }
    } else {
        // DisableColorPrint forces a white background and black text, whatever the parser returns.
        if (FEdit->DisableColorPrint()) {
            Style.BkColor = EasyColorWhite;
        } else {
            Style.BkColor = parser->GetColor(code);
            if (Style.BkColor == FEdit->Color())
                Style.BkColor = EffectiveBackColor();
        }
        parser->GetFont(code, Style.FontColor, Style.FontStyle);
        if (FEdit->DisableColorPrint())
            Style.FontColor = EasyColorBlack;
    }
    if (parser && parser->CustomStyleFunction) {
        TCustomStyleParams p;
        p.Sender = parser;
        p.Edit = dynamic_cast<QObject *>(FEdit);
        p.AData = &code; // the token's style index
        p.Char = QChar(char16_t(Style.Char));
        p.Line = Style.Line;
        p.WrapLine = Style.WrapLine;
        p.LineStr = Style.RowText;
        p.PosInLine = Style.Pos;
        p.S = Style.S;
        p.FmtS = Style.FmtS;
        p.AColor = Style.BkColor;
        p.AFontColor = Style.FontColor;
        p.AFontStyle = Style.FontStyle;
        parser->CustomStyleFunction(p);
        // In the minimap, a background changed by the custom function clears the line background,
        // so the token's colour shows.
        if (FMinimapMode && p.AColor != Style.BkColor && Style.LineBkColor != EasyNoColor)
            Style.LineBkColor = EasyNoColor;
        Style.BkColor = p.AColor;
        Style.FontColor = p.AFontColor;
        Style.FontStyle = p.AFontStyle;
    }
}

// Line style colours come first. Otherwise a read-only line gets the read-only colour, when the
// option is on and colours exist. With word wrap, it paints the line's rows from the one found for
// AChar until a row returns height 0. A line with no wrap rows is painted as one row from 0 to
// kMaxInt, with the line number as the row number.
int TEasyPainter::PaintLine(int AChar, int ALine, const QString &s, const QString &FmtS, QRect ARect, bool ADrawEol)
{
    TEasyColor lineColor = EasyNoColor, lineBk = EasyNoColor;
    const TEasyEditorOptions opts = FEdit->Options();
    const int styleIndex = FEdit->LineStyleIndex(ALine);
    const TEasyLineStyles *styles = FEdit->LineStyles();
    if (styleIndex >= 0) {
        if (styles && styleIndex < styles->Count() && !styles->GetItem(styleIndex).IgnoreColors()) {
            const TEasyLineStyle &ls = styles->GetItem(styleIndex);
            lineBk = ls.BackColor();
            // The style's text colour where it reads on its background;
            // in another interface style black or white takes over.
            if (opts & eoInvertLineStyle)
                lineColor = EasyReadableTextColor(ls.Color(), lineBk);
        }
    } else if (FEdit->Lines() && FEdit->Lines()->GetLineReadOnly(ALine) && (opts & eoUseReadOnlyColor) &&
               FEdit->Colors()) {
        lineBk = FEdit->Colors()->ReadOnlyColor();
    }
    // Cuts [from, to) from a string, where a `to` of kMaxInt means up to the end.
    const auto slice = [](const QString &t, int from, int to) {
        if (t.isEmpty())
            return QString();
        return to == kMaxInt ? t.mid(from) : t.mid(from, to - from);
    };
    int total = 0;
    bool painted = false;
    if (TEasyWrapList *wl = FEdit->WordWrap() ? FEdit->WrapList() : nullptr) {
        wl->CheckWrapUpdated(ALine, false);
        TEasyWrapItem key;
        key.Line = ALine;
        key.EndChar = AChar;
        int index = 0;
        wl->Find(&key, index);
        for (; index < wl->Count(); ++index) {
            const TEasyWrapItem *row = wl->Items()[size_t(index)];
            if (row->Line != ALine)
                break;
            const int h = PaintRow(row->StartChar, row->EndChar, ADrawEol, ARect, slice(FmtS, row->StartChar, row->EndChar),
                                   slice(s, row->StartChar, row->EndChar), lineBk, lineColor, index, ALine);
            painted = true;
            if (h == 0)
                break;
            total += h;
            ARect.setTop(ARect.top() + h);
        }
    }
    if (!painted)
        total = PaintRow(0, kMaxInt, ADrawEol, ARect, FmtS, s, lineBk, lineColor, ALine, ALine);
    return total;
}

// Paints one row in a fixed order: background image, current-line highlight, text, fill after the
// text, indent guides, divider lines, copy to the view, bookmarks. It returns 0 when the row's top
// lies at or below the bottom of the record's LinesRect, which stops PaintLine.
int TEasyPainter::PaintRow(int AStartChar, int AEndChar, bool ADrawEol, QRect &ARect, const QString &FmtS,
                           const QString &S, TEasyColor ALineBkColor, TEasyColor ALineColor, int ARow, int ALine)
{
    if (FCurPainterRecord && ARect.top() >= EasyRectBottom(FCurPainterRecord->LinesRect))
        return 0;
    const int h = GetRowHeight(ARow);
    const QRect row = EasyRect(ARect.left(), ARect.top(), EasyRectRight(ARect), ARect.top() + h);
    const TEasyEditorOptions opts = FEdit->Options();
    const TEasyLineDivider *divider = FEdit->LineDivider();
    if (FPaintBackground && FDrawCanvas)
        if (const QImage *bg = FEdit->BackgroundImage())
            FDrawCanvas->drawImage(row, *bg, row);
    // With hidden lines the selection is looked up by the visible row, not by the wrap row index.
    int visibleRow = ARow;
    if (TEasyWrapList *wl = FEdit->WrapList(); wl && wl->AnyLineHidden())
        visibleRow = wl->IndexFromPoint(QPoint(AStartChar, ALine), false).VisibleLineIndex;
    bool selBeyond = false;
    int selLeft = 0, selRight = 0;
    if ((opts & eoSelectBeyondEol) && (!FEdit->HideSelection() || FEdit->Focused()))
        selBeyond = FEdit->GetRowSelection(visibleRow, ALine, AStartChar, AEndChar, FMinimapMode, selLeft, selRight);
    const bool savedPaintBackground = FPaintBackground;
    const bool currentLine =
        divider && (divider->Options() & ldHighlightCurrentLine) && FEdit->CaretLine() == ALine;
    bool madeTransparent = false;
    if (currentLine) {
        // The highlight counts as painted background, so later runs do not cover it with their own
        // fill. FPaintBackground is restored further down.
        FPaintBackground = !divider->Brush().IsClear();
        if (!FMinimapMode) {
            if (FDrawCanvas && !divider->Brush().IsClear())
                FDrawCanvas->fillRect(row, divider->Brush().ToQBrush());
        } else if (ALineBkColor == EasyNoColor) {
            ALineBkColor = divider->Brush().Color;
        }
        if (FPaintBackground && !savedPaintBackground) {
            madeTransparent = true;
            FCanvasOpaque = false;
        }
    }
    const bool separator =
        divider && (((divider->Options() & ldSeparateLines) && AStartChar == 0) ||
                    (divider->Options() & ldSeparateWrapLines));
    QRect rest = row;
    PaintRowText(rest, AStartChar, S, FmtS, ALine, ARow, ALineColor, ALineBkColor);
    // The text position just after the row's text, where PaintAfterText starts.
    const int textEnd = AStartChar + int(S.size());
    PaintAfterText(selBeyond && selRight > rest.left(), rest, textEnd, ALine, ALineColor, ALineBkColor, selLeft,
                   selRight);
    // Indent guides appear only on the first row of a line.
    if ((FEdit->Options2() & eoDrawIndentLines) && !FMinimapMode && AStartChar == 0 && FDrawCanvas) {
        const auto *rec = dynamic_cast<const TSimplePainterRecord *>(FCurPainterRecord);
        FIndentPainter.PaintLine(rec ? rec->BegChar : 0, h, *FDrawCanvas, ALine, row);
    }
    if (!FMinimapMode && FDrawCanvas && divider) {
        const QPen pen = divider->Pen().ToQPen();
        // A pen wider than 1 px is moved down 1 px, so its top line stays inside the row.
        const int shift = divider->Pen().Width > 1 ? 1 : 0;
        FDrawCanvas->save();
        FDrawCanvas->setPen(pen);
        if (currentLine) {
            if (AStartChar == 0)
                FDrawCanvas->drawLine(row.left(), row.top() + shift, EasyRectRight(row) - 1, row.top() + shift);
            if (AEndChar == kMaxInt)
                FDrawCanvas->drawLine(row.left(), row.top() + h - 1, EasyRectRight(row) - 1, row.top() + h - 1);
        }
        if (separator)
            FDrawCanvas->drawLine(row.left(), row.top() + shift, EasyRectRight(row) - 1, row.top() + shift);
        FDrawCanvas->restore();
    }
    if (madeTransparent)
        FCanvasOpaque = true;
    FPaintBackground = savedPaintBackground;
    // When rows are drawn into an image of their own, each finished row is copied to the view
    // canvas.
    if (FPaintBackground && !FMinimapMode && FDrawCanvas) {
        QPainter *view = FEdit->ViewCanvas();
        if (view && view != FDrawCanvas)
            if (const auto *img = dynamic_cast<const QImage *>(FDrawCanvas->device()))
                view->drawImage(row, *img, row);
    }
    if (FEdit->DrawLineBookmarks() && !FMinimapMode) {
        QPainter *canvas = FEdit->ViewCanvas() ? FEdit->ViewCanvas() : FDrawCanvas;
        const bool wrap = FEdit->WordWrap();
        // With word wrap, a bookmark is drawn only in the row holding its column. It is an upward
        // triangle on the row's bottom: with h 16, f is 4, the base runs from x-4 to x+4 at the
        // bottom and the tip is 4 px up.
        for (int col : FEdit->LineBookmarks(ALine)) {
            if (wrap && !(col >= AStartChar && col < AEndChar))
                continue;
            if (!canvas)
                break;
            const int f = h / 4;
            const QPoint at = FEdit->TextToPixel(QPoint(col, ALine));
            const QPolygon tri({QPoint(at.x() - f, at.y() + h), QPoint(at.x() + f, at.y() + h),
                                QPoint(at.x(), at.y() + h - f)});
            canvas->save();
            canvas->setPen(QPen(EasyQColor(EasyColorRed), 1, Qt::SolidLine));
            canvas->setBrush(EasyQColor(EasyColorRed));
            canvas->drawPolygon(tri);
            canvas->restore();
        }
    }
    return h;
}

// Paints the row's columns from the record's BegChar to EndChar, then moves ARect's left edge past
// the text, which is where PaintAfterText starts.
void TEasyPainter::PaintRowText(QRect &ARect, int AStartChar, const QString &S, const QString &FmtS, int ALine,
                                int ARow, TEasyColor ALineColor, TEasyColor ALineBkColor)
{
    auto *rec = dynamic_cast<TSimplePainterRecord *>(FCurPainterRecord);
    if (FMinimapMode && rec)
        rec->BegChar = 0;
    // BegChar and EndChar count screen columns (cells); the row text counts
    // characters. A wide character takes two cells, so the cut is found
    // through the cell widths, and a wide character straddling the first
    // painted column is painted whole from its own first cell.
    const int begCells = FMinimapMode || !rec ? 0 : rec->BegChar;
    // The minimap shows a line's start: no more cells than its pixels (a
    // cell takes at least one), so a long line costs no more than a short.
    const int endCells = FMinimapMode ? std::max(ARect.width(), 1) + 1 : !rec ? kMaxInt : rec->EndChar;
    // A plain line's cells are its characters (known without reading it).
    const TEasyStrings *store = FEdit->Lines();
    const bool plain = store && ALine >= 0 && store->LineIsPlain(ALine);
    int begStart = 0;
    int beg = plain ? (begStart = std::max(begCells, 0)) : EasyCellsToIndex(S, begCells, begStart);
    // A glyph may reach a little into the next cell: the character before
    // the first painted column is painted too, so that a partial repaint
    // gives the pixels of a full one (the canvas clip keeps the rest).
    if (beg > 0 && beg <= S.size() && !FMinimapMode) {
        --beg;
        if (beg > 0 && S[beg].isLowSurrogate() && S[beg - 1].isHighSurrogate())
            --beg;
        begStart = plain ? beg : EasyIndexToCells(S, beg);
    }
    int end = kMaxInt;
    if (endCells != kMaxInt) {
        int endStart = 0;
        end = plain ? (endStart = std::max(endCells, 0)) : EasyCellsToIndex(S, endCells, endStart);
        // When endCells falls inside a wide character, that character (with its low surrogate) is
        // included, so it is painted whole.
        if (endStart < endCells && end < S.size())
            end += EasyUnitCells(S, end) > 0 && S[end].isHighSurrogate() && end + 1 < S.size() ? 2 : 1;
    }
    const auto cut = [&](const QString &t) {
        if (t.isEmpty() || beg >= t.size())
            return QString();
        return end == kMaxInt ? t.mid(beg) : t.mid(beg, std::max(end - beg, 0));
    };
    const QString text = cut(S), fmt = cut(FmtS);
    GCharsPainted += text.size();
    const int cw = GetDefaultCharWidth();
    // ARect's left edge is taken as the pixel of cell begCells. Moving it back by begCells -
    // begStart cells puts the first character on its own first cell. For example, 5 and 3 with 8
    // px cells move it 16 px left.
    if (!text.isEmpty())
        ARect.setLeft(int(ARect.left() - qint64(begCells - begStart) * cw));
    if ((FSyntaxPaint && FEdit->Parser()) || FNeedSpell || FNeedUrls)
        SyntaxPaint(text, fmt, AStartChar + beg, ALine, ARow, ALineColor, ALineBkColor, ARect);
    else
        PaintTextRun(ARect, nullptr, text, fmt, 0, FEdit->FontColor(), EasyNoColor, AStartChar + beg, ALine,
                     BaseLine(), false, ALineColor, ALineBkColor);
    ARect.setLeft(ARect.left() + GetTextWidth(nullptr, text));
}

// Splits the row into runs of one token code, bracket state and match state, and paints each
// through PaintTextRun. Positions are 1-based within s, and p = Char + pos is the column in the
// line. advance() keeps one state: 0 outside any range, 1 in the special range at index curStart
// or curEnd, 2 in another special range, 3 in a find range.
void TEasyPainter::SyntaxPaint(const QString &s, const QString &FmtS, int Char, int Line, int WrapLine,
                               TEasyColor AColor, TEasyColor ABkColor, QRect ARect)
{
    if (s.isEmpty())
        return;
    const bool brackets = FEdit->Options() & eoHighlightBrackets;
    int curStart = -1, curEnd = -1;
    const std::vector<TEasyPosRange> special = FEdit->SpecialWordRanges(Line, curStart, curEnd);
    const std::vector<TEasyPosRange> finds = FEdit->FindWordRanges(Line);
    size_t si = 0, fi = 0;
    int state = 0;
    const auto advance = [&](int p) {
        // Both range lists are only walked forward, so they must be in ascending order.
        if ((state == 1 || state == 2) && p >= special[si].End) {
            state = 0;
            ++si;
        } else if (state == 3 && p >= finds[fi].End) {
            state = 0;
            ++fi;
        }
        if (state != 0)
            return;
        while (fi < finds.size() && finds[fi].End <= p)
            ++fi;
        while (si < special.size() && special[si].End <= p)
            ++si;
        // A find range beats a special range that starts at the same place, and the special ranges
        // it covers are skipped.
        if (fi < finds.size() && finds[fi].Start <= p) {
            state = 3;
            while (si < special.size() && special[si].End <= finds[fi].End)
                ++si;
        } else if (si < special.size() && special[si].Start <= p) {
            state = (int(si) == curStart || int(si) == curEnd) ? 1 : 2;
            while (fi < finds.size() && finds[fi].End <= special[si].End)
                ++fi;
        }
    };
    const TEasyEditorColors *colors = FEdit->Colors();
    const TEasyEditorColors defaults;
    const TEasyEditorColors &c = colors ? *colors : defaults;
    TEasyColor lineBk = ABkColor;
    int cacheNextP = -1, cacheLen = -1, cacheP = -1;
    const int len = int(s.size());
    int runStart = 1;
    uint16_t runCode = 0;
    bool runBracket = false;
    int runState = 0;
    QRect rc = ARect;
    // Every run but the last gets a rectangle exactly its text's width; the last one takes what is
    // left of the row. A range state colour beats the bracket colour, and the bracket colour beats
    // the token's background.
    const auto paintRun = [&](int from, int to, bool last) {
        // positions from..to-1 (1-based)
        const QString text = s.mid(from - 1, to - from);
        const QString fmt = FmtS.isEmpty() ? QString() : FmtS.mid(from - 1, to - from);
        QRect r = rc;
        if (!last)
            r.setRight(rc.left() + GetTextWidth(nullptr, text) - 1);
        TEasyTokenStyle ts;
        ts.Code = runCode;
        ts.Char = Char;
        ts.Line = Line;
        ts.WrapLine = WrapLine;
        ts.RowText = s;
        ts.Pos = from;
        ts.S = text;
        ts.FmtS = fmt;
        ts.LineBkColor = lineBk;
        GetTokenStyle(ts);
        // GetTokenStyle may clear the line background, and that change carries over to every later
        // run of the row.
        lineBk = ts.LineBkColor;
        if (runBracket)
            ts.BkColor = c.BracketMatchColor();
        if (runState == 1)
            ts.BkColor = c.BlockMatchColor();
        else if (runState == 2)
            ts.BkColor = c.BlockMatchErrorColor();
        else if (runState == 3)
            ts.BkColor = c.SelectedMatchColor();
        bool misspelled = false;
        EasyDecodeTokenCode(runCode, misspelled);
        PaintTextRun(r, nullptr, text, fmt, ts.FontStyle, ts.FontColor, ts.BkColor, Char + from - 1, Line, BaseLine(),
                     misspelled, AColor, lineBk);
        rc.setLeft(r.left() + GetTextWidth(nullptr, text));
    };
    for (int pos = 1; pos <= len; ++pos) {
        const int p = Char + pos;
        const uint16_t code = GetSyntaxDataCache(Line, p, cacheNextP, cacheLen, cacheP);
        const bool bracket = brackets && FEdit->IsBracketCell(p - 1, Line);
        advance(p);
        if (pos == 1) {
            runCode = code;
            runBracket = bracket;
            runState = state;
            continue;
        }
        // A run ends where the code, bracket or match state changes, or where SplitDraw asks for a
        // break.
        if (code != runCode || bracket != runBracket || state != runState || FEdit->SplitDraw(Line, p)) {
            paintRun(runStart, pos, false);
            runStart = pos;
            runCode = code;
            runBracket = bracket;
            runState = state;
        }
    }
    paintRun(runStart, len + 1, true);
}

// With no selection, no search highlight, no marks and at most kMaxRun units, the run is one
// DoTextOut. Otherwise it is cut into pieces of at most kMaxRun units, each one uniform in
// selection, search match, blank in mark mode, and fold mark. In mark mode a blank piece draws
// FmtS (the marks) in place of its spaces, and the fold mark gets a frame.
void TEasyPainter::PaintTextRun(QRect ARect, const QRect *BoundRect, const QString &S, const QString &FmtS,
                                TEasyFontStyles NewFontStyle, TEasyColor NewFontColor, TEasyColor NewColor, int AChar,
                                int ALine, int ABaseLine, bool AMisspelled, TEasyColor ALineColor,
                                TEasyColor ALineBkColor)
{
    const TEasyEditorOptions opts = FEdit->Options();
    const bool markMode =
        ((opts & eoPaintFormattingMarks) || (FEdit->CollapseOptions() & coPaintCollapsedButtons)) && !FmtS.isEmpty();
    const bool search = (opts & eoEnableSearchHighlight) && !FEdit->SearchRectEmpty();
    const TEasyEditorColors *colors = FEdit->Colors();
    const TEasyEditorColors defaults;
    const TEasyEditorColors &c = colors ? *colors : defaults;
    const auto underline = [&](const QRect &r) {
        if (!FEdit->LiveSpell() || !AMisspelled || FMinimapMode || !FDrawCanvas)
            return;
        const int top = BoundRect ? BoundRect->top() : r.top();
        // The wavy line runs from the row top down to 4 px below the baseline, unless the
        // rectangle ends sooner.
        const int bottom = std::min(EasyRectBottom(r), top + ABaseLine + 4);
        DrawWavyLine(*FDrawCanvas, EasyRect(r.left(), r.top(), EasyRectRight(r), bottom), c.LiveSpellColor());
    };
    if (FEdit->SelectionType() == TEasySelectionType::slNone && !search && !markMode && S.size() <= kMaxRun) {
        DoTextOut(ARect, BoundRect, S, nullptr, NewFontStyle, NewFontColor, NewColor, false, false, false, ALineColor,
                  ALineBkColor, ALine, AChar);
        underline(ARect);
        return;
    }
    const bool showSel = FEdit->SelectionType() != TEasySelectionType::slNone &&
                         (!FEdit->HideSelection() || FEdit->Focused());
    const int len = int(S.size());
    int start = 0;
    int left = ARect.left();
    // The fold mark after a collapsed line is a piece of its own.
    const auto inMark = [&](int i) { return markMode && S[i] == QLatin1Char(' ') && FEdit->InCollapseMark(AChar + i, ALine); };
    while (start < len) {
        const bool sel = showSel && FEdit->InsideBlock(AChar + start, ALine);
        const bool inSearch = search && FEdit->InsideSearchRect(AChar + start, ALine);
        const bool blank = markMode && S[start] == QLatin1Char(' ');
        const bool mark = inMark(start);
        int end = start + 1;
        while (end < len && end - start < kMaxRun) {
            // a surrogate pair or a character with its marks stays in one piece
            if ((S[end].isLowSurrogate() && S[end - 1].isHighSurrogate()) || EasyUnitCells(S, end) == 0) {
                ++end;
                continue;
            }
            if ((showSel && FEdit->InsideBlock(AChar + end, ALine)) != sel ||
                (search && FEdit->InsideSearchRect(AChar + end, ALine)) != inSearch ||
                (markMode && S[end] == QLatin1Char(' ')) != blank || inMark(end) != mark)
                break;
            ++end;
        }
        const QString piece = S.mid(start, end - start);
        const QRect r = EasyRect(left, ARect.top(), left + GetTextWidth(nullptr, piece), EasyRectBottom(ARect));
        if (blank) {
            DoTextOut(r, BoundRect, FmtS.mid(start, end - start), nullptr, NewFontStyle, NewFontColor, NewColor, sel,
                      inSearch, true, ALineColor, ALineBkColor, ALine, AChar + start);
            if (mark && FDrawCanvas && !FMinimapMode)
                FillFrame(*FDrawCanvas, r, r.adjusted(1, 1, -1, -1), c.FmtMarkColor());
        } else {
            DoTextOut(r, BoundRect, piece, nullptr, NewFontStyle, NewFontColor, NewColor, sel, inSearch, false,
                      ALineColor, ALineBkColor, ALine, AChar + start);
        }
        underline(r);
        left += GetTextWidth(nullptr, piece);
        start = end;
    }
}

// Fills the row after its text. Within the selection the fill is split at the selection's edges.
// With eoLineStyleBeyondEol the line colour is used. With neither, the plain background is filled
// only when the row background is not painted already. A before-paint handler returning true
// replaces this fill.
void TEasyPainter::PaintAfterText(bool AInSelection, QRect ARect, int AChar, int ALine, TEasyColor ALineColor,
                                  TEasyColor ALineBkColor, int ASelLeft, int ASelRight)
{
    const TEasyDrawStates sel = AInSelection ? TEasyDrawStates(csdSelection) : TEasyDrawStates(0);
    const bool events = FEdit->HasCustomDraw() && !FMinimapMode && FDrawCanvas;
    if (events && FEdit->DoCustomDraw(*FDrawCanvas, ARect, ALine, AChar, QString(), csdBeforePaint | csdAfterText | sel))
        return;
    const TEasyEditorOptions opts = FEdit->Options();
    if (AInSelection) {
        // Line colours beyond the line's end: the outside gets the line background and the
        // selected part gets the line's text colour.
        if ((opts & eoLineStyleBeyondEol) && ALineColor != EasyNoColor)
            DoFillSelRect(ARect, ASelLeft, ASelRight, ALineBkColor, ALineColor);
        else
            DoFillSelRect(ARect, ASelLeft, ASelRight, EasyNoColor, EasyNoColor);
    } else if (opts & eoLineStyleBeyondEol) {
        if (!(ALineBkColor == EasyNoColor && FPaintBackground))
            DoFillRect(ARect, ALineBkColor);
    } else if (!FPaintBackground) {
        DoFillRect(ARect, EasyNoColor);
    }
    if (events)
        FEdit->DoCustomDraw(*FDrawCanvas, ARect, ALine, AChar, QString(), csdAfterPaint | csdAfterText | sel);
}

// --- TIndentPainter

void TIndentPainter::EditorSourceChanged()
{
    Reset();
}

void TIndentPainter::Reset()
{
    // FEntriesCleared keeps adding up the entries dropped.
    FEntriesCleared += FEntries.size();
    // A fresh table: clearing would also walk the buckets of its largest size.
    std::unordered_map<int, TEntry>().swap(FEntries);
}

// Any change in the number of lines drops the whole cache, since the line numbers of the kept
// entries may no longer match.
void TIndentPainter::CheckCount()
{
    const int count = FEditor->Lines() ? FEditor->Lines()->Count() : 0;
    if (count != FLineCount) {
        Reset();
        FLineCount = count;
    }
}

TIndentPainter::TEntry &TIndentPainter::Entry(int Line)
{
    // A new line once MaxHeldLines entries are held empties the table instead of growing it.
    if (FEntries.size() >= MaxHeldLines && !FEntries.count(Line))
        Reset();
    return FEntries[Line];
}

namespace {

// Counts spaces only; a tab ends the count.
int LeadingBlanks(QStringView s)
{
    int n = 0;
    while (n < s.size() && s[n] == QLatin1Char(' '))
        ++n;
    return n;
}

} // namespace

// -2 for a line out of range or blank (whitespace only), otherwise its count of leading spaces,
// capped at 32767. An Indent of -1 in an entry means not yet computed.
int TIndentPainter::LineIndent(int Line)
{
    CheckCount();
    if (Line < 0 || Line >= FLineCount)
        return -2;
    if (const auto it = FEntries.find(Line); it != FEntries.end() && it->second.Indent != -1)
        return it->second.Indent;
    // Read in place: a long line is not copied for its indent.
    const QStringView s = FEditor->Lines()->GetStrView(Line);
    const int16_t v = s.trimmed().isEmpty() ? int16_t(-2) : int16_t(std::min(LeadingBlanks(s), 32767));
    Entry(Line).Indent = v;
    return v;
}

int TIndentPainter::DrawIndent(int Line)
{
    CheckCount();
    const int count = FLineCount;
    if (Line < 0 || Line >= count)
        return 0;
    if (const auto it = FEntries.find(Line); it != FEntries.end() && it->second.Draw != -1)
        return it->second.Draw;
    int depth = LineIndent(Line);
    if (depth == -2) {
        const int own = LeadingBlanks(FEditor->Lines()->GetStrView(Line));
        int around = 0;
        for (int i = Line - 1; i >= 0; --i)
            if (const int ind = LineIndent(i); ind != -2) {
                around = ind;
                break;
            }
        if (Line != 0 && Line != count - 1)
            for (int i = Line + 1; i < count; ++i)
                if (const int ind = LineIndent(i); ind != -2) {
                    around = std::max(around, ind);
                    break;
                }
        depth = std::max(own, around);
    }
    const int16_t v = int16_t(std::min(depth, 32767));
    Entry(Line).Draw = v;
    return v;
}

// Draws a dotted guide at each column below the depth that is a multiple of BlockIndent, starting
// from column 1 or StartChar. For example, step 4 and depth 9 give guides at columns 4 and 8. The
// dots are every other pixel, and the start pixel follows the parity of LineNum * LineHeight, so
// the dots line up from row to row.
void TIndentPainter::PaintLine(int StartChar, int LineHeight, QPainter &ACanvas, int LineNum, const QRect &R)
{
    CheckCount();
    if (LineNum < 0 || LineNum >= FLineCount)
        return;
    const int step = FEditor->BlockIndent();
    if (step <= 0)
        return; // no block indent: no guides
    TCustomEasyPainter *painter = FEditor->Painter();
    // Without a painter, 8 px is taken as the cell width.
    const int w = painter ? painter->GetDefaultCharWidth() : 8;
    const int depth = DrawIndent(LineNum);
    const int top = R.top() + ((qint64(LineNum) * LineHeight) % 2 == 0 ? 1 : 0);
    ACanvas.save();
    ACanvas.setPen(QPen(EasyQColor(FColor), 1));
    for (int c = std::max(1, StartChar); c < depth; ++c) {
        if (c % step != 0)
            continue;
        const int x = R.left() + w * (c - StartChar);
        if (x >= EasyRectRight(R))
            break;
        for (int y = top; y < EasyRectBottom(R); y += 2)
            ACanvas.drawPoint(x, y);
    }
    ACanvas.restore();
}
