#pragma once
// "AI Chat History": the stored conversations, newest first, with title and
// age; a search box narrows them by title; Load reopens one in the chat,
// Delete removes its files.
#include "aihistorylist.h"

#include <QDialog>

class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

class TfmAIHistory : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAIHistory(QWidget *Owner = nullptr);
    void LoadConversations();
    void FilterConversations();
    void EnableButtons();
    void btnLoadClick();
    void btnDeleteClick();
    int SelectedRow() const;

    QLineEdit *edtSearch = nullptr;
    QListView *List = nullptr;
    QPushButton *btnLoad = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;
    TConversationItems FConversations;
    TConversationItems FFilteredConversations;
    QString FCurrentConversationFile;
    // Asked before a delete (tests answer it); default: a Yes/No box.
    static std::function<bool(QWidget *Owner)> ConfirmDelete;
    // Before another conversation is loaded (the chat's open tool round).
    static std::function<void()> BeforeLoad;

protected:
    void showEvent(QShowEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void FillList();
    QStandardItemModel *FModel = nullptr;
};

// Runs the dialog; true when a conversation was loaded.
bool ShowAIHistory();
