// The password and key passphrase prompts: OK, Cancel and Esc, an empty
// box, and the masked text in the painted pixels.
#include "passwordprompt.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Runs Act on the next modal dialog once it shows.
void OnNextDialog(const std::function<void(QDialog *)> &Act)
{
    // The zero-delay shot runs only once the event loop turns, which happens inside the blocking
    // prompt call, so polling starts while the dialog's own modal loop is running.
    QTimer::singleShot(0, [Act] {
        std::function<void()> poll;
        // The timer has no parent, so it deletes itself once a modal dialog is found.
        auto *t = new QTimer;
        QObject::connect(t, &QTimer::timeout, t, [t, Act] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                // Stopping before Act means Act runs once, even though Act may close the dialog
                // and start further events.
                t->stop();
                t->deleteLater();
                Act(d);
            }
        });
        t->start(10);
    });
}

} // namespace

TEST(PasswordPrompt, OkCancelEscAndEmpty)
{
    // The value of how picks the action: 0 clicks OK, 1 clicks Cancel, 2 presses Esc and 3 presses
    // Return. For example, the Cancel row starts with "old", types "typed", and expects false with
    // "old" kept.
    struct Row { const char *start; const char *typed; int how; bool result; const char *end; } rows[] = {
        {"old", "new secret", 0, true, "new secret"}, // OK
        {"old", "", 0, true, ""},                     // OK with an empty box
        {"old", "typed", 1, false, "old"},            // Cancel
        {"old", "typed", 2, false, "old"},            // Esc
        {"old", "typed", 3, true, "typed"},           // Enter: the default button
    };
    for (const Row &r : rows) {
        // The callback is queued before the blocking call below. Capturing r by reference holds
        // because ShowPasswordPrompt returns only after the dialog closes.
        OnNextDialog([&r](QDialog *d) {
            auto *f = qobject_cast<TfmInputPassword *>(d);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Enter Password"));
            EXPECT_EQ(f->edPassword->echoMode(), QLineEdit::Password);
            // The box opens holding the caller's current value.
            EXPECT_EQ(f->edPassword->text(), QString::fromUtf8(r.start));
            f->edPassword->setText(QString::fromUtf8(r.typed));
            if (r.how == 0)
                f->OKbutt->click();
            else if (r.how == 1)
                f->Cancelbutt->click();
            else if (r.how == 2)
                QTest::keyClick(f->edPassword, Qt::Key_Escape);
            else
                QTest::keyClick(f->edPassword, Qt::Key_Return);
        });
        QString pw = QString::fromUtf8(r.start);
        EXPECT_EQ(ShowPasswordPrompt(nullptr, pw), r.result) << r.how;
        EXPECT_EQ(pw, QString::fromUtf8(r.end)) << r.how;
    }
}

// The passphrase query must return the typed text on OK. On Cancel it must return false and leave
// the caller's string unchanged.
TEST(PasswordPrompt, KeyPassphraseQuery)
{
    OnNextDialog([](QDialog *d) {
        auto *f = qobject_cast<TfrmPasswordQuery *>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Key passphrase"));
        EXPECT_EQ(f->lbInfo->text(), QStringLiteral("The specified private key file is password protected."));
        EXPECT_EQ(f->lbPrompt->text(), QStringLiteral("Please enter the passphrase:"));
        // The text is typed key by key, not set, so it goes through the line edit's input
        // handling.
        QTest::keyClicks(f->edPassphrase, QStringLiteral("open sesame"));
        f->OKbutt->click();
    });
    QString p;
    EXPECT_TRUE(ShowKeyPassphraseQuery(nullptr, p));
    EXPECT_EQ(p, QStringLiteral("open sesame"));
    OnNextDialog([](QDialog *d) { qobject_cast<TfrmPasswordQuery *>(d)->Cancelbutt->click(); });
    QString q = QStringLiteral("kept");
    EXPECT_FALSE(ShowKeyPassphraseQuery(nullptr, q));
    EXPECT_EQ(q, QStringLiteral("kept"));
}

TEST(PasswordPrompt, TypedTextIsMaskedInThePixels)
{
    // The box painted with the secret and painted with the same number of
    // mask characters in the clear look the same; the clear secret differs.
    TfmInputPassword f;
    f.show();
    f.edPassword->setText(QStringLiteral("hunter22"));
    // The caret goes to the start with nothing selected in all three grabs, so only the glyphs can
    // differ between the images.
    f.edPassword->setCursorPosition(0);
    f.edPassword->deselect();
    const QImage masked = f.edPassword->grab().toImage();
    // In Password echo mode, displayText holds one mask character per typed character, so
    // "hunter22" gives 8.
    const QString bullets = f.edPassword->displayText();
    EXPECT_EQ(bullets.size(), 8);
    EXPECT_FALSE(bullets.contains(u'h'));
    // The mask characters are painted as plain Normal-mode text. If that image equals the masked
    // one, the masked box painted nothing but mask characters.
    f.edPassword->setEchoMode(QLineEdit::Normal);
    f.edPassword->setText(bullets);
    f.edPassword->setCursorPosition(0);
    const QImage asBullets = f.edPassword->grab().toImage();
    f.edPassword->setText(QStringLiteral("hunter22"));
    f.edPassword->setCursorPosition(0);
    const QImage clear = f.edPassword->grab().toImage();
    EXPECT_EQ(masked, asBullets);
    // The clear secret must paint differently, or the equality above would prove nothing.
    EXPECT_NE(masked, clear);
    // Screenshots of both prompts are saved only when this variable names a folder.
    if (qEnvironmentVariableIsSet("VELLUMO_SHOTS")) {
        f.edPassword->setEchoMode(QLineEdit::Password);
        f.grab().save(qEnvironmentVariable("VELLUMO_SHOTS") + QStringLiteral("/password-prompt.png"));
        TfrmPasswordQuery q;
        q.show();
        q.edPassphrase->setText(QStringLiteral("secret"));
        q.grab().save(qEnvironmentVariable("VELLUMO_SHOTS") + QStringLiteral("/passphrase-prompt.png"));
    }
}
