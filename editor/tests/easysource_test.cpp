// The text source: update protocol, caret rules, primitives, Modified, files.
#include "sourcetesthelpers.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace {

// Base options for most cases: auto indent and undo, without srBeyondEol or srBeyondEof, so the
// caret stays inside the text unless a case adds those flags.
constexpr TEasySourceOptions kNoEol = srAutoIndent | srAllowUndo;

// A source with a stand-in undo list: counts records so that Modified,
// the saved point and the list clearing can be watched.
class UndoSource : public TEasyEditSource
{
public:
    // One recorded entry: the operation kind and the payload the source handed over.
    struct Rec
    {
        TEasyOperation Op;
        TEasyUndoPayload Payload;
    };
    // Undo gathers what AddUndoRecord receives; nothing here adds to Redo, so RedoCount stays 0
    // and only the clear counters show redo activity.
    std::vector<Rec> Undo, Redo;
    // Count the calls of each clearing hook, so a case can tell which list the source asked to
    // drop.
    int RedoClears = 0, UndoClears = 0, AllClears = 0;
    bool Lists = true;

protected:
    void AddUndoRecord(TEasyOperation Op, const TEasyUndoPayload &P) override { Undo.push_back({Op, P}); }
    void ClearUndoLists() override
    {
        ++AllClears;
        Undo.clear();
        Redo.clear();
    }
    void ClearUndoList() override
    {
        ++UndoClears;
        Undo.clear();
    }
    void ClearRedoList() override
    {
        ++RedoClears;
        Redo.clear();
    }
    int UndoCount() const override { return int(Undo.size()); }
    int RedoCount() const override { return int(Redo.size()); }
    // Navigation and block-undo markers don't count as edits; every other recorded operation does.
    bool IsEditRecord(bool R, int I) const override
    {
        const auto op = (R ? Redo : Undo)[size_t(I)].Op;
        return op != oprNavigate && op != oprBlockUndo;
    }
    bool HasUndoLists() const override { return Lists; }
};

// Builds a QStringList from UTF-8 literals, so the multi-byte sequences in the cases become real
// characters.
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList r;
    for (const char *l : lines)
        r << QString::fromUtf8(l);
    return r;
}

} // namespace

TEST(Source, DefaultsMatchTheStoredValues)
{
    TEasyEditSource s;
    EXPECT_EQ(s.Options(), 66947u);
    EXPECT_EQ(s.SpellTokens(), (QStringList{QStringLiteral("tstring"), QStringLiteral("tcomment")}));
    EXPECT_EQ(s.StringTokens(), QStringList{QStringLiteral("tstring")});
    // The delimiter set holds character 0 and the blank (32) but not 1, and both the invalid
    // syntax line and the saved point start at -1.
    EXPECT_TRUE(s.Delimiters().test(0) && s.Delimiters().test(32) && !s.Delimiters().test(1));
    EXPECT_EQ(s.SupportedBrackets(), EasyCharSet("()[]{}"));
    EXPECT_EQ(s.InvalidSyntaxLine(), -1);
    EXPECT_EQ(s.SavedPoint(), -1);
}

