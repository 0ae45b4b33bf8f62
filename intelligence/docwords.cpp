/*
 * Turns the output of outside syntax checkers into messages and finds the word at the caret for
 * completion. ParsePhpSyntaxCheckOutput reads one PHP lint result into a line number and a
 * one-line message. ParseScriptCheckMessage reads one "SyntaxError:" or "Warning:" block at a time
 * and moves a position past it, and ScriptSyntaxCheckPassed uses it for a single pass or fail
 * answer. GetDocumentWordContext finds the word and the object written before it. It asks
 * DocumentLibraryItemsHook for library items, then adds the member names the document itself
 * writes after that object, through AddSourceWordItems and InsertCompletionItemSorted.
 */
#include "docwords.h"

#include "jsmodel.h"
#include "uitexts.h"
#include "searchutils.h"

#include <QStringList>

void ParsePhpSyntaxCheckOutput(const QString &Output, const QString &TempFileName, const QString &RealFileName,
                               bool StripFileName, const TCheckerRun &Run, int &Line, QString &Message,
                               bool &CheckerFound, bool &Passed)
{
    const QString lower = LowerKeepingPositions(Output);
    CheckerFound = Run.Started && !lower.contains(QLatin1String("the specified module could not be found"));
    Passed = false;
    if (!CheckerFound) {
        Line = 0;
        Message = strPHPExeNotFound;
        return;
    }
    // A crash outweighs the success phrase: the output is then read as an error.
    if (lower.contains(QLatin1String("no syntax errors detected")) && !Run.Crashed) {
        Passed = true;
        return;
    }
    Line = 0;
    QString s = Output;
    if (!TempFileName.isEmpty())
        s.replace(TempFileName, RealFileName);
    s.remove(QStringLiteral("<b>"));
    s.remove(QStringLiteral("</b>"));
    s.remove(QStringLiteral("<br />"));
    s.remove(u'\r');
    // Skip the blank lines some builds print before the message.
    while (s.startsWith(u'\n'))
        s.remove(0, 1);
    // The cut drops everything through the colon plus the one character after it (12 + 1 for
    // "Parse error:", 6 + 1 for "error:"). With neither phrase present nothing is cut.
    qsizetype cut = s.indexOf(QLatin1String("Parse error:"));
    if (cut >= 0) {
        s.remove(0, cut + 12 + 1);
    } else if ((cut = s.indexOf(QLatin1String("error:"), 0, Qt::CaseInsensitive)) >= 0) {
        s.remove(0, cut + 6 + 1);
    }
    const qsizetype on = s.indexOf(QLatin1String("on line "));
    if (on >= 0) {
        qsizetype e = on + 8;
        while (e < s.size() && s[e].isDigit() && s[e].unicode() < 128)
            ++e;
        Line = s.mid(on + 8, e - on - 8).toInt();
    }
    const qsizetype lf = s.indexOf(u'\n');
    if (lf >= 0)
        s.truncate(lf);
    if (StripFileName) {
        const qsizetype php = s.indexOf(QLatin1String(".php "));
        // The file reference is the last " in " before the file name (the
        // message itself may say "not in the loop").
        const qsizetype in = php >= 0 ? s.lastIndexOf(QLatin1String(" in "), php) : -1;
        if (in >= 0)
            s.remove(in, php + 4 - in);
        s.replace(u'}', QStringLiteral("\\}"));
        // "{" after "}" so that the escapes made for "}" are not doubled.
        QString escaped;
        escaped.reserve(s.size());
        for (QChar c : s) {
            if (c == u'{')
                escaped += QStringLiteral("\\{");
            else
                escaped += c;
        }
        s = escaped;
    }
    s = s.trimmed();
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    Message = s;
}

// Keywords are found in a lower-cased copy that keeps Output's positions, and the text is taken
// from Output. A warning is chosen only when it starts before the next syntax error.
bool ParseScriptCheckMessage(int &Pos, const QString &Output, bool ErrorsOnly, TVldtnMsg &Msg)
{
    const QString lower = LowerKeepingPositions(Output);
    const qsizetype from = std::max(0, Pos - 1);
    qsizetype at = lower.indexOf(QLatin1String("syntaxerror:"), from);
    qsizetype len = 12;
    if (!ErrorsOnly) {
        const qsizetype w = lower.indexOf(QLatin1String("warning:"), from);
        if (w >= 0 && (at < 0 || w < at)) {
            at = w;
            len = 8;
        }
    }
    if (at < 0)
        return false;
    // colon indexes the keyword's own ":". The kind is the text between the previous ":" in Output
    // and that colon, trimmed, then cut to 30 characters plus "..: " or padded with ":   ".
    const qsizetype colon = at + len - 1;
    const qsizetype prev = at > 0 ? Output.lastIndexOf(u':', at - 1) : -1;
    QString kind = Output.mid(prev + 1, colon - prev - 1).trimmed();
    if (kind.size() > 30)
        kind = kind.left(30) + QStringLiteral("..: ");
    else
        kind += QStringLiteral(":   ");
    // The letter before the colon is "r" only for "syntaxerror", which is how an error is told
    // from a warning.
    Msg.MsgType = lower[colon - 1] == u'r' ? msgError : msgWarning;
    // The line number is the run of digits just before the last ")" ahead of the keyword, so "(7)
    // SyntaxError: x" gives 7. A ")" with no digits before it gives 1, and with no ")" Start keeps
    // its old value.
    const qsizetype paren = at > 0 ? Output.lastIndexOf(u')', at - 1) : -1;
    if (paren >= 0) {
        qsizetype d = paren;
        while (d > 0 && Output[d - 1].unicode() >= u'0' && Output[d - 1].unicode() <= u'9')
            --d;
        Msg.Start = d < paren ? Output.mid(d, paren - d).toInt() : 1;
    }
    qsizetype p = colon + 1;
    while (p < Output.size() && (Output[p] == u' ' || Output[p] == u'\t'))
        ++p;
    auto lineEnd = [&](qsizetype q) {
        qsizetype e = q;
        while (e < Output.size() && Output[e] != u'\n' && Output[e] != u'\r')
            ++e;
        return e;
    };
    auto nextLine = [&](qsizetype e) {
        if (e < Output.size() && Output[e] == u'\r')
            ++e;
        if (e < Output.size() && Output[e] == u'\n')
            ++e;
        return e;
    };
    // Three lines are read. The rest of the keyword line is the message, the next line is the
    // quoted source, and the length of the third becomes Length. Each line ends at CR or LF, and a
    // CR LF pair counts as one break. Pos ends 1-based at the start of the following line.
    qsizetype e = lineEnd(p);
    Msg.MsgToShow = kind + Output.mid(p, e - p).trimmed();
    p = nextLine(e);
    e = lineEnd(p);
    Msg.str1 = Output.mid(p, e - p);
    p = nextLine(e);
    e = lineEnd(p);
    Msg.Length = int(e - p);
    p = nextLine(e);
    Pos = int(p) + 1;
    return true;
}

