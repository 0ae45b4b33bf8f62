#include "savemarkers.h"
#include "doctext.h"
#include "easysource.h"
#include "fileage.h"
#include "hooks.h"
#include "textfile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTime>

#include <vector>

namespace {

const QString kStartPrefix = QStringLiteral("<!--%");
const QString kParamEnd = QStringLiteral("%-->");
const QString kBlockEnd = QStringLiteral("<!---->");

// Answers to the question about files outside the document's folder, per
// path, for this run.
QHash<QString, bool> &IncludeAnswers()
{
    static QHash<QString, bool> answers;
    return answers;
}

// The text of the source with every line break written as CR LF, and the
// flat offset of each line's start (the positions of the editor's flat
// selection).
struct TFlatText
{
    QString Text;
    std::vector<qsizetype> Starts;
};

TFlatText ReadFlat(const TCustomEasyEditSource &Source)
{
    TFlatText flat;
    const TEasyStrings &lines = Source.Strings();
    flat.Starts.reserve(size_t(lines.Count()));
    for (int i = 0; i < lines.Count(); ++i) {
        if (i)
            flat.Text += QStringLiteral("\r\n");
        flat.Starts.push_back(flat.Text.size());
        const TEasyStringItem &item = lines.Item(i);
        flat.Text.append(item.FText.TextData(), item.FText.TextLength());
    }
    return flat;
}

// Character index and line of a flat position.
QPoint FlatToPoint(const TFlatText &Flat, qsizetype Pos)
{
    auto it = std::upper_bound(Flat.Starts.begin(), Flat.Starts.end(), Pos);
    const int line = int(std::max<ptrdiff_t>(it - Flat.Starts.begin() - 1, 0));
    return QPoint(int(Pos - Flat.Starts[size_t(line)]), line);
}

// Replaces Length flat characters at Pos by Content (lines separated by CR
// LF) as one undoable edit.
void ReplaceFlatRange(TCustomEasyEditSource &Source, const TFlatText &Flat, qsizetype Pos, qsizetype Length,
                      const QString &Content)
{
    const QPoint at = FlatToPoint(Flat, Pos);
    Source.BeginSourceUpdate(oprOther);
    Source.LockUndo();
    Source.JumpTo(Source.GetRelativeChar(at.y(), at.x()), at.y());
    if (Length > 0)
        Source.DeleteText(int(Length));
    if (!Content.isEmpty())
        Source.InsertText(Content);
    Source.UnlockUndo();
    Source.EndSourceUpdate();
}

// Every break of Text written as CR LF.
QString WithCrLfBreaks(const QString &Text)
{
    QStringList lines;
    std::vector<TEasyLineBreak> breaks;
    SplitDocumentText(Text, lines, breaks);
    return lines.join(QStringLiteral("\r\n"));
}

bool IsInsideFolder(const QString &Path, const QString &Folder)
{
    const QString folder = QDir::cleanPath(Folder);
    return Path.startsWith(folder + u'/') || (folder == QStringLiteral("/") && Path.startsWith(u'/'));
}

// The content of an include block, or false when the block stays as it is.
bool IncludedContent(const QString &Parameter, const QString &Folder, const QString &DocumentFile,
                     QString &Content)
{
    if (Parameter.isEmpty())
        return false;
    QString name = Parameter;
    name.replace(u'\\', u'/');
    if (!name.startsWith(u'/'))
        name = Folder + name;
    name = QDir::cleanPath(name);
    if (!IsRegularFilePath(name))
        return false;
    const QFileInfo info(name);
    if (info.size() >= MaxIncludedFileSize)
        return false;
    const QString canonical = info.canonicalFilePath();
    if (!DocumentFile.isEmpty() && canonical == QFileInfo(DocumentFile).canonicalFilePath())
        return false;
    const QString folderCanonical = QFileInfo(Folder).canonicalFilePath();
    if (folderCanonical.isEmpty() || !IsInsideFolder(canonical, folderCanonical)) {
        auto &answers = IncludeAnswers();
        auto it = answers.find(canonical);
        if (it == answers.end())
            it = answers.insert(canonical, DocumentPrompt(TDocPromptKind::Question,
                                                          IncludeOutsideFolderQuestion(canonical),
                                                          dpbYes | dpbNo) == dpbYes);
        if (!it.value())
            return false;
    }
    const QString text = TryReadTextFile(name);
    // Text that holds a block end would grow the document at every save.
    if (text.contains(kBlockEnd))
        return false;
    Content = QStringLiteral("\r\n") + WithCrLfBreaks(text);
    return true;
}

} // namespace

