#include "pluginpreprocessor.h"

#include "sysprocs.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Reads one token from Text at Index (0-based): blanks and tabs skipped, then
// up to the next blank, tab or "*".
QByteArray ReadToken(const QByteArray &Text, int &Index)
{
    while (Index < Text.size() && (Text[Index] == ' ' || Text[Index] == '\t'))
        ++Index;
    const int start = Index;
    while (Index < Text.size() && Text[Index] != ' ' && Text[Index] != '\t' && Text[Index] != '*')
        ++Index;
    return Text.mid(start, Index - start);
}

QString IncludeText(const QString &FileName)
{
    QFile f(FileName);
    // A file that cannot be opened throws with its path. A byte-order mark selects UTF-8, UTF-16LE
    // or UTF-16BE; without one the bytes are tried as strict UTF-8, then as windows-1252 when that
    // codec exists, and otherwise as Latin-1.
    if (!f.open(QIODevice::ReadOnly))
        throw EPreprocessorError(f.errorString() + QStringLiteral(": ") + FileName);
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid())
        return ansi(bytes);
    return QString::fromLatin1(bytes);
}

bool Compare(int Left, const QByteArray &Op, int Right, bool &Known)
{
    // Known is false when the operator is none of the recognised forms; "!=" and "<>" both mean
    // not equal.
    Known = true;
    if (Op == ">")
        return Left > Right;
    if (Op == "<")
        return Left < Right;
    if (Op == "=")
        return Left == Right;
    if (Op == "!=" || Op == "<>")
        return Left != Right;
    if (Op == "<=")
        return Left <= Right;
    if (Op == ">=")
        return Left >= Right;
    Known = false;
    return false;
}

