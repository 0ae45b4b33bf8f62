#pragma once
// Script objects of code completion: the plug-in's own PHP libraries in the
// user's library data (global AutoCompleteLibrary) and the completion list
// of the active document while it is filled (global AutoComplete), and the
// completion signals ("auto_complete", "auto_complete_insert", "show_hint")
// the documents raise.
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>

class TPluginScript;

class TAutoCompleteLibrary : public QObject
{
    Q_OBJECT

public:
    // Registers the library in "library_data/libraries.ini" (one line
    // "PHP=" + name in [%ext_libraries], and its own section) and reloads
    // the catalogue.
    Q_INVOKABLE void AddPHPLibrary(const QString &LibraryName);
    // One row of the library's items (ItemType 0-7, Scope 0-6 as the
    // script enumerations count them); database errors are swallowed.
    Q_INVOKABLE void AddPHPEntry(const QString &LibraryName, int ItemType, const QString &Name,
                                 const QString &Description, const QString &Inheritance, int Scope, bool IsStatic,
                                 const QString &Arguments, const QString &ClassName, const QString &ClassExtends,
                                 const QString &Returns);
    Q_INVOKABLE void DeleteLibrary(const QString &LibraryName);

    // The user's files, copied from the program's data at first use.
    static QString CatalogueFile();
    static QString DatabaseFile();
};

class TScriptableAutoComplete : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void Clear(const QJSValue &Strings);
    // Inserts at the sorted position of CodeWord (ordinal comparison) into
    // the list and the code words, the images moving with their items;
    // the position, or -1 when nothing was inserted.
    Q_INVOKABLE int AddItem(const QJSValue &Strings, const QString &CodeWord, const QString &Txt);
    Q_INVOKABLE QString GetWordBeforeCursor(const QString &AdditionalChars);
    Q_INVOKABLE int Count(const QJSValue &Strings);
    Q_INVOKABLE QString GetCodeWord(int Idx);
    Q_INVOKABLE void SetImageIndex(int ItemIndex, int ImgIndex);
    Q_INVOKABLE int GetImageIndex(int ItemIndex);
    // The call around the caret ("JS", "PHP" or "RUBY"); the holders keep
    // their values without an active document.
    Q_INVOKABLE void GetFunctionData(const QString &LookupType, QJSValue Name, QJSValue ObjName, QJSValue ObjClass,
                                     QJSValue ObjSignature, QJSValue Param, QJSValue Start);
    Q_INVOKABLE QString FormatActiveParam(const QString &S, int Param);
    // What PHP code at the caret of the active document asks for, through
    // the PHP code model and the code index: {word, kind (0 variable,
    // 1 plain word, 2 member after "->" or "::", 4 class), items: [{name,
    // type (the TPhpItemType position), args, returns, classname, static,
    // description}]}; for a variable, the variables in scope at the caret.
    // No active document or no PHP context: an empty word,
    // kind -1 and no items.
    Q_INVOKABLE QVariantMap GetPHPContext();
};

// Adds AutoCompleteLibrary and AutoComplete to a plug-in and installs the
// completion signals of the documents.
void InstallCompletionScriptObjects(TPluginScript &PS);
void InstallCompletionSignals();
