// Plug-in scripts working on the running program's documents, commands,
// timers, downloads and JSON: the shipped sample plug-ins, and the script
// objects' edge cases evaluated in a loaded plug-in's engine.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "dataactions.h"
#include "documentarea.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "mainform.h"
#include "freezewatchdog.h"
#include "hooks.h"
#include "keyboardshortcuts.h"
#include "myunicode.h"
#include "outputpanel.h"
#include "pluginloader.h"
#include "pluginscript.h"
#include "projects.h"
#include "programfolder.h"
#include "scriptobjects.h"
#include "sqlitedb.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDockWidget>
#include <QMainWindow>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJSEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// Copies a sample plug-in folder (or one shipped with the program) into
// the fresh user's plug-ins folder.
void InstallSample(const QString &Name)
{
    QString from = QStringLiteral(PLUGIN_SAMPLES_DIR "/") + Name;
    if (!QDir(from).exists())
        from = ProgramDataFolder() + QStringLiteral("/plugins/") + Name;
    ASSERT_TRUE(QDir(from).exists()) << qPrintable(from);
    const QString to = PluginsFolder + Name;
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + u'/' + f);
        ASSERT_TRUE(QFile::copy(from + u'/' + f, to + u'/' + f)) << qPrintable(f);
    }
}

void WritePlugin(const QString &Folder, const QByteArray &Script)
{
    QDir().mkpath(PluginsFolder + Folder);
    QFile ini(PluginsFolder + Folder + QStringLiteral("/plugin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Harrowmere Quarnfold Plugin]\nname=" + Folder.toUtf8() + "\nenabled=1\n");
    QFile js(PluginsFolder + Folder + QStringLiteral("/init.js"));
    ASSERT_TRUE(js.open(QIODevice::WriteOnly));
    js.write(Script);
}

TPluginScript *Plugin(const QString &Name)
{
    for (TPluginScript *ps : PluginScripts)
        if (ps->PluginName == Name)
            return ps;
    return nullptr;
}

// Evaluates Expr in the plug-in's engine; the value as text ("error: ..."
// for a thrown error).
std::string Eval(TPluginScript *PS, const QString &Expr)
{
    const QJSValue v = PS->Engine()->evaluate(Expr);
    if (v.isError())
        return "error: " + v.toString().toStdString();
    return v.isNull() ? "null" : v.toString().toStdString();
}

// The editor's lines joined by LF.
std::string Lines(TEasyEditWidget *W)
{
    QStringList lines;
    for (int i = 0; i < W->Editor().LineCount(); ++i)
        lines << W->Editor().Lines()->GetStr(i);
    return lines.join(u'\n').toStdString();
}

// python3's web server on a free loopback port, serving a folder of its own.
class TPluginWebPeer
{
public:
    TPluginWebPeer()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        Port = probe.serverPort();
        probe.close();
        Server.setWorkingDirectory(Folder.path());
        Server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                 QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                 QString::number(Port)});
        Server.waitForStarted();
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, Port);
            if (s.waitForConnected(100))
                break;
            QTest::qWait(50);
        }
    }
    ~TPluginWebPeer()
    {
        Server.kill();
        Server.waitForFinished();
    }
    void Put(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(Folder.filePath(Name));
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
    }
    QString Url(const QString &Path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port).arg(Path); }

    QTemporaryDir Folder;
    quint16 Port = 0;
    QProcess Server;
};

// The output panel's lines.
QStringList OutputPanelLines()
{
    QStringList lines;
    if (TpnOutput *panel = OutputPanel(false))
        for (int i = 0; i < panel->lvOutput->topLevelItemCount(); ++i)
            lines << panel->lvOutput->topLevelItem(i)->text(0);
    return lines;
}

void Select(TEasyEditWidget *W, QPoint From, QPoint To)
{
    W->Editor().SetCurrentPosition(From);
    W->Editor().SetSelection(QRect(From, To), TEasySelType::slStream);
}

} // namespace

// Plugins > Text > Upper Case Selection: greyed without a document, then one
// run upper-cases the selection and one Ctrl+Z restores the text.
TEST(PluginObjects, CaseToolsUpperCasesTheSelectionInOneUndoStep)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("case-tools"));
    ASSERT_TRUE(h.Restart());
    const QString name = QStringLiteral("ActPluginCase_Tools__Text__Upper Case Selection");
    QAction *a = h.Action(name);
    ASSERT_NE(a, nullptr);
    h.Run(QStringLiteral("ActCloseAll"));
    ASSERT_TRUE(h.WaitFor([] { return DocumentManager().FormCount() == 0; }));
    EXPECT_FALSE(a->isEnabled());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("t.txt"), "hello world\nsecond line")), nullptr);
    ASSERT_TRUE(h.WaitFor([a] { return a->isEnabled(); }));
    Select(h.Editor(), QPoint(6, 0), QPoint(6, 1));
    ASSERT_TRUE(h.Run(name));
    EXPECT_EQ(Lines(h.Editor()), std::string("hello WORLD\nSECOND line"));
    EXPECT_EQ(h.Editor()->Editor().SelText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString(),
              "WORLD\nSECOND");
    h.Editor()->window()->activateWindow();
    h.Editor()->setFocus();
    ASSERT_TRUE(h.WaitFor([&h] { return h.Editor()->hasFocus(); }));
    h.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(h.Editor()), std::string("hello world\nsecond line"));
}

// Plugins > Forms > Selection Copier... opens the sample's window; its button
// copies the edit line's selection into the memo.
TEST(PluginObjects, FormDemoCopiesTheSelectionIntoItsMemo)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("form-demo"));
    ASSERT_TRUE(h.Restart());
    ASSERT_TRUE(h.Run(QStringLiteral("ActPluginForm_Demo__Forms__Selection Copier...")));
    QDialog *form = nullptr;
    ASSERT_TRUE(h.WaitFor([&form] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == u"Selection Copier")
                form = qobject_cast<QDialog *>(w);
        return form != nullptr;
    }));
    EXPECT_TRUE(OutputPanelLines().isEmpty()) << OutputPanelLines().join(u'\n').toStdString();
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("copierEdit"));
    auto *memo = form->findChild<QPlainTextEdit *>(QStringLiteral("copierMemo"));
    auto *button = form->findChild<QPushButton *>(QStringLiteral("copierButton"));
    ASSERT_TRUE(edit && memo && button);
    // The memo fills the space between the two panels.
    EXPECT_EQ(memo->geometry(), QRect(0, 36, form->width(), form->height() - 36 - 28));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("copy me please"));
    edit->setSelection(5, 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("me"));
    edit->deselect();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("me\ncopy me please"));
    // Unloading the plug-in closes its window.
    QPointer<QDialog> guard(form);
    UnloadAllPlugins();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Controls placed in a plug-in's dock panel fill it by their alignment.
