// The text source's side of undo, redo and macros: the records its primitives
// describe become undo records, and undo runs drive the primitives back
// through TEasySourceUndoHost. Multi-line texts (a block delete, a paste) are
// one change each: InsertText and DeleteText.
#include "easysource.h"
#include "easysourcemarks.h"

#include <QStringList>

namespace {

// CRLF is the only separator InsertText splits on; a lone CR or LF stays inside a line's text.
const QString kBreak = QStringLiteral("\r\n");

QString Blanks(int n)
{
    // Zero or negative counts give an empty string.
    return n > 0 ? QString(n, u' ') : QString();
}

// Flat length of the rest of line Y from character X and the lines below,
// each break counting 2, capped at Limit.
bool SpansLines(const TEasyStrings &strings, QPoint charPos, int len)
{
    // True when deleting len characters from x runs past the end of line Y: on "abc" with x = 1,
    // len 2 gives 3 > 3, false, but len 3 gives 4 > 3, true. A line outside the store gives false,
    // and the qint64 sum keeps len = EasyMaxInt from overflowing.
    const int y = charPos.y();
    return y >= 0 && y < strings.Count() && qint64(charPos.x()) + len > strings.GetStr(y).size();
}

} // namespace

// Drives the source's primitives for the undo manager.
class TEasySourceUndoHost : public TEasyUndoHost
{
public:
    // Keeps a reference to the source, which owns both this host and the undo manager.
    explicit TEasySourceUndoHost(TCustomEasyEditSource &source) : S(source) {}

    TEasyUndoOptions UndoOptions() const override
    {
        const TEasySourceOptions o = S.FOptions;
        // The four option bits go over in order: undo allowed, grouped undo, undo only changes,
        // undo after save.
        return TEasyUndoOptions{(o & srAllowUndo) != 0, (o & srGroupUndo) != 0, (o & srUndoOnlyChanges) != 0,
                                (o & srUndoAfterSave) != 0};
    }
    bool ReadOnly() const override { return S.IsReadOnly(); }
    TEasyOperation CurrentOperation() const override { return S.FCurOperation; }
    QPoint CurrentPosition() const override { return S.FCurrentPosition; }
    void JumpTo(int x, int y) override { S.JumpTo(x, y); }
    void Navigate(int dx, int dy) override { S.Navigate(dx, dy); }
    void InsertStringWithData(const QString &s, const QString &data, bool disableSpell,
                              const QByteArray &breaks) override
    {
        // Text with a CRLF is replayed as one multi-line change; text without one goes through the
        // single-line primitive, which keeps disableSpell.
        if (s.contains(kBreak))
            S.InsertText(s, data, breaks);
        else
            S.InsertStringWithData(s, data, disableSpell);
    }
    void DeleteString(int len) override
    {
        // A deletion that reaches past the caret line's end goes through DeleteText, which can
        // join lines.
        if (SpansLines(*S.FStrings, S.CharacterPos(), len))
            S.DeleteText(len);
        else
            S.DeleteString(len);
    }
    void JoinStrings() override { S.JoinStrings(); }
    void BreakString(uint8_t ownBreak) override { S.BreakString(ownBreak); }
    void PutDataAt(QPoint pt, const QString &codes) override { S.PutDataAt(pt, codes); }
    void ExchangeLineTexts(const std::shared_ptr<TEasyLineTextsRec> &rec) override { S.ExchangeLineTexts(rec); }
    void BeginSourceUpdate(TEasyOperation op) override { S.BeginSourceUpdate(op); }
    void EndSourceUpdate() override { S.EndSourceUpdate(); }
    void BeginBlockUpdate() override { S.BeginBlockUpdate(); }
    void EndBlockUpdate() override { S.EndBlockUpdate(); }
    // DeleteText reads csUndo to decide whether to convert a length to display columns.
    void RaiseUndoState() override { S.FChangedState |= csUndo; }
    void ChangedLine(int line) override { S.ExtendChangedRange(0, EasyMaxInt, line, line, true); }
    void SelectAfterUndo(QPoint pos, int length) override
    {
        if (S.FUndo->OnSelectAfterUndo)
            S.FUndo->OnSelectAfterUndo(pos, length);
    }
    bool SplitSurrogateAtCaret() const override
    {
        const QPoint c = S.CharacterPos();
        const QStringView l = S.FStrings->GetStrView(c.y());
        const int x = c.x();
        // Lone high surrogate: the caret is just after a high surrogate with no low one at the
        // caret. For "a" plus a high surrogate, caret 2 is at the line's end, so this is true.
        const bool loneHigh = x > 0 && x <= l.size() && l[x - 1].isHighSurrogate()
                              && (x >= l.size() || !l[x].isLowSurrogate());
        // Lone low surrogate: the caret is on a low surrogate that has no high one before it.
        const bool loneLow = x >= 0 && x < l.size() && l[x].isLowSurrogate() && (x == 0 || !l[x - 1].isHighSurrogate());
        return loneHigh || loneLow;
    }
    TEasyEditSourceMacroState MacroState() const override { return S.FMacroState; }
    void SetMacroState(TEasyEditSourceMacroState value) override { S.FMacroState = value; }
    void InUndoChanged(bool inUndo) override { S.FInUndo = inUndo; }

private:
    TCustomEasyEditSource &S;
};

