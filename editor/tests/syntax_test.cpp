// The shipped syntax definitions: every file reads without a refused line,
// has the token and state names the rest of the program looks up, matches
// what its fragments generate, and tokenises the samples as recorded.
//
// VELLUMO_REGEN_GOLDEN=1 rewrites the recorded token listings
// (scripts/regen-golden).
#include "syntaxrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <map>

using namespace syntaxrun;

namespace {

const QString kSamples = QStringLiteral(TEST_DATA_DIR "/syntax");

// The parser of a sample, by its extension (the file-type table's choice).
QString ParserForSample(const QString &Path)
{
    static const std::map<QString, QString> byExt = {
        {"html", "HTMLParser"}, {"svg", "HTMLParser"},   {"xml", "XMLParser"},    {"css", "CSSParser"},
        {"scss", "SassParser"}, {"less", "LessParser"},  {"js", "JSParser"},      {"jsx", "JSParser"},
        {"php", "PHPParser"},   {"md", "MarkdownParser"}, {"txt", "TxtParser"},
    };
    auto it = byExt.find(QFileInfo(Path).suffix().toLower());
    return it == byExt.end() ? QString() : it->second;
}

// Splits a text at CR LF, LF or a lone CR, as the editor's lines are split.
QStringList SplitLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'\r' || Text[i] == u'\n') {
            lines << Text.mid(start, i - start);
            if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < Text.size())
        lines << Text.mid(start);
    return lines;
}

QString ReadAll(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString Quote(const QString &s)
{
    QString q = s;
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + q + u'"';
}

// The listing of a tokenised text: one line per run, "line:column token text".
QString Listing(Highlighter &H, const QStringList &Lines)
{
    QString out;
    const auto runs = H.Tokenize(Lines);
    for (size_t i = 0; i < runs.size(); ++i) {
        int col = 1;
        for (const TokenRun &r : runs[i]) {
            out += QStringLiteral("%1:%2 %3 %4\n").arg(i + 1).arg(col).arg(H.TokenName(r.Token), Quote(r.Text));
            col += int(r.Text.size());
        }
    }
    return out;
}

// The words of a rule line as the definition reader takes them: a word that
// starts with a quote runs to the next quote.
QStringList RuleWords(QString Rest)
{
    QStringList words;
    Rest = Rest.trimmed();
    while (!Rest.isEmpty()) {
        qsizetype end = -1;
        if (Rest.startsWith(u'\'') && Rest.indexOf(u'\'', 1) > 0)
            end = Rest.indexOf(u'\'', 1) + 1;
        else
            end = Rest.indexOf(u' ');
        if (end < 0)
            end = Rest.size();
        words << Rest.left(end);
        Rest = Rest.mid(end).trimmed();
    }
    return words;
}

QStringList Samples()
{
    QStringList files;
    QDir dir(kSamples);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name))
        if (!fi.fileName().endsWith(QLatin1String(".tokens")) && !ParserForSample(fi.filePath()).isEmpty())
            files << fi.filePath();
    return files;
}

const QStringList kAllParsers = {"HTMLParser", "XMLParser",  "CSSParser", "SassParser",     "LessParser",
                                 "JSParser",   "PHPParser",  "TxtParser", "MarkdownParser"};

} // namespace

// Every file reads completely: no line refused, no pattern that fails to
// compile, token 0 is "tnone", and nothing is defined twice.
TEST(SyntaxFiles, EveryFileReadsWithoutARefusedLine)
{
    for (const QString &name : kAllParsers) {
        SCOPED_TRACE(name.toStdString());
        Highlighter h(name);
        ASSERT_TRUE(h.Ok()) << "no rules read from " << name.toStdString();
        for (const TEasyRuleError &e : h.Parser.RuleErrors())
            ADD_FAILURE() << "line " << e.Line << ": " << e.Text.toStdString() << " -- " << e.Message.toStdString();
        EXPECT_EQ(h.Parser.Tokens().value(0), QStringLiteral("tnone"));
        QStringList tokens = h.Parser.Tokens();
        EXPECT_EQ(tokens.removeDuplicates(), 0);
        QStringList states = h.Parser.States();
        EXPECT_EQ(states.removeDuplicates(), 0);
        // The reader drops a rule line with an unknown name without a word;
        // every rule line here must name defined states and tokens and a
        // known directive.
        static const QStringList directives = {"", "SaveState", "LoadState", "Heredoc", "Lookahead:Jsx",
                                               "Lookahead:JsxEnded"};
        static const QRegularExpression definition(QStringLiteral("^\\s*(state|token|delimiters)\\s*="),
                                                   QRegularExpression::CaseInsensitiveOption);
        int ruleLines = 0;
        QSet<QString> from, to;
        for (const QString &raw : h.Parser.Rules()) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("//")) || definition.match(line).hasMatch())
                continue;
            const QStringList w = RuleWords(line);
            ++ruleLines;
            if (w.size() < 4 || w.size() > 5 || !h.Parser.States().contains(w[0], Qt::CaseInsensitive)
                || !h.Parser.States().contains(w[2], Qt::CaseInsensitive)
                || !h.Parser.Tokens().contains(w[3], Qt::CaseInsensitive) || !directives.contains(w.value(4)))
                ADD_FAILURE() << "rule line not taken: " << line.toStdString();
            from.insert(w.value(0).toLower());
            to.insert(w.value(2).toLower());
        }
        EXPECT_GT(ruleLines, 0);
        // No state without rules (it would swallow the rest of a text) and
        // none that no rule leads to.
        for (qsizetype i = 0; i < h.Parser.States().size(); ++i) {
            const QString st = h.Parser.States()[i].toLower();
            EXPECT_TRUE(from.contains(st)) << "state without rules: " << st.toStdString();
            EXPECT_TRUE(i == 0 || to.contains(st))
                << "state no rule leads to: " << st.toStdString();
        }
    }
}

