// The terminal panel with its real page in Qt WebEngine: rendering equal to
// @xterm/headless fed the same bytes, long output over acknowledged chunks,
// resizing, the backlog of a hidden panel, the page coming back after a
// renderer crash, links and navigation, drops, clipboard images, titles and
// restarts.
#include "agentlog.h"
#include "programfolder.h"
#include "ptysession.h"
#include "terminalpanel.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <sys/stat.h>

namespace {

// Before the application object: the engine's start-up settings.
const bool Prepared = (PrepareWebEngine(), true);

// Polls the condition, handling events in 20 ms slices with 2 ms sleeps, and returns false at the
// deadline. With a condition that is never true it simply pumps events for Ms.
template <class Cond> bool WaitFor(Cond C, int Ms)
{
    QDeadlineTimer dl(Ms);
    while (!C()) {
        if (dl.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString ReadText(const QString &File)
{
    QFile f(File);
    // An unreadable file reads as empty text.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The VmRSS line gives resident memory in kB, e.g. "VmRSS:   123456 kB" yields 123456; -1 when the
// line is missing.
qint64 ResidentKb()
{
    const QString status = ReadText(QStringLiteral("/proc/self/status"));
    for (const QString &l : status.split(u'\n'))
        if (l.startsWith(QLatin1String("VmRSS:")))
            return l.mid(6).trimmed().split(u' ').first().toLongLong();
    return -1;
}

// Each test gets a fresh temp folder serving as both the profile's WorkDir and the log's folder,
// plus a shown dock holding a new panel.
class TerminalPanel : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString LogFile;
    QDockWidget *Dock = nullptr;
    TpnTerminal *Panel = nullptr;

    void SetUp() override
    {
        LogFile = Dir.filePath(QStringLiteral("claudecode.log"));
        InitAgentLog(LogFile);
        // A machine without the pseudo terminal or the page files fails at once and prints the
        // page folder.
        ASSERT_TRUE(TerminalAvailable()) << TerminalScriptsFolder().toStdString();
        Dock = new QDockWidget(QStringLiteral("Terminal"));
        Panel = new TpnTerminal(Dock);
        Dock->setWidget(Panel);
        Dock->resize(900, 520);
        Dock->show();
    }
    void TearDown() override
    {
        // Deleting the dock deletes its child panel and session. Processing events runs deferred
        // deletions before the log closes.
        delete Dock;
        QCoreApplication::processEvents();
        DoneAgentLog();
    }
    // Every profile has Id "test" and a dark theme, which the log checks rely on. CommandLine
    // mirrors Program and Args so the failure text names the program as given.
    TTerminalProfile Profile(const QString &Program, const QStringList &Args, const QString &Title = {})
    {
        TTerminalProfile p;
        p.Id = QStringLiteral("test");
        p.Title = Title.isEmpty() ? QStringLiteral("Terminal") : Title;
        p.Program = Program;
        p.Arguments = Args;
        p.CommandLine = (Program + u' ' + Args.join(u' ')).trimmed();
        p.WorkDir = Dir.path();
        p.ThemeMode = TTerminalThemeMode::ttmDark;
        return p;
    }
    void Run(const QString &Script)
    {
        Panel->RunProfile(Profile(QStringLiteral("sh"), {QStringLiteral("-c"), Script}));
        // Both must hold: a pending start only begins after "Ready".
        ASSERT_TRUE(WaitFor([this] { return Panel->PageReady() && Panel->SessionRunning(); }, 30000));
    }
    QVariant Js(const QString &Script)
    {
        QVariant result;
        bool done = false;
        // Result and flag are captured by reference, so the wait must come before they leave
        // scope. On timeout an invalid QVariant is returned.
        Panel->Browser()->page()->runJavaScript(Script, [&](const QVariant &V) {
            result = V;
            done = true;
        });
        WaitFor([&] { return done; }, 10000);
        return result;
    }
    QString Buffer()
    {
        // Wrapped rows join their line.
        return Js(QStringLiteral("(function(){var b=qfTerminal.buffer.active,o='';for(var y=0;y<b.length;y++){"
                                 "var l=b.getLine(y);o+=(y&&!l.isWrapped?'\\n':'')+l.translateToString(!"
                                 "(y+1<b.length&&b.getLine(y+1).isWrapped));}return o;})()"))
            .toString();
    }
    bool WaitBuffer(const QString &Text, int Ms = 20000)
    {
        return WaitFor([&] { return Buffer().contains(Text); }, Ms);
    }
    // All output of the session so far has reached the page and been acknowledged.
    bool WaitDrained(qint64 Bytes, int Ms = 30000)
    {
        return WaitFor([&] {
            // SentBytes counts everything sent to the page, so Bytes is the total expected for the
            // whole session.
            return Panel->Flow().SentBytes() >= Bytes && Panel->Flow().Waiting() == 0 && !Panel->Flow().AwaitingAck();
        }, Ms);
    }
    void Message(const QJsonObject &O)
    {
        // Enters the handler directly, bypassing the bridge and the page.
        Panel->HandlePageMessage(QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact)));
    }
    // Typed through the page, after whatever the page was sent before.
    void PageType(const QString &Text)
    {
        // A one-element JSON array with its brackets stripped is a JavaScript string literal, e.g.
        // "\r" becomes the quoted escape.
        Js(QStringLiteral("Quarnfold_OnData('paste',%1)")
               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    }
    void Input(const QString &Text)
    {
        // Reaches the program without passing through the page.
        Message({{QStringLiteral("command"), QStringLiteral("Input")}, {QStringLiteral("text"), Text}});
    }
};

// UTF-8 text whose multi-byte characters straddle the 8,192- and
// 32,768-byte offsets, with colours, bold, 256 and true colours, wide
// characters and cursor moves.
QByteArray RichBytes(int Size)
{
    const QByteArray pieces[] = {
        "plain words ", "\xc3\xa9t\xc3\xa9 ", "\xe2\x82\xac ", "\xf0\x9f\x98\x80 ", "\xe6\xbc\xa2\xe5\xad\x97 ",
        "\x1b[31mred\x1b[0m ", "\x1b[1;32mbold green\x1b[22m ", "\x1b[38;5;208morange\x1b[39m ",
        "\x1b[48;2;10;200;30mtrue bg\x1b[49m ", "\x1b[2A", "\x1b[3B", "\x1b[5G", "\x1b[K", "\r\n", "\r\n",
        "\x1b[7;12H", "tab\there ",
    };
    QByteArray out;
    int i = 0;
    while (out.size() < Size) {
        // Once within 24 bytes of a boundary, 'x' pads up to boundary - 2, and the 4-byte piece
        // then fills boundary - 2 through boundary + 1. E.g. at 8180, ten 'x' reach 8190 and the
        // piece covers 8190 to 8193.
        for (int boundary : {8192, 32768})
            if (out.size() < boundary && out.size() + 24 >= boundary) {
                // A 4-byte character over the boundary.
                out.append(QByteArray(boundary - 2 - out.size(), 'x'));
                out.append("\xf0\x9f\x98\x80");
            }
        // The piece index is (i*7 + i/5) mod 17, e.g. i = 0 gives 0, i = 1 gives 7 and i = 5 gives
        // 36 mod 17 = 2.
        out.append(pieces[(i * 7 + i / 5) % int(std::size(pieces))]);
        ++i;
    }
    return out;
}

} // namespace

TEST_F(TerminalPanel, RendersAsHeadlessXtermDoes)
{
    const QByteArray all = RichBytes(70000);
    // Splits just after the first CR LF at or past offset 40000, so the first part ends at a line
    // end.
    const qsizetype split = all.indexOf("\r\n", 40000) + 2;
    const QByteArray p1 = all.left(split), p2 = all.mid(split);
    ASSERT_EQ(p1.mid(8190, 4), QByteArray("\xf0\x9f\x98\x80"));
    ASSERT_EQ(p1.mid(32766, 4), QByteArray("\xf0\x9f\x98\x80"));
    for (auto [name, bytes] : {std::pair{"p1", p1}, std::pair{"p2", p2}}) {
        QFile f(Dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // -echo and -opost pass the bytes through unchanged, and "read x" holds the second part back
    // until the resize has been made.
    Run(QStringLiteral("stty -echo -opost; cat p1; read x; cat p2; read y"));
    ASSERT_TRUE(WaitDrained(p1.size()));
    EXPECT_EQ(Panel->Flow().SentBytes(), p1.size());
    const int c1 = Js(QStringLiteral("qfTerminal.cols")).toInt(), r1 = Js(QStringLiteral("qfTerminal.rows")).toInt();
    ASSERT_GT(c1, 20);
    // Shrinks by 13 columns and 5 rows between the two parts, as the headless run does with the
    // same numbers.
    const int c2 = c1 - 13, r2 = r1 - 5;
    Js(QStringLiteral("qfTerminal.resize(%1,%2)").arg(c2).arg(r2));
    ASSERT_TRUE(WaitFor([&] { return Panel->Cols() == c2 && Panel->Rows() == r2; }, 10000));
    // Ends "read x", so the second part is written at the new size.
    Input(QStringLiteral("\r"));
    ASSERT_TRUE(WaitDrained(all.size()));
    EXPECT_EQ(Panel->Flow().SentBytes(), all.size());
    EXPECT_GT(Panel->Flow().ChunkSeq(), 2);

    QFile dumpJs(QStringLiteral(SOURCE_ROOT "/ai/terminal/ui/tests/data/dumpbuffer.js"));
    ASSERT_TRUE(dumpJs.open(QIODevice::ReadOnly));
    const QString page =
        Js(QString::fromUtf8(dumpJs.readAll()) + QStringLiteral("\nJSON.stringify(dumpTerminalBuffer(qfTerminal))"))
            .toString();
    // Node replays the same two files at the same sizes in a headless terminal and prints its dump
    // for comparison.
    QProcess node;
    node.setWorkingDirectory(QStringLiteral(SOURCE_ROOT));
    node.start(QStringLiteral("node"),
               {QStringLiteral("ai/terminal/ui/tests/data/headless-dump.js"), Dir.filePath(QStringLiteral("p1")),
                Dir.filePath(QStringLiteral("p2")), QString::number(c1), QString::number(r1), QString::number(c2),
                QString::number(r2)});
    ASSERT_TRUE(node.waitForFinished(30000));
    const QJsonObject want = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    const QJsonObject got = QJsonDocument::fromJson(page.toUtf8()).object();
    ASSERT_FALSE(want.isEmpty()) << node.readAllStandardError().constData();
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.value(QStringLiteral("cols")), want.value(QStringLiteral("cols")));
    EXPECT_EQ(got.value(QStringLiteral("cursorX")), want.value(QStringLiteral("cursorX")));
    EXPECT_EQ(got.value(QStringLiteral("cursorY")), want.value(QStringLiteral("cursorY")));
    const QJsonArray gl = got.value(QStringLiteral("lines")).toArray(), wl = want.value(QStringLiteral("lines")).toArray();
    const QJsonArray gc = got.value(QStringLiteral("cells")).toArray(), wc = want.value(QStringLiteral("cells")).toArray();
    ASSERT_EQ(gl.size(), wl.size());
    int differing = 0;
    // Every differing line is counted, but only the first three are printed.
    for (qsizetype i = 0; i < gl.size(); ++i)
        if (gl[i] != wl[i] || gc[i] != wc[i]) {
            if (++differing <= 3)
                ADD_FAILURE() << "line " << i << "\n page: " << gl[i].toString().toStdString()
                              << "\n headless: " << wl[i].toString().toStdString();
        }
    EXPECT_EQ(differing, 0);
    // The colours are really there.
    EXPECT_TRUE(page.contains(QStringLiteral(" r:1:16777216:1:")));
    EXPECT_FALSE(ReadText(LogFile).contains(QStringLiteral("TERM STREAM MISMATCH")));
}

TEST_F(TerminalPanel, LongOutputArrivesOverAcknowledgedChunks)
{
    // The digits of 1 to 200000 total 1,088,895 bytes. The pseudo terminal turns each newline into
    // CR LF, adding 2 x 200,000, which is the 1288895 + 200000 below.
    Panel->RunProfile(Profile(QStringLiteral("seq"), {QStringLiteral("1"), QStringLiteral("200000")}));
    ASSERT_TRUE(WaitFor([this] { return Panel->PageReady(); }, 30000));
    // Waits for the program to end and its session to be freed; the exit notice still waits for
    // the output.
    ASSERT_TRUE(WaitFor([this] { return !Panel->SessionRunning() && !Panel->Session(); }, 60000));
    ASSERT_TRUE(WaitDrained(1288895 + 200000));
    EXPECT_EQ(Panel->Flow().SentBytes(), 1288895 + 200000); // the digits and a CR LF per line
    EXPECT_GT(Panel->Flow().ChunkSeq(), 40);
    ASSERT_TRUE(WaitBuffer(QStringLiteral("[Process exited with code 0")));
    const QStringList lines = Buffer().split(u'\n');
    const qsizetype exitLine = lines.indexOf(QRegularExpression(QStringLiteral("^\\[Process exited.*")));
    ASSERT_GT(exitLine, 2);
    // The notice follows the last number (after a blank line).
    EXPECT_EQ(lines[exitLine - 2], QStringLiteral("200000"));
    EXPECT_EQ(lines[exitLine - 1], QString());
    const QString log = ReadText(LogFile);
    EXPECT_FALSE(log.contains(QStringLiteral("TERM STREAM MISMATCH")));
    EXPECT_TRUE(log.contains(QStringLiteral("term init sent [test] dark=True shiftEnterNewline=False")));
    EXPECT_TRUE(log.contains(QStringLiteral("term session start [test]")));
}

// Totals of the page that differ from the panel's are logged; the flow goes on.
TEST_F(TerminalPanel, AMismatchedAckIsLogged)
{
    Run(QStringLiteral("echo one; read x; echo two; read y"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("one")));
    // An "Ack" made up with totals 1/2, which cannot match what was sent.
    Message({{QStringLiteral("command"), QStringLiteral("Ack")}, {QStringLiteral("n"), 1}, {QStringLiteral("c"), 2}});
    EXPECT_TRUE(ReadText(LogFile).contains(QStringLiteral("TERM STREAM MISMATCH [test] sent=")));
    EXPECT_TRUE(ReadText(LogFile).contains(QStringLiteral(" page=1/2 seq=")));
    // "two" still arriving shows the mismatch did not stall the flow.
    Input(QStringLiteral("\r"));
    EXPECT_TRUE(WaitBuffer(QStringLiteral("two")));
}

TEST_F(TerminalPanel, AMissingProgramShowsTheFailure)
{
    Panel->RunProfile(Profile(QStringLiteral("no-such-program-i62"), {QStringLiteral("--flag")}));
    ASSERT_TRUE(WaitFor([this] { return Panel->PageReady(); }, 30000));
    EXPECT_TRUE(WaitBuffer(QStringLiteral("Failed to start: no-such-program-i62 --flag")));
    EXPECT_FALSE(Panel->SessionRunning());
    EXPECT_EQ(Panel->Session(), nullptr);
}

TEST_F(TerminalPanel, ResizeReachesTheProgram)
{
    // The trap prints the size the program sees, as "rows cols", on each window-size signal.
    Run(QStringLiteral("trap 'stty size; echo WINCH-SEEN' WINCH; echo READY; while :; do sleep 0.05; done"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("READY")));
    EXPECT_EQ(Panel->Session()->Cols(), Panel->Cols());
    Js(QStringLiteral("qfTerminal.resize(80,24)"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("WINCH-SEEN")));
    EXPECT_TRUE(Buffer().contains(QStringLiteral("24 80")));
    EXPECT_EQ(Panel->Session()->Cols(), 80);
    EXPECT_EQ(Panel->Session()->Rows(), 24);
}

// A program writing without end into a hidden panel: the output waiting
// for the page stays bounded, and so does the memory.
TEST_F(TerminalPanel, AHiddenPanelHoldsBackEndlessOutput)
{
    Run(QStringLiteral("yes"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("y\ny\ny")));
    // The dock is hidden while "yes" keeps writing.
    Dock->hide();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 before = ResidentKb();
    WaitFor([] { return false; }, 10000);
    const qint64 after = ResidentKb();
    // Resident memory may grow less than 16 MB over 10 s, and output held for the page may exceed
    // BacklogLimit by at most 64 KiB.
    EXPECT_LT(after - before, 16 * 1024) << before << " -> " << after;
    EXPECT_LE(Panel->Flow().Waiting(), TpnTerminal::BacklogLimit + 64 * 1024);
    EXPECT_TRUE(Panel->SessionRunning());
    Dock->show();
}

TEST_F(TerminalPanel, APageWhoseRendererDiesComesBackWhileTheProgramRuns)
{
    Run(QStringLiteral("echo FIRST; while read l; do echo \"got:$l\"; done"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("FIRST")));
    const qint64 pid = Panel->Browser()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    const qint64 program = Panel->Session()->Pid();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(WaitFor([this] { return !Panel->PageReady(); }, 10000));
    ASSERT_TRUE(WaitFor([this] { return Panel->PageReady(); }, 30000)) << ReadText(LogFile).toStdString();
    EXPECT_NE(Panel->Browser()->page()->renderProcessPid(), pid);
    // The crashed page comes back in a second view, not a reload of the first.
    EXPECT_EQ(Panel->ViewsMade(), 2);
    ASSERT_TRUE(Panel->SessionRunning());
    // The same program process, taking input through the new page.
    EXPECT_EQ(Panel->Session()->Pid(), program);
    Input(QStringLiteral("after\r"));
    EXPECT_TRUE(WaitBuffer(QStringLiteral("got:after")));
    EXPECT_TRUE(ReadText(LogFile).contains(QStringLiteral("term renderer TERMINATED browser#1")));
}

TEST_F(TerminalPanel, LinksAndNavigation)
{
    Run(QStringLiteral("echo 'at f (src/app.js:42). see https://example.com/a.js'; sleep 100"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("example.com")));
    // Each line of terminal text with the link texts the page's TerminalFileLinks should find in
    // it; web addresses yield none.
    const struct
    {
        QString Line;
        QStringList Links;
    } rows[] = {
        {QStringLiteral("at f (src/app.js:42)."), {QStringLiteral("src/app.js:42).")}},
        {QStringLiteral("x.js:0 and ./a/b.ts:7, /tmp/c.d/e.php;"),
         {QStringLiteral("x.js:0"), QStringLiteral("./a/b.ts:7,"), QStringLiteral("/tmp/c.d/e.php;")}},
        {QStringLiteral("see https://example.com/a.js now"), {}},
        {QStringLiteral("no links here"), {}},
    };
    for (const auto &r : rows) {
        const QVariantList got =
            Js(QStringLiteral("TerminalFileLinks(%1).map(function(l){return l.text;})")
                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{r.Line}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
                .toList();
        QStringList texts;
        for (const QVariant &v : got)
            texts << v.toString();
        EXPECT_EQ(texts, r.Links) << r.Line.toStdString();
    }
    // A web address never replaces the terminal page.
    const QUrl page = Panel->Browser()->url();
    // Both attempts must be refused by the page's navigation and window rules.
    Js(QStringLiteral("location.href='https://example.com/x.html'"));
    Js(QStringLiteral("window.open('https://example.com/y.html')"));
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(Panel->Browser()->url(), page);
    EXPECT_TRUE(Panel->PageReady());
    EXPECT_TRUE(Buffer().contains(QStringLiteral("example.com")));
}

TEST_F(TerminalPanel, DroppedFilesArePastedQuoted)
{
    QDir(Dir.path()).mkpath(QStringLiteral("drop"));
    const QString a = Dir.filePath(QStringLiteral("drop/with blank.txt"));
    // A file named as a command substitution: unquoted, the shell would run it and create "x".
    const QString b = Dir.filePath(QStringLiteral("drop/$(touch x)"));
    for (const QString &f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An interactive sh with a short prompt, so the pasted names are typed after "ls -1N ".
    Run(QStringLiteral("PS1='$ ' exec sh -i"));
    Input(QStringLiteral("ls -1N "));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Dropped onto the page's view, the panel takes it.
    QWidget *target = Panel->Browser()->focusProxy();
    ASSERT_NE(target, nullptr);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(WaitBuffer(QStringLiteral("'") + b + QStringLiteral("'"))) << Buffer().toStdString();
    PageType(QStringLiteral("\r"));
    // Four occurrences: two names on the typed command line and two in the listing.
    ASSERT_TRUE(WaitFor([&] { return Buffer().count(QStringLiteral("drop/")) >= 4; }, 20000)) << Buffer().toStdString();
    const QString shown = Buffer();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n") + a)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n") + b)) << shown.toStdString();
    // The command substitution never ran, in either folder.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("drop/x"))));
}

TEST_F(TerminalPanel, AClipboardImagePastesThePathOfAPng)
{
    // Without echo, only the program's "path:" line shows the pasted path.
    Run(QStringLiteral("stty -echo; while read l; do echo \"path:$l\"; done"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x12, 0x34, 0x56));
    QGuiApplication::clipboard()->setImage(image);
    Panel->PasteClipboard();
    PageType(QStringLiteral("\r"));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("path:")));
    QString shown;
    WaitFor([&] { return (shown = Buffer()).contains(QStringLiteral(".png")); }, 10000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("path:(\\S+\\.png)")).match(shown);
    ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
    const QString file = m.captured(1);
    EXPECT_TRUE(file.startsWith(ClipFolder()));
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1String("clip_")));
    QImage back(file);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(5, 5), QColor(0x12, 0x34, 0x56));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(ClipFolder()).constData(), &st), 0);
    // The clip folder is private to the user (mode 0700).
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Old clips go at the next run's first paste.
    QFile old(ClipFolder() + QStringLiteral("clip_old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Dated three days back, older than the two-day limit.
    old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    old.close();
    PurgeOldClips();
    EXPECT_FALSE(old.exists());
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(TerminalPanel, TitlesAndRestarts)
{
    // A profile run before the page is ready starts once, on "Ready".
    TTerminalProfile p = Profile(QStringLiteral("sh"), {QStringLiteral("-c"),
                                 QStringLiteral("echo start:$$; printf '\\033]0;%s\\007' '") + QString(61, u'T') +
                                     QStringLiteral("'; sleep 100")},
                                 QStringLiteral("Shell"));
    Panel->RunProfile(p);
    // Pending counts as busy before the page is ready.
    EXPECT_TRUE(Panel->SessionBusy());
    EXPECT_FALSE(Panel->SessionRunning());
    ASSERT_TRUE(WaitFor([this] { return Panel->SessionRunning(); }, 30000));
    ASSERT_TRUE(WaitBuffer(QStringLiteral("start:")));
    ASSERT_TRUE(WaitFor([this] { return Dock->windowTitle().endsWith(QLatin1String("...")); }, 10000));
    EXPECT_EQ(Dock->windowTitle(), QString(57, u'T') + QStringLiteral("..."));
    // A blank title falls back to the profile's Title.
    Message({{QStringLiteral("command"), QStringLiteral("Title")}, {QStringLiteral("text"), QStringLiteral("  ")}});
    EXPECT_EQ(Dock->windowTitle(), QStringLiteral("Shell"));
    WaitFor([] { return false; }, 300);
    // After a wait, still one start: the profile ran once despite being set before "Ready".
    EXPECT_EQ(Buffer().count(QStringLiteral("start:")), 1);

    // While it runs, running the profile again restarts it.
    const qint64 first = Panel->Session()->Pid();
    Panel->RunProfile(p);
    ASSERT_TRUE(Panel->SessionRunning());
    EXPECT_NE(Panel->Session()->Pid(), first);
    ASSERT_TRUE(WaitFor([&] { return Buffer().count(QStringLiteral("start:")) == 2; }, 20000));
    // The first process is gone once the session was replaced.
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid_t(first), 0) != 0; }, 5000));
    // "Restart" from the page does the same.
    Message({{QStringLiteral("command"), QStringLiteral("Restart")}});
    EXPECT_TRUE(WaitFor([&] { return Buffer().count(QStringLiteral("start:")) == 3; }, 20000));

    // Shutdown frees every session; later page messages are dropped.
    const qint64 last = Panel->Session()->Pid();
    ShutdownAllTerminals();
    EXPECT_FALSE(Panel->SessionRunning());
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid_t(last), 0) != 0; }, 5000));
    // Dropped because the panel has left the registry.
    Message({{QStringLiteral("command"), QStringLiteral("Restart")}});
    EXPECT_FALSE(Panel->SessionRunning());
    EXPECT_TRUE(ReadText(LogFile).contains(QStringLiteral("terminals shutdown: 1 panel(s)")));
}

