/*
 * Runs plug-in scripts in a QJSEngine, one per TPluginScript, and gives them host objects, global
 * helper functions, string lists, bitmaps and menu actions that call script functions.
 * CreateEngine must run before Wrap, CallFunction or RunMainBlock. It evaluates the proxy factory
 * that Wrap calls, so host objects answer to member names in any letter case, and it installs the
 * globals. RunMainBlock, CallFunction and action execution go through Guarded, which records the
 * plug-in folder and script position in mutex-guarded statics that a freeze report reads from
 * another thread. Dialogs and output go through the callbacks of the single PluginHost() object,
 * with stderr as the fallback where a callback is empty. ReleaseObjects stops and deletes the
 * plug-in's timers, downloads and global objects before the engine is destroyed.
 */
#include "pluginscript.h"

#include "dataactions.h"
#include "datafile.h"
#include "hooks.h"
#include "myunicode.h"
#include "paths.h"
#include "pluginhost.h"
#include "pluginloader.h"
#include "pluginsignals.h"
#include "regexprocs.h"
#include "scriptkeywatch.h"
#include "scriptobjects.h"
#include "services.h"
#include "stringprocs.h"
#include "sysprocs.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <utility>
#include <cstdio>

TPluginHost &PluginHost()
{
    // A function-local static, built on first use and shared by every plug-in; its callbacks are
    // tested before each call because any of them may be left empty.
    static TPluginHost host;
    return host;
}

// ---------------------------------------------------------------------------
// TScriptStringList

QString TScriptStringList::Text() const
{
    QString s;
    // Each line gets its own CRLF, the last one too, so ["a","b"] gives "a\r\nb\r\n" and an empty
    // list gives an empty string.
    for (const QString &line : Items)
        s += line + QStringLiteral("\r\n");
    return s;
}

void TScriptStringList::SetText(const QString &Value)
{
    QString v = Value;
    // CRLF is folded first so that it becomes a single LF and not two; a lone CR then counts as a
    // line break as well.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    Items = v.split(u'\n');
    // A final line break does not start an extra empty line: "a\r\nb\r\n" splits into ["a","b",""]
    // and the trailing "" is dropped. An empty text splits into [""] and becomes an empty list.
    if (v.endsWith(u'\n') || v.isEmpty())
        Items.removeLast();
    if (FSorted)
        Sort();
}

QString TScriptStringList::CommaText() const
{
    QStringList out;
    for (QString s : Items) {
        // Items with a comma, blank or quote, and empty items, are quoted with inner quotes
        // doubled, so ["a b","c",""] gives "\"a b\",c,\"\"". The loop variable is a copy, so Items
        // is not changed.
        if (s.contains(u',') || s.contains(u' ') || s.contains(u'"') || s.isEmpty())
            s = u'"' + s.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        out << s;
    }
    return out.join(u',');
}

