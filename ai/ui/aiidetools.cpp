/*
 * Builds plain-text answers for AI tools about the IDE and about PHP symbols. AIToolIdeInfo joins
 * the program name, language, main menu, the help and preference data files and the assigned
 * shortcuts into tagged sections with CRLF breaks. SearchPhpSymbols collects matching classes,
 * functions, properties and constants from the active document and, with a selected project, the
 * code index, groups positions by file in first-seen order, and FormatSymbolExcerpts prints each
 * position with one line of context on each side. IdeInfoText and PhpSymbolsText return these
 * texts.
 */
#include "aiidetools.h"

#include "agentmcp.h"
#include "childform.h"
#include "childformmanager.h"
#include "codeindexitems.h"
#include "constants.h"
#include "doctext.h"
#include "easysource.h"
#include "keyboardshortcuts.h"
#include "mainform.h"
#include "paths.h"
#include "phpmodel.h"
#include "phpparser.h"
#include "programfolder.h"
#include "projects.h"
#include "startup.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace {

QStringList DataFileLines(const QString &Name)
{
    QFile f(ProgramDataFolder() + QStringLiteral("/scripts/aichat/data/") + Name);
    QStringList lines;
    // A missing data file gives an empty list, and its section is left out.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}

struct TSymbolHit
{
    QString Path;
    bool Relative = false;
    int Position = 0;
};

} // namespace

