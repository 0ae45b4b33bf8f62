/*
 * Renders the AI chat panel as one HTML page joined from a list of parts. Command appends,
 * replaces or cuts parts and then Redraw rebuilds the page scrolled to the bottom; Replay rebuilds
 * it from the history's display events. Tool rounds are kept as JSON in FRounds, with their part
 * index in FRoundPart, so an update redraws a card in place. Every action link is a "card:" URL
 * carrying a random token of this view, and Follow acts only on links with that token. AIChatView
 * finds or builds the view in its dock, and EditAIMessage opens the prompt dialog to resend an
 * edited question.
 */
#include "aichatview.h"

#include "aitoolround.h"
#include "aitools.h"
#include "qf_documents.h"
#include "constants.h"
#include "frmaiprompt.h"
#include "projects.h"
#include "mainform.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <QScrollBar>
#include <QVBoxLayout>

TAIChatView::TAIChatView(QWidget *Parent) : QTextBrowser(Parent)
{
    setObjectName(QStringLiteral("AIChatView"));
    setOpenExternalLinks(false);
    setOpenLinks(false);
    setReadOnly(true);
    // The token is new for each view, so links drawn by another view, or written inside an answer,
    // are refused.
    FToken = QUuid::createUuid().toString(QUuid::Id128);
    connect(this, &QTextBrowser::anchorClicked, this, &TAIChatView::Follow);
}

QString TAIChatView::CardLink(const QString &Action, const QString &RoundId, const QString &SlotId) const
{
    // Each field is percent-encoded so a '/' inside an id cannot add a field; Follow splits on '/'
    // and decodes. Example: action open_file, round r1, slot a/b.php gives
    // card:<token>/open_file/r1/a%2Fb.php.
    return QStringLiteral("card:") + FToken + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(Action)) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(RoundId)) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(SlotId));
}

void TAIChatView::Follow(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    // Web links go to the OpenUrl hook; without that hook nothing happens.
    if (scheme == u"http" || scheme == u"https") {
        if (AIEditorHooks.OpenUrl)
            AIEditorHooks.OpenUrl(Url.toString());
        return;
    }
    if (scheme != u"card")
        return; // files and anything else are refused
    // mid(5) drops "card:"; the encoded form keeps the escapes, so the split sees only the
    // separating slashes and must give exactly token, action, round and slot.
    const QStringList p = Url.toString(QUrl::FullyEncoded).mid(5).split(u'/');
    if (p.size() != 4 || p[0] != FToken)
        return; // a link inside an answer cannot decide a card
    const auto dec = [](const QString &T) { return QUrl::fromPercentEncoding(T.toLatin1()); };
    // clear_chat, open_file and edit are handled here; every other action goes to the round
    // handler.
    if (dec(p[1]) == u"clear_chat") {
        ClearAIChat();
        return;
    }
    if (dec(p[1]) == u"open_file") {
        QString display, full;
        // For open_file the slot field holds the file path; it opens only if ResolveAIToolFile
        // resolves it.
        if (ResolveAIToolFile(dec(p[3]), display, full))
            OpenFileAtLine(full, 0, 0);
        return;
    }
    if (dec(p[1]) == u"edit") {
        // For edit the round field holds the question's index; an index out of range is ignored.
        const int index = dec(p[2]).toInt();
        if (index >= 0 && index < FQuestions.size())
            EditAIMessage(FQuestions[index], index, QString());
        return;
    }
    // The remaining actions, such as allow, deny and choice_N, pass to the rounds with the decoded
    // round and slot ids.
    AIToolRounds().HandleRoundAction(dec(p[1]), dec(p[2]), dec(p[3]));
}

