#pragma once
// The web link manager (the list behind the web links menu) and the update
// check with its notice.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;
class TDownloadThr;

// "Web Link Manager": rows of title and address edited in place; OK gives
// the rows back as "title=address" lines in row order.
class TfmManager : public QDialog
{
    Q_OBJECT

public:
    explicit TfmManager(QWidget *Owner = nullptr);

    // Fills the list from "title=address" lines.
    void SetLinks(const QStringList &Lines);
    // The rows as "title=address" lines, in row order.
    QStringList Links() const;

    void Add();
    void Edit();
    void Delete();
    void MoveUp();
    void MoveDown();

    QTreeWidget *lvList;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnUp, *btnDown, *btnOK, *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Move(int Delta);
    void UpdateButtons();
};

// Shows the manager on Links; on OK stores the rows back and returns true.
bool EditWebLinks(QStringList &Links, QWidget *Owner = nullptr);

// "Updates": the message of a newer version, "&OK" opens DownloadUrl.
class TfmUpdates : public QDialog
{
    Q_OBJECT

public:
    explicit TfmUpdates(QWidget *Owner = nullptr);
    QLabel *lbText;
    QString DownloadUrl;
    QPushButton *btnOK, *btnLater;
};

// What the update check tells the user.
enum class TUpdateVerdict {
    AskVisitWebsite, // no readable build (or the download failed)
    Newer,           // a higher build is offered
    Latest,          // the offered build is not above ours
};
// Evaluates the update information: "Build", "Message" and "URL" of its
// name=value lines (names in any case). Downloaded false: the download
// failed.
TUpdateVerdict EvaluateUpdateInfo(bool Downloaded, const QString &Text, int OwnBuild, QString *Message = nullptr,
                                  QString *Url = nullptr);

// The address of the update information: strURLGeneral + "chkver/vellumo.ver".
QString UpdateInfoUrl();
// Check for New Version: downloads the update information and tells the
// result on the main thread. The running check's thread (null when none).
void StartUpdateCheck();
extern TDownloadThr *UpdateCheckThread;
// The end of the check: the question, the notice (modal, owned by Owner)
// or the "latest version" message.
void UpdateCheckFinished(TDownloadThr &Sender);
