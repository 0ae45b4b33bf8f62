/*
 * Keeps every plug-in's signal connections and raises signals to them. Each Raise function packs
 * its arguments into a QVariantList and passes it to DispatchPluginSignal, which walks the
 * connections. For each matching one, TSignalEvent::Call turns the arguments into script values,
 * calls the plug-in's function, and copies the argument array and return value back. Document
 * signals share one lazily made binding object, rebound around each dispatch. Gutter painting
 * shares one canvas that is bound to the painter only while handlers run.
 */
#include "pluginsignals.h"

#include "pluginscript.h"
#include "scriptcanvas.h"

#include <QJSEngine>

#include <algorithm>

QList<TSignalEvent *> SignalEvents;

void TSignalEvent::Call(const QString &Signal, QVariantList &Args, QVariant &Result)
{
    // The name must match exactly, letter case included; a plug-in without an engine is skipped.
    if (Signal != FSignal || !FPS || !FPS->Engine())
        return;
    QJSEngine *e = FPS->Engine();
    // The function is looked up by name at every call, so reassigning the global in script changes
    // which function runs.
    QJSValue fn = e->globalObject().property(FFuncToCall);
    if (!fn.isCallable())
        return;
    // Each argument goes both as its own parameter and as an element of this array, which is
    // appended last; only the array is read back, so handlers change arguments through it.
    QJSValue array = e->newArray(uint(Args.size()));
    QJSValueList call;
    for (int i = 0; i < Args.size(); ++i) {
        const QJSValue v = FPS->ToScript(Args[i]);
        array.setProperty(quint32(i), v);
        call << v;
    }
    // With no arguments no array is passed, and nothing is read back.
    if (!Args.isEmpty())
        call << array;
    QJSValue r;
    // When the function is gone or throws, Args and Result keep what the previous handler left.
    if (!FPS->CallFunction(FFuncToCall, call, &r))
        return;
    for (int i = 0; i < Args.size(); ++i)
        Args[i] = TPluginScript::FromScript(array.property(quint32(i)));
    // Each successful handler overwrites Result, so the last one wins; undefined gives an invalid
    // QVariant.
    Result = TPluginScript::FromScript(r);
}

void DispatchPluginSignal(const QString &Name, QVariantList &Args, TPluginScript *Only, QVariant &Result)
{
    // Connections past the starting count are not reached in this dispatch. The bound check below
    // covers a handler that shrinks the list.
    const qsizetype n = SignalEvents.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= SignalEvents.size())
            break;
        TSignalEvent *e = SignalEvents[i];
        if (!Only || e->PS() == Only)
            e->Call(Name, Args, Result);
    }
}

QString TPlainSignalDocument::FileName() const
{
    return FChildForm ? FChildForm->property("FileName").toString() : QString();
}

std::function<TScriptDocumentBinding *()> MakeSignalDocumentHook;

TScriptDocumentBinding *SignalDocument()
{
    // One object for the program's whole run; C++ ownership keeps the script garbage collector
    // from deleting it.
    static TScriptDocumentBinding *doc = nullptr;
    if (!doc) {
        doc = MakeSignalDocumentHook ? MakeSignalDocumentHook() : nullptr;
        if (!doc)
            doc = new TPlainSignalDocument;
        QJSEngine::setObjectOwnership(doc, QJSEngine::CppOwnership);
    }
    return doc;
}

void RaisePluginSignal(const QString &Name, QVariant &Result)
{
    QVariantList args;
    DispatchPluginSignal(Name, args, nullptr, Result);
}

void RaiseReadySignal()
{
    QVariant r;
    RaisePluginSignal(QStringLiteral("ready"), r);
}

void RaiseExitSignal()
{
    QVariant r;
    RaisePluginSignal(QStringLiteral("exit"), r);
}

void RaiseDocumentSignal(const QString &Name, QObject *Document, QVariant &Result)
{
    TScriptDocumentBinding *doc = SignalDocument();
    QObject *outer = doc->Bound();
    doc->Bind(Document);
    QVariantList args{QVariant::fromValue<QObject *>(doc)};
    DispatchPluginSignal(Name, args, nullptr, Result);
    // A handler may raise a document signal of its own (a save from a
    // "modified" handler): the outer handlers go on with their document.
    doc->Bind(outer);
}

void RaiseKeypressSignal(QChar &Key)
{
    QVariantList args{QString(Key)};
    QVariant r;
    DispatchPluginSignal(QStringLiteral("keypress"), args, nullptr, r);
    // Only the first character counts: a handler leaving "ab" makes Key 'a'.
    const QString s = args.value(0).toString();
    if (!s.isEmpty())
        Key = s[0];
}

QString RaiseKeydownSignal(const QString &Text, int Shift)
{
    QVariantList args{Text, Shift};
    QVariant r;
    DispatchPluginSignal(QStringLiteral("keydown"), args, nullptr, r);
    return args.value(0).toString();
}

void RaiseUpdateCodeTypeSignal(int CodeType)
{
    QVariantList args{CodeType};
    QVariant r;
    DispatchPluginSignal(QStringLiteral("update_code_type"), args, nullptr, r);
}

void RaiseGutterImageSignal(int Line, int Char, const QRect &Rect, QPainter &Canvas)
{
    const QString name = QStringLiteral("gutter_image");
    // A connection from any plug-in counts, so the canvas is only made and bound when some handler
    // can receive it.
    if (std::none_of(SignalEvents.cbegin(), SignalEvents.cend(),
                     [&name](const TSignalEvent *E) { return E->Signal() == name; }))
        return;
    // Made once and rebound to each painter.
    static TScriptCanvas *canvas = new TScriptCanvas;
    canvas->Bind(&Canvas);
    QVariantList args{Line, Char, Rect.left(), Rect.top(), Rect.width(), Rect.height(),
                      QVariant::fromValue<QObject *>(canvas)};
    QVariant r;
    DispatchPluginSignal(name, args, nullptr, r);
    // Kept by a script, it draws nothing once the painting is over.
    canvas->Release();
}
