// Stored macros: the file and its backup, and the mapping of undo records.
#include "macros.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// This builds six undo records, one for each kind of data the macro steps map: a string record, a
// navigate delta, a key code, a block selection, a plain length, and no data at all.
TEasyUndoList SampleList()
{
    TEasyUndoList l;
    TEasyUndoRecord r;
    r.Operation = oprKeyPressDoInsertString;
    r.CurOperation = oprInsert;
    r.SingleOperation = true;
    r.MultiCharUndo = 1;
    auto s = EasyNewStringRec();
    // The text holds é, the XML specials <&> and a CR LF, all of which must survive the XML file
    // exactly.
    s->AString = QStringLiteral("h\u00e9<&>\r\nx");
    // AData is given a value only to show that UndoRecordToMacroOp drops it.
    s->AData = QStringLiteral("zz");
    s->Pt = QPoint(3, 4);
    s->Len = 7;
    s->Sel = 2;
    // The record is moved into a shared_ptr to const, so records copied from it share one string
    // record until CopyUndoList makes separate ones.
    r.Data = std::shared_ptr<const TStoreStringRec>(std::move(s));
    l.Add(r);
    TEasyUndoRecord nav;
    nav.Operation = oprNavigate;
    nav.Grouped = true;
    nav.Data = TEasyNavigateDelta{-2, 5};
    l.Add(nav);
    TEasyUndoRecord key;
    key.Operation = oprMacroProcessKey;
    key.Data = TEasyMacroCode{40, 0};
    l.Add(key);
    TEasyUndoRecord sel;
    sel.Operation = oprMacroSelectBlock;
    sel.Data = TEasyMacroSelectBlock::Make(0, 1, QPoint(6, 9), 12, true);
    l.Add(sel);
    TEasyUndoRecord len;
    len.Operation = oprInsert;
    len.Data = int32_t(5);
    l.Add(len);
    TEasyUndoRecord bare;
    bare.Operation = oprBlockUndo;
    l.Add(bare);
    return l;
}

// If the file cannot be opened, this returns an empty array, so a missing backup compares as
// empty.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder. The backup is the macro file's name with ".bak" added.
class MacroFile : public ::testing::Test
{
protected:
    QString File() const { return Dir.filePath(QStringLiteral("macros.xml")); }
    QString Bak() const { return File() + QStringLiteral(".bak"); }
    QTemporaryDir Dir;
};

} // namespace

// Each record goes to a macro op and back. Its operation, flags, undo count and InsertLength must
// all be unchanged.
TEST(MacroSteps, RecordsSurviveTheStep)
{
    const TEasyUndoList l = SampleList();
    for (int i = 0; i < l.Count(); ++i) {
        TMacroOpCollectionItem op;
        UndoRecordToMacroOp(l[i], op);
        const TEasyUndoRecord back = MacroOpToUndoRecord(op);
        EXPECT_EQ(back.Operation, l[i].Operation);
        EXPECT_EQ(back.CurOperation, l[i].CurOperation);
        EXPECT_EQ(back.Grouped, l[i].Grouped);
        EXPECT_EQ(back.SingleOperation, l[i].SingleOperation);
        EXPECT_EQ(back.MultiCharUndo, l[i].MultiCharUndo);
        EXPECT_EQ(back.InsertLength(), l[i].InsertLength()) << i;
    }
    TMacroOpCollectionItem op;
    UndoRecordToMacroOp(l[0], op);
    // For a string record, the data flag is false and the point flag is true.
    EXPECT_FALSE(op.prDataIsNil);
    EXPECT_TRUE(op.prPPointIsNil);
    EXPECT_TRUE(op.prDataAData.isEmpty()) << "the second string is never stored";
    const TStoreStringRec *s = MacroOpToUndoRecord(op).StringRec();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->AString, QStringLiteral("h\u00e9<&>\r\nx"));
    EXPECT_EQ(s->Pt, QPoint(3, 4));
    EXPECT_EQ(s->Len, 7);
    EXPECT_EQ(s->Sel, 2);
    // The lambda builds the op for the navigate record in place, so only the round-tripped delta
    // is compared.
    EXPECT_EQ(std::get<TEasyNavigateDelta>(MacroOpToUndoRecord([&] {
                                               TMacroOpCollectionItem o;
                                               UndoRecordToMacroOp(l[1], o);
                                               return o;
                                           }()).Data),
              (TEasyNavigateDelta{-2, 5}));
    TMacroOpCollectionItem k, b;
    UndoRecordToMacroOp(l[2], k);
    EXPECT_EQ(std::get<TEasyMacroCode>(MacroOpToUndoRecord(k).Data), (TEasyMacroCode{40, 0}));
    UndoRecordToMacroOp(l[3], b);
    EXPECT_TRUE(b.prDataIsNil && b.prPPointIsNil) << "a selection step keeps both nil flags";
    EXPECT_EQ(std::get<TEasyMacroSelectBlock>(MacroOpToUndoRecord(b).Data),
              TEasyMacroSelectBlock::Make(0, 1, QPoint(6, 9), 12, true));
    TEasyUndoList copy;
    // The copy has new string records, not shared ones, and like the macro step it leaves AData
    // empty.
    CopyUndoList(l, copy);
    ASSERT_EQ(copy.Count(), l.Count());
    EXPECT_NE(copy[0].StringRec(), l[0].StringRec()) << "a deep copy";
    EXPECT_TRUE(copy[0].StringRec()->AData.isEmpty());
}

