// The PHP caret context and Go to Declaration, over a fake editor whose
// token styles follow the text (variables, names, symbols, blanks).
#include "phpcaret.h"

#include "codetext.h"
#include "easystrings.h"
#include "langutil_funccall.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString Dir = QStringLiteral(TEST_DATA_DIR "/phpdecl");

// Builds the text and caret from a marked string. It derives token styles from the characters
// before a position instead of from a lexer.
class FakeEditor : public TPhpCaretEditor
{
public:
    // "|" marks the caret.
    // The code text always breaks lines with CR LF, whatever the file uses;
    // Break is the break of the marked text given.
    FakeEditor(const QString &Marked, const QString &Break = QStringLiteral("\r\n"))
    {
        QString t = Marked;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1String("\n"), Break);
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const int bar = int(t.indexOf(u'|'));
        t.remove(bar, 1);
        FSelText = t.left(bar);
        // Turns the caret index in the LF form into one in the CR LF text by adding one per LF
        // before the caret. For example, "a\nb|" gives bar 3 and FSel 4 in "a\r\nb".
        FSel = bar + int(FSelText.count(u'\n'));
        t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        FText = t;
    }
    QString Text() const override { return FText; }
    int SelStart() const override { return FSel; }
    int SelLength() const override { return 0; }
    // Steps back over blanks and breaks, then looks at the character before. After a run of
    // letters, digits and underscores, the style is tphpvar if a $ precedes the run and tphpident
    // if not. Any other character gives tphpsymbol, and reaching the start of the text gives an
    // empty style. For example, "$fo" gives tphpvar.
    QString StyleAt(int Position) const override
    {
        int p = std::min(Position, int(FText.size()));
        while (p >= 1 && (FText[p - 1] == u' ' || FText[p - 1] == u'\r' || FText[p - 1] == u'\n'))
            --p;
        if (p < 1)
            return QString();
        const QChar c = FText[p - 1];
        if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            int s = p;
            while (s >= 1 && (FText[s - 1].isLetterOrNumber() || FText[s - 1] == u'_'))
                --s;
            return s >= 1 && FText[s - 1] == u'$' ? QStringLiteral("tphpvar") : QStringLiteral("tphpident");
        }
        return QStringLiteral("tphpsymbol");
    }
    // A zero-based column counted in the LF form: the characters after the last LF before the
    // caret. With no LF, lastIndexOf gives -1 and the column is the whole length.
    int CaretColumn() const override { return int(FSelText.size() - FSelText.lastIndexOf(u'\n') - 1); }
    int LineEndColumn() const override
    {
        // The line start is taken from the LF form of the text before the caret, and searching the
        // LF copy from there finds the line's end. The result is the length of the caret's line.
        const qsizetype lineStart = FSelText.lastIndexOf(u'\n') + 1;
        QString plain = FText;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const qsizetype end = plain.indexOf(u'\n', lineStart);
        return int((end < 0 ? plain.size() : end) - lineStart);
    }

private:
    QString FText, FSelText;
    int FSel = 0;
};