TEST(PluginObjects, ControlsInADockPanel)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("docked"), "var panel = new TDockPanel('FormsDock', '');\n"
                                          "var edit = new TEdit(panel); edit.Parent = panel; edit.Align = alTop;\n"
                                          "edit.Name = 'dockedEdit';\n"
                                          "var memo = new TMemo(panel); memo.Parent = panel; memo.Align = alClient;\n"
                                          "memo.Name = 'dockedMemo';\n");
    ASSERT_TRUE(h.Restart());
    EXPECT_TRUE(OutputPanelLines().isEmpty()) << OutputPanelLines().join(u'\n').toStdString();
    auto *dock = h.Window().findChild<QDockWidget *>(QStringLiteral("ScriptDockFormsDock"));
    ASSERT_NE(dock, nullptr);
    QWidget *area = dock->widget();
    ASSERT_NE(area, nullptr);
    auto *edit = area->findChild<QLineEdit *>(QStringLiteral("dockedEdit"));
    auto *memo = area->findChild<QPlainTextEdit *>(QStringLiteral("dockedMemo"));
    ASSERT_TRUE(edit && memo);
    ASSERT_TRUE(h.WaitFor([&] { return memo->isVisible() && memo->height() > 0; }));
    EXPECT_EQ(edit->geometry(), QRect(0, 0, area->width(), edit->height()));
    EXPECT_EQ(memo->geometry(), QRect(0, edit->height(), area->width(), area->height() - edit->height()));
    TPluginScript *ps = Plugin(QStringLiteral("docked"));
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(Eval(ps, QStringLiteral("edit.Parent.Caption")), "FormsDock");
}

// A plug-in command's own key, loaded at start: it runs the command where
// the keyboard file says nothing of it; an entry of the file (a key of the
// user's, or none) and a key another command holds keep it off.
TEST(PluginObjects, PluginKeysLoadedAtStart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("case-tools"));
    const QString name = QStringLiteral("ActPluginCase_Tools__Text__Upper Case Selection");
    const struct
    {
        const char *Keyboard; // the keyboard file, nullptr: none
        const char *Expected; // the command's key afterwards
    } table[] = {
        {nullptr, "Ctrl+Alt+U"},
        {"[Shortcuts]\nActFind=Ctrl+F\n", "Ctrl+Alt+U"},
        {"[Shortcuts]\nActPluginCase_Tools__Text__Upper Case Selection=Ctrl+Alt+J\n", "Ctrl+Alt+J"},
        {"[Shortcuts]\nActPluginCase_Tools__Text__Upper Case Selection=\n", ""},
        {"[Shortcuts]\nActFind=Ctrl+Alt+U\n", ""},
    };
    for (const auto &row : table) {
        const QString keyboard = KeyboardFilePath();
        QFile::remove(keyboard);
        if (row.Keyboard) {
            QFile f(keyboard);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.Keyboard);
        }
        ASSERT_TRUE(h.Restart());
        TAction *a = DataActions()->FindAction(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(ShortCutToText(a->ShortCut()).toStdString(), std::string(row.Expected))
            << (row.Keyboard ? row.Keyboard : "no keyboard file");
    }
    // Without a keyboard file the key runs the command in the editor.
    QFile::remove(KeyboardFilePath());
    ASSERT_TRUE(h.Restart());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("k.txt"), "hello world")), nullptr);
    Select(h.Editor(), QPoint(0, 0), QPoint(5, 0));
    h.Editor()->window()->activateWindow();
    h.Editor()->setFocus();
    ASSERT_TRUE(h.WaitFor([&h] { return h.Editor()->hasFocus(); }));
    h.Key(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Lines(h.Editor()), std::string("HELLO world"));
    h.Run(QStringLiteral("ActFileSave"));
    // A key taken away in the shortcuts list stays away at the next start.
    TAction *command = DataActions()->FindAction(name);
    ASSERT_NE(command, nullptr);
    command->SetShortCut(0);
    ASSERT_TRUE(RegenerateKeyboardFile(*DataActions()));
    ASSERT_TRUE(h.Restart());
    ASSERT_NE(DataActions()->FindAction(name), nullptr);
    EXPECT_EQ(DataActions()->FindAction(name)->ShortCut(), 0);
}

// The last document closed, by its tab's close button or by Close, disables
// the document commands: the file commands and a plug-in's document command.
TEST(PluginObjects, LastDocumentClosedDisablesDocumentCommands)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("case-tools"));
    ASSERT_TRUE(h.Restart());
    h.Run(QStringLiteral("ActCloseAll"));
    ASSERT_TRUE(h.WaitFor([] { return DocumentManager().FormCount() == 0; }));
    const QStringList commands = {QStringLiteral("ActFileSave"), QStringLiteral("ActClose"),
                                  QStringLiteral("ActPluginCase_Tools__Text__Upper Case Selection")};
    const auto enabled = [&h, &commands] {
        QStringList on;
        for (const QString &c : commands)
            if (QAction *a = h.Action(c); a && a->isEnabled())
                on << c;
        return on.join(u' ').toStdString();
    };
    const struct
    {
        const char *Way;
        std::function<void()> Close;
    } table[] = {
        {"the tab's close button",
         [&h] {
             TDocumentTabZone *zone = h.Active()->Panel() ? qobject_cast<TDocumentTabZone *>(h.Active()->Panel()->TabZone())
                                                          : nullptr;
             ASSERT_NE(zone, nullptr);
             QWidget *button = zone->tabBar()->tabButton(zone->currentIndex(), QTabBar::RightSide);
             if (!button)
                 button = zone->tabBar()->tabButton(zone->currentIndex(), QTabBar::LeftSide);
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"Close", [&h] { h.Run(QStringLiteral("ActClose")); }},
    };
    for (const auto &row : table) {
        ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("c.txt"), "text")), nullptr) << row.Way;
        ASSERT_TRUE(h.WaitFor([&] { return enabled() == commands.join(u' ').toStdString(); })) << row.Way;
        row.Close();
        ASSERT_TRUE(h.WaitFor([] { return DocumentManager().FormCount() == 0; })) << row.Way;
        h.Wait(100);
        EXPECT_EQ(enabled(), "") << row.Way;
    }
}

