#include "codetoolrunners.h"

#include "codetoolhooks.h"
#include "codetext.h"
#include "constants.h"
#include "jsexecuter.h"
#include "services.h"
#include "langutil_markup.h"
#include "qf_editor.h"
#include "toolrunner.h"

#include "easyedit.h"
#include "searchutils.h"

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

// The block a tool works on: the whole text (Markup false), or the Tag
// element ("script" or "style") at the active editor's caret. False when
// there is none.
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

bool ScriptBlock(bool Markup, const QStringList &Lines, TToolBlock &Block, QStringList &Sent)
{
    return ToolBlock(Markup, Lines, QStringLiteral("script"), Block, Sent);
}

// The options file of a mode: none (Mode 0 where the tool has a bare form),
// else the named file, the user's copy first.
QString ModeOptions(const QString &Tool, const QString &Name) { return Name.isEmpty() ? QString() : OptionsFile(Tool, Name); }

// The name the CSS tools read the syntax from: the document's, or for a
// style block of a page one of the block's language.
QString CssDocumentName(bool Markup, const QString &Language)
{
    if (Markup || GetActiveDocumentFileName().isEmpty())
        return QStringLiteral("style.") + (Language.isEmpty() ? QStringLiteral("css") : Language);
    return GetActiveDocumentFileName();
}

// Starts a tool on the text or on the Tag block at the caret: the reply on
// Channel goes to Handler with the block; Exec sends the lines. False when
// there is nothing to work on.
bool StartOnBlock(TToolResultHandler &Handler, bool Markup, const QStringList &Lines, const QString &Tag,
                  const char *Channel, const std::function<void(TChromiumJsExecuter &, const QStringList &)> &Exec)
{
    if (!Handler)
        return false;
    TToolBlock block;
    QStringList sent;
    if (!ToolBlock(Markup, Lines, Tag, block, sent))
        return false;
    TChromiumJsExecuter *r = Runner();
    Expect(r, QString::fromLatin1(Channel), std::move(Handler), block);
    Exec(*r, sent);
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

void InstallCodeToolRunners()
{
    TCodeToolHooks &h = CodeToolHooks();
    h.RunTerser = [](TToolResultHandler Handler, const QStringList &Lines, bool Markup, bool &Started) {
        Started = StartOnBlock(Handler, Markup, Lines, QStringLiteral("script"), TerserChannel,
                               [](TChromiumJsExecuter &R, const QStringList &Sent) {
                                   R.ExecTerser(Driver(QStringLiteral("terser")), Sent);
                               });
        return Started;
    };
    h.RunJsHint = [](int, TToolResultHandler Handler, int DocType, bool &Started) {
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
        // Line numbers of a block count from its first line in the page.
        if (block.Start >= 0) {
            const QString text = CodeText(*e->Lines());
            const int before = int(text.left(block.Start).count(QStringLiteral("\r\n")));
            for (int i = 0; i < before; ++i)
                sent.prepend(QString());
        }
        TChromiumJsExecuter *r = Runner();
        Expect(r, QString::fromLatin1(JsHintChannel), std::move(Handler), block);
        r->ExecJsLint(Driver(QStringLiteral("jshint")), OptionsFile(QStringLiteral("jshint"), QStringLiteral(".jshintrc")),
                      sent, 0, GetActiveDocumentFileName());
        Started = true;
        return true;
    };
    h.RunHTMLBeautify = [](int, TToolResultHandler Handler, const QStringList &Lines) {
        if (!Handler)
            return false;
        TChromiumJsExecuter *r = Runner();
        Expect(r, QString::fromLatin1(HtmlBeautifyChannel), std::move(Handler), TToolBlock());
        r->ExecHTMLBeautify(Driver(QStringLiteral("beautifyhtml")),
                            OptionsFile(QStringLiteral("beautifyhtml"), QStringLiteral(".jsbeautifyrc")), Lines,
                            GetActiveDocumentFileName());
        return true;
    };
    h.RunPrettierCss = [](int Mode, TToolResultHandler Handler, const QStringList &Lines, const QString &Language,
                          bool Markup) {
        return StartOnBlock(Handler, Markup, Lines, QStringLiteral("style"), CssPrettierChannel,
                            [Mode, Markup, Language](TChromiumJsExecuter &R, const QStringList &Sent) {
                                R.ExecPrettier(Script(QStringLiteral("prettier"), QStringLiteral("scriptcss.js")),
                                               ModeOptions(QStringLiteral("prettier"),
                                                           Mode == 0 ? QString() : QStringLiteral(".prettierrc.json")),
                                               Sent, QString::fromLatin1(CssPrettierChannel),
                                               CssDocumentName(Markup, Language));
                            });
    };
    h.RunPrettierJs = [](int, TToolResultHandler Handler, const QStringList &Lines, bool Markup) {
        return StartOnBlock(Handler, Markup, Lines, QStringLiteral("script"), PrettierChannel,
                            [](TChromiumJsExecuter &R, const QStringList &Sent) {
                                R.ExecPrettier(Driver(QStringLiteral("prettier")),
                                               ModeOptions(QStringLiteral("prettier"), QStringLiteral(".jsprettierrc.json")),
                                               Sent, QString::fromLatin1(PrettierChannel), GetActiveDocumentFileName());
                            });
    };
    h.RunCSSComb = [](int Mode, TToolResultHandler Handler, const QStringList &Lines, bool Markup) {
        // Mode 0 minifies; the preview and the user's options format.
        const QString options = Mode == 0 ? QStringLiteral(".min.csscomb.json") : QStringLiteral(".csscomb.json");
        return StartOnBlock(Handler, Markup, Lines, QStringLiteral("style"), CssCombChannel,
                            [options, Markup](TChromiumJsExecuter &R, const QStringList &Sent) {
                                R.ExecCSSComb(Driver(QStringLiteral("csscomb")), ModeOptions(QStringLiteral("csscomb"), options),
                                              Sent, QString::fromLatin1(CssCombChannel), CssDocumentName(Markup, QString()));
                            });
    };
    h.RunCSSO = [](TToolResultHandler Handler, const QStringList &Lines, bool Markup) {
        return StartOnBlock(Handler, Markup, Lines, QStringLiteral("style"), CssoChannel,
                            [](TChromiumJsExecuter &R, const QStringList &Sent) {
                                R.ExecCSSO(Driver(QStringLiteral("csso")), Sent, QString::fromLatin1(CssoChannel));
                            });
    };
}