void TCustomEasyEditSource::CreateUndoManager()
{
    // The host must exist first, because the manager is built on a reference to it.
    FUndoHost = std::make_unique<TEasySourceUndoHost>(*this);
    FUndo = std::make_unique<TEasyUndoManager>(*FUndoHost);
    // The manager's callback takes const data; the source's handler takes a pointer, so constness
    // is cast away in passing.
    FUndo->OnExecuteMacroOperation = [this](int id, int code, const TEasyUndoData &data) {
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(id, code, const_cast<TEasyUndoData *>(&data));
    };
}

// ---------------------------------------------------------------- seam

void TCustomEasyEditSource::AddUndoRecord(TEasyOperation Operation, const TEasyUndoPayload &Payload)
{
    // Maps each primitive's payload to the data the undo manager stores.
    const bool onlyChanges = (FOptions & srUndoOnlyChanges) != 0;
    // Every string record carries the position and length; text, codes and selection are copied
    // only when withText is set.
    auto stringRec = [&](bool withText) {
        auto rec = EasyNewStringRec();
        if (withText) {
            rec->AString = Payload.AString;
            rec->AData = Payload.AData;
            rec->Sel = Payload.Sel;
        }
        rec->Pt = Payload.Pt;
        rec->Len = Payload.Len;
        return TEasyUndoData(std::shared_ptr<const TStoreStringRec>(std::move(rec)));
    };
    TEasyUndoData data;
    uint8_t run = 0;
    switch (Operation) {
    case oprNavigate:
        if (Payload.HasData)
            data = TEasyNavigateDelta{Payload.Delta.x(), Payload.Delta.y()};
        break;
    case oprInsert:
        // The run class goes to the manager as the record's run byte; other operations pass 0.
        run = uint8_t(Payload.RunClass);
        // With undo-only-changes, an insertion keeps its position and length; otherwise only its
        // length is stored.
        data = onlyChanges ? stringRec(false) : TEasyUndoData(int32_t(Payload.Len));
        break;
    case oprDelete: {
        // A deletion made by undo (not redo) restores no selection later:
        // the views drop theirs while undo runs.
        TEasyUndoPayload p = Payload;
        if (FUndo->UndoingNotRedoing())
            p.Sel = 0;
        auto rec = EasyNewStringRec();
        // A deletion keeps its full text, codes, position, selection and own breaks, which are
        // needed to put the text back.
        rec->AString = p.AString;
        rec->AData = p.AData;
        rec->Pt = p.Pt;
        rec->Sel = p.Sel;
        rec->Breaks = p.Breaks;
        data = std::shared_ptr<const TStoreStringRec>(std::move(rec));
        break;
    }
    case oprUpdateData:
        // The payload's codes are the ones that were there before PutDataAt wrote over them.
        data = stringRec(true);
        break;
    case oprUpdateLine:
        // The line-texts record itself is stored, so undo hands that same record back to
        // ExchangeLineTexts through the host.
        if (Payload.Lines)
            data = Payload.Lines;
        break;
    case oprJoin:
    case oprBreak:
        if (Payload.HasData)
            data = stringRec(false);
        break;
    default:
        break;
    }
    // Only a join passes its own break byte; all other operations pass 0.
    FUndo->AddUndoRecord(Operation, std::move(data), run, Operation == oprJoin ? Payload.OwnBreak : 0);
    // Joins, breaks and group markers are part of a recorded macro.
    if ((Operation == oprJoin || Operation == oprBreak || Operation == oprBlockUndo) && FUndo->Recording())
        FUndo->AddMacroRecord(Operation, std::monostate(), 0);
}

