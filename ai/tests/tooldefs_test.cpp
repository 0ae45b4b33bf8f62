// The tool definitions both forms send: names and order, required lists,
// defaults, strictness, and the two forms agreeing on every parameter.
#include "aitooldefs.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

// Expects nine tools in a fixed order, with both definition arrays aligned index by index to that
// order.
TEST(ToolDefs, BothForms)
{
    const QStringList names{QStringLiteral("ide_info"),   QStringLiteral("status_update"),      QStringLiteral("write_entire_file"),
                            QStringLiteral("apply_diff"), QStringLiteral("search_php_symbols"), QStringLiteral("search_content"),
                            QStringLiteral("read_file"),  QStringLiteral("list_files"),         QStringLiteral("glob")};
    EXPECT_EQ(AIToolNames(), names);
    const QJsonArray fn = AIToolDefinitionsFunctionForm();
    const QJsonArray compact = AIToolDefinitionsCompactForm();
    ASSERT_EQ(fn.size(), 9);
    ASSERT_EQ(compact.size(), 9);
    // The function form wraps each tool as {"type":"function","function":{...}} with its schema
    // under "parameters"; the compact form keeps the name at the top and the schema under
    // "input_schema".
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QJsonObject f = fn[i].toObject().value(QStringLiteral("function")).toObject();
        const QJsonObject c = compact[i].toObject();
        EXPECT_EQ(fn[i].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("function"));
        EXPECT_EQ(f.value(QStringLiteral("name")).toString(), names[i]);
        EXPECT_EQ(c.value(QStringLiteral("name")).toString(), names[i]);
        const QJsonObject fp = f.value(QStringLiteral("parameters")).toObject();
        const QJsonObject cp = c.value(QStringLiteral("input_schema")).toObject();
        // The first two tools, ide_info and status_update, carry neither "strict" nor
        // "additionalProperties"; from index 2 on the function form has both, and the compact form
        // never has either.
        const bool strict = i >= 2;
        EXPECT_EQ(f.contains(QStringLiteral("strict")), strict);
        EXPECT_EQ(fp.contains(QStringLiteral("additionalProperties")), strict);
        EXPECT_FALSE(c.contains(QStringLiteral("strict")));
        EXPECT_FALSE(cp.contains(QStringLiteral("additionalProperties")));
        // The same parameters, types and required lists in both forms.
        EXPECT_EQ(fp.value(QStringLiteral("required")), cp.value(QStringLiteral("required")));
        EXPECT_EQ(fp.value(QStringLiteral("properties")).toObject().keys(), cp.value(QStringLiteral("properties")).toObject().keys());
        // Only each property's "type" is compared here; descriptions and defaults may differ
        // between the forms and are checked one by one below.
        for (const QString &p : fp.value(QStringLiteral("properties")).toObject().keys())
            EXPECT_EQ(fp.value(QStringLiteral("properties"))[p][QStringLiteral("type")],
                      cp.value(QStringLiteral("properties"))[p][QStringLiteral("type")]) << p.toStdString();
    }
    // Tools are picked by position: 3 is apply_diff, 5 search_content, 6 read_file, 7 list_files
    // and 8 glob.
    auto fparam = [&](int Tool, const char *Name) {
        return fn[Tool].toObject().value(QStringLiteral("function"))[QStringLiteral("parameters")][QStringLiteral("properties")][QLatin1String(Name)].toObject();
    };
    auto cparam = [&](int Tool, const char *Name) {
        return compact[Tool].toObject().value(QStringLiteral("input_schema"))[QStringLiteral("properties")][QLatin1String(Name)].toObject();
    };
    // ide_info states an empty required array, while list_files leaves the key out entirely; the
    // loop above already showed the compact form matches in both cases.
    EXPECT_EQ(fn[0].toObject()[QStringLiteral("function")][QStringLiteral("parameters")][QStringLiteral("required")].toArray(), QJsonArray());
    EXPECT_FALSE(fn[7].toObject()[QStringLiteral("function")][QStringLiteral("parameters")].toObject().contains(QStringLiteral("required")));
    EXPECT_EQ(fn[3].toObject()[QStringLiteral("function")][QStringLiteral("parameters")][QStringLiteral("required")].toArray(),
              (QJsonArray{QStringLiteral("filename"), QStringLiteral("diff_blocks")}));
    // Defaults: in the function form where stated; in the compact form only
    // max_line_length.
    EXPECT_EQ(fparam(5, "case_sensitive").value(QStringLiteral("default")), QJsonValue(true));
    EXPECT_EQ(fparam(5, "max_results").value(QStringLiteral("default")), QJsonValue(20));
    EXPECT_EQ(fparam(7, "pattern").value(QStringLiteral("default")), QJsonValue(QStringLiteral("*.*")));
    EXPECT_EQ(fparam(8, "case_sensitive").value(QStringLiteral("default")), QJsonValue(false));
    // max_results has a default of 20 in the function form but none in the compact one.
    EXPECT_FALSE(cparam(5, "max_results").contains(QStringLiteral("default")));
    EXPECT_EQ(cparam(5, "max_line_length").value(QStringLiteral("default")), QJsonValue(1000));
    EXPECT_EQ(cparam(6, "line_from").value(QStringLiteral("description")).toString(), QStringLiteral("Start line (1-based)"));
    // Each diff block must carry both its search and its replace text.
    EXPECT_EQ(fparam(3, "diff_blocks")[QStringLiteral("items")][QStringLiteral("required")].toArray(),
              (QJsonArray{QStringLiteral("search_content"), QStringLiteral("replace_content")}));
    EXPECT_EQ(fparam(5, "files")[QStringLiteral("items")][QStringLiteral("type")].toString(), QStringLiteral("string"));
    EXPECT_EQ(compact[0].toObject().value(QStringLiteral("description")).toString(), QStringLiteral("Get IDE info, features, shortcuts"));
}
