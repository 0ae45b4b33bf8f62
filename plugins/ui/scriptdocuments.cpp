/*
 * Gives plug-in scripts objects for the document windows and their editors. TScriptableEditor
 * holds no editor of its own: it asks its resolver on every call, so the global Editor follows the
 * active document and a window's editor follows that window's form; each method returns an empty
 * or zero value when there is no editor. Selections travel as a TScriptableEditorSelection
 * snapshot read from the editor. The snapshot is written back either by text offsets or by line
 * and column, depending on which setters the script used. TScriptableDocumentWindows caches one
 * window object per index and rebinds it to the document at that index on each access. Indexed
 * properties such as Lines are built by the script-side "__indexed" function from getter and
 * setter names.
 */
#include "scriptdocuments.h"
#include "scriptforms.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "doctype.h"
#include "easyeditwidget.h"
#include "hooks.h"
#include "myunicode.h"
#include "newdocuments.h"
#include "openfiledialog.h"
#include "paths.h"
#include "pluginscript.h"
#include "previewhost.h"
#include "qf_documents.h"
#include "scriptbrowser.h"
#include "scriptcompletion.h"
#include "scriptsettings.h"
#include "statushelpers.h"
#include "textfile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QJSEngine>
#include <QTabBar>

namespace {

void SetHeld(QJSValue &Holder, const QJSValue &Value)
{
    if (Holder.isObject())
        Holder.setProperty(QStringLiteral("value"), Value);
}

int HeldInt(const QJSValue &Holder)
{
    // A holder object gives its "value", and anything else is read as itself; undefined or null
    // read as 0.
    const QJSValue v = Holder.isObject() ? Holder.property(QStringLiteral("value")) : Holder;
    return v.isUndefined() || v.isNull() ? 0 : v.toInt();
}

TCustomEasyEdit *EditOf(TEasyEditWidget *W) { return W ? &W->Editor() : nullptr; }

template <class T> T *Owned(T *Object)
{
    // The script engine must not delete objects that the C++ side keeps and deletes.
    QJSEngine::setObjectOwnership(Object, QJSEngine::CppOwnership);
    return Object;
}

} // namespace

QString FlatText(const TCustomEasyEdit &Editor)
{
    // Lines are always joined by CR LF with no break after the last, whatever the document uses.
    // Example: lines "ab" and "c" give "ab\r\nc", five characters.
    const TEasyStrings *lines = Editor.Lines();
    QString text;
    for (int i = 0; i < lines->Count(); ++i) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += lines->GetStr(i);
    }
    return text;
}

TEasyEditWidget *ActiveDocumentEditor()
{
    TChildForm *f = DocumentManager().ActiveChild();
    // Null with no active document; a document without an editor widget gives null as well.
    return f ? f->Editor : nullptr;
}

// ---------------------------------------------------------------------------
// TScriptableEditorSelection

int TScriptableEditorSelection::RealCol(int Line, int Col) const
{
    if (!FEasyEditor)
        return 0;
    const TCustomEasyEdit &e = FEasyEditor->Editor();
    const int length = int(e.Lines()->GetStr(Line).size());
    // The column as GetRealChar maps it, clamped to 0 through the line's length; 0 without an
    // editor.
    return qBound(0, e.GetRealChar(Line, Col), length);
}

void TScriptableEditorSelection::SetSelStartColReal(int V)
{
    // Set before the editor check, so ApplyTo takes the line and column path even when no editor
    // is present.
    FSetBySelRect = true;
    if (!FEasyEditor)
        return;
    const TCustomEasyEdit &e = FEasyEditor->Editor();
    // V is clamped to the line's length before GetRelativeChar maps it back into a stored column.
    FSelStartCol = e.GetRelativeChar(FSelStartLine, qBound(0, V, int(e.Lines()->GetStr(FSelStartLine).size())));
}

void TScriptableEditorSelection::SetSelEndColReal(int V)
{
    FSetBySelRect = true;
    if (!FEasyEditor)
        return;
    const TCustomEasyEdit &e = FEasyEditor->Editor();
    FSelEndCol = e.GetRelativeChar(FSelEndLine, qBound(0, V, int(e.Lines()->GetStr(FSelEndLine).size())));
}

