/*
 * Wraps Qt widgets and helpers in script objects that plug-in scripts create by class name,
 * through a factory and a small glue script installed into the engine. Each control holds its
 * widget through a guarded pointer, and the widget points back through a property, so a control
 * can be found from its widget; accessors first check that the widget still exists and raise a
 * script error when it does not. Changes to parent, size, visibility and Align feed
 * ArrangeAligned, which lays out docked children, and an event filter repeats that layout whenever
 * a parent is resized. Script events are either a function or the name of a global function; they
 * run through the plug-in script, and any error goes to its output. Line lists, text attributes
 * and tree nodes are further objects bound to one widget or item, and they report a missing one in
 * the same way.
 */
#include "scriptforms.h"

#include "imagelist.h"
#include "mainform.h"
#include "openfiledialog.h"
#include "pluginscript.h"
#include "scriptbrowser.h"
#include "scriptcanvas.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QJSEngine>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Message of the script error raised once an object's widget, edit or tree item has been deleted.
const QString NoObject = QStringLiteral("The object no longer exists.");
// Dynamic property that links a widget back to its script control. For a dock panel, it links the
// panel's control area back to the panel. Of reads it, and SetParent writes it for panels.
const char ControlProperty[] = "scriptControl";

// Throws Text as an error in the script engine that owns O. When O belongs to no engine nothing
// happens, so callers still return their default value.
void Raise(const QObject *O, const QString &Text)
{
    if (QJSEngine *e = qjsEngine(O))
        e->throwError(Text);
}

// Keeps a parent's aligned controls in place as it is resized.
class TAlignWatch : public QObject
{
public:
    // The watcher is a child of the watched widget, so it is deleted with it. Its object name is
    // how On recognises a watcher that already exists.
    explicit TAlignWatch(QWidget *Parent) : QObject(Parent)
    {
        setObjectName(QLatin1String(Name));
        Parent->installEventFilter(this);
    }
    // Watches Parent (once).
    static void On(QWidget *Parent)
    {
        // Only direct children are searched, so each parent gets at most one watcher however many
        // controls are parented to it. A null parent is ignored.
        if (Parent && !Parent->findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly))
            new TAlignWatch(Parent);
    }
    static constexpr char Name[] = "scriptAlignWatch";
    // Resize and LayoutRequest both re-run the alignment of the watched widget's children.
    // Returning false lets the event reach the widget as usual.
    bool eventFilter(QObject *O, QEvent *E) override
    {
        if (E->type() == QEvent::Resize || E->type() == QEvent::LayoutRequest)
            TScriptControl::ArrangeAligned(static_cast<QWidget *>(O));
        return false;
    }
};

// Script colours are integers with red in the low byte, then green, then blue, so 0x0000FF is pure
// red and 0xFF0000 pure blue. The top byte is ignored.
QColor ColorOf(int Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }
// Inverse of ColorOf with alpha dropped: QColor(255, 128, 0) gives 0x0080FF.
int ValueOf(const QColor &C) { return C.red() | (C.green() << 8) | (C.blue() << 16); }

} // namespace

// ---------------------------------------------------------------------------
// TScriptControl

TScriptControl::TScriptControl(TPluginScript *PS, QWidget *Widget, bool OwnsWidget)
    : QObject(PS), FPS(PS), FWidget(Widget), FOwnsWidget(OwnsWidget)
{
    // C++ ownership keeps the JavaScript collector from deleting the control; the plug-in script,
    // its QObject parent, deletes it instead.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Lets Of find this control from its widget; Parent, the alignment layout and a button looking
    // up its form all rely on this.
    Widget->setProperty(ControlProperty, QVariant::fromValue<QObject *>(this));
}

TScriptControl::~TScriptControl()
{
    // When OwnsWidget is false, the widget is deleted only if no parent widget holds it. A
    // parented widget is left for its parent to delete.
    if (FWidget && (FOwnsWidget || !FWidget->parentWidget()))
        delete FWidget.data();
}

TScriptControl *TScriptControl::Of(const QWidget *Widget)
{
    // A null widget, a widget without the property, or a property holding anything other than a
    // TScriptControl all give null.
    return Widget ? qobject_cast<TScriptControl *>(Widget->property(ControlProperty).value<QObject *>()) : nullptr;
}

// FWidget becomes null once the widget is deleted, whether by Free or together with a parent.
// Accessors call this first and then fall back to 0, false or an empty string.
bool TScriptControl::Alive() const
{
    if (FWidget)
        return true;
    RaiseError(NoObject);
    return false;
}

void TScriptControl::RaiseError(const QString &Text) const { Raise(this, Text); }

int TScriptControl::Left() const { return Alive() ? FWidget->x() : 0; }
int TScriptControl::Top() const { return Alive() ? FWidget->y() : 0; }
int TScriptControl::Width() const { return Alive() ? FWidget->width() : 0; }
int TScriptControl::Height() const { return Alive() ? FWidget->height() : 0; }
bool TScriptControl::Visible() const
{
    // A window reports its real visibility. A child control reports FVisible, the value the script
    // last set, because a control without a parent stays hidden whatever it asked for.
    return Alive() && (FWidget->isWindow() ? FWidget->isVisible() : FVisible);
}
bool TScriptControl::Enabled() const { return Alive() && FWidget->isEnabled(); }
QString TScriptControl::Name() const { return Alive() ? FWidget->objectName() : QString(); }
QString TScriptControl::Hint() const { return Alive() ? FWidget->toolTip() : QString(); }

void TScriptControl::SetLeft(int Value)
{
    // Only the one coordinate changes. An aligned control is placed again by its parent's next
    // ArrangeAligned.
    if (Alive())
        FWidget->move(Value, FWidget->y());
}

void TScriptControl::SetTop(int Value)
{
    if (Alive())
        FWidget->move(FWidget->x(), Value);
}

void TScriptControl::SetWidth(int Value)
{
    if (!Alive())
        return;
    // Negative widths are clamped to 0.
    FWidget->resize(qMax(0, Value), FWidget->height());
    // A hidden window gets its resize event only when shown.
    ArrangeAligned(FWidget);
    // The parent re-arranges too, because this control's width decides where its aligned siblings
    // go.
    ArrangeAligned(FWidget->parentWidget());
}

void TScriptControl::SetHeight(int Value)
{
    if (!Alive())
        return;
    FWidget->resize(FWidget->width(), qMax(0, Value));
    ArrangeAligned(FWidget);
    ArrangeAligned(FWidget->parentWidget());
}

void TScriptControl::SetVisible(bool Value)
{
    if (!Alive())
        return;
    // FVisible is stored first, so Visible and ArrangeAligned see the script's value even while
    // the widget stays hidden.
    FVisible = Value;
    // A control without a parent stays hidden (it would be a window).
    FWidget->setVisible(Value && FWidget->parentWidget());
    // Hidden aligned controls are left out of the layout, so their siblings take over the space or
    // give it back.
    ArrangeAligned(FWidget->parentWidget());
}

void TScriptControl::SetEnabled(bool Value)
{
    if (Alive())
        FWidget->setEnabled(Value);
}

void TScriptControl::SetAlign(int Value)
{
    if (!Alive())
        return;
    // Values 0 to 5 match the glue constants alNone through alClient; anything else becomes
    // alNone. Switching back to alNone leaves the widget where the last layout put it.
    FAlign = Value >= 0 && Value <= 5 ? Value : 0;
    ArrangeAligned(FWidget->parentWidget());
}

QJSValue TScriptControl::Parent() const
{
    if (!Alive() || !FPS)
        return QJSValue(QJSValue::NullValue);
    // Walks up past plain widgets. The first ancestor belonging to a script control is returned; a
    // dock widget whose direct child is a script dock panel yields that panel, since a panel's
    // controls sit in the dock's own area widget.
    for (QWidget *p = FWidget->parentWidget(); p; p = p->parentWidget()) {
        if (TScriptControl *c = Of(p))
            return FPS->Wrap(c);
        if (auto *dock = qobject_cast<QDockWidget *>(p))
            if (auto *panel = dock->findChild<TScriptDockPanel *>(QString(), Qt::FindDirectChildrenOnly))
                return FPS->Wrap(panel);
    }
    // Controls with no parent, forms, and controls inside unrelated widgets have no script parent.
    return QJSValue(QJSValue::NullValue);
}

