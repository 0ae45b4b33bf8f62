#pragma once
// The form classes of plug-in scripts: windows (TForm) with edit controls
// (TEdit, TMemo, TRichEdit), buttons, labels, panels and tree views, the
// open dialog (TOpenDialog), image lists (TImageList) and icons (TIcon).
// Scripts make them with "new TEdit(Owner)" or "TEdit.Create(Owner)" and
// place them with Parent, Align, Left, Top, Width and Height.
//
// A script object holds its widget through a QPointer: once the widget is
// gone (its form freed or closed with the plug-in), every member raises
// "The object no longer exists.". Widgets without a parent, and forms, are
// freed with the plug-in.
//
// Text positions (SelStart, SelLength, GetCaretPos) are 0-based character
// offsets; a line break counts as one character. Colours are numbers
// 0xBBGGRR, as scripts write them (0x0000FF is red).
#include <QImage>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TPluginScript;
class TScriptStringList;

// What every control has: place, size, visibility and its parent control.
// Align: 0 none, 1 top, 2 bottom, 3 left, 4 right, 5 client (the space the
// other aligned controls leave), kept as the parent is resized.
class TScriptControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Align READ Align WRITE SetAlign)
    Q_PROPERTY(QJSValue Parent READ Parent WRITE SetParent)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    // The object belongs to the plug-in; OwnsWidget: the widget is freed
    // with it even when it has a parent (a form over the main window).
    TScriptControl(TPluginScript *PS, QWidget *Widget, bool OwnsWidget = false);
    ~TScriptControl() override;
    QWidget *Widget() const { return FWidget; }
    // The script object of a widget made by a script, or null.
    static TScriptControl *Of(const QWidget *Widget);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const;
    bool Enabled() const;
    int Align() const { return FAlign; }
    QJSValue Parent() const;
    QString Name() const;
    QString Hint() const;
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    virtual void SetVisible(bool Value);
    void SetEnabled(bool Value);
    void SetAlign(int Value);
    // A control, a dock panel, or null (the control then is not shown).
    void SetParent(const QJSValue &Value);
    void SetName(const QString &Value);
    void SetHint(const QString &Value);

    Q_INVOKABLE void Show() { SetVisible(true); }
    Q_INVOKABLE void Hide() { SetVisible(false); }
    Q_INVOKABLE void SetFocus();
    Q_INVOKABLE bool Focused() const;
    // Frees the widget (and the controls on it).
    Q_INVOKABLE void Free();

    // Places the aligned controls on Parent.
    static void ArrangeAligned(QWidget *Parent);

protected:
    // False, with the script error raised, once the widget is gone.
    bool Alive() const;
    // Calls a script event (a function, or the name of one) with this
    // control as Sender; an error is listed like a command's.
    void CallEvent(const QJSValue &Handler);
    void RaiseError(const QString &Text) const;
    QPointer<TPluginScript> FPS;
    QPointer<QWidget> FWidget;

private:
    bool FOwnsWidget;
    bool FVisible = true;
    int FAlign = 0;
};

// A window of the plug-in, hidden until Show or ShowModal. ModalResult: 0
// none, 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; setting it
// while the form is shown modally closes it with that result.
class TScriptForm : public TScriptControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(int ClientWidth READ Width WRITE SetWidth)
    Q_PROPERTY(int ClientHeight READ Height WRITE SetHeight)
    Q_PROPERTY(QJSValue OnShow READ GetOnShow WRITE SetOnShow)
    Q_PROPERTY(QJSValue OnClose READ GetOnClose WRITE SetOnClose)

