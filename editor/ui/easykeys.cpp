/*
 * Builds the editor's key bindings and looks them up. TEasyKeyList keeps its bindings sorted by
 * key code, then shift state, then active state, following Before. LowerBound binary-searches that
 * order, RegisterKey inserts at the found place or replaces an equal binding, and FindKeyData
 * walks the run of one key and shift state to pick the binding for the current two-stroke state.
 * RegisterKeyMapping clears the list and calls one Map builder, and each builder starts from Base
 * and may add Extras and Keys before its own bindings. Because an equal binding is replaced, a
 * later registration in a builder overrides an earlier one.
 */
#include "easykeys.h"

#include <algorithm>

// Read only while a map is built, in Extras; when empty, FindBracket is bound to the plain
// K::BracketLeft code.
std::function<uint16_t()> EasyBracketKeyHook;

namespace {

// Orders bindings by key code first, then shift state, then active state, so -1 (every state)
// sorts before the numbered states of the same key and shift. LowerBound and RegisterKey both rely
// on this order.
bool Before(const TEasyKeyData &a, uint16_t key, TEasyShiftState shift, int state)
{
    if (a.KeyCode != key)
        return a.KeyCode < key;
    if (a.ShiftState != shift)
        return a.ShiftState < shift;
    return a.ActiveState < state;
}

using A = TEasyKeyAction;
namespace K = EasyKey;
// Short names for the shift bits, combined with | as in C | S for Ctrl+Shift.
constexpr TEasyShiftState S = EasyShift, Al = EasyAlt, C = EasyCtrl;

// Bindings every map shares: movement, deletion, Return, Escape, Tab, and selection with Shift and
// Alt+Shift. Except in kmBrief, it also adds the Ctrl+K and Ctrl+Q prefix keys with their bookmark
// bindings.
void Base(TEasyKeyList &k, TEasyKeyMapping map)
{
    const uint16_t moves[] = {K::Up, K::Down, K::Left, K::Right, K::Prior, K::Next};
    // The loop index is the command code: Up 0, Down 1, Left 2, Right 3, Prior 4, Next 5, each
    // bound in every state. These are the same codes the selection table below uses.
    for (uint8_t i = 0; i < 6; ++i)
        k.RegisterAllKey(moves[i], 0, A::Navigate, i);
    k.RegisterSimpleKey(K::Delete, 0, A::DeleteStr, 3);
    k.RegisterSimpleKey(K::Delete, C, A::DeleteStr, 11);
    k.RegisterSimpleKey(K::Back, 0, A::DeleteStr, 2);
    k.RegisterSimpleKey(K::Back, S, A::DeleteStr, 2);
    k.RegisterSimpleKey(K::Return, 0, A::ProcessKey, 16);
    k.RegisterSimpleKey(K::Return, S, A::ProcessKey, 16);
    k.RegisterSimpleKey(K::Escape, 0, A::ProcessKey, 17);
    k.RegisterSimpleKey(K::Tab, 0, A::ProcessKey, 18);
    k.RegisterSimpleKey(K::Tab, S, A::ProcessKey, 19);
    k.RegisterSimpleKey(K::Left, C, A::Navigate, 8);
    k.RegisterSimpleKey(K::Right, C, A::Navigate, 9);
    k.RegisterSimpleKey(K::Char('J'), C, A::ShowCodeTemplates, 0);
    // Select
    const uint16_t sel[] = {K::Up, K::Down, K::Left, K::Right, K::Prior, K::Next, K::Home, K::End};
    const uint8_t codes[] = {0, 1, 2, 3, 4, 5, 10, 11};
    // Shift selects a stream block and Alt+Shift a square block with the same code. For example,
    // Shift+Home and Alt+Shift+Home both carry 10.
    for (int i = 0; i < 8; ++i) {
        k.RegisterSimpleKey(sel[i], S, A::SelectStreamBlock, codes[i]);
        k.RegisterSimpleKey(sel[i], Al | S, A::SelectSquareBlock, codes[i]);
    }
    k.RegisterSimpleKey(K::Left, C | S, A::SelectStreamBlock, 8);
    k.RegisterSimpleKey(K::Right, C | S, A::SelectStreamBlock, 9);
    k.RegisterSimpleKey(K::Left, C | Al | S, A::SelectSquareBlock, 8);
    k.RegisterSimpleKey(K::Right, C | Al | S, A::SelectSquareBlock, 9);
    // The Ctrl+Shift codes on Prior, Next, Home and End follow the map's Ctrl navigation. Classic
    // gives Prior 12, Next 13, Home 14, End 15; the others give Prior 14, Next 15, Home 12, End
    // 13, matching what MapClassic and MapDefault bind to the plain Ctrl keys.
    const bool classic = map == TEasyKeyMapping::kmClassic;
    const uint16_t far[] = {K::Prior, K::Next, K::Home, K::End};
    const uint8_t farCodes[] = {uint8_t(classic ? 12 : 14), uint8_t(classic ? 13 : 15), uint8_t(classic ? 14 : 12),
                                uint8_t(classic ? 15 : 13)};
    for (int i = 0; i < 4; ++i) {
        k.RegisterSimpleKey(far[i], C | S, A::SelectStreamBlock, farCodes[i]);
        k.RegisterSimpleKey(far[i], C | Al | S, A::SelectSquareBlock, farCodes[i]);
    }
    // Brief builds its own bookmark and prefix keys, so it stops before these.
    if (map == TEasyKeyMapping::kmBrief)
        return;
    // Bookmarks
    k.RegisterKey(K::Char('K'), C, A::None, 0, 0, 1);
    k.RegisterKey(K::Char('Q'), C, A::None, 0, 0, 2);
    for (uint8_t n = 0; n <= 9; ++n) {
        const uint16_t key = uint16_t('0' + n);
        // In state 1 (after Ctrl+K) a digit, with or without Ctrl, toggles bookmark n; in state 2
        // (after Ctrl+Q) it goes to bookmark n. Both return to state 0. Ctrl+Shift+digit toggles
        // and Ctrl+digit goes there in one stroke.
        k.RegisterKey(key, 0, A::ToggleBookMark, n, 1, 0);
        k.RegisterKey(key, C, A::ToggleBookMark, n, 1, 0);
        k.RegisterSimpleKey(key, C | S, A::ToggleBookMark, n);
        k.RegisterKey(key, 0, A::GoToBookMark, n, 2, 0);
        k.RegisterKey(key, C, A::GoToBookMark, n, 2, 0);
        k.RegisterSimpleKey(key, C, A::GoToBookMark, n);
    }
}

// Bindings added by the default and classic maps: Home and End in every state, clipboard keys, the
// Ctrl+O prefix into state 3, the bracket keys and incremental search.
void Extras(TEasyKeyList &k)
{
    k.RegisterAllKey(K::Home, 0, A::Navigate, 10);
    k.RegisterAllKey(K::End, 0, A::Navigate, 11);
    k.RegisterSimpleKey(K::Back, Al, A::UndoOrRedo, 20);
    k.RegisterSimpleKey(K::Back, Al | S, A::UndoOrRedo, 21);
    k.RegisterSimpleKey(K::Delete, S, A::ProcessBlock, 23);
    k.RegisterSimpleKey(K::Insert, S, A::ProcessBlock, 24);
    k.RegisterSimpleKey(K::Insert, C, A::ProcessBlock, 22);
    k.RegisterSimpleKey(K::Insert, 0, A::Toggle, 53);
    // These are second strokes after Ctrl+Q (state 2): F opens dialog 26, A dialog 27, and Y runs
    // DeleteStr 11, each returning to state 0.
    k.RegisterKey(K::Char('F'), C, A::ExecuteDialog, 26, 2, 0);
    k.RegisterKey(K::Char('A'), C, A::ExecuteDialog, 27, 2, 0);
    k.RegisterKey(K::Char('Y'), C, A::DeleteStr, 11, 2, 0);
    k.RegisterSimpleKey(K::Back, C, A::DeleteStr, 8);
    k.RegisterSimpleKey(K::Char('A'), C, A::ProcessBlock, 44);
    k.RegisterSimpleKey(K::Char('G'), C | S, A::InsertStr, 45);
    // Ctrl+O moves to state 3, where Ctrl+G, Ctrl+L and Ctrl+U are bound by the next lines.
    k.RegisterKey(K::Char('O'), C, A::None, 0, 0, 3);
    k.RegisterKey(K::Char('G'), C, A::ExecuteDialog, 28, 3, 0);
    k.RegisterKey(K::Char('L'), C, A::ProcessBlock, 34, 3, 0);
    k.RegisterKey(K::Char('U'), C, A::ProcessBlock, 46, 3, 0);
    k.RegisterSimpleKey(K::BracketLeft, C, A::Navigate, 61);
    k.RegisterSimpleKey(K::BracketRight, C, A::Navigate, 62);
    // With no hook the key is K::BracketLeft itself, so the binding two lines down has the same
    // key, shift and state as the Navigate 61 one above and replaces it.
    const uint16_t bracket = EasyBracketKeyHook ? EasyBracketKeyHook() : K::BracketLeft;
    // The shift bits of the layout's key go with the key code, so a "[" that
    // needs Shift or AltGr never meets a binding and Ctrl+[ keeps code 61.
    k.RegisterSimpleKey(bracket, C, A::FindBracket, 0);
    k.RegisterSimpleKey(K::Char('E'), C, A::InitIncrementalSearch, 0);
}

// Second strokes after Ctrl+K (state 1) and Ctrl+Q (state 2). Each is bound with and without Ctrl,
// so it works whether or not Ctrl is still held, and every one returns to state 0.
void Keys(TEasyKeyList &k)
{
    const struct { char c; A a; uint8_t p; } state1[] = {
        {'B', A::ProcessBlock, 29}, {'C', A::ProcessBlock, 30}, {'E', A::ProcessBlock, 31},
        {'F', A::ProcessBlock, 32}, {'I', A::ProcessBlock, 33}, {'L', A::ProcessBlock, 34},
        {'N', A::ProcessBlock, 35}, {'O', A::ProcessBlock, 36}, {'U', A::ProcessBlock, 37},
        {'K', A::ProcessBlock, 38}, {'T', A::ProcessBlock, 39}, {'V', A::ProcessBlock, 40},
        {'Y', A::ProcessBlock, 41}, {'H', A::ToggleSelectionVisible, 0}};
    for (const auto &b : state1) {
        k.RegisterKey(K::Char(b.c), 0, b.a, b.p, 1, 0);
        k.RegisterKey(K::Char(b.c), C, b.a, b.p, 1, 0);
    }
    // Some letters share a code: E and T both give 14, and U and X both give 15.
    const struct { char c; uint8_t p; } state2[] = {{'B', 42}, {'C', 13}, {'D', 11}, {'E', 14}, {'K', 43},
                                                     {'R', 12}, {'S', 10}, {'T', 14}, {'U', 15}, {'X', 15}};
    for (const auto &b : state2) {
        k.RegisterKey(K::Char(b.c), 0, A::Navigate, b.p, 2, 0);
        k.RegisterKey(K::Char(b.c), C, A::Navigate, b.p, 2, 0);
    }
}

// Default map: Base, Extras and Keys, then its own bindings, which win over earlier equal ones.
// Ctrl+F here is a one-stroke binding in state 0, while the Ctrl+Q F binding from Extras stays in
// state 2.
void MapDefault(TEasyKeyList &k)
{
    Base(k, TEasyKeyMapping::kmDefault);
    Extras(k);
    Keys(k);
    k.RegisterAllKey(K::Home, C, A::Navigate, 12);
    k.RegisterAllKey(K::End, C, A::Navigate, 13);
    k.RegisterAllKey(K::Prior, C, A::Navigate, 14);
    k.RegisterAllKey(K::Next, C, A::Navigate, 15);
    k.RegisterSimpleKey(K::F3, 0, A::FindNext, 26);
    k.RegisterSimpleKey(K::Char('F'), C, A::ExecuteDialog, 26);
    k.RegisterSimpleKey(K::Char('R'), C, A::ExecuteDialog, 27);
    k.RegisterSimpleKey(K::Down, C, A::Navigate, 50);
    k.RegisterSimpleKey(K::Up, C, A::Navigate, 49);
    // Ctrl+Z undoes, and both Ctrl+Y and Ctrl+Shift+Z redo; Ctrl+Shift+Y gets DeleteStr 11.
    k.RegisterSimpleKey(K::Char('Z'), C, A::UndoOrRedo, 20);
    k.RegisterSimpleKey(K::Char('Y'), C, A::UndoOrRedo, 21);
    k.RegisterSimpleKey(K::Char('Z'), C | S, A::UndoOrRedo, 21);
    k.RegisterSimpleKey(K::Char('Y'), C | S, A::DeleteStr, 11);
    k.RegisterSimpleKey(K::Char('L'), C, A::ProcessBlock, 74);
    k.RegisterSimpleKey(K::Char('L'), C | S, A::DeleteStr, 48);
    k.RegisterSimpleKey(K::Char('I'), C, A::ProcessKey, 18);
    k.RegisterSimpleKey(K::Char('N'), C, A::InsertStr, 51);
    k.RegisterSimpleKey(K::Char('T'), C, A::DeleteStr, 67);
    k.RegisterSimpleKey(K::Char('I'), C | S, A::ProcessBlock, 33);
    k.RegisterSimpleKey(K::Char('U'), C | S, A::ProcessBlock, 37);
}

// Classic map: Base, Keys, Extras, then one-stroke Ctrl+letter commands that replace earlier equal
// bindings. For example, Ctrl+A, bound by Extras to ProcessBlock 44, becomes Navigate 8 here.
void MapClassic(TEasyKeyList &k)
{
    Base(k, TEasyKeyMapping::kmClassic);
    Keys(k);
    Extras(k);
    const struct { char c; A a; uint8_t p; } simple[] = {
        {'A', A::Navigate, 8},  {'C', A::Navigate, 15}, {'D', A::Navigate, 3},  {'E', A::Navigate, 0},
        {'F', A::Navigate, 9},  {'G', A::DeleteStr, 3}, {'H', A::DeleteStr, 2}, {'I', A::ProcessKey, 18},
        {'L', A::FindNext, 26}, {'N', A::ProcessKey, 16}, {'R', A::Navigate, 4}, {'S', A::Navigate, 2},
        {'T', A::DeleteStr, 67}, {'V', A::Toggle, 53},  {'W', A::Navigate, 5},  {'X', A::Navigate, 1},
        {'Y', A::DeleteStr, 48}, {'Z', A::Navigate, 0}};
    for (const auto &b : simple)
        k.RegisterSimpleKey(K::Char(b.c), C, b.a, b.p);
    k.RegisterSimpleKey(K::Char('S'), C | S, A::FindNext, 26);
    // Base already binds Shift+Back to DeleteStr 2, so this registration replaces it with an
    // identical binding.
    k.RegisterSimpleKey(K::Back, S, A::DeleteStr, 2);
    // Ctrl+Home and Ctrl+End carry 14 and 15, and Ctrl+Prior and Ctrl+Next carry 12 and 13, the
    // reverse of MapDefault. This matches the classic select codes in Base.
    k.RegisterAllKey(K::Home, C, A::Navigate, 14);
    k.RegisterAllKey(K::End, C, A::Navigate, 15);
    k.RegisterAllKey(K::Prior, C, A::Navigate, 12);
    k.RegisterAllKey(K::Next, C, A::Navigate, 13);
}

// Brief map: Base without its bookmark part, then its own keys. Its multi-stroke commands use
// states 3 to 7, each entered through a binding's leave state.
void MapBrief(TEasyKeyList &k)
{
    Base(k, TEasyKeyMapping::kmBrief);
    k.RegisterSimpleKey(K::Subtract, 0, A::ProcessBlock, 23);
    k.RegisterSimpleKey(K::Insert, 0, A::ProcessBlock, 24);
    k.RegisterSimpleKey(K::Add, 0, A::ProcessBlock, 72);
    k.RegisterSimpleKey(K::Multiply, 0, A::UndoOrRedo, 20);
    k.RegisterSimpleKey(K::Char('A'), C, A::ProcessBlock, 11);
    k.RegisterSimpleKey(K::Char('B'), C, A::Navigate, 15);
    k.RegisterSimpleKey(K::Char('C'), C, A::Navigate, 52);
    k.RegisterSimpleKey(K::Char('D'), C, A::Navigate, 5);
    k.RegisterSimpleKey(K::Char('E'), C, A::Navigate, 4);
    k.RegisterSimpleKey(K::Char('T'), C, A::Navigate, 14);
    k.RegisterSimpleKey(K::Char('K'), C, A::DeleteStr, 10);
    k.RegisterSimpleKey(K::Char('M'), C, A::ProcessKey, 16);
    k.RegisterSimpleKey(K::Char('U'), C, A::UndoOrRedo, 21);
    k.RegisterSimpleKey(K::Back, C, A::DeleteStr, 8);
    k.RegisterSimpleKey(K::Back, Al, A::DeleteStr, 9);
    k.RegisterSimpleKey(K::Return, C, A::InsertStr, 51);
    k.RegisterSimpleKey(K::Char('D'), Al, A::DeleteStr, 48);
    k.RegisterSimpleKey(K::Char('K'), Al, A::DeleteStr, 11);
    k.RegisterSimpleKey(K::Char('G'), Al, A::ExecuteDialog, 28);
    k.RegisterSimpleKey(K::Char('I'), Al, A::Toggle, 53);
    k.RegisterSimpleKey(K::Char('U'), Al, A::UndoOrRedo, 20);
    // Ctrl+O enters state 3, and a second Ctrl+O there runs ProcessBlock 46.
    k.RegisterKey(K::Char('O'), C, A::None, 0, 0, 3);
    k.RegisterKey(K::Char('O'), C, A::ProcessBlock, 46, 3, 0);
    // Each pair is a key and a shift state. Search dialog 26 goes on F5, Alt+F5 and Alt+S, and
    // dialog 27 on F6, Alt+F6 and Alt+T.
    for (auto [key, sh] : {std::pair{K::F5, TEasyShiftState(0)}, {K::F5, Al}, {K::Char('S'), Al}})
        k.RegisterSimpleKey(key, sh, A::ExecuteDialog, 26);
    for (auto [key, sh] : {std::pair{K::F6, TEasyShiftState(0)}, {K::F6, Al}, {K::Char('T'), Al}})
        k.RegisterSimpleKey(key, sh, A::ExecuteDialog, 27);
    k.RegisterSimpleKey(K::F5, S, A::FindNext, 26);
    k.RegisterSimpleKey(K::Char('S'), C, A::FindNext, 26);
    k.RegisterSimpleKey(K::F6, S, A::FindNext, 27);
    k.RegisterSimpleKey(K::F5, C, A::Toggle, 54);
    k.RegisterSimpleKey(K::F6, C, A::Toggle, 55);
    // These every-state bindings have active state -1, so the state-0 ones below do not replace
    // them. Both stay in the list.
    k.RegisterAllKey(K::Home, S, A::Navigate, 10);
    k.RegisterAllKey(K::End, S, A::Navigate, 11);
    // state 0 keeps the Select bindings of Shift+Home and Shift+End
    k.RegisterSimpleKey(K::Home, S, A::SelectStreamBlock, 10);
    k.RegisterSimpleKey(K::End, S, A::SelectStreamBlock, 11);
    k.RegisterAllKey(K::Home, C, A::Navigate, 14);
    k.RegisterAllKey(K::End, C, A::Navigate, 15);
    k.RegisterAllKey(K::Prior, C, A::Navigate, 12);
    k.RegisterAllKey(K::Next, C, A::Navigate, 13);
    // Alt+digit toggles bookmark n in state 0. After Alt+J (state 4), a digit, with or without
    // Alt, goes to bookmark n and returns to state 0.
    for (uint8_t n = 0; n <= 9; ++n) {
        const uint16_t key = uint16_t('0' + n);
        k.RegisterSimpleKey(key, Al, A::ToggleBookMark, n);
        k.RegisterKey(key, Al, A::GoToBookMark, n, 4, 0);
        k.RegisterKey(key, 0, A::GoToBookMark, n, 4, 0);
    }
    k.RegisterKey(K::Char('J'), Al, A::None, 0, 0, 4);
    // Alt+A and Alt+M start a stream selection and Alt+L runs ProcessBlock 34, all entering state
    // 5. Alt+C starts a square selection in state 6.
    k.RegisterKey(K::Char('A'), Al, A::SelectStreamBlock, 56, 0, 5);
    k.RegisterKey(K::Char('M'), Al, A::SelectStreamBlock, 3, 0, 5);
    k.RegisterKey(K::Char('L'), Al, A::ProcessBlock, 34, 0, 5);
    k.RegisterKey(K::Char('C'), Al, A::SelectSquareBlock, 57, 0, 6);
    const uint16_t sel[] = {K::Up, K::Down, K::Left, K::Right, K::Prior, K::Next, K::Home, K::End};
    const uint8_t codes[] = {0, 1, 2, 3, 4, 5, 10, 11};
    // In states 5 and 6 the plain movement keys extend the selection and stay in that state, since
    // leave equals active. Escape below ends either state with ProcessBlock 58 and returns to 0.
    for (int i = 0; i < 8; ++i) {
        k.RegisterKey(sel[i], 0, A::SelectStreamBlock, codes[i], 5, 5);
        k.RegisterKey(sel[i], 0, A::SelectSquareBlock, codes[i], 6, 6);
    }
    k.RegisterKey(K::Escape, 0, A::ProcessBlock, 58, 5, 0);
    k.RegisterKey(K::Escape, 0, A::ProcessBlock, 58, 6, 0);
    // Pressing Home twice: the first Home, in state 0, runs Navigate 10 and enters state 7; the
    // second, found in state 7, runs Navigate 12 and returns to 0. End works the same with 11 and
    // then 13.
    k.RegisterKey(K::Home, 0, A::Navigate, 10, 0, 7);
    k.RegisterKey(K::End, 0, A::Navigate, 11, 0, 7);
    k.RegisterKey(K::Home, 0, A::Navigate, 12, 7, 0);
    k.RegisterKey(K::End, 0, A::Navigate, 13, 7, 0);
}

// Epsilon map: Base plus its own Ctrl and Alt letter bindings, with Ctrl+X entering state 8 for a
// second stroke.
void MapEpsilon(TEasyKeyList &k)
{
    Base(k, TEasyKeyMapping::kmEpsilon);
    k.RegisterSimpleKey(K::Char('Y'), C, A::ProcessBlock, 24);
    k.RegisterSimpleKey(K::Char('W'), Al, A::ProcessBlock, 22);
    k.RegisterSimpleKey(K::Char('W'), C, A::ProcessBlock, 23);
    k.RegisterSimpleKey(K::Char('H'), C, A::DeleteStr, 2);
    k.RegisterSimpleKey(K::Char('H'), C | Al, A::DeleteStr, 8);
    k.RegisterSimpleKey(K::Char('D'), C, A::DeleteStr, 3);
    k.RegisterSimpleKey(K::Char('D'), Al, A::DeleteStr, 9);
    k.RegisterSimpleKey(K::Back, Al, A::DeleteStr, 8);
    k.RegisterSimpleKey(K::Char('C'), Al, A::ProcessBlock, 59);
    k.RegisterSimpleKey(K::Char('L'), Al, A::ProcessBlock, 31);
    k.RegisterSimpleKey(K::Char('U'), Al, A::ProcessBlock, 32);
    k.RegisterSimpleKey(K::Char('M'), C, A::ProcessKey, 16);
    k.RegisterSimpleKey(K::Char('O'), C, A::InsertStr, 51);
    k.RegisterKey(K::Char('X'), C, A::None, 0, 0, 8);
    // After Ctrl+X the next key is looked up in state 8: G or Ctrl+G opens dialog 28, Ctrl+N
    // dialog 26, R and U redo and undo, Ctrl+0 runs DeleteStr 60 and Ctrl+Tab ProcessBlock 33.
    // Each returns to 0.
    k.RegisterKey(K::Char('G'), 0, A::ExecuteDialog, 28, 8, 0);
    k.RegisterKey(K::Char('G'), C, A::ExecuteDialog, 28, 8, 0);
    k.RegisterKey(K::Char('N'), C, A::ExecuteDialog, 26, 8, 0);
    k.RegisterKey(K::Char('R'), 0, A::UndoOrRedo, 21, 8, 0);
    k.RegisterKey(K::Char('R'), C, A::UndoOrRedo, 21, 8, 0);
    k.RegisterKey(K::Char('U'), 0, A::UndoOrRedo, 20, 8, 0);
    k.RegisterKey(K::Char('U'), C, A::UndoOrRedo, 20, 8, 0);
    k.RegisterKey(K::Char('0'), C, A::DeleteStr, 60, 8, 0);
    k.RegisterKey(K::Tab, C, A::ProcessBlock, 33, 8, 0);
    k.RegisterSimpleKey(K::F10, C, A::UndoOrRedo, 21);
    k.RegisterSimpleKey(K::F9, C, A::UndoOrRedo, 20);
    k.RegisterSimpleKey(K::Insert, 0, A::Toggle, 53);
    k.RegisterSimpleKey(K::Char('B'), C, A::Navigate, 2);
    k.RegisterSimpleKey(K::Char('F'), C, A::Navigate, 3);
    k.RegisterSimpleKey(K::Char('B'), Al, A::Navigate, 8);
    k.RegisterSimpleKey(K::Char('F'), Al, A::Navigate, 9);
    k.RegisterSimpleKey(K::Char('A'), C, A::Navigate, 10);
    k.RegisterSimpleKey(K::Char('E'), C, A::Navigate, 11);
    k.RegisterSimpleKey(K::Char('P'), C, A::Navigate, 0);
    k.RegisterSimpleKey(K::Char('N'), C, A::Navigate, 1);
    k.RegisterSimpleKey(K::Char('V'), C, A::Navigate, 5);
    k.RegisterSimpleKey(K::Char('V'), Al, A::Navigate, 4);
    k.RegisterSimpleKey(K::Char('Z'), Al, A::Navigate, 50);
    k.RegisterSimpleKey(K::Char('Z'), C, A::Navigate, 49);
    k.RegisterSimpleKey(K::Char('S'), C | Al, A::ExecuteDialog, 26);
    k.RegisterSimpleKey(K::Char('5'), Al | S, A::ExecuteDialog, 26);
    k.RegisterSimpleKey(K::Char('R'), C | Al, A::ExecuteDialog, 27);
    k.RegisterSimpleKey(K::Char('7'), Al | S, A::ExecuteDialog, 27);
    // Base binds no plain Home or End, so these state-0 bindings with codes 14 and 15 are the only
    // ones for those keys.
    k.RegisterSimpleKey(K::Home, 0, A::Navigate, 14);
    k.RegisterSimpleKey(K::End, 0, A::Navigate, 15);
    k.RegisterSimpleKey(K::Home, C, A::Navigate, 12);
    k.RegisterSimpleKey(K::End, C, A::Navigate, 13);
    k.RegisterSimpleKey(K::F6, C, A::Navigate, 5);
    k.RegisterSimpleKey(K::F6, C | S, A::Navigate, 5);
    k.RegisterSimpleKey(K::Subtract, Al, A::Navigate, 14);
}

// Visual Studio map: Base and Keys, then its own bindings, which replace equal ones. Ctrl+K Ctrl+E
// becomes ProcessBlock 36 and Ctrl+K Ctrl+F ProcessBlock 35, while Ctrl+K E and Ctrl+K F without
// Ctrl keep Keys' codes 31 and 32.
void MapVisualStudio(TEasyKeyList &k)
{
    Base(k, TEasyKeyMapping::kmVisualStudio);
    Keys(k);
    k.RegisterSimpleKey(K::Delete, S, A::ProcessBlock, 23);
    k.RegisterSimpleKey(K::Char('X'), C, A::ProcessBlock, 23);
    k.RegisterSimpleKey(K::Insert, S, A::ProcessBlock, 24);
    k.RegisterSimpleKey(K::Char('V'), C, A::ProcessBlock, 24);
    k.RegisterSimpleKey(K::Insert, C, A::ProcessBlock, 22);
    k.RegisterSimpleKey(K::Char('C'), C, A::ProcessBlock, 22);
    k.RegisterSimpleKey(K::F3, 0, A::FindNext, 26);
    k.RegisterSimpleKey(K::Char('I'), C, A::FindNext, 26);
    k.RegisterSimpleKey(K::Char('F'), C, A::ExecuteDialog, 26);
    k.RegisterSimpleKey(K::F3, Al, A::ExecuteDialog, 26);
    k.RegisterSimpleKey(K::Char('H'), C, A::ExecuteDialog, 27);
    k.RegisterSimpleKey(K::Char('G'), Al, A::ExecuteDialog, 28);
    k.RegisterSimpleKey(K::Char('L'), C, A::DeleteStr, 48);
    k.RegisterSimpleKey(K::Char('Y'), C, A::DeleteStr, 48);
    k.RegisterSimpleKey(K::Char('T'), C, A::DeleteStr, 8);
    k.RegisterSimpleKey(K::Back, C, A::DeleteStr, 8);
    k.RegisterSimpleKey(K::Char('Y'), C | S, A::DeleteStr, 11);
    k.RegisterSimpleKey(K::Char('Z'), C, A::UndoOrRedo, 20);
    k.RegisterSimpleKey(K::Back, Al, A::UndoOrRedo, 20);
    k.RegisterSimpleKey(K::Char('Z'), C | S, A::UndoOrRedo, 21);
    k.RegisterSimpleKey(K::Back, Al | S, A::UndoOrRedo, 21);
    k.RegisterKey(K::Char('E'), C, A::ProcessBlock, 36, 1, 0);
    k.RegisterKey(K::Char('F'), C, A::ProcessBlock, 35, 1, 0);
    k.RegisterSimpleKey(K::Down, C, A::Navigate, 50);
    k.RegisterSimpleKey(K::Up, C, A::Navigate, 49);
    // These state-2 bindings are second strokes after the Ctrl+Q prefix that Base registers.
    k.RegisterKey(K::Char('A'), 0, A::ExecuteDialog, 27, 2, 0);
    k.RegisterKey(K::Char('F'), 0, A::ExecuteDialog, 26, 2, 0);
    k.RegisterKey(K::Char('Y'), 0, A::DeleteStr, 11, 2, 0);
    k.RegisterKey(K::BracketRight, 0, A::Navigate, 61, 2, 0);
    k.RegisterKey(K::BracketRight, C, A::Navigate, 61, 2, 0);
    k.RegisterKey(K::BracketLeft, 0, A::Navigate, 62, 2, 0);
    k.RegisterKey(K::BracketLeft, C, A::Navigate, 62, 2, 0);
    k.RegisterSimpleKey(K::BracketRight, Al, A::Navigate, 61);
    k.RegisterSimpleKey(K::BracketLeft, Al, A::Navigate, 62);
    k.RegisterSimpleKey(K::Insert, 0, A::Toggle, 53);
    k.RegisterSimpleKey(K::Char('I'), C | S, A::ProcessBlock, 33);
    k.RegisterSimpleKey(K::Char('U'), C | S, A::ProcessBlock, 37);
    k.RegisterSimpleKey(K::Delete, C, A::ProcessBlock, 41);
    k.RegisterAllKey(K::Home, 0, A::Navigate, 10);
    k.RegisterAllKey(K::End, 0, A::Navigate, 11);
    k.RegisterAllKey(K::Home, C, A::Navigate, 12);
    k.RegisterAllKey(K::End, C, A::Navigate, 13);
    k.RegisterAllKey(K::Prior, C, A::Navigate, 14);
    k.RegisterAllKey(K::Next, C, A::Navigate, 15);
}

} // namespace

