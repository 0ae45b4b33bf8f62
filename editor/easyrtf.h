#pragma once
// What the RTF reader and writer share: the table of control words both use,
// the twip and pixel conversions, the code pages behind RTF character sets,
// and pictures as the core sees them (decoding lives in the view library,
// which installs a loader).
#include "richobjects.h"
#include "rtfcolors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

using TEasyProgressEvent = std::function<void(void *Sender, int Pos, int Size)>;

// The control words in table order; the index selects the reader's action
// and names the words the writer puts out.
enum TEasyRtfWord : int {
    rwAuthor, rwB, rwBlue, rwBrdrnone, rwBrdrs, rwBrdrw, rwCell, rwCellx, rwCf, rwClbrdrb,
    rwClbrdrh, rwClbrdrl, rwClbrdrr, rwClbrdrt, rwClbrdrv, rwClcbpat, rwClcfpat, rwClFitText, rwClftsWidth,
    rwClNoWrap, rwClpaddb, rwClpaddl, rwClpaddr, rwClpaddt, rwClwWidth, rwColortbl, rwDeff, rwDeflang,
    rwEndash, rwF, rwFcharset, rwFi, rwField, rwFnil, rwFonttbl, rwFprq, rwFs, rwGreen, rwHighlight, rwI,
    rwIntbl, rwLi, rwLine, rwListtext, rwLquote, rwNosupersub, rwObject, rwOperator, rwPar, rwPard, rwPict,
    rwPlain, rwPnf, rwPnlvlblt, rwPnlvlbody, rwPntext, rwPropname, rwQc, rwQj, rwQl, rwQr, rwRed, rwRi,
    rwRow, rwRquote, rwRtf, rwStaticval, rwStrike, rwStylesheet, rwSub, rwSuper, rwTab, rwTitle,
    rwTrautofit, rwTrbrdrb, rwTrbrdrh, rwTrbrdrl, rwTrbrdrr, rwTrbrdrt, rwTrbrdrv, rwTrgaph, rwTrleft,
    rwTrowd, rwTrpaddb, rwTrpaddl, rwTrpaddr, rwTrpaddt, rwTrqc, rwTrql, rwTrqr, rwTrrh, rwU, rwUl,
    rwUlnone, rwV
};
inline constexpr int EasyRtfWordCount = 95;

// The word without its backslash ("b", "cellx").
const char *EasyRtfWordName(TEasyRtfWord word);
// The word's index, or -1 for a word not in the table (exact, case-sensitive).
int EasyRtfWordIndex(QStringView name);

// Twips to pixels at 96 dots per inch and back, rounded as the format's
// writers expect (the two are inverse up to rounding).
int EasyTwipsToPixels(int twips);
int EasyPixelsToTwips(int pixels);
// MulDiv with rounding to nearest and 64-bit intermediates; 0 divisor gives -1.
int EasyMulDiv(int a, int b, int c);

// The code page that stands for an RTF font character set (\fcharset);
// 0 (ANSI), 1 (default) and 2 (symbol) give DocumentCodePage.
int EasyRtfCharsetCodePage(int charset, int documentCodePage);

// Decodes bytes in a Windows code page: 1252 by a built-in table, others by
// the C library's iconv ("CP<n>"); an unknown code page decodes as 1252, and
// a byte the converter refuses becomes U+FFFD.
QString EasyDecodeCodePage(const QByteArray &bytes, int codePage);

// --- pictures
enum class TEasyGraphicKind : uint8_t {
    gkBitmap,       // pixels (BMP, PNG, JPEG decoded)
    gkEnhMetafile,  // an enhanced metafile kept as bytes
    gkMetafile      // a Windows metafile kept as bytes, with its 22-byte placeable header
};

// A picture an editor object shows. The object's internal object, when set,
// is a TEasyGraphic.
class TEasyGraphic
{
public:
    virtual ~TEasyGraphic() = default;
    virtual TEasyGraphicKind Kind() const = 0;
    // Pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // A bitmap as a BMP file (14-byte file header first); a metafile's bytes.
    virtual QByteArray SaveToBytes() const = 0;
};

// A metafile: no decoder on this platform, so it is kept as its bytes with
// the size the document states; it shows as an empty box of that size.
class TEasyMetafileGraphic final : public TEasyGraphic
{
public:
    TEasyMetafileGraphic(TEasyGraphicKind kind, QByteArray bytes, int width, int height)
        : FKind(kind), FBytes(std::move(bytes)), FWidth(width), FHeight(height)
    {
    }
    TEasyGraphicKind Kind() const override { return FKind; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    QByteArray SaveToBytes() const override { return FBytes; }

private:
    TEasyGraphicKind FKind;
    QByteArray FBytes;
    int FWidth;
    int FHeight;
};

// Picture formats a loader is asked to decode.
enum class TEasyPictureFormat : uint8_t { pfBmp, pfPng, pfJpeg };
// Decodes picture bytes; null when they cannot be decoded.
using TEasyGraphicLoader = std::function<std::shared_ptr<TEasyGraphic>(TEasyPictureFormat, const QByteArray &)>;
// The loader new readers use; empty until the view library installs one
// (then pixel pictures are dropped and metafiles still kept).
TEasyGraphicLoader &EasyDefaultGraphicLoader();

// An embedded picture that holds its graphic: InternalObject points at it.
class TEasyPictureObject : public TCustomEasyEditorObject
{
public:
    explicit TEasyPictureObject(std::shared_ptr<TEasyGraphic> graphic = nullptr) { SetGraphic(std::move(graphic)); }
    const std::shared_ptr<TEasyGraphic> &Graphic() const { return FGraphic; }
    void SetGraphic(std::shared_ptr<TEasyGraphic> graphic)
    {
        FGraphic = std::move(graphic);
        SetInternalObject(FGraphic.get());
    }

private:
    std::shared_ptr<TEasyGraphic> FGraphic;
};

// The graphic an editor object carries, or null.
inline TEasyGraphic *EasyObjectGraphic(const TCustomEasyEditorObject *object)
{
    return object ? static_cast<TEasyGraphic *>(object->InternalObject()) : nullptr;
}

