#pragma once
// The properties editor of a plug-in: one row per setting of
// "properties.ini" (section "Properties": name = kind "check", "int",
// "combo" or any other text for a plain text), the hint of the focused row
// below the grid, and on OK every row written to section "Values".
#include <QDialog>

class QLabel;
class QStandardItemModel;
class QTreeView;

class TfmPluginProperties : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPluginProperties(QWidget *Parent = nullptr);
    // Fills the grid, shows the dialog modally and writes the values on OK.
    // Nothing is shown when the file does not exist. Returns the result.
    int EditPluginProperties(const QString &PluginName, const QString &PropertiesIniFile);
    // Fills the grid only (the first steps of EditPluginProperties).
    bool Fill(const QString &PluginName, const QString &PropertiesIniFile);
    // Writes every row to "Values" (what OK does).
    void WriteValues();

    QTreeView *Inspector = nullptr;
    QLabel *lbInspectorHint = nullptr;
    QStandardItemModel *Model = nullptr;

private:
    QString FFile;
};
