// Fuzzy matching of a short typed query against file names, project-relative
// paths and symbol names: a filter, a score to rank candidates and the marking
// of the matched pieces for the HTML rows of a result list.
//
// Pure functions: no state, nothing kept between calls.
#pragma once

#include <QList>
#include <QString>

// True when the characters of Query occur in Path in order (not necessarily
// adjacent); "/" counts as "\" and case is ignored; a blank in Query matches any
// one character. An empty Query or Path gives false.
bool FuzzyPathMatches(const QString &Query, const QString &Path);

// The rank of Path for Query, higher is better; 0 when no piece of Query is found.
// Long pieces that start and end at word boundaries score most.
long double FuzzyPathScore(const QString &Query, const QString &Path);

// A matched piece of a text: 0-based start and length, in UTF-16 code units.
struct TFuzzyRange
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool operator==(const TFuzzyRange &) const = default;
};

// The pieces of Text that HighlightFuzzyMatch marks, in text order; empty when
// the query cannot be placed.
QList<TFuzzyRange> FuzzyMatchRanges(const QString &Query, const QString &Text);

// Text with the matched pieces between "<b>" and "</b>"; Text is not escaped.
// TopLevel false (used by the matching itself) gives an empty string when the
// query cannot be placed; true gives Text unchanged then.
QString HighlightFuzzyMatch(const QString &Query, const QString &Text, bool TopLevel = true);

// The same marking for an HTML row: every piece of Text is escaped ("<", ">",
// "&", '"'), then the matched ones are wrapped in "<b>" and "</b>".
QString HighlightFuzzyMatchHtml(const QString &Query, const QString &Text);
