/*
 * A small floating button offered beside the caret after an automatic edit, whose menu turns off
 * the matching automatic setting, the smart button itself, or undoes a paste reindent. One lazily
 * created instance is kept in GSmart (SmartTag); the destructor clears that pointer.
 * ExecuteSmartTag places and shows it for a type, a timer hides it after four seconds unless its
 * menu was opened, and CloseSmart stops the timer and drops any cached paste. The paste undo needs
 * CacheUndoPos called with the editor, its undo count before the reindent and the pasted lines.
 */
#include "smarttag.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "qf_editor.h"

#include "easyedit.h"
#include "easyeditwidget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

TfmSmart *GSmart = nullptr;

TEasyEditWidget *ActiveEditorWidget()
{
    TChildForm *f = DocumentManager().ActiveChild();
    return f ? f->Editor : nullptr;
}

} // namespace

// Returns a reference to the global flag, so assigning through it changes the setting itself; a
// value outside the enumeration falls back to AutoReplace.
bool &SmartTagSetting(TSmartButtonType T)
{
    switch (T) {
    case sbtTagAutoComplete: return HtmlAutoComplete;
    case sbtCSSBraceComplete: return CompleteBraces;
    case sbtCurlyBracketComplete: return CurlyBracketAutoComplete;
    case sbtRoundBracketComplete: return optRoundBracketAutoComplete;
    case sbtSquareBracketComplete: return SquareBracketAutoComplete;
    case sbtSingleQuoteComplete: return SingleQuoteAutoComplete;
    case sbtDoubleQuoteComplete: return DoubleQuoteAutoComplete;
    case sbtCurlyBracketIndent: return CurlyBracketAutoIndent;
    case sbtAutoReplace: return AutoReplace;
    case sbtTagAutoIndent: return HtmlAutoIndent;
    case sbtReindentOnPaste: return ReindentOnPaste;
    }
    return AutoReplace;
}

QString SmartTagCaption(TSmartButtonType T)
{
    // The entries follow the enumeration's order; a new type needs its caption here at the same
    // position and a higher clamp bound.
    static const char *const captions[] = {
        "&Disable HTML Tag Auto Complete",     "&Disable CSS Brace Auto Complete",
        "&Disable Curly Bracket Auto Complete", "&Disable Round Bracket Auto Complete",
        "&Disable Square Bracket Auto Complete", "&Disable Single Quotes Auto Complete",
        "&Disable Double Quotes Auto Complete", "&Disable Curly Bracket Auto Indent",
        "&Disable Auto Replace",               "&Disable HTML Tag Auto Indent",
        "&Disable Mismatching Indenting Fix On Paste",
    };
    return QString::fromLatin1(captions[std::clamp(int(T), 0, 10)]);
}

TfmSmart::TfmSmart() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // A tool window that neither takes focus nor activates on show, so typing in the editor goes
    // on while it is up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("fmSmart"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbMenu = new QToolButton(this);
    tbMenu->setFocusPolicy(Qt::NoFocus);
    tbMenu->setText(QStringLiteral("\u26A1"));
    tbMenu->setPopupMode(QToolButton::InstantPopup);
    FMenu = new QMenu(tbMenu);
    tbOption = FMenu->addAction(SmartTagCaption(sbtTagAutoComplete));
    tbUndo = FMenu->addAction(QStringLiteral("&Undo Mismatching Indenting Fix"));
    tbUndo->setVisible(false);
    FMenu->addSeparator();
    tbDisable = FMenu->addAction(QStringLiteral("Disable &Smart Button"));
    FMenu->addSeparator();
    tbClose = FMenu->addAction(QStringLiteral("&Close"));
    tbMenu->setMenu(FMenu);
    layout->addWidget(tbMenu);
    connect(FMenu, &QMenu::aboutToShow, this, [this] { FMenuOpened = true; });
    connect(tbOption, &QAction::triggered, this, [this] { tbOptionClick(); });
    connect(tbUndo, &QAction::triggered, this, [this] { tbUndoClick(); });
    connect(tbDisable, &QAction::triggered, this, [this] { tbDisableClick(); });
    connect(tbClose, &QAction::triggered, this, [this] { CloseSmart(); });
    CloseTimer.setInterval(4000);
    CloseTimer.setSingleShot(true);
    // The timer only closes the button if the menu was never opened, so a user reading the menu is
    // not cut off.
    connect(&CloseTimer, &QTimer::timeout, this, [this] {
        if (!FMenuOpened)
            CloseSmart();
    });
    adjustSize();
}

