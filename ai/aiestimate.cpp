/*
 * Estimates token counts and credit costs from fixed per-model tables, and pulls the single fenced
 * code block out of an answer. Model names are matched exactly and case-sensitively, and any name
 * that is not listed falls back to a default. EstimateTokens divides the text length by the
 * model's characters per token, and EstimateCredits divides tokens by the model's tokens per
 * credit.
 */
#include "aiestimate.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

// Names in the first list get the smallest ratio, so the same text yields the most tokens for
// them. Any unlisted name gets 4 characters per token.
double CharactersPerToken(const QString &Model)
{
    static const QStringList claude{QStringLiteral("Claude Opus"), QStringLiteral("Claude Opus thinking"),
                                    QStringLiteral("Claude Fable"), QStringLiteral("Claude Sonnet"),
                                    QStringLiteral("Claude Sonnet thinking")};
    static const QStringList large{QStringLiteral("OpenAI GPT-5"),     QStringLiteral("OpenAI GPT Sol"),
                                   QStringLiteral("OpenAI GPT Terra"), QStringLiteral("OpenAI GPT Astra"),
                                   QStringLiteral("OpenAI GPT-4o"),    QStringLiteral("OpenAI GPT-4.1")};
    if (claude.contains(Model))
        return 2.9;
    if (large.contains(Model))
        return 3.8;
    if (Model == u"Claude Haiku")
        return 3.9;
    return 4.0;
}

int TokensPerCredit(const QString &Model)
{
    struct Row
    {
        const char *Name;
        int Tokens;
    };
    static const Row rows[] = {
        {"OpenAI GPT Astra", 120},   {"Claude Fable", 120},          {"Claude Opus", 240},
        {"Claude Opus thinking", 240}, {"OpenAI GPT Sol", 300},       {"Claude Sonnet", 400},
        {"Claude Sonnet thinking", 400}, {"OpenAI GPT-4o", 500},       {"OpenAI GPT-5", 600},
        {"OpenAI GPT Terra", 600},   {"OpenAI GPT-4.1", 600},        {"Google Gemini 3 Pro", 600},
        {"OpenAI o3-mini", 1000},    {"DeepSeek-R1 on AWS", 1000},   {"OpenAI GPT Luna", 1500},
        {"Claude Haiku", 1500},      {"OpenAI GPT-4.1 mini", 3000},  {"OpenAI GPT-5 mini", 3200},
        {"Google Gemini 3 Flash", 3200}, {"OpenAI GPT-4o mini", 8000}, {"OpenAI GPT-4.1 nano", 12000},
    };
    // A linear scan with an exact match; an unknown name gets 1000 tokens per credit.
    for (const Row &r : rows)
        if (Model == QLatin1String(r.Name))
            return r.Tokens;
    return 1000;
}

int EstimateTokens(const QString &Text, const QString &Model)
{
    double ratio = CharactersPerToken(Model);
    static const char *const words[] = {"function", "class",   "def",    "var",       "const", "let",
                                        "import",   "package", "namespace", "public", "private"};
    // Keywords are plain substring tests, so "default" or "classic" also count. Only the first hit
    // applies, which lowers the ratio once by a fifth.
    for (const char *w : words)
        if (Text.contains(QLatin1String(w))) {
            ratio *= 0.8;
            break;
        }
    if (!Text.isEmpty() && Text.startsWith(u'{') && Text.endsWith(u'}'))
        ratio *= 0.85;
    qsizetype high = 0;
    for (QChar c : Text)
        if (c.unicode() > 127)
            ++high;
    // Size counts UTF-16 units. The max with 1 keeps empty text from dividing by zero.
    if (double(high) / double(std::max<qsizetype>(1, Text.size())) > 0.2)
        ratio *= 0.7;
    // Example: 1000 characters with a keyword under the 4.0 default give a ratio of 3.2 and 312.5
    // tokens, truncated to 312.
    double tokens = double(Text.size()) / ratio;
    static const QStringList slow{QStringLiteral("OpenAI o3-mini-high"), QStringLiteral("Claude Opus thinking"),
                                  QStringLiteral("Claude Fable"), QStringLiteral("Claude Sonnet thinking")};
    if (slow.contains(Model))
        tokens *= 1.5;
    const qint64 result = qint64(std::trunc(tokens));
    // Empty text gives 0 tokens, which is raised to the minimum of 1.
    return int(std::max<qint64>(1, std::min<qint64>(result, INT32_MAX)));
}

int EstimateCredits(const QString &Model, qint64 InputTokens, qint64 OutputTokens)
{
    const double d = TokensPerCredit(Model);
    // Input tokens cost a quarter of output tokens. At 1000 tokens per credit, 8000 input and 500
    // output give 2.5, which rounds to 2; 4000 and 500 give 1.5, which rounds to 2.
    const double credits = double(InputTokens) / d / 4.0 + double(OutputTokens) / d;
    const double rounded = std::nearbyint(credits); // the default rounding is half to even
    return int(std::max(1.0, rounded));
}

bool ExtractCodeBlock(const QString &Text, QString &Language, QString &Code)
{
    Language.clear();
    Code.clear();
    // The opening fence must start a line and carry only ASCII letters as its tag, so a block
    // tagged "c++" is not matched. The lazy body ends at the first line that is a fence followed
    // only by whitespace.
    static const QRegularExpression re(QStringLiteral("^```([a-zA-Z]*)\\R(.*?)\\R```\\s*$"),
                                       QRegularExpression::MultilineOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(Text);
    QRegularExpressionMatch only;
    int count = 0;
    while (it.hasNext()) {
        only = it.next();
        // A second block stops the search at once. Language and Code are still empty then, because
        // they are filled only after the count is known.
        if (++count > 1)
            return false;
    }
    if (count != 1)
        return false;
    Language = only.captured(1);
    Code = only.captured(2);
    if (Language == u"php" && Code.trimmed().startsWith(u'<'))
        Language = QStringLiteral("php-template");
    return true;
}
