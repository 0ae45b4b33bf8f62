// Document types and the editor refresh decisions, the zone list XML, the
// recent lists with the open batch, and the age query's time limit.
#include "docfixture.h"
#include "docsave.h"
#include "services.h"
#include "doctype.h"
#include "fileage.h"
#include "filetypes.h"
#include "filenames.h"
#include "zonelist.h"

#include <thread>

namespace {

// File types are set up after the base SetUp, so every test here starts with the file type table
// filled.
class DocType : public TDocumentsTest
{
protected:
    void SetUp() override
    {
        TDocumentsTest::SetUp();
        InitFileTypes();
    }
};

} // namespace

TEST_F(DocType, TypesComeFromTheFileTypeTable)
{
    struct TCase
    {
        const char *Name;
        int Type;
    };
    // Paths inside a Content.IE5 cache folder give dtHTML whatever their extension, and the folder
    // is matched in either case.
    for (const TCase c : {TCase{"/s/a.html", dtHTML}, TCase{"/s/a.css", dtCSS}, TCase{"/s/a.js", dtJavaScript},
                          TCase{"/s/a.php", dtPHP}, TCase{"/s/a.xml", dtXML}, TCase{"/s/a.md", dtMarkdown},
                          TCase{"/s/a.svg", dtSVG}, TCase{"/s/a.scss", dtSASS}, TCase{"/s/a.less", dtLESS},
                          TCase{"/s/a.txt", dtText}, TCase{"/cache/Content.IE5/X1/page[1].js", dtHTML},
                          TCase{"/cache/content.ie5/page.css", dtHTML}})
        EXPECT_EQ(DocTypeForFileName(QString::fromLatin1(c.Name)), c.Type) << c.Name;
}

TEST_F(DocType, EachTypeHasItsParserAndTokenLists)
{
    const TDocTypeParserSetup html = ParserSetupForDocType(dtHTML);
    EXPECT_EQ(html.SpellTokens, (QStringList{QStringLiteral("tnone"), QStringLiteral("tcomment")}));
    EXPECT_EQ(html.StringTokens, (QStringList{QStringLiteral("tstring"), QStringLiteral("tcssstring"),
                                              QStringLiteral("tjsstring")}));
    EXPECT_TRUE(html.SpecialWordsFirst);
    EXPECT_EQ(html.Parser, DataMain.HTMLParser);
    const TDocTypeParserSetup xml = ParserSetupForDocType(dtXML);
    EXPECT_FALSE(xml.SetStringTokens);
    EXPECT_FALSE(xml.SpecialWordsFirst);
    const TDocTypeParserSetup js = ParserSetupForDocType(dtJavaScript);
    EXPECT_TRUE(js.SpellTokens.isEmpty());
    EXPECT_EQ(ParserSetupForDocType(dtPHP).SpellTokens.size(), 8);
    EXPECT_EQ(ParserSetupForDocType(dtMarkdown).SpellTokens.value(5), QStringLiteral("tstrikethrough"));
    const TDocTypeParserSetup other = ParserSetupForDocType(0);
    EXPECT_EQ(other.ParserName, QStringLiteral("Text"));
    EXPECT_EQ(other.SpellTokens, QStringList{QStringLiteral("tnone")});

    EXPECT_EQ(PreviewTabsForDocType(dtHTML), TPreviewTabsChange::ShowAll);
    EXPECT_EQ(PreviewTabsForDocType(13), TPreviewTabsChange::ShowAll);
    EXPECT_EQ(PreviewTabsForDocType(dtXML), TPreviewTabsChange::HideSplitTabs);
    EXPECT_EQ(PreviewTabsForDocType(dtJavaScript), TPreviewTabsChange::Keep);

    // With the first flag set, a size of 1048575 (one under 1024 × 1024) still resets the parser
    // and 1048576 does not; the second flag resets at any size, and with both flags false nothing
    // resets.
    EXPECT_TRUE(DocTypeNeedsParserReset(true, false, 1048575));
    EXPECT_FALSE(DocTypeNeedsParserReset(true, false, 1048576));
    EXPECT_TRUE(DocTypeNeedsParserReset(false, true, 5000000));
    EXPECT_FALSE(DocTypeNeedsParserReset(false, false, 10));
}