TEST_F(MacroFile, SavedReadBackAndRotated)
{
    {
        TMacrosCollection c(File());
        // Only the first save of a new file leaves no backup. A duplicate name and an empty undo
        // list are both refused. Each later successful add turns the previous file into the
        // backup.
        EXPECT_TRUE(c.AddMacro(QStringLiteral("first"), SampleList(), true));
        EXPECT_TRUE(QFile::exists(File()));
        EXPECT_FALSE(QFile::exists(Bak())) << "the first save of a fresh installation";
        EXPECT_FALSE(c.AddMacro(QStringLiteral("first"), SampleList(), false)) << "the name exists";
        EXPECT_FALSE(c.AddMacro(QStringLiteral("empty"), TEasyUndoList(), false));
        const QByteArray before = ReadAll(File());
        EXPECT_TRUE(c.AddMacro(QStringLiteral("second"), SampleList(), false));
        EXPECT_EQ(ReadAll(Bak()), before) << "the second save turns the first file into the backup";
    }
    // Reopening reads the titles back in the order the macros were added.
    TMacrosCollection c(File());
    const TArrMacrosSignature t = c.ReadMacrosTitles();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].Name, QStringLiteral("first"));
    EXPECT_EQ(t[1].Name, QStringLiteral("second"));
    QString title = QStringLiteral("first");
    TEasyUndoList l;
    bool save = false;
    // A shortcut of -1 makes ReadMacro look the macro up by title. The save flag comes back true,
    // as it was given to the first AddMacro.
    ASSERT_TRUE(c.ReadMacro(title, -1, l, save));
    EXPECT_TRUE(save);
    ASSERT_EQ(l.Count(), SampleList().Count());
    EXPECT_EQ(l[0].StringRec()->AString, QStringLiteral("h\u00e9<&>\r\nx"));
    // Shortcuts and renames.
    EXPECT_TRUE(c.UpdateMacro(QStringLiteral("second"), QStringLiteral("two"), 0x4000 | 'M'));
    EXPECT_FALSE(c.UpdateMacro(QStringLiteral("two"), QStringLiteral("first"), 0)) << "renaming onto another";
    EXPECT_FALSE(c.UpdateMacro(QStringLiteral("none"), QStringLiteral("x"), 0));
    EXPECT_EQ(c.ReadMacroNameByShortCut(0x4000 | 'M'), QStringLiteral("two"));
    // With the title cleared, ReadMacro finds the macro by its shortcut and writes the title back.
    title.clear();
    ASSERT_TRUE(c.ReadMacro(title, 0x4000 | 'M', l, save));
    EXPECT_EQ(title, QStringLiteral("two"));
    c.DeleteByName(QStringLiteral("first"));
    EXPECT_EQ(c.ReadMacrosTitles().size(), 1);
}

