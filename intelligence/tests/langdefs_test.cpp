// Language definition files: the cached readers, the fall-backs, the
// generated data and edge cases of the layouts.
#include "completionengine.h"
#include "datafile.h"
#include "fakeview.h"
#include "langdefs.h"
#include "langutil_markup.h"
#include "programfolder.h"
#include "typingaids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders and truncates any earlier content. The ASSERT returns only from this
// function, so the calling test goes on.
void WriteFile(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}

// Points the data folder at a temporary one for one test.
class DataFolder
{
public:
    // FDir is built before FOld by member order, so its path exists when the environment variable
    // is pointed at it.
    DataFolder() : FOld(qgetenv("VELLUMO_DATA_DIR")) { qputenv("VELLUMO_DATA_DIR", FDir.path().toUtf8()); }
    // An old value that was empty, or none at all, both end with the variable unset. The cache is
    // cleared so later tests do not get readers of this folder's files.
    ~DataFolder()
    {
        if (FOld.isEmpty())
            qunsetenv("VELLUMO_DATA_DIR");
        else
            qputenv("VELLUMO_DATA_DIR", FOld);
        ClearDefinitionFileCache();
    }
    QString Path(const QString &Rel) const { return FDir.filePath(Rel); }

private:
    // Destroyed after the destructor body, so the cache is cleared before the folder is removed.
    QTemporaryDir FDir;
    QByteArray FOld;
};

// The same unchanged path gives back the same shared reader. Rewriting "1" as "22" changes the
// size, so a new reader comes even if the time stays within its resolution. A removed file still
// gives a reader, one with no sections.
TEST(DefinitionFiles, CachedUntilPathTimeOrSizeChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    WriteFile(path, "[a]\nk=1\n");
    const auto first = DefinitionFile(path);
    EXPECT_EQ(first->ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()), QStringLiteral("1"));
    EXPECT_EQ(DefinitionFile(path).get(), first.get());
    WriteFile(path, "[a]\nk=22\n");
    const auto second = DefinitionFile(path);
    EXPECT_EQ(second->ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()), QStringLiteral("22"));
    QFile::remove(path);
    EXPECT_FALSE(DefinitionFile(path)->SectionExists(QStringLiteral("a")));
}

// 200000 bytes covering every byte value, and "/dev/zero", which never ends. The test checks that
// reading returns and that the device gives no lines.
TEST(DefinitionFiles, GarbageAndDevicesReadAsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.ini"));
    QByteArray junk;
    for (int i = 0; i < 200000; ++i)
        junk += char((i * 131) % 256);
    WriteFile(path, junk);
    QStringList sections;
    DefinitionFile(path)->ReadSections(sections);
    DefinitionFile(QStringLiteral("/dev/zero"))->ReadSections(sections);
    QStringList lines;
    DefinitionFile(QStringLiteral("/dev/zero"))->ReadSectionValues(QStringLiteral("%tags"), lines);
    EXPECT_TRUE(lines.isEmpty());
}

// Profile names in css.dat are matched without regard to case. An unknown name and a path-like one
// both give "CSS Actual". The markup fall-back to "HTML 5" is returned even though no such file
// was written.
TEST(DefinitionFiles, ProfileAndDoctypeFallBacks)
{
    DataFolder data;
    WriteFile(data.Path(QStringLiteral("cssdefs/css.dat")), "CSS Actual\nMy Set\n");
    WriteFile(data.Path(QStringLiteral("mldefs/XHTML 1.0.ini")), "[%tags]\nbr\n");
    EXPECT_EQ(CssProfileFileName(QStringLiteral("my set")), data.Path(QStringLiteral("cssdefs/My Set.ini")));
    EXPECT_EQ(CssProfileFileName(QStringLiteral("CSS 2.1")), data.Path(QStringLiteral("cssdefs/CSS Actual.ini")));
    EXPECT_EQ(CssProfileFileName(QStringLiteral("../../x")), data.Path(QStringLiteral("cssdefs/CSS Actual.ini")));
    EXPECT_EQ(MarkupDefinitionFileName(QStringLiteral("XHTML 1.0")), data.Path(QStringLiteral("mldefs/XHTML 1.0.ini")));
    EXPECT_EQ(MarkupDefinitionFileName(QStringLiteral("HTML 3.2")), data.Path(QStringLiteral("mldefs/HTML 5.ini")));
    EXPECT_EQ(MarkupDefinitionFileName(QString()), data.Path(QStringLiteral("mldefs/HTML 5.ini")));
}

