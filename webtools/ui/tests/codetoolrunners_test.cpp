// The script element a script tool takes on a markup page.
#include "codetoolrunners.h"

#include <gtest/gtest.h>

TEST(CodeToolRunners, ScriptBlockAtCaret)
{
    const struct
    {
        const char *Text;   // "|" marks the caret
        const char *Block;  // the content found; nullptr: none
    } cases[] = {
        {"<p>x</p>\r\n<script>\r\nvar |a;\r\n</script>", "\r\nvar a;\r\n"},
        {"<SCRIPT type=\"text/javascript\">|f();</SCRIPT>", "f();"},
        {"<script>a();</script><p>|</p><script>b();</script>", nullptr},
        {"<script>a();</script><p></p><script>b(|);</script>", "b();"},
        {"<script src=\"x.js\">|</script>", nullptr},
        {"<script>  | \r\n </script>", nullptr},
        {"<script>var a = <?php echo 1; ?>|;</script>", nullptr},
        {"<script>var a = <%= v %>;|</script>", nullptr},
        {"|<p>no script</p>", nullptr},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.Text);
        const int caret = int(text.indexOf(u'|'));
        text.remove(caret, 1);
        int start = -1, length = -1;
        const bool found = ScriptBlockAtCaret(text, caret, start, length);
        SCOPED_TRACE(c.Text);
        ASSERT_EQ(found, c.Block != nullptr);
        if (found)
            EXPECT_EQ(text.mid(start, length).toStdString(), c.Block);
    }
}