void TScriptableEditorSelection::ReadFrom(TEasyEditWidget *Widget)
{
    FEasyEditor = Widget;
    if (!Widget)
        return;
    TCustomEasyEdit *Editor = &Widget->Editor();
    const int length = Editor->SelLength();
    // The corners are ordered by line, then column, so the start never lies after the end.
    // Example: corners (5, 3) and (2, 1) as (column, line) are swapped.
    if (length != 0 && Editor->SelType() != TEasySelType::slNone) {
        QPoint a = Editor->SelRect().topLeft(), b = Editor->SelRect().bottomRight();
        if (a.y() > b.y() || (a.y() == b.y() && a.x() > b.x()))
            std::swap(a, b);
        FSelStartLine = a.y(), FSelStartCol = a.x(), FSelEndLine = b.y(), FSelEndCol = b.x();
    } else {
        // Without a selection both ends sit at the caret.
        const QPoint c = Editor->CurrentPosition();
        FSelStartLine = FSelEndLine = c.y();
        FSelStartCol = FSelEndCol = c.x();
    }
    SetSelStart(Editor->SelStart());
    SetSelLength(length);
    // On a single line the length becomes the distance between the mapped columns, replacing the
    // offset length. Example: real columns 2 and 7 give 5.
    if (FSelStartLine == FSelEndLine && FSelLength > 0)
        FSelLength = SelEndColReal() - SelStartColReal();
}

void TScriptableEditorSelection::ApplyTo(TCustomEasyEdit &Editor) const
{
    if (FSetBySelRect) {
        const QPoint a(FSelStartCol, FSelStartLine), b(FSelEndCol, FSelEndLine);
        // Clearing first and moving the caret to the start makes the new stream selection run from
        // a to b; equal ends leave just the caret.
        Editor.SetSelection(QRect(), TEasySelType::slNone);
        Editor.SetCurrentPosition(a);
        if (a != b)
            Editor.SetSelection(QRect(a, b), TEasySelType::slStream);
        return;
    }
    // The offset path: the start first, then the length.
    Editor.SetSelStart(FSelStart);
    Editor.SetSelLength(FSelLength);
}

// ---------------------------------------------------------------------------
// TScriptableEditor

