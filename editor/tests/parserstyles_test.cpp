/*
 * Exercises the style table of TEasyEditorParser: the five special styles a new parser starts
 * with, and token styles made from a rule definition and coloured from the active colour mapping.
 * It also covers keeping user-changed styles when rules are reloaded, switching mappings, the
 * default background and copying special colours to and from an editor. TEasyParser's notifier
 * list and the token stream across source lines are tested as well.
 */
#include "parserstyles.h"
#include "parsertesthelpers.h"

#include <gtest/gtest.h>

namespace {

// The values the parser reports for the window background and window text colours.
constexpr TEasyColor Window = 0xFF000005u;
constexpr TEasyColor WindowText = 0xFF000008u;

// A minimal definition: one state line, then one "Token = " line per token, so each token's style
// index follows its place in the list.
QStringList Definition(const QStringList &Tokens)
{
    QStringList lines{QStringLiteral("State = sText")};
    for (const QString &t : Tokens)
        lines << QStringLiteral("Token = ") + t;
    return lines;
}

// Style names in index order.
QStringList StyleNames(const TEasyEditorParser &P)
{
    QStringList names;
    for (int i = 0; i < P.Styles().Count(); ++i)
        names << P.Styles().GetItem(i).Name;
    return names;
}

// The special styles always follow the token styles, in this order.
const QStringList Specials{QStringLiteral("Active Selection"), QStringLiteral("Inactive Selection"),
                           QStringLiteral("Search Match"), QStringLiteral("Disabled Color"),
                           QStringLiteral("ReadOnly Color")};

TEST(EditorParserStyles, NewParserHasTheFiveSpecialStyles)
{
    TEasyEditorParser p;
    EXPECT_EQ(StyleNames(p), Specials);
    EXPECT_EQ(p.GetStyleCount(), 5);
    EXPECT_EQ(p.Styles().GetItem(0).FontColor(), 0xFF00000Eu);
    EXPECT_EQ(p.Styles().GetItem(0).Color(), 0xFF00000Du);
    EXPECT_EQ(p.Styles().GetItem(4).Color(), EasyNoColor);
    EXPECT_EQ(p.GetDefaultColor(), Window);
    TEasyColor fg = 0;
    // st starts nonzero so the test sees GetFont overwrite it. For an index with no style, GetFont
    // gives no colour and no font style.
    TEasyFontStyles st = 9;
    p.GetFont(17, fg, st);
    EXPECT_EQ(fg, EasyNoColor);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(p.GetColor(-1), EasyNoColor);
}

TEST(EditorParserStyles, TokensTakeTheMappingsColoursAndKeepTheUsersOnReload)
{
    TEasyEditorParser p;
    // Text in braces becomes the style's Description and is left out of its name.
    p.SetRules(Definition({QStringLiteral("tnone"), QStringLiteral("tComment"), QStringLiteral("tFoo {Foo things}")}));
    EXPECT_EQ(StyleNames(p), QStringList({QStringLiteral("tnone"), QStringLiteral("tComment"),
                                          QStringLiteral("tFoo")}) + Specials);
    const TEasyParserStyle &comment = p.Styles().GetItem(1);
    // tComment has a row in the default mapping table and takes its colours from it.
    EXPECT_EQ(comment.FontColor(), 0x800000u);
    EXPECT_EQ(comment.FontStyle(), efsItalic);
    EXPECT_EQ(comment.Color(), Window);
    EXPECT_EQ(comment.Description, QStringLiteral("Comment"));
    EXPECT_EQ(p.Styles().GetItem(2).FontColor(), WindowText); // not in the table
    EXPECT_EQ(p.Styles().GetItem(2).Color(), Window);
    EXPECT_EQ(p.Styles().GetItem(2).Description, QStringLiteral("Foo things"));

    // These edits survive the reload below because tFoo is matched by name. tBar is new and only
    // gets the window background.
    p.Styles().GetItem(2).SetColor(0x123456);
    p.Styles().GetItem(2).SetFontStyle(efsBold);
    p.SetRules(Definition({QStringLiteral("tnone"), QStringLiteral("tBar"), QStringLiteral("tFoo")}));
    EXPECT_EQ(StyleNames(p), QStringList({QStringLiteral("tnone"), QStringLiteral("tBar"),
                                          QStringLiteral("tFoo")}) + Specials);
    EXPECT_EQ(p.Styles().GetItem(2).Color(), 0x123456u);
    EXPECT_EQ(p.Styles().GetItem(2).FontStyle(), efsBold);
    EXPECT_EQ(p.Styles().GetItem(1).Color(), Window);
    // Lookup by name ignores case.
    EXPECT_EQ(p.GetStyleByName(QStringLiteral("TFOO")), 2);
}

TEST(EditorParserStyles, ColorMappingSwitch)
{
    TEasyEditorParser p;
    p.SetRules(Definition({QStringLiteral("tnone"), QStringLiteral("tComment")}));
    int notified = 0;
    QObject owner;
    p.AddNotifier(&owner, [&](QObject *, int) { ++notified; });

    // Setting the mapping already in force sends no notification.
    p.SetColorMapping(cmDefault); // the same value: nothing happens
    EXPECT_EQ(notified, 0);

    p.SetColorMapping(cmOcean);
    EXPECT_GE(notified, 1);
    const TEasyParserStyle &comment = p.Styles().GetItem(1);
    // After the switch, names take the table's lower-case spelling.
    EXPECT_EQ(comment.Name, QStringLiteral("tcomment")); // the table's spelling
    EXPECT_EQ(comment.FontColor(), 0x808000u);
    EXPECT_EQ(comment.Color(), 0xFFFF00u);
    EXPECT_EQ(comment.FontStyle(), efsItalic);
    // The special styles are recoloured by the mapping too.
    const TEasyParserStyle &search = p.Styles().GetItem(p.Styles().IndexOfName(QStringLiteral("search match")));
    EXPECT_EQ(search.FontColor(), 0xFFFF00u);
    EXPECT_EQ(search.Color(), 0x808080u);

    // Every mapping's default background is its "tnone" row's.
    const std::pair<TEasyColorMapping, TEasyColor> defaults[] = {
        {cmDefault, Window},        {cmClassic, 0x800000},       {cmOcean, 0xFFFF00},
        {cmTwilight, 0xFF000008u}, {cmVisualStudio, Window}, {cmVisualStudioNET, Window}};
    for (const auto &[m, c] : defaults) {
        // Every mapping table has 18 rows.
        EXPECT_EQ(EasyColorMappingTable(m).size(), 18u);
        EXPECT_EQ(EasyColorMappingDefaultColor(m), c);
    }
}

TEST(EditorParserStyles, DefaultColorAfterColorChanged)
{
    TEasyEditorParser withTokens;
    withTokens.SetRules(Definition({QStringLiteral("tnone"), QStringLiteral("tText")}));
    // ColorChanged sets the background of the token styles and the stored default.
    withTokens.ColorChanged(0x202020);
    EXPECT_EQ(withTokens.GetDefaultColor(), 0x202020u);
    EXPECT_EQ(withTokens.GetColor(1), 0x202020u);
    // Index 2 is "Active Selection", the first special style.
    EXPECT_EQ(withTokens.GetColor(2), 0xFF00000Du); // special styles keep theirs
    withTokens.Styles().GetItem(0).SetColor(0x303030);
    // With a token style at index 0, GetDefaultColor reads that style's colour.
    EXPECT_EQ(withTokens.GetDefaultColor(), 0x303030u); // style 0 answers

    TEasyEditorParser bare; // style 0 is special: the stored default answers
    bare.ColorChanged(0x202020);
    EXPECT_EQ(bare.GetDefaultColor(), 0x202020u);
    // Switching the mapping replaces the stored default with the mapping's default, 0x800000 for
    // cmClassic.
    bare.SetColorMapping(cmClassic);
    EXPECT_EQ(bare.GetDefaultColor(), 0x800000u);

    // New tokens after ColorChanged take that background.
    withTokens.SetRules(Definition({QStringLiteral("tnone"), QStringLiteral("tText"), QStringLiteral("tNew")}));
    // tNew lands at index 2 and takes the background given to ColorChanged.
    EXPECT_EQ(withTokens.GetColor(2), 0x202020u);
}

TEST(EditorParserStyles, SyncEditorColorsBothWays)
{
    TEasyEditorParser p;
    int notified = 0;
    QObject owner;
    p.AddNotifier(&owner, [&](QObject *, int) { ++notified; });
    TEasySpecialColors c;
    // With false, the special styles' colours are copied into c. With true, c's colours are copied
    // back into those styles.
    p.SyncEditorColors(c, false);
    EXPECT_EQ(c.SelColor, 0xFF00000Eu);
    EXPECT_EQ(c.SearchMatchBackColor, 0x000000u);
    EXPECT_EQ(c.ReadOnlyColor, 0xFF00000Fu);
    c.SelBackColor = 0x111111;
    c.DisabledColor = 0x222222;
    p.SyncEditorColors(c, true);
    // SelBackColor lands in the background of "Active Selection" (style 0), and DisabledColor in
    // the font colour of "Disabled Color" (style 3). No listener is told during the sync.
    EXPECT_EQ(p.Styles().GetItem(0).Color(), 0x111111u);
    EXPECT_EQ(p.Styles().GetItem(3).FontColor(), 0x222222u);
    EXPECT_EQ(notified, 0);
    p.Styles().GetItem(3).SetFontColor(0x333333); // outside a sync a change tells the listeners
    EXPECT_EQ(notified, 1);
}

TEST(ParserNotifiers, RegisteredOnceAndDroppedSafely)
{
    TEasyParser p;
    int a = 0, b = 0;
    QObject ownerA;
    auto ownerB = std::make_unique<QObject>();
    p.AddNotifier(&ownerA, [&](QObject *sender, int param) {
        EXPECT_EQ(sender, &p);
        EXPECT_EQ(param, 0);
        ++a;
        // Removing the running notifier must not stop the others from being told, so b still
        // counts one call.
        p.RemoveNotifier(&ownerA); // removing itself while being told
    });
    // A second registration for the same owner is ignored, so a ends at 1, not 101.
    p.AddNotifier(&ownerA, [&](QObject *, int) { a += 100; }); // already registered
    p.AddNotifier(ownerB.get(), [&](QObject *, int) { ++b; });
    p.SetDelimiters(QStringLiteral(";"));
    p.SetDelimiters(QStringLiteral(";")); // unchanged: no notification
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // Destroying an owner drops its notifier. ownerA's notifier already removed itself, so none
    // remain and Changed reaches nobody.
    ownerB.reset();
    EXPECT_EQ(p.NotifierCount(), 0);
    p.Changed();
    EXPECT_EQ(b, 1);
}

TEST(SourceParserStream, WalksTokensAcrossLines)
{
    TEasyEditorParser p;
    // Reset throws EEasyParserError before any rules are set.
    EXPECT_THROW(p.Reset(), EEasyParserError);
    p.SetRules(ReadParserData(QStringLiteral("basic.dat")));
    const QStringList lines{QStringLiteral("begin end"), QString(), QStringLiteral("12 x")};
    // The parser reads the given lines, and Reset puts the cursor at the start of the first one.
    p.SetStrings(&lines);
    p.Reset();

    const struct
    {
        int Token;
        const char *Text;
        int Line;
    } expected[] = {{1, "begin", 0}, {0, " ", 0}, {3, "end", 0}, {4, "12", 2}, {0, " ", 2}, {3, "x", 2}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        if (i == 3) {
            // Peeking past the line end shows the next non-empty line's first token
            // and leaves the cursor where it was.
            QString s;
            EXPECT_EQ(p.PeekToken(s), 4);
            EXPECT_EQ(s, QStringLiteral("12"));
            EXPECT_EQ(p.LineIndex(), 0);
            EXPECT_EQ(p.TokenString(), QStringLiteral("end"));
        }
        EXPECT_FALSE(p.EndOfSource());
        EXPECT_EQ(p.NextToken(), expected[i].Token);
        EXPECT_EQ(p.TokenString(), QString::fromLatin1(expected[i].Text));
        EXPECT_EQ(p.GetLineIndex(), expected[i].Line);
    }
    // After the last token, NextToken returns -1 and EndOfSource turns true.
    EXPECT_EQ(p.NextToken(), -1);
    EXPECT_TRUE(p.EndOfSource());
}

} // namespace
