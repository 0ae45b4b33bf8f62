// Key maps: keystroke sequences in each map, from a text with a caret to the
// text and caret they leave, plus the key list's own lookup rules.
#include "edittesthelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace EasyKey;
using M = TEasyKeyMapping;
// Short names for the modifier flags, combined with | where a stroke needs several.
constexpr TEasyShiftState S = EasyShift, A = EasyAlt, Ct = EasyCtrl;

// before and after use the "|" caret notation; keys are sent in order; selected is checked only
// when set, and "" asserts that no text is left selected.
struct KeyCase
{
    const char *name;
    M map;
    const char *before;
    std::vector<Stroke> keys;
    const char *after;
    const char *selected = nullptr; // expected selected text, when given
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class KeyMapTable : public ::testing::TestWithParam<KeyCase>
{
};

// Each case gets a fresh editor with its map set before the text loads; KeyState 0 at the end
// shows that no two-stroke prefix was left waiting.
TEST_P(KeyMapTable, KeysGiveTextAndCaret)
{
    const KeyCase &c = GetParam();
    EditFixture f;
    f.edit.SetKeyMapping(c.map);
    LoadText(f.edit, QString::fromUtf8(c.before));
    Send(f.edit, c.keys);
    EXPECT_EQ(DumpText(f.edit), QString::fromUtf8(c.after));
    if (c.selected)
        EXPECT_EQ(f.edit.SelText(), QString::fromUtf8(c.selected));
    EXPECT_EQ(f.edit.KeyState(), 0) << "no prefix left pending";
}

// Some traces: after Ctrl+K an unbound "x" is typed and the prefix dropped; Insert switches to
// overwrite, so "xy" replaces "ab", then Insert again inserts "z" before "c"; Ctrl+A's selected
// text uses "\r\n" between lines while the dump uses "\n"; Shift+Right twice from "a|bcd" selects
// "bc", and plain Left leaves the caret at its start; the classic Ctrl+Home keeps column 2 on the
// first window row, giving "ab|".
const KeyCase kKeyCases[] = {
    // --- default map: two-stroke blocks
    {"CtrlK_B_then_CtrlK_K_marks_a_block", M::kmDefault, "|abc def", {C('K'), T("B"), K(Right), K(Right), K(Right), C('K'), C('K')}, "abc| def", "abc"},
    {"CtrlK_then_unbound_key_types_it", M::kmDefault, "ab|c", {C('K'), T("x")}, "abx|c"},
    {"CtrlQ_Y_deletes_to_line_end", M::kmDefault, "ab|c  \nz", {C('Q'), C('Y')}, "ab|\nz"},
    {"CtrlQ_R_and_CtrlQ_C_jump_to_text_ends", M::kmDefault, "ab\nc|d\nef", {C('Q'), T("R")}, "|ab\ncd\nef"},
    {"CtrlQ_C_goes_to_the_end", M::kmDefault, "a|b\ncd\nef", {C('Q'), T("C")}, "ab\ncd\nef|"},
    {"CtrlK_digit_sets_a_bookmark_CtrlQ_digit_jumps", M::kmDefault, "ab\nc|d\nef", {C('K'), T("1"), K(Up), K(Home), C('Q'), T("1")}, "ab\nc|d\nef"},
    // --- default map: Home and End
    {"Home_End", M::kmDefault, "  ab|c  ", {K(Home)}, "|  abc  "},
    {"End_stops_at_trimmed_end", M::kmDefault, "|ab  ", {K(End)}, "ab|  "},
    {"CtrlHome_CtrlEnd", M::kmDefault, "ab\nc|d", {K(Home, Ct)}, "|ab\ncd"},
    {"CtrlEnd", M::kmDefault, "a|b\ncd", {K(End, Ct)}, "ab\ncd|"},
    // --- default map: editing keys
    {"Delete_and_Backspace", M::kmDefault, "ab|cd", {K(Delete), K(Back)}, "a|d"},
    {"CtrlBackspace_deletes_word_left", M::kmDefault, "one two|", {K(Back, Ct)}, "one |"},
    {"CtrlT_deletes_to_word_end", M::kmDefault, "one |two three", {C('T')}, "one |three"},
    {"CtrlShiftY_deletes_to_line_end", M::kmDefault, "on|e two", {K(Char('Y'), Ct | S)}, "on|"},
    {"CtrlShiftL_deletes_the_line", M::kmDefault, "a\nb|b\nc", {K(Char('L'), Ct | S)}, "a\n|c"},
    {"CtrlN_breaks_the_line_caret_stays", M::kmDefault, "ab|cd", {C('N')}, "ab|\ncd"},
    {"CtrlZ_then_CtrlY_undo_and_redo", M::kmDefault, "|", {T("xy"), C('Z'), C('Y')}, "xy|"},
    {"CtrlA_selects_all", M::kmDefault, "a|b\ncd", {C('A')}, "a|b\ncd", "ab\r\ncd"},
    {"ShiftRight_extends_a_selection", M::kmDefault, "|abc", {K(Right, S), K(Right, S)}, "ab|c", "ab"},
    {"Left_collapses_a_stream_selection_to_its_start", M::kmDefault, "a|bcd", {K(Right, S), K(Right, S), K(Left)}, "a|bcd", ""},
    {"CtrlLeft_collapses_too", M::kmDefault, "a|bcd", {K(Right, S), K(Right, S), K(Left, Ct)}, "a|bcd", ""},
    {"AltRight_collapses_to_the_end", M::kmDefault, "a|bcd", {K(Right, S), K(Right, S), K(Right, A)}, "abc|d", ""},
    {"Insert_toggles_overwrite", M::kmDefault, "|abc", {K(Insert), T("xy"), K(Insert), T("z")}, "xyz|c"},
    {"CtrlShiftI_indents_only_a_selection", M::kmDefault, "a|b", {K(Char('I'), Ct | S)}, "a|b"},
    {"CtrlShiftI_indents_the_selected_lines", M::kmDefault, "|ab\ncd", {K(Down, S), K(Right, S), K(Char('I'), Ct | S)}, "|  ab\n  cd"},
    // --- classic map
    {"Classic_CtrlS_CtrlD_move", M::kmClassic, "ab|c", {C('S'), C('S'), C('D')}, "a|bc"},
    {"Classic_CtrlG_and_CtrlH_delete", M::kmClassic, "ab|cd", {C('G'), C('H')}, "a|d"},
    {"Classic_CtrlY_deletes_the_line", M::kmClassic, "a\nb|b\nc", {C('Y')}, "a\n|c"},
    {"Classic_CtrlA_CtrlF_word_moves", M::kmClassic, "one two|", {C('A'), C('A'), C('F')}, "one |two"},
    {"Classic_CtrlPageUp_starts_the_text", M::kmClassic, "ab\ncd|", {K(Prior, Ct)}, "|ab\ncd"},
    {"Classic_CtrlHome_goes_to_the_first_window_row", M::kmClassic, "ab\ncd|", {K(Home, Ct)}, "ab|\ncd"},
    // --- brief map
    {"Brief_Home_Home_goes_to_the_text_start", M::kmBrief, "ab\nc|d", {K(Home), K(Home)}, "|ab\ncd"},
    {"Brief_End_End_goes_to_the_text_end", M::kmBrief, "a|b\ncd", {K(End), K(End)}, "ab\ncd|"},
    {"Brief_Home_once_goes_to_the_line_start", M::kmBrief, "ab\nc|d", {K(Home), K(Right)}, "ab\nc|d"},
    {"Brief_AltA_arrows_select_until_Escape", M::kmBrief, "|abcd", {K(Char('A'), A), K(Right), K(Right), K(Escape)}, "ab|cd", ""},
    {"Brief_AltA_arrows_keep_the_selection", M::kmBrief, "|abcd", {K(Char('A'), A), K(Right), K(Right), K(Right), K(Escape, S)}, "abc|d", "abc"},
    {"Brief_ShiftHome_selects_in_state_0", M::kmBrief, "ab|c", {K(Home, S)}, "|abc", "ab"},
    {"Brief_ShiftHome_after_Home_only_moves", M::kmBrief, "ab\nc|d", {K(End), K(Home, S)}, "ab\n|cd", ""},
    {"Brief_AltD_deletes_the_line", M::kmBrief, "a\nb|b\nc", {K(Char('D'), A)}, "a\n|c"},
    {"Brief_CtrlK_deletes_to_line_start", M::kmBrief, "abc|d", {C('K')}, "|d"},
    {"Brief_Num_star_undoes", M::kmBrief, "|", {T("q"), K(Multiply)}, "|"},
    // --- epsilon map
    {"Epsilon_CtrlB_CtrlF_CtrlA_CtrlE", M::kmEpsilon, " ab|c ", {C('B'), C('A'), C('F'), C('E')}, " abc| "},
    {"Epsilon_CtrlX_U_undoes", M::kmEpsilon, "|", {T("k"), C('X'), T("U")}, "|"},
    {"Epsilon_CtrlD_and_CtrlH_delete", M::kmEpsilon, "ab|cd", {C('D'), C('H')}, "a|d"},
    {"Epsilon_CtrlO_breaks_the_line", M::kmEpsilon, "ab|cd", {C('O')}, "ab|\ncd"},
    {"Epsilon_CtrlHome_starts_the_text", M::kmEpsilon, "ab\nc|d", {K(Home, Ct)}, "|ab\ncd"},
    // --- visual studio map
    {"VS_CtrlL_deletes_the_line", M::kmVisualStudio, "a\nb|b\nc", {C('L')}, "a\n|c"},
    {"VS_CtrlZ_and_CtrlShiftZ", M::kmVisualStudio, "|", {T("ab"), C('Z'), K(Char('Z'), Ct | S)}, "ab|"},
    {"VS_CtrlK_B_then_CtrlK_K_marks_a_block", M::kmVisualStudio, "|abc", {C('K'), T("B"), K(End), C('K'), T("K")}, "abc|", "abc"},
    {"VS_CtrlK_CtrlF_uppercases_the_block", M::kmVisualStudio, "|abc", {K(Right, S), K(Right, S), C('K'), C('F')}, "AB|c", "AB"},
    {"VS_Home_End", M::kmVisualStudio, " a|b ", {K(End), K(Home)}, "| ab "},
    // --- no map at all
    {"Other_map_types_every_key", M::kmOther, "a|b", {K(Right), T("x")}, "ax|b"},
};

// Each case's name becomes its test name, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Maps, KeyMapTable, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

// RegisterAllKey binds a key in every state; a binding for one state beats it there (state 7), and
// other states fall back to it (state 3). The shift state must match exactly. Registering the
// every-state binding again replaces it, and unregistering the key in state 7 removes both
// entries.
TEST(KeyList, StateBindingBeatsEveryStateBindingAndEqualOnesAreReplaced)
{
    TEasyKeyList list;
    list.RegisterAllKey(Home, 0, TEasyKeyAction::Navigate, 10);
    list.RegisterKey(Home, 0, TEasyKeyAction::Navigate, 12, 7, 0);
    ASSERT_NE(list.FindKeyData(Home, 0, 7), nullptr);
    EXPECT_EQ(list.FindKeyData(Home, 0, 7)->Param, 12);
    EXPECT_EQ(list.FindKeyData(Home, 0, 3)->Param, 10);
    EXPECT_EQ(list.FindKeyData(Home, S, 0), nullptr) << "the shift state must match exactly";
    list.RegisterAllKey(Home, 0, TEasyKeyAction::Navigate, 11);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindKeyData(Home, 0, 0)->Param, 11);
    list.UnregisterKey(Home, 0, 7);
    EXPECT_EQ(list.Count(), 0) << "both the state and the every-state binding go";
}

