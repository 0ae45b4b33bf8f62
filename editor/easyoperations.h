#pragma once
// Operation codes shared by the text source, its undo records and its
// notifications, and the macro recording states. The numbers are stored with
// recorded macros.
#include <cstdint>

// The operation of an update, of an undo record and the code of a notification.
enum TEasyOperation : uint8_t {
    oprNavigate = 0,
    oprInsert = 1,
    oprDelete = 2,
    oprJoin = 3,
    oprBreak = 4,
    oprInsertBlock = 5,
    oprDeleteBlock = 6,
    oprInsertObject = 7,
    oprOther = 8,
    oprBlockUndo = 9,
    oprUpdateBlock = 10,
    oprUpdateData = 11,
    oprUpdateObject = 12,
    oprUpdateParagraph = 13,
    oprUpdateLine = 14,
    oprUpdateLines = 15,
    oprMacroNavigating = 16,
    oprMacroDelete = 17,
    oprKeyPressDoInsertString = 18,
    oprMacroSelectBlock = 19,
    oprMacroProcessBlock = 20,
    oprMacroSetSelection = 21,
    oprMacroProcessKey = 22,
    oprLinesCollapsed = 23,
};

enum class TEasyEditSourceMacroState : uint8_t {
    csNoAction,
    csRecordingMacro,
    csPlayingMacro,
    csRecordingMacroBlock,
    csRecordingMacroBlockingState,
    csRecordingMacroWaitingString,
};
