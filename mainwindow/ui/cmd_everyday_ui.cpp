/*
 * Connects the everyday commands to the main window's documents. It fills the shared everyday
 * services and the macro access with functions that read the active child form, then registers the
 * everyday, macro, print, editing, navigation and view commands, and binds the file, bookmark and
 * bracket commands. TfmDiffCompare is the dialog the compare service opens to pick the second
 * file, and TempCopyOf writes a document's current text to a temporary file for the diff program.
 * BookmarkAccess adapts an editor's source to the bookmark functions, and MatchBracket moves the
 * caret to the partner tag or bracket.
 */
#include "cmd_everyday_ui.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_editing_ui.h"
#include "cmd_everyday.h"
#include "cmd_navigation_ui.h"
#include "cmd_print.h"
#include "cmd_macros.h"
#include "commatext.h"
#include "constants.h"
#include "dataactions.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "codecontext.h"
#include "editprocs.h"
#include "hooks.h"
#include "newdocuments.h"
#include "openfiledialog.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "myunicode.h"
#include "paths.h"
#include "sysprocs.h"
#include "textfile.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

// Builds the dialog in code. The current file is shown disabled, and only the other file can be
// chosen: typed in, picked from the list or browsed for.
TfmDiffCompare::TfmDiffCompare(const QString &CurrentFile, const QStringList &OpenFiles, QWidget *Owner)
    : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmDiffCompare"));
    setWindowTitle(QStringLiteral("Diff Compare"));
    auto *layout = new QVBoxLayout(this);
    auto *currentLabel = new QLabel(QStringLiteral("&Current File:"), this);
    layout->addWidget(currentLabel);
    edCurrentFile = new QLineEdit(CurrentFile, this);
    edCurrentFile->setObjectName(QStringLiteral("edCurrentFile"));
    edCurrentFile->setReadOnly(true);
    edCurrentFile->setEnabled(false);
    currentLabel->setBuddy(edCurrentFile);
    layout->addWidget(edCurrentFile);
    auto *otherLabel = new QLabel(QStringLiteral("&Other File:"), this);
    layout->addWidget(otherLabel);
    auto *row = new QHBoxLayout;
    edOtherFile = new QLineEdit(this);
    edOtherFile->setObjectName(QStringLiteral("edOtherFile"));
    otherLabel->setBuddy(edOtherFile);
    btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setAutoDefault(false);
    row->addWidget(edOtherFile);
    row->addWidget(btnBrowse);
    layout->addLayout(row);
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    // The list holds the other open files; names beginning with '*' and the current file itself
    // are left out.
    for (const QString &f : OpenFiles)
        if (!f.startsWith(u'*') && f != CurrentFile)
            lbFiles->addItem(f);
    layout->addWidget(lbFiles);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // The first entry, then the first one of the same name in another folder.
    if (lbFiles->count() > 0) {
        int chosen = 0;
        // Matching uses the file name without its folder and ignores case: for /a/index.html and a
        // list of /b/style.css and /c/INDEX.html, row 1 is chosen.
        const QString name = QFileInfo(CurrentFile).fileName().toLower();
        for (int i = 0; i < lbFiles->count(); ++i)
            if (QFileInfo(lbFiles->item(i)->text()).fileName().toLower() == name) {
                chosen = i;
                break;
            }
        lbFiles->setCurrentRow(chosen);
        edOtherFile->setText(lbFiles->item(chosen)->text());
    }
    // OK goes through Confirm rather than accept, so an empty other file cannot close the dialog;
    // a double click picks the item and confirms.
    connect(btnOK, &QPushButton::clicked, this, &TfmDiffCompare::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbFiles, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *Item) { edOtherFile->setText(Item->text()); });
    connect(lbFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        edOtherFile->setText(Item->text());
        Confirm();
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this, CurrentFile] {
        // Browsing starts in the current file's folder, and a chosen file is put first in the list
        // and selected.
        const QString f = TFileChooser::ChooseFileToOpen(this, QString(), QFileInfo(CurrentFile).absolutePath());
        if (!f.isEmpty())
            AddBrowsedFile(f);
    });
}

void TfmDiffCompare::AddBrowsedFile(const QString &FileName)
{
    // The file is inserted at the top even when it is already listed further down.
    lbFiles->insertItem(0, FileName);
    lbFiles->setCurrentRow(0);
    edOtherFile->setText(FileName);
}

