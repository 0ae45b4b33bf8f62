// The live preview in the running program: caret synchronisation between
// the editor and the page, PHP pages through a mapped local server, the
// preview tabs of each type, refreshing, fixed preview sizes, the preview's
// context menu and the Markdown page.
#include "programharness.h"

#include "appfolders.h"
#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "dataactions.h"
#include "mainform.h"
#include "previewfiles.h"
#include "previewhost.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "easystrings.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QToolButton>
#include <QMenu>
#include <QScrollBar>
#include <QImage>
#include <QApplication>
#include <QTest>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

// The editor line holding Text (-1 when none).
int LineWith(TProgramHarness &h, const QString &Text)
{
    const QStringList lines = h.Text().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(Text))
            return i;
    return -1;
}

// A line of the text as stored (tabs kept).
QString RawLine(TCustomEasyEditSource &Source, int Line)
{
    return Source.Strings().Item(Line).FText.Text();
}

// The tag and text of the element the page's highlight box frames, as
// "TAG:text" ("" when no box, "?" when it frames no element).
const char *const FramedElementScript = R"JS(
(function () {
  var b = document.querySelector("[data-qf-xray]");
  if (!b) return "";
  var r = b.getBoundingClientRect();
  var all = document.body.getElementsByTagName("*");
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    if (e === b || e.hasAttribute("data-qf-xray")) continue;
    var q = e.getBoundingClientRect();
    if (Math.abs(q.left - r.left - 2) < 1 && Math.abs(q.top - r.top - 2) < 1 &&
        Math.abs(q.width - r.width + 4) < 1 && Math.abs(q.height - r.height + 4) < 1)
      return e.tagName + ":" + e.textContent.trim();
  }
  return "?";
})()
)JS";

// Clicks, in the page, the element whose own text is Text.
QString ClickScript(const QString &Text)
{
    return QStringLiteral("(function(){var a=document.body.getElementsByTagName('*');"
                          "for(var i=0;i<a.length;i++)if(a[i].textContent.trim()===%1){a[i].click();return true;}"
                          "return false;})()")
        .arg(QLatin1Char('"') + Text + QLatin1Char('"'));
}

} // namespace

