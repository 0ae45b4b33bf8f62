#pragma once
// Formatted export: an exporter takes runs of equally styled text, line and
// paragraph breaks and pictures, and writes them to a stream at Flush. The
// RTF writer produces plain ASCII: characters from 128 up go out as \uN?
// with N signed (above U+7FFF as negative numbers), font names included, so
// the output reads back the same in any code page.
#include "easyrtf.h"
#include "richobjects.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

using TWriteImageEvent = std::function<void(void *Sender, TEasyGraphic *Graphic, QString &Source, bool &Handled)>;

// Raised when the stream refuses the written bytes.
class EEasyExportError : public std::runtime_error
{
public:
    explicit EEasyExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class TCustomEasyExporter
{
public:
    // Neither the stream nor the font is owned; the font is copied.
    TCustomEasyExporter(QIODevice *Stream, const TEasyFont &DefaultFont);
    virtual ~TCustomEasyExporter();
    TCustomEasyExporter(const TCustomEasyExporter &) = delete;
    TCustomEasyExporter &operator=(const TCustomEasyExporter &) = delete;

    // Starts a line (StartNewLine false for the first one) with an optional
    // paragraph format or table row.
    virtual void NewLine(TCustomEasyParagraph *Paragraph, bool StartNewLine) = 0;
    // A run of text with its attributes (null: the default font's), or an
    // embedded object.
    virtual void WriteString(const QString &s, const TCustomEasyEditorAttributes *Attributes,
                             TCustomEasyEditorObject *AObject) = 0;
    virtual void Flush() {}

    void DoProgress(int APos, int ASize);
    // Asks OnWriteImage; false when it is unassigned.
    bool DoWriteImage(TEasyGraphic *Graphic, QString &Source);

    TEasyProgressEvent OnProgress;
    TWriteImageEvent OnWriteImage;
    int FLineCount = 0;
    QString FFileName;
    QString FHeader;

    QIODevice *Stream() const { return FStream; }
    const TEasyFont &DefaultFont() const { return FDefaultFont; }

protected:
    QIODevice *FStream;
    TEasyFont FDefaultFont;
};

// Creates an exporter over a stream with a default font.
using TCustomEasyExporterClass =
    std::function<std::unique_ptr<TCustomEasyExporter>(QIODevice *Stream, const TEasyFont &DefaultFont)>;

class TEasyRtfExporter : public TCustomEasyExporter
{
public:
    TEasyRtfExporter(QIODevice *Stream, const TEasyFont &DefaultFont);
    ~TEasyRtfExporter() override;

    static TCustomEasyExporterClass Class();

    void NewLine(TCustomEasyParagraph *Paragraph, bool StartNewLine) override;
    void WriteString(const QString &s, const TCustomEasyEditorAttributes *Attributes,
                     TCustomEasyEditorObject *AObject) override;
    // Closes an open row and writes the whole document; throws
    // EEasyExportError when the stream refuses it.
    void Flush() override;

    // Text with \, { and } escaped, characters from 128 up as \uN? and tabs
    // as "\tab " (or "\cell " counting a cell inside a table row).
    QString EscapeText(const QString &s);
    int ColorIndex(TEasyColor color);
    int FontIndex(const QString &name, uint8_t charset, TEasyFontPitch pitch);
    const QStringList &Body() const { return FStrings; }

private:
    void Append(const QString &s) { FStrings.last() += s; }
    void CloseRow();
    void WriteParagraph(TCustomEasyParagraph *Paragraph);
    void WriteRow(TCustomEasyTableRow *Row);
    void WritePicture(TCustomEasyEditorObject *AObject);

    TCustomEasyEditorAttributes FAttributes;
    TCustomEasyEditorAttributes FDefaultAttrs;
    QStringList FFontTable;
    QStringList FColorTable;
    QHash<QString, int> FIntFontTable;
    QHash<QString, int> FIntColorTable;
    QStringList FStrings;
    bool FFirstTime = true;
    int FSymbolFont = -1;
    bool FNewLine = false;
    int FIndex = 0;
    TEasyNumberingStyle FParNumbering = nbsNone;
    bool FWasParagraph = false;
    bool FWasTableRow = false;
    int FCurCell = 0;
    int FCellCount = 0;
};