TfmSmart::~TfmSmart()
{
    if (GSmart == this)
        GSmart = nullptr;
}

void TfmSmart::ExecuteSmartTag(TSmartButtonType AType, TSmartButtonPos APos, int AOffset)
{
    // 1.
    if (isVisible())
        hide();
    SmartButtonType = AType;
    // 2.
    TEasyEditWidget *w = ActiveEditorWidget();
    if (!w)
        return;
    TEasyEdit &e = w->Editor();
    // The anchor is the caret's pixel point in screen coordinates; the lower positions move it
    // down one line height, below the caret line.
    QPoint anchor = w->viewport()->mapToGlobal(e.TextPointToPixel(e.CurrentPosition()));
    if (APos == sbpLowerLeft || APos == sbpLowerRight)
        anchor.ry() += QFontMetrics(e.Font()).height();
    // 3. (no clamping to the screen)
    adjustSize();
    const bool lower = APos == sbpLowerLeft || APos == sbpLowerRight;
    const bool right = APos == sbpUpperRight || APos == sbpLowerRight;
    // The offset pushes the button away from the anchor: with offset 4, sbpUpperLeft puts its
    // bottom-right corner 4 pixels left of and above the anchor.
    const int top = lower ? anchor.y() + AOffset : anchor.y() - height() - AOffset;
    const int left = right ? anchor.x() + AOffset : anchor.x() - AOffset - width();
    move(left, top);
    // 4.
    tbUndo->setVisible(AType == sbtReindentOnPaste);
    tbOption->setText(SmartTagCaption(AType));
    // 5.
    show();
    CloseTimer.start();
    // Showing the button can move activation, so the editor's window is activated and the editor
    // focused again.
    if (QWidget *top = w->window())
        top->activateWindow();
    w->setFocus();
}

void TfmSmart::CacheUndoPos(TCustomEasyEdit *Editor, int CurItem, const QStringList &Lines)
{
    CachedEditor = Editor;
    CachedUndoPos = CurItem;
    CachedSL = Lines;
}

void TfmSmart::CloseSmart()
{
    CloseTimer.stop();
    CachedSL.clear();
    hide();
}

void TfmSmart::tbOptionClick()
{
    SmartTagSetting(SmartButtonType) = false;
    CloseSmart();
}

void TfmSmart::tbDisableClick()
{
    SmartButton = false;
    CloseSmart();
}

void TfmSmart::tbUndoClick()
{
    TEasyEdit *e = GetActiveEditor();
    // Acts only for a reindent button whose cached editor is still the active one; the button
    // closes in every case.
    if (SmartButtonType == sbtReindentOnPaste && e && e == CachedEditor) {
        // Undo runs until the undo list is back to the count cached before the reindent, then the
        // original lines are pasted again.
        while (e->CanUndo() && e->EditSource()->UndoManager().Undos().Count() > CachedUndoPos)
            e->Undo();
        const bool saved = ReindentOnPaste;
        // The setting is off during the paste so the lines go in unchanged; the guard restores it
        // even if the paste throws.
        ReindentOnPaste = false;
        struct Restore
        {
            bool V;
            ~Restore() { ReindentOnPaste = V; }
        } restore{saved};
        e->PasteStrings(CachedSL, TEasySelType::slStream);
        e->SetSelType(TEasySelType::slNone);
        if (TEasyEditWidget *w = ActiveEditorWidget())
            w->setFocus();
    }
    CloseSmart();
}

TfmSmart &SmartTag()
{
    if (!GSmart)
        GSmart = new TfmSmart();
    return *GSmart;
}

bool SmartTagExists() { return GSmart != nullptr; }

void OfferSmartTag(TSmartButtonType AType, TSmartButtonPos APos, int AOffset)
{
    // Nothing is shown while SmartButton is off, and in that case the instance is not created
    // either.
    if (SmartButton)
        SmartTag().ExecuteSmartTag(AType, APos, AOffset);
}