// One notification per outermost update, to every view, with its states and range.
TEST(Source, OneNotificationPerOutermostUpdate)
{
    TEasyEditSource s;
    s.SetStrings(L({"abc", "def", "ghi"}));
    FakeView a(s), b(s);
    s.BeginSourceUpdate(oprOther);
    s.JumpTo(1, 1);
    s.InsertString(QStringLiteral("xy"));
    s.BeginSourceUpdate(oprOther);
    s.JumpTo(0, 2);
    s.DeleteString(1);
    s.EndSourceUpdate();
    // Closing the inner update sends nothing; only the outer EndSourceUpdate notifies.
    EXPECT_TRUE(a.Ends().empty());
    s.EndSourceUpdate();
    // Every attached view gets the same single notification, and it has no count change because no
    // line was added or removed.
    for (const FakeView *v : {&a, &b}) {
        const std::vector<SeenNotification> ends = v->Ends();
        ASSERT_EQ(ends.size(), 1u);
        const SeenNotification &n = ends[0];
        EXPECT_EQ(n.State & (csEdit | csPositionChanged | csModifiedChanged),
                  csEdit | csPositionChanged | csModifiedChanged);
        EXPECT_FALSE(n.State & csCountChanged);
        EXPECT_EQ(n.FirstLine, 1);
        EXPECT_EQ(n.LastLine, 2);
        EXPECT_EQ(n.OldPos, QPoint(0, 0));
        EXPECT_EQ(n.Pos, QPoint(0, 2));
        // Each primitive reported its shift to the views at once.
        EXPECT_EQ(v->CodedCount(oprUpdateBlock), 2);
    }
    EXPECT_EQ(LinesOf(s), L({"abc", "dxyef", "hi"}));
    // Finds the first coded oprUpdateBlock the view saw, the one InsertString sent, and checks the
    // rectangle and delta it carried.
    const auto &shift = a.Seen[size_t(std::find_if(a.Seen.begin(), a.Seen.end(), [](const SeenNotification &n) {
                                          return n.Coded && n.Code == oprUpdateBlock;
                                      }) - a.Seen.begin())];
    EXPECT_EQ(shift.Rect, QRect(QPoint(1, 1), QPoint(2, 0)));
    EXPECT_EQ(shift.Delta, QPoint(-1, -1));

    // A line break changes the count; nothing raised, nothing sent.
    a.Seen.clear();
    // Outside an explicit update a primitive makes an update of its own; with the line count
    // changed, the reported range runs to EasyMaxInt.
    s.BreakString();
    ASSERT_EQ(a.Ends().size(), 1u);
    EXPECT_TRUE(a.Ends()[0].State & csCountChanged);
    EXPECT_EQ(a.Ends()[0].LastLine, EasyMaxInt);
    a.Seen.clear();
    s.BeginSourceUpdate(oprOther);
    s.EndSourceUpdate();
    EXPECT_TRUE(a.Seen.empty());
}