QString IncludeOutsideFolderQuestion(const QString &Path)
{
    return QStringLiteral("An include marker of this document names a file outside the document's folder:\r\n%1\r\n"
                          "Insert the text of that file into the document?")
        .arg(Path);
}

void ResetIncludeAnswers()
{
    IncludeAnswers().clear();
}

int ReplaceMarkerContent(TCustomEasyEditSource &Source, const QString &Name, const QString &Data,
                         const QString &DocumentFile)
{
    const QString start = kStartPrefix + Name;
    // Most documents hold no marker: the lines are looked through in place
    // before any copy of the text is made.
    {
        const TEasyStrings &lines = Source.Strings();
        bool any = false;
        for (int i = 0; i < lines.Count() && !any; ++i) {
            const TEasyStringItem &item = lines.Item(i);
            any = QStringView(item.FText.TextData(), item.FText.TextLength()).contains(start);
        }
        if (!any)
            return 0;
    }
    const bool include = Name == QStringLiteral("IncFile");
    const QPoint caret = Source.CurrentPosition();
    TFlatText flat = ReadFlat(Source);
    int replaced = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype c = flat.Text.indexOf(start, from);
        if (c < 0)
            break;
        const qsizetype paramStart = c + start.size();
        const qsizetype d = flat.Text.indexOf(kParamEnd, paramStart);
        const qsizetype a = flat.Text.indexOf(kBlockEnd, c + 1);
        if (a < 0)
            break;
        // A block whose parameter end is missing, or lies past the block's
        // end, cannot be read: it is left as it is.
        if (d < 0 || d + kParamEnd.size() > a) {
            from = a + kBlockEnd.size();
            continue;
        }
        const QString parameter = flat.Text.mid(paramStart, d - paramStart).trimmed();
        QString content;
        bool have = true;
        if (include)
            have = IncludedContent(parameter, Data, DocumentFile, content);
        else
            content = Data;
        if (!have) {
            from = a + kBlockEnd.size();
            continue;
        }
        const qsizetype contentStart = d + kParamEnd.size();
        const qsizetype oldLength = a - contentStart;
        if (flat.Text.mid(contentStart, oldLength) != content) {
            ReplaceFlatRange(Source, flat, contentStart, oldLength, content);
            flat = ReadFlat(Source);
            ++replaced;
        }
        // On after the block's end, in the new text.
        from = contentStart + content.size() + kBlockEnd.size();
    }
    if (replaced) {
        const TEasyStrings &lines = Source.Strings();
        const int line = std::clamp(caret.y(), 0, std::max(lines.Count() - 1, 0));
        Source.JumpTo(caret.x(), line);
    }
    return replaced;
}

int UpdateDateTimeStamps(TCustomEasyEditSource &Source)
{
    const QLocale locale = QLocale::system();
    int n = ReplaceMarkerContent(Source, QStringLiteral("DateStamp"),
                                 locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString time = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    n += ReplaceMarkerContent(Source, QStringLiteral("TimeStamp"), date + u' ' + time);
    return n;
}

int UpdateIncludedFiles(TCustomEasyEditSource &Source, const QString &Folder, const QString &DocumentFile)
{
    QString folder = Folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return ReplaceMarkerContent(Source, QStringLiteral("IncFile"), folder, DocumentFile);
}
