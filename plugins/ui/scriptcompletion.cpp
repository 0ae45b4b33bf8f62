/*
 * Lets plug-in scripts extend and steer code completion. TAutoCompleteLibrary edits the user's
 * copies of two files and then reloads the catalogue so the change takes effect. One is the
 * library catalogue, a sectioned text file read whole into TCatalogueText, changed line by line
 * and saved back. The other is the library database, changed in one transaction per call.
 * TScriptableAutoComplete looks up the active document's completion engine again on every call and
 * keeps its code words, image indices and the script's string list aligned by position; with no
 * active document its methods change nothing and return neutral values. InstallCompletionSignals
 * hands three editor hooks to plug-in signals through argument lists, copying back the entries
 * scripts may have changed.
 */
#include "scriptcompletion.h"

#include "appfolders.h"
#include "programfolder.h"
#include "childform.h"
#include "childformmanager.h"
#include "codeindexitems.h"
#include "codelibraries.h"
#include "constants.h"
#include "doctyping.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "hooks.h"
#include "langutil_funccall.h"
#include "paramhints.h"
#include "phpcaret.h"
#include "phpparser.h"
#include "pluginscript.h"
#include "pluginsignals.h"
#include "scriptdocuments.h"
#include "sqlitedb.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Adds a slash only when the settings folder lacks one, so "a/b" and "a/b/" both give
// "a/b/library_data/"; an empty settings folder gives the relative "library_data/".
QString UserLibraryFolder()
{
    QString folder = SettingsFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("library_data/");
}

// The user's copy of a starting file of the library data: made from the
// program's data when missing (an existing file is never replaced; a failed
// copy is not reported).
QString EnsureUserFile(const QString &Name)
{
    const QString own = UserLibraryFolder() + Name;
    if (!QFileInfo::exists(own)) {
        // QFile::copy does not create folders, so the folder has to exist before the copy; mkpath
        // also succeeds when it already does.
        QDir().mkpath(UserLibraryFolder());
        QFile::copy(ProgramDataFolder() + QStringLiteral("/libraries/") + Name, own);
        // The copy may carry the source's read-only permissions, so the owner write bit is added
        // for later saves and database writes.
        QFile(own).setPermissions(QFile(own).permissions() | QFileDevice::WriteOwner);
    }
    return own;
}

// The catalogue as text lines (line breaks as they were, LF when none).
struct TCatalogueText
{
    // The file's lines without their break characters; a missing or empty file gives no lines.
    QStringList Lines;
    // CR LF when the file held one anywhere, so a file with mixed breaks is saved with CR LF
    // throughout.
    QString Break = QStringLiteral("\n");
    // Set by ReadTextFile; it stays null for a missing file, and Save then writes with
    // EncodingFromType(2).
    const TEncoding *Encoding = nullptr;

