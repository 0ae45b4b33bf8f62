#pragma once
// One QAction per action of the action module, kept in step with it: the
// QAction shows the action's caption, hint, check mark, visibility and
// whether it can run (enabled and with a handler); triggering it runs the
// action through the module, after which the QAction shows the action's
// state again (a handler may change the check mark).
//
// The QActions carry no QKeySequence: Qt's shortcut map would run an action
// on its own, and calls keys held by two actions ambiguous (Ctrl+Q is both
// ActSelectTag and ActCSSSelSel) and runs neither. The main window's key
// routing decides which action a key runs. Menus still show the key: it
// follows the caption after a tab, as menus lay out shortcut texts.
#include <QHash>
#include <QObject>

class QAction;
class TAction;
class TDataActions;

class TActionBinder : public QObject
{
    Q_OBJECT

public:
    // Creates the QActions of every action of Module (runtime ones follow as
    // they come and go). They are children of this binder.
    explicit TActionBinder(TDataActions &Module, QObject *Parent = nullptr);

    // The QAction of an action (object name = action name); nullptr when none.
    QAction *QActionFor(const QString &Name) const;
    QAction *QActionFor(const TAction *Action) const;

    // The menu text of an action: its caption, then a tab and the shortcut's
    // text when it has one.
    static QString MenuText(const TAction &Action);

private:
    void Bind(TAction *Action);
    void Unbind(TAction *Action);
    void Sync(const TAction *Action);

    TDataActions &FModule;
    QHash<const TAction *, QAction *> FActions;
    QHash<QString, QAction *> FByName;
};
