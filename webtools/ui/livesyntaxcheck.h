#pragma once
// The background check of the document windows: PHP documents on the PHP
// interpreter's lint mode ("php -l", run as a separate process on a copy of
// the text, so typing never waits), scripts on the tool runner's JSHint. Each request gets a results channel of its own
// ("QF_EXEC_JSHINT:bgN"), so a reply reaches the document and request that
// sent it, whoever else uses the JSHint channel meanwhile; the window then
// decides whether the reply still fits its text.
#include <QObject>
#include <QString>

#include "syntaxcheck.h"

// Starts a check of Document: a PHP document goes to the interpreter
// (SyntaxCheckStartedPhp; its first parse error is the reply, a missing
// interpreter marks nothing) unless the caret is in a script block while the
// JavaScript check is on. Scripts (the whole JavaScript document, or the
// script block at its caret): 2 when sent, 0 when there is nothing to
// check (empty text, no script block, a PHP block holding "<?"). Without
// the checker's files the live check setting is switched off and 0 is
// answered.
int StartLiveSyntaxCheck(QObject *Document, const TSyntaxCheckRequest &Request, const TSyntaxCheckText &Text);

// The messages of JSHint's reply to a background check, their texts as the
// error hint shows them (RTF: "\\", "{" and "}" escaped, as the PHP check
// gives its message); false when the reply could not be read.
bool ReadJsHintReply(const QString &Reply, QList<TLintMessage> &Messages);

// The PHP check alone; PhpInterpreter() names the program ("php"). The
// text is encoded and written to the interpreter's copy on a worker, not on
// the main thread; the interpreter is not started when a newer request of
// the window was sent meanwhile.
class TChildForm;
int StartPhpSyntaxCheck(TChildForm *Form, const TSyntaxCheckRequest &Request, const QString &Text);
// Characters the PHP check has encoded and written on the program's main
// thread (tests: none).
qint64 PhpCheckCharsWrittenOnMainThread();
QString PhpInterpreter();

// Whether JSHint would refuse the script of Document (the request over
// LintPayloadLimit characters), decided from the line store's lengths
// before anything is gathered: the status text for it, else empty. A PHP
// document the interpreter checks is never refused here.
class TEasyStrings;
QString LiveSyntaxCheckRefusal(QObject *Document, const TEasyStrings &Lines);

// Installs StartLiveSyntaxCheck as the document windows' checker and
// LiveSyntaxCheckRefusal as its refusal.
void InstallLiveSyntaxCheck();

// The tool files the check needs (driver and library).
QString JsHintDriverFile();
bool JsHintFilesPresent();