    explicit TCatalogueText(const QString &FileName) : FFileName(FileName)
    {
        QString text;
        if (QFileInfo::exists(FileName))
            text = ReadTextFile(FileName, Encoding, true); // errors reach the script
        if (text.contains(QStringLiteral("\r\n")))
            Break = QStringLiteral("\r\n");
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Example: "a\r\nb\r\n" becomes "a\nb\n" and splits into "a", "b" and ""; the trailing
        // empty piece is dropped, and Save later writes "a\r\nb\r\n" again. A lone CR stays inside
        // its line.
        Lines = text.split(u'\n');
        if (!Lines.isEmpty() && Lines.last().isEmpty())
            Lines.removeLast();
    }
    void Save() const
    {
        // Every line, the last included, ends with Break. Failure throws std::runtime_error, which
        // neither catalogue method here catches, so it reaches the script and skips the reload
        // after the save.
        if (!WriteTextFile(Lines.join(Break) + Break, FFileName, Encoding ? Encoding : EncodingFromType(2)))
            throw std::runtime_error("Cannot write " + FFileName.toStdString());
    }
    // Whole-line match after trimming, ignoring case: "[%Lib]" finds "  [%lib]  ". The first match
    // wins; -1 when none.
    int FindLine(const QString &Line) const
    {
        for (int i = 0; i < Lines.size(); ++i)
            if (Lines[i].trimmed().compare(Line, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // The first line after the section's header line that starts another
    // section (the end of the file when none).
    int SectionEnd(int Header) const
    {
        // Example: lines "[%a]", "x=1", "", "[%b]" with Header 0 give 3; blank lines belong to the
        // section.
        int i = Header + 1;
        while (i < Lines.size() && !Lines[i].trimmed().startsWith(u'['))
            ++i;
        return i;
    }
    void EraseSection(const QString &Section)
    {
        // Removes the header and its body, up to but not including the next header; only the first
        // section of that name goes, and a missing one changes nothing.
        const int h = FindLine(u'[' + Section + u']');
        if (h >= 0)
            Lines.erase(Lines.begin() + h, Lines.begin() + SectionEnd(h));
    }

private:
    QString FFileName;
};

void ReloadCatalogue() { LoadExtLibraries(); }

} // namespace

// Each call may create the user's copy, so merely asking for the path can create files.
QString TAutoCompleteLibrary::CatalogueFile() { return EnsureUserFile(QStringLiteral("libraries.ini")); }
QString TAutoCompleteLibrary::DatabaseFile() { return EnsureUserFile(QStringLiteral("libraries.sqlite")); }

void TAutoCompleteLibrary::AddPHPLibrary(const QString &LibraryName)
{
    // Section headers carry a "%" before the library name, e.g. "[%MyLib]" for the library
    // "MyLib".
    TCatalogueText c(CatalogueFile());
    // The library's own section, written in place (or appended).
    const QStringList values{QStringLiteral("filetype=PHP"), QStringLiteral("entries=libraries.sqlite"),
                             QStringLiteral("objects=libraries.sqlite")};
    const int h = c.FindLine(QStringLiteral("[%") + LibraryName + u']');
    if (h >= 0) {
        const int end = c.SectionEnd(h);
        QStringList kept;
        // Keys other than the three written here stay, in their order, after the fixed values; the
        // key test is case-sensitive, so a "FileType=" line stays as well. Example: a body
        // "entries=x", "other=1" becomes "filetype=PHP", "entries=libraries.sqlite",
        // "objects=libraries.sqlite", "other=1".
        for (int i = h + 1; i < end; ++i) {
            const QString key = c.Lines[i].section(u'=', 0, 0).trimmed();
            if (key != QLatin1String("filetype") && key != QLatin1String("entries") && key != QLatin1String("objects"))
                kept << c.Lines[i];
        }
        c.Lines.erase(c.Lines.begin() + h + 1, c.Lines.begin() + end);
        int at = h + 1;
        for (const QString &v : values + kept)
            c.Lines.insert(at++, v);
    } else {
        // A new section goes to the end of the file, after every section already there.
        c.Lines << QStringLiteral("[%") + LibraryName + u']' << values;
    }
    const QString line = QStringLiteral("PHP=") + LibraryName;
    // The register line goes first under [%ext_libraries], so the newest library comes first; the
    // line is searched in the whole file, ignoring case, and is never added twice.
    const int ext = c.FindLine(QStringLiteral("[%ext_libraries]"));
    if (ext < 0)
        c.Lines << QStringLiteral("[%ext_libraries]") << line;
    else if (c.FindLine(line) < 0)
        c.Lines.insert(ext + 1, line);
    // Save can throw, and the catalogue is then not reloaded.
    c.Save();
    ReloadCatalogue();
}

void TAutoCompleteLibrary::AddPHPEntry(const QString &LibraryName, int ItemType, const QString &Name,
                                       const QString &Description, const QString &Inheritance, int Scope,
                                       bool IsStatic, const QString &Arguments, const QString &ClassName,
                                       const QString &ClassExtends, const QString &Returns)
{
    // Every exception is caught, including ones from DatabaseFile while the user's copy is made,
    // so the script never learns that a row is missing.
    try {
        TSqlDatabase db;
        db.Open(DatabaseFile(), TSqlDatabase::omReadWrite);
        db.Begin();
        TSqlStatement q(db.Handle(),
                        QStringLiteral("INSERT INTO phpitems (itemtype, libname, name, description, inheritance, scope, "
                                       "static, contents, classname, classextends, filepath, returns) VALUES "
                                       "(:itemtype, :libname, :name, :description, :inheritance, :scope, :static, "
                                       ":contents, :classname, :classextends, :filepath, :returns)"));
        q.Bind("itemtype", qint64(ItemType));
        q.Bind("libname", LibraryName);
        q.Bind("name", Name);
        q.Bind("description", Description);
        q.Bind("inheritance", Inheritance);
        q.Bind("scope", qint64(Scope));
        // Stored as 0 or 1; ItemType and Scope go in unchanged, as the script counts them.
        q.Bind("static", qint64(IsStatic ? 1 : 0));
        q.Bind("contents", Arguments);
        q.Bind("classname", ClassName);
        q.Bind("classextends", ClassExtends);
        // Rows made by scripts always have an empty file path.
        q.Bind("filepath", QString());
        q.Bind("returns", Returns);
        q.Exec();
        db.Commit();
    } catch (...) {
        // Database problems have no effect and no message.
    }
}

void TAutoCompleteLibrary::DeleteLibrary(const QString &LibraryName)
{
    {
        // The block ends the text object's life before the database step; a failing Save throws
        // out of the method before any row is deleted.
        TCatalogueText c(CatalogueFile());
        c.EraseSection(QStringLiteral("%") + LibraryName);
        // Only the first "PHP=" line of that name is removed, found anywhere in the file.
        const int line = c.FindLine(QStringLiteral("PHP=") + LibraryName);
        if (line >= 0)
            c.Lines.removeAt(line);
        c.Save();
    }
    try {
        TSqlDatabase db;
        db.Open(DatabaseFile(), TSqlDatabase::omReadWrite);
        db.Begin();
        TSqlStatement q(db.Handle(), QStringLiteral("DELETE FROM phpitems WHERE libname = :libname"));
        q.Bind("libname", LibraryName);
        // Deletes every row of the library, whatever its item type.
        q.Exec();
        db.Commit();
    } catch (...) {
        return; // the catalogue is changed but not reloaded
    }
    ReloadCatalogue();
}

// ---------------------------------------------------------------------------
// TScriptableAutoComplete

namespace {

// The completion lists of the active document while they are filled.
CompletionEngine *ActiveEngine()
{
    // Null when no document is active or the document has no typing state; every completion method
    // checks this first.
    TChildForm *f = DocumentManager().ActiveChild();
    TDocumentTyping *t = f ? TDocumentTyping::Of(f) : nullptr;
    return t ? &t->Engine : nullptr;
}

TScriptStringList *ListOf(const QJSValue &Strings)
{
    // Null when the value does not wrap a TScriptStringList.
    return qobject_cast<TScriptStringList *>(TPluginScript::ObjectOf(Strings));
}

void SetHeld(QJSValue &Holder, const QJSValue &Value)
{
    // Scripts pass an object whose "value" property receives the result; any other holder is left
    // unchanged.
    if (Holder.isObject())
        Holder.setProperty(QStringLiteral("value"), Value);
}

} // namespace

void TScriptableAutoComplete::Clear(const QJSValue &Strings)
{
    CompletionEngine *g = ActiveEngine();
    if (!g)
        return;
    // Without an engine nothing is cleared, not even the script's list; a value that is not a
    // string list still lets the code words be cleared.
    if (TScriptStringList *l = ListOf(Strings))
        l->Items.clear();
    g->CodeStrings.clear();
}

int TScriptableAutoComplete::AddItem(const QJSValue &Strings, const QString &CodeWord, const QString &Txt)
{
    CompletionEngine *g = ActiveEngine();
    TScriptStringList *l = ListOf(Strings);
    if (!g || !l)
        return -1;
    QStringList &codes = g->CodeStrings;
    // Finds the first code word not ordinally less than CodeWord, so an equal word goes before the
    // existing one. Example: code words "b", "d" and CodeWord "c" give 1; uppercase sorts before
    // lowercase, so "B" precedes "a".
    int p = 0;
    while (p < codes.size() && QString::compare(codes[p], CodeWord, Qt::CaseSensitive) < 0)
        ++p;
    // Inserting past the end of the script's list is not possible, so a list shorter than the
    // position leaves both lists untouched.
    if (l->Items.size() < p)
        return -1;
    l->Items.insert(p, Txt);
    codes.insert(p, CodeWord);
    QList<int> &images = g->Images;
    // The image list may be shorter than the code words; it is padded with -1 before the shift.
    while (images.size() < codes.size())
        images << -1;
    // Moves the images one place up from p so each keeps its item. Example: images 3, 5 with p = 1
    // pad to 3, 5, -1, shift to 3, 5, 5 and end as 3, 0, 5.
    for (int j = int(codes.size()) - 1; j >= p + 1; --j)
        images[j] = images[j - 1];
    images[p] = 0;
    return p;
}

QString TScriptableAutoComplete::GetWordBeforeCursor(const QString &AdditionalChars)
{
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f || !f->Editor)
        return QString();
    TCustomEasyEdit &e = f->Editor->Editor();
    // FlatText breaks lines with CR LF, which the editor's offsets count as two, so SelStart
    // indexes this text directly.
    const QString text = FlatText(e);
    const int caret = e.SelStart();
    // Word characters are ASCII letters and digits plus the extra characters, compared by their
    // low byte; a character above code 255 never counts.
    auto isWord = [&AdditionalChars](QChar c) {
        const ushort u = c.unicode();
        if (u > 255)
            return false;
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            return true;
        for (QChar a : AdditionalChars)
            if ((a.unicode() & 0xFF) == u)
                return true;
        return false;
    };
    // Example: text "x = foo.bar" with the caret at the end gives "bar", or "foo.bar" with "." as
    // an extra character. The caret is clamped to the text's length.
    int i = std::min(caret, int(text.size()));
    const int end = i;
    while (i > 0 && isWord(text[i - 1]))
        --i;
    return text.mid(i, end - i);
}

int TScriptableAutoComplete::Count(const QJSValue &Strings)
{
    CompletionEngine *g = ActiveEngine();
    TScriptStringList *l = ListOf(Strings);
    if (!g || !l)
        return 0;
    // The smaller size, so every index below it is valid in both lists.
    return int(std::min(l->Items.size(), g->CodeStrings.size()));
}

QString TScriptableAutoComplete::GetCodeWord(int Idx)
{
    CompletionEngine *g = ActiveEngine();
    return g && Idx >= 0 && Idx < g->CodeStrings.size() ? g->CodeStrings[Idx] : QString();
}

void TScriptableAutoComplete::SetImageIndex(int ItemIndex, int ImgIndex)
{
    CompletionEngine *g = ActiveEngine();
    if (!g || ItemIndex < 0)
        return;
    // Pads with -1 so any index can be set, even one past the last code word.
    while (g->Images.size() <= ItemIndex)
        g->Images << -1;
    g->Images[ItemIndex] = ImgIndex;
}

int TScriptableAutoComplete::GetImageIndex(int ItemIndex)
{
    CompletionEngine *g = ActiveEngine();
    return g && ItemIndex >= 0 && ItemIndex < g->Images.size() ? g->Images[ItemIndex] : -1;
}

void TScriptableAutoComplete::GetFunctionData(const QString &LookupType, QJSValue Name, QJSValue ObjName,
                                              QJSValue ObjClass, QJSValue ObjSignature, QJSValue Param,
                                              QJSValue Start)
{
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f || !f->Editor)
        return;
    TCustomEasyEdit &e = f->Editor->Editor();
    const QString text = FlatText(e);
    const int length = e.SelLength();
    // With a selection, the offset of its last character, otherwise the caret. Example: SelStart
    // 10 and length 3 give 12.
    const int offset = length > 0 ? e.SelStart() + length - 1 : e.SelStart();
    TFunctionData d;
    GetFunctionCallData(text, offset, false, LookupType, d);
    // The holders are written only after the lookup, each one through its "value" property.
    SetHeld(Name, d.Name);
    SetHeld(ObjName, d.ObjName);
    SetHeld(ObjClass, d.ObjClass);
    SetHeld(ObjSignature, d.ObjSignature);
    SetHeld(Param, d.Param);
    SetHeld(Start, d.Start);
}