QByteArray Process(const QByteArray &Utf8, const QString &BaseFolder, int Build, QStringList &Chain)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    static const char pattern[] = "\\/\\*\\$(.*?)\\*\\/";
    pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MULTILINE, &errorCode, &errorOffset,
                                   nullptr);
    if (!re)
        throw EPreprocessorError(QStringLiteral("The directive pattern does not compile"));
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(re, nullptr);
    QList<TPrecompileStackItem> items;
    PCRE2_SIZE offset = 0;
    // Match offsets are byte offsets into the UTF-8 text, which is why all the work here is done
    // on the QByteArray.
    const auto subject = reinterpret_cast<PCRE2_SPTR>(Utf8.constData());
    const PCRE2_SIZE length = PCRE2_SIZE(Utf8.size());
    auto cleanup = [&] {
        pcre2_match_data_free(md);
        pcre2_code_free(re);
    };
    try {
        while (offset <= length) {
            const int rc = pcre2_match(re, subject, length, offset, 0, md, nullptr);
            if (rc < 0)
                break;
            const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
            const int start = int(ov[0]), end = int(ov[1]);
            const QByteArray d = Utf8.mid(start, end - start);
            const QString dText = QString::fromUtf8(d);
            if (d.startsWith("/*$IF ")) {
                TPrecompileStackItem item;
                item.Operation = QStringLiteral("IF");
                item.StartPos = start + 1;
                items << item;
                // Index 5 is the blank after "IF".
                int i = 5;
                const QByteArray variable = ReadToken(d, i);
                // A variable other than build leaves MustDelete false, so the block is kept.
                if (variable.toLower() == "build") {
                    const QByteArray op = ReadToken(d, i);
                    const QByteArray number = ReadToken(d, i);
                    bool ok = false;
                    const int value = number.toInt(&ok, 10);
                    // -1 is refused as a reference number even though it parses.
                    if (!ok || value == -1)
                        throw EPreprocessorError(QStringLiteral("Invalid reference number for ") + dText);
                    bool known = false;
                    const bool holds = Compare(Build, op, value, known);
                    if (!known)
                        throw EPreprocessorError(QStringLiteral("Invalid comparison sign ") + QString::fromUtf8(op));
                    items.last().MustDelete = !holds;
                }
            } else if (d.startsWith("/*$IFEND*/")) {
                // Closes the most recent IF that is still open; INCLUDE items already have EndPos
                // set and are passed over. With no open item left, the IFEND is unexpected.
                int k = int(items.size()) - 1;
                while (k > 0 && items[k].EndPos != -1)
                    --k;
                if (items.isEmpty() || items[k].EndPos != -1)
                    throw EPreprocessorError(QStringLiteral("Unexpected ") + dText);
                items[k].EndPos = end + 1;
            } else if (d.startsWith("/*$INCLUDE ")) {
                int i = 10;
                TPrecompileStackItem item;
                item.Operation = QStringLiteral("INCLUDE");
                item.StartPos = start + 1;
                item.EndPos = end + 1;
                item.Extra = QString::fromUtf8(ReadToken(d, i));
                items << item;
            } else {
                throw EPreprocessorError(QStringLiteral("Unknown compiler directive ") + dText);
            }
            // A match always has at least five bytes, so the next search starts at its end; the +1
            // only guards against an empty match.
            offset = end > start ? PCRE2_SIZE(end) : PCRE2_SIZE(end) + 1;
        }
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    for (const TPrecompileStackItem &item : std::as_const(items))
        if (item.EndPos == -1)
            throw EPreprocessorError(QStringLiteral("Missing IFEND compiler directive"));
    // Removed blocks are overwritten with blanks rather than cut out, so every recorded position
    // still fits. For example, an IF starting at byte 10 with its IFEND ending before byte 60
    // gives StartPos 11 and EndPos 61, and bytes 10 to 59 become blanks.
    QByteArray out = Utf8;
    for (const TPrecompileStackItem &item : std::as_const(items))
        if (item.MustDelete)
            for (int p = item.StartPos; p < item.EndPos; ++p)
                out[p - 1] = ' ';
    // Goes from last to first, so inserting text at a later position leaves the offsets of the
    // earlier includes unchanged.
    for (qsizetype k = items.size() - 1; k >= 0; --k) {
        const TPrecompileStackItem &item = items[k];
        if (item.Operation != QLatin1String("INCLUDE"))
            continue;
        // An include inside a removed block was removed with it.
        const bool removed = std::any_of(items.cbegin(), items.cend(), [&](const TPrecompileStackItem &b) {
            return b.MustDelete && b.StartPos <= item.StartPos && item.EndPos <= b.EndPos;
        });
        if (removed)
            continue;
        QString name = item.Extra;
        name.replace(u'\\', u'/');
        // Names are relative to BaseFolder, also inside included files, and end at their first
        // blank; backslashes become slashes.
        const QString path = QDir::cleanPath(BaseFolder + name);
        const QString key = QFileInfo(path).absoluteFilePath();
        // Chain holds the absolute paths of the includes being expanded at this moment. It is
        // popped after each include, so one file may be included twice in sequence but not inside
        // itself.
        if (Chain.contains(key))
            throw EPreprocessorError(QStringLiteral("Include cycle: ") + item.Extra);
        const QString text = IncludeText(path);
        Chain << key;
        const QByteArray processed = Process(text.toUtf8(), BaseFolder, Build, Chain);
        Chain.removeLast();
        // Inserted right after the include directive, which stays in the text as a comment.
        out.insert(item.EndPos - 1, processed);
    }
    return out;
}

} // namespace

QString PreprocessPluginScript(const QString &Text, const QString &BaseFolder, int Build)
{
    // A negative Build takes GetExeBuildNumber's value.
    if (Build < 0)
        Build = GetExeBuildNumber();
    QString base = BaseFolder;
    // An empty BaseFolder stays empty, leaving include names relative to the current folder.
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    QStringList chain;
    return QString::fromUtf8(Process(Text.toUtf8(), base, Build, chain));
}
