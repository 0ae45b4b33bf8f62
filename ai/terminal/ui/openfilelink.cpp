#include "openfilelink.h"

#include "aitools.h"
#include "childform.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "hooks.h"
#include "mainform.h"
#include "paths.h"
#include "qf_documents.h"

#include <QFileInfo>

void OpenFileLink(const QString &Link)
{
    const qsizetype bar = Link.indexOf(u'|');
    const QString name = bar < 0 ? Link : Link.left(bar);
    int line = 0;
    if (bar >= 0 && bar + 1 < Link.size()) {
        bool ok = false;
        line = Link.mid(bar + 1).toInt(&ok);
        if (!ok)
            return;
    }
    // A relative name is taken against the project (or the active
    // document's folder) as the AI's file tools take it, never against the
    // process's current folder; refused forms name nothing.
    QString display, file;
    if (!ResolveAIToolFile(name, display, file) || !QFileInfo(file).isFile()) {
        DocumentPrompt(TDocPromptKind::Warning,
                       QStringLiteral("File %1 could not be opened.")
                           .arg(DisplayPathName(file.isEmpty() ? name : file)),
                       dpbOk);
        return;
    }
    if (!OpenFileAtLine(file, line, 0))
        return;
    // A line that lands on the top edge gets five lines of context above it.
    if (TChildForm *w = line > 0 ? FindDocumentByFileName(file) : nullptr; w && w->Editor) {
        TEasyEdit &e = w->Editor->Editor();
        if (e.CurrentPosition().y() == e.FirstVisibleLine())
            for (int i = 0; i < 5; ++i)
                e.ScrollVert(scLineUp);
    }
    if (TQuarnfold *main = TQuarnfold::Instance())
        main->SetEditorFocus();
}