QString TScriptableAutoComplete::FormatActiveParam(const QString &S, int Param) { return FormatCallHintRtf(S, Param); }

QVariantMap TScriptableAutoComplete::GetPHPContext()
{
    // The result returned whenever no context can be found.
    QVariantMap result{{QStringLiteral("word"), QString()}, {QStringLiteral("kind"), -1},
                       {QStringLiteral("items"), QVariantList()}};
    TChildForm *f = DocumentManager().ActiveChild();
    // A window being closed gets no context.
    if (!f || !f->Editor || f->FlagClosed)
        return result;
    TDocumentTyping *typing = TDocumentTyping::Of(f);
    TCustomEasyEditSource *source = f->EditSource();
    if (!typing || !source)
        return result;
    const TEditSourceStyleAccess styles(*source);
    const TPhpEditorAdapter editor(typing->Host, styles);
    const TPhpBuiltins &builtins = ProgramPhpBuiltins();
    // Names are looked up in the code index and the built-in classes.
    const TPhpLookupSources sources{CodeIndexItems, builtins.Classes};
    TPhpCaretContext ctx;
    if (!GetPhpCaretContext(editor, true, true, true, sources, f->FName, {}, ctx))
        return result;
    if (ctx.Kind == 1) {
        // A plain word: the functions, classes and constants outside every
        // class, of the text, the files it includes, the project and the
        // code libraries.
        TPhpItems found;
        // Only classes, functions and constants are collected; the caret is passed as its offset
        // plus one, the same shift the variable branch uses.
        GetPhpItemsWithIncludes(editor.Text(), f->FName, {int(pitClass), int(pitFunction), int(pitConstant)}, found,
                                true, editor.SelStart() + 1, sources);
        // Members of classes are left out; AddPhpItemUnique merges the rest into what the caret
        // context already found.
        for (const TPhpItem &it : std::as_const(found))
            if (it.ClassName.isEmpty())
                AddPhpItemUnique(it, ctx.Items);
    }
    if (ctx.Kind == 1 || ctx.Kind == 4) {
        // The built-in functions and constants (for a plain word) and classes
        // that begin with the word; the list is long, so only those go to
        // the script.
        QString word = ctx.Word;
        // Example: "\strl()" becomes "strl", which then matches built-ins such as strlen, ignoring
        // case.
        if (word.endsWith(QLatin1String("()")))
            word.chop(2);
        if (word.startsWith(u'\\'))
            word.remove(0, 1);
        // A name the code declares itself comes first (the built-in names
        // are unique among themselves).
        QSet<QString> declared;
        for (const TPhpItem &it : std::as_const(ctx.Items))
            declared.insert(it.Name);
        // A kind-4 context takes only built-in classes; the test against declared names is
        // case-sensitive.
        for (const TPhpItem &it : builtins.Items)
            if ((ctx.Kind == 1 || it.ItemType == pitClass) && it.Name.startsWith(word, Qt::CaseInsensitive)
                && !declared.contains(it.Name))
                ctx.Items.append(it);
    }
    if (ctx.Kind == 0) {
        // A variable: the ones of the function around the caret, or the
        // ones outside every function when the caret is outside them.
        const int caret = editor.SelStart() + 1;
        TPhpItems found;
        ParsePhpItems(editor.Text(), true, false, found);
        // The innermost function whose range [Start, Start + Length) holds Pos: among enclosing
        // functions, the one that starts last. Null outside every function.
        auto around = [&found](int Pos) {
            const TPhpItem *best = nullptr;
            for (const TPhpItem &it : found)
                if (it.ItemType == pitFunction && it.Start <= Pos && Pos < it.Start + it.Length
                    && (!best || it.Start > best->Start))
                    best = &it;
            return best;
        };
        const TPhpItem *scope = around(caret);
        if (scope) {
            // The parameters of the function are variables in it as well.
            static const QRegularExpression param(QStringLiteral("\\$[A-Za-z_\\x{80}-\\x{ffff}][A-Za-z0-9_\\x{80}-\\x{ffff}]*"));
            // Parameters are searched from the first "(" of the function's contents on.
            const QString list = scope->Contents.mid(scope->Contents.indexOf(u'('));
            for (auto m = param.globalMatch(list); m.hasNext();) {
                TPhpItem p;
                p.ItemType = pitVariable;
                p.Name = m.next().captured();
                // Parameters get the function's start, so they count as inside it.
                p.Start = scope->Start;
                // The variable being typed is not offered to itself: typing "$co" leaves out "$co"
                // but keeps "$count".
                if (p.Name != u'$' + ctx.Word)
                    AddPhpItemUnique(p, ctx.Items);
            }
        }
        // Pointer equality with the caret's function; when the caret is outside every function,
        // scope is null and only variables outside all functions match.
        for (const TPhpItem &it : found)
            if (it.ItemType == pitVariable && around(it.Start) == scope && it.Name != u'$' + ctx.Word)
                AddPhpItemUnique(it, ctx.Items);
    }
    QVariantList items;
    // One map per item, in the order collected: the caret context's own items, then the ones added
    // above.
    for (const TPhpItem &it : ctx.Items)
        items << QVariantMap{{QStringLiteral("name"), it.Name},
                             {QStringLiteral("type"), int(it.ItemType)},
                             {QStringLiteral("args"), it.Contents},
                             {QStringLiteral("returns"), it.Returns},
                             {QStringLiteral("classname"), it.ClassName},
                             {QStringLiteral("static"), it.isStatic},
                             {QStringLiteral("description"), it.Description}};
    result[QStringLiteral("word")] = ctx.Word;
    result[QStringLiteral("kind")] = ctx.Kind;
    result[QStringLiteral("items")] = items;
    return result;
}

