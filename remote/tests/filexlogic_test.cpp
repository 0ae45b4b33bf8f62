// The file panel's listing filters, sort choices, tree-root checks and the
// texts its items put into documents.
#include "filexlogic.h"

#include <gtest/gtest.h>

// The file filter is a semicolon-separated list of wildcards matched against the file's name. The
// second check shows that matching ignores case, since a.CSS passes *.css. The folder /site/js is
// accepted although its name matches no pattern in the list.
TEST(FilexLogic, ListingFilters)
{
    TFilexFilters folder;
    folder.FileFilter = QStringLiteral("*.html;*.css");
    EXPECT_TRUE(folder.AcceptsFile(QStringLiteral("/site/index.html")));
    EXPECT_TRUE(folder.AcceptsFile(QStringLiteral("/site/a.CSS")));
    EXPECT_FALSE(folder.AcceptsFile(QStringLiteral("/site/app.js")));
    EXPECT_TRUE(folder.AcceptsFolder(QStringLiteral("/site/js")));

    TFilexFilters all;
    // "*.*" accepts a name that has no dot at all, as Makefile shows below.
    all.FileFilter = QStringLiteral("*.*");
    EXPECT_TRUE(all.AcceptsFile(QStringLiteral("/site/Makefile")));

    TFilexFilters project;
    project.ProjectMode = true;
    project.Root = QStringLiteral("/site/");
    project.FileFilter = QStringLiteral("*.*");
    project.ExcludeFilters = {QStringLiteral("node_modules/*.*"), QStringLiteral("*.bak")};
    EXPECT_FALSE(project.AcceptsFolder(QStringLiteral("/site/node_modules")));
    EXPECT_TRUE(project.AcceptsFolder(QStringLiteral("/site/css")));
    EXPECT_FALSE(project.AcceptsFile(QStringLiteral("/site/old.bak")));
    EXPECT_TRUE(project.AcceptsFile(QStringLiteral("/site/new.html")));
    // Outside project mode the folder filter does not hide folders.
    project.ProjectMode = false;
    EXPECT_TRUE(project.AcceptsFolder(QStringLiteral("/site/node_modules")));
}

