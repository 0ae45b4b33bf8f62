#pragma once
// Script objects of the open documents: an editor (global Editor, and each
// document's own), a selection value, a document (global Document, and the
// document signals' object), the list of documents (global Documents) and
// the program-wide editor settings (Script.Settings).
//
// Positions: lines from 0; a column ("Col") is a 0-based display column (a
// tab reaches the next tab stop); a "real" column is a 0-based character
// index; a flat offset counts each line break as two characters.
//
// An unbound object follows the active document at every call. An object
// bound to a document window that has closed acts as "no document": reads
// give "", 0, False or null and writes do nothing.
#include "easyeditwidget.h"
#include "pluginsignals.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>

#include <functional>

class TChildForm;
class TCustomEasyEdit;
class TEasyEditWidget;
class TPluginScript;

class TScriptableEditorSelection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int SelStartLine READ SelStartLine WRITE SetSelStartLine)
    Q_PROPERTY(int SelStartCol READ SelStartCol WRITE SetSelStartCol)
    Q_PROPERTY(int SelEndLine READ SelEndLine WRITE SetSelEndLine)
    Q_PROPERTY(int SelEndCol READ SelEndCol WRITE SetSelEndCol)
    Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE SetSelLength)
    Q_PROPERTY(int SelStartColReal READ SelStartColReal WRITE SetSelStartColReal)
    Q_PROPERTY(int SelEndColReal READ SelEndColReal WRITE SetSelEndColReal)

public:
    int SelStartLine() const { return FSelStartLine; }
    int SelStartCol() const { return FSelStartCol; }
    int SelEndLine() const { return FSelEndLine; }
    int SelEndCol() const { return FSelEndCol; }
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    void SetSelStartLine(int V) { FSelStartLine = V, FSetBySelRect = true; }
    void SetSelStartCol(int V) { FSelStartCol = V, FSetBySelRect = true; }
    void SetSelEndLine(int V) { FSelEndLine = V, FSetBySelRect = true; }
    void SetSelEndCol(int V) { FSelEndCol = V, FSetBySelRect = true; }
    void SetSelStart(int V) { FSelStart = V, FSelLength = 0, FSetBySelRect = false; }
    void SetSelLength(int V) { FSelLength = V, FSetBySelRect = false; }
    int SelStartColReal() const { return RealCol(FSelStartLine, FSelStartCol); }
    int SelEndColReal() const { return RealCol(FSelEndLine, FSelEndCol); }
    void SetSelStartColReal(int V);
    void SetSelEndColReal(int V);

    bool SetBySelRect() const { return FSetBySelRect; }
    // Reads the editor's selection (or the caret) into the object.
    void ReadFrom(TEasyEditWidget *Widget);
    // Applies the authoritative form to the editor.
    void ApplyTo(TCustomEasyEdit &Editor) const;
    void Forget() { FEasyEditor = nullptr; }

private:
    int RealCol(int Line, int Col) const;
    int FSelStartLine = 0, FSelStartCol = 0, FSelEndLine = 0, FSelEndCol = 0;
    QPointer<TEasyEditWidget> FEasyEditor;
    int FSelStart = 0, FSelLength = 0;
    bool FSetBySelRect = false;
};

class TScriptableEditor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Selection READ Selection WRITE SetSelection)
    Q_PROPERTY(QString SelText READ SelText WRITE SetSelText)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool IsEditing READ IsEditing)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(int TopLine READ TopLine WRITE SetTopLine)
    Q_PROPERTY(QJSValue Lines READ Lines)
    Q_PROPERTY(QJSValue LinesAsDisplayed READ LinesAsDisplayed)

public:
    // Resolve: the editor the object works on now (null: no editor).
    explicit TScriptableEditor(std::function<TEasyEditWidget *()> Resolve);
    ~TScriptableEditor() override;

    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void BeginEditing();
    Q_INVOKABLE void EndEditing();
    Q_INVOKABLE void Focus();
    Q_INVOKABLE void TextPosToCursorPos(int TextPos, QJSValue X, QJSValue Y);
    Q_INVOKABLE void CursorPosToTextPos(int X, int Y, QJSValue TextPos);
    Q_INVOKABLE bool IsLineCollapsed(int Y);
    Q_INVOKABLE bool IsLineExpanded(int Y);
    Q_INVOKABLE void ToggleLineCollapse(int Y);
    Q_INVOKABLE void GetSelectionForUnixNewlines(QJSValue SelStart, QJSValue SelLen);
    Q_INVOKABLE void ExecAutoCompleteNow(const QString &CharStr);
    // Lines[i] (also Editor[i]); empty outside 0 .. LineCount - 1.
    Q_INVOKABLE QString DefaultGet(int Index);
    Q_INVOKABLE void DefaultSet(int Index, const QJSValue &Value);
    Q_INVOKABLE QString DisplayedLine(int Index);

    QObject *Selection();
    void SetSelection(QObject *Value);
    QString SelText();
    void SetSelText(const QString &Value);
    QString Text();
    void SetText(const QString &Value);
    bool IsEditing() const { return FIsEditing; }
    int LineCount();
    bool Modified();
    void SetModified(bool Value);
    int TopLine();
    void SetTopLine(int Value);
    QJSValue Lines();
    QJSValue LinesAsDisplayed();

    TCustomEasyEdit *Resolved() const;
    TEasyEditWidget *ResolvedWidget() const { return FResolve ? FResolve() : nullptr; }