QStringList ValueInserts(const QByteArray &Profile, const QString &Property, int *ACType = nullptr)
{
    DataFolder data;
    WriteFile(data.Path(QStringLiteral("cssdefs/css.dat")), "CSS Actual\n");
    WriteFile(data.Path(QStringLiteral("cssdefs/CSS Actual.ini")), Profile);
    FakeView view(QStringLiteral("a{x:|}"), true);
    CompletionEngine e(view);
    QStringList rows;
    if (!e.AddCssPropertyValues(Property, rows, false))
        return {QStringLiteral("<none>")};
    if (ACType)
        *ACType = e.ACType;
    return e.CodeStrings;
}

TEST(DefinitionFiles, ProfileLayoutEdgeCases)
{
    const QByteArray profile = "[%properties]\nm\ngap\nself\nplain\n-x-m\n"
                               "[m]\nvalue=<mixed>|auto\nsub1=m-a,a1|a2\nsub2=nocomma\nsub3=m-c,c1\n"
                               "[gap]\nvalue=<mixed>|none\nsub1=g-a,g1\nsub3=g-c,g3\n"
                               "[self]\nvalue=<loop>|<string>|<color>|<length-percentage>\n"
                               "[plain]\nvalue=<font>|<font>|x\n"
                               "[%types]\n<loop>=<loop>|l1\n<length-percentage>=<length>|<percentage>\n";
    int type = 0;
    // Values come from "value" first and then from each sub key's part after the ",", with
    // "!important" always last; the engine's ACType is checked as 8.
    EXPECT_EQ(ValueInserts(profile, QStringLiteral("m"), &type),
              (QStringList{"auto", "a1", "a2", "c1", "!important"}));
    EXPECT_EQ(type, 8);
    // A sub entry without "," adds nothing; a gap in the sub keys ends them.
    EXPECT_EQ(ValueInserts(profile, QStringLiteral("gap")), (QStringList{"none", "g1", "!important"}));
    // A kind that names itself is expanded once; dialog rows lead in order.
    EXPECT_EQ(ValueInserts(profile, QStringLiteral("SELF")),
              (QStringList{"Choose Color...", "Length...", "Percentage...", "l1", "!important"}));
    // A kind listed twice gives one dialog row, which comes first, and the font keywords follow.
    const QStringList fonts = ValueInserts(profile, QStringLiteral("plain"));
    EXPECT_EQ(fonts.first(), QStringLiteral("Choose Font..."));
    EXPECT_EQ(fonts.count(QStringLiteral("Choose Font...")), 1);
    EXPECT_TRUE(fonts.contains(QStringLiteral("monospace")));
    EXPECT_EQ(fonts.last(), QStringLiteral("!important"));
    EXPECT_EQ(ValueInserts(profile, QStringLiteral("unknown")), QStringList{QStringLiteral("<none>")});
}

// The "#loop" group names itself. The test only asks that expansion returns after more than 1000
// copies of its line.
TEST(DefinitionFiles, SelfReferencingAttributeGroupStops)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.ini"));
    WriteFile(path, "[P]\nid=<id>\n#loop\n[#loop]\nx=1\n#loop\n");
    QStringList lines;
    const auto file = DefinitionFile(path);
    file->ReadSectionValues(QStringLiteral("P"), lines);
    ExpandSectionReferences(*file, lines);
    EXPECT_GT(lines.count(QStringLiteral("x=1")), 1000);
}

