#pragma once
// The "AI Chat" panel: the toolbar of the AI actions over the chat page
// (data/scripts/aichat/chat.htm) in the browser engine. The panel owns the
// conversation's transport: commands go to the page as "sendnowait"
// (command, data) and wait in a queue until the page has loaded; the page
// answers on the channel "Webkit GPT Channel" with JSON objects, handled in
// arrival order on the main thread. The page is never navigated away from:
// web links go to the desktop's browser, everything else is refused.
#include "webengine.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QToolBar;
class QWebEngineView;

inline const QString AIChatChannel = QStringLiteral("Webkit GPT Channel");

// The chat page: loads only its own address.
class TChatPage : public TOwnPage
{
    Q_OBJECT
public:
    TChatPage(const QUrl &OwnUrl, QObject *Parent = nullptr);
    // Web links (http, https) are handed here, after the navigation was
    // refused. Default: OpenWebUrl.
    std::function<void(const QString &Url)> OnWebLink;

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool IsMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType Type) override;

private:
    QUrl FOwnUrl;
};

// The answer to "ValidateFilePaths": the pieces of Text ("|"-separated,
// "/" or "\" as delimiters) that name a file under Root, as the page sent
// them, joined by "|"; empty without a root.
QString ValidateChatFilePaths(const QString &Text, const QString &Root);

// The frame of the busy mark for a tick (a quarter circle turning every
// three ticks).
QChar BusyCaptionFrame(int Tick);

class TpnAIChat : public QWidget
{
    Q_OBJECT
public:
    explicit TpnAIChat(QWidget *Parent = nullptr);
    ~TpnAIChat() override;

    // One command to the page; Recorded: the command was recorded in the
    // conversation's display events (dropped from the queue when a replay
    // repeats it).
    void SendToPage(const QString &Command, const QString &Data, bool Recorded);
    // Direct: sent at once when the page is ready, otherwise dropped; never
    // queued.
    void SendPageCommand(const QString &Command, const QString &Data, bool Direct);
    // A page message (the data of one "sendtobrowser" on the chat channel).
    void HandlePageMessage(const QString &Json);

    void InitializeHomePanel();
    void SendTranslations();
    void ApplySyntaxColors();
    void SelectionUpdated();
    void UpdateBusyCaption();
    void ResetPageState();
    void DropRecordedQueuedMessages();
    // Replays the conversation's display events into the page.
    void RestoreConversationHistory();
    // Empties the queue (a clear of the chat).
    void ClearQueue() { MsgQueue.clear(); }
    // The browser is made when the dock shows (also by the 50 ms timer).
    bool CreateBrowser();

    // The home screen's JSON object and the translations' (tests read them).
    QString HomePanelJson() const;
    static QString TranslationsJson();

    bool CanPreview() const { return FCanPreview; }
    int QueuedCount() const { return int(MsgQueue.size()); }
    QToolBar *Toolbar() const { return FToolbar; }
    TChatPage *Page() const { return FPage; }
    QWebEngineView *Browser() const { return WebkitBrowser; }
    QString DefaultUrl() const { return FDefaultUrl; }
    bool BusyCaptionOn() const { return FBusyCaptionOn; }
    // Runs a script in the page and waits for its value (tests and the
    // harness look at the page through it); invalid after TimeoutMs.
    QVariant Evaluate(const QString &Script, int TimeoutMs = 5000);
    // The page's visible text.
    QString PageText();

    // Told about every page message before it is handled (tests).
    std::function<void(const QJsonObject &Message)> OnPageMessage;

private:
    struct TQueued
    {
        QString Command, Data;
        bool Recorded = false;
    };
    void Deliver(const QString &Command, const QString &Data);
    void HandlePageLoaded();
    void BrowserMessageTimerTimer();
    void AIRequestQueueTimerTimer();
    void AddFiles(const QString &Text);
    void RunToolbarItem(const QString &Name);
    void Abort();
    void InsertText(const QString &Code, bool Diff);
    QString Caption() const;

    QString FDefaultFile;
    QString FDefaultUrl;
    QToolBar *FToolbar = nullptr;
    QWidget *MainPanel = nullptr;
    QLabel *lbSelectAiModel = nullptr;
    QPointer<QWebEngineView> WebkitBrowser;
    TChatPage *FPage = nullptr;
    bool FCanPreview = false;
    QList<TQueued> MsgQueue;
    bool SelectionSent = false;
    bool LastSelectionSentStatus = false;
    QTimer *BrowserMessageTimer = nullptr;
    QTimer *AIRequestQueueTimer = nullptr;
    bool FBusyCaptionOn = false;
    QString FBusyCaptionBase;
    int FBusyCaptionTick = 0;
    int FBusyIdleTicks = 0;
    bool FHistoryLoadedOnce = false;
    QString FColorsScriptSent;
    // The replay's steps after its pause.
    QList<std::pair<QString, QString>> FReplayRest;
    bool FReplaying = false;
};

// The one chat panel; null while none exists.
TpnAIChat *AIChatPanel();
// Creates the panel in the main window's "AI Chat" dock when needed (null
// without a main window); Show: the dock is shown and raised.
TpnAIChat *ShowAIChatPanel(bool Show);
// Hides the dock (the panel stays).
void CloseAIChatPanel();
// The selectable models as the service names them (one per line of the
// model list).
QStringList AIModelNames();
// Whether the program is closing (nothing more goes to the page).
bool AIChatClosing();

class TfmAIPrompt;
// Lets the user edit a sent question (0-based MessageIndex among the
// questions; FilesStr: its files joined by "|") and sends it anew.
TfmAIPrompt *EditAIMessage(const QString &Text, int MessageIndex, const QString &FilesStr);
