#pragma once
// Four small windows of the main window framework: the splash window shown
// while the program starts, the floating window that holds documents undocked
// from the main window, the about box and the open-URL dialog. Their texts
// follow the interface language (FormText; a language switch sends every
// widget a LanguageChange event, InstallWindowRetranslation).
#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDataMain;
class THMLinkLabel;

// The text of a window's item in the active interface language: the key
// "<window>.<item>" of the language file, else English.
QString FormText(const QString &Window, const QString &Item, const QString &English);

// After each language switch of Data, every widget of the application gets a
// LanguageChange event, so open windows retranslate themselves.
void InstallWindowRetranslation(TDataMain &Data);

// ---- Splash ----

class TfmSplash : public QWidget
{
    Q_OBJECT

public:
    // Borderless, 500 × 330, centred on the screen.
    explicit TfmSplash(QWidget *Parent = nullptr);

    // Shows the window and paints it at once (before the event loop runs).
    void ShowAndPaint();
    const QPixmap &Picture() const { return FPicture; }

    // The picture: the program's name and version on a dark blue gradient.
    static QPixmap MakePicture(const QSize &Size);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QPixmap FPicture;
};

// ---- Floating window ----

// What a dock panel holds.
enum class TDockClientKind { dkDocument, dkTool };

class TfmFloating : public QWidget
{
    Q_OBJECT

public:
    // A window of its own with a task-bar button, titled with the
    // application title; FloatDockSite fills it.
    explicit TfmFloating(QWidget *Parent = nullptr);

    QWidget *FloatDockSite() const { return FFloatDockSite; }
    // The tab zone of the dock site: the documents docked here. The window
    // hides when its last document leaves (it is kept for the next one).
    class TDocumentTabZone *Zone() const { return FZone; }
    // The document whose caption the title shows; nullptr when none.
    QWidget *ActiveChildOfForm = nullptr;

    // Only document panels dock here; a tool panel is never offered a drop.
    static bool AcceptsDock(TDockClientKind Kind) { return Kind == TDockClientKind::dkDocument; }

    // A document docked on this window, with its close request (false: the
    // document stayed open, e.g. the user cancelled saving it).
    void RegisterDocument(QWidget *Document, std::function<bool()> Close);
    void UnregisterDocument(QWidget *Document);
    int DocumentCount() const { return int(FDocuments.size()); }
    // Closes the documents from the last registered to the first; stops at
    // the first that stays open. True when all closed.
    bool CloseDocuments();

    // Mouse moves over the dock site (document tab hints). Default: nothing.
    std::function<void(QWidget *Site, const QPoint &Pos)> DockSiteMouseMoved;

protected:
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct Doc
    {
        QWidget *Widget;
        std::function<bool()> Close;
    };
    QWidget *FFloatDockSite;
    class TDocumentTabZone *FZone;
    std::vector<Doc> FDocuments;
};

// ---- About box ----

class TfmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAbout(QWidget *Parent = nullptr);

    QLabel *lbTitle;
    QLabel *lbVersion;
    QLabel *imgIcon;
    THMLinkLabel *lbHomepage;
    THMLinkLabel *lbSupport;
    THMLinkLabel *lbForum;
    QLabel *lbCopyright;
    QPlainTextEdit *mmCredits;
    QPushButton *btnOK;

    // "Version " + short version + " (" + full version + ")".
    static QString VersionText();

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void Retranslate();
};

// ---- Open URL ----

class TfmURL : public QDialog
{
    Q_OBJECT

public:
    // Frees itself when closed.
    explicit TfmURL(QWidget *Parent = nullptr);

    QGroupBox *gbAddress;
    QComboBox *cbxURL;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    // The addresses offered (most recent first) and the one entered.
    void SetHistory(const QStringList &Urls);
    QString Url() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void Retranslate();
};