// The names that colour settings, caret context, folding and brackets look up.
TEST(SyntaxFiles, HoldTheNamesTheProgramLooksUp)
{
    const QStringList base = {"tnone", "twhitespace", "turl"};
    const QStringList html = {"tresword", "tunknown", "tident", "tcomment", "tstring", "tsymbol",
                              "tentity", "thtmlstyle", "thtmlscript", "tdoctype", "tXMLinstr"};
    const QStringList css = {"tcssstring",   "tcsscomment",   "tcsscolor",      "tcssinteger",    "tcssfloat",
                             "tcssresword",  "tcssproperty",  "tcssbracket",    "tcssselector",   "tcssvalue",
                             "tcsssymbol",   "tcssonelinerule", "tcssembedrules", "tcssimportant"};
    const QStringList cssOwn = {"tcssvariable", "tcssfunction"};
    const QStringList js = {"tjsstring", "tjscomment", "tjsident", "tjsinteger",
                            "tjsfloat",  "tjsresword", "tjssymbol", "tjssymbol2"};
    const QStringList jsOwn = {"tjshtmlinjs", "tresword", "tstring", "tident", "tsymbol"};
    const QStringList php = {"tphpstring", "tphpcomment", "tphpinteger",   "tphpfloat",  "tphpident",
                             "tphpresword", "tphpvar",    "tphpstringvar", "tphpsymbol", "tphptag", "thtmlasp"};
    const QStringList xml = {"tXMLattrname", "tXMLattrvalue", "tXMLcomment", "tXMLident", "tXMLinteger", "tXMLfloat",
                             "tXMLresword",  "tXMLinstr",     "tXMLcdata",   "tXMLdoctype", "tXMLsymbol"};
    const QStringList md = {"theader",     "tbold",        "titalic", "tbolitalic", "tstrikethrough",
                            "tlistmarker", "tquotemarker", "tlink",   "tinlinecode", "tcodeblock"};
    const QStringList cssStates = {"scssstyle", "scssafterproperty"};
    struct Case
    {
        QString Parser;
        QList<QStringList> Tokens;
        QStringList States;
    };
    const std::vector<Case> cases = {
        {"HTMLParser", {base, html, css, js}, cssStates},
        {"PHPParser", {base, html, css, js, php}, cssStates + QStringList{"shtmlPHP"}},
        {"CSSParser", {base, css, cssOwn}, cssStates},
        {"SassParser", {base, css, cssOwn}, cssStates},
        {"LessParser", {base, css, cssOwn}, cssStates},
        {"JSParser", {base, js, jsOwn}, {}},
        {"XMLParser", {base, xml}, {}},
        {"TxtParser", {base}, {}},
        {"MarkdownParser", {base, md}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Parser.toStdString());
        Highlighter h(c.Parser);
        for (const QStringList &group : c.Tokens)
            for (const QString &t : group)
                EXPECT_GE(h.Parser.GetStyleByName(t), 0) << "token " << t.toStdString();
        for (const QString &s : c.States)
            EXPECT_TRUE(h.Parser.States().contains(s, Qt::CaseInsensitive)) << "state " << s.toStdString();
        // Files with the CSS block carry the markers that the property list
        // of the active CSS profile replaces.
        const QString text = h.Parser.Rules().join(u'\n');
        const bool hasCss = c.States.contains(QStringLiteral("scssstyle"));
        EXPECT_EQ(text.contains(QStringLiteral("//@@@CSS")) && text.contains(QStringLiteral("//CSS@@@")), hasCss);
    }
}

// The property list between the markers is replaced at load time by lines
// of the form "scssstyle 'name' scssafterproperty tcssresword"; such a list
// must work in every file that has the markers.
TEST(SyntaxFiles, SplicedPropertyListIsUsed)
{
    for (const QString &name : {QStringLiteral("CSSParser"), QStringLiteral("HTMLParser"), QStringLiteral("PHPParser")}) {
        SCOPED_TRACE(name.toStdString());
        QString text = ReadDefinition(ParsersDir() + u'/' + name + QStringLiteral(".dat")).join(QStringLiteral("\r\n"));
        const qsizetype a = text.indexOf(QStringLiteral("//@@@CSS"));
        const qsizetype c = text.indexOf(QStringLiteral("//CSS@@@"));
        ASSERT_TRUE(a >= 0 && c > a);
        text.replace(a + 8, c - a - 8, QStringLiteral("\r\nscssstyle 'zz-made-up' scssafterproperty tcssresword\r\n\r\n"));
        Highlighter h(name);
        h.Parser.SetRules(text.split(QStringLiteral("\r\n")));
        const QStringList lines = name == QStringLiteral("CSSParser")
                                      ? QStringList{"a { zz-made-up: 1; color: red }"}
                                      : QStringList{"<style>a { zz-made-up: 1; color: red }</style>"};
        const auto runs = h.Tokenize(lines);
        QString made, color;
        for (const TokenRun &r : runs[0]) {
            if (r.Text == QStringLiteral("zz-made-up"))
                made = h.TokenName(r.Token);
            if (r.Text == QStringLiteral("color"))
                color = h.TokenName(r.Token);
        }
        EXPECT_EQ(made, QStringLiteral("tcssresword"));
        EXPECT_EQ(color, QStringLiteral("tcssproperty")) << "the built-in list must be gone";
    }
}

// The committed files are exactly what the fragments generate.
TEST(SyntaxFiles, AreGeneratedFromTheFragments)
{
    const QString root = QStringLiteral(TEST_DATA_DIR "/../../..");
    QProcess p;
    p.start(QStringLiteral("python3"), {root + QStringLiteral("/scripts/gen-parsers"), QStringLiteral("--check")});
    ASSERT_TRUE(p.waitForFinished(60000)) << "python3 did not run";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Each sample tokenises as its recorded listing.
TEST(SyntaxSamples, MatchTheirRecordedTokens)
{
    const bool regen = qEnvironmentVariableIntValue("VELLUMO_REGEN_GOLDEN") == 1;
    const QStringList samples = Samples();
    ASSERT_FALSE(samples.isEmpty());
    for (const QString &path : samples) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        Highlighter h(ParserForSample(path));
        ASSERT_TRUE(h.Ok());
        const QString listing = Listing(h, SplitLines(ReadAll(path)));
        const QString golden = path + QStringLiteral(".tokens");
        if (regen) {
            QFile f(golden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(listing.toUtf8());
            continue;
        }
        const QStringList want = ReadAll(golden).split(u'\n');
        const QStringList got = listing.split(u'\n');
        for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
            if (want.value(i) != got.value(i)) {
                ADD_FAILURE() << "first difference at listing line " << i + 1 << "\n  want: "
                              << want.value(i).toStdString() << "\n  got:  " << got.value(i).toStdString();
                break;
            }
        }
    }
}

// Small samples whose listings were written and checked by hand, run by run
// (tests/data/syntax/checked; scripts/regen-golden never rewrites them): a
// wrong token in one of the constructs they show fails here even when the
// recorded listings above were regenerated with it.
TEST(SyntaxSamples, MatchTheirHandCheckedListings)
{
    QDir dir(kSamples + QStringLiteral("/checked"));
    int checked = 0;
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (fi.fileName().endsWith(QLatin1String(".tokens")) || ParserForSample(fi.filePath()).isEmpty())
            continue;
        SCOPED_TRACE(fi.fileName().toStdString());
        Highlighter h(ParserForSample(fi.filePath()));
        ASSERT_TRUE(h.Ok());
        const QString listing = Listing(h, SplitLines(ReadAll(fi.filePath())));
        const QStringList want = ReadAll(fi.filePath() + QStringLiteral(".tokens")).split(u'\n');
        const QStringList got = listing.split(u'\n');
        ASSERT_GT(want.size(), 1) << "no hand-checked listing";
        ++checked;
        for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
            if (want.value(i) != got.value(i)) {
                ADD_FAILURE() << "first difference at listing line " << i + 1 << "\n  want: "
                              << want.value(i).toStdString() << "\n  got:  " << got.value(i).toStdString()
                              << "\nwhole listing:\n" << listing.toStdString();
                break;
            }
        }
    }
    EXPECT_EQ(checked, 9) << "one hand-checked sample per definition file";
}