public:
    explicit TScriptForm(TPluginScript *PS);
    QString Caption() const;
    void SetCaption(const QString &Value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value);
    void SetVisible(bool Value) override;
    // Shows the form modally; its ModalResult (2 when closed otherwise).
    Q_INVOKABLE int ShowModal();
    // Hides the form; a modal one returns 2 unless a result was set.
    Q_INVOKABLE void Close();
    QJSValue OnShow, OnClose;
    bool eventFilter(QObject *O, QEvent *E) override;
    QJSValue GetOnShow() const { return OnShow; }
    void SetOnShow(const QJSValue &V) { OnShow = V; }
    QJSValue GetOnClose() const { return OnClose; }
    void SetOnClose(const QJSValue &V) { OnClose = V; }

private:
    int FModalResult = 0;
};

// A push button; OnClick(Sender). A ModalResult other than 0 closes its
// modal form with that result after OnClick.
class TScriptButton : public TScriptControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ModalResult MEMBER FModalResult)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(QJSValue OnClick READ GetOnClick WRITE SetOnClick)

public:
    explicit TScriptButton(TPluginScript *PS);
    QString Caption() const;
    void SetCaption(const QString &Value);
    bool Default() const;
    void SetDefault(bool Value);
    Q_INVOKABLE void Click();
    QJSValue OnClick;
    QJSValue GetOnClick() const { return OnClick; }
    void SetOnClick(const QJSValue &V) { OnClick = V; }

private:
    int FModalResult = 0;
};

class TScriptLabel : public TScriptControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
    explicit TScriptLabel(TPluginScript *PS);
    QString Caption() const;
    void SetCaption(const QString &Value);
    bool WordWrap() const;
    void SetWordWrap(bool Value);
};

// A framed area that holds other controls; its Caption is shown centred.
class TScriptPanel : public TScriptControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TScriptPanel(TPluginScript *PS);
    QString Caption() const;
    void SetCaption(const QString &Value);
};

// The lines of a memo or rich edit as a string list: changes go to the
// control (and its undo). Text ends each line with CR LF, as TStringList's.
class TScriptControlLines : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    TScriptControlLines(QWidget *Edit, QObject *Parent);
    int Count() const;
    QString Text() const;
    void SetText(const QString &Value);
    Q_INVOKABLE int Add(const QString &S);
    Q_INVOKABLE void Insert(int Index, const QString &S);
    Q_INVOKABLE void Delete(int Index);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE int IndexOf(const QString &S) const;
    // "" / nothing for an index out of range, as TStringList. A line
    // written by Put stays one line (line breaks in it become spaces).
    Q_INVOKABLE QString Get(int Index) const;
    Q_INVOKABLE void Put(int Index, const QString &S);
    Q_INVOKABLE QString Strings(int Index) const { return Get(Index); }
    Q_INVOKABLE QString DefaultGet(int Index) const { return Get(Index); }
    Q_INVOKABLE void DefaultSet(int Index, const QString &S) { Put(Index, S); }
    Q_INVOKABLE bool LoadFromFile(const QString &FileName);
    Q_INVOKABLE bool SaveToFile(const QString &FileName) const;
    // Encoding codes as TStringList's; a file that cannot be read or
    // written raises a script error.
    Q_INVOKABLE void LoadFromFileWithEncoding(const QString &FileName, int Encoding);
    Q_INVOKABLE void SaveToFileWithEncoding(const QString &FileName, int Encoding);

private:
    class QTextDocument *Document() const;
    bool Alive() const;
    QPointer<QWidget> FEdit;
};

// What the edit controls share: the text, the selection and the clipboard.
// They act on any edit control, the rich edit's too.
class TScriptEditControl : public TScriptControl
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE SetSelLength)
    Q_PROPERTY(QString SelText READ SelText WRITE SetSelText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QJSValue OnChange READ GetOnChange WRITE SetOnChange)

