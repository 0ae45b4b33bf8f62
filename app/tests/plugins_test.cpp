// Plug-ins in the running program: loaded at start from the plug-ins folder,
// their commands in the Plugins menu, their messages in the output panel,
// their "keypress" handlers chained, and none in safe mode.
#include "programharness.h"

#include "constants.h"
#include "dataactions.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "outputpanel.h"
#include "pluginloader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Makes the plug-in folder, then writes plugin.ini (the fixed section header followed by the
// manifest keys) and init.js beside it; the ASSERTs return early from this void helper, so a
// failed write stops the plug-in from being written.
void WritePlugin(const QString &Folder, const QByteArray &Manifest, const QByteArray &Script)
{
    QDir().mkpath(PluginsFolder + Folder);
    QFile ini(PluginsFolder + Folder + QStringLiteral("/plugin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Harrowmere Quarnfold Plugin]\n" + Manifest);
    QFile js(PluginsFolder + Folder + QStringLiteral("/init.js"));
    ASSERT_TRUE(js.open(QIODevice::WriteOnly));
    js.write(Script);
}

// Reads the output panel as a list: first the header text in brackets, then the first column of
// each top-level row in order; the list is empty when OutputPanel(false) gives null.
QStringList OutputLines()
{
    QStringList lines;
    if (TpnOutput *panel = OutputPanel(false)) {
        lines << QStringLiteral("[") + panel->lvOutput->headerItem()->text(0) + QStringLiteral("]");
        for (int i = 0; i < panel->lvOutput->topLevelItemCount(); ++i)
            lines << panel->lvOutput->topLevelItem(i)->text(0);
    }
    return lines;
}

} // namespace

TEST(Plugins, LoadedAtStartTheirCommandsWriteMessages)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("hello"), "name=hello\nenabled=1\n",
                "Script.RegisterAction('Tools', 'Say Hello', 'Ctrl+Alt+H', 'sayHello');\n"
                "function sayHello() { Script.Message('Hello from a plug-in'); }\n");
    ASSERT_TRUE(h.Restart());
    // Plug-in actions are named "ActPlugin" + plug-in name + "__" + category + "__" + caption,
    // here hello, Tools and Say Hello.
    QAction *a = h.Action(QStringLiteral("ActPluginhello__Tools__Say Hello"));
    ASSERT_NE(a, nullptr);
    // Plugins > Tools > Say Hello, below "Manage Plugins...".
    QMenu *plugins = h.Window().findChild<QMenu *>(QStringLiteral("PluginsMenu"));
    ASSERT_NE(plugins, nullptr);
    QStringList items;
    // Only visible entries are compared, so hidden items in the Plugins menu do not count.
    for (QAction *item : plugins->actions())
        if (item->isVisible())
            items << item->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Manage Plugins..."), QStringLiteral("Tools")}));
    QMenu *tools = h.Window().findChild<QMenu *>(QStringLiteral("CmdPluginCategory__Tools"));
    ASSERT_NE(tools, nullptr);
    // The category submenu must hold this one action and nothing else.
    EXPECT_EQ(tools->actions(), QList<QAction *>{a});
    h.Run(QStringLiteral("ActPluginhello__Tools__Say Hello"));
    EXPECT_EQ(OutputLines(), (QStringList{QStringLiteral("[Messages]"), QStringLiteral("Hello from a plug-in")}));
    // Safe mode loads nothing.
    ASSERT_TRUE(h.Restart({QStringLiteral("-SAFE-MODE")}));
    EXPECT_EQ(h.Action(QStringLiteral("ActPluginhello__Tools__Say Hello")), nullptr);
    EXPECT_TRUE(PluginInfos.isEmpty());
}

// Typing "xaq": 'x' passes untouched; 'a' becomes 'b' in the first plug-in's handler, and the
// second plug-in's handler turns that 'b' into 'c'; the keydown handler empties 'q', so it is
// never typed, giving "xc".
TEST(Plugins, KeypressHandlersChainAndKeydownSwallows)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("a"), "name=first\nenabled=1\n",
                "Script.ConnectSignal('keypress', 'onKey');\n"
                "function onKey(ch, args) { if (ch === 'a') args[0] = 'b'; }\n");
    WritePlugin(QStringLiteral("b"), "name=second\nenabled=1\n",
                "Script.ConnectSignal('keypress', 'onKey');\n"
                "Script.ConnectSignal('keydown', 'onDown');\n"
                "function onKey(ch, args) { if (ch === 'b') args[0] = 'c'; }\n"
                "function onDown(text, shift, args) { if (text === 'q') args[0] = ''; }\n");
    ASSERT_TRUE(h.Restart());
    h.Open(h.WriteFile(QStringLiteral("t.txt"), ""));
    h.Type(QStringLiteral("xaq"));
    // Trimmed so that any line break around the typed text does not matter.
    EXPECT_EQ(h.Text().trimmed(), QStringLiteral("xc"));
}

// The plug-ins run while the main window is still being made: what they
// write then is listed, and the panel shown, once the window is up.
TEST(Plugins, StartUpMessagesShowInTheOutputPanel)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WritePlugin(QStringLiteral("hello"), "name=hello\nenabled=1\n",
                "Script.Message('started');\nScript.Message('still here');\n");
    // The broken script must add no line of its own; the expected list holds only hello's two
    // messages.
    WritePlugin(QStringLiteral("broken"), "name=broken\nenabled=1\n", "this is not a script\n");
    ASSERT_TRUE(h.Restart());
    // Polled, because the panel is shown only after the main window is made.
    ASSERT_TRUE(h.WaitFor([] { return OutputPanel(false) && OutputPanel(false)->isVisible(); }));
    EXPECT_EQ(OutputLines(),
              (QStringList{QStringLiteral("[Messages]"), QStringLiteral("started"), QStringLiteral("still here")}));
}

// A "gutter_image" handler paints each line's own image slot in the gutter.
TEST(Plugins, GutterImageHandlersPaintTheGutter)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The handler paints only when line is 1, the second line counting from zero, and fills its
    // whole slot with the colour the check below finds as Qt::red.
    WritePlugin(QStringLiteral("marks"), "name=marks\nenabled=1\n",
                "Script.ConnectSignal('gutter_image', 'paint');\n"
                "function paint(line, ch, left, top, width, height, canvas) {\n"
                "  if (line != 1) return;\n"
                "  canvas.brush.color = 0x0000FF;\n"
                "  canvas.fillrect(left, top, left + width, top + height);\n}\n");
    ASSERT_TRUE(h.Restart());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>one</p>\n<p>two</p>\n<p>three</p>\n")), nullptr);
    QWidget *editor = h.Editor();
    ASSERT_NE(editor, nullptr);
    // Gives the editor time to paint before it is grabbed.
    h.Wait(200);
    const QImage shot = editor->grab().toImage();
    // Red only in the second line's slot, at the left edge.
    QRect red;
    // Builds the bounding box of every pure red pixel in the shot.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(Qt::red))
                red |= QRect(x, y, 1, 1);
    ASSERT_FALSE(red.isEmpty());
    // Near the left edge and at most 24 pixels wide: a gutter slot, not the text.
    EXPECT_LT(red.left(), 8);
    EXPECT_LE(red.width(), 24);
    // Between 4 and 40 pixels high, so about one line's height.
    EXPECT_GT(red.height(), 4);
    EXPECT_LE(red.height(), 40);
    // Below the top, so not the first line's slot.
    EXPECT_GT(red.top(), 4);
}
