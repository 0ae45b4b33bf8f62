/*
 * Works out which class a PHP object expression names and gathers the methods, properties and
 * constants that class and its parents offer, reading the document, the files it includes, class
 * files guessed from namespaces, the code index and data files of built-ins. GetPhpObjectMembers
 * drives the path: it parses the text around the caret to find the variable's class, then walks a
 * growing list of candidate classes, each parent appended after its child. Members are keyed by
 * MemberKey, so the first candidate that offers a name keeps it. ResolvePhpExpressionType steps
 * through "->" and "::" chains one member at a time using declared return types.
 * ProgramPhpBuiltins loads the built-in function, constant and class data once and keeps the class
 * file for later lookups.
 */
#include "phpmembers.h"

#include "phpparser.h"

#include "datafile.h"
#include "paths.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// Type names that never lead to members; together with the empty string they count as scalar in
// IsScalar.
const QStringList ScalarTypes = {QStringLiteral("void"),  QStringLiteral("int"),   QStringLiteral("mixed"),
                                 QStringLiteral("string"), QStringLiteral("array"), QStringLiteral("bool"),
                                 QStringLiteral("float")};
const QStringList ControlKeywords = {QStringLiteral("if"),     QStringLiteral("while"), QStringLiteral("switch"),
                                     QStringLiteral("catch"),  QStringLiteral("elseif"), QStringLiteral("for"),
                                     QStringLiteral("foreach")};
// Included files of exactly this size or larger are refused (the test is >=).
constexpr qint64 MaxIncludedFileSize = 16 * 1024 * 1024;

bool IsScalar(const QString &Type) { return Type.isEmpty() || ScalarTypes.contains(Type); }

// A case-insensitive key that ignores a leading "$": "$Items" and "items" both give "$items$", so
// a property and a method of the same name count as one member.
QString MemberKey(const QString &Name)
{
    QString n = Name.startsWith(u'$') ? Name.mid(1) : Name;
    return u'$' + n.toLower() + u'$';
}

bool IsMember(const TPhpItem &It)
{
    return It.ItemType == pitFunction || It.ItemType == pitProperty || It.ItemType == pitConstant;
}

// The name of the last namespace item, in list order, that starts at or before CaretPos; empty
// when none does.
QString LastNamespace(const QString &Text, int CaretPos)
{
    TPhpItems ns;
    ListPhpNamespaces(Text, ns);
    QString r;
    for (const TPhpItem &it : ns)
        if (it.Start <= CaretPos)
            r = it.Name;
    return r;
}

// A leading "*" marks an unsaved document and a "|" a remote one; neither has a folder to resolve
// include paths against.
bool Unreadable(const QString &FileName) { return FileName.startsWith(u'*') || FileName.contains(u'|'); }

// The items that are members of Type: own, through a parent or trait the
// class item lists, from the index and from the data file.
TPhpItems MembersOf(const QString &Type, const TPhpItems &Items, const TPhpLookupSources &Sources)
{
    // Only the direct parents and traits listed in ClassExtends of class items named Type are
    // owners; their own parents are not followed here.
    QStringList owners{Type};
    for (const TPhpItem &it : Items)
        if (it.ItemType == pitClass && it.Name == Type)
            for (const QString &p : it.ClassExtends.split(u',', Qt::SkipEmptyParts))
                owners << p;
    TPhpItems r;
    for (const TPhpItem &it : Items)
        if (IsMember(it) && owners.contains(it.ClassName))
            r.append(it);
    // Index members are appended after the text's own members, so a name found in the text comes
    // first when callers take the first match.
    if (Sources.Index)
        Sources.Index->GetPhpItems(Type, {}, false, r);
    LoadPhpClassFromDataFile(Type, Sources.DataFile, r);
    return r;
}

