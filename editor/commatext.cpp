// The comma text of string lists, for every list the program stores so.
#include "commatext.h"

namespace {

// Codes 1 through 0x20 (the blank and the control characters) count as separators. NUL is left out
// so that it can end the text instead.
bool IsCommaSpace(QChar C)
{
    return C.unicode() >= 1 && C.unicode() <= 0x20;
}

} // namespace

QStringList ParseCommaText(const QString &CommaText)
{
    QStringList fields;
    const qsizetype n = CommaText.size();
    qsizetype p = 0;
    while (p < n && IsCommaSpace(CommaText.at(p)))
        ++p;
    while (p < n) {
        QString field;
        // Inside quotes, a doubled quote yields one quote. A quote with no closing partner runs to
        // the end of the text; for example, "a""b",c gives a"b and c.
        if (CommaText.at(p) == u'"') {
            ++p;
            while (p < n) {
                if (CommaText.at(p) == u'"') {
                    if (p + 1 < n && CommaText.at(p + 1) == u'"') {
                        field += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += CommaText.at(p++);
            }
        } else {
            const qsizetype start = p;
            // An unquoted field stops at a separator, a comma or NUL. At a comma it stays empty,
            // so "a,,b" gives a, an empty field, and b.
            while (p < n && !IsCommaSpace(CommaText.at(p)) && CommaText.at(p) != u',' && CommaText.at(p) != QChar(0))
                ++p;
            field = CommaText.mid(start, p - start);
        }
        fields << field;
        while (p < n && IsCommaSpace(CommaText.at(p)))
            ++p;
        // Only a comma in the very last position adds a trailing empty field, so "a," gives a and
        // an empty field. A field followed by blanks and no comma still ends there, and the next
        // field starts.
        if (p < n && CommaText.at(p) == u',') {
            if (p + 1 == n)
                fields << QString();
            do
                ++p;
            while (p < n && IsCommaSpace(CommaText.at(p)));
        } else if (p < n && CommaText.at(p) == QChar(0)) {
            break;
        }
    }
    return fields;
}

QString MakeCommaText(const QStringList &Fields)
{
    // Joining a single empty field would give "", which parses back to no fields at all. The
    // quoted pair makes it parse back to one empty field.
    if (Fields.size() == 1 && Fields.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList out;
    out.reserve(Fields.size());
    for (const QString &f : Fields) {
        bool quote = false;
        for (QChar c : f)
            if (c.unicode() <= 0x20 || c == u',' || c == u'"') {
                quote = true;
                break;
            }
        if (quote) {
            QString q = f;
            q.replace(u'"', QStringLiteral("\"\""));
            out << u'"' + q + u'"';
        } else {
            out << f;
        }
    }
    return out.join(u',');
}

QString GetCommaTextField(const QString &CommaText, int Index)
{
    const QStringList fields = ParseCommaText(CommaText);
    // The whole text is parsed on each call. A negative or out-of-range Index gives an empty
    // string.
    return Index >= 0 && Index < fields.size() ? fields.at(Index) : QString();
}
