// Colour scheme files and the file associations on the desktop's MIME data.
#include "colorscheme.h"
#include "fileassoc.h"

#include "datafile.h"
#include "parserstyles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds a parser whose rules are one text state plus one token per name, then gives every style
// the same neutral look. A style that load leaves alone can then be told apart from one it
// changed.
std::unique_ptr<TEasyEditorParser> Parser(const QStringList &Tokens)
{
    auto p = std::make_unique<TEasyEditorParser>();
    QStringList rules{QStringLiteral("State = sText")};
    for (const QString &t : Tokens)
        rules << QStringLiteral("Token = ") + t;
    p->SetRules(rules);
    for (int i = 0; i < p->Styles().Count(); ++i) {
        p->Styles().GetItem(i).SetFontColor(0x222222);
        p->Styles().GetItem(i).SetColor(0xEEEEEE);
        p->Styles().GetItem(i).SetFontStyle(0);
    }
    return p;
}

// The three visible parts of one style. The defaulted equality lets EXPECT_EQ compare a style
// before and after a load in a single check.
struct Look
{
    TEasyColor Text, Back;
    int Style;
    bool operator==(const Look &) const = default;
};
Look LookOf(TEasyEditorParser &P, const QString &Name)
{
    // The style is looked up by token name, so tests depend on the rule names given to Parser and
    // not on style order.
    const TEasyParserStyle &s = P.Styles().GetItem(P.Styles().IndexOfName(Name));
    return {s.FontColor(), s.Color(), s.FontStyle()};
}

