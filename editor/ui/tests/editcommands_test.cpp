// Caret motions and editing commands of the editor core, as tables from a
// text with a caret to the text and caret they leave.
#include "edittesthelpers.h"

#include <gtest/gtest.h>

namespace {

// One table row. It holds the text before and after, with '|' marking the caret; in the cases
// whose names say the caret is beyond the line end, '!' is used instead. It also holds the command
// to run.
struct CmdCase
{
    const char *name;
    const char *before;
    char kind; // 'N' Navigate, 'D' DeleteStr, 'P' ProcessKey, 'T' typed text
    // The number passed to Navigate, DeleteStr or ProcessKey. It is ignored for 'T'.
    int code;
    const char *after;
    // These flags are ORed onto the editor's existing source options, whereas options2 replaces
    // Options2 outright.
    TEasySourceOptions addOptions = 0;
    TEasyEditorOptions2 options2 = 0;
    // Used only when kind is 'T'.
    const char *typed = nullptr;
};

// Typed text goes to KeyPress one QChar at a time, which is one UTF-16 unit each. The typed
// strings in the tables therefore use only characters that fit in one unit.
void RunCommand(TEasyEdit &e, const CmdCase &c)
{
    switch (c.kind) {
    case 'N': e.Navigate(uint8_t(c.code)); break;
    case 'D': e.DeleteStr(uint8_t(c.code)); break;
    case 'P': e.ProcessKey(uint8_t(c.code)); break;
    case 'T':
        for (QChar ch : QString::fromUtf8(c.typed))
            e.KeyPress(QString(ch));
        break;
    }
}

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const CmdCase &c, std::ostream *os) { *os << c.name; }

class CommandTable : public ::testing::TestWithParam<CmdCase>
{
};

TEST_P(CommandTable, CommandGivesTextAndCaret)
{
    const CmdCase &c = GetParam();
    EditFixture f;
    // The options are set before the text is loaded, so loading and the command both see them.
    f.edit.SetSourceOptions(f.edit.SourceOptions() | c.addOptions);
    f.edit.SetOptions2(c.options2);
    LoadText(f.edit, QString::fromUtf8(c.before));
    RunCommand(f.edit, c);
    EXPECT_EQ(DumpText(f.edit), QString::fromUtf8(c.after));
}

constexpr TEasyEditorOptions2 Legacy = eoLegacyWordNavigate;

// Most cases run the same motion in standard mode and again with the legacy word flag, whose rows
// differ where a line end or blank lines are crossed.
const CmdCase kWordCases[] = {
    // word left, standard and legacy
    {"left_skips_blanks_then_the_word", "one two  |x", 'N', 8, "one |two  x"},
    {"left_at_line_start_goes_to_the_nearest_line_with_content", "ab\n  \n\n|cd", 'N', 8, "ab|\n\n\ncd"}, // blanks trimmed on leaving
    {"left_legacy_goes_to_the_line_above_once", "ab\n  \n\n|cd", 'N', 8, "ab\n  \n|\ncd", 0, Legacy},
    {"left_at_text_start_stays", "|ab", 'N', 8, "|ab"},
    {"left_passes_an_adjacent_object_alone", "ab\x01|cd", 'N', 8, "ab|\x01" "cd"},
    {"left_stops_in_front_of_a_far_object", "a\x01" "bc|", 'N', 8, "a\x01|bc"},
    // word right, standard and legacy
    {"right_stops_in_front_of_the_next_word", "a|bc, def", 'N', 9, "abc, |def"},
    {"right_legacy_stops_after_the_word", "a|bc, def", 'N', 9, "abc,| def", 0, Legacy},
    {"right_at_line_end_skips_empty_lines_and_indent", "ab|\n\n\n   cd", 'N', 9, "ab\n\n\n   |cd"},
    {"right_legacy_at_line_end_goes_to_column_0", "ab|\n\n   cd", 'N', 9, "ab\n|\n   cd", 0, Legacy},
    {"right_on_the_last_line_end_stays", "ab|", 'N', 9, "ab|"},
    // word end
    {"word_end_passes_one_punctuation", "a|.b", 'N', 67, "a.|b"},
    {"word_end_goes_past_the_word_and_its_blanks", "|abc def", 'N', 67, "abc |def"},
    // line ends
    {"end_is_the_trimmed_end", "|ab   ", 'N', 11, "ab|   "},
    {"end_73_includes_trailing_blanks", "|ab   ", 'N', 73, "ab   |"},
    {"end_with_leave_trail_spaces", "|ab   ", 'N', 11, "ab   |", srLeaveTrailSpaces},
    {"text_end_is_the_untrimmed_end", "|a\nb  ", 'N', 13, "a\nb  |"},
    // rows
    {"down_keeps_the_column", "ab|cd\nxyzw", 'N', 1, "abcd\nxy|zw"},
    {"down_beyond_a_short_line_stays_in_its_column", "abc|d\nx", 'N', 1, "abcd\nx  |"},
};
// The case names become test names, so each name must be unique and made only of letters, digits
// and underscores. Both tables share the CommandTable test, with the prefixes Motions and Editing.
INSTANTIATE_TEST_SUITE_P(Motions, CommandTable, ::testing::ValuesIn(kWordCases),
                         [](const ::testing::TestParamInfo<CmdCase> &i) { return std::string(i.param.name); });

