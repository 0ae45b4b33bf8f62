// The dialog that customises a popup menu.
#include "customizemenu.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A menu link with only its name and the group-start flag set.
TItemLink Link(const char *Name, bool Group = false)
{
    TItemLink l;
    l.ItemName = QString::fromLatin1(Name);
    l.BeginGroup = Group;
    return l;
}

// Renders links as names, with "|" before a link that begins a group, so one list comparison
// checks both order and grouping.
QStringList Names(const QList<TItemLink> &Links)
{
    QStringList l;
    for (const TItemLink &k : Links)
        l << (k.BeginGroup ? QStringLiteral("|") : QString()) + k.ItemName;
    return l;
}

// Entry lookup given to the dialog; each caption is "Caption of " plus the name, so items can be
// told apart.
TfmCustomizeMenu::TEntry Describe(const QString &Name) { return {Name, QStringLiteral("Caption of ") + Name, QIcon()}; }

} // namespace

TEST(CustomizeMenu, AddRemoveMoveAndGroup)
{
    int icons = 0;
    // Three commands are available and two are in the menu, with ActCopy starting a group; the
    // icon callback only counts its calls.
    TfmCustomizeMenu d(QStringLiteral("Customize Context Menu"),
                       {Describe(QStringLiteral("ActCut")), Describe(QStringLiteral("ActCopy")),
                        Describe(QStringLiteral("ActPaste"))},
                       {Link("ActCut"), Link("ActCopy", true)}, Describe, [&icons] { ++icons; });
    EXPECT_EQ(TfmCustomizeMenu::Current(), &d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Customize Context Menu"));
    ASSERT_EQ(d.MenuList()->count(), 2);
    EXPECT_EQ(d.MenuList()->item(0)->text(), QStringLiteral("Caption of ActCut"));
    EXPECT_TRUE(d.MenuList()->item(1)->text().endsWith(QStringLiteral("Caption of ActCopy")));
    // The group-start entry shows extra text before its caption.
    EXPECT_NE(d.MenuList()->item(1)->text(), QStringLiteral("Caption of ActCopy")); // the group line shows

    // Added after the current item.
    d.MenuList()->setCurrentRow(0);
    // Row 2 of the available list is ActPaste; it is inserted after menu row 0 and becomes the
    // current link.
    d.AvailableList()->setCurrentRow(2);
    d.Button(QStringLiteral("btnAdd"))->click();
    EXPECT_EQ(Names(d.Links()), (QStringList{"ActCut", "ActPaste", "|ActCopy"}));
    EXPECT_EQ(d.CurrentLink()->ItemName, QStringLiteral("ActPaste"));
    d.Button(QStringLiteral("btnUp"))->click();
    // The second Up at the top leaves the order unchanged.
    d.Button(QStringLiteral("btnUp"))->click(); // already first
    EXPECT_EQ(Names(d.Links()), (QStringList{"ActPaste", "ActCut", "|ActCopy"}));
    // Group toggles the flag: on for ActPaste at row 0, off for ActCopy at row 2; Down at the last
    // row changes nothing.
    d.Button(QStringLiteral("btnGroup"))->click();
    d.MenuList()->setCurrentRow(2);
    d.Button(QStringLiteral("btnGroup"))->click();
    d.Button(QStringLiteral("btnDown"))->click(); // already last
    EXPECT_EQ(Names(d.Links()), (QStringList{"|ActPaste", "ActCut", "ActCopy"}));
    d.MenuList()->setCurrentRow(1);
    // Removing row 1 (ActCut) makes the following link, ActCopy, current.
    d.Button(QStringLiteral("btnRemove"))->click();
    EXPECT_EQ(Names(d.Links()), (QStringList{"|ActPaste", "ActCopy"}));
    EXPECT_EQ(d.CurrentLink()->ItemName, QStringLiteral("ActCopy"));

    // Change Icon runs the command; a picture goes to the current link.
    d.Button(QStringLiteral("btnIcon"))->click();
    EXPECT_EQ(icons, 1);
    // The glyph is given as PNG bytes; the checks below expect them stored unchanged on the
    // current link only, with udGlyph set, and an icon on its list row.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    d.SetCurrentGlyph(png);
    ASSERT_EQ(d.Links().size(), 2);
    EXPECT_TRUE(d.Links()[1].UserDefine & udGlyph);
    EXPECT_EQ(d.Links()[1].UserGlyph, png);
    EXPECT_FALSE(d.Links()[0].UserDefine & udGlyph);
    EXPECT_FALSE(d.MenuList()->item(1)->icon().isNull());
}

TEST(CustomizeMenu, CurrentOnlyWhileShownAndNothingWithoutSelection)
{
    {
        // With no entries and no links, every button and SetCurrentGlyph leaves the links empty
        // and causes no error.
        TfmCustomizeMenu d(QStringLiteral("Customize Tab Menu"), {}, {}, Describe, nullptr);
        EXPECT_EQ(TfmCustomizeMenu::Current(), &d);
        EXPECT_EQ(d.CurrentLink(), nullptr);
        for (const char *b : {"btnAdd", "btnRemove", "btnUp", "btnDown", "btnGroup", "btnIcon"})
            d.Button(QString::fromLatin1(b))->click();
        d.SetCurrentGlyph(QByteArray("x"));
        EXPECT_TRUE(d.Links().isEmpty());
    }
    // Current is cleared once the dialog is destroyed.
    EXPECT_EQ(TfmCustomizeMenu::Current(), nullptr);
}

TEST(CustomizeMenu, PicturesAreReadByTheirHeader)
{
    QTemporaryDir dir;
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // A PNG named .bmp and a JPEG are read; a text file is not.
    ASSERT_TRUE(blue.save(dir.filePath(QStringLiteral("looks.bmp")), "PNG"));
    ASSERT_TRUE(blue.save(dir.filePath(QStringLiteral("photo.jpg")), "JPEG"));
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    for (const char *name : {"looks.bmp", "photo.jpg"}) {
        const QByteArray png = LoadPictureAsPng(dir.filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(png.isEmpty()) << name;
        // The output begins with the PNG signature whatever the input format.
        EXPECT_TRUE(png.startsWith("\x89PNG")) << name;
        EXPECT_EQ(QImage::fromData(png).size(), QSize(8, 8));
    }
    EXPECT_TRUE(LoadPictureAsPng(dir.filePath(QStringLiteral("notes.png"))).isEmpty());
    EXPECT_TRUE(LoadPictureAsPng(dir.filePath(QStringLiteral("missing.png"))).isEmpty());
}
