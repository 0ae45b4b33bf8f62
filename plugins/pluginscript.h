#pragma once
// The Script object of a plug-in (TPluginScript), the global functions every
// plug-in script can call, the command object of a registered command
// (TScriptAction) and the script classes TStringList and TBitmap.
//
// Each loaded plug-in has its own QJSEngine on the main thread. Host objects
// are C++-owned QObjects that scripts see through a Proxy that ignores the
// letter case of member names (Script.message and Script.Message are the
// same). A "var" argument is a holder object {value: ...} that the host
// fills: ExecuteCommand('ls', out) leaves the output in out.value.
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TMemDataFile;
class TPluginScript;

// A list of strings that scripts make with "new TStringList()".
class TScriptStringList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString CommaText READ CommaText WRITE SetCommaText)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)

public:
    explicit TScriptStringList(QObject *Parent = nullptr) : QObject(Parent) {}
    QStringList Items;

    int Count() const { return int(Items.size()); }
    QString Text() const;
    void SetText(const QString &Value);
    QString CommaText() const;
    void SetCommaText(const QString &Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);

    Q_INVOKABLE int Add(const QString &S);
    Q_INVOKABLE void Insert(int Index, const QString &S);
    Q_INVOKABLE void Delete(int Index);
    Q_INVOKABLE void Clear() { Items.clear(); }
    Q_INVOKABLE int IndexOf(const QString &S) const;
    Q_INVOKABLE QString Get(int Index) const;
    Q_INVOKABLE void Put(int Index, const QString &S);
    Q_INVOKABLE QString Strings(int Index) const { return Get(Index); }
    Q_INVOKABLE void Exchange(int A, int B);
    Q_INVOKABLE void Sort();
    Q_INVOKABLE bool LoadFromFile(const QString &FileName);
    Q_INVOKABLE bool SaveToFile(const QString &FileName) const;
    // Encoding codes: 1 UTF-8 with BOM, 2 UTF-8 without, 3 UTF-16LE,
    // anything else ANSI. A file that cannot be read or written raises a
    // script error.
    Q_INVOKABLE void LoadFromFileWithEncoding(const QString &FileName, int Encoding);
    Q_INVOKABLE void SaveToFileWithEncoding(const QString &FileName, int Encoding);

private:
    bool FSorted = false;
};

// A string list's text read from or written to a file in the encoding of
// a code as above; false, with the script error raised on Engine (when
// there is one), when the file cannot be opened or written.
bool ReadListFileWithEncoding(const QString &FileName, int Encoding, QString &Text, QJSEngine *Engine);
bool WriteListFileWithEncoding(const QString &Text, const QString &FileName, int Encoding, QJSEngine *Engine);

// The screen (global Screen): its size in pixels.
class TScriptScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)

public:
    int Width() const;
    int Height() const;
};

// A bitmap that scripts make with "new TBitmap()" (LoadFileToBitmap fills it).
class TScriptBitmap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)

public:
    explicit TScriptBitmap(QObject *Parent = nullptr) : QObject(Parent) {}
    QImage Image;
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    Q_INVOKABLE bool LoadFromFile(const QString &FileName);
    Q_INVOKABLE bool SaveToFile(const QString &FileName) const { return Image.save(FileName, "PNG"); }
};

// Loads a BMP ("BM"), PNG, GIF ("GIF") or JPEG (FF D8) file, chosen by its
// first bytes; false for other files and on errors.
bool LoadBitmapByContent(const QString &FileName, QImage &Image);

// A command's binding to its script function, made when the command is
// registered: the function of that name then (none when there was none; a
// later assignment to the name does not change it).
class TScriptActionEvent
{
public:
    TScriptActionEvent(TPluginScript *PS, const QJSValue &Function) : FPS(PS), FFunction(Function) {}
    TPluginScript *PS() const { return FPS; }
    bool Bound() const { return FFunction.isCallable(); }
    QJSValue Function() const { return FFunction; }

private:
    TPluginScript *FPS;
    QJSValue FFunction;
};

