#include "cmd_validators.h"

#include "csevalidator.h"
#include "dataactions.h"
#include "hooks.h"

void BindValidatorCommands(TDataActions &Actions, QWidget *)
{
    Actions.Bind(QStringLiteral("ActCseValidator"), [](TAction &) {
        if (LoadCseLibrary() != 0)
            DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgCseNotAvailable), dpbOk);
    });
}
