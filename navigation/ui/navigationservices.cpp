#include "navigationservices.h"

#include "dataactions.h"
#include "mainform.h"

#include "findbar.h"
#include "findcommands.h"

void InstallNavigationServices()
{
    InstallFindServices();
}

void BindNavigationCommands(TDataActions &Actions, TQuarnfold &Window)
{
    BindFindCommands(Actions, Window);
}
