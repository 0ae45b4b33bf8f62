// Editor-control benchmarks run in a GUI application under the offscreen
// platform: each prints a figure so that the work cannot be skipped.
//   select-copy FILE        select all, copy, paste into an empty editor
//   select-copy-peer FILE   the same with QPlainTextEdit
//   replace-all FILE FIND REPLACE [OUT]   pattern replace-all as one undo
//                           step, the result saved to OUT
//   fold-all PARSERS FILE   highlight a script, then fold and unfold every
//                           brace block
// With VELLUMO_BENCH_PHASES set, the phases' times go to stderr.
#include "easyeditwidget.h"
#include "parserstyles.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

int SelectCopy(const QStringList &a)
{
    TEasyEditWidget from, to;
    if (!from.Editor().EditSource()->LoadFromFile(a.value(0)))
        return 1;
    from.Editor().SelectAll();
    from.Editor().CopyToClipboard();
    to.Editor().PasteFromClipboard();
    std::printf("%d\n", to.Editor().GetTextLen());
    return 0;
}

int SelectCopyPeer(const QStringList &a)
{
    QFile f(a.value(0));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QPlainTextEdit from, to;
    from.setPlainText(QString::fromUtf8(f.readAll()));
    from.selectAll();
    from.copy();
    to.paste();
    std::printf("%d\n", int(to.document()->characterCount()));
    return 0;
}

int ReplaceAll(const QStringList &a)
{
    const bool phases = qEnvironmentVariableIsSet("VELLUMO_BENCH_PHASES");
    QElapsedTimer t;
    t.start();
    auto editor = std::make_unique<TEasyEdit>(nullptr);
    TEasyEdit &e = *editor;
    if (!e.EditSource()->LoadFromFile(a.value(0)))
        return 1;
    if (phases)
        std::fprintf(stderr, "load %lld ms\n", t.restart());
    TEasySearchSettings &gs = GlobalSearchSettings();
    gs.RegularExpr = true;
    gs.CaseSensitive = true;
    gs.PromptOnReplace = false;
    gs.ReplaceAll = true;
    gs.TextToFind = a.value(1);
    gs.ReplaceWith = a.value(2);
    int n = 0;
    e.ReplaceEx(n);
    if (phases)
        std::fprintf(stderr, "replace %lld ms\n", t.restart());
    if (!a.value(3).isEmpty()) {
        if (!e.EditSource()->SaveToFile(a.value(3)))
            return 1;
        if (phases)
            std::fprintf(stderr, "save %lld ms\n", t.restart());
    }
    // Closing the document is part of the work.
    editor.reset();
    if (phases)
        std::fprintf(stderr, "close %lld ms\n", t.restart());
    std::printf("%d\n", n);
    return 0;
}

int FoldAll(const QStringList &a)
{
    QFile def(a.value(0) + QStringLiteral("/JSParser.dat"));
    if (!def.open(QIODevice::ReadOnly))
        return 1;
    TEasyEditorParser parser;
    parser.SetRules(QString::fromUtf8(def.readAll()).split(u'\n'));
    const QStringList probe{QStringLiteral("{")};
    parser.SetStrings(&probe);
    parser.Reset();
    const int brace = parser.NextToken();
    QElapsedTimer t;
    t.start();
    TEasyEdit e(nullptr);
    e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
    if (!e.EditSource()->LoadFromFile(a.value(1)))
        return 1;
    e.SetParser(&parser);
    const bool phases = qEnvironmentVariableIsSet("VELLUMO_BENCH_PHASES");
    if (phases)
        std::fprintf(stderr, "load %lld ms\n", t.restart());
    // The lines highlighted as a view showing the whole file has them; folding
    // reads the token codes this leaves.
    e.EditSource()->ParseToLine(e.LineCount());
    if (phases)
        std::fprintf(stderr, "highlight %.3f ms\n", double(t.nsecsElapsed()) / 1e6);
    t.restart();
    e.CollapseCode({QStringLiteral("{")}, {QStringLiteral("}")}, {QString()}, {brace}, true, false, false, false);
    int folded = 0;
    for (int i = 0; i < e.LineCount(); ++i)
        folded += e.Lines()->GetCollapsed(i) || e.Lines()->GetExpanded(i);
    if (phases)
        std::fprintf(stderr, "fold %.3f ms\n", double(t.nsecsElapsed()) / 1e6);
    t.restart();
    e.UnCollapseCode();
    if (phases)
        std::fprintf(stderr, "unfold %.3f ms\n", double(t.nsecsElapsed()) / 1e6);
    e.SetParser(nullptr);
    std::printf("%d\n", folded);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString name = args.isEmpty() ? QString() : args.takeFirst();
    if (name == u"select-copy")
        return SelectCopy(args);
    if (name == u"select-copy-peer")
        return SelectCopyPeer(args);
    if (name == u"replace-all")
        return ReplaceAll(args);
    if (name == u"fold-all")
        return FoldAll(args);
    std::fprintf(stderr, "usage: vellumo_bench_ui select-copy|select-copy-peer|replace-all|fold-all ARGS...\n");
    return 2;
}
