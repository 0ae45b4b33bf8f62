/*
 * Shows a small tool window for jumping to a file, symbol, word, line number or project, picked by
 * a marker at the start of the query or by the type combo box. Building the window lists the
 * selected project's files on a worker thread, leaving out media and archive types, and fills
 * parallel name and relative-path lists when that thread finishes. Each edit restarts a 50 ms
 * single-shot timer; when it fires, the query is parsed, the combo box follows the parsed kind,
 * and HTML rows are built that the row delegate draws. Enter or a double-click runs ExecuteGoto,
 * which closes the window before moving to the target, and closing hands the keys back to the main
 * window. One window is kept in a guarded pointer, and the number of shown windows is offered to
 * other code through a hook.
 */
#include "gotoanythingwindow.h"

#include "projectcommands.h"
#include "projectdialogs.h"
#include "projects.h"

#include "childform.h"
#include "childformmanager.h"
#include "dataactions.h"
#include "constants.h"
#include "easyedit.h"
#include "easysettings.h"
#include "mainform.h"
#include "paths.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "statushelpers.h"
#include "filetypes.h"
#include "fuzzy.h"
#include "outlinepanel.h"
#include "textfile.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "easystrings.h"
#include "userprompt.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The media and archive types the file list leaves out.
const QString SkippedTypes =
    QStringLiteral("*.gif;*.jpg;*.bmp;*.png;*.swf;*.ico;*.exe;*.zip;*.rar;*.pdf;*.psd;*.avi;*.mp4;*.mp3;*.mkv");

// The single window. QPointer goes null once the window, deleted on close, is destroyed, so
// ShowGotoAnything then builds a new one.
QPointer<TfmGotoAnything> Instance;
// Windows shown and not yet closed or destroyed; each window's FCounted keeps it counted at most
// once.
int ShownCount = 0;
// Stops ShowGotoAnything from re-entering itself while it is showing the window.
bool Showing = false;

// Height of the search row; the window is this height with no rows, plus the list height when
// there are rows.
const int TopPanelHeight = 41;
// Extra height per row, half of it above the text, so rows do not touch.
const int LineSpacing = 5;

// Rows hold HTML: bold runs and a grey second line. Only visible rows are laid out.
class THtmlRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style paint the background and selection with the text removed, then lays the HTML
    // out and paints it 2 px in and LineSpacing / 2 down.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const QString html = opt.text;
        // Without clearing, the style would also draw the markup as plain text.
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, w);
        QTextDocument doc;
        Prepare(doc, html, opt.font);
        Painter->save();
        Painter->translate(opt.rect.topLeft() + QPoint(2, LineSpacing / 2));
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The text colour follows the selection so highlighted rows stay readable.
        if (opt.state & QStyle::State_Selected)
            ctx.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
        else
            ctx.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Text));
        doc.documentLayout()->draw(Painter, ctx);
        Painter->restore();
    }

    // Width is the laid-out HTML's ideal width plus 4; height is its laid-out height plus
    // LineSpacing. Uniform sizes are off, so each row is measured on its own.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QTextDocument doc;
        Prepare(doc, Index.data(Qt::DisplayRole).toString(), Option.font);
        return QSize(int(doc.idealWidth()) + 4, int(doc.size().height()) + LineSpacing);
    }

private:
    static void Prepare(QTextDocument &Doc, const QString &Html, const QFont &Font)
    {
        Doc.setDefaultFont(Font);
        // With no margin, the translation in paint alone places the text.
        Doc.setDocumentMargin(0);
        // "size=11" names a point size here, not an HTML font step.
        QString html = Html;
        html.replace(QStringLiteral("<font size=11>"), QStringLiteral("<font style=\"font-size:11pt\">"));
        Doc.setHtml(html);
    }
};

// Adds one trailing slash when missing: "/p" gives "/p/", while "/p/" and "/" stay as they are.
QString LastDelimited(const QString &Path)
{
    return Path.endsWith(u'/') ? Path : Path + u'/';
}

} // namespace

