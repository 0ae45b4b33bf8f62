#include "datamain.h"

#include "dataactions.h"

namespace {
TDataMain *gInstance = nullptr;
}

TDataMain::TDataMain(QObject *Parent) : QObject(Parent)
{
    if (!gInstance)
        gInstance = this;
    connect(&siLang1, &TLanguageContainer::LanguageChanged, this, &TDataMain::siLang1ChangeLanguage);
}

TDataMain::~TDataMain()
{
    if (gInstance == this)
        gInstance = nullptr;
}

TDataMain *DataMainModule() { return gInstance; }

void TDataMain::UpdateStrings()
{
    ::UpdateStrings([this](const QString &Key) { return siLang1.Text(Key); });
}

void TDataMain::siLang1ChangeLanguage()
{
    UpdateStrings();
    if (TDataActions *actions = DataActions())
        actions->ApplyLanguage(siLang1.ActiveLanguage(), siLang1.FileName());
    emit StringsUpdated();
}
