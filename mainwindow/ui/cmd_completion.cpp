/*
 * Installs the file chooser used by the completion list and binds Show Auto Complete, which runs
 * InsReplTxtWithAC on the active window. The chooser starts in the remembered assets folder and
 * records the folder of each file chosen.
 */
#include "cmd_completion.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_markup.h"
#include "dataactions.h"
#include "datamain.h"
#include "datamainui.h"
#include "doctyping.h"
#include "hooks.h"
#include "openfiledialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

bool ChooseCompletionFile(bool Image, QString &Path)
{
    TFileChooser dialog(QApplication::activeWindow(),
                        Image ? QStringLiteral("Choose Image") : QStringLiteral("Choose File"), QString(),
                        TFileChooser::OpenFile);
    dialog.setNameFilters(TSaveDialogModern::NameFilters(Image ? OpenPictureDialogACFilter : OpenDialogACFilter));
    // Starting folder: the remembered assets folder first, otherwise the active document's folder,
    // unless that document's name starts with '*'.
    if (!AssetsBrowseDir().isEmpty())
        dialog.Begin(AssetsBrowseDir());
    else if (TChildForm *w = DocumentManager().ActiveChild(); w && !w->FName.startsWith(u'*'))
        dialog.Begin(QFileInfo(w->FName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFiles().isEmpty())
        return false;
    // Only the first chosen file counts; its folder becomes the starting folder of the next
    // choice.
    Path = dialog.ChosenFiles().first();
    SetAssetsBrowseDir(QFileInfo(Path).absolutePath());
    return true;
}

} // namespace

void BindCompletionCommands(TDataActions &Actions)
{
    ChooseCompletionFileHook = ChooseCompletionFile;
    Actions.Bind(QStringLiteral("ActShowAutoComplete"), [](TAction &) {
        if (TChildForm *w = DocumentManager().ActiveChild())
            InsReplTxtWithAC(w);
    });
}