// Picks the first part of a union or intersection that is not scalar, then strips a nullable "?"
// and a leading "\": "int|\App\User" gives "App\User", "int|string" gives "".
QString TypeFromReturns(QString Returns)
{
    if (Returns.contains(u'/') || Returns.contains(u'|') || Returns.contains(u'&')) {
        QString pick;
        for (const QString &part : Returns.split(QRegularExpression(QStringLiteral("[/|&]")), Qt::SkipEmptyParts))
            if (!IsScalar(part)) {
                pick = part;
                break;
            }
        Returns = pick;
    }
    if (Returns.startsWith(u'?'))
        Returns.remove(0, 1);
    if (Returns.startsWith(u'\\'))
        Returns.remove(0, 1);
    return IsScalar(Returns) ? QString() : Returns;
}

// Reads a signature of a PHP data file, "[public |private ][static ]
// name(parameters)[: type][ description]", into It's Contents, Returns,
// Description and isStatic.
void ReadDataSignature(QString sig, TPhpItem &it)
{
    // Each modifier is checked once, in this order, so "public static readonly" is stripped fully
    // and isStatic set; "static public" leaves "public " in the signature.
    for (const char *mod : {"public ", "private ", "static ", "readonly "}) {
        if (sig.startsWith(QLatin1String(mod))) {
            if (qstrcmp(mod, "static ") == 0)
                it.isStatic = true;
            sig.remove(0, qsizetype(qstrlen(mod)));
        }
    }
    // Both separators are three characters long, so skip fits either form.
    qsizetype close = sig.indexOf(QLatin1String(") :"));
    qsizetype skip = 3;
    if (close < 0) {
        close = sig.indexOf(QLatin1String("): "));
    }
    // With a return type: "count(array $a): int - Counts" gives Contents "count(array $a)",
    // Returns "int", and after blanks and dashes are skipped, Description "Counts".
    if (close >= 0) {
        it.Contents = sig.left(close + 1);
        int q = int(close + skip);
        while (q < sig.size() && sig[q] == u' ')
            ++q;
        const int rs = q;
        while (q < sig.size() && sig[q] != u' ' && sig[q] != u'\t')
            ++q;
        it.Returns = sig.mid(rs, q - rs);
        while (q < sig.size() && (sig[q] == u' ' || sig[q] == u'\t' || sig[q] == u'-'))
            ++q;
        it.Description = sig.mid(q);
    } else {
        // Without a return type, text after the first ") " becomes the description; with neither
        // separator the whole signature is Contents.
        const qsizetype paren = sig.indexOf(QLatin1String(") "));
        if (paren >= 0) {
            it.Contents = sig.left(paren + 1);
            it.Description = sig.mid(paren + 2).trimmed();
        } else {
            it.Contents = sig;
        }
    }
}

} // namespace

QString ReadPhpIncludedFile(const QString &Path)
{
    // Unsaved and remote names are refused before the file system is touched.
    if (Path.isEmpty() || Unreadable(Path))
        return QString();
    const QFileInfo info(Path);
    if (!info.isFile() || info.size() >= MaxIncludedFileSize)
        return QString();
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Every line break (CR LF, CR or LF) becomes CR LF, in one pass.
    const QString in = QString::fromUtf8(f.readAll());
    QString t;
    // Reserves room for the extra CR characters that LF-only or CR-only texts gain.
    t.reserve(in.size() + in.size() / 16 + 2);
    const qsizetype n = in.size();
    qsizetype run = 0;
    // Copies the run of characters between breaks and emits CR LF for each break; a CR directly
    // followed by LF is consumed as one break, so "a\nb\r\nc" becomes "a\r\nb\r\nc\r\n".
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        t += QStringView(in).mid(run, i - run);
        t += QLatin1String("\r\n");
        if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
            ++i;
        run = i + 1;
    }
    t += QStringView(in).mid(run);
    // A break is always appended, so even an empty file yields "\r\n"; callers test trimmed() for
    // emptiness.
    return t + QLatin1String("\r\n");
}

