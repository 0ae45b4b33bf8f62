#pragma once
// Regular expressions over QString text through PCRE2's 16-bit API.
//
// Patterns run straight on the UTF-16 data of the subject, so every offset
// that comes back counts UTF-16 code units exactly as QString does (a
// character outside the basic plane counts two). Every pattern is compiled
// with UTF, multi-line ("^" and "$" also match at line breaks, a line break
// being CR LF, lone CR or lone LF) and dot-all ("." also matches line
// breaks); caseless matching is added on request. \w, \b and the character
// classes follow Unicode properties, so letters of every script are word
// characters. JIT is used when the platform offers it.
//
// Compiled patterns are kept in a small process-wide cache keyed by the
// pattern text and the options, so searching many files with one pattern
// compiles it once. The cache and compiled patterns are safe to use from
// several threads at once.
//
// Errors (a bad pattern, a bad replacement, a match that exceeds PCRE2's
// limits) are thrown as PcreRegexError, never as a crash.
#include <QList>
#include <QString>
#include <QStringView>

#include <exception>
#include <functional>
#include <memory>

class PcreRegexError : public std::exception {
public:
    // Offset: the 0-based position in the pattern (or replacement) that
    // PCRE2 or the replacement parser points at; -1 when there is none.
    PcreRegexError(QString message, qsizetype offset = -1, bool firstAttempt = true);
    const QString &Message() const { return FMessage; }
    qsizetype Offset() const { return FOffset; }
    // True for a bad pattern or replacement and for an error of the first
    // match attempt; false when matching failed after earlier attempts.
    bool FirstAttempt() const { return FFirstAttempt; }
    const char *what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    qsizetype FOffset;
    bool FFirstAttempt;
    QByteArray FWhat;
};

// One match: start and end (exclusive) of the whole match and of every
// group, 0-based UTF-16 offsets; -1 for a group that took no part.
struct PcreMatch {
    QList<qsizetype> Starts;
    QList<qsizetype> Ends;

    qsizetype Start(int group = 0) const { return Starts.value(group, -1); }
    qsizetype End(int group = 0) const { return Ends.value(group, -1); }
    qsizetype Length(int group = 0) const { return Start(group) < 0 ? 0 : End(group) - Start(group); }
    bool Took(int group) const { return Start(group) >= 0; }
    // The highest-numbered group that took part (0 for the whole match only).
    int HighestGroup() const;
};

class PcreRegex {
public:
    // Compiles (or takes from the cache) Pattern; throws PcreRegexError
    // with PCRE2's message and offset when the pattern is bad. Copies share
    // the compiled pattern.
    PcreRegex(const QString &Pattern, bool IgnoreCase);

    const QString &Pattern() const;
    int CaptureCount() const;
    // The number of the named group Name, or -1.
    int GroupNumber(QStringView Name) const;

    // Calls Visit for every match in Subject whose start lies at or after
    // StartOffset (the text before it is context that look-behind and \b can
    // see). Matches never overlap; after an empty match the search goes on
    // one character further (a surrogate pair or a CR LF counts as one), so
    // an empty match never ends the search. Visit returns false to stop.
    // Empty matches are handed to Visit too. Throws PcreRegexError when
    // PCRE2 reports an error (its FirstAttempt() tells whether the very
    // first match attempt failed).
    void ForEachMatch(const QString &Subject, qsizetype StartOffset,
                      const std::function<bool(const PcreMatch &)> &Visit) const;

    struct Compiled;

private:
    std::shared_ptr<const Compiled> FCode;
};

// A parsed replacement text. Its rules:
//   $N and \N     group N (one or two digits; a second digit is taken only
//                 when a group of that number exists); a group that took no
//                 part inserts nothing
//   \g<name>      the named group (a number in the brackets works too)
//   \$ and \\     the character itself
//   \n \r \t      LF, CR, TAB
//   \U \L         upper- or lower-case all that follows
//   \u \l         upper- or lower-case the next character only
//   \F            what follows with its first letter upper-cased and the rest
//                 lower-cased; \f lower-cases just the first letter
//   \I            every word of what follows with an initial capital and the
//                 rest lower-cased; \i lower-cases each word's first letter
//   \E            ends a case change
// Any other character after a backslash is kept together with the
// backslash. A reference to a group the pattern does not have is an error.
class PcreReplacement {
public:
    // Throws PcreRegexError for a reference to a group Regex does not have.
    PcreReplacement(const QString &Replacement, const PcreRegex &Regex);
    QString Expand(const QString &Subject, const PcreMatch &Match) const;

private:
    enum class Kind { Text, Group, Case };
    enum class CaseMode { None, Upper, Lower, UpperNext, LowerNext, First, FirstLower, Initials, InitialsLower };
    struct Token {
        Kind What = Kind::Text;
        QString Text;
        int Group = 0;
        CaseMode Mode = CaseMode::None;
    };
    QList<Token> FTokens;
    bool FHasCase = false;
};

// Every match of Pattern in Subject replaced by Replacement (rules above);
// Count receives the number of replacements. Throws PcreRegexError.
QString PcreReplaceAll(const PcreRegex &Regex, const QString &Subject, const QString &Replacement,
                       int *Count = nullptr);
