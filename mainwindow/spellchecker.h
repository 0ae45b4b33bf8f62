#pragma once
// Spelling of documents over Hunspell: the main dictionary (default en_US)
// from the user's spelling folder or the system's dictionaries, the user's
// own word list, and the filters that decide which words of a document are
// checked at all.
#include <QString>
#include <QStringList>

#include "spelling.h"

#include <functional>
#include <memory>

class TSpellChecker
{
public:
    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker &) = delete;
    TSpellChecker &operator=(const TSpellChecker &) = delete;

    // The folders searched for "<name>.aff" and "<name>.dic", in order: the
    // user's spelling folder first, then the system's.
    static QStringList DictionaryFolders();
    // The names of the dictionaries found there (each with its ".aff" and
    // ".dic" file), sorted, each once.
    static QStringList AvailableDictionaries();
    // Loads a dictionary by name ("en_US"); false (and no dictionary) when
    // it is not found or cannot be read.
    bool Load(const QString &Name = QStringLiteral("en_US"));
    // Loads from explicit files.
    bool LoadFiles(const QString &AffFile, const QString &DicFile);
    bool IsLoaded() const;
    QString Name() const { return FName; }

    // True for a correctly spelt word (and for any word without a
    // dictionary, so nothing is marked then).
    bool Check(const QString &Word) const;
    QStringList Suggest(const QString &Word) const;
    // Adds a word for this run, and to the user's word list file when one is
    // set (one word a line, created when missing).
    void AddWord(const QString &Word);
    // The user's word list: its words are loaded at once.
    void SetUserWordList(const QString &FileName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString FName;
    QString FUserWords;
};

// The documents' view of a checker.
class TSpellCheckerService : public ISpellService
{
public:
    explicit TSpellCheckerService(std::function<TSpellChecker *()> Checker) : FChecker(std::move(Checker)) {}
    bool IsLoaded() const override
    {
        const TSpellChecker *c = FChecker();
        return c && c->IsLoaded();
    }
    bool Check(const QString &Word) const override
    {
        const TSpellChecker *c = FChecker();
        return !c || c->Check(Word);
    }
    QStringList Suggest(const QString &Word) const override
    {
        const TSpellChecker *c = FChecker();
        return c ? c->Suggest(Word) : QStringList();
    }
    void AddWord(const QString &Word) override
    {
        if (TSpellChecker *c = FChecker())
            c->AddWord(Word);
    }

private:
    std::function<TSpellChecker *()> FChecker;
};

// A word is checked only when its token's style is one the language marks
// for spelling (the edit source's spell tokens, any case).
bool ShouldSpellCheckToken(const QString &StyleName, const QStringList &SpellTokens);
// The checker's question for a word that ends before the 1-based column
// ColumnAfter of Line: the style of the token at its first character
// (ColumnAfter - length of Word, 1-based), asked through StyleAt, decides.
// Without StyleAt (no document editor) the word is checked.
bool AddictSpellWordCheck(const QString &Word, int Line, int ColumnAfter, const QStringList &SpellTokens,
                          const std::function<QString(int Line, int Column)> &StyleAt);
// Documents of these types (HTML 1, 8, PHP 9, 10, SVG 22) are checked with
// the markup filter: nothing inside a tag is a word.
bool UsesHtmlTagFilter(int DocType);
// The words of Text to check: letters (with inner apostrophes and hyphens),
// as 0-based start and length; with Markup, nothing between "<" and ">".
struct TSpellWord
{
    int Start;
    int Length;
};
QList<TSpellWord> SpellWords(const QString &Text, bool Markup);
