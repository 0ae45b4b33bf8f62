#pragma once
// The chat page as app tests look at it: the panel shown through "AI Chat",
// the page's text, and clicks on the page's own controls (run in the page,
// so they go through the page's handlers and the bridge like a user's).
#include "pnaichat.h"
#include "programharness.h"

#include <QVariant>

// Shows the chat panel through its command and waits for the page.
inline bool ShowChatPage(TProgramHarness &H)
{
    if (!AIChatPanel() || !H.Action(QStringLiteral("ActAIChat"))->isChecked())
        if (!H.Run(QStringLiteral("ActAIChat")))
            return false;
    return H.WaitFor([] { return AIChatPanel() && AIChatPanel()->CanPreview(); }, 30000);
}

// The page's visible text (empty without a loaded page).
inline QString ChatPageText()
{
    TpnAIChat *p = AIChatPanel();
    return p && p->CanPreview() ? p->PageText() : QString();
}

// Clicks the Index-th element that matches Selector and whose text is Text
// (any text when empty); false when there is none.
inline bool ClickInChat(const QString &Selector, const QString &Text = QString(), int Index = 0)
{
    TpnAIChat *p = AIChatPanel();
    if (!p || !p->CanPreview())
        return false;
    const QString script =
        QStringLiteral("(function(){var all=Array.prototype.slice.call(document.querySelectorAll(%1)).filter("
                       "function(e){return %2===''||e.textContent.trim()===%2;});var e=all[%3];"
                       "if(!e)return false;e.click();return true;})()")
            .arg(JsStringLiteral(Selector), JsStringLiteral(Text))
            .arg(Index);
    return p->Evaluate(script).toBool();
}
