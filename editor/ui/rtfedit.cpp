/*
 * Writes the editor's text, or its selection, through an exporter with each run's token colours
 * and styles, and moves rich text to and from the clipboard. SaveToFmtStream drives the work: it
 * builds the exporter through CreateExporter, then hands a TEasyFmtExport writer the ExportLine,
 * ExportNewLine and ExportObject callbacks, which turn each run into exporter attributes. Copying
 * writes the selection as RTF into a memory buffer and adds the plain text beside it. Pasting
 * keeps only the plain text of the RTF and inserts it as one source update.
 */
#include "rtfedit.h"

#include "rtfimport.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QSaveFile>

namespace {

// Paste checks these two formats in this order; copy writes only the first.
const char *const kRtfMime = "text/rtf";
const char *const kRtfMimeOther = "application/rtf";

// Edits between these notify the views once.
struct SourceUpdate
{
    TCustomEasyEditSource *s;
    // Begins the update when built and ends it when destroyed, so the update is closed on any
    // return.
    SourceUpdate(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~SourceUpdate() { s->EndSourceUpdate(); }
};

} // namespace

TEasyEditFmtExport::TEasyEditFmtExport(TCustomEasyEdit &Edit) : FEdit(Edit) {}

TEasyEditFmtExport::~TEasyEditFmtExport() = default;

TEasyFont TEasyEditFmtExport::EditorFont() const
{
    const QFont f = FEdit.Font();
    TEasyFont font;
    font.Name = f.family();
    // A pixel size is read at 96 dpi, so 16 px gives 12 pt; a pixel size of 0 or 1 gives 0, which
    // qMax raises to 1.
    font.Size = f.pointSize() > 0 ? f.pointSize() : qMax(1, f.pixelSize() * 72 / 96);
    font.Color = FEdit.FontColor();
    font.Pitch = f.fixedPitch() ? fpFixed : fpDefault;
    font.Style = TEasyFontStyles((f.bold() ? efsBold : 0) | (f.italic() ? efsItalic : 0) |
                                 (f.underline() ? efsUnderline : 0) | (f.strikeOut() ? efsStrikeOut : 0));
    return font;
}

void TEasyEditFmtExport::ExportLine(TCustomEasyExporter &Exporter, const QString &S, int Style)
{
    if (S.isEmpty())
        return;
    TEasyTokenStyle ts;
    // A negative style is passed to the painter as code 0xFFFF.
    ts.Code = uint16_t(Style < 0 ? 0xFFFF : Style);
    ts.S = S;
    TEasyColor color = FEdit.FontColor();
    TEasyColor back = EasyNoColor;
    TEasyFontStyles fontStyle = EditorFont().Style;
    // With no painter the run keeps the editor font colour and style and gets no background.
    if (TCustomEasyPainter *painter = FEdit.Painter()) {
        painter->GetTokenStyle(ts);
        // A token with no font colour keeps the editor colour, but its font style replaces the
        // editor's even when it is 0.
        if (ts.FontColor != EasyNoColor)
            color = ts.FontColor;
        back = ts.BkColor;
        fontStyle = ts.FontStyle;
    }
    FAttributes.Assign(EditorFont());
    FAttributes.SetColor(color);
    FAttributes.SetStyle(fontStyle);
    // A background equal to the editor's colour is written as no colour, so only backgrounds that
    // differ from it are emitted.
    FAttributes.SetBkColor(back == FEdit.Color() ? EasyNoColor : back);
    Exporter.WriteString(S, &FAttributes, nullptr);
}

void TEasyEditFmtExport::ExportNewLine(TCustomEasyExporter &Exporter, int, bool FirstLine, bool)
{
    Exporter.NewLine(nullptr, !FirstLine);
}

// Objects add nothing to the output.
void TEasyEditFmtExport::ExportObject(TCustomEasyExporter &, int) {}

std::unique_ptr<TCustomEasyExporter> TEasyEditFmtExport::CreateExporter(const TCustomEasyExporterClass &ExporterClass,
                                                                        QIODevice *Stream, const TEasyFont &Font)
{
    std::unique_ptr<TCustomEasyExporter> exporter = ExporterClass(Stream, Font);
    if (exporter && OnExporterCreated)
        OnExporterCreated(*exporter);
    return exporter;
}

void TEasyEditFmtExport::SaveToFmtStream(QIODevice &Stream, bool Selection, const TCustomEasyExporterClass &ExporterClass)
{
    TCustomEasyEditSource *source = FEdit.EditSource();
    // The parser is run to the last line before any line is written.
    if (source->Parser() && FEdit.LineCount() > 0)
        source->ParseToLine(FEdit.LineCount() - 1);
    std::unique_ptr<TCustomEasyExporter> exporter = CreateExporter(ExporterClass, &Stream, EditorFont());
    // With no exporter nothing is written, nothing is flushed and OnFmtStreamSaved is not raised.
    if (!exporter)
        return;
    exporter->FFileName = source->FileName();

    TEasyFmtExport writer(*source);
    writer.Font = EditorFont();
    writer.BackColor = FEdit.Color();
    writer.ExportLine = [this](TCustomEasyExporter &e, const QString &s, int style) { ExportLine(e, s, style); };
    writer.ExportNewLine = [this](TCustomEasyExporter &e, int line, bool first, bool atStart) {
        ExportNewLine(e, line, first, atStart);
    };
    writer.ExportObject = [this](TCustomEasyExporter &e, int style) { ExportObject(e, style); };

    if (Selection) {
        const QRect r = FEdit.SelRect();
        if (FEdit.SelType() == TEasySelType::slStream)
            writer.WriteStream(*exporter, r.topLeft(), r.bottomRight());
        else if (FEdit.SelType() == TEasySelType::slBlock) {
            // The block's right column belongs to it unless the editor reduces blocks.
            const int right = std::max(r.left(), r.right()) + ((FEdit.Options() & eoReduceBlockSel) ? 0 : 1);
            // With columns 7..3 in either order and no eoReduceBlockSel, the block spans columns 3
            // to 8, the right bound being one past the last column.
            writer.WriteBlock(*exporter, r.top(), r.bottom(), std::min(r.left(), r.right()), right);
        }
    } else {
        // the control's own progress event unless this export has one
        exporter->OnProgress = OnFileSave ? OnFileSave : FEdit.OnFileSave;
        exporter->FLineCount = FEdit.LineCount();
        writer.WriteAll(*exporter);
    }
    exporter->Flush();
    if (OnFmtStreamSaved)
        OnFmtStreamSaved();
}

void TEasyEditFmtExport::SaveToFmtFile(const QString &FileName, const TCustomEasyExporterClass &ExporterClass)
{
    // QSaveFile replaces the target only on commit, so a failed export leaves the old file in
    // place.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EEasyExportError(QStringLiteral("Cannot create the file \"%1\".").arg(FileName));
    // The source takes the new name before writing, so it keeps that name even when the write then
    // fails.
    FEdit.EditSource()->SetFileName(FileName);
    SaveToFmtStream(file, false, ExporterClass);
    if (!file.commit())
        throw EEasyExportError(QStringLiteral("Cannot write the file \"%1\".").arg(FileName));
}

QByteArray EasySelectionRtf(TCustomEasyEdit &Edit)
{
    // An empty array means there is no selection.
    if (Edit.SelType() == TEasySelType::slNone)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TEasyEditFmtExport(Edit).SaveToFmtStream(buffer, true, TEasyRtfExporter::Class());
    return bytes;
}

bool EasyCopyWithColors(TCustomEasyEdit &Edit, QClipboard *Clipboard)
{
    if (!Clipboard || Edit.SelType() == TEasySelType::slNone)
        return false;
    // setMimeData hands ownership of the data to the clipboard.
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kRtfMime), EasySelectionRtf(Edit));
    data->setText(Edit.SelText());
    Clipboard->setMimeData(data);
    return true;
}

