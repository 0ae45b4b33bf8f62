#pragma once
// Puts the outline panel into the "Code Explorer" dock and binds it to the
// active document and to the action module's outline hooks.
class TQuarnfold;
class TOutlinePanel;

TOutlinePanel *InstallOutlinePanel(TQuarnfold *Window);