public:
    TScriptEditControl(TPluginScript *PS, QWidget *Edit);
    QString Text() const;
    void SetText(const QString &Value);
    // Setting SelStart leaves an empty selection there; SelLength selects
    // from SelStart; writing SelText replaces the selection and leaves the
    // caret after the new text. Positions are clamped to the text.
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    QString SelText() const;
    void SetSelText(const QString &Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    Q_INVOKABLE void CopyToClipboard();
    Q_INVOKABLE void CutToClipboard();
    Q_INVOKABLE void PasteFromClipboard();
    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void Clear() { SetText(QString()); }
    QJSValue OnChange;
    QJSValue GetOnChange() const { return OnChange; }
    void SetOnChange(const QJSValue &V) { OnChange = V; }

protected:
    QLineEdit *LineEdit() const;
    QPlainTextEdit *PlainEdit() const;
    QTextEdit *RichEdit() const;
    class QTextCursor Cursor() const;
    void SetCursor(const QTextCursor &C);
};

class TScriptEdit : public TScriptEditControl
{
    Q_OBJECT
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    explicit TScriptEdit(TPluginScript *PS);
    int MaxLength() const;
    void SetMaxLength(int Value);
};

class TScriptMemo : public TScriptEditControl
{
    Q_OBJECT
    Q_PROPERTY(QObject *Lines READ Lines)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
    explicit TScriptMemo(TPluginScript *PS);
    QObject *Lines() const { return FLines; }
    bool WordWrap() const;
    void SetWordWrap(bool Value);

private:
    TScriptControlLines *FLines;
};

class TScriptRichEdit;

// The character attributes of a rich edit's selection (of the text typed
// next when nothing is selected). Pitch: 0 default, 1 variable, 2 fixed.
// Style: 1 bold, 2 italic, 4 underline, 8 strike-out. Height is the font's
// height in pixels at the control's resolution.
class TScriptTextAttributes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Pitch READ Pitch WRITE SetPitch)
    Q_PROPERTY(bool Protected READ Protected WRITE SetProtected)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)

public:
    TScriptTextAttributes(QTextEdit *Edit, QObject *Parent);
    int Color() const;
    int Height() const;
    QString Name() const;
    int Pitch() const;
    bool Protected() const;
    int Size() const;
    int Style() const;
    void SetColor(int Value);
    void SetHeight(int Value);
    void SetName(const QString &Value);
    void SetPitch(int Value);
    void SetProtected(bool Value);
    void SetSize(int Value);
    void SetStyle(int Value);
    // Gives the selection every attribute of Source.
    Q_INVOKABLE void Assign(const QJSValue &Source);
    void AssignFrom(const TScriptTextAttributes &Source);

private:
    class QTextCharFormat Format() const;
    void Merge(const QTextCharFormat &F);
    bool Alive() const;
    QPointer<QTextEdit> FEdit;
};

class TScriptRichEdit : public TScriptEditControl
{
    Q_OBJECT
    Q_PROPERTY(QObject *Lines READ Lines)
    Q_PROPERTY(QObject *SelAttributes READ SelAttributes WRITE SetSelAttributes)

public:
    explicit TScriptRichEdit(TPluginScript *PS);
    QObject *Lines() const { return FLines; }
    QObject *SelAttributes() const { return FSelAttributes; }
    // Gives the selection the attributes of another attributes object.
    void SetSelAttributes(QObject *Value);
    // The caret: X its character in the line, Y its line, both from 0
    // ("var" holders {value}).
    Q_INVOKABLE void GetCaretPos(QJSValue X, QJSValue Y);
    // Moves the caret there (clamped to the text) and scrolls it into view.
    Q_INVOKABLE void SetCaretPos(int X, int Y);

private:
    TScriptControlLines *FLines;
    TScriptTextAttributes *FSelAttributes;
};

class TScriptTreeView;

// A node of a tree view; once it or its tree is deleted its members raise
// "The object no longer exists.".
class TScriptTreeNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int Level READ Level)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(bool Expanded READ Expanded WRITE SetExpanded)
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(QJSValue Parent READ Parent)

