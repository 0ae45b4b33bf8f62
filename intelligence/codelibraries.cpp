/*
 * Loads the external code libraries used for completion. A catalogue file names the libraries,
 * each with an entries file, an objects file and a document type. An entries file's sections
 * describe either plain default items or JavaScript items with numbered signatures.
 * LoadExtLibraries fills the catalogue and drops all items, and each library's items are read from
 * its files on the first request that needs them, then kept. GetLibraryItems gathers the items of
 * the enabled libraries for the requested document types into an entry cached per type;
 * UnloadExtLibrary and FreeLibraryItems mark such entries deleted, so the next request gathers
 * them again.
 */
#include "codelibraries.h"

#include "codeindexdb.h"

#include "../foundation/appsettings.h"
#include "../foundation/datafile.h"
#include "../foundation/filetypes.h"
#include "../foundation/constants.h"
#include "../foundation/proclib.h"
#include "../foundation/programfolder.h"
#include "../platform/registry.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

// The free LoadExtLibraries below does nothing while this is null.
TCodeLibraries *CodeLibraries = nullptr;

// what() gives "FileName: Message", while Message and FileName are also kept apart for callers
// that want them separately.
ELibraryFileError::ELibraryFileError(const QString &Message, const QString &FileName)
    : std::runtime_error((FileName + QStringLiteral(": ") + Message).toStdString()), FMessage(Message),
      FFileName(FileName)
{
}

namespace {

// One section of an entries file: its name and its name=value lines, the
// name lower-cased and split at the first "=".
struct TEntrySection
{
    QString Name;
    // Keys are lower-cased and values are kept as written, in file order. A key written twice
    // stays twice, so each reader decides which copy counts.
    QList<std::pair<QString, QString>> Values;
};

// The sections in file order, by the rules of the data files (comment and
// blank lines are invisible, a header is a line "[...]"). A section named
// twice gives two sections. A missing or unreadable file gives none.
QList<TEntrySection> ReadEntrySections(const QString &FileName)
{
    QList<TEntrySection> Sections;
    // A missing path returns an empty list without trying to open it.
    if (!QFileInfo(FileName).isFile())
        return Sections;
    QStringList Lines;
    try {
        TMemDataFile File(FileName);
        File.GetStrings(Lines);
    } catch (const EDataFileError &) {
        return Sections;
    }
    TEntrySection *Current = nullptr;
    for (const QString &Line : std::as_const(Lines)) {
        // A header needs at least "[]", so "[]" starts a section with an empty name.
        if (Line.size() >= 2 && Line.startsWith(QLatin1Char('[')) && Line.endsWith(QLatin1Char(']'))) {
            Sections.append({Line.mid(1, Line.size() - 2), {}});
            Current = &Sections.last();
            continue;
        }
        // Name=value lines that come before the first header belong to no section and are dropped.
        if (!Current || Line.isEmpty() || Line.startsWith(QLatin1Char(';')))
            continue;
        // The split is at the first "=", so "a=b=c" gives key "a" and value "b=c". Lines without
        // "=" are dropped.
        const qsizetype Eq = Line.indexOf(QLatin1Char('='));
        if (Eq < 0)
            continue;
        Current->Values.append({Line.left(Eq).toLower(), Line.mid(Eq + 1)});
    }
    return Sections;
}

// Values are compared exactly, so "CSS-Class" or any unknown text gives ditLibitem.
TDefItemType DefaultTypeOf(const QString &Value)
{
    if (Value == QLatin1String("css-class"))
        return ditCssClass;
    if (Value == QLatin1String("css-id"))
        return ditCssId;
    if (Value == QLatin1String("css-var"))
        return ditCssVar;
    if (Value == QLatin1String("html-tag"))
        return ditHtmlTag;
    if (Value == QLatin1String("html-attribute"))
        return ditHtmlAttrib;
    return ditLibitem;
}

// As above: exact comparison, and any other text, including an empty one, gives jitLibitem.
TJsItemType JsKindOf(const QString &Value)
{
    if (Value == QLatin1String("class"))
        return TJsItemType::jitExtObj;
    if (Value == QLatin1String("function"))
        return TJsItemType::jitExtFunction;
    if (Value == QLatin1String("method"))
        return TJsItemType::jitExtMethod;
    if (Value == QLatin1String("property"))
        return TJsItemType::jitExtProperty;
    return TJsItemType::jitLibitem;
}

// Surrounding blanks are allowed (" 3 " gives 3), but "3a" or an empty text throws an error naming
// the field and the section.
int ToInteger(const QString &Text, const QString &What, const QString &Section, const QString &FileName)
{
    bool Ok = false;
    const int Value = Text.trimmed().toInt(&Ok);
    if (!Ok)
        throw ELibraryFileError(QStringLiteral("'%1' is not a valid integer value (%2 in section [%3])")
                                    .arg(Text, What, Section),
                                FileName);
    return Value;
}

bool IsJsType(TJsItemType T, std::initializer_list<TJsItemType> Set)
{
    return std::find(Set.begin(), Set.end(), T) != Set.end();
}

} // namespace

