#include "navigationservices.h"

#include "clipboardpanel.h"
#include "dataactions.h"
#include "mainform.h"
#include "projectcommands.h"

#include "findbar.h"
#include "findcommands.h"

void InstallNavigationServices()
{
    // The current project for the code index, the editing commands and the colour lists.
    InstallProjectServices();
    InstallFindServices();
}

void BindNavigationCommands(TDataActions &Actions, TQuarnfold &Window)
{
    // The Project menu, the projects list and the project of the last run.
    BindProjectCommands(Actions, Window);
    // Extended Clipboard.
    BindClipboardPanel(Actions, Window);
    BindFindCommands(Actions, Window);
}