// A text with CR LF line ends, and a definition file with CR LF line ends (as
// the loader's property splice writes them), give the same tokens as LF.
TEST(SyntaxSamples, CrLfAndLfGiveTheSameTokens)
{
    for (const QString &path : Samples()) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const QString name = ParserForSample(path);
        QString text = ReadAll(path);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Highlighter lf(name);
        const QString want = Listing(lf, SplitLines(text));

        QString crlf = text;
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        Highlighter crlfText(name);
        EXPECT_EQ(Listing(crlfText, SplitLines(crlf)), want);

        // Definition lines that keep their CR.
        QFile f(ParsersDir() + u'/' + name + QStringLiteral(".dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString def = QString::fromUtf8(f.readAll());
        def.replace(u'\n', QStringLiteral("\r\n"));
        Highlighter crlfRules(name);
        crlfRules.Parser.SetRules(def.split(u'\n'));
        EXPECT_TRUE(crlfRules.Parser.RuleErrors().empty());
        EXPECT_EQ(Listing(crlfRules, SplitLines(text)), want);
    }
}

namespace {

// The token of every character of a text, line by line.
struct Tokenized
{
    QStringList Lines;
    std::vector<std::vector<int>> Tokens;
};

Tokenized TokenizeText(Highlighter &H, const QString &Text, int InitialState = 0)
{
    Tokenized t;
    t.Lines = Text.split(u'\n');
    const auto runs = H.Tokenize(t.Lines, InitialState);
    for (const auto &line : runs) {
        std::vector<int> codes;
        for (const TokenRun &r : line)
            codes.insert(codes.end(), r.Text.size(), r.Token);
        t.Tokens.push_back(std::move(codes));
    }
    return t;
}

// The token names over the Nth occurrence (from 1) of Probe, or a note on
// why there is none; "mixed" when its characters differ.
QString TokenAt(Highlighter &H, const Tokenized &T, const QString &Probe, int Nth)
{
    int seen = 0;
    for (qsizetype l = 0; l < T.Lines.size(); ++l) {
        for (qsizetype at = T.Lines[l].indexOf(Probe); at >= 0; at = T.Lines[l].indexOf(Probe, at + 1)) {
            if (++seen != Nth)
                continue;
            QStringList names;
            for (qsizetype i = at; i < at + Probe.size(); ++i)
                names << H.TokenName(T.Tokens[l][i]);
            names.removeDuplicates();
            return names.size() == 1 ? names[0] : QStringLiteral("mixed: ") + names.join(u',');
        }
    }
    return QStringLiteral("(not in the text)");
}

struct TokenCase
{
    const char *Parser;
    const char *Text;
    const char *Probe;
    int Nth;
    const char *Token;
    const char *What;
};

// Constructs whose colour depends on what came before them, where a fault
// in the rules shows as a wrong token further on.
const TokenCase kTokenCases[] = {
    // script: division or regular expression, by what precedes the slash
    {"JSParser", "a = b / c / d", "/", 1, "tjssymbol", "division after an operand"},
    {"JSParser", "x = /a+b/gi.test(s)", "/a+b/gi", 1, "tjsstring", "regular expression after an operator"},
    {"JSParser", "x = f(a) / 2", "/", 1, "tjssymbol", "division after a closing bracket"},
    {"JSParser", "r = /[/]x/; y = 1", "y", 1, "tjsident", "a slash in a class does not end the expression"},
    {"JSParser", "i++ / 2", "/", 1, "tjssymbol", "division after a postfix increment"},
    {"JSParser", "if (x) /foo/.test(y);", "/foo/", 1, "tjsstring", "regular expression after the condition of if"},
    {"JSParser", "while (f(a, (b))) /x/g.exec(s)", "/x/g", 1, "tjsstring", "after a condition with nested brackets"},
    {"JSParser", "for (;;) /x/.test(s)", "/x/", 1, "tjsstring", "after the head of for"},
    {"JSParser", "if (a == \")\") /q/.test(s)", "/q/", 1, "tjsstring", "a bracket in a string does not close"},
    {"JSParser", "if ((a + b) / 2 > c) x = b / c", "/", 1, "tjssymbol", "division after a bracket inside a condition"},
    {"JSParser", "if ((a + b) / 2 > c) x = b / c", "/", 2, "tjssymbol", "division after the condition"},
    {"JSParser", "if (a && /x/.test(b)) y()", "/x/", 1, "tjsstring", "regular expression inside a condition"},
    {"JSParser", "while ((n-1)/2 > k) k++", "/", 1, "tjssymbol", "division by a number after a bracket in a condition"},
    {"JSParser", "while ((n-1)/2 > k) k++", "k++", 1, "mixed: tjsident,tjssymbol", "and the code after it"},
    // script: template literals, nested through ${}
    {"JSParser", "t = `a ${ `b ${c}` } d`; e", "d`", 1, "tjsstring", "outer template resumes after a nested one"},
    {"JSParser", "t = `a ${ {k: 1}.k } d`", "d`", 1, "tjsstring", "braces inside ${} keep their level"},
    {"JSParser", "t = `one\ntwo ${x} three`\nz", "three`", 1, "tjsstring", "a template goes on over lines"},
    {"JSParser", "t = `one\ntwo ${x} three`\nz", "z", 1, "tjsident", "and ends with its backquote"},
    {"JSParser", "s = 'it\\'s'; n", "n", 1, "tjsident", "an escaped quote stays in the string"},
    {"JSParser", "s = \"open\nnext", "next", 1, "tjsident", "an unclosed string ends with its line"},
    // script: numbers, private names, operators
    {"JSParser", "n = 9007199254740993n", "9007199254740993n", 1, "tjsinteger", "BigInt"},
    {"JSParser", "n = 1_000_000.5e-3", "1_000_000.5e-3", 1, "tjsfloat", "separators and exponent"},
    {"JSParser", "class A { #p = 1; m() { this.#p; } }", "#p", 2, "tjsident", "private member"},
    {"JSParser", "a ??= b?.c", "??=", 1, "tjssymbol", "logical assignment"},
    {"JSParser", "x = obj.default / 2", "default", 1, "tjsident", "a reserved word as a property"},
    {"JSParser", "x = obj.default / 2", "/", 1, "tjssymbol", "division after a property"},
    {"JSParser", "f(...args)", "args", 1, "tjsident", "spread"},
    {"JSParser", "async function f() { await g(); }", "await", 1, "tjsresword", "await"},
    {"JSParser", "/* a\n b */ x", "x", 1, "tjsident", "a block comment ends on a later line"},
    // JSX: elements nest and give the script back
    {"JSParser", "const e = <div a=\"1\"><b/>{x}</div>; y", "y", 1, "tjsident", "script after an element"},
    {"JSParser", "const e = <div a=\"1\"><b/>{x}</div>; y", "b", 1, "tresword", "child tag name"},
    {"JSParser", "const e = <div>text</div>", "text", 1, "tjshtmlinjs", "element text"},
    {"JSParser", "const e = <div>\n  <p>hi</p>\n</div>;\nz = 1", "z", 1, "tjsident", "element over lines"},
    {"JSParser", "if (a < b) c()", "<", 1, "tjssymbol", "a comparison is no element"},
    // markup
    {"HTMLParser", "<br>text", "text", 1, "tnone", "text after a void element"},
    {"HTMLParser", "<my-card open></my-card>", "my-card", 2, "tresword", "custom element"},
    {"HTMLParser", "<blink>x</blink>", "blink", 1, "tunknown", "unknown element"},
    {"HTMLParser", "<p>&amp; &#169; &#x2014;</p>", "&#x2014;", 1, "tentity", "entities"},
    {"HTMLParser", "<p title=\"a &lt; b\">", "&lt;", 1, "tentity", "entity in a value"},
    {"HTMLParser", "<a href=x.html>", "x.html", 1, "tstring", "unquoted value"},
    {"HTMLParser", "<!-- <p>\n</p> -->x", "x", 1, "tnone", "comment over lines"},
    {"HTMLParser", "<style>a { color: red }</style><p>", "p", 1, "tresword", "markup after a style block"},
    {"HTMLParser", "<style>/* </style> */</style>", "*/", 1, "tnone", "an end tag ends the style block even in a comment"},
    {"HTMLParser", "<script>s = \"</script>\"; x</script>", "x", 1, "tnone", "an end tag ends the script even in a string"},
    {"HTMLParser", "<SCRIPT>a = 1</SCRIPT><em>", "em", 1, "tresword", "an end tag in capitals"},
    {"HTMLParser", "<script type=\"module\">import a from 'b';</script>", "import", 1, "tjsresword", "module script"},
    {"HTMLParser", "<script>\n// note </script>\n<em>", "em", 1, "tresword", "an end tag ends the script in a line comment"},
    {"HTMLParser", "<script type=\"text/html\"><em>x</em></script>", "em", 1, "tresword", "a script of markup"},
    {"HTMLParser", "<template><td>c</td></template>", "td", 1, "tresword", "template content"},
    {"HTMLParser", "<script type=\"text/template\"><b>t</b></script><em>", "</script", 1, "thtmlscript", "end of a template script"},
    {"HTMLParser", "<script type=\"text/template\"><b>t</b></script><em>", "em", 2, "tresword", "markup after it"},
    {"HTMLParser", "<style media=\"print\">a {}</style>", "media", 1, "tident", "attribute of a style tag"},
    {"HTMLParser", "<script defer src='a.js'></script>", "'a.js'", 1, "tstring", "attribute value of a script tag"},
    {"HTMLParser", "<script defer src=a.js></script>", "a.js", 1, "tstring", "unquoted value of a script tag"},
    // style sheets
    {"CSSParser", ".a { .b { color: red } color: blue }\n.c {}", "color", 2, "tcssresword", "declaration after a nested rule"},
    {"CSSParser", ".a { .b { color: red } color: blue }\n.c {}", ".c", 1, "tcssselector", "selector after the outer rule"},
    {"CSSParser", ".a { .b { top: 0; } left: 1; }\n.c {}", "left", 1, "tcssresword", "after a rule closed behind a semicolon"},
    {"CSSParser", ".a { .b { top: 0; } left: 1; }\n.c {}", ".c", 1, "tcssselector", "selector after rules closed behind semicolons"},
    {"CSSParser", ".a { div { top: 0 } left: 1 }", "div", 1, "tcssselector", "nested element selector"},
    {"CSSParser", ".a { div { top: 0 } left: 1 }", "left", 1, "tcssresword", "declaration after a nested element rule"},
    {"CSSParser", ".a { b:hover { top: 0 } left: 1 }", "b:hover", 1, "tcssselector", "nested selector with a pseudo-class"},
    {"CSSParser", ".a { b:hover { top: 0 } left: 1 }", "left", 1, "tcssresword", "declaration after it"},
    {"CSSParser", ".a { &:hover { x: 1 } }", "&:hover", 1, "tcssselector", "nesting selector"},
    {"CSSParser", ":root { --main-gap: 4px }", "--main-gap", 1, "tcssvariable", "custom property"},
    {"CSSParser", "a { color: oklch(70% 0.1 200) }", "oklch(70% 0.1 200)", 1, "tcsscolor", "colour function"},
    {"CSSParser", "a { color: #0af; }", "#0af", 1, "tcsscolor", "hex colour"},
    {"CSSParser", "a { color: red !important }", "!important", 1, "tcssimportant", "important"},
    {"CSSParser", "a { width: calc(1px + var(--g)) }", "calc", 1, "tcssfunction", "function of the language"},
    {"CSSParser", "a { width: calc(1px + var(--g)) }", "var", 1, "tcssfunction", "var()"},
    {"CSSParser", "a { clip: rect(0 0 0 0) }", "rect", 1, "tcssfunction", "rect()"},
    {"CSSParser", "a { color: rgb(1, 2, 3) }", "rgb(1, 2, 3)", 1, "tcsscolor", "a colour function stays a colour"},
    {"SassParser", "a { color: darken($c, 5%); top: calc(1px) }", "darken", 1, "tcssfunction", "Sass function"},
    {"SassParser", "a { color: darken($c, 5%); top: calc(1px) }", "calc", 1, "tcssfunction", "CSS function in Sass"},
    {"LessParser", "a { color: darken(@c, 5%); top: calc(1px) }", "darken", 1, "tcssfunction", "Less function"},
    {"LessParser", "a { color: darken(@c, 5%); top: calc(1px) }", "calc", 1, "tcssfunction", "CSS function in Less"},
    {"CSSParser", "@layer base { a { top: 0 } }\n.b { top: 1 }", ".b", 1, "tcssselector", "after a layer block"},
    {"CSSParser", "@container card (width > 4em) { a { top: 0 } }", "@container", 1, "tcssembedrules", "container query"},
    {"CSSParser", "@import url(a.css);\nb { }", "b", 1, "tcssselector", "after a one-line rule"},
    {"CSSParser", "a { /* note\n over lines */ top: 0 }", "top", 1, "tcssresword", "comment inside a block"},
    {"CSSParser", "a { content: \"}\"; top: 0 }", "top", 1, "tcssresword", "brace in a string"},
    {"SassParser", "$size: 4px;\n.a { width: $size; }", ".a", 1, "tcssselector", "top-level variable"},
    {"SassParser", ".a { @include m(1); top: 0 }", "top", 1, "tcssresword", "include inside a block"},
    {"SassParser", ".a { // c { \n top: 0 }", "top", 1, "tcssresword", "line comment"},
    {"LessParser", "@w: 2px;\n.m(@a: 1) { top: @a }\n#h { top: 0 }", "#h", 1, "tcssselector", "after a mixin definition"},
    {"LessParser", "@w: 2px;\n.m(@a: 1) { top: @a }\n#h { top: 0 }", "@a", 2, "tcssvariable", "variable in a value"},
    // PHP in markup
    {"PHPParser", "<?php $s = \"a ?> b\"; $t = 1; ?>", "$t", 1, "tphpvar", "?> inside a string"},
    {"PHPParser", "<?php /* ?> */ $t = 1; ?>", "$t", 1, "tphpvar", "?> inside a block comment"},
    {"PHPParser", "<?php // c ?> <b>", "b", 1, "tresword", "?> ends a line comment and the code"},
    {"PHPParser", "<?php # c ?> <b>", "b", 1, "tresword", "?> ends a hash comment"},
    {"PHPParser", "<style>a { color: <?= $c ?>; top: 0 }</style>", "top", 1, "tcssresword", "PHP inside a style block"},
    {"PHPParser", "<script>x = <?= $a ?>;</script><em>", "em", 1, "tresword", "PHP inside a script"},
    {"PHPParser", "<p class=\"<?php echo $c ?>\">", "\">", 1, "mixed: tstring,tsymbol", "PHP inside a value"},
    {"PHPParser", "<?php $s = \"Hi $name, {$u->id} $a[1]\";", "$name", 1, "tphpstringvar", "variable in a string"},
    {"PHPParser", "<?php $s = \"Hi $name, {$u->id} $a[1]\";", "{$u->id}", 1, "tphpstringvar", "braced variable"},
    {"PHPParser", "<?php $s = 'no $name';", "$name", 1, "tphpstring", "no variables in single quotes"},
    {"PHPParser", "<?php\n$x = <<<EOT\nEOTX $v\n  EOT;\n$y = 1;", "EOTX", 1, "tphpstring", "heredoc goes on past a longer word"},
    {"PHPParser", "<?php\n$x = <<<EOT\nEOTX $v\n  EOT;\n$y = 1;", "$v", 1, "tphpstringvar", "heredoc variable"},
    {"PHPParser", "<?php\n$x = <<<EOT\nEOTX $v\n  EOT;\n$y = 1;", "$y", 1, "tphpvar", "code after the indented end word"},
    {"PHPParser", "<?php\n$x = <<<'N'\n$v ?>\nN;\n$y", "$v", 1, "tphpstring", "nowdoc"},
    {"PHPParser", "<?php\n$x = <<<'N'\n$v ?>\nN;\n$y", "$y", 1, "tphpvar", "after the nowdoc"},
    {"PHPParser", "<?php enum S: string { case A = 'a'; }", "enum", 1, "tphpresword", "enum"},
    {"PHPParser", "<?php $r = match($v) { default => 1 };", "match", 1, "tphpresword", "match"},
    {"PHPParser", "<?php #[Route('/x')] function f() {}", "#[", 1, "tphpsymbol", "attribute"},
    {"PHPParser", "<?php f(name: $v);", "name", 1, "tphpident", "named argument"},
    {"PHPParser", "<% x %><p>", "p", 1, "tresword", "ASP-style block"},
    // Markdown
    {"MarkdownParser", "Title\n=====", "=====", 1, "theader", "setext header"},
    {"MarkdownParser", "para\n    more", "more", 1, "tnone", "indented line in a paragraph"},
    {"MarkdownParser", "para\n\n    code", "code", 1, "tcodeblock", "indented code after a blank line"},
    {"MarkdownParser", "```\n# no header\n```\n# header", "# header", 1, "theader", "after a fenced block"},
    {"MarkdownParser", "```\n# no header\n```\n# header", "# no header", 1, "tcodeblock", "inside a fenced block"},
    {"MarkdownParser", "a snake_case_name here", "snake_case_name", 1, "tnone", "underscores inside a word"},
    {"MarkdownParser", "1. first", "1. ", 1, "tlistmarker", "ordered list"},
    {"MarkdownParser", "> quote", "> ", 1, "tquotemarker", "block quote"},
    {"MarkdownParser", "see [a](b) now", "[a](b)", 1, "tlink", "link"},
    // XML
    {"XMLParser", "<a><![CDATA[ <b> ]]></a>", "<b>", 1, "tXMLcdata", "CDATA"},
    {"XMLParser", "<a id=\"1\" n='-2.5'/>", "\"1\"", 1, "tXMLattrvalue", "a number in a value is a value"},
    {"XMLParser", "<a id=\"1\" n='-2.5'/>", "'-2.5'", 1, "tXMLattrvalue", "also in single quotes"},
    {"XMLParser", "<a><![CDATA[ <b> ]]><c/></a>", "c", 1, "tXMLident", "after CDATA"},
    {"XMLParser", "<?pi data?><a x='1'/>", "x", 1, "tXMLattrname", "after a processing instruction"},
    {"XMLParser", "<!DOCTYPE a [\n<!ENTITY e \"v\">\n]>\n<a/>", "a", 2, "tXMLident", "after a DOCTYPE subset"},
};

} // namespace

TEST(SyntaxTokens, ContextDecidesTheToken)
{
    for (const TokenCase &c : kTokenCases) {
        SCOPED_TRACE(std::string(c.Parser) + ": " + c.What);
        Highlighter h(QString::fromLatin1(c.Parser));
        const Tokenized t = TokenizeText(h, QString::fromUtf8(c.Text));
        EXPECT_EQ(TokenAt(h, t, QString::fromUtf8(c.Probe), c.Nth).toStdString(), c.Token) << c.Text;
    }
}

// The preview of a PHP fragment starts in the code state.
TEST(SyntaxTokens, PhpFragmentStartsInCode)
{
    Highlighter h(QStringLiteral("PHPParser"));
    const int code = int(h.Parser.States().indexOf(QStringLiteral("shtmlPHP")));
    ASSERT_GE(code, 0);
    const Tokenized t = TokenizeText(h, QStringLiteral("$a = 1; ?><b>"), code);
    EXPECT_EQ(TokenAt(h, t, QStringLiteral("$a"), 1), QStringLiteral("tphpvar"));
    EXPECT_EQ(TokenAt(h, t, QStringLiteral("b"), 1), QStringLiteral("tresword"));
}

// One 200 KB line of minified script or style sheet: every character gets a
// run, the line ends back in the code state with nothing left on the stack.
TEST(SyntaxTokens, LongMinifiedLinesFinishInTheirCodeState)
{
    struct Case
    {
        QString Parser;
        QString Piece;
        QStringList EndStates;
    };
    const std::vector<Case> cases = {
        {"JSParser",
         "function f(a,b){var c=a/b,d=/[a-z]+\\//g.test(a)?`x${a+`y${b}`}`:\"s\\\"\";for(var i=0;i<c;i++){d+=i%2?'a':'b'}"
         "return{k:c,l:[1,2.5e3,0x1F]}};",
         {"sjs", "sjsop"}},
        {"CSSParser",
         ".a>.b:hover,#c[href^=\"x\"]{color:rgb(1 2 3/50%);margin:-1.5em 0 .5rem;background:url(a.png) no-repeat}"
         "@media (min-width:600px){.d{top:0;--x:calc(1px + 2%);}}/*c*/.e{.f{top:0;}left:0;}",
         {"scss"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Parser.toStdString());
        QString line;
        while (line.size() < 200 * 1024)
            line += c.Piece;
        Highlighter h(c.Parser);
        const auto runs = h.Tokenize({line});
        QString joined;
        for (const TokenRun &r : runs[0]) {
            EXPECT_FALSE(r.Text.isEmpty());
            joined += r.Text;
        }
        EXPECT_EQ(joined, line);
        EXPECT_TRUE(c.EndStates.contains(h.Parser.States().value(h.State))) << h.Parser.States().value(h.State).toStdString();
        EXPECT_TRUE(h.Stack.empty()) << h.Stack.size();
    }
}

// ---------------------------------------------------------------------------
// The definitions through the text source: loading, highlighting on demand and
// re-highlighting after edits, as the editor runs them.

#include "easysource.h"

#include <random>

namespace {

// A text source with the highlighter's parser, without the URL pass (which
// recolours runs the listings know nothing of).
struct SourceRun
{
    explicit SourceRun(Highlighter &H)
    {
        Source.SetOptions(EasyDefaultSourceOptions & ~srHighlightUrls);
        Source.SetParser(&H.Parser);
    }
    TEasyEditSource Source;
};

// The token names of every character of the recorded listing, line by line
// (the listing's text is quoted with \\, \t and \").
std::vector<QStringList> GoldenCharTokens(const QString &Listing)
{
    static const QRegularExpression row(QStringLiteral("^(\\d+):(\\d+) (\\S+) \"(.*)\"$"));
    std::vector<QStringList> lines;
    for (const QString &l : Listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(l);
        if (!m.hasMatch())
            continue;
        const size_t line = size_t(m.captured(1).toInt());
        if (lines.size() < line)
            lines.resize(line);
        const QString quoted = m.captured(4);
        qsizetype chars = 0;
        for (qsizetype i = 0; i < quoted.size(); ++i, ++chars)
            if (quoted[i] == u'\\')
                ++i;
        for (qsizetype k = 0; k < chars; ++k)
            lines[line - 1] << m.captured(3);
    }
    return lines;
}

// The first line where two highlighted sources differ in text, token codes
// or end context; empty when they agree.
QString FirstDifference(const TEasyEditSource &A, const TEasyEditSource &B)
{
    const TEasyStrings &a = A.Strings(), &b = B.Strings();
    if (a.Count() != b.Count())
        return QStringLiteral("line counts %1 and %2").arg(a.Count()).arg(b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        if (a.GetStr(i) != b.GetStr(i))
            return QStringLiteral("text of line %1").arg(i + 1);
        const QString da = a.GetStrData(i).left(a.GetStr(i).size()), db = b.GetStrData(i).left(b.GetStr(i).size());
        if (da != db) {
            qsizetype k = 0;
            while (k < da.size() && k < db.size() && da[k] == db[k])
                ++k;
            return QStringLiteral("tokens of line %1 from column %2: \"%3\"").arg(i + 1).arg(k + 1).arg(a.GetStr(i));
        }
        if (a.GetState(i) != b.GetState(i) || a.GetSaveState(i) != b.GetSaveState(i)
            || a.GetSaveStateStack(i) != b.GetSaveStateStack(i))
            return QStringLiteral("end context of line %1: \"%2\"").arg(i + 1).arg(a.GetStr(i));
    }
    return {};
}

QStringList SourceLines(const TEasyEditSource &S)
{
    QStringList lines;
    for (int i = 0; i < S.Strings().Count(); ++i)
        lines << S.Strings().GetStr(i);
    return lines;
}

// Random edits of a text source as a person makes them; every edit leaves
// the caret where it was made and names itself in Log.
class Editor
{
public:
    Editor(TEasyEditSource &S, const QStringList &Fragments, quint32 Seed) : Src(S), Frags(Fragments), Rnd(Seed) {}

    void Step()
    {
        const int lines = Src.Strings().Count();
        const int y = Pick(0, qMax(lines - 1, 0));
        const int len = int(Src.Strings().GetStr(y).size());
        const int x = Pick(0, len);
        switch (Pick(0, 9)) {
        case 0:
        case 1:
        case 2: { // typing: characters that open and close things
            static const QString chars = QStringLiteral("<>/*{}()[]'\"`$#=;:.-!?&@ \\\nabcx19");
            QString t;
            for (int k = Pick(1, 3); k > 0; --k)
                t += chars[Pick(0, int(chars.size()) - 1)];
            Insert(x, y, t);
            Log << QStringLiteral("type %1 at %2:%3").arg(t, QString::number(y + 1), QString::number(x));
            break;
        }
        case 3: // a line break
            Src.JumpTo(x, y);
            Src.BreakString();
            Log << QStringLiteral("break at %1:%2").arg(y + 1).arg(x);
            break;
        case 4:
        case 5: // deleting characters, or the line break at the end
            Src.JumpTo(x, y);
            if (x == len)
                Src.JoinStrings();
            else
                Src.DeleteString(Pick(1, 6));
            Log << QStringLiteral("delete at %1:%2").arg(y + 1).arg(x);
            break;
        case 6:
        case 7: { // a block over a few lines
            const int y2 = qMin(lines - 1, y + Pick(0, 4));
            const int x2 = y2 == y ? Pick(x, len) : Pick(0, int(Src.Strings().GetStr(y2).size()));
            DeleteBlock(x, y, x2, y2);
            Log << QStringLiteral("delete block %1:%2-%3:%4").arg(y + 1).arg(x).arg(y2 + 1).arg(x2);
            break;
        }
        default: { // pasting a piece of another text of the language
            const QString &f = Frags[Pick(0, int(Frags.size()) - 1)];
            const int a = Pick(0, int(f.size()) - 1);
            const QString piece = f.mid(a, Pick(1, 300));
            Insert(x, y, piece);
            Log << QStringLiteral("paste %1 characters at %2:%3").arg(piece.size()).arg(y + 1).arg(x);
            break;
        }
        }
    }

    QStringList Log;

private:
    int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, qMax(Lo, Hi))(Rnd); }

    // Text with line breaks goes in as lines and breaks.
    void Insert(int X, int Y, QString T)
    {
        T.replace(u'\t', u' ');
        const QStringList parts = T.split(u'\n');
        for (qsizetype k = 0; k < parts.size(); ++k) {
            if (k > 0) {
                Src.JumpTo(X, Y);
                Src.BreakString();
                ++Y;
                X = 0;
            }
            if (!parts[k].isEmpty()) {
                Src.JumpTo(X, Y);
                Src.InsertString(parts[k]);
                X += int(parts[k].size());
            }
        }
    }

    // Deletes from (X1, Y1) to (X2, Y2): the rest of the first line, the
    // breaks and lines between, and the start of the last line.
    void DeleteBlock(int X1, int Y1, int X2, int Y2)
    {
        if (Y1 == Y2) {
            Src.JumpTo(X1, Y1);
            Src.DeleteString(X2 - X1);
            return;
        }
        int drop = X2;
        for (int k = Y1 + 1; k < Y2; ++k)
            drop += int(Src.Strings().GetStr(k).size());
        Src.JumpTo(X1, Y1);
        Src.DeleteString(EasyMaxInt);
        for (int k = Y1; k < Y2; ++k) {
            Src.JumpTo(X1, Y1);
            Src.JoinStrings();
        }
        Src.JumpTo(X1, Y1);
        Src.DeleteString(drop);
    }

    TEasyEditSource &Src;
    const QStringList &Frags;
    std::mt19937 Rnd;
};

} // namespace

