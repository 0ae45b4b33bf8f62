/*
 * Wraps a Hunspell handle to check words, suggest corrections and add words. Each word is
 * converted between QString and the encoding the dictionary declares. Dictionaries are found as
 * .aff/.dic pairs in an ordered list of folders. LoadFiles creates the handle, records the
 * encoding and reapplies any user word list that was set earlier, so the list survives a later
 * load. The free functions choose what gets checked: SpellWords cuts text into word ranges,
 * skipping tags and identifiers, and AddictSpellWordCheck asks a style callback whether a word's
 * token is one marked for spelling.
 */
#include "spellchecker.h"
#include "filenames.h"

#include "appfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.h>

// Owns the Hunspell handle and destroys it with itself, so resetting d is how a dictionary is
// unloaded.
struct TSpellChecker::Impl
{
    Hunhandle *Handle = nullptr;
    // True when the dictionary declares UTF-8 or no encoding at all.
    bool Utf8 = true;
    QByteArray EncodingName;

    ~Impl()
    {
        if (Handle)
            Hunspell_destroy(Handle);
    }
    // The word in the dictionary's own encoding; false when that encoding
    // cannot hold it.
    bool Encode(const QString &s, QByteArray &Out) const
    {
        if (Utf8) {
            Out = s.toUtf8();
            return true;
        }
        QStringEncoder enc(EncodingName.constData());
        // When Qt knows no encoder of that name, Latin-1 is used. A word with any character above
        // 0xFF is then refused.
        if (!enc.isValid()) {
            Out = s.toLatin1();
            for (QChar c : s)
                if (c.unicode() > 0xFF)
                    return false;
            return true;
        }
        Out = enc.encode(s);
        if (enc.hasError())
            return false;
        // Encoders that replace what they cannot hold are caught here.
        QStringDecoder dec(EncodingName.constData());
        // Decoding the bytes back must give the same word, so a character the encoder replaced
        // makes the word refused.
        return QString(dec.decode(Out)) == s;
    }
    QString Decode(const char *s) const
    {
        if (Utf8)
            return QString::fromUtf8(s);
        QStringDecoder dec(EncodingName.constData());
        // Decoding falls back to Latin-1 in the same way as encoding.
        return dec.isValid() ? QString(dec.decode(QByteArray(s))) : QString::fromLatin1(s);
    }
};

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

QStringList TSpellChecker::DictionaryFolders()
{
    // Load takes the first folder that holds both files, so a dictionary in the user's spelling
    // folder wins over a system one with the same name.
    return {GetBaseFolder() + QStringLiteral("spelling/"), QStringLiteral("/usr/share/hunspell/"),
            QStringLiteral("/usr/share/myspell/dicts/")};
}

QStringList TSpellChecker::AvailableDictionaries()
{
    QStringList names;
    for (const QString &folder : DictionaryFolders()) {
        const QDir dir(folder);
        // A .dic counts only with a readable .aff of the same base name in the same folder. A name
        // already found in an earlier folder is not added again.
        for (const QFileInfo &dic : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable)) {
            const QString name = dic.completeBaseName();
            if (!names.contains(name) && QFileInfo(dir.filePath(name + QStringLiteral(".aff"))).isReadable())
                names << name;
        }
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool TSpellChecker::Load(const QString &Name)
{
    for (const QString &folder : DictionaryFolders()) {
        const QString aff = folder + Name + QStringLiteral(".aff");
        const QString dic = folder + Name + QStringLiteral(".dic");
        // A folder whose files exist but fail to load is passed over for the next folder.
        if (QFileInfo(aff).isFile() && QFileInfo(dic).isFile() && LoadFiles(aff, dic)) {
            FName = Name;
            return true;
        }
    }
    // When no folder matches, any earlier dictionary is dropped as well, so a failed Load leaves
    // none loaded.
    d.reset();
    return false;
}

bool TSpellChecker::LoadFiles(const QString &AffFile, const QString &DicFile)
{
    // The old dictionary goes first, so every false return below leaves nothing loaded.
    d.reset();
    if (!QFileInfo(AffFile).isReadable() || !QFileInfo(DicFile).isReadable())
        return false;
    auto impl = std::make_unique<Impl>();
    impl->Handle = Hunspell_create(FileNameBytes(AffFile).constData(), FileNameBytes(DicFile).constData());
    if (!impl->Handle)
        return false;
    // Upper-casing and the rename below turn "iso8859-1" into "ISO-8859-1".
    QByteArray enc = QByteArray(Hunspell_get_dic_encoding(impl->Handle)).trimmed().toUpper();
    // Hunspell names ISO-8859 encodings "ISO8859-n".
    if (enc.startsWith("ISO8859"))
        enc.replace("ISO8859", "ISO-8859");
    impl->Utf8 = enc.isEmpty() || enc == "UTF-8" || enc == "UTF8";
    impl->EncodingName = enc;
    d = std::move(impl);
    FName = QFileInfo(DicFile).completeBaseName();
    // Hunspell_add changes only the loaded handle, so the list file is read again into each new
    // dictionary.
    if (!FUserWords.isEmpty())
        SetUserWordList(FUserWords);
    return true;
}

bool TSpellChecker::IsLoaded() const { return d && d->Handle; }

bool TSpellChecker::Check(const QString &Word) const
{
    // With no dictionary, or for an empty word, the answer is true, so nothing is marked.
    if (!IsLoaded() || Word.isEmpty())
        return true;
    QByteArray w;
    // A word the dictionary cannot even write is not marked.
    if (!d->Encode(Word, w))
        return true;
    return Hunspell_spell(d->Handle, w.constData()) != 0;
}

QStringList TSpellChecker::Suggest(const QString &Word) const
{
    QStringList out;
    if (!IsLoaded() || Word.isEmpty())
        return out;
    QByteArray w;
    if (!d->Encode(Word, w))
        return out;
    char **list = nullptr;
    // Each suggestion is decoded from the dictionary's encoding. The list is then freed through
    // the same handle it came from.
    const int n = Hunspell_suggest(d->Handle, &list, w.constData());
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
    QByteArray encoded;
    // A word the encoding cannot hold is still appended to the file as UTF-8 below, though it is
    // not added to this dictionary.
    if (IsLoaded() && d->Encode(w, encoded))
        Hunspell_add(d->Handle, encoded.constData());
    // With no list file set, the word lasts only for this run.
    if (FUserWords.isEmpty())
        return;
    // The folder is created first, and append mode creates a missing file.
    QDir().mkpath(QFileInfo(FUserWords).absolutePath());
    QFile f(FUserWords);
    if (f.open(QIODevice::Append))
        f.write(w.toUtf8() + '\n');
}

void TSpellChecker::SetUserWordList(const QString &FileName)
{
    FUserWords = FileName;
    // Without a dictionary only the file name is kept; LoadFiles reads the file on the next load.
    if (!IsLoaded())
        return;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // The file is read as UTF-8, one word a line. trimmed() also removes a "\r" left by CRLF line
    // ends.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString w = QString::fromUtf8(line).trimmed();
        QByteArray encoded;
        if (!w.isEmpty() && d->Encode(w, encoded))
            Hunspell_add(d->Handle, encoded.constData());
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
    // The word's first column is ColumnAfter minus its length: "cat" ending before column 8 asks
    // the style at column 5.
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
        // Tags are recognised only with Markup; otherwise "<" is just a non-letter that is
        // skipped.
        if (Markup && c == u'<') {
            inTag = true;
            ++i;
            continue;
        }
        // Everything up to the next ">" is skipped, so an unclosed "<" hides the rest of the text.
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
