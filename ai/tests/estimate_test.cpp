// Token and credit estimates and the fenced code block of answers.
#include "aiestimate.h"

#include <gtest/gtest.h>

// Each row pins a whole token count: the quotient of characters by the model's rate is truncated,
// so 344.8 gives 344 and 517.2 gives 517, and an empty text still counts as one token. Text that
// looks like code or is not ASCII picks a smaller rate even for a model with no entry of its own.
TEST(Estimate, Tokens)
{
    const struct
    {
        QString Text;
        const char *Model;
        int Tokens;
    } rows[] = {
        {QString(), "Claude Sonnet", 1},
        {QString(1000, u'a'), "Claude Sonnet", 344},          // 1000 / 2.9
        {QString(1000, u'a'), "Claude Haiku", 256},           // 1000 / 3.9
        {QString(1000, u'a'), "OpenAI GPT-5", 263},           // 1000 / 3.8
        {QString(1000, u'a'), "Some new model", 250},         // 1000 / 4.0
        {QString(1000, u'a'), "Claude Sonnet thinking", 517}, // 344.8 x 1.5
        {QStringLiteral("function ") + QString(991, u'a'), "Some new model", 312}, // 1000 / 3.2
        {u'{' + QString(998, u'a') + u'}', "Some new model", 294},                // 1000 / 3.4
        {QString(1000, QChar(0x00e9)), "Some new model", 357},                     // 1000 / 2.8
    };
    for (const auto &row : rows)
        EXPECT_EQ(EstimateTokens(row.Text, QString::fromLatin1(row.Model)), row.Tokens) << row.Model;
}

// Credits round half to even, as the 2.5 and 3.5 rows show, and a request with no input and no
// output still costs one credit.
TEST(Estimate, Credits)
{
    const struct
    {
        const char *Model;
        qint64 In, Out;
        int Credits;
    } rows[] = {
        {"Claude Sonnet", 0, 0, 1},
        {"Claude Sonnet", 400 * 4 * 10, 400 * 5, 15},
        {"OpenAI GPT-4o mini", 8000 * 4 * 5 / 2, 0, 2}, // 2.5 rounds to even
        {"OpenAI GPT-4o mini", 8000 * 4 * 7 / 2, 0, 4}, // 3.5 rounds to even
        {"Unknown", 1000 * 4 * 3, 0, 3},
    };
    for (const auto &row : rows)
        EXPECT_EQ(EstimateCredits(QString::fromLatin1(row.Model), row.In, row.Out), row.Credits) << row.Model;
}

// A text with more than one fence yields false and both outputs end empty. A php block that opens
// with <?php gets the php-template language. CRLF breaks inside the code are kept, while the ones
// around it are dropped.
TEST(Estimate, CodeBlock)
{
    const struct
    {
        const char *Text;
        bool Found;
        const char *Language;
        const char *Code;
    } rows[] = {
        {"Here:\n```js\nlet a;\n```\n", true, "js", "let a;"},
        {"```php\n<?php echo 1;\n```", true, "php-template", "<?php echo 1;"},
        {"```php\necho 1;\n```", true, "php", "echo 1;"},
        {"```\na\n```\ntext\n```\nb\n```", false, "", ""},
        {"no code", false, "", ""},
        {"```css\r\na{}\r\nb{}\r\n```", true, "css", "a{}\r\nb{}"},
    };
    for (const auto &row : rows) {
        QString language, code;
        EXPECT_EQ(ExtractCodeBlock(QString::fromUtf8(row.Text), language, code), row.Found) << row.Text;
        EXPECT_EQ(language, QString::fromUtf8(row.Language));
        EXPECT_EQ(code, QString::fromUtf8(row.Code));
    }
}
