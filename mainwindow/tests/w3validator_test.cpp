// The W3C validators' addresses and the local copy of their result page.
#include "constants.h"
#include "w3validator.h"

#include <gtest/gtest.h>

TEST(W3ResultPage, RewritesTheUploadReferenceAndAddsTheBase)
{
    struct Case
    {
        const char *Name;
        QString Page, Upload, Document, Expected;
    };
    // The base address becomes the href of the inserted base tag.
    const QString base = QStringLiteral("https://v.example/nu/");
    const Case cases[] = {
        {"saved document", "<head><title>t</title></head><a href=\"file:///tmp/u/w3test.htm\">file:///tmp/u/w3test.htm</a>",
         "w3test.htm", "/home/me/page.html",
         "<head><base href=\"https://v.example/nu/\"><title>t</title></head><a href=\"file:///home/me/page.html\">"
         "file:///home/me/page.html</a>"},
        {"unsaved document", "<p>file:///tmp/u/w3test.css line 1</p>", "w3test.css", "", "<p>file:// line 1</p>"},
        {"no file reference", "<head></head><p>ok</p><head>", "w3test.htm", "/a.html",
         "<head><base href=\"https://v.example/nu/\"></head><p>ok</p><head><base href=\"https://v.example/nu/\">"},
        {"file:// without the upload's name after it", "<p>file:///etc/x</p><p>w3test.htm</p>", "w3test.css",
         "/a.html", "<p>file:///etc/x</p><p>w3test.htm</p>"},
        {"only the first reference's text is replaced, everywhere",
         "file:///tmp/w3test.htm and file:///tmp/w3test.htm, file:///other", "w3test.htm", "/p.html",
         "file:///p.html and file:///p.html, file:///other"},
    };
    // Each case is named in the failure message, and comparing std::string values prints both
    // texts in full.
    for (const Case &c : cases)
        EXPECT_EQ(LocalW3Page(c.Page, c.Upload, c.Document, base).toStdString(), c.Expected.toStdString()) << c.Name;
}

TEST(W3ResultPage, ServiceAddressesAndBases)
{
    // The two global URLs are saved here and restored at the end, because this test changes them.
    const QString html = W3CHtmlValidatorURL, css = W3CCssValidatorURL;
    W3CHtmlValidatorURL.clear();
    W3CCssValidatorURL.clear();
    // Cleared settings fall back to the public W3C services.
    EXPECT_EQ(W3ServiceAddress(TW3ValidatorType::w3HTML), u"https://validator.w3.org/nu/");
    EXPECT_EQ(W3ServiceAddress(TW3ValidatorType::w3CSS), u"https://jigsaw.w3.org/css-validator/validator");
    EXPECT_EQ(W3BaseAddress(TW3ValidatorType::w3HTML), u"https://validator.w3.org/nu/");
    EXPECT_EQ(W3BaseAddress(TW3ValidatorType::w3CSS), u"https://jigsaw.w3.org/css-validator/");
    W3CHtmlValidatorURL = QStringLiteral("https://127.0.0.1:8443/check/nu/?x=1");
    W3CCssValidatorURL = QStringLiteral("https://127.0.0.1:8443/tools/validate");
    // The base is the address cut after its last slash. The query "?x=1" and the last path piece
    // are dropped.
    EXPECT_EQ(W3BaseAddress(TW3ValidatorType::w3HTML), u"https://127.0.0.1:8443/check/nu/");
    EXPECT_EQ(W3BaseAddress(TW3ValidatorType::w3CSS), u"https://127.0.0.1:8443/tools/");
    // The upload name depends only on the validator type.
    EXPECT_EQ(W3UploadFileName(TW3ValidatorType::w3CSS), u"w3test.css");
    EXPECT_EQ(W3UploadFileName(TW3ValidatorType::w3HTML), u"w3test.htm");
    W3CHtmlValidatorURL = html;
    W3CCssValidatorURL = css;
}