// Each sample loaded into a text source and highlighted in full carries the
// recorded tokens on every character.
TEST(SyntaxSource, FullHighlightMatchesTheRecordedTokens)
{
    for (const QString &path : Samples()) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        Highlighter h(ParserForSample(path));
        SourceRun run(h);
        run.Source.Strings().SetText(ReadAll(path));
        run.Source.ParseToLine(EasyMaxInt);
        const std::vector<QStringList> want = GoldenCharTokens(ReadAll(path + QStringLiteral(".tokens")));
        const TEasyStrings &s = run.Source.Strings();
        ASSERT_EQ(size_t(s.Count()), want.size());
        for (int i = 0; i < s.Count(); ++i) {
            QStringList got;
            for (int c = 1; c <= s.GetStr(i).size(); ++c)
                got << h.TokenName(s.GetData(i, c));
            if (got != want[size_t(i)]) {
                qsizetype k = 0;
                while (k < got.size() && got[k] == want[size_t(i)].value(k))
                    ++k;
                ADD_FAILURE() << "line " << i + 1 << " column " << k + 1 << ": want "
                              << want[size_t(i)].value(k).toStdString() << ", got " << got.value(k).toStdString();
                break;
            }
        }
    }
}

// Random edits (typing, line breaks, deletes, block deletes, pastes from the
// language's texts) with the screen highlighted after each, then the rest:
// the tokens equal a fresh source's full highlight of the same text.
TEST(SyntaxSource, HighlightAfterEditsEqualsAFreshHighlight)
{
    const QStringList samples = Samples();
    std::map<QString, QStringList> byParser;
    for (const QString &path : samples)
        byParser[ParserForSample(path)] << ReadAll(path);
    for (const QString &path : samples) {
        const QString name = ParserForSample(path);
        for (quint32 seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(QStringLiteral("%1, seed %2").arg(QFileInfo(path).fileName()).arg(seed).toStdString());
            Highlighter h(name);
            SourceRun edited(h);
            edited.Source.Strings().SetText(ReadAll(path));
            edited.Source.ParseToLine(EasyMaxInt);
            Editor ed(edited.Source, byParser[name], seed * 7919u + quint32(qHash(path)));
            for (int round = 0; round < 4; ++round) {
                for (int k = 0; k < 12; ++k) {
                    ed.Step();
                    const int y = edited.Source.CurrentPosition().y();
                    edited.Source.ParseToLine(qMax(0, y - 10) + 40); // the screen
                }
                edited.Source.ParseToLine(EasyMaxInt);
                SourceRun fresh(h);
                fresh.Source.Strings().Assign(SourceLines(edited.Source));
                fresh.Source.ParseToLine(EasyMaxInt);
                const QString diff = FirstDifference(edited.Source, fresh.Source);
                if (!diff.isEmpty()) {
                    ADD_FAILURE() << diff.toStdString() << "\n  after: " << ed.Log.join(QStringLiteral("; ")).toStdString();
                    break;
                }
            }
        }
    }
}