// Only the first syntax error counts; warnings are ignored. The message check runs before the
// exit-code test, so a failing run that printed an error reports that error. Msg is emptied before
// strParserNotExecuted is set, so no field from an earlier use survives.
bool ScriptSyntaxCheckPassed(TVldtnMsg &Msg, const QString &Output, const TCheckerRun &Run)
{
    if (!Run.Started) {
        Msg = {};
        Msg.MsgToShow = strParserNotExecuted;
        return false;
    }
    int pos = 1;
    if (ParseScriptCheckMessage(pos, Output, true, Msg))
        return false;
    if (Run.Crashed || Run.ExitCode != 0) {
        Msg = {};
        Msg.MsgToShow = strParserNotExecuted;
        return false;
    }
    return true;
}

std::function<void(int DocType, const QString &Object, TDefaultACItems &Items)> DocumentLibraryItemsHook;

namespace {

const TCharSet WordChars = CharSets::LettersDigits + TCharSet("_[]");
const TCharSet Separators = TCharSet("()*+,-./:;>?{}");
const TCharSet Openers = TCharSet("([{");

} // namespace

// A linear scan keeps Items in case-sensitive ordinal order of itName, so "Zeta" sorts before
// "alpha". Because the list is taken to be sorted, an equal name can only lie before the insertion
// point, and the scan meets it first.
void InsertCompletionItemSorted(const TDefaultACItem &Item, TDefaultACItems &Items)
{
    for (auto it = Items.begin(); it != Items.end(); ++it) {
        if (it->itName == Item.itName)
            return;
        if (QString::compare(it->itName, Item.itName, Qt::CaseSensitive) > 0) {
            Items.insert(it, Item);
            return;
        }
    }
    Items.push_back(Item);
}

bool AddSourceWordItems(const QString &Text, const QString &Object, int ObjectPos, TDefaultACItems &Items)
{
    QStringList words;
    CollectMemberWords(Text, Object, ObjectPos, {}, words, Openers, Separators, WordChars);
    for (const QString &w : words)
        InsertCompletionItemSorted({w, ditSourceTextItem, QStringLiteral("source text item")}, Items);
    return !words.isEmpty();
}

bool GetDocumentWordContext(const QString &Text, int SelStart, int CaretColumn, int LineLength, int DocType,
                            TDefaultACItems &Items, int &LineOffset, int &WordLength, int &WordStart, QString &Word)
{
    Items.clear();
    LineOffset = WordLength = WordStart = 0;
    Word.clear();
    // For example, column 12 on a 9-character line gives WordStart 12 and LineOffset 3, and the
    // hook is still asked for items without an object.
    if (Text.isEmpty() || CaretColumn > LineLength) {
        WordStart = CaretColumn;
        LineOffset = std::max(0, CaretColumn - LineLength);
        if (DocumentLibraryItemsHook)
            DocumentLibraryItemsHook(DocType, QString(), Items);
        return true;
    }
    const qsizetype n = Text.size();
    const qsizetype caret = std::clamp<qsizetype>(SelStart, 0, n);
    qsizetype s = caret;
    while (s > 0 && WordChars.Has(Text[s - 1]))
        --s;
    qsizetype e = s;
    while (e < n && WordChars.Has(Text[e]))
        ++e;
    WordStart = int(s) + 1;
    WordLength = int(e - s);
    Word = Text.mid(s, e - s).trimmed();
    QString object;
    int objectPos = 0;
    qsizetype j = s;
    // Every separator before the word is stepped over, then the word characters before them. In
    // "obj->na" the "->" is skipped and "obj" becomes the object, with its 1-based position.
    // Separators with no word before them leave no object.
    if (j > 0 && Separators.Has(Text[j - 1])) {
        --j;
        while (j > 0 && Separators.Has(Text[j - 1]))
            --j;
        const qsizetype oe = j;
        while (j > 0 && WordChars.Has(Text[j - 1]))
            --j;
        if (oe > j) {
            object = Text.mid(j, oe - j);
            objectPos = int(j) + 1;
        }
    }
    // Library items come first. The source words are then inserted in order among them, and a name
    // that InsertCompletionItemSorted meets already present is skipped.
    if (DocumentLibraryItemsHook)
        DocumentLibraryItemsHook(DocType, object, Items);
    if (!object.isEmpty())
        AddSourceWordItems(Text, object, objectPos, Items);
    return true;
}