TEST_F(DocType, WithoutSyntaxHighlightingNoParserIsAttached)
{
    // HighlightSyntax is not one of the settings the fixture saves, so it is saved and restored
    // here; the EXPECTs between do not stop the test, so the restore always runs.
    const bool saved = HighlightSyntax;
    HighlightSyntax = false;
    TEasyEditSource src;
    src.SetSpellTokens({QStringLiteral("tnone")});
    int words = 0;
    // With highlighting off, no parser is attached, the spell tokens set beforehand are cleared,
    // and the word callback is never run.
    EXPECT_EQ(ApplyDocTypeParser(src, dtHTML, [&words] { ++words; }), nullptr);
    EXPECT_TRUE(src.SpellTokens().isEmpty());
    EXPECT_EQ(src.Parser(), nullptr);
    EXPECT_EQ(words, 0);
    HighlightSyntax = saved;
}

TEST_F(DocType, SettingsDriveTheEditorOptions)
{
    const bool smart = SmartTabs, traverse = CursorTraverse, wrap = WordWrap, focused = HighlightFocused;
    SmartTabs = false;
    CursorTraverse = true;
    WordWrap = true;
    HighlightFocused = true;
    // Flags passed in are kept, and srLeaveTabs is set regardless of SmartTabs.
    const TEasySourceOptions o = SourceOptionsFromSettings(srAllowUndo);
    EXPECT_TRUE(o & srUseTab);
    EXPECT_FALSE(o & srSmartTab);
    EXPECT_FALSE(o & srBeyondEol);
    EXPECT_TRUE(o & srMoveUpAtLineBegin);
    EXPECT_TRUE(o & srAllowUndo);  // other options are kept
    EXPECT_TRUE(o & srLeaveTabs);  // a file's tabs stay tabs
    // Trailing blanks: the setting, and always in Markdown (its line breaks).
    const bool trail = LeaveTrailSpaces;
    for (const bool setting : {false, true})
        for (const int type : {int(dtHTML), int(dtText), int(dtMarkdown), int(dtJavaScript)}) {
            LeaveTrailSpaces = setting;
            EXPECT_EQ(bool(SourceOptionsFromSettings(0, type) & srLeaveTrailSpaces), setting || type == dtMarkdown)
                << setting << " " << type;
        }
    LeaveTrailSpaces = trail;
    // All five arguments false keep word wrap and current-line highlighting on; making the second
    // and third true turns wrap, bracket, special-word and current-line highlighting off.
    TEditorRefreshOptions e = EditorOptionsFromSettings(false, false, false, false, false);
    EXPECT_TRUE(e.WordWrap);
    EXPECT_TRUE(e.HighlightCurrentLine);
    e = EditorOptionsFromSettings(false, true, true, false, false);
    EXPECT_FALSE(e.WordWrap);
    EXPECT_FALSE(e.HighlightBrackets);
    EXPECT_FALSE(e.HighlightSpecialWords);
    EXPECT_FALSE(e.HighlightCurrentLine);
    EXPECT_EQ(e.TabStops, QString::number(TabSize));
    EXPECT_EQ(e.RefreshTimerInterval, PreviewTimer * 1000);
    SmartTabs = smart;
    CursorTraverse = traverse;
    WordWrap = wrap;
    HighlightFocused = focused;
}

TEST_F(DocType, LargeTextsDeferTheirUpdates)
{
    TEditUpdateDeferral d;
    // Edits of 10000, 10001 and 30000 characters update at once, and 30001 is deferred; the pause
    // that follows keeps deferring until a pause of 20480, after which an edit of that size
    // updates at once again.
    EXPECT_TRUE(d.EditNeedsImmediateUpdate(10000));
    EXPECT_TRUE(d.EditNeedsImmediateUpdate(10001));
    EXPECT_TRUE(d.EditNeedsImmediateUpdate(30000)); // the first edit of a large text
    EXPECT_FALSE(d.EditNeedsImmediateUpdate(30001));
    d.PauseElapsed(30001);
    EXPECT_TRUE(d.Deferring());
    d.PauseElapsed(20480);
    EXPECT_FALSE(d.Deferring());
    EXPECT_TRUE(d.EditNeedsImmediateUpdate(20480));
    EXPECT_FALSE(d.Deferring());

    // Kinds 5 and 99 keep the caret in place; with both flags set, 20 keeps it and 11 does not,
    // and with only the first flag set, 21 keeps it only with "const".
    EXPECT_TRUE(CaretStaysAfterAutoComplete(5, false, false, QString()));
    EXPECT_TRUE(CaretStaysAfterAutoComplete(99, false, false, QString()));
    EXPECT_FALSE(CaretStaysAfterAutoComplete(11, true, true, QString()));
    EXPECT_TRUE(CaretStaysAfterAutoComplete(20, true, true, QString()));
    EXPECT_FALSE(CaretStaysAfterAutoComplete(20, true, false, QString()));
    EXPECT_TRUE(CaretStaysAfterAutoComplete(21, true, false, QStringLiteral("const")));
    EXPECT_FALSE(CaretStaysAfterAutoComplete(22, true, false, QStringLiteral("const")));
}