void WriteFile(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    // A fatal assertion here only leaves this helper. The calling test goes on and then fails on
    // the missing content.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

QString ReadFile(const QString &Name)
{
    QFile f(Name);
    // A file that cannot be opened reads as an empty string, so later lookups fail instead of
    // crashing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(ColorSchemes, RoundTripKeepsForeignSectionsAndEveryStyle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.xsc"));
    // The file already exists with sections the save does not own. They must come through the save
    // untouched.
    WriteFile(file, "[Author]\r\nName=Someone\r\n[General]\r\nComment=kept\r\n");
    auto html = Parser({"tcomment", "tstring"});
    auto css = Parser({"tcomment", "tcsscolor"});
    html->Styles().GetItem(0).SetFontColor(0x00FF00);
    // Bit 1 and bit 8 come back as separate Bold and Strike keys in the saved section.
    html->Styles().GetItem(0).SetFontStyle(1 | 8);
    css->Styles().GetItem(1).SetColor(EasyNoColor);
    TEditorColors colors = DefaultColors;
    colors.GutterColor = clNoColor;
    colors.FocusedColor = 0x123456;
    // Each parser is saved under its language name, and every section is named
    // "<language>.<token>", as the reads below show.
    SaveColorScheme(file, colors, {{"HTML", html.get()}, {"CSS", css.get()}});

    const TMemDataFile data(file);
    EXPECT_EQ(data.ReadString("Author", "Name", ""), u"Someone");
    EXPECT_EQ(data.ReadString("General", "Comment", ""), u"kept");
    // The no-colour value is stored as this decimal text. The tcsscolor Background below shows
    // EasyNoColor is written the same way.
    EXPECT_EQ(data.ReadString("General", "GutterColor", ""), u"536870911");
    EXPECT_EQ(data.ReadString("HTML.tcomment", "Text", ""), QString::number(0x00FF00));
    EXPECT_EQ(data.ReadString("HTML.tcomment", "Bold", ""), u"1");
    EXPECT_EQ(data.ReadString("HTML.tcomment", "Strike", ""), u"1");
    EXPECT_EQ(data.ReadString("CSS.tcsscolor", "Background", ""), u"536870911");

    auto html2 = Parser({"tcomment", "tstring"});
    auto css2 = Parser({"tcomment", "tcsscolor"});
    // Loading starts from the dark defaults, not the light ones. Where the two differ, a value
    // matching the saved colours must have come from the file.
    TEditorColors loaded = DefaultColorsDark;
    LoadColorScheme(file, loaded, {{"HTML", html2.get()}, {"CSS", css2.get()}});
    EXPECT_EQ(loaded.FocusedColor, 0x123456u);
    EXPECT_EQ(loaded.GutterColor, clNoColor);
    EXPECT_EQ(loaded.IndentLineColor, colors.IndentLineColor);
    for (const char *s : {"tcomment", "tstring"})
        EXPECT_EQ(LookOf(*html2, s), LookOf(*html, s)) << s;
    for (const char *s : {"tcomment", "tcsscolor"})
        EXPECT_EQ(LookOf(*css2, s), LookOf(*css, s)) << s;
}

TEST(ColorSchemes, MissingKeysAndSectionsBorrowOrKeep)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.xsc"));
    // An older scheme: no IndentLineColor, no PHP sections, no CSS colour style.
    WriteFile(file, "[General]\r\nFmtMarkColor=255\r\nMarginColor=junk\r\n"
                    "[HTML.tcomment]\r\nText=65280\r\nItalic=1\r\n"
                    "[CSS.tcssinteger]\r\nText=16711680\r\nBackground=0\r\nBold=7\r\n");
    auto html = Parser({"tcomment"});
    auto css = Parser({"tcssinteger", "tcsscolor"});
    auto php = Parser({"tcomment", "tphpvar"});
    TEditorColors c = DefaultColors;
    const std::uint32_t margin = c.MarginColor;
    // The file has no PHP sections and no CSS colour section. The result counts what was missing,
    // so it is at least 1 here.
    const int missing = LoadColorScheme(file, c, {{"HTML", html.get()}, {"CSS", css.get()}, {"PHP", php.get()}});
    // With no IndentLineColor key the loader takes the FmtMarkColor value from the same file.
    EXPECT_EQ(c.IndentLineColor, 255u);  // the formatting-mark colour
    EXPECT_EQ(c.MarginColor, margin);    // unreadable: the current colour
    // The PHP comment style takes HTML's saved section. Italic=1 becomes style 2, and the missing
    // Background key reads as 16777215, not the parser's 0xEEEEEE.
    EXPECT_EQ(LookOf(*php, "tcomment"), (Look{65280, 16777215, 2}));   // borrowed from HTML
    // tcsscolor borrows tcssinteger's section. Bold=7 gives style 1, so any non-zero Bold sets
    // only the bold bit.
    EXPECT_EQ(LookOf(*css, "tcsscolor"), (Look{16711680, 0, 1}));     // from tcssinteger
    // A style held nowhere keeps its look instead of turning black on white.
    EXPECT_EQ(LookOf(*php, "tphpvar"), (Look{0x222222, 0xEEEEEE, 0}));
    EXPECT_GE(missing, 1);
}