// A page indented with tabs, with blanks and with both: a click on an
// element in the page puts the caret before its text, and the caret inside
// an element's text frames that element in the page.
TEST(Preview, CaretSyncLandsOnTheElementTextWhateverTheIndent)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray page = "<!DOCTYPE html>\n<html>\n<body>\n"
                      "\t<div>\n"
                      "\t\t<p>Para one</p>\n"
                      "\t\t<p>Para two</p>\n"
                      "\t\t<p>Para three</p>\n"
                      "\t\t<ul>\n"
                      "\t\t\t<li>Item one</li>\n"
                      "\t\t\t<li>Item two</li>\n"
                      "\t\t\t<li>Item three</li>\n"
                      "\t\t</ul>\n"
                      "\t\t\t<ol><li>Tab item one</li><li>Tab item two</li></ol>\n"
                      "\t</div>\n"
                      "        <p>Blank para</p>\n"
                      "        <ul><li>Blank item one</li><li>Blank item two</li></ul>\n"
                      "  \t  \t<p>Mixed para</p>\n"
                      "\t    <ol>\n"
                      "\t    \t<li>Mixed item one</li>\n"
                      "\t    \t<li>Mixed item two</li>\n"
                      "\t    </ol>\n";
    for (int i = 0; i < 80; ++i)
        page += "\t<p>Filler " + QByteArray::number(i) + "</p>\n";
    page += "\t\t<p>Far para</p>\n</body>\n</html>\n";
    const QString file = h.WriteFile(QStringLiteral("site/tabs.html"), page);
    ASSERT_NE(h.Open(file), nullptr);
    TPreviewHost *host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    host->SetSynchronize(true);
    ASSERT_TRUE(h.ShowPreview(3));
    ASSERT_TRUE(host->IsPreviewSyncActive());
    TEasyEdit &e = h.Editor()->Editor();
    TCustomEasyEditSource *source = e.EditSource();
    ASSERT_TRUE(source->NeedTabs()) << "the page keeps its tabs";

    struct Case
    {
        const char *Text;
        const char *Tag;
    };
    const Case cases[] = {
        {"Para one", "P"},         {"Para three", "P"},       {"Item one", "LI"},
        {"Item two", "LI"},        {"Item three", "LI"},      {"Tab item one", "LI"},
        {"Tab item two", "LI"},      {"Blank para", "P"},
        {"Blank item two", "LI"},  {"Mixed para", "P"},       {"Mixed item one", "LI"},
        {"Mixed item two", "LI"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        SCOPED_TRACE(c.Text);
        const int line = LineWith(h, QStringLiteral(">") + text + QStringLiteral("<"));
        ASSERT_GE(line, 0);
        const int index = int(RawLine(*source, line).indexOf(text));

        // Editor to page: the caret inside the text (near its end) frames its
        // element.
        h.SetCaret(source->GetRelativeChar(line, index + int(text.size()) - 2), line);
        host->SyncPreviewToCaret(false);
        const QString framed = QString::fromLatin1(c.Tag) + QLatin1Char(':') + text;
        EXPECT_TRUE(h.WaitFor([&] { return h.PreviewScript(QString::fromLatin1(FramedElementScript)).toString() == framed; }))
            << h.PreviewScript(QString::fromLatin1(FramedElementScript)).toString().toStdString();

        // Page to editor: a click on the element puts the caret before its
        // text.
        h.SetCaret(0, 0);
        ASSERT_TRUE(h.PreviewScript(ClickScript(text)).toBool());
        EXPECT_TRUE(h.WaitFor([&] { return h.Caret().y() == line; }));
        const int at = e.GetRealChar(h.Caret().y(), h.Caret().x());
        EXPECT_TRUE(RawLine(*source, h.Caret().y()).mid(at).startsWith(text))
            << "column " << h.Caret().x() << " character " << at << " in "
            << RawLine(*source, h.Caret().y()).replace(QLatin1Char('\t'), QLatin1String("\\t")).toStdString();
    }

    // A click far down the page centres the caret's line and leaves a mark
    // to navigate back to where the caret was.
    h.SetCaret(2, 1);
    e.CenterCurrentLine(false);
    ASSERT_TRUE(h.PreviewScript(ClickScript(QStringLiteral("Far para"))).toBool());
    const int far = LineWith(h, QStringLiteral("Far para"));
    ASSERT_TRUE(h.WaitFor([&] { return h.Caret().y() == far; }));
    EXPECT_EQ(e.WindowLine(), std::max(0, far - (e.GetPageSize().y() - 1) / 2));
    ASSERT_TRUE(h.Run(QStringLiteral("ActNavigateBack")));
    EXPECT_EQ(h.Caret().y(), 1);
}

// Types without a preview (a script, a text file) show no preview tabs, and
// nothing selects a preview for them: no blank page, no copy beside the
// user's file, not even after a save. A page keeps its tabs.
TEST(Preview, TypesWithoutAPreviewHaveNoPreviewTabsAndNoCopy)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = h.WriteFile(QStringLiteral("site/page.html"), "<p>Page</p>\n");
    ASSERT_NE(h.Open(page), nullptr);
    EXPECT_TRUE(h.Active()->TabSet->isVisible());
    for (const char *name : {"script/app.js", "notes/readme.txt"}) {
        SCOPED_TRACE(name);
        const QString file = h.WriteFile(QString::fromLatin1(name), "var x = 1;\n");
        ASSERT_NE(h.Open(file), nullptr);
        TChildForm *w = h.Active();
        EXPECT_FALSE(w->TabSet->isVisible());
        // A changed document would get its preview copy beside the file.
        h.SetCaret(0, 0);
        h.Type(QStringLiteral("// "));
        w->TabSet->setCurrentIndex(1);
        h.Wait(300);
        EXPECT_EQ(w->TabSet->currentIndex(), 0);
        EXPECT_TRUE(w->Editor->isVisible());
        EXPECT_FALSE(w->PreviewPart->isVisible());
        const QStringList alone{QFileInfo(file).fileName()};
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), alone);
        ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
        h.Wait(300);
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), alone);
    }
}

