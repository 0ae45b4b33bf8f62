#include "codetoolrunners.h"

#include "codetooldialogs.h"
#include "codetooloptions.h"

#include "childform.h"
#include "childformmanager.h"
#include "codeblocks.h"
#include "codetoolhooks.h"
#include "hooks.h"
#include "codetext.h"
#include "constants.h"
#include "jsexecuter.h"
#include "services.h"
#include "langutil_markup.h"
#include "qf_editor.h"
#include "toolrunner.h"

#include "easyedit.h"
#include "searchutils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <deque>
#include <memory>

namespace {

// The handlers waiting for a channel's replies, first in first out (the
// runner answers a channel in the order it was asked).
struct TWaiting
{
    TToolResultHandler Handler;
    TToolBlock Block;
};
std::deque<TWaiting> &Waiting(const QString &ResultsChannel)
{
    static QHash<QString, std::deque<TWaiting>> queues;
    return queues[ResultsChannel];
}

TChromiumJsExecuter *Runner()
{
    if (!GetJsExecuter())
        CreateJsExecuter(QCoreApplication::instance());
    return GetJsExecuter();
}

// Routes the replies of a channel to the waiting handlers.
void Expect(TChromiumJsExecuter *R, const QString &Channel, TToolResultHandler Handler, const TToolBlock &Block)
{
    const QString results = ResultsChannel(Channel);
    Waiting(results).push_back({std::move(Handler), Block});
    R->RegisterEvent(results, [](const QString &C, const QString &Value, const QString &Error,
                                 const std::shared_ptr<void> &) {
        std::deque<TWaiting> &queue = Waiting(C);
        if (queue.empty())
            return;
        TWaiting w = std::move(queue.front());
        queue.pop_front();
        if (w.Handler)
            w.Handler(Value, Error, w.Block);
    });
}

QString OptionsFile(const QString &Tool, const QString &Name)
{
    const QString user = SettingsFolder + (SettingsFolder.endsWith(u'/') ? QString() : QStringLiteral("/")) + Name;
    if (!SettingsFolder.isEmpty() && QFileInfo(user).isFile())
        return user;
    return ToolScriptsFolder() + u'/' + Tool + u'/' + Name;
}

QString Script(const QString &Tool, const QString &Name) { return ToolScriptsFolder() + u'/' + Tool + u'/' + Name; }
QString Driver(const QString &Tool) { return Script(Tool, QStringLiteral("script.js")); }

// The lines a tool gets for a text: its lines without their breaks, a final
// line break ending the last line rather than adding an empty one.
QStringList LinesOf(const QString &Text)
{
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The text the editor shows as Lines, each line ended by CR LF.
QString TextOf(const QStringList &Lines)
{
    QString text;
    for (const QString &l : Lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

// The block at the active editor's caret (used by the checker).
bool ToolBlock(bool Markup, const QStringList &Lines, const QString &Tag, TToolBlock &Block, QStringList &Sent)
{
    Block = TToolBlock();
    if (!Markup) {
        Sent = Lines;
        return !Lines.join(QString()).trimmed().isEmpty();
    }
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return false;
    const QString text = CodeText(*e->Lines());
    int start = 0, length = 0;
    if (!MarkupBlockAtCaret(text, e->SelStart(), Tag, start, length))
        return false;
    Block.Start = start;
    Block.Length = length;
    Block.Original = text.mid(start, length);
    Sent = Block.Original.split(QStringLiteral("\r\n"));
    return true;
}

// One run over the blocks of a page: nothing is given back before every
// block has answered.
struct TBlockRun
{
    TToolResultHandler Handler;
    QString Text;
    QVector<TTextBlock> Blocks;
    bool LineFeedEnds = false; // a result without a final line feed gets one
};

void BlockAnswered(const std::shared_ptr<TBlockRun> &Run, int Index, const QString &Result, const QString &Error)
{
    TTextBlock &b = Run->Blocks[Index];
    b.Processed = true;
    b.Error = Error;
    b.ReplacementText = Result;
    if (Run->LineFeedEnds && !Result.isEmpty() && !Result.endsWith(u'\n'))
        b.ReplacementText += u'\n';
    for (const TTextBlock &other : Run->Blocks)
        if (!other.Processed)
            return;
    TToolBlock whole;
    whole.Original = Run->Text;
    const int failed = FirstBlockError(Run->Blocks);
    if (failed >= 0) {
        whole.BaseLine = int(QStringView(Run->Text).left(Run->Blocks[failed].Start).count(u'\n'));
        Run->Handler(QString(), Run->Blocks[failed].Error, whole);
        return;
    }
    Run->Handler(MergeTextBlocks(Run->Text, Run->Blocks), QString(), whole);
}

QString NothingToWorkOn(const QString &Tag)
{
    return Tag == QLatin1String("style") ? QStringLiteral("This document has no style block to work on.")
                                         : QStringLiteral("This document has no script block to work on.");
}

// Sends the blocks of Run, block i on "Channel:i" (a single block of a
// one-block tool on Channel itself).
void SendBlocks(const std::shared_ptr<TBlockRun> &Run, const QString &Channel, bool Numbered,
                const std::function<void(TChromiumJsExecuter &, const QString &, const QStringList &)> &Exec)
{
    TChromiumJsExecuter *r = Runner();
    for (int i = 0; i < Run->Blocks.size(); ++i) {
        const TTextBlock &b = Run->Blocks[i];
        const QString channel = Numbered ? Channel + u':' + QString::number(i) : Channel;
        Expect(r, channel,
               [Run, i](const QString &Result, const QString &Error, const TToolBlock &) {
                   BlockAnswered(Run, i, Result, Error);
               },
               TToolBlock());
        Exec(*r, channel, LinesOf(Run->Text.mid(b.Start, b.Length)));
    }
}

bool ScriptBlock(bool Markup, const QStringList &Lines, TToolBlock &Block, QStringList &Sent)
{
    return ToolBlock(Markup, Lines, QStringLiteral("script"), Block, Sent);
}

// The name the CSS tools read the syntax from: the document's, or for a
// style block of a page one of the block's language.
QString CssDocumentName(bool Markup, const QString &Language)
{
    if (Markup || GetActiveDocumentFileName().isEmpty())
        return QStringLiteral("style.") + (Language.isEmpty() ? QStringLiteral("css") : Language);
    return GetActiveDocumentFileName();
}

// Starts a tool on the whole text, or with Markup on every Tag block of the
// active editor's page, each on its own numbered channel. False when there
// is nothing to work on.
bool StartOnBlocks(TToolResultHandler &Handler, bool Markup, const QStringList &Lines, const QString &Tag,
                   const char *Channel,
                   const std::function<void(TChromiumJsExecuter &, const QString &, const QStringList &)> &Exec)
{
    if (!Handler)
        return false;
    if (!Markup) {
        TToolBlock whole;
        whole.Original = TextOf(Lines);
        TChromiumJsExecuter *r = Runner();
        Expect(r, QString::fromLatin1(Channel), std::move(Handler), whole);
        Exec(*r, QString::fromLatin1(Channel), Lines);
        return true;
    }
    TEasyEdit *e = GetActiveEditor();
    auto run = std::make_shared<TBlockRun>();
    run->Text = e ? CodeText(*e->Lines()) : TextOf(Lines);
    run->Blocks = FindTextBlocks(run->Text, Tag);
    if (run->Blocks.isEmpty()) {
        DocumentPrompt(TDocPromptKind::Information, NothingToWorkOn(Tag), dpbOk);
        return false;
    }
    run->Handler = std::move(Handler);
    SendBlocks(run, QString::fromLatin1(Channel), true, Exec);
    return true;
}

} // namespace

bool MarkupBlockAtCaret(const QString &Text, int Caret, const QString &Tag, int &Start, int &Length)
{
    const QString lower = LowerKeepingPositions(Text);
    TMarkupBlock block;
    int position = 1;
    while (GetNextMarkupBlock(lower, position, Tag, block) && block.TagEnd > position) {
        const int from = block.Position - 1;
        const int to = from + int(block.Contents.size());
        if (Caret >= from && Caret <= to) {
            const QString content = Text.mid(from, to - from);
            if (content.trimmed().isEmpty() || content.contains(QLatin1String("<?"))
                || content.contains(QLatin1String("<%")))
                return false;
            Start = from;
            Length = to - from;
            return true;
        }
        if (from > Caret)
            break;
        position = block.TagEnd;
    }
    return false;
}

bool ScriptBlockAtCaret(const QString &Text, int Caret, int &Start, int &Length)
{
    return MarkupBlockAtCaret(Text, Caret, QStringLiteral("script"), Start, Length);
}

namespace {

// The option file of a mode: the user's copy first. With a dialog the
// dialog shows first and the run goes on only when it closes with OK (it
// writes the user's copy then).
template <class TDialog, class TSetup>
bool DialogOptions(const QString &Tool, const QString &Name, bool Dialog, const TSetup &Setup, QString &Path)
{
    if (Dialog) {
        TDialog dialog(QApplication::activeWindow());
        Setup(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    Path = OptionsFile(Tool, Name);
    return true;
}

// An option file that exists but cannot be used stops the run with an
// error that names it, rather than formatting with other options.
bool OptionsUnusable(const QString &Path, TToolResultHandler &Handler)
{
    const QString problem = OptionsFileProblem(Path);
    if (problem.isEmpty())
        return false;
    Handler(QString(), problem, TToolBlock());
    return true;
}

template <class TDialog>
void NoSetup(TDialog &)
{
}

} // namespace

void InstallCodeToolRunners()
{
    TCodeToolHooks &h = CodeToolHooks();
    h.RunTerser = [](TToolResultHandler Handler, const QStringList &Lines, bool Markup, bool &Started) {
        Started = false;
        if (!Handler)
            return false;
        const auto exec = [](TChromiumJsExecuter &R, const QString &, const QStringList &Sent) {
            R.ExecTerser(Driver(QStringLiteral("terser")), Sent);
        };
        if (!Markup) {
            Started = StartOnBlocks(Handler, false, Lines, QStringLiteral("script"), TerserChannel, exec);
            return Started;
        }
        // The script element around the selection's end, else the next one.
        TEasyEdit *e = GetActiveEditor();
        auto run = std::make_shared<TBlockRun>();
        run->Text = e ? CodeText(*e->Lines()) : TextOf(Lines);
        run->LineFeedEnds = true;
        const int from = e ? e->SelStart() : 0;
        const int end = e ? from + e->SelLength() : 0;
        TTextBlock block;
        if (!FindTextBlockAt(run->Text, QStringLiteral("script"), end, from, block))
            return false;
        run->Blocks = {block};
        run->Handler = std::move(Handler);
        SendBlocks(run, QString::fromLatin1(TerserChannel), false, exec);
        Started = true;
        return true;
    };
    // Mode 0: the lint command, its options dialog first; 1: no dialog.
    h.RunJsHint = [](int Mode, TToolResultHandler Handler, int DocType, bool &Started) {
        Started = false;
        TEasyEdit *e = GetActiveEditor();
        if (!e || !Handler)
            return false;
        QStringList lines;
        for (int i = 0; i < e->LineCount(); ++i)
            lines << e->Lines()->GetStr(i);
        TToolBlock block;
        QStringList sent;
        if (!ScriptBlock(DocType != dtJavaScript, lines, block, sent))
            return false;
        Started = true;
        // Line numbers of a block count from its first line in the page.
        if (block.Start >= 0) {
            const QString text = CodeText(*e->Lines());
            const int before = int(text.left(block.Start).count(QStringLiteral("\r\n")));
            for (int i = 0; i < before; ++i)
                sent.prepend(QString());
        }
        if (Mode == 0) {
            TfmJSHint dialog(QApplication::activeWindow());
            dialog.LoadFromFile(OptionsFile(QStringLiteral("jshint"), QStringLiteral(".jshintrc")));
            if (dialog.exec() != QDialog::Accepted)
                return false;
        }
        const QString options = OptionsFile(QStringLiteral("jshint"), QStringLiteral(".jshintrc"));
        if (OptionsUnusable(options, Handler))
            return true;
        TChromiumJsExecuter *r = Runner();
        Expect(r, QString::fromLatin1(JsHintChannel), std::move(Handler), block);
        r->ExecJsLint(Driver(QStringLiteral("jshint")), options, sent, 0, GetActiveDocumentFileName());
        return true;
    };
    // Mode 0: the preview options; 1: ".jsbeautifyrc" after its dialog.
    h.RunHTMLBeautify = [](int Mode, TToolResultHandler Handler, const QStringList &Lines) {
        if (!Handler)
            return false;
        TChildForm *w = DocumentManager().ActiveChild();
        if (Mode == 1) {
            // The indent controls open with the document's own indent.
            TfmHTMLBeauty dialog(QApplication::activeWindow(), w ? w->IndentWithTabs() : !TabsToSpaces,
                                 w ? w->IndentWidth() : BlockIndent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
        }
        const QString options = OptionsFile(QStringLiteral("beautifyhtml"), Mode == 0 ? QStringLiteral(".preview.jsbeautifyrc")
                                                                                     : QStringLiteral(".jsbeautifyrc"));
        if (OptionsUnusable(options, Handler))
            return true;
        TChromiumJsExecuter *r = Runner();
        TToolBlock whole;
        whole.Original = Mode == 0 ? QString() : TextOf(Lines);
        Expect(r, QString::fromLatin1(HtmlBeautifyChannel), std::move(Handler), whole);
        // The user's options file when he keeps one; else the document's own
        // indent (its width, or tabs), not the beautifier's four blanks.
        if (options.startsWith(ToolScriptsFolder()) && w && Mode != 0)
            r->ExecHTMLBeautifyWithOptions(Driver(QStringLiteral("beautifyhtml")),
                                           HtmlBeautifyIndentOptions(ToolOptionsText(options), w->IndentWidth(),
                                                                     w->IndentWithTabs()), Lines,
                                           GetActiveDocumentFileName());
        else
            r->ExecHTMLBeautify(Driver(QStringLiteral("beautifyhtml")), options, Lines,
                                Mode == 0 ? QString() : GetActiveDocumentFileName());
        return true;
    };
    // Mode 1: the preview options; 2: ".prettierrc.json" after its dialog;
    // 0: nothing.
    h.RunPrettierCss = [](int Mode, TToolResultHandler Handler, const QStringList &Lines, const QString &Language,
                          bool Markup) {
        if (!Handler || Mode == 0)
            return false;
        QString options;
        if (!DialogOptions<TfmCSSBeautyPrettier>(
                QStringLiteral("prettier"), Mode == 1 ? QStringLiteral(".preview.prettierrc.json") : QStringLiteral(".prettierrc.json"),
                Mode == 2, [&Language](TfmCSSBeautyPrettier &D) { D.CssLanguageName = Language; }, options))
            return false;
        if (OptionsUnusable(options, Handler))
            return true;
        return StartOnBlocks(Handler, Markup, Lines, QStringLiteral("style"), CssPrettierChannel,
                             [options, Markup, Language, Mode](TChromiumJsExecuter &R, const QString &Channel,
                                                               const QStringList &Sent) {
                                 R.ExecPrettier(Script(QStringLiteral("prettier"), QStringLiteral("scriptcss.js")),
                                                options, Sent, Channel,
                                                Mode == 1 ? QString() : CssDocumentName(Markup, Language));
                             });
    };
    // Mode 0: the preview options; 1: ".jsprettierrc.json" after its dialog.
    h.RunPrettierJs = [](int Mode, TToolResultHandler Handler, const QStringList &Lines, bool Markup) {
        if (!Handler)
            return false;
        QString options;
        if (!DialogOptions<TfmJSBeautyPrettier>(QStringLiteral("prettier"),
                                                Mode == 0 ? QStringLiteral(".preview.jsprettierrc.json")
                                                          : QStringLiteral(".jsprettierrc.json"),
                                                Mode == 1, NoSetup<TfmJSBeautyPrettier>, options))
            return false;
        if (OptionsUnusable(options, Handler))
            return true;
        return StartOnBlocks(Handler, Markup, Lines, QStringLiteral("script"), PrettierChannel,
                             [options, Mode](TChromiumJsExecuter &R, const QString &Channel, const QStringList &Sent) {
                                 R.ExecPrettier(Driver(QStringLiteral("prettier")), options, Sent, Channel,
                                                Mode == 0 ? QString() : GetActiveDocumentFileName());
                             });
    };
    // Mode 0 ".min.csscomb.json" (compress), 1 the preview options, 2
    // ".csscomb.json" after its dialog.
    h.RunCSSComb = [](int Mode, TToolResultHandler Handler, const QStringList &Lines, bool Markup) {
        if (!Handler)
            return false;
        static const char *const names[] = {".min.csscomb.json", ".preview.csscomb.json", ".csscomb.json"};
        QString options;
        if (!DialogOptions<TfmCSSBeautyCssComb>(QStringLiteral("csscomb"), QLatin1String(names[std::clamp(Mode, 0, 2)]),
                                                Mode == 2, NoSetup<TfmCSSBeautyCssComb>, options))
            return false;
        if (OptionsUnusable(options, Handler))
            return true;
        return StartOnBlocks(Handler, Markup, Lines, QStringLiteral("style"), CssCombChannel,
                             [options, Markup, Mode](TChromiumJsExecuter &R, const QString &Channel,
                                                     const QStringList &Sent) {
                                 R.ExecCSSComb(Driver(QStringLiteral("csscomb")), options, Sent, Channel,
                                               Mode == 1 ? QString() : CssDocumentName(Markup, QString()));
                             });
    };
    h.RunCSSO = [](TToolResultHandler Handler, const QStringList &Lines, bool Markup) {
        return StartOnBlocks(Handler, Markup, Lines, QStringLiteral("style"), CssoChannel,
                             [](TChromiumJsExecuter &R, const QString &Channel, const QStringList &Sent) {
                                 R.ExecCSSO(Driver(QStringLiteral("csso")), Sent, Channel);
                             });
    };
}