TEST(Associations, CommandLineAndValidation)
{
    // SupportedFileTypes is a global, so it is saved here and restored once the command line has
    // been built.
    const QList<TSupportedFileType> saved = SupportedFileTypes;
    SupportedFileTypes = {{"HTML", "htm,html", 1, 0, true},
                          {"CSS", "css", 3, 1, true},
                          {"CSS2", "css", 3, 1, false},
                          {"XML", "xml", 2, 6, true}};
    // The program name comes first. A known checked type gives NAME=NAME, an unchecked one NAME=0,
    // and an unknown checked one NAME=Document. The duplicate "css" row with a false last field
    // does not change CSS's output.
    EXPECT_EQ(AssociationArguments({{"CSS", true}, {"XML", false}, {"TPL", true}}),
              (QStringList{"Vellumo", "CSS=CSS", "XML=0", "TPL=Document"}));
    SupportedFileTypes = saved;
    struct Case { const char *Text; bool Valid; } cases[] = {
        {"tpl", true}, {"c++", true}, {"my_ext-2", true}, {"", false}, {"a.b", false}, {"a/b", false}, {"a b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidAssociationExtension(QString::fromLatin1(c.Text)), c.Valid) << c.Text;

    QStringList started;
    // The hook records the program and arguments instead of starting a process. It is cleared
    // right after use so later tests start real programs again.
    StartAssociationProgramHook = [&](const QString &Program, const QStringList &Args) {
        started << Program << Args;
    };
    // Associations is a global that ApplyFileAssociations rewrites, so the old value is put back
    // after the check.
    const QString assoc = Associations;
    ApplyFileAssociations({{"CSS", true}, {"MD", false}});
    StartAssociationProgramHook = nullptr;
    // Every row is stored, checked or not, as an upper-case comma list.
    EXPECT_EQ(Associations, u"CSS,MD");
    Associations = assoc;
    ASSERT_EQ(started.size(), 4);
    EXPECT_TRUE(started.first().endsWith(u"/vellumo-assoc"));
    // With the real type table restored, CSS maps to Document here, unlike the CSS=CSS produced by
    // the test table above.
    EXPECT_EQ(started.mid(1), (QStringList{"Vellumo", "CSS=Document", "MD=0"}));
}

TEST(Associations, MimeAppsEditingKeepsOtherLines)
{
    const QString text = QStringLiteral("[Added Associations]\ntext/css=other.desktop;\n\n"
                                        "[Default Applications]\ntext/html=firefox.desktop;\n");
    // Only the Default Applications line for text/css is added. The Added Associations line with
    // the same type stays as it was.
    const QString set = UpdateMimeAppsText(text, "text/css", "vellumo.desktop", true);
    EXPECT_EQ(DefaultApplicationIn(set, "text/css"), u"vellumo.desktop");
    EXPECT_EQ(DefaultApplicationIn(set, "text/html"), u"firefox.desktop");
    EXPECT_TRUE(set.contains(u"text/css=other.desktop;"));
    const QString removed = UpdateMimeAppsText(set, "text/css", "vellumo.desktop", false);
    // Setting and then removing gives back the exact original text, blank line included.
    EXPECT_EQ(removed, text);
    // Removing leaves another program's default alone.
    EXPECT_EQ(UpdateMimeAppsText(text, "text/html", "vellumo.desktop", false), text);
    // A new file gets the section.
    EXPECT_EQ(UpdateMimeAppsText(QString(), "text/css", "vellumo.desktop", true),
              u"[Default Applications]\ntext/css=vellumo.desktop;\n");
}

#ifdef VELLUMO_ASSOC
// This test only builds when VELLUMO_ASSOC gives the helper's path. It runs the real helper
// against folders made under a temporary root.
TEST(Associations, TheProgramWritesOnlyTheUsersFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath("config"), data = root.filePath("data"), home = root.filePath("home");
    QDir().mkpath(config);
    QDir().mkpath(data);
    QDir().mkpath(home);
    WriteFile(config + "/mimeapps.list", "[Default Applications]\ntext/html=firefox.desktop;\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The XDG and HOME variables point the helper at the temporary folders. The desktop session
    // variables are removed so the helper sees none from the machine running the test.
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", data);
    env.insert("HOME", home);
    for (const char *v : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
        env.remove(QString::fromLatin1(v));
    auto run = [&](const QString &Program, const QStringList &Args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(Program, Args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    };
    const QString assoc = QStringLiteral(VELLUMO_ASSOC);
    // TPL is not in the type table, so the helper makes its own MIME type and package for it, as
    // the checks below show.
    EXPECT_EQ(run(assoc, {"Vellumo", "CSS=CSS", "XML=0", "TPL=Document"}).first, 0);

    const QString list = ReadFile(config + "/mimeapps.list");
    EXPECT_EQ(DefaultApplicationIn(list, "text/css"), u"vellumo.desktop");
    EXPECT_EQ(DefaultApplicationIn(list, "text/html"), u"firefox.desktop");
    EXPECT_EQ(DefaultApplicationIn(list, "application/x-vellumo-tpl"), u"vellumo.desktop");
    EXPECT_TRUE(QFile::exists(data + "/applications/vellumo.desktop"));
    const QString package = ReadFile(data + "/mime/packages/vellumo-tpl.xml");
    EXPECT_TRUE(package.contains(u"type=\"application/x-vellumo-tpl\""));
    EXPECT_TRUE(package.contains(u"<glob pattern=\"*.tpl\"/>"));
    EXPECT_TRUE(QFile::exists(data + "/mime/mime.cache"));
    // This cross-check with the desktop's own query tool runs only where xdg-mime is installed.
    if (!QStandardPaths::findExecutable("xdg-mime").isEmpty()) {
        EXPECT_EQ(run("xdg-mime", {"query", "default", "text/css"}).second.toStdString(), "vellumo.desktop");
    }

    // Unchecking removes only this program's entry.
    EXPECT_EQ(run(assoc, {"Vellumo", "CSS=0"}).first, 0);
    const QString after = ReadFile(config + "/mimeapps.list");
    EXPECT_TRUE(DefaultApplicationIn(after, "text/css").isEmpty());
    EXPECT_EQ(DefaultApplicationIn(after, "text/html"), u"firefox.desktop");
    EXPECT_EQ(DefaultApplicationIn(after, "application/x-vellumo-tpl"), u"vellumo.desktop");

    // Nothing was written outside the three folders.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_TRUE(f.startsWith(config + '/') || f.startsWith(data + '/') || f.startsWith(home + '/')) << f.toStdString();
    }
    // A bad command line is refused.
    EXPECT_EQ(run(assoc, {}).first, 2);
}
#endif

TEST(Associations, TheUsersListDecidesBeforeTheSystemsAndRowsComeUpperCase)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString user = root.filePath("user"), system = root.filePath("system"), data = root.filePath("data");
    for (const QString &d : {user, system, data})
        QDir().mkpath(d);
    // The three variables are saved and restored at the end. An empty saved value is restored as
    // unset.
    const QByteArray keep[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_CONFIG_DIRS"), qgetenv("XDG_DATA_HOME")};
    qputenv("XDG_CONFIG_HOME", user.toUtf8());
    qputenv("XDG_CONFIG_DIRS", system.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    // The MIME type is asked for only after the variables point at the temporary folders.
    const QString css = AssociationMimeType(QStringLiteral("css"));
    auto list = [](const QString &Dir, const QString &Type, const char *App) {
        // Each call replaces the whole list file in that folder, so the user list below is
        // overwritten, not appended.
        WriteFile(Dir + "/mimeapps.list", ("[Default Applications]\n" + Type + "=" + App + ";\n").toUtf8());
    };
    list(system, css, "vellumo.desktop");
    EXPECT_TRUE(IsExtensionAssociated(QStringLiteral("css")));   // only the system list names it
    list(user, css, "geany.desktop");
    // The lookup ignores extension case. The user's list is read first and the system list is
    // ignored once the user list names the type.
    EXPECT_FALSE(IsExtensionAssociated(QStringLiteral("CSS")));  // the user's choice wins
    list(user, css, "vellumo.desktop");
    EXPECT_TRUE(IsExtensionAssociated(QStringLiteral("CSS")));
    EXPECT_FALSE(IsExtensionAssociated(QString()));
    const QString assoc = Associations;
    // The space after the comma is trimmed, and the rows come back upper-case in the stored order.
    Associations = QStringLiteral("css, tpl");
    const QList<TAssocRow> rows = FillAssociationList();
    Associations = assoc;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Extension.toStdString(), "CSS");
    EXPECT_TRUE(rows[0].Checked);
    EXPECT_EQ(rows[1].Extension.toStdString(), "TPL");
    // TPL is listed but no mimeapps file names a default for its type, so it is unchecked.
    EXPECT_FALSE(rows[1].Checked);
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"};
    for (int i = 0; i < 3; ++i)
        if (keep[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], keep[i]);
}