public:
    TScriptTreeNode(TScriptTreeView *Tree, QTreeWidgetItem *Item);
    QTreeWidgetItem *Item() const { return FItem; }
    void Forget() { FItem = nullptr; }
    QString Text() const;
    void SetText(const QString &Value);
    int Count() const;
    int Level() const;
    int Index() const;
    bool Expanded() const;
    void SetExpanded(bool Value);
    bool Selected() const;
    void SetSelected(bool Value);
    QJSValue Parent() const;
    // Child Index, or null.
    Q_INVOKABLE QJSValue Item(int Index) const;
    Q_INVOKABLE QJSValue DefaultGet(int Index) const { return Item(Index); }
    // Deletes the node with its children.
    Q_INVOKABLE void Delete();

private:
    bool Alive() const;
    TScriptTreeView *FTree;
    QTreeWidgetItem *FItem;
};

// The nodes of a tree view: Item(i) counts every node, top to bottom.
class TScriptTreeNodes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TScriptTreeNodes(TScriptTreeView *Tree);
    int Count() const;
    // A new last node beside Sibling (at the top level when null).
    Q_INVOKABLE QJSValue Add(const QJSValue &Sibling, const QString &S);
    // A new last child of Parent (at the top level when null).
    Q_INVOKABLE QJSValue AddChild(const QJSValue &Parent, const QString &S);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE QJSValue Item(int Index) const;
    Q_INVOKABLE QJSValue DefaultGet(int Index) const { return Item(Index); }
    Q_INVOKABLE QJSValue GetFirstNode() const { return Item(0); }

private:
    TScriptTreeView *FTree;
};

class TScriptTreeView : public TScriptControl
{
    Q_OBJECT
    Q_PROPERTY(QObject *Items READ Items)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(QJSValue Selected READ Selected)
    Q_PROPERTY(QJSValue OnChange READ GetOnChange WRITE SetOnChange)

public:
    explicit TScriptTreeView(TPluginScript *PS);
    QTreeWidget *Tree() const;
    QObject *Items() const { return FItems; }
    int ItemHeight() const;
    // Every row Height pixels high (the style's height for 0 or less).
    Q_INVOKABLE void SetItemHeight(int Height);
    QJSValue Selected() const;
    QJSValue OnChange;
    QJSValue GetOnChange() const { return OnChange; }
    void SetOnChange(const QJSValue &V) { OnChange = V; }

    // The script object of an item (made once), null for none.
    QJSValue NodeOf(QTreeWidgetItem *Item);
    TScriptTreeNode *NodeObject(const QJSValue &Value) const;
    // Before Item and its children go: their script objects are forgotten.
    void Forget(QTreeWidgetItem *Item);
    void ForgetAll();
    bool TreeAlive() const { return Alive(); }
    TPluginScript *Script() const { return FPS; }

private:
    TScriptTreeNodes *FItems;
    QHash<QTreeWidgetItem *, TScriptTreeNode *> FNodes;
    int FItemHeight = 0;
};

// A picture for image lists: LoadFromFile reads any image file.
class TScriptIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(bool Empty READ Empty)

public:
    explicit TScriptIcon(QObject *Parent = nullptr) : QObject(Parent) {}
    QImage Image;
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    bool Empty() const { return Image.isNull(); }
    Q_INVOKABLE bool LoadFromFile(const QString &FileName) { return Image.load(FileName); }
    Q_INVOKABLE bool SaveToFile(const QString &FileName) const { return Image.save(FileName, "PNG"); }
};

// Numbered images of one size (16 x 16 at first). An image of another size
// is scaled to it; a bitmap as wide as several images adds them all. A mask
// (a TBitmap of the image's size) makes its light pixels transparent; a
// mask colour makes that colour transparent (0x20000000: the colour of the
// bottom-left pixel; 0x1FFFFFFF: none). An index out of range raises
// "Invalid image index N". OnChange(Sender) follows every change.
class TScriptImageList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QJSValue OnChange READ GetOnChange WRITE SetOnChange)