// Each case jumps to From first and then to Jump, because the direction of the move decides where
// a caret inside a tab or a surrogate pair lands. A tab runs to column 8: moving left to 3 lands
// on 0, and moving right to 5 lands on 8. The pair at columns 1-2 sends a caret arriving from the
// left to 3, and one from the right or from another line to 1.
TEST(Source, CaretRules)
{
    struct Case
    {
        const char *Name;
        TEasySourceOptions Options;
        QStringList Lines;
        QPoint From;
        QPoint Jump;
        QPoint Want;
    };
    // The tab cases keep tabs in the text and add srAlwaysOnTabs, under which the caret is moved
    // off a tab's inside.
    const TEasySourceOptions tabs = kNoEol | srUseTab | srAlwaysOnTabs;
    const Case cases[] = {
        {"clamped to the line end", kNoEol, L({"abcde", "x"}), {0, 0}, {100, 0}, {5, 0}},
        {"beyond the end allowed", kNoEol | srBeyondEol, L({"abcde"}), {0, 0}, {100, 0}, {100, 0}},
        {"below the text: end of last line", kNoEol, L({"a", "bcd"}), {0, 0}, {0, 7}, {3, 1}},
        {"below the text allowed", kNoEol | srBeyondEof, L({"a", "bcd"}), {0, 0}, {0, 7}, {0, 7}},
        {"negative moves stop at 0", kNoEol, L({"abc", "d"}), {2, 1}, {-5, -5}, {0, 0}},
        {"inside a tab: onto it", tabs, L({"\tabc"}), {10, 0}, {3, 0}, {0, 0}},
        {"inside a tab: after it", tabs, L({"\tabc"}), {0, 0}, {5, 0}, {8, 0}},
        {"into a pair from the left: past it", kNoEol, L({"a\xF0\x9F\x98\x80" "b"}), {0, 0}, {2, 0}, {3, 0}},
        {"into a pair from the right: before it", kNoEol, L({"a\xF0\x9F\x98\x80" "b"}), {4, 0}, {2, 0}, {1, 0}},
        {"down into a pair: before it", kNoEol, L({"abc", "a\xF0\x9F\x98\x80" "b"}), {2, 0}, {2, 1}, {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource s;
        s.SetOptions(c.Options);
        s.SetStrings(c.Lines);
        s.JumpTo(c.From.x(), c.From.y());
        s.JumpTo(c.Jump.x(), c.Jump.y());
        EXPECT_EQ(s.CurrentPosition(), c.Want);
    }
}

// A surrogate pair spans two columns: MoveRight from 1 reaches 3 and MoveLeft goes back to 1.
// DeleteString(1) at 1 and DeleteLeft at 3 each remove both units, leaving "ab".
TEST(Source, ArrowsAndBackspaceTreatAPairAsOneCharacter)
{
    TEasyEditSource s;
    s.SetOptions(kNoEol);
    s.SetStrings(L({"a\xF0\x9F\x98\x80" "b"}));
    s.JumpTo(1, 0);
    s.MoveRight();
    EXPECT_EQ(s.CurrentPosition().x(), 3);
    s.MoveLeft();
    EXPECT_EQ(s.CurrentPosition().x(), 1);
    s.DeleteString(1); // the whole pair
    EXPECT_EQ(s.Strings().GetStr(0), QStringLiteral("ab"));
    s.SetStrings(L({"a\xF0\x9F\x98\x80" "b"}));
    s.JumpTo(3, 0);
    s.DeleteLeft();
    EXPECT_EQ(s.Strings().GetStr(0), QStringLiteral("ab"));
    EXPECT_EQ(s.CurrentPosition().x(), 1);
}

// Before the caret passes a line end, each view gets one coded oprNavigate. The view's
// NavigateAnswer is added to the starting column and the result is clamped at 0, so -90 from
// column 0 gives 0 and 20 from column 0 gives 20.
TEST(Source, ViewsAreAskedBeforeTheCaretPassesALineEnd)
{
    TEasyEditSource s;
    s.SetStrings(L({"abcde"}));
    FakeView v(s);
    // With the view's answer left unchanged, the jump reaches column 100.
    s.JumpTo(100, 0);
    EXPECT_EQ(v.CodedCount(oprNavigate), 1);
    EXPECT_EQ(s.CurrentPosition(), QPoint(100, 0));
    v.NavigateAnswer = QPoint(-90, 0); // a wrapping view maps the move
    s.JumpTo(0, 0);
    s.JumpTo(100, 0);
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0)); // the answer, -90 from column 0, stops at 0
    v.NavigateAnswer = QPoint(20, 0);
    s.JumpTo(100, 0);
    EXPECT_EQ(s.CurrentPosition(), QPoint(20, 0));
}

// A Navigate to the caret's own spot still ends with exactly csPositionChanged.
TEST(Source, NavigateWithoutMoveStillReportsThePosition)
{
    TEasyEditSource s;
    s.SetStrings(L({"abc"}));
    FakeView v(s);
    s.Navigate(0, 0);
    ASSERT_EQ(v.Ends().size(), 1u);
    EXPECT_EQ(v.Ends()[0].State, csPositionChanged);
}

