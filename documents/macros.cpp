/*
 * Keeps named editor macros, each a recorded undo list, in an XML collection stored in a macros
 * file. Each undo record is flattened into a property item for storage and rebuilt on reading,
 * with the data variant chosen by the operation kind. Each public method first loads the file
 * once, falling back to a .bak copy when nothing was read. Adding and updating write the file at
 * once, moving the previous file to .bak. One process-wide collection is built lazily by Macros()
 * and replaced by ResetMacros().
 */
#include "macros.h"

#include "constants.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

TMacroSettings MacroSettings;

static const QStringList &OperationNames()
{
    static const QStringList names{
        "oprNavigate", "oprInsert", "oprDelete", "oprJoin", "oprBreak", "oprInsertBlock", "oprDeleteBlock",
        "oprInsertObject", "oprOther", "oprBlockUndo", "oprUpdateBlock", "oprUpdateData", "oprUpdateObject",
        "oprUpdateParagraph", "oprUpdateLine", "oprUpdateLines", "oprMacroNavigating", "oprMacroDelete",
        "oprKeyPressDoInsertString", "oprMacroSelectBlock", "oprMacroProcessBlock", "oprMacroSetSelection",
        "oprMacroProcessKey", "oprLinesCollapsed"};
    return names;
}

const QList<PropertyDescriptor> &TMacroOpCollectionItem::Properties() const
{
    using C = TMacroOpCollectionItem;
    using K = TPropertyKind;
    // A function-local static, so one table is built on first use and shared by every item.
    static const QList<PropertyDescriptor> table{
        FieldProperty("prOperation", K::Enumeration, &C::prOperation, "TEasyOperation", OperationNames()),
        FieldProperty("prCode", K::Enumeration, &C::prCode, "TEasyOperation", OperationNames()),
        FieldProperty("prLock", K::Enumeration, &C::prLock),
        FieldProperty("prSingleOp", K::Enumeration, &C::prSingleOp),
        FieldProperty("prMultiCharUndo", K::Integer, &C::prMultiCharUndo),
        FieldProperty("prDataIsNil", K::Enumeration, &C::prDataIsNil),
        FieldProperty("prDataAString", K::String, &C::prDataAString),
        FieldProperty("prDataAData", K::String, &C::prDataAData),
        FieldProperty("prDataPtX", K::Integer, &C::prDataPtX),
        FieldProperty("prDataPtY", K::Integer, &C::prDataPtY),
        FieldProperty("prDataLen", K::Integer, &C::prDataLen),
        FieldProperty("prDataSel", K::Integer, &C::prDataSel),
        FieldProperty("prPPointIsNil", K::Enumeration, &C::prPPointIsNil),
        FieldProperty("prPPointX", K::Integer, &C::prPPointX),
        FieldProperty("prPPointY", K::Integer, &C::prPPointY),
        FieldProperty("prDataCurSelType", K::Integer, &C::prDataCurSelType),
        FieldProperty("prDataSelType", K::Integer, &C::prDataSelType),
        FieldProperty("prDataCurPtX", K::Integer, &C::prDataCurPtX),
        FieldProperty("prDataCurPtY", K::Integer, &C::prDataCurPtY),
        FieldProperty("prDataCode", K::Integer, &C::prDataCode),
        FieldProperty("prDataCurEndOfLine", K::Enumeration, &C::prDataCurEndOfLine),
    };
    return table;
}

const QList<PropertyDescriptor> &TMacrosCollectionItem::Properties() const
{
    using C = TMacrosCollectionItem;
    static const QList<PropertyDescriptor> table{
        FieldProperty("prTitle", TPropertyKind::String, &C::prTitle),
        FieldProperty("prSaveAfterExec", TPropertyKind::Enumeration, &C::prSaveAfterExec),
        FieldProperty("prShortCut", TPropertyKind::Integer, &C::prShortCut),
        ObjectProperty("prMacrosList", &C::prMacrosList),
    };
    return table;
}

// ---------------------------------------------------------------------------
// Records and steps

static bool IsPointOperation(TEasyOperation Op)
{
    // Operations whose data is a pair: a navigation delta, a macro code with its reserved value,
    // or a single integer.
    switch (Op) {
    case oprNavigate:
    case oprUpdateParagraph:
    case oprMacroNavigating:
    case oprMacroDelete:
    case oprMacroProcessBlock:
    case oprMacroSetSelection:
    case oprMacroProcessKey:
        return true;
    default:
        return false;
    }
}

static bool IsStringOperation(TEasyOperation Op)
{
    // Operations whose data is a string record or a bare length.
    switch (Op) {
    case oprInsert:
    case oprDelete:
    case oprJoin:
    case oprBreak:
    case oprUpdateData:
    case oprKeyPressDoInsertString:
        return true;
    default:
        return false;
    }
}