// The same text with CR LF and with LF line breaks, loaded into a text
// source, gets the same tokens and end contexts.
TEST(SyntaxSource, CrLfAndLfTextsGiveTheSameTokens)
{
    for (const QString &path : Samples()) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        Highlighter h(ParserForSample(path));
        QString text = ReadAll(path);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        SourceRun lf(h), crlf(h);
        lf.Source.Strings().SetText(text);
        crlf.Source.Strings().SetText(QString(text).replace(u'\n', QStringLiteral("\r\n")));
        lf.Source.ParseToLine(EasyMaxInt);
        crlf.Source.ParseToLine(EasyMaxInt);
        EXPECT_EQ(FirstDifference(crlf.Source, lf.Source).toStdString(), "");
    }
}

// A line longer than a slice is tokenised a slice per call, resumed where it
// stopped; an edit meanwhile starts it again. Once done, the tokens equal a
// fresh source's full highlight, also on the lines after it.
TEST(SyntaxSource, ALongLineTokenisedInSlicesEqualsAFullHighlight)
{
    const int slice = TCustomEasyEditSource::LineParseSlice;
    struct TCase
    {
        const char *Parser;
        const char *Unit; // repeated into one long line
        const char *After; // the lines after it
    };
    const TCase cases[] = {
        {"JSParser", "var a1=function(b){return b+'s';}; ", "let x = 1; // done\nfunction f() {}\n"},
        {"HTMLParser", "<div class=\"a\"><span>x</span></div>", "<p>after</p>\n<script>var a;</script>\n"},
        {"CSSParser", "a{color:red;margin:0 1px}", "b { padding: 0; }\n"},
        {"PHPParser", "<?php $a=1; echo \"x$a\"; ?><b>t</b>", "<?php\n$b = 2;\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Parser);
        QString longLine;
        while (longLine.size() <= 3 * slice)
            longLine += QString::fromUtf8(c.Unit);
        const QString text = longLine + u'\n' + QString::fromUtf8(c.After);
        Highlighter h(QString::fromLatin1(c.Parser));
        ASSERT_TRUE(h.Ok());
        SourceRun sliced(h);
        sliced.Source.Strings().SetText(text);
        ASSERT_EQ(sliced.Source.Strings().GetStr(0), longLine);
        // One slice of the long line per call.
        sliced.Source.ParseToLineInSlices(EasyMaxInt);
        const quint64 before = sliced.Source.TokenisedCharCount();
        sliced.Source.ParseToLineInSlices(EasyMaxInt);
        EXPECT_TRUE(sliced.Source.LineParsePending());
        EXPECT_LE(sliced.Source.TokenisedCharCount() - before, quint64(slice) + 64) << "one slice per call";
        // An edit in the middle of the long line, then the rest in slices,
        // from a restart point shortly before the edit: the part before it
        // is not tokenised again.
        const int mid = int(longLine.size() / 2);
        sliced.Source.JumpTo(mid, 0);
        const quint64 beforeEdit = sliced.Source.TokenisedCharCount();
        sliced.Source.InsertString(QStringLiteral("x"));
        int calls = 0;
        while ((sliced.Source.LineParsePending() || sliced.Source.ParserStr() < sliced.Source.Strings().Count()) &&
               calls < 1000) {
            sliced.Source.ParseToLineInSlices(EasyMaxInt);
            ++calls;
        }
        const quint64 work = sliced.Source.TokenisedCharCount() - beforeEdit;
        const quint64 rest = quint64(longLine.size() - mid) + 1;
        EXPECT_GE(work, rest);
        EXPECT_LE(work, rest + quint64(TCustomEasyEditSource::RestartEvery + TCustomEasyEditSource::RestartMargin) + 200)
            << "characters tokenised after the edit";
        SourceRun fresh(h);
        fresh.Source.Strings().Assign(SourceLines(sliced.Source));
        fresh.Source.ParseToLine(EasyMaxInt);
        EXPECT_EQ(FirstDifference(sliced.Source, fresh.Source), QString());
    }
}

// Slices of about Units characters end with whole lines, carry the state of
// a comment or string open across their ends, and come to the same tokens as
// one full highlight.
TEST(SyntaxSource, SlicesOfBoundedCharactersEndWithWholeLinesAndEqualAFullHighlight)
{
    struct TCase
    {
        const char *Parser;
        const char *Lines; // repeated, line breaks included
    };
    const TCase cases[] = {
        {"JSParser", "var a = 'x'; /* open\n still comment */ let b = `t\n${a}`;\n"},
        {"HTMLParser", "<div class=\"a\"><!-- c\n--><span>x</span></div>\n<script>var s = 1;\n</script>\n"},
        {"CSSParser", "a { color: red; /* c\n */ margin: 0 }\n"},
        {"PHPParser", "<b>t</b><?php $a = \"x\n$b\"; /* c\n */ ?>\n"},
    };
    const qint64 units = 500;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Parser);
        QString text;
        while (text.size() < 20000)
            text += QString::fromUtf8(c.Lines);
        Highlighter h(QString::fromLatin1(c.Parser));
        ASSERT_TRUE(h.Ok());
        SourceRun sliced(h);
        sliced.Source.Strings().SetText(text);
        const TEasyStrings &lines = sliced.Source.Strings();
        int longest = 0;
        for (int i = 0; i < lines.Count(); ++i)
            longest = std::max(longest, int(lines.GetStr(i).size()) + 1);
        int calls = 0;
        while (sliced.Source.ParserStr() < lines.Count() && calls < 10000) {
            const int before = sliced.Source.ParserStr();
            const quint64 chars = sliced.Source.TokenisedCharCount();
            sliced.Source.ParseToLineInSlices(EasyMaxInt, units);
            ++calls;
            ASSERT_GT(sliced.Source.ParserStr(), before) << "each slice moves on";
            EXPECT_FALSE(sliced.Source.LineParsePending()) << "a slice ends with a whole line";
            EXPECT_LE(sliced.Source.TokenisedCharCount() - chars, quint64(units + longest));
        }
        EXPECT_GE(calls, int(text.size() / units) / 2) << "the text went in many slices";
        SourceRun fresh(h);
        fresh.Source.Strings().SetText(text);
        fresh.Source.ParseToLine(EasyMaxInt);
        EXPECT_EQ(FirstDifference(sliced.Source, fresh.Source), QString());
    }
}

