// Golden rule lists and CSS items of small sheets and pages. Each input in
// data/golden/ has its expected listing beside it (".expected"); run with
// VELLUMO_REGEN_GOLDEN=1 (scripts/regen-golden-intelligence) to rewrite them.
// The listings of media.css and comments.css were checked by hand against
// their sheets (positions, at-rule names, comment and line-comment skipping).
#include "langutil_css.h"
#include "langutil_cssitems.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString Quoted(const QString &S)
{
    QString r = S;
    // Backslashes are escaped first so that the backslashes added for line breaks and quotes are
    // not doubled. Escaping CR and LF keeps each entry of the listing on one line.
    r.replace(u'\\', QLatin1String("\\\\")).replace(u'\n', QLatin1String("\\n")).replace(u'\r', QLatin1String("\\r"));
    r.replace(u'"', QLatin1String("\\\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// The sheet is parsed twice, with the second argument false and then true. The first result fills
// "# rules" with positions, declarations and variables. The second fills "# split" and is also the
// source of "# items". Pages (".html") go through GetDocumentStyleSelectors instead of
// ParseStyleSelectors.
QString Listing(const QString &Text, bool Html)
{
    QString out;
    TStyleSelectors rules, split;
    if (Html) {
        GetDocumentStyleSelectors(Text, false, rules);
        GetDocumentStyleSelectors(Text, true, split);
    } else {
        ParseStyleSelectors(Text, false, rules);
        ParseStyleSelectors(Text, true, split);
    }
    out += QStringLiteral("# rules\n");
    for (const TStyleSelector &r : rules) {
        out += QStringLiteral("rule %1 media=%2 kind=%3 blank=%4 start=%5 block=%6-%7\n")
                   .arg(Quoted(r.Name), Quoted(r.Media))
                   .arg(r.SType)
                   .arg(r.BlankStart)
                   .arg(r.Start)
                   .arg(r.StyleStart)
                   .arg(r.StyleEnd);
        for (const TCSSProperty &p : r.Properties)
            out += QStringLiteral("  decl %1 sep=%2 value=%3 name=%4-%5 value=%6-%7 end=%8\n")
                       .arg(Quoted(p.PropertyName), Quoted(p.ColumnSeparator), Quoted(p.PropertyValue))
                       .arg(p.PropertyNameStart)
                       .arg(p.PropertyNameEnd)
                       .arg(p.PropertyValueStart)
                       .arg(p.PropertyValueEnd)
                       .arg(p.PropertyValueAndSeparatorEnd);
        for (const TCSSVariable &v : r.Variables)
            out += QStringLiteral("  var %1 %2 %3-%4\n")
                       .arg(v.VarName, QLatin1String(v.IsRef ? "ref" : "def"))
                       .arg(v.VarStart)
                       .arg(v.VarEnd);
    }
    out += QStringLiteral("# split\n");
    for (const TStyleSelector &r : split)
        out += QStringLiteral("%1 kind=%2\n").arg(Quoted(r.Name)).arg(r.SType);
    TCSSItems items;
    // Items are extracted from the split list, with an empty second argument and true as the last
    // argument.
    ExtractCSSItemsFromSelectors(split, QString(), items, true);
    out += QStringLiteral("# items\n");
    for (const TCSSItem &i : items) {
        // Any item type other than class or id is printed as "var".
        const char *kind = i.ItemType == TCSSItemType::citCSSClass ? "class"
                           : i.ItemType == TCSSItemType::citCSSId  ? "id"
                                                                    : "var";
        out += QStringLiteral("%1 %2 context=%3 start=%4\n")
                   .arg(QLatin1String(kind), i.Name, Quoted(i.ContextElement))
                   .arg(i.Start);
    }
    return out;
}

} // namespace

TEST(GoldenStyleSheets, MatchTheirRecordedListings)
{
    // TEST_DATA_DIR is a string literal joined at compile time with "/golden".
    const QDir dir(QStringLiteral(TEST_DATA_DIR "/golden"));
    // Sorting by name keeps the order of inputs, and so of failures, stable between runs.
    const QStringList inputs =
        dir.entryList({QStringLiteral("*.css"), QStringLiteral("*.scss"), QStringLiteral("*.less"), QStringLiteral("*.html")},
                      QDir::Files, QDir::Name);
    // Guards against an empty or missing directory, which would otherwise pass with nothing
    // compared.
    ASSERT_GE(inputs.size(), 8);
    // In regen mode each listing is written over its ".expected" file and the comparison is
    // skipped, so a regen run passes whatever the listings hold.
    const bool regen = qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN");
    for (const QString &name : inputs) {
        QFile in(dir.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(in.readAll());
        const QString listing = Listing(text, name.endsWith(QLatin1String(".html")));
        QFile expected(dir.filePath(name + QStringLiteral(".expected")));
        if (regen) {
            ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
            expected.write(listing.toUtf8());
            continue;
        }
        // Without regen a missing ".expected" file stops the test, with the input's name in the
        // message.
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << qPrintable(name);
        EXPECT_EQ(listing, QString::fromUtf8(expected.readAll())) << qPrintable(name);
    }
}
