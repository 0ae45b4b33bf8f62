// Plug-in scripts working on the running program's documents, commands,
// timers, downloads and JSON: the shipped sample plug-ins, and the script
// objects' edge cases evaluated in a loaded plug-in's engine.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "easyeditwidget.h"
#include "pluginloader.h"
#include "pluginscript.h"
#include "scriptobjects.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJSEngine>

namespace {

// Copies a sample plug-in folder into the fresh user's plug-ins folder.
void InstallSample(const QString &Name)
{
    const QString from = QStringLiteral(PLUGIN_SAMPLES_DIR "/") + Name;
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
