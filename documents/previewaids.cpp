/*
 * Turns the preview data files into sizes, size lines and bookmarklet entries. ParsePreviewSize
 * reads one size line into numbers, LoadPreviewSizes returns the non-empty lines of section
 * "screen sizes", LoadBookmarklets collects the numbered Name/Script pairs of section
 * "Bookmarklets", and BookmarkletScriptPath turns an entry's script name into a path that stays
 * inside its folder.
 */
#include "previewaids.h"

#include "datafile.h"

#include <QDir>
#include <QFileInfo>

void ParsePreviewSize(const QString &Text, int &Width, int &Height)
{
    // Both are reset first, so every early return leaves 0 in whatever could not be read.
    Width = 0;
    Height = 0;
    QString S = Text;
    const qsizetype Dash = S.indexOf(QLatin1Char('-'));
    // For example, in "1280 x 800 - Laptop" the dash is at 11 and a blank is at 10, so S becomes
    // "1280 x 800".
    if (Dash >= 0) {
        // " - label": cut at the blank before the dash; "640-label": at the
        // dash, so the height keeps its last digit.
        const qsizetype Cut = Dash > 0 && S[Dash - 1] == QLatin1Char(' ') ? Dash - 1 : Dash;
        S = S.left(Cut);
    }
    const qsizetype X = S.indexOf(QLatin1String(" x "));
    // Without " x " a lone number is the width: "640" gives 640 x 0, and "abc" gives 0 x 0.
    if (X < 0) {
        bool Ok = false;
        const int W = S.trimmed().toInt(&Ok);
        if (Ok)
            Width = W;
        return;
    }
    bool Ok = false;
    const int W = S.left(X).trimmed().toInt(&Ok);
    if (!Ok)
        return;
    Width = W;
    // X + 3 skips the " x ": in "1280 x 800" X is 4 and mid(7) is "800". A bad height keeps the
    // width it already read.
    const int H = S.mid(X + 3).trimmed().toInt(&Ok);
    if (Ok)
        Height = H;
}

QStringList LoadPreviewSizes(const QString &FileName)
{
    QStringList Lines;
    if (!QFileInfo(FileName).isFile())
        return Lines;
    ReadDataFileSectionText(FileName, QStringLiteral("screen sizes"), &Lines);
    // Blank lines of the section are dropped, so callers get only lines with text.
    Lines.removeAll(QString());
    return Lines;
}

QString ProposedCustomSize(int Width, int Height)
{
    if (Width > 0 && Height > 0)
        return QString::number(Width) + QStringLiteral(" x ") + QString::number(Height);
    return QStringLiteral("360 x 640");
}

QList<TBookmarklet> LoadBookmarklets(const QString &IniFile)
{
    QList<TBookmarklet> Result;
    if (!QFileInfo(IniFile).isFile())
        return Result;
    TMemDataFile Ini(IniFile);
    const QString Section = QStringLiteral("Bookmarklets");
    // Numbering starts at 1 and stops at the first gap: Name1/Script1 and Name3/Script3 give one
    // entry.
    for (int n = 1;; ++n) {
        const QString NameKey = QStringLiteral("Name") + QString::number(n);
        const QString ScriptKey = QStringLiteral("Script") + QString::number(n);
        if (!Ini.ValueExists(Section, NameKey) || !Ini.ValueExists(Section, ScriptKey))
            break;
        TBookmarklet B;
        B.Number = n;
        B.Name = Ini.ReadString(Section, NameKey, QString());
        if (B.Name.isEmpty())
            B.Name = QStringLiteral("Bookmarklet");
        B.Script = Ini.ReadString(Section, ScriptKey, QString());
        Result << B;
    }
    return Result;
}

QString BookmarkletScriptPath(const QString &Folder, const QString &Script)
{
    if (Script.isEmpty())
        return {};
    const QString Base = QDir::cleanPath(Folder);
    // cleanPath resolves "..", so with Folder "/a/b" the script "../x.js" becomes "/a/x.js". That
    // does not start with "/a/b/", so it is refused, as is any absolute script name.
    const QString Path = QDir::cleanPath(Base + QLatin1Char('/') + Script);
    if (QDir::isAbsolutePath(Script) || !Path.startsWith(Base + QLatin1Char('/')))
        return {};
    return Path;
}
