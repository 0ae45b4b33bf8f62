#pragma once
// Estimates of tokens and credits behind the long-conversation warning, and
// the fenced code block of an answer.
#include <QString>

// Estimated tokens of Text for a model, at least 1.
int EstimateTokens(const QString &Text, const QString &Model);
// Estimated credits, at least 1: input ÷ tokens-per-credit ÷ 4 + output ÷
// tokens-per-credit, rounded half to even.
int EstimateCredits(const QString &Model, qint64 InputTokens, qint64 OutputTokens);
// Characters per token and tokens per credit of a model name.
double CharactersPerToken(const QString &Model);
int TokensPerCredit(const QString &Model);
// The one fenced block of Text: false (outputs empty) unless there is
// exactly one. "php" code beginning with "<" is "php-template".
bool ExtractCodeBlock(const QString &Text, QString &Language, QString &Code);
