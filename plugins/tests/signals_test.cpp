// The signals as the plug-ins see them: handlers chained over one argument
// array, the last result winning, names compared with letter case, signals
// sent to one plug-in, connections that come or go during a dispatch, and
// the document object bound back after a nested document signal.
#include "pluginfixture.h"
#include "pluginscript.h"
#include "pluginsignals.h"

#include <functional>

#include <QImage>
#include <QJSValue>
#include <QPainter>

namespace {

// A document whose file name, when a handler reads it, can raise a document
// signal of its own first (as a save started from a handler would).
class TNestingDocument : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName)

public:
    // Takes the name that FileName returns once any pending OnRead has run.
    explicit TNestingDocument(const QString &Name) : FName(Name) {}
    // std::exchange clears OnRead before calling it, so the callback runs at most once, and a
    // FileName read made inside the callback returns the name without recursing.
    QString FileName() const
    {
        if (OnRead) {
            const auto once = std::exchange(OnRead, nullptr);
            once();
        }
        return FName;
    }
    // Mutable so that the const getter can clear it.
    mutable std::function<void()> OnRead;

private:
    QString FName;
};

// Matches the name= value from the manifest (e.g. "A"), not the folder name; gives nullptr when no
// loaded script has it.
TPluginScript *ScriptNamed(const QString &Name)
{
    for (TPluginScript *ps : PluginScripts)
        if (ps->PluginName == Name)
            return ps;
    return nullptr;
}

} // namespace