TEST_F(DocType, ZoneListsRoundTrip)
{
    // The file name holds '&' and double quotes, which the XML must escape and read back
    // unchanged.
    TDocumentZone doc1{TDocumentZone::Document, 0, QStringLiteral("/home/u/a&b \"x\".html"), {}};
    TDocumentZone doc2{TDocumentZone::Document, 0, QStringLiteral("*.htm"), {}};
    TDocumentZone tabs1{TDocumentZone::Tabs, 400, QString(), {doc1, doc2}};
    TDocumentZone tabs2{TDocumentZone::Tabs, 300, QString(), {doc1}};
    TDocumentZone split{TDocumentZone::Vertical, 700, QString(), {tabs2}};
    const QList<TDocumentZone> zones{TDocumentZone{TDocumentZone::Horizontal, 1100, QString(), {tabs1, split}}};
    const QByteArray xml = WriteZoneListXml(zones);
    EXPECT_TRUE(xml.contains("<zonelist>"));
    EXPECT_TRUE(xml.contains("kind=\"horizontal\""));
    QList<TDocumentZone> back;
    QString error;
    ASSERT_TRUE(ReadZoneListXml(xml, back, &error)) << error.toStdString();
    EXPECT_EQ(back, zones);
    // An empty list is valid and replaces the earlier content of back.
    EXPECT_TRUE(ReadZoneListXml("<zonelist/>", back));
    EXPECT_TRUE(back.isEmpty());
    // The stored form, checked by hand.
    const QList<TDocumentZone> small{TDocumentZone{TDocumentZone::Tabs, 250, QString(), {doc2}}};
    // Four spaces per level; a document zone is written self-closed with its size even when that
    // is 0.
    EXPECT_EQ(WriteZoneListXml(small), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                  "<zonelist>\n"
                                                  "    <zone kind=\"tabs\" size=\"250\">\n"
                                                  "        <zone kind=\"document\" size=\"0\" id=\"*.htm\"/>\n"
                                                  "    </zone>\n"
                                                  "</zonelist>\n"));
    // A name that is not UTF-8 keeps its bytes; "id" stays readable text.
    const QString raw = FileNameFromBytes("/w/caf\xE9 50%.html");
    const QList<TDocumentZone> rawZones{TDocumentZone{
        TDocumentZone::Tabs, 250, QString(), {TDocumentZone{TDocumentZone::Document, 0, raw, {}}}}};
    const QByteArray rawXml = WriteZoneListXml(rawZones);
    EXPECT_TRUE(rawXml.contains("id=\"/w/caf\xEF\xBF\xBD 50%.html\" idbytes=\"/w/caf%E9%2050%25.html\""))
        << rawXml.toStdString();
    ASSERT_TRUE(ReadZoneListXml(rawXml, back, &error)) << error.toStdString();
    EXPECT_EQ(back, rawZones);
}

TEST_F(DocType, BadZoneListsAreRefused)
{
    QList<TDocumentZone> zones{TDocumentZone{}};
    // Empty input, an unclosed zone, a wrong root or child element, an unknown kind, a negative or
    // non-numeric size, a document without an id and a document with children are each refused.
    const char *bad[] = {
        "",
        "<zonelist><zone kind=\"tabs\" size=\"1\">",
        "<layout/>",
        "<zonelist><panel/></zonelist>",
        "<zonelist><zone kind=\"round\"/></zonelist>",
        "<zonelist><zone kind=\"tabs\" size=\"-4\"/></zonelist>",
        "<zonelist><zone kind=\"tabs\" size=\"big\"/></zonelist>",
        "<zonelist><zone kind=\"document\"/></zonelist>",
        "<zonelist><zone kind=\"document\" id=\"a\"><zone kind=\"tabs\"/></zone></zonelist>",
    };
    for (const char *xml : bad) {
        QString error;
        EXPECT_FALSE(ReadZoneListXml(QByteArray(xml), zones, &error)) << xml;
        EXPECT_FALSE(error.isEmpty()) << xml;
        EXPECT_EQ(zones.size(), 1); // left as it was
    }
    // Nesting 100 vertical zones deep is refused; this call passes no error string.
    QByteArray deep = "<zonelist>";
    for (int i = 0; i < 100; ++i)
        deep += "<zone kind=\"vertical\">";
    for (int i = 0; i < 100; ++i)
        deep += "</zone>";
    deep += "</zonelist>";
    EXPECT_FALSE(ReadZoneListXml(deep, zones));
}

