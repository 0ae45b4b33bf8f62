#include "storedlists.h"

#include "escaping.h"
#include "proclib.h"
#include "settingsstore.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>

namespace {

bool IsStringType(TRegDataType Type)
{
    return Type == rdString || Type == rdExpandString;
}

} // namespace

void TruncateStrings(QStringList &List, int N)
{
    while (List.size() > N && !List.isEmpty())
        List.removeLast();
}

void PromoteToListTop(QStringList &List, const QString &Text, Qt::CaseSensitivity Cs)
{
    if (Text.isEmpty())
        return;
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (List.at(i).compare(Text, Cs) == 0) {
            List.move(i, 0);
            return;
        }
    }
    List.prepend(Text);
}

void AddToRecentList(QStringList &List, const QString &Text, int MaxCount, Qt::CaseSensitivity Cs)
{
    PromoteToListTop(List, Text, Cs);
    if (MaxCount > 0)
        TruncateStrings(List, MaxCount);
}

QString ListLineName(const QString &Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? QString() : Line.left(eq);
}

QString ListLineValue(const QString &Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? Line : Line.mid(eq + 1);
}

QString ListValueOf(const QStringList &List, const QString &Name)
{
    for (const QString &line : List) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq) == Name)
            return line.mid(eq + 1);
    }
    return QString();
}

bool LoadStringsIfExists(QStringList &List, const QString &FileName)
{
    QFileInfo info(FileName);
    if (!info.exists() || !info.isFile())
        return false;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto enc = QStringConverter::encodingForData(bytes);
        QStringDecoder dec(enc.value_or(QStringConverter::Utf16LE));
        text = dec(bytes);
    } else {
        QStringDecoder dec(QStringConverter::Utf8);
        text = dec(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    // Lines end at CR LF, LF or a lone CR; a final line break adds no line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    List = lines;
    return true;
}

void BuildDialogFilter(const QStringList &List, QString &Filter)
{
    Filter.clear();
    for (const QString &line : List)
        Filter += ListLineName(line) + u'|' + ListLineValue(line) + u'|';
}

void AddFileTypeItems(TFileTypeItems &FileTypes, const QString &Filter)
{
    const TStringArray parts = SplitByChar(Filter, u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        FileTypes.append({parts.at(i), parts.at(i + 1)});
}

void UpgradeProgramToolEntries(QStringList &List)
{
    for (QString &entry : List) {
        const qsizetype eq = entry.indexOf(u'=');
        QString value = eq < 0 ? entry : entry.mid(eq + 1);
        if (value.count(u',') != 1)
            return;
        const qsizetype comma = value.indexOf(u',');
        value.replace(comma, 1, QStringLiteral("\","));
        value.prepend(u'"');
        const qsizetype veq = value.indexOf(u'=');
        if (veq >= 0)
            value.replace(veq, 1, QStringLiteral("\",\""));
        entry = eq < 0 ? value : entry.left(eq + 1) + value;
    }
}

bool SaveRecentList(const QStringList &List, const QString &Key, bool UseFile, int FirstIndex)
{
    if (FirstIndex >= List.size() || FirstIndex < 0)
        FirstIndex = -1;
    try {
        TRegistryAPI reg(UseFile);
        if (!reg.OpenKey(Key, true))
            return false;
        for (int i = 0; reg.ValueExists(QString::number(i)); ++i)
            reg.DeleteValue(QString::number(i));
        int number = 0;
        if (FirstIndex >= 0)
            reg.WriteString(QString::number(number++), List.at(FirstIndex));
        for (int i = 0; i < List.size(); ++i)
            if (i != FirstIndex)
                reg.WriteString(QString::number(number++), List.at(i));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool SaveRecentListIfAny(const QStringList &List, const QString &Key, bool UseFile, int FirstIndex)
{
    return List.isEmpty() || SaveRecentList(List, Key, UseFile, FirstIndex);
}

bool LoadRecentList(QStringList &List, const QString &Key, bool UseFile)
{
    List.clear();
    try {
        TRegistryAPI reg(UseFile);
        if (!reg.KeyExists(Key) || !reg.OpenKey(Key, false))
            return false;
        for (int i = 0; reg.ValueExists(QString::number(i)); ++i)
            List << reg.ReadString(QString::number(i));
        return true;
    } catch (const std::exception &) {
        List.clear();
        return false;
    }
}

bool SaveNameValueListToSettings(const QStringList &List, const QString &Key, bool Unescape, bool UseFile)
{
    try {
        TRegistryAPI reg(UseFile);
        if (!reg.OpenKey(Key, true))
            return false;
        QStringList names;
        reg.GetValueNames(names);
        for (const QString &name : std::as_const(names))
            if (IsStringType(reg.GetDataType(name)))
                reg.DeleteValue(name);
        for (const QString &line : List) {
            const QString name = ListLineName(line);
            if (name.isEmpty())
                continue;
            const QString value = ListValueOf(List, name);
            if (Unescape)
                reg.WriteString(UnescapeListValue(name), UnescapeListValue(value));
            else
                reg.WriteString(name, value);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool LoadNameValueListFromSettings(QStringList &List, const QString &Key, bool Escape, bool UseFile)
{
    List.clear();
    try {
        TRegistryAPI reg(UseFile);
        if (!reg.KeyExists(Key) || !reg.OpenKey(Key, false))
            return false;
        QStringList names;
        reg.GetValueNames(names);
        for (const QString &name : std::as_const(names)) {
            if (!IsStringType(reg.GetDataType(name)))
                continue;
            const QString value = reg.ReadString(name);
            if (Escape)
                List << EscapeListValue(name) + u'=' + EscapeListValue(value);
            else
                List << name + u'=' + value;
        }
        return true;
    } catch (const std::exception &) {
        List.clear();
        return false;
    }
}