namespace {

// Where two sources' tokens or end contexts first differ, with a little of
// the text there (long lines are not printed whole).
QString LongLineDifference(const TEasyEditSource &A, const TEasyEditSource &B)
{
    const TEasyStrings &a = A.Strings(), &b = B.Strings();
    if (a.Count() != b.Count())
        return QStringLiteral("line counts %1 and %2").arg(a.Count()).arg(b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const QString text = a.GetStr(i);
        if (text != b.GetStr(i))
            return QStringLiteral("text of line %1").arg(i + 1);
        const QString da = a.GetStrData(i).left(text.size()), db = b.GetStrData(i).left(text.size());
        if (da != db) {
            qsizetype k = 0;
            while (k < da.size() && k < db.size() && da[k] == db[k])
                ++k;
            return QStringLiteral("tokens of line %1 from column %2 (%3 and %4): \"%5\"")
                .arg(i + 1).arg(k + 1).arg(k < da.size() ? int(da[k].unicode()) : -1)
                .arg(k < db.size() ? int(db[k].unicode()) : -1).arg(text.mid(std::max<qsizetype>(k - 20, 0), 40));
        }
        if (a.GetState(i) != b.GetState(i) || a.GetSaveState(i) != b.GetSaveState(i)
            || a.GetSaveStateStack(i) != b.GetSaveStateStack(i))
            return QStringLiteral("end context of line %1").arg(i + 1);
    }
    return {};
}

} // namespace

