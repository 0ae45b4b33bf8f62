#include "aichatview.h"

#include "mainform.h"
#include "qf_ai_history.h"

#include <QDockWidget>
#include <QScrollBar>
#include <QVBoxLayout>

TAIChatView::TAIChatView(QWidget *Parent) : QTextBrowser(Parent)
{
    setObjectName(QStringLiteral("AIChatView"));
    setOpenExternalLinks(true);
    setReadOnly(true);
}

void TAIChatView::Command(const QString &Name, const QString &Data)
{
    const QString text = Data.toHtmlEscaped();
    if (Name == u"clear")
        FParts.clear();
    else if (Name == u"addQuestion" || Name == u"addEditableQuestion")
        FParts << QStringLiteral("<p style=\"margin-top:12px\"><b>") + QString(text).replace(u'\n', QStringLiteral("<br>")) +
                      QStringLiteral("</b></p>");
    else if (Name == u"addCode")
        FParts << QStringLiteral("<pre style=\"background:palette(alternate-base)\">") + text + QStringLiteral("</pre>");
    else if (Name == u"addThought")
        FParts << QStringLiteral("<p style=\"color:gray\"><i>") + text + QStringLiteral("</i></p>");
    else if (Name == u"addResponse")
        FParts << QStringLiteral("<div>") + Data + QStringLiteral("</div>");
    else if (Name == u"addError" || Name == u"addErrorCompress")
        FParts << QStringLiteral("<p style=\"color:#d00000\">") + text + QStringLiteral("</p>");
    else if (Name == u"addSentFiles")
        FParts << QStringLiteral("<p style=\"color:gray\">") + QString(text).replace(u'|', QStringLiteral(", ")) +
                      QStringLiteral("</p>");
    else if (Name == u"longWarning" || Name == u"longWarningSevere")
        FParts << QStringLiteral("<p style=\"color:#b06000\">This conversation is getting long (%1 messages); "
                                 "a new conversation costs less.</p>")
                      .arg(text);
    else
        return;
    Redraw();
}

void TAIChatView::Replay()
{
    FParts.clear();
    for (const TAIChatDisplayEvent &e : AIChatHistory.GetDisplayEventsForReplay())
        Command(e.Command, e.Data);
    Redraw();
}

void TAIChatView::Redraw()
{
    setHtml(FParts.join(QString()));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

TAIChatView *AIChatView(bool Create)
{
    TQuarnfold *main = TQuarnfold::Instance();
    if (!main)
        return nullptr;
    QDockWidget *dock = main->DockByName(QStringLiteral("dockPanelAIChat"));
    if (!dock)
        return nullptr;
    if (auto *view = dock->findChild<TAIChatView *>())
        return view;
    if (!Create)
        return nullptr;
    QWidget *content = dock->widget();
    if (!content) {
        content = new QWidget(dock);
        dock->setWidget(content);
    }
    auto *layout = qobject_cast<QVBoxLayout *>(content->layout());
    if (!layout) {
        layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto *view = new TAIChatView(content);
    layout->addWidget(view);
    return view;
}