QByteArray EasyClipboardRtf(const QMimeData *Data)
{
    if (!Data)
        return {};
    for (const char *mime : {kRtfMime, kRtfMimeOther})
        if (Data->hasFormat(QString::fromLatin1(mime)))
            return Data->data(QString::fromLatin1(mime));
    return {};
}

bool EasyPasteRtf(TCustomEasyEdit &Edit, const QMimeData *Data)
{
    const QByteArray rtf = EasyClipboardRtf(Data);
    if (rtf.isEmpty() || Edit.ReadOnly())
        return false;
    QString text = EasyRtfPlainText(rtf);
    // "\r\n" is replaced first so that each such pair becomes a single break rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList parts = text.split(u'\n');
    TCustomEasyEditSource *src = Edit.EditSource();
    SourceUpdate update(src, oprInsertBlock);
    // Undo stays locked while the old block is deleted and the text is inserted.
    src->LockUndo();
    if (Edit.NeedDeleteBlock())
        Edit.DeleteBlock();
    const QPoint start = src->CurrentPosition();
    src->InsertText(parts.join(QStringLiteral("\r\n")));
    const int endLine = start.y() + int(parts.size()) - 1;
    const int endCol = parts.size() == 1 ? start.x() + int(parts.last().size()) : int(parts.last().size());
    src->JumpTo(endCol, endLine);
    src->UnlockUndo();
    return true;
}