void AIToolIdeInfo(const QString &, QString &Text)
{
    QStringList l;
    l << QStringLiteral("# IDE name") << ApplicationTitle();
    l << QStringLiteral("# UI language") << (InterfaceLanguage.isEmpty() ? DefaultLanguageName : InterfaceLanguage);
    l << QString()
      << QStringLiteral("Some of the provided info below is in English but note that the user might be using a "
                        "different UI language.");
    TQuarnfold *main = TQuarnfold::Instance();
    l << QString() << QStringLiteral("<main_menu>");
    if (main) {
        QString menu = main->DumpMainMenuAsText();
        // Trailing breaks are trimmed so the closing tag follows the menu directly.
        while (menu.endsWith(QLatin1Char('\n')) || menu.endsWith(QLatin1Char('\r')))
            menu.chop(1);
        l << menu;
    }
    l << QStringLiteral("</main_menu>");
    const QStringList help = DataFileLines(QStringLiteral("ide_help.dat"));
    if (!help.isEmpty())
        l << QString() << QStringLiteral("<ide_help>") << help << QStringLiteral("</ide_help>");
    const QStringList prefs = DataFileLines(QStringLiteral("ide_preferences_settings.dat"));
    if (!prefs.isEmpty())
        l << QString() << QStringLiteral("<preferences_settings>") << prefs << QStringLiteral("</preferences_settings>");
    if (main) {
        try {
            QStringList keys{QStringLiteral("IDE Keyboard Shortcuts:"), QStringLiteral("=======================")};
            for (const TShortcutRow &row : LoadShortcutRows(main->Actions()))
                if (!row.Shortcut.isEmpty())
                    keys << row.Caption.leftJustified(35) + QLatin1Char(' ') + row.Shortcut;
            // The two header lines make the size 2, so the section needs at least one assigned
            // shortcut.
            if (keys.size() > 2)
                l << QString() << QStringLiteral("<keyboard_shortcuts>") << keys << QStringLiteral("</keyboard_shortcuts>");
        } catch (const std::exception &) {
            // The shortcuts are left out.
        }
    }
    Text = l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void FormatSymbolExcerpts(const QString &FileName, const QList<int> &Positions, const QString &Title, QString &Text)
{
    const QString title = Title.isEmpty() ? FileName : Title;
    const TEncoding *encoding = nullptr;
    bool detected = false;
    // Breaks are made CRLF because both the line-start search and the split below look for "\r\n".
    const QString text = EnsureCRLFLineBreaks(DecodeFileText(FileName, encoding, detected));
    const QString empty = QStringLiteral("# ") + title + QStringLiteral("\r\n----");
    if (text.isEmpty()) {
        Text = empty;
        return;
    }
    // starts holds the 1-based position of each line's first character; a final CRLF starts no
    // line. Example: "ab\r\ncd" gives {1, 5}.
    QList<int> starts{1};
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n') && i + 2 < text.size())
            starts.append(int(i) + 3);
    const int n = int(starts.size());
    QList<int> sorted = Positions;
    std::sort(sorted.begin(), sorted.end());
    QList<QPair<int, int>> ranges;
    for (int p : std::as_const(sorted)) {
        // Positions are 1-based; any outside the text are skipped.
        if (p < 1 || p > text.size())
            continue;
        const int line = int(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin());
        const int first = qMax(line - 1, 1);
        const int last = qMin(line + 1, n);
        if (!ranges.isEmpty() && ranges.last().second >= first)
            ranges.last().second = qMax(ranges.last().second, last);
        else
            ranges.append({first, last});
    }
    if (ranges.isEmpty()) {
        Text = empty;
        return;
    }
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QString out = QStringLiteral("# ") + title + QStringLiteral("\r\n");
    for (int r = 0; r < ranges.size(); ++r) {
        if (r > 0)
            out += QStringLiteral("----\r\n");
        for (int i = ranges[r].first; i <= ranges[r].second; ++i)
            out += QStringLiteral("%1 | %2\r\n").arg(i, 3).arg(lines.value(i - 1));
    }
    out += QStringLiteral("----\r\n");
    Text = out;
}

void SearchPhpSymbols(const QString &Symbol, QString &Text)
{
    Text.clear();
    QString root;
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p))
            root = p.RootFolder;
    }
    QList<TSymbolHit> hits;
    const auto collect = [&](const TPhpItems &Items, const QString *File) {
        for (const TPhpItem &it : Items) {
            if (it.ItemType != pitClass && it.ItemType != pitFunction && it.ItemType != pitProperty &&
                it.ItemType != pitConstant)
                continue;
            const QString &c = it.ClassName;
            // A hit is the bare name, or the class name joined to it by "::", "." or "->".
            if (Symbol != it.Name && Symbol != c + QStringLiteral("::") + it.Name &&
                Symbol != c + QStringLiteral(".") + it.Name && Symbol != c + QStringLiteral("->") + it.Name)
                continue;
            TSymbolHit h;
            h.Path = File ? *File : it.FilePath;
            h.Position = it.Start;
            // Paths under the project root are stored relative and flagged, so they can be rebuilt
            // below.
            if (!root.isEmpty() && SameFolder(h.Path.left(root.size()), root)) {
                h.Path = PathRelativeToFolder(root, h.Path);
                h.Relative = true;
            }
            hits.append(h);
        }
    };
    // The active document is parsed from its current text and its hits carry its caption as path.
    if (TChildForm *w = DocumentManager().ActiveChild(); w && w->EditSource()) {
        TPhpItems items;
        ParsePhpItems(DocumentText(w->EditSource()->Strings()), false, false, items);
        const QString caption = w->Caption();
        collect(items, &caption);
    }
    if (!root.isEmpty() && CodeIndexItems) {
        TPhpItems items;
        CodeIndexItems->GetPhpItems(QSet<int>{pitClass, pitFunction, pitProperty, pitConstant}, items, false,
                                    QString(), true, false);
        collect(items, nullptr);
    }
    QHash<QString, QList<int>> byFile;
    QStringList order;
    for (const TSymbolHit &h : std::as_const(hits)) {
        // Relative paths are turned back into full ones before the file is read.
        const QString file = h.Relative ? root + QLatin1Char('/') + h.Path : h.Path;
        if (!byFile.contains(file))
            order.append(file);
        byFile[file].append(h.Position);
    }
    // Files come out in the order of their first hit.
    for (const QString &file : std::as_const(order)) {
        QString part;
        FormatSymbolExcerpts(file, byFile.value(file), QString(), part);
        Text += part;
    }
}

QString IdeInfoText(const QString &Keywords)
{
    QString text;
    AIToolIdeInfo(Keywords, text);
    return text;
}

QString PhpSymbolsText(const QString &Symbol)
{
    QString text;
    SearchPhpSymbols(Symbol, text);
    // An empty result is replaced by a hint to use a content search.
    if (text.isEmpty())
        text = QStringLiteral("No PHP symbols found matching \"") + Symbol +
               QStringLiteral("\". If you're certain this symbol exists, consider using search_content instead, "
                              "as the symbol index may not include all files or might need updating.");
    return text;
}