TScriptableEditor::TScriptableEditor(std::function<TEasyEditWidget *()> Resolve) : FResolve(std::move(Resolve))
{
    // Scripts get this object but never own it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

TScriptableEditor::~TScriptableEditor()
{
    // An editing group still open is closed before the object goes.
    EndEditing();
    delete FSel;
}

TCustomEasyEdit *TScriptableEditor::Resolved() const { return EditOf(FResolve ? FResolve() : nullptr); }

void TScriptableEditor::SelectAll()
{
    if (TCustomEasyEdit *e = Resolved())
        e->SelectAll();
}

void TScriptableEditor::BeginEditing()
{
    TEasyEditWidget *w = FResolve ? FResolve() : nullptr;
    // No nesting: a call while a group is open does nothing, so a single EndEditing closes it.
    if (FIsEditing || !w)
        return;
    FIsEditing = true;
    // The widget is kept so EndEditing unlocks the undo of the same editor.
    FEditingOn = w;
    w->Editor().EditSource()->LockUndo();
}

void TScriptableEditor::EndEditing()
{
    if (!FIsEditing)
        return;
    FIsEditing = false;
    // The group closes on the editor it was opened on, also when the active
    // document changed in between; a closed window took its group with it.
    if (FEditingOn)
        FEditingOn->Editor().EditSource()->UnlockUndo();
    FEditingOn = nullptr;
}

void TScriptableEditor::Focus()
{
    if (TEasyEditWidget *w = FResolve ? FResolve() : nullptr)
        w->setFocus();
}

void TScriptableEditor::TextPosToCursorPos(int TextPos, QJSValue X, QJSValue Y)
{
    TCustomEasyEdit *e = Resolved();
    if (!e) {
        // Without an editor each holder is written back with its own number (0 for undefined or
        // null), so it ends up a number either way.
        SetHeld(X, HeldInt(X));
        SetHeld(Y, HeldInt(Y));
        return;
    }
    const QPoint p = e->PosToTextPoint(TextPos);
    SetHeld(X, p.x());
    SetHeld(Y, p.y());
}

void TScriptableEditor::CursorPosToTextPos(int X, int Y, QJSValue TextPos)
{
    TCustomEasyEdit *e = Resolved();
    SetHeld(TextPos, e ? e->TextPointToPos(QPoint(X, Y)) : HeldInt(TextPos));
}

bool TScriptableEditor::IsLineCollapsed(int Y)
{
    TCustomEasyEdit *e = Resolved();
    return e && Y >= 0 && Y < e->LineCount() && e->Lines()->GetCollapsed(Y);
}

bool TScriptableEditor::IsLineExpanded(int Y)
{
    TCustomEasyEdit *e = Resolved();
    return e && Y >= 0 && Y < e->LineCount() && e->Lines()->GetExpanded(Y);
}

void TScriptableEditor::ToggleLineCollapse(int Y)
{
    TCustomEasyEdit *e = Resolved();
    // Only documents that allow hidden lines can fold, and only within the line range.
    if (!e || !(e->SourceOptions() & srAllowHiddenLines) || Y < 0 || Y >= e->LineCount())
        return;
    TEasyStrings *lines = e->Lines();
    // Collapsed lines expand and expanded ones collapse; a line that is neither changes nothing
    // and sends no notice.
    if (lines->GetCollapsed(Y))
        lines->SetExpanded(Y, true);
    else if (lines->GetExpanded(Y))
        lines->SetCollapsed(Y, true);
    else
        return;
    e->EditSource()->LinesCollapseChanged();
}

void TScriptableEditor::GetSelectionForUnixNewlines(QJSValue SelStart, QJSValue SelLen)
{
    TCustomEasyEdit *e = Resolved();
    if (!e) {
        SetHeld(SelStart, 0);
        SetHeld(SelLen, 0);
        return;
    }
    const int s = e->SelStart(), l = e->SelLength();
    int outStart = s, outLen = l;
    // Counted on the text with CR LF breaks, which the offsets count as two
    // whatever breaks the document uses.
    const QString t = FlatText(*e).left(s + l);
    // 1-based i: the pair T[i] T[i + 1].
    for (int i = 1; i < t.size(); ++i)
        if (t[i - 1] == u'\r' && t[i] == u'\n') {
            // Each CR LF before the start shifts the start down by one; each one from the start
            // on, within the selection, shortens it. Example: "a\r\nb\r\nc" with start 3 and
            // length 4 ("b\r\nc") gives start 2 and length 3.
            if (i < s)
                --outStart;
            else
                --outLen;
        }
    SetHeld(SelStart, outStart);
    SetHeld(SelLen, outLen);
}

void TScriptableEditor::ExecAutoCompleteNow(const QString &CharStr)
{
    // An empty string is sent as "!"; a longer string sends only its first character.
    if (TCustomEasyEdit *e = Resolved())
        e->ExecAutoCompleteNow(CharStr.isEmpty() ? QChar(u'!') : CharStr[0]);
}

QString TScriptableEditor::DefaultGet(int Index)
{
    TCustomEasyEdit *e = Resolved();
    return e && Index >= 0 && Index < e->LineCount() ? e->Lines()->GetStr(Index) : QString();
}

QString TScriptableEditor::DisplayedLine(int Index)
{
    TCustomEasyEdit *e = Resolved();
    return e && Index >= 0 && Index < e->LineCount() ? e->Lines()->Get(Index) : QString();
}

void TScriptableEditor::DefaultSet(int Index, const QJSValue &Value)
{
    TCustomEasyEdit *e = Resolved();
    if (!e || Index < 0 || Index >= e->LineCount())
        return;
    const QString line = e->Lines()->GetStr(Index);
    // The end column comes from the line's length through GetRelativeChar; the line's break is not
    // selected, so only its text is replaced.
    const int endCol = e->GetRelativeChar(Index, int(line.size()));
    e->SetSelection(QRect(), TEasySelType::slNone);
    e->SetCurrentPosition(QPoint(0, Index));
    // An empty line selects nothing, and the value is inserted at column 0.
    if (endCol > 0)
        e->SetSelection(QRect(QPoint(0, Index), QPoint(endCol, Index)), TEasySelType::slStream);
    e->SetSelText(Value.toString());
}

QObject *TScriptableEditor::Selection()
{
    // One selection object per editor, made at first use and read again on every access, so an
    // earlier reference to it sees the newest state.
    if (!FSel)
        FSel = Owned(new TScriptableEditorSelection);
    TEasyEditWidget *w = ResolvedWidget();
    if (!w) {
        FSel->Forget();
        return FSel;
    }
    FSel->ReadFrom(w);
    return FSel;
}

void TScriptableEditor::SetSelection(QObject *Value)
{
    auto *s = qobject_cast<TScriptableEditorSelection *>(Value);
    TCustomEasyEdit *e = Resolved();
    // Objects that are not selections, or a missing editor, change nothing.
    if (s && e)
        s->ApplyTo(*e);
}

QString TScriptableEditor::SelText()
{
    TCustomEasyEdit *e = Resolved();
    return e ? e->SelText() : QString();
}

void TScriptableEditor::SetSelText(const QString &Value)
{
    TCustomEasyEdit *e = Resolved();
    // An unchanged text is not written, so no edit is recorded for it.
    if (!e || Value == e->SelText())
        return;
    // The replacement runs between LockUndo and UnlockUndo, as BeginEditing and EndEditing do for
    // longer edits.
    e->EditSource()->LockUndo();
    e->SetSelText(Value);
    e->EditSource()->UnlockUndo();
}

QString TScriptableEditor::Text()
{
    TCustomEasyEdit *e = Resolved();
    return e ? RemoveTrailingCRLF(e->Lines()->GetTextAsStr()) : QString();
}

void TScriptableEditor::SetText(const QString &Value)
{
    TCustomEasyEdit *e = Resolved();
    if (!e)
        return;
    // An open group is reused; otherwise one is opened just for this call and closed with it.
    const bool wasEditing = FIsEditing;
    if (!wasEditing)
        BeginEditing();
    TCustomEasyEditSource *src = e->EditSource();
    src->BeginSourceUpdate(oprOther);
    // The destructor ends the source update and then the group opened here, also when a call below
    // throws.
    struct TClose
    {
        TScriptableEditor *Self;
        TCustomEasyEditSource *Src;
        bool Was;
        ~TClose()
        {
            Src->EndSourceUpdate();
            if (!Was)
                Self->EndEditing();
        }
    } close{this, src, wasEditing};
    e->SelectAll();
    e->SetSelText(Value);
    // After the replacement no text stays selected.
    e->SetSelLength(0);
}

int TScriptableEditor::LineCount()
{
    TCustomEasyEdit *e = Resolved();
    return e ? e->LineCount() : 0;
}

bool TScriptableEditor::Modified()
{
    TCustomEasyEdit *e = Resolved();
    return e && e->Modified();
}

void TScriptableEditor::SetModified(bool Value)
{
    TEasyEditWidget *w = FResolve ? FResolve() : nullptr;
    if (!w)
        return;
    w->Editor().SetModified(Value);
    // The document panel is updated for every window that shows this editor.
    for (TChildForm *f : DocumentManager().Children())
        if (f->Editor == w)
            UpdateDocumentPanel(f, 1);
}

int TScriptableEditor::TopLine()
{
    TCustomEasyEdit *e = Resolved();
    // WindowLine counts visible rows; the wrap list maps it to a document line, and SetTopLine
    // maps the other way.
    return e ? e->Lines()->VisibleIndexToLine(e->WindowLine(), e->WrapList()) : 0;
}

void TScriptableEditor::SetTopLine(int Value)
{
    if (TCustomEasyEdit *e = Resolved())
        e->SetWindowLine(e->Lines()->LineToVisibleIndex(Value, e->WrapList()));
}

QJSValue TScriptableEditor::Indexed(const char *Getter, const char *Setter)
{
    // An object with no engine yet gives undefined.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return QJSValue();
    QJSValue make = engine->globalObject().property(QStringLiteral("__indexed"));
    // The setter name is left undefined when absent, so the result is read-only.
    return make.call({engine->newQObject(this), QString::fromLatin1(Getter),
                      Setter ? QJSValue(QString::fromLatin1(Setter)) : QJSValue()});
}

QJSValue TScriptableEditor::Lines() { return Indexed("DefaultGet", "DefaultSet"); }
// Lines writes through DefaultSet; LinesAsDisplayed has no setter.
QJSValue TScriptableEditor::LinesAsDisplayed() { return Indexed("DisplayedLine", nullptr); }

// ---------------------------------------------------------------------------
// TScriptableDocumentWindow

TScriptableDocumentWindow::TScriptableDocumentWindow()
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The editor resolves through Form() on each call, so it follows this window's binding.
    FEditor = new TScriptableEditor([this]() -> TEasyEditWidget * {
        TChildForm *f = Form();
        return f ? f->Editor : nullptr;
    });
}