private:
    QJSValue Indexed(const char *Getter, const char *Setter);
    std::function<TEasyEditWidget *()> FResolve;
    TScriptableEditorSelection *FSel = nullptr;
    bool FIsEditing = false;
    QPointer<TEasyEditWidget> FEditingOn; // the editor whose undo group is open
};

class TScriptableDocumentWindow : public TScriptDocumentBinding
{
    Q_OBJECT
    Q_PROPERTY(int PreviewTabIndex READ PreviewTabIndex WRITE SetPreviewTabIndex)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString FtpFileName READ FtpFileName WRITE SetFileName)
    Q_PROPERTY(QObject *Editor READ Editor)
    Q_PROPERTY(bool IsActive READ IsActive)
    Q_PROPERTY(int DocType READ DocType)
    Q_PROPERTY(int CurrentCodeType READ CurrentCodeType)
    Q_PROPERTY(int Encoding READ Encoding WRITE SetEncoding)

public:
    TScriptableDocumentWindow();
    ~TScriptableDocumentWindow() override;
    // Binds to a document window (null: follow the active document).
    void Bind(QObject *Document) override;

    Q_INVOKABLE void Activate();
    Q_INVOKABLE void Save(const QString &FileName);
    Q_INVOKABLE void Close(bool NoSaving);

    int PreviewTabIndex();
    void SetPreviewTabIndex(int Value);
    QString FileName();
    void SetFileName(const QString &Value);
    QString FtpFileName();
    QObject *Editor() { return FEditor; }
    bool IsActive();
    int DocType();
    int CurrentCodeType();
    int Encoding();
    void SetEncoding(int Value);

    // The window the object works on now (null: no document).
    TChildForm *Form() const;

private:
    bool FIsBound = false;
    TScriptableEditor *FEditor;
};

class TScriptableDocumentWindows : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TScriptableDocumentWindows(TPluginScript *PS) : FPS(PS) {}
    ~TScriptableDocumentWindows() override;
    Q_INVOKABLE void NewDocument(const QString &Ext);
    Q_INVOKABLE void OpenDocument(const QString &FileName);
    Q_INVOKABLE QJSValue TabByFileName(const QString &FileName);
    // Tab[i] (also Documents[i]); null outside 0 .. Count - 1.
    Q_INVOKABLE QJSValue DefaultGet(int Index);
    TScriptableDocumentWindow *Document(int Index);
    Q_INVOKABLE void DefaultSet(int, const QJSValue &) {}
    Q_PROPERTY(QJSValue Tab READ Tab)
    QJSValue Tab();
    int Count() const;

private:
    TPluginScript *FPS;
    QList<TScriptableDocumentWindow *> FDocumentWindows;
};

class TEditorSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int TabSize READ TabSize)
    Q_PROPERTY(bool TabsToSpaces READ TabsToSpaces)
    Q_PROPERTY(int BlockIndent READ BlockIndent)
    Q_PROPERTY(bool TabIndent READ TabIndent)
    Q_PROPERTY(bool AutoIndent READ AutoIndent)
    Q_PROPERTY(bool CursorTraverse READ CursorTraverse)
    Q_PROPERTY(bool LeaveTrailSpaces READ LeaveTrailSpaces)
    Q_PROPERTY(bool LegacyWordNavigation READ LegacyWordNavigation WRITE SetLegacyWordNavigation)
    Q_PROPERTY(bool ShowNewlinesAsHiddenCharacters READ ShowNewlinesAsHiddenCharacters WRITE
                   SetShowNewlinesAsHiddenCharacters)

public:
    int TabSize() const;
    bool TabsToSpaces() const;
    int BlockIndent() const;
    bool TabIndent() const;
    bool AutoIndent() const;
    bool CursorTraverse() const;
    bool LeaveTrailSpaces() const;
    // Program-wide switches shared by all plug-ins, off at start and not
    // stored; a new value re-applies the settings of every document editor.
    bool LegacyWordNavigation() const;
    void SetLegacyWordNavigation(bool Value);
    bool ShowNewlinesAsHiddenCharacters() const;
    void SetShowNewlinesAsHiddenCharacters(bool Value);
};

// The editor's lines joined by CR LF: character positions in it are the
// flat offsets (each line break two) whatever breaks the text uses.
QString FlatText(const TCustomEasyEdit &Editor);

// The editor of the active document (null when none is open).
TEasyEditWidget *ActiveDocumentEditor();

// Gives every new plug-in engine Editor, Document, Documents and
// Script.Settings, and the document signals a full document object.
void InstallDocumentScriptObjects();
