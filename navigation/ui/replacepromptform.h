#pragma once
// The question asked for each replacement of a search in files: "Would you
// like to replace this occurrence?" with Yes, No and Cancel (Y, N, C typed).
#include <QDialog>

class TfmReplace : public QDialog
{
    Q_OBJECT

public:
    explicit TfmReplace(QWidget *Owner);
    // Places the window's top-left corner at the screen point (X, Y), kept
    // on the screen that shows the owner window.
    void CalcPos(int X, int Y);
    // The answers: QMessageBox::Yes, No or Cancel as the dialog's result.

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};
