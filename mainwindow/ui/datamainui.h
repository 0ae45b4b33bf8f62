#pragma once
// The widget side of the shared data module: the clipboard listener, the
// save dialog with its encoding box, the file-name prompt and the screen's
// scale factor.
#include <QFileDialog>
#include <QObject>
#include <QStringList>

class QComboBox;
class QLabel;
class TDataMain;

// Watches the system clipboard (QClipboard::dataChanged) and hands each new
// text to the data module. Listening runs between Start and Stop; the main
// window starts it when the setting WatchClipboard is on.
class TClipboardListener : public QObject
{
    Q_OBJECT

public:
    explicit TClipboardListener(TDataMain &Data, QObject *Parent = nullptr);
    void StartClipboardMonitoring();
    void StopClipboardMonitoring();
    bool IsMonitoring() const { return FConnected; }

private:
    void Changed();

    TDataMain &FData;
    bool FConnected = false;
};

// The save dialog: Qt's own dialog (not the desktop's) with an encoding box
// under the file name. Choosing another file type changes the name's
// extension to the type's (FileNameForSaveType).
class TSaveDialogModern : public QFileDialog
{
    Q_OBJECT

public:
    // EncodingLabel and Encodings: the main window's encoding label and the
    // items of its encoding box; Current: the box's current index.
    TSaveDialogModern(QWidget *Parent, const QString &EncodingLabel, const QStringList &Encodings, int Current);

    QComboBox *EncodingBox() const { return FEncoding; }
    // The encoding chosen (the index into Encodings) once the dialog was
    // accepted; the index it started with otherwise.
    int SelectedEncoding() const { return FSelected; }

    // "description|masks|..." filter text as the filter builder writes it.
    void SetPipeFilter(const QString &Filter);
    // Qt's name filters for such a text ("HTML (*.htm *.html)").
    static QStringList NameFilters(const QString &PipeFilter);

    void accept() override;

private:
    void TypeChanged(const QString &NameFilter);

    QComboBox *FEncoding = nullptr;
    QLabel *FEncodingLabel = nullptr;
    int FSelected = 0;
};

// Asks for a file name in Folder until the name is valid (not empty, none of
// / \ : * ? " < > |; else InvalidFileName is shown and it asks again with
// the value kept); an existing file needs a Yes to ConfirmFileExists. Returns
// Folder + "/" + name, or empty when cancelled or not confirmed.
QString SaveFileFromIQ(const QString &ACaption, const QString &APrompt, const QString &AValue,
                       const QString &AFolder, QWidget *Parent = nullptr);

class QTreeWidget;
// One line per node, roots in order each followed by its descendants depth
// first: 4 spaces per depth, the node's text, CR LF. Empty for no tree.
QString TreeViewToText(const QTreeWidget *TreeView);

// Sets DpiScaleFactor from the primary screen: dots per inch / 96 above 96,
// else 1.
void InitDpiScaleFactor();