void SplitPhpItemsByType(const QString &Text, TPhpItems &Includes, const QSet<int> &Types, TPhpItems &Items,
                         int CaretPos)
{
    Includes.clear();
    Items.clear();
    TPhpItems all;
    ParsePhpItems(Text, false, false, all);
    // The last class item seen so far in parse order; it points into all, which is not modified
    // while the loop runs.
    const TPhpItem *cls = nullptr;
    for (const TPhpItem &it : all) {
        if (it.ItemType == pitClass)
            cls = &it;
        // Includes and requires are collected whatever Types asks for.
        if (it.ItemType == pitInclude || it.ItemType == pitRequire) {
            Includes.append(it);
            continue;
        }
        if (!Types.contains(int(it.ItemType)))
            continue;
        // A method is kept only when a caret is given, its ClassName matches the latest class
        // case-insensitively (full or last namespace part), and CaretPos lies within that class's
        // Start to Start + Length inclusive.
        if (it.ItemType == pitFunction && !it.ClassName.isEmpty()) {
            if (CaretPos < 0 || !cls)
                continue;
            const QString bare = cls->Name.section(u'\\', -1);
            if ((it.ClassName.compare(cls->Name, Qt::CaseInsensitive) != 0
                 && it.ClassName.compare(bare, Qt::CaseInsensitive) != 0)
                || CaretPos < cls->Start || CaretPos > cls->Start + cls->Length)
                continue;
        }
        Items.append(it);
    }
}

void GetPhpItemsWithIncludes(const QString &Text, const QString &FileName, const QSet<int> &Types, TPhpItems &Items,
                             bool SetFilePath, int CaretPos, const TPhpLookupSources &Sources)
{
    TPhpItems includes;
    // The document's methods are filtered by the caret, while those of included files are parsed
    // with CaretPos -1 and never kept.
    SplitPhpItemsByType(Text, includes, Types, Items, CaretPos);
    for (const TPhpItem &inc : includes) {
        // Includes after the caret are not read; the loop stops at the first one, so it relies on
        // includes being listed in document order.
        if (CaretPos >= 0 && inc.Start > CaretPos)
            break;
        if (Unreadable(FileName))
            break;
        const QString path = ResolveRelativePath(FileName, inc.Name);
        const QString text = ReadPhpIncludedFile(path);
        if (text.trimmed().isEmpty())
            continue;
        TPhpItems incIncludes, incItems;
        // Only one level is read: the included file's own includes are not followed.
        SplitPhpItemsByType(text, incIncludes, Types, incItems, -1);
        for (TPhpItem &it : incItems)
            if (SetFilePath && it.FilePath.isEmpty())
                it.FilePath = path;
        Items += incItems;
    }
    if (Sources.Index) {
        TPhpItems outside;
        // Adds index items of these kinds that belong to no class, skipping names already present.
        Sources.Index->GetPhpItems(QString(), Types, true, outside);
        MergePhpItemsUnique(Items, outside);
    }
}