void TScriptStringList::SetCommaText(const QString &Value)
{
    Items.clear();
    int i = 0;
    const int n = int(Value.size());
    // Leading blanks are skipped before each item, and a comma ends the item. ",," gives ["",""],
    // while "a," gives only ["a"] because the loop ends right after the last comma.
    while (i < n) {
        while (i < n && Value[i] == u' ')
            ++i;
        if (i >= n)
            break;
        QString item;
        if (Value[i] == u'"') {
            ++i;
            while (i < n) {
                if (Value[i] == u'"') {
                    // A doubled quote inside a quoted item stands for one quote character. A
                    // single quote closes the item.
                    if (i + 1 < n && Value[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Value[i++];
            }
            // Anything between the closing quote and the next comma is dropped.
            while (i < n && Value[i] != u',')
                ++i;
        } else {
            // An unquoted item also ends at a blank, so "a b" yields two items, "a" and "b": the
            // blanks are skipped, no comma follows, and the next pass starts a new item.
            while (i < n && Value[i] != u',' && Value[i] != u' ')
                item += Value[i++];
            while (i < n && Value[i] == u' ')
                ++i;
        }
        Items << item;
        if (i < n && Value[i] == u',')
            ++i;
    }
}

void TScriptStringList::SetSorted(bool Value)
{
    FSorted = Value;
    // Turning sorting on re-sorts at once; turning it off keeps the current order.
    if (FSorted)
        Sort();
}

int TScriptStringList::Add(const QString &S)
{
    if (!FSorted) {
        Items << S;
        return int(Items.size()) - 1;
    }
    // lower_bound, compared without regard to case, places the new string before any equal ones
    // and keeps the list ordered. The returned index is where it landed.
    const auto it = std::lower_bound(Items.begin(), Items.end(), S, [](const QString &A, const QString &B) {
        return QString::compare(A, B, Qt::CaseInsensitive) < 0;
    });
    const int index = int(it - Items.begin());
    Items.insert(index, S);
    return index;
}

void TScriptStringList::Insert(int Index, const QString &S)
{
    // Out-of-range indexes are ignored here and in Delete, Put and Exchange. Insert puts the
    // string at the given place even when the list is sorted.
    if (Index >= 0 && Index <= Items.size())
        Items.insert(Index, S);
}

void TScriptStringList::Delete(int Index)
{
    if (Index >= 0 && Index < Items.size())
        Items.removeAt(Index);
}

int TScriptStringList::IndexOf(const QString &S) const
{
    // Linear search that ignores letter case and returns the first match, or -1.
    for (int i = 0; i < Items.size(); ++i)
        if (QString::compare(Items[i], S, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TScriptStringList::Get(int Index) const
{
    // Out of range gives a null string, not an error.
    return Index >= 0 && Index < Items.size() ? Items[Index] : QString();
}

void TScriptStringList::Put(int Index, const QString &S)
{
    if (Index >= 0 && Index < Items.size())
        Items[Index] = S;
}

void TScriptStringList::Exchange(int A, int B)
{
    if (A >= 0 && B >= 0 && A < Items.size() && B < Items.size())
        Items.swapItemsAt(A, B);
}

void TScriptStringList::Sort()
{
    // The sort is stable, so strings that differ only in letter case keep their relative order.
    std::stable_sort(Items.begin(), Items.end(), [](const QString &A, const QString &B) {
        return QString::compare(A, B, Qt::CaseInsensitive) < 0;
    });
}

bool TScriptStringList::LoadFromFile(const QString &FileName)
{
    const TEncoding *enc = nullptr;
    try {
        // Any exception from reading becomes a false result; the list is changed only when the
        // whole file was read. The detected encoding is not kept.
        SetText(ReadTextFile(FileName, enc, true));
    } catch (...) {
        return false;
    }
    return true;
}

bool TScriptStringList::SaveToFile(const QString &FileName) const
{
    return WriteTextFile(Text(), FileName, EncodingFromType(2));
}

namespace {
// Codes 1 to 3 pass through; every other code becomes 0.
const TEncoding *EncodingOfCode(int Code) { return EncodingFromType(quint8(Code >= 1 && Code <= 3 ? Code : 0)); }
} // namespace

bool ReadListFileWithEncoding(const QString &FileName, int Encoding, QString &Text, QJSEngine *Engine)
{
    QFile f(FileName);
    // The file is opened once only to test that it can be read, so a missing file raises a script
    // error instead of reaching TryReadTextFile.
    if (!f.open(QIODevice::ReadOnly)) {
        // Engine is null when the caller has no engine to report to. Then the failure is only the
        // false result.
        if (Engine)
            Engine->throwError(QStringLiteral("Cannot open file \"%1\"").arg(FileName));
        return false;
    }
    f.close();
    Text = TryReadTextFile(FileName, EncodingOfCode(Encoding));
    return true;
}

bool WriteListFileWithEncoding(const QString &Text, const QString &FileName, int Encoding, QJSEngine *Engine)
{
    if (WriteTextFile(Text, FileName, EncodingOfCode(Encoding)))
        return true;
    if (Engine)
        Engine->throwError(QStringLiteral("Cannot create file \"%1\"").arg(FileName));
    return false;
}

void TScriptStringList::LoadFromFileWithEncoding(const QString &FileName, int Encoding)
{
    QString text;
    // qjsEngine gives the engine that exposes this list. The list is changed only when the read
    // succeeded.
    if (ReadListFileWithEncoding(FileName, Encoding, text, qjsEngine(this)))
        SetText(text);
}

void TScriptStringList::SaveToFileWithEncoding(const QString &FileName, int Encoding)
{
    WriteListFileWithEncoding(Text(), FileName, Encoding, qjsEngine(this));
}

int TScriptScreen::Width() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Gives 0 when there is no primary screen, and the same holds for Height.
    return s ? s->geometry().width() : 0;
}

int TScriptScreen::Height() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// ---------------------------------------------------------------------------
// TScriptBitmap

bool LoadBitmapByContent(const QString &FileName, QImage &Image)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The format comes from the first bytes and not from the file extension. peek does not move
    // the read position, so load still starts at byte 0.
    const QByteArray head = f.peek(8);
    const char *format = nullptr;
    if (head.startsWith("BM"))
        format = "BMP";
    else if (head.startsWith("\x89PNG\r\n\x1a\n"))
        format = "PNG";
    else if (head.startsWith("GIF"))
        format = "GIF";
    else if (head.startsWith("\xFF\xD8"))
        format = "JPEG";
    // Unknown content and failed decoding both leave Image unchanged.
    if (!format)
        return false;
    QImage image;
    if (!image.load(&f, format))
        return false;
    Image = image;
    return true;
}

bool TScriptBitmap::LoadFromFile(const QString &FileName) { return LoadBitmapByContent(FileName, Image); }

// ---------------------------------------------------------------------------
// TScriptAction

TScriptAction::TScriptAction(TPluginScript *PS, const QString &Method, TScriptActionEvent *Event)
    : FPS(PS), FMethod(Method), FEvent(Event)
{
}

void TScriptAction::Execute()
{
    // Nothing runs once the engine is gone or the event holds no callable function.
    if (!FPS || !FPS->Engine() || !FEvent || !FEvent->Bound())
        return;
    QJSValue fn = FEvent->Function();
    TAction *action = DataActions() ? DataActions()->FindAction(SID) : nullptr;
    // The script handler gets the registered TAction, wrapped, as its argument, or its name string
    // when the action is no longer found.
    const QJSValue sender = action ? FPS->Wrap(action) : QJSValue(SID);
    QJSValue result = FPS->Guarded([&] { return fn.call({sender}); }, FMethod);
    if (result.isError())
        FPS->OutputScriptError(TPluginScript::ErrorText(result), true);
    // A forgotten EndEditing does not leave the undo group open.
    if (FPS->EditorObject)
        QMetaObject::invokeMethod(FPS->EditorObject, "EndEditing");
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

// "Holder" arguments: {value: ...}.
void SetHeld(QJSValue &Holder, const QJSValue &Value)
{
    // A plain value passed by a script cannot be written back, so only objects receive the result.
    if (Holder.isObject())
        Holder.setProperty(QStringLiteral("value"), Value);
}

QString HeldText(const QJSValue &Holder)
{
    // Accepts either a holder object or a plain value; undefined and null give a null string.
    if (!Holder.isObject())
        return Holder.isUndefined() || Holder.isNull() ? QString() : Holder.toString();
    const QJSValue v = Holder.property(QStringLiteral("value"));
    return v.isUndefined() || v.isNull() ? QString() : v.toString();
}

// Host objects reached through a wrapped one (a property or a method's
// result) are wrapped too, once each, so that their member names ignore
// letter case as well.
const char kProxyFactory[] = R"JS((function () {
    var wrapped = new WeakMap();
    function host(v) {
        if (v === null || typeof v !== 'object' || Array.isArray(v) || typeof __host === 'undefined') return v;
        var w = wrapped.get(v);
        if (w === undefined) {
            // A plain object comes back from WrapHostObject as it is, and
            // WrapHostObject's own result passes through here again.
            wrapped.set(v, v);
            w = __host.WrapHostObject(v);
            wrapped.set(v, w);
        }
        return w;
    }
    return function (target, names) {
        function find(k) {
            if (typeof k !== 'string' || k in target) return k;
            var n = names[k.toLowerCase()];
            return n === undefined ? k : n;
        }
        function index(k) {
            return typeof k === 'string' && /^-?[0-9]+$/.test(k) ? Number(k) : undefined;
        }
        var proxy = new Proxy(target, {
            get: function (t, k) {
                if (k === '__object') return t;
                var i = index(k);
                if (i !== undefined && names.defaultget !== undefined) return host(t[names.defaultget](i));
                var v = t[find(k)];
                if (typeof v === 'function')
                    return function () { return host(v.apply(t, arguments)); };
                return host(v);
            },
            set: function (t, k, v) {
                if (v !== null && typeof v === 'object' && v.__object !== undefined) v = v.__object;
                var i = index(k);
                if (i !== undefined && names.defaultset !== undefined) t[names.defaultset](i, v);
                else t[find(k)] = v;
                return true;
            },
            has: function (t, k) { return find(k) in t; }
        });
        wrapped.set(target, proxy);
        wrapped.set(proxy, proxy);
        return proxy;
    };
})())JS";

// The globals: one function per declaration, forwarding to the host object.
const char *const kGlobalNames[] = {
    "RegexReplace", "RegexMatch", "RegexMatchAll", "Replace", "LoadFileToBitmap", "Alert", "Prompt", "Confirm",
    "ExecuteFile", "ExecuteCommand", "ExecuteCommandAnsi", "CheckIsPhpAvailable", "ExecutePhpScript",
    "BrowseForFolder", "ExtractFileName", "ExtractFileExt", "ExtractFilePath", "FileExists", "DirectoryExists",
    "_t", "DateSeparator", "TimeSeparator", "ShortDateFormat", "LongTimeFormat", "CustomSortStringList",
    "SaveStringToFile", "LoadStringFromFile", "LoadStringFromFileDetectEncoding"};

// Null-terminated lists; CreateEngine turns each name into a script variable holding its position,
// so pitInclude is 0 and pitSourceTextItem is 7.
const char *const kPhpItemTypes[] = {"pitInclude",  "pitRequire",  "pitClass",    "pitFunction", "pitVariable",
                                    "pitProperty", "pitConstant", "pitSourceTextItem", nullptr};
const char *const kPhpItemScopes[] = {"pscUnknown",  "pscPrivate", "pscPublic", "pscProtected",
                                     "pscAbstract", "pscFinal",   "pscTrait",  nullptr};

} // namespace

// ---------------------------------------------------------------------------
// TScriptGlobals

QString TScriptGlobals::RegexReplace(const QString &S, const QString &RegEx, const QString &Replacement,
                                     bool IgnoreCase)
{
    return RegexReplaceAll(S, RegEx, Replacement, IgnoreCase);
}

QString TScriptGlobals::RegexMatch(const QString &S, const QString &RegEx, bool IgnoreCase)
{
    return RegexFirstMatch(S, RegEx, IgnoreCase);
}

bool TScriptGlobals::RegexMatchAll(const QString &S, const QString &RegEx, bool IgnoreCase, QJSValue Matches,
                                   QJSValue Positions)
{
    TArrayOfArrayOfInteger offsets;
    TArrayOfArrayOfString texts;
    RegexAllMatches(S, RegEx, IgnoreCase, offsets, texts);
    // With no match the holders stay as they were and the result is false.
    if (texts.isEmpty())
        return false;
    QJSEngine *e = FPS->Engine();
    // Every row gets as many columns as the first row: shorter rows are padded with "" and 0,
    // longer rows are cut.
    const int columns = int(texts.first().size());
    QJSValue m = e->newArray(uint(texts.size())), p = e->newArray(uint(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        QJSValue rowM = e->newArray(uint(columns)), rowP = e->newArray(uint(columns));
        for (int j = 0; j < columns; ++j) {
            rowM.setProperty(quint32(j), j < texts[i].size() ? texts[i][j] : QString());
            rowP.setProperty(quint32(j), j < offsets[i].size() ? offsets[i][j] : 0);
        }
        m.setProperty(quint32(i), rowM);
        p.setProperty(quint32(i), rowP);
    }
    SetHeld(Matches, m);
    SetHeld(Positions, p);
    return true;
}

QString TScriptGlobals::Replace(const QString &AText, const QString &AFromText, const QString &AToText)
{
    // An empty search text returns the text unchanged. Any other search text has every
    // case-sensitive occurrence replaced.
    if (AFromText.isEmpty())
        return AText;
    QString s = AText;
    return s.replace(AFromText, AToText, Qt::CaseSensitive);
}

bool TScriptGlobals::LoadFileToBitmap(const QString &FileName, QJSValue BM)
{
    // ObjectOf accepts both a raw host object and a proxy made by Wrap; anything that is not a
    // bitmap gives false.
    auto *bitmap = qobject_cast<TScriptBitmap *>(TPluginScript::ObjectOf(BM));
    if (!bitmap)
        return false;
    return LoadBitmapByContent(FileName, bitmap->Image);
}

void TScriptGlobals::Alert(const QJSValue &S)
{
    // The value goes through FromScript first, so numbers, arrays and host objects are shown the
    // same way as in _t.
    const QString text = VariantToText(TPluginScript::FromScript(S));
    if (PluginHost().ShowMessage)
        PluginHost().ShowMessage(TPluginMessageKind::Plain, FPS->PluginName, text);
    else
        std::fprintf(stderr, "%s: %s\n", qPrintable(FPS->PluginName), qPrintable(text));
}

QString TScriptGlobals::Prompt(const QString &Question, const QJSValue &DefaultValue)
{
    if (!PluginHost().Input)
        return QString();
    bool ok = false;
    const QString value =
        PluginHost().Input(FPS->PluginName, Question, VariantToText(TPluginScript::FromScript(DefaultValue)), ok);
    // Cancelling, like having no Input callback, gives a null string and not the default value.
    return ok ? value : QString();
}

bool TScriptGlobals::Confirm(const QString &Message)
{
    // Without a Confirm callback the answer is always false.
    return PluginHost().Confirm && PluginHost().Confirm(FPS->PluginName, Message);
}

void TScriptGlobals::ExecuteFile(const QString &FileName, const QString &Parameters)
{
    if (PluginHost().ExecuteFile)
        PluginHost().ExecuteFile(FileName, Parameters);
}

bool TScriptGlobals::ExecuteCommand(const QString &Command, QJSValue OutputText)
{
    QString out;
    // The output is stored in the holder whatever the result; only exit code 0 counts as success.
    // The fourth argument is the only difference from ExecuteCommandAnsi.
    const int rc = RunConsoleCapture(Command, out, false, true, -1);
    SetHeld(OutputText, out);
    return rc == 0;
}

bool TScriptGlobals::ExecuteCommandAnsi(const QString &Command, QJSValue OutputText)
{
    QString out;
    const int rc = RunConsoleCapture(Command, out, false, false, -1);
    SetHeld(OutputText, out);
    return rc == 0;
}

bool TScriptGlobals::ExecutePhpScript(const QString &, const QString &, const QString &, QJSValue OutputText)
{
    // Always fails with empty output; its arguments are not used.
    SetHeld(OutputText, QString());
    return false;
}

bool TScriptGlobals::BrowseForFolder(QJSValue InitialFolder, const QString &BrowseTitle, bool MayCreateNewFolder)
{
    QString folder = HeldText(InitialFolder);
    const QString old = folder;
    const bool ok = PluginHost().BrowseForFolder && PluginHost().BrowseForFolder(folder, BrowseTitle, MayCreateNewFolder);
    // On cancel the holder gets its old value back.
    SetHeld(InitialFolder, ok ? folder : old);
    return ok;
}

QString TScriptGlobals::ExtractFileName(const QString &Path) { return DisplayPathName(Path); }

QString TScriptGlobals::ExtractFileExt(const QString &Path)
{
    // Only "/" separates folders. An extension is the text from the last dot when that dot is past
    // the last slash: "/x/f.tar.gz" gives ".gz" and "/a.b/c" gives "".
    const qsizetype slash = Path.lastIndexOf(u'/');
    const qsizetype dot = Path.lastIndexOf(u'.');
    return dot > slash ? Path.mid(dot) : QString();
}

QString TScriptGlobals::ExtractFilePath(const QString &Path)
{
    const qsizetype slash = Path.lastIndexOf(u'/');
    // The trailing slash is kept: "/x/f" gives "/x/", and a path with no slash gives an empty
    // string.
    return slash >= 0 ? Path.left(slash + 1) : QString();
}

bool TScriptGlobals::FileExists(const QString &Path)
{
    const QFileInfo fi(Path);
    // A directory does not count as a file here.
    return fi.exists() && !fi.isDir();
}

bool TScriptGlobals::DirectoryExists(const QString &Path) { return QFileInfo(Path).isDir(); }

QString TScriptGlobals::_t(const QJSValue &V) { return VariantToText(TPluginScript::FromScript(V)); }

namespace {
QString FirstSeparator(const QString &Format, QChar Fallback)
{
    // The first character that is neither a letter nor a quote is the separator: "dd.MM.yyyy"
    // gives "." and "h:mm:ss" gives ":"; the fallback is for a format made only of letters.
    for (const QChar c : Format)
        if (!c.isLetter() && c != u'\'')
            return QString(c);
    return QString(Fallback);
}
} // namespace

QString TScriptGlobals::DateSeparator() { return FirstSeparator(ShortDateFormat(), u'/'); }
QString TScriptGlobals::TimeSeparator() { return FirstSeparator(LongTimeFormat(), u':'); }
QString TScriptGlobals::ShortDateFormat() { return QLocale().dateFormat(QLocale::ShortFormat); }
QString TScriptGlobals::LongTimeFormat() { return QLocale().timeFormat(QLocale::LongFormat); }

void TScriptGlobals::CustomSortStringList(const QJSValue &SL, const QString &SortFunction)
{
    auto *list = qobject_cast<TScriptStringList *>(TPluginScript::ObjectOf(SL));
    // The comparer is looked up by name among the script's globals; a missing function or a
    // non-list argument leaves the list as it is.
    QJSValue fn = FPS->Engine()->globalObject().property(SortFunction);
    if (!list || !fn.isCallable())
        return;
    // Only a permutation of indexes is sorted, so the list stays unchanged while the script
    // compares. The script is called with (list, A, B) and reads the items itself.
    QList<int> order(list->Items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    const QJSValue target = SL;
    bool failed = false;
    std::stable_sort(order.begin(), order.end(), [&](int A, int B) {
        // After a failed call every further comparison answers false without calling the script.
        // The error is raised in the engine and the list is not reordered.
        if (failed)
            return false;
        const QJSValue r = fn.call({target, A, B});
        if (r.isError()) {
            failed = true;
            FPS->Engine()->throwError(r);
            return false;
        }
        // A negative result puts A before B; zero or positive keeps the stable order.
        return r.toInt() < 0;
    });
    if (failed)
        return;
    QStringList sorted;
    for (int i : std::as_const(order))
        sorted << list->Items[i];
    list->Items = sorted;
}

bool TScriptGlobals::SaveStringToFile(const QString &S, const QString &FName, int Encoding)
{
    // Codes outside 0 to 3 become 0, and LoadStringFromFile does the same.
    return WriteTextFile(S, FName, EncodingFromType(quint8(Encoding >= 0 && Encoding <= 3 ? Encoding : 0)));
}

QString TScriptGlobals::LoadStringFromFile(const QString &FName, int Encoding)
{
    return TryReadTextFile(FName, EncodingFromType(quint8(Encoding >= 0 && Encoding <= 3 ? Encoding : 0)));
}

QString TScriptGlobals::LoadStringFromFileDetectEncoding(const QString &FName, QJSValue Encoding)
{
    const TEncoding *enc = nullptr;
    QString text;
    try {
        // ReadTextFile detects the encoding and throws on failure. The exception text is raised as
        // a script error with an empty result.
        text = ReadTextFile(FName, enc, true);
    } catch (const std::exception &e) {
        FPS->Engine()->throwError(QString::fromUtf8(e.what()));
        return QString();
    } catch (...) {
        FPS->Engine()->throwError(QStringLiteral("Cannot read ") + FName);
        return QString();
    }
    // The holder gets the detected encoding as a number from EncodingToType, with 1 given to that
    // call as well.
    SetHeld(Encoding, int(EncodingToType(enc, 1)));
    return text;
}

// Script-owned wrappers, here and in NewBitmap and NewJSON, let the engine delete the object once
// no script refers to it.
QJSValue TScriptGlobals::NewStringList() { return FPS->Wrap(new TScriptStringList, true); }
QJSValue TScriptGlobals::WrapHostObject(const QJSValue &Value)
{
    // Non-object values, such as plain script objects, come back unchanged. A host object is
    // wrapped again with the ownership it already has.
    QObject *o = Value.toQObject();
    if (!o)
        return Value;
    return FPS->Wrap(o, QJSEngine::objectOwnership(o) == QJSEngine::JavaScriptOwnership);
}

QJSValue TScriptGlobals::NewBitmap() { return FPS->Wrap(new TScriptBitmap, true); }
QJSValue TScriptGlobals::NewJSON() { return FPS->Wrap(new TScriptableJSON, true); }

// ---------------------------------------------------------------------------
// TPluginScript

QString SanitizeActionText(const QString &Text)
{
    QString s = Text;
    // Every character other than an ASCII letter or digit becomes "_", and a leading digit is
    // replaced too: "2 Tabs" becomes "__Tabs".
    for (QChar &c : s)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            c = u'_';
    if (!s.isEmpty() && s[0].isDigit())
        s[0] = u'_';
    return s;
}

TPluginScript::TPluginScript(const QString &Name, const QString &Folder) : PluginName(Name), FPath(Folder)
{
    // The folder name is joined without a separator, so Folder must already end with one.
    PluginIniFile = Folder + QStringLiteral("plugin.ini");
    PropertiesIniFile = Folder + QStringLiteral("properties.ini");
}

std::function<void(TPluginScript &PS)> AddWindowScriptObjectsHook;

namespace {
// The plug-in whose script ran last and where: read by the freeze report on
// its own thread.
std::mutex RunningLock;
QString LastPluginFolder, LastPluginPos;
int RunningCalls = 0;

// A null Folder or Pos keeps the previous value. Delta counts the script calls now running, nested
// ones included.
void NoteScriptCall(const QString &Folder, const QString &Pos, int Delta)
{
    std::lock_guard<std::mutex> lock(RunningLock);
    if (!Folder.isNull())
        LastPluginFolder = Folder;
    if (!Pos.isNull())
        LastPluginPos = Pos;
    RunningCalls += Delta;
}
} // namespace

QString LastRunningPluginFolder()
{
    std::lock_guard<std::mutex> lock(RunningLock);
    return LastPluginFolder;
}

QString LastRunningPluginPos()
{
    std::lock_guard<std::mutex> lock(RunningLock);
    return LastPluginPos;
}

QString RunningPluginReportLine()
{
    std::lock_guard<std::mutex> lock(RunningLock);
    // An empty line while no script call is running, so a freeze outside plug-in code names no
    // plug-in.
    return RunningCalls > 0 ? PluginCrashLine(LastPluginFolder, LastPluginPos) : QString();
}

QString PluginCrashLine(const QString &Folder, const QString &Pos)
{
    QString f = Folder;
    while (f.endsWith(u'/'))
        f.chop(1);
    // The last folder name is used, at most 12 characters: "/p/MyPlugin/" gives "MyPlugin".
    f = f.mid(f.lastIndexOf(u'/') + 1).left(12);
    // Fixed columns: the marker is padded to 27 characters and the folder to another 27, then the
    // position follows.
    return QStringLiteral("00000000 +000 PLUGIN").leftJustified(27, u' ') + f.leftJustified(54 - 27, u' ') + Pos;
}

TPluginScript::~TPluginScript()
{
    // Order matters: objects are stopped and deleted while the engine still exists, then the
    // factory value is dropped before the engine that made it.
    ReleaseObjects();
    FProxyFactory = QJSValue();
    FS.reset();
}

void TPluginScript::AddGlobalObject(const QString &Name, QObject *Object)
{
    if (!FS || !Object)
        return;
    // The object becomes the plug-in's to delete in ReleaseObjects; the check keeps it from being
    // listed twice.
    if (!FOwnedObjects.contains(Object))
        FOwnedObjects << Object;
    FS->globalObject().setProperty(Name, Wrap(Object));
}

void TPluginScript::StopObjects()
{
    // Loops over copies, since killing a timer or cancelling a download may change these lists.
    // Only the objects parented to this plug-in are touched.
    for (TScriptableTimer *t : QList<TScriptableTimer *>(ScriptTimers))
        if (t->parent() == this)
            t->Kill();
    for (TScriptableDownloadThr *d : QList<TScriptableDownloadThr *>(ScriptDownloads))
        if (d->parent() == this)
            d->Cancel();
}

void TPluginScript::ReleaseObjects()
{
    // Timers and downloads are children of the plug-in: stopped first, so
    // no callback reaches the engine while it goes.
    StopObjects();
    const QObjectList children = this->children();
    for (QObject *child : children)
        if (qobject_cast<TScriptableTimer *>(child) || qobject_cast<TScriptableDownloadThr *>(child))
            delete child;
    // The list is emptied first by std::exchange and the objects are then deleted.
    qDeleteAll(std::exchange(FOwnedObjects, {}));
}

QJSValue TPluginScript::TimeOut(int MilliSeconds, const QString &OnTimer)
{
    auto *timer = new TScriptableTimer(this, OnTimer, MilliSeconds);
    // The timer is parented to the plug-in and freed with it; the script only holds a script-owned
    // handle to it.
    return Wrap(new TScriptTimerHandle(timer), true);
}

QJSValue TPluginScript::HTTPGet(const QString &Url, const QString &OnComplete)
{
    return Wrap(new TScriptableDownloadThr(this, Url, OnComplete));
}

void TPluginScript::CreateEngine()
{
    FS = std::make_unique<QJSEngine>();
    FS->installExtensions(QJSEngine::ConsoleExtension);
    FGlobals = std::make_unique<TScriptGlobals>(this);
    // Must be evaluated before the first Wrap, which calls this factory for each object it wraps.
    FProxyFactory = FS->evaluate(QString::fromLatin1(kProxyFactory));
    QJSValue global = FS->globalObject();
    global.setProperty(QStringLiteral("Script"), Wrap(this));
    const QJSValue host = Wrap(FGlobals.get());
    // The glue functions and the proxies' host() reach back to C++ through the global __host.
    global.setProperty(QStringLiteral("__host"), host);
    QString glue;
    // Each global name becomes a script function that passes its arguments on to the method of the
    // same name on __host.
    for (const char *name : kGlobalNames)
        glue += QStringLiteral("function %1() { return __host.%1.apply(null, arguments); }\n")
                    .arg(QLatin1String(name));
    // _v follows a path of keys, so _v(o, ["a", 0]) is o.a[0]. __indexed builds an array-like
    // object whose numeric keys call the named get and set methods. TStringList() and
    // TStringList.Create() both make a new list.
    glue += QStringLiteral(
        "function _v(v, ind) { var r = v; for (var i = 0; i < ind.length; i++) r = r[ind[i]]; return r; }\n"
        "function IsNull(v) { return v === null; }\n"
        "function TStringList() { return __host.NewStringList(); }\n"
        "function TBitmap() { return __host.NewBitmap(); }\n"
        "function TScriptableJSON() { return __host.NewJSON(); }\n"
        "function __indexed(o, get, set) {\n"
        "  function index(k) { return typeof k === 'string' && /^-?[0-9]+$/.test(k) ? Number(k) : undefined; }\n"
        "  return new Proxy({}, {\n"
        "    get: function (t, k) { var i = index(k); return i === undefined ? undefined : o[get](i); },\n"
        "    set: function (t, k, v) { var i = index(k); if (i !== undefined && set) o[set](i, v); return true; }\n"
        "  });\n"
        "}\n"
        "TStringList.Create = TStringList; TBitmap.Create = TBitmap; TScriptableJSON.Create = TScriptableJSON;\n");
    // The enumerations of the library items, each name its position.
    QString enums;
    for (const char *const *names : {kPhpItemTypes, kPhpItemScopes})
        for (int i = 0; names[i]; ++i)
            enums += QStringLiteral("var %1 = %2;\n").arg(QLatin1String(names[i])).arg(i);
    // The results of both evaluations are ignored, so an error here is not reported.
    FS->evaluate(enums, QStringLiteral("enumerations"));
    FS->evaluate(glue, QStringLiteral("globals"));
    AddGlobalObject(QStringLiteral("Actions"), new TScriptableActions);
    AddGlobalObject(QStringLiteral("Screen"), new TScriptScreen);
    if (AddWindowScriptObjectsHook)
        AddWindowScriptObjectsHook(*this);
}

QJSValue TPluginScript::Wrap(QObject *Object, bool ScriptOwned)
{
    // A null object, or no engine yet, gives script null.
    if (!Object || !FS)
        return QJSValue(QJSValue::NullValue);
    QJSEngine::setObjectOwnership(Object, ScriptOwned ? QJSEngine::JavaScriptOwnership : QJSEngine::CppOwnership);
    const QJSValue wrapped = FS->newQObject(Object);
    QJSValue names = FS->newObject();
    const QMetaObject *mo = Object->metaObject();
    // The name map sends lower-case names to the real ones, covering public non-constructor
    // methods and then properties. Overloads share one entry, and a property replaces a method
    // whose name differs only in case.
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() == QMetaMethod::Public && m.methodType() != QMetaMethod::Constructor) {
            const QString n = QString::fromLatin1(m.name());
            names.setProperty(n.toLower(), n);
        }
    }
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QString n = QString::fromLatin1(mo->property(i).name());
        names.setProperty(n.toLower(), n);
    }
    return FProxyFactory.call({wrapped, names});
}

