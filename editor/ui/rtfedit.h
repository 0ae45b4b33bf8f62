#pragma once
// The editor control's formatted export and its RTF clipboard: the text, or
// the selection, with the colours and font styles of the highlighting,
// written through an exporter; copy with colours puts the selection on the
// clipboard as "text/rtf" beside the plain text; RTF from other programs
// ("text/rtf" or "application/rtf") pastes as its text.
#include "easyedit.h"
#include "fmtexport.h"
#include "rtfexport.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

class QClipboard;
class QMimeData;

class TEasyEditFmtExport
{
public:
    explicit TEasyEditFmtExport(TCustomEasyEdit &Edit);
    virtual ~TEasyEditFmtExport();

    // Writes the text (Selection false, progress through OnFileSave) or the
    // selection: a stream selection from its start to its end, a column
    // block row by row; no selection writes no text. Brings the
    // highlighting up to date first. Errors of the exporter propagate; the
    // exporter is freed on every exit.
    void SaveToFmtStream(QIODevice &Stream, bool Selection, const TCustomEasyExporterClass &ExporterClass);
    // Replaces FileName with the whole text, sets it as the source's file
    // name and writes through SaveToFmtStream. Throws EEasyExportError when
    // the file cannot be written (an existing file is then left as it was).
    void SaveToFmtFile(const QString &FileName, const TCustomEasyExporterClass &ExporterClass);

    // The view's slots.
    // One run with the painter's colours and font style for Style; a
    // background equal to the editor's is left out.
    virtual void ExportLine(TCustomEasyExporter &Exporter, const QString &S, int Style);
    // NewLine(nil, not FirstLine).
    virtual void ExportNewLine(TCustomEasyExporter &Exporter, int Line, bool FirstLine, bool EndsAtLineStart);
    // An embedded-object character: nothing here.
    virtual void ExportObject(TCustomEasyExporter &Exporter, int Style);
    // The exporter over Stream with Font, then OnExporterCreated.
    virtual std::unique_ptr<TCustomEasyExporter> CreateExporter(const TCustomEasyExporterClass &ExporterClass,
                                                                QIODevice *Stream, const TEasyFont &Font);

    std::function<void(TCustomEasyExporter &Exporter)> OnExporterCreated;
    std::function<void()> OnFmtStreamSaved;
    TEasyProgressEvent OnFileSave;

    // The editor's font as the exporters take it.
    TEasyFont EditorFont() const;

private:
    TCustomEasyEdit &FEdit;
    TCustomEasyEditorAttributes FAttributes;
};

// The selection as RTF with its colours (empty without a selection).
QByteArray EasySelectionRtf(TCustomEasyEdit &Edit);
// Copy with colours: the selection as "text/rtf" and as plain text. False
// without a selection.
bool EasyCopyWithColors(TCustomEasyEdit &Edit, QClipboard *Clipboard);
// The RTF bytes of clipboard data, or empty.
QByteArray EasyClipboardRtf(const QMimeData *Data);
// Inserts the text of RTF clipboard data at the caret as one undo step
// (replacing a selection as a paste does). False when there is no RTF or
// the editor is read-only.
bool EasyPasteRtf(TCustomEasyEdit &Edit, const QMimeData *Data);