// The editor and document objects' edge cases, each an expression and the
// value it gives in a fixture state.
TEST(PluginObjects, EditorAndDocumentObjectsEdgeCases)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("probe"), "var probe = 1;\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    h.Run(QStringLiteral("ActCloseAll"));
    ASSERT_TRUE(h.WaitFor([] { return DocumentManager().FormCount() == 0; }));

    // No document open.
    const struct
    {
        const char *Expr, *Value;
    } none[] = {
        {"Editor.Text", ""},
        {"Editor.LineCount", "0"},
        {"Editor.Lines[0]", ""},
        {"Editor.Selection === null", "false"},
        {"Documents.Count", "0"},
        {"Documents.Tab[0]", "null"},
        {"Document.FileName", ""},
        {"Document.Encoding", "0"},
        {"var x = {value: 7}, y = {value: 8}; Editor.TextPosToCursorPos(3, x, y); x.value + ',' + y.value", "7,8"},
        {"var s = {value: 5}, l = {value: 6}; Editor.GetSelectionForUnixNewlines(s, l); s.value + ',' + l.value", "0,0"},
        {"Script.Settings.TabSize", "4"},
    };
    for (const auto &c : none)
        EXPECT_EQ(Eval(ps, QString::fromLatin1(c.Expr)), std::string(c.Value)) << c.Expr;

    const QString path = h.WriteFile(QStringLiteral("crlf.txt"), "ab\r\ncd");
    ASSERT_NE(h.Open(path), nullptr);
    TEasyEditWidget *w = h.Editor();
    const struct
    {
        QPoint From, To;
        const char *Expr, *Value;
    } open[] = {
        {{0, 0}, {0, 0}, "Editor.LineCount + '|' + Editor.Lines[Editor.LineCount] + '|' + Editor.Lines[1]", "2||cd"},
        {{0, 0}, {0, 0}, "Editor[0] + Editor.LinesAsDisplayed[1]", "abcd"},
        {{0, 0}, {0, 0}, "Documents.Tab[-1] === null && Documents[Documents.Count] === null", "true"},
        {{0, 0}, {0, 0}, "Documents.Count + ' ' + Documents[0].FileName.endsWith('crlf.txt')", "1 true"},
        {{0, 0}, {0, 0}, "Editor.Text", "ab\r\ncd"},
        // "cd" selected: the pair before the selection shortens the offset.
        {{0, 1}, {2, 1}, "var s = {}, l = {}; Editor.GetSelectionForUnixNewlines(s, l); s.value + ',' + l.value", "3,2"},
        // The line break and "cd": the pair counts against the length.
        {{2, 0}, {2, 1}, "var s = {}, l = {}; Editor.GetSelectionForUnixNewlines(s, l); s.value + ',' + l.value", "2,3"},
        // Nothing selected: start = end = caret, length 0, offset of the caret.
        {{1, 1}, {1, 1}, "var q = Editor.Selection; [q.SelStartLine, q.SelStartCol, q.SelEndLine, q.SelEndCol, q.SelStart, q.SelLength].join()",
         "1,1,1,1,5,0"},
        {{0, 0}, {0, 0}, "var x = {}, y = {}; Editor.TextPosToCursorPos(5, x, y); x.value + ',' + y.value", "1,1"},
        {{0, 0}, {0, 0}, "var p = {}; Editor.CursorPosToTextPos(2, 1, p); p.value", "6"},
        {{0, 0}, {0, 0}, "Document.Encoding = 5; Document.Encoding", "2"},
        {{0, 0}, {0, 0}, "Document.Encoding = 1; Document.Encoding", "1"},
    };
    for (const auto &c : open) {
        if (c.From == c.To) {
            w->Editor().SetSelection(QRect(), TEasySelType::slNone);
            w->Editor().SetCurrentPosition(c.From);
        } else {
            Select(w, c.From, c.To);
        }
        EXPECT_EQ(Eval(ps, QString::fromLatin1(c.Expr)), std::string(c.Value)) << c.Expr;
    }

    // A selection within one line holding tabs: the length counts characters.
    Eval(ps, QStringLiteral("Editor.Text = '\\tab\\tcd'"));
    Select(w, QPoint(w->Editor().GetRelativeChar(0, 1), 0), QPoint(w->Editor().GetRelativeChar(0, 5), 0));
    EXPECT_EQ(Eval(ps, QStringLiteral("var q = Editor.Selection; q.SelLength + ',' + q.SelStartColReal + ',' + q.SelEndColReal")),
              std::string("4,1,5"));

    // A Text write is one undo step and leaves no editing bracket open.
    Eval(ps, QStringLiteral("Editor.Text = 'before'"));
    EXPECT_EQ(Eval(ps, QStringLiteral("Editor.Text = 'one\\r\\ntwo\\r\\nthree'; Editor.IsEditing")), std::string("false"));
    EXPECT_EQ(Eval(ps, QStringLiteral("Editor.BeginEditing(); Editor.Text = 'x'; var e = Editor.IsEditing; Editor.EndEditing(); e")),
              std::string("true"));
    w->Editor().EditSource()->Undo();
    EXPECT_EQ(Eval(ps, QStringLiteral("Editor.Text")), std::string("one\r\ntwo\r\nthree"));
    w->Editor().EditSource()->Undo();
    EXPECT_EQ(Eval(ps, QStringLiteral("Editor.Text")), std::string("before"));

    // Writing a line replaces it; a line break in the value splits it.
    Eval(ps, QStringLiteral("Editor.Text = 'a\\r\\nb'; Editor.Lines[1] = 'x\\r\\ny'"));
    EXPECT_EQ(Eval(ps, QStringLiteral("Editor.LineCount + ':' + Editor.Lines[1] + Editor.Lines[2]")), std::string("3:xy"));

    // The program-wide switches reach every document editor.
    EXPECT_EQ(Eval(ps, QStringLiteral("Script.Settings.LegacyWordNavigation + ',' + Script.Settings.ShowNewlinesAsHiddenCharacters")),
              "false,false");
    EXPECT_FALSE(w->Editor().Options2() & eoLegacyWordNavigate);
    Eval(ps, QStringLiteral("Script.Settings.LegacyWordNavigation = true; Script.Settings.ShowNewlinesAsHiddenCharacters = true;"));
    EXPECT_TRUE(w->Editor().Options2() & eoLegacyWordNavigate);
    EXPECT_TRUE(ShowNewlinesAsHiddenCharacters);
    Eval(ps, QStringLiteral("Script.Settings.LegacyWordNavigation = false; Script.Settings.ShowNewlinesAsHiddenCharacters = false;"));
    EXPECT_FALSE(w->Editor().Options2() & eoLegacyWordNavigate);

    // A deleted file reads empty and is found by no name.
    Eval(ps, QStringLiteral("var kept = Documents[0];"));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(Eval(ps, QStringLiteral("Document.FileName")), std::string());
    EXPECT_EQ(Eval(ps, QStringLiteral("Documents.TabByFileName('%1')").arg(path)), std::string("null"));
    // A document object whose window closed acts as no document.
    h.Active()->Editor->Editor().SetModified(false);
    ASSERT_TRUE(h.Run(QStringLiteral("ActCloseAll")));
    ASSERT_TRUE(h.WaitFor([] { return DocumentManager().FormCount() == 0; }));
    EXPECT_EQ(Eval(ps, QStringLiteral("kept.Editor.Text + '|' + kept.DocType + '|' + kept.IsActive")), std::string("|0|false"));
}

