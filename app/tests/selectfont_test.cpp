// The Select Font dialog in the running program: the installed families,
// the font command writing the list in one undo step, a web font picked on
// the web-font page served by a local stand-in for the service, and the
// favourites file.
#include "programharness.h"

#include "constants.h"
#include "selectfont_ui.h"
#include "settingsstore.h"
#include "appsettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

template <class T> T *Find(QWidget *D, const char *Name) { return D->findChild<T *>(QLatin1String(Name)); }

// The first name of every family fontconfig lists as scalable, sorted.
QStringList FcListFamilies()
{
    QProcess p;
    p.start(QStringLiteral("fc-list"), {QStringLiteral(":scalable=true"), QStringLiteral("family")});
    p.waitForFinished(30000);
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        out << line.section(u',', 0, 0).trimmed();
    out.sort(Qt::CaseInsensitive);
    out.removeDuplicates();
    return out;
}

QVariant PageScript(QWebEngineView *View, const QString &Script, TProgramHarness &H)
{
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    View->page()->runJavaScript(Script, [answer](const QVariant &v) {
        answer->first = true;
        answer->second = v;
    });
    H.WaitFor([&] { return answer->first; }, 3000);
    return answer->second;
}

// A stand-in for the web-font service on 127.0.0.1: a catalogue in the
// service's form and its style sheets.
class TFontService
{
public:
    TFontService()
    {
        QDir(FDir.path()).mkpath(QStringLiteral("css"));
        QFile c(FDir.filePath(QStringLiteral("catalogue.json")));
        c.open(QIODevice::WriteOnly);
        c.write(")]}'\n{\"familyMetadataList\":["
                "{\"family\":\"Open Sans\",\"subsets\":[\"latin\",\"greek\"],\"fonts\":{\"400\":{},\"700\":{}}},"
                "{\"family\":\"Evil);} body{x:url(y)}\\nfont:Hacked\",\"subsets\":[\"latin\"],\"fonts\":{\"400\":{}}}"
                "]}");
        c.close();
        QFile s(FDir.filePath(QStringLiteral("css/index.html")));
        s.open(QIODevice::WriteOnly);
        s.write("/* fonts */\n");
        s.close();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        FPort = probe.serverPort();
        probe.close();
        FServer.setWorkingDirectory(FDir.path());
        FServer.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                  QString::number(FPort)});
        FServer.waitForStarted(10000);
        // Ready once it takes a connection.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTcpSocket probeSocket;
            probeSocket.connectToHost(QHostAddress::LocalHost, FPort);
            if (probeSocket.waitForConnected(200))
                break;
            QThread::msleep(50);
        }
    }
    ~TFontService()
    {
        FServer.kill();
        FServer.waitForFinished(5000);
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }
    // Points the program's settings at the stand-in.
    void Use() const
    {
        TRegistryAPI reg(false);
        reg.OpenKey(ProductKey + QStringLiteral("Tools\\Web Fonts"), true);
        reg.WriteString(QStringLiteral("Catalogue"), Base() + QStringLiteral("catalogue.json"));
        reg.WriteString(QStringLiteral("StyleSheets"), Base() + QStringLiteral("css"));
    }

private:
    QTemporaryDir FDir;
    QProcess FServer;
    quint16 FPort = 0;
};

// The CSS commands follow the caret once a key moved it.
bool RunAtCaret(TProgramHarness &H, const QString &Name)
{
    H.Key(Qt::Key_Right, Qt::NoModifier);
    H.Key(Qt::Key_Left, Qt::NoModifier);
    H.WaitFor([&] { return H.Action(Name) && H.Action(Name)->isEnabled(); });
    return H.Run(Name);
}

} // namespace