// The default map gives Ctrl+[ the bracket search. The hook then reports that "[" needs Shift
// (Shift in the high byte), and registering again leaves a Navigate binding with Param 61 on that
// code instead. The hook is reset before checking so other tests register with the default.
TEST(KeyList, ABracketThatNeedsShiftLeavesCtrlBracketOnItsOldCode)
{
    TEasyKeyList list;
    RegisterKeyMapping(list, M::kmDefault);
    EXPECT_EQ(list.FindKeyData(BracketLeft, Ct, 0)->ActionCode, TEasyKeyAction::FindBracket);
    EasyBracketKeyHook = [] { return uint16_t(BracketLeft | (EasyShift << 8)); };
    RegisterKeyMapping(list, M::kmDefault);
    EasyBracketKeyHook = nullptr;
    const TEasyKeyData *d = list.FindKeyData(BracketLeft, Ct, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ActionCode, TEasyKeyAction::Navigate);
    EXPECT_EQ(d->Param, 61);
}

// With returns and tabs not wanted, KeyDown returns false for the plain key and leaves the text
// alone; with Ctrl the plain key's binding is looked up and applied, so Ctrl+Enter breaks the
// line.
TEST(KeyDispatch, ReturnsAndTabsWithoutWantGoToTheFormButCtrlLooksUpThePlainKey)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab|cd"));
    f.edit.SetWantReturns(false);
    EXPECT_FALSE(f.edit.KeyDown(Return, 0)) << "left to the form";
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab|cd"));
    EXPECT_TRUE(f.edit.KeyDown(Return, Ct)) << "Ctrl+Enter is looked up as Enter";
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab\n|cd"));
    f.edit.SetWantTabs(false);
    EXPECT_FALSE(f.edit.KeyDown(Tab, 0));
    EXPECT_TRUE(f.edit.KeyDown(Tab, Ct));
}

// Switching maps keeps KeyState at 1, and a character sent through KeyPress while that prefix is
// pending leaves the text unchanged.
TEST(KeyDispatch, ChangingTheMapKeepsAPendingPrefix)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab|c"));
    Send(f.edit, {C('K')});
    EXPECT_EQ(f.edit.KeyState(), 1);
    f.edit.SetKeyMapping(M::kmVisualStudio);
    EXPECT_EQ(f.edit.KeyState(), 1);
    f.edit.KeyPress(QStringLiteral("x"));
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab|c")) << "a character is dropped while a prefix is pending";
}

} // namespace