// Each case places the caret and only then attaches a view, so the jump isn't seen. It runs one
// primitive and compares the lines, whether any notification came and, for inserts and deletes,
// that the caret stayed put.
TEST(Source, Primitives)
{
    struct Case
    {
        const char *Name;
        TEasySourceOptions Options;
        QStringList Lines;
        QPoint Caret;
        std::function<void(TEasyEditSource &)> Edit;
        QStringList Want;
        bool Notified;
    };
    const TEasySourceOptions eol = kNoEol | srBeyondEol;
    // Worked numbers: inserting "ab" at 6 pads "abc" with three blanks. Inserting into a tab at 3
    // leaves three blanks before "y" and keeps the tab, so "x" stays at column 8. Joining at 7
    // pads "abc" with four blanks. Backspace at 6 unindents to the 2 of the line above. Auto
    // indent to 10 with optimal fill writes one tab to column 8 and two blanks.
    const Case cases[] = {
        {"insert beyond the end pads", eol, L({"abc"}), {6, 0}, [](auto &s) { s.InsertString("ab"); },
         L({"abc   ab"}), true},
        {"insert below the text appends lines", eol | srBeyondEof, L({"a"}), {1, 2},
         [](auto &s) { s.InsertString("z"); }, L({"a", "", " z"}), true},
        {"insert with tabs kept, inside a tab", kNoEol | srUseTab, L({"\tx"}), {3, 0},
         [](auto &s) { s.InsertString("y"); }, L({"   y\tx"}), true},
        {"delete at the line end", eol, L({"abc"}), {3, 0}, [](auto &s) { s.DeleteString(1); }, L({"abc"}), false},
        {"delete beyond the line end", eol, L({"abc"}), {5, 0}, [](auto &s) { s.DeleteString(2); }, L({"abc"}),
         false},
        {"delete to the line end", eol, L({"abcdef"}), {2, 0}, [](auto &s) { s.DeleteString(EasyMaxInt); },
         L({"ab"}), true},
        {"delete splits a tab", kNoEol | srUseTab, L({"\tx"}), {2, 0}, [](auto &s) { s.DeleteString(1); },
         L({"  x"}), true},
        {"join on the last line", eol, L({"ab", "cd"}), {2, 1}, [](auto &s) { s.JoinStrings(); }, L({"ab", "cd"}),
         false},
        {"join left of the end", eol, L({"abcd", "ef"}), {1, 0}, [](auto &s) { s.JoinStrings(); },
         L({"abcd", "ef"}), false},
        {"join beyond the end fills", eol, L({"abc", "de"}), {7, 0}, [](auto &s) { s.JoinStrings(); },
         L({"abc    de"}), true},
        {"break an empty source", eol, QStringList(), {0, 0}, [](auto &s) { s.BreakString(); }, L({"", ""}), true},
        {"break keeps blanks on the new line", eol, L({"abc  "}), {3, 0}, [](auto &s) { s.BreakString(); },
         L({"abc", "  "}), true},
        {"break trims the kept part", eol, L({"ab  cd"}), {4, 0}, [](auto &s) { s.BreakString(); },
         L({"ab", "cd"}), true},
        {"add a line", eol, L({"a", "b"}), {0, 0}, [](auto &s) { s.AddString(1, "new"); }, L({"a", "new", "b"}),
         true},
        {"add a first line", eol, L({"a"}), {0, 0}, [](auto &s) { s.AddString(0, "new"); }, L({"new", "a"}), true},
        {"backspace unindents", eol | srBackUnindents, L({"  a", "      b"}), {6, 1},
         [](auto &s) { s.DeleteLeft(); }, L({"  a", "  b"}), true},
        {"backspace at column 0", eol, L({"a", "bc"}), {0, 1}, [](auto &s) { s.DeleteLeft(); }, L({"a", "bc"}),
         false},
        {"auto indent", eol, L({"a"}), {1, 0}, [](auto &s) { s.AutoIndentTo(true, 3); }, L({"a   "}), true},
        {"auto indent with tabs", eol | srUseTab | srOptimalFill, L({""}), {0, 0},
         [](auto &s) { s.AutoIndentTo(true, 10); }, L({"\t  "}), true},
    };
    // Cases that change nothing send no notification at all: deletes at or past the line end,
    // joins on the last line or left of the end, and backspace at column 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource s;
        s.SetOptions(c.Options);
        s.SetStrings(c.Lines);
        s.JumpTo(c.Caret.x(), c.Caret.y());
        const QPoint caret = s.CurrentPosition();
        FakeView v(s);
        c.Edit(s);
        EXPECT_EQ(LinesOf(s), c.Want);
        EXPECT_EQ(!v.Seen.empty(), c.Notified);
        // Only cases whose names start with insert or delete must leave the caret; breaks, joins
        // and backspace may move it.
        if (std::string(c.Name).rfind("insert", 0) == 0 || std::string(c.Name).rfind("delete", 0) == 0) {
            EXPECT_EQ(s.CurrentPosition(), caret); // primitives leave the caret
        }
    }
}