// The stop flag sits in a shared pointer so a worker thread can still read its own flag after the
// window has replaced it.
TfmGotoAnything::TfmGotoAnything(TQuarnfold &Main)
    : QWidget(&Main, Qt::Tool), FMain(Main), StopFlag(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("fmGotoAnything"));
    setWindowTitle(QStringLiteral("Goto"));
    // Closing destroys the window, so every Goto shown after a close starts from a fresh window
    // and a fresh file listing.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("vellumoKeyRole", QStringLiteral("PromptWindow"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(TopPanelHeight);
    auto *top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(6, 6, 6, 6);
    cbxType = new QComboBox(TopPanel);
    cbxType->setObjectName(QStringLiteral("cbxType"));
    // The item order is relied on as the kind index: cbxTypeChange's markers follow it, and the
    // timer sets the current index straight from GotoData.Kind.
    cbxType->addItems({QStringLiteral("File"), QStringLiteral("Symbol"), QStringLiteral("Word"),
                       QStringLiteral("Line number"), QStringLiteral("Project")});
    edSearch = new QLineEdit(TopPanel);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    top->addWidget(cbxType);
    top->addWidget(edSearch, 1);
    layout->addWidget(TopPanel);

    lstResults = new QListWidget(this);
    lstResults->setObjectName(QStringLiteral("lstResults"));
    lstResults->setItemDelegate(new THtmlRowDelegate(lstResults));
    lstResults->setUniformItemSizes(false);
    // The list never takes focus, so keys stay in edSearch, whose event filter moves the
    // selection.
    lstResults->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(lstResults);

    ErrorPanel = new QWidget(this);
    ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
    ErrorPanel->setAutoFillBackground(true);
    QPalette pal = ErrorPanel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    ErrorPanel->setPalette(pal);
    auto *errLayout = new QHBoxLayout(ErrorPanel);
    HTMLabel9 = new QLabel(ErrorPanel);
    HTMLabel9->setObjectName(QStringLiteral("HTMLabel9"));
    HTMLabel9->setTextFormat(Qt::RichText);
    HTMLabel9->setText(QStringLiteral("To use goto with files, please first <a href=\"create\">create a project</a>."));
    errLayout->addWidget(HTMLabel9);
    // Tag 1 means no project could be loaded; StartFileListing sets it and the timer shows the
    // panel for file queries while it is 1.
    ErrorPanel->setProperty("Tag", 0);
    ErrorPanel->hide();
    layout->addWidget(ErrorPanel);

    ChangesEndedTimer = new QTimer(this);
    ChangesEndedTimer->setSingleShot(true);
    // Typing within 50 ms of the last change is folded into one update.
    ChangesEndedTimer->setInterval(50);

    connect(ChangesEndedTimer, &QTimer::timeout, this, &TfmGotoAnything::ChangesEndedTimerTimer);
    connect(edSearch, &QLineEdit::textChanged, this, &TfmGotoAnything::edSearchChange);
    // activated fires only on a user's choice, so the timer's setCurrentIndex does not come back
    // here and overwrite the query.
    connect(cbxType, &QComboBox::activated, this, &TfmGotoAnything::cbxTypeChange);
    connect(lstResults, &QListWidget::currentRowChanged, this, [this] { UpdateSelection(); });
    connect(lstResults, &QListWidget::itemDoubleClicked, this, [this] { ExecuteGoto(); });
    connect(HTMLabel9, &QLabel::linkActivated, this, [this] { CreateProjectClicked(); });
    edSearch->installEventFilter(this);

    // Placed at the top of the active document, centred over it; else over the main window.
    QWidget *over = DocumentManager().ActiveChild();
    if (!over || !over->isVisible())
        over = &FMain;
    // Width is the host width less 40, kept within 300 to 600: a 500 px host gives 460, a 200 px
    // host 300, a 1000 px host 600.
    const int width = std::min(600, std::max(300, over->width() - 40));
    const QPoint origin = over->mapToGlobal(QPoint(0, 0));
    resize(width, TopPanelHeight);
    move(origin.x() + (over->width() - width) / 2, origin.y());

    // The list stays hidden until FitHeight finds rows.
    Reload();
    lstResults->hide();
}

TfmGotoAnything::~TfmGotoAnything()
{
    // The worker thread is joined before the lists it would be read into go away.
    StopListing();
    if (FCounted)
        --ShownCount;
}

void TfmGotoAnything::StopListing()
{
    // The flag is set first so ListFiles can end early, and the disconnect keeps a late finished
    // signal from reaching FileListDone.
    StopFlag->store(true);
    if (FFileThread) {
        FFileThread->disconnect(this);
        FFileThread->wait();
        delete FFileThread;
        FFileThread = nullptr;
    }
}

void TfmGotoAnything::Reload()
{
    // Signals are blocked so clearing the box does not start the update timer.
    edSearch->blockSignals(true);
    edSearch->clear();
    edSearch->blockSignals(false);
    lstResults->clear();
    FileList.clear();
    FileNameList.clear();
    FileRelativeList.clear();
    ProjectsList.clear();
    Results.clear();
    StartFileListing();
    // StopFlag here is the fresh one StartFileListing just made, so the projects are read in every
    // case but a stop set in between.
    if (!StopFlag->load())
        ProjectsList = ListProjects();
}