// A preview left on a blank page (whatever blanked it) comes back with
// Refresh Preview: the refresh looks at what the engine shows.
TEST(Preview, RefreshBringsBackAPreviewLeftBlank)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/page.html"), "<p id=\"x\">Page text</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.ShowPreview(3));
    TPreviewHost *host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    const QUrl page = h.PreviewUrl();
    host->Engine()->Navigate(QUrl(QStringLiteral("about:blank")), false);
    ASSERT_TRUE(h.WaitFor([&] { return h.PreviewUrl().scheme() == QLatin1String("about"); }));
    auto *refresh = h.Active()->PreviewPart->findChild<QToolButton *>(QStringLiteral("cmdRefresh"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    EXPECT_TRUE(h.WaitFor(
        [&] {
            return h.PreviewUrl() == page &&
                   h.PreviewScript(QStringLiteral("document.getElementById('x') ? document.getElementById('x').textContent : ''"))
                           .toString() == QLatin1String("Page text");
        },
        10000))
        << h.PreviewUrl().toString().toStdString();
}

namespace {

// The share of pixels of Image inside Area that are near Colour.
double ShareOf(const QImage &Image, const QRect &Area, QRgb Colour)
{
    int near = 0, all = 0;
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = Image.pixel(x, y);
            ++all;
            near += std::abs(qRed(p) - qRed(Colour)) < 40 && std::abs(qGreen(p) - qGreen(Colour)) < 40 &&
                    std::abs(qBlue(p) - qBlue(Colour)) < 40;
        }
    return all ? double(near) / all : 0;
}

} // namespace

// A preview size larger than the pane (1920 x 1080) gets scroll bars that
// reach the page's bottom-right corner.
TEST(Preview, LargePreviewSizeScrollsToItsBottomRight)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(
        QStringLiteral("site/big.html"),
        "<html><body style=\"margin:0;background:#ffffff\">"
        "<div style=\"position:fixed;left:0;top:0;width:60px;height:60px;background:#00c000\"></div>"
        "<div style=\"position:fixed;right:0;bottom:0;width:60px;height:60px;background:#ff00ff\"></div>"
        "</body></html>\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.ShowPreview(1));
    TPreviewHost *host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    host->SetShowRulers(false);
    QAction *size = nullptr;
    for (QAction *a : host->ToolsMenu()->findChild<QMenu *>(QStringLiteral("miPreviewSizes"))->actions())
        if (a->text().startsWith(QLatin1String("1920 x 1080")))
            size = a;
    ASSERT_NE(size, nullptr);
    size->trigger();
    QWidget *box = host->ScrollBox();
    ASSERT_LT(box->width(), 1920);
    QScrollBar *hbar = nullptr, *vbar = nullptr;
    for (QScrollBar *bar : box->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly))
        (bar->orientation() == Qt::Horizontal ? hbar : vbar) = bar;
    ASSERT_TRUE(hbar && vbar);
    ASSERT_TRUE(hbar->isVisible());
    ASSERT_TRUE(vbar->isVisible());
    hbar->setValue(hbar->maximum());
    vbar->setValue(vbar->maximum());
    h.Wait(500);
    // The page's bottom-right corner is at the bottom-right of the area
    // left beside the bars.
    QWidget *page = host->Engine()->Widget();
    const QPoint corner = page->mapTo(box, QPoint(page->width(), page->height()));
    EXPECT_EQ(corner, QPoint(vbar->x(), hbar->y()));
    QImage shot;
    EXPECT_TRUE(h.WaitFor(
        [&] {
            shot = box->grab().toImage();
            return ShareOf(shot, QRect(vbar->x() - 50, hbar->y() - 50, 40, 40), qRgb(255, 0, 255)) > 0.9;
        },
        10000));
    shot.save(h.Path(QStringLiteral("bottom-right.png")));
    if (qEnvironmentVariableIsSet("VELLUMO_SHOTS"))
        shot.save(qEnvironmentVariable("VELLUMO_SHOTS") + QStringLiteral("/preview-bottom-right.png"));
    // The top-left square has scrolled out of sight.
    EXPECT_LT(ShareOf(shot, QRect(0, 0, 50, 50), qRgb(0, 192, 0)), 0.1);
}

