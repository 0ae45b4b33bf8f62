/*
 * Tests the undo/redo engine and macro recorder through TUndoTestSource, which holds lines, caret,
 * selection, per-character data and a Modified flag. A seeded mt19937 drives hundreds of random
 * edits. Undoing all of them must restore the starting text and redoing all must reach the final
 * text, under each mix of the UndoOnlyChanges and GroupUndo options. Smaller tests pin single
 * rules: how typed runs merge, Modified against the saved point, the selection after undoing a
 * block delete, when the redo list is dropped, surrogate pairs, record payloads, and macro replay
 * on another text through OnExecuteMacroOperation.
 */
#include "easyundo.h"
#include "undotestsource.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString RandomWord(std::mt19937 &rnd)
{
    static const char16_t *const words[] = {u"let", u"x", u"width", u"é", u"\U0001F600", u"_a1", u"<div>", u"-"};
    // The modulo must match the eight entries. The list mixes a non-ASCII letter, a surrogate
    // pair, markup and punctuation, so edits also meet multi-unit characters.
    return QString::fromUtf16(words[rnd() % 8]);
}

QPoint RandomPoint(const TUndoTestSource &s, std::mt19937 &rnd)
{
    // Lines must not be empty, or the modulo divides by zero. The column may equal the line
    // length, which is the caret after the last character.
    const int y = int(rnd() % s.Lines.size());
    const QString &l = s.Lines[size_t(y)];
    int x = int(rnd() % (l.size() + 1));
    // Users place the caret between characters, not inside a pair.
    if (x > 0 && x < l.size() && l[x].isLowSurrogate())
        --x;
    return QPoint(x, y);
}

// Flat length from P to the end of the text, breaks counting 2.
int FlatRest(const TUndoTestSource &s, QPoint p)
{
    // Example: with lines "ab" and "c" and p = (1, 0), n = 1 + (2 + 1) = 4. The sum is kept in
    // qint64 and capped at 2^30, so the int result cannot overflow.
    qint64 n = s.Lines[size_t(p.y())].size() - p.x();
    for (size_t i = size_t(p.y()) + 1; i < s.Lines.size(); ++i)
        n += 2 + s.Lines[i].size();
    return int(std::min<qint64>(n, 1 << 30));
}

void RandomEdit(TUndoTestSource &s, std::mt19937 &rnd)
{
    // There are nine outcomes. Cases 5 and 6 share the block delete, so it comes twice as often,
    // and cases 1 to 4 act at the current caret without moving it.
    switch (rnd() % 9) {
    case 0: { // a typing run
        const QPoint p = RandomPoint(s, rnd);
        s.JumpTo(p.x(), p.y());
        s.Type(RandomWord(rnd));
        break;
    }
    case 1:
        s.Type(QStringLiteral(" "));
        s.Type(RandomWord(rnd));
        break;
    case 2:
        s.Enter();
        break;
    case 3:
        s.DeleteKey();
        break;
    case 4:
        s.Backspace();
        break;
    case 5:
    case 6: { // a block, within one line or across many
        const QPoint p = RandomPoint(s, rnd);
        const int rest = FlatRest(s, p);
        if (rest <= 0)
            break;
        // The length is a target from 1 to min(rest, 60). The walk below may overshoot it by one
        // unit to keep a pair or a break whole.
        int len = 1 + int(rnd() % std::min(rest, 60));
        // Whole characters and whole line breaks only.
        QPoint end = p;
        // left counts down the target while len recounts what is really covered. Example: with
        // left = 1 at a line end, the break adds 2, so len = 2 and left = -1.
        int left = len;
        len = 0;
        while (left > 0) {
            const QString &l = s.Lines[size_t(end.y())];
            if (end.x() < l.size()) {
                // A high surrogate followed by its low half moves two units. A lone high surrogate
                // at the line end moves one.
                const int step = l[end.x()].isHighSurrogate() && end.x() + 1 < l.size() ? 2 : 1;
                end.rx() += step;
                len += step;
                left -= step;
            } else if (end.y() + 1 < int(s.Lines.size())) {
                end = QPoint(0, end.y() + 1);
                len += 2;
                left -= 2;
            } else {
                break;
            }
        }
        if (len == 0)
            break;
        // Both deletion forms are picked at random so that each record path is exercised.
        if (rnd() % 2)
            s.DeleteSelection(p, len);
        else
            s.DeleteSelectionByLines(p, len);
        break;
    }
    case 7: { // a paste, sometimes of several lines
        const QPoint p = RandomPoint(s, rnd);
        s.JumpTo(p.x(), p.y());
        QString text = RandomWord(rnd);
        // Adds zero to two more words, joined by CRLF, so some pastes span up to three lines.
        for (int i = int(rnd() % 3); i > 0; --i)
            text += QStringLiteral("\r\n") + RandomWord(rnd);
        s.Paste(text);
        break;
    }
    default: { // caret moves only
        const QPoint p = RandomPoint(s, rnd);
        s.JumpTo(p.x(), p.y());
        break;
    }
    }
}

} // namespace

