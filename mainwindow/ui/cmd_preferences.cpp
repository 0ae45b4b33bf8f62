#include "cmd_preferences.h"

#include "constants.h"
#include "dataactions.h"
#include "childform.h"
#include "documentarea.h"
#include "mainform.h"
#include "preferences.h"

#include <QPointer>

void BindPreferencesCommands(TDataActions &Actions, TQuarnfold &Window)
{
    QPointer<TQuarnfold> w(&Window);
    PreferencesHooks.RefreshTabCloseButtons = [w] {
        if (!w || !w->DocumentArea())
            return;
        for (TDocumentTabZone *z : w->DocumentArea()->TabZones())
            z->SetCloseButtons(ShowTabClose);
    };
    Actions.Bind(QStringLiteral("ActPreferences"), [w](TAction &) {
        if (w)
            ShowPreferences(w->Environment, w);
    });
    Actions.Bind(QStringLiteral("ActConfigureBrowsers"), [w](TAction &) {
        if (w)
            ShowPreferences(w->Environment, w, QStringLiteral("Preview - Browsers"));
    });
}