// The tab cases show stops every 8 columns: "ab" plus six blanks reaches column 8, and back-tab
// from column 10 returns to 8. Enter copies the indent of the line it splits, but adds none when
// the caret is at column 0.
const CmdCase kEditCases[] = {
    {"backspace_joins_with_the_line_above", "ab\n|cd", 'D', 2, "ab|cd"},
    {"backspace_at_text_start_does_nothing", "|ab", 'D', 2, "|ab"},
    {"backspace_beyond_the_line_end_moves_to_the_end", "ab     !", 'D', 2, "ab|"},
    {"backspace_unindents_to_the_indent_above", "  a\n    |x", 'D', 2, "  a\n  |x"},
    {"delete_at_the_line_end_joins", "ab|\ncd", 'D', 3, "ab|cd"},
    {"delete_beyond_the_line_end_joins", "ab   !\ncd", 'D', 3, "ab   |cd"},
    {"word_end_delete_at_the_line_end_joins", "ab|\ncd", 'D', 67, "ab|cd"},
    {"delete_to_line_end_takes_trailing_blanks", "a|b   \nc", 'D', 11, "a|\nc"},
    {"delete_the_whole_text", "ab\nc|d", 'D', 60, "|"},
    {"typing_beyond_the_line_end_fills_with_blanks", "ab    !", 'T', 0, "ab    x|", 0, 0, "x"},
    {"typing_a_control_character_is_dropped", "a|b", 'T', 0, "a|b", 0, 0, "\x07\x7f"},
    {"typing_above_255_always_passes", "a|b", 'T', 0, "a\u00e9\u4e2d|b", 0, 0, "\u00e9\u4e2d"},
    // Enter and auto-indent
    {"enter_keeps_the_indent", "  ab|cd", 'P', 16, "  ab\n  |cd"},
    {"enter_after_a_deeper_line", "x\n    y|", 'P', 16, "x\n    y\n    |"},
    {"enter_at_column_0_adds_no_indent", "  ab\n|cd", 'P', 16, "  ab\n\n|cd"},
    // Tab and back-tab
    {"tab_inserts_blanks_to_the_next_stop", "ab|c", 'P', 18, "ab      |c"},
    {"tab_with_smart_tab_goes_under_the_next_word", "one two\n|", 'P', 18, "one two\n    |", srSmartTab},
    {"tab_with_use_tab_inserts_a_tab", "a|b", 'P', 18, "a       |b", srUseTab},
    {"backtab_goes_to_the_previous_stop", "abcdefghij|", 'P', 19, "abcdefgh|ij"},
};
INSTANTIATE_TEST_SUITE_P(Editing, CommandTable, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<CmdCase> &i) { return std::string(i.param.name); });

TEST(Editing, OverwriteReplacesWholeCharactersAndIsSharedByAllEditors)
{
    // Overwrite mode is one shared setting, so turning it on in a also turns it on in b. It is
    // switched off at the end so that later tests do not inherit it.
    EditFixture a, b;
    LoadText(a.edit, QStringLiteral("|a\U0001F600bc"));
    a.edit.SetOverwrite(true);
    EXPECT_TRUE(b.edit.Overwrite()) << "one mode for every editor";
    a.edit.KeyPress(QStringLiteral("x"));
    a.edit.KeyPress(QStringLiteral("y"));
    // The emoji takes two UTF-16 units, and one typed y replaces both of them.
    EXPECT_EQ(DumpText(a.edit), QStringLiteral("xy|bc")) << "the emoji is one character";
    a.edit.KeyPress(QStringLiteral("zzz"));
    // "zzz" overwrites b and c, and the third z is appended.
    EXPECT_EQ(DumpText(a.edit), QStringLiteral("xyzzz|")) << "past the end it appends";
    a.edit.SetOverwrite(false);
}

TEST(Editing, SurrogatePairsAreOneCharacterForCaretAndDeletion)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("a\U0001F600|b"));
    f.edit.DeleteStr(2);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("a|b"));
    LoadText(f.edit, QStringLiteral("a|\U0001F600b"));
    f.edit.Navigate(3);
    // x counts UTF-16 units: from offset 1, one step right passes the whole pair and lands on 3.
    EXPECT_EQ(f.edit.CurrentPosition().x(), 3) << "one step passes both halves";
    // Stepping left from 3 goes back to offset 1, in front of the pair, so the forward delete
    // removes both halves.
    f.edit.Navigate(2);
    f.edit.DeleteStr(3);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("a|b"));
}

