#pragma once
// The program's census: every hook (a seam through which a folder calls a
// later one, installed at start-up by the later one) and every command of
// the catalogue, with its state in the running program. Each hook is
// declared once, in the table of census.cpp, with the folder that installs
// it, or the roadmap number of the feature whose installer comes later, or
// the reason its default is what the program wants.
//
// States: a hook is "installed", "default: WHY", "waiting: Part N" or
// "MISSING"; a command is "handled", "disabled: Part N" or "MISSING".
// MISSING marks a fault: a hook or command of a feature this version has
// that the running program does not reach.
#include <QList>
#include <QString>
#include <QStringList>

class TDataActions;

struct TCensusLine
{
    QString Kind;  // "hook" or "command"
    QString Name;
    QString State;
    // The line as printed: "<kind> <name> <state>".
    QString Text() const { return Kind + u' ' + Name + u' ' + State; }
};

// Every hook of the table, in its order, with its state now.
QList<TCensusLine> HookCensus();
// Every command of the catalogue of Actions, in catalogue order.
QList<TCensusLine> CommandCensus(const TDataActions &Actions);
// Both, hooks first, as printed lines.
QStringList CensusText(const TDataActions &Actions);