QString ResolvePhpExpressionType(const QString &Expression, const QString &CurrentClass, const QString &KnownClass,
                                 const QString &Namespace, const TPhpItems &Items, const TPhpLookupSources &Sources)
{
    QString type;
    int p = 0;
    const int len = int(Expression.size());
    // Trace of "$this->items->first()": "$this" gives CurrentClass, "items" finds property
    // "$items" and its declared type, "first()" finds a method of that type, and that method's
    // return type is the result.
    while (p < len) {
        // One segment: a name, its parentheses, its operator.
        int s = p;
        // A segment name runs up to any of "()-:>?"; a lone "-" or ":" that is not part of an
        // operator makes the expression unreadable below.
        while (p < len && !QStringLiteral("()-:>?").contains(Expression[p]))
            ++p;
        const QString name = Expression.mid(s, p - s).trimmed();
        bool call = false;
        // Skips a balanced parameter list, so nested calls in arguments are not read as segments.
        if (p < len && Expression[p] == u'(') {
            call = true;
            int depth = 0;
            for (; p < len; ++p) {
                if (Expression[p] == u'(')
                    ++depth;
                else if (Expression[p] == u')' && --depth == 0) {
                    ++p;
                    break;
                }
            }
        }
        QString op;
        // "?->" is read as "->": the nullsafe form yields the same class.
        if (Expression.mid(p, 3) == QLatin1String("?->"))
            op = QStringLiteral("->"), p += 3;
        else if (Expression.mid(p, 2) == QLatin1String("->") || Expression.mid(p, 2) == QLatin1String("::"))
            op = Expression.mid(p, 2), p += 2;
        else if (p < len)
            return QString(); // something this reader does not know
        // A trailing operator leaves an empty name; the type reached so far is returned, so
        // "$this->" gives CurrentClass.
        if (name.isEmpty())
            break;
        // Only $this maps to the current class; any other leading variable takes KnownClass
        // without being looked up.
        if (name.startsWith(u'$') && type.isEmpty()) {
            type = name == QLatin1String("$this") && !CurrentClass.isEmpty() ? CurrentClass : KnownClass;
            if (type.isEmpty())
                return QString();
        } else if (type.isEmpty() && call) {
            QString ret;
            bool foundFn = false;
            TPhpItems fns;
            if (Sources.Index)
                Sources.Index->GetPhpItems(QString(), {int(pitFunction)}, true, fns);
            fns += Items;
            for (const TPhpItem &it : fns)
                if (it.ItemType == pitFunction && it.ClassName.isEmpty() && it.Name == name) {
                    ret = it.Returns;
                    foundFn = true;
                    break;
                }
            if (!foundFn)
                return QString();
            type = TypeFromReturns(ret);
            if (type.isEmpty())
                return QString();
        } else if (type.isEmpty() && op == QLatin1String("::")) {
            const QString low = name.toLower();
            // "self", "parent" and "static" all resolve to CurrentClass here.
            if (low == QLatin1String("self") || low == QLatin1String("parent") || low == QLatin1String("static")) {
                type = CurrentClass;
            } else {
                type = name;
                ResolvePhpName(type, Namespace, Items);
            }
            if (type.isEmpty())
                return QString();
        } else if (!type.isEmpty()) {
            const TPhpItems members = MembersOf(type, Items, Sources);
            QString next;
            bool hit = false;
            // Properties are stored with "$", constants without, so a non-call name is tried both
            // ways.
            const QString memberName = name.startsWith(u'$') ? name : (call ? name : u'$' + name);
            for (const TPhpItem &it : members) {
                // Member names are matched case-sensitively, unlike MemberKey.
                const bool match = call ? (it.ItemType == pitFunction && it.Name == name)
                                        : ((it.ItemType == pitProperty && it.Name == memberName)
                                           || (it.ItemType == pitConstant && it.Name == name));
                if (match) {
                    next = it.Returns;
                    hit = true;
                    break;
                }
            }
            if (!hit)
                return QString();
            type = TypeFromReturns(next);
            if (type.isEmpty())
                return QString();
        } else {
            return QString();
        }
        if (op.isEmpty())
            break;
    }
    return type;
}

bool LoadPhpClassFromDataFile(const QString &ClassName, const TCustomDataFile *DataFile, TPhpItems &Items)
{
    // True whenever the section exists, even if none of its lines is usable.
    if (!DataFile || ClassName.isEmpty() || !DataFile->SectionExists(ClassName))
        return false;
    QStringList lines;
    DataFile->ReadSectionValues(ClassName, lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" or with an empty name are skipped.
        if (eq <= 0)
            continue;
        TPhpItem it;
        it.ItemType = pitFunction;
        it.ItemScope = pscPublic;
        it.ClassName = ClassName;
        it.Name = line.left(eq);
        ReadDataSignature(line.mid(eq + 1), it);
        Items.append(it);
    }
    return true;
}