// ---------------------------------------------------------------------------

void InstallCompletionScriptObjects(TPluginScript &PS)
{
    auto *library = new TAutoCompleteLibrary;
    // The engine never deletes these; each call makes a new pair for the given plug-in.
    QJSEngine::setObjectOwnership(library, QJSEngine::CppOwnership);
    PS.AddGlobalObject(QStringLiteral("AutoCompleteLibrary"), library);
    auto *complete = new TScriptableAutoComplete;
    QJSEngine::setObjectOwnership(complete, QJSEngine::CppOwnership);
    PS.AddGlobalObject(QStringLiteral("AutoComplete"), complete);
}

void InstallCompletionSignals()
{
    RaiseAutoCompleteSignalHook = [](QObject *, int CodeType, int Kind, QStringList &Strings, bool &UseImages,
                                     bool &AllowPopup, QChar Key) {
        // One list object serves every raise and is made on first use; its items are overwritten
        // on each call, so a script keeping it sees the next raise's items.
        static TScriptStringList *list = [] {
            auto *l = new TScriptStringList;
            QJSEngine::setObjectOwnership(l, QJSEngine::CppOwnership);
            return l;
        }();
        list->Items = Strings;
        // Position matters: handlers may change the entries in place, and AllowPopup and UseImages
        // are read back from places 4 and 5, the strings from the shared list.
        QVariantList args{CodeType, Kind, QVariant::fromValue<QObject *>(list), QString(Key), AllowPopup, UseImages};
        QVariant r;
        // The handler's return value is not used.
        DispatchPluginSignal(QStringLiteral("auto_complete"), args, nullptr, r);
        Strings = list->Items;
        AllowPopup = args.value(4).toBool();
        UseImages = args.value(5).toBool();
    };
    RaiseAutoCompleteInsertSignalHook = [](QObject *, int &Kind, const QString &Item, QString &Text, bool &Handled,
                                           int &LineOffset, int &WordLength, int &WordStart) {
        // Handled starts false in place 6; Text and the word positions are read back from places 2
        // to 5.
        QVariantList args{Kind, Item, Text, WordStart, WordLength, LineOffset, false};
        QVariant r;
        DispatchPluginSignal(QStringLiteral("auto_complete_insert"), args, nullptr, r);
        Text = args.value(2).toString();
        WordStart = args.value(3).toInt();
        WordLength = args.value(4).toInt();
        LineOffset = args.value(5).toInt();
        Handled = args.value(6).toBool();
    };
    RaiseShowHintSignalHook = [](QObject *, int CodeType, QString &Text, QChar Key, bool &AllowPopup) {
        QVariantList args{CodeType, Text, QString(Key), AllowPopup};
        QVariant r;
        // The hint text and AllowPopup come back from places 1 and 3.
        DispatchPluginSignal(QStringLiteral("show_hint"), args, nullptr, r);
        Text = args.value(1).toString();
        AllowPopup = args.value(3).toBool();
    };
}