// The link between a registered command and the script function it runs
// (through its event of ScriptActionEvents).
class TScriptAction : public QObject
{
    Q_OBJECT

public:
    TScriptAction(TPluginScript *PS, const QString &Method, TScriptActionEvent *Event);
    TPluginScript *PS() const { return FPS; }
    QString Method() const { return FMethod; }
    TScriptActionEvent *Event() const { return FEvent; }
    QString SID;
    // Runs the script function with the action's name; an error is listed
    // as "Line N: message" under "Script Errors and Warnings".
    void Execute();

private:
    TPluginScript *FPS;
    QString FMethod;
    TScriptActionEvent *FEvent;
};

// The global functions; scripts call them by name (RegexReplace, _t ...).
class TScriptGlobals : public QObject
{
    Q_OBJECT

public:
    explicit TScriptGlobals(TPluginScript *PS) : QObject(nullptr), FPS(PS) {}

    Q_INVOKABLE QString RegexReplace(const QString &S, const QString &RegEx, const QString &Replacement,
                                     bool IgnoreCase);
    Q_INVOKABLE QString RegexMatch(const QString &S, const QString &RegEx, bool IgnoreCase);
    Q_INVOKABLE bool RegexMatchAll(const QString &S, const QString &RegEx, bool IgnoreCase, QJSValue Matches,
                                   QJSValue Positions);
    Q_INVOKABLE QString Replace(const QString &AText, const QString &AFromText, const QString &AToText);
    Q_INVOKABLE bool LoadFileToBitmap(const QString &FileName, QJSValue BM);
    Q_INVOKABLE void Alert(const QJSValue &S);
    Q_INVOKABLE QString Prompt(const QString &Question, const QJSValue &DefaultValue);
    Q_INVOKABLE bool Confirm(const QString &Message);
    Q_INVOKABLE void ExecuteFile(const QString &FileName, const QString &Parameters);
    Q_INVOKABLE bool ExecuteCommand(const QString &Command, QJSValue OutputText);
    Q_INVOKABLE bool ExecuteCommandAnsi(const QString &Command, QJSValue OutputText);
    Q_INVOKABLE bool CheckIsPhpAvailable() { return false; }
    Q_INVOKABLE bool ExecutePhpScript(const QString &PhpParameters, const QString &ScriptName,
                                      const QString &ScriptParameters, QJSValue OutputText);
    Q_INVOKABLE bool BrowseForFolder(QJSValue InitialFolder, const QString &BrowseTitle, bool MayCreateNewFolder);
    Q_INVOKABLE QString ExtractFileName(const QString &Path);
    Q_INVOKABLE QString ExtractFileExt(const QString &Path);
    Q_INVOKABLE QString ExtractFilePath(const QString &Path);
    Q_INVOKABLE bool FileExists(const QString &Path);
    Q_INVOKABLE bool DirectoryExists(const QString &Path);
    Q_INVOKABLE QString _t(const QJSValue &V);
    Q_INVOKABLE QString DateSeparator();
    Q_INVOKABLE QString TimeSeparator();
    Q_INVOKABLE QString ShortDateFormat();
    Q_INVOKABLE QString LongTimeFormat();
    Q_INVOKABLE void CustomSortStringList(const QJSValue &SL, const QString &SortFunction);
    Q_INVOKABLE bool SaveStringToFile(const QString &S, const QString &FName, int Encoding);
    Q_INVOKABLE QString LoadStringFromFile(const QString &FName, int Encoding);
    Q_INVOKABLE QString LoadStringFromFileDetectEncoding(const QString &FName, QJSValue Encoding);
    Q_INVOKABLE QJSValue NewStringList();
    Q_INVOKABLE QJSValue NewBitmap();
    Q_INVOKABLE QJSValue NewJSON();
    // A host object a script reached through a wrapped one, wrapped in turn
    // (other values as they are).
    Q_INVOKABLE QJSValue WrapHostObject(const QJSValue &Value);

private:
    TPluginScript *FPS;
};