QString GuessPhpClassFile(const QString &ClassName, const QString &Namespace, const QString &Folder,
                          const TPhpItems &Includes)
{
    QStringList ns = Namespace.split(u'\\', Qt::SkipEmptyParts);
    QStringList cls = ClassName.split(u'\\', Qt::SkipEmptyParts);
    // Shared leading parts are dropped, but the class keeps at least its last part: namespace
    // "App\Http" and class "App\Models\User" give "../Models/User.php", then "../models/user.php".
    while (!ns.isEmpty() && cls.size() > 1 && ns.first() == cls.first()) {
        ns.removeFirst();
        cls.removeFirst();
    }
    if (cls.isEmpty())
        return QString();
    const QString up = QStringLiteral("../").repeated(ns.size());
    const QString own = up + cls.join(u'/') + QLatin1String(".php");
    const QString lower = up + cls.join(u'/').toLower() + QLatin1String(".php");
    for (const QString &name : {own, lower}) {
        // An include with the same name ends the guess, so GetPhpObjectMembers adds each guessed
        // file to its include list only once.
        for (const TPhpItem &inc : Includes)
            if (inc.Name == name)
                return QString();
        // Existence is checked relative to Folder, and the returned name stays relative to it.
        const QFileInfo info(QDir(Folder).filePath(name));
        if (info.isFile())
            return name;
    }
    return QString();
}

void AddInheritedMembers(TPhpItems &Members, const TPhpItems &Items, const QString &ClassName,
                         QSet<QString> &MemberKeys)
{
    QHash<QString, const TPhpItem *> byKey;
    QString note;
    bool haveClass = false;
    for (const TPhpItem &it : Items) {
        // Keys are lowercased; a later item with the same key replaces an earlier one.
        byKey.insert(PhpItemKey(it).toLower(), &it);
        if (it.ItemType == pitClass && it.Name == ClassName) {
            note = it.inheritanceInfo;
            haveClass = true;
        }
    }
    if (!haveClass || note.isEmpty())
        return;
    // The note reads as segments "Parent: name1,name2," separated by ";"; the list after ": " is
    // split on commas.
    for (const QString &segment : note.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = segment.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString parent = segment.left(colon);
        QStringList names = segment.mid(colon + 2).split(u',');
        names.removeLast(); // not followed by ","
        for (QString name : names) {
            if (name.isEmpty())
                continue;
            // Names starting with "$" are properties, others methods; a trailing "()" is dropped:
            // "Base: $id,save()," yields property "$id" and method "save" of Base.
            const TPhpItemType kind = name.startsWith(u'$') ? pitProperty : pitFunction;
            if (name.endsWith(QLatin1String("()")))
                name.chop(2);
            const QString key = MemberKey(name);
            // Members already gathered, by own class or an earlier parent, are not replaced by
            // inherited ones.
            if (MemberKeys.contains(key))
                continue;
            TPhpItem probe;
            probe.ItemType = kind;
            probe.Name = name;
            probe.ClassName = parent;
            const TPhpItem *found = byKey.value(PhpItemKey(probe).toLower());
            if (!found)
                continue;
            TPhpItem copy = *found;
            copy.Description += QLatin1String(" [inherited from ") + parent + u']';
            // The copy is presented as a member of ClassName, with the parent named only in its
            // description.
            copy.ClassName = ClassName;
            Members.append(copy);
            MemberKeys.insert(key);
        }
    }
}