void UndoRecordToMacroOp(const TEasyUndoRecord &R, TMacroOpCollectionItem &Op)
{
    Op.prOperation = R.Operation;
    Op.prCode = R.CurOperation;
    Op.prLock = R.Grouped;
    Op.prSingleOp = R.SingleOperation;
    Op.prMultiCharUndo = R.MultiCharUndo;
    // Both data groups start as nil, so a record with no data, or with a variant its operation
    // does not expect, is stored without data.
    Op.prDataIsNil = Op.prPPointIsNil = true;
    if (!R.HasData())
        return;
    if (IsPointOperation(R.Operation)) {
        if (const auto *d = std::get_if<TEasyNavigateDelta>(&R.Data)) {
            Op.prPPointIsNil = false;
            Op.prPPointX = d->DeltaX;
            Op.prPPointY = d->DeltaY;
        } else if (const auto *c = std::get_if<TEasyMacroCode>(&R.Data)) {
            Op.prPPointIsNil = false;
            Op.prPPointX = c->Code;
            Op.prPPointY = c->Reserved;
        } else if (const auto *i = std::get_if<int32_t>(&R.Data)) {
            Op.prPPointIsNil = false;
            Op.prPPointX = *i;
            Op.prPPointY = 0;
        }
    } else if (IsStringOperation(R.Operation)) {
        if (const TStoreStringRec *s = R.StringRec()) {
            Op.prDataIsNil = false;
            Op.prDataAString = s->AString;
            Op.prDataAData.clear();
            Op.prDataPtX = s->Pt.x();
            Op.prDataPtY = s->Pt.y();
            Op.prDataLen = s->Len;
            Op.prDataSel = s->Sel;
        } else if (const auto *i = std::get_if<int32_t>(&R.Data)) {
            // A length alone travels as a string record holding it.
            Op.prDataIsNil = false;
            Op.prDataAString.clear();
            Op.prDataAData.clear();
            Op.prDataPtX = Op.prDataPtY = Op.prDataSel = 0;
            Op.prDataLen = *i;
        }
    } else if (R.Operation == oprMacroSelectBlock) {
        // Select-block data has no nil flag; when the variant differs, these fields keep whatever
        // Op held before.
        if (const auto *b = std::get_if<TEasyMacroSelectBlock>(&R.Data)) {
            Op.prDataCurSelType = b->OldSelType();
            Op.prDataSelType = b->SelType();
            Op.prDataCurPtX = b->Anchor().x();
            Op.prDataCurPtY = b->Anchor().y();
            Op.prDataCode = b->Command();
            Op.prDataCurEndOfLine = b->LineEnd();
        }
    }
}

TEasyUndoRecord MacroOpToUndoRecord(const TMacroOpCollectionItem &Op)
{
    TEasyUndoRecord r;
    r.Operation = Op.prOperation;
    r.CurOperation = Op.prCode;
    r.Grouped = Op.prLock;
    r.SingleOperation = Op.prSingleOp;
    // prMultiCharUndo is narrowed to 8 bits, so values above 255 wrap.
    r.MultiCharUndo = uint8_t(Op.prMultiCharUndo);
    if (IsPointOperation(Op.prOperation)) {
        if (!Op.prPPointIsNil) {
            // Navigate and UpdateParagraph read back as deltas and the other point operations as
            // macro codes, whatever variant was saved; a saved bare integer returns as (value, 0).
            if (Op.prOperation == oprNavigate || Op.prOperation == oprUpdateParagraph)
                r.Data = TEasyNavigateDelta{Op.prPPointX, Op.prPPointY};
            else
                r.Data = TEasyMacroCode{Op.prPPointX, Op.prPPointY};
        }
    } else if (IsStringOperation(Op.prOperation)) {
        if (!Op.prDataIsNil) {
            // A length-only step comes back as a string record with an empty string and that
            // length.
            auto s = EasyNewStringRec();
            s->AString = Op.prDataAString;
            s->Pt = QPoint(Op.prDataPtX, Op.prDataPtY);
            s->Len = Op.prDataLen;
            s->Sel = Op.prDataSel;
            r.Data = std::shared_ptr<const TStoreStringRec>(std::move(s));
        }
    } else if (Op.prOperation == oprMacroSelectBlock) {
        r.Data = TEasyMacroSelectBlock::Make(uint8_t(Op.prDataCurSelType), uint8_t(Op.prDataSelType),
                                             QPoint(Op.prDataCurPtX, Op.prDataCurPtY), uint8_t(Op.prDataCode),
                                             Op.prDataCurEndOfLine);
    }
    return r;
}