// A right click in the page opens the preview's own menu: no Back that
// leaves the document; Inspect Element opens the developer tools and Close
// Preview Toolbar goes back to the editor.
TEST(Preview, ContextMenuIsThePreviewsOwn)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/menu.html"),
                                     "<html><body style=\"background:#ffffff\"><h1 id=\"t\">Title</h1></body></html>\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.ShowPreview(3));
    TPreviewHost *host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    QWidget *view = host->Engine()->Widget();
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    const QPoint at(40, 25);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(h.WaitFor([&] { return host->ContextMenu() && host->ContextMenu()->isVisible(); }, 10000));
    QMenu *menu = host->ContextMenu();
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Refresh Preview"), QStringLiteral("Copy"), QStringLiteral("Select All"),
                                  QStringLiteral("Inspect Element"), QStringLiteral("Close Preview Toolbar")}));
    EXPECT_EQ(QApplication::activePopupWidget(), menu) << "the engine's own menu stays away";

    // The menu as painted: light ground, dark text on every item row.
    const QImage shot = menu->grab().toImage();
    shot.save(h.Path(QStringLiteral("menu.png")));
    if (qEnvironmentVariableIsSet("VELLUMO_SHOTS"))
        shot.save(qEnvironmentVariable("VELLUMO_SHOTS") + QStringLiteral("/preview-context-menu.png"));
    ASSERT_FALSE(shot.isNull());
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        SCOPED_TRACE(a->text().toStdString());
        const QRect row = menu->actionGeometry(a);
        // Copy is greyed without a selection in the page.
        const QRgb text = a->isEnabled() ? qRgb(0, 0, 0) : menu->palette().color(QPalette::Disabled, QPalette::WindowText).rgb();
        EXPECT_EQ(a->isEnabled(), a->text() != QLatin1String("&Copy"));
        EXPECT_GT(ShareOf(shot, row, text), 0.01) << "text on the row";
        EXPECT_GT(ShareOf(shot, row, menu->palette().color(QPalette::Window).rgb()), 0.5) << "ground of the row";
    }

    QAction *inspect = nullptr, *close = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QLatin1String("Inspect Element"))
            inspect = a;
        if (a->text() == QLatin1String("Close Preview Toolbar"))
            close = a;
    }
    ASSERT_TRUE(inspect && close);
    inspect->trigger();
    menu->close();
    EXPECT_TRUE(h.WaitFor([&] { return host->DevToolsShown(); }));
    close->trigger();
    EXPECT_EQ(h.Active()->TabSet->currentIndex(), 0);
    EXPECT_TRUE(h.WaitFor([&] { return h.PreviewUrl().scheme() == QLatin1String("about"); }));
}

// A README as people write them: tables, task lists, strikethrough, bare
// addresses and raw HTML all reach the Markdown preview, and its blocks
// still know their source lines.
TEST(Preview, MarkdownPreviewShowsCommonReadmeContent)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("doc/README.md"),
                                     "<p align=\"center\">Centred <b>logo</b></p>\n"
                                     "\n"
                                     "# Title\n"
                                     "\n"
                                     "| Name | Value |\n"
                                     "|------|-------|\n"
                                     "| a    | 1     |\n"
                                     "| b    | 2     |\n"
                                     "\n"
                                     "- [x] done task\n"
                                     "- [ ] open task\n"
                                     "\n"
                                     "Some ~~old~~ text, see https://example.com/page for more.<br>Next line\n"
                                     "\n"
                                     "<details><summary>More</summary>\n"
                                     "\n"
                                     "Hidden part\n"
                                     "\n"
                                     "</details>\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.ShowPreview(1));
    struct Case
    {
        const char *What;
        const char *Script;
        const char *Expected;
    };
    const Case cases[] = {
        {"table cells", "document.querySelectorAll('table td').length", "4"},
        {"table header", "document.querySelector('table th') ? document.querySelector('table th').textContent : ''", "Name"},
        {"task boxes", "document.querySelectorAll('li input[type=checkbox]').length", "2"},
        {"checked task", "document.querySelectorAll('li input[type=checkbox]:checked').length", "1"},
        {"strikethrough", "document.querySelector('del') ? document.querySelector('del').textContent : ''", "old"},
        {"bare address", "document.querySelector('a') ? document.querySelector('a').getAttribute('href') : ''",
         "https://example.com/page"},
        {"raw paragraph", "document.querySelector('p[align=center] b') ? 'kept' : 'lost'", "kept"},
        {"raw line break", "document.querySelectorAll('br').length", "1"},
        {"raw details", "document.querySelector('details summary') ? 'kept' : 'lost'", "kept"},
        {"heading line", "document.querySelector('h1').getAttribute('data-source-line')", "3"},
        {"task line", "document.querySelectorAll('li')[1].getAttribute('data-source-line')", "11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(h.PreviewScript(QString::fromLatin1(c.Script)).toString().toStdString(), c.Expected);
    }
}