TScriptableDocumentWindow::~TScriptableDocumentWindow() { delete FEditor; }

void TScriptableDocumentWindow::Bind(QObject *Document)
{
    FChildForm = Document;
    // Binding null unbinds, and the window then follows the active document again.
    FIsBound = Document != nullptr;
}

TChildForm *TScriptableDocumentWindow::Form() const
{
    // A bound object that is not a TChildForm gives null, not the active document.
    if (FIsBound)
        return qobject_cast<TChildForm *>(FChildForm.data());
    return DocumentManager().ActiveChild();
}

void TScriptableDocumentWindow::Activate()
{
    if (TChildForm *f = Form())
        f->Show();
}

void TScriptableDocumentWindow::Save(const QString &FileName)
{
    // An empty name saves under the document's current name.
    if (TChildForm *f = Form())
        f->SaveFile(FileName.isEmpty() ? f->FName : FileName, 0, false);
}

void TScriptableDocumentWindow::Close(bool NoSaving)
{
    TChildForm *f = Form();
    if (!f)
        return;
    const bool old = NoToAllChosen;
    // The global "no to all" answer makes CloseWindow skip saving. TRestore puts the old answer
    // back after the close, also when it throws, and only when it was changed.
    if (NoSaving)
        NoToAllChosen = true;
    struct TRestore
    {
        bool Old;
        bool Set;
        ~TRestore()
        {
            if (Set)
                NoToAllChosen = Old;
        }
    } restore{old, NoSaving};
    f->CloseWindow();
}

