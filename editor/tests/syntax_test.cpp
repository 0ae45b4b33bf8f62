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
        }
        EXPECT_GT(ruleLines, 0);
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
