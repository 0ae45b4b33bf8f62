// A shipped style sheet through the box and shadow dialogs: OK without a
// change gives every rule and shadow back as it was written.
#include "cssboxdialog.h"
#include "cssvaluedialogs_ui.h"
#include "webengine.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs PrepareWebEngine at static initialisation; the test asserts the result.
const bool BootstrapPrepared = (PrepareWebEngine(), true);
const QString BootstrapSheet = QStringLiteral("/usr/share/javascript/bootstrap5/css/bootstrap.css");

// The declaration blocks of the sheet as name=value lines.
QStringList BootstrapRules(const QString &Css)
{
    // Comments are removed first, and only braces that contain no other brace count as blocks;
    // each declaration splits at its first colon, so "a:url(x:y)" gives "a=url(x:y)" and
    // "{color:red; margin : 0}" gives "color=red\nmargin=0", while blocks without declarations are
    // dropped.
    QStringList rules;
    static const QRegularExpression block(QStringLiteral("\\{([^{}]*)\\}"));
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString text = Css;
    text.remove(comment);
    for (const QRegularExpressionMatch &m : block.globalMatch(text)) {
        QStringList lines;
        for (const QString &d : m.captured(1).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = d.indexOf(u':');
            if (colon > 0)
                lines << d.left(colon).trimmed() + u'=' + d.mid(colon + 1).trimmed();
        }
        if (!lines.isEmpty())
            rules << lines.join(u'\n');
    }
    return rules;
}

void ClickOkOfNextDialog()
{
    // The zero-delay timer fires only once the modal dialog's own event loop runs, so this must be
    // called just before the blocking Show...Dialog call; it clicks the btnOK of whatever modal
    // widget is active.
    QTimer::singleShot(0, [] {
        if (QWidget *d = QApplication::activeModalWidget())
            if (auto *ok = d->findChild<QPushButton *>(QStringLiteral("btnOK")))
                ok->click();
    });
}

} // namespace

TEST(CssDialogsOnBootstrap, OkWithoutChangeGivesEveryRuleAndShadowBack)
{
    ASSERT_TRUE(BootstrapPrepared);
    QFile f(BootstrapSheet);
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "libjs-bootstrap5 is not installed";
    const QString css = QString::fromUtf8(f.readAll());
    const QStringList rules = BootstrapRules(css);
    ASSERT_GT(rules.size(), 500);
    TfmCssBox dialog(nullptr);
    int changed = 0;
    for (const QString &rule : rules) {
        // After OK on an unchanged rule, FCode must be empty; a non-empty FCode counts as a
        // change, and only the first four are printed to keep the report short.
        dialog.FCode = rule;
        dialog.Load();
        dialog.btnOK->click();
        if (!dialog.FCode.isEmpty() && ++changed < 5)
            ADD_FAILURE() << rule.toStdString() << "\n  gave " << dialog.FCode.toStdString();
    }
    EXPECT_EQ(changed, 0);

    // A shadow value runs up to the next ";" or "}".
    static const QRegularExpression shadow(QStringLiteral("(box|text)-shadow:\\s*([^;}]+)"));
    int shadows = 0;
    for (const QRegularExpressionMatch &m : shadow.globalMatch(css)) {
        const QString value = m.captured(2).trimmed();
        QString text = value;
        ClickOkOfNextDialog();
        ASSERT_TRUE(m.captured(1) == u"box" ? ShowBoxShadowDialog(text) : ShowTextShadowDialog(text, QString()));
        EXPECT_EQ(text.toStdString(), value.toStdString());
        ++shadows;
    }
    EXPECT_GT(shadows, 20);
}