TEST(Undo, RandomEditsUndoToOriginalAndRedoToFinal)
{
    struct Case {
        bool undoOnlyChanges;
        bool groupUndo;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Four option mixes times seeds 1 to 3 give twelve runs, and SCOPED_TRACE names the failing
    // one.
    for (const Case &c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << "onlyChanges=" << c.undoOnlyChanges << " group=" << c.groupUndo
                                            << " seed=" << seed);
            std::mt19937 rnd(seed);
            TUndoTestSource s;
            s.Options.UndoOnlyChanges = c.undoOnlyChanges;
            s.Options.GroupUndo = c.groupUndo;
            // The start text holds a blank line and a surrogate pair at the start of the last
            // line.
            s.SetText(QStringLiteral("function f(a) {\n  return a;\n}\n\n\U0001F600 end"));
            const QString original = s.Text();
            for (int i = 0; i < 500; ++i)
                RandomEdit(s, rnd);
            const QString final = s.Text();
            // If 500 edits left the text unchanged, the undo checks below would prove nothing.
            ASSERT_NE(final, original);
            s.UndoAll();
            ASSERT_EQ(s.Text(), original);
            // After undoing everything the text is back at its unmodified start, so Modified must
            // clear. Redo must then set it again.
            EXPECT_FALSE(s.Modified);
            s.RedoAll();
            ASSERT_EQ(s.Text(), final);
            EXPECT_TRUE(s.Modified);
            // Half way back and forth again.
            for (int i = 0; i < 50; ++i)
                s.Undo.Undo();
            // Undoing only 50 steps and redoing all checks that redo works from a point in the
            // middle of the history.
            s.RedoAll();
            EXPECT_EQ(s.Text(), final);
        }
    }
}

TEST(Undo, SaveEditUndoLeavesUnmodified)
{
    for (bool onlyChanges : {false, true}) {
        TUndoTestSource s;
        // UndoAfterSave keeps the history across the save. Modified must then follow the saved
        // point in both directions: clear at "xyabc" and set before and after it.
        s.Options.UndoAfterSave = true;
        s.Options.UndoOnlyChanges = onlyChanges;
        s.SetText(QStringLiteral("abc"));
        s.Type(QStringLiteral("xy"));
        s.SaveToFile();
        EXPECT_FALSE(s.Modified);
        s.Type(QStringLiteral("."));
        EXPECT_TRUE(s.Modified);
        s.Undo.Undo();
        EXPECT_EQ(s.Text(), QStringLiteral("xyabc"));
        EXPECT_FALSE(s.Modified) << onlyChanges;
        // Back past the saved point and forward to it again.
        s.Undo.Undo();
        EXPECT_EQ(s.Text(), QStringLiteral("abc"));
        EXPECT_TRUE(s.Modified);
        s.Undo.Redo();
        EXPECT_EQ(s.Text(), QStringLiteral("xyabc"));
        EXPECT_FALSE(s.Modified);
    }
}