void TfmDiffCompare::Confirm()
{
    // Text made only of whitespace counts as empty. In that case the service's beep counter goes
    // up, the beep function runs when one is installed, and focus returns to the field.
    if (!edOtherFile->text().trimmed().isEmpty()) {
        accept();
        return;
    }
    TEverydayServices &s = EverydayServices();
    ++s.BeepCount;
    if (s.Beep)
        s.Beep();
    edOtherFile->setFocus();
}

namespace {

std::optional<TEverydayDocument> ActiveDoc()
{
    // With no active document there is no value. Modified is false when the form has no edit
    // source, and Remote comes from IsRemotePath on the file name.
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return std::nullopt;
    TEverydayDocument d;
    d.FileName = w->FName;
    d.Modified = w->EditSource() && w->EditSource()->Modified();
    d.Remote = IsRemotePath(w->FName);
    return d;
}

// A copy of the document's text for the diff program, in the document's own
// encoding, in the private temporary folder; the copies are deleted when the
// program ends.
QString TempCopyOf(TChildForm *w)
{
    // An empty path tells the caller the copy failed, both here and when no file could be created
    // or written.
    if (!w || !w->EditSource())
        return QString();
    // Every path written stays recorded here until the aboutToQuit handler removes the files and
    // clears the list.
    static QStringList copies;
    if (copies.isEmpty())
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            for (const QString &f : std::as_const(copies))
                QFile::remove(f);
            copies.clear();
        });
    // The copy takes the document's suffix: page.php gives compare-XXXXXX.php, and a name without
    // a suffix gives .txt, with QTemporaryFile replacing the Xs.
    const QString name = QFileInfo(PathFileName(w->FName)).fileName();
    QString suffix = QFileInfo(name).suffix();
    QTemporaryFile f(GetTempDirectory() + QStringLiteral("compare-XXXXXX.")
                     + (suffix.isEmpty() ? QStringLiteral("txt") : suffix));
    // Auto-removal is turned off so the file outlives this object; it is closed before
    // WriteTextFile writes to it by path.
    f.setAutoRemove(false);
    if (!f.open())
        return QString();
    const QString path = f.fileName();
    f.close();
    // A document without its own encoding is written as UTF-8.
    const TEncoding *encoding = w->TextEncoding ? w->TextEncoding : TEncoding::UTF8();
    QString text = w->EditSource()->Strings().Text();
    bool written = false;
    try {
        // An exception thrown by the writer counts as a failed write.
        written = WriteTextFile(text, path, encoding);
    } catch (...) {
        written = false;
    }
    if (!written) {
        // A character the encoding cannot hold: the copy is written in UTF-8.
        try {
            written = WriteTextFile(text, path, TEncoding::UTF8());
        } catch (...) {
            written = false;
        }
    }
    // When neither encoding could be written, the file is deleted and the copy is not recorded.
    if (!written) {
        QFile::remove(path);
        return QString();
    }
    copies << path;
    return path;
}

} // namespace

TBookmarkAccess BookmarkAccess(TEasyEdit &Ed)
{
    // The returned functions hold raw pointers to the editor and its source, so they may only be
    // called while both exist.
    TEasyEdit *Editor = &Ed;
    TBookmarkAccess b;
    TCustomEasyEditSource *s = Editor->EditSource();
    b.Caret = [s]() { return s->CurrentPosition(); };
    b.DocumentEnd = [s]() {
        // The end is the last line's length on the last line: three lines ending in abc give (3,
        // 2), and an empty document gives (0, 0).
        const int last = std::max(0, s->Strings().Count() - 1);
        return QPoint(s->Strings().Count() ? int(s->Strings().Get(last).size()) : 0, last);
    };
    b.Find = [s](int n, QPoint &p) { return s->FindBookMark(n, p); };
    b.Set = [s](int n, QPoint p) { s->SetBookMark(n, p); };
    b.Clear = [s](int n) { s->ClearBookmark(n); };
    b.GoTo = [s](int n) { s->GoToBookmark(n); };
    // Refresh updates every editor that shares this source, so other views of the document show
    // the bookmark change too.
    b.Refresh = [Editor]() { RefreshEditorsSharingSource(*Editor); };
    return b;
}