// The generated files of the data folder.
TEST(GeneratedDefinitions, CssProfile)
{
    // With no DataFolder in scope, this reads the program's own data folder.
    const auto p = DefinitionFile(CssProfileFileName(QStringLiteral("CSS Actual")));
    QStringList names;
    p->ReadSectionValues(QStringLiteral("%properties"), names);
    EXPECT_GT(names.size(), 500);
    EXPECT_TRUE(p->ReadString(QStringLiteral("border"), QStringLiteral("value"), QString()).startsWith("<mixed>"));
    EXPECT_TRUE(p->ValueExists(QStringLiteral("border"), QStringLiteral("sub1")));
    EXPECT_FALSE(p->ReadString(QStringLiteral("%units"), QStringLiteral("<length>"), QString()).isEmpty());
    QStringList sections;
    p->ReadSections(sections);
    // No section of the generated profile may carry a "description" key; ASSERT stops at the first
    // one found.
    for (const QString &s : sections)
        ASSERT_FALSE(p->ValueExists(s, QStringLiteral("description"))) << s.toStdString();
    const auto compat = DefinitionFile(CssCompatFileName());
    EXPECT_FALSE(compat->ReadString(QStringLiteral("color"), QStringLiteral("FF"), QString()).isEmpty());
}

TEST(GeneratedDefinitions, Html5)
{
    const auto m = DefinitionFile(MarkupDefinitionFileName(QStringLiteral("HTML 5")));
    EXPECT_EQ(m->ReadString(QStringLiteral("br"), QStringLiteral("%endtag"), QString()), QStringLiteral("0"));
    EXPECT_EQ(m->ReadString(QStringLiteral("div"), QStringLiteral("%endtag"), QString()), QStringLiteral("1"));
    QStringList svg;
    m->ReadSectionValues(QStringLiteral("%svgtags"), svg);
    EXPECT_TRUE(svg.contains(QStringLiteral("circle")));
    EXPECT_TRUE(svg.contains(QStringLiteral("linearGradient")));
    EXPECT_EQ(m->ReadString(QStringLiteral("%cssmapp"), QStringLiteral("backgroundColor"), QString()),
              QStringLiteral("background-color"));
    // Booleans that the DOM reflects: an element's own, an inherited global.
    EXPECT_EQ(m->ReadString(QStringLiteral("details"), QStringLiteral("open,r"), QString()), QStringLiteral("<boolean>"));
    EXPECT_EQ(m->ReadString(QStringLiteral("input"), QStringLiteral("disabled,r"), QString()), QStringLiteral("<boolean>"));
    EXPECT_EQ(m->ReadString(QStringLiteral("#global"), QStringLiteral("inert"), QString()), QStringLiteral("<boolean>"));
    EXPECT_NE(m->ReadString(QStringLiteral("input"), QStringLiteral("type,r"), QString()), QStringLiteral("<boolean>"));
}

} // namespace

namespace {

TEST(GeneratedDefinitions, JavaScript)
{
    const auto js = DefinitionFile(JsDefinitionFileName());
    // The chain of HTMLInputElement reaches EventTarget.
    QString type = QStringLiteral("HTMLInputElement");
    QStringList chain{type};
    // The guard caps the walk at 20 steps, so a loop in the inheritance data cannot hang the test.
    for (int guard = 0; guard < 20; ++guard) {
        type = js->ReadString(QStringLiteral("%inheritance"), type, QString());
        if (type.isEmpty())
            break;
        chain << type;
    }
    EXPECT_EQ(chain.last(), QStringLiteral("EventTarget")) << chain.join(u' ').toStdString();
    EXPECT_TRUE(chain.contains(QStringLiteral("HTMLElement")));
    // The entry is one string of 7 fields split on ";"; the checked fields are the argument list
    // and the last, which is empty.
    const QStringList fields =
        js->ReadString(QStringLiteral("Document"), QStringLiteral("getElementById"), QString()).split(u';');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0], QStringLiteral("1"));
    EXPECT_EQ(fields[1], QStringLiteral("1"));
    EXPECT_EQ(fields[2], QStringLiteral("(elementId)"));
    EXPECT_EQ(fields[5], QStringLiteral("Element"));
    EXPECT_TRUE(fields[6].isEmpty());
    EXPECT_TRUE(js->ReadString(QStringLiteral("HTMLElement"), QStringLiteral("onclick"), QString()).startsWith("2;"));
    EXPECT_TRUE(js->ReadString(QStringLiteral("Array"), QStringLiteral("push"), QString()).startsWith("1;"));
    EXPECT_TRUE(js->SectionExists(QStringLiteral("image")));
    EXPECT_TRUE(js->ValueExists(QStringLiteral("%objects"), QStringLiteral("document")));
    EXPECT_EQ(js->ReadString(QStringLiteral("%keywords"), QStringLiteral("new"), QString()), QStringLiteral("expression"));
}