size_t TEasyKeyList::LowerBound(uint16_t AKey, TEasyShiftState AShift, int AState) const
{
    // partition_point is valid because every insertion goes to the index this returns, so FItems
    // stays ordered by Before. With AState -1 the result is the first binding of the key and shift
    // state.
    const auto it = std::partition_point(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TEasyKeyData> &d) {
        return Before(*d, AKey, AShift, AState);
    });
    return size_t(it - FItems.begin());
}

TEasyKeyData *TEasyKeyList::RegisterKey(uint16_t AKey, TEasyShiftState AShift, TEasyKeyAction ACode, uint8_t AParam,
                                        int AActiveState, int ALeaveState)
{
    // Bindings live behind unique_ptr, so a returned pointer survives later inserts that move the
    // vector. It does not survive a replacement of the same binding, UnregisterKey or Clear.
    auto d = std::make_unique<TEasyKeyData>();
    d->KeyCode = AKey;
    d->ShiftState = AShift;
    // States are stored as int8_t; the builders here use -1 through 8.
    d->ActiveState = int8_t(AActiveState);
    d->LeaveState = int8_t(ALeaveState);
    d->ActionCode = ACode;
    d->Param = AParam;
    // An equal binding, if present, sits exactly at the lower bound. Replacing it in place keeps
    // the order, since its sort key is unchanged.
    const size_t i = LowerBound(AKey, AShift, AActiveState);
    if (i < FItems.size() && FItems[i]->KeyCode == AKey && FItems[i]->ShiftState == AShift &&
        FItems[i]->ActiveState == AActiveState) {
        FItems[i] = std::move(d);
        return FItems[i].get();
    }
    return FItems.insert(FItems.begin() + std::ptrdiff_t(i), std::move(d))->get();
}

