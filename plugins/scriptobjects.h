#pragma once
// Script objects of a plug-in that need no windows: one-shot timers
// (Script.TimeOut), text downloads (Script.HTTPGet), the program's commands
// by name (global Actions) and a JSON object ("new TScriptableJSON()").
//
// Objects the host frees while a script may still hold them (a fired timer,
// a finished download) are reached through handles that hold a QPointer.
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <memory>

class TDownloadThr;
class TPluginScript;

// A single-shot timer owned by its plug-in. It lives until its callback has
// returned (a Kill inside the callback frees nothing twice) and is freed
// afterwards; unloading the plug-in stops it without a call.
class TScriptableTimer : public QObject
{
    Q_OBJECT

public:
    TScriptableTimer(TPluginScript *PS, const QString &OnComplete, int Interval);
    ~TScriptableTimer() override;
    // Stops the timer, takes it off ScriptTimers and frees it (later when
    // its callback is running). Nothing after it fired or was killed.
    void Kill();
    bool Running() const { return FTimer.isActive(); }

private:
    void Fire();
    TPluginScript *FPS;
    QString FOnComplete;
    QTimer FTimer;
    bool FDone = false;
};

// What the script holds of a timer: Kill does nothing on a fired or killed one.
class TScriptTimerHandle : public QObject
{
    Q_OBJECT

public:
    explicit TScriptTimerHandle(TScriptableTimer *Timer) : FTimer(Timer) {}
    Q_INVOKABLE void Kill();

private:
    QPointer<TScriptableTimer> FTimer;
};

// The running script timers of every plug-in.
extern QList<TScriptableTimer *> ScriptTimers;

// One download of a text that calls a script function with it (an empty
// text when the request failed or did not answer 200 or 302). Owned by its
// plug-in; unloading cancels it and no call is made.
class TScriptableDownloadThr : public QObject
{
    Q_OBJECT

public:
    // The time-out for connecting and for each wait for data.
    static constexpr int DownloadTimeoutMs = 20000;
    TScriptableDownloadThr(TPluginScript *PS, const QString &Url, const QString &OnComplete);
    ~TScriptableDownloadThr() override;
    // Asks the transfer to stop; its callback then never runs.
    void Cancel();

private:
    void Finished(TDownloadThr &Thread);
    TPluginScript *FPS;
    QString FOnCompleteMethod;
    QPointer<TDownloadThr> FThread;
};

// The downloads in progress, in start order.
extern QList<TScriptableDownloadThr *> ScriptDownloads;

// The program's commands by name (letter case ignored); a name that names
// no command does nothing and reads empty or False.
class TScriptableActions : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QStringList List() const;
    Q_INVOKABLE QString GetCaption(const QString &Actn) const;
    Q_INVOKABLE bool IsChecked(const QString &Actn) const;
    Q_INVOKABLE void SetChecked(const QString &Actn, bool Value);
    Q_INVOKABLE bool IsEnabled(const QString &Actn) const;
    Q_INVOKABLE void SetEnabled(const QString &Actn, bool Value);
    Q_INVOKABLE void Execute(const QString &Actn);
    // The command's own icon: a TBitmap, or the name of an image file, of
    // 16, 24 or 32 pixels square. Another size raises "Invalid action icon
    // size, expected " and the size of the screen's scale ("16x16" at 100 %).
    Q_INVOKABLE void SetIcon(const QString &Actn, const QJSValue &Icon);
};

// A JSON object with members in insertion order. Parse keeps the old object
// for text that is not a JSON object or nests deeper than MaxJsonDepth.
class TScriptableJSON : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxJsonDepth = 1000;
    TScriptableJSON();
    ~TScriptableJSON() override;
    Q_INVOKABLE void Parse(const QString &S);
    Q_INVOKABLE QString Stringify() const;
    // Integers and Booleans as JSON numbers and true/false; anything else
    // as its text (floating-point numbers too). The member moves to the end.
    Q_INVOKABLE void SetValue(const QString &Key, const QJSValue &Value);
    // Key is a path ("a.b[0]"); integers, Booleans and strings come back,
    // null for a missing path or another kind of value.
    Q_INVOKABLE QJSValue GetValue(const QString &Key) const;
    Q_INVOKABLE void DeleteKey(const QString &Key);
    Q_INVOKABLE bool HasKey(const QString &Key) const;
    Q_INVOKABLE int Count(const QString &ParentKey) const;
    Q_INVOKABLE QStringList Keys(const QString &ParentKey) const;
    // Reads and writes files as UTF-8 (large data stays off the script).
    Q_INVOKABLE bool LoadFromFile(const QString &FileName);
    Q_INVOKABLE bool SaveToFile(const QString &FileName) const;

private:
    struct TData;
    std::unique_ptr<TData> FData;
};