QString TAIChatView::RoundHtml(const QJsonObject &Round) const
{
    const QString id = Round.value(QStringLiteral("id")).toString();
    // A round holding a reason is closed: no buttons are drawn for it.
    const bool closed = Round.contains(QStringLiteral("reason"));
    QString h = QStringLiteral("<table width=\"100%\" cellpadding=\"4\" style=\"border:1px solid gray\">");
    bool anyPending = false;
    for (const QJsonValue &v : Round.value(QStringLiteral("slots")).toArray()) {
        const QJsonObject s = v.toObject();
        const QString state = s.value(QStringLiteral("state")).toString();
        const QString slot = s.value(QStringLiteral("id")).toString();
        // The title is escaped first and only the escaped file_link tags become underlining, so
        // any other markup shows as text.
        QString title = s.value(QStringLiteral("title")).toString().toHtmlEscaped();
        title.replace(QStringLiteral("&lt;file_link&gt;"), QStringLiteral("<u>"));
        title.replace(QStringLiteral("&lt;/file_link&gt;"), QStringLiteral("</u>"));
        h += QStringLiteral("<tr><td><b>") + title + QStringLiteral("</b><br><span style=\"color:gray\">") + state;
        if (s.contains(QStringLiteral("status"))) {
            // A file named in a status is a link that opens it.
            static const QRegularExpression fileLink(QStringLiteral("<file_link>(.*?)</file_link>"));
            const QString status = s.value(QStringLiteral("status")).toString();
            QString shown;
            qsizetype at = 0;
            // Text between matches is escaped and each file_link becomes an open_file link with
            // the path as slot. Example: "Wrote <file_link>a.php</file_link> ok" gives "Wrote ", a
            // link a.php, then " ok".
            for (auto it = fileLink.globalMatch(status); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                shown += status.mid(at, m.capturedStart() - at).toHtmlEscaped() +
                         QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(CardLink(QStringLiteral("open_file"), id, m.captured(1)), m.captured(1).toHtmlEscaped());
                at = m.capturedEnd();
            }
            h += QStringLiteral(" &middot; ") + shown + status.mid(at).toHtmlEscaped();
        }
        h += QStringLiteral("</span>");
        // Buttons appear only for pending slots of an open round.
        if (state == u"pending" && !closed) {
            anyPending = true;
            h += QStringLiteral("<br>");
            const QJsonArray options = s.value(QStringLiteral("options")).toArray();
            // With options, option i gets action choice_i; without them a single Allow. Deny and
            // Deny with message follow in both cases.
            if (!options.isEmpty())
                for (int i = 0; i < options.size(); ++i)
                    h += QStringLiteral("<a href=\"%1\">%2</a> &nbsp; ")
                             .arg(CardLink(QStringLiteral("choice_%1").arg(i), id, slot),
                                  options[i].toString().toHtmlEscaped());
            else
                h += QStringLiteral("<a href=\"%1\">Allow</a> &nbsp; ")
                         .arg(CardLink(QStringLiteral("allow"), id, slot));
            h += QStringLiteral("<a href=\"%1\">Deny</a> &nbsp; <a href=\"%2\">Deny with message</a>")
                     .arg(CardLink(QStringLiteral("deny"), id, slot), CardLink(QStringLiteral("deny_msg"), id, slot));
        } else if (state == u"running" && s.value(QStringLiteral("stoppable")).toBool() && !closed)
            h += QStringLiteral("<br><a href=\"%1\">Stop</a>").arg(CardLink(QStringLiteral("stop"), id, slot));
        h += QStringLiteral("</td></tr>");
    }
    // The round-wide buttons appear only when at least one slot is pending.
    if (anyPending)
        h += QStringLiteral("<tr><td><a href=\"%1\">Allow all</a> &nbsp; <a href=\"%2\">Deny all</a> &nbsp; "
                            "<a href=\"%3\">Reply</a> &nbsp; <a href=\"%4\">Abort</a></td></tr>")
                 .arg(CardLink(QStringLiteral("allow_all"), id, QString()),
                      CardLink(QStringLiteral("deny_all"), id, QString()), CardLink(QStringLiteral("reply"), id, QString()),
                      CardLink(QStringLiteral("abort"), id, QString()));
    if (Round.value(QStringLiteral("reply_queued")).toBool() && !closed)
        h += QStringLiteral("<tr><td><i>Your reply goes with the results.</i></td></tr>");
    return h + QStringLiteral("</table>");
}

void TAIChatView::ShowRound(const QJsonObject &Round)
{
    const QString id = Round.value(QStringLiteral("id")).toString();
    FRounds[id] = Round;
    // A known round whose part still exists is redrawn in its place; otherwise it gets a new part
    // at the end.
    if (FRoundPart.contains(id) && FRoundPart[id] < FParts.size())
        FParts[FRoundPart[id]] = RoundHtml(Round);
    else {
        FRoundPart[id] = int(FParts.size());
        FParts << RoundHtml(Round);
    }
}

void TAIChatView::UpdateRound(const QJsonObject &Data, bool Close)
{
    const QString id = Data.value(QStringLiteral("id")).toString();
    // Updates for a round not shown are dropped.
    if (!FRounds.contains(id))
        return;
    QJsonObject round = FRounds[id];
    QJsonArray cards = round.value(QStringLiteral("slots")).toArray();
    for (const QJsonValue &v : Data.value(QStringLiteral("slots")).toArray()) {
        const QJsonObject changed = v.toObject();
        // Slots match by id; only state and status change, and a status missing from the update
        // removes the old one.
        for (int i = 0; i < cards.size(); ++i) {
            QJsonObject c = cards[i].toObject();
            if (c.value(QStringLiteral("id")) != changed.value(QStringLiteral("id")))
                continue;
            c.insert(QStringLiteral("state"), changed.value(QStringLiteral("state")));
            if (changed.contains(QStringLiteral("status")))
                c.insert(QStringLiteral("status"), changed.value(QStringLiteral("status")));
            else
                c.remove(QStringLiteral("status"));
            cards[i] = c;
        }
    }
    round.insert(QStringLiteral("slots"), cards);
    // reply_queued changes only when the update carries it.
    if (Data.contains(QStringLiteral("reply_queued")))
        round.insert(QStringLiteral("reply_queued"), Data.value(QStringLiteral("reply_queued")));
    if (Close)
        round.insert(QStringLiteral("reason"), Data.value(QStringLiteral("reason")));
    // The merged round is stored and its part redrawn; Command then redraws the page.
    ShowRound(round);
}