namespace {

// A port nobody listens on now.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Debian's php-cli built-in web server for Folder (the server the user
// maps the folder to); stopped with the object.
class TPhpServer
{
public:
    explicit TPhpServer(const QString &Folder)
    {
        FPort = FreePort();
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(QStringLiteral("php"), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(FPort),
                                                QStringLiteral("-t"), Folder});
        if (!FProcess.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, FPort);
            if (s.waitForConnected(200)) {
                FReady = true;
                return;
            }
            QTest::qWait(100);
        }
    }
    ~TPhpServer()
    {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
    bool Ready() const { return FReady; }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

private:
    QProcess FProcess;
    quint16 FPort = 0;
    bool FReady = false;
};

} // namespace

// A PHP page is previewed through the local web server its folder is
// mapped to; without a mapping the preview says what to set, and the
// outside browser gets a page that is there.
TEST(Preview, PhpPageThroughItsMappedServer)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = h.WriteFile(
        QStringLiteral("site/index.php"),
        "<html><body style=\"margin:0;background:#ffffff\">"
        "<?php echo '<div id=\"out\" style=\"width:400px;height:300px;background:#0080ff;color:#ffffff\">Served ' . (6 * 7) . '</div>'; ?>"
        "</body></html>\n");
    const QString site = QFileInfo(page).absolutePath();
    TPhpServer server(site);
    ASSERT_TRUE(server.Ready()) << "php -S did not start";
    const bool savedUse = UseMappings;
    const QStringList savedMaps = FolderMappings;
    UseMappings = true;
    FolderMappings = {site + QStringLiteral("/=") + server.Address()};

    ASSERT_NE(h.Open(page), nullptr);
    ASSERT_TRUE(h.ShowPreview(1));
    EXPECT_EQ(h.PreviewUrl().toString(), server.Address() + QStringLiteral("index.php"));
    EXPECT_TRUE(h.WaitFor([&] {
        return h.PreviewScript(QStringLiteral("document.getElementById('out') ? document.getElementById('out').textContent : ''"))
                   .toString() == QLatin1String("Served 42");
    }));
    // The page as the server rendered it: its blue block fills the top left.
    QImage shot;
    EXPECT_TRUE(h.WaitFor(
        [&] {
            shot = h.Grab();
            QWidget *view = TPreviewHost::Of(h.Active())->Engine()->Widget();
            const QPoint origin = view->mapTo(&h.Window(), QPoint(0, 0));
            return ShareOf(shot, QRect(origin + QPoint(10, 10), QSize(300, 200)), qRgb(0, 128, 255)) > 0.9;
        },
        10000));
    if (qEnvironmentVariableIsSet("VELLUMO_SHOTS"))
        shot.save(qEnvironmentVariable("VELLUMO_SHOTS") + QStringLiteral("/preview-php.png"));

    // Without a mapping: the page on what to set, in the preview and for an
    // outside browser.
    FolderMappings.clear();
    const QString other = h.WriteFile(QStringLiteral("elsewhere/other.php"), "<?php echo 'x'; ?>\n");
    ASSERT_NE(h.Open(other), nullptr);
    ASSERT_TRUE(h.ShowPreview(1));
    EXPECT_TRUE(h.PreviewScript(QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QLatin1String("Preview - Mappings")));
    const QString outside = PreviewAddressFor(other, h.Active()->DocType);
    EXPECT_TRUE(QFileInfo::exists(outside)) << outside.toStdString();
    EXPECT_EQ(h.PreviewUrl(), QUrl::fromLocalFile(outside));

    UseMappings = savedUse;
    FolderMappings = savedMaps;
}

