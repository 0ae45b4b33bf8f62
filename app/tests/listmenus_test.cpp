// The main window's list menus in the running program: each is filled from
// the program's data files or the user's state and acts on the active
// document as its entry says; and the editor's popup menu, which shows only
// the commands that apply and offers spelling suggestions.
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "datamain.h"
#include "editorevents.h"
#include "macros.h"
#include "mainform.h"
#include "spelling.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

// Clicks the entry Entry of the list ListName; false when it is not listed.
bool ClickEntry(TQuarnfold &W, const QString &ListName, const QString &Entry)
{
    // The position is looked up in the list's entries as they stand now, and ListClick takes that
    // index; qsizetype is cut to int, and an entry that is not listed gives -1.
    const int index = int(W.ListEntries(ListName).indexOf(Entry));
    if (index < 0)
        return false;
    W.ListClick(ListName, index);
    return true;
}

// This is the active editor's selected text, and it is empty when nothing is selected.
QString Selected(const TProgramHarness &H) { return H.Editor()->Editor().SelText(); }

// Puts the caret just after the first occurrence of Text.
void CaretAfter(TProgramHarness &H, const QString &Text)
{
    const QStringList lines = H.Text().split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (const qsizetype at = lines[i].indexOf(Text); at >= 0) {
            H.SetCaret(int(at + Text.size()), i);
            return;
        }
    ADD_FAILURE() << "not in the text: " << Text.toStdString();
}

} // namespace

TEST(ListMenus, NewDocumentTypesOpenADocumentOfTheirTypeFromItsTemplate)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The entries must be listed in exactly this order, not merely all be present.
    const QStringList types = h.Window().ListEntries(QStringLiteral("NewDocList"));
    EXPECT_EQ(types, (QStringList{QStringLiteral("HTML Page"), QStringLiteral("Style Sheet"),
                                  QStringLiteral("JavaScript File"), QStringLiteral("PHP Script"),
                                  QStringLiteral("XML Document"), QStringLiteral("Text File")}));
    ASSERT_TRUE(ClickEntry(h.Window(), QStringLiteral("NewDocList"), QStringLiteral("PHP Script")));
    // WaitFor polls until a document is active whose name ends in ".php", so the test does not
    // rely on the document opening at once.
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName.endsWith(QStringLiteral(".php")); }));
    EXPECT_TRUE(h.Active()->FName.startsWith(u'*'));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("<?php"))) << h.Text().toStdString();
}

TEST(ListMenus, DoctypeAndEncodingGoIntoThePage)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"),
                                   "<html>\n<head>\n<title>T</title>\n</head>\n<body>\n</body>\n</html>\n")));
    EXPECT_TRUE(h.Window().ListEntries(QStringLiteral("ListDoctype")).contains(QStringLiteral("HTML 5")));
    // The doctype is expected at the very start of the text, ahead of the existing <html>.
    ASSERT_TRUE(ClickEntry(h.Window(), QStringLiteral("ListDoctype"), QStringLiteral("HTML 4.01 Strict")));
    // The "\n" of the data file is a line break in the page.
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n"
                                                   "\"http://www.w3.org/TR/html4/strict.dtd\">")))
        << h.Text().toStdString();
    ASSERT_TRUE(ClickEntry(h.Window(), QStringLiteral("ListEncoding"), QStringLiteral("Western European (ISO)")));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("iso-8859-1"))) << h.Text().toStdString();
}

TEST(ListMenus, CssToolbarListsSetTheirPropertyInTheRuleAtTheCaret)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("style.css"), "p {\n  color: red;\n}\n")));
    TQuarnfold &w = h.Window();
    // The check for at least two fonts guards fonts.at(1), which the case with a null Entry
    // clicks.
    const QStringList fonts = w.ListEntries(QStringLiteral("ListCSSFont"));
    ASSERT_GE(fonts.size(), 2);
    struct TCase
    {
        const char *List;
        const char *Entry;  // null: the font list's second entry
        const char *Expect; // in the text afterwards; null: the property is gone
        const char *Property;
    };
    const TCase cases[] = {
        {"ListCSSFont", nullptr, nullptr, "font-family"},
        {"ListCSSFont", "default", nullptr, "font-family"},
        {"CSSLineSpacingList", "1.5", "line-height: 1.5", "line-height"},
        {"CSSLineSpacingList", "default", nullptr, "line-height"},
        {"ListCssCommonStyles", "Bold", "font-weight: bold", "font-weight"},
    };
    // Every case puts the caret back after "color: red;" in the same rule, so the cases build on
    // each other. The second font is set, then "default" removes font-family again; line-height is
    // set and then removed; finally font-weight is added.
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.List) + " " + (c.Entry ? c.Entry : "second"));
        CaretAfter(h, QStringLiteral("color: red;"));
        const QString entry = c.Entry ? QString::fromLatin1(c.Entry) : fonts.at(1);
        ASSERT_TRUE(ClickEntry(w, QString::fromLatin1(c.List), entry));
        // Which check runs depends on the case. A null Entry expects "font-family: " plus the
        // clicked font name, a set Expect must appear in the text, and otherwise Property must
        // have gone.
        if (!c.Entry)
            EXPECT_TRUE(h.Text().contains(QStringLiteral("font-family: ") + entry)) << h.Text().toStdString();
        else if (c.Expect)
            EXPECT_TRUE(h.Text().contains(QString::fromLatin1(c.Expect))) << h.Text().toStdString();
        else
            EXPECT_FALSE(h.Text().contains(QString::fromLatin1(c.Property))) << h.Text().toStdString();
    }
}