// The four list-level tags appear once. Every per-operation tag appears once for each of the six
// records, including the fields of records whose data is nil.
TEST_F(MacroFile, EveryPropertyIsWritten)
{
    TMacrosCollection c(File());
    ASSERT_TRUE(c.AddMacro(QStringLiteral("m"), SampleList(), false));
    const QString xml = QString::fromUtf8(ReadAll(File()));
    for (const char *p : {"prTitle", "prSaveAfterExec", "prShortCut", "prMacrosList", "prOperation", "prCode",
                          "prLock", "prSingleOp", "prMultiCharUndo", "prDataIsNil", "prDataAString", "prDataAData",
                          "prDataPtX", "prDataPtY", "prDataLen", "prDataSel", "prPPointIsNil", "prPPointX",
                          "prPPointY", "prDataCurSelType", "prDataSelType", "prDataCurPtX", "prDataCurPtY",
                          "prDataCode", "prDataCurEndOfLine"})
        EXPECT_EQ(xml.count(QStringLiteral("<%1>").arg(QLatin1String(p))),
                  QByteArray(p).startsWith("prTitle") || QByteArray(p).startsWith("prSaveAfter") ||
                          QByteArray(p).startsWith("prShortCut") || QByteArray(p) == "prMacrosList"
                      ? 1
                      : SampleList().Count())
            << p;
}

TEST_F(MacroFile, AnEmptiedFileLoadsTheBackup)
{
    {
        TMacrosCollection c(File());
        ASSERT_TRUE(c.AddMacro(QStringLiteral("a"), SampleList(), false));
        ASSERT_TRUE(c.AddMacro(QStringLiteral("b"), SampleList(), false));
    }
    // Leaving the block above destroys the collection, which saves again, so the backup holds both
    // a and b when the file is truncated.
    QFile::resize(File(), 0);
    TMacrosCollection c(File());
    const TArrMacrosSignature t = c.ReadMacrosTitles();
    ASSERT_EQ(t.size(), 2) << "the backup holds the file before the last save";
    EXPECT_EQ(t[1].Name, QStringLiteral("b"));
    // An empty file falls back to the backup and is not reported as unreadable.
    EXPECT_FALSE(c.FileWasUnreadable());
}

TEST_F(MacroFile, AnUnreadableFileIsKeptAsBackupNeverOverwritten)
{
    // The XML stops partway through a title, so the file cannot be parsed.
    const QByteArray broken = "<?xml version = \"1.0\"?><Macros-list><Macros><prTitle>half";
    {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(broken);
    }
    {
        TMacrosCollection c(File());
        EXPECT_TRUE(c.ReadMacrosTitles().isEmpty());
        EXPECT_TRUE(c.FileWasUnreadable());
        // Shut-down saves the empty collection: the broken file becomes the backup.
    }
    // The broken bytes are kept whole in the backup, and the main file now holds the empty
    // collection.
    EXPECT_EQ(ReadAll(Bak()), broken);
    TMacrosCollection c(File());
    EXPECT_TRUE(c.ReadMacrosTitles().isEmpty());
    // The saved empty collection parses cleanly, so the file no longer counts as unreadable.
    EXPECT_FALSE(c.FileWasUnreadable());
}

TEST(MacroPlay, UntilTheEndOfTheFile)
{
    // A macro that handles one line and moves down one: stops after the last.
    int caret = 0, lines = 5, played = 0;
    // The macro runs again while the caret line or the line count changes. Here the caret goes 1,
    // 2, 3, 4, then stays at 4 on the fifth run, which ends the loop at 5 runs.
    auto play = [&] {
        ++played;
        // The min keeps the caret on the last line, so the last run changes nothing and the loop
        // stops.
        caret = std::min(caret + 1, lines - 1);
    };
    EXPECT_EQ(PlayMacroToEnd(play, [&] { return caret; }, [&] { return lines; }), 5);
    // One that neither moves the caret line nor changes the text runs once.
    caret = 2;
    played = 0;
    // This macro changes neither the caret line nor the line count, so it runs exactly once.
    EXPECT_EQ(PlayMacroToEnd([&] { ++played; }, [&] { return caret; }, [&] { return lines; }), 1);
    // One that deletes a line each run (the caret stays): runs while lines shrink.
    lines = 4;
    caret = 0;
    // The line count falls 4, 3, 2, 1 and then stays at 1, so the fourth run is the last.
    EXPECT_EQ(PlayMacroToEnd([&] { lines = std::max(lines - 1, 1); }, [&] { return caret; }, [&] { return lines; }),
              4);
}
