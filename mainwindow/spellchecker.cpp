#include "spellchecker.h"

#include "appfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.h>

struct TSpellChecker::Impl
{
    Hunhandle *Handle = nullptr;
    QStringConverter::Encoding Encoding = QStringConverter::Utf8;
    bool Latin1 = false;

    ~Impl()
    {
        if (Handle)
            Hunspell_destroy(Handle);
    }
    QByteArray Encode(const QString &s) const { return Latin1 ? s.toLatin1() : s.toUtf8(); }
    QString Decode(const char *s) const { return Latin1 ? QString::fromLatin1(s) : QString::fromUtf8(s); }
};

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

QStringList TSpellChecker::DictionaryFolders()
{
    return {GetBaseFolder() + QStringLiteral("spelling/"), QStringLiteral("/usr/share/hunspell/"),
            QStringLiteral("/usr/share/myspell/dicts/")};
}

bool TSpellChecker::Load(const QString &Name)
{
    for (const QString &folder : DictionaryFolders()) {
        const QString aff = folder + Name + QStringLiteral(".aff");
        const QString dic = folder + Name + QStringLiteral(".dic");
        if (QFileInfo(aff).isFile() && QFileInfo(dic).isFile() && LoadFiles(aff, dic)) {
            FName = Name;
            return true;
        }
    }
    d.reset();
    return false;
}

bool TSpellChecker::LoadFiles(const QString &AffFile, const QString &DicFile)
{
    d.reset();
    if (!QFileInfo(AffFile).isReadable() || !QFileInfo(DicFile).isReadable())
        return false;
    auto impl = std::make_unique<Impl>();
    impl->Handle = Hunspell_create(QFile::encodeName(AffFile).constData(), QFile::encodeName(DicFile).constData());
    if (!impl->Handle)
        return false;
    const QByteArray enc = QByteArray(Hunspell_get_dic_encoding(impl->Handle)).toUpper();
    impl->Latin1 = enc.startsWith("ISO8859-1") || enc.startsWith("ISO-8859-1");
    d = std::move(impl);
    FName = QFileInfo(DicFile).completeBaseName();
    if (!FUserWords.isEmpty())
        SetUserWordList(FUserWords);
    return true;
}

bool TSpellChecker::IsLoaded() const { return d && d->Handle; }

bool TSpellChecker::Check(const QString &Word) const
{
    if (!IsLoaded() || Word.isEmpty())
        return true;
    return Hunspell_spell(d->Handle, d->Encode(Word).constData()) != 0;
}

QStringList TSpellChecker::Suggest(const QString &Word) const
{
    QStringList out;
    if (!IsLoaded() || Word.isEmpty())
        return out;
    char **list = nullptr;
    const int n = Hunspell_suggest(d->Handle, &list, d->Encode(Word).constData());
    for (int i = 0; i < n; ++i)
        out << d->Decode(list[i]);
    if (list)
        Hunspell_free_list(d->Handle, &list, n);
    return out;
}

void TSpellChecker::AddWord(const QString &Word)
{
    const QString w = Word.trimmed();
    if (w.isEmpty())
        return;
    if (IsLoaded())
        Hunspell_add(d->Handle, d->Encode(w).constData());
    if (FUserWords.isEmpty())
        return;
    QDir().mkpath(QFileInfo(FUserWords).absolutePath());
    QFile f(FUserWords);
    if (f.open(QIODevice::Append))
        f.write(w.toUtf8() + '\n');
}

void TSpellChecker::SetUserWordList(const QString &FileName)
{
    FUserWords = FileName;
    if (!IsLoaded())
        return;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString w = QString::fromUtf8(line).trimmed();
        if (!w.isEmpty())
            Hunspell_add(d->Handle, d->Encode(w).constData());
    }
}

bool ShouldSpellCheckToken(const QString &StyleName, const QStringList &SpellTokens)
{
    return SpellTokens.contains(StyleName, Qt::CaseInsensitive);
}

bool AddictSpellWordCheck(const QString &Word, int Line, int ColumnAfter, const QStringList &SpellTokens,
                          const std::function<QString(int Line, int Column)> &StyleAt)
{
    if (!StyleAt)
        return true;
    return ShouldSpellCheckToken(StyleAt(Line, ColumnAfter - int(Word.size())), SpellTokens);
}

bool UsesHtmlTagFilter(int DocType)
{
    return DocType == 1 || DocType == 8 || DocType == 9 || DocType == 10 || DocType == 22;
}

QList<TSpellWord> SpellWords(const QString &Text, bool Markup)
{
    QList<TSpellWord> words;
    const int n = int(Text.size());
    bool inTag = false;
    int i = 0;
    while (i < n) {
        const QChar c = Text[i];
        if (Markup && c == u'<') {
            inTag = true;
            ++i;
            continue;
        }
        if (inTag) {
            if (c == u'>')
                inTag = false;
            ++i;
            continue;
        }
        if (!c.isLetter()) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n) {
            const QChar w = Text[i];
            if (w.isLetter() || w.isMark()) {
                ++i;
            } else if ((w == u'\'' || w == u'\u2019' || w == u'-') && i + 1 < n && Text[i + 1].isLetter()) {
                i += 2;
            } else {
                break;
            }
        }
        // Words joined to digits or underscores are identifiers, not words.
        const bool code = (start > 0 && (Text[start - 1].isDigit() || Text[start - 1] == u'_'))
            || (i < n && (Text[i].isDigit() || Text[i] == u'_'));
        if (!code)
            words.append({start, i - start});
    }
    return words;
}