void TfmGotoAnything::StartFileListing()
{
    // A new flag replaces the old one so the stopped thread keeps seeing true while the next run
    // starts false.
    StopListing();
    StopFlag = std::make_shared<std::atomic<bool>>(false);
    TProjectFolder project;
    // With no selected project, or one that fails to load, there is no base path and no thread,
    // and Tag 1 marks the error.
    if (SelectedProject.isEmpty() || !LoadProjectFolder(SelectedProject, project)) {
        BasePath.clear();
        ErrorPanel->setProperty("Tag", 1);
        return;
    }
    ErrorPanel->setProperty("Tag", 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BasePath = project.RootFolder;
    // Trailing slashes are cut but a lone "/" stays: "/src//" becomes "/src".
    while (BasePath.size() > 1 && BasePath.endsWith(u'/'))
        BasePath.chop(1);
    FExcludeFilters = project.ExcludeFilters;
    // A new list per run, shared with this run's thread only; the window reads it after the thread
    // has finished.
    FThreadList = std::make_shared<QStringList>();
    // Until FileListDone clears it, a file query gets a single loading row.
    LoadingFlag = true;
    // The thread works on its own copies and reads only the stop flag.
    FFileThread = QThread::create([root = BasePath, masks = project.FileTypes, stop = StopFlag, out = FThreadList] {
        try {
            int excluded = 0;
            QStringList list;
            ListFiles(root, masks, true, {}, QDateTime(), true, excluded, false, list, stop.get());
            const QStringList skipped = SkippedTypes.split(u';');
            QList<QRegularExpression> patterns;
            // Each skipped mask becomes a case-insensitive wildcard match on the file name alone,
            // so "Logo.PNG" is left out.
            for (const QString &m : skipped)
                patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(m),
                                               QRegularExpression::CaseInsensitiveOption);
            for (const QString &path : std::as_const(list)) {
                const QString name = QFileInfo(path).fileName();
                bool skip = false;
                for (const QRegularExpression &p : std::as_const(patterns))
                    if (p.match(name).hasMatch()) {
                        skip = true;
                        break;
                    }
                if (!skip)
                    out->append(path);
            }
        } catch (...) {
            // What was gathered stays.
        }
    });
    // The thread object lives in the window's thread, so FileListDone runs there as a queued call.
    connect(FFileThread, &QThread::finished, this, &TfmGotoAnything::FileListDone);
    FFileThread->start();
    QApplication::restoreOverrideCursor();
}

void TfmGotoAnything::FileListDone()
{
    LoadingFlag = false;
    // A listing that finishes after the window is hidden or stopped is dropped.
    if (!isVisible() || StopFlag->load())
        return;
    QStringList list = *FThreadList;
    // The project's exclude filters are applied here, in the window's thread, not by the worker.
    RemoveFilteredPaths(list, FExcludeFilters, BasePath);
    FileList = list;
    const QString base = LastDelimited(BasePath);
    // Names and relative paths are appended in FileList's order so one index serves all three
    // lists: base "/p" and "/p/src/a.cpp" give "a.cpp" and "src/a.cpp".
    for (const QString &path : std::as_const(FileList)) {
        FileNameList << QFileInfo(path).fileName();
        FileRelativeList << (path.startsWith(base) ? path.mid(base.size()) : PathRelativeToFolder(BasePath, path));
    }
    // Restarts the timer so a query typed while the files were loading is answered.
    edSearchChange();
}

// The raw HTML of each row, in list order.
QStringList TfmGotoAnything::Rows() const
{
    QStringList rows;
    for (int i = 0; i < lstResults->count(); ++i)
        rows << lstResults->item(i)->text();
    return rows;
}

// Runs a pending update at once, so Enter acts on the text as typed rather than waiting for the
// timer.
void TfmGotoAnything::RefreshNow()
{
    if (ChangesEndedTimer->isActive())
        ChangesEndedTimerTimer();
}

void TfmGotoAnything::edSearchChange()
{
    ChangesEndedTimer->stop();
    ChangesEndedTimer->start();
    // An empty query forgets the chosen file, so word, symbol and line lookups fall back to the
    // active document.
    if (edSearch->text().isEmpty())
        SelectedFile.clear();
}

// currentRowChanged is blocked so UpdateSelection is not called against stale Results while rows
// change; callers call it themselves afterwards.
void TfmGotoAnything::SetRows(const QStringList &Html)
{
    lstResults->setUpdatesEnabled(false);
    lstResults->blockSignals(true);
    lstResults->clear();
    lstResults->addItems(Html);
    lstResults->blockSignals(false);
    lstResults->setUpdatesEnabled(true);
}