namespace {

void MatchBracket()
{
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    // On a tag's name: to its partner tag (in markup, and on the tags around
    // a script or a style block).
    if (TChildForm *w = DocumentManager().ActiveChild()) {
        QString word;
        // Tag jumping is tried first: in markup, or in JavaScript or CSS when the next token is
        // thtmlscript or thtmlstyle. A failed jump falls through to bracket matching.
        const int kind = w->GetCodeData(word, true);
        const QString token = w->CodeDataCache.Data().TokenNext;
        if ((kind == clMarkup || (kind == clJavaScript && token == u"thtmlscript")
             || (kind == clCSS && token == u"thtmlstyle"))
            && JumpToMatchingTag(*e))
            return;
    }
    TCustomEasyEditSource *s = e->EditSource();
    const TEasyStrings &lines = s->Strings();
    QString text;
    QList<int> starts;
    // The lines are joined with newlines into one text, and starts holds each line's offset, so
    // the bracket search works on flat positions: lines ab and {c} give the text ab\n{c} and
    // starts 0, 3.
    for (int i = 0; i < lines.Count(); ++i) {
        starts << int(text.size());
        text += lines.Get(i);
        if (i + 1 < lines.Count())
            text += QLatin1Char('\n');
    }
    const QPoint caret = s->CurrentPosition();
    const int flat = caret.y() < starts.size() ? starts[caret.y()] + caret.x() : int(text.size());
    const int target = MatchBracketTarget(text, flat, GetActiveDocType() == 9);
    // A negative target means no partner was found, and the caret stays where it is.
    if (target < 0)
        return;
    int line = int(std::upper_bound(starts.begin(), starts.end(), target) - starts.begin()) - 1;
    line = std::max(0, line);
    s->JumpTo(target - starts.value(line), line);
    // The navigate-back mark records the caret position from before the jump.
    s->PlaceNavigateBackMark(line, target - starts.value(line), caret, true);
}

} // namespace