void CopyUndoList(const TEasyUndoList &Source, TEasyUndoList &Target)
{
    TEasyUndoRecords records;
    for (const TEasyUndoRecord &r : Source.Items()) {
        // A string record is replaced by a new copy, so Target never refers to Source's string
        // record object.
        TEasyUndoRecord c = r;
        if (const TStoreStringRec *s = r.StringRec()) {
            auto copy = EasyNewStringRec();
            copy->AString = s->AString;
            copy->Pt = s->Pt;
            copy->Len = s->Len;
            copy->Sel = s->Sel;
            c.Data = std::shared_ptr<const TStoreStringRec>(std::move(copy));
        }
        records.push_back(std::move(c));
    }
    // Records are gathered before Target is cleared, so Source and Target may be the same list.
    Target.Clear();
    Target.Assign(std::move(records));
}

int PlayMacroToEnd(const std::function<void()> &Play, const std::function<int()> &CaretLine,
                   const std::function<int()> &LineCount)
{
    // Plays at most as many times as the text had lines at the start; an empty text means no play.
    const int n = LineCount();
    int before = CaretLine();
    int runs = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            const int now = CaretLine();
            // Before each later run, playback stops when the caret stayed on its line, unless
            // every run so far removed exactly one line. Example with 10 lines: a macro deleting
            // the caret line leaves 9 = 10 - 1 lines and goes on; one editing in place without
            // moving stops after the first run.
            if (now == before && n - runs != LineCount())
                break;
            before = now;
        }
        Play();
        ++runs;
    }
    return runs;
}

// ---------------------------------------------------------------------------
// The collection

TMacrosCollection::TMacrosCollection(const QString &FileName)
    : TXMLCollection(TXMLCollectionItemClass::Of<TMacrosCollectionItem>()), FFileName(FileName)
{
}

TMacrosCollection::~TMacrosCollection()
{
    // Saves on destruction; any exception is swallowed so none leaves the destructor.
    try {
        SaveMacrosToFile();
    } catch (...) {
    }
}

QString TMacrosCollection::FileName() const
{
    // An explicit file name wins; otherwise macros.xml in SettingsFolder, so "cfg" gives
    // "cfg/macros.xml". When both are empty the name is empty, which turns loading and saving off.
    if (!FFileName.isEmpty() || SettingsFolder.isEmpty())
        return FFileName;
    QString f = SettingsFolder;
    if (!f.endsWith(u'/'))
        f += u'/';
    return f + QStringLiteral("macros.xml");
}

// Whether Text is a readable macros file: the collection's element exists.
static bool LooksReadable(const QString &Text, const QString &Tag)
{
    QString content;
    qsizetype after = 0;
    return FindXMLElement(Text, Tag, 0, &content, &after);
}

void TMacrosCollection::LoadMacrosFromFile()
{
    // Runs once per collection: FLoaded is set before anything is read, even when there is no file
    // name or reading fails.
    if (FLoaded)
        return;
    FLoaded = true;
    const QString file = FileName();
    if (file.isEmpty())
        return;
    const QString bak = file + QStringLiteral(".bak");
    FUnreadable = false;
    if (QFileInfo(file).isFile()) {
        const QString text = ReadFileAsUtf8Text(file);
        const bool empty = text.trimmed().isEmpty();
        try {
            // Text without the collection element counts as unreadable, just like text SetXML
            // rejects; the collection is then emptied rather than left half filled.
            if (!empty && !LooksReadable(text, getTagName()))
                throw EXMLException(QStringLiteral("no collection"));
            SetXML(text);
        } catch (...) {
            Clear();
            FUnreadable = true;
        }
        if (FUnreadable && !empty)
            FUnreadable = QFileInfo(file).size() > 0;
    }
    // When the main file gave no macros, the .bak is tried; a broken .bak leaves the collection
    // empty.
    if (Count() == 0 && QFileInfo(bak).isFile()) {
        try {
            SetXML(ReadFileAsUtf8Text(bak));
        } catch (...) {
            Clear();
        }
    }
}

bool TMacrosCollection::SaveMacrosToFile()
{
    // An empty collection that was never loaded has nothing to write, so an unused collection does
    // not overwrite the file.
    if (Count() == 0 && !FLoaded)
        return true;
    const QString file = FileName();
    if (file.isEmpty())
        return false;
    const QString bak = file + QStringLiteral(".bak");
    // The old file becomes the .bak only when macros are written or it could not be read; the old
    // .bak is removed first because QFile::rename does not replace an existing file.
    if ((Count() > 0 || FUnreadable) && QFileInfo(file).isFile()) {
        QFile::remove(bak);
        QFile::rename(file, bak);
        FUnreadable = false;
    }
    try {
        SaveToFile(file);
        return true;
    } catch (...) {
        return false;
    }
}

