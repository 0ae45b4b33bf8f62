// Key bindings of the editor: a sorted list that maps a key with its shift
// state, in a two-stroke key state, to one command handler of the editor and
// a one-byte command code; and the builders of the six key maps.
//
// Keys are 16-bit key codes in the classic virtual-key numbering (letters and
// digits by their upper-case character, "[" 219, "]" 221, the arrows 37..40
// ...); the widget translates Qt keys into them (EasyKeyFromQt). A shift
// state is a set of EasyShift, EasyAlt and EasyCtrl.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// --- shift states
using TEasyShiftState = uint8_t;
inline constexpr TEasyShiftState EasyShift = 1;
inline constexpr TEasyShiftState EasyAlt = 2;
inline constexpr TEasyShiftState EasyCtrl = 4;

// --- key codes
namespace EasyKey {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                          Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
                          Down = 40, Insert = 45, Delete = 46, Multiply = 106, Add = 107, Subtract = 109, F1 = 112,
                          F3 = 114, F5 = 116, F6 = 117, F9 = 120, F10 = 121, BracketLeft = 219, BracketRight = 221;
// The code of a letter or digit.
constexpr uint16_t Char(char c) { return uint16_t(c >= 'a' && c <= 'z' ? c - 32 : c); }
} // namespace EasyKey

enum class TEasyKeyMapping : uint8_t { kmDefault, kmClassic, kmBrief, kmEpsilon, kmVisualStudio, kmOther };

// The command handlers a binding can call; the editor dispatches them to its
// virtual operations, so a descendant's override is the one bound.
enum class TEasyKeyAction : uint8_t {
    None, // a pure prefix key
    Navigate,
    DeleteStr,
    InsertStr,
    ProcessKey,
    ProcessBlock,
    UndoOrRedo,
    ExecuteDialog,
    Toggle,
    FindNext,
    SelectStreamBlock,
    SelectSquareBlock,
    ToggleSelectionVisible,
    ToggleBookMark,
    GoToBookMark,
    ShowCodeTemplates,
    FindBracket,
    InitIncrementalSearch,
};

struct TEasyKeyData
{
    uint16_t KeyCode = 0;
    TEasyShiftState ShiftState = 0;
    int8_t ActiveState = 0; // -1: every state
    int8_t LeaveState = 0;
    TEasyKeyAction ActionCode = TEasyKeyAction::None;
    uint8_t Param = 0;
};

class TEasyKeyList
{
public:
    // Creates a binding; an equal one (key, shift state, active state) is replaced.
    TEasyKeyData *RegisterKey(uint16_t AKey, TEasyShiftState AShift, TEasyKeyAction ACode, uint8_t AParam,
                              int AActiveState, int ALeaveState);
    TEasyKeyData *RegisterAllKey(uint16_t AKey, TEasyShiftState AShift, TEasyKeyAction ACode, uint8_t AParam)
    {
        return RegisterKey(AKey, AShift, ACode, AParam, -1, 0);
    }
    TEasyKeyData *RegisterSimpleKey(uint16_t AKey, TEasyShiftState AShift, TEasyKeyAction ACode, uint8_t AParam)
    {
        return RegisterKey(AKey, AShift, ACode, AParam, 0, 0);
    }
    // The binding of the key with exactly this shift state that applies in
    // AState (a binding for the state beats an every-state one), or null.
    const TEasyKeyData *FindKeyData(uint16_t AKey, TEasyShiftState AShift, int AState) const;
    // Removes the bindings of the key and shift state whose active state is -1 or AState.
    void UnregisterKey(uint16_t AKey, TEasyShiftState AShift, int AState);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const TEasyKeyData &Item(int Index) const { return *FItems.at(size_t(Index)); }

private:
    // Index of the first binding not ordered before (key, shift, state).
    size_t LowerBound(uint16_t AKey, TEasyShiftState AShift, int AState) const;
    std::vector<std::unique_ptr<TEasyKeyData>> FItems;
};

// The key (with shift bits EasyShift << 8 etc.) that types "[" on the current
// keyboard layout; by default the unshifted key 219.
extern std::function<uint16_t()> EasyBracketKeyHook;

// Clears the list and registers the bindings of a map (kmOther: none).
void RegisterKeyMapping(TEasyKeyList &Keys, TEasyKeyMapping Mapping);
