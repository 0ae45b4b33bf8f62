/*
 * Holds a snippet library as a tree: folders carry snippets and subfolders, persisted as one XML
 * file with a ".bak" copy, beside flat code collections kept in files of their own. Titles within
 * one collection are unique and lose every "\", which FolderPath and FindFolderByPath use as
 * separator. The property tables tell the XML layer which fields to read and write. Loading checks
 * the text with a stream reader (root element, nesting depth) before SetXML fills the tree; saving
 * first copies a parsable current file to the backup. ExpandSnippetPrompts fills
 * "%[prompt]=[default]%" placeholders through a callback.
 */
#include "snippetlibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Written in front of the tree's XML on every save.
const QString XmlDeclaration = QStringLiteral("<?xml version = \"1.0\"?>");

// A text property written a second time between dots: reading "." + text +
// "." sets the text; any other value is ignored.
template <class C>
PropertyDescriptor DottedProperty(const QString &Name, QString C::*Member)
{
    // For Contents1 "ab" the stored value is ".ab."; reading ".." gives an empty text, while "."
    // or "ab" changes nothing.
    PropertyDescriptor d;
    d.Name = Name;
    d.Kind = TPropertyKind::String;
    d.Get = [Member](const TXMLObject &o) {
        return QVariant(QLatin1Char('.') + static_cast<const C &>(o).*Member + QLatin1Char('.'));
    };
    d.Set = [Member](TXMLObject &o, const QVariant &v) {
        const QString s = v.toString();
        if (s.size() >= 2 && s.startsWith(QLatin1Char('.')) && s.endsWith(QLatin1Char('.')))
            static_cast<C &>(o).*Member = s.mid(1, s.size() - 2);
    };
    return d;
}

// Exact, case-sensitive comparison; Except is skipped so an item never conflicts with itself.
// Gives the first index or -1.
template <class Collection, class Item>
int IndexOfTitle(const Collection &C, const QString &Title, const Item *Except)
{
    for (int i = 0; i < C.Count(); ++i)
        if (C.At(i) != Except && C.At(i)->Title == Title)
            return i;
    return -1;
}

// Each folder's own snippets follow those of its subfolders, folders in order: for top-level A
// holding B, then C, the order is B's, A's, C's. Every frame pushed for a folder's subfolders
// pairs with one pending folder. With CallWordOnly, snippets with an empty CallWord are left out.
void CollectSnippets(const TFolderCollection &Folders, bool CallWordOnly, QList<TSnippetCollectionItem *> &Out)
{
    // Iterative, so that no nesting depth can exhaust the stack.
    struct Frame
    {
        const TFolderCollection *C;
        int I;
    };
    QList<Frame> stack{{&Folders, 0}};
    QList<const TFolderCollectionItem *> pending; // folders whose own snippets follow their subfolders'
    while (!stack.isEmpty()) {
        Frame &f = stack.last();
        if (f.I >= f.C->Count()) {
            stack.removeLast();
            // Popping a subfolder frame finishes its folder; the top-level frame has no pending
            // folder, hence the empty-stack check.
            if (!pending.isEmpty() && !stack.isEmpty()) {
                const TFolderCollectionItem *folder = pending.takeLast();
                for (int s = 0; s < folder->Snippets.Count(); ++s)
                    if (!CallWordOnly || !folder->Snippets.At(s)->CallWord.isEmpty())
                        Out << folder->Snippets.At(s);
            }
            continue;
        }
        const TFolderCollectionItem *folder = f.C->At(f.I++);
        pending << folder;
        stack.append({folder->SubFolders.get(), 0});
    }
}

} // namespace

// "a\b" becomes "ab".
QString StripPathDelimiters(const QString &Title)
{
    QString t = Title;
    t.remove(QLatin1Char('\\'));
    return t;
}

// ---------------------------------------------------------------------------

const QList<PropertyDescriptor> &TSnippetCollectionItem::Properties() const
{
    using C = TSnippetCollectionItem;
    using K = TPropertyKind;
    // One static table shared by every snippet; Contents1 and Contents2 appear twice, plain and
    // dotted.
    static const QList<PropertyDescriptor> table{
        FieldProperty("Title", K::String, &C::Title),
        FieldProperty("Contents1", K::String, &C::Contents1),
        FieldProperty("Contents2", K::String, &C::Contents2),
        FieldProperty("ShCut", K::Integer, &C::ShCut),
        FieldProperty("CallWord", K::String, &C::CallWord),
        DottedProperty("Contents1Ex", &C::Contents1),
        DottedProperty("Contents2Ex", &C::Contents2),
    };
    return table;
}

