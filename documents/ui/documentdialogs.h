#pragma once
// The dialogs of the document windows: the save-changes question with its
// "No to All" button, the Save As dialog with its "Encoding:" box, and the
// message boxes behind the documents' prompt service.
//
// The program installs them with InstallDocumentDialogs(); tests install
// answers of their own in the hooks instead, so no modal window ever opens
// under test.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

// The save-changes question: "Do you want to save the changes you made to
// NAME?" with Yes (default), No, Cancel and No to All.
class TfmSaveConfirm : public QDialog
{
    Q_OBJECT
public:
    enum TResult { srYes = 1, srNo, srCancel, srNoToAll };
    explicit TfmSaveConfirm(const QString &Name, QWidget *Owner = nullptr);
    QLabel *lbMessage = nullptr;

protected:
    // "Y", "N" and "C" (upper case only) answer Yes, No and Cancel.
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
};

// What Save As asks and what the user chose.
struct TSaveAsRequest
{
    QString Title;        // "Save NAME As"
    QString FileName;     // proposed file name (full path or bare name)
    QString Folder;       // folder to start in; empty: the dialog's current one
    QString Filter;       // filter lines for the dialog ("Name (*.a *.b)" per line)
    int FilterIndex = 0;  // 1-based; 0: none chosen
    QString DefaultSuffix;
    int EncodingIndex = 1; // "ANSI", "UTF-8", "UTF-8 without BOM", "UTF-16"
};
struct TSaveAsAnswer
{
    QString FileName;
    int EncodingIndex = 1;
};

// The Save As service. False: cancelled. Default (null): cancelled; the
// program installs the non-native file dialog with the "Encoding:" box.
extern std::function<bool(const TSaveAsRequest &, TSaveAsAnswer &)> SaveAsDialogHook;

// The texts of the encoding box, in code order.
QStringList SaveEncodingNames();

// Runs the non-native save dialog with the "Encoding:" box.
bool RunSaveAsDialog(const TSaveAsRequest &Request, TSaveAsAnswer &Answer, QWidget *Owner);

// Installs the real dialogs in the document hooks (prompt service and Save As).
void InstallDocumentDialogs(QWidget *Owner);