// A 1 MB single line that opens an attribute quote and repeats quotes, "{}" and backslashes, with
// the caret after "<inp". The test asks that completion returns with as many rows as insert
// strings.
TEST(CompletionBadInput, OneMegabyteOneLinePage)
{
    QString page = QStringLiteral("<div class=\"");
    while (page.size() < 1024 * 1024)
        page += QStringLiteral("<p a=\"x>y\">text</p>{}\\");
    page += QStringLiteral("<inp|");
    FakeView view(page, false);
    CompletionEngine e(view);
    e.UserForcedAC = true;
    QStringList rows;
    bool images = false;
    e.RequestCompletion(rows, u'!', images);
    EXPECT_EQ(rows.size(), e.CodeStrings.size());
}

} // namespace

namespace {

TEST(GeneratedDefinitions, OlderDoctypes)
{
    // Each older doctype must have its own file, not the HTML 5 fall-back; "src,r" and "type,r"
    // are the keys the generator uses for those attributes.
    for (const QString doctype : {QStringLiteral("HTML 4.01"), QStringLiteral("XHTML 1.0"), QStringLiteral("XHTML 1.1")}) {
        SCOPED_TRACE(doctype.toStdString());
        const QString path = MarkupDefinitionFileName(doctype);
        ASSERT_TRUE(path.endsWith(doctype + QStringLiteral(".ini")));
        const auto m = DefinitionFile(path);
        EXPECT_EQ(m->ReadString(QStringLiteral("br"), QStringLiteral("%endtag"), QString()), QStringLiteral("0"));
        EXPECT_EQ(m->ReadString(QStringLiteral("p"), QStringLiteral("%endtag"), QString()), QStringLiteral("1"));
        EXPECT_EQ(m->ReadString(QStringLiteral("img"), QStringLiteral("src,r"), QString()), QStringLiteral("<imageurl>"));
        EXPECT_EQ(m->ReadString(QStringLiteral("#global"), QStringLiteral("onclick"), QString()), QStringLiteral("<event>"));
        EXPECT_TRUE(m->ReadString(QStringLiteral("input"), QStringLiteral("type,r"), QString()).contains("checkbox"));
    }
    // The modules of XHTML 1.1: ruby is in, the frames and the presentation
    // attributes of the older doctypes are out.
    const auto m = DefinitionFile(MarkupDefinitionFileName(QStringLiteral("XHTML 1.1")));
    EXPECT_TRUE(m->SectionExists(QStringLiteral("ruby")));
    EXPECT_FALSE(m->SectionExists(QStringLiteral("frameset")));
    EXPECT_FALSE(m->ValueExists(QStringLiteral("body"), QStringLiteral("bgcolor,r")));
    EXPECT_EQ(m->ReadString(QStringLiteral("#global"), QStringLiteral("class"), QString()), QStringLiteral("<class>"));
}

// "|" marks the caret, as Shown() renders it. In an XHTML view the closing aid turns "<br" into
// "<br />" and leaves the caret after it.
TEST(TypingAidsData, XhtmlVoidElementGetsSlash)
{
    FakeView view(QStringLiteral("<p>\n<br|"), false);
    view.Doctype = QStringLiteral("XHTML 1.0");
    view.Xhtml = true;
    CompletionEngine engine(view);
    TypingAids aids(view, engine);
    ASSERT_TRUE(aids.AutoInsertClosingTag(true));
    EXPECT_EQ(view.Shown(), QStringLiteral("<p>\n<br />|"));
}

} // namespace