TFolderCollectionItem *TSnippetCollectionItem::Folder() const
{
    auto *c = static_cast<TSnippetCollection *>(Collection());
    return c ? c->Owner : nullptr;
}

bool TSnippetCollection::SnippetExists(const QString &Title) const
{
    return IndexOfTitle<TSnippetCollection, TSnippetCollectionItem>(*this, Title, nullptr) >= 0;
}

// Null when the given title or its stripped form already exists, e.g. "a\b" when "ab" exists; the
// stripped title is stored.
TSnippetCollectionItem *TSnippetCollection::AddSnippet(const QString &Title, const QString &Contents1, int ShCut,
                                                       const QString &CallWord, const QString &Contents2)
{
    const QString title = StripPathDelimiters(Title);
    if (SnippetExists(Title) || SnippetExists(title))
        return nullptr;
    auto *s = static_cast<TSnippetCollectionItem *>(Add());
    s->Title = title;
    s->Contents1 = Contents1;
    s->Contents2 = Contents2;
    s->ShCut = ShCut;
    s->CallWord = CallWord;
    return s;
}

// The Owner back-pointers let Parent() and Folder() climb from a collection to the folder holding
// it.
TFolderCollectionItem::TFolderCollectionItem() : SubFolders(std::make_unique<TFolderCollection>())
{
    SubFolders->Owner = this;
    Snippets.Owner = this;
}

// Subfolders are moved into all, and each moved folder's subfolders after them, by index since
// push_back may reallocate; the folders themselves stay put, so sub stays valid. When all is
// destroyed, every folder's SubFolders is already empty.
TFolderCollectionItem::~TFolderCollectionItem()
{
    // Deep trees are taken apart into one flat list first, so that freeing
    // them needs no recursion.
    std::vector<std::unique_ptr<TXMLCollectionItem>> all;
    while (SubFolders->Count() > 0)
        all.push_back(SubFolders->Take(SubFolders->Count() - 1));
    for (size_t i = 0; i < all.size(); ++i) {
        TFolderCollection &sub = *static_cast<TFolderCollectionItem *>(all[i].get())->SubFolders;
        while (sub.Count() > 0)
            all.push_back(sub.Take(sub.Count() - 1));
    }
}

// SubFolders sits behind a pointer, so its descriptor is made by hand with an accessor returning
// that collection; the table is built once.
const QList<PropertyDescriptor> &TFolderCollectionItem::Properties() const
{
    using C = TFolderCollectionItem;
    using K = TPropertyKind;
    static const QList<PropertyDescriptor> table = [] {
        QList<PropertyDescriptor> t{
            FieldProperty("Title", K::String, &C::Title),
            FieldProperty("Expanded", K::Enumeration, &C::Expanded),
            ObjectProperty("Snippets", &C::Snippets),
        };
        PropertyDescriptor sub;
        sub.Name = QStringLiteral("SubFolders");
        sub.Kind = K::Collection;
        sub.Collection = [](TXMLObject &o) -> TXMLCollection * { return static_cast<C &>(o).SubFolders.get(); };
        t << sub;
        return t;
    }();
    return table;
}

TFolderCollectionItem *TFolderCollectionItem::Parent() const
{
    auto *c = static_cast<TFolderCollection *>(Collection());
    return c ? c->Owner : nullptr;
}

// True when Other is this folder or lies anywhere below it, found by climbing Other's parents.
bool TFolderCollectionItem::Contains(const TFolderCollectionItem *Other) const
{
    for (const TFolderCollectionItem *f = Other; f; f = f->Parent())
        if (f == this)
            return true;
    return false;
}

// The item class is named directly: making an item to ask its name would
// make a folder collection again.
TFolderCollection::TFolderCollection()
    : TXMLCollection({QStringLiteral("TFolderCollectionItem"),
                      [] { return std::unique_ptr<TXMLCollectionItem>(new TFolderCollectionItem()); }})
{
}

bool TFolderCollection::FolderExists(const QString &Title) const
{
    return IndexOfTitle<TFolderCollection, TFolderCollectionItem>(*this, Title, nullptr) >= 0;
}

// Same rules as AddSnippet: null on a duplicate raw or stripped title.
TFolderCollectionItem *TFolderCollection::AddFolder(const QString &Title)
{
    const QString title = StripPathDelimiters(Title);
    if (FolderExists(Title) || FolderExists(title))
        return nullptr;
    auto *f = static_cast<TFolderCollectionItem *>(Add());
    f->Title = title;
    return f;
}

TFolderCollectionItem *FindFolderByTitle(const TFolderCollection &Collection, const QString &Title)
{
    const int i = IndexOfTitle<TFolderCollection, TFolderCollectionItem>(Collection, Title, nullptr);
    return i < 0 ? nullptr : Collection.At(i);
}