void InstallEverydayCommands(TDataActions &Actions, QWidget *MainWindow, std::function<QStringList()> ToolList)
{
    TEverydayServices &s = EverydayServices();
    s.ActiveDocument = ActiveDoc;
    // SaveActiveAs is false when there is no active document. SaveTempCopy copies the active
    // document when the name is empty, and otherwise the open document with that name.
    s.SaveActive = []() { return SaveActiveDocument(); };
    s.SaveActiveAs = []() {
        TChildForm *w = DocumentManager().ActiveChild();
        return w && w->SaveFileAs(false);
    };
    s.SaveTempCopy = [](const QString &FileName) {
        return TempCopyOf(FileName.isEmpty() ? DocumentManager().ActiveChild() : FindDocumentByFileName(FileName));
    };
    s.IsOpenDocument = [](const QString &FileName) { return IsDocumentOpen(FileName); };
    s.Beep = []() { QApplication::beep(); };
    // The service returns the trimmed other file when OK is pressed, and an empty string
    // otherwise.
    s.ChooseCompareFile = [MainWindow](const QString &File1) {
        TfmDiffCompare dlg(File1, ListOpenFileNames(), MainWindow);
        return dlg.exec() == QDialog::Accepted ? dlg.edOtherFile->text().trimmed() : QString();
    };

    RegisterEverydayCommands(
        Actions, []() { return DiffPath; },
        [ToolList](const QString &ToolId) {
            // "name=comma text" entries of the external-programs list.
            const QStringList items = ToolList ? ToolList() : QStringList();
            // The first entry whose part before the first '=' equals ToolId wins, and everything
            // after that '=' is returned: diff=a,b=c gives a,b=c. No match, or no ToolList, gives
            // an empty string.
            for (const QString &item : items)
                if (item.section(QLatin1Char('='), 0, 0) == ToolId)
                    return item.section(QLatin1Char('='), 1);
            return QString();
        });

    Actions.Bind(QStringLiteral("ActFileNewHTML"), [](TAction &) { NewDocumentFromTemplate(QStringLiteral("htm")); });
    Actions.Bind(QStringLiteral("ActFileNewCSS"), [](TAction &) { NewDocumentFromTemplate(QStringLiteral("css")); });
    Actions.Bind(QStringLiteral("ActFileDelete"), [](TAction &) {
        TChildForm *w = DocumentManager().ActiveChild();
        if (!w)
            return;
        const QString name = w->FName;
        // Only a saved file that exists is moved to the trash, and the window closes only when the
        // move succeeded and the file is gone; otherwise an error is shown. Names beginning with
        // '*' and missing files get an information message instead.
        if (!name.startsWith(QLatin1Char('*')) && QFileInfo::exists(name)) {
            if (QFile::moveToTrash(name) && !QFileInfo::exists(name))
                w->CloseWindow();
            else
                DocumentErrorMessage(QStringLiteral("The file %1 could not be moved to the trash.").arg(name));
            return;
        }
        DocumentPrompt(TDocPromptKind::Information,
                       QStringLiteral("The document %1 does not exist on the hard drive.").arg(w->Caption()), dpbOk);
    });
    // Macros: a window is known by its address, looked up among the open
    // windows so that a closed one is never touched.
    TMacroAccess &m = MacroCommands().Access;
    m.ActiveWindow = []() { return quintptr(DocumentManager().ActiveChild()); };
    // A window that is no longer open gives no source, and BringToFront does nothing for it.
    m.SourceOf = [](quintptr Window) -> TCustomEasyEditSource * {
        for (TChildForm *w : DocumentManager().Children())
            if (quintptr(w) == Window)
                return w->EditSource();
        return nullptr;
    };
    m.BringToFront = [](quintptr Window) {
        for (TChildForm *w : DocumentManager().Children())
            if (quintptr(w) == Window)
                DocumentManager().SetActiveChild(w);
    };
    // Name takes the typed text whenever OK is pressed, but an empty name makes the function
    // return false.
    m.AskName = [MainWindow](QString &Name) {
        bool ok = false;
        const QString text = QInputDialog::getText(MainWindow, QStringLiteral("Enter Value"),
                                                   QStringLiteral("Macro Name:"), QLineEdit::Normal, Name, &ok);
        if (ok)
            Name = text;
        return ok && !text.isEmpty();
    };
    RegisterMacroCommands(Actions);
    BindPrintCommands(Actions, MainWindow);
    BindEditingCommands(Actions, MainWindow);
    BindNavigationCommands(Actions, MainWindow);
    RegisterViewOptions(Actions, [](const QString &Name) {
        if (Name == QLatin1String("ActWordWrap")) {
            // Word wrap is applied to every open editor. Turning it on clears the form's
            // HugeDisableWordWrap flag and moves the caret to column 0 of its line; any other view
            // option only refreshes all editors.
            for (TChildForm *w : DocumentManager().Children()) {
                if (!w->Editor)
                    continue;
                TEasyEdit &e = w->Editor->Editor();
                e.SetWordWrap(WordWrap);
                if (WordWrap) {
                    w->HugeDisableWordWrap = false;
                    e.EditSource()->JumpTo(0, e.EditSource()->CurrentPosition().y());
                }
                w->Editor->viewport()->update();
            }
            return;
        }
        RefreshAllDocumentEditors();
    });
    // The file manager on the active document's folder, else on the home
    // folder.
    Actions.Bind(QStringLiteral("ActWinExplore"), [](TAction &) {
        TChildForm *w = DocumentManager().ActiveChild();
        // The active document's folder is used only when the document is a saved file that exists.
        // Names beginning with '*', or no active document at all, fall back to the home folder.
        const QString folder = w && !w->FName.startsWith(QLatin1Char('*')) && QFileInfo(w->FName).isFile()
                                   ? QFileInfo(w->FName).absolutePath()
                                   : QDir::homePath();
        ShellOpenReportErrors(folder);
    });
    Actions.Bind(QStringLiteral("ActFindBrace"), [](TAction &) { MatchBracket(); });
    Actions.Bind(QStringLiteral("ActBookmark"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            ToggleBookmark(BookmarkAccess(*e));
    });
    Actions.Bind(QStringLiteral("ActBookmarkNext"), [](TAction &) {
        // Next and Prev share GoToNextBookmark; its second argument is true for the backward
        // search.
        if (TEasyEdit *e = GetActiveEditor())
            GoToNextBookmark(BookmarkAccess(*e), false);
    });
    Actions.Bind(QStringLiteral("ActBookmarkPrev"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            GoToNextBookmark(BookmarkAccess(*e), true);
    });
    Actions.Bind(QStringLiteral("ActBookmarkDel"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor()) {
            // Every bookmark of the source is cleared, and each editor that shares the source is
            // refreshed.
            e->EditSource()->ClearAllBookmarks();
            RefreshEditorsSharingSource(*e);
        }
    });
}