// The installed list is fontconfig's scalable families; checking one and a
// generic family writes the list through the font command in one undo step.
TEST(SelectFont, InstalledFamiliesAndTheFontCommand)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    EXPECT_FALSE(h.Action(QStringLiteral("ActCSSFont"))->toolTip().contains(QStringLiteral("not available")));
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p { color: red; font-family: Arial; }\n")), nullptr);
    h.SetCaret(6, 0);
    const QString before = h.Text();
    QStringList installed;
    QString shownList;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select Font"));
        auto *fonts = Find<QListWidget>(d, "cbxFonts");
        for (int i = 0; i < fonts->count(); ++i)
            installed << fonts->item(i)->text();
        shownList = Find<QLineEdit>(d, "edFonts")->text();
        Find<QTabBar>(d, "MainTabs")->setCurrentIndex(1);
        // Liberation Serif checked comes after Arial; a generic family
        // replaces another.
        for (int i = 0; i < fonts->count(); ++i)
            if (fonts->item(i)->text() == QLatin1String("Liberation Serif"))
                fonts->item(i)->setCheckState(Qt::Checked);
        auto *generic = Find<QListWidget>(d, "cbxGeneric");
        emit generic->itemClicked(generic->item(4)); // monospace
        emit generic->itemClicked(generic->item(0)); // serif
        Find<QPushButton>(d, "btnOK")->click();
    });
    ASSERT_TRUE(RunAtCaret(h, QStringLiteral("ActCSSFont")));
    EXPECT_EQ(shownList, QStringLiteral("Arial"));
    // fontconfig's families: each one listed, nothing else than names
    // fontconfig gives a font.
    QStringList allNames;
    {
        QProcess p;
        p.start(QStringLiteral("fc-list"), {QStringLiteral(":scalable=true"), QStringLiteral("family")});
        p.waitForFinished(30000);
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            for (const QString &name : line.split(u','))
                allNames << name.trimmed();
    }
    for (const QString &f : FcListFamilies())
        EXPECT_TRUE(installed.contains(f)) << f.toStdString();
    for (const QString &f : installed)
        EXPECT_TRUE(allNames.contains(f)) << f.toStdString();
    QStringList sorted = installed;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(installed, sorted);
    EXPECT_TRUE(installed.contains(QStringLiteral("Liberation Sans"))) << "fonts-liberation (scripts/lib.sh)";
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("font-family: Arial, \"Liberation Serif\", serif;")))
        << h.Text().toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