QString TPluginScript::ErrorText(const QJSValue &Error)
{
    const QString line = Error.property(QStringLiteral("lineNumber")).toString();
    return QStringLiteral("Line ") + (line.isEmpty() || line == QLatin1String("undefined") ? QStringLiteral("0") : line)
           + QStringLiteral(": ") + Error.property(QStringLiteral("message")).toString();
}

QJSValue TPluginScript::Guarded(const std::function<QJSValue()> &F, const QString &Where)
{
    // Marks the plug-in as running before the call; the position is the caller's label, or "0"
    // when there is none.
    NoteScriptCall(FPath, Where.isEmpty() ? QStringLiteral("0") : Where, 1);
    ++FCallDepth;
    TScriptKeyWatch::Enter(FS.get());
    QJSValue result = F();
    TScriptKeyWatch::Leave(FS.get());
    --FCallDepth;
    // Afterwards only the position changes, to the error's line number; a successful call leaves
    // the label in place.
    NoteScriptCall(QString(), result.isError() ? result.property(QStringLiteral("lineNumber")).toString() : QString(),
                   -1);
    // An interrupt is cleared after each call so that it does not also stop the next script call.
    if (FS && FS->isInterrupted())
        FS->setInterrupted(false);
    return result;
}

bool TPluginScript::RunMainBlock(const QString &Program, const QString &FileName, QString &Error)
{
    // The position label is the script's file name without its folder.
    QJSValue result = Guarded([&] { return FS->evaluate(Program, FileName); }, QFileInfo(FileName).fileName());
    if (!result.isError())
        return true;
    FLastSourcePos = result.property(QStringLiteral("lineNumber")).toString();
    // Syntax errors are reported as "Line N:  Compile error: message"; every other error uses
    // ErrorText.
    if (result.property(QStringLiteral("name")).toString() == QLatin1String("SyntaxError"))
        Error = QStringLiteral("Line ") + FLastSourcePos + QStringLiteral(": ") + QStringLiteral(" Compile error: ")
                + result.property(QStringLiteral("message")).toString();
    else
        Error = ErrorText(result);
    return false;
}

