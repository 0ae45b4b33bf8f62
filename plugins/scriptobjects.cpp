/*
 * Script-facing objects of a plug-in. One-shot timers and text downloads call a named global
 * script function through TPluginScript::Guarded and then free themselves with deleteLater. The
 * global lists ScriptTimers and ScriptDownloads hold them only until then. Program commands are
 * looked up by name, exactly and then ignoring case. The JSON object wraps an nlohmann::basic_json
 * whose objects keep insertion order and, once they have more than 16 members, find keys through a
 * lazily rebuilt hash index.
 */
#include "scriptobjects.h"

#include "dataactions.h"
#include "download.h"
#include "pluginscript.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_map>

// A timer is taken off this list when it fires, when it is killed or when it is destroyed,
// whichever comes first.
QList<TScriptableTimer *> ScriptTimers;
QList<TScriptableDownloadThr *> ScriptDownloads;

// ---------------------------------------------------------------------------
// TScriptableTimer

TScriptableTimer::TScriptableTimer(TPluginScript *PS, const QString &OnComplete, int Interval)
    : QObject(PS), FPS(PS), FOnComplete(OnComplete)
{
    // With C++ ownership the JS garbage collector never deletes the object; it ends through
    // deleteLater or when its parent plug-in is destroyed.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TScriptableTimer::Fire);
    // A negative Interval is clamped to 0, so the timer fires on the next pass of the event loop.
    FTimer.start(qMax(0, Interval));
    ScriptTimers << this;
}

TScriptableTimer::~TScriptableTimer()
{
    FTimer.stop();
    ScriptTimers.removeAll(this);
}

void TScriptableTimer::Kill()
{
    // A second Kill, or a Kill after Fire has finished, does nothing, so deleteLater is never
    // scheduled twice.
    if (FDone)
        return;
    FDone = true;
    FTimer.stop();
    ScriptTimers.removeAll(this);
    deleteLater();
}

void TScriptableTimer::Fire()
{
    if (FDone)
        return;
    FTimer.stop();
    // Until the callback returns the timer stays: a Kill inside it only
    // marks it done.
    if (!FOnComplete.isEmpty() && FPS && FPS->Engine()) {
        QJSValue fn = FPS->Engine()->globalObject().property(FOnComplete);
        if (fn.isCallable())
            FPS->Guarded([&] { return fn.call(); }, FOnComplete); // errors are swallowed
    }
    // If the callback called Kill, FDone is already set and Kill has already scheduled the
    // deletion.
    if (!FDone) {
        FDone = true;
        ScriptTimers.removeAll(this);
        deleteLater();
    }
}

void TScriptTimerHandle::Kill()
{
    if (FTimer)
        FTimer->Kill();
}

// ---------------------------------------------------------------------------
// TScriptableDownloadThr

TScriptableDownloadThr::TScriptableDownloadThr(TPluginScript *PS, const QString &Url, const QString &OnComplete)
    : QObject(PS), FPS(PS), FOnCompleteMethod(OnComplete)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    auto *thread = new TDownloadThr(DownloadTimeoutMs);
    FThread = thread;
    ScriptDownloads << this;
    thread->FURL = Url;
    // The callback holds a QPointer, so a finish reported after this object is gone is dropped.
    QPointer<TScriptableDownloadThr> self(this);
    thread->OnFinished = [self](TDownloadThr &Sender) {
        if (self)
            self->Finished(Sender);
    };
    thread->start();
}

TScriptableDownloadThr::~TScriptableDownloadThr()
{
    Cancel();
    ScriptDownloads.removeAll(this);
}

void TScriptableDownloadThr::Cancel()
{
    if (FThread) {
        // OnFinished is cleared before the cancel, so a cancelled transfer never reaches Finished.
        FThread->OnFinished = nullptr;
        FThread->Cancel();
    }
}

