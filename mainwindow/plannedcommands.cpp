#include "plannedcommands.h"

#include "dataactions.h"

const QList<TPlannedCommand> &PlannedCommands()
{
    static const QList<TPlannedCommand> list = {
        {u"ActFTPOpen", "8.108", u"Opening files from FTP"},
        {u"ActFTPSave", "8.108", u"Saving to FTP"},
        {u"ActPublishToWeb", "8.110", u"Publishing to FTP"},
        {u"ActFindInFiles", "7.105", u"Find in Files"},
        {u"ActReplaceInFiles", "7.105", u"Replace in Files"},
        {u"ActProjectPublish", "8.110", u"Publishing projects to FTP"},
        {u"ActProjectToDo", "7.105", u"The project to-do scan"},
        {u"ActProjectOpenFTP", "8.111", u"The FTP Explorer"},
        {u"ActManagePlugins", "10.104", u"The plug-in manager"},
        {u"ActPreviewFull", "6.103", u"Full screen preview"},
        {u"ActActivateFolderOfCurrentFile", "8.114", u"The File Explorer panel"},
        {u"ActFtpManager", "8.111", u"The FTP Explorer"},
        {u"ActFileExplorer", "8.114", u"The File Explorer panel"},
        {u"ActInspector", "6.114", u"The Inspector panel"},
        {u"ActAIChat", "9.120", u"The AI chat panel"},
        {u"ActWinOutput", "7.107", u"The Messages panel"},
        {u"ActFileExplorerFocus", "8.114", u"The File Explorer panel"},
        {u"ActAIAsk", "9.112", u"The AI assistant"},
        {u"ActAIWrite", "9.112", u"The AI assistant"},
        {u"ActAIModify", "9.112", u"The AI assistant"},
        {u"ActAICheck", "9.112", u"The AI assistant"},
        {u"ActAIExplain", "9.112", u"The AI assistant"},
        {u"ActAISimplify", "9.112", u"The AI assistant"},
        {u"ActAIComments", "9.112", u"The AI assistant"},
        {u"ActAILoadChat", "9.114", u"The AI chat history"},
        {u"ActAITools", "9.122", u"AI tool permissions"},
        {u"ActAIToolsDisable", "9.122", u"AI tool permissions"},
        {u"ActAIClaudeCode", "9.143", u"The Claude Code launcher"},
        {u"ActAICodex", "9.153", u"The Codex launcher"},
        {u"ActHTMLLink", "6.202", u"The hyperlink dialog"},
        {u"ActHTMLImage", "6.202", u"The image dialog"},
        {u"ActHTMLLine", "6.203", u"The horizontal line dialog"},
        {u"ActHTMLList", "6.203", u"The list dialog"},
        {u"ActHTMLUserMetaVar", "6.205", u"The meta tag dialog"},
        {u"ActHTMLSysMetaVar", "6.205", u"The meta tag dialog"},
        {u"ActHTMLMetaRef", "6.205", u"The meta refresh dialog"},
        {u"ActHTMLMetaViewport", "6.206", u"The meta viewport dialog"},
        {u"ActHTMLTable", "6.203", u"The table dialog"},
        {u"ActHTMLCell", "6.203", u"The table cell dialog"},
        {u"ActHTMLForm", "6.204", u"The form dialogs"},
        {u"ActHTMLTextBox", "6.204", u"The form dialogs"},
        {u"ActHTMLTextArea", "6.204", u"The form dialogs"},
        {u"ActHTMLCheckBox", "6.204", u"The form dialogs"},
        {u"ActHTMLRadioButt", "6.204", u"The form dialogs"},
        {u"ActHTMLListBox", "6.204", u"The form dialogs"},
        {u"ActHTMLButton", "6.204", u"The form dialogs"},
        {u"ActHTMLFmImage", "6.202", u"The image dialog"},
        {u"ActHTMLHidden", "6.204", u"The form dialogs"},
        {u"ActHTMLFrameset", "6.205", u"The frame dialogs"},
        {u"ActHTMLFrame", "6.205", u"The frame dialogs"},
        {u"ActHTMLIFrame", "6.205", u"The frame dialogs"},
        {u"ActHTMLBase", "6.205", u"The base dialog"},
        {u"ActCSSParagraph", "6.206", u"The paragraph dialog"},
        {u"ActEditThisTag", "6.201", u"The tag dialogs"},
        {u"ActCSSMedia", "6.206", u"The media query dialog"},
        {u"ActCSSFont", "6.107", u"The font dialog"},
        {u"ActSelectFrameworks", "6.223", u"The frameworks dialog"},
        {u"ActJSLibrary", "6.215", u"The hosted JavaScript library picker"},
        {u"ActPHPVar", "6.216", u"The PHP server variables dialog"},
    };
    return list;
}

bool IsBuiltFeature(const QString &FeatureId)
{
    static const QStringList builtLater = {QStringLiteral("6.101"), QStringLiteral("6.102"), QStringLiteral("6.104"),
                                          QStringLiteral("6.105"), QStringLiteral("6.106"), QStringLiteral("6.108"),
                                          QStringLiteral("6.109"), QStringLiteral("6.110"), QStringLiteral("6.111"),
                                          QStringLiteral("6.112"), QStringLiteral("6.113"), QStringLiteral("6.217"),
                                          QStringLiteral("6.218"), QStringLiteral("6.219"), QStringLiteral("6.220"),
                                          QStringLiteral("7.101"), QStringLiteral("7.102"), QStringLiteral("7.103"),
                                          QStringLiteral("7.104"), QStringLiteral("7.108"), QStringLiteral("7.109"),
                                          QStringLiteral("7.110"), QStringLiteral("7.111"), QStringLiteral("7.112"), QStringLiteral("7.113"), QStringLiteral("7.114"), QStringLiteral("7.115"),
                                          QStringLiteral("7.116"), QStringLiteral("7.117"),
                                          QStringLiteral("7.118"), QStringLiteral("9.150"), QStringLiteral("9.151"),
                                          QStringLiteral("9.155")};
    const qsizetype dot = FeatureId.indexOf(u'.');
    bool ok = false;
    const int area = FeatureId.left(dot).toInt(&ok);
    if (!ok || dot <= 0)
        return false;
    return area <= 5 || builtLater.contains(FeatureId);
}

void ApplyPlannedCommands(TDataActions &Actions)
{
    for (const TPlannedCommand &c : PlannedCommands())
        if (TAction *a = Actions.FindAction(QString::fromUtf16(c.Action)))
            a->SetPlanned(QString::fromLatin1(c.FeatureId), QString::fromUtf16(c.Feature));
}