// An edit inside a long line tokenised to its end: the line is tokenised
// again from shortly before the edit and, where the context meets that of
// its last tokenising again, no further: the tokens after that stay, moved
// with the text. An edit that changes what follows (a comment or a string
// opened) goes on to the line's end. Either way tokens and end contexts
// equal a fresh full highlight, with addresses highlighted or not, and
// after undo.
TEST(SyntaxSource, AnEditInALongLineKeepsTheTokensPastIt)
{
    const int slice = TCustomEasyEditSource::LineParseSlice;
    struct TCase
    {
        const char *Parser;
        const char *Unit;
        const char *After;
    };
    const TCase cases[] = {
        {"JSParser", "var a1=function(b){return b+'s';}; /* see http://a.example/x */ ", "let x = 1;\n"},
        {"HTMLParser", "<div class=\"a\"><a href=\"http://a.example/\">x</a></div>", "<p>after</p>\n"},
        {"CSSParser", "a{color:red;margin:0 1px}", "b { padding: 0; }\n"},
        {"PHPParser", "<?php $a=1; echo \"x$a\"; ?><b>t</b>", "<?php\n$b = 2;\n"},
    };
    struct TEdit
    {
        const char *Name;
        double At; // of the line's length
        int Removed;
        const char *Text;
        bool Kept; // the tokens past the edit stay
    };
    const TEdit edits[] = {
        {"a letter in the middle", 0.5, 0, "x", true},
        {"a letter near the start", 0.002, 0, "q", true},
        {"a letter at the start", 0.0, 0, "z", true},
        {"a letter near the end", 0.999, 0, "y", true},
        {"a deleted letter", 0.25, 1, "", false},
        {"a replaced word", 0.7, 3, "abcdef", false},
        {"a comment opened", 0.4, 0, "/*", false},
        {"a string opened", 0.6, 0, "\"", false},
        {"a tag opened", 0.3, 0, "<b ", false},
    };
    // From the restart point before the edit to the first point past it.
    const quint64 near = 2 * quint64(TCustomEasyEditSource::RestartEvery + TCustomEasyEditSource::RestartMargin) + 256;
    for (const TCase &c : cases) {
        for (const bool urls : {false, true}) {
            SCOPED_TRACE(std::string(c.Parser) + (urls ? " with addresses" : ""));
            QString longLine;
            while (longLine.size() <= 3 * slice)
                longLine += QString::fromUtf8(c.Unit);
            Highlighter h(QString::fromLatin1(c.Parser));
            ASSERT_TRUE(h.Ok());
            SourceRun run(h);
            TEasyEditSource &src = run.Source;
            if (urls)
                src.SetOptions(src.Options() | srHighlightUrls);
            src.Strings().SetText(longLine + u'\n' + QString::fromUtf8(c.After));
            src.ParseToLine(EasyMaxInt);
            auto finish = [&src] {
                for (int calls = 0;
                     (src.LineParsePending() || src.ParserStr() < src.Strings().Count()) && calls < 1000; ++calls)
                    src.ParseToLineInSlices(EasyMaxInt);
            };
            auto check = [&](const char *what) {
                SourceRun fresh(h);
                fresh.Source.SetOptions(src.Options());
                fresh.Source.Strings().Assign(SourceLines(src));
                fresh.Source.ParseToLine(EasyMaxInt);
                const QString diff = LongLineDifference(src, fresh.Source);
                EXPECT_EQ(diff.toStdString(), "") << what;
            };
            for (const TEdit &e : edits) {
                SCOPED_TRACE(e.Name);
                const int len = int(src.Strings().GetStr(0).size());
                src.JumpTo(std::min(int(e.At * len), len - e.Removed), 0);
                const quint64 tokenised = src.TokenisedCharCount(), kept = src.KeptTokenCharCount();
                if (e.Removed > 0)
                    src.DeleteString(e.Removed);
                if (*e.Text)
                    src.InsertString(QString::fromUtf8(e.Text));
                finish();
                const quint64 work = src.TokenisedCharCount() - tokenised;
                if (e.Kept) {
                    EXPECT_LE(work, (e.Removed > 0 ? 2 : 1) * near) << "characters tokenised";
                    EXPECT_GT(src.KeptTokenCharCount() - kept, quint64(len) * (1 - e.At) - near);
                }
                check("after the edit");
                // Undo: the edit taken back is tokenised the same way.
                const quint64 beforeUndo = src.TokenisedCharCount();
                while (src.UndoAvailable())
                    src.Undo();
                finish();
                if (e.Kept)
                    EXPECT_LE(src.TokenisedCharCount() - beforeUndo, 2 * near) << "characters tokenised by undo";
                check("after undo");
                ASSERT_EQ(src.Strings().GetStr(0), longLine);
            }
        }
    }
}