void TScriptControl::SetParent(const QJSValue &Value)
{
    if (!Alive())
        return;
    // ObjectOf gives the QObject behind a wrapped script value. Three arguments are accepted: a
    // control, a dock panel, or null/undefined to detach.
    QObject *o = TPluginScript::ObjectOf(Value);
    QWidget *parent = nullptr;
    if (auto *c = qobject_cast<TScriptControl *>(o)) {
        if (!c->Widget()) {
            RaiseError(NoObject);
            return;
        }
        parent = c->Widget();
    } else if (auto *panel = qobject_cast<TScriptDockPanel *>(o)) {
        QDockWidget *dock = panel->Dock();
        if (!dock) {
            RaiseError(NoObject);
            return;
        }
        // The panel's area for controls (a page of the plug-in may hold it).
        parent = dock->widget();
        // A dock that already holds a widget not marked with this panel, such as a plug-in page,
        // cannot take controls as well.
        if (parent && parent->property(ControlProperty).value<QObject *>() != panel) {
            RaiseError(QStringLiteral("The panel already holds a page."));
            return;
        }
        // The first control put on a panel creates the area and marks it with the panel. Later
        // controls share that area, and Parent recognises it.
        if (!parent) {
            parent = new QWidget;
            parent->setProperty(ControlProperty, QVariant::fromValue<QObject *>(panel));
            dock->setWidget(parent);
        }
    } else if (!Value.isNull() && !Value.isUndefined()) {
        RaiseError(QStringLiteral("A control, a panel or null is expected as Parent."));
        return;
    }
    // Walking up from the new parent catches a control parented to itself or to one of its own
    // descendants, either of which would make a cycle.
    for (QWidget *p = parent; p; p = p->parentWidget())
        if (p == FWidget) {
            RaiseError(QStringLiteral("A control cannot be its own parent."));
            return;
        }
    QWidget *old = FWidget->parentWidget();
    // This check comes after the argument checks, so a form still raises for bad arguments.
    if (qobject_cast<QDialog *>(FWidget.data()))
        return; // a form stays a window
    // QWidget::setParent hides the widget, so its visibility is set again right after.
    FWidget->setParent(parent);
    // The new parent gets a watcher, so its aligned children follow its later resizes.
    TAlignWatch::On(parent);
    FWidget->setVisible(FVisible && parent);
    // The old parent re-arranges to close the gap, and the new one places the control if it is
    // aligned.
    ArrangeAligned(old);
    ArrangeAligned(parent);
}

void TScriptControl::SetName(const QString &Value)
{
    if (Alive())
        FWidget->setObjectName(Value);
}

void TScriptControl::SetHint(const QString &Value)
{
    if (Alive())
        FWidget->setToolTip(Value);
}

void TScriptControl::SetFocus()
{
    if (Alive())
        FWidget->setFocus(Qt::OtherFocusReason);
}

bool TScriptControl::Focused() const { return Alive() && FWidget->hasFocus(); }

void TScriptControl::Free()
{
    // Only the widget is deleted; this object stays, and later accesses raise NoObject. The former
    // parent is laid out again without the control.
    if (FWidget) {
        QWidget *parent = FWidget->parentWidget();
        delete FWidget.data();
        ArrangeAligned(parent);
    }
}

// Lays out visible, non-window children whose Align is not alNone, grouped by kind and kept in the
// parent's child order. Tops stack downward, bottoms upward, lefts and rights share the height
// left over, and client controls fill the rest. Example: in a 200×100 content area holding a top
// of height 20, a bottom of height 30, a left of width 50 and a client, the top goes to
// (0,0,200,20), the bottom to y 70, the left to (0,20,50,50) and the client to (50,20,150,50).
void TScriptControl::ArrangeAligned(QWidget *Parent)
{
    if (!Parent)
        return;
    QList<TScriptControl *> byAlign[6];
    for (QObject *child : Parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        TScriptControl *c = w && !w->isWindow() ? Of(w) : nullptr;
        if (c && c->FAlign > 0 && c->FVisible)
            byAlign[c->FAlign] << c;
    }
    // contentsRect excludes frame margins, such as a TPanel's border.
    QRect r = Parent->contentsRect();
    for (TScriptControl *c : byAlign[1]) {
        c->FWidget->setGeometry(r.left(), r.top(), r.width(), c->FWidget->height());
        // r shrinks after each placed control, so the next one starts beneath it. Once controls
        // use up more than the space left, r's height goes negative, and the qMax calls below turn
        // it into 0.
        r.setTop(r.top() + c->FWidget->height());
    }
    for (TScriptControl *c : byAlign[2]) {
        // r.bottom() is the last pixel row (top + height - 1), hence the + 1.
        c->FWidget->setGeometry(r.left(), r.bottom() + 1 - c->FWidget->height(), r.width(), c->FWidget->height());
        r.setBottom(r.bottom() - c->FWidget->height());
    }
    for (TScriptControl *c : byAlign[3]) {
        c->FWidget->setGeometry(r.left(), r.top(), c->FWidget->width(), qMax(0, r.height()));
        r.setLeft(r.left() + c->FWidget->width());
    }
    for (TScriptControl *c : byAlign[4]) {
        c->FWidget->setGeometry(r.right() + 1 - c->FWidget->width(), r.top(), c->FWidget->width(), qMax(0, r.height()));
        r.setRight(r.right() - c->FWidget->width());
    }
    for (TScriptControl *c : byAlign[5])
        c->FWidget->setGeometry(r.left(), r.top(), qMax(0, r.width()), qMax(0, r.height()));
}

void TScriptControl::CallEvent(const QJSValue &Handler)
{
    if (!FPS || !FPS->Engine())
        return;
    // A handler given as a string is looked up as a global function when the event fires; that
    // name also labels errors, otherwise the label is "event".
    QString where = QStringLiteral("event");
    QJSValue fn = Handler;
    if (Handler.isString()) {
        where = Handler.toString();
        fn = FPS->Engine()->globalObject().property(where);
    }
    // Anything not callable, an unset handler included, is ignored.
    if (!fn.isCallable())
        return;
    // The handler may destroy the plug-in script, so an error is reported only if the script still
    // exists afterwards.
    QPointer<TPluginScript> ps = FPS;
    const QJSValue sender = FPS->Wrap(this);
    // The control itself is the handler's only argument.
    const QJSValue r = FPS->Guarded([&] { return fn.call({sender}); }, where);
    if (ps && r.isError())
        ps->OutputScriptError(TPluginScript::ErrorText(r), true);
}

// ---------------------------------------------------------------------------
// TScriptForm

namespace {
// The dialog behind a form, with a pointer back to its script form.
class TFormDialog : public QDialog
{
public:
    TScriptForm *Form = nullptr;
    using QDialog::QDialog;
};
} // namespace

// OwnsWidget is true, so the destructor deletes the dialog even though it has a parent widget.
TScriptForm::TScriptForm(TPluginScript *PS) : TScriptControl(PS, new TFormDialog(TQuarnfold::Instance()), true)
{
    auto *d = static_cast<TFormDialog *>(FWidget.data());
    d->Form = this;
    d->setWindowTitle(PS ? PS->PluginName : QString());
    d->resize(400, 300);
    // A form watches itself, so its aligned children follow resizes of the window.
    TAlignWatch::On(d);
    // finished follows done, accept and reject, which Close, the modal result and closing the
    // window use, so those run OnClose. Hiding through Visible does not emit it.
    connect(d, &QDialog::finished, this, [this](int) { CallEvent(OnClose); });
    d->installEventFilter(this);
    // The base SetVisible is used so that FVisible starts false; the form's own SetVisible does
    // not change it.
    TScriptControl::SetVisible(false);
}

bool TScriptForm::eventFilter(QObject *O, QEvent *E)
{
    // OnShow as the form appears, shown modally or not.
    if (O == FWidget && E->type() == QEvent::Show)
        CallEvent(OnShow);
    // The filter only observes; the Show event still reaches the dialog.
    return false;
}

QString TScriptForm::Caption() const { return Alive() ? FWidget->windowTitle() : QString(); }

void TScriptForm::SetCaption(const QString &Value)
{
    if (Alive())
        FWidget->setWindowTitle(Value);
}

void TScriptForm::SetVisible(bool Value)
{
    if (!Alive())
        return;
    auto *d = static_cast<QDialog *>(FWidget.data());
    // Asking for the current state does nothing, so showing a form twice neither raises nor
    // re-activates it.
    if (Value == d->isVisible())
        return;
    if (Value) {
        // Shown without modality, then brought to the front and given focus.
        d->show();
        d->raise();
        d->activateWindow();
    } else {
        d->hide();
    }
}

void TScriptForm::SetModalResult(int Value)
{
    FModalResult = Value;
    // The dialog ends only while it runs modally and is visible; otherwise the value is just kept.
    // Example: setting ModalResult to mrOk (1) during ShowModal makes ShowModal return 1.
    if (Value != 0 && FWidget && static_cast<QDialog *>(FWidget.data())->isModal() && FWidget->isVisible())
        static_cast<QDialog *>(FWidget.data())->done(Value);
}

int TScriptForm::ShowModal()
{
    if (!Alive())
        return 0;
    // A form that is already shown raises and gives 0 (mrNone).
    if (FWidget->isVisible()) {
        RaiseError(QStringLiteral("Cannot make a visible window modal"));
        return 0;
    }
    // Cleared so that a result left from an earlier showing does not turn a plain close into that
    // result.
    FModalResult = 0;
    // Guarded because an event handler can free the form while exec runs.
    QPointer<QDialog> d = static_cast<QDialog *>(FWidget.data());
    d->setModal(true);
    const int r = d->exec();
    if (d)
        d->setModal(false);
    // A rejected dialog with no result set counts as mrCancel (2): closing the window makes exec
    // return 0, so ShowModal returns 2. A result passed to done, such as 1 from an OK button,
    // comes back unchanged.
    FModalResult = r == QDialog::Rejected && FModalResult == 0 ? 2 : r;
    return FModalResult;
}