TEST(FilexLogic, SortChoiceTogglesOnlyTheSameColumn)
{
    // Each row gives the stored sort value, the column clicked and the expected new value.
    // Clicking the stored column flips its sign: 2 with column 2 gives -2, and -2 with column 2
    // gives 2. Stored 0 counts as column 1, so clicking column 1 gives -1. Clicking any other
    // column starts it positive: 3 with column 4 gives 4, and -4 with column 1 gives 1.
    struct Row { int stored, column, result; } rows[] = {
        {0, 1, -1}, {0, 2, 2}, {-2, 2, 2}, {2, 2, -2}, {3, 4, 4}, {-4, 1, 1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ChosenFileSort(r.stored, r.column), r.result) << r.stored << " " << r.column;
    // StoredFileSort turns the 0 default into 1 and keeps a real value, even a negative one, as it
    // is.
    EXPECT_EQ(StoredFileSort(0), 1);
    EXPECT_EQ(StoredFileSort(-3), -3);
}

TEST(FilexLogic, FoldersAgainstTheTreeRootByWholeNames)
{
    // Containment compares whole path segments, so /www2 and /www2/x are not inside /www even
    // though the text begins the same. Case matters, so /WWW/a is outside. A trailing slash on the
    // root is ignored, and an empty root or "/" contains every folder.
    struct Row { const char *folder, *root; bool within; } rows[] = {
        {"/www/a", "/www", true}, {"/www", "/www/", true}, {"/www2", "/www", false},
        {"/www2/x", "/www", false}, {"/WWW/a", "/www", false}, {"/any", "", true}, {"/any", "/", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FolderWithin(QString::fromUtf8(r.folder), QString::fromUtf8(r.root)), r.within) << r.folder;
    // A root that is not an absolute path, like "Desktop", or an empty root does not hide /tmp/x;
    // only the absolute root /home does.
    EXPECT_TRUE(FolderShownInTree(QStringLiteral("/tmp/x"), QStringLiteral("Desktop")));
    EXPECT_TRUE(FolderShownInTree(QStringLiteral("/tmp/x"), QString()));
    EXPECT_FALSE(FolderShownInTree(QStringLiteral("/tmp/x"), QStringLiteral("/home")));
}

TEST(FilexLogic, DropTexts)
{
    // Each row holds the dropped path, whether it is a file, the document type number, the path
    // relative to the document, whether the drop lands in CSS, the image width and height (-1 when
    // unknown), whether XHTML syntax is wanted, the expected text, and whether that text goes in
    // as a tag.
    struct Row
    {
        const char *path;
        bool file;
        int docType;
        const char *rel;
        bool css;
        int w, h;
        bool xhtml;
        const char *text;
        bool tag;
    } rows[] = {
        {"/s/img/logo.png", true, 1, "img/logo.png", false, 120, 40, false,
         "<img src=\"img/logo.png\" width=\"120\" height=\"40\" alt=\"\">", true},
        {"/s/img/logo.png", true, 1, "img/logo.png", false, 120, 40, true,
         "<img src=\"img/logo.png\" width=\"120\" height=\"40\" alt=\"\" />", true},
        {"/s/img/logo.png", true, 1, "img/logo.png", true, 120, 40, false, "url(img/logo.png)", false},
        {"/s/img/bad.png", true, 1, "img/bad.png", false, -1, -1, false, "<img src=\"img/bad.png\" alt=\"\">", true},
        {"/s/photo.jpeg", true, 1, "photo.jpeg", false, 10, 10, false, "photo.jpeg", false},
        {"/s/img/logo.png", true, 4, "img/logo.png", false, 120, 40, false, "img/logo.png", false},
        {"/s/css/site.css", true, 1, "css/site.css", false, -1, -1, false,
         "<link rel=\"stylesheet\" href=\"css/site.css\" type=\"text/css\">", true},
        {"/s/css/site.css", true, 22, "css/site.css", false, -1, -1, true,
         "<link rel=\"stylesheet\" href=\"css/site.css\" type=\"text/css\" />", true},
        {"/s/css/site.css", true, 3, "css/site.css", false, -1, -1, false, "css/site.css", false},
        {"/s/js/app.js", true, 1, "js/app.js", false, -1, -1, false, "<script src=\"js/app.js\"></script>", true},
        {"/s/js/app.js", true, 1, "js/app.js", false, -1, -1, true,
         "<script src=\"js/app.js\" type=\"text/javascript\"></script>", true},
        {"/s/notes.txt", true, 1, "notes.txt", false, -1, -1, false, "notes.txt", false},
        {"/s/img", false, 1, "img", false, -1, -1, false, "img", false},
    };
    // The rows show which cases produce tags. With document type 1, png images, css files and js
    // files become tags. The same png with type 4, css with type 3, a jpeg, a txt file or a folder
    // go in as the plain relative path. In CSS context a png becomes url(...).
    for (const Row &r : rows) {
        // Width and height are written only when both are known; the bad.png row with -1 leaves
        // them out. XHTML closes void tags with " />" and adds type="text/javascript" to script.
        const TPanelInsertText t = LocalDropText(QString::fromUtf8(r.path), r.file, r.docType, QString::fromUtf8(r.rel),
                                                 r.css, r.w, r.h, r.xhtml);
        EXPECT_EQ(t.Text, QString::fromUtf8(r.text)) << r.path << " " << r.docType;
        EXPECT_EQ(t.AsTag, r.tag) << r.path << " " << r.docType;
    }
}

TEST(FilexLogic, RemoteDropTexts)
{
    struct Case { QString name; int docType; bool css; int w, h; bool xhtml; QString text; bool tag; } cases[] = {
        // A remote GIF into a script document goes in as its name.
        {QStringLiteral("logo.gif"), 4, false, -1, -1, false, QStringLiteral("logo.gif"), false},
        {QStringLiteral("logo.gif"), 1, false, -1, -1, false, QStringLiteral("<img src=\"logo.gif\" alt=\"\">"), true},
        {QStringLiteral("logo.PNG"), 1, false, 3, 4, true,
         QStringLiteral("<img src=\"logo.PNG\" width=\"3\" height=\"4\" alt=\"\" />"), true},
        {QStringLiteral("logo.png"), 3, true, -1, -1, false, QStringLiteral("url(logo.png)"), false},
        // Not an image here, and no link element for a remote style sheet.
        {QStringLiteral("photo.jpeg"), 1, false, -1, -1, false, QStringLiteral("photo.jpeg"), false},
        {QStringLiteral("site.css"), 1, false, -1, -1, false, QStringLiteral("site.css"), false},
    };
    for (const Case &c : cases) {
        // The name serves as both path and relative path. A remote style sheet gets no link
        // element, and a jpeg is not made into an img, while gif and PNG are (the case of the
        // extension does not matter).
        const TPanelInsertText t = RemoteDropText(c.name, c.docType, c.name, c.css, c.w, c.h, c.xhtml);
        EXPECT_EQ(t.Text, c.text) << c.name.toStdString();
        EXPECT_EQ(t.AsTag, c.tag) << c.name.toStdString();
    }
}

TEST(FilexLogic, DefaultLocalFolderFollowsTheRemoteFolderByWholeNames)
{
    // Each case gives the project's local root, the remote base folder, the current remote folder
    // and the expected local folder. The part of the current folder below the base is appended to
    // the root, with a trailing slash. For example /p/site, /www and /www/a/b/ give /p/site/a/b/.
    // An empty root gives an empty result. An empty base, a folder outside the base by whole
    // names, or one that climbs out with .. falls back to the root itself. With base "/" the whole
    // remote path is appended, and with root "/" the result is /x/.
    struct Case { QString root, remoteBase, current, expected; } cases[] = {
        {QString(), QStringLiteral("/www"), QStringLiteral("/www/a"), QString()},
        {QStringLiteral("/p/site"), QStringLiteral("/www"), QStringLiteral("/www"), QStringLiteral("/p/site/")},
        {QStringLiteral("/p/site/"), QStringLiteral("/www/"), QStringLiteral("/www/img"),
         QStringLiteral("/p/site/img/")},
        {QStringLiteral("/p/site"), QStringLiteral("/www"), QStringLiteral("/www/a/b/"), QStringLiteral("/p/site/a/b/")},
        // A sibling whose name begins like the project's folder is not inside it.
        {QStringLiteral("/p/site"), QStringLiteral("/www"), QStringLiteral("/www2/a"), QStringLiteral("/p/site/")},
        {QStringLiteral("/p/site"), QStringLiteral("/www"), QStringLiteral("/WWW/a"), QStringLiteral("/p/site/")},
        {QStringLiteral("/p/site"), QStringLiteral("/"), QStringLiteral("/www/a"), QStringLiteral("/p/site/www/a/")},
        {QStringLiteral("/p/site"), QString(), QStringLiteral("/www/a"), QStringLiteral("/p/site/")},
        // A server folder that climbs out is not followed.
        {QStringLiteral("/p/site"), QStringLiteral("/www"), QStringLiteral("/www/../../etc"), QStringLiteral("/p/site/")},
        {QStringLiteral("/"), QStringLiteral("/www"), QStringLiteral("/www/x"), QStringLiteral("/x/")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilexDefaultLocalFolder(c.root, c.remoteBase, c.current), c.expected)
            << c.root.toStdString() << " " << c.remoteBase.toStdString() << " " << c.current.toStdString();
}