namespace {

TEST(CompletionBadInput, GarbageDefinitionFilesGiveNoList)
{
    // The same junk, with broken brackets, invalid UTF-8 and a group that names itself, is written
    // to all three data files.
    DataFolder data;
    QByteArray junk = "[%tags]\n\xff\xfe[\n=|||<<<\n[INPUT]\n#INPUT\n%endtag=x\n";
    for (int i = 0; i < 5000; ++i)
        junk += char((i * 37) % 256);
    WriteFile(data.Path(QStringLiteral("cssdefs/css.dat")), junk);
    WriteFile(data.Path(QStringLiteral("cssdefs/CSS Actual.ini")), junk);
    WriteFile(data.Path(QStringLiteral("mldefs/HTML 5.ini")), junk);
    // Two markup pages and two CSS pages; Kind and DocType are set to 3 for CSS and to 1
    // otherwise.
    for (const auto &[text, css] : {std::pair{"<input |>", false}, std::pair{"<inp|", false},
                                    std::pair{"a{color:|}", true}, std::pair{"a{bor|}", true}}) {
        FakeView view(QString::fromUtf8(text), css);
        view.Kind = css ? 3 : 1;
        view.DocType = css ? 3 : 1;
        CompletionEngine e(view);
        e.UserForcedAC = true;
        QStringList rows;
        bool images = false;
        e.RequestCompletion(rows, u'!', images);
        // Completion over garbage must still keep rows and insert strings the same length.
        EXPECT_EQ(rows.size(), e.CodeStrings.size());
        TypingAids aids(view, e);
        aids.AutoInsertClosingTag(true);
        // The closing aid must leave FOpenSteps at 0.
        EXPECT_EQ(view.FOpenSteps, 0);
    }
}

} // namespace