// Document Report: after a save its report names the saved file, its
// encoding and the open documents; the status bar gets the text fetched
// from the address of its setting; its timer fires once and kills itself.
TEST(PluginObjects, DocReportWritesItsReportAfterASave)
{
    TPluginWebPeer web;
    web.Put(QStringLiteral("status.txt"), "server ok");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("doc-report"));
    {
        QFile props(PluginsFolder + QStringLiteral("doc-report/properties.ini"));
        ASSERT_TRUE(props.open(QIODevice::WriteOnly));
        props.write("[Values]\nStatusUrl=" + web.Url(QStringLiteral("status.txt")).toUtf8() + "\n");
    }
    ASSERT_TRUE(h.Restart());
    h.Run(QStringLiteral("ActCloseAll"));
    ASSERT_TRUE(h.WaitFor([] { return DocumentManager().FormCount() == 0; }));
    const QString a = h.WriteFile(QStringLiteral("a.txt"), "first\n");
    const QString b = h.WriteFile(QStringLiteral("b.txt"), "second\n");
    ASSERT_NE(h.Open(a), nullptr);
    ASSERT_NE(h.Open(b), nullptr);
    h.Editor()->setFocus();
    h.Type(QStringLiteral("x"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    const QString report = PluginsFolder + QStringLiteral("doc-report/report.json");
    ASSERT_TRUE(h.WaitFor([&] { return QFile::exists(report); }));
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("count"), QStringLiteral("documents"), QStringLiteral("encoding"),
                                     QStringLiteral("file"), QStringLiteral("saves")}));
    EXPECT_EQ(o.value(QStringLiteral("file")).toString(), b);
    EXPECT_EQ(o.value(QStringLiteral("encoding")).toInt(-1),
              int(EncodingToType(h.Active()->TextEncoding, quint8(DefaultEncoding))));
    EXPECT_EQ(o.value(QStringLiteral("count")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("documents")).toArray().toVariantList(), (QVariantList{a, b}));
    EXPECT_TRUE(h.WaitFor([] { return DocGetStatusText() == QLatin1String("server ok"); }));
    ASSERT_TRUE(h.WaitFor([] { return OutputPanelLines().contains(QStringLiteral("report 1 written")); }));
    h.Wait(200);
    EXPECT_EQ(OutputPanelLines().count(QStringLiteral("report 1 written")), 1);
}

