#pragma once
// The list of hosted JavaScript libraries as plain data: what the list
// reader takes from the libraries page, the headings the picker shows (one
// snippet each), the built-in list, and the snippet a click gives.
#include <QList>
#include <QString>

struct TJsLibrarySnippet
{
    QString Label; // the text before the snippet ("snippet:", "3.x snippet:")
    QString Code;  // the snippet as text (a script tag)
};

struct TJsLibraryGroup
{
    QString Name;
    QList<TJsLibrarySnippet> Snippets;
};

struct TJsLibraryHeading
{
    QString Title;
    QString Code;
};

// The console prefix of a click in the list page.
inline constexpr char16_t JsLibrarySelectPrefix[] = u"JS_LIB_SELECT:";

// One heading per snippet: a group with one snippet keeps the library name;
// a group with more gives "Name (label)" for each, the label without
// trailing blanks, tabs, line breaks and colons.
QList<TJsLibraryHeading> JsLibraryHeadings(const QList<TJsLibraryGroup> &Groups);
// The groups from the list reader's answer (a JSON array of
// {name, items: [{label, code}]}); empty for anything else.
QList<TJsLibraryGroup> JsLibraryGroupsFromJson(const QByteArray &Json);
// The headings as a JSON array of {title, code}, safe to put into a script.
QString JsLibraryHeadingsJson(const QList<TJsLibraryHeading> &Headings);
// The libraries offered when the page cannot be read.
QList<TJsLibraryGroup> BuiltInJsLibraries();
// The snippet of a console line: the text after the prefix with LF made
// CR LF and blanks after a CR LF removed; empty when the line lacks the prefix.
QString JsLibrarySnippetFromConsole(const QString &Message);
// The page script that reads the libraries page: evaluated in it, it gives
// the JSON text of the groups ("" when nothing matches).
QString JsLibraryReaderScript();
// The visible list page: a waiting animation until build(headings) fills it.
QString JsLibraryListPage();