TSnippetCollectionItem *FindSnippetByTitle(const TSnippetCollection &Collection, const QString &Title)
{
    const int i = IndexOfTitle<TSnippetCollection, TSnippetCollectionItem>(Collection, Title, nullptr);
    return i < 0 ? nullptr : Collection.At(i);
}

// One trailing "\" is dropped, then each part is looked up among the previous folder's subfolders:
// "A\B\" finds B inside top-level A. An empty path, "\" or any missing part gives null.
TFolderCollectionItem *FindFolderByPath(const TFolderCollection &Folders, const QString &Path)
{
    QString p = Path;
    if (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    if (p.isEmpty())
        return nullptr;
    const TFolderCollection *c = &Folders;
    TFolderCollectionItem *f = nullptr;
    for (const QString &part : p.split(QLatin1Char('\\'))) {
        f = FindFolderByTitle(*c, part);
        if (!f)
            return nullptr;
        c = f->SubFolders.get();
    }
    return f;
}

// Each title is followed by "\", so B inside A gives "A\B\", which FindFolderByPath accepts.
QString FolderPath(const TFolderCollectionItem *Folder)
{
    QString path;
    for (const TFolderCollectionItem *f = Folder; f; f = f->Parent())
        path.prepend(f->Title + QLatin1Char('\\'));
    return path;
}

// False when the stripped title is empty or a sibling other than Folder has it; renaming to the
// current title succeeds.
bool RenameFolder(TFolderCollectionItem &Folder, const QString &Title)
{
    const QString title = StripPathDelimiters(Title);
    auto *c = static_cast<TFolderCollection *>(Folder.Collection());
    if (title.isEmpty() || (c && IndexOfTitle<TFolderCollection, TFolderCollectionItem>(*c, title, &Folder) >= 0))
        return false;
    Folder.Title = title;
    return true;
}

bool RenameSnippet(TSnippetCollectionItem &Snippet, const QString &Title)
{
    const QString title = StripPathDelimiters(Title);
    auto *c = static_cast<TSnippetCollection *>(Snippet.Collection());
    if (title.isEmpty()
        || (c && IndexOfTitle<TSnippetCollection, TSnippetCollectionItem>(*c, title, &Snippet) >= 0))
        return false;
    Snippet.Title = title;
    return true;
}

// Within its own folder the snippet just moves to the end; otherwise the target must not hold its
// title, and Take plus Insert hands it to the target's end. False for a snippet in no collection.
bool MoveSnippetToFolder(TSnippetCollectionItem &Snippet, TFolderCollectionItem &Target)
{
    TXMLCollection *from = Snippet.Collection();
    if (!from)
        return false;
    if (from == &Target.Snippets) {
        from->Move(Snippet.Index(), from->Count() - 1);
        return true;
    }
    if (Target.Snippets.SnippetExists(Snippet.Title))
        return false;
    Target.Snippets.Insert(Target.Snippets.Count(), from->Take(Snippet.Index()));
    return true;
}

// Target null means the top level. Moving into the folder itself or any descendant is refused, as
// the folder would then hold itself.
bool MoveFolderTo(TFolderCollectionItem &Folder, TFolderCollectionItem *Target, TFolderCollection &TopLevel)
{
    TXMLCollection *from = Folder.Collection();
    if (!from || (Target && Folder.Contains(Target)))
        return false;
    TFolderCollection &to = Target ? *Target->SubFolders : TopLevel;
    if (from == &to) {
        to.Move(Folder.Index(), to.Count() - 1);
        return true;
    }
    if (to.FolderExists(Folder.Title))
        return false;
    to.Insert(to.Count(), from->Take(Folder.Index()));
    return true;
}

// Delta -1 moves up one place; zero or a target outside 0..Count-1 gives false, e.g. the first
// item with -1.
bool MoveItemBy(TXMLCollectionItem &Item, int Delta)
{
    TXMLCollection *c = Item.Collection();
    if (!c)
        return false;
    const int from = Item.Index();
    const int to = from + Delta;
    if (Delta == 0 || to < 0 || to >= c->Count())
        return false;
    c->Move(from, to);
    return true;
}

// ---------------------------------------------------------------------------

TSnippetLibrary::TSnippetLibrary(const QString &FileName) : FFileName(FileName)
{
    // The main file is used when it loads with at least one folder. A missing, empty or unreadable
    // file falls back to the backup when one exists; if that fails too the tree is cleared.
    // FLoadMessage is set only when the main file existed and failed.
    const QString backup = FileName + QStringLiteral(".bak");
    QString why;
    const bool exists = QFileInfo::exists(FileName);
    const bool loaded = !exists || LoadFile(FileName, &why);
    if (loaded && FFolders.Count() > 0)
        return;
    if (!QFileInfo::exists(backup)) {
        if (!loaded)
            FLoadMessage = QStringLiteral("The library file \"%1\" could not be read (%2). The library is empty.")
                               .arg(QDir::toNativeSeparators(FileName), why);
        return;
    }
    QString backupWhy;
    if (LoadFile(backup, &backupWhy)) {
        if (!loaded)
            FLoadMessage = QStringLiteral("The library file \"%1\" could not be read (%2). The backup \"%3\" was "
                                          "loaded instead.")
                               .arg(QDir::toNativeSeparators(FileName), why, QDir::toNativeSeparators(backup));
        return;
    }
    FFolders.Clear();
    if (!loaded)
        FLoadMessage = QStringLiteral("Neither the library file \"%1\" (%2) nor its backup (%3) could be read. The "
                                      "library is empty.")
                           .arg(QDir::toNativeSeparators(FileName), why, backupWhy);
}

TSnippetLibrary::~TSnippetLibrary() = default;

// Reads the whole text without building anything: the first element must be "Folder-list", and
// each folder level adds two elements to the depth counted. A reader error or no element at all
// gives false, with Why set when given.
bool TSnippetLibrary::ParsesWhole(const QString &Text, QString *Why)
{
    QXmlStreamReader xml(Text);
    int depth = 0;
    bool root = false;
    // Folder-list > Folder > SubFolders > Folder ... > Snippets > Snippet > Title
    const int maxDepth = 2 * MaxFolderDepth + 4;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (depth == 0) {
                if (xml.name() != u"Folder-list") {
                    if (Why)
                        *Why = QStringLiteral("it is not a library");
                    return false;
                }
                root = true;
            }
            if (++depth > maxDepth) {
                if (Why)
                    *Why = QStringLiteral("its folders are nested more than %1 deep").arg(MaxFolderDepth);
                return false;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError() || !root) {
        if (Why)
            *Why = xml.hasError() ? QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString())
                                  : QStringLiteral("it is empty");
        return false;
    }
    return true;
}

