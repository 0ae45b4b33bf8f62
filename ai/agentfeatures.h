#pragma once
// The gate of the coding-agent features: an account is signed in (a token
// is stored) and its user name, trimmed, is one of the two agent accounts
// of the program's data file "product.dat" (section "Agents", keys
// "Account1" and "Account2"), compared ignoring letter case.
#include <QStringList>

bool AgentFeaturesEnabled();
// The two names as the data file gives them (empty ones left out).
QStringList AgentAccountNames();