TEST(Source, ReadOnlyRefusesEditsSilently)
{
    TEasyEditSource s;
    s.SetStrings(L({"ab", "cd"}));
    s.Strings().SetLineReadOnly(1, true);
    FakeView v(s);
    s.JumpTo(0, 1);
    v.Seen.clear();
    s.InsertString(QStringLiteral("x"));
    s.DeleteString(1);
    s.BreakString();
    s.JumpTo(2, 0);
    v.Seen.clear();
    s.JoinStrings(); // the next line is read-only
    s.SetReadOnly(true);
    ASSERT_EQ(v.Ends().size(), 1u);
    EXPECT_EQ(v.Ends()[0].State, csReadOnlyChanged);
    s.InsertString(QStringLiteral("x"));
    EXPECT_EQ(LinesOf(s), L({"ab", "cd"}));
    EXPECT_FALSE(s.Modified());
}

TEST(Source, LeavingALineTrimsItsTrailingBlanks)
{
    struct Case
    {
        const char *Name;
        TEasySourceOptions Options;
        QString Want;
        bool Trimmed;   // csLineTrimmed raised
        bool Recorded;  // an undo record for the trim
    };
    const Case cases[] = {
        {"undoable trim", kNoEol, QStringLiteral("ab"), false, true},
        {"beyond the end: not undoable", kNoEol | srBeyondEol, QStringLiteral("ab"), true, false},
        {"blanks kept", kNoEol | srLeaveTrailSpaces, QStringLiteral("ab  "), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        UndoSource s;
        s.SetOptions(c.Options);
        s.SetStrings(L({"ab  ", "c"}));
        s.JumpTo(1, 0);
        FakeView v(s);
        const int clears = s.RedoClears;
        s.JumpTo(0, 1);
        EXPECT_EQ(s.Strings().GetStr(0), c.Want);
        ASSERT_EQ(v.Ends().size(), 1u);
        EXPECT_EQ((v.Ends()[0].State & csLineTrimmed) != 0, c.Trimmed);
        const bool deleted = std::any_of(s.Undo.begin(), s.Undo.end(),
                                         [](const UndoSource::Rec &r) { return r.Op == oprDelete; });
        EXPECT_EQ(deleted, c.Recorded);
        if (c.Trimmed) {
            EXPECT_EQ(s.RedoClears, clears); // a silent trim keeps the redo list
        }
    }
}

// Trimming takes trailing blanks and tabs only: NUL and other control
// characters at a line's end are the text of a binary file.
TEST(Source, TrimmingTakesBlanksAndTabsOnly)
{
    struct Case
    {
        const char *Name;
        QString Line, Want;
    };
    const Case cases[] = {
        {"blanks and tabs", QStringLiteral("ab \t \t"), QStringLiteral("ab")},
        {"NUL at the end", QString::fromLatin1("ab\0", 3), QString::fromLatin1("ab\0", 3)},
        {"NUL then blanks", QString::fromLatin1("ab\0  ", 5), QString::fromLatin1("ab\0", 3)},
        {"control characters", QStringLiteral("ab\x01\x02\x1f\x0b\x0c"), QStringLiteral("ab\x01\x02\x1f\x0b\x0c")},
        {"blank between controls", QStringLiteral("\x02 \x03\t"), QStringLiteral("\x02 \x03")},
    };
    // Every case runs under both trimming paths, the undoable one and the silent srBeyondEol one,
    // and both must agree. A NUL or control character ends the trim, and a blank between controls
    // stays, so only the final tab goes.
    for (const TEasySourceOptions extra : {TEasySourceOptions(0), TEasySourceOptions(srBeyondEol)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (extra ? " / beyond the end" : " / undoable"));
            UndoSource s;
            s.SetOptions(kNoEol | extra);
            s.SetStrings(QStringList{c.Line, QStringLiteral("c")});
            s.JumpTo(1, 0);
            s.JumpTo(0, 1);
            EXPECT_EQ(s.Strings().GetStr(0), c.Want);
        }
    }
}

