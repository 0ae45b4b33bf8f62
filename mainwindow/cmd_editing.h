#pragma once
// Decisions of the code-editing commands, apart from any editor: which
// comment a code context takes, the PHP insertions by the PHPTag setting,
// and where Open Linked File goes for a link, an image or a PHP include.
//
// Code context kinds: 1 HTML, 2 XML, 3 CSS, 4 JavaScript, 5 the markup of a
// further document type, 6 PHP, 8 Ruby-like ("#" comments), 10 C#.
#include <QString>
#include <QStringList>

#include <functional>

// Line Comment: "//" for JavaScript, PHP and C#, "#" for kind 8, empty
// (nothing to do) for the rest.
QString LineCommentPrefix(int Kind);

enum class TBlockCommentStyle { None, Markup, Block, HashLine };
// Block Comment: "<!--" "-->" for HTML, XML and kind 5; "/*" "*/" for CSS,
// JavaScript, PHP and C#; the "#" line prefix for kind 8.
TBlockCommentStyle BlockCommentStyle(int Kind);
// Whether the token before the caret is a comment of that style (the
// toggle then removes the comment around the caret).
bool CaretInComment(TBlockCommentStyle Style, const QString &TokenPrev);

// The text a PHP insertion puts before and after the selection.
struct TWrapPair
{
    QString Before;
    QString After;
};
// For "ActPHPTag", "ActPHPOutput", "ActPHPBlock", "ActPHPInclude" and
// "ActPHPRequire"; PhpTag is the setting (on: "<?php", off: "<?");
// InHtml: the caret is in the HTML part (the include gets its own PHP
// tags). Line breaks are CR LF. Empty pair for another name.
TWrapPair PhpInsertion(const QString &ActionName, bool PhpTag, bool InHtml);

// The file name of a PHP include at column Caret (0-based) of Line: the
// text between the nearest delimiters (tab, CR, LF, blank, quotes, "(",
// ")", "*", ":", "<", ">", "?", "[", "]") around the caret, trimmed. On a
// delimiter the search starts one character to the left.
QString PhpPathAtCaret(const QString &Line, int Caret);

// What Open Linked File does with a target.
struct TLinkedFileStep
{
    enum TKind {
        Nothing,      // no target
        OpenUrl,      // hand an http, https, mailto or file URL to the desktop
        OpenFile,     // hand an existing local file to its viewer (images)
        OpenDocument, // open a local file as a document
        NotFound,     // "File %s not found." with Target
        Refused,      // a URL of another scheme: never handed on
    };
    TKind Kind = Nothing;
    QString Target;
};

// The attribute Open Linked File reads for a tag ("src" for img and script,
// "href" for a and link); empty for any other tag.
QString LinkedFileAttribute(const QString &Tag);

// For the attribute Value of Tag in the document DocFile: a value without
// "://" is URL-decoded and resolved against the document; ResolveInProject
// (may be empty) gives the project's reading of the decoded value, used
// when the document's reading is not usable and the project's is. Images
// and URLs go to the desktop (an image only when the file exists), other
// existing files open as documents.
TLinkedFileStep LinkedFileStep(const QString &Tag, const QString &Value, const QString &DocFile,
                               const std::function<QString(const QString &Name)> &ResolveInProject);

// The same for a PHP include name at the caret: resolved against the
// document, else in the project; "not found" names the document's reading.
TLinkedFileStep PhpLinkedFileStep(const QString &Name, const QString &DocFile,
                                  const std::function<QString(const QString &Name)> &ResolveInProject);

// The files a page links that publishing offers beside it: the images,
// style sheets and scripts of Text whose link is neither empty,
// root-relative ("/...") nor a web address, that exist inside the folder of
// DocFile. Paths compare with their letter case; a link is cleaned
// ("a/../b") before the test, so "../x" never reaches outside the folder.
// Relative to that folder, each once, in text order.
QStringList PublishLinkedFiles(const QString &DocFile, const QString &Text);
