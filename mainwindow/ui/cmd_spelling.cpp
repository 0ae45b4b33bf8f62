/*
 * Binds the three spelling actions. The check runs on the active document. Add Word puts the
 * trimmed selected text into the loaded spelling service and rechecks the document. The auto
 * toggle flips the global SpellAutoCheck flag and refreshes every document editor.
 */
#include "cmd_spelling.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "dataactions.h"
#include "hooks.h"
#include "qf_documents.h"
#include "spelldialog.h"
#include "spelling.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

void BindSpellingCommands(TDataActions &Actions)
{
    Actions.Bind(QStringLiteral("ActSpellCheck"), [](TAction &) { SpellCheckDocument(); });
    Actions.Bind(QStringLiteral("ActSpellAddWord"), [](TAction &) {
        // The selected text is added; without a selection nothing is.
        TChildForm *w = DocumentManager().ActiveChild();
        if (!w || !w->Editor)
            return;
        const QString word = w->Editor->Editor().SelText().trimmed();
        if (word.isEmpty())
            return;
        ISpellService *checker = SpellService();
        // Without a loaded dictionary the user gets a warning and no word is added; an empty or
        // whitespace-only selection has already returned silently.
        if (!checker || !checker->IsLoaded()) {
            DocumentPrompt(TDocPromptKind::Warning, NoSpellDictionaryText(), dpbOk);
            return;
        }
        checker->AddWord(word);
        RecheckDocumentSpelling();
    });
    // Actions is captured by reference, so the TDataActions object must outlive this binding.
    Actions.Bind(QStringLiteral("ActAutoSpellCheck"), [&Actions](TAction &) {
        SpellAutoCheck = !SpellAutoCheck;
        // The checked mark follows the flag rather than the action's own toggling, so the two
        // cannot drift apart.
        if (TAction *a = Actions.FindAction(QStringLiteral("ActAutoSpellCheck")))
            a->SetChecked(SpellAutoCheck);
        RefreshAllDocumentEditors();
    });
}