void TfmGotoAnything::ChangesEndedTimerTimer()
{
    ChangesEndedTimer->stop();
    ParseGotoQuery(edSearch->text(), GotoData);
    // The combo box follows the query's marker, and symbols are loaded when the kind has just
    // become symbols.
    if (cbxType->currentIndex() != GotoData.Kind) {
        cbxType->setCurrentIndex(GotoData.Kind);
        LoadSymbolsIfNeeded();
    }
    switch (GotoData.Kind) {
    // A file query with no filter text shows no rows; with text it shows a loading row or the
    // matches, plus the error panel when there is no project.
    case gkFiles:
        if (!GotoData.FileFilter.isEmpty()) {
            if (LoadingFlag) {
                Results.clear();
                SetRows({GotoLoadingRow()});
            } else {
                FilterFilesRows();
            }
            if (ErrorPanel->property("Tag").toInt() == 1)
                ShowErrorPanel();
        } else {
            Results.clear();
            SetRows({});
            UpdateSelection();
        }
        break;
    case gkSymbols:
        ErrorPanel->hide();
        Results.clear();
        UpdateSelection();
        FilterSymbolsRows();
        break;
    case gkWords:
        ErrorPanel->hide();
        Results.clear();
        SearchWords();
        break;
    // No rows for a line number; the jump happens when Enter is pressed.
    case gkLine:
        ErrorPanel->hide();
        Results.clear();
        SetRows({});
        break;
    case gkProjects: FilterProjectsRows(); break;
    }
    FitHeight();
}

void TfmGotoAnything::FilterFilesRows()
{
    // Results holds one entry per row, in row order; UpdateSelection indexes it by the current
    // row.
    Results = FilterFiles(GotoData.FileFilter, FileNameList, FileRelativeList);
    QStringList rows;
    for (const TFileFilteringResult &r : std::as_const(Results))
        rows << GotoFileRow(GotoData.FileFilter, r);
    SetRows(rows);
    if (!rows.isEmpty())
        lstResults->setCurrentRow(0);
    UpdateSelection();
}

void TfmGotoAnything::FilterProjectsRows()
{
    ErrorPanel->hide();
    Results = FilterProjects(GotoData.Data, ProjectsList);
    QStringList rows;
    for (const TFileFilteringResult &r : std::as_const(Results))
        rows << GotoProjectRow(r.FName);
    SetRows(rows);
    if (!rows.isEmpty())
        lstResults->setCurrentRow(0);
    UpdateSelection();
}

// The current row is read differently per kind: a project name, an index into FWordHits or
// SymResults, or a file path.
void TfmGotoAnything::UpdateSelection()
{
    const int row = lstResults->currentRow();
    const bool valid = row >= 0 && row < Results.size();
    if (GotoData.Kind == gkProjects) {
        SelectedFile = valid ? Results[row].FName : QString();
        setWindowTitle(valid ? QStringLiteral("Goto - ") + SelectedFile : QStringLiteral("Goto"));
        return;
    }
    if (GotoData.Kind == gkWords) {
        const bool hit = row >= 0 && row < FWordHits.size();
        SelectedSymbolInd = hit ? row : -1;
        const QString label = hit ? FWordFile : SelectedFile;
        setWindowTitle(label.isEmpty() ? QStringLiteral("Goto")
                                       : QStringLiteral("Goto - ") + QFileInfo(label).fileName());
        return;
    }
    if (GotoData.Kind == gkSymbols) {
        const bool hit = row >= 0 && row < SymResults.size();
        SelectedSymbolInd = hit ? row : -1;
        QString title = QStringLiteral("Goto");
        if (!SelectedFile.isEmpty())
            title += QStringLiteral(" - ") + QFileInfo(SelectedFile).fileName();
        if (hit)
            title += QStringLiteral(" - ") + SymResults[row].Symbol.DispName;
        setWindowTitle(title);
        return;
    }
    // A file row selects its full path: base "/p" and relative "src/a.cpp" give "/p/src/a.cpp".
    if (!GotoData.FileFilter.isEmpty() && valid) {
        SelectedFile = LastDelimited(BasePath) + Results[row].FPath;
        setWindowTitle(QStringLiteral("Goto - ") + Results[row].FName);
    } else if (GotoData.Kind == gkLine && !GotoData.FileFilter.isEmpty() && !SelectedFile.isEmpty()) {
        // The file chosen before the ":" stays selected.
        setWindowTitle(QStringLiteral("Goto - ") + QFileInfo(SelectedFile).fileName());
    } else {
        SelectedFile.clear();
        setWindowTitle(QStringLiteral("Goto"));
    }
}

