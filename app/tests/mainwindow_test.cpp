// The main window's own state from run to run: its placement, its toolbars
// and popup menus, the clipboard history, the bookmark commands, the
// bracket and paste commands and the CSS toolbar's font list.
#include "programharness.h"

#include "childform.h"
#include "datamain.h"
#include "doctyping.h"
#include "newdocs.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

namespace {

QByteArray RegistryText(const TProgramHarness &H)
{
    QFile f(H.Home() + QStringLiteral("/.config/Dorwen Harrowmere/registry.dat"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MainWindow, KeepsItsSizeAndMaximizedStateFromRunToRun)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.Window().resize(731, 457);
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().size() == QSize(731, 457); }));
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Window().size(), QSize(731, 457));
    EXPECT_FALSE(h.Window().isMaximized());
    const QByteArray stored = RegistryText(h);
    EXPECT_TRUE(stored.contains("Width=i:731")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Height=i:457")) << stored.toStdString();

    // Maximized: the state comes back, and the restored size stays the one
    // the user gave it.
    h.Window().showMaximized();
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().isMaximized(); }));
    ASSERT_TRUE(h.Restart());
    EXPECT_TRUE(h.Window().isMaximized());
    EXPECT_TRUE(RegistryText(h).contains("Maximized=i:1")) << RegistryText(h).toStdString();
    EXPECT_EQ(h.Window().normalGeometry().size(), QSize(731, 457));
}

TEST(MainWindow, RecordsTheTextsPutOnTheClipboard)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TDataMain *data = DataMainModule();
    ASSERT_NE(data, nullptr);
    const QStringList texts = {QStringLiteral("first copied text"), QStringLiteral("second copied text")};
    for (const QString &t : texts) {
        QGuiApplication::clipboard()->setText(t);
        EXPECT_TRUE(h.WaitFor([&] { return data->ClipboardHistory.Item(0) == t; }, 3000)) << t.toStdString();
    }
    EXPECT_EQ(data->ClipboardHistory.Item(1), texts[0]);
    EXPECT_EQ(data->ClipboardBuff, texts[1]);
}

TEST(MainWindow, CssCompletionOffersTheFontsOfTheCssToolbar)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The user's own font list (the toolbar's font menu reads it each time).
    const QString fonts = CssFontsIniFile();
    ASSERT_FALSE(fonts.isEmpty());
    {
        QFile f(fonts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Fonts]\nQuillface, \"Ink Trap\", serif\nMono Grid, monospace\n");
    }
    const QStringList listed = h.Window().ListEntries(QStringLiteral("ListCSSFont"));
    ASSERT_EQ(listed.size(), 3) << listed.join(u'|').toStdString();
    EXPECT_EQ(listed[1], QStringLiteral("Quillface, \"Ink Trap\", serif"));

    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p {\n  font-family: \n}\n")), nullptr);
    h.SetCaret(15, 1);
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    const QStringList offered = TDocumentTyping::Of(h.Active())->Engine.CodeStrings;
    EXPECT_TRUE(offered.contains(QStringLiteral("Quillface, \"Ink Trap\", serif"))) << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Mono Grid, monospace")));
    // The list's heading is not a font.
    EXPECT_FALSE(offered.contains(listed[0]));
}

TEST(MainWindow, TitleFollowsTheActiveDocument)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *one = h.Open(h.WriteFile(QStringLiteral("one.html"), "<p>1</p>\n"));
    TChildForm *two = h.Open(h.WriteFile(QStringLiteral("two.html"), "<p>2</p>\n"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(h.Window().ActiveChildOfForm, two);
    EXPECT_TRUE(h.Window().windowTitle().contains(QStringLiteral("two.html"))) << h.Window().windowTitle().toStdString();
    one->Show();
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().ActiveChildOfForm == one; }));
    EXPECT_TRUE(h.Window().windowTitle().contains(QStringLiteral("one.html"))) << h.Window().windowTitle().toStdString();
}