TEST(ListMenus, SavedMacrosAreListedAndRunFromTheMenu)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("a.txt"), "one\n")));
    TCustomEasyEditSource *s = h.Editor()->Editor().EditSource();
    h.SetCaret(0, 0);
    // Typing "ab" at column 0 while recording turns "one" into "abone" and leaves the caret at
    // column 2; the recorded list is then saved under the name "Type ab".
    s->StartRecordingMacro();
    h.Type(QStringLiteral("ab"));
    s->StopRecordingMacro();
    ASSERT_TRUE(Macros().AddMacro(QStringLiteral("Type ab"), s->MacroList(), false));
    ASSERT_EQ(h.Text().left(5), QStringLiteral("abone"));

    // Running the macro types "ab" again at the caret, which still stands at column 2, so "abone"
    // becomes "ababone".
    ASSERT_TRUE(ClickEntry(h.Window(), QStringLiteral("ListMacros"), QStringLiteral("Type ab")));
    EXPECT_EQ(h.Text().left(7), QStringLiteral("ababone"));
    // Running a macro from the list also records it as the last used macro.
    EXPECT_EQ(MacroSettings.gsMacroLastUsed, QStringLiteral("Type ab"));
}

TEST(ListMenus, RelatedStylesListTheRulesOfTheTagAndOpenThem)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"),
                                   "<html>\n<head>\n<style>\np.note { color: red; }\nh1 { margin: 0; }\n</style>\n"
                                   "</head>\n<body>\n<p class=\"note\">Hi</p>\n<b>x</b>\n</body>\n</html>\n")));
    TQuarnfold &w = h.Window();
    h.SetCaret(4, 8); // in the p tag
    // The short wait lets the program follow the caret move before the related-styles list is
    // read.
    h.Wait(50);
    const QStringList related = w.ListEntries(QStringLiteral("LstRelatedStyles"));
    ASSERT_TRUE(related.contains(QStringLiteral("p.note"))) << related.join(u'|').toStdString();
    ASSERT_TRUE(ClickEntry(w, QStringLiteral("LstRelatedStyles"), QStringLiteral("p.note")));
    EXPECT_EQ(h.Caret().y(), 3);

    // A tag without rules: "(n/a)", disabled.
    h.SetCaret(1, 9);
    h.Wait(50);
    QMenu *menu = w.MenuByName(QStringLiteral("cmdRelatedStyles"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction *none = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == u"(n/a)")
            none = a;
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isEnabled());
}