// Timers fire once each and may be killed inside their callback or before;
// a download that answers 404 delivers ""; unloading the plug-in with a
// timer and a download pending runs neither callback.
TEST(PluginObjects, TimersAndDownloadsOfAPlugin)
{
    TPluginWebPeer web;
    web.Put(QStringLiteral("ok.txt"), "fetched");
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("probe"),
                "var got = [];\n"
                "var self = null;\n"
                "function done(t) { got.push('[' + t + ']'); Script.Message('done ' + t); }\n"
                "function tick() { got.push('tick'); Script.Message('tick'); }\n"
                "function tickKill() { got.push('k'); self.Kill(); self.Kill(); }\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    auto got = [ps] { return Eval(ps, QStringLiteral("got.join()")); };

    Eval(ps, QStringLiteral("Script.HTTPGet('%1', 'done')").arg(web.Url(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(h.WaitFor([&] { return got() == "[]"; }, 10000)) << got();
    Eval(ps, QStringLiteral("got = []; Script.HTTPGet('%1', 'done')").arg(web.Url(QStringLiteral("ok.txt"))));
    EXPECT_TRUE(h.WaitFor([&] { return got() == "[fetched]"; }, 10000)) << got();
    EXPECT_TRUE(ScriptDownloads.isEmpty());

    // Two timers of one function fire once each.
    Eval(ps, QStringLiteral("got = []; Script.TimeOut(10, 'tick'); Script.TimeOut(20, 'tick');"));
    EXPECT_TRUE(h.WaitFor([&] { return got() == "tick,tick"; })) << got();
    // Killed inside its callback, twice, and once more afterwards.
    Eval(ps, QStringLiteral("got = []; self = Script.TimeOut(10, 'tickKill');"));
    EXPECT_TRUE(h.WaitFor([&] { return got() == "k"; })) << got();
    EXPECT_EQ(Eval(ps, QStringLiteral("self.Kill(); 'no error'")), "no error");
    // Killed before it fires; a timer without a function fires quietly.
    Eval(ps, QStringLiteral("got = []; var early = Script.TimeOut(30, 'tick'); early.Kill(); Script.TimeOut(5, '');"));
    h.Wait(150);
    EXPECT_EQ(got(), "");
    EXPECT_TRUE(ScriptTimers.isEmpty());

    // Unloaded with both pending: neither calls back.
    Eval(ps, QStringLiteral("Script.TimeOut(100, 'tick'); Script.HTTPGet('http://127.0.0.1:%1/', 'done');")
                 .arg(silent.serverPort()));
    EXPECT_EQ(ScriptTimers.size(), 1);
    EXPECT_EQ(ScriptDownloads.size(), 1);
    const QStringList before = OutputPanelLines();
    UnloadPlugin(ps, false, false, false);
    EXPECT_TRUE(ScriptTimers.isEmpty());
    h.Wait(400);
    EXPECT_TRUE(ScriptDownloads.isEmpty());
    EXPECT_EQ(OutputPanelLines(), before);
}

// The commands by name: letter case ignored, captions without "&", the list
// of "Act" names, states, and Execute only for an enabled command.
TEST(PluginObjects, ActionsByName)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("probe"),
                "var runs = 0;\n"
                "Script.RegisterAction('Probe', 'Count', '', 'count');\n"
                "function count() { runs++; }\n");
    ASSERT_TRUE(h.Restart());
    // Icons of three sizes: red, 20 and 24 pixels square.
    for (const int size : {16, 20, 24}) {
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(QColor(220, 20, 30));
        ASSERT_TRUE(icon.save(PluginsFolder + QStringLiteral("probe/i%1.png").arg(size), "PNG"));
    }
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    const struct
    {
        const char *Expr, *Value;
    } cases[] = {
        {"var b20 = new TBitmap(); b20.LoadFromFile(Script.Path + 'i20.png');"
         " try { Actions.SetIcon('ActPluginprobe__Probe__Count', b20); 'set' } catch (e) { e.message }",
         "Invalid action icon size, expected 16x16"},
        {"try { Actions.SetIcon('ActPluginprobe__Probe__Count', Script.Path + 'none.png'); 'set' } catch (e) { 'error' }",
         "error"},
        {"var b24 = new TBitmap(); b24.LoadFromFile(Script.Path + 'i24.png');"
         " Actions.SetIcon('actpluginprobe__probe__count', b24); 'set'",
         "set"},
        {"Actions.GetCaption('actfilesave')", "Save"},
        {"Actions.GetCaption('NoSuchCommand') + Actions.IsChecked('NoSuchCommand') + Actions.IsEnabled('NoSuchCommand')",
         "falsefalse"},
        {"var l = Actions.List(); l.length > 100 && l.every(function (n) { return n.indexOf('Act') === 0; })", "true"},
        {"Actions.List().indexOf('ActFileSave') >= 0 && Actions.List().indexOf('ActPluginprobe__Probe__Count') >= 0",
         "true"},
        {"Actions.SetEnabled('actpluginprobe__probe__count', false); Actions.Execute('ActPluginprobe__Probe__Count'); runs",
         "0"},
        {"Actions.IsEnabled('ActPluginprobe__Probe__Count')", "false"},
        {"Actions.SetEnabled('ActPluginprobe__Probe__Count', true); Actions.Execute('ACTPLUGINPROBE__PROBE__COUNT'); runs",
         "1"},
        {"Actions.SetChecked('ActPluginprobe__Probe__Count', true); Actions.IsChecked('ActPluginprobe__Probe__Count')",
         "true"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Eval(ps, QString::fromLatin1(c.Expr)), std::string(c.Value)) << c.Expr;
    QAction *count = h.Action(QStringLiteral("ActPluginprobe__Probe__Count"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isCheckable());
    EXPECT_TRUE(count->isChecked());
    // The 24-pixel icon is the command's, in its menu item; a 16-pixel one
    // from a file replaces it.
    ASSERT_FALSE(count->icon().isNull());
    EXPECT_EQ(count->icon().pixmap(24, 24).toImage().pixelColor(12, 12), QColor(220, 20, 30));
    EXPECT_EQ(Eval(ps, QStringLiteral("Actions.SetIcon('ActPluginprobe__Probe__Count', Script.Path + 'i16.png'); 1")),
              "1");
    EXPECT_EQ(count->icon().availableSizes().value(0), QSize(16, 16));
}

// PHP Library: its "auto_complete" handler puts "beta" between "alpha" and
// "gamma" in the real completion list, gamma's image moving with it; its
// commands add a library row to the user's library data and remove it.
TEST(PluginObjects, PhpLibraryShapesTheCompletionListAndKeepsItsLibrary)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("php-lib"));
    WritePlugin(QStringLiteral("probe"), "var probe = 1;\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("words.txt"), "say my-var\ngreek-")), nullptr);
    h.SetCaret(10, 0);
    EXPECT_EQ(Eval(ps, QStringLiteral("AutoComplete.GetWordBeforeCursor('-') + '|' + AutoComplete.GetWordBeforeCursor('')")),
              "my-var|var");
    h.SetCaret(0, 0);
    EXPECT_EQ(Eval(ps, QStringLiteral("AutoComplete.GetWordBeforeCursor('-')")), "");

    h.SetCaret(6, 1);
    h.Editor()->setFocus();
    Eval(ps, QStringLiteral("Editor.ExecAutoCompleteNow('')"));
    TEasyPopupWindow *popup = h.Editor()->Editor().PopupWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Strings(), (QStringList{QStringLiteral("alpha (first)"), QStringLiteral("beta (second)"),
                                             QStringLiteral("gamma (third)")}));
    EXPECT_EQ(popup->CodeStrings(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_EQ((QList<int>{popup->GetImageIndex(0), popup->GetImageIndex(1), popup->GetImageIndex(2)}),
              (QList<int>{3, 0, 5}));
    // A text with LF breaks: offsets still count a break as two, the Unix
    // offsets as one.
    Select(h.Editor(), QPoint(0, 1), QPoint(5, 1));
    EXPECT_EQ(Eval(ps, QStringLiteral("var s = {}, l = {}; Editor.GetSelectionForUnixNewlines(s, l); "
                                      "Editor.Selection.SelStart + ':' + s.value + ',' + l.value")),
              "12:11,5");

    const QString ini = SettingsFolder + QStringLiteral("/library_data/libraries.ini");
    const QString db = SettingsFolder + QStringLiteral("/library_data/libraries.sqlite");
    auto rows = [&db] {
        QStringList out;
        TSqlDatabase d;
        d.Open(db, TSqlDatabase::omReadOnly);
        TSqlStatement q(d.Handle(), QStringLiteral("SELECT name, itemtype, scope, static, filepath, contents, returns "
                                                   "FROM phpitems WHERE libname = 'demo_lib'"));
        while (q.Step())
            out << QStringLiteral("%1 %2 %3 %4 [%5] %6 %7")
                       .arg(q.ColumnText(0)).arg(q.ColumnInt(1)).arg(q.ColumnInt(2)).arg(q.ColumnInt(3))
                       .arg(q.ColumnText(4), q.ColumnText(5), q.ColumnText(6));
        return out;
    };
    auto iniLines = [&ini] {
        const TEncoding *enc = nullptr;
        return ReadTextFile(ini, enc, true).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(h.Run(QStringLiteral("ActPluginPHP_Library__PHP Library__Add Demo Library")));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("demo_greet 3 2 1 [] $name, $greeting = \"Hello\" string")});
    // Added twice: one catalogue line, the first of its section.
    ASSERT_TRUE(h.Run(QStringLiteral("ActPluginPHP_Library__PHP Library__Add Demo Library")));
    QStringList lines = iniLines();
    EXPECT_EQ(lines.count(QStringLiteral("PHP=demo_lib")), 1);
    EXPECT_EQ(lines.indexOf(QStringLiteral("PHP=demo_lib")), lines.indexOf(QStringLiteral("[%ext_libraries]")) + 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("[%demo_lib]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("entries=libraries.sqlite")));
    EXPECT_EQ(rows().size(), 2);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPluginPHP_Library__PHP Library__Remove Demo Library")));
    EXPECT_TRUE(rows().isEmpty());
    lines = iniLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("PHP=demo_lib")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[%demo_lib]")));
    // The program's own copy is untouched.
    QFile program(ProgramDataFolder() + QStringLiteral("/libraries/libraries.ini"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_FALSE(program.readAll().contains("demo_lib"));
}

// PHP Complete: in PHP code the completion list holds what the PHP code
// model finds at the caret: the members of an object's class declared in
// another file (its private ones left out), the variables in scope, only
// the static members after "::", the classes after "new", each function
// with its parameters.
TEST(PluginObjects, PhpCompleteListsWhatThePhpCodeModelFinds)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("php-complete"));
    WritePlugin(QStringLiteral("probe"), "var probe = 1;\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    h.WriteFile(QStringLiteral("cart.php"), "<?php\nclass Cart {\n  public function add($item, $qty = 1) {}\n"
                                            "  public function total(): float { return 0; }\n"
                                            "  private function log($s) {}\n"
                                            "  public static function make(): Cart { return new Cart(); }\n}\n");
    const struct
    {
        const char *Text;
        int Col, Line;
        QStringList Codes;
        QStringList Shown;
    } cases[] = {
        {"<?php\nrequire 'cart.php';\n$c = new Cart();\n$c->\n", 4, 3,
         {QStringLiteral("add("), QStringLiteral("make("), QStringLiteral("total(")},
         {QStringLiteral("add($item, $qty = 1)"), QStringLiteral("make(): Cart"), QStringLiteral("total(): float")}},
        {"<?php\nrequire 'cart.php';\n$c = new Cart();\n$c->to\n", 6, 3,
         {QStringLiteral("total(")}, {QStringLiteral("total(): float")}},
        // The built-in classes come along.
        {"<?php\nrequire 'cart.php';\n$c = new Ca\n", 11, 2,
         {QStringLiteral("CachingIterator"), QStringLiteral("CallbackFilterIterator"), QStringLiteral("Cart")},
         {QStringLiteral("CachingIterator"), QStringLiteral("CallbackFilterIterator"), QStringLiteral("Cart")}},
        {"<?php\n$count = 1;\n$cost = 2;\nfunction f($code) { $coin = 3; $co }\n", 34, 3,
         {QStringLiteral("$code"), QStringLiteral("$coin")}, {QStringLiteral("$code"), QStringLiteral("$coin")}},
        {"<?php\n$count = 1;\n$cost = 2;\nfunction f($code) { $coin = 3; }\n$co\n", 3, 4,
         {QStringLiteral("$cost"), QStringLiteral("$count")}, {QStringLiteral("$cost"), QStringLiteral("$count")}},
        {"<?php\nrequire 'cart.php';\nCart::\n", 6, 2, {QStringLiteral("make(")}, {QStringLiteral("make(): Cart")}},
    };
    for (const auto &c : cases) {
        ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("shop.php"), c.Text)), nullptr);
        h.SetCaret(c.Col, c.Line);
        h.Editor()->setFocus();
        Eval(ps, QStringLiteral("Editor.ExecAutoCompleteNow('')"));
        TEasyPopupWindow *popup = h.Editor()->Editor().PopupWindow();
        ASSERT_NE(popup, nullptr) << c.Text;
        EXPECT_EQ(popup->CodeStrings(), c.Codes) << c.Text;
        EXPECT_EQ(popup->Strings(), c.Shown) << c.Text;
        // Each item with the image of its kind: method, class or variable.
        for (int i = 0; i < c.Codes.size(); ++i)
            EXPECT_EQ(popup->GetImageIndex(i), c.Codes[i].endsWith(u'(') ? 11 : c.Codes[i].startsWith(u'$') ? 14 : 13)
                << c.Text << i;
        h.Run(QStringLiteral("ActCloseAll"));
    }
}

// PHP Complete, shipped with the program, on a plain word lists PHP's
// built-in functions (with their parameters and return types) and
// constants beside the code's own, and
// after "new" the built-in classes, whose members then resolve; choosing a
// function inserts its name and "(".
TEST(PluginObjects, PhpCompleteListsBuiltInFunctionsConstantsAndClasses)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Shipped with the program and on for a fresh user, listed in Manage
    // Plugins.
    const int shipped = FindPluginInfoByName(QStringLiteral("PHP Complete"));
    ASSERT_GE(shipped, 0);
    EXPECT_TRUE(PluginInfos[shipped].Enabled);
    ASSERT_NE(Plugin(QStringLiteral("PHP Complete")), nullptr);
    WritePlugin(QStringLiteral("probe"), "var probe = 1;\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    const struct
    {
        const char *Text;
        int Col, Line;
        const char *Prefix; // every code begins with it (case ignored)
        QStringList Codes;  // among the codes
        QStringList Shown;  // among the shown items
        QStringList Absent; // not among the codes
    } cases[] = {
        {"<?php\nfunction str_mine($a) {}\nstr_\n", 4, 2, "str_",
         {QStringLiteral("str_contains("), QStringLiteral("str_replace("), QStringLiteral("str_mine(")},
         {QStringLiteral("str_contains(string $haystack, string $needle): bool"),
          QStringLiteral("str_replace(array|string $search, array|string $replace, array|string $subject, "
                         "&$count = NULL): array|string"),
          QStringLiteral("str_mine($a)")},
         {QStringLiteral("strlen(")}},
        {"<?php\n$x = E_AL\n", 9, 1, "E_AL", {QStringLiteral("E_ALL")}, {QStringLiteral("E_ALL: int")}, {}},
        {"<?php\n$d = new DateTi\n", 15, 1, "DateTi",
         {QStringLiteral("DateTime"), QStringLiteral("DateTimeImmutable")}, {QStringLiteral("DateTime")},
         {QStringLiteral("date(")}},
        {"<?php\n$d = new DateTime();\n$d->form\n", 8, 2, "form", {QStringLiteral("format(")},
         {QStringLiteral("format(string $format): string")}, {}},
        // Namespaced names keep their backslashes.
        {"<?php\nfunction make_user(\\App\\Models\\User $u): \\App\\Models\\User {}\nmake_\n", 5, 2, "make_",
         {QStringLiteral("make_user(")}, {QStringLiteral("make_user(\\App\\Models\\User $u): \\App\\Models\\User")},
         {}},
    };
    for (const auto &c : cases) {
        ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.php"), c.Text)), nullptr);
        h.SetCaret(c.Col, c.Line);
        h.Editor()->setFocus();
        Eval(ps, QStringLiteral("Editor.ExecAutoCompleteNow('')"));
        // The list shows (a list left open by the window closed before
        // would keep it from opening).
        EXPECT_TRUE(h.WaitFor([&h] { return h.Editor()->Editor().PopupListShowing(); })) << c.Text;
        TEasyPopupWindow *popup = h.Editor()->Editor().PopupWindow();
        ASSERT_NE(popup, nullptr) << c.Text;
        const QStringList codes = popup->CodeStrings();
        for (const QString &code : codes)
            EXPECT_TRUE(code.startsWith(QLatin1String(c.Prefix), Qt::CaseInsensitive)) << c.Text << code.toStdString();
        for (const QString &code : c.Codes)
            EXPECT_TRUE(codes.contains(code)) << c.Text << code.toStdString();
        // A bare "|" breaks an item's columns and a backslash starts a
        // markup escape: the bars of union types and the backslashes of
        // namespaced names are escaped, and the item shows them as they
        // stand, in one column.
        for (const QString &shown : c.Shown) {
            QString markup;
            for (QChar ch : shown) {
                if (ch == u'\\' || ch == u'{' || ch == u'}' || ch == u'|')
                    markup += u'\\';
                markup += ch;
            }
            const int row = int(popup->Strings().indexOf(markup));
            EXPECT_GE(row, 0) << c.Text << shown.toStdString();
            if (row < 0)
                continue;
            const PEasyRtfInfo item = h.Editor()->Editor().PopupListBox()->Painter().Item(row);
            ASSERT_NE(item, nullptr);
            QString text;
            for (const TEasyRtfInfo &run : item->Runs) {
                EXPECT_FALSE(run.FString == QLatin1String("|") && !run.LiteralBar) << shown.toStdString();
                text += run.FString;
            }
            EXPECT_EQ(text, shown);
        }
        for (const QString &code : c.Absent)
            EXPECT_FALSE(codes.contains(code)) << c.Text << code.toStdString();
        // Functions, classes and constants each with the image of its kind.
        const int at = int(codes.indexOf(c.Codes.first()));
        ASSERT_GE(at, 0) << c.Text;
        const int image = c.Codes.first().endsWith(u'(') ? (QByteArray(c.Text).contains("->") ? 11 : 10)
                          : c.Codes.first().startsWith(u'D')   ? 13
                                                               : 16;
        EXPECT_EQ(popup->GetImageIndex(at), image) << c.Text;
        h.Run(QStringLiteral("ActCloseAll"));
    }

    // Typed: a plain word gives no list of its own; asked for with
    // Ctrl+Space and chosen with Enter: the name and "(".
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("typed.php"), "<?php\n\n")), nullptr);
    h.SetCaret(0, 1);
    h.Editor()->setFocus();
    h.Type(QStringLiteral("str_repl"));
    TCustomEasyEdit &e = h.Editor()->Editor();
    h.Wait(1500);
    EXPECT_FALSE(e.PopupListShowing());
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    ASSERT_TRUE(h.WaitFor([&e] { return e.PopupListShowing(); }));
    EXPECT_EQ(e.PopupWindow()->CodeStrings(), QStringList{QStringLiteral("str_replace(")});
    h.Key(Qt::Key_Return);
    EXPECT_TRUE(h.WaitFor([&h] { return h.Text().contains(QLatin1String("\nstr_replace(")); }, 2000))
        << h.Text().toStdString();
    // The parameter hint of the call follows its arguments: the second in bold.
    h.Type(QStringLiteral("$a, "));
    ASSERT_TRUE(h.WaitFor([&e] { return e.HintShowing(); }, 3000));
    EXPECT_EQ(e.PopupHint()->Caption(),
              QStringLiteral("str_replace(array\\|string $search,{\\b  array\\|string $replace,} array\\|string $subject, "
                             "&$count = NULL): array\\|string"));
    EXPECT_EQ(e.PopupHint()->HintWindow()->ShownText(),
              QStringLiteral("str_replace(array|string $search, array|string $replace, array|string $subject, "
                             "&$count = NULL): array|string"));
}