TEST_F(DocType, RecentListsAndTheOpenBatch)
{
    AddToRecentLists(QStringLiteral("/a/one.html"), OpenFromListMaxOpen);
    AddToRecentLists(QStringLiteral("/b/two.html"), OpenFromListMaxOpen);
    // Newest first; OpenFromList holds the folders of the files.
    EXPECT_EQ(ReopenList(), (QStringList{QStringLiteral("/b/two.html"), QStringLiteral("/a/one.html")}));
    EXPECT_EQ(OpenFromList(), (QStringList{QStringLiteral("/b"), QStringLiteral("/a")}));
    // Case matters for paths.
    AddToRecentLists(QStringLiteral("/A/ONE.html"), OpenFromListMaxOpen);
    EXPECT_EQ(ReopenList().size(), 3);
    // A batch merges once, the last opened on top.
    BeginOpenFilesBatch();
    for (int i = 0; i < 15; ++i)
        AddToRecentLists(QStringLiteral("/c/f%1.txt").arg(i), OpenFromListMaxOpen);
    EXPECT_EQ(ReopenList().size(), 3);
    EndOpenFilesBatch();
    EXPECT_FALSE(OpenFilesBatchActive());
    EXPECT_EQ(ReopenList().size(), ReopenListMax);
    EXPECT_EQ(ReopenList().first(), QStringLiteral("/c/f14.txt"));
    EXPECT_EQ(OpenFromList().first(), QStringLiteral("/c"));
    // The main window's own lists take over when it installs them.
    QStringList mine;
    // With the hook set, entries go into the list it returns and not into the list shown above.
    ReopenListHook = [&mine] { return &mine; };
    AddToRecentLists(QStringLiteral("/d/x.txt"), OpenFromListMaxSaveAs);
    EXPECT_EQ(mine, QStringList{QStringLiteral("/d/x.txt")});
}

TEST_F(DocType, AnAgeQueryThatHangsCountsAsNoChange)
{
    const QString file = Path(QStringLiteral("slow.txt"));
    WriteBytes(file, "x");
    TFileAge old = GetFileAge(file);
    // A stored size of 99 differs from the real one-byte file, so without the hook the file counts
    // as changed.
    old.Size = 99;
    EXPECT_TRUE(FileChangedOutside(file, old, true));
    FileAgeQueryHook = [](const QString &Name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return GetFileAge(Name);
    };
    TFileAge age;
    // The hook takes 1500 ms against a 100 ms limit, so the query fails, and a failed query makes
    // FileChangedOutside report no change.
    EXPECT_FALSE(QueryFileAge(file, age, 100));
    EXPECT_FALSE(FileChangedOutside(file, old, true));
    FileAgeQueryHook = nullptr;
}

TEST_F(DocType, PromptDefaultsAreTheSafeAnswers)
{
    // With no prompt hook installed, the answer is Cancel when it is offered, otherwise No, and Ok
    // for a box that has only Ok.
    EXPECT_EQ(DocumentPrompt(TDocPromptKind::Question, QStringLiteral("?"), dpbYes | dpbNo | dpbCancel), dpbCancel);
    EXPECT_EQ(DocumentPrompt(TDocPromptKind::Question, QStringLiteral("?"), dpbYes | dpbNo), dpbNo);
    EXPECT_EQ(DocumentPrompt(TDocPromptKind::Error, QStringLiteral("!"), dpbOk), dpbOk);
    EXPECT_EQ(DocApplicationTitle(), QStringLiteral("Vellumo"));
    EXPECT_EQ(SaveAsDialogTitle(QStringLiteral("/s/page.html")), QStringLiteral("Save page.html As"));
    // The part of a remote name between "FTP::" and "|" is left out of the title; for a local file
    // only the file name appears.
    EXPECT_EQ(SaveAsDialogTitle(QStringLiteral("FTP::site|/www/a.html")), QStringLiteral("Save FTP::/www/a.html As"));
    // Remote opens fail with the loader's message until remote sites exist.
    TPromptRecorder prompts;
    prompts.Install();
    bool called = false;
    // The callback is never run, and exactly one prompt is shown, carrying the display form of the
    // remote name.
    OpenTextFromFtp(QStringLiteral("FTP::site|/www/a.html"),
                    [&called](const QString &, const QString &, const TEncoding *, bool) { called = true; }, false);
    EXPECT_FALSE(called);
    ASSERT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(prompts.Asked[0].Text, QStringLiteral("File FTP::/www/a.html could not be opened."));
}