// Rows of 40 px: three give a list of 3 * 40 + 5 = 125 px, and lists stop at 400. A row height
// under 5 is treated as 40.
void TfmGotoAnything::FitHeight()
{
    if (lstResults->count() > 0) {
        int rowHeight = lstResults->sizeHintForRow(0);
        if (rowHeight < 5)
            rowHeight = 40;
        const int listHeight = std::min(400, lstResults->count() * rowHeight + 5);
        lstResults->setFixedHeight(listHeight);
        lstResults->show();
        setFixedHeight(TopPanelHeight + listHeight + 8 + (ErrorPanel->isVisible() ? ErrorPanel->sizeHint().height() : 0));
    } else {
        lstResults->hide();
        setFixedHeight(TopPanelHeight + (ErrorPanel->isVisible() ? ErrorPanel->sizeHint().height() : 0));
    }
}

void TfmGotoAnything::ShowErrorPanel()
{
    ErrorPanel->show();
    setFixedHeight(TopPanelHeight + ErrorPanel->sizeHint().height());
}

void TfmGotoAnything::cbxTypeChange(int Index)
{
    // One marker per combo item: none for files, then "@", "#", ":" and "\". The new text itself
    // starts the update timer.
    static const char16_t *markers[] = {u"", u"@", u"#", u":", u"\\"};
    if (Index < 0 || Index > 4)
        return;
    edSearch->setText(QString::fromUtf16(markers[Index]));
    edSearch->setFocus();
    // The caret goes after the marker so typing adds to it.
    edSearch->setCursorPosition(Index == 0 ? 0 : 1);
    LoadSymbolsIfNeeded();
}

void TfmGotoAnything::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // A window is counted once however often it is shown.
    if (!FCounted) {
        FCounted = true;
        ++ShownCount;
    }
    edSearch->setFocus();
    edSearch->deselect();
    edSearch->setCursorPosition(edSearch->text().size());
    // Starts an update so text set before showing, such as ":" from ShowGotoAnything, is parsed.
    edSearchChange();
}

void TfmGotoAnything::closeEvent(QCloseEvent *Event)
{
    if (FCounted) {
        FCounted = false;
        --ShownCount;
    }
    // Only the flag is set here; the thread is joined when the window is destroyed.
    StopFlag->store(true);
    // Clearing the pointer now lets the next ShowGotoAnything build a new window at once.
    if (Instance == this)
        Instance = nullptr;
    QWidget::closeEvent(Event);
    // The main window takes the keys back.
    FMain.activateWindow();
    FMain.SetEditorFocus();
}

void TfmGotoAnything::MoveSelection(int Steps)
{
    const int count = lstResults->count();
    if (count == 0)
        return;
    // No current row counts as row 0, and the result is clamped: ten rows, row 8, five steps down
    // gives row 9.
    int row = std::max(0, lstResults->currentRow());
    row = std::clamp(row + Steps, 0, count - 1);
    lstResults->setCurrentRow(row);
    UpdateSelection();
}

