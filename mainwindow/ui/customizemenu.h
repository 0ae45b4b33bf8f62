#pragma once
// Customising a popup menu (the editor's context menu, the document tabs'
// menu): the menu's item links in order, each a command, a sub-menu or a
// list of the window, with a group line before it or not, and optionally a
// picture of its own. Commands are added from the catalogue, removed, moved
// and grouped; "Change Icon..." runs the command that gives the current
// link its picture (Current() tells that command which dialog and link).
#include "uireplacements.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QListWidget;
class QPushButton;

class TfmCustomizeMenu : public QDialog
{
    Q_OBJECT
public:
    // An item the menu can hold: its name, caption and picture.
    struct TEntry
    {
        QString Name;
        QString Caption;
        QIcon Icon;
    };
    // Title: the dialog's caption. Available: what can be added, in order.
    // Links: the menu as it is. Describe: caption and picture of an item by
    // name (for the links). ChangeIcon: runs the Change Icon command.
    TfmCustomizeMenu(const QString &Title, const QList<TEntry> &Available, const QList<TItemLink> &Links,
                     std::function<TEntry(const QString &Name)> Describe, std::function<void()> ChangeIcon,
                     QWidget *Parent = nullptr);
    ~TfmCustomizeMenu() override;

    // The dialog being shown now, when any.
    static TfmCustomizeMenu *Current();
    // The link chosen in the menu list; null when none.
    const TItemLink *CurrentLink() const;
    // Gives the current link Png as its own picture.
    void SetCurrentGlyph(const QByteArray &Png);

    QList<TItemLink> Links() const { return FLinks; }

    QListWidget *AvailableList() const { return FAvailable; }
    QListWidget *MenuList() const { return FMenu; }
    QPushButton *Button(const QString &Name) const;

private:
    void Refill(int Current);
    void Add();
    void Remove();
    void Move(int By);
    void ToggleGroup();

    QList<TEntry> FAvailableEntries;
    QList<TItemLink> FLinks;
    std::function<TEntry(const QString &)> FDescribe;
    QListWidget *FAvailable, *FMenu;
    QList<QPushButton *> FButtons;
};

// Reads a picture file by its header (BMP, PNG, GIF or JPEG) into PNG
// bytes; empty when the file is none of these or cannot be read.
QByteArray LoadPictureAsPng(const QString &FileName);
