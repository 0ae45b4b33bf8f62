// The JSON object of plug-in scripts: members in insertion order, values by
// path, and text that is not one JSON object (or nests too deep) leaving
// the object as it was.
#include "pluginfixture.h"
#include "pluginscript.h"

#include <QJSEngine>

namespace {

class ScriptJsonTest : public PluginFolderTest
{
protected:
    void SetUp() override
    {
        PluginFolderTest::SetUp();
        Plugin(QStringLiteral("j"), "name=J\nenabled=1\n", "var j = null;\n");
        LoadAllPlugins({});
        ASSERT_EQ(PluginScripts.size(), 1);
    }
    QString Eval(const QString &Code)
    {
        const QJSValue v = PluginScripts[0]->Engine()->evaluate(Code);
        if (v.isError())
            return QStringLiteral("error: ") + v.toString();
        return v.isNull() ? QStringLiteral("null") : v.toString();
    }
};

} // namespace

TEST_F(ScriptJsonTest, ValuesKeysAndParsing)
{
    const struct
    {
        const char *Code, *Result;
    } table[] = {
        {"j = new TScriptableJSON(); j.Stringify()", "{}"},
        {"j = TScriptableJSON.Create(); j.Parse('{\"a\":1,\"b\":2}'); j.SetValue('a', 3); j.Stringify()",
         "{\"b\":2,\"a\":3}"},
        {"j.SetValue('f', 1.5); j.SetValue('t', true); j.SetValue('s', 'x'); j.SetValue('n', null); j.Stringify()",
         "{\"b\":2,\"a\":3,\"f\":\"1.5\",\"t\":true,\"s\":\"x\",\"n\":\"\"}"},
        {"j.SetValue('big', 5000000000); j.GetValue('big') + typeof j.GetValue('big')", "5000000000number"},
        {"j.Parse('{\"x\":{\"y\":7,\"s\":\"str\",\"l\":[10,{\"z\":true}]}}'); j.GetValue('x.y')", "7"},
        {"j.HasKey('x.y') + ',' + j.HasKey('x')", "false,true"},
        {"j.GetValue('x.l[0]') + ',' + j.GetValue('x.l[1].z') + ',' + j.GetValue('x.s')", "10,true,str"},
        {"[j.GetValue('x.l[2]'), j.GetValue('x.none'), j.GetValue('x'), j.GetValue('x.l')].join('|')", "|||"},
        {"j.GetValue('missing') === null && j.GetValue('x.l[9]') === null", "true"},
        {"j.Count('') + ',' + j.Count('x') + ',' + j.Keys('x').join()", "1,3,y,s,l"},
        {"j.Parse('{\"s\":\"text\"}'); j.Count('s') + ',' + j.Keys('s').length + ',' + j.Count('none')", "0,0,0"},
        // Text that is not one JSON object keeps the object.
        {"j.Parse('[1,2]'); j.Parse('7'); j.Parse('{broken'); j.Parse(''); j.Stringify()", "{\"s\":\"text\"}"},
        {"j.DeleteKey('s'); j.DeleteKey('none'); j.Stringify()", "{}"},
    };
    for (const auto &row : table)
        EXPECT_EQ(Eval(QString::fromUtf8(row.Code)), QString::fromUtf8(row.Result)) << row.Code;
}

// Hostile nesting is refused before it is parsed; nesting at the limit parses.
TEST_F(ScriptJsonTest, DeepNestingKeepsTheOldObject)
{
    Eval(QStringLiteral("j = new TScriptableJSON(); j.SetValue('kept', 1);"));
    EXPECT_EQ(Eval(QStringLiteral("j.Parse('{\"a\":' + '['.repeat(100000) + ']'.repeat(100000) + '}'); "
                                  "j.Stringify()")),
              QStringLiteral("{\"kept\":1}"));
    EXPECT_EQ(Eval(QStringLiteral("j.Parse('{\"a\":' + '['.repeat(999) + ']'.repeat(999) + '}'); j.Count('')")),
              QStringLiteral("1"));
    EXPECT_EQ(Eval(QStringLiteral("j.HasKey('a')")), QStringLiteral("true"));
    // Brackets inside strings do not count.
    EXPECT_EQ(Eval(QStringLiteral("j.Parse('{\"s\":\"' + '['.repeat(5000) + '\"}'); j.GetValue('s').length")),
              QStringLiteral("5000"));
}

// Objects that grow past their room and past the size where lookups go
// through an index keep every member's nested value, order and lookup.
TEST_F(ScriptJsonTest, GrowingObjectsKeepTheirMembers)
{
    Eval(QStringLiteral("var parts = []; for (var i = 0; i < 40; i++) "
                        "parts.push('\"k' + i + '\":{\"v\":[' + i + ',{\"w\":\"s' + i + '\"}]}'); "
                        "j = new TScriptableJSON(); j.Parse('{' + parts.join(',') + '}');"));
    const struct
    {
        const char *Code, *Result;
    } table[] = {
        {"j.Count('')", "40"},
        {"[j.GetValue('k0.v[1].w'), j.GetValue('k16.v[0]'), j.GetValue('k17.v[1].w'), j.GetValue('k39.v[1].w')].join()",
         "s0,16,s17,s39"},
        {"var k = j.Keys(''); k[0] + k[16] + k[39]", "k0k16k39"},
        // Members set one by one past the growth steps, then one replaced
        // (it moves to the end) and one deleted.
        {"for (var i = 0; i < 70; i++) j.SetValue('n' + i, i); j.Count('')", "110"},
        {"j.SetValue('k5', 'again'); j.DeleteKey('k6'); var k = j.Keys(''); k.length + ',' + k[5] + ',' + k[k.length - 1]",
         "109,k7,k5"},
        {"[j.GetValue('k5'), j.GetValue('k6'), j.GetValue('n69'), j.GetValue('k38.v[1].w')].join()", "again,,69,s38"},
    };
    for (const auto &row : table)
        EXPECT_EQ(Eval(QString::fromUtf8(row.Code)), QString::fromUtf8(row.Result)) << row.Code;
}