void TCustomEasyEditSource::ClearUndoLists()
{
    // Clears both undo and redo; the two methods below clear one list each.
    FUndo->ClearAll();
}

void TCustomEasyEditSource::ClearUndoList()
{
    FUndo->Undos().Clear();
}

void TCustomEasyEditSource::ClearRedoList()
{
    FUndo->Redos().Clear();
}

int TCustomEasyEditSource::UndoCount() const
{
    return FUndo->Undos().Count();
}

int TCustomEasyEditSource::RedoCount() const
{
    return FUndo->Redos().Count();
}

bool TCustomEasyEditSource::IsEditRecord(bool Redo, int Index) const
{
    TEasyUndoList &list = Redo ? FUndo->Redos() : FUndo->Undos();
    // An index outside the chosen list gives false.
    return Index >= 0 && Index < list.Count() && list[Index].IsEditRecord();
}

// ---------------------------------------------------------------- public

void TCustomEasyEditSource::Undo()
{
    FUndo->Undo();
}

void TCustomEasyEditSource::Redo()
{
    FUndo->Redo();
}

bool TCustomEasyEditSource::UndoAvailable() const
{
    return FUndo->UndoAvailable();
}

bool TCustomEasyEditSource::RedoAvailable() const
{
    return FUndo->RedoAvailable();
}

TEasyUndoList &TCustomEasyEditSource::UndoList()
{
    return FUndo->UndoList();
}

TEasyUndoList &TCustomEasyEditSource::RedoList()
{
    return FUndo->RedoList();
}

TEasyUndoList &TCustomEasyEditSource::MacroList()
{
    return FUndo->MacroList();
}

void TCustomEasyEditSource::StartRecordingMacro()
{
    FUndo->StartRecordingMacro();
}

void TCustomEasyEditSource::StopRecordingMacro()
{
    FUndo->StopRecordingMacro();
}

void TCustomEasyEditSource::PlayMacro()
{
    FUndo->PlayMacro();
}

void TCustomEasyEditSource::AddMacroRecord(TEasyOperation AOperation, TEasyUndoData AData, uint8_t AMultiCharUndo)
{
    FUndo->AddMacroRecord(AOperation, std::move(AData), AMultiCharUndo);
}

void TCustomEasyEditSource::AddMacroRecordEx2(TEasyOperation AOperation, int ALen, uint8_t AMultiCharUndo)
{
    FUndo->AddMacroRecordEx2(AOperation, ALen, AMultiCharUndo);
}

