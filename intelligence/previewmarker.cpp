/*
 * Maps between editor positions and a browser preview of the same markup.
 * InsertCaretMarkerAttribute stamps every opening tag with its editor position.
 * InsertCaretMarkerElement finds the element around a caret and, unless it has an id, gives it
 * MarkerId. FixProtocolRelativeUrls prefixes "//" URLs with https:. PreviewCssRuleAtCaret sends
 * the caret's CSS rule index to the preview. Editor positions count each line break as two
 * characters, so TFlatPositions and IndexOfFlat convert in both directions.
 */
#include "previewmarker.h"

#include "completionengine.h"
#include "datafile.h"
#include "langdefs.h"
#include "langutil_css.h"
#include "langutil_markup.h"
#include "langutil_scan.h"

#include <QRegularExpression>

// Either hook may be left empty: then the file name goes unmapped and no navigation happens.
std::function<QString(const QString &)> MapPreviewFileHook;
std::function<void(TCompletionHost &, const QString &)> NavigatePreviewHook;

namespace {

const QString MarkerId = QStringLiteral("harrowmereedposID");
const QString MarkerAttribute = QStringLiteral("harrowmereedpos");

// Editor positions count every line break as two characters.
class TFlatPositions
{
public:
    explicit TFlatPositions(const QString &Text) : FText(Text) {}
    // The editor position of the 1-based Index; calls with growing Index.
    int FlatOf(int Index)
    {
        // A lone "\n" or "\r" adds one extra position, while a "\r\n" pair already spans two.
        // Example: in "a\nb", Index 3 ('b') returns 4. A smaller Index than before reuses the
        // extra counted so far.
        while (FIndex < Index - 1 && FIndex < FText.size()) {
            const QChar c = FText.at(FIndex);
            if ((c == u'\n' && (FIndex == 0 || FText.at(FIndex - 1) != u'\r'))
                || (c == u'\r' && (FIndex + 1 >= FText.size() || FText.at(FIndex + 1) != u'\n')))
                ++FExtra;
            ++FIndex;
        }
        return Index + FExtra;
    }

private:
    const QString &FText;
    int FIndex = 0;
    int FExtra = 0;
};

// The 1-based index of the text character at the editor's flat offset + 1.
int IndexOfFlat(const QString &Text, int Offset)
{
    int flat = 0;
    int i = 0;
    // Example: in "a\nb", Offset 3 stops after the line break and returns 3, the index of 'b'.
    // Offset 0 gives 1, and an offset past the end gives size + 1.
    while (i < Text.size() && flat < Offset) {
        const QChar c = Text.at(i);
        if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n') {
            i += 2;
            flat += 2;
        } else {
            flat += (c == u'\n' || c == u'\r') ? 2 : 1;
            ++i;
        }
    }
    return i + 1;
}

bool IsVoid(const TMemDataFile &Defs, const QString &Name)
{
    // "br" is void without a lookup; other names are void when their %endtag entry reads "0".
    if (Name == QLatin1String("br"))
        return true;
    return Defs.ReadString(Name.toUpper(), QStringLiteral("%endtag"), QString()).trimmed() == QLatin1String("0");
}

QString IdOf(const QString &Text, int TagStart)
{
    QStringList params;
    TTagData data;
    data.TagStart = TagStart;
    data.Params = &params;
    ParseTagParams(Text, data);
    return GetTagParamValue(data, QStringLiteral("id"));
}

} // namespace

QString InsertCaretMarkerAttribute(const QString &Text)
{
    // Names are wrapped in '#' so that contains matches only whole names.
    static const QString skipped = QStringLiteral("#html#title#head#noframes#br#");
    QString out;
    out.reserve(Text.size() + Text.size() / 8);
    TFlatPositions flat(Text);
    int written = 1; // the first position not yet written
    int p = 1;
    TMarkupTag tag;
    while (FindNextTag(Text, p, QString(), false, tag)) {
        // A zero-length tag would never move p forward.
        if (tag.Length == 0)
            break;
        const int gt = tag.Position + tag.Length - 1;
        p = tag.Position + tag.Length;
        const QString name = tag.Name.toLower();
        if (name.startsWith(u'/') || name.startsWith(u'!') || name.startsWith(u'?') || name.isEmpty()
            || skipped.contains(u'#' + name + u'#'))
            continue;
        // A tag ending in "-" before ">" gets no attribute, and the scan moves one character
        // further.
        if (CharAt(Text, gt - 1) == u'-') {
            ++p;
            continue;
        }
        const bool selfClosing = CharAt(Text, gt - 1) == u'/';
        // For "/>" the attribute goes before the slash. Example: "<p>" at 1 gives gt 3, copies
        // "<p", then adds the attribute with position 1 and a new ">".
        const int cut = selfClosing ? gt - 1 : gt;
        out += Text.mid(written - 1, cut - written);
        out += QStringLiteral(" ") + MarkerAttribute + QStringLiteral("=\"")
               + QString::number(flat.FlatOf(tag.Position)) + QStringLiteral("\" ")
               + (selfClosing ? QStringLiteral("/>") : QStringLiteral(">"));
        written = gt + 1;
    }
    out += Text.mid(written - 1);
    return out;
}

