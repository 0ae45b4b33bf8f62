#pragma once
// The answers in the "AI Chat" panel: the questions, selected code, thoughts,
// answers and errors of the conversation as the chat page's commands give
// them, drawn as one rich-text page. A loaded conversation is drawn again
// from its display events.
#include <QTextBrowser>

class TAIChatView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TAIChatView(QWidget *Parent = nullptr);
    // One command of the chat page (see AIChat in qf_ai_request.h).
    void Command(const QString &Name, const QString &Data);
    // Draws the display events of the history manager again.
    void Replay();
    // The page's HTML body parts so far (tests read them).
    const QStringList &Parts() const { return FParts; }

private:
    void Redraw();
    QStringList FParts;
};

// The view inside the main window's "AI Chat" dock (created on first use);
// null without a main window.
TAIChatView *AIChatView(bool Create);
