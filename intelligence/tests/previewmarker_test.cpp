// Preview caret markers and the preview helpers.
#include "fakeview.h"
#include "previewmarker.h"

#include <gtest/gtest.h>

namespace {

TEST(PreviewMarkers, PositionAttributes)
{
    // Each case gives the source and the whole expected output. In these cases html, title, br and
    // closing tags get no attribute, and the attribute goes after the last existing attribute,
    // before ">" or "/>".
    struct Case
    {
        const char *Name;
        const char *Text;
        const char *Marked;
    } cases[] = {
        {"tags and a trailing closing tag", "<html><p class=\"a\">x</p>",
         "<html><p class=\"a\" harrowmereedpos=\"7\" >x</p>"},
        {"br and title pass", "<title>t</title><br><b>x</b>", "<title>t</title><br><b harrowmereedpos=\"21\" >x</b>"},
        {"self-closing", "<img src=\"a.png\"/>", "<img src=\"a.png\" harrowmereedpos=\"1\" />"},
        {"comment passed", "<!-- <p> --><i>", "<!-- <p> --><i harrowmereedpos=\"13\" >"},
        {"no tags", "just text", "just text"},
        {"unclosed tag", "<p", "<p"},
    };
    // The number is the one-based offset of the tag's "<". In the first case "<html>" fills six
    // characters, so "<p" starts at 7. In the second, "<b" follows twenty characters and gets 21.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(InsertCaretMarkerAttribute(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Marked));
    }
}

// A line break counts as two characters whether the text holds "\n" or "\r\n": "<b>" follows four
// characters in the first string and five in the second, yet both get 6.
TEST(PreviewMarkers, PositionsCountLineBreaksAsTheEditorDoes)
{
    EXPECT_EQ(InsertCaretMarkerAttribute(QStringLiteral("<p>\n<b>")),
              QStringLiteral("<p harrowmereedpos=\"1\" >\n<b harrowmereedpos=\"6\" >"));
    EXPECT_EQ(InsertCaretMarkerAttribute(QStringLiteral("<p>\r\n<b>")),
              QStringLiteral("<p harrowmereedpos=\"1\" >\r\n<b harrowmereedpos=\"6\" >"));
}

// One caret search. Found is the expected return value, Inserted and Id are the expected outputs
// when something is found, and After is the text once the call returns.
struct ElementCase
{
    const char *Name;
    const char *Text; // "|" marks the caret
    bool Found;
    bool Inserted;
    const char *Id;
    const char *After;
};

// In these cases an element without an id gets " id=\"harrowmereedposID\" " before its ">", after
// any attributes. Elements closed before the caret, and void elements such as img, input and br,
// are passed over.
const ElementCase ElementCases[] = {
    {"own id in the start tag", "<div id=\"box\" cl|ass=\"a\">x</div>", true, false, "box",
     "<div id=\"box\" class=\"a\">x</div>"},
    {"paragraph after a list", "<ul><li>a</li></ul><p>te|xt</p>", true, true, "harrowmereedposID",
     "<ul><li>a</li></ul><p id=\"harrowmereedposID\" >text</p>"},
    {"void elements passed over", "<p>a<img src=\"x.png\"><input>b|c</p>", true, true, "harrowmereedposID",
     "<p id=\"harrowmereedposID\" >a<img src=\"x.png\"><input>bc</p>"},
    {"first open element has an id", "<section id=\"s\"><br>|</section>", true, false, "s",
     "<section id=\"s\"><br></section>"},
    {"caret in a tag without id", "<p cl|ass=\"a\">", true, true, "harrowmereedposID",
     "<p class=\"a\" id=\"harrowmereedposID\" >"},
    {"before the first tag", "te|xt<p>", false, true, "", "text<p>"},
    {"line breaks count two", "<div>\n<p>\nx|</p>", true, true, "harrowmereedposID",
     "<div>\n<p id=\"harrowmereedposID\" >\nx</p>"},
};

