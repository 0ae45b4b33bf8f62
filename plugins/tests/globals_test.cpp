// The global functions as a script calls them: commands run with their
// output in a holder, regular expressions as pcre2grep finds them, files
// written and read in the encodings of their codes, and the prompts.
#include "pluginfixture.h"
#include "pluginscript.h"

#include <QJSEngine>
#include <QProcess>

namespace {

// The fixture loads one enabled plug-in, "g", named G, whose script defines h. SetUp fails unless
// exactly one script was loaded.
class ScriptGlobalsTest : public PluginFolderTest
{
protected:
    void SetUp() override
    {
        PluginFolderTest::SetUp();
        Plugin(QStringLiteral("g"), "name=G\nenabled=1\n", "var h = {};\n");
        LoadAllPlugins({});
        ASSERT_EQ(PluginScripts.size(), 1);
    }
    // Runs Code in the plug-in's engine; its value as text (errors too).
    QString Eval(const QString &Code)
    {
        const QJSValue v = PluginScripts[0]->Engine()->evaluate(Code);
        // Thrown errors are prefixed with "error: ", so tests can tell them from ordinary results.
        return v.isError() ? QStringLiteral("error: ") + v.toString() : v.toString();
    }
    QString Path(const QString &Name) const { return FDir.path() + u'/' + Name; }
};

QByteArray Bytes(const QString &FileName)
{
    QFile f(FileName);
    // An unreadable file yields a marker text rather than empty bytes, so it can never match an
    // expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST_F(ScriptGlobalsTest, ExecuteCommandFillsItsHolder)
{
    const struct
    {
        const char *Code, *Result;
    } table[] = {
        {"var h = {}; ExecuteCommand('printf abc', h) + '|' + h.value", "true|abc"},
        // Standard error comes on the same channel; the exit code is not
        // the result.
        {"var h = {}; ExecuteCommand('sh -c \"printf out; printf err >&2; exit 3\"', h) + '|' + h.value",
         "true|outerr"},
        {"var h = {}; ExecuteCommand('printf \"caf\\\\303\\\\251\"', h) + '|' + h.value", "true|caf\u00e9"},
        {"var h = {value: 'old'}; ExecuteCommand('/nonexistent/program', h) + '|' + h.value", "false|"},
    };
    // Each row prints its code on failure. In the third row, the octal escapes are the UTF-8 bytes
    // of é, so the output is decoded as UTF-8. In the last row, a missing program gives false and
    // the holder's old value is replaced with an empty text.
    for (const auto &row : table)
        EXPECT_EQ(Eval(QString::fromUtf8(row.Code)), QString::fromUtf8(row.Result)) << row.Code;
}

TEST_F(ScriptGlobalsTest, RegexMatchAllFindsWhatPcre2grepFinds)
{
    const QString subject = QStringLiteral("Mail ann@example.com, BOB@Example.org and 42 or 7 caf\u00e9s; "
                                           "ann@example.com again, \u00c9t\u00e9 2024");
    // The subject is written as UTF-8 for pcre2grep to search and is also set as a script global,
    // so both see the same text.
    QFile file(Path(QStringLiteral("subject.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(subject.toUtf8());
    file.close();
    PluginScripts[0]->Engine()->globalObject().setProperty(QStringLiteral("subject"), subject);
    const struct
    {
        const char *Pattern;
        bool IgnoreCase;
    } table[] = {
        {"[a-z]+@[a-z]+\\.[a-z]+", false}, {"[a-z]+@[a-z]+\\.[a-z]+", true}, {"\\d+", false},
        {"\\w+\u00e9", false},             {"\u00e9t\u00e9", true},          {"(\\w+)@(\\w+)", false},
        {"z{3}", false},
    };
    for (const auto &row : table) {
        const QString pattern = QString::fromUtf8(row.Pattern);
        SCOPED_TRACE(pattern.toStdString());
        QProcess grep;
        // -o prints each match on its own line, -u turns on UTF mode and -i ignores case.
        QStringList args{QStringLiteral("-o"), QStringLiteral("-u")};
        if (row.IgnoreCase)
            args << QStringLiteral("-i");
        // Script expressions match Unicode letters as word characters.
        grep.start(QStringLiteral("pcre2grep"), args << QStringLiteral("(*UCP)") + pattern << file.fileName());
        ASSERT_TRUE(grep.waitForFinished(10000));
        // The list is empty when nothing matches, as with "z{3}".
        QStringList expected = QString::fromUtf8(grep.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        PluginScripts[0]->Engine()->globalObject().setProperty(QStringLiteral("pattern"), pattern);
        // RegexMatchAll fills m.value with arrays holding the match and then its groups, and
        // p.value with the matching positions. Each line is built as match@position/groups.
        const QString code = QStringLiteral("var m = {value: 'untouched'}, p = {value: 'untouched'};\n"
                                            "var found = RegexMatchAll(subject, pattern, %1, m, p);\n"
                                            "found ? m.value.map(function (r, i) {\n"
                                            "  return r[0] + '@' + p.value[i][0] + (r.length > 1 ? '/' + r.slice(1).join('/') : '');\n"
                                            "}).join('\\n') : 'none ' + m.value + ' ' + p.value")
                                 .arg(row.IgnoreCase ? QStringLiteral("true") : QStringLiteral("false"));
        const QStringList got = Eval(code).split(u'\n');
        if (expected.isEmpty()) {
            // No match: false, and the holders stay as they were.
            EXPECT_EQ(got, QStringList{QStringLiteral("none untouched untouched")});
            continue;
        }
        QStringList texts;
        for (const QString &line : got) {
            const QString match = line.section(u'@', 0, -2);
            const int position = line.section(u'@', -1).section(u'/', 0, 0).toInt();
            texts << match;
            // Positions are 1-based, as the script sees them.
            EXPECT_EQ(subject.mid(position - 1, match.size()), match) << line.toStdString();
        }
        EXPECT_EQ(texts, expected);
    }
    // The groups of a match follow the whole match.
    EXPECT_EQ(Eval(QStringLiteral("var m = {}, p = {}; RegexMatchAll('x ab@cd', '(\\\\w+)@(\\\\w+)', false, m, p);"
                                  "m.value[0].join(',') + ' ' + p.value[0].join(',')")),
              QStringLiteral("ab@cd,ab,cd 3,3,6"));
}

TEST_F(ScriptGlobalsTest, FilesInTheEncodingsOfTheirCodes)
{
    const QString text = QStringLiteral("caf\u00e9");
    const struct
    {
        int Code;
        QByteArray Bytes;
    } writes[] = {
        {0, "caf\xe9"},
        {1, "\xef\xbb\xbf" "caf\xc3\xa9"},
        {2, "caf\xc3\xa9"},
        {3, QByteArray("\xff\xfe" "c\0a\0f\0\xe9\0", 10)},
        {7, "caf\xe9"},
        {-1, "caf\xe9"},
    };
    PluginScripts[0]->Engine()->globalObject().setProperty(QStringLiteral("text"), text);
    // Code 0 writes é as the single byte 0xE9, code 1 writes UTF-8 with a BOM, code 2 writes UTF-8
    // without one and code 3 writes UTF-16LE with a BOM. Codes 7 and -1 write the same bytes as 0.
    // Each file is then read back with its own code.
    for (const auto &row : writes) {
        SCOPED_TRACE(row.Code);
        // The file name uses Code + 1, so code -1 writes w0.txt and code 3 writes w4.txt.
        const QString file = Path(QStringLiteral("w%1.txt").arg(row.Code + 1));
        EXPECT_EQ(Eval(QStringLiteral("SaveStringToFile(text, '%1', %2)").arg(file).arg(row.Code)),
                  QStringLiteral("true"));
        EXPECT_EQ(Bytes(file), row.Bytes);
        EXPECT_EQ(Eval(QStringLiteral("LoadStringFromFile('%1', %2)").arg(file).arg(row.Code)), text);
    }
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QString Text;
        int Code;
    } detected[] = {
        {"utf8.txt", "caf\xc3\xa9", text, 2},
        {"ascii.txt", "plain", QStringLiteral("plain"), 0},
        {"bom.txt", "\xef\xbb\xbf" "caf\xc3\xa9", text, 1},
        {"utf16.txt", QByteArray("\xff\xfe" "c\0a\0f\0\xe9\0", 10), text, 3},
        {"ansi.txt", "caf\xe9", text, 0},
    };
    // Plain ASCII reports code 0. A lone 0xE9 is not valid UTF-8, so ansi.txt also reports 0 and
    // still reads as café.
    for (const auto &row : detected) {
        SCOPED_TRACE(row.Name);
        QFile f(Path(QString::fromUtf8(row.Name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.Bytes);
        f.close();
        EXPECT_EQ(Eval(QStringLiteral("var e = {value: -1}; LoadStringFromFileDetectEncoding('%1', e) + '|' + e.value")
                           .arg(f.fileName())),
                  row.Text + u'|' + QString::number(row.Code));
    }
    // A file that cannot be read is an error of the script; a plain load
    // gives an empty text.
    EXPECT_TRUE(Eval(QStringLiteral("var e = {}; LoadStringFromFileDetectEncoding('%1', e)")
                         .arg(Path(QStringLiteral("missing.txt"))))
                    .startsWith(QStringLiteral("error: ")));
    // Loading a missing file gives an empty text, and saving into a missing folder returns false.
    EXPECT_EQ(Eval(QStringLiteral("LoadStringFromFile('%1', 2)").arg(Path(QStringLiteral("missing.txt")))), QString());
    EXPECT_EQ(Eval(QStringLiteral("SaveStringToFile('x', '%1', 2)").arg(Path(QStringLiteral("no/such/dir/x.txt")))),
              QStringLiteral("false"));
}

TEST_F(ScriptGlobalsTest, PromptsAnswered)
{
    QStringList asked;
    QString answer;
    bool ok = true;
    // The host hook records the caption, prompt and default of each call, then answers with the
    // current answer and Ok flag.
    PluginHost().Input = [&](const QString &Caption, const QString &Prompt, const QString &Default, bool &Ok) {
        asked << Caption + u'|' + Prompt + u'|' + Default;
        Ok = ok;
        return answer;
    };
    const struct
    {
        const char *Case;
        bool Ok;
        QString Answer, Result;
    } table[] = {
        {"answered", true, QStringLiteral("typed"), QStringLiteral("typed")},
        {"emptied", true, QString(), QString()},
        {"cancelled: empty, not the default", false, QStringLiteral("typed"), QString()},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Case);
        asked.clear();
        ok = row.Ok;
        answer = row.Answer;
        // The caption is the plug-in's name, G, from the settings text written in SetUp.
        EXPECT_EQ(Eval(QStringLiteral("Prompt('Name?', 'default')")), row.Result);
        EXPECT_EQ(asked, QStringList{QStringLiteral("G|Name?|default")});
    }
    // Without a host that asks, a prompt is cancelled.
    PluginHost().Input = nullptr;
    EXPECT_EQ(Eval(QStringLiteral("Prompt('Name?', 'default')")), QString());
}

TEST_F(ScriptGlobalsTest, BitmapsLoadByTheirContent)
{
    // A red 3x2 image is saved as PNG under a .dat name, and plain text under a .png name.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The name says nothing: the first bytes decide.
    ASSERT_TRUE(image.save(Path(QStringLiteral("picture.dat")), "PNG"));
    QFile text(Path(QStringLiteral("text.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_EQ(Eval(QStringLiteral("var b = new TBitmap(); LoadFileToBitmap('%1', b) + ' ' + b.Width + 'x' + b.height")
                       .arg(Path(QStringLiteral("picture.dat")))),
              QStringLiteral("true 3x2"));
    // A failed load leaves the bitmap empty, so its Width reads 0.
    EXPECT_EQ(Eval(QStringLiteral("var c = new TBitmap(); LoadFileToBitmap('%1', c) + ' ' + c.Width")
                       .arg(text.fileName())),
              QStringLiteral("false 0"));
}

// A string list saved and loaded in the encodings of their codes; a file
// that cannot be read is a script error.
TEST_F(ScriptGlobalsTest, StringListsInTheEncodingsOfTheirCodes)
{
    // Every line, the last one included, ends in CR LF. In UTF-16 each character takes two bytes,
    // so the two lines come to 20 bytes with the BOM.
    const struct
    {
        int Code;
        QByteArray Bytes;
    } table[] = {
        {0, "caf\xe9\r\nb\r\n"},
        {1, "\xef\xbb\xbf" "caf\xc3\xa9\r\nb\r\n"},
        {2, "caf\xc3\xa9\r\nb\r\n"},
        {3, QByteArray("\xff\xfe" "c\0a\0f\0\xe9\0\r\0\n\0b\0\r\0\n\0", 20)},
        {7, "caf\xe9\r\nb\r\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Code);
        const QString file = Path(QStringLiteral("list%1.txt").arg(row.Code));
        EXPECT_EQ(Eval(QStringLiteral("var l = new TStringList(); l.Add('caf\\u00e9'); l.Add('b'); "
                                      "l.SaveToFileWithEncoding('%1', %2); 'ok'").arg(file).arg(row.Code)),
                  QStringLiteral("ok"));
        EXPECT_EQ(Bytes(file), row.Bytes);
        // The list is created with TStringList.Create() here and with new TStringList above.
        EXPECT_EQ(Eval(QStringLiteral("var m = TStringList.Create(); m.LoadFromFileWithEncoding('%1', %2); "
                                      "m.Count + ':' + m.Strings(0) + ',' + m.Strings(1)").arg(file).arg(row.Code)),
                  QStringLiteral("2:caf\u00e9,b"));
    }
    // Loading a missing file into a string list raises a script error.
    EXPECT_TRUE(Eval(QStringLiteral("new TStringList().LoadFromFileWithEncoding('%1', 2)").arg(Path(QStringLiteral("none.txt"))))
                    .startsWith(QStringLiteral("error: ")));
}