bool GetPhpObjectMembers(const QString &Text, int CaretPos, QString VarName, bool IncludeClassItems,
                         bool SetFilePath, QString &ClassName, const QString &FileName, TPhpItems &Members,
                         const QString &Chain, const TPhpLookupSources &Sources)
{
    const QString ns = LastNamespace(Text, CaretPos);
    TPhpItems items;
    TPhpParseOptions o;
    o.Mode = 1;
    o.IncludeLocals = true;
    o.TrackAssignments = true;
    o.CaretPos = CaretPos;
    // With a class given, one parse supplies the items and the name is resolved against the
    // caret's namespace.
    if (!ClassName.isEmpty()) {
        o.VarName = VarName;
        QString found;
        ParsePhpSource(Text, o, found, items);
        ResolvePhpName(ClassName, ns, items);
    } else {
        o.CollectVariables = true;
        o.ResolveMode = true;
        // At most five rounds, which bounds alias cycles such as "$a = $b; $b = $a;".
        for (int parses = 0; parses < 5; ++parses) {
            o.VarName = VarName;
            QString found;
            ParsePhpSource(Text, o, found, items);
            if (!found.isEmpty()) {
                ClassName = found;
                break;
            }
            // Follow "$b = $a;" aliases backwards.
            qsizetype from = items.size() - 1;
            // Starts from the last item that begins before the caret (the last item when none lies
            // after it); when items is empty the backward walk does nothing.
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].Start > CaretPos) {
                    from = i;
                    break;
                }
            const QString before = VarName;
            // The walk keeps going after a match, so "$b = $a; $c = $b;" read backwards from $c
            // turns "c" into "b" and then "a" in one round.
            for (qsizetype i = from; i >= 0; --i) {
                const TPhpItem &it = items[i];
                if (it.ItemType == pitVariable && it.Name == u'$' + VarName && it.ClassName.startsWith(u'$')
                    && it.ClassName != it.Name)
                    VarName = it.ClassName.mid(1);
            }
            if (VarName == before)
                break;
        }
    }
    if (!Unreadable(FileName)) {
        TPhpItems includes;
        for (const TPhpItem &it : items)
            if (it.ItemType == pitInclude || it.ItemType == pitRequire)
                includes.prepend(it);
        for (const TPhpItem &inc : includes) {
            const QString path = ResolveRelativePath(FileName, inc.Name);
            const QString text = ReadPhpIncludedFile(path);
            if (text.trimmed().isEmpty())
                continue;
            TPhpParseOptions io = o;
            io.CollectVariables = true;
            io.ResolveMode = true;
            io.VarName = VarName;
            QString found;
            TPhpItems incItems;
            ParsePhpSource(text, io, found, incItems);
            // found may be empty; then a later file can still set ClassName.
            if (ClassName.isEmpty())
                ClassName = found;
            if (SetFilePath)
                for (TPhpItem &it : incItems)
                    if (it.FilePath.isEmpty())
                        it.FilePath = path;
            MergePhpItemsUnique(items, incItems);
        }
    }
    // Falls back on the assigned expressions; every matching variable item overwrites ClassName,
    // so the last one in the list decides even when it resolves to empty.
    if (ClassName.isEmpty() && !VarName.isEmpty()) {
        QString current;
        for (const TPhpItem &it : items) {
            if (it.ItemType == pitClass)
                current = it.Name;
            if (it.ItemType == pitVariable && it.Name == u'$' + VarName && !it.Contents.isEmpty())
                ClassName = ResolvePhpExpressionType(it.Contents, current, QString(), ns, items, Sources);
        }
    }
    QString currentClass;
    {
        TPhpItems extra;
        for (const TPhpItem &it : items) {
            // Stops at the first item past the caret, leaving currentClass as the last class
            // starting before it, and pulls its parents' methods and properties from the index.
            if (it.Start > CaretPos)
                break;
            if (it.ItemType != pitClass)
                continue;
            currentClass = it.Name;
            if (Sources.Index)
                for (const QString &p : it.ClassExtends.split(u',', Qt::SkipEmptyParts))
                    Sources.Index->GetPhpItems(p, {int(pitFunction), int(pitProperty)}, false, extra);
        }
        MergePhpItemsUnique(items, extra);
    }
    // A chain overrides everything found so far, with that result passed as the class of its
    // leading variable.
    if (!Chain.isEmpty())
        ClassName = ResolvePhpExpressionType(Chain, currentClass, ClassName, ns, items, Sources);
    // Last resort: the first index variable of that name, its recorded class or, when empty, the
    // class its own file's parse reports.
    if (ClassName.isEmpty() && Sources.Index && !VarName.isEmpty()) {
        TPhpItems vars;
        Sources.Index->GetPhpItems(QString(), {int(pitVariable)}, false, vars);
        for (const TPhpItem &v : vars) {
            if (v.Name != u'$' + VarName)
                continue;
            ClassName = v.ClassName;
            if (ClassName.isEmpty()) {
                const QString text = ReadPhpIncludedFile(v.FilePath);
                TPhpParseOptions vo;
                vo.CollectVariables = true;
                vo.ResolveMode = true;
                vo.VarName = VarName;
                vo.CaretPos = CaretPos;
                vo.Mode = 1;
                TPhpItems scratch;
                ParsePhpSource(text, vo, ClassName, scratch);
            }
            break;
        }
    }
    if (ClassName.isEmpty())
        return false;

    // "self" and "parent": the class whose body holds the caret.
    const QString low = ClassName.toLower();
    if (low == QLatin1String("self") || low == QLatin1String("parent")) {
        const TPhpItem *enclosing = nullptr;
        // Keeps the last class item whose body strictly contains the caret; "parent" takes the
        // first entry of that class's ClassExtends.
        for (const TPhpItem &it : items)
            if (it.ItemType == pitClass && it.Start < CaretPos && CaretPos < it.Start + it.Length)
                enclosing = &it;
        if (!enclosing)
            return false;
        ClassName = low == QLatin1String("self") ? enclosing->Name
                                                 : enclosing->ClassExtends.section(u',', 0, 0);
        if (ClassName.isEmpty())
            return false;
    }
    if (ControlKeywords.contains(ClassName))
        return false;

    QStringList candidates;
    // A union or intersection yields one candidate per class: "?Foo|\Bar" gives "Foo" and "Bar".
    for (QString c : ClassName.split(QRegularExpression(QStringLiteral("[/|&]")), Qt::SkipEmptyParts)) {
        c = c.trimmed();
        if (c.startsWith(u'?'))
            c.remove(0, 1);
        if (c.startsWith(u'\\'))
            c.remove(0, 1);
        if (!c.isEmpty() && !candidates.contains(c))
            candidates << c;
    }
    QSet<QString> memberKeys;
    TPhpItems includeList;
    bool firstSearch = true;
    bool result = false;
    QString previousParent, askedClass;
    TPhpItems lastSearched = items;
    const QString folder = QFileInfo(FileName).absolutePath();
    // Indexed by position because parents are appended to candidates inside the loop and must be
    // visited too.
    for (qsizetype ci = 0; ci < candidates.size(); ++ci) {
        const QString cand = candidates[ci];
        ClassName = cand;
        bool found = false;
        if (Sources.Index) {
            TPhpItems proj;
            if (Sources.Index->GetPhpItems(cand, {}, false, proj))
                found = true;
            MergePhpItemsUnique(items, proj);
        }
        QString parents;
        bool present = false;
        // A data-file class supplies members directly and leaves parents empty, so its parents are
        // not followed.
        if (LoadPhpClassFromDataFile(cand, Sources.DataFile, Members)) {
            found = true;
        } else {
            TPhpItems searched = items;
            QString searchFile = FileName;
            qsizetype next = 0;
            while (true) {
                for (const TPhpItem &it : searched) {
                    // The document's includes are collected only during the first scan of the
                    // whole call, so includeList is shared by all candidates.
                    if (firstSearch && !Unreadable(FileName)
                        && (it.ItemType == pitInclude || it.ItemType == pitRequire))
                        includeList.append(it);
                    if (it.ItemType == pitClass && it.Name == cand) {
                        present = true;
                        if (parents.isEmpty())
                            parents = it.ClassExtends;
                        if (IncludeClassItems)
                            Members.append(it);
                    }
                    // Any item whose ClassName matches marks the class as present; non-members
                    // such as local variables add nothing.
                    if (it.ClassName.compare(cand, Qt::CaseInsensitive) == 0) {
                        present = true;
                        if (!IsMember(it))
                            continue;
                        const QString key = MemberKey(it.Name);
                        // Keys are shared across candidates, so a child's member hides a parent's
                        // member of the same name, children being searched first.
                        if (memberKeys.contains(key))
                            continue;
                        TPhpItem m = it;
                        if (SetFilePath && m.FilePath.isEmpty())
                            m.FilePath = searchFile;
                        Members.append(m);
                        memberKeys.insert(key);
                        found = true;
                    }
                }
                firstSearch = false;
                lastSearched = searched;
                // When the class is absent, the guessed file and then each unread include in turn
                // are parsed until one yields items, and that file is searched next.
                if (present)
                    break;
                const QString guess = GuessPhpClassFile(cand, ns, folder, includeList);
                if (!guess.isEmpty() && !Unreadable(FileName)) {
                    TPhpItem inc;
                    inc.ItemType = pitInclude;
                    inc.Name = guess;
                    includeList.append(inc);
                }
                bool moved = false;
                // next is per candidate, so each candidate reads the include list from its start.
                while (next < includeList.size()) {
                    const QString path = ResolveRelativePath(FileName, includeList[next++].Name);
                    const QString text = ReadPhpIncludedFile(path);
                    TPhpItems fileItems;
                    QString none;
                    TPhpParseOptions fo;
                    fo.Mode = 1;
                    ParsePhpSource(text, fo, none, fileItems);
                    if (!fileItems.isEmpty()) {
                        searched = fileItems;
                        searchFile = path;
                        moved = true;
                        break;
                    }
                }
                if (!moved)
                    break;
            }
        }
        // A present class leads to its parents even when it adds no member itself.
        if (found)
            result = true;
        // A repeated first parent is not queued again, which keeps two siblings from adding the
        // same chain twice.
        if ((found || present) && !parents.isEmpty()) {
            const QString first = parents.section(u',', 0, 0);
            if (first != previousParent) {
                previousParent = first;
                // askedClass is the first candidate that led to parents, so ClassName ends as the
                // class asked for rather than its last ancestor.
                if (askedClass.isEmpty())
                    askedClass = cand;
                for (const QString &p : parents.split(u',', Qt::SkipEmptyParts))
                    if (!candidates.contains(p))
                        candidates << p;
            }
        }
    }
    // Runs with the last candidate visited and the item list last scanned for it.
    AddInheritedMembers(Members, lastSearched, ClassName, memberKeys);
    if (!askedClass.isEmpty())
        ClassName = askedClass;
    return result;
}

