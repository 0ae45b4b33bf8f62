#pragma once
// The shared data module: one object for the whole run holding what many
// windows share: the translation container of the interface texts, the list
// of recently closed documents and the clipboard history's last text.
//
// The run's instance is reachable through DataMainModule() (foundation's
// DataMain holds the shared parsers and dialog filter texts).
#include "interfacestrings.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TDataMain : public QObject
{
    Q_OBJECT

public:
    // The first module created is the run's instance.
    explicit TDataMain(QObject *Parent = nullptr);
    ~TDataMain() override;

    // ---- Interface strings ----

    // The translation container; its language change runs
    // siLang1ChangeLanguage.
    TLanguageContainer siLang1;
    // Reassigns every interface text from the container's active language.
    void UpdateStrings();
    // The container's language-change event: the interface texts, then the
    // actions' captions and hints (when the action module exists), then
    // StringsUpdated for the open windows.
    void siLang1ChangeLanguage();

signals:
    // Every interface text now follows the active language: windows
    // retranslate their captions and labels.
    void StringsUpdated();
};

// The run's data module; nullptr before it exists.
TDataMain *DataMainModule();
