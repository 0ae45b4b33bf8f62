#include "documenthost.h"

#include "childform.h"
#include "childformmanager.h"
#include "codetext.h"
#include "dataactions.h"
#include "datamain.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "editprocs_css.h"
#include "langutil_declarations.h"
#include "langutil_markup.h"
#include "previewhost.h"

#include <utility>

namespace {

TChildForm *ActiveForm()
{
    TChildForm *w = DocumentManager().ActiveChild();
    return w && !w->FlagClosed && w->Editor ? w : nullptr;
}

// The active editor as the code models read it.
class TActiveEditorAccess : public TEditorAccess
{
public:
    explicit TActiveEditorAccess(TChildForm *Form) : F(Form) {}
    const TEasyStrings *TextSource() const override
    {
        TCustomEasyEditSource *s = F->EditSource();
        return s ? &s->Strings() : nullptr;
    }
    int SelStart() const override { return F->Editor->Editor().SelStart(); }
    int SelLength() const override { return F->Editor->Editor().SelLength(); }

private:
    TChildForm *F;
};

} // namespace

void InstallActionsDocumentHost(TDataActions &Actions)
{
    Actions.Document.ActiveDocument = []() -> std::optional<TActiveDocumentInfo> {
        TChildForm *w = ActiveForm();
        if (!w)
            return std::nullopt;
        TActiveDocumentInfo info;
        info.DocumentType = w->DocType;
        const TEasyEdit &e = w->Editor->Editor();
        info.SelStart = e.SelStart();
        info.SelLength = e.SelLength();
        info.CaretPos = info.SelStart;
        info.IsCurrChild = w == CurrentDocumentWindow;
        return info;
    };
    Actions.Document.DocumentText = []() -> QString {
        TChildForm *w = ActiveForm();
        return w ? CodeText(TActiveEditorAccess(w)) : QString();
    };
    Actions.Document.ReadTagAtCaret = [](TCaretTag &Tag) {
        TChildForm *w = ActiveForm();
        if (!w)
            return false;
        TActiveEditorAccess access(w);
        TTagData data;
        QStringList params;
        data.Params = &params;
        QString attributes;
        if (!ReadTagAtCaret(&access, data, attributes))
            return false;
        Tag.Name = data.TagName;
        Tag.Params = params;
        return true;
    };
    Actions.Document.FindEnclosingRuleStart = [](const QString &Text, int Position) {
        return FindEnclosingRuleStart(Text, Position);
    };
    Actions.Document.ParseStyleData = [](const QString &Text, int StyleStart, QStringList &Params) {
        TStyleData data;
        data.StyleStart = StyleStart;
        data.Params = &Params;
        return ParseStyleData(Text, data, -1);
    };
    // The code type at the caret from the window's code-context cache; the
    // cache stays valid until the next key, click or edit.
    Actions.Document.GetCodeData = [](QString &Word, bool Advanced) {
        TChildForm *w = ActiveForm();
        if (!w) {
            Word.clear();
            return 0;
        }
        return w->GetCodeData(Word, Advanced);
    };
    Actions.Document.CodeStatusData = []() -> TCodeStatusInfo {
        TChildForm *w = ActiveForm();
        TCodeStatusInfo info;
        if (!w)
            return info;
        const TCodeStatusData &d = w->CodeDataCache.Data();
        info.Valid = d.Valid;
        info.LanguageType = d.LanguageType;
        info.TagName = d.HtmlTagData.TagName;
        info.TagStart = d.HtmlTagData.TagStart;
        if (d.Valid && d.HtmlTagData.TagStart > 0)
            info.TagParams = w->CodeDataCache.Params();
        return info;
    };
    // The text source's change mark: read and cleared.
    Actions.Document.TakeSourceHasChanged = [] {
        TChildForm *w = ActiveForm();
        TCustomEasyEditSource *s = w ? w->EditSource() : nullptr;
        return s && std::exchange(s->SourceHasChanged, false);
    };
    // The active window's preview shows the style-sheet rule at the caret.
    Actions.Hooks.PreviewCssRuleAtCaret = [] {
        if (TPreviewHost *host = TPreviewHost::Of(ActiveForm()))
            host->PreviewCssRuleAtCaret();
    };
    // The active editor schedules completion as for a typed character.
    Actions.Hooks.ExecAutoComplete = [](QChar Typed) {
        if (TChildForm *w = ActiveForm())
            w->Editor->Editor().ExecAutoComplete(Typed);
    };
    Actions.Document.HasClosedTabs = [] {
        TDataMain *data = DataMainModule();
        return data && !data->RecentlyClosedTabs.isEmpty();
    };
    // The CSS toolbar's boxes: their change handlers wait while the refresh
    // fills them, and the colour and line-height commands start from the
    // values of the declaration block at the caret.
    Actions.Document.SetCssEditLock = [](bool Locked) { CSSSettings.FlagLockCSSEdit = Locked; };
    Actions.Document.SetCurrentCssValues = [](const QString &TextColor, const QString &BgColor,
                                              const QString &LineHeight) {
        CSSSettings.CurrCSSTextColor = TextColor;
        CSSSettings.CurrCSSBgColor = BgColor;
        CSSSettings.CurrCSSLineH = LineHeight;
    };
}