void LoadPhpBuiltinItems(const TCustomDataFile *Functions, const TCustomDataFile *Classes, TPhpItems &Items)
{
    if (Functions) {
        QStringList lines;
        // Function lines read "name=signature"; the signature parts are split as for class
        // members.
        Functions->ReadSectionValues(QStringLiteral("Functions"), lines);
        for (const QString &line : std::as_const(lines)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            TPhpItem it;
            it.ItemType = pitFunction;
            it.Name = line.left(eq);
            ReadDataSignature(line.mid(eq + 1), it);
            Items.append(std::move(it));
        }
        lines.clear();
        Functions->ReadSectionValues(QStringLiteral("Constants"), lines);
        for (const QString &line : std::as_const(lines)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            TPhpItem it;
            it.ItemType = pitConstant;
            it.Name = line.left(eq);
            it.Returns = line.mid(eq + 1).trimmed();
            Items.append(std::move(it));
        }
    }
    if (Classes) {
        QStringList sections;
        Classes->ReadSections(sections);
        for (const QString &name : std::as_const(sections)) {
            if (name.isEmpty())
                continue;
            TPhpItem it;
            it.ItemType = pitClass;
            it.Name = name;
            Items.append(std::move(it));
        }
    }
}

const TPhpBuiltins &ProgramPhpBuiltins()
{
    static const TPhpBuiltins builtins = [] {
        // Static inside the lambda so that b.Classes stays valid after the lambda returns; the
        // functions file is needed only while its items are read.
        static TMemDataFile classes(ProgramDataFolder() + QStringLiteral("/phpclasses.ini"));
        const TMemDataFile functions(ProgramDataFolder() + QStringLiteral("/phpfunctions.ini"));
        TPhpBuiltins b;
        b.Classes = &classes;
        LoadPhpBuiltinItems(&functions, &classes, b.Items);
        return b;
    }();
    return builtins;
}
