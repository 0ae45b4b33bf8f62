// doc-replace-all: Replace All of a word in a loaded document, through the
// find engine and the editor adapter the find window uses (one undoable
// step), beside sed on the same file. Prints the count and, for the extra
// line, the replace phase alone as "replace-phase=SECONDS".
#include "benchcase.h"

#include "editorfindtarget.h"
#include "findreplace.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "easystrings.h"
#include "docloader.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class TOneDocument : public IFindDocuments
{
public:
    explicit TOneDocument(IFindEditor &Editor) : FEditor(Editor) {}
    int Count() const override { return 1; }
    int ActiveIndex() const override { return 0; }
    IFindEditor *ActiveEditor() override { return &FEditor; }
    void Activate(int, bool, bool) override {}
    QString ActiveCaption() const override { return QStringLiteral("bench"); }

private:
    IFindEditor &FEditor;
};

int DocReplaceAll(const QStringList &Args)
{
    if (Args.isEmpty())
        return 2;
    // Loaded as the program opens a file: the bytes go straight into the
    // lines.
    TEasyEditWidget widget;
    TEasyStrings &lines = widget.Editor().EditSource()->Strings();
    TDocumentLoadInfo info;
    QElapsedTimer loadTimer;
    loadTimer.start();
    if (!LoadDocumentFile(Args.first(), lines, info, TEasyLineBreak::lbLF, false))
        return 1;
    const double loadSeconds = loadTimer.nsecsElapsed() / 1e9;

    TEditorFindTarget target(widget.Editor());
    TOneDocument documents(target);
    TFindReplace find;
    find.Documents = &documents;
    find.NotifyFind = false;
    find.Options.FindText = QStringLiteral("value");
    find.Options.ReplaceText = QStringLiteral("VALUE");
    find.Options.CaseSensitive = true;
    int count = 0;
    find.Reports.Status = [&count](const QString &Status) {
        count = Status.section(u',', 1).trimmed().section(u' ', 0, 0).toInt();
    };
    QElapsedTimer timer;
    timer.start();
    find.Run(TFindOperation::ReplaceAll);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("replacements=%d lines=%d load-phase=%.6f replace-phase=%.6f\n", count, lines.Count(), loadSeconds,
                seconds);
    // Freeing the document is no part of what a user waits for.
    std::fflush(stdout);
    std::_Exit(count > 0 ? 0 : 1);
}

} // namespace

VELLUMO_BENCH("editor-doc-replace-all", DocReplaceAll);
