#pragma once
// Recorded macros kept under names and shortcuts in "macros.xml" (settings
// folder) with the previous file as "macros.xml.bak", and the mapping
// between a stored macro and the editor's undo records.
//
// A file that exists but cannot be read is never overwritten by an empty or
// partial collection: the macros of the backup are used, and the unreadable
// file becomes "macros.xml.bak" before the next write.
#include "easyundo.h"
#include "xmlcollection.h"

#include <QList>
#include <QString>

// One step of a macro: an undo record. Properties in this order (the file
// lists them sorted by name).
class TMacroOpCollectionItem : public TXMLCollectionItem
{
public:
    TEasyOperation prOperation = oprNavigate;
    TEasyOperation prCode = oprNavigate;
    bool prLock = false;
    bool prSingleOp = false;
    int prMultiCharUndo = 0;
    bool prDataIsNil = true;
    QString prDataAString;
    QString prDataAData;
    int prDataPtX = 0, prDataPtY = 0, prDataLen = 0, prDataSel = 0;
    bool prPPointIsNil = true;
    int prPPointX = 0, prPPointY = 0;
    int prDataCurSelType = 0, prDataSelType = 0, prDataCurPtX = 0, prDataCurPtY = 0, prDataCode = 0;
    bool prDataCurEndOfLine = false;

    QString ClassName() const override { return QStringLiteral("TMacroOpCollectionItem"); }
    const QList<PropertyDescriptor> &Properties() const override;
};

class TMacroOpCollection : public TXMLCollection
{
public:
    TMacroOpCollection() : TXMLCollection(TXMLCollectionItemClass::Of<TMacroOpCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TMacroOpCollection"); }
    TMacroOpCollectionItem *At(int i) const { return static_cast<TMacroOpCollectionItem *>(GetXMLCollectionItem(i)); }
};

class TMacrosCollectionItem : public TXMLCollectionItem
{
public:
    QString prTitle;
    bool prSaveAfterExec = false;
    int prShortCut = 0; // key code | 0x2000 Shift | 0x4000 Ctrl | 0x8000 Alt; 0: none
    TMacroOpCollection prMacrosList;

    QString ClassName() const override { return QStringLiteral("TMacrosCollectionItem"); }
    const QList<PropertyDescriptor> &Properties() const override;
};

// Name and shortcut of a stored macro.
struct TRecMacrosSignature
{
    QString Name;
    int Sh = 0;
};
using TArrMacrosSignature = QList<TRecMacrosSignature>;

class TMacrosCollection : public TXMLCollection
{
public:
    // FileName: the collection's file; empty: SettingsFolder + "macros.xml".
    explicit TMacrosCollection(const QString &FileName = QString());
    ~TMacrosCollection() override; // saves the file
    QString ClassName() const override { return QStringLiteral("TMacrosCollection"); }
    TMacrosCollectionItem *At(int i) const { return static_cast<TMacrosCollectionItem *>(GetXMLCollectionItem(i)); }

    QString FileName() const;
    // Reads the file once: an empty or unreadable file gives the backup's
    // macros when a backup exists.
    void LoadMacrosFromFile();
    // Writes the file: nothing when the collection is empty and was never
    // loaded; with macros and an existing file, the file becomes the backup
    // first (an unreadable file always does). False when the write failed.
    bool SaveMacrosToFile();
    bool MacroExists(const QString &ATitle);
    // False when the name exists, the name is empty or the list is empty.
    bool AddMacro(const QString &ATitle, const TEasyUndoList &MacroList, bool ASaveAfterExec);
    // Renames and sets the shortcut of the first macro named OldTitle, then
    // saves; false when there is none, or when ATitle names another macro.
    bool UpdateMacro(const QString &OldTitle, const QString &ATitle, int Sh);
    TArrMacrosSignature ReadMacrosTitles();
    // The first macro whose title equals ATitle (when ATitle is not empty) or
    // whose shortcut equals Sh (when Sh is not -1), copied into aList; an
    // empty ATitle receives its title.
    bool ReadMacro(QString &ATitle, int Sh, TEasyUndoList &aList, bool &aSaveAfterExec);
    QString ReadMacroNameByShortCut(int aSh);
    void DeleteByName(const QString &aName);

    bool Loaded() const { return FLoaded; }
    // The file existed but could not be read at load.
    bool FileWasUnreadable() const { return FUnreadable; }

private:
    QString FFileName;
    bool FLoaded = false;
    bool FUnreadable = false;
};

// The one collection of the run (created at first use).
TMacrosCollection &Macros();
// Replaces it (tests: another file); null gives a fresh one at next use.
void ResetMacros(const QString &FileName = QString());

// The settings of macro runs.
struct TMacroSettings
{
    bool gbSaveMacroAfterExec = false;
    QString gsMacroLastUsed;
    int giMacroRunTimes = 1;
    bool gbMacroRunTimes = true;
};
extern TMacroSettings MacroSettings;

// A step from an undo record and back (the table of operations and data).
void UndoRecordToMacroOp(const TEasyUndoRecord &Record, TMacroOpCollectionItem &Op);
TEasyUndoRecord MacroOpToUndoRecord(const TMacroOpCollectionItem &Op);
// Deep copy: Target cleared, every record copied with its own data; the
// second string of a string record is emptied.
void CopyUndoList(const TEasyUndoList &Source, TEasyUndoList &Target);

// The number of runs of "until the end of the file": plays at most LineCount
// times; before each run after the first, stops when the caret line is the
// one before the previous run and the runs still allowed differ from the
// line count now. Play runs the macro once; CaretLine and LineCount read
// the editor. Returns the number of runs.
int PlayMacroToEnd(const std::function<void()> &Play, const std::function<int()> &CaretLine,
                   const std::function<int()> &LineCount);