// In each section the last of each key wins, and a section with none of the four keys is skipped.
// Items are appended to Items, which is never cleared here. With TypedOnly, sections with no
// ittype or an unknown ittype are dropped.
void ReadLibraryDefaultItems(const QString &FileName, bool TypedOnly, TDefaultACItems &Items)
{
    for (const TEntrySection &Section : ReadEntrySections(FileName)) {
        bool Any = false, HasNames = false;
        TDefaultACItem Item;
        QString Names;
        for (const auto &[Key, Value] : Section.Values) {
            if (Key == QLatin1String("ittype")) {
                Item.itType = DefaultTypeOf(Value);
                Any = true;
            } else if (Key == QLatin1String("s1") || Key == QLatin1String("name")) {
                Item.itName = Value;
                Any = true;
            } else if (Key == QLatin1String("s2") || Key == QLatin1String("description")) {
                Item.description = Value;
                Any = true;
            } else if (Key == QLatin1String("s2,") || Key == QLatin1String("names")) {
                Names = Value;
                HasNames = Any = true;
            }
        }
        if (!Any || (TypedOnly && Item.itType == ditLibitem))
            continue;
        if (!HasNames) {
            Items.push_back(Item);
            continue;
        }
        // One item per comma-separated piece, sharing the type and description: "a,b" gives two
        // items. Pieces are not trimmed, so "a, b" gives " b", and "a,,b" gives an item with an
        // empty name.
        for (const QString &Name : Names.split(QLatin1Char(','))) {
            Item.itName = Name;
            Items.push_back(Item);
        }
    }
}