bool TPluginScript::CallFunction(const QString &Name, const QJSValueList &Args, QJSValue *Result)
{
    if (!FS)
        return false;
    QJSValue fn = FS->globalObject().property(Name);
    // A missing or non-callable function gives false without any message.
    if (!fn.isCallable())
        return false;
    const QJSValue r = Guarded([&] { return fn.call(Args); }, Name);
    if (r.isError()) {
        FLastSourcePos = r.property(QStringLiteral("lineNumber")).toString();
        // The script error is reported here, so callers only see false.
        OutputScriptError(ErrorText(r), true);
        return false;
    }
    if (Result)
        *Result = r;
    return true;
}

QJSValue TPluginScript::ToScript(const QVariant &Value)
{
    if (!Value.isValid())
        return QJSValue();
    // Host objects are wrapped so that scripts see the same case-insensitive proxies.
    if (Value.metaType().flags() & QMetaType::PointerToQObject)
        return Wrap(Value.value<QObject *>());
    // Lists are converted one element at a time, so host objects inside them are wrapped too.
    if (Value.typeId() == QMetaType::QVariantList || Value.typeId() == QMetaType::QStringList) {
        const QVariantList list = Value.toList();
        QJSValue a = FS->newArray(uint(list.size()));
        for (int i = 0; i < list.size(); ++i)
            a.setProperty(quint32(i), ToScript(list[i]));
        return a;
    }
    return FS->toScriptValue(Value);
}

