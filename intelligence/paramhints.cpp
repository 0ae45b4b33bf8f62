/*
 * Builds the RTF of JavaScript parameter hints. FormatCallHintRtf bolds one parameter of a
 * signature by scanning its top-level commas. FormatSignatureHint runs it over each
 * signature/description line pair and greys the descriptions. ShowJsParameterHint takes the
 * signatures from JsSignatureAtCaretHook on '(' or ',' and stores them in the completion engine.
 */
#include "paramhints.h"

#include "langutil_tokenstyle.h"

#include <QRegularExpression>

// Empty until the host installs it; while empty, ShowJsParameterHint finds no signatures.
TJsSignatureAtCaret JsSignatureAtCaretHook;

namespace {

bool MatchesName(const QString &Text, const QString &Name)
{
    // Word boundaries on both sides, so "a" does not match inside "data"; the name is escaped, so
    // regex characters in it are taken literally.
    const QRegularExpression re(QStringLiteral("\\b") + QRegularExpression::escape(Name) + QStringLiteral("\\b"));
    return re.match(Text).hasMatch();
}

} // namespace

QString FormatCallHintRtf(const QString &Signature, int ParamIndex, const QString &ParamName)
{
    const int open = int(Signature.indexOf(u'('));
    if (open < 0)
        return RtfEscape(Signature);
    // 0-based indexes; [start, end) is the parameter.
    int start = open + 1;
    int end = -1;
    int depth = 1;
    int n = ParamIndex + 1;
    const bool byName = !ParamName.isEmpty();
    // Keeps [start, i) as the current parameter, and depth counts nested parentheses so their
    // commas are not separators. Example: "f(a, b)" with ParamIndex 1 moves start past the comma
    // (n becomes 1), then the closing parenthesis sets end, so " b" is bold; ParamIndex 0 stops at
    // the comma and bolds "a," with the comma.
    for (int i = start; i < Signature.size() && end < 0; ++i) {
        const QChar c = Signature.at(i);
        // Quoted text is skipped with its backslash escapes, so parentheses and commas in default
        // values do not count; the inner loop stops on the closing quote and the outer increment
        // steps past it.
        if (c == u'"' || c == u'\'') {
            for (++i; i < Signature.size() && Signature.at(i) != c; ++i) {
                if (Signature.at(i) == u'\\')
                    ++i;
            }
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth == 1) {
                if ((!byName && n == 1) || (byName && MatchesName(Signature.mid(start, i - start), ParamName)))
                    end = i;
                break;
            }
            --depth;
        } else if (c == u',' && depth == 1) {
            if (byName ? MatchesName(Signature.mid(start, i - start), ParamName) : n == 1) {
                end = i + 1;
            } else {
                start = i + 1;
                --n;
            }
        }
    }
    // No parameter found (index beyond the list, no name match, or an empty parameter): the
    // signature comes back unformatted.
    if (end < 0 || end == start)
        return RtfEscape(Signature);
    auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    // Optional-parameter brackets and line breaks at the edges stay outside the bold part.
    while (end > start && (isBreak(Signature.at(end - 1)) || Signature.at(end - 1) == u'['
                           || Signature.at(end - 1) == u']'))
        --end;
    while (start < end && Signature.at(start) == u'[')
        ++start;
    while (start < end && isBreak(Signature.at(start)))
        ++start;
    if (end <= start)
        return RtfEscape(Signature);
    return RtfEscape(Signature.left(start)) + QStringLiteral("{\\b ") + RtfEscape(Signature.mid(start, end - start))
           + QStringLiteral("}") + RtfEscape(Signature.mid(end));
}

QString FormatSignatureHint(const QString &Signatures, int ParamIndex, const QString &ParamName)
{
    QString out;
    int p = 0;
    int pairs = 0;
    // Reads up to the next CR and skips two characters for CR LF; the last line may lack them.
    auto nextLine = [&Signatures](int &Pos) {
        int e = int(Signatures.indexOf(u'\r', Pos));
        if (e < 0)
            e = int(Signatures.size());
        const QString line = Signatures.mid(Pos, e - Pos);
        Pos = e + 2;
        return line;
    };
    while (p < Signatures.size()) {
        const QString signature = nextLine(p);
        // A signature without a description line gets an empty grey part.
        const QString description = p < Signatures.size() ? nextLine(p) : QString();
        if (pairs++ > 0)
            out += QStringLiteral("\r\n \r\n");
        out += FormatCallHintRtf(signature, ParamIndex, ParamName) + QStringLiteral("\r\n")
               + QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\cf0 ") + RtfEscape(description)
               + QStringLiteral("}");
    }
    return out;
}

bool ShowJsParameterHint(TCompletionHost &Host, CompletionEngine &Engine, QString &HintText, QChar Key)
{
    // WeakHint is reset on every call, even for keys that give no hint.
    Engine.WeakHint = false;
    if (Key != u'(' && Key != u',')
        return false;
    const int sel = Host.SelStart();
    const QString after = TokenStyleOfChar(Host, sel + 1);
    const QString before = TokenStyleOfChar(Host, sel);
    if (after == QLatin1String("tjscomment")) {
        HintText.clear();
        return false;
    }
    const bool inString = after == QLatin1String("tjsstring") && before == QLatin1String("tjsstring");
    QString signatures;
    int index = 0;
    int callStart = 0;
    if (!JsSignatureAtCaretHook || !JsSignatureAtCaretHook(Host, inString, signatures, index, callStart))
        signatures.clear();
    // HintCache keeps the raw signature text (empty when none was found); HintPos changes only
    // when a hint is shown.
    Engine.HintCache = signatures;
    HintText = signatures.isEmpty() ? QString() : FormatSignatureHint(signatures, index);
    const bool shown = !HintText.isEmpty();
    if (shown)
        Engine.HintPos = callStart;
    return shown;
}