// The selected project's settings, the interface language, the screen, and
// plug-ins disabled and enabled again by name.
TEST(PluginObjects, ProjectSettingsScreenAndPluginManager)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("probe"), "var probe = 1;\n");
    WritePlugin(QStringLiteral("other"), "Script.RegisterAction('Other', 'Hello', '', 'hello');\nfunction hello() {}\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("probe"));
    ASSERT_NE(ps, nullptr);
    const QString p = QStringLiteral("var s = Script.ProjectSettings; [s.SelectedProjectName, s.SelectedProjectRoot, "
                                     "s.SelectedProjectFileTypes, s.SelectedProjectExcludeFilters, "
                                     "s.SelectedProjectAssetsBrowseDir].join('|')");
    SelectedProject.clear();
    EXPECT_EQ(Eval(ps, p), "||||");
    SelectedProject = QStringLiteral("Nowhere");
    EXPECT_EQ(Eval(ps, p), "Nowhere||||");
    const QString root = h.Home() + QStringLiteral("/site");
    QDir().mkpath(root);
    WriteNewProject(QStringLiteral("Site"), root, QStringLiteral("*.php;*.js"), QStringLiteral("a|b"), QString(),
                    QString(), QString(), false);
    SelectedProject = QStringLiteral("Site");
    // The assets folder is the root until one is chosen.
    EXPECT_EQ(Eval(ps, p), ("Site|" + root + "|*.php;*.js|a\rb|" + root).toStdString());
    EXPECT_EQ(Eval(ps, QStringLiteral("Script.IdeOptions.InterfaceLanguage")), InterfaceLanguage.toStdString());
    EXPECT_EQ(Eval(ps, QStringLiteral("Screen.Width > 0 && Screen.Height > 0")), "true");

    // A name no plug-in shows does nothing; "other" goes and comes back.
    Eval(ps, QStringLiteral("PluginManager.DisablePlugin('nobody')"));
    ASSERT_NE(Plugin(QStringLiteral("other")), nullptr);
    Eval(ps, QStringLiteral("PluginManager.DisablePlugin('other')"));
    EXPECT_EQ(Plugin(QStringLiteral("other")), nullptr);
    EXPECT_FALSE(PluginInfos[FindPluginInfoByName(QStringLiteral("other"))].Enabled);
    QAction *hello = h.Action(QStringLiteral("ActPluginother__Other__Hello"));
    ASSERT_NE(hello, nullptr);
    EXPECT_FALSE(hello->isEnabled());
    Eval(ps, QStringLiteral("PluginManager.EnablePlugin('other')"));
    EXPECT_NE(Plugin(QStringLiteral("other")), nullptr);
    // The command is made again (its old menu item goes once events run).
    EXPECT_TRUE(h.WaitFor([&h] {
        QAction *a = h.Action(QStringLiteral("ActPluginother__Other__Hello"));
        return a && a->isEnabled();
    }));
}

