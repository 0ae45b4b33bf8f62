#pragma once
// "AI Settings": whether the AI may use tools at all, and per kind of tool
// (listing, reading, searching, writing files) whether it may, and whether
// each call asks first. Stored values: 0 not allowed, 1 allowed and asking,
// 2 allowed without asking.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TfmAISettings : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAISettings(QWidget *Owner = nullptr);
    void FormCreate();
    void LoadPermissions();
    void UpdateEnabledState();
    void SavePermissions();
    void btnOKClick();

    QCheckBox *chkDisableAITools = nullptr;
    QGroupBox *gbPermissions = nullptr;
    QCheckBox *chkListFiles = nullptr, *chkListFilesAsk = nullptr;
    QCheckBox *chkReadFiles = nullptr, *chkReadFilesAsk = nullptr;
    QCheckBox *chkSearchFiles = nullptr, *chkSearchFilesAsk = nullptr;
    QCheckBox *chkWriteFiles = nullptr, *chkWriteFilesAsk = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The pair's box states for a stored value (other values: unchanged).
    static void ShowPermission(int Value, QCheckBox *Kind, QCheckBox *Ask);
    static int PermissionOf(const QCheckBox *Kind, const QCheckBox *Ask);
    // Called after OK with the new "tools disabled" state (the menu's check).
    static std::function<void(bool Disabled)> ToolsSwitched;

private:
    void UpdateAskBox(QCheckBox *Kind, QCheckBox *Ask);
};

// Shows the dialog modally; true after OK.
bool ShowAISettings(QWidget *Owner = nullptr);