// Modified follows every edit, with or without undo; a load resets the saved point.
TEST(Source, ModifiedAndTheSavedPoint)
{
    {
        // Without srAllowUndo an edit still sets Modified, and SetJustSaved clears it.
        TEasyEditSource plain; // no undo lists at all
        plain.SetOptions(kNoEol & ~srAllowUndo);
        plain.SetStrings(L({"a"}));
        EXPECT_FALSE(plain.Modified());
        plain.InsertString(QStringLiteral("x"));
        EXPECT_TRUE(plain.Modified());
        plain.SetJustSaved();
        EXPECT_FALSE(plain.Modified());
    }
    UndoSource s;
    s.SetOptions(kNoEol | srUndoAfterSave);
    s.SetStrings(L({"abc"}));
    // Undo is off for one insert, which leaves no record but must still mark the text modified.
    s.SetOptions((kNoEol | srUndoAfterSave) & ~srAllowUndo);
    s.InsertString(QStringLiteral("x"));
    EXPECT_TRUE(s.Modified()) << "an edit without undo records";
    s.SetOptions(kNoEol | srUndoAfterSave);
    for (int i = 0; i < 3; ++i)
        s.InsertString(QStringLiteral("y"));
    s.SetJustSaved();
    // The three recorded inserts that follow the unrecorded one put the saved point at 3.
    EXPECT_EQ(s.SavedPoint(), 3);
    EXPECT_FALSE(s.Modified());
    // Loading another text: no history, nothing modified, the old saved point gone.
    QBuffer b;
    b.setData("one\ntwo\n");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The caret is moved off (0,0) so that the load's reset of it can be seen.
    s.JumpTo(2, 0);
    ASSERT_TRUE(s.LoadFromStream(b));
    EXPECT_EQ(s.SavedPoint(), 0);
    EXPECT_TRUE(s.Undo.empty());
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0));
    // Three edits after the load: with the stale saved point (3) these would
    // read as "unmodified".
    for (int i = 0; i < 3; ++i)
        s.InsertString(QStringLiteral("z"));
    EXPECT_TRUE(s.Modified());
}

