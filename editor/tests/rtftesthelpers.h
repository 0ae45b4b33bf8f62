/*
 * Turns each OnParseText callback of an RTF importer into a self-contained RtfRun value, so tests
 * can inspect runs after parsing ends. RtfRecorder::Attach installs the handler and must run
 * before parsing starts. ReadRtf attaches a recorder to either the caller's importer or a local
 * one, parses the bytes and returns the collected runs. ReadRtfText joins the run texts.
 */
#pragma once
// Records what an RTF reader reports: one entry per run, with a copy of the
// attributes, paragraph, row and object it carried at that moment.
#include "rtfimport.h"

#include <QString>

#include <memory>
#include <vector>

struct RtfRun
{
    QString Text;
    QString Font;
    int Size = 0;
    TEasyFontStyles Style = 0;
    TEasyColor Color = EasyNoColor;
    TEasyColor Back = EasyNoColor;
    TEasyScriptStyle Script = ssNormal;
    QString Url;
    bool HasParagraph = false;
    bool IsRow = false;
    TEasyAlignment Alignment = algLeft;
    TEasyNumberingStyle Numbering = nbsNone;
    std::vector<int> CellWidths;
    bool HasObject = false;
    int ObjectWidth = 0;
    int ObjectHeight = 0;
    bool Stretch = false;
    std::shared_ptr<TEasyGraphic> Graphic;
};

struct RtfRecorder
{
    std::vector<RtfRun> Runs;

    // Replaces any handler already set on the importer. The lambda captures this, so the recorder
    // must outlive every parse run on that importer.
    void Attach(TCustomEasyImporter &importer)
    {
        importer.OnParseText = [this](void *, const QString &s, TCustomEasyEditorAttributes *a, TCustomEasyParagraph *p,
                                      TCustomEasyEditorObject *o) {
            RtfRun r;
            r.Text = s;
            if (a) {
                r.Font = a->Name();
                r.Size = a->Size();
                r.Style = a->Style();
                r.Color = a->Color();
                r.Back = a->BkColor();
                r.Script = a->ScriptStyle();
                r.Url = a->Url();
            }
            if (p) {
                r.HasParagraph = true;
                r.IsRow = p->IsTable();
                r.Numbering = p->Numbering();
                if (r.IsRow) {
                    // The cast relies on IsTable() meaning the paragraph is a table row. A row's
                    // run records the cell widths and leaves Alignment at algLeft.
                    auto *row = static_cast<TCustomEasyTableRow *>(p);
                    for (int i = 0; i < row->GetCellCount(); ++i)
                        r.CellWidths.push_back(row->Cells().Items(i)->StoredWidth());
                } else {
                    r.Alignment = p->Alignment();
                }
            }
            if (o) {
                r.HasObject = true;
                r.ObjectWidth = o->Width();
                r.ObjectHeight = o->Height();
                r.Stretch = o->Stretch();
                // Only picture objects give a Graphic; other objects leave it null. The shared_ptr
                // keeps the graphic after the parse is over.
                if (auto *pic = dynamic_cast<TEasyPictureObject *>(o))
                    r.Graphic = pic->Graphic();
            }
            Runs.push_back(std::move(r));
        };
    }

    QString Text() const
    {
        QString s;
        for (const RtfRun &r : Runs)
            s += r.Text;
        return s;
    }

    // The first run holding Text.
    const RtfRun *Find(const QString &text) const
    {
        // The match is by substring, so a text split over two runs is not found.
        for (const RtfRun &r : Runs)
            if (r.Text.contains(text))
                return &r;
        return nullptr;
    }
};

inline std::vector<RtfRun> ReadRtf(const QByteArray &rtf, TEasyRtfImporter *importer = nullptr)
{
    TEasyRtfImporter own;
    // The local importer is always constructed, even when the caller passes one, but it is only
    // parsed with when none is passed.
    TEasyRtfImporter &imp = importer ? *importer : own;
    RtfRecorder rec;
    rec.Attach(imp);
    imp.ParseBytes(rtf);
    return rec.Runs;
}

inline QString ReadRtfText(const QByteArray &rtf)
{
    QString s;
    for (const RtfRun &r : ReadRtf(rtf))
        s += r.Text;
    return s;
}