int TScriptableDocumentWindow::PreviewTabIndex()
{
    TChildForm *f = Form();
    // No current tab (-1) reads as 0.
    return f && f->TabSet ? qMax(0, f->TabSet->currentIndex()) : 0;
}

void TScriptableDocumentWindow::SetPreviewTabIndex(int Value)
{
    TChildForm *f = Form();
    // Only documents whose type can use preview tabs, and only indexes that exist.
    if (f && f->TabSet && TPreviewHost::CanUsePreviewTabs(f->DocType) && Value >= 0 && Value < f->TabSet->count())
        f->TabSet->setCurrentIndex(Value);
}

QString TScriptableDocumentWindow::FileName()
{
    TChildForm *f = Form();
    // Remote paths and names that are not an existing file on disk (e.g. an unsaved document) give
    // an empty string; FtpFileName returns the remote ones.
    if (!f || IsRemotePath(f->FName))
        return QString();
    const QFileInfo fi(f->FName);
    return fi.exists() && fi.isFile() ? f->FName : QString();
}

QString TScriptableDocumentWindow::FtpFileName()
{
    TChildForm *f = Form();
    return f && IsRemotePath(f->FName) ? f->FName : QString();
}

void TScriptableDocumentWindow::SetFileName(const QString &Value)
{
    TChildForm *f = Form();
    if (!f)
        return;
    // Only the name changes, not the file on disk; the caption, document type and panel are
    // brought up to date.
    f->FName = Value;
    f->SetCaption(DisplayPathName(Value));
    f->InitDocType(false);
    UpdateDocumentPanel(f, 1);
}

bool TScriptableDocumentWindow::IsActive()
{
    TChildForm *f = Form();
    return f && f == DocumentManager().ActiveChild();
}

int TScriptableDocumentWindow::DocType()
{
    TChildForm *f = Form();
    return f ? f->DocType : 0;
}

int TScriptableDocumentWindow::CurrentCodeType()
{
    TChildForm *f = Form();
    if (!f)
        return 0;
    QString word;
    // The word that GetCodeData fills is not used.
    return f->GetCodeData(word, false);
}

int TScriptableDocumentWindow::Encoding()
{
    TChildForm *f = Form();
    // DefaultEncoding is passed for EncodingToType to fall back on.
    return f ? EncodingToType(f->TextEncoding, quint8(DefaultEncoding)) : 0;
}

void TScriptableDocumentWindow::SetEncoding(int Value)
{
    TChildForm *f = Form();
    // Values outside 0 to 3 are ignored; the status bar shows the new encoding.
    if (!f || Value < 0 || Value > 3)
        return;
    f->TextEncoding = EncodingFromType(quint8(Value));
    DocShowStatusEncoding(f->TextEncoding);
}

// ---------------------------------------------------------------------------
// TScriptableDocumentWindows

TScriptableDocumentWindows::~TScriptableDocumentWindows() { qDeleteAll(FDocumentWindows); }

void TScriptableDocumentWindows::NewDocument(const QString &Ext) { NewDocumentFromTemplate(Ext); }