// A save into a missing folder returns false and keeps both Modified and the undo records. A
// successful save clears them and takes the path as FileName.
TEST(Source, SaveAndLoadThroughTheLineStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    UndoSource s;
    s.SetStrings(L({"a\tb", "c"}));
    EXPECT_EQ(s.Strings().GetStr(0), QStringLiteral("a       b")); // tabs not kept: expanded
    // "x" goes in at the caret (0,0), in front of the expanded line.
    s.InsertString(QStringLiteral("x"));
    EXPECT_TRUE(s.Modified());
    // A failed save keeps the document modified, with its history.
    EXPECT_FALSE(s.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/t.txt"))));
    EXPECT_TRUE(s.Modified());
    EXPECT_FALSE(s.Undo.empty());
    ASSERT_TRUE(s.SaveToFile(path));
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(s.FileName(), path);
    EXPECT_TRUE(s.Undo.empty()); // saved without srUndoAfterSave: no history kept
    UndoSource t;
    // This source keeps tabs, but the file already holds the blanks written by the save, so the
    // line comes back with that spacing.
    t.SetOptions(t.Options() | srLeaveTabs);
    ASSERT_TRUE(t.LoadFromFile(path));
    EXPECT_EQ(LinesOf(t), L({"xa       b", "c"}));
    // A failed load returns false and leaves the loaded lines as they were.
    EXPECT_FALSE(t.LoadFromFile(dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(LinesOf(t), L({"xa       b", "c"}));
}

// A load expands tabs unless the source keeps them, in every encoding; a text
// without tabs comes in unchanged, and the expansion stays on for later lines.
TEST(Source, LoadExpandsTabsInEveryEncoding)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // The UTF-16 case starts with a little-endian byte order mark. In both tab cases "a\tb"
    // becomes "a" plus seven blanks, because the tab ends at column 8.
    const Case cases[] = {
        {"ansi", QByteArray("a\tb\nc\n"), {"a       b", "c"}},
        {"utf16le", QByteArray("\xFF\xFE" "a\0\t\0b\0\n\0", 10), {"a       b"}},
        {"no_tab", QByteArray("x y\n\nz"), {"x y", "", "z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEasyEditSource s;
        s.SetOptions(kNoEol);
        QBuffer b;
        b.setData(c.bytes);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        ASSERT_TRUE(s.LoadFromStream(b));
        EXPECT_EQ(LinesOf(s), c.lines);
        // A tab added after the load is expanded too, to 8 blanks before "q".
        s.Strings().Add(QStringLiteral("\tq"));
        EXPECT_EQ(s.Strings().GetStr(s.Strings().Count() - 1), QStringLiteral("        q"));
    }
}

// With srLeaveTabs, GetStr gives the stored text and Get its display form. Display column 9 is
// character 2 ("b"), and character 1 ("a") sits at column 8, so a caret at 9 reports CharacterPos
// 2 and the line ends at column 10.
TEST(Source, TabsKeptInTheTextShowExpanded)
{
    TEasyEditSource s;
    s.SetOptions(kNoEol | srLeaveTabs);
    s.SetStrings(L({"\tab"}));
    EXPECT_EQ(s.Strings().GetStr(0), QStringLiteral("\tab"));
    EXPECT_EQ(s.Strings().Get(0), QStringLiteral("        ab"));
    EXPECT_EQ(s.LineEndCol(0), 10);
    EXPECT_EQ(s.GetRealChar(0, 9), 2);
    EXPECT_EQ(s.GetRelativeChar(0, 1), 8);
    s.JumpTo(9, 0);
    EXPECT_EQ(s.CharacterPos(), QPoint(2, 0));
    // No longer keeping tabs expands them in the text.
    s.SetOptions(kNoEol);
    EXPECT_EQ(s.Strings().GetStr(0), QStringLiteral("        ab"));
}

// srUseTab and srSmartTab exclude each other. Given together, srUseTab stays. Adding srSmartTab to
// a set that has srUseTab keeps the new mode and drops srUseTab.
TEST(Source, OptionsDropTheConflictingTabMode)
{
    TEasyEditSource s;
    s.SetOptions(kNoEol | srUseTab | srSmartTab);
    EXPECT_FALSE(s.Options() & srSmartTab);
    EXPECT_TRUE(s.Options() & srUseTab);
    s.SetOptions(s.Options() | srSmartTab);
    EXPECT_TRUE(s.Options() & srSmartTab);
    EXPECT_FALSE(s.Options() & srUseTab);
    // Switching srBeyondEof off brings a caret below the text back.
    s.SetOptions(kNoEol | srBeyondEof);
    s.SetStrings(L({"ab", "cde"}));
    s.JumpTo(0, 9);
    // The caret at (0,9) is pulled back to the end of the last line, (3,1).
    s.SetOptions(kNoEol);
    EXPECT_EQ(s.CurrentPosition(), QPoint(3, 1));
}

TEST(Source, TemporaryLineHighlightLastsUntilTheNextUpdate)
{
    TEasyEditSource s;
    s.SetStrings(L({"a", "b", "c"}));
    s.SetLineStyle(1, 4);
    FakeView v(s);
    s.TempHighlightLine(1, 7);
    EXPECT_EQ(s.GetLineStyle(1), 7);
    v.Seen.clear();
    s.JumpTo(1, 0);
    EXPECT_EQ(s.GetLineStyle(1), 4);
    ASSERT_EQ(v.Ends().size(), 2u); // the restore is an update of its own
    EXPECT_EQ(v.Ends()[0].State, csLineStyleChanged);
    EXPECT_EQ(v.Ends()[0].FirstLine, 1);
    // Toggling the style a line already has clears it to -1.
    s.ToggleLineStyle(1, 4);
    EXPECT_EQ(s.GetLineStyle(1), -1);
    // Line styles move with a line break above them.
    s.SetLineStyle(2, 5);
    s.JumpTo(0, 0);
    s.BreakString();
    EXPECT_EQ(s.GetLineStyle(3), 5);
    EXPECT_EQ(s.GetLineStyle(2), -1);
}

// The point's X counts from 0 while Begin and End are 1-based inclusive, so "bar" at characters
// 4-6 reports 5..7 from X 4 or 5. On the blank at 3, GetWord still gives "foo" (1..3), but
// GetTextAt with CheckWord gives nothing. wsWordAndSpace reaches 8, and wsToNextWord runs to 9,
// just before "baz". An empty line gives 0..0, and X past the end gives the last word.
TEST(Source, WordsAtAPoint)
{
    struct Case
    {
        const char *Line;
        int X;
        TEasyWordSelType Type;
        int Begin, End;
        const char *Text; // GetTextAt with CheckWord
    };
    const Case cases[] = {
        {"foo bar baz", 5, TEasyWordSelType::wsWord, 5, 7, "bar"},
        {"foo bar baz", 4, TEasyWordSelType::wsWord, 5, 7, "bar"},
        {"foo bar baz", 3, TEasyWordSelType::wsWord, 1, 3, ""},
        {"foo bar  baz", 5, TEasyWordSelType::wsWordAndSpace, 5, 8, "bar"},
        {"foo bar  baz", 5, TEasyWordSelType::wsToNextWord, 5, 9, "bar"},
        {"x", 0, TEasyWordSelType::wsWord, 1, 1, "x"},
        {"", 0, TEasyWordSelType::wsWord, 0, 0, ""},
        {"foo", 9, TEasyWordSelType::wsWord, 1, 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Line) + " @" + std::to_string(c.X));
        TEasyEditSource s;
        s.SetStrings(QStringList{QString::fromUtf8(c.Line)});
        int b = -1, e = -1;
        s.GetWord(QPoint(c.X, 0), b, e, c.Type);
        EXPECT_EQ(b, c.Begin);
        EXPECT_EQ(e, c.End);
        EXPECT_EQ(s.GetTextAt(QPoint(c.X, 0), true), QString::fromUtf8(c.Text));
    }
}

TEST(Source, ClearAndParserLifetime)
{
    auto parser = std::make_unique<TEasyParser>();
    LoadCodeParser(*parser);
    TEasyEditSource s;
    s.SetParser(parser.get());
    s.SetStrings(L({"var a", "/* b"}));
    s.ParseToLine(EasyMaxInt);
    EXPECT_EQ(s.Strings().GetData(0, 1), ctKeyword);
    FakeView v(s);
    // A parser that changes its rules highlights the documents again.
    parser->Changed();
    ASSERT_FALSE(v.Ends().empty());
    EXPECT_TRUE(v.Ends().back().State & csParserChanged);
    // After the rule change ParserStr reads 0.
    EXPECT_EQ(s.ParserStr(), 0);
    // A destroyed parser is dropped.
    parser.reset();
    EXPECT_EQ(s.Parser(), nullptr);
    // With the parser gone, that data no longer reads ctKeyword after a parse.
    s.ParseToLine(EasyMaxInt);
    EXPECT_EQ(s.Strings().GetData(0, 1), 65535);
    s.JumpTo(2, 1);
    v.Seen.clear();
    // Clear empties the lines and returns the caret to (0,0); its first notification reports the
    // bookmarks as changed.
    s.Clear();
    EXPECT_EQ(s.Strings().Count(), 0);
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0));
    ASSERT_FALSE(v.Ends().empty());
    EXPECT_TRUE(v.Ends().front().State & csBookMarkChanged);
}