void TScriptForm::Close()
{
    if (!Alive())
        return;
    auto *d = static_cast<QDialog *>(FWidget.data());
    // A modal form ends exec with the script's result, or mrCancel if none is set. A non-modal
    // form is rejected, which hides it and fires OnClose through finished. Hidden forms are left
    // alone.
    if (d->isModal() && d->isVisible())
        d->done(FModalResult != 0 ? FModalResult : 2);
    else if (d->isVisible())
        d->done(QDialog::Rejected);
}

// ---------------------------------------------------------------------------
// Buttons, labels, panels

TScriptButton::TScriptButton(TPluginScript *PS) : TScriptControl(PS, new QPushButton)
{
    // Controls are not managed by any layout, so each kind starts with a fixed default size.
    FWidget->resize(75, 25);
    // OnClick runs first. The handler may free the button, hence the widget check before the modal
    // result is passed on.
    connect(static_cast<QPushButton *>(FWidget.data()), &QPushButton::clicked, this, [this] {
        CallEvent(OnClick);
        if (FModalResult == 0 || !FWidget)
            return;
        // The button's top-level window is looked up as a script form, whose SetModalResult ends
        // it only while it shows modally. A button whose window is not a script form does nothing
        // more.
        if (auto *form = qobject_cast<TScriptForm *>(TScriptControl::Of(FWidget->window())))
            form->SetModalResult(FModalResult);
    });
}

QString TScriptButton::Caption() const { return Alive() ? static_cast<QPushButton *>(FWidget.data())->text() : QString(); }

void TScriptButton::SetCaption(const QString &Value)
{
    if (Alive())
        static_cast<QPushButton *>(FWidget.data())->setText(Value);
}

bool TScriptButton::Default() const { return Alive() && static_cast<QPushButton *>(FWidget.data())->isDefault(); }

void TScriptButton::SetDefault(bool Value)
{
    if (Alive())
        static_cast<QPushButton *>(FWidget.data())->setDefault(Value);
}

void TScriptButton::Click()
{
    if (Alive())
        static_cast<QPushButton *>(FWidget.data())->click();
}

TScriptLabel::TScriptLabel(TPluginScript *PS) : TScriptControl(PS, new QLabel) { FWidget->resize(65, 17); }

QString TScriptLabel::Caption() const { return Alive() ? static_cast<QLabel *>(FWidget.data())->text() : QString(); }

void TScriptLabel::SetCaption(const QString &Value)
{
    if (!Alive())
        return;
    auto *l = static_cast<QLabel *>(FWidget.data());
    l->setText(Value);
    // Without word wrap, the label widens or narrows to fit the new text and keeps its height; a
    // wrapped label keeps its size.
    if (!l->wordWrap())
        l->resize(l->sizeHint().width(), l->height());
}

bool TScriptLabel::WordWrap() const { return Alive() && static_cast<QLabel *>(FWidget.data())->wordWrap(); }

void TScriptLabel::SetWordWrap(bool Value)
{
    if (Alive())
        static_cast<QLabel *>(FWidget.data())->setWordWrap(Value);
}

namespace {
// A raised, framed panel with a centred caption label stretched over its content area.
class TPanelFrame : public QFrame
{
public:
    TPanelFrame()
    {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Raised);
        Caption = new QLabel(this);
        Caption->setAlignment(Qt::AlignCenter);
        // The caption lets clicks through to the frame and sits below any controls placed on the
        // panel, so it never covers them.
        Caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        Caption->lower();
    }
    QLabel *Caption;

protected:
    void resizeEvent(QResizeEvent *E) override
    {
        QFrame::resizeEvent(E);
        // The caption follows every resize of the panel.
        Caption->setGeometry(contentsRect());
    }
};
} // namespace

TScriptPanel::TScriptPanel(TPluginScript *PS) : TScriptControl(PS, new TPanelFrame) { FWidget->resize(185, 41); }

QString TScriptPanel::Caption() const
{
    return Alive() ? static_cast<TPanelFrame *>(FWidget.data())->Caption->text() : QString();
}

void TScriptPanel::SetCaption(const QString &Value)
{
    if (Alive())
        static_cast<TPanelFrame *>(FWidget.data())->Caption->setText(Value);
}

// ---------------------------------------------------------------------------
// TScriptControlLines

