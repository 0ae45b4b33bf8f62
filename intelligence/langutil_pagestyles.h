#pragma once
// The style sheets of a page: the sheets its "link" tags and "@import" rules
// bring in, the items of the project index and code libraries, and the page's
// own "style" elements, gathered in that order for class, id and custom
// property completion and for the rules that apply to an element.
//
// Linked files are read only when the document is saved locally and the
// file is a regular file under the size limit (see ReadDocumentFile).
#include "langutil_css.h"
#include "langutil_cssitems.h"

#include <QList>
#include <QString>

#include <functional>

struct TStyleSearch
{
    bool DoSearch = false; // collect the rules that apply to an element
    QString sID;
    QString sClass;
};

// Class, id and custom-property names of the project index and of code
// libraries that fit the context element Text; true when it added any.
// Installed by the code index; the default adds nothing and answers false.
using TGetLibItemsCSS = std::function<bool(const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Items,
                                           bool IncludeProject, bool IncludeLibraries)>;
extern TGetLibItemsCSS GetLibItemsCSSHook;
bool GetLibItemsCSS(const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Items, bool IncludeProject,
                    bool IncludeLibraries);

// Kind 1 offers classes, 2 ids; any other kind returns nothing.
void CollectStyleSelectors(const QString &Html, const QString &ElementName, const QString &DocumentPath,
                           TStyleSelectors &Selectors, const TStyleSearch &Search, int Kind, TCSSItems &Items,
                           bool Completion);
// The custom properties a CSS document defines or uses, those of its
// imported sheets and those of the index, once per name.
void CollectCssVariableItems(const QString &CssText, const QString &DocumentPath, TCSSItems &Items);