void TCustomEasyEditSource::PutDataAt(QPoint Pt, const QString &Codes)
{
    const int y = Pt.y();
    // A line outside the store, a negative column or empty codes leaves everything unchanged.
    if (y < 0 || y >= FStrings->Count() || Pt.x() < 0 || Codes.isEmpty())
        return;
    if (FOptions & srAllowUndo) {
        TEasyUndoPayload rec;
        rec.Pt = Pt;
        rec.AData.resize(Codes.size());
        for (qsizetype i = 0; i < Codes.size(); ++i)
            rec.AData[i] = QChar(FStrings->GetData(y, Pt.x() + int(i) + 1));
        RecordUndo(oprUpdateData, rec);
    }
    const int end = Pt.x() + int(Codes.size());
    // Pads short line data with 65535 up to the last position written. With Pt.x() = 3, two codes
    // and a data length of 2, end is 5, positions 3 to 5 get 65535, and positions 4 and 5 are then
    // overwritten.
    if (FStrings->GetStrData(y).size() < end)
        FStrings->PutData(y, int(FStrings->GetStrData(y).size()) + 1, end - int(FStrings->GetStrData(y).size()),
                          65535);
    for (qsizetype i = 0; i < Codes.size(); ++i)
        FStrings->PutData(y, Pt.x() + int(i) + 1, 1, Codes[i].unicode());
}

void TCustomEasyEditSource::InsertText(const QString &S, const QString &Data, const QByteArray &Breaks)
{
    // Text without CRLF is a single-line insertion.
    if (!S.contains(kBreak)) {
        InsertStringWithData(S, Data);
        return;
    }
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    if (IsReadOnly() || LineIsReadOnly(y) || !CanChange(oprInsert, S))
        return;
    // FStringUpdateCount is raised for the whole change and lowered at the end; every return
    // before the raise leaves it alone.
    ++FStringUpdateCount;
    BeginSourceUpdate(oprInsert);
    // Adds empty lines until the caret line exists.
    while (FStrings->Count() <= y)
        FStrings->Add(QString());
    QString str = FStrings->GetStr(y);
    int p = CharacterPos().x();
    p = PairSafe(str, p, false);
    // When the caret is past the end of the line, blanks fill the gap, so the head keeps the caret
    // column.
    if (str.size() < p)
        str += Blanks(p - int(str.size()));
    // The lines of S as views into it; the last one gets the rest of line Y.
    QList<QStringView> parts;
    parts.reserve(S.count(u'\n') + 1);
    for (qsizetype from = 0;;) {
        qsizetype at = S.indexOf(u'\r', from);
        // Skips any CR that is not followed by LF. For "ab\r\ncd" the parts are "ab" and "cd",
        // added is 1 and lastSize is 2.
        while (at >= 0 && (at + 1 >= S.size() || S[at + 1] != u'\n'))
            at = S.indexOf(u'\r', at + 1);
        if (at < 0) {
            parts.append(QStringView(S).mid(from));
            break;
        }
        parts.append(QStringView(S).mid(from, at - from));
        from = at + 2;
    }
    const int added = int(parts.size()) - 1;
    const int lastSize = int(parts.last().size());
    BeforeLineChange(p, y, Data, int(S.size()), oprInsert);
    // Line-based document state below Y is moved by the count of new lines before the store
    // changes.
    FDocState.LinesMoved(y + 1, added);
    FStrings->BeginUpdate();
    QString head = str.left(p), last = parts.last().toString();
    head.append(parts.first());
    // The tail of the caret line goes after the last part of S.
    last.append(QStringView(str).mid(p));
    parts.last() = last;
    parts.removeFirst();
    FStrings->Put(y, head);
    // The new lines go into the store in one move.
    FStrings->InsertLines(y + 1, parts);
    // The last line ends as the caret line did; the breaks of S are their own.
    FStrings->SetOwnBreak(y + added, FStrings->OwnBreak(y));
    for (int i = 0; i < added; ++i)
        FStrings->SetOwnBreak(y + i, i < Breaks.size() ? uint8_t(Breaks[i]) : 0);
    FStrings->EndUpdate();
    AfterLineChange(p, y, oprInsert);
    // Everything from the caret column on line Y to the end of the text is marked changed.
    ExtendChangedRange(x, EasyMaxInt, y, EasyMaxInt, true);

    TEasyUndoPayload rec;
    // Only the start and length are recorded for an insertion.
    rec.Len = int(S.size());
    rec.RunClass = 0;
    rec.Pt = QPoint(x, y);
    RecordUndo(oprInsert, rec);
    // Marks after the caret go with the text behind it onto the last line.
    ShiftPositions(lastSize - p, added);
    EndSourceUpdate();
    --FStringUpdateCount;
}