TEST(Editing, SelectionEdgesNeverSplitASurrogatePair)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("|a\U0001F600b\U0001F600c"));
    // offsets 2 and 5 fall inside the two pairs
    f.edit.SetSel(2, 5);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("\U0001F600b\U0001F600"));
    f.edit.SetSel(5, 2);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("\U0001F600b\U0001F600")) << "either direction";
    f.edit.SetSelection(QRect(QPoint(2, 0), QPoint(5, 0)), TEasySelType::slStream);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("\U0001F600b\U0001F600"));
    LoadText(f.edit, QStringLiteral("a|\U0001F600b"));
    f.edit.SelectStreamBlock(3);
    f.edit.SelectStreamBlock(3);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("\U0001F600b")) << "a Shift move passes a whole pair";
}

TEST(Editing, ASelectionIsDeletedByEveryDeleteCodeUnlessBlocksPersist)
{
    for (uint8_t code : {2, 3, 8, 11, 48, 67}) {
        EditFixture f;
        LoadText(f.edit, QStringLiteral("one |two three\nnext"));
        // Two Shift steps right from "one |" select "tw". Each delete code then removes just that
        // selection.
        f.edit.SelectStreamBlock(3);
        f.edit.SelectStreamBlock(3);
        f.edit.DeleteStr(code);
        EXPECT_EQ(DumpText(f.edit), QStringLiteral("one |o three\nnext")) << int(code);
    }
    EditFixture f;
    // With persistent blocks, the selection over "a" survives, and DeleteStr(3) deletes the
    // character at the caret instead.
    f.edit.SetOptions(f.edit.Options() | eoPersistentBlocks);
    LoadText(f.edit, QStringLiteral("ab|cd"));
    f.edit.SetSelection(QRect(QPoint(0, 0), QPoint(1, 0)), TEasySelType::slStream);
    f.edit.DeleteStr(3);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab|d"));
}

TEST(Editing, ReadOnlyTextRefusesEditsButNavigates)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab|cd\nef"));
    f.edit.SetReadOnly(true);
    f.edit.DeleteStr(2);
    f.edit.KeyPress(QStringLiteral("x"));
    // In read-only mode, backspace, typing and Tab leave the text unchanged.
    f.edit.ProcessKey(18);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab|cd\nef"));
    f.edit.ProcessKey(16);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("abcd\n|ef")) << "Enter moves down to the line start";
}

TEST(Editing, TextStartAndEndLeaveANavigateBackMark)
{
    EditFixture f;
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("line %1").arg(i);
    f.edit.EditSource()->SetStrings(lines);
    f.edit.EditSource()->JumpTo(2, 30);
    f.edit.Navigate(12);
    int line = -1, ch = -1;
    f.edit.EditSource()->NavigateBack(true, line, ch);
    EXPECT_EQ(line, 30);
}

TEST(Editing, MacroReplaysNavigationAndTyping)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("|ab\ncd"));
    f.edit.EditSource()->StartRecordingMacro();
    f.edit.Navigate(3);
    f.edit.KeyPress(QStringLiteral("X"));
    f.edit.EditSource()->StopRecordingMacro();
    // The recording held one step right plus X, so replaying it from the start of the second line
    // turns "cd" into "cXd".
    f.edit.EditSource()->JumpTo(0, 1);
    f.edit.EditSource()->PlayMacro();
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("aXb\ncX|d"));
}

TEST(Editing, AutoCorrectReplacesTheWordBeforeTheCaretOnADelimiter)
{
    EditFixture f;
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srAutoCorrect);
    // The handler receives the word and writes the replacement into c. Returning true accepts it,
    // and returning false leaves the word alone. The space typed after "teh" is the delimiter that
    // triggers the check.
    f.edit.OnWordAutoCorrect = [](const QString &w, QString &c) {
        if (w != QLatin1String("teh"))
            return false;
        c = QStringLiteral("the");
        return true;
    };
    LoadText(f.edit, QStringLiteral("|"));
    Send(f.edit, {T("teh ok")});
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("the ok|"));
}

TEST(Clipboard, CutKeepsTheTextWhenTheClipboardRefusesIt)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab|cd"));
    f.edit.SetSelection(QRect(QPoint(1, 0), QPoint(3, 0)), TEasySelType::slStream);
    f.host.clipboardWorks = false;
    // When the clipboard refuses the text, the cut removes nothing.
    f.edit.ProcessBlock(23);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab|cd")) << "nothing is lost";
    f.host.clipboardWorks = true;
    f.edit.ProcessBlock(23);
    EXPECT_EQ(f.host.clipboard, QStringLiteral("bc"));
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("a|d"));
    EXPECT_TRUE(f.edit.CanPaste());
    // The paste puts "bc" back at the caret. The undo that follows reverts only the paste, not the
    // earlier cut.
    f.edit.ProcessBlock(24);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("abc|d"));
    EXPECT_TRUE(f.edit.Undo());
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("a|d"));
    f.edit.EmptyUndoBuffer();
    EXPECT_FALSE(f.edit.CanUndo());
    EXPECT_FALSE(f.edit.Undo()) << "nothing left to undo";
}

} // namespace