QObject *TPluginScript::ObjectOf(const QJSValue &Value)
{
    if (QObject *o = Value.toQObject())
        return o;
    // A proxy made by Wrap gives its target through the "__object" key of its get trap.
    return Value.isObject() ? Value.property(QStringLiteral("__object")).toQObject() : nullptr;
}

QVariant TPluginScript::FromScript(const QJSValue &Value)
{
    // undefined maps to an invalid QVariant, while null maps to a nullptr variant, so callers can
    // tell them apart.
    if (Value.isUndefined())
        return QVariant();
    if (Value.isNull())
        return QVariant::fromValue(nullptr);
    if (QObject *o = ObjectOf(Value))
        return QVariant::fromValue(o);
    if (Value.isArray()) {
        QVariantList list;
        const int n = Value.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i)
            list << FromScript(Value.property(quint32(i)));
        return list;
    }
    if (Value.isNumber()) {
        const double d = Value.toNumber();
        // Whole numbers below 9e15 in size become qint64: 3.0 becomes 3, while 2.5 and 1e16 stay
        // double.
        if (d == double(qint64(d)) && std::abs(d) < 9e15)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    return Value.toVariant();
}

QString TPluginScript::Status() const { return DocGetStatusText(); }
void TPluginScript::SetStatus(const QString &Text) { DocSetStatusText(Text, 0); }
double TPluginScript::DpiScale() const { return ScreenDpiScale(); }
bool TPluginScript::IsDarkTheme() const { return DarkThemeActive(); }