class TPluginScript : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList RegisteredMenuActions READ RegisteredMenuActions)
    Q_PROPERTY(QString Status READ Status WRITE SetStatus)
    Q_PROPERTY(QString Path READ GetPath)
    Q_PROPERTY(double DpiScale READ DpiScale)
    Q_PROPERTY(bool IsDarkTheme READ IsDarkTheme)
    Q_PROPERTY(QObject *Settings READ Settings)
    Q_PROPERTY(QObject *ProjectSettings READ ProjectSettings)
    Q_PROPERTY(QObject *IdeOptions READ IdeOptions)

public:
    // Folder with a trailing "/".
    TPluginScript(const QString &Name, const QString &Folder);
    ~TPluginScript() override;

    QString PluginName, PluginIniFile, PropertiesIniFile;
    QJSEngine *Engine() const { return FS.get(); }
    // The line of the last script error ("0" before any).
    QString LastSourcePos() const { return FLastSourcePos; }

    QStringList RegisteredMenuActions() const { return FRegisteredMenuActions; }
    QStringList RegisteredMenuCategories() const { return FRegisteredMenuCategories; }
    QString Status() const;
    void SetStatus(const QString &Text);
    double DpiScale() const;
    bool IsDarkTheme() const;

    Q_INVOKABLE QString RegisterAction(const QString &Category, const QString &Caption, const QString &Shortcut,
                                       const QString &Method);
    Q_INVOKABLE QString RegisterDocumentAction(const QString &Category, const QString &Caption,
                                               const QString &Shortcut, const QString &Method);
    Q_INVOKABLE QString GetPath() const { return FPath; }
    Q_INVOKABLE void ConnectSignal(const QString &Signal, const QString &Method);
    Q_INVOKABLE QString ReadSetting(const QString &Name, const QString &DefaultVal);
    Q_INVOKABLE void WriteSetting(const QString &Name, const QString &Value);
    Q_INVOKABLE void Message(const QJSValue &Msg);
    Q_INVOKABLE void ClearMessages();
    // A one-shot timer that calls the script function OnTimer (none when
    // empty) after MilliSeconds; the handle's Kill stops it.
    Q_INVOKABLE QJSValue TimeOut(int MilliSeconds, const QString &OnTimer);
    // Downloads Url's text and calls OnComplete with it ("" on failure).
    Q_INVOKABLE QJSValue HTTPGet(const QString &Url, const QString &OnComplete);
    // A web page in Parent (a dock panel or a widget) that talks with this
    // plug-in; OnCreated is called once it exists. Null where the program
    // has no windows.
    Q_INVOKABLE QJSValue CreateScriptableWebkit(const QJSValue &Parent, const QString &Url, const QString &OnCreated)
    {
        return CreateScriptableWebkitFunction ? CreateScriptableWebkitFunction(Parent, Url, OnCreated)
                                              : QJSValue(QJSValue::NullValue);
    }
    std::function<QJSValue(const QJSValue &Parent, const QString &Url, const QString &OnCreated)>
        CreateScriptableWebkitFunction;
    // A hidden page that runs JavaScript for this plug-in (DefaultUrl loaded
    // first). Null where the program has no windows.
    Q_INVOKABLE QJSValue CreateScriptableJsExecuter(const QString &DefaultUrl)
    {
        return CreateScriptableJsExecuterFunction ? CreateScriptableJsExecuterFunction(DefaultUrl)
                                                  : QJSValue(QJSValue::NullValue);
    }
    std::function<QJSValue(const QString &DefaultUrl)> CreateScriptableJsExecuterFunction;

    QString RegisterActionEx(const QString &Category, const QString &Caption, const QString &Shortcut,
                             const QString &Method, bool IsDocumentAction);
    void ResetSettingsCache();
    void OutputMessage(const QString &Title, const QString &Msg, bool AppReady);
    void OutputScriptError(const QString &Err, bool AppReady);

    // Makes the engine and registers the objects, classes and global
    // functions.
    void CreateEngine();
    // Evaluates the program text. Errors: Error gets "Line N: message" for
    // a run-time error or "Line N:  Compile error: message" for a syntax
    // error; false then.
    bool RunMainBlock(const QString &Program, const QString &FileName, QString &Error);
    // The script value of a host object (C++-owned, letter case ignored).
    QJSValue Wrap(QObject *Object, bool ScriptOwned = false);
    // Calls the global script function Name; false when there is none. An
    // error thrown by it is listed ("Line N: message") and gives false.
    // Ctrl+Pause stops the call.
    bool CallFunction(const QString &Name, const QJSValueList &Args, QJSValue *Result = nullptr);
    // Runs F with the Ctrl+Pause watch on this engine; Where (the function
    // or file called) is the plug-in's position for the freeze report until
    // an error gives a line.
    QJSValue Guarded(const std::function<QJSValue()> &F, const QString &Where = QString());
    // Script values from host values and back (QObject pointers are
    // wrapped; arrays and maps both ways).
    QJSValue ToScript(const QVariant &Value);
    // The host object behind a script value (a wrapped one too), or null.
    static QObject *ObjectOf(const QJSValue &Value);
    static QVariant FromScript(const QJSValue &Value);
    // "Line N: message" of an error value.
    static QString ErrorText(const QJSValue &Error);
    // Publishes a host object owned by this plug-in as the global Name
    // (freed with the plug-in).
    void AddGlobalObject(const QString &Name, QObject *Object);
    void AddOwnedObject(QObject *Object)
    {
        if (!FOwnedObjects.contains(Object))
            FOwnedObjects << Object;
    }
    // The plug-in's global Editor object (its EndEditing runs after each of
    // the plug-in's commands).
    QPointer<QObject> EditorObject;
    // The editor settings object (Script.Settings), owned by the plug-in.
    QObject *SettingsObject = nullptr;
    QObject *Settings() const { return SettingsObject; }
    // Script.ProjectSettings and Script.IdeOptions, owned by the plug-in.
    QObject *ProjectSettingsObject = nullptr, *IdeOptionsObject = nullptr;
    QObject *ProjectSettings() const { return ProjectSettingsObject; }
    QObject *IdeOptions() const { return IdeOptionsObject; }
    // Stops the plug-in's timers and cancels its downloads (they are freed
    // later): no callback calls into the engine afterwards. Safe inside a
    // callback of the plug-in.
    void StopObjects();
    // StopObjects, then frees the plug-in's objects (before its engine goes).
    void ReleaseObjects();
    // Whether a call into this plug-in's script is running now.
    bool InScriptCall() const { return FCallDepth > 0; }