TEST(Undo, TypedRunIsOneStepAndBlankStartsAnother)
{
    TUndoTestSource s;
    s.Type(QStringLiteral("hello world"));
    // Without GroupUndo the typing splits at the blank: undo takes "world", then the blank, then
    // "hello".
    const char *steps[] = {"hello ", "hello", ""};
    for (const char *want : steps) {
        s.Undo.Undo();
        EXPECT_EQ(s.Text(), QLatin1String(want));
    }
    EXPECT_FALSE(s.Undo.UndoAvailable());
    s.Undo.Redo();
    EXPECT_EQ(s.Text(), QStringLiteral("hello"));

    // Merging updates of one operation takes the whole typing back at once.
    TUndoTestSource g;
    g.Options.GroupUndo = true;
    g.Type(QStringLiteral("hello world"));
    g.Undo.Undo();
    // With GroupUndo the whole run is one step and a single undo empties the text.
    EXPECT_EQ(g.Text(), QString());
}

TEST(Undo, GroupIsOneStepAfterAnActionOfTheSameOperation)
{
    for (bool group : {false, true}) {
        TUndoTestSource s;
        s.Options.GroupUndo = group;
        s.Type(QStringLiteral("a"));
        // An insert that records a group of its own, as inserting inside a tab does.
        s.BeginSourceUpdate(oprInsert);
        s.Undo.LockUndo();
        s.InsertString(QStringLiteral("b"));
        s.Navigate(1, 0);
        s.Undo.UnlockUndo();
        s.EndSourceUpdate();
        s.Undo.Undo();
        // Merging updates of one operation takes the typing along; otherwise
        // the group goes alone.
        EXPECT_EQ(s.Text(), group ? QString() : QStringLiteral("a")) << group;
        s.RedoAll();
        EXPECT_EQ(s.Text(), QStringLiteral("ab")) << group;
    }
}

TEST(Undo, UndoOfDeletedSelectionSelectsIt)
{
    struct Case {
        const char *what;
        bool byLines;
        bool onlyChanges;
    } cases[] = {{"one block", false, false}, {"line by line", true, false}, {"only changes", true, true}};
    for (const Case &c : cases) {
        TUndoTestSource s;
        s.Options.UndoOnlyChanges = c.onlyChanges;
        s.SetText(QStringLiteral("abc\ndef\nghi"));
        // "bc", the break, "def", the break, "g": 2 + 2 + 3 + 2 + 1.
        if (c.byLines)
            s.DeleteSelectionByLines(QPoint(1, 0), 10);
        else
            s.DeleteSelection(QPoint(1, 0), 10);
        EXPECT_EQ(s.Text(), QStringLiteral("ahi")) << c.what;
        s.Undo.Undo();
        EXPECT_EQ(s.Text(), QStringLiteral("abc\ndef\nghi")) << c.what;
        // Undo selects the restored range with the same start and the same flat length, breaks
        // counting 2, for each deletion form.
        EXPECT_EQ(s.SelStart, QPoint(1, 0)) << c.what;
        EXPECT_EQ(s.SelLength, 10) << c.what;
        s.Undo.Redo();
        EXPECT_EQ(s.Text(), QStringLiteral("ahi")) << c.what;
    }
}

TEST(Undo, NewEditDropsRedoButCaretMovesKeepIt)
{
    TUndoTestSource s;
    s.Type(QStringLiteral("ab"));
    s.Undo.Undo();
    ASSERT_TRUE(s.Undo.RedoAvailable());
    s.JumpTo(0, 0);
    // A bare caret jump keeps the redo list. Only the new edit on the next lines drops it.
    EXPECT_TRUE(s.Undo.RedoAvailable());
    s.Type(QStringLiteral("c"));
    EXPECT_FALSE(s.Undo.RedoAvailable());
    EXPECT_TRUE(s.Undo.Redos().IsEmpty());
}

