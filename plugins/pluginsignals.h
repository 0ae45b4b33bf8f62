#pragma once
// The signals plug-in scripts connect to (Script.ConnectSignal): 27 names,
// raised by the program at fixed points. A handler is called with the
// signal's arguments and, last, the argument array itself: writing args[i]
// changes what the next handler receives and what the program reads back.
// The handler's return value is the Result (the last handler's wins).
#include <QList>
#include <QPainter>
#include <QRect>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class TPluginScript;

class TSignalEvent
{
public:
    TSignalEvent(const QString &Signal, TPluginScript *PS, const QString &FuncToCall)
        : FSignal(Signal), FFuncToCall(FuncToCall), FPS(PS) {}
    QString Signal() const { return FSignal; }
    QString FuncToCall() const { return FFuncToCall; }
    TPluginScript *PS() const { return FPS; }
    // Calls the function when Signal equals this connection's name exactly;
    // Args may change; Result becomes the return value (invalid for
    // undefined).
    void Call(const QString &Signal, QVariantList &Args, QVariant &Result);

private:
    QString FSignal, FFuncToCall;
    TPluginScript *FPS;
};

// Every connection of every plug-in, in connection order.
extern QList<TSignalEvent *> SignalEvents;

// Raises Name to every plug-in (Only null) or to Only. The connections are
// taken by position up to the count at the start, the count checked again
// at every step.
void DispatchPluginSignal(const QString &Name, QVariantList &Args, TPluginScript *Only, QVariant &Result);

// A script object bound to one document window (none: the object follows
// the active document). The document signals pass one such object, bound to
// the document the signal concerns during its dispatch (and back to the
// outer one after a nested dispatch).
class TScriptDocumentBinding : public QObject
{
    Q_OBJECT

public:
    virtual void Bind(QObject *Document) { FChildForm = Document; }
    QObject *Bound() const { return FChildForm; }

protected:
    QPointer<QObject> FChildForm;
};

// The signals' document object where no document windows exist (the
// plug-ins' own tests): its one property is the bound object's FileName.
class TPlainSignalDocument : public TScriptDocumentBinding
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName)

public:
    QString FileName() const;
};

// Makes the signals' document object; installed by the program with its
// document windows. Default: a TPlainSignalDocument.
extern std::function<TScriptDocumentBinding *()> MakeSignalDocumentHook;
TScriptDocumentBinding *SignalDocument();

void RaisePluginSignal(const QString &Name, QVariant &Result);
void RaiseReadySignal();
void RaiseExitSignal();
void RaiseDocumentSignal(const QString &Name, QObject *Document, QVariant &Result);
// Key: the typed character; an empty value left by the handlers changes
// nothing, else its first character replaces Key.
void RaiseKeypressSignal(QChar &Key);
// Text: what the key types (empty when nothing); Shift 1, Alt 2, Ctrl 4.
// Returns the text the handlers left.
QString RaiseKeydownSignal(const QString &Text, int Shift);
void RaiseUpdateCodeTypeSignal(int CodeType);
// A line's own gutter image slot (Rect) is painted: the handlers get Line,
// Char, the slot's left, top, width and height, and a canvas that draws on
// Canvas during the call only. Nothing is made when no handler is connected.
void RaiseGutterImageSignal(int Line, int Char, const QRect &Rect, QPainter &Canvas);
