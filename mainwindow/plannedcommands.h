#pragma once
// Commands of features that come in a later version. Each names its feature
// by its roadmap number ("7.101": find and replace in the document) and by
// the name a user knows it by. Such a command is shown disabled, whatever
// state is pushed, and its status tip says that the feature comes later
// (TAction::SetPlanned). Commands of features already in the program never
// stand here.
#include <QList>
#include <QString>

class TDataActions;

struct TPlannedCommand
{
    const char16_t *Action;  // the action's name
    const char *FeatureId;   // roadmap number of the feature
    const char16_t *Feature; // what the status tip names
};

// Every planned command of the catalogue, in catalogue order.
const QList<TPlannedCommand> &PlannedCommands();

// True when the roadmap number names a feature this version has: the whole
// of the first five areas (foundation, editor, documents, main window, code
// intelligence), the web tools' page bridge (6.101), tool runner (6.102)
// and browser zoom (6.104), and find and replace in the document with its
// recent searches, docked bar and replace prompt (7.101 to 7.104).
bool IsBuiltFeature(const QString &FeatureId);

// Marks every planned command of Actions (SetPlanned).
void ApplyPlannedCommands(TDataActions &Actions);