// A plug-in script that keeps the main thread busy: the freeze report
// starts with the plug-in's line (its folder and the function called).
TEST(PluginObjects, AFreezeInAPluginNamesThePlugin)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("busyloop"), "function spin() { var t = Date.now(); while (Date.now() - t < 2500) {} }\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *ps = Plugin(QStringLiteral("busyloop"));
    ASSERT_NE(ps, nullptr);
    QTemporaryDir reports;
    TFreezeWatchdog dog;
    dog.ReportFolder = reports.path();
    dog.SetFreezeTimeMs(1000);
    dog.Start();
    h.Wait(300);
    ASSERT_TRUE(ps->CallFunction(QStringLiteral("spin"), {}));
    h.Wait(300);
    dog.Stop();
    QFile f(dog.LastReport());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(f.readLine()).trimmed();
    EXPECT_EQ(first.toStdString(), PluginCrashLine(PluginsFolder + QStringLiteral("busyloop/"), QStringLiteral("spin")).toStdString());
    EXPECT_EQ(first.left(27).toStdString(), "00000000 +000 PLUGIN       ");
    EXPECT_EQ(first.mid(27, 27).trimmed().toStdString(), "busyloop");
    // Outside a plug-in call no such line is written.
    EXPECT_TRUE(RunningPluginReportLine().isEmpty());
}

// A script tree in a plug-in's panel lists that script's classes, functions
// and variables, without the language's own names and the host's helpers.
TEST(PluginObjects, ScriptTreeListsTheScriptsNames)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("probe"), "var answer = 42;\n"
                                         "function helper() { return answer; }\n"
                                         "var panel = new TDockPanel('ProbeTree', '');\n"
                                         "var tree = TScriptTree.Create(panel);\n");
    ASSERT_TRUE(h.Restart());
    TPluginScript *probe = Plugin(QStringLiteral("probe"));
    ASSERT_NE(probe, nullptr);
    auto *dock = h.Window().findChild<QDockWidget *>(QStringLiteral("ScriptDockProbeTree"));
    ASSERT_NE(dock, nullptr);
    auto *tree = qobject_cast<QTreeWidget *>(dock->widget());
    ASSERT_NE(tree, nullptr);
    const auto group = [tree](const QString &Title) {
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *g = tree->topLevelItem(i); g->text(0) == Title)
                for (int j = 0; j < g->childCount(); ++j)
                    names << g->child(j)->text(0);
        return names;
    };
    const struct
    {
        const char *Group, *Name;
        bool Listed;
    } table[] = {
        {"Classes", "TStringList", true},   {"Classes", "TDockPanel", true}, {"Classes", "TScriptTree", true},
        {"Classes", "TScriptableJSON", true}, {"Classes", "TForm", true},     {"Classes", "TImageList", true},
        {"Functions", "helper", true},      {"Functions", "Object", false},
        {"Functions", "parseInt", false},   {"Variables", "answer", true},  {"Variables", "Script", true},
        {"Variables", "Actions", true},     {"Variables", "Math", false},   {"Variables", "__ui", false},
        {"Variables", "later", false},
    };
    for (const auto &row : table)
        EXPECT_EQ(group(QString::fromLatin1(row.Group)).contains(QString::fromLatin1(row.Name)), row.Listed)
            << row.Group << " " << row.Name << ": " << group(QString::fromLatin1(row.Group)).join(u' ').toStdString();
    // Refresh lists what the script added since.
    EXPECT_EQ(Eval(probe, QStringLiteral("var later = 1; tree.Refresh(); tree.Visible")), "true");
    EXPECT_TRUE(group(QStringLiteral("Variables")).contains(QStringLiteral("later")));
}

