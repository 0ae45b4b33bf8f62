#pragma once
// The answers in the "AI Chat" panel: the questions, selected code, thoughts,
// answers and errors of the conversation as the chat page's commands give
// them, drawn as one rich-text page. A loaded conversation is drawn again
// from its display events.
#include <QJsonObject>
#include <QMap>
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
    // The link a card's button carries for Action on a slot (tests click
    // through it); answers cannot forge it: it holds a token of this view.
    QString CardLink(const QString &Action, const QString &RoundId, const QString &SlotId) const;
    // Runs a link as a click would.
    void Follow(const QUrl &Url);

private:
    void Redraw();
    void ShowRound(const QJsonObject &Round);
    void UpdateRound(const QJsonObject &Data, bool Close);
    QString RoundHtml(const QJsonObject &Round) const;
    QStringList FParts;
    // Each round's latest form and its part.
    QMap<QString, QJsonObject> FRounds;
    QMap<QString, int> FRoundPart;
    QString FToken;
    // The part of each question, in order.
    QList<int> FQuestionParts;
    QStringList FQuestions;
};

class TfmAIPrompt;
// Lets the user edit a sent question (0-based MessageIndex among the
// questions; FilesStr: its files joined by "|") and sends it anew.
TfmAIPrompt *EditAIMessage(const QString &Text, int MessageIndex, const QString &FilesStr);

// The view inside the main window's "AI Chat" dock (created on first use);
// null without a main window.
TAIChatView *AIChatView(bool Create);