TEST(ListMenus, BrowserListPreviewsTheDocumentInTheChosenBrowser)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // A browser that writes down what it was given.
    const QString out = h.Path(QStringLiteral("browser.out"));
    // The script writes the arguments it was started with into browser.out. The path is put in
    // single quotes so the shell takes it as one word.
    const QString browser = h.WriteFile(QStringLiteral("bin/fakebrowser"),
                                        "#!/bin/sh\necho \"$@\" > '" + out.toUtf8() + "'\n");
    // The owner's execute bit is needed, or the file cannot be started as a program.
    QFile::setPermissions(browser, QFile::permissions(browser) | QFileDevice::ExeOwner);
    // A browser entry has the form "Name=program path", and the name is what the preview list
    // shows.
    h.Window().Environment.Browsers.Items << QStringLiteral("Fake Browser=") + browser;
    const QString page = h.WriteFile(QStringLiteral("site/index.html"), "<html><body>Hi</body></html>\n");
    ASSERT_TRUE(h.Open(page));
    ASSERT_TRUE(ClickEntry(h.Window(), QStringLiteral("LstPreviewMenu"), QStringLiteral("Fake Browser")));
    // The browser runs as a separate process, so the test polls for up to 10 seconds until the
    // output file exists and is not empty.
    ASSERT_TRUE(h.WaitFor([&] { return QFile::exists(out) && QFile(out).size() > 0; }, 10000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The page's file name must appear among the arguments the browser was given.
    EXPECT_TRUE(f.readAll().contains("index.html"));
}

// ---------------------------------------------------------------------------
// The editor's popup menu

TEST(EditorPopup, ShowsTheCommandsThatApplyAndSuggestsSpellings)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"),
                                   "<html>\n<body>\n<p>The house is beautifull today</p>\n</body>\n</html>\n")));
    // Suggestions and the added-word check both need the spelling service to be present and
    // loaded.
    ASSERT_TRUE(SpellService() && SpellService()->IsLoaded());
    SpellAutoCheck = true;
    TQuarnfold &w = h.Window();
    QMenu *popup = w.MenuByName(QStringLiteral("PopupMenu"));
    QMenu *suggestions = w.MenuByName(QStringLiteral("SuggestionsMenu"));
    ASSERT_TRUE(popup && suggestions);
    QAction *editTag = h.Action(QStringLiteral("ActEditThisTag"));
    ASSERT_NE(editTag, nullptr);

    // On a misspelt word in the text: no tag command, the suggestions.
    CaretAfter(h, QStringLiteral("beautif"));
    h.Wait(100);
    ASSERT_FALSE(editTag->isEnabled());
    ShowEditorPopupMenuHook(QPoint(100, 100), false);
    ASSERT_TRUE(h.WaitFor([&] { return popup->isVisible(); }));
    EXPECT_FALSE(editTag->isVisible());
    EXPECT_TRUE(suggestions->menuAction()->isVisible());
    // Opening the popup on a misspelt word selects that whole word, and the chosen suggestion
    // later replaces it.
    EXPECT_EQ(Selected(h), QStringLiteral("beautifull"));
    const QStringList offered = w.ListEntries(QStringLiteral("SuggestionMenuList"));
    // The suggestion's index is kept so that it can be clicked after the popup has closed.
    const int index = int(offered.indexOf(QStringLiteral("beautiful")));
    ASSERT_GE(index, 0) << offered.join(u'|').toStdString();
    popup->close();
    h.Wait(50);
    // Closed, the command is back in the menus of the menu bar.
    EXPECT_TRUE(editTag->isVisible());
    w.ListClick(QStringLiteral("SuggestionMenuList"), index);
    EXPECT_TRUE(h.Text().contains(QStringLiteral("is beautiful today"))) << h.Text().toStdString();

    // On a word spelt right: no suggestions.
    CaretAfter(h, QStringLiteral("hou"));
    ShowEditorPopupMenuHook(QPoint(100, 100), false);
    ASSERT_TRUE(h.WaitFor([&] { return popup->isVisible(); }));
    EXPECT_FALSE(suggestions->menuAction()->isVisible());
    // On a correctly spelt word the popup selects nothing.
    EXPECT_TRUE(Selected(h).isEmpty());
    popup->close();

    // With the automatic check off: no suggestions either.
    SpellAutoCheck = false;
    CaretAfter(h, QStringLiteral("beautiful tod"));
    // Typing "x" after "tod" makes the misspelt word "todxay". Even so, no suggestions appear
    // while the automatic check is off.
    h.Type(QStringLiteral("x"));
    ShowEditorPopupMenuHook(QPoint(100, 100), false);
    ASSERT_TRUE(h.WaitFor([&] { return popup->isVisible(); }));
    EXPECT_FALSE(suggestions->menuAction()->isVisible());
    popup->close();
}

TEST(EditorPopup, AddWordAddsTheSelectedText)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("words.txt"), "zorblax quuxxe\n")));
    ISpellService *checker = SpellService();
    ASSERT_TRUE(checker && checker->IsLoaded());
    ASSERT_FALSE(checker->Check(QStringLiteral("zorblax")));
    ASSERT_FALSE(checker->Check(QStringLiteral("quuxxe")));
    // The word selected with the blank before it: the caret stands at the
    // end of the word before.
    TEasyEdit &e = h.Editor()->Editor();
    // "zorblax" fills columns 0 to 6, so a selection starting at 7 with length 7 is " quuxxe". The
    // caret stands at the selection's start, column 7.
    e.SetSelStart(7);
    e.SetSelLength(7);
    ASSERT_EQ(Selected(h), QStringLiteral(" quuxxe"));
    ASSERT_EQ(h.Caret(), QPoint(7, 0));
    ASSERT_TRUE(h.Run(QStringLiteral("ActSpellAddWord")));
    // The leading blank is not part of the added word: "quuxxe" alone is now accepted.
    EXPECT_TRUE(checker->Check(QStringLiteral("quuxxe")));
    // Only the selected word is added; the other unknown word is still rejected.
    EXPECT_FALSE(checker->Check(QStringLiteral("zorblax")));

    // Without a selection nothing is added.
    h.SetCaret(3, 0);
    // The caret now stands inside "zorblax" at column 3 with no selection, so the command has no
    // word to add.
    ASSERT_TRUE(Selected(h).isEmpty());
    h.Run(QStringLiteral("ActSpellAddWord"));
    EXPECT_FALSE(checker->Check(QStringLiteral("zorblax")));
}