// The browsers a plug-in holds, as controls: Load goes to an address,
// LoadString shows a text under an address, also one too long for the
// page's direct load, in the panel and in the hidden runner.
TEST(PluginObjects, BrowsersLoadAddressesAndTexts)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("probe"), "var panel = new TDockPanel('Probe', 'dockPanelOutput');\n"
                                         "var page = Script.CreateScriptableWebkit(panel, 'about:blank', '');\n"
                                         "var ex = Script.CreateScriptableJsExecuter('');\n"
                                         "var source = '', hidden = '';\n"
                                         "function gotSource(s) { source = s; }\n"
                                         "function gotHidden(s) { hidden = s; }\n");
    {
        QFile page(PluginsFolder + QStringLiteral("probe/loaded.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body><p>from a file</p></body></html>");
    }
    ASSERT_TRUE(h.Restart());
    TPluginScript *probe = Plugin(QStringLiteral("probe"));
    ASSERT_NE(probe, nullptr);
    // The page's source once it holds Needle; "" when it never does.
    const auto sourceHolding = [&](const QString &Getter, const QString &Needle) -> std::string {
        const QString var = Getter.startsWith(u'e') ? QStringLiteral("hidden") : QStringLiteral("source");
        const QString ask = QStringLiteral("%1 = ''; %2.GetSource('%3'); 0")
                                .arg(var, Getter, var == u"hidden" ? QStringLiteral("gotHidden") : QStringLiteral("gotSource"));
        std::string got;
        h.WaitFor(
            [&] {
                Eval(probe, ask);
                h.Wait(100);
                got = Eval(probe, var);
                return QString::fromStdString(got).contains(Needle);
            },
            20000);
        return QString::fromStdString(got).contains(Needle) ? Needle.toStdString() : got.substr(0, 200);
    };
    const struct
    {
        const char *Script;   // run in the plug-in
        const char *Getter;   // the object whose source is read
        const char *Needle;   // what the source then holds
        const char *UrlOf;    // an expression of the address afterwards
        const char *Url;
    } table[] = {
        {"page.Webkit.LoadString('<html><body><p>small text</p></body></html>', 'http://127.0.0.1:9/small.html')",
         "page", "small text", nullptr, nullptr},
        {"page.webkit.loadstring('<html><body><p>' + 'x'.repeat(3 * 1024 * 1024) + '</p><i>end of big</i></body></html>',"
         " 'http://127.0.0.1:9/big.html')",
         "page", "end of big", nullptr, nullptr},
        {"page.Webkit.Load('file://' + Script.Path + 'loaded.html')", "page", "from a file",
         "page.Url.indexOf('/probe/loaded.html') > 0", "true"},
        {"ex.WebkitOSR.LoadString('<html><body><p>hidden page</p></body></html>', 'http://127.0.0.1:9/h.html')", "ex",
         "hidden page", nullptr, nullptr},
    };
    for (const auto &row : table) {
        EXPECT_EQ(Eval(probe, QString::fromLatin1(row.Script)), "undefined") << row.Script;
        EXPECT_EQ(sourceHolding(QString::fromLatin1(row.Getter), QString::fromLatin1(row.Needle)), row.Needle)
            << row.Script;
        if (row.UrlOf)
            EXPECT_EQ(Eval(probe, QString::fromLatin1(row.UrlOf)), row.Url) << row.Script;
    }
    // The panel's browser placed like a control.
    EXPECT_EQ(Eval(probe, QStringLiteral("page.Webkit.Visible = false; page.Webkit.Visible")), "false");
    EXPECT_EQ(Eval(probe, QStringLiteral("page.Webkit.Visible = true; page.Webkit.Width = 120; page.Webkit.Width")),
              "120");
}

// Web Panel: its dock panel sits with the messages panel and shows the
// plug-in's page; the page's Send reaches the subscribed function, its
// SendWithCallback gets the function's result, the plug-in's
// SendWithCallback gets Quarnfold_OnData's result, and GetSource the page.
TEST(PluginObjects, WebPanelTalksWithItsPage)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    InstallSample(QStringLiteral("web-panel"));
    WritePlugin(QStringLiteral("probe"), "var source = '';\nfunction gotSource(s) { source = s; }\n");
    ASSERT_TRUE(h.Restart());
    auto *dock = h.Window().findChild<QDockWidget *>(QStringLiteral("ScriptDockWebPanel"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Web Panel"));
    auto *output = h.Window().findChild<QDockWidget *>(QStringLiteral("dockPanelOutput"));
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(h.WaitFor([&] { return h.Window().tabifiedDockWidgets(output).contains(dock); }));
    EXPECT_TRUE(h.WaitFor([] { return OutputPanelLines().contains(QStringLiteral("page says: ready")); }, 30000))
        << OutputPanelLines().join(u'|').toStdString();
    EXPECT_TRUE(h.WaitFor([] { return OutputPanelLines().contains(QStringLiteral("answer: page got hello")); }, 30000))
        << OutputPanelLines().join(u'|').toStdString();
    TPluginScript *web = Plugin(QStringLiteral("Web Panel"));
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(h.WaitFor([web] { return Eval(web, QStringLiteral("page.Status")) == "answer to question"; }, 30000));
    Eval(web, QStringLiteral("page.GetSource('gotSource'); function gotSource(s) { Script.Message('source ' + (s.indexOf('<h1>Web Panel</h1>') >= 0)); }"));
    EXPECT_TRUE(h.WaitFor([] { return OutputPanelLines().contains(QStringLiteral("source true")); }, 30000));
    // The hidden runner answers through SendNative, on a named channel and
    // on its own one.
    Eval(web, QStringLiteral(
                  "var ex = Script.CreateScriptableJsExecuter(''); var got = [];\n"
                  "function onEx(v, e) { got.push(v + '|' + e); }\n"
                  "ex.ExecuteJavaScriptRequest(\"function Quarnfold_OnData(c, p) { "
                  "QuarnfoldData.SendNative(c, p.toUpperCase(), 'extra'); }\", 'probe-chan', 'hello', 'onEx');"));
    EXPECT_TRUE(h.WaitFor([web] { return Eval(web, QStringLiteral("got.join()")) == "HELLO|extra"; }, 30000))
        << Eval(web, QStringLiteral("got.join()"));
    Eval(web, QStringLiteral("ex.ExecuteJavaScriptRequest('', '', 'again', 'onEx');"));
    EXPECT_TRUE(h.WaitFor([web] { return Eval(web, QStringLiteral("got.join()")) == "HELLO|extra,AGAIN|extra"; }, 30000))
        << Eval(web, QStringLiteral("got.join()"));
    EXPECT_EQ(Eval(web, QStringLiteral("ex.Ready + ',' + ex.Created")), "true,true");
    // A channel no plug-in subscribed: nothing happens, no error.
    Eval(web, QStringLiteral("page.ExecuteJavaScript(\"QuarnfoldData.Send('nobody', 'x')\")"));
    h.Wait(300);
    EXPECT_FALSE(OutputPanelLines().join(u'|').contains(QStringLiteral("Line ")));
}
