#pragma once
// The validator commands of the Tools menu: CSS HTML Validator (a Windows
// program: the command says so).
class QWidget;
class TDataActions;

void BindValidatorCommands(TDataActions &Actions, QWidget *MainWindow);