TEST(PreviewMarkers, CaretElement)
{
    for (const auto &c : ElementCases) {
        SCOPED_TRACE(c.Name);
        QString text = QString::fromUtf8(c.Text);
        // Worked from the last case: "|" sits at index 11 of "<div>\n<p>\nx|</p>" and two line
        // breaks precede it, so the offset handed over is 13.
        const int caretIndex = text.indexOf(u'|');
        text.remove(u'|');
        // The editor's offset: line breaks before the caret count two.
        const int offset = caretIndex + int(text.left(caretIndex).count(u'\n'));
        QString id;
        bool inserted = false;
        // The call edits text in place. It reports the element's id through id and whether it had
        // to add one through inserted.
        EXPECT_EQ(InsertCaretMarkerElement(text, offset, id, inserted), c.Found);
        // Inserted and Id are checked only on success, so their values in the "before the first
        // tag" case carry no meaning.
        if (c.Found) {
            EXPECT_EQ(inserted, c.Inserted);
            EXPECT_EQ(id, QString::fromUtf8(c.Id));
        }
        // The text is compared in every case, so a failed search must leave it unchanged.
        EXPECT_EQ(text, QString::fromUtf8(c.After));
    }
}

// Only a quoted attribute value inside a tag that starts with "//" gets "https:" in front, in
// either quote style and whatever the case of the attribute name. The same characters in text
// between tags, and single-slash paths, stay as they are.
TEST(PreviewMarkers, ProtocolRelativeAddressesInsideTagsGetHttps)
{
    struct TCase { const char *In; const char *Out; };
    const TCase Cases[] = {
        {"<script src=\"//cdn.test/a.js\"></script>", "<script src=\"https://cdn.test/a.js\"></script>"},
        {"<a href='//x.test/'>x</a>", "<a href='https://x.test/'>x</a>"},
        {"<A HREF=\"//x.test\">", "<A HREF=\"https://x.test\">"},
        {"<p>write href=\"//x\" in text</p>", "<p>write href=\"//x\" in text</p>"}, // not inside a tag
        {"<img src=\"/local.png\">", "<img src=\"/local.png\">"},
        {"<img src=\"//a\"><img src=\"//b\">", "<img src=\"https://a\"><img src=\"https://b\">"},
        {"<script src=\"//cdn.x/a.js\"></script><a href='//b'>//c</a>",
         "<script src=\"https://cdn.x/a.js\"></script><a href='https://b'>//c</a>"},
    };
    // Streaming the input names the failing case.
    for (const TCase &C : Cases)
        EXPECT_EQ(FixProtocolRelativeUrls(QString::fromUtf8(C.In)), QString::fromUtf8(C.Out)) << C.In;
}

TEST(PreviewMarkers, CssRuleAtCaret)
{
    FakeView view(QStringLiteral("a{color:red}\nb{margin:|0}"), true);
    view.DocType = 3;
    QString navigated;
    // The hook is global and the lambda holds a reference to the local navigated, so the saved
    // hook is put back before the test ends.
    const auto saved = NavigatePreviewHook;
    NavigatePreviewHook = [&](TCompletionHost &, const QString &A) { navigated = A; };
    // The text's "|" sits in the second rule, b{...}. With 2 and 0 the result is the page path
    // with fragment "#1", and the same string reaches the hook.
    EXPECT_EQ(PreviewCssRuleAtCaret(view, 2, 0, QStringLiteral("/site/page.html"), false),
              QStringLiteral("/site/page.html#1"));
    EXPECT_EQ(navigated, QStringLiteral("/site/page.html#1"));
    // Passing 1 in place of 2 yields an empty string.
    EXPECT_TRUE(PreviewCssRuleAtCaret(view, 1, 0, QStringLiteral("/site/page.html"), false).isEmpty());
    NavigatePreviewHook = saved;
    // An offset of 10 lies beyond the three-character sheet, and the result is -1 rather than a
    // rule index.
    EXPECT_EQ(CssRuleIndexAt(QStringLiteral("a{}"), 10), -1);
}

} // namespace
