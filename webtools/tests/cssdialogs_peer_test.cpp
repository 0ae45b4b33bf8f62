// Every value the CSS dialogs build from their fields, checked by css-tree's
// lexer (property values) and selector-list parser.
#include "cssbox.h"
#include "cssvaluedialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// TEST_DATA_DIR is a string literal from the build. Three folders above it is where
// node_modules/css-tree is looked for, and node runs there.
const QString PeerRoot = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../.."));

// Lines "property<TAB>value" or "selector<TAB>text"; the answer names every
// line css-tree refuses.
QString PeerRefusals(const QStringList &Lines)
{
    QProcess p;
    p.setWorkingDirectory(PeerRoot);
    // Each stdin line is split at the tab. "selector" lines are parsed as a selector list. Any
    // other key is parsed as a value and matched against that property's grammar. A parse error, a
    // match error or a thrown exception marks the line, and only marked lines are printed.
    const QString script = QStringLiteral(
        "const t=require(process.cwd()+'/node_modules/css-tree');let out='';"
        "for(const line of require('fs').readFileSync(0,'utf8').split('\\n')){if(!line)continue;"
        "const [k,v]=line.split('\\t');let bad=false;"
        "try{if(k==='selector'){t.parse(v,{context:'selectorList',onParseError:()=>{bad=true;}});}"
        "else{const m=t.lexer.matchProperty(k,t.parse(v,{context:'value'}));bad=!!m.error;}}catch(e){bad=true;}"
        "if(bad)out+=line+'\\n';}process.stdout.write(out);");
    p.start(QStringLiteral("node"), {QStringLiteral("-e"), script});
    // Empty lines are skipped by the script, so the trailing newline is harmless.
    p.write(Lines.join(u'\n').toUtf8() + '\n');
    // Closing the channel sends end-of-file, without which readFileSync(0) would wait until the
    // timeout.
    p.closeWriteChannel();
    // A timeout or non-zero exit returns text starting with "node failed", so the final comparison
    // fails and shows node's error output.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("node failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(CssDialogPeer, BuiltValuesAndSelectorsPassTheLexer)
{
    // Without node or the package, the test is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        !QFile::exists(PeerRoot + QStringLiteral("/node_modules/css-tree/package.json")))
        GTEST_SKIP() << "node or css-tree is missing";
    QStringList lines;
    // Box lines of several field sets.
    TBoxFields a;
    a.Width = QStringLiteral("10");
    a.Height = QStringLiteral("auto");
    a.MarginTop = a.MarginBottom = QStringLiteral("10");
    a.MarginLeft = a.MarginRight = QStringLiteral("auto");
    a.PaddingTop = QStringLiteral("1.5");
    a.PaddingRight = a.PaddingBottom = a.PaddingLeft = QStringLiteral("2em");
    a.Border = {QStringLiteral("1"), QStringLiteral("dashed"), QStringLiteral("#ff0000")};
    // Side 0 mixes a keyword width, a style with a trailing space and an rgba colour, so the built
    // side line must still be valid CSS.
    a.Sides[0] = {QStringLiteral("thick"), QStringLiteral("inset "), QStringLiteral("rgba(0, 0, 0, .5)")};
    a.Radius = QStringLiteral("4");
    a.Inset = true;
    a.ShadowX = QStringLiteral("2");
    a.ShadowY = QStringLiteral("-3");
    a.ShadowBlur = QStringLiteral("5");
    a.ShadowSpread = QStringLiteral("1");
    a.ShadowColor = QStringLiteral("#808080");
    TBoxFields b = a;
    // The second set turns short-hand properties off, gives a single margin with the top cleared
    // and adds later shadows, so other line shapes are produced.
    b.ShortHands = false;
    b.Margin = QStringLiteral("0");
    b.MarginTop.clear();
    b.LaterShadows = QStringLiteral("0 0 2px red");
    // Empty values only clear a property and are not CSS values, so they are not sent.
    for (const TBoxFields &f : {a, b})
        for (const auto &[name, value] : BoxDeclarationLines(f))
            if (!value.isEmpty())
                lines << name + u'\t' + value;
    // Text shadows.
    lines << QStringLiteral("text-shadow\t") + TextShadowCode("1", "1", "3", "#808080")
          << QStringLiteral("text-shadow\t") + TextShadowCode("", "-2", "", "red");
    // Every preset is turned into code through the same function that builds a typed shadow.
    for (const TTextShadowPreset &p : TextShadowPresets())
        lines << QStringLiteral("text-shadow\t") +
                     TextShadowCode(QString::number(p.X), QString::number(p.Y), QString::number(p.Blur),
                                    QString::fromUtf16(p.Color));
    // Gradients.
    for (int type = 0; type < 4; ++type)
        lines << QStringLiteral("background-image\t") + GradientValue(type, "#5CC3FF", "rgba(0,96,191,.5)");
    // Selectors.
    lines << QStringLiteral("selector\t") + BuildWizardSelector({"div", ".note", ":hover"}, 2, {"p", "", ""})
          << QStringLiteral("selector\t") + BuildWizardSelector({"*", "#x", "::before"}, 0, {})
          << QStringLiteral("selector\t") + BuildWizardSelector({"ul", "", ""}, 1, {"li", ".a", ":first-child"})
          << QStringLiteral("selector\t") + BuildWizardSelector({"h1", "", ""}, 3, {"p", "", ""})
          << QStringLiteral("selector\t") + BuildWizardSelector({"h1", "", ""}, 4, {"p", "", ""})
          << QStringLiteral("selector\t") + JoinSelectorEntries({"a", "b.c", "#d > e"}, true);
    // An empty answer means css-tree accepted every line. Otherwise the refused lines appear in
    // the failure message.
    EXPECT_EQ(PeerRefusals(lines).toStdString(), "");
}
