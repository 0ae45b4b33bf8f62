/*
 * Saves and loads colour scheme files through TMemDataFile: editor colours as integers under
 * "General", and each parser's styles under "<language>.<style>" sections. SchemeColorKeys pairs
 * each General key with a TEditorColors member pointer, so writing and reading walk one table.
 * Loading reads the colours first, then matches each style of each parser to a section, falling
 * back to other languages' sections. Style colours pass through StoreColor and LoadedColor, so the
 * editor's no-colour value and the file's no-colour value map onto each other.
 */
#include "colorscheme.h"

#include "datafile.h"
#include "parserstyles.h"

namespace {

const QString General = QStringLiteral("General");

// Style colours of "no colour" are stored as the settings' no-colour value.
int StoreColor(TEasyColor C) { return C == EasyNoColor ? int(clNoColor) : int(C); }
// The reverse of StoreColor. The int is reinterpreted as unsigned before the comparison, so a
// stored no-colour value reads back as EasyNoColor; every other value becomes a TEasyColor
// unchanged.
TEasyColor LoadedColor(int V) { return std::uint32_t(V) == clNoColor ? EasyNoColor : TEasyColor(std::uint32_t(V)); }

// For example, Language "HTML" and Style "Comment" give the section "HTML.Comment".
QString SectionOf(const QString &Language, const QString &Style) { return Language + u'.' + Style; }

} // namespace

const QList<TSchemeColorKey> &SchemeColorKeys()
{
    // The order of this list is the order in which keys are written. LoadColorScheme reads the
    // first eleven entries by index and handles the twelfth, IndentLineColor, on its own.
    static const QList<TSchemeColorKey> keys = {
        {u"FocusedColor", &TEditorColors::FocusedColor},
        {u"BookmarkedColor", &TEditorColors::BookmarkedColor},
        {u"ErrorLineColor", &TEditorColors::ErrorLineColor},
        {u"BracketMatchColor", &TEditorColors::BracketMatchColor},
        {u"BlockMatchColor", &TEditorColors::BlockMatchColor},
        {u"BlockMatchErrorColor", &TEditorColors::BlockMatchErrorColor},
        {u"SelectedMatchColor", &TEditorColors::SelectedMatchColor},
        {u"MarginColor", &TEditorColors::MarginColor},
        {u"GutterColor", &TEditorColors::GutterColor},
        {u"LineNumberColor", &TEditorColors::LineNumberColor},
        {u"FmtMarkColor", &TEditorColors::FmtMarkColor},
        {u"IndentLineColor", &TEditorColors::IndentLineColor},
    };
    return keys;
}

QString ColorSchemeFolder() { return SettingsFolder + QStringLiteral("colors/"); }

void SaveColorScheme(const QString &FileName, const TEditorColors &Colors, const QList<TSchemeLanguage> &Languages)
{
    TMemDataFile file(FileName);
    for (const TSchemeColorKey &k : SchemeColorKeys())
        file.WriteInteger(General, QString::fromUtf16(k.Key), int(Colors.*k.Field));
    for (const TSchemeLanguage &l : Languages) {
        // Languages without a parser are skipped on save, as they are on load.
        if (!l.Parser)
            continue;
        const TEasyParserStyles &styles = l.Parser->Styles();
        for (int i = 0; i < styles.Count(); ++i) {
            const TEasyParserStyle &s = styles.GetItem(i);
            const QString section = SectionOf(l.Name, s.Name);
            file.WriteInteger(section, QStringLiteral("Text"), StoreColor(s.FontColor()));
            file.WriteInteger(section, QStringLiteral("Background"), StoreColor(s.Color()));
            // FontStyle bits: 1 is bold, 2 italic, 4 underline and 8 strike. LoadColorScheme
            // rebuilds the same bits from these keys.
            file.WriteBool(section, QStringLiteral("Bold"), s.FontStyle() & 1);
            file.WriteBool(section, QStringLiteral("Italic"), s.FontStyle() & 2);
            file.WriteBool(section, QStringLiteral("Underline"), s.FontStyle() & 4);
            file.WriteBool(section, QStringLiteral("Strike"), s.FontStyle() & 8);
        }
    }
    file.UpdateFile();
}