bool TMacrosCollection::MacroExists(const QString &ATitle)
{
    LoadMacrosFromFile();
    for (int i = 0; i < Count(); ++i)
        if (At(i)->prTitle == ATitle)
            return true;
    return false;
}

bool TMacrosCollection::AddMacro(const QString &ATitle, const TEasyUndoList &MacroList, bool ASaveAfterExec)
{
    LoadMacrosFromFile();
    // Empty titles, duplicate titles and empty lists are refused; each record becomes a new step
    // item and the file is written at once, the result staying true even if that write fails.
    if (ATitle.isEmpty() || MacroExists(ATitle) || MacroList.IsEmpty())
        return false;
    auto *item = static_cast<TMacrosCollectionItem *>(Add());
    item->prTitle = ATitle;
    item->prSaveAfterExec = ASaveAfterExec;
    for (const TEasyUndoRecord &r : MacroList.Items())
        UndoRecordToMacroOp(r, *static_cast<TMacroOpCollectionItem *>(item->prMacrosList.Add()));
    SaveMacrosToFile();
    return true;
}

bool TMacrosCollection::UpdateMacro(const QString &OldTitle, const QString &ATitle, int Sh)
{
    LoadMacrosFromFile();
    for (int i = 0; i < Count(); ++i) {
        if (At(i)->prTitle != OldTitle)
            continue;
        // Changing only the shortcut under the same title is allowed; a new title already used by
        // another macro is refused.
        if (ATitle != OldTitle && MacroExists(ATitle))
            return false;
        At(i)->prTitle = ATitle;
        At(i)->prShortCut = Sh;
        SaveMacrosToFile();
        return true;
    }
    return false;
}

TArrMacrosSignature TMacrosCollection::ReadMacrosTitles()
{
    LoadMacrosFromFile();
    TArrMacrosSignature out;
    for (int i = 0; i < Count(); ++i)
        out.append({At(i)->prTitle, At(i)->prShortCut});
    return out;
}

bool TMacrosCollection::ReadMacro(QString &ATitle, int Sh, TEasyUndoList &aList, bool &aSaveAfterExec)
{
    LoadMacrosFromFile();
    aList.Clear();
    for (int i = 0; i < Count(); ++i) {
        TMacrosCollectionItem *m = At(i);
        // A macro matches by a non-empty ATitle or, when Sh is not -1, by its shortcut; the first
        // match in collection order wins.
        if (!((!ATitle.isEmpty() && m->prTitle == ATitle) || (Sh != -1 && m->prShortCut == Sh)))
            continue;
        // ATitle is in-out and receives the found title when empty; when nothing matches, aList
        // stays cleared and aSaveAfterExec untouched.
        if (ATitle.isEmpty())
            ATitle = m->prTitle;
        aSaveAfterExec = m->prSaveAfterExec;
        TEasyUndoRecords records;
        for (int k = 0; k < m->prMacrosList.Count(); ++k)
            records.push_back(MacroOpToUndoRecord(*m->prMacrosList.At(k)));
        aList.Assign(std::move(records));
        return true;
    }
    return false;
}

QString TMacrosCollection::ReadMacroNameByShortCut(int aSh)
{
    LoadMacrosFromFile();
    for (int i = 0; i < Count(); ++i)
        if (At(i)->prShortCut == aSh)
            return At(i)->prTitle;
    return QString();
}

void TMacrosCollection::DeleteByName(const QString &aName)
{
    LoadMacrosFromFile();
    for (int i = 0; i < Count(); ++i)
        if (At(i)->prTitle == aName) {
            // Only the first macro with that title goes, and nothing is written here; the change
            // reaches the file at the next SaveMacrosToFile, which the destructor also calls.
            Delete(i);
            return;
        }
}

static std::unique_ptr<TMacrosCollection> &MacrosHolder()
{
    // The process-wide collection; Macros() builds it on first use with the constructor's default
    // file name.
    static std::unique_ptr<TMacrosCollection> h;
    return h;
}

TMacrosCollection &Macros()
{
    auto &h = MacrosHolder();
    if (!h)
        h = std::make_unique<TMacrosCollection>();
    return *h;
}

void ResetMacros(const QString &FileName)
{
    auto &h = MacrosHolder();
    // The old collection is destroyed first, which saves it; an empty FileName leaves the holder
    // empty, so the next Macros() call builds a default one.
    h.reset();
    if (!FileName.isEmpty())
        h = std::make_unique<TMacrosCollection>(FileName);
}