namespace {

// The status the open data carries: obsolete elements are out of the HTML 5
// definitions, deprecated attributes carry ",d", current ones do not.
TEST(GeneratedDefinitions, Html5LeavesObsoleteElementsOutAndMarksDeprecatedAttributes)
{
    const auto m = DefinitionFile(MarkupDefinitionFileName(QStringLiteral("HTML 5")));
    QStringList tags, svg;
    m->ReadSectionValues(QStringLiteral("%tags"), tags);
    m->ReadSectionValues(QStringLiteral("%svgtags"), svg);
    ASSERT_GT(tags.size(), 100);
    // Each element must be missing both from the tag list, in any case, and as a section of its
    // own.
    for (const char *name : {"blink", "center", "font", "marquee", "acronym", "applet", "basefont", "big",
                             "frame", "frameset", "noframes", "strike", "tt", "xmp", "keygen", "menuitem"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(tags.contains(QLatin1String(name), Qt::CaseInsensitive));
        EXPECT_FALSE(m->SectionExists(QLatin1String(name)));
    }
    // SVG 1.1's fonts and glyphs are gone from SVG as well.
    for (const char *name : {"font", "font-face", "glyph", "tref", "altGlyph", "hkern"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(svg.contains(QLatin1String(name), Qt::CaseInsensitive));
        EXPECT_FALSE(m->SectionExists(QLatin1String(name)));
    }
    for (const char *name : {"main", "search", "dialog", "template", "picture", "section"})
        EXPECT_TRUE(tags.contains(QLatin1String(name))) << name;
    for (const char *name : {"circle", "feDropShadow", "foreignObject", "animateMotion"})
        EXPECT_TRUE(svg.contains(QLatin1String(name))) << name;

    // An attribute is stored under exactly one key, "name,r,d" when deprecated or "name,r"
    // otherwise, so both lookups are checked in each row.
    static const struct
    {
        const char *Tag, *Attribute;
        bool Deprecated;
    } attributes[] = {
        {"table", "bgcolor", true}, {"td", "nowrap", true}, {"h1", "align", true},   {"img", "border", true},
        {"body", "link", true},     {"script", "language", true}, {"dl", "compact", true},
        {"img", "alt", false},      {"input", "type", false},     {"input", "list", false},
        {"a", "href", false},       {"td", "colspan", false},     {"details", "open", false},
    };
    for (const auto &a : attributes) {
        SCOPED_TRACE(std::string(a.Tag) + " " + a.Attribute);
        const QString name = QLatin1String(a.Attribute);
        EXPECT_EQ(m->ValueExists(QLatin1String(a.Tag), name + QStringLiteral(",r,d")), a.Deprecated);
        EXPECT_EQ(m->ValueExists(QLatin1String(a.Tag), name + QStringLiteral(",r")), !a.Deprecated);
    }
}

// Every property takes the CSS-wide keywords directly in its value list.
TEST(GeneratedDefinitions, EveryCssPropertyTakesTheCssWideKeywords)
{
    const auto p = DefinitionFile(CssProfileFileName(QStringLiteral("CSS Actual")));
    QStringList names;
    p->ReadSectionValues(QStringLiteral("%properties"), names);
    ASSERT_GT(names.size(), 500);
    // Every value list is split on "|"; ASSERT stops at the first property missing a keyword
    // instead of reporting hundreds.
    for (const QString &name : names) {
        const QStringList items = p->ReadString(name, QStringLiteral("value"), QString()).split(u'|');
        for (const char *keyword : {"inherit", "initial", "unset", "revert", "revert-layer"})
            ASSERT_TRUE(items.contains(QLatin1String(keyword))) << name.toStdString() << " " << keyword;
    }
}

// The colour keywords reach the list that completion builds for a colour
// property, next to the colour dialog row: through the real reader.
TEST(GeneratedDefinitions, ColourValuesOfferTheColourKeywords)
{
    // The caret stands where a colour value goes, in the border shorthand after "1px solid" as
    // well.
    for (const char *page : {"a { color: | }", "a { background-color: | }", "a { border: 1px solid | }",
                             "a { outline-color: | }"}) {
        SCOPED_TRACE(page);
        FakeView view(QString::fromLatin1(page), true);
        view.Kind = 3;
        view.DocType = 3;
        CompletionEngine e(view);
        e.UserForcedAC = true;
        QStringList rows;
        bool images = false;
        e.RequestCompletion(rows, u' ', images);
        const QStringList &insert = e.CodeStrings;
        for (const char *item : {"Choose Color...", "rebeccapurple", "aliceblue", "yellowgreen", "currentColor",
                                 "transparent", "inherit", "initial", "unset"})
            EXPECT_TRUE(insert.contains(QLatin1String(item), Qt::CaseInsensitive)) << item;
        // Deprecated system colours stay out.
        EXPECT_FALSE(insert.contains(QStringLiteral("ThreeDFace"), Qt::CaseInsensitive));
        // The type token must be expanded, not offered as text.
        EXPECT_FALSE(insert.contains(QStringLiteral("<named-color>")));
    }
}

// The starting font lists and the doctype list are generated too.
TEST(GeneratedDefinitions, FontListsAndDoctypes)
{
    const QString data = ProgramDataFolder();
    TMemDataFile fonts(data + QStringLiteral("/cssfonts.ini"));
    QStringList lists;
    fonts.ReadSectionValues(QStringLiteral("Fonts"), lists);
    ASSERT_GT(lists.size(), 5);
    EXPECT_TRUE(lists.contains(QStringLiteral("Arial, Helvetica, sans-serif")));
    for (const QString &line : lists)
        EXPECT_FALSE(line.startsWith(u';') || line.trimmed().isEmpty()) << line.toStdString();
    QFile dat(data + QStringLiteral("/mldefs/html.dat"));
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    // The doctype list is separated by CR LF with empty parts skipped, and its order is checked,
    // with HTML 5 first.
    const QStringList doctypes = QString::fromUtf8(dat.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(doctypes, (QStringList{QStringLiteral("HTML 5"), QStringLiteral("HTML 4.01"), QStringLiteral("XHTML 1.0"),
                                     QStringLiteral("XHTML 1.1")}));
    // Every listed doctype must resolve to an existing file.
    for (const QString &doctype : doctypes)
        EXPECT_TRUE(QFileInfo::exists(MarkupDefinitionFileName(doctype))) << doctype.toStdString();
}

} // namespace