// Each row loads plug-ins "a" and "b" from fresh folders, raises signals through Raise, then
// compares the value read back and the lines the handlers sent to the host, in order.
TEST_F(PluginFolderTest, SignalsAsThePluginsSeeThem)
{
    const struct
    {
        const char *Case;
        QByteArray First, Second; // the scripts of plug-ins "a" and "b"
        // Returns whatever the raising code sees after the handlers ran, such as a changed key or
        // a signal result.
        std::function<QString()> Raise; // raises, returns what the raiser read back
        QString ReadBack;
        QStringList Lines; // what the handlers wrote
    } table[] = {
        {"keypress: the second handler gets what the first left",
         "Script.ConnectSignal('keypress', 'k');\nfunction k(c, args) { Script.Message('a ' + c); args[0] = 'b'; }",
         "Script.ConnectSignal('keypress', 'k');\nfunction k(c, args) { Script.Message('b ' + c); args[0] += 'c'; }",
         [] {
             // A writes 'b' into args[0] and B appends 'c', giving "bc". B's message "b b" shows
             // it received A's change, and only the first character reaches the QChar, so "b" is
             // read back.
             QChar c = u'x';
             RaiseKeypressSignal(c);
             return QString(c);
         },
         QStringLiteral("b"), {QStringLiteral("a x"), QStringLiteral("b b")}},
        {"keypress: an emptied character keeps the key",
         "Script.ConnectSignal('keypress', 'k');\nfunction k(c, args) { args[0] = ''; }", "",
         [] {
             // An empty string leaves the character as it was, unlike keydown below, where an
             // empty text is what is returned.
             QChar c = u'x';
             RaiseKeypressSignal(c);
             return QString(c);
         },
         QStringLiteral("x"), {}},
        {"keydown: the text and the modifiers, an emptied text drops the key",
         "Script.ConnectSignal('keydown', 'd');\nfunction d(t, s, args) { Script.Message(t + s); args[0] = ''; }",
         "", [] { return RaiseKeydownSignal(QStringLiteral("q"), 4); }, QString(), {QStringLiteral("q4")}},
        {"keydown: a capital letter",
         "Script.ConnectSignal('keydown', 'd');\nfunction d(t, s, args) { args[0] = t.toUpperCase(); }", "",
         [] { return RaiseKeydownSignal(QStringLiteral("q"), 0); }, QStringLiteral("Q"), {}},
        {"no handler leaves the values", "", "",
         [] {
             // With no handlers, the key and the text stay as they were and r stays invalid,
             // giving "xy-".
             QChar c = u'x';
             RaiseKeypressSignal(c);
             QVariant r;
             RaisePluginSignal(QStringLiteral("installed"), r);
             return QString(c) + RaiseKeydownSignal(QStringLiteral("y"), 1) + (r.isValid() ? u'!' : u'-');
         },
         QStringLiteral("xy-"), {}},
        {"names compare with letter case",
         "Script.ConnectSignal('Ready', 'r');\nScript.ConnectSignal('ready', 's');\n"
         "function r() { Script.Message('Ready'); }\nfunction s() { Script.Message('ready'); }",
         "", [] { RaiseReadySignal(); return QString(); }, QString(), {QStringLiteral("ready")}},
        {"a function connected twice runs twice, a missing one costs nothing",
         "Script.ConnectSignal('exit', 'e');\nScript.ConnectSignal('exit', 'nothing');\n"
         "Script.ConnectSignal('exit', 'e');\nfunction e() { Script.Message('exit'); }",
         "", [] { RaiseExitSignal(); return QString(); }, QString(),
         {QStringLiteral("exit"), QStringLiteral("exit")}},
        {"the last handler's result wins, over both plug-ins",
         "Script.ConnectSignal('project_edited', 'p');\nfunction p() { return 'first'; }",
         "Script.ConnectSignal('project_edited', 'p');\nScript.ConnectSignal('project_edited', 'q');\n"
         "function p() { return 'second'; }\nfunction q() { }",
         [] {
             // B's q, the last connection, returns nothing; that still wins over the earlier
             // 'first' and 'second' and leaves r invalid.
             QVariant r;
             RaisePluginSignal(QStringLiteral("project_edited"), r);
             return r.isValid() ? r.toString() : QStringLiteral("<unassigned>");
         },
         QStringLiteral("<unassigned>"), {}},
        {"a signal to one plug-in: the later connected handler decides",
         "Script.ConnectSignal('installed', 'x');\nScript.ConnectSignal('installed', 'y');\n"
         "function x() { return 'refused'; }\nfunction y() { return 'refused again'; }",
         "Script.ConnectSignal('installed', 'z');\nfunction z() { Script.Message('b asked'); return 'b'; }",
         [] {
             // Only A's handlers run: B's z would have written "b asked". Of A's handlers, y,
             // connected after x, sets the result.
             QVariantList none;
             QVariant r;
             DispatchPluginSignal(QStringLiteral("installed"), none, ScriptNamed(QStringLiteral("A")), r);
             return r.toString();
         },
         QStringLiteral("refused again"), {}},
        {"a connection made during a dispatch waits for the next one",
         "Script.ConnectSignal('ready', 'r');\nvar n = 0;\n"
         "function r() { Script.Message('r' + n); if (n++ == 0) Script.ConnectSignal('ready', 'late'); }\n"
         "function late() { Script.Message('late'); }",
         "",
         [] {
             // The first dispatch runs r only, with n 0, which connects late; the second runs r
             // and then late, giving r0, r1, late.
             RaiseReadySignal();
             RaiseReadySignal();
             return QString();
         },
         QString(), {QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("late")}},
        {"disabling sends disabled, then exit, to that plug-in only",
         "Script.ConnectSignal('disabled', 'd');\nScript.ConnectSignal('exit', 'e');\n"
         "Script.ConnectSignal('uninstalled', 'u');\n"
         "function d() { Script.Message('a disabled'); }\nfunction e() { Script.Message('a exit'); }\n"
         "function u() { Script.Message('a uninstalled'); }",
         "Script.ConnectSignal('disabled', 'd');\nScript.ConnectSignal('exit', 'e');\n"
         "function d() { Script.Message('b disabled'); }\nfunction e() { Script.Message('b exit'); }",
         [] {
             // With true as the second argument, A receives disabled and then exit from the unload
             // itself. The following RaiseExitSignal reaches only B, and A's uninstalled handler
             // never runs.
             UnloadPlugin(ScriptNamed(QStringLiteral("A")), true, false, false);
             RaiseExitSignal();
             return QString();
         },
         QString(), {QStringLiteral("a disabled"), QStringLiteral("a exit"), QStringLiteral("b exit")}},
        {"removing sends uninstalled, then exit",
         "Script.ConnectSignal('disabled', 'd');\nScript.ConnectSignal('exit', 'e');\n"
         "Script.ConnectSignal('uninstalled', 'u');\n"
         "function d() { Script.Message('a disabled'); }\nfunction e() { Script.Message('a exit'); }\n"
         "function u() { Script.Message('a uninstalled'); }",
         "",
         [] {
             // With true as the third argument instead, A receives uninstalled and then exit, and
             // no disabled.
             UnloadPlugin(ScriptNamed(QStringLiteral("A")), false, true, false);
             RaiseExitSignal();
             return QString();
         },
         QString(), {QStringLiteral("a uninstalled"), QStringLiteral("a exit")}},
    };
    // Every row starts with no plug-ins loaded, an emptied folder and cleared output, so one row's
    // handlers never see another's signals.
    for (const auto &row : table) {
        SCOPED_TRACE(row.Case);
        UnloadAllPlugins();
        QDir(PluginsFolder).removeRecursively();
        QDir().mkpath(PluginsFolder);
        Output.clear();
        Plugin(QStringLiteral("a"), "name=A\nenabled=1\n", row.First);
        Plugin(QStringLiteral("b"), "name=B\nenabled=1\n", row.Second);
        LoadAllPlugins({});
        ASSERT_EQ(PluginScripts.size(), 2);
        // Loading must write nothing, so a script error shows up here rather than as a wrong
        // handler line.
        ASSERT_TRUE(Output.isEmpty()) << Output.join(u'\n').toStdString();
        EXPECT_EQ(row.Raise(), row.ReadBack);
        QStringList lines;
        // The fixture writes "title | text"; only the text is compared.
        for (const QString &line : std::as_const(Output))
            lines << line.section(QStringLiteral(" | "), 1);
        EXPECT_EQ(lines, row.Lines);
    }
}