private:
    TMemDataFile *PropertiesFile();

    std::unique_ptr<QJSEngine> FS;
    std::unique_ptr<TScriptGlobals> FGlobals;
    QJSValue FProxyFactory;
    QString FPath;
    QString FLastSourcePos = QStringLiteral("0");
    QStringList FRegisteredMenuActions, FRegisteredMenuCategories;
    std::unique_ptr<TMemDataFile> FPropertiesIni;
    QList<QObject *> FOwnedObjects;
    int FCallDepth = 0;
    friend class TScriptGlobals;
};

// Adds the script objects that need the program's windows to a new engine
// (Editor, Document, Documents ...); installed by the program. Default: none.
extern std::function<void(TPluginScript &PS)> AddWindowScriptObjectsHook;

// The plug-in whose script ran last (its folder and last script position),
// for the freeze and crash reports; "" before any script ran.
QString LastRunningPluginFolder();
QString LastRunningPluginPos();
// The report line of the plug-in whose script is running now ("" when none
// runs); safe on any thread.
QString RunningPluginReportLine();
// The report line "00000000 +000 PLUGIN" with the folder (12 characters at
// most) and the position in columns 27 and 54.
QString PluginCrashLine(const QString &Folder, const QString &Pos);

// "[^a-zA-Z0-9]" → "_", then a leading digit → "_".
QString SanitizeActionText(const QString &Text);
