#include "navigationservices.h"

#include "dataactions.h"
#include "mainform.h"

void InstallNavigationServices()
{
}

void BindNavigationCommands(TDataActions &Actions, TQuarnfold &Window)
{
    Q_UNUSED(Actions);
    Q_UNUSED(Window);
}
