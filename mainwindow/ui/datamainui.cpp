/*
 * Widget helpers for the shared data module. TClipboardListener forwards each text put on the
 * system clipboard to TDataMain::ClipboardChanged while monitoring is on. TSaveDialogModern adds
 * an encoding box to Qt's non-native save dialog, turns "description|masks" filter text into Qt
 * name filters and stores the chosen encoding only on accept. Free functions cover a validated
 * file-name prompt, the screen scale factor and a text dump of a tree widget.
 */
#include "datamainui.h"

#include "datamain.h"
#include "paths.h"
#include "uitexts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTreeWidget>

TClipboardListener::TClipboardListener(TDataMain &Data, QObject *Parent) : QObject(Parent), FData(Data) {}

void TClipboardListener::StartClipboardMonitoring()
{
    // The flag stops a second Start from connecting twice, which would deliver every clipboard
    // change twice.
    if (FConnected)
        return;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TClipboardListener::Changed);
    FConnected = true;
}

void TClipboardListener::StopClipboardMonitoring()
{
    if (!FConnected)
        return;
    disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TClipboardListener::Changed);
    FConnected = false;
}

void TClipboardListener::Changed()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Clipboard contents without text are ignored.
    if (mime && mime->hasText())
        FData.ClipboardChanged(mime->text());
}

TSaveDialogModern::TSaveDialogModern(QWidget *Parent, const QString &EncodingLabel, const QStringList &Encodings,
                                     int Current)
    : QFileDialog(Parent)
{
    // Only the non-native dialog gives the QGridLayout the encoding row is added to; if that cast
    // fails, FEncoding stays null and the starting index is kept.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(QStringLiteral("htm"));
    // Clamped into the list: Current 5 with 3 encodings gives 2, and no encodings gives 0.
    FSelected = qBound(0, Current, qMax(0, int(Encodings.size()) - 1));
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        FEncodingLabel = new QLabel(EncodingLabel, this);
        FEncoding = new QComboBox(this);
        FEncoding->setObjectName(QStringLiteral("cbEncoding"));
        FEncoding->addItems(Encodings);
        FEncoding->setCurrentIndex(FSelected);
        FEncodingLabel->setBuddy(FEncoding);
        const int row = grid->rowCount();
        grid->addWidget(FEncodingLabel, row, 0);
        grid->addWidget(FEncoding, row, 1);
    }
    connect(this, &QFileDialog::filterSelected, this, &TSaveDialogModern::TypeChanged);
}

QStringList TSaveDialogModern::NameFilters(const QString &PipeFilter)
{
    QStringList out;
    const QStringList parts = PipeFilter.split(u'|');
    // Reads the text as description/masks pairs; an odd last part is dropped and a pair with an
    // empty description is skipped. Example: "HTML|*.htm;*.html|All|*.*" gives "HTML (*.htm
    // *.html)" and "All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        out << parts[i] + QStringLiteral(" (") + masks + u')';
    }
    return out;
}

void TSaveDialogModern::SetPipeFilter(const QString &Filter) { setNameFilters(NameFilters(Filter)); }

void TSaveDialogModern::TypeChanged(const QString &NameFilter)
{
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString current = edit ? edit->text() : QString();
    // Takes the masks back out of the filter: "HTML (*.htm *.html)" gives "*.htm *.html", whose
    // first mask "*.htm" is passed on. A filter without "(" is used whole.
    const qsizetype open = NameFilter.lastIndexOf(u'(');
    const QString masks = open >= 0 ? NameFilter.mid(open + 1).chopped(1) : NameFilter;
    QString ext;
    const QString name = FileNameForSaveType(current, masks.section(u' ', 0, 0), &ext);
    setDefaultSuffix(ext);
    // An empty name field stays empty; only the default suffix changes.
    if (!current.isEmpty())
        selectFile(name);
}

void TSaveDialogModern::accept()
{
    // Only accepting stores the box's index, so a cancelled dialog keeps the starting one.
    if (FEncoding)
        FSelected = FEncoding->currentIndex();
    QFileDialog::accept();
}

QString SaveFileFromIQ(const QString &ACaption, const QString &APrompt, const QString &AValue,
                       const QString &AFolder, QWidget *Parent)
{
    QString value = AValue;
    // Repeats until the name passes IsValidFileName or the prompt is cancelled; each retry starts
    // from the rejected text.
    for (;;) {
        bool ok = false;
        value = QInputDialog::getText(Parent, ACaption, APrompt, QLineEdit::Normal, value, &ok);
        if (!ok)
            return QString();
        if (IsValidFileName(value))
            break;
        QMessageBox::critical(Parent, QApplication::applicationDisplayName(), InvalidFileName);
    }
    QString folder = AFolder;
    // Example: folder "docs" and name "a.htm" give "docs/a.htm"; a folder already ending in "/" is
    // used as it is.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString result = folder + value;
    // An existing file counts as cancelled unless the answer is Yes.
    if (QFileInfo::exists(result)
        && QMessageBox::question(Parent, QApplication::applicationDisplayName(), ConfirmFileExists,
                                 QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return QString();
    return result;
}

void InitDpiScaleFactor()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Example: 144 dpi gives 1.5, while 96 dpi or less, or no screen, gives 1, so the factor is
    // never below 1.
    DpiScaleFactor = dpi > 96.0 ? dpi / 96.0 : 1.0;
}

namespace {

void NodeToText(const QTreeWidgetItem *Item, int Depth, QString &Out)
{
    // Example: a root "A" with a child "B" writes "A\r\n", then four spaces and "B\r\n".
    Out += QString(4 * Depth, u' ') + Item->text(0) + QStringLiteral("\r\n");
    for (int i = 0; i < Item->childCount(); ++i)
        NodeToText(Item->child(i), Depth + 1, Out);
}

} // namespace

QString TreeViewToText(const QTreeWidget *TreeView)
{
    QString out;
    if (!TreeView)
        return out;
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
        NodeToText(TreeView->topLevelItem(i), 0, out);
    return out;
}