void TAIChatView::Command(const QString &Name, const QString &Data)
{
    // Most commands show Data escaped; addResponse inserts Data as HTML as it stands.
    const QString text = Data.toHtmlEscaped();
    if (Name == u"clear") {
        FParts.clear();
        FQuestionParts.clear();
        FQuestions.clear();
        FRounds.clear();
        FRoundPart.clear();
    } else if (Name == u"round_show")
        ShowRound(QJsonDocument::fromJson(Data.toUtf8()).object());
    else if (Name == u"round_update" || Name == u"round_close")
        UpdateRound(QJsonDocument::fromJson(Data.toUtf8()).object(), Name == u"round_close");
    else if (Name == u"addQuestion" || Name == u"addEditableQuestion") {
        QString html = QStringLiteral("<p style=\"margin-top:12px\"><b>") + QString(text).replace(u'\n', QStringLiteral("<br>")) +
                       QStringLiteral("</b>");
        if (Name == u"addEditableQuestion")
            html += QStringLiteral(" &nbsp;<a href=\"%1\">Edit</a>")
                        .arg(CardLink(QStringLiteral("edit"), QString::number(FQuestions.size()), QString()));
        // The part index and raw text are kept for clear_from_message and for editing.
        FQuestionParts << int(FParts.size());
        FQuestions << Data;
        FParts << html + QStringLiteral("</p>");
    } else if (Name == u"clear_from_message") {
        // Data is a question index; the page is cut at that question's part and rounds drawn there
        // or later are forgotten. Example: questions at parts 0 and 3 and n = 1 keep parts 0 to 2
        // and the first question.
        const int n = Data.toInt();
        if (n >= 0 && n < FQuestionParts.size()) {
            const int from = FQuestionParts[n];
            FParts = FParts.mid(0, from);
            FQuestionParts = FQuestionParts.mid(0, n);
            FQuestions = FQuestions.mid(0, n);
            for (auto it = FRoundPart.begin(); it != FRoundPart.end();)
                if (it.value() >= from) {
                    FRounds.remove(it.key());
                    it = FRoundPart.erase(it);
                } else
                    ++it;
        }
    }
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
    // Unknown commands return above, so only known ones redraw the page.
    Redraw();
}

void TAIChatView::Replay()
{
    Command(QStringLiteral("clear"), QString());
    for (const TAIChatDisplayEvent &e : AIChatHistory.GetDisplayEventsForReplay()) {
        QString data;
        // Events that ReplayedEventData rejects are skipped.
        if (ReplayedEventData(e.Command, e.Data, data))
            Command(e.Command, data);
    }
    // The open round is drawn once, as it stands now.
    AIToolRounds().SendRoundShowDirect();
    Redraw();
}

void TAIChatView::Redraw()
{
    // A conversation can be left for a new one (it stays in the history).
    const QString top = FParts.isEmpty() ? QString()
                                         : QStringLiteral("<p align=\"right\"><a href=\"%1\">New chat</a></p>")
                                               .arg(CardLink(QStringLiteral("clear_chat"), QString(), QString()));
    setHtml(top + FParts.join(QString()));
    // The page is set as a whole, so the view is scrolled back to the end after each redraw.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

TAIChatView *AIChatView(bool Create)
{
    // Without a main window or the dock there is no view.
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
    // A dock without content or a vertical layout gets them here before the view is added.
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

TfmAIPrompt *EditAIMessage(const QString &Text, int MessageIndex, const QString &FilesStr)
{
    QStringList files;
    QString root;
    // The project root is used to find files named relative to it.
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p))
            root = p.RootFolder;
    }
    for (QString f : FilesStr.split(u'|', Qt::SkipEmptyParts)) {
        // A name that does not exist as given but exists under the root is replaced by the full
        // path; otherwise it is kept.
        if (!root.isEmpty() && !QFileInfo::exists(f)) {
            const QString inRoot = (root.endsWith(u'/') ? root : root + u'/') + f;
            if (QFileInfo::exists(inRoot))
                f = inRoot;
        }
        files << f;
    }
    // The dialog frees itself on close.
    auto *d = new TfmAIPrompt(TQuarnfold::Instance());
    d->FFreeOnClose = true;
    d->Reset();
    d->FilesToSend = files;
    d->UpdateFilesAddedLabel();
    // A later question opens in follow-up mode; the first opens as a plain question with follow-up
    // hidden.
    if (MessageIndex != 0) {
        d->SetModeVisible(d->tbFollowup, true);
        d->SelectPromptMode(d->tbFollowup);
    } else {
        d->SelectPromptMode(d->tbAsk);
        d->SetModeVisible(d->tbFollowup, false);
    }
    // The callback keeps the original text and index so the resend can replace that message.
    d->FSubmitCallback = [Text, MessageIndex](const QString &NewText, const QStringList &NewFiles) {
        ResendEditedAIMessage(Text, MessageIndex, NewText, NewFiles);
    };
    d->show();
    d->edQuery->setPlainText(Text);
    d->UpdateSubmit();
    d->edQuery->setFocus();
    return d;
}