int LoadColorScheme(const QString &FileName, TEditorColors &Colors, const QList<TSchemeLanguage> &Languages)
{
    const TMemDataFile file(FileName);
    const QList<TSchemeColorKey> &keys = SchemeColorKeys();
    // Each key defaults to the colour already in Colors, so a key absent from the file leaves that
    // colour as it was.
    for (int i = 0; i < 11; ++i)
        Colors.*keys.at(i).Field = std::uint32_t(file.ReadInteger(General, QString::fromUtf16(keys.at(i).Key),
                                                                  int(Colors.*keys.at(i).Field)));
    // ValueExists is needed because a ReadInteger default alone could not tell an absent key from
    // one holding the current colour.
    if (file.ValueExists(General, QStringLiteral("IndentLineColor")))
        Colors.IndentLineColor =
            std::uint32_t(file.ReadInteger(General, QStringLiteral("IndentLineColor"), int(Colors.IndentLineColor)));
    else
        Colors.IndentLineColor =
            std::uint32_t(file.ReadInteger(General, QStringLiteral("FmtMarkColor"), int(Colors.IndentLineColor)));

    // The section of Style under the first language (Own first) that has it.
    auto find = [&](const QString &Own, const QString &Style) -> QString {
        if (file.SectionExists(SectionOf(Own, Style)))
            return SectionOf(Own, Style);
        // Other languages are searched in the order of Languages. When two of them hold the style,
        // the earlier one in the list wins.
        for (const TSchemeLanguage &m : Languages)
            if (m.Name != Own && file.SectionExists(SectionOf(m.Name, Style)))
                return SectionOf(m.Name, Style);
        return {};
    };
    // Counts the styles that have no own section, no section under another language and, for
    // tcsscolor, no tcssinteger section.
    int missing = 0;
    for (const TSchemeLanguage &l : Languages) {
        if (!l.Parser)
            continue;
        TEasyParserStyles &styles = l.Parser->Styles();
        // Every change to this parser's styles falls between BeginUpdate and EndUpdate. The
        // continue for a missing style stays inside the loop, so EndUpdate is still reached.
        styles.BeginUpdate();
        for (int i = 0; i < styles.Count(); ++i) {
            TEasyParserStyle &s = styles.GetItem(i);
            QString section = find(l.Name, s.Name);
            // A tcsscolor style with no section anywhere borrows the tcssinteger section, searched
            // the same way: own language first, then the others.
            if (section.isEmpty() && s.Name.compare(QStringLiteral("tcsscolor"), Qt::CaseInsensitive) == 0)
                section = find(l.Name, QStringLiteral("tcssinteger"));
            if (section.isEmpty()) {
                // Nowhere in the file: the style keeps the look it has.
                ++missing;
                continue;
            }
            // Once a section is found, the style is replaced entirely. An absent Text reads 0, an
            // absent Background reads 16777215, both through LoadedColor, and an absent flag reads
            // false.
            s.SetFontColor(LoadedColor(file.ReadInteger(section, QStringLiteral("Text"), 0)));
            s.SetColor(LoadedColor(file.ReadInteger(section, QStringLiteral("Background"), 16777215)));
            TEasyFontStyles fs = 0;
            if (file.ReadBool(section, QStringLiteral("Bold"), false))
                fs |= 1;
            if (file.ReadBool(section, QStringLiteral("Italic"), false))
                fs |= 2;
            if (file.ReadBool(section, QStringLiteral("Underline"), false))
                fs |= 4;
            if (file.ReadBool(section, QStringLiteral("Strike"), false))
                fs |= 8;
            s.SetFontStyle(fs);
        }
        styles.EndUpdate();
    }
    return missing;
}