bool TfmGotoAnything::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edSearch && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        const int rowHeight = std::max(1, lstResults->sizeHintForRow(0));
        // A page is the visible rows less one: a 200 px list of 40 px rows moves 4. Rows under 11
        // px page by one.
        const int page = rowHeight < 11 ? 1 : std::max(1, lstResults->height() / rowHeight - 1);
        switch (key->key()) {
        case Qt::Key_Escape: close(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            RefreshNow();
            ExecuteGoto();
            return true;
        case Qt::Key_Down: MoveSelection(1); return true;
        case Qt::Key_Up: MoveSelection(-1); return true;
        case Qt::Key_PageDown: MoveSelection(page); return true;
        case Qt::Key_PageUp: MoveSelection(-page); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfmGotoAnything::ExecuteGoto()
{
    // An empty query goes nowhere, even if a file was chosen before.
    if (edSearch->text().isEmpty())
        return;
    switch (GotoData.Kind) {
    case gkFiles:
        if (!SelectedFile.isEmpty()) {
            // What the jump needs is copied before close, which schedules the window's deletion,
            // so nothing after it reads the window.
            const QString file = SelectedFile;
            TQuarnfold &main = FMain;
            close();
            OpenFileAtLine(file, 0, 0);
            main.SetEditorFocus();
        }
        break;
    case gkLine: ExecuteGotoLine(GotoData.FileFilter.isEmpty() ? QString() : SelectedFile, GotoData.Data); break;
    case gkProjects: ExecuteGotoProject(); break;
    case gkWords: ExecuteGotoWord(SelectedSymbolInd); break;
    case gkSymbols: ExecuteGotoSymbol(SelectedSymbolInd); break;
    default: break;
    }
}

void TfmGotoAnything::ExecuteGotoLine(const QString &File, const QString &Text)
{
    // With no chosen file the line is checked against the active editor's line count; for a file,
    // any positive bound up to INT_MAX passes.
    TEasyEdit *editor = File.isEmpty() ? GetActiveEditor() : nullptr;
    const std::optional<TGotoLine> line = ParseGotoLine(Text, editor ? editor->LineCount() : INT_MAX);
    // An unparsable line beeps and leaves the window open for another try.
    if (!line) {
        QApplication::beep();
        return;
    }
    if (!File.isEmpty()) {
        TQuarnfold &main = FMain;
        close();
        // A line flagged by the parse still beeps but the jump goes ahead.
        if (line->Beep)
            QApplication::beep();
        OpenFileAtLine(File, line->Line, 0);
        main.SetEditorFocus();
        return;
    }
    // No file and no active editor: nothing happens and the window stays open.
    if (!editor)
        return;
    if (line->Beep)
        QApplication::beep();
    // The line reaches the editor through the global search settings, so it has to be set before
    // GotoLine is called.
    GlobalSearchSettings().GotoLineNumber = line->Line;
    editor->GotoLine();
    // A line that lands at the top of the view keeps five lines above it in sight.
    if (editor->CurrentPosition().y() == editor->FirstVisibleLine() && editor->CurrentPosition().y() > 0)
        for (int i = 0; i < 5 && editor->FirstVisibleLine() > 0; ++i)
            editor->ScrollVert(scLineUp);
    close();
    FMain.SetEditorFocus();
}

namespace {

// Before a jump to a symbol or a word: a navigate-back mark at the caret of
// the document that was active, so navigating back returns there.
void MarkActiveCaret()
{
    TChildForm *active = DocumentManager().ActiveChild();
    if (!active || !active->Editor)
        return;
    TEasyEdit &e = active->Editor->Editor();
    const QPoint caret = e.CurrentPosition();
    // The mark goes on the active document's own source, before any other document is opened.
    e.EditSource()->PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
}

} // namespace

void TfmGotoAnything::SearchWords()
{
    // Results from the previous query are cleared even if no text can be found this time.
    FWordHits.clear();
    FWordFile.clear();
    FWordDocument = nullptr;
    QString text;
    // A chosen file is searched as its open document's text, else as read from disk with a newline
    // added; otherwise the active document is searched.
    if (!SelectedFile.isEmpty() && QFileInfo(SelectedFile).isFile()) {
        FWordFile = SelectedFile;
        if (TChildForm *open = FindDocumentByFileName(SelectedFile); open && open->Editor)
            text = open->Editor->Editor().Lines()->GetTextAsStr();
        else
            text = TryReadTextFile(SelectedFile) + QStringLiteral("\n");
    } else if (TChildForm *active = DocumentManager().ActiveChild(); active && active->Editor) {
        // Only the active-document case records the document, which ExecuteGotoWord needs to reach
        // an untitled one.
        FWordDocument = active;
        FWordFile = active->FName;
        text = active->Editor->Editor().Lines()->GetTextAsStr();
    }
    // With no file and no active document there are no hits and no rows.
    if (!FWordFile.isEmpty())
        FWordHits = SearchWordHits(GotoData.SymFilter, text);
    QStringList rows;
    for (const TWordHit &h : std::as_const(FWordHits))
        rows << GotoRow(h.Name, h.DispName);
    SetRows(rows);
    if (!rows.isEmpty())
        lstResults->setCurrentRow(0);
    UpdateSelection();
}

void TfmGotoAnything::ExecuteGotoWord(int Index)
{
    if (Index < 0 || Index >= FWordHits.size())
        return;
    // The hit is copied before close so it outlives the window.
    const TWordHit hit = FWordHits[Index];
    MarkActiveCaret();
    TQuarnfold &main = FMain;
    const QString file = FWordFile;
    QPointer<QWidget> document = FWordDocument;
    close();
    auto *form = qobject_cast<TChildForm *>(document.data());
    // Names starting with "*" are untitled documents, which cannot be opened by path.
    if (form && form->Editor && form->FName.startsWith(u'*')) {
        // An untitled document: its caret goes there directly.
        form->Editor->Editor().SetCurrentPosition(QPoint(hit.Column, hit.Line));
        form->Editor->Editor().EnsureCaretVisible();
    } else {
        OpenFileAtLine(file, hit.Line + 1, hit.Column);
    }
    main.SetEditorFocus();
}

namespace {

// The open document's text when the file is open, else the file read.
QString GetFileText(const QString &FileName)
{
    if (TChildForm *open = FindDocumentByFileName(FileName); open && open->Editor)
        return open->Editor->Editor().Lines()->GetTextAsStr();
    return TryReadTextFile(FileName);
}

bool IsStyleSheet(const QString &FileName)
{
    const QString ext = QFileInfo(FileName).suffix().toLower();
    // Case is ignored: "a.SCSS" counts as a style sheet.
    return ext == u"css" || ext == u"scss" || ext == u"less";
}

bool IsPage(const QString &FileName)
{
    const QString ext = QFileInfo(FileName).suffix().toLower();
    // A matching document type or an extension starting "htm" or "php" counts, so both "page.html"
    // and "index.php5" are pages.
    return GetDocTypeForFile(FileName) == 1 || ext.startsWith(u"htm") || ext.startsWith(u"php");
}

} // namespace

void TfmGotoAnything::LoadSymbolsIfNeeded()
{
    // Symbols load only when the symbols kind is in force.
    if (cbxType->currentIndex() != gkSymbols)
        return;
    // Loaded symbols are reused while the chosen file is the same, so typing more of a symbol
    // query does not reload them.
    if (FSymbolsLoaded && ProjectSymbolsFile == SelectedFile)
        return;
    ProjectSymbols.clear();
    ProjectSymbolsFile = SelectedFile;
    FSymbolsLoaded = true;
    FSymbolDocument = nullptr;
    const QString root = BasePath;
    // A chosen file gives that file's symbols alone; otherwise the active document's symbols plus,
    // with a project loaded, the project index.
    if (!SelectedFile.isEmpty() && QFileInfo(SelectedFile).isFile()) {
        ProjectSymbols = TextSymbols(GetFileText(SelectedFile), SelectedFile, IsPage(SelectedFile), IsStyleSheet(SelectedFile));
    } else {
        QString active;
        if (TChildForm *doc = DocumentManager().ActiveChild(); doc && doc->Editor) {
            FSymbolDocument = doc;
            active = doc->FName;
            // An untitled page or style sheet is known by its document type.
            const int type = doc->DocType;
            ProjectSymbols = TextSymbols(doc->Editor->Editor().Lines()->GetTextAsStr(), active,
                                         type == dtHTML || IsPage(active),
                                         type == dtCSS || type == dtSASS || type == dtLESS || IsStyleSheet(active));
        }
        if (!root.isEmpty())
            ProjectSymbols += IndexedProjectSymbols(active);
    }
    // Every symbol's path is set against the project root, which ExecuteGotoSymbol later joins
    // back.
    for (TProjectSymbol &sym : ProjectSymbols)
        SetSymbolPath(sym, sym.FPath, root);
}

void TfmGotoAnything::FilterSymbolsRows()
{
    LoadSymbolsIfNeeded();
    SelectedSymbolInd = -1;
    // Symbols are ranked against the chosen file, else the active document's name.
    QString current = SelectedFile;
    if (current.isEmpty())
        if (TChildForm *doc = DocumentManager().ActiveChild())
            current = doc->FName;
    SymResults = FilterSymbols(GotoData.SymFilter, ProjectSymbols, current, BasePath);
    const QString s = GotoData.SymFilter.toLower();
    QStringList rows;
    for (const TSymbolFilteringResult &r : std::as_const(SymResults)) {
        // The second line is the symbol's path, highlighted by the file filter when there is one,
        // else shown with angle brackets escaped.
        const QString second = GotoData.FileFilter.isEmpty() ? EscapeAngleBrackets(r.Symbol.FPath)
                                                             : HighlightFuzzyMatchHtml(GotoData.FileFilter, r.Symbol.FPath);
        rows << GotoRow(HighlightFuzzyMatchHtml(s, r.Symbol.DispName), second);
    }
    SetRows(rows);
    if (!rows.isEmpty())
        lstResults->setCurrentRow(0);
    UpdateSelection();
}

void TfmGotoAnything::ExecuteGotoSymbol(int Index)
{
    if (Index < 0 || Index >= SymResults.size())
        return;
    const TProjectSymbol sym = SymResults[Index].Symbol;
    // A relative symbol path is joined to the base: "/p" and "css/a.css" give "/p/css/a.css".
    const QString file = sym.IsRelativeFPath ? LastDelimited(BasePath) + sym.FPath : sym.FPath;
    int line = sym.Line, column = sym.Column;
    // A negative line marks an indexed symbol whose place is an offset; Position is taken as
    // one-based, so 1 is the first character.
    if (line < 0) {
        // From the index: counted in the file's own text.
        TextPointOfOffset(GetFileText(file), sym.Position - 1, line, column, sym.BreaksAsTwo);
    }
    MarkActiveCaret();
    TQuarnfold &main = FMain;
    QPointer<QWidget> document = FSymbolDocument;
    close();
    auto *form = qobject_cast<TChildForm *>(document.data());
    // Only an untitled document that is both the one searched and the symbol's file gets the caret
    // directly.
    if (form && form->Editor && form->FName == file && file.startsWith(u'*')) {
        form->Editor->Editor().SetCurrentPosition(QPoint(column, line));
        form->Editor->Editor().EnsureCaretVisible();
    } else {
        OpenFileAtLine(file, line + 1, column);
    }
    // A style-sheet symbol also filters a visible outline panel to its name.
    if (sym.SymbolType == stCss)
        if (TOutlinePanel *outline = main.findChild<TOutlinePanel *>(); outline && outline->isVisible())
            outline->FilterBox()->setText(sym.Name);
    main.SetEditorFocus();
}

void TfmGotoAnything::ExecuteGotoProject()
{
    // For projects, SelectedFile holds the project's name, not a path.
    if (SelectedFile.isEmpty())
        return;
    const QString name = SelectedFile;
    TQuarnfold &main = FMain;
    close();
    SwitchProject(main, name);
}

void TfmGotoAnything::CreateProjectClicked()
{
    TQuarnfold &main = FMain;
    // The window closes before the dialog so the dialog is not covered by it.
    close();
    QString name;
    if (CreateProjectWithDialog(name)) {
        LastCreatedProject = name;
        ActivateLastCreatedProject(main);
    }
}

void ShowGotoAnything(TQuarnfold &Window, int Mode)
{
    // Opening the window can trigger another request, such as a pane click or editor request,
    // which this guard drops.
    if (Showing)
        return;
    Showing = true;
    if (!Instance)
        Instance = new TfmGotoAnything(Window);
    // Mode 3 starts a line-number query and mode 4 a project query; other modes keep any text
    // already in a kept window.
    if (Mode == 3)
        Instance->SearchBox()->setText(QStringLiteral(":"));
    else if (Mode == 4)
        Instance->SearchBox()->setText(QStringLiteral("\\"));
    Instance->show();
    Instance->raise();
    Instance->activateWindow();
    Showing = false;
}

TfmGotoAnything *GotoAnythingWindow()
{
    return Instance;
}

int GotoAnythingWindowsShown()
{
    return ShownCount;
}

namespace {

// A click on the caret-position pane opens the window for a line number.
class TPositionPaneClick : public QObject
{
public:
    // Parented to the main window, so the filter lives exactly as long as it.
    TPositionPaneClick(TQuarnfold &Window) : QObject(&Window), FWindow(Window) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Only with an active document, and the click is passed on rather than consumed.
        if (Event->type() == QEvent::MouseButtonRelease && DocumentManager().ActiveChild())
            ShowGotoAnything(FWindow, 3);
        return QObject::eventFilter(Watched, Event);
    }

private:
    TQuarnfold &FWindow;
};

// The editor's own go-to-line request opens the window for a line number.
class TGotoLineRequest : public IEasyEditorDialog
{
public:
    // Cleared when the main window is destroyed, so a late request does nothing.
    TQuarnfold *Window = nullptr;
    bool Created(TCustomEasyEdit &, uint8_t) override { return false; }
    void Show(TCustomEasyEdit &, uint8_t) override
    {
        if (Window)
            ShowGotoAnything(*Window, 3);
    }
    bool Run(TCustomEasyEdit &, uint8_t &) override { return false; }
};

// One object for the whole run, registered as the editor's go-to-line dialog.
TGotoLineRequest GotoLineRequest;

} // namespace

void BindGotoAnythingCommands(TDataActions &Actions, TQuarnfold &Window)
{
    TQuarnfold *w = &Window;
    // Goto anything opens with an empty kind marker, Go to with a line number, project Goto with
    // the project marker.
    Actions.Bind(QStringLiteral("ActGotoAnything"), [w](TAction &) { ShowGotoAnything(*w, 0); });
    Actions.Bind(QStringLiteral("ActGoTo"), [w](TAction &) { ShowGotoAnything(*w, 3); });
    Actions.Bind(QStringLiteral("ActProjectGoto"), [w](TAction &) { ShowGotoAnything(*w, 4); });
    // The click filter is installed only when the caret-position pane exists.
    if (QLabel *pane = Window.StatusPane(QString::fromUtf16(StatusPanelPosition)))
        pane->installEventFilter(new TPositionPaneClick(Window));
    GotoLineRequest.Window = w;
    SetEasyEditorDialog(TEasyDialogKind::dkGotoLine, &GotoLineRequest);
    QObject::connect(&Window, &QObject::destroyed, [] {
        // The editor's dialog is cleared only if it is still this object, leaving any other
        // registration alone.
        if (EasyEditorDialog(TEasyDialogKind::dkGotoLine) == &GotoLineRequest)
            SetEasyEditorDialog(TEasyDialogKind::dkGotoLine, nullptr);
        GotoLineRequest.Window = nullptr;
    });
}

void InstallGotoAnythingServices()
{
    // Other code learns how many Goto windows are shown through this hook.
    GoToAnythingWindowsOpenHook = [] { return GotoAnythingWindowsShown(); };
}