void TScriptableDocumentWindows::OpenDocument(const QString &FileName)
{
    if (!FileName.isEmpty()) {
        OpenFile(FileName, false);
        return;
    }
    // Shared by every Documents object; the next dialog opens in the folder of the first file
    // chosen before.
    static QString folder;
    const QStringList files = TFileChooser::ChooseFilesToOpen(nullptr, QString(), folder);
    if (files.isEmpty())
        return;
    folder = QFileInfo(files.first()).absolutePath();
    for (const QString &f : files)
        OpenFile(f, false);
}

QJSValue TScriptableDocumentWindows::TabByFileName(const QString &FileName)
{
    for (int i = 0; i < Count(); ++i) {
        TScriptableDocumentWindow *doc = Document(i);
        // Exact match against FileName(), which is empty for remote documents.
        if (doc && doc->FileName() == FileName)
            return FPS->Wrap(doc);
    }
    // Null when no document has that name.
    return QJSValue(QJSValue::NullValue);
}

QJSValue TScriptableDocumentWindows::DefaultGet(int Index) { return FPS->Wrap(Document(Index)); }

TScriptableDocumentWindow *TScriptableDocumentWindows::Document(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    // The cache grows to Index + 1 objects, e.g. Document(2) on an empty cache makes three. Each
    // access rebinds the object to the document now at that index, so it follows reordering and
    // closing.
    while (FDocumentWindows.size() <= Index)
        FDocumentWindows << new TScriptableDocumentWindow;
    FDocumentWindows[Index]->Bind(DocumentManager().GetChild(Index));
    return FDocumentWindows[Index];
}

QJSValue TScriptableDocumentWindows::Tab()
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return QJSValue();
    return engine->globalObject().property(QStringLiteral("__indexed")).call(
        {engine->newQObject(this), QStringLiteral("DefaultGet"), QStringLiteral("DefaultSet")});
}

int TScriptableDocumentWindows::Count() const { return DocumentManager().FormCount(); }

// ---------------------------------------------------------------------------
// TEditorSettings

int TEditorSettings::TabSize() const { return ::TabSize; }
// The getters read the program's global settings directly.
bool TEditorSettings::TabsToSpaces() const { return ::TabsToSpaces; }
int TEditorSettings::BlockIndent() const { return ::BlockIndent; }
bool TEditorSettings::TabIndent() const { return ::TabIndent; }
bool TEditorSettings::AutoIndent() const { return ::AutoIndent; }
bool TEditorSettings::CursorTraverse() const { return ::CursorTraverse; }
bool TEditorSettings::LeaveTrailSpaces() const { return ::LeaveTrailSpaces; }
bool TEditorSettings::LegacyWordNavigation() const { return LegacyWordNavigationSwitch; }
bool TEditorSettings::ShowNewlinesAsHiddenCharacters() const { return ::ShowNewlinesAsHiddenCharacters; }

void TEditorSettings::SetLegacyWordNavigation(bool Value)
{
    // The editors are refreshed only when the value changes.
    if (Value == LegacyWordNavigationSwitch)
        return;
    LegacyWordNavigationSwitch = Value;
    RefreshAllDocumentEditors();
}

void TEditorSettings::SetShowNewlinesAsHiddenCharacters(bool Value)
{
    if (Value == ::ShowNewlinesAsHiddenCharacters)
        return;
    ::ShowNewlinesAsHiddenCharacters = Value;
    RefreshAllDocumentEditors();
}

// ---------------------------------------------------------------------------

void InstallDocumentScriptObjects()
{
    // Signal documents start unbound and follow the active document until Bind is called.
    MakeSignalDocumentHook = [] { return static_cast<TScriptDocumentBinding *>(new TScriptableDocumentWindow); };
    // Each call gives the plug-in its own set of objects; the Editor object follows the active
    // document.
    AddWindowScriptObjectsHook = [](TPluginScript &PS) {
        auto *editor = new TScriptableEditor(&ActiveDocumentEditor);
        PS.AddGlobalObject(QStringLiteral("Editor"), editor);
        PS.EditorObject = editor;
        PS.AddGlobalObject(QStringLiteral("Document"), new TScriptableDocumentWindow);
        // Documents keeps the plug-in so it can wrap window objects for scripts.
        PS.AddGlobalObject(QStringLiteral("Documents"), Owned(new TScriptableDocumentWindows(&PS)));
        auto *settings = Owned(new TEditorSettings);
        PS.AddOwnedObject(settings);
        PS.SettingsObject = settings;
        InstallCompletionScriptObjects(PS);
        InstallSettingsScriptObjects(PS);
        InstallBrowserScriptObjects(PS);
        InstallFormScriptObjects(PS);
    };
}