// Only the items appended by this call get the "[LibName VersionNumber] - " prefix on their Text.
// An invalid signature count or signature number throws ELibraryFileError and stops the read.
void ReadLibraryJsItems(const QString &FileName, const QString &LibName, TPArrJsItems &Items)
{
    struct TSignature
    {
        TJsItem Item;
        bool HasType = false;
        struct TArg
        {
            qint64 Number; // the argument number; texts that are none sort last
            QString Key;   // number text + "_" + value, lower case
            QString Value;
        };
        QList<TArg> Args;
    };
    // The index of each prefix picks the field in the switch below: 0 version, 1 description, 2
    // returns (into ObjClass), 3 name, 4 type, 5 argument. A plain "ittype" key is handled
    // earlier, so only the numbered "ittypeN" form reaches here.
    static const QString SignatureKeys[] = {QStringLiteral("signatureversion"), QStringLiteral("signaturedescr"),
                                            QStringLiteral("signaturereturns"), QStringLiteral("casename"),
                                            QStringLiteral("ittype"), QStringLiteral("argument")};
    const size_t FirstNew = Items.size();
    for (const TEntrySection &Section : ReadEntrySections(FileName)) {
        // The section name is compared exactly, so only "Counter" is skipped.
        if (Section.Name == QLatin1String("Counter"))
            continue;
        int Count = 0;
        // The first signatureCount counts, and a negative count is read as 0.
        for (const auto &[Key, Value] : Section.Values)
            if (Key == QLatin1String("signaturecount")) {
                Count = std::max(0, ToInteger(Value, QStringLiteral("signatureCount"), Section.Name, FileName));
                break;
            }
        bool Any = false;
        QString Name;
        TJsItemType Kind = TJsItemType::jitLibitem;
        // A count beyond any real library's (a damaged file) is cut: keys of
        // later signatures are ignored like those of signatures beyond the count.
        std::vector<TSignature> Signatures(size_t(std::min(Count, LibrarySignatureLimit)));
        for (const auto &[Key, Value] : Section.Values) {
            if (Key == QLatin1String("ittype")) {
                Kind = JsKindOf(Value);
                Any = true;
                continue;
            }
            if (Key == QLatin1String("s1") || Key == QLatin1String("name")) {
                Name = Value;
                Any = true;
                continue;
            }
            // A key matches only when text follows the prefix, so "argument" on its own is
            // ignored.
            int Which = -1;
            for (int i = 0; i < 6; ++i)
                if (Key.startsWith(SignatureKeys[i]) && Key.size() > SignatureKeys[i].size()) {
                    Which = i;
                    break;
                }
            if (Which < 0)
                continue;
            Any = true;
            // For example, "signaturedescr2" gives Number "2", and "argument2_3" gives Number "2"
            // and ArgName "3".
            QString Number = Key.mid(SignatureKeys[Which].size());
            QString ArgName;
            if (Which == 5) {
                const qsizetype Us = Number.indexOf(QLatin1Char('_'));
                if (Us >= 0) {
                    ArgName = Number.mid(Us + 1);
                    Number = Number.left(Us);
                }
            }
            const int k = ToInteger(Number, QStringLiteral("signature number of '%1'").arg(Key), Section.Name,
                                    FileName);
            // Signature numbers outside 1..Count, such as 0 or any number when Count is 0, are
            // ignored.
            if (k < 1 || k > int(Signatures.size()))
                continue;
            TSignature &S = Signatures[size_t(k - 1)];
            switch (Which) {
            case 0: S.Item.VersionNumber = Value; break;
            case 1: S.Item.Text = Value; break;
            case 2: S.Item.ObjClass = Value; break;
            case 3: S.Item.Name = Value; break;
            case 4:
                S.Item.ItemType = JsKindOf(Value);
                S.HasType = true;
                break;
            // The argument's order comes from ArgName. "argument1" with no "_" part, or
            // "argument1_x", sorts after the numbered ones, and ties are broken by the lowered
            // name-and-value key.
            default: {
                bool IsNumber = false;
                const qint64 m = ArgName.toLongLong(&IsNumber);
                S.Args.append({IsNumber ? m : std::numeric_limits<qint64>::max(),
                               (ArgName + QLatin1Char('_') + Value).toLower(), Value});
                break;
            }
            }
        }
        // Any is set only by the recognised keys, so a section that has just signatureCount adds
        // nothing.
        if (!Any)
            continue;
        // Without signatures, the section becomes one item made from its name and ittype. A
        // nameless section is dropped.
        if (Signatures.empty()) {
            if (Name.isEmpty())
                continue;
            TJsItem Item;
            Item.Name = Name;
            Item.ItemType = Kind;
            AddJsItem(Items, Item);
            continue;
        }
        // Each signature falls back to the section's name. A signature without its own ittype
        // becomes jitExternal, not the section's type. For example, casename1 unset, name=foo,
        // argument1_2=y, argument1_1=x gives Name "foo(x, y)".
        for (TSignature &S : Signatures) {
            if (S.Item.Name.isEmpty())
                S.Item.Name = Name;
            if (S.Item.Name.isEmpty())
                continue;
            if (!S.HasType)
                S.Item.ItemType = TJsItemType::jitExternal;
            if (!S.Args.isEmpty()) {
                // In argument order: "argument1_10" comes after "argument1_2".
                std::stable_sort(S.Args.begin(), S.Args.end(), [](const auto &A, const auto &B) {
                    return A.Number != B.Number ? A.Number < B.Number : A.Key < B.Key;
                });
                QStringList Values;
                for (const auto &A : std::as_const(S.Args))
                    Values << A.Value;
                S.Item.Name += QLatin1Char('(') + Values.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            AddJsItem(Items, S.Item);
        }
    }
    // An empty version still leaves the space: "[Lib ] - text".
    for (size_t i = FirstNew; i < Items.size(); ++i)
        Items[i]->Text = QLatin1Char('[') + LibName + QLatin1Char(' ') + Items[i]->VersionNumber +
                         QStringLiteral("] - ") + Items[i]->Text;
}

QString FrameworksRegistryKey() { return ProductKey + QStringLiteral("Tools\\Frameworks"); }

bool RegistryReadBoolOrFalse(const TRegistry &Registry, const QString &Name)
{
    if (!Registry.ValueExists(Name))
        return false;
    try {
        return Registry.ReadBool(Name);
    } catch (const ERegistryException &) {
        return false; // a value of another type counts as off
    }
}

// The trailing "/" lets relative file names be appended directly.
TCodeLibraries::TCodeLibraries() : LibrariesFolder(ProgramDataFolder() + QStringLiteral("/libraries/")) {}

TCodeLibraries::~TCodeLibraries() { FreeLibraryItems(); }

// The copy under SettingsFolder is used only when SettingsFolder is set and the file exists there;
// otherwise the program's copy is used.
QString TCodeLibraries::CatalogueFile() const
{
    QString Own = SettingsFolder;
    if (!Own.isEmpty() && !Own.endsWith(QLatin1Char('/')))
        Own += QLatin1Char('/');
    Own += QStringLiteral("library_data/libraries.ini");
    if (!SettingsFolder.isEmpty() && QFileInfo(Own).isFile())
        return Own;
    return LibrariesFolder + QStringLiteral("libraries.ini");
}

// Everything is cleared first, so a missing or unreadable catalogue leaves no libraries.
void TCodeLibraries::LoadExtLibraries()
{
    FreeLibraryItems();
    FCatalogue.clear();
    FLoaded.clear();
    const QString FileName = CatalogueFile();
    if (!QFileInfo(FileName).isFile())
        return;
    std::unique_ptr<TMemDataFile> File;
    try {
        File = std::make_unique<TMemDataFile>(FileName);
    } catch (const EDataFileError &) {
        return;
    }
    QStringList Lines;
    File->ReadSectionValues(QStringLiteral("%ext_libraries"), Lines);
    // The whole "key=value" lines are sorted without regard to case, which sets the catalogue
    // order.
    std::stable_sort(Lines.begin(), Lines.end(), [](const QString &A, const QString &B) {
        return QString::compare(A, B, Qt::CaseInsensitive) < 0;
    });
    for (const QString &Line : std::as_const(Lines)) {
        const qsizetype Eq = Line.indexOf(QLatin1Char('='));
        if (Eq < 0)
            continue;
        // One value can name several libraries separated by "#".
        for (const QString &Name : SplitByChar(Line.mid(Eq + 1), QLatin1Char('#'))) {
            tExtLibrary Library;
            Library.libname = Name;
            FCatalogue.push_back(std::move(Library));
        }
    }
    // Each library reads its own "%name" section. Keys are compared exactly, and a repeated key
    // overwrites the earlier value.
    for (tExtLibrary &Library : FCatalogue) {
        QStringList Values;
        File->ReadSectionValues(QLatin1Char('%') + Library.libname, Values);
        for (const QString &Line : std::as_const(Values)) {
            const qsizetype Eq = Line.indexOf(QLatin1Char('='));
            if (Eq < 0)
                continue;
            const QString Key = Line.left(Eq), Value = Line.mid(Eq + 1);
            if (Key == QLatin1String("entries"))
                Library.entriesINIpath = Value;
            else if (Key == QLatin1String("objects"))
                Library.objbrowserINIpath = Value;
            else if (Key == QLatin1String("filetype"))
                Library.documentType = Value;
        }
    }
}

bool TCodeLibraries::GetExtLibraryIniFiles(const QString &LibName, QString &ObjectsFile, QString &EntriesFile) const
{
    // The outputs are cleared first, so an unknown library leaves both empty.
    ObjectsFile.clear();
    EntriesFile.clear();
    const int i = IndexOfExtLibrary(LibName);
    if (i < 0)
        return false;
    ObjectsFile = FCatalogue[size_t(i)].objbrowserINIpath;
    EntriesFile = FCatalogue[size_t(i)].entriesINIpath;
    return true;
}

// Names are appended in catalogue order, and List is not cleared.
void TCodeLibraries::ListExtLibraryNames(QStringList &List, bool OnlyWithObjects) const
{
    for (const tExtLibrary &Library : FCatalogue)
        if (!OnlyWithObjects || !Library.objbrowserINIpath.isEmpty())
            List.append(Library.libname);
}

// The comparison is exact, and with duplicate names the first one wins.
int TCodeLibraries::IndexOfExtLibrary(const QString &LibName) const
{
    for (size_t i = 0; i < FCatalogue.size(); ++i)
        if (FCatalogue[i].libname == LibName)
            return int(i);
    return -1;
}

bool TCodeLibraries::IsFrameworkEnabled(const QString &LibName) const
{
    TRegistry Registry;
    if (!Registry.OpenKey(FrameworksRegistryKey(), true))
        return false;
    return RegistryReadBoolOrFalse(Registry, LibName);
}

// Only the first loaded entry whose type name equals the library's document type is emptied and
// marked deleted, so the next request gathers it again. The library's own fetched items stay and
// are reused then.
void TCodeLibraries::UnloadExtLibrary(const QString &LibName)
{
    const int i = IndexOfExtLibrary(LibName);
    if (i < 0)
        return;
    const QString Type = FCatalogue[size_t(i)].documentType;
    for (tLoadedExtLibrary &Entry : FLoaded)
        if (GetFileTypeNameForDocType(Entry.DocType) == Type) {
            Entry.FrmState = stFrmDeleted;
            FreeJsItems(Entry.jsItems);
            Entry.phpItems.clear();
            Entry.defaultItems.clear();
            break;
        }
}

// The entries path is relative to LibrariesFolder. itemsFetched is set only when nothing threw, so
// a failed read is tried again on the next request.
void TCodeLibraries::FetchLibraryItems(tExtLibrary &Library)
{
    const QString Entries = LibrariesFolder + Library.entriesINIpath;
    const bool HasEntries = !Library.entriesINIpath.isEmpty();
    const QString Type = Library.documentType.toLower();
    if (Type == QLatin1String("javascript")) {
        TPArrJsItems Js;
        if (HasEntries)
            ReadLibraryJsItems(Entries, Library.libname, Js); // may throw: nothing is kept then
        for (auto &Item : Js)
            Library.jsItems.push_back(std::move(Item));
        if (HasEntries)
            ReadLibraryDefaultItems(Entries, true, Library.defaultItems);
    } else if (Type == QLatin1String("php")) {
        LoadPhpItemsFromDatabase(Library.phpItems, false, Library.libname);
        if (HasEntries)
            ReadLibraryDefaultItems(Entries, true, Library.defaultItems);
    } else if (HasEntries) {
        // Libraries of other types keep all default items, including untyped ones.
        ReadLibraryDefaultItems(Entries, false, Library.defaultItems);
    }
    Library.itemsFetched = true;
}

// Text names an object when some item has exactly that name. Its ObjClass values then become
// prefixes, and only members named "Prefix.member" are kept, with the prefix cut off. For example,
// Text "jQuery" with ObjClass "jQuery" turns method "jQuery.ajax" into "ajax" and drops a plain
// "ajax". With an empty Text, methods and properties are skipped. With an unknown Text, objects,
// functions and dotted members are skipped.
void TCodeLibraries::SelectJsItems(const QString &Text, const TPArrJsItems &Source, TPArrJsItems &JsItems) const
{
    using enum TJsItemType;
    QStringList Prefixes;
    bool Found = false;
    for (const auto &Item : Source)
        if (Item->Name == Text) {
            Found = true;
            if (!Item->ObjClass.isEmpty() && !Prefixes.contains(Item->ObjClass))
                Prefixes << Item->ObjClass;
        }
    for (const auto &Item : Source) {
        const TJsItemType T = Item->ItemType;
        if (!Text.isEmpty() && IsJsType(T, {jitExtObj, jitExtFunction}))
            continue;
        if (Text.isEmpty() && IsJsType(T, {jitExtMethod, jitExtProperty}))
            continue;
        if (!Found && !Text.isEmpty() && IsJsType(T, {jitExtMethod, jitExtProperty}) &&
            Item->Name.contains(QLatin1Char('.')))
            continue;
        QString Name = Item->Name;
        if (Found) {
            bool Member = false;
            for (const QString &P : std::as_const(Prefixes))
                if (Name.startsWith(P + QLatin1Char('.'))) {
                    Name = Name.mid(P.size() + 1);
                    Member = true;
                    break;
                }
            if (!Member)
                continue;
        }
        auto Copy = Item->CopyWithoutChilds();
        Copy->Name = Name;
        JsItems.push_back(std::move(Copy));
    }
}

// The outputs are cleared first. Type numbers outside 0..255 are ignored.
void TCodeLibraries::GetLibraryItems(const QString &Text, const QSet<int> &DocTypes, TDefaultACItems &DefaultItems,
                                     TPArrJsItems &JsItems, TPhpItems &PhpItems)
{
    DefaultItems.clear();
    FreeJsItems(JsItems);
    PhpItems.clear();
    QList<int> Numbers;
    for (int n : DocTypes)
        if (n >= 0 && n <= 255)
            Numbers << n;
    std::sort(Numbers.begin(), Numbers.end());
    QStringList TypeNames;
    for (int n : std::as_const(Numbers))
        TypeNames << GetFileTypeNameForDocType(n);
    if (TypeNames.isEmpty())
        return;
    const bool Single = TypeNames.size() == 1;

    // A request for one type reuses the entry gathered for it. Entries are
    // kept per requested type number, so a type the file-type table does not
    // know ("default") finds its entry again too. A request for several
    // types gathers into a scratch entry that is not kept.
    int Index = -1;
    // A single type is looked up by its number among the cached entries.
    if (Single)
        for (size_t i = 0; i < FLoaded.size(); ++i)
            if (DocTypes.contains(FLoaded[i].DocType)) {
                Index = int(i);
                break;
            }
    tLoadedExtLibrary Scratch;
    tLoadedExtLibrary *Entry = Index >= 0 ? &FLoaded[size_t(Index)] : nullptr;
    // Gathering happens when there is no entry yet or the entry was marked deleted.
    if (!Entry || Entry->FrmState != stFrmNormal) {
        tLoadedExtLibrary *Target = Entry;
        try {
            for (tExtLibrary &Library : FCatalogue) {
                if (!TypeNames.contains(Library.documentType))
                    continue;
                // TempEnabled lets a library in once without the registry setting, and it is
                // cleared on use.
                if (!Library.TempEnabled && !IsFrameworkEnabled(Library.libname))
                    continue;
                Library.TempEnabled = false;
                if (!Library.itemsFetched)
                    FetchLibraryItems(Library);
                // The entry is created only when the first enabled library is found, so with no
                // enabled library nothing is kept and the cleared outputs are returned.
                if (!Target) {
                    if (Single) {
                        tLoadedExtLibrary New;
                        New.DocType = Numbers.first();
                        FLoaded.push_back(std::move(New));
                        Target = &FLoaded.back();
                    } else {
                        Target = &Scratch;
                    }
                }
                Target->FrmState = stFrmNormal;
                Target->defaultItems.insert(Target->defaultItems.end(), Library.defaultItems.begin(),
                                            Library.defaultItems.end());
                // JavaScript and PHP items are added only when their type was requested, while
                // default items of every matching library are always added.
                if (DocTypes.contains(dtJavaScript))
                    for (const auto &Item : Library.jsItems)
                        Target->jsItems.push_back(std::make_unique<TJsItem>(*Item));
                if (DocTypes.contains(dtPHP))
                    Target->phpItems.append(Library.phpItems);
            }
        } catch (...) {
            // A half-gathered entry is gathered again by the next request.
            if (Target && Target != &Scratch) {
                Target->FrmState = stFrmDeleted;
                FreeJsItems(Target->jsItems);
                Target->phpItems.clear();
                Target->defaultItems.clear();
            }
            throw;
        }
        Entry = Target;
        if (!Entry)
            return;
    }
    // Later requests for the same single type are served from the kept entry, with the JavaScript
    // items filtered by Text each time.
    if (DocTypes.contains(dtPHP))
        PhpItems = Entry->phpItems;
    if (DocTypes.contains(dtJavaScript))
        SelectJsItems(Text, Entry->jsItems, JsItems);
    DefaultItems = Entry->defaultItems;
}

// Clearing itemsFetched makes the next request read the library files again.
void TCodeLibraries::FreeLibraryItems()
{
    for (tExtLibrary &Library : FCatalogue) {
        Library.phpItems.clear();
        Library.defaultItems.clear();
        FreeJsItems(Library.jsItems);
        Library.itemsFetched = false;
    }
    for (tLoadedExtLibrary &Entry : FLoaded) {
        Entry.phpItems.clear();
        Entry.defaultItems.clear();
        FreeJsItems(Entry.jsItems);
        Entry.FrmState = stFrmDeleted;
    }
}

// The items are moved into Items, which is appended to and not cleared. An empty Types keeps every
// type.
void TCodeLibraries::GetLibraryJsItems(const QSet<TJsItemType> &Types, TPArrJsItems &Items, const QString &ObjectName)
{
    TDefaultACItems Default;
    TPArrJsItems Js;
    TPhpItems Php;
    GetLibraryItems(ObjectName, {dtJavaScript}, Default, Js, Php);
    for (auto &Item : Js)
        if (Types.isEmpty() || Types.contains(Item->ItemType))
            Items.push_back(std::move(Item));
}

// Two types are requested at once, so the items are gathered into a scratch entry on every call,
// while library files are still read only once. The sort by name is exact and stable. The result
// is appended, and the function returns whether anything was added.
bool TCodeLibraries::GetLibItemsHTML(bool Tags, bool Attributes, THtmlItems &Items)
{
    TDefaultACItems Default;
    TPArrJsItems Js;
    TPhpItems Php;
    GetLibraryItems(QString(), {dtHTML, dtJavaScript}, Default, Js, Php);
    std::stable_sort(Default.begin(), Default.end(),
                     [](const TDefaultACItem &A, const TDefaultACItem &B) { return A.itName < B.itName; });
    bool Any = false;
    for (const TDefaultACItem &Item : Default)
        if ((Tags && Item.itType == ditHtmlTag) || (Attributes && Item.itType == ditHtmlAttrib)) {
            THtmlItem Html;
            Html.Text = Item.itName;
            Html.ItemType = Tags ? THtmlItemType::htTag : THtmlItemType::htAttribute;
            Items.push_back(Html);
            Any = true;
        }
    return Any;
}

void LoadExtLibraries()
{
    if (CodeLibraries)
        CodeLibraries->LoadExtLibraries();
}