QString TPluginScript::RegisterAction(const QString &Category, const QString &Caption, const QString &Shortcut,
                                      const QString &Method)
{
    return RegisterActionEx(Category, Caption, Shortcut, Method, false);
}

QString TPluginScript::RegisterDocumentAction(const QString &Category, const QString &Caption,
                                              const QString &Shortcut, const QString &Method)
{
    return RegisterActionEx(Category, Caption, Shortcut, Method, true);
}

namespace {
// The bar category of the "Manage Plugins..." item ("Plugins", the twelfth
// of the main window's bar categories), which plug-in items take.
constexpr int PluginsBarCategory = 11;
} // namespace

QString TPluginScript::RegisterActionEx(const QString &Category, const QString &Caption, const QString &Shortcut,
                                        const QString &Method, bool IsDocumentAction)
{
    // Without a caption or a method nothing is registered, and the result is empty.
    if (Caption.isEmpty() || Method.isEmpty())
        return QString();
    TDataActions *module = DataActions();
    QString menu = QStringLiteral("PluginsMenu");
    if (!Category.isEmpty()) {
        // The category id is sanitized, but the shown category text is passed as given. The id is
        // recorded even when there is no actions module.
        const QString id = QStringLiteral("Plugin") + SanitizeActionText(QStringLiteral("Category__") + Category);
        if (module)
            menu = module->AddUserCategory(QStringLiteral("PluginsMenu"), id, Category, PluginsBarCategory);
        FRegisteredMenuCategories << id;
    }
    // The function is looked up once, now; a method that is not yet defined leaves the event with
    // an undefined value.
    const QJSValue function = FS ? FS->globalObject().property(Method) : QJSValue();
    auto *event = new TScriptActionEvent(this, function.isCallable() ? function : QJSValue());
    ScriptActionEvents << event;
    auto *command = new TScriptAction(this, Method, event);
    // Only the plug-in name is sanitized here: plug-in "My Tool", empty category and caption "Run"
    // give "ActPluginMy_Tool____Run".
    const QString name = QStringLiteral("ActPlugin") + SanitizeActionText(PluginName) + QStringLiteral("__") + Category
                         + QStringLiteral("__") + Caption;
    if (module) {
        // A second registration under the same name replaces the earlier action.
        if (module->FindAction(name))
            module->RemoveUserAction(name);
        // The action holds only a guarded pointer, so it does nothing once the command is deleted.
        QPointer<TScriptAction> guard(command);
        module->AddUserAction(
            menu,
            [guard](TAction &) {
                if (guard)
                    guard->Execute();
            },
            name, Caption, IsDocumentAction, Shortcut, QString(), PluginsBarCategory);
    }
    command->SID = name;
    ScriptActions << command;
    FRegisteredMenuActions << name;
    return name;
}