bool TCustomEasyEditSource::ExchangeLineTexts(const std::shared_ptr<TEasyLineTextsRec> &Rec)
{
    // Rejects a missing or empty record, lists of unequal length, or a read-only source, without
    // changing anything.
    if (!Rec || Rec->Lines.empty() || Rec->Lines.size() != Rec->Blocks.size() || IsReadOnly())
        return false;
    for (size_t k = 0; k < Rec->Lines.size(); ++k) {
        const int line = Rec->Lines[k];
        // Lines must be in range, strictly ascending and writable; one bad line rejects the whole
        // record.
        if (line < 0 || line >= FStrings->Count() || (k > 0 && line <= Rec->Lines[k - 1]) || LineIsReadOnly(line))
            return false;
    }
    if (!CanChange(oprUpdateLine, QString()))
        return false;
    ++FStringUpdateCount;
    BeginSourceUpdate(oprUpdateLine);
    const int first = Rec->Lines.front(), last = Rec->Lines.back();
    FStrings->ExchangeLineTexts(*Rec);
    // Marks every line from the first to the last exchanged line changed, including lines between
    // them that kept their text.
    ExtendChangedRange(0, EasyMaxInt, first, last, true);
    TEasyUndoPayload rec;
    rec.Pt = FCurrentPosition;
    rec.Lines = Rec;
    RecordUndo(oprUpdateLine, rec);
    EndSourceUpdate();
    --FStringUpdateCount;
    return true;
}

