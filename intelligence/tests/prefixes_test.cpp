// Vendor-prefix rewriting with a small rule file.
#include "langutil_prefixes.h"

#include "programfolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The small rule file that every test uses except the last, which reads the rule file shipped with
// the program.
const QString Rules = QStringLiteral(TEST_DATA_DIR "/prefix-rules.ini");

// An empty Expected means the case checks a count in the output instead of comparing the whole
// text.
struct PrefixCase
{
    const char *Name;
    QString Input;
    QString Expected;
};

} // namespace

TEST(Prefixize, CasesOfTheRuleFile)
{
    // Rows show that prefixed copies go before the standard declaration at that line's
    // indentation, that a value is rewritten along with its property, that a first line with no
    // indentation gets none, and that CR LF text keeps CR LF.
    const PrefixCase cases[] = {
        {"prefixed copies before the standard declaration", QStringLiteral("a {\n  border-radius: 3px;\n}\n"),
         QStringLiteral("a {\n  -webkit-border-radius: 3px;\n  -moz-border-radius: 3px;\n  border-radius: 3px;\n}\n")},
        {"the missing copy moves to the standard declaration",
         QStringLiteral("a {\n  -webkit-border-radius: 3px;\n  border-radius: 3px;\n}\n"),
         QStringLiteral("a {\n  -webkit-border-radius: 3px;\n  -moz-border-radius: 3px;\n  border-radius: 3px;\n}\n")},
        {"only a prefixed declaration", QStringLiteral("a {\n  -webkit-border-radius: 3px;\n}"),
         QStringLiteral("a {\n  -moz-border-radius: 3px;\n  border-radius: 3px;\n  -webkit-border-radius: 3px;\n}")},
        {"obsolete name replaced, its line removed", QStringLiteral("a {\n  -moz-border-radius-topleft: 4px;\n}\n"),
         QStringLiteral("a {\n  border-top-left-radius: 4px;\n}\n")},
        {"obsolete name on a line with more text", QStringLiteral("a { -moz-border-radius-topleft: 4px; }\n"),
         QStringLiteral("a { border-top-left-radius: 4px; }\n")},
        {"keyword value alternatives", QStringLiteral("a {\n  display: flex;\n}\n"),
         QStringLiteral("a {\n  display: -ms-flexbox;\n  display: -webkit-box;\n  display: flex;\n}\n")},
        {"prefixed keyword value gets its alternatives after it", QStringLiteral("a {\n  display: -webkit-box;\n}\n"),
         QStringLiteral("a {\n  display: -webkit-box;\n  display: -ms-flexbox;\n  display: flex;\n}\n")},
        {"property name inside a value", QStringLiteral("a {\n  transition: transform 1s;\n}\n"),
         QStringLiteral("a {\n  -webkit-transition: -webkit-transform 1s;\n  transition: transform 1s;\n}\n")},
        {"gradient forms", QStringLiteral("a {\n  background: linear-gradient(to right, red, blue);\n}\n"),
         QStringLiteral("a {\n  background: -webkit-gradient(linear, left, right, color-stop(0, red), color-stop(1, blue));\n"
                        "  background: -moz-linear-gradient(left, red, blue);\n"
                        "  background: -webkit-linear-gradient(left, red, blue);\n"
                        "  background: linear-gradient(to right, red, blue);\n}\n")},
        {"prefixed gradient rewritten to match",
         QStringLiteral("a {\n  background: -webkit-linear-gradient(top, red, blue);\n"
                        "  background: linear-gradient(to right, red, blue);\n}\n"),
         QStringLiteral("a {\n  background: -webkit-linear-gradient(left, red, blue);\n"
                        "  background: -webkit-gradient(linear, left, right, color-stop(0, red), color-stop(1, blue));\n"
                        "  background: -moz-linear-gradient(left, red, blue);\n"
                        "  background: linear-gradient(to right, red, blue);\n}\n")},
        {"first line gets no indentation", QStringLiteral("a{border-radius:1px}"),
         QStringLiteral("a{-webkit-border-radius:1px;\n-moz-border-radius:1px;\nborder-radius:1px}")},
        {"CR LF text keeps CR LF", QStringLiteral("a {\r\n  border-radius: 3px;\r\n}\r\n"),
         QStringLiteral("a {\r\n  -webkit-border-radius: 3px;\r\n  -moz-border-radius: 3px;\r\n  border-radius: 3px;\r\n}\r\n")},
        // Two standard gradients plan two changes of one prefixed
        // declaration: only the first applies.
        {"one change per declaration",
         QStringLiteral("a {\n  background: -webkit-linear-gradient(top, red, blue);\n"
                        "  background: linear-gradient(to right, red, blue);\n"
                        "  background: linear-gradient(to left, red, blue);\n}\n"),
         QString()},
    };
    for (const PrefixCase &c : cases) {
        const QString out = PrefixizeCSS(c.Input, Rules);
        // Only the one-change row has an empty Expected; it checks that the rewritten prefixed
        // gradient appears exactly once, however the two planned changes are ordered.
        if (!c.Expected.isEmpty())
            EXPECT_EQ(out, c.Expected) << c.Name;
        else
            EXPECT_EQ(out.count(QLatin1String("-webkit-linear-gradient(left, red, blue)")), 1) << c.Name << "\n"
                                                                                            << qPrintable(out);
    }
}