// A family picked on the web-font page (served by the stand-in) gives the
// "@import" line in a style sheet and the link element in a page, each
// once; a catalogue entry that forges a message changes nothing.
TEST(SelectFont, WebFontFromTheServiceGivesItsImportAndLink)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is missing";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TFontService service;
    service.Use();
    const QString importLine =
        QStringLiteral("@import url(") + service.Base() + QStringLiteral("css?family=Open+Sans:700);");
    auto pick = [&](QWidget *d) {
        auto *tabs = Find<QTabBar>(d, "MainTabs");
        tabs->setCurrentIndex(2);
        auto *view = Find<QWebEngineView>(d, "WebkitBrowser");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(h.WaitFor(
            [&] { return PageScript(view, QStringLiteral("document.querySelectorAll('.entry').length"), h).toInt() == 2; },
            20000))
            << PageScript(view, QStringLiteral("document.getElementById('state').textContent"), h).toString().toStdString();
        auto *fonts = Find<QLineEdit>(d, "edFonts");
        const QString before = fonts->text();
        // The forged entry: its message is not a family.
        PageScript(view, QStringLiteral("document.querySelectorAll('.entry')[1].click(); true"), h);
        h.Wait(300);
        EXPECT_EQ(fonts->text(), before) << "a forged message counts";
        EXPECT_TRUE(Find<QLineEdit>(d, "edGoogleCode")->text().isEmpty());
        // The back button: the list again, in a page loaded anew.
        PageScript(view, QStringLiteral("window.oldPage = 1; true"), h);
        Find<QPushButton>(d, "btnBack")->click();
        ASSERT_TRUE(h.WaitFor(
            [&] {
                return PageScript(view, QStringLiteral("!window.oldPage && document.querySelectorAll('.entry').length"), h)
                           .toInt() == 2;
            },
            20000));
        PageScript(view, QStringLiteral("document.querySelectorAll('.entry')[0].click(); true"), h);
        ASSERT_TRUE(h.WaitFor([&] { return fonts->text().contains(QStringLiteral("\"Open Sans\"")); }, 5000));
        EXPECT_FALSE(Find<QWidget>(d, "pnlFilter")->isVisible());
        EXPECT_TRUE(Find<QWidget>(d, "pnlCode")->isVisible());
        // The bold style only.
        EXPECT_EQ(PageScript(view, QStringLiteral("document.querySelectorAll('#variants input').length"), h).toInt(), 2);
        PageScript(view,
                   QStringLiteral("document.querySelectorAll('#variants input').forEach(c => c.checked = c.value === '700');"
                                  "document.getElementById('use').click(); true"),
                   h);
        ASSERT_TRUE(h.WaitFor([&] { return Find<QLineEdit>(d, "edGoogleCode")->text() == importLine; }, 5000))
            << Find<QLineEdit>(d, "edGoogleCode")->text().toStdString();
        Find<QPushButton>(d, "btnOK")->click();
    };

    // A style sheet: the family and the "@import" line.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("fonts.css"), "p { color: red; }\n")), nullptr);
    h.SetCaret(6, 0);
    TProgramHarness::AnswerNextDialog(pick);
    ASSERT_TRUE(RunAtCaret(h, QStringLiteral("ActCSSFont")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(importLine); }, 5000)) << h.Text().toStdString();
    EXPECT_TRUE(h.Text().contains(QStringLiteral("font-family: \"Open Sans\""))) << h.Text().toStdString();
    EXPECT_EQ(h.Text().count(QStringLiteral("@import")), 1);

    // A page: the link element in its head.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"),
                                 "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n<p>text</p>\n</body>\n</html>\n")),
              nullptr);
    h.SetCaret(4, 5);
    TProgramHarness::AnswerNextDialog(pick);
    ASSERT_TRUE(RunAtCaret(h, QStringLiteral("ActCSSFont")));
    const QString link = QStringLiteral("<link href=\"") + service.Base() +
                         QStringLiteral("css?family=Open+Sans:700\" rel=\"stylesheet\" type=\"text/css\">");
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(link); }, 5000)) << h.Text().toStdString();
    EXPECT_LT(h.Text().indexOf(link), h.Text().indexOf(QStringLiteral("</head>")));
}

// Favourites added in the dialog are kept in cssfonts.ini; a cssfonts.ini
// that cannot be read (a folder in its place) is left as it was.
TEST(SelectFont, FavouritesFileKeptAndNeverWrittenOverWhenUnreadable)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = SettingsFolder + QStringLiteral("cssfonts.ini");
    QFile::remove(file);
    auto answer = [&](const QString &List) {
        TProgramHarness::AnswerNextDialog([List](QWidget *d) {
            Find<QLineEdit>(d, "edFonts")->setText(List);
            Find<QPushButton>(d, "btnAdd")->click();
            Find<QPushButton>(d, "btnCancel")->click();
        });
    };
    answer(QStringLiteral("\"Liberation Sans\", sans-serif"));
    QString code, web;
    EXPECT_FALSE(ShowSelectFontDialog(code, web));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("[Fonts]\n\"Liberation Sans\", sans-serif\n")));
    f.close();

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    bool unreadable = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        unreadable = static_cast<TfmCssSelectFont *>(d)->FavouritesUnreadable();
        Find<QLineEdit>(d, "edFonts")->setText(QStringLiteral("serif"));
        Find<QPushButton>(d, "btnAdd")->click();
        Find<QPushButton>(d, "btnOK")->click();
    });
    EXPECT_TRUE(ShowSelectFontDialog(code, web));
    EXPECT_TRUE(unreadable);
    EXPECT_EQ(code, QStringLiteral("serif"));
    EXPECT_TRUE(QFileInfo(file).isDir());
    QDir(file).removeRecursively();
}
