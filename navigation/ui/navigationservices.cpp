#include "navigationservices.h"

#include "clipboardpanel.h"
#include "dataactions.h"
#include "gotoanythingwindow.h"
#include "languagebrowserpanel.h"
#include "librarypanels.h"
#include "mainform.h"
#include "projectcommands.h"

#include "findbar.h"
#include "findcommands.h"
#include "findinfileswindow.h"

void InstallNavigationServices()
{
    // The current project for the code index, the editing commands and the colour lists.
    InstallProjectServices();
    InstallFindServices();
    // Documents leave the focus to an open go-to window.
    InstallGotoAnythingServices();
}

void BindNavigationCommands(TDataActions &Actions, TQuarnfold &Window)
{
    // The Project menu, the projects list and the project of the last run.
    BindProjectCommands(Actions, Window);
    // Extended Clipboard.
    BindClipboardPanel(Actions, Window);
    BindFindCommands(Actions, Window);
    // Find and Replace in Files, Project ToDo and the Messages panel (after
    // the find window, whose Find All lists into the panel).
    BindFindInFilesCommands(Actions, Window);
    // Go To..., Go To Line..., Goto Project... and the caret-position pane.
    BindGotoAnythingCommands(Actions, Window);
    // The snippet library, its panel and organiser, the code structures.
    BindLibraryCommands(Actions, Window);
    // The Language Browser.
    BindLanguageBrowser(Actions, Window);
}