TEST(Prefixize, NothingToDoKeepsTheTextIdentical)
{
    // Nothing here matches a rule, so the output must match the input exactly, comment text and
    // the blank line included.
    const QString user = QStringLiteral("a {\n  color: red; /*!!!!del_line!!!!*/\n}\n\nb { margin: 0 }");
    EXPECT_EQ(PrefixizeCSS(user, Rules), user);
    // A rule file that cannot be found also leaves the text unchanged.
    EXPECT_EQ(PrefixizeCSS(user, QStringLiteral("/nonexistent/rules.ini")), user);
    // This is exactly the output of the first case, so running the rewrite again on its own result
    // changes nothing.
    const QString done = QStringLiteral("a {\n  -webkit-border-radius: 3px;\n  -moz-border-radius: 3px;\n  border-radius: 3px;\n}\n");
    EXPECT_EQ(PrefixizeCSS(done, Rules), done);
    // A user's own marker text survives a rewrite.
    const QString marked = QStringLiteral("a {\n  /*!!!!del_line!!!!*/\n  border-radius: 3px;\n}");
    EXPECT_TRUE(PrefixizeCSS(marked, Rules).contains(QLatin1String("/*!!!!del_line!!!!*/")));
}

TEST(Prefixize, HtmlStyleElements)
{
    // Only the CSS inside the style element is rewritten, and its CR LF breaks are kept.
    const QString html = QStringLiteral("<p>x</p>\r\n<style>\r\na {\r\n  border-radius: 3px;\r\n}\r\n</style>\r\n");
    const QString out = PrefixizeHtmlStyles(html, Rules);
    EXPECT_EQ(out, QStringLiteral("<p>x</p>\r\n<style>\r\na {\r\n  -webkit-border-radius: 3px;\r\n  -moz-border-radius: "
                                  "3px;\r\n  border-radius: 3px;\r\n}\r\n</style>\r\n"));
    const QString plain = QStringLiteral("<style>p{color:red}</style>\r\n");
    // A one-line style element with no property that matches a rule comes back unchanged.
    EXPECT_EQ(PrefixizeHtmlStyles(plain, Rules), plain);
}

TEST(Prefixize, HelpersOfTheRewrite)
{
    const QString t = QStringLiteral("a{\n\t  x: 1;\n}");
    // Position 2 lies on the first line, which has no indentation; position 7 lies on the second
    // line, whose leading tab and two spaces come back.
    EXPECT_EQ(LineIndentAt(t, 2), QString());
    EXPECT_EQ(LineIndentAt(t, 7), QStringLiteral("\t  "));
    TStyleSelectors rules;
    // Property names are matched without regard to case, and values are matched the same way once
    // trimmed; "Red" comes back with its spelling kept and without the space before ";".
    ParseStyleSelectors(QStringLiteral("a{Color: Red ; margin:0}"), false, rules);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(SelectorHasProperty(rules[0], QStringLiteral("color")));
    EXPECT_EQ(GetSelectorPropertyValue(rules[0], QStringLiteral("COLOR")), QStringLiteral("Red"));
    EXPECT_TRUE(SelectorHasPropertyValue(rules[0], QStringLiteral("color"), QStringLiteral("red")));
    EXPECT_FALSE(SelectorHasProperty(rules[0], QStringLiteral("padding")));
}

TEST(Prefixize, ShippedRuleFileWorks)
{
    // The output is checked only for a few lines, so changes to the shipped rule file that keep
    // these results still pass.
    const QString rules = ProgramDataFolder() + QStringLiteral("/prefixizer.ini");
    ASSERT_TRUE(QFile::exists(rules));
    const QString out = PrefixizeCSS(QStringLiteral(".b {\n  display: flex;\n  user-select: none;\n"
                                                    "  background-image: linear-gradient(to bottom, #fff, #000);\n}\n"),
                                     rules);
    EXPECT_TRUE(out.contains(QLatin1String("  display: -webkit-flex;\n"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QLatin1String("  -webkit-user-select: none;\n"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QLatin1String("-webkit-linear-gradient(top, #fff, #000)"))) << qPrintable(out);
    // The block must still end with its closing brace and line break after the insertions.
    EXPECT_TRUE(out.endsWith(QLatin1String("}\n")));
}