TEST_F(PluginFolderTest, DocumentSignalsBindTheDocumentAndRestoreItAfterANestedOne)
{
    Plugin(QStringLiteral("a"), "name=A\nenabled=1\n",
           "Script.ConnectSignal('document_before_save', 'save');\n"
           "Script.ConnectSignal('modified', 'mod');\n"
           "function save(doc, args) { var first = doc.FileName; var again = args[0].FileName;\n"
           "  Script.Message('save ' + first + ' ' + again + ' ' + (doc === args[0])); }\n"
           "function mod(doc) { Script.Message('modified ' + doc.FileName); }\n");
    LoadAllPlugins({});
    // Reading outer's FileName raises modified for inner in the middle of the save handler.
    TNestingDocument outer(QStringLiteral("/w/outer.html")), inner(QStringLiteral("/w/inner.css"));
    // Reading the outer file name raises "modified" for the inner document.
    outer.OnRead = [&inner] {
        QVariant r;
        RaiseDocumentSignal(QStringLiteral("modified"), &inner, r);
    };
    QVariant r;
    // The save handler's first read of doc.FileName runs the nested modified dispatch, so
    // "modified /w/inner.css" comes first. After it, both doc and args[0] are still outer, giving
    // "save /w/outer.html /w/outer.html true".
    RaiseDocumentSignal(QStringLiteral("document_before_save"), &outer, r);
    EXPECT_EQ(Output, (QStringList{QStringLiteral("Messages | modified /w/inner.css"),
                                   QStringLiteral("Messages | save /w/outer.html /w/outer.html true")}));
    // Neither handler returns a value, so r stays invalid.
    EXPECT_FALSE(r.isValid());
}

TEST_F(PluginFolderTest, GutterImageHandlersPaintDuringTheSignalOnly)
{
    Plugin(QStringLiteral("a"), "name=A\nenabled=1\n",
           "Script.ConnectSignal('gutter_image', 'paint');\nvar kept = null;\n"
           "function paint(line, ch, left, top, width, height, canvas, args) {\n"
           "  Script.Message([line, ch, left, top, width, height].join(','));\n"
           "  canvas.Brush.Color = 0x0000FF;\n"
           "  canvas.FillRect(left, top, left + width, top + height);\n"
           "  canvas.pen.color = 0x00FF00;\n"
           "  canvas.MoveTo(left, top + height); canvas.lineto(left + width, top + height);\n"
           "  kept = canvas;\n}\n"
           "function later() { kept.Brush.Color = 0xFF0000; kept.FillRect(0, 0, 40, 40); return 'drawn'; }\n");
    LoadAllPlugins({});
    ASSERT_TRUE(Output.isEmpty()) << Output.join(u'\n').toStdString();
    // Each pixel starts white, so any pixel the script did not paint reads back white.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        RaiseGutterImageSignal(7, -1, QRect(2, 10, 16, 12), p);
    }
    EXPECT_EQ(Output, QStringList{QStringLiteral("Messages | 7,-1,2,10,16,12")});
    // The test expects the brush value 0x0000FF to show as red. FillRect(2, 10, 18, 22) covers
    // 2..17 × 10..21: pixel (17,21) is red while (18,21) and (1,10) stay white, so the right and
    // bottom edges are excluded.
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(17, 21), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(18, 21), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, 10), QColor(Qt::white));
    // The pen line from (2,22) to (18,22) runs along the row just below the fill, so (10,22) is
    // green.
    EXPECT_EQ(image.pixelColor(10, 22), QColor(Qt::green));
    // Kept by the script, the canvas draws nothing afterwards.
    const QImage before = image;
    QJSValue r;
    // later() uses the canvas kept from the finished signal; the call succeeds and returns
    // 'drawn', but the image must equal the copy taken before it.
    ASSERT_TRUE(PluginScripts[0]->CallFunction(QStringLiteral("later"), {}, &r));
    EXPECT_EQ(r.toString(), QStringLiteral("drawn"));
    EXPECT_EQ(image, before);
}

#include "signals_test.moc"