// Clearing first means a failed load leaves the tree empty. The bytes are decoded as UTF-8 and
// checked by ParsesWhole before SetXML; an XML exception from SetXML clears it again.
bool TSnippetLibrary::LoadFile(const QString &File, QString *Why)
{
    FFolders.Clear();
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) {
        if (Why)
            *Why = f.errorString();
        return false;
    }
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(f.readAll());
    if (!ParsesWhole(text, Why))
        return false;
    try {
        FFolders.SetXML(text);
    } catch (const EXMLException &e) {
        FFolders.Clear();
        if (Why)
            *Why = e.message();
        return false;
    }
    return true;
}

// Backs up only when the tree has folders and the current file parses, so neither an empty library
// nor a damaged file replaces the backup. A failed backup write returns before the main file is
// touched; both writes go through QSaveFile.
bool TSnippetLibrary::SaveToFile(QString *Error) const
{
    const auto fail = [Error](const QString &Text) {
        if (Error)
            *Error = Text;
        return false;
    };
    const QString backup = FFileName + QStringLiteral(".bak");
    if (FFolders.Count() > 0 && QFileInfo::exists(FFileName)) {
        QFile old(FFileName);
        if (old.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = old.readAll();
            old.close();
            // A damaged file never replaces a good backup.
            if (ParsesWhole(QString::fromUtf8(bytes))) {
                QSaveFile b(backup);
                if (!b.open(QIODevice::WriteOnly) || b.write(bytes) != bytes.size() || !b.commit())
                    return fail(QStringLiteral("The library backup \"%1\" could not be written: %2")
                                    .arg(QDir::toNativeSeparators(backup), b.errorString()));
            }
        }
    }
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    const QByteArray bytes = (XmlDeclaration + FFolders.GetXML()).toUtf8();
    QSaveFile out(FFileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(QStringLiteral("The library \"%1\" could not be saved: %2")
                        .arg(QDir::toNativeSeparators(FFileName), out.errorString()));
    return true;
}

// Only snippets with a call word, in the same subfolders-first order as AllSnippets.
QList<TSnippetCollectionItem *> TSnippetLibrary::GetTemplateSnippets() const
{
    QList<TSnippetCollectionItem *> out;
    CollectSnippets(FFolders, true, out);
    return out;
}

QList<TSnippetCollectionItem *> TSnippetLibrary::AllSnippets() const
{
    QList<TSnippetCollectionItem *> out;
    CollectSnippets(FFolders, false, out);
    return out;
}

// ---------------------------------------------------------------------------

const QList<PropertyDescriptor> &TCodeCollectionItem::Properties() const
{
    using C = TCodeCollectionItem;
    using K = TPropertyKind;
    static const QList<PropertyDescriptor> table{
        FieldProperty("Title", K::String, &C::Title),
        FieldProperty("Code1", K::String, &C::Code1),
        FieldProperty("Code2", K::String, &C::Code2),
        FieldProperty("ShCut", K::Integer, &C::ShCut),
        FieldProperty("CallWord", K::String, &C::CallWord),
        DottedProperty("Code1Ex", &C::Code1),
        DottedProperty("Code2Ex", &C::Code2),
    };
    return table;
}

// The text is scanned once with a stream reader; any XML error leaves the collection empty without
// raising, and an exception from SetXML clears it.
TCodeCollection::TCodeCollection(const QString &FileName, const QString &Title)
    : TXMLCollection(TXMLCollectionItemClass::Of<TCodeCollectionItem>()), FFileName(FileName), FTitle(Title)
{
    try {
        const QString text = ReadFileAsUtf8Text(FileName);
        QXmlStreamReader check(text);
        while (!check.atEnd())
            check.readNext();
        if (!check.hasError())
            SetXML(text);
    } catch (const EXMLException &) {
        Clear();
    }
}

QStringList TCodeCollection::ListItems() const
{
    QStringList titles;
    for (int i = 0; i < Count(); ++i)
        titles << At(i)->Title;
    return titles;
}

QList<TCodeCollectionItem *> TCodeCollection::GetTemplateSnippets() const
{
    QList<TCodeCollectionItem *> out;
    for (int i = 0; i < Count(); ++i)
        if (!At(i)->CallWord.isEmpty())
            out << At(i);
    return out;
}

TCodeCollectionItem *TCodeCollection::GetItem(int Index) const
{
    return Index >= 0 && Index < Count() ? At(Index) : nullptr;
}

// Unlike AddSnippet, titles are neither stripped nor checked for duplicates.
TCodeCollectionItem *TCodeCollection::AddItem(const QString &Title, const QString &Code1, const QString &Code2,
                                              int ShCut, const QString &CallWord)
{
    auto *item = static_cast<TCodeCollectionItem *>(Add());
    item->Title = Title;
    item->Code1 = Code1;
    item->Code2 = Code2;
    item->ShCut = ShCut;
    item->CallWord = CallWord;
    return item;
}

// The folder is created first; an XML exception from SaveToFile becomes false and its message.
bool TCodeCollection::Save(QString *Error) const
{
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    try {
        SaveToFile(FFileName);
    } catch (const EXMLException &e) {
        if (Error)
            *Error = e.message();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

QString ExpandSnippetPrompts(const QString &Text, const TSnippetPromptAsk &Ask, bool &Cancelled)
{
    // Prompts are matched without regard to case and asked once. For "Hi %[Name]=[Bob]%,
    // %[name]%!" Ask gets ("Name", "Bob") with value preset to "Bob"; answering "Ann" gives "Hi
    // Ann, Ann!". A refused prompt, or no Ask, leaves its placeholders empty and sets Cancelled,
    // but the rest still expands. A "%[" without a later "]%" is copied with everything after it.
    Cancelled = false;
    struct Answer
    {
        QString Key;
        QString Value;
        bool Given;
    };
    QList<Answer> answers;
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = Text.indexOf(QStringLiteral("%["), pos);
        if (start < 0)
            break;
        const qsizetype end = Text.indexOf(QStringLiteral("]%"), start + 2);
        if (end < 0)
            break;
        const QString inner = Text.mid(start + 2, end - start - 2);
        // Split at the first "]=["; without it the default is empty.
        const qsizetype split = inner.indexOf(QStringLiteral("]=["));
        const QString prompt = split < 0 ? inner : inner.left(split);
        const QString def = split < 0 ? QString() : inner.mid(split + 3);
        out += QStringView(Text).mid(pos, start - pos);
        const QString key = prompt.toLower();
        auto known = std::find_if(answers.begin(), answers.end(), [&](const Answer &A) { return A.Key == key; });
        if (known == answers.end()) {
            QString value = def;
            const bool given = Ask && Ask(prompt, def, value);
            answers.append({key, given ? value : QString(), given});
            known = answers.end() - 1;
        }
        if (known->Given)
            out += known->Value;
        else
            Cancelled = true;
        pos = end + 2;
    }
    out += QStringView(Text).mid(pos);
    return out;
}