TEST(Undo, OnlyChangesPutsCaretAtEachChange)
{
    TUndoTestSource s;
    s.Options.UndoOnlyChanges = true;
    s.SetText(QStringLiteral("one\ntwo\nthree"));
    s.JumpTo(1, 0);
    s.Type(QStringLiteral("X"));
    s.JumpTo(2, 2);
    s.Type(QStringLiteral("Y"));
    s.JumpTo(0, 1);
    // With UndoOnlyChanges the trailing jump is not a step of its own. The first undo takes it
    // with the Y and puts the caret where the Y was typed, (2, 2).
    s.Undo.Undo(); // the bare caret moves, then the Y
    EXPECT_EQ(s.Text(), QStringLiteral("oXne\ntwo\nthree"));
    EXPECT_EQ(s.Caret, QPoint(2, 2));
    s.Undo.Undo();
    EXPECT_EQ(s.Text(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(s.Caret, QPoint(1, 0));
}

TEST(Undo, NeverSplitsSurrogatePair)
{
    // Each half typed as its own key press: one record per half.
    const QString face = QStringLiteral("\U0001F600");
    const QString x = QStringLiteral("x");
    struct Case {
        const char *what;
        bool group;
        std::vector<QString> steps; // the text after each undo
    } cases[] = {{"steps", false, {x + face, x, QString()}}, {"merged", true, {QString()}}};
    for (const Case &c : cases) {
        TUndoTestSource s;
        s.Options.GroupUndo = c.group;
        s.Type(x);
        s.Type(face.left(1));
        s.Type(face.mid(1));
        s.Type(QStringLiteral(" "));
        const QString typed = s.Text();
        for (const QString &want : c.steps) {
            s.Undo.Undo();
            EXPECT_EQ(s.Text().toStdString(), want.toStdString()) << c.what;
        }
        s.Undo.Redo();
        if (!c.group)
            EXPECT_EQ(s.Text().toStdString(), x.toStdString()) << c.what;
        // Each redo restores one undone step in the same order: the x, then the whole face, and
        // RedoAll adds the blank.
        s.Undo.Redo();
        if (!c.group)
            EXPECT_EQ(s.Text().toStdString(), (x + face).toStdString()) << c.what;
        s.RedoAll();
        EXPECT_EQ(s.Text(), typed) << c.what;
    }
}

TEST(Undo, BlockDeleteIsOneRecord)
{
    TUndoTestSource s;
    QStringList lines;
    // 10000 lines make the deletion large enough to show that its record count does not grow with
    // its size.
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    s.SetText(lines.join(u'\n'));
    const QString original = s.Text();
    int len = 0;
    for (int i = 0; i < 5000; ++i)
        len += int(lines[i].size()) + 2;
    s.DeleteSelection(QPoint(0, 0), len);
    EXPECT_EQ(s.Lines.size(), 5000u);
    int records = 0;
    for (const TEasyUndoRecord &r : s.Undo.Undos().Items())
        records += r.IsEditRecord();
    EXPECT_EQ(records, 1);
    s.Undo.Undo();
    EXPECT_EQ(s.Text(), original);
    EXPECT_EQ(s.SelLength, len);
    s.Undo.Redo();
    EXPECT_EQ(s.Lines.front(), QStringLiteral("line 5000"));
}

TEST(Undo, DataUpdatesAndOptionsGuards)
{
    TUndoTestSource s;
    s.SetText(QStringLiteral("abcd"));
    s.PutDataAt(QPoint(1, 0), QStringLiteral("\x05\x06"));
    EXPECT_EQ(s.Data[0].mid(1, 2), QStringLiteral("\x05\x06"));
    s.Undo.Undo();
    // Undo puts back the data that was there before the write, which here is two 0xFFFF units.
    EXPECT_EQ(s.Data[0].mid(1, 2), QString(2, QChar(0xFFFF)));

    // Read-only sources and switched-off undo do nothing.
    s.Type(QStringLiteral("q"));
    s.IsReadOnly = true;
    // A read-only source ignores Undo, so the typed "q" stays.
    s.Undo.Undo();
    EXPECT_EQ(s.Text(), QStringLiteral("qabcd"));
    s.IsReadOnly = false;
    s.Options.AllowUndo = false;
    // With AllowUndo off, undo reports nothing available and Undo changes nothing.
    EXPECT_FALSE(s.Undo.UndoAvailable());
    s.Undo.Undo();
    EXPECT_EQ(s.Text(), QStringLiteral("qabcd"));
}

TEST(UndoList, RecordsAndPayloads)
{
    TUndoTestSource s;
    TEasyUndoList &list = s.Undo.Undos();
    EXPECT_FALSE(list.HasEditRecordFrom(0));
    s.JumpTo(0, 0);
    s.Type(QStringLiteral("a"));
    // Typing "a" after the jump leaves two records: the insert with an int payload of 1, then a
    // navigate record whose delta is {1, 0}.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].Operation, oprInsert);
    EXPECT_EQ(list[0].CurOperation, oprInsert);
    EXPECT_TRUE(list[0].SingleOperation);
    EXPECT_EQ(list[0].MultiCharUndo, 1);
    EXPECT_EQ(std::get<int32_t>(list[0].Data), 1);
    EXPECT_EQ(list[1].Operation, oprNavigate);
    EXPECT_FALSE(list[1].SingleOperation);
    EXPECT_EQ(std::get<TEasyNavigateDelta>(list[1].Data), (TEasyNavigateDelta{1, 0}));
    // A negative start still finds the edit record at index 0, while a search from index 1 sees
    // only the navigate record.
    EXPECT_TRUE(list.HasEditRecordFrom(-5));
    EXPECT_FALSE(list.HasEditRecordFrom(1));
    list.FreeRecordData(1);
    EXPECT_TRUE(list[1].IsBare());
    // Three DeleteLast calls on two records must leave the list empty.
    list.DeleteLast();
    list.DeleteLast();
    list.DeleteLast();
    EXPECT_TRUE(list.IsEmpty());

    struct Case {
        TEasyOperation op;
        bool code;
    } cases[] = {{oprMacroNavigating, true}, {oprMacroDelete, true}, {oprMacroProcessBlock, true},
                 {oprMacroSetSelection, true}, {oprMacroProcessKey, true}, {oprInsert, false}};
    for (const Case &c : cases) {
        // The five macro operations store a TEasyMacroCode with MultiCharUndo 0. Any other
        // operation stores the plain int with MultiCharUndo 1.
        s.Undo.AddMacroRecordEx2(c.op, 42, 1);
        const TEasyUndoRecord &r = s.Undo.MacroList().Last();
        if (c.code) {
            EXPECT_EQ(std::get<TEasyMacroCode>(r.Data), (TEasyMacroCode{42, 0})) << c.op;
            EXPECT_EQ(r.MultiCharUndo, 0);
        } else {
            EXPECT_EQ(std::get<int32_t>(r.Data), 42);
            EXPECT_EQ(r.MultiCharUndo, 1);
        }
    }

    // Make packs 1 as the low byte and 2 as the high byte of FirstValue (0x0201), and puts 9 and
    // the flag at bytes 12 and 13. The anchor row 70000, above 16 bits, must come back unchanged.
    const TEasyMacroSelectBlock block = TEasyMacroSelectBlock::Make(1, 2, QPoint(300, 70000), 9, true);
    EXPECT_EQ(block.Anchor(), QPoint(300, 70000));
    EXPECT_EQ(block.FirstValue(), 0x0201);
    EXPECT_EQ(block.Bytes[12], 9);
    EXPECT_EQ(block.Bytes[13], 1);

    // Per the checks: a single ASCII letter gives 1, blanks give 2, and both a longer word and a
    // single non-ASCII letter give 0.
    EXPECT_EQ(EasyInsertRunClass(QStringLiteral("a")), 1);
    EXPECT_EQ(EasyInsertRunClass(QStringLiteral("ab")), 0);
    EXPECT_EQ(EasyInsertRunClass(QStringLiteral(" \t")), 2);
    EXPECT_EQ(EasyInsertRunClass(QStringLiteral("é")), 0);
}

namespace {

constexpr int kCmdNextLineStart = 7;

// A view's replay handler: typed strings are typed again, navigation codes
// move the caret.
void InstallReplay(TUndoTestSource &s)
{
    // The lambda captures the source by reference, so the source must outlive any playback. Id 7
    // carries a stored string record that is typed again; id 1 with this test's navigation code
    // moves to the start of the next line.
    s.Undo.OnExecuteMacroOperation = [&s](int id, int code, const TEasyUndoData &data) {
        if (id == 7) {
            const auto rec = std::get<std::shared_ptr<const TStoreStringRec>>(data);
            s.Type(rec->AString);
        } else if (id == 1 && code == kCmdNextLineStart) {
            s.JumpTo(0, s.Caret.y() + 1);
        }
    };
}

// Types while recording, as the view does.
void RecordType(TUndoTestSource &s, const QString &text)
{
    // One record per UTF-16 unit. Pt is taken before typing, so it holds the insertion point.
    for (QChar c : text) {
        TStoreStringRec rec;
        rec.AString = QString(c);
        rec.Pt = s.Caret;
        s.Undo.AddMacroRecord(oprKeyPressDoInsertString,
                              std::shared_ptr<const TStoreStringRec>(std::make_shared<TStoreStringRec>(rec)), 0);
        s.Type(QString(c));
    }
}

} // namespace

TEST(Macro, RecordedKeystrokesReplayOnAnotherText)
{
    TUndoTestSource rec;
    InstallReplay(rec);
    rec.SetText(QStringLiteral("first\nsecond"));
    rec.JumpTo(5, 0);
    rec.Undo.StartRecordingMacro();
    EXPECT_EQ(rec.Undo.MacroState(), TEasyEditSourceMacroState::csRecordingMacro);
    RecordType(rec, QStringLiteral(";"));
    // DeleteKey at the line end joins "second" onto the first line, and Enter breaks it again. The
    // source records both itself, but the view's move to the next line start must be added by
    // hand.
    rec.DeleteKey(); // a join, recorded by the source itself
    rec.Enter();     // a break, then the view's caret move
    rec.Undo.AddMacroRecordEx2(oprMacroNavigating, kCmdNextLineStart, 0);
    RecordType(rec, QStringLiteral("// "));
    rec.Undo.StopRecordingMacro();
    EXPECT_EQ(rec.Text(), QStringLiteral("first;\n// second"));

    // The host copies the records; another document plays them.
    TUndoTestSource play;
    InstallReplay(play);
    play.SetText(QStringLiteral("alpha\nbeta\ngamma"));
    play.JumpTo(5, 0);
    // Playing from column 5 of a different first line repeats the same edits at the same relative
    // places.
    play.Undo.MacroList().Assign(rec.Undo.MacroList().Items());
    play.Undo.PlayMacro();
    EXPECT_EQ(play.Undo.MacroState(), TEasyEditSourceMacroState::csNoAction);
    EXPECT_EQ(play.Text(), QStringLiteral("alpha;\n// beta\ngamma"));
    // The replayed edit is undoable like typing.
    play.UndoAll();
    EXPECT_EQ(play.Text(), QStringLiteral("alpha\nbeta\ngamma"));

    // Playing on a read-only source does nothing and leaves no state.
    play.IsReadOnly = true;
    play.Undo.PlayMacro();
    EXPECT_EQ(play.Text(), QStringLiteral("alpha\nbeta\ngamma"));
    EXPECT_EQ(play.Undo.MacroState(), TEasyEditSourceMacroState::csNoAction);
}