// Refresh Internal Preview (F5) reloads the active document's preview: a
// mark a page script left in it is gone afterwards. A PHP page is used as
// its preview refreshes on demand only (no timer reloads it).
TEST(Preview, RefreshInternalPreviewReloadsTheActiveDocumentsPreview)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QStringList savedMaps = FolderMappings;
    FolderMappings.clear();
    const QString file = h.WriteFile(QStringLiteral("elsewhere/page.php"), "<?php echo 'x'; ?>\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_TRUE(h.ShowPreview(1));
    ASSERT_TRUE(h.WaitFor([&] {
        return h.PreviewScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString().size() > 0;
    }));
    const QString markScript = QStringLiteral("document.body.dataset.mark === '1'");
    ASSERT_TRUE(h.PreviewScript(QStringLiteral("document.body.dataset.mark = '1'; true")).toBool());
    h.Wait(1500);
    ASSERT_TRUE(h.PreviewScript(markScript).toBool()) << "nothing else reloads the page";
    ASSERT_TRUE(h.Run(QStringLiteral("ActRefreshPreview")));
    EXPECT_TRUE(h.WaitFor(
        [&] {
            const QVariant marked = h.PreviewScript(markScript);
            return marked.isValid() && !marked.toBool();
        },
        5000));
    FolderMappings = savedMaps;
}

// The preview's own Tools menu switches the rulers and the caret
// synchronisation without the main menu's checks; once the last document
// is closed those checks show the settings again, and with two documents
// open closing one leaves them alone.
TEST(Preview, ClosingTheLastDocumentShowsThePreviewSettingsInTheChecks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString first = h.WriteFile(QStringLiteral("site/one.html"), "<html><body><p>One</p></body></html>\n");
    const QString second = h.WriteFile(QStringLiteral("site/two.html"), "<html><body><p>Two</p></body></html>\n");
    // Only these documents (not the new one of the start).
    ASSERT_TRUE(h.Run(QStringLiteral("ActCloseAll")));
    ASSERT_NE(h.Open(first), nullptr);
    ASSERT_TRUE(h.ShowPreview(3));
    TPreviewHost *host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    TChildForm *form = h.Active();
    auto hostAction = [form](const QString &Text) -> QAction * {
        for (QAction *a : form->findChildren<QAction *>())
            if (a->text() == Text)
                return a;
        return nullptr;
    };
    const struct
    {
        const char *Action;
        const bool *Setting;
        const char *PreviewMenuItem; // null: the check is set by hand
    } checks[] = {
        {"ActPreviewToolbar", &PreviewToolbar, nullptr},
        {"ActPreviewRulers", &PreviewRulers, "Show Rulers"},
        {"ActPreviewSynch", &PreviewSynch, "Synchronize with Cursor"},
    };
    auto diverge = [&] {
        for (const auto &c : checks) {
            TAction *a = h.Window().Actions().FindAction(QLatin1String(c.Action));
            ASSERT_NE(a, nullptr) << c.Action;
            if (c.PreviewMenuItem) {
                QAction *item = hostAction(QLatin1String(c.PreviewMenuItem));
                ASSERT_NE(item, nullptr) << c.PreviewMenuItem;
                item->trigger();
            } else {
                a->SetChecked(!*c.Setting);
            }
            ASSERT_NE(a->Checked(), *c.Setting) << c.Action;
        }
    };
    auto open = [] {
        int n = 0;
        for (TChildForm *w : DocumentManager().Children())
            n += w->FlagClosed ? 0 : 1;
        return n;
    };
    diverge();
    // Another document open: closing it leaves the checks as they are.
    ASSERT_NE(h.Open(second), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActClose")));
    ASSERT_TRUE(h.WaitFor([&] { return open() == 1; }));
    for (const auto &c : checks)
        EXPECT_NE(h.Window().Actions().FindAction(QLatin1String(c.Action))->Checked(), *c.Setting) << c.Action;
    ASSERT_TRUE(h.Run(QStringLiteral("ActClose")));
    ASSERT_TRUE(h.WaitFor([&] { return open() == 0; }));
    for (const auto &c : checks)
        EXPECT_EQ(h.Window().Actions().FindAction(QLatin1String(c.Action))->Checked(), *c.Setting) << c.Action;
}