TScriptControlLines::TScriptControlLines(QWidget *Edit, QObject *Parent) : QObject(Parent), FEdit(Edit)
{
    // Lines objects are owned by their control, not by the JavaScript collector.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

bool TScriptControlLines::Alive() const
{
    if (FEdit)
        return true;
    Raise(this, NoObject);
    return false;
}

// FEdit is tried as a QPlainTextEdit first; anything else is treated as a QTextEdit.
QTextDocument *TScriptControlLines::Document() const
{
    if (!Alive())
        return nullptr;
    if (auto *p = qobject_cast<QPlainTextEdit *>(FEdit.data()))
        return p->document();
    return static_cast<QTextEdit *>(FEdit.data())->document();
}

int TScriptControlLines::Count() const
{
    QTextDocument *d = Document();
    // An empty document still has one block and one character, its final paragraph separator, so a
    // count of 1 or less means no lines. Example: "a\nb\n" has blocks "a", "b" and "" and counts 2
    // lines, the same as "a\nb".
    if (!d || d->characterCount() <= 1)
        return 0;
    // A line break at the end starts no line of its own.
    return d->lastBlock().text().isEmpty() ? d->blockCount() - 1 : d->blockCount();
}

QString TScriptControlLines::Get(int Index) const
{
    QTextDocument *d = Document();
    // An index out of range reads as an empty string, not as an error.
    return d && Index >= 0 && Index < Count() ? d->findBlockByNumber(Index).text() : QString();
}

void TScriptControlLines::Put(int Index, const QString &S)
{
    QTextDocument *d = Document();
    if (!d || Index < 0 || Index >= Count())
        return;
    QTextCursor c(d->findBlockByNumber(Index));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // CRs are dropped and LFs become spaces, so writing a line can never split it. Out-of-range
    // indexes are ignored, so Put cannot add lines.
    c.insertText(QString(S).replace(u'\r', QString()).replace(u'\n', u' '));
}

int TScriptControlLines::Add(const QString &S)
{
    // The returned index of the new line is the old count.
    const int n = Count();
    Insert(n, S);
    return n;
}

void TScriptControlLines::Insert(int Index, const QString &S)
{
    QTextDocument *d = Document();
    const int n = Count();
    // Index may equal Count, which appends; anything outside 0..Count is ignored. CR LF and lone
    // CR become LF, so text containing breaks inserts several lines.
    if (!d || Index < 0 || Index > n)
        return;
    QString line = S;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QTextCursor c(d);
    // Before an existing line, the text and a break go in at that line's start.
    if (Index < n) {
        c.setPosition(d->findBlockByNumber(Index).position());
        c.insertText(line + u'\n');
    } else if (n == 0 && d->characterCount() <= 1) {
        c.insertText(line);
    } else if (d->lastBlock().text().isEmpty()) {
        // After a final line break: the new line takes the empty last line.
        c.movePosition(QTextCursor::End);
        c.insertText(line + u'\n');
    } else {
        // The last line has no break yet, so one is added before the new text: "a" becomes "a\nx".
        c.movePosition(QTextCursor::End);
        c.insertText(u'\n' + line);
    }
}

void TScriptControlLines::Delete(int Index)
{
    QTextDocument *d = Document();
    const int n = Count();
    if (!d || Index < 0 || Index >= n)
        return;
    const QTextBlock b = d->findBlockByNumber(Index);
    QTextCursor c(d);
    if (b.next().isValid()) {
        c.setPosition(b.position());
        c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
    } else if (b.previous().isValid()) {
        c.setPosition(b.previous().position() + b.previous().length() - 1);
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    } else {
        c.select(QTextCursor::Document);
    }
    c.removeSelectedText();
}

void TScriptControlLines::Clear()
{
    if (QTextDocument *d = Document()) {
        QTextCursor c(d);
        c.select(QTextCursor::Document);
        c.removeSelectedText();
    }
}

// Each line, the last one included, is followed by CR LF, so lines "a" and "b" give "a\r\nb\r\n"
// whatever breaks the document holds.
QString TScriptControlLines::Text() const
{
    QString s;
    const int n = Count();
    for (int i = 0; i < n; ++i)
        s += Get(i) + QStringLiteral("\r\n");
    return s;
}

void TScriptControlLines::SetText(const QString &Value)
{
    QTextDocument *d = Document();
    if (!d)
        return;
    QString v = Value;
    // QTextDocument splits blocks at LF, so CR LF and lone CR are made LF first.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QTextCursor c(d);
    c.select(QTextCursor::Document);
    c.insertText(v);
}

int TScriptControlLines::IndexOf(const QString &S) const
{
    // The comparison ignores case and the first match wins; the result is -1 when no line matches.
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (QString::compare(Get(i), S, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TScriptControlLines::LoadFromFile(const QString &FileName)
{
    // Loading goes through the script string list's loader. A failed load returns false and leaves
    // the lines unchanged.
    TScriptStringList list;
    if (!list.LoadFromFile(FileName))
        return false;
    SetText(list.Text());
    return true;
}

bool TScriptControlLines::SaveToFile(const QString &FileName) const
{
    // The CR LF form from Text is handed to a string list for writing.
    TScriptStringList list;
    list.SetText(Text());
    return list.SaveToFile(FileName);
}

void TScriptControlLines::LoadFromFileWithEncoding(const QString &FileName, int Encoding)
{
    QString text;
    // The encoding helpers receive this object's engine. A failed read leaves the text unchanged.
    if (Alive() && ReadListFileWithEncoding(FileName, Encoding, text, qjsEngine(this)))
        SetText(text);
}

void TScriptControlLines::SaveToFileWithEncoding(const QString &FileName, int Encoding)
{
    if (Alive())
        WriteListFileWithEncoding(Text(), FileName, Encoding, qjsEngine(this));
}

// ---------------------------------------------------------------------------
// TScriptEditControl

TScriptEditControl::TScriptEditControl(TPluginScript *PS, QWidget *Edit) : TScriptControl(PS, Edit)
{
    // OnChange follows every text change, including changes the script makes through Text or
    // Lines.
    if (auto *l = qobject_cast<QLineEdit *>(Edit))
        connect(l, &QLineEdit::textChanged, this, [this] { CallEvent(OnChange); });
    else if (auto *p = qobject_cast<QPlainTextEdit *>(Edit))
        connect(p, &QPlainTextEdit::textChanged, this, [this] { CallEvent(OnChange); });
    else if (auto *t = qobject_cast<QTextEdit *>(Edit))
        connect(t, &QTextEdit::textChanged, this, [this] { CallEvent(OnChange); });
}

// For a given control at most one of these three casts succeeds; the others return null.
QLineEdit *TScriptEditControl::LineEdit() const { return qobject_cast<QLineEdit *>(FWidget.data()); }
QPlainTextEdit *TScriptEditControl::PlainEdit() const { return qobject_cast<QPlainTextEdit *>(FWidget.data()); }
QTextEdit *TScriptEditControl::RichEdit() const { return qobject_cast<QTextEdit *>(FWidget.data()); }

QTextCursor TScriptEditControl::Cursor() const
{
    // Line edits have no QTextCursor, so a null cursor comes back for them.
    if (QPlainTextEdit *p = PlainEdit())
        return p->textCursor();
    if (QTextEdit *t = RichEdit())
        return t->textCursor();
    return QTextCursor();
}

void TScriptEditControl::SetCursor(const QTextCursor &C)
{
    // The cursor is a copy, so changes take effect only once it is set back here.
    if (QPlainTextEdit *p = PlainEdit())
        p->setTextCursor(C);
    else if (QTextEdit *t = RichEdit())
        t->setTextCursor(C);
}

QString TScriptEditControl::Text() const
{
    if (!Alive())
        return QString();
    if (QLineEdit *l = LineEdit())
        return l->text();
    if (QPlainTextEdit *p = PlainEdit())
        return p->toPlainText();
    // Neither a line edit nor a plain edit means a QTextEdit, of which only the plain text is
    // returned.
    return RichEdit()->toPlainText();
}

void TScriptEditControl::SetText(const QString &Value)
{
    if (!Alive())
        return;
    if (QLineEdit *l = LineEdit())
        l->setText(Value);
    else if (QPlainTextEdit *p = PlainEdit())
        p->setPlainText(Value);
    else
        RichEdit()->setPlainText(Value);
}

int TScriptEditControl::SelStart() const
{
    if (!Alive())
        return 0;
    // A line edit without a selection reports its caret; for text edits, selectionStart already
    // equals the cursor position when nothing is selected.
    if (QLineEdit *l = LineEdit())
        return l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
    return Cursor().selectionStart();
}

int TScriptEditControl::SelLength() const
{
    if (!Alive())
        return 0;
    if (QLineEdit *l = LineEdit())
        return l->hasSelectedText() ? l->selectionLength() : 0;
    const QTextCursor c = Cursor();
    return c.selectionEnd() - c.selectionStart();
}

QString TScriptEditControl::SelText() const
{
    if (!Alive())
        return QString();
    if (QLineEdit *l = LineEdit())
        return l->selectedText();
    // Paragraph separators as the line breaks they are.
    return Cursor().selectedText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
}

void TScriptEditControl::SetSelStart(int Value)
{
    if (!Alive())
        return;
    // The selection is dropped and the caret placed within the text, so setting SelStart also
    // makes SelLength 0.
    if (QLineEdit *l = LineEdit()) {
        l->deselect();
        l->setCursorPosition(qBound(0, Value, int(l->text().size())));
        return;
    }
    QTextCursor c = Cursor();
    // The last valid position is characterCount() - 1, just before the document's final paragraph
    // separator.
    c.setPosition(qBound(0, Value, c.document()->characterCount() - 1));
    SetCursor(c);
}

void TScriptEditControl::SetSelLength(int Value)
{
    if (!Alive())
        return;
    // The selection starts at the current SelStart; a negative length counts as 0 and the end is
    // clamped to the text. Example: in "hello" with SelStart 3, SelLength 10 selects "lo".
    const int start = SelStart();
    if (QLineEdit *l = LineEdit()) {
        const int end = qBound(0, start + qMax(0, Value), int(l->text().size()));
        if (end > start)
            l->setSelection(start, end - start);
        else
            l->setCursorPosition(start);
        return;
    }
    QTextCursor c = Cursor();
    c.setPosition(start);
    c.setPosition(qBound(0, start + qMax(0, Value), c.document()->characterCount() - 1), QTextCursor::KeepAnchor);
    SetCursor(c);
}

void TScriptEditControl::SetSelText(const QString &Value)
{
    if (!Alive())
        return;
    if (QLineEdit *l = LineEdit()) {
        // insert() refuses text that breaks the control's limits; the
        // selection is replaced as typing would.
        l->insert(Value);
        return;
    }
    QTextCursor c = Cursor();
    // insertText replaces the selection, and setting the cursor back puts the caret after the
    // inserted text.
    c.insertText(Value);
    SetCursor(c);
}

bool TScriptEditControl::ReadOnly() const
{
    if (!Alive())
        return false;
    if (QLineEdit *l = LineEdit())
        return l->isReadOnly();
    if (QPlainTextEdit *p = PlainEdit())
        return p->isReadOnly();
    return RichEdit()->isReadOnly();
}

void TScriptEditControl::SetReadOnly(bool Value)
{
    if (!Alive())
        return;
    if (QLineEdit *l = LineEdit())
        l->setReadOnly(Value);
    else if (QPlainTextEdit *p = PlainEdit())
        p->setReadOnly(Value);
    else
        RichEdit()->setReadOnly(Value);
}

void TScriptEditControl::CopyToClipboard()
{
    // Only a non-empty selection reaches the clipboard; an empty one leaves the clipboard
    // untouched.
    if (Alive() && !SelText().isEmpty())
        QGuiApplication::clipboard()->setText(SelText());
}

void TScriptEditControl::CutToClipboard()
{
    // Read-only controls and empty selections do nothing. Otherwise the text is copied, then the
    // selection is deleted.
    if (!Alive() || ReadOnly() || SelText().isEmpty())
        return;
    CopyToClipboard();
    SetSelText(QString());
}

void TScriptEditControl::PasteFromClipboard()
{
    if (!Alive() || ReadOnly())
        return;
    QString text = QGuiApplication::clipboard()->text();
    // A line edit cannot hold line breaks, so CR LF becomes one space and every other CR or LF a
    // space: "a\r\nb\nc" pastes as "a b c".
    if (LineEdit())
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    SetSelText(text);
}

void TScriptEditControl::SelectAll()
{
    if (!Alive())
        return;
    if (QLineEdit *l = LineEdit())
        l->selectAll();
    else if (QPlainTextEdit *p = PlainEdit())
        p->selectAll();
    else
        RichEdit()->selectAll();
}

namespace {
// An edit line that keeps its selection when it loses the focus (Qt's
// drops it), so a button's OnClick still reads SelText.
class TSelectionKeepingLineEdit : public QLineEdit
{
protected:
    void focusOutEvent(QFocusEvent *E) override
    {
        // The selection is saved before the base handler runs, since that handler may drop it.
        const int start = selectionStart(), length = selectionLength(), caret = cursorPosition();
        QLineEdit::focusOutEvent(E);
        // It is restored only if it existed and the base handler cleared it. Example: start 2 and
        // length 3 with the caret at 2 becomes setSelection(5, -3), the same characters with the
        // caret again at 2.
        if (start >= 0 && length > 0 && !hasSelectedText()) {
            // Selected from the caret's side, as before.
            if (caret == start)
                setSelection(start + length, -length);
            else
                setSelection(start, length);
        }
    }
};
} // namespace

TScriptEdit::TScriptEdit(TPluginScript *PS) : TScriptEditControl(PS, new TSelectionKeepingLineEdit)
{
    FWidget->resize(121, 23);
}

int TScriptEdit::MaxLength() const
{
    if (!Alive())
        return 0;
    const int m = LineEdit()->maxLength();
    // QLineEdit's default and largest limit, 32767, is reported as 0 for no limit; SetMaxLength
    // maps 0 or less back to it.
    return m >= 32767 ? 0 : m;
}

void TScriptEdit::SetMaxLength(int Value)
{
    if (Alive())
        LineEdit()->setMaxLength(Value > 0 ? Value : 32767);
}

TScriptMemo::TScriptMemo(TPluginScript *PS) : TScriptEditControl(PS, new QPlainTextEdit)
{
    FWidget->resize(185, 89);
    // The memo's Lines object works on this same plain edit.
    FLines = new TScriptControlLines(FWidget, this);
}

// Any wrap mode other than NoWrap counts as word wrap.
bool TScriptMemo::WordWrap() const { return Alive() && PlainEdit()->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TScriptMemo::SetWordWrap(bool Value)
{
    if (Alive())
        PlainEdit()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---------------------------------------------------------------------------
// TScriptTextAttributes

namespace {
// Custom character-format properties hold values Qt has no field for. They stay attached to the
// text they are set on.
constexpr int PitchProperty = QTextFormat::UserProperty + 1;
constexpr int ProtectedProperty = QTextFormat::UserProperty + 2;
} // namespace

TScriptTextAttributes::TScriptTextAttributes(QTextEdit *Edit, QObject *Parent) : QObject(Parent), FEdit(Edit)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

bool TScriptTextAttributes::Alive() const
{
    if (FEdit)
        return true;
    Raise(this, NoObject);
    return false;
}

QTextCharFormat TScriptTextAttributes::Format() const
{
    if (!Alive())
        return QTextCharFormat();
    // With a selection, the result is the format of its first character; without one, it is the
    // format that newly typed text would get.
    const QTextCursor c = FEdit->textCursor();
    QTextCharFormat f;
    if (c.hasSelection()) {
        // The first selected character's.
        QTextCursor first(FEdit->document());
        // QTextCursor::charFormat gives the format of the character before the position, so
        // selectionStart + 1 reads the first selected character.
        first.setPosition(c.selectionStart() + 1);
        f = first.charFormat();
    } else {
        f = FEdit->currentCharFormat();
    }
    return f;
}

void TScriptTextAttributes::Merge(const QTextCharFormat &F)
{
    // The change applies to the selection, or to the typing format when nothing is selected.
    if (Alive())
        FEdit->mergeCurrentCharFormat(F);
}

int TScriptTextAttributes::Color() const
{
    const QTextCharFormat f = Format();
    // Format has already raised if the edit is gone; this then returns 0.
    if (!FEdit)
        return 0;
    // A format without a foreground brush shows in the editor's palette text colour, so that
    // colour is reported.
    return ValueOf(f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush
                       ? f.foreground().color()
                       : FEdit->palette().color(QPalette::Text));
}

void TScriptTextAttributes::SetColor(int Value)
{
    QTextCharFormat f;
    f.setForeground(ColorOf(Value));
    Merge(f);
}

namespace {
double PointSize(const QTextCharFormat &F, const QWidget *W)
{
    const double size = F.fontPointSize();
    // An unset point size reads as 0, so the widget's font size stands in.
    return size > 0 ? size : W->font().pointSizeF();
}
} // namespace

int TScriptTextAttributes::Size() const
{
    const QTextCharFormat f = Format();
    return FEdit ? int(std::lround(PointSize(f, FEdit))) : 0;
}

void TScriptTextAttributes::SetSize(int Value)
{
    if (Value <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(Value);
    Merge(f);
}

int TScriptTextAttributes::Height() const
{
    const QTextCharFormat f = Format();
    // Points become pixels at the widget's vertical DPI: 10 pt at 96 DPI is 10 × 96 / 72 ≈ 13.3,
    // reported as 13.
    return FEdit ? int(std::lround(PointSize(f, FEdit) * FEdit->logicalDpiY() / 72.0)) : 0;
}

void TScriptTextAttributes::SetHeight(int Value)
{
    if (Value <= 0 || !Alive())
        return;
    QTextCharFormat f;
    // Pixels become whole points: 13 px at 96 DPI is 9.75, stored as 10 pt.
    f.setFontPointSize(std::round(Value * 72.0 / FEdit->logicalDpiY()));
    Merge(f);
}

QString TScriptTextAttributes::Name() const
{
    const QTextCharFormat f = Format();
    if (!FEdit)
        return QString();
    // The format's first font family is used, or the editor's font family when the text sets none.
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? FEdit->font().family() : families.first();
}

void TScriptTextAttributes::SetName(const QString &Value)
{
    QTextCharFormat f;
    f.setFontFamilies({Value});
    Merge(f);
}

int TScriptTextAttributes::Pitch() const
{
    const QTextCharFormat f = Format();
    // A pitch stored by SetPitch wins. Text formatted by other means falls back to 2 for a
    // fixed-pitch font and 0 otherwise, so 1 reads back only where SetPitch stored it.
    if (f.hasProperty(PitchProperty))
        return f.intProperty(PitchProperty);
    return f.fontFixedPitch() ? 2 : 0;
}

void TScriptTextAttributes::SetPitch(int Value)
{
    QTextCharFormat f;
    // Values outside 0..2 become 0. Fixed pitch and the typewriter style hint are switched on only
    // for 2.
    const int pitch = Value >= 0 && Value <= 2 ? Value : 0;
    f.setProperty(PitchProperty, pitch);
    f.setFontFixedPitch(pitch == 2);
    f.setFontStyleHint(pitch == 2 ? QFont::TypeWriter : QFont::AnyStyle);
    Merge(f);
}

// The flag is stored as a format property and read back only here.
bool TScriptTextAttributes::Protected() const { return Format().boolProperty(ProtectedProperty); }

void TScriptTextAttributes::SetProtected(bool Value)
{
    QTextCharFormat f;
    f.setProperty(ProtectedProperty, Value);
    Merge(f);
}

int TScriptTextAttributes::Style() const
{
    const QTextCharFormat f = Format();
    // Style is a bit set (1 bold, 2 italic, 4 underline, 8 strike-out), so 5 means bold and
    // underlined. Bold means any weight from QFont::Bold up.
    int style = 0;
    if (f.fontWeight() >= QFont::Bold)
        style |= 1;
    if (f.fontItalic())
        style |= 2;
    if (f.fontUnderline())
        style |= 4;
    if (f.fontStrikeOut())
        style |= 8;
    return style;
}

void TScriptTextAttributes::SetStyle(int Value)
{
    QTextCharFormat f;
    // Every bit is written, so a cleared bit switches that style off instead of leaving it
    // unchanged.
    f.setFontWeight(Value & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(Value & 2);
    f.setFontUnderline(Value & 4);
    f.setFontStrikeOut(Value & 8);
    Merge(f);
}

void TScriptTextAttributes::AssignFrom(const TScriptTextAttributes &Source)
{
    if (!Alive())
        return;
    // All values are read before the check below. If the source's edit is gone, its getters have
    // already raised, and nothing is applied.
    const int color = Source.Color(), size = Source.Size(), pitch = Source.Pitch(), style = Source.Style();
    const QString name = Source.Name();
    const bool prot = Source.Protected();
    if (!Source.FEdit)
        return;
    QTextCharFormat f;
    f.setForeground(ColorOf(color));
    f.setFontPointSize(size);
    f.setFontFamilies({name});
    f.setProperty(PitchProperty, pitch);
    f.setFontFixedPitch(pitch == 2);
    f.setProperty(ProtectedProperty, prot);
    f.setFontWeight(style & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style & 2);
    f.setFontUnderline(style & 4);
    f.setFontStrikeOut(style & 8);
    Merge(f);
}

void TScriptTextAttributes::Assign(const QJSValue &Source)
{
    // Only a wrapped TScriptTextAttributes is accepted; anything else raises.
    if (auto *a = qobject_cast<TScriptTextAttributes *>(TPluginScript::ObjectOf(Source)))
        AssignFrom(*a);
    else
        Raise(this, QStringLiteral("TTextAttributes expected"));
}

// ---------------------------------------------------------------------------
// TScriptRichEdit

TScriptRichEdit::TScriptRichEdit(TPluginScript *PS) : TScriptEditControl(PS, new QTextEdit)
{
    FWidget->resize(185, 89);
    RichEdit()->setAcceptRichText(true);
    FLines = new TScriptControlLines(FWidget, this);
    // SelAttributes always works on this rich edit's current selection. Assigning to the property
    // copies values into it through SetSelAttributes and never replaces the object.
    FSelAttributes = new TScriptTextAttributes(RichEdit(), this);
}

void TScriptRichEdit::SetSelAttributes(QObject *Value)
{
    if (auto *a = qobject_cast<TScriptTextAttributes *>(Value))
        FSelAttributes->AssignFrom(*a);
    else
        RaiseError(QStringLiteral("TTextAttributes expected"));
}

void TScriptRichEdit::GetCaretPos(QJSValue X, QJSValue Y)
{
    if (!Alive())
        return;
    const QTextCursor c = Cursor();
    // X and Y are holder objects whose value property receives the column within the line and the
    // 0-based line number. Arguments that are not objects are skipped.
    if (X.isObject())
        X.setProperty(QStringLiteral("value"), c.positionInBlock());
    if (Y.isObject())
        Y.setProperty(QStringLiteral("value"), c.blockNumber());
}

void TScriptRichEdit::SetCaretPos(int X, int Y)
{
    if (!Alive())
        return;
    QTextDocument *d = RichEdit()->document();
    // Y is clamped to the existing lines and X to the line's length, where length() - 1 is the
    // position before the line's break. Example: X 99 on the line "abc" puts the caret after "c".
    const QTextBlock b = d->findBlockByNumber(qBound(0, Y, d->blockCount() - 1));
    QTextCursor c(d);
    c.setPosition(b.position() + qBound(0, X, b.length() - 1));
    SetCursor(c);
    RichEdit()->ensureCursorVisible();
}

// ---------------------------------------------------------------------------
// Tree views

namespace {
// Rows of one height when a script set it.
class TItemHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // 0 keeps the style's own row height.
    int Height = 0;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        if (Height > 0)
            s.setHeight(Height);
        return s;
    }
};
} // namespace

TScriptTreeNode::TScriptTreeNode(TScriptTreeView *Tree, QTreeWidgetItem *Item)
    : QObject(Tree), FTree(Tree), FItem(Item)
{
    // Nodes are QObject children of their tree view and are owned from C++, not by the script
    // collector.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

bool TScriptTreeNode::Alive() const
{
    // A node is alive while it still has an item and its tree widget still exists.
    if (FItem && FTree->Tree())
        return true;
    Raise(this, NoObject);
    return false;
}

QString TScriptTreeNode::Text() const { return Alive() ? FItem->text(0) : QString(); }

void TScriptTreeNode::SetText(const QString &Value)
{
    if (Alive())
        FItem->setText(0, Value);
}

int TScriptTreeNode::Count() const { return Alive() ? FItem->childCount() : 0; }

int TScriptTreeNode::Level() const
{
    if (!Alive())
        return 0;
    int level = 0;
    // Top-level nodes are level 0, their children level 1, and so on.
    for (QTreeWidgetItem *p = FItem->parent(); p; p = p->parent())
        ++level;
    return level;
}

int TScriptTreeNode::Index() const
{
    if (!Alive())
        return -1;
    return FItem->parent() ? FItem->parent()->indexOfChild(FItem) : FTree->Tree()->indexOfTopLevelItem(FItem);
}

bool TScriptTreeNode::Expanded() const { return Alive() && FItem->isExpanded(); }

void TScriptTreeNode::SetExpanded(bool Value)
{
    if (Alive())
        FItem->setExpanded(Value);
}

// Selection means being the tree's current item, so at most one node reads as selected.
bool TScriptTreeNode::Selected() const { return Alive() && FTree->Tree()->currentItem() == FItem; }

void TScriptTreeNode::SetSelected(bool Value)
{
    if (!Alive())
        return;
    // Clearing the flag matters only for the current node; any other node is already unselected.
    if (Value)
        FTree->Tree()->setCurrentItem(FItem);
    else if (FTree->Tree()->currentItem() == FItem)
        FTree->Tree()->setCurrentItem(nullptr);
}

QJSValue TScriptTreeNode::Parent() const
{
    if (!Alive() || !FItem->parent())
        return QJSValue(QJSValue::NullValue);
    return FTree->NodeOf(FItem->parent());
}

QJSValue TScriptTreeNode::Item(int Index) const
{
    if (!Alive() || Index < 0 || Index >= FItem->childCount())
        return QJSValue(QJSValue::NullValue);
    return FTree->NodeOf(FItem->child(Index));
}

void TScriptTreeNode::Delete()
{
    if (!Alive())
        return;
    QTreeWidgetItem *item = FItem;
    // The item and each of its descendants are removed from the tree's node map, and their nodes
    // are told to forget, before the item is deleted together with its children.
    FTree->Forget(item);
    delete item;
}

TScriptTreeNodes::TScriptTreeNodes(TScriptTreeView *Tree) : QObject(Tree), FTree(Tree)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

namespace {
// Depth-first pre-order: an item, then each child's subtree in turn.
void Flatten(QTreeWidgetItem *Item, QList<QTreeWidgetItem *> &Out)
{
    Out << Item;
    for (int i = 0; i < Item->childCount(); ++i)
        Flatten(Item->child(i), Out);
}

// Count and Item index this order. Example: a top item A with children B and C, followed by a top
// item D, gives A 0, B 1, C 2 and D 3.
QList<QTreeWidgetItem *> AllItems(QTreeWidget *Tree)
{
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        Flatten(Tree->topLevelItem(i), items);
    return items;
}
} // namespace

// Every item at every level is counted, not only top-level ones, and the tree is walked again on
// each call.
int TScriptTreeNodes::Count() const { return FTree->TreeAlive() ? int(AllItems(FTree->Tree()).size()) : 0; }

QJSValue TScriptTreeNodes::Add(const QJSValue &Sibling, const QString &S)
{
    if (!FTree->TreeAlive())
        return QJSValue();
    QTreeWidgetItem *parent = nullptr;
    // Given a sibling node, the new item goes to the end of that node's parent's children. A
    // top-level sibling, or null, puts it at the end of the top level.
    if (!Sibling.isNull() && !Sibling.isUndefined()) {
        TScriptTreeNode *node = FTree->NodeObject(Sibling);
        // NodeObject has already raised for anything that is not a live node of this tree, and
        // undefined is returned.
        if (!node)
            return QJSValue();
        parent = node->Item()->parent();
    }
    auto *item = new QTreeWidgetItem({S});
    if (parent)
        parent->addChild(item);
    else
        FTree->Tree()->addTopLevelItem(item);
    return FTree->NodeOf(item);
}

QJSValue TScriptTreeNodes::AddChild(const QJSValue &Parent, const QString &S)
{
    if (!FTree->TreeAlive())
        return QJSValue();
    // Without a parent node this is Add with no sibling, so the new item goes to the top level.
    if (Parent.isNull() || Parent.isUndefined())
        return Add(Parent, S);
    TScriptTreeNode *node = FTree->NodeObject(Parent);
    if (!node)
        return QJSValue();
    auto *item = new QTreeWidgetItem({S});
    node->Item()->addChild(item);
    return FTree->NodeOf(item);
}

void TScriptTreeNodes::Clear()
{
    if (!FTree->TreeAlive())
        return;
    // The node objects are forgotten before clear() deletes the items.
    FTree->ForgetAll();
    FTree->Tree()->clear();
}

QJSValue TScriptTreeNodes::Item(int Index) const
{
    if (!FTree->TreeAlive())
        return QJSValue();
    const QList<QTreeWidgetItem *> items = AllItems(FTree->Tree());
    // An out-of-range index gives null without an error.
    if (Index < 0 || Index >= items.size())
        return QJSValue(QJSValue::NullValue);
    return FTree->NodeOf(items[Index]);
}

TScriptTreeView::TScriptTreeView(TPluginScript *PS) : TScriptControl(PS, new QTreeWidget)
{
    QTreeWidget *t = Tree();
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    // SetItemHeight reaches this delegate through itemDelegate() and casts it back.
    t->setItemDelegate(new TItemHeightDelegate(t));
    t->resize(121, 97);
    FItems = new TScriptTreeNodes(this);
    // Fires whenever the current item changes, whether the user or Selected changed it.
    connect(t, &QTreeWidget::currentItemChanged, this, [this] { CallEvent(OnChange); });
}

QTreeWidget *TScriptTreeView::Tree() const { return static_cast<QTreeWidget *>(FWidget.data()); }

int TScriptTreeView::ItemHeight() const
{
    if (!Alive())
        return 0;
    // A set height is reported as set. Otherwise it is the first top-level row's actual height, or
    // the font height for an empty tree.
    if (FItemHeight > 0)
        return FItemHeight;
    if (Tree()->topLevelItemCount() > 0)
        return Tree()->visualItemRect(Tree()->topLevelItem(0)).height();
    return Tree()->fontMetrics().height();
}

void TScriptTreeView::SetItemHeight(int Height)
{
    if (!Alive())
        return;
    FItemHeight = qMax(0, Height);
    static_cast<TItemHeightDelegate *>(Tree()->itemDelegate())->Height = FItemHeight;
    // Rows are uniform only while a fixed height is set. doItemsLayout makes existing rows take
    // the new height at once.
    Tree()->setUniformRowHeights(FItemHeight > 0);
    Tree()->doItemsLayout();
}

QJSValue TScriptTreeView::Selected() const
{
    if (!Alive() || !Tree()->currentItem())
        return QJSValue(QJSValue::NullValue);
    // NodeOf fills the node cache, hence the const_cast.
    return const_cast<TScriptTreeView *>(this)->NodeOf(Tree()->currentItem());
}

QJSValue TScriptTreeView::NodeOf(QTreeWidgetItem *Item)
{
    if (!Item || !FPS)
        return QJSValue(QJSValue::NullValue);
    // The reference creates an empty map entry on first use, which is then filled once, so each
    // item keeps one node object and scripts get the same node every time.
    TScriptTreeNode *&node = FNodes[Item];
    if (!node)
        node = new TScriptTreeNode(this, Item);
    return FPS->Wrap(node);
}

TScriptTreeNode *TScriptTreeView::NodeObject(const QJSValue &Value) const
{
    auto *node = qobject_cast<TScriptTreeNode *>(TPluginScript::ObjectOf(Value));
    if (!node || node->parent() != this || !node->Item()) {
        // A node of another tree, or one whose item is gone, raises NoObject; a value that is not
        // a node at all raises the other message.
        RaiseError(node ? NoObject : QStringLiteral("A node of this tree is expected."));
        return nullptr;
    }
    return node;
}

void TScriptTreeView::Forget(QTreeWidgetItem *Item)
{
    QList<QTreeWidgetItem *> items;
    Flatten(Item, items);
    for (QTreeWidgetItem *i : std::as_const(items))
        if (TScriptTreeNode *node = FNodes.take(i))
            node->Forget();
}

void TScriptTreeView::ForgetAll()
{
    for (TScriptTreeNode *node : std::as_const(FNodes))
        node->Forget();
    FNodes.clear();
}

// ---------------------------------------------------------------------------
// TScriptImageList

namespace {
// These match clDefault and clNone in the glue script. They are compared as whole values by the
// masking code, never converted as colours.
constexpr int DefaultColor = 0x20000000;
constexpr int NoneColor = 0x1FFFFFFF;

// The picture of a TBitmap or TIcon; null for anything else.
const QImage *PictureOf(const QJSValue &V)
{
    QObject *o = TPluginScript::ObjectOf(V);
    if (auto *b = qobject_cast<TScriptBitmap *>(o))
        return &b->Image;
    if (auto *i = qobject_cast<TScriptIcon *>(o))
        return &i->Image;
    return nullptr;
}
} // namespace

TScriptImageList::TScriptImageList(TPluginScript *PS) : QObject(PS), FPS(PS)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void TScriptImageList::Changed()
{
    if (!FPS || !FPS->Engine())
        return;
    // OnChange may be a function or the name of a global function, as with control events. The
    // image list is passed as the only argument.
    QJSValue fn = OnChange;
    QString where = QStringLiteral("OnChange");
    if (OnChange.isString()) {
        where = OnChange.toString();
        fn = FPS->Engine()->globalObject().property(where);
    }
    if (!fn.isCallable())
        return;
    QPointer<TPluginScript> ps = FPS;
    const QJSValue sender = FPS->Wrap(this);
    const QJSValue r = FPS->Guarded([&] { return fn.call({sender}); }, where);
    if (ps && r.isError())
        ps->OutputScriptError(TPluginScript::ErrorText(r), true);
}

bool TScriptImageList::CheckIndex(int Index, bool AllowEnd)
{
    // AllowEnd also accepts Count, the position just past the last image, which the insert methods
    // need.
    if (Index >= 0 && (Index < Count() || (AllowEnd && Index == Count())))
        return true;
    Raise(this, QStringLiteral("Invalid image index %1").arg(Index));
    return false;
}

// Turns a picture into entries of the list's size. It applies a mask bitmap or a key colour, cuts
// the picture into FWidth-wide columns when Split is set, and scales each piece to FWidth ×
// FHeight. An empty result means a script error has been raised.
QList<QImage> TScriptImageList::Pieces(const QJSValue &Image, const QJSValue *Mask, const int *MaskColor, bool Split)
{
    const QImage *picture = PictureOf(Image);
    if (!picture || picture->isNull()) {
        Raise(this, QStringLiteral("A TBitmap or TIcon with a picture is expected."));
        return {};
    }
    // Converted to ARGB32 so that setPixel(x, y, 0) makes a pixel fully transparent.
    QImage image = picture->convertToFormat(QImage::Format_ARGB32);
    if (Mask && !Mask->isNull() && !Mask->isUndefined()) {
        const QImage *mask = PictureOf(*Mask);
        if (mask && !mask->isNull()) {
            const QImage m = mask->convertToFormat(QImage::Format_RGB32);
            // Only the overlap of image and mask is processed: mask pixels of grey 128 or brighter
            // make the image pixel transparent, and darker ones keep it.
            for (int y = 0; y < qMin(image.height(), m.height()); ++y)
                for (int x = 0; x < qMin(image.width(), m.width()); ++x)
                    if (qGray(m.pixel(x, y)) >= 128)
                        image.setPixel(x, y, 0);
        }
    } else if (MaskColor && *MaskColor != NoneColor) {
        // clDefault takes the bottom-left pixel as the key. Alpha is forced opaque on both sides
        // of the comparison so only RGB counts, and pixels that are already transparent stay as
        // they are.
        const QRgb key = *MaskColor == DefaultColor ? image.pixel(0, image.height() - 1) | 0xFF000000u
                                                    : ColorOf(*MaskColor).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) | 0xFF000000u) == key && qAlpha(image.pixel(x, y)) > 0)
                    image.setPixel(x, y, 0);
    }
    QList<QImage> pieces;
    // Only a picture wider than one image is split, and only into whole columns. With FWidth 16, a
    // 40-pixel-wide picture gives 2 pieces and its last 8 columns are dropped; a picture 16 or 10
    // wide stays one piece.
    const int n = Split && image.width() > FWidth ? image.width() / FWidth : 1;
    for (int i = 0; i < n; ++i) {
        QImage piece = n > 1 ? image.copy(i * FWidth, 0, FWidth, image.height()) : image;
        // Pieces of any other size, including any height other than FHeight, are stretched without
        // keeping proportions.
        if (piece.size() != QSize(FWidth, FHeight))
            piece = piece.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pieces << piece;
    }
    return pieces;
}

int TScriptImageList::Add(const QJSValue &Image, const QJSValue &Mask)
{
    const QList<QImage> pieces = Pieces(Image, &Mask, nullptr, true);
    if (pieces.isEmpty())
        return -1;
    // The index of the first image added is returned; a strip adds several images.
    const int first = Count();
    Images << pieces;
    Changed();
    return first;
}

int TScriptImageList::AddIcon(const QJSValue &Image)
{
    // Icons are never split, so exactly one image is added and its index is returned.
    const QList<QImage> pieces = Pieces(Image, nullptr, nullptr, false);
    if (pieces.isEmpty())
        return -1;
    Images << pieces;
    Changed();
    return Count() - 1;
}

int TScriptImageList::AddImage(const QJSValue &Value, int Index)
{
    auto *other = qobject_cast<TScriptImageList *>(TPluginScript::ObjectOf(Value));
    if (!other) {
        Raise(this, QStringLiteral("A TImageList is expected."));
        return -1;
    }
    // The index is checked against the other list, which raises on failure.
    if (!other->CheckIndex(Index))
        return -1;
    QImage image = other->Images[Index];
    if (image.size() != QSize(FWidth, FHeight))
        image = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Images << image;
    Changed();
    return Count() - 1;
}

void TScriptImageList::AddImages(const QJSValue &Value)
{
    auto *other = qobject_cast<TScriptImageList *>(TPluginScript::ObjectOf(Value));
    if (!other) {
        Raise(this, QStringLiteral("A TImageList is expected."));
        return;
    }
    const QList<QImage> images = other->Images; // the list may be this one
    // Each image is copied into the loop variable, so scaling it leaves the source list untouched.
    for (QImage image : images) {
        if (image.size() != QSize(FWidth, FHeight))
            image = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Images << image;
    }
    Changed();
}

int TScriptImageList::AddMasked(const QJSValue &Image, int MaskColor)
{
    const QList<QImage> pieces = Pieces(Image, nullptr, &MaskColor, true);
    if (pieces.isEmpty())
        return -1;
    const int first = Count();
    Images << pieces;
    Changed();
    return first;
}

void TScriptImageList::Clear()
{
    Images.clear();
    Changed();
}

void TScriptImageList::Delete(int Index)
{
    if (!CheckIndex(Index))
        return;
    Images.removeAt(Index);
    Changed();
}

void TScriptImageList::Draw(const QJSValue &Canvas, int X, int Y, int Index, bool Enabled)
{
    auto *canvas = qobject_cast<TScriptCanvas *>(TPluginScript::ObjectOf(Canvas));
    if (!canvas) {
        Raise(this, QStringLiteral("A TCanvas is expected."));
        return;
    }
    if (!CheckIndex(Index) || !canvas->Painter())
        return;
    const QPixmap pixmap = QPixmap::fromImage(Images[Index]);
    // A disabled image is drawn from a greyed copy.
    canvas->Painter()->drawPixmap(X, Y, Enabled ? pixmap : GrayedPixmap(pixmap));
}

bool TScriptImageList::GetBitmap(int Index, const QJSValue &Image)
{
    auto *bitmap = qobject_cast<TScriptBitmap *>(TPluginScript::ObjectOf(Image));
    // Unlike GetIcon, wrong arguments give false without raising.
    if (!bitmap || Index < 0 || Index >= Count())
        return false;
    bitmap->Image = Images[Index];
    return true;
}

void TScriptImageList::GetIcon(int Index, const QJSValue &Image)
{
    QObject *o = TPluginScript::ObjectOf(Image);
    auto *icon = qobject_cast<TScriptIcon *>(o);
    auto *bitmap = qobject_cast<TScriptBitmap *>(o);
    // A TBitmap is accepted as well as a TIcon.
    if (!icon && !bitmap) {
        Raise(this, QStringLiteral("A TIcon is expected."));
        return;
    }
    if (!CheckIndex(Index))
        return;
    (icon ? icon->Image : bitmap->Image) = Images[Index];
}

void TScriptImageList::Insert(int Index, const QJSValue &Image, const QJSValue &Mask)
{
    if (!CheckIndex(Index, true))
        return;
    const QList<QImage> pieces = Pieces(Image, &Mask, nullptr, true);
    // The pieces of a strip go in from Index on in their original order, shifting later images up.
    for (int i = 0; i < pieces.size(); ++i)
        Images.insert(Index + i, pieces[i]);
    if (!pieces.isEmpty())
        Changed();
}

void TScriptImageList::InsertIcon(int Index, const QJSValue &Image)
{
    if (!CheckIndex(Index, true))
        return;
    const QList<QImage> pieces = Pieces(Image, nullptr, nullptr, false);
    if (pieces.isEmpty())
        return;
    // Icons are not split, so only one image goes in.
    Images.insert(Index, pieces.first());
    Changed();
}

void TScriptImageList::InsertMasked(int Index, const QJSValue &Image, int MaskColor)
{
    if (!CheckIndex(Index, true))
        return;
    const QList<QImage> pieces = Pieces(Image, nullptr, &MaskColor, true);
    for (int i = 0; i < pieces.size(); ++i)
        Images.insert(Index + i, pieces[i]);
    if (!pieces.isEmpty())
        Changed();
}

void TScriptImageList::Move(int CurIndex, int NewIndex)
{
    // Both indexes must name existing images; NewIndex is where the image ends up after the move.
    if (!CheckIndex(CurIndex) || !CheckIndex(NewIndex))
        return;
    if (CurIndex == NewIndex)
        return;
    Images.move(CurIndex, NewIndex);
    Changed();
}

void TScriptImageList::Replace(int Index, const QJSValue &Image, const QJSValue &Mask)
{
    if (!CheckIndex(Index))
        return;
    // The picture is not split, so a whole strip is scaled into the single replaced image.
    const QList<QImage> pieces = Pieces(Image, &Mask, nullptr, false);
    if (pieces.isEmpty())
        return;
    Images[Index] = pieces.first();
    Changed();
}

void TScriptImageList::ReplaceIcon(int Index, const QJSValue &Image)
{
    if (!CheckIndex(Index))
        return;
    const QList<QImage> pieces = Pieces(Image, nullptr, nullptr, false);
    if (pieces.isEmpty())
        return;
    Images[Index] = pieces.first();
    Changed();
}

void TScriptImageList::ReplaceMasked(int Index, const QJSValue &NewImage, int MaskColor)
{
    if (!CheckIndex(Index))
        return;
    const QList<QImage> pieces = Pieces(NewImage, nullptr, &MaskColor, false);
    if (pieces.isEmpty())
        return;
    Images[Index] = pieces.first();
    Changed();
}

void TScriptImageList::SetSize(int AWidth, int AHeight)
{
    if (AWidth <= 0 || AHeight <= 0) {
        Raise(this, QStringLiteral("Invalid image size %1x%2").arg(AWidth).arg(AHeight));
        return;
    }
    // The same size keeps the images.
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    // The stored images have the old size, so a new size clears the list.
    Images.clear();
    Changed();
}

// ---------------------------------------------------------------------------
// TScriptOpenDialog

TScriptOpenDialog::TScriptOpenDialog(TPluginScript *PS) : QObject(PS), FPS(PS), FFiles(new TScriptStringList(this))
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The Files list is a child of the dialog and is also kept from the script collector.
    QJSEngine::setObjectOwnership(FFiles, QJSEngine::CppOwnership);
}

// Converts "Name|masks|Name|masks" filter strings into Qt's "Name (masks)" form. Example: "Text
// files (*.txt)|*.txt;*.log|All|*.*" gives "Text files (*.txt *.log)" and "All (*.*)". An unpaired
// final part is ignored.
QStringList TScriptOpenDialog::NameFilters(const QString &Filter)
{
    QStringList filters;
    const QStringList parts = Filter.split(u'|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        QString name = parts[i].trimmed();
        // "Text files (*.txt)": Qt's filter reads the masks in brackets.
        const qsizetype open = name.lastIndexOf(u'(');
        // Masks shown in brackets in the name are dropped, because Qt would read them as the
        // filter's masks.
        if (open >= 0 && name.endsWith(u')'))
            name = name.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(name, masks.simplified());
    }
    return filters;
}

bool TScriptOpenDialog::Execute()
{
    QString folder = FInitialDir;
    // The starting folder is InitialDir, or else the folder of the current FileName.
    if (folder.isEmpty() && !FFileName.isEmpty())
        folder = QFileInfo(FFileName).absolutePath();
    TFileChooser dlg(QApplication::activeWindow(), FTitle.isEmpty() ? QStringLiteral("Open") : FTitle, folder);
    const QStringList filters = NameFilters(FFilter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1 and is clamped, so 0 picks the first filter and too large a
        // value picks the last.
        dlg.selectNameFilter(filters.value(qBound(1, FFilterIndex, int(filters.size())) - 1));
    }
    // Cancelling, or choosing nothing, leaves FileName, Files and FilterIndex unchanged.
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenFiles().isEmpty())
        return false;
    FFiles->Items = dlg.ChosenFiles();
    // FileName is the first chosen file, while Files holds all of them.
    FFileName = FFiles->Items.first();
    if (!filters.isEmpty())
        FFilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return true;
}

QJSValue TScriptOpenDialog::Files() { return FPS ? FPS->Wrap(FFiles) : QJSValue(QJSValue::NullValue); }

// ---------------------------------------------------------------------------

namespace {
// The constructors of the form classes.
class TScriptFormFactory : public QObject
{
    Q_OBJECT

public:
    explicit TScriptFormFactory(TPluginScript *PS) : FPS(PS) {}
    // Creates the object for a class name passed by the glue functions. All but TIcon get the
    // plug-in script as QObject parent; TIcon is made without one and wrapped with Wrap's second
    // argument set.
    Q_INVOKABLE QJSValue New(const QString &Class)
    {
        QObject *o = nullptr;
        if (Class == u"TForm")
            o = new TScriptForm(FPS);
        else if (Class == u"TEdit")
            o = new TScriptEdit(FPS);
        else if (Class == u"TMemo")
            o = new TScriptMemo(FPS);
        else if (Class == u"TRichEdit")
            o = new TScriptRichEdit(FPS);
        else if (Class == u"TButton")
            o = new TScriptButton(FPS);
        else if (Class == u"TLabel")
            o = new TScriptLabel(FPS);
        else if (Class == u"TPanel")
            o = new TScriptPanel(FPS);
        else if (Class == u"TTreeView")
            o = new TScriptTreeView(FPS);
        else if (Class == u"TOpenDialog")
            o = new TScriptOpenDialog(FPS);
        else if (Class == u"TImageList")
            o = new TScriptImageList(FPS);
        else if (Class == u"TIcon") {
            o = new TScriptIcon;
            return FPS->Wrap(o, true);
        }
        return FPS->Wrap(o);
    }

private:
    TPluginScript *FPS;
};
} // namespace

void InstallFormScriptObjects(TPluginScript &PS)
{
    auto *factory = new TScriptFormFactory(&PS);
    QJSEngine::setObjectOwnership(factory, QJSEngine::CppOwnership);
    // Scripts reach the factory only as the global __forms, and only through the glue below.
    PS.AddGlobalObject(QStringLiteral("__forms"), factory);
    QString glue;
    // Each class becomes a global function, which ignores Owner and asks the factory, plus a
    // Create alias. TForm(Self), TForm.Create(Self) and new TForm(Self) all give a new form; the
    // last works because a constructor that returns an object yields that object.
    for (const char *name : {"TForm", "TEdit", "TMemo", "TRichEdit", "TButton", "TLabel", "TPanel", "TTreeView",
                             "TOpenDialog", "TImageList", "TIcon"})
        glue += QStringLiteral("function %1(Owner) { return __forms.New('%1'); }\n%1.Create = %1;\n")
                    .arg(QLatin1String(name));
    int i = 0;
    // Align constants count from 0 in this order, matching the buckets in ArrangeAligned and the
    // 0..5 check in SetAlign.
    for (const char *name : {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        glue += QStringLiteral("var %1 = %2;\n").arg(QLatin1String(name)).arg(i++);
    i = 0;
    // Modal results count from 0, so mrOk is 1 and mrCancel 2, the value ShowModal and Close use
    // for a cancelled form.
    for (const char *name : {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo"})
        glue += QStringLiteral("var %1 = %2;\n").arg(QLatin1String(name)).arg(i++);
    // The same values as DefaultColor and NoneColor, which the masked image-list methods compare
    // against.
    glue += QStringLiteral("var clDefault = 0x20000000, clNone = 0x1FFFFFFF;\n");
    // Evaluated as a script named "forms", so the functions and variables above become globals of
    // this engine.
    PS.Engine()->evaluate(glue, QStringLiteral("forms"));
}

#include "scriptforms.moc"