public:
    explicit TScriptImageList(TPluginScript *PS);
    QList<QImage> Images;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(Images.size()); }
    void SetWidth(int Value) { SetSize(Value, FHeight); }
    void SetHeight(int Value) { SetSize(FWidth, Value); }
    QJSValue OnChange;
    QJSValue GetOnChange() const { return OnChange; }
    void SetOnChange(const QJSValue &V) { OnChange = V; }

    Q_INVOKABLE int Add(const QJSValue &Image, const QJSValue &Mask);
    Q_INVOKABLE int AddIcon(const QJSValue &Image);
    Q_INVOKABLE int AddImage(const QJSValue &Value, int Index);
    Q_INVOKABLE void AddImages(const QJSValue &Value);
    Q_INVOKABLE int AddMasked(const QJSValue &Image, int MaskColor);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE void Delete(int Index);
    // On a TCanvas (a gutter_image handler's); grayed when not Enabled.
    Q_INVOKABLE void Draw(const QJSValue &Canvas, int X, int Y, int Index, bool Enabled);
    // Copies image Index into a TBitmap; false for a wrong index or bitmap.
    Q_INVOKABLE bool GetBitmap(int Index, const QJSValue &Image);
    Q_INVOKABLE void GetIcon(int Index, const QJSValue &Image);
    Q_INVOKABLE void Insert(int Index, const QJSValue &Image, const QJSValue &Mask);
    Q_INVOKABLE void InsertIcon(int Index, const QJSValue &Image);
    Q_INVOKABLE void InsertMasked(int Index, const QJSValue &Image, int MaskColor);
    Q_INVOKABLE void Move(int CurIndex, int NewIndex);
    Q_INVOKABLE void Replace(int Index, const QJSValue &Image, const QJSValue &Mask);
    Q_INVOKABLE void ReplaceIcon(int Index, const QJSValue &Image);
    Q_INVOKABLE void ReplaceMasked(int Index, const QJSValue &NewImage, int MaskColor);
    // A new size empties the list.
    Q_INVOKABLE void SetSize(int AWidth, int AHeight);

private:
    // The images a picture gives (split by width, scaled), masked.
    QList<QImage> Pieces(const QJSValue &Image, const QJSValue *Mask, const int *MaskColor, bool Split);
    bool CheckIndex(int Index, bool AllowEnd = false);
    void Changed();
    QPointer<TPluginScript> FPS;
    int FWidth = 16, FHeight = 16;
};

// The open dialog: the program's own (names that are not UTF-8 keep their
// bytes). Filter as "Description|*.a;*.b|...", FilterIndex from 1.
class TScriptOpenDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FFileName)
    Q_PROPERTY(QString Filter MEMBER FFilter)
    Q_PROPERTY(int FilterIndex MEMBER FFilterIndex)
    Q_PROPERTY(QString InitialDir MEMBER FInitialDir)
    Q_PROPERTY(QString Title MEMBER FTitle)

public:
    explicit TScriptOpenDialog(TPluginScript *PS);
    // Shows the dialog; true when files were chosen (FileName the first,
    // Files all of them).
    Q_INVOKABLE bool Execute();
    // The dialog's list of chosen files (owned by the dialog).
    Q_INVOKABLE QJSValue Files();
    // The name filters of the dialog for Filter.
    static QStringList NameFilters(const QString &Filter);

private:
    QPointer<TPluginScript> FPS;
    TScriptStringList *FFiles;
    QString FFileName, FFilter, FInitialDir, FTitle;
    int FFilterIndex = 1;
};

// Adds TForm, TEdit, TMemo, TRichEdit, TButton, TLabel, TPanel, TTreeView,
// TOpenDialog, TImageList and TIcon (with their Align and ModalResult
// constants) to a plug-in.
void InstallFormScriptObjects(TPluginScript &PS);
