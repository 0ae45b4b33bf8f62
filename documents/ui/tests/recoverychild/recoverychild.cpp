// A small document host for the crash-recovery tests, run as a child
// process with its XDG folders in a temporary folder:
//
//   recoverychild type FILE TEXT   opens FILE and a new untitled document,
//                                  types TEXT into both, lets the recovery
//                                  timer run 4 s, prints "ready" and waits
//                                  (the test kills it);
//   recoverychild restore yes|no   runs the start-up offer with that answer
//                                  and prints "offer N" and one line per
//                                  document; with --save saves the titled
//                                  documents and prints "saved N".
#include "childform.h"
#include "childformmanager.h"
#include "docloader.h"
#include "docrecovery.h"
#include "recovery.h"
#include "hooks.h"
#include "newdocuments.h"
#include "qf_documents.h"
#include "sharedparsers.h"

#include "appfolders.h"
#include "constants.h"
#include "doctext.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "myunicode.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

static void Out(const QString &Line)
{
    std::fputs((Line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    TSharedParsers parsers;
    InitAppFolders();
    InstallDocumentRecovery();
    TRecoveryTimer recovery;
    if (args[0] == QLatin1String("type") && args.size() >= 3) {
        DocumentPromptHook = [](TDocPromptKind, const QString &, int) { return dpbNo; };
        if (OfferCrashRecovery())
            return 3;
        if (!OpenFile(args[1], false))
            return 4;
        TChildForm *titled = FindDocumentByFileName(args[1]);
        TChildForm *untitled = NewDocumentWithText(QStringLiteral("*.htm"), QString(), false);
        for (TChildForm *w : {titled, untitled}) {
            w->Editor->Editor().SetCurrentPosition(QPoint(0, 0));
            w->Editor->Editor().KeyPress(args[2]);
        }
        Out(QStringLiteral("enc %1").arg(EncodingToType(untitled->TextEncoding, 99)));
        recovery.Start();
        QTimer::singleShot(4000, [] { Out(QStringLiteral("ready")); });
        return app.exec();
    }
    if (args[0] == QLatin1String("restore")) {
        const bool yes = args[1] == QLatin1String("yes");
        DocumentPromptHook = [yes](TDocPromptKind, const QString &Text, int) {
            Out(QStringLiteral("asked ") + QString(Text).replace(u'\r', u' ').replace(u'\n', u' '));
            return yes ? dpbYes : dpbNo;
        };
        const bool restored = OfferCrashRecovery();
        Out(QStringLiteral("offer %1").arg(restored ? 1 : 0));
        for (TChildForm *w : DocumentManager().Children()) {
            QString text = DocumentText(w->EditSource()->Strings());
            text.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
            Out(QStringLiteral("doc\t%1\t%2\t%3\t%4\t%5")
                    .arg(w->FName, w->Caption())
                    .arg(w->EditSource()->Modified() ? 1 : 0)
                    .arg(EncodingToType(w->TextEncoding, 99))
                    .arg(text));
        }
        if (args.contains(QLatin1String("--save"))) {
            int saved = 0;
            for (TChildForm *w : DocumentManager().Children())
                if (!IsUntitledName(w->FName))
                    saved += w->SaveFile(w->FName, 0, false) ? 1 : 0;
            Out(QStringLiteral("saved %1").arg(saved));
        }
        if (args.contains(QLatin1String("--tick"))) {
            AutoSaveRecoveryData();
            RecoveryWriter().WaitIdle();
            Out(QStringLiteral("ticked"));
        }
        // Ends without the normal end's clean-up, as a crash would.
        std::_Exit(0);
    }
    return 2;
}