const TEasyKeyData *TEasyKeyList::FindKeyData(uint16_t AKey, TEasyShiftState AShift, int AState) const
{
    const TEasyKeyData *found = nullptr;
    // The scan starts at the key's first binding, because -1 is the lowest active state registered
    // here, and walks the whole run of this key and shift. Since -1 sorts first, a binding for
    // AState found later wins. For example, Brief's Shift+Home in state 0 meets (-1, Navigate 10)
    // and then (0, SelectStreamBlock 10), and returns the latter; in state 5 only the -1 one
    // matches.
    for (size_t i = LowerBound(AKey, AShift, -1);
         i < FItems.size() && FItems[i]->KeyCode == AKey && FItems[i]->ShiftState == AShift; ++i) {
        const TEasyKeyData &d = *FItems[i];
        // A negative AState matches only every-state bindings.
        if (d.ActiveState == -1 || (AState >= 0 && d.ActiveState == AState))
            found = &d;
    }
    return found;
}

void TEasyKeyList::UnregisterKey(uint16_t AKey, TEasyShiftState AShift, int AState)
{
    // erase_if keeps the remaining order, so the list stays sorted. Every-state bindings are
    // removed too: UnregisterKey(Home, S, 0) on the Brief map removes both Shift+Home bindings.
    std::erase_if(FItems, [&](const std::unique_ptr<TEasyKeyData> &d) {
        return d->KeyCode == AKey && d->ShiftState == AShift && (d->ActiveState == -1 || d->ActiveState == AState);
    });
}

void RegisterKeyMapping(TEasyKeyList &Keys, TEasyKeyMapping Mapping)
{
    // Clearing first keeps the previous map's bindings out of the new one; kmOther leaves the list
    // empty.
    Keys.Clear();
    switch (Mapping) {
    case TEasyKeyMapping::kmDefault: MapDefault(Keys); break;
    case TEasyKeyMapping::kmClassic: MapClassic(Keys); break;
    case TEasyKeyMapping::kmBrief: MapBrief(Keys); break;
    case TEasyKeyMapping::kmEpsilon: MapEpsilon(Keys); break;
    case TEasyKeyMapping::kmVisualStudio: MapVisualStudio(Keys); break;
    case TEasyKeyMapping::kmOther: break;
    }
}
