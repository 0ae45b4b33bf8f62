/*
 * Builds the per-occurrence replace question and ends it with QMessageBox::Yes, No or Cancel as
 * the result code, whether the answer comes from a button or from the Y, N, C or Escape keys.
 * CalcPos places the dialog at a screen point through ReplacePromptPosition, using the screen of
 * the owner window.
 */
#include "replacepromptform.h"

#include "replaceprompt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TfmReplace::TfmReplace(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmReplace"));
    setWindowTitle(QStringLiteral("Replace in Files"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("Would you like to replace this occurrence?"), this), 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each button calls done() with its own result, so exec() returns that QMessageBox value.
    auto button = [this, buttons](const char *Name, const QString &Caption, int Result) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, Result] { done(Result); });
        return b;
    };
    // As the default button, Yes is pressed by Enter.
    button("btnYes", QStringLiteral("&Yes"), QMessageBox::Yes)->setDefault(true);
    button("btnNo", QStringLiteral("&No"), QMessageBox::No);
    button("btnCancel", QStringLiteral("&Cancel"), QMessageBox::Cancel);
    layout->addLayout(buttons);
    adjustSize();
}

void TfmReplace::CalcPos(int X, int Y)
{
    // Without an owner window the dialog keeps its position; when the owner reports no screen, the
    // primary screen is used.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QScreen *screen = owner->screen() ? owner->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    // The frame size is passed so that the placement counts the window frame, not only the client
    // area.
    move(ReplacePromptPosition(screen->geometry(), frameGeometry().size(), QPoint(X, Y)));
}

void TfmReplace::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Y: done(QMessageBox::Yes); return;
    case Qt::Key_N: done(QMessageBox::No); return;
    case Qt::Key_C: done(QMessageBox::Cancel); return;
    // QDialog would reject on Escape and give 0; done() gives Cancel, like the Cancel button.
    case Qt::Key_Escape: done(QMessageBox::Cancel); return;
    default: break;
    }
    // Other keys, Enter among them, keep QDialog's handling.
    QDialog::keyPressEvent(Event);
}