bool InsertCaretMarkerElement(QString &Text, int CaretOffset, QString &ElementId, bool &Inserted,
                              const TMemDataFile *Definitions)
{
    // Inserted stays true unless an existing id is found; ElementId then holds that id.
    Inserted = true;
    ElementId.clear();
    std::shared_ptr<const TMemDataFile> owned;
    if (!Definitions) {
        // The HTML 5 definitions serve when none are given; owned keeps them alive for this call.
        owned = DefinitionFile(MarkupDefinitionFileName(QStringLiteral("HTML 5")));
        Definitions = owned.get();
    }
    const int P = IndexOfFlat(Text, CaretOffset);
    int target = 0;
    int targetGt = 0;
    int h = FindEnclosingTagStart(Text, P);
    // The caret is inside an opening tag, so that tag is the element.
    if (h > 0 && h < P && CharAt(Text, h + 1) != u'/' && CharAt(Text, h + 1) != u'!') {
        const QString id = IdOf(Text, h);
        if (!id.isEmpty()) {
            Inserted = false;
            ElementId = id;
            return true;
        }
        TMarkupTag tag;
        if (!FindNextTag(Text, h, QString(), false, tag) || tag.Position != h || tag.Length == 0)
            return false;
        target = h;
        targetGt = h + tag.Length - 1;
    } else {
        // Walks back from the caret. Non-void closing tags lower counter, and non-void opening
        // tags raise it. The first opening tag that brings it to 0 encloses the caret. Example:
        // for "<div><p>x</p>" with the caret at the end, </p> gives -2, <p> gives -1 and <div>
        // gives 0.
        int counter = -1;
        int start = h > 0 ? h - 1 : P - 1;
        TMarkupTag tag;
        for (;;) {
            if (start < 1 || !FindPrevTag(Text, start, QString(), tag))
                return false;
            start = tag.Position - 1;
            const QString name = tag.Name.toLower();
            if (name.isEmpty() || name.startsWith(u'!') || name.startsWith(u'?'))
                continue;
            if (tag.Contents.endsWith(u'/'))
                continue;
            if (name.startsWith(u'/')) {
                if (!IsVoid(*Definitions, name.mid(1)))
                    --counter;
                continue;
            }
            if (IsVoid(*Definitions, name))
                continue;
            // Only the tag that is about to become the target is checked for an id.
            if (counter == -1) {
                const QString id = IdOf(Text, tag.Position);
                if (!id.isEmpty()) {
                    Inserted = false;
                    ElementId = id;
                }
            }
            if (++counter == 0) {
                if (tag.Length == 0)
                    return false;
                target = tag.Position;
                targetGt = tag.Position + tag.Length - 1;
                break;
            }
        }
    }
    if (Inserted) {
        // Replaces the target's closing ">" (0-based targetGt - 1) with the marker id and a new
        // ">".
        Text.replace(targetGt - 1, 1, QStringLiteral(" id=\"") + MarkerId + QStringLiteral("\" >"));
        ElementId = MarkerId;
    }
    Q_UNUSED(target);
    return true;
}

QString FixProtocolRelativeUrls(const QString &Text)
{
    static const QRegularExpression attribute(QStringLiteral("(href|src)=[\"']//"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = Text;
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch m = attribute.match(out, from);
        if (!m.hasMatch())
            return out;
        // This is the 0-based index of the first of the two slashes.
        const int slashes = int(m.capturedEnd()) - 2;
        int k = slashes;
        while (k >= 0 && out.at(k) != u'<' && out.at(k) != u'>')
            --k;
        // Only a match whose nearest preceding '<' or '>' is '<' lies inside a tag. The next
        // search starts past the inserted "https:" and the slashes.
        if (k >= 0 && out.at(k) == u'<') {
            out.insert(slashes, QStringLiteral("https:"));
            from = slashes + 8;
        } else {
            from = slashes + 2;
        }
    }
}

int CssRuleIndexAt(const QString &Text, int Position)
{
    TStyleSelectors rules;
    ParseStyleSelectors(Text, false, rules);
    for (int i = 0; i < rules.size(); ++i) {
        // Rules with no style start are skipped; the range is half-open at StyleEnd.
        if (rules[i].StyleStart > 0 && rules[i].StyleStart <= Position && Position < rules[i].StyleEnd)
            return i;
    }
    return -1;
}

QString PreviewCssRuleAtCaret(TCompletionHost &Host, int PreviewTab, int PreviewFileChoice,
                              const QString &PreviewFileName, bool UseMappings)
{
    // Works only for document type 3, preview tab 2 or 3, file choice 0 and a named preview file;
    // in every other case it returns an empty string.
    if (Host.DocumentType() != 3 || (PreviewTab != 2 && PreviewTab != 3) || PreviewFileChoice != 0
        || PreviewFileName.isEmpty())
        return QString();
    const int i = CssRuleIndexAt(CodeText(Host), Host.SelStart() + 1);
    if (i < 0)
        return QString();
    // Example: file "a.css" and rule 2 give "a.css#2".
    const QString address = (UseMappings && MapPreviewFileHook ? MapPreviewFileHook(PreviewFileName) : PreviewFileName)
                            + QLatin1Char('#') + QString::number(i);
    if (NavigatePreviewHook)
        NavigatePreviewHook(Host, address);
    return address;
}