void TCustomEasyEditSource::DeleteText(int Len)
{
    const QPoint c = CharacterPos();
    const int x = FCurrentPosition.x(), y = c.y();
    // A non-positive length or a caret line outside the store does nothing.
    if (Len <= 0 || y < 0 || y >= FStrings->Count())
        return;
    if (!SpansLines(*FStrings, c, Len)) {
        // Len counts characters; DeleteString counts display columns where
        // it converts (a line with tabs), and a tab spans several.
        const bool converts = NeedTabs() && LineHasTab(y)
                              && (FMacroState == TEasyEditSourceMacroState::csPlayingMacro
                                  || (!(FChangedState & csUndo) && Len != EasyMaxInt));
        // The converted length is never below 1.
        DeleteString(converts ? std::max(GetRelativeChar(y, c.x() + Len) - x, 1) : Len);
        return;
    }
    if (IsReadOnly() || LineIsReadOnly(y) || !CanChange(oprDelete, QString::number(Len)))
        return;
    const QString first = FStrings->GetStr(y);
    // The cut point is clamped to the line's length.
    const int p = std::min<int>(PairSafe(first, c.x(), false), int(first.size()));
    // What goes: the rest of line Y, whole breaks and lines, and the head of
    // the last line touched.
    // The deleted text and its codes are gathered straight from the line
    // records, sized once.
    int last = y, endX = int(first.size());
    // A first pass only sizes the buffers: each break costs 2 of Len. With Len 10, a rest of 3 and
    // a next line of 4, the next line adds 2 + 4 and leaves 1, which is too little for another
    // break, so the total is 9.
    qsizetype total = first.size() - p;
    {
        int left = Len - int(total);
        // Sizing stops at a read-only line, as the real gathering does.
        for (int i = y + 1; left >= 2 && i < FStrings->Count() && !LineIsReadOnly(i); ++i) {
            left -= 2;
            const int size = FStrings->Item(i).FText.TextLength();
            total += 2 + std::min(left, size);
            if (left < size)
                break;
            left -= size;
        }
    }
    QString text, codes;
    QByteArray breaks;
    bool ownBreaks = false;
    text.reserve(total);
    codes.reserve(total);
    // A block of many lines: its copy is written once, in huge pages.
    LargeMemory::AdviseHuge(text.data(), size_t(total) * 2);
    LargeMemory::AdviseHuge(codes.data(), size_t(total) * 2);
    const auto appendLine = [&](int line, int from, int to) {
        const TEasyLineBlock &b = FStrings->Item(line).FText;
        text.append(b.TextData() + from, to - from);
        // Codes are copied only as far as the line's data reaches; the resize then fills the rest
        // with 0xFFFF, so codes always stays as long as text.
        const int have = std::clamp(b.DataLength() - from, 0, to - from);
        if (have > 0)
            codes.append(reinterpret_cast<const QChar *>(b.Data() + from), have);
        codes.resize(text.size(), QChar(0xFFFF));
    };
    appendLine(y, p, int(first.size()));
    int left = Len - int(text.size());
    // Each pass pays 2 for a break and takes up to the remaining length from the next line. It
    // stops at the last line, at a read-only line, or when a line is taken only in part.
    while (left >= 2 && last + 1 < FStrings->Count()) {
        if (LineIsReadOnly(last + 1))
            break;
        ++last;
        left -= 2;
        const TEasyLineBlock &b = FStrings->Item(last).FText;
        const QStringView line(b.TextData(), b.TextLength());
        int take = std::min<int>(left, int(line.size()));
        // Never half of a surrogate pair.
        if (take > 0 && take < line.size() && line[take - 1].isHighSurrogate() && line[take].isLowSurrogate())
            ++take;
        text += kBreak;
        // Records the own break of the line that ends at this break.
        breaks += char(FStrings->OwnBreak(last - 1));
        // The breaks go into the record only when at least one is non-zero.
        ownBreaks |= breaks.back() != 0;
        codes.resize(text.size(), QChar(0xFFFF));
        appendLine(last, 0, take);
        left -= take;
        endX = take;
        if (take < line.size())
            break;
    }
    // No line could be joined, because the next line is read-only or fewer than 2 characters
    // remain after the rest of line Y. In that case only the rest of line Y is deleted.
    if (last == y) {
        DeleteString(EasyMaxInt);
        return;
    }
    ++FStringUpdateCount;
    BeginSourceUpdate(oprDelete);
    TEasyUndoPayload rec;
    rec.AString = text;
    rec.AData = codes;
    rec.Pt = QPoint(x, y);
    // The selection covers the whole deleted text, breaks included.
    rec.Sel = int(text.size());
    if (ownBreaks)
        rec.Breaks = breaks;
    // Recorded before any change, while the lines still exist.
    RecordUndo(oprDelete, rec);
    BeforeLineChange(p, y, QString(), int(text.size()), oprDelete);
    const int removed = last - y;
    // What remains of the last touched line after the deleted head goes onto line Y.
    const QString rest = FStrings->GetStr(last).mid(endX);
    FStrings->BeginUpdate();
    FStrings->Put(y, first.left(p) + rest);
    // The break that remains is the one after the last line touched.
    FStrings->SetOwnBreak(y, FStrings->OwnBreak(last));
    FStrings->DeleteLines(y + 1, removed);
    FStrings->EndUpdate();
    FDocState.LinesMoved(y + 1, -removed);
    AfterLineChange(p, y, oprDelete);
    ExtendChangedRange(x, EasyMaxInt, y, EasyMaxInt, true);
    // A mark at column m on the last touched line past endX lands on Y at p + (m - endX): with p =
    // 4 and endX = 2, column 5 goes to 7.
    ShiftPositions(p - endX, -removed);
    EndSourceUpdate();
    --FStringUpdateCount;
}