// A page that never reports back is reloaded twice, then its view is made
// anew (the clock runs at 50 ms a tick instead of a second).
TEST(TerminalPageHost, ASilentPageIsReloadedTwiceThenMadeAnew)
{
    QTemporaryDir dir;
    InitAgentLog(dir.filePath(QStringLiteral("claudecode.log")));
    const QString real = ProgramDataFolder();
    const QString silent = dir.filePath(QStringLiteral("data"));
    // A page folder whose terminal.htm never reports back, with an empty script beside it so
    // TerminalAvailable holds.
    QDir().mkpath(silent + QStringLiteral("/scripts/terminal"));
    for (const char *name : {"terminal.htm", "xterm.min.js"}) {
        QFile f(silent + QStringLiteral("/scripts/terminal/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(name) == "terminal.htm" ? "<html><body>silent</body></html>" : "");
    }
    // Points the program's data folder at the silent copy and runs supervision at 50 ms a tick, so
    // each 15-tick timeout takes 750 ms.
    qputenv("VELLUMO_DATA_DIR", silent.toUtf8());
    TpnTerminal::SetSupervisionTick(50);
    {
        QDockWidget dock;
        auto *panel = new TpnTerminal(&dock);
        dock.setWidget(panel);
        dock.resize(600, 400);
        TTerminalProfile p;
        p.Id = QStringLiteral("silent");
        p.Program = QStringLiteral("sh");
        p.Arguments = {QStringLiteral("-c"), QStringLiteral("echo STARTED; sleep 100")};
        panel->RunProfile(p);
        dock.show();
        const QString log = dir.filePath(QStringLiteral("claudecode.log"));
        ASSERT_TRUE(WaitFor([&] { return ReadText(log).contains(QStringLiteral("reload #2")); }, 20000));
        EXPECT_TRUE(ReadText(log).contains(QStringLiteral("term page handshake TIMEOUT [silent] - reload #1")));
        EXPECT_EQ(panel->ViewsMade(), 1);
        // No "Ready" has come, so the profile is still pending.
        EXPECT_FALSE(panel->SessionRunning()); // waits for "Ready"
        // The real page is back for the new view.
        qputenv("VELLUMO_DATA_DIR", real.toUtf8());
        ASSERT_TRUE(WaitFor([&] { return panel->ViewsMade() == 2; }, 20000));
        EXPECT_TRUE(ReadText(log).contains(
            QStringLiteral("term page handshake TIMEOUT [silent] - closing the browser for recreation")));
        EXPECT_TRUE(ReadText(log).contains(QStringLiteral("term browser requested [silent] recreate")));
        ASSERT_TRUE(WaitFor([&] { return panel->SessionRunning(); }, 30000));
        // The pending profile started once, in the new view.
        EXPECT_EQ(ReadText(log).count(QStringLiteral("term session start [silent]")), 1);
    }
    // Restores the default for panels made by later tests.
    TpnTerminal::SetSupervisionTick(1000);
    DoneAgentLog();
}
