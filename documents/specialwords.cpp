/*
 * Builds the list of words the editor pairs for highlighting and code folding, and registers that
 * list with a text source. BuildSpecialWords chooses the tag, bracket and PHP-block words from the
 * document type and three settings. It adds each closing word before its opening word, so the
 * opening word can name it by list index. ReadMarkupProfileTags supplies the tag list from a
 * profile file, and ApplySpecialWords turns list indexes into the ids the source returns.
 */
#include "specialwords.h"

#include "collapsibletags.h"
#include "constants.h"
#include "datafile.h"
#include "easysource.h"
#include "programfolder.h"

#include <QFileInfo>


QList<TSpecialWordReg> BuildSpecialWords(const TSpecialWordsInput &In)
{
    QList<TSpecialWordReg> out;
    // 1.
    if (!In.HighlightTokens && !In.HighlightBrackets && !In.CodeCollapse2)
        return out;
    // 2.
    const int dt = In.DocType;
    // Only markup, style sheet and script types get special words; any other type gets an empty
    // list.
    if (dt != dtHTML && dt != dtCSS && dt != dtJavaScript && dt != dtPHP && dt != dtSASS && dt != dtLESS
        && dt != dtSVG)
        return out;
    auto add = [&](const QString &Word, const char *Token, bool Collapse, bool Highlight, bool Html, int Dim,
                   int Kind, int Match) {
        out.append(TSpecialWordReg{Word, QString::fromLatin1(Token), Collapse, Highlight, Html, Dim, Kind, Match});
        // The returned index lets an opening word refer to its closing word through MatchWith.
        return int(out.size()) - 1;
    };
    // 3. Tags.
    if (dt == dtHTML || dt == dtPHP || dt == dtSVG) {
        for (const TMarkupProfileTag &t : In.Tags) {
            // End tag kinds 0 and 3 have no pair, so such a tag gets no entry.
            if (t.EndTag == 0 || t.EndTag == 3)
                continue;
            // script is registered only as the pair </script> (kind 2) and <script (kind 1), and
            // only with token highlighting; code folding alone adds nothing for it.
            if (t.Name == QLatin1String("script")) {
                if (In.HighlightTokens) {
                    const int close = add(QStringLiteral("</script>"), "thtmlscript", In.CodeCollapse2,
                                          In.HighlightTokens, false, 1, 2, -1);
                    add(QStringLiteral("<script"), "thtmlscript", In.CodeCollapse2, In.HighlightTokens, false, 1, 1,
                        close);
                }
            } else if (!IsCollapsibleTag(t.Name)) {
                static const QStringList svgNames = {QStringLiteral("svg"), QStringLiteral("style"),
                                                     QStringLiteral("g"), QStringLiteral("defs")};
                // A tag that cannot fold is highlighted only, and in SVG documents only svg,
                // style, g and defs are.
                if (In.HighlightTokens && (dt != dtSVG || svgNames.contains(t.Name)))
                    add(t.Name, "tresword", false, true, true, 1, 3, -1);
            } else if (In.CodeCollapse2 || In.HighlightTokens) {
                // A foldable tag name is one entry of kind 3; it folds by CodeCollapse2 and is
                // highlighted by HighlightTokens.
                add(t.Name, "tresword", In.CodeCollapse2, In.HighlightTokens, true, 1, 3, -1);
            }
        }
    }
    // 4. Brackets.
    QStringList classes;
    QList<QPair<QString, QString>> pairs;
    // With bracket highlighting, all seven symbol classes get all three pairs, 42 entries; with
    // folding alone, only braces of the three script classes.
    if (In.HighlightBrackets) {
        classes = {QStringLiteral("tphpsymbol"), QStringLiteral("trbsymbol"), QStringLiteral("tjssymbol2"),
                   QStringLiteral("tsymbol"),    QStringLiteral("tvbsymbol"), QStringLiteral("tcshsymbol"),
                   QStringLiteral("tcssbracket")};
        pairs = {{QStringLiteral("{"), QStringLiteral("}")},
                 {QStringLiteral("["), QStringLiteral("]")},
                 {QStringLiteral("("), QStringLiteral(")")}};
    } else if (In.CodeCollapse2) {
        classes = {QStringLiteral("tphpsymbol"), QStringLiteral("tjssymbol2"), QStringLiteral("trbsymbol")};
        pairs = {{QStringLiteral("{"), QStringLiteral("}")}};
    }
    for (const QString &cls : classes)
        for (const auto &pair : pairs) {
            // Only braces fold, never in the tsymbol class, and only with CodeCollapse2; without
            // bracket highlighting, a pair that cannot fold is skipped.
            const bool collapse = pair.first == QLatin1String("{") && cls != QLatin1String("tsymbol") && In.CodeCollapse2;
            if (!collapse && !In.HighlightBrackets)
                continue;
            const QByteArray token = cls.toLatin1();
            out.append(TSpecialWordReg{pair.second, cls, collapse, In.HighlightBrackets, false, 2, 2, -1});
            const int close = int(out.size()) - 1;
            out.append(TSpecialWordReg{pair.first, cls, collapse, In.HighlightBrackets, false, 2, 1, close});
        }
    // 5. PHP blocks.
    if (dt == dtPHP && (In.HighlightTokens || In.CodeCollapse2)) {
        // Both <? and <?php, kind 4, pair with the same ?>.
        const int close = add(QStringLiteral("?>"), "tphptag", In.CodeCollapse2, In.HighlightTokens, true, 1, 2, -1);
        add(QStringLiteral("<?"), "tphptag", In.CodeCollapse2, In.HighlightTokens, true, 1, 4, close);
        add(QStringLiteral("<?php"), "tphptag", In.CodeCollapse2, In.HighlightTokens, true, 1, 4, close);
    }
    return out;
}

QList<TMarkupProfileTag> ReadMarkupProfileTags(const QString &Name, bool Svg)
{
    QList<TMarkupProfileTag> tags;
    const QString path = ProgramDataFolder() + QStringLiteral("/mldefs/") + Name + QStringLiteral(".ini");
    // A missing profile file gives an empty list.
    if (!QFileInfo(path).isFile())
        return tags;
    TMemDataFile file(path);
    QStringList names;
    file.ReadSection(Svg ? QStringLiteral("%svgtags") : QStringLiteral("%tags"), names);
    for (const QString &n : names)
        tags.append(TMarkupProfileTag{n, file.ReadInteger(n, QStringLiteral("%endtag"), 0)});
    return tags;
}

QList<int> ApplySpecialWords(TCustomEasyEditSource &Source, const QList<TSpecialWordReg> &Words)
{
    Source.ClearSpecialSearchWords();
    QList<int> ids;
    for (const TSpecialWordReg &w : Words) {
        // MatchWith must point to an earlier entry, whose id is already known. A later or
        // out-of-range index, or a partner id below 0, passes 0 to the source.
        const int match = w.MatchWith >= 0 && w.MatchWith < ids.size() ? ids[w.MatchWith] : -1;
        ids.append(Source.AddSpecialSearchWord(w.Word, w.Token, uint16_t(w.Kind), uint16_t(std::max(match, 0)),
                                               uint16_t(w.Dimension), w.IsHtml, w.Highlight, w.Collapse));
    }
    // The ids come in the list's order, one per entry.
    return ids;
}