void TPluginScript::ConnectSignal(const QString &Signal, const QString &Method)
{
    SignalEvents << new TSignalEvent(Signal, this, Method);
}

TMemDataFile *TPluginScript::PropertiesFile()
{
    // The file is loaded on first use only if it exists. A missing file is checked again on each
    // call and never created.
    if (!FPropertiesIni && QFileInfo::exists(PropertiesIniFile))
        FPropertiesIni = std::make_unique<TMemDataFile>(PropertiesIniFile);
    return FPropertiesIni.get();
}

QString TPluginScript::ReadSetting(const QString &Name, const QString &DefaultVal)
{
    TMemDataFile *f = PropertiesFile();
    // Values live in the "Values" section; with no file the default is returned.
    return f ? f->ReadString(QStringLiteral("Values"), Name, DefaultVal) : DefaultVal;
}

void TPluginScript::WriteSetting(const QString &Name, const QString &Value)
{
    if (TMemDataFile *f = PropertiesFile()) {
        f->WriteString(QStringLiteral("Values"), Name, Value);
        // Each write is saved to disk at once; with no properties file the value is dropped.
        f->UpdateFile();
    }
}

// The next read loads the file again from disk.
void TPluginScript::ResetSettingsCache() { FPropertiesIni.reset(); }

void TPluginScript::Message(const QJSValue &Msg) { OutputMessage(QStringLiteral("Messages"), Msg.toString(), true); }

void TPluginScript::ClearMessages()
{
    if (PluginHost().ClearOutput)
        PluginHost().ClearOutput();
}

void TPluginScript::OutputMessage(const QString &Title, const QString &Msg, bool AppReady)
{
    if (PluginHost().Output)
        PluginHost().Output(Title, Msg, AppReady);
    else
        std::fprintf(stderr, "%s: %s\n", qPrintable(Title), qPrintable(Msg));
}

void TPluginScript::OutputScriptError(const QString &Err, bool AppReady)
{
    OutputPluginError(PluginName, Err, AppReady);
}
