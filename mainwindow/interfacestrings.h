#pragma once
// Translation of the interface texts: the language container reads the
// language file (one section per language, "key=text" lines in the one-line
// escaping; normally the program folder + LanguageFileName) and answers a
// key's text in the active language. A language switch raises
// LanguageChanged; the shared data module then reassigns every interface text
// (UpdateStrings), the actions' captions and the open windows' texts.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMemDataFile;

class TLanguageContainer : public QObject
{
    Q_OBJECT

public:
    explicit TLanguageContainer(QObject *Parent = nullptr);
    ~TLanguageContainer() override;

    // The language file; empty means the program folder + LanguageFileName.
    void SetFileName(const QString &FileName);
    QString FileName() const;

    // The languages the file offers (its sections), the default language
    // first and always present.
    QStringList Languages() const;
    QString ActiveLanguage() const { return FActive; }
    // Makes Language active: reads the language file anew, then raises
    // LanguageChanged (also when the language stays the same, so a changed
    // file takes effect). False when the file cannot be read; lookups then
    // answer the built-in English texts.
    bool SetActiveLanguage(const QString &Language);

    // The text of Key in the active language; a key the language lacks (or
    // leaves empty) takes the default language's text from the file, else
    // the built-in English text of the interface text table. Empty when none
    // of them has the key.
    QString Text(const QString &Key) const;

signals:
    void LanguageChanged();

private:
    QString FFileName;
    QString FActive;
    std::unique_ptr<TMemDataFile> FFile;
};

// The keys UpdateStrings walks, in their fixed order (445).
const QStringList &InterfaceStringKeys();
// The interface text variable of a key; nullptr when the table has none.
QString *InterfaceStringVariable(const QString &Key);
// The three keys assigned only when their looked-up text is not empty:
// "strSMTagAutoIndent", "strSMReindentOnPaste", "strSMUndoReindentOnPaste".
bool IsGuardedInterfaceString(const QString &Key);

// Reassigns every interface text variable of the key table from Lookup, in
// table order. A guarded key keeps its text when Lookup answers empty; every
// other key takes whatever Lookup answers.
void UpdateStrings(const std::function<QString(const QString &Key)> &Lookup);