// Gives an empty string when the fixture cannot be opened, so the test fails on its expectations
// instead of on the read.
QString Read(const QString &Name)
{
    QFile f(Dir + u'/' + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Names(const TPhpItems &Items)
{
    QStringList r;
    for (const TPhpItem &it : Items)
        r << it.Name;
    return r;
}

// One class with a constant, public, private and static properties, and instance and static
// methods. The caret sits after $this-> inside f, and the member test rewrites that spot for the
// other operators.
const QString Classes = QStringLiteral("<?php\nclass Foo {\n  const K = 1;\n  public $p;\n  private $q;\n"
                                       "  public static $s;\n  public function m() {}\n"
                                       "  public static function make() {}\n"
                                       "  function f() { $this->| }\n}\n");

} // namespace

TEST(PhpCaretContext, KindsAtTheCaret)
{
    struct Case
    {
        const char *Text;
        int Kind; // with base 18
        const char *Word;
    } cases[] = {
        {"<?php\n$foo = 1;\necho $fo|;", 18, "fo"},
        {"<?php\nclass A extends |", PhpKindExtends, ""},
        {"<?php\nclass A extends Ba|", PhpKindExtends, "Ba"},
        {"<?php\n$x = new Fo|", 22, "Fo"},
        {"<?php\nclass A {\n  use Tr|", PhpKindTraitUse, "Tr"},
        {"<?php\nuse Li|", PhpKindNamespaceUse, "Li"},
        {"<?php\necho strl|", 19, "strl"},
    };
    for (const Case &c : cases) {
        // Each case runs with both breaks, so the kind and word found must not depend on line
        // endings.
        for (const QString &brk : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
            SCOPED_TRACE(c.Text);
            FakeEditor e(QString::fromUtf8(c.Text), brk);
            TPhpCaretContext ctx;
            ctx.Kind = 18;
            ASSERT_TRUE(GetPhpCaretContext(e, true, true, false, {}, QStringLiteral("*x"), {}, ctx));
            EXPECT_EQ(ctx.Kind, c.Kind);
            EXPECT_EQ(ctx.Word, QString::fromUtf8(c.Word));
            if (!ctx.Word.isEmpty()) {
                // WordStart is one-based: the word is read back from the CR LF text starting at
                // WordStart - 1.
                EXPECT_EQ(e.Text().mid(ctx.WordStart - 1, ctx.Word.size()), ctx.Word);
            }
        }
    }
}

TEST(PhpCaretContext, MemberFiltersByOperator)
{
    struct Case
    {
        QString Text;
        QStringList Names;
    } cases[] = {
        // After "$this->": non-static members of any scope.
        {Classes, {QStringLiteral("$p"), QStringLiteral("$q"), QStringLiteral("m"), QStringLiteral("f")}},
        // After "Foo::": static members and constants.
        {QString(Classes).replace(QLatin1String("$this->|"), QLatin1String("")) + QStringLiteral("Foo::|"),
         {QStringLiteral("K"), QStringLiteral("$s"), QStringLiteral("make")}},
        // After "$o->": public non-static members and static functions.
        {QString(Classes).replace(QLatin1String("$this->|"), QLatin1String(""))
             + QStringLiteral("$o = new Foo();\n$o->|"),
         {QStringLiteral("$p"), QStringLiteral("m"), QStringLiteral("make"), QStringLiteral("f")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        FakeEditor e(c.Text);
        TPhpCaretContext ctx;
        ctx.Kind = 18;
        ASSERT_TRUE(GetPhpCaretContext(e, true, true, false, {}, QStringLiteral("*x"), {}, ctx));
        // All three operators give kind 20; only the member list changes with the operator.
        EXPECT_EQ(ctx.Kind, 20);
        QStringList names = Names(ctx.Items);
        // Both lists are sorted, so only the set of members is checked, not their order.
        names.sort();
        QStringList expected = c.Names;
        expected.sort();
        EXPECT_EQ(names, expected);
    }
}

TEST(PhpCaretContext, DocumentWordsComeThroughTheCollector)
{
    FakeEditor e(QStringLiteral("<?php\n$u->save();\n$u->|"));
    // The collector is asked with the object text including its arrow. The word "save(" it returns
    // comes back as the item "save()".
    TCollectMemberWords collect = [](const QString &, const QString &Object, int, QStringList &Words) {
        if (Object == QLatin1String("$u->"))
            Words << QStringLiteral("save(") << QStringLiteral("name");
    };
    TPhpCaretContext ctx;
    ctx.Kind = 18;
    ASSERT_TRUE(GetPhpCaretContext(e, true, true, false, {}, QStringLiteral("*x"), collect, ctx));
    EXPECT_EQ(Names(ctx.Items), QStringList({QStringLiteral("save()"), QStringLiteral("name")}));
    EXPECT_EQ(ctx.Items[0].ItemType, pitSourceTextItem);
    EXPECT_EQ(ctx.Items[0].Contents, QStringLiteral("%source text item%"));
}

TEST(PhpDeclaration, NewClassInAnotherFileAndFirstAssignment)
{
    // Both breaks are tried, and the positions returned must fit the CR LF text the editor
    // exposes.
    for (const QString &brk : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        SCOPED_TRACE(brk.size() == 2 ? "CR LF" : "LF");
        const QString main = Read(QStringLiteral("main.php"));
        const QString file = Dir + QLatin1String("/main.php");
        int pos = 0;
        QString decl;
        {
            FakeEditor e(QString(main).replace(QLatin1String("new Foo"), QLatin1String("new Fo|o")), brk);
            ASSERT_TRUE(FindPhpDeclaration(e, 18, file, {}, {}, pos, decl));
            EXPECT_TRUE(decl.endsWith(QLatin1String("lib/Foo.php"))) << decl.toStdString();
            QFile f(decl);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The declaring file is read and given CR LF breaks, so the one-based pos indexes the
            // same form the editor uses.
            QString other = QString::fromUtf8(f.readAll()).replace(QLatin1String("\n"), QLatin1String("\r\n"));
            EXPECT_TRUE(other.mid(pos - 1).startsWith(QLatin1String("class Foo extends Base"))) << pos;
        }
        {
            FakeEditor e(QString(main).replace(QLatin1String("$b->"), QLatin1String("$b|->")), brk);
            ASSERT_TRUE(FindPhpDeclaration(e, 18, file, {}, {}, pos, decl));
            EXPECT_EQ(decl, file);
            // For a variable, the declaration is its first assignment in the same file, and the
            // file returned is the current one.
            EXPECT_TRUE(e.Text().mid(pos - 1).startsWith(QLatin1String("$b = $a;"))) << pos;
        }
        {
            // A member: its declaration in the class's file.
            FakeEditor e(QString(main).replace(QLatin1String("$b->"), QLatin1String("$b->mak|e()")), brk);
            ASSERT_TRUE(FindPhpDeclaration(e, 18, file, {}, {}, pos, decl));
            EXPECT_TRUE(decl.endsWith(QLatin1String("lib/Foo.php")));
        }
    }
}

// ------------------------------------------------------------ the adapter


namespace {

// An editor that reads from a line list instead of a flat string. The adapter under test joins its
// lines.
class LinesEditor : public TEditorAccess
{
public:
    TEasyStrings FLines;
    int FSel = 0;
    const TEasyStrings *TextSource() const override { return &FLines; }
    int SelStart() const override { return FSel; }
    int SelLength() const override { return 0; }
};

// Styles: 0 tnone, 1 twhitespace, 2 tphpvar, 3 tphpsymbol, 4 tphpident.
class LinesStyles : public TTokenStyleAccess
{
public:
    explicit LinesStyles(const TEasyStrings &Lines) : FLines(Lines) {}
    bool HasParser() const override { return true; }
    const TEasyStrings &Lines() const override { return FLines; }
    int StyleCount() const override { return 5; }
    int StyleByName(const QString &N) const override { return Names().indexOf(N); }
    QString StyleName(int S) const override { return Names().value(S); }
    // Maps a column to itself, so style columns and text columns line up one to one.
    int RealChar(int, int Col) const override { return Col; }
    static QStringList Names()
    {
        return {QStringLiteral("tnone"), QStringLiteral("twhitespace"), QStringLiteral("tphpvar"),
                QStringLiteral("tphpsymbol"), QStringLiteral("tphpident")};
    }

private:
    const TEasyStrings &FLines;
};

// Adds the line, then stores each digit of Codes as the style number of one character, starting at
// column 1.
void AddLine(TEasyStrings &Lines, const QString &Text, const char *Codes)
{
    const int i = Lines.Add(Text);
    for (int c = 0; Codes[c]; ++c)
        Lines.PutData(i, c + 1, 1, uint16_t(Codes[c] - '0'));
}

} // namespace

TEST(PhpCaretContext, EditorAdapterReadsStylesAtFlatPositions)
{
    LinesEditor editor;
    AddLine(editor.FLines, QStringLiteral("<?php"), "33333");
    AddLine(editor.FLines, QStringLiteral("$ab = 1;"), "22213133");
    AddLine(editor.FLines, QStringLiteral("echo $a"), "4444122");
    LinesStyles styles(editor.FLines);
    // After "$a" on the last line: 7 + 10 + 7 characters before the caret.
    editor.FSel = 7 + 10 + 7;
    TPhpEditorAdapter adapter(editor, styles);
    // Every line, the last one included, ends in CR LF in the flat text.
    EXPECT_EQ(adapter.Text(), QStringLiteral("<?php\r\n$ab = 1;\r\necho $a\r\n"));
    EXPECT_EQ(adapter.StyleAt(adapter.SelStart()), QStringLiteral("tphpvar"));
    EXPECT_EQ(adapter.StyleAt(7 + 4), QStringLiteral("tphpvar")); // the blank after "$ab"
    // The position 7 + 10 + 2 lies inside "echo" on the last line.
    EXPECT_EQ(adapter.StyleAt(7 + 10 + 2), QStringLiteral("tphpident"));
    // The caret and the line end both sit at column 7, at the end of "echo $a".
    EXPECT_EQ(adapter.CaretColumn(), 7);
    EXPECT_EQ(adapter.LineEndColumn(), 7);
    TPhpCaretContext ctx;
    ctx.Kind = 18;
    ASSERT_TRUE(GetPhpCaretContext(adapter, false, false, false, {}, QStringLiteral("*x"), {}, ctx));
    EXPECT_EQ(ctx.Kind, 18);
    EXPECT_EQ(ctx.Word, QStringLiteral("a"));
    int pos = 0;
    QString file;
    ASSERT_TRUE(FindPhpDeclaration(adapter, 18, QStringLiteral("/p/x.php"), {}, {}, pos, file));
    // "$ab" is another variable: the first "$a" is the one on the last line.
    EXPECT_EQ(pos, 7 + 10 + 6);
    EXPECT_EQ(file, QStringLiteral("/p/x.php"));
}