void TScriptableDownloadThr::Finished(TDownloadThr &Thread)
{
    // Ignores a report from a thread that is no longer the current transfer.
    if (&Thread != FThread.data())
        return;
    const QString text = Thread.FOutput;
    // FThread is cleared before the script runs, so a later Cancel, including the one in the
    // destructor, leaves the finished thread alone.
    FThread = nullptr;
    if (!FOnCompleteMethod.isEmpty() && FPS && FPS->Engine()) {
        QJSValue fn = FPS->Engine()->globalObject().property(FOnCompleteMethod);
        if (fn.isCallable())
            FPS->Guarded([&] { return fn.call({text}); }, FOnCompleteMethod); // errors are swallowed
    }
    ScriptDownloads.removeAll(this);
    deleteLater();
}

// ---------------------------------------------------------------------------
// TScriptableActions

namespace {
// The exact lookup comes first; the case-insensitive scan then returns the first match in
// AllActions order.
TAction *FindActionNoCase(const QString &Name)
{
    TDataActions *module = DataActions();
    if (!module)
        return nullptr;
    if (TAction *a = module->FindAction(Name))
        return a;
    for (TAction *a : module->AllActions())
        if (a->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}
} // namespace

QStringList TScriptableActions::List() const
{
    QStringList names;
    if (TDataActions *module = DataActions())
        for (TAction *a : module->AllActions())
            if (a->Name().startsWith(QLatin1String("Act")))
                names << a->Name();
    return names;
}

QString TScriptableActions::GetCaption(const QString &Actn) const
{
    const TAction *a = FindActionNoCase(Actn);
    // Every '&' is removed from the caption, so "&Open" reads "Open".
    return a ? QString(a->Caption()).remove(u'&') : QString();
}

bool TScriptableActions::IsChecked(const QString &Actn) const
{
    const TAction *a = FindActionNoCase(Actn);
    return a && a->Checked();
}

void TScriptableActions::SetChecked(const QString &Actn, bool Value)
{
    // SetChecked makes the action checkable, so its menu items and buttons
    // show the state.
    if (TAction *a = FindActionNoCase(Actn))
        a->SetChecked(Value);
}

bool TScriptableActions::IsEnabled(const QString &Actn) const
{
    const TAction *a = FindActionNoCase(Actn);
    return a && a->Enabled();
}

void TScriptableActions::SetEnabled(const QString &Actn, bool Value)
{
    if (TAction *a = FindActionNoCase(Actn))
        a->SetEnabled(Value);
}

void TScriptableActions::Execute(const QString &Actn)
{
    TAction *a = FindActionNoCase(Actn);
    if (a && a->CanExecute())
        a->Execute();
}

void TScriptableActions::SetIcon(const QString &Actn, const QJSValue &Icon)
{
    QJSEngine *engine = qjsEngine(this);
    QImage image;
    // A TBitmap gives its image directly and a string is loaded as a file by its content. Any
    // other value leaves a null 0x0 image, which then fails the size check below.
    if (auto *bitmap = qobject_cast<TScriptBitmap *>(TPluginScript::ObjectOf(Icon)))
        image = bitmap->Image;
    else if (Icon.isString() && !LoadBitmapByContent(Icon.toString(), image)) {
        if (engine)
            engine->throwError(QStringLiteral("Cannot load the icon \"%1\"").arg(Icon.toString()));
        return;
    }
    const int w = image.width(), h = image.height();
    if (w != h || (w != 16 && w != 24 && w != 32)) {
        // The size of the screen's scale: 16 at 100 %, 24 at 150 %, 32 from 200 %.
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        // For example, a ratio of 1.25 expects 16, 1.5 expects 24 and 2.0 expects 32.
        const int expected = ratio >= 2.0 ? 32 : ratio >= 1.5 ? 24 : 16;
        if (engine)
            engine->throwError(QStringLiteral("Invalid action icon size, expected %1x%1").arg(expected));
        return;
    }
    // The action is looked up only after the icon passed its checks, so a bad icon raises an error
    // even for an unknown name.
    TAction *a = FindActionNoCase(Actn);
    if (!a)
        return;
    // The icon is handed to the action as PNG-encoded bytes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    a->SetIconData(png);
}

// ---------------------------------------------------------------------------
// TScriptableJSON

namespace {

// The members of a JSON object in insertion order, found through a hash
// index once an object has more than a few members (a plain ordered map
// looks every key up linearly, so a large object took quadratic time).
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct TIndexedOrderedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>
{
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using key_type = Key;
    using size_type = typename Base::size_type;
    using value_type = typename Base::value_type;
    // Maps with up to this many members are scanned linearly and never build an index.
    static constexpr size_t Small = 16;
    // Stale means "not found" when Position returns it and "index out of date" when it is stored
    // in FIndexed.
    static constexpr size_t Stale = size_t(-1);

    TIndexedOrderedMap() = default;
    explicit TIndexedOrderedMap(const Allocator &A) : Base(A) {}
    template <class It> TIndexedOrderedMap(It First, It Last, const Allocator &A = Allocator()) : Base(First, Last, A) {}
    TIndexedOrderedMap(std::initializer_list<value_type> Init, const Allocator &A = Allocator()) : Base(Init, A) {}
    // Copies and moves take only the members; the index starts stale and is rebuilt by the next
    // lookup on a large map.
    TIndexedOrderedMap(const TIndexedOrderedMap &Other) : Base(Other) {}
    TIndexedOrderedMap(TIndexedOrderedMap &&Other) noexcept : Base(std::move(Other)) { Other.FIndexed = Stale; }
    TIndexedOrderedMap &operator=(const TIndexedOrderedMap &Other)
    {
        Base::operator=(Other);
        FIndexed = Stale;
        return *this;
    }
    TIndexedOrderedMap &operator=(TIndexedOrderedMap &&Other) noexcept
    {
        Base::operator=(std::move(Other));
        FIndexed = Stale;
        Other.FIndexed = Stale;
        return *this;
    }

    // FIndexed holds the size the index was built for, and any other size forces a full rebuild.
    // For example, a 20-member map with FIndexed 20 keeps its index through emplace, which appends
    // the new key, while an erase sets Stale, so the next lookup rebuilds the index from all
    // members.
    size_t Position(const Key &K) const
    {
        const size_t n = this->size();
        if (n <= Small) {
            for (size_t i = 0; i < n; ++i)
                if (Container::operator[](i).first == K)
                    return i;
            return Stale;
        }
        if (FIndexed != n) {
            FIndex.clear();
            FIndex.reserve(n);
            for (size_t i = 0; i < n; ++i)
                FIndex.emplace(Container::operator[](i).first, i);
            FIndexed = n;
        }
        const auto it = FIndex.find(K);
        return it == FIndex.end() ? Stale : it->second;
    }

    std::pair<iterator, bool> emplace(const key_type &K, T &&V)
    {
        const size_t i = Position(K);
        if (i != Stale)
            return {this->begin() + std::ptrdiff_t(i), false};
        // This is read before the append: only an index that was current is extended, otherwise it
        // stays stale for Position to rebuild.
        const bool indexed = FIndexed == this->size();
        // Growing here, with capacity doubled and at least 4, comes before emplace_back, so the
        // vector never reallocates on its own.
        if (this->size() == this->capacity())
            Grow(std::max<size_t>(4, this->capacity() * 2));
        Container::emplace_back(K, std::forward<T>(V));
        if (indexed) {
            FIndex.emplace(K, this->size() - 1);
            FIndexed = this->size();
        }
        return {std::prev(this->end()), true};
    }
    template <class KeyType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<KeyType>, Key>>>
    std::pair<iterator, bool> emplace(KeyType &&K, T &&V)
    {
        return emplace(Key(std::forward<KeyType>(K)), std::forward<T>(V));
    }
    // A missing key is inserted with a default value, as std::map does.
    T &operator[](const key_type &K) { return emplace(K, T{}).first->second; }
    template <class KeyType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<KeyType>, Key>>>
    T &operator[](KeyType &&K)
    {
        return emplace(Key(std::forward<KeyType>(K)), T{}).first->second;
    }
    // The const form cannot insert, so a missing key throws std::out_of_range through at.
    const T &operator[](const key_type &K) const { return at(K); }
    T &at(const key_type &K)
    {
        const size_t i = Position(K);
        if (i == Stale)
            throw std::out_of_range("key not found");
        return Container::operator[](i).second;
    }
    const T &at(const key_type &K) const
    {
        const size_t i = Position(K);
        if (i == Stale)
            throw std::out_of_range("key not found");
        return Container::operator[](i).second;
    }
    iterator find(const key_type &K)
    {
        const size_t i = Position(K);
        return i == Stale ? this->end() : this->begin() + std::ptrdiff_t(i);
    }
    const_iterator find(const key_type &K) const
    {
        const size_t i = Position(K);
        return i == Stale ? this->end() : this->begin() + std::ptrdiff_t(i);
    }
    size_type count(const key_type &K) const { return Position(K) == Stale ? 0 : 1; }
    bool contains(const key_type &K) const { return Position(K) != Stale; }
    size_type erase(const key_type &K)
    {
        // Erasing shifts the positions of later members, so the index is marked stale.
        FIndexed = Stale;
        return Base::erase(K);
    }
    iterator erase(iterator Pos)
    {
        FIndexed = Stale;
        return Base::erase(Pos);
    }
    iterator erase(iterator First, iterator Last)
    {
        FIndexed = Stale;
        return Base::erase(First, Last);
    }
    // Both inserts go through emplace, so an existing key is kept and the index stays in step.
    std::pair<iterator, bool> insert(value_type &&Value) { return emplace(Value.first, std::move(Value.second)); }
    std::pair<iterator, bool> insert(const value_type &Value)
    {
        T copy = Value.second;
        return emplace(Value.first, std::move(copy));
    }

    // A vector of pairs with a const key copies its elements when it grows,
    // because their move may throw: every value's whole tree was copied and
    // freed again at each growth. Here the keys are copied and the values
    // moved (a move leaves null behind and allocates nothing).
    void Grow(size_t Capacity)
    {
        Container grown;
        grown.reserve(Capacity);
        for (auto &member : static_cast<Container &>(*this))
            grown.emplace_back(member.first, std::move(member.second));
        Container::swap(grown);
    }

    mutable std::unordered_map<Key, size_t> FIndex;
    mutable size_t FIndexed = Stale;
};

} // namespace

using TOrderedJson = nlohmann::basic_json<TIndexedOrderedMap>;

struct TScriptableJSON::TData
{
    // The object starts empty, so Stringify gives "{}" before any Parse or SetValue.
    TOrderedJson Object = TOrderedJson::object();
};

TScriptableJSON::TScriptableJSON() : FData(std::make_unique<TData>()) {}
TScriptableJSON::~TScriptableJSON() = default;

namespace {

// The deepest nesting of arrays and objects in Text (strings skipped).
int NestingDepth(const QByteArray &Text, int Limit)
{
    // Brackets are counted only outside strings, and a backslash skips the next character so \"
    // does not end a string. "[[1]]" gives 2, while ["["] gives 1. The scan returns as soon as the
    // depth passes Limit.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > Limit)
                return deepest;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

QString ToText(const TOrderedJson &J) { return QString::fromStdString(J.dump()); }

// The value a path ("a.b[0]", member names and array indexes) leads to.
const TOrderedJson *Walk(const TOrderedJson &Root, const QString &Path)
{
    const TOrderedJson *j = &Root;
    qsizetype i = 0;
    const qsizetype n = Path.size();
    bool first = true;
    while (i < n) {
        // A bracket needs an array and a non-negative index inside it: "[x]", "[-1]" and "[5]" on
        // a 3-element array all yield null.
        if (Path[i] == u'[') {
            const qsizetype close = Path.indexOf(u']', i);
            if (close < 0 || !j->is_array())
                return nullptr;
            bool ok = false;
            const qsizetype index = Path.mid(i + 1, close - i - 1).toLongLong(&ok);
            if (!ok || index < 0 || size_t(index) >= j->size())
                return nullptr;
            j = &(*j)[size_t(index)];
            i = close + 1;
            first = false;
            continue;
        }
        // After the first step, every member name must be preceded by a dot, so "a.b" walks and
        // "a]b" fails.
        if (!first) {
            if (Path[i] != u'.')
                return nullptr;
            ++i;
        }
        qsizetype end = i;
        while (end < n && Path[end] != u'.' && Path[end] != u'[')
            ++end;
        const std::string name = Path.mid(i, end - i).toStdString();
        if (!j->is_object())
            return nullptr;
        const auto it = j->find(name);
        if (it == j->end())
            return nullptr;
        j = &*it;
        i = end;
        first = false;
    }
    return j;
}

const TOrderedJson *Member(const TOrderedJson &Root, const QString &Key)
{
    const auto it = Root.find(Key.toStdString());
    return it == Root.end() ? nullptr : &*it;
}

} // namespace

void TScriptableJSON::Parse(const QString &S)
{
    const QByteArray utf8 = S.toUtf8();
    // Text that nests too deeply is rejected before it is parsed, and the old object is kept.
    if (NestingDepth(utf8, MaxJsonDepth) > MaxJsonDepth)
        return;
    // With exceptions off, invalid text yields a discarded value, which is not an object, so the
    // old object stays.
    TOrderedJson j = TOrderedJson::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (j.is_object())
        FData->Object = std::move(j);
}

QString TScriptableJSON::Stringify() const { return ToText(FData->Object); }

void TScriptableJSON::SetValue(const QString &Key, const QJSValue &Value)
{
    const std::string key = Key.toStdString();
    // The member is erased first, because assigning through operator[] to an existing key keeps
    // its old position.
    FData->Object.erase(key);
    TOrderedJson v;
    // A number is stored as an integer only if it is whole and within about ±9.2e18: 3 becomes 3,
    // while 2.5, 1e19 and NaN become their text. Null and undefined become an empty string.
    if (Value.isBool())
        v = Value.toBool();
    else if (Value.isNumber() && Value.toNumber() == double(qint64(Value.toNumber()))
             && std::abs(Value.toNumber()) < 9.2e18)
        v = qint64(Value.toNumber());
    else if (Value.isNull() || Value.isUndefined())
        v = std::string();
    else
        v = Value.toString().toStdString();
    FData->Object[key] = std::move(v);
}

QJSValue TScriptableJSON::GetValue(const QString &Key) const
{
    const TOrderedJson *j = Walk(FData->Object, Key);
    if (!j)
        return QJSValue(QJSValue::NullValue);
    // Integers that fit in an int come back as int; larger ones come back as double, which is
    // exact only up to 2^53.
    if (j->is_number_integer()) {
        const qint64 v = j->get<qint64>();
        if (v >= INT_MIN && v <= INT_MAX)
            return QJSValue(int(v));
        return QJSValue(double(v));
    }
    if (j->is_boolean())
        return QJSValue(j->get<bool>());
    if (j->is_string())
        return QJSValue(QString::fromStdString(j->get<std::string>()));
    // Floating-point numbers, arrays, objects and JSON null all come back as null.
    return QJSValue(QJSValue::NullValue);
}

// Unlike GetValue, DeleteKey, HasKey, Count and Keys treat the key as a top-level member name, not
// a path.
void TScriptableJSON::DeleteKey(const QString &Key) { FData->Object.erase(Key.toStdString()); }

bool TScriptableJSON::HasKey(const QString &Key) const { return Member(FData->Object, Key) != nullptr; }

int TScriptableJSON::Count(const QString &ParentKey) const
{
    // An empty ParentKey means the root; a member that is not an object counts as 0.
    const TOrderedJson *j = ParentKey.isEmpty() ? &FData->Object : Member(FData->Object, ParentKey);
    return j && j->is_object() ? int(j->size()) : 0;
}

QStringList TScriptableJSON::Keys(const QString &ParentKey) const
{
    QStringList keys;
    const TOrderedJson *j = ParentKey.isEmpty() ? &FData->Object : Member(FData->Object, ParentKey);
    if (j && j->is_object())
        for (auto it = j->begin(); it != j->end(); ++it)
            keys << QString::fromStdString(it.key());
    return keys;
}

bool TScriptableJSON::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // The depth guard is the same as in Parse. The result is false for an unreadable file, text
    // that nests too deeply or a value that is not an object, and the old object is kept in each
    // case.
    if (NestingDepth(bytes, MaxJsonDepth) > MaxJsonDepth)
        return false;
    TOrderedJson j = TOrderedJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!j.is_object())
        return false;
    FData->Object = std::move(j);
    return true;
}

bool TScriptableJSON::SaveToFile(const QString &FileName) const
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string s = FData->Object.dump();
    // The result is true only if every byte of the compact dump was written.
    return f.write(s.data(), qint64(s.size())) == qint64(s.size());
}
