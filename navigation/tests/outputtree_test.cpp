/*
 * Tests the output pane: reading file locations out of tool output lines, the search summary line,
 * and TOutputTreeModel filled with to-do or find-in-files results. That includes copying the model
 * as text, removing nodes, and file names that are not valid UTF-8.
 */
#include "outputtree.h"
#include "filenames.h"

#include <gtest/gtest.h>

TEST(OutputTree, LocationsAreReadFromToolLines)
{
    const struct {
        const char *Line;
        int Count;
        int Line0;
        const char *Column0, *Path0;
    } cases[] = {
        {"Line 7: missing semicolon", 1, 7, "", ""},
        {"line: 12:5 bad", 1, 12, "5", ""},
        {"css/style.css:12:5: unknown property", 1, 12, "5", "css/style.css"},
        {"\"my dir/style.css\":3:1 oops", 1, 3, "1", "my dir/style.css"},
        {"a.js:1:2 then b.js:3:4", 2, 1, "2", "a.js"},
        {"no place at all", 0, 0, "", ""},
    };
    for (const auto &c : cases) {
        // A quoted path may contain spaces. Every location on a line is returned, in order. Column
        // stays a string and is empty when the line gives none.
        const QList<TOutputLocation> l = ReadOutputLocations(QString::fromLatin1(c.Line));
        ASSERT_EQ(l.size(), c.Count) << c.Line;
        if (!c.Count)
            continue;
        EXPECT_EQ(l[0].Line, c.Line0) << c.Line;
        EXPECT_EQ(l[0].Column, QString::fromLatin1(c.Column0)) << c.Line;
        EXPECT_EQ(l[0].Path, QString::fromLatin1(c.Path0)) << c.Line;
    }
}

TEST(OutputTree, StatusNamesExcludedAndUnreadableFilesOnlyWhenThereAreAny)
{
    TSearchStatusRec s;
    EXPECT_EQ(SearchStatusText(s), QStringLiteral("0 files searched, 0 matches found in 0 files"));
    // The fields in order are files searched, matches, files with matches, files excluded and
    // files unreadable.
    s = {10, 4, 2, 3, 0};
    EXPECT_EQ(SearchStatusText(s),
              QStringLiteral("10 files searched, 4 matches found in 2 files (3 files excluded by filters)"));
    s.Unreadable = 1;
    EXPECT_EQ(SearchStatusText(s), QStringLiteral("10 files searched, 4 matches found in 2 files (3 files excluded "
                                                  "by filters), 1 files could not be read"));
}

TEST(OutputTree, TodoItemsGoToTheirGroupsAndEmptyGroupsGo)
{
    TOutputTreeModel m;
    m.Reset(TOutputPaneItems::opiTodo);
    TFifMatch a, b;
    a.Name = QStringLiteral("fixme: lower case marker");
    a.Row = 4;
    b.Name = QStringLiteral("TODO:x:y");
    b.Row = 9;
    m.AddTodo(QStringLiteral("/p/one.js"), {a, b});
    m.RemoveEmptyGroups();
    // Groups and rows are joined with CRLF. A row is the file's base name, the row number in
    // parentheses, a tab, then the text.
    EXPECT_EQ(m.CopyAllText(), QStringLiteral("FIXME\r\none.js (4)\t lower case marker\r\nTODO\r\none.js (9)\tx:y"));
    // Removing a match moves nothing else; removing a file takes its matches.
    TOutputTreeModel f;
    TFifMatch m1, m2;
    m1.Name = m2.Name = QStringLiteral("w");
    m1.Row = 1;
    m2.Row = 2;
    f.AddFile(QStringLiteral("/x/a"), {m1, m2}, 2, true, false, 4);
    f.AddFile(QStringLiteral("*Untitled"), {m1}, 1, false, false, 4);
    // The index (0,0) under the first file is that file's first match.
    f.RemoveNode(f.index(0, 0, f.index(0, 0)));
    EXPECT_EQ(f.rowCount(f.index(0, 0)), 1);
    // The leading "*" of an unsaved file's name is not shown.
    EXPECT_EQ(f.data(f.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Untitled"));
    // The file row pads the path before its match count, and a match prints as [row:column].
    EXPECT_EQ(f.CopyText(f.index(0, 0)), QStringLiteral("/x/a           2 matches\r\n[2:0]\tw"));
    f.RemoveNode(f.index(0, 0));
    EXPECT_EQ(f.TopCount(), 1);
}

TEST(OutputTree, FileNamesThatAreNotUtf8ShowTheirStrayBytesAsReplacementCharacters)
{
    TFifMatch hit;
    hit.Name = QStringLiteral("menu");
    hit.Row = 3;
    const QString name = FileNameFromBytes("/site/caf\xE9.html");
    TOutputTreeModel found;
    found.AddFile(name, {hit}, 1, true, false, 4);
    // The single byte that is not UTF-8 becomes U+FFFD and the rest of the path stays as it was.
    EXPECT_EQ(found.data(found.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral(u"/site/caf\uFFFD.html"));
    TOutputTreeModel todo;
    todo.Reset(TOutputPaneItems::opiTodo);
    hit.Name = QStringLiteral("TODO: menu");
    todo.AddTodo(name, {hit});
    todo.RemoveEmptyGroups();
    EXPECT_EQ(todo.CopyAllText(), QStringLiteral(u"TODO\r\ncaf\uFFFD.html (3)\t menu"));
}
