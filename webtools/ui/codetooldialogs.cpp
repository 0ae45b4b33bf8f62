/*
 * Builds the option dialogs of the CSScomb, Prettier and HTML-beautifier formatters and of the
 * JSHint checker, and keeps a preview switch for each formatter cached from the registry.
 * TFormatterOptionsDialog is the shared frame: each derived constructor adds its tabs and controls
 * through AddTab, AddCombo, AddCheck and AddSpin, then calls Finish, which loads the user's or the
 * tool's options file into the controls. A change in a watched control goes through callRefresh to
 * EnableControls. With the preview on, it then goes to refreshExample, which saves the controls to
 * the preview file and starts the tool on the sample; the reply comes back later to
 * ShowPreviewResult. TfmJSHint is a separate dialog whose controls are found by object name and
 * mapped to JSHint keys.
 */
#include "codetooldialogs.h"

#include "constants.h"
#include "hooks.h"
#include "jsexecuter.h"
#include "parserstyles.h"
#include "registry.h"
#include "services.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// ---- Preview switches

bool TPreviewSwitch::Get()
{
    // Loaded is set before the read, so a missing key or value is not looked up again and On keeps
    // the value it already held.
    if (!Loaded) {
        Loaded = true;
        TRegistry reg;
        if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\Tools\\") + QLatin1String(Key))
            && reg.ValueExists(QLatin1String(Value)))
            On = reg.ReadBool(QLatin1String(Value));
    }
    return On;
}

void TPreviewSwitch::Store(bool V)
{
    // The cache changes even when the key cannot be opened, so Get returns V for the rest of the
    // run either way; the registry is flushed only after a write.
    Loaded = true;
    On = V;
    TRegistry reg;
    if (reg.OpenKey(QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\Tools\\") + QLatin1String(Key), true)) {
        reg.WriteBool(QLatin1String(Value), V);
        FlushRegistry();
    }
}

TPreviewSwitch &CssFormatterSwitch()
{
    // Each switch is a function-local static, built on its first call and shared by every dialog
    // that uses it for the rest of the run; Key names the subkey under the tools key, and Value
    // names the boolean inside it.
    static TPreviewSwitch s{"CSS Formatter", "cssAutomaticRefresh"};
    return s;
}
TPreviewSwitch &CssPrettierSwitch()
{
    static TPreviewSwitch s{"CSS Formatter", "cssAutomaticRefresh"};
    return s;
}
TPreviewSwitch &JsFormatterSwitch()
{
    static TPreviewSwitch s{"JS Formatter", "jsAutomaticRefresh"};
    return s;
}
TPreviewSwitch &HtmlFormatterSwitch()
{
    static TPreviewSwitch s{"HTML Formatter", "htmlAutomaticRefresh"};
    return s;
}

QString UserOptionsFile(const QString &Name)
{
    // A slash is added only to a non-empty folder, so with no settings folder the bare Name comes
    // back; "C:/settings" and ".jshintrc" give "C:/settings/.jshintrc".
    QString folder = SettingsFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + Name;
}

QString DialogOptionsFile(const QString &Tool, const QString &Name)
{
    // The user's copy wins only when a settings folder is set and the file exists there; otherwise
    // the tool's own copy, ToolScriptsFolder()/Tool/Name, is used.
    const QString user = UserOptionsFile(Name);
    if (!SettingsFolder.isEmpty() && QFileInfo(user).isFile())
        return user;
    return ToolScriptsFolder() + u'/' + Tool + u'/' + Name;
}

namespace {

void SaveFailed(const QString &Error)
{
    // Error holds the text the writer reported, or "No settings folder." when none is set.
    DocumentPrompt(TDocPromptKind::Warning,
                   QStringLiteral("Could not save settings file. Please check if the folder is writable.\r\nError: ")
                       + Error,
                   dpbOk);
}

// Combo choices are stored as their indices (see Choice), so the order of these lists fixes what
// each saved number means; SpacingA is used for braces, delimiters and declarations, and SpacingB
// for combinators and colons.
const QStringList SpacingA = {QStringLiteral("Don't change"), QStringLiteral("Add line break"),
                              QStringLiteral("Add space"), QStringLiteral("Remove spaces")};
const QStringList SpacingB = {QStringLiteral("Don't change"), QStringLiteral("Remove space"),
                              QStringLiteral("Add space")};
const QStringList CaseList = {QStringLiteral("Don't change"), QStringLiteral("Set to lowercase"),
                              QStringLiteral("Set to uppercase")};

} // namespace

// ---- The frame

TFormatterOptionsDialog::TFormatterOptionsDialog(QWidget *Parent, const QString &Title, TEasyEditorParser *Parser,
                                                 const QString &Sample, TPreviewSwitch &Switch)
    : QDialog(Parent), FSwitch(Switch)
{
    setWindowTitle(Title);
    resize(900, 560);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("PageControl"));
    // The option tabs and the sample share the width in the ratio 2 to 3.
    row->addWidget(Tabs, 2);
    EditorExample = new TEasyEditWidget(this);
    EditorExample->setObjectName(QStringLiteral("EditorExample"));
    TEasyEdit &e = EditorExample->Editor();
    // The monospace hint and fixed pitch let Qt fall back to another fixed-width font when Courier
    // New is missing.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    e.SetFont(font);
    e.SetBlockSelMode(TEasyBlockSelMode::bsBoth);
    if (Parser) {
        // The shared parser reads its rules on first use: without them the
        // sample would stand uncoloured.
        InitParserScript(*Parser);
        e.SetParser(Parser);
    }
    // The sample is read-only; ShowPreviewResult unlocks the source only while it replaces the
    // text.
    e.EditSource()->Strings().SetText(Sample);
    e.SetReadOnly(true);
    row->addWidget(EditorExample, 3);
    outer->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    chAutomaticRefresh = new QCheckBox(QStringLiteral("Activate Preview"), this);
    chAutomaticRefresh->setObjectName(QStringLiteral("chAutomaticRefresh"));
    // The box stays ticked until showEvent sets it from the stored switch, and Finish(true) relies
    // on that to preview at creation.
    chAutomaticRefresh->setChecked(true);
    buttons->addWidget(chAutomaticRefresh);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    // The checkbox's toggle goes through callRefresh, which does nothing until Finish has set
    // FBuilt.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chAutomaticRefresh, &QCheckBox::toggled, this, [this] { callRefresh(); });
    // The sample every preview formats, line by line.
    Example = Sample.split(QStringLiteral("\r\n"));
    // The samples end with CRLF, so the split leaves an empty last piece, which is dropped:
    // "a\r\nb\r\n" gives ["a", "b"]. A single empty piece is kept.
    if (Example.size() > 1 && Example.last().isEmpty())
        Example.removeLast();
    // Keeps refreshExample idle until Finish has loaded the options file.
    FlagLoadingSettings = true;
}

TFormatterOptionsDialog::~TFormatterOptionsDialog() = default;

void TFormatterOptionsDialog::Finish(bool PreviewAtCreation)
{
    // Controls take the option file's values; no preview runs meanwhile.
    FBuilt = true;
    // Each derived constructor calls this after its controls exist, so virtual calls made here,
    // such as ControlsFromJson and EnableControls, reach the derived overrides. FBuilt is set
    // first, so the value changes made while loading pass through callRefresh, while
    // FlagLoadingSettings keeps refreshExample from acting.
    FlagLoadingSettings = true;
    // Fills the switch cache before the dialog is first shown.
    FSwitch.Get();
    LoadOptionsFile(DialogOptionsFile(Tool(), OptionsName()));
    FlagLoadingSettings = false;
    EnableControls();
    // With a preview at creation, the show need not run another one; otherwise showEvent runs the
    // first one. The HTML dialog passes true and previews here, with "Activate Preview" still
    // ticked from the constructor.
    FShowPreviewRun = !PreviewAtCreation;
    if (PreviewAtCreation)
        callRefresh();
}

void TFormatterOptionsDialog::showEvent(QShowEvent *Event)
{
    // Runs on every show; the preview runs before the checkbox takes the stored value, so the
    // sample is formatted once even when the stored preview setting is off.
    QDialog::showEvent(Event);
    if (FShowPreviewRun)
        refreshExample();
    // The flag stops the toggled signal from starting a second preview through callRefresh, but
    // EnableControls still runs.
    FlagLoadingSettings = true;
    chAutomaticRefresh->setChecked(FSwitch.Get());
    FlagLoadingSettings = false;
    btnOK->setFocus();
}

void TFormatterOptionsDialog::callRefresh()
{
    // Signals fired while the derived constructors build and preset their controls land here;
    // FBuilt keeps them from reaching EnableControls before all the controls exist.
    if (!FBuilt)
        return;
    // Enabling follows every change, whether or not the preview is on.
    EnableControls();
    if (chAutomaticRefresh->isChecked())
        refreshExample();
}

void TFormatterOptionsDialog::refreshExample()
{
    // The flag is set during construction, during Finish's load and during showEvent's checkbox
    // update.
    if (FlagLoadingSettings)
        return;
    // The wait cursor covers only saving and starting the tool; the reply arrives later through
    // the handler.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only the cache follows the checkbox here, and just btnOKClick writes the registry, so after
    // Cancel the stored value stays as it was while the cache keeps the box's state for the rest
    // of the run.
    FSwitch.On = chAutomaticRefresh->isChecked();
    FSwitch.Loaded = true;
    // The controls are saved to the preview file before the tool starts; when that save fails, a
    // warning is shown and no preview starts.
    if (SaveOptionsFile(PreviewName())) {
        // The reply may come after the dialog is destroyed; the QPointer is then null and the
        // result is dropped.
        QPointer<TFormatterOptionsDialog> self(this);
        // The runs are counted against PreviewReplies; StartPreview's result is ignored, so when
        // no hook is installed a run is counted with no reply to follow.
        ++PreviewRuns;
        StartPreview([self](const QString &Result, const QString &Error, const TToolBlock &) {
            if (self)
                self->ShowPreviewResult(Result, Error);
        });
    }
    QApplication::restoreOverrideCursor();
}

void TFormatterOptionsDialog::ShowPreviewResult(const QString &Result, const QString &Error)
{
    // An error wins over any result: the sample keeps its text and a warning is shown instead.
    ++PreviewReplies;
    TEasyEdit &e = EditorExample->Editor();
    if (!Error.isEmpty()) {
        // A line of the error that starts with "[n]" names a 1-based line of the sample. "[3]
        // Unexpected token" moves the caret to line index 2, held to the editor's last line, and
        // every such marker is removed from the message.
        static const QRegularExpression mark(QStringLiteral("^\\[[0-9]+\\]"), QRegularExpression::MultilineOption);
        QString text = Error;
        const QRegularExpressionMatch m = mark.match(text);
        if (m.hasMatch()) {
            bool ok = false;
            int n = m.captured(0).mid(1, m.capturedLength(0) - 2).toInt(&ok);
            if (!ok)
                n = 1;
            text.remove(mark);
            e.SetCurrentPosition(QPoint(0, std::clamp(n - 1, 0, std::max(0, e.LineCount() - 1))));
        }
        DocumentPrompt(TDocPromptKind::Warning,
                       QStringLiteral("The operation could not be performed due to following error:\r\n\r\n") + text,
                       dpbOk);
        return;
    }
    QString text = Result;
    // The two passes give CRLF line ends without doubling them: "a\r\nb\n" becomes "a\nb\n" and
    // then "a\r\nb\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    TCustomEasyEditSource *source = e.EditSource();
    // The read-only source is opened for the replacement inside one update and locked again at
    // once.
    source->BeginSourceUpdate(oprOther);
    source->SetReadOnly(false);
    source->Strings().SetText(text);
    source->SetReadOnly(true);
    source->EndSourceUpdate();
    // Repaints the editor so the new text shows at once.
    EditorExample->viewport()->update();
}

QString TFormatterOptionsDialog::ExampleText() const
{
    // The editor lines are joined by LF, with no LF after the last one.
    const TEasyEdit &e = EditorExample->Editor();
    QStringList lines;
    for (int i = 0; i < e.LineCount(); ++i)
        lines << e.Lines()->GetStr(i);
    return lines.join(u'\n');
}

bool TFormatterOptionsDialog::SaveOptionsFile(const QString &Name)
{
    // JSON takes the controls' values even when the write then fails.
    JSON = ControlsToJson();
    QString error;
    // Without a settings folder nothing is written, and the warning gives that reason.
    if (SettingsFolder.isEmpty())
        error = QStringLiteral("No settings folder.");
    else if (WriteOptionsFile(UserOptionsFile(Name), JSON, error))
        return true;
    SaveFailed(error);
    return false;
}

void TFormatterOptionsDialog::LoadOptionsFile(const QString &FileName)
{
    // Any state but Read leaves JSON and the controls as they were, so the constructor's defaults
    // remain.
    TToolJson json;
    if (ReadOptionsFile(FileName, json) != TOptionsFileState::Read)
        return;
    JSON = json;
    ControlsFromJson(JSON);
}

void TFormatterOptionsDialog::btnOKClick()
{
    // Only here does the switch reach the registry. The options are saved under OptionsName rather
    // than the preview name, and the dialog closes even after a failed save has shown its warning.
    FSwitch.Store(chAutomaticRefresh->isChecked());
    SaveOptionsFile(OptionsName());
    accept();
}

QWidget *TFormatterOptionsDialog::AddTab(const QString &Caption, QFormLayout *&Form)
{
    // Form is set to the new page's layout; the Add helpers that follow use its parent widget, so
    // their controls land on the last page added.
    auto *page = new QWidget(Tabs);
    Form = new QFormLayout(page);
    Tabs->addTab(page, Caption);
    return page;
}

void TFormatterOptionsDialog::Watch(QWidget *Control)
{
    // Connects a control's change signal to callRefresh according to its type; QCheckBox and
    // QRadioButton match as QAbstractButton, and any other widget gets no connection. For a pair
    // of radio buttons on one page, watching one is enough, because auto-exclusivity toggles it
    // whenever the choice moves.
    if (auto *c = qobject_cast<QComboBox *>(Control))
        connect(c, &QComboBox::currentIndexChanged, this, [this] { callRefresh(); });
    else if (auto *s = qobject_cast<QSpinBox *>(Control))
        connect(s, &QSpinBox::valueChanged, this, [this] { callRefresh(); });
    else if (auto *b = qobject_cast<QAbstractButton *>(Control))
        connect(b, &QAbstractButton::toggled, this, [this] { callRefresh(); });
    else if (auto *l = qobject_cast<QLineEdit *>(Control))
        connect(l, &QLineEdit::textChanged, this, [this] { callRefresh(); });
}

QComboBox *TFormatterOptionsDialog::AddCombo(QFormLayout *Form, const QString &Caption, const QStringList &Items)
{
    // Watch comes after the items and the first selection, so filling the combo starts no refresh.
    auto *c = new QComboBox(Form->parentWidget());
    c->addItems(Items);
    c->setCurrentIndex(0);
    Form->addRow(Caption, c);
    Watch(c);
    return c;
}

QCheckBox *TFormatterOptionsDialog::AddCheck(QFormLayout *Form, const QString &Caption)
{
    // The box spans its form row, with its caption beside the tick.
    auto *c = new QCheckBox(Caption, Form->parentWidget());
    Form->addRow(c);
    Watch(c);
    return c;
}

QSpinBox *TFormatterOptionsDialog::AddSpin(int Min, int Max)
{
    // The spin is created unplaced, and the caller puts it in a row; values set on it before
    // Finish reach callRefresh, which then does nothing.
    auto *s = new QSpinBox(this);
    s->setRange(Min, Max);
    Watch(s);
    return s;
}

// Returns -1 when no item is selected, for example after Choose was given an index out of range.
int TFormatterOptionsDialog::Choice(const QComboBox *Combo) { return Combo->currentIndex(); }

void TFormatterOptionsDialog::Choose(QComboBox *Combo, int Index)
{
    // An index out of range clears the selection instead of picking another item: 5 on a
    // three-item list leaves the combo blank, and Choice then returns -1.
    Combo->setCurrentIndex(Index >= 0 && Index < Combo->count() ? Index : -1);
}

// ---- CSScomb

TfmCSSBeautyCssComb::TfmCSSBeautyCssComb(QWidget *Parent)
    : TFormatterOptionsDialog(Parent, QStringLiteral("CSS Formatter Settings"), DataMain.CSSParser, ExampleCSS(),
                              CssFormatterSwitch())
{
    setObjectName(QStringLiteral("fmCSSBeautyCssComb"));
    QFormLayout *f = nullptr;
    AddTab(QStringLiteral("Rules"), f);
    chRemoveEmptyRulesets = AddCheck(f, QStringLiteral("Remove empty rulesets"));
    cbSpaceBeforeOpeningBrace = AddCombo(f, QStringLiteral("Space before opening brace:"), SpacingA);
    cbSpaceAfterOpeningBrace = AddCombo(f, QStringLiteral("Space after opening brace:"), SpacingA);
    cbSpaceBeforeClosingBrace = AddCombo(f, QStringLiteral("Space before closing brace:"), SpacingA);
    // This box shares its row with the spin, so it is made and watched here instead of through
    // AddCheck.
    chLinesBetweenRulesets = new QCheckBox(QStringLiteral("Lines between rulesets:"), this);
    Watch(chLinesBetweenRulesets);
    seLinesBetweenRulesets = AddSpin(0, 300);
    // One line between rulesets until the options file says otherwise.
    seLinesBetweenRulesets->setValue(1);
    f->addRow(chLinesBetweenRulesets, seLinesBetweenRulesets);
    AddTab(QStringLiteral("Selectors"), f);
    cbElementCase = AddCombo(f, QStringLiteral("Selector case:"), CaseList);
    cbSpaceBeforeSelectorDelimiter = AddCombo(f, QStringLiteral("Space before delimiter:"), SpacingA);
    cbSpaceAfterSelectorDelimiter = AddCombo(f, QStringLiteral("Space after delimiter:"), SpacingA);
    cbSpaceBeforeCombinator = AddCombo(f, QStringLiteral("Space before combinator:"), SpacingB);
    cbSpaceAfterCombinator = AddCombo(f, QStringLiteral("Space after combinator:"), SpacingB);
    AddTab(QStringLiteral("Declarations"), f);
    chAlwaysSemicolon = AddCheck(f, QStringLiteral("Add missing semicolons"));
    cbSortOrder = AddCombo(f, QStringLiteral("Sort properties:"),
                           {QStringLiteral("Don't sort"), QStringLiteral("Sort alphabetically"),
                            QStringLiteral("Default sorting"), QStringLiteral("Zen sorting")});
    chSortFallback = AddCheck(f, QStringLiteral("Sort unknown properties alphabetically"));
    cbSpaceBetweenDeclarations = AddCombo(f, QStringLiteral("Space between declarations:"), SpacingA);
    cbSpaceBeforeColon = AddCombo(f, QStringLiteral("Space before colon:"), SpacingB);
    cbSpaceAfterColon = AddCombo(f, QStringLiteral("Space after colon:"), SpacingB);
    chVendorPrefixAlign = AddCheck(f, QStringLiteral("Align vendor prefixes"));
    AddTab(QStringLiteral("Values"), f);
    cbColorCase = AddCombo(f, QStringLiteral("Color value case:"), CaseList);
    cbColorShorthand = AddCombo(f, QStringLiteral("Hexadecimal colors:"),
                                {QStringLiteral("Don't change"), QStringLiteral("Expand colors"),
                                 QStringLiteral("Use shorthand colors")});
    cbLeadingZero = AddCombo(f, QStringLiteral("Leading zero for decimals:"),
                             {QStringLiteral("Don't change"), QStringLiteral("Remove leading zero"),
                              QStringLiteral("Add leading zero")});
    chUnitlessZero = AddCheck(f, QStringLiteral("Remove units in zero-valued dimensions"));
    AddTab(QStringLiteral("Misc"), f);
    chBlockIndent = AddCheck(f, QStringLiteral("Set block indent"));
    // Only rbIndentTab is watched; both buttons end up on the Misc page, so its toggle covers a
    // move in either direction.
    rbIndentTab = new QRadioButton(QStringLiteral("Set to a tab"), this);
    rbIndentSpaces = new QRadioButton(QStringLiteral("Set to spaces:"), this);
    Watch(rbIndentTab);
    seIndentSize = AddSpin(0, 300);
    f->addRow(rbIndentTab);
    f->addRow(rbIndentSpaces, seIndentSize);
    cbQuotes = AddCombo(f, QStringLiteral("Quotes for strings:"),
                        {QStringLiteral("Don't change"), QStringLiteral("Use double quotes"),
                         QStringLiteral("Use single quotes")});
    chStripSpaces = AddCheck(f, QStringLiteral("Trim trailing spaces"));
    chRemoveComments = AddCheck(f, QStringLiteral("Remove comments"));
    // Indentation from the editor settings until the file says otherwise.
    (TabsToSpaces ? rbIndentSpaces : rbIndentTab)->setChecked(true);
    seIndentSize->setValue(BlockIndent);
    // No preview at creation: showEvent runs the first one.
    Finish(false);
}

void TfmCSSBeautyCssComb::EnableControls()
{
    // The indent buttons follow chBlockIndent, and each spin follows the box or button beside it.
    rbIndentTab->setEnabled(chBlockIndent->isChecked());
    rbIndentSpaces->setEnabled(chBlockIndent->isChecked());
    seLinesBetweenRulesets->setEnabled(chLinesBetweenRulesets->isChecked());
    seIndentSize->setEnabled(rbIndentSpaces->isChecked());
}

TCssCombOptions TfmCSSBeautyCssComb::Options() const
{
    // Each field is copied straight from a control, so a combo with no selection gives -1.
    TCssCombOptions o;
    o.RemoveEmptyRulesets = chRemoveEmptyRulesets->isChecked();
    o.SpaceBeforeOpeningBrace = Choice(cbSpaceBeforeOpeningBrace);
    o.SpaceAfterOpeningBrace = Choice(cbSpaceAfterOpeningBrace);
    o.SpaceBeforeClosingBrace = Choice(cbSpaceBeforeClosingBrace);
    o.LinesBetweenRulesets = chLinesBetweenRulesets->isChecked();
    o.LinesBetweenRulesetsCount = seLinesBetweenRulesets->value();
    o.ElementCase = Choice(cbElementCase);
    o.SpaceBeforeSelectorDelimiter = Choice(cbSpaceBeforeSelectorDelimiter);
    o.SpaceAfterSelectorDelimiter = Choice(cbSpaceAfterSelectorDelimiter);
    o.SpaceBeforeCombinator = Choice(cbSpaceBeforeCombinator);
    o.SpaceAfterCombinator = Choice(cbSpaceAfterCombinator);
    o.AlwaysSemicolon = chAlwaysSemicolon->isChecked();
    o.SortOrder = Choice(cbSortOrder);
    o.SortOrderFallback = chSortFallback->isChecked();
    o.SpaceBetweenDeclarations = Choice(cbSpaceBetweenDeclarations);
    o.SpaceBeforeColon = Choice(cbSpaceBeforeColon);
    o.SpaceAfterColon = Choice(cbSpaceAfterColon);
    o.VendorPrefixAlign = chVendorPrefixAlign->isChecked();
    o.ColorCase = Choice(cbColorCase);
    o.ColorShorthand = Choice(cbColorShorthand);
    o.LeadingZero = Choice(cbLeadingZero);
    o.UnitlessZero = chUnitlessZero->isChecked();
    o.SetBlockIndent = chBlockIndent->isChecked();
    o.IndentWithTab = rbIndentTab->isChecked();
    o.IndentSize = seIndentSize->value();
    o.Quotes = Choice(cbQuotes);
    o.StripSpaces = chStripSpaces->isChecked();
    o.RemoveComments = chRemoveComments->isChecked();
    return o;
}

void TfmCSSBeautyCssComb::SetOptions(const TCssCombOptions &o)
{
    // Checking one radio button clears its partner; Choose blanks any combo whose stored index is
    // out of range.
    chRemoveEmptyRulesets->setChecked(o.RemoveEmptyRulesets);
    Choose(cbSpaceBeforeOpeningBrace, o.SpaceBeforeOpeningBrace);
    Choose(cbSpaceAfterOpeningBrace, o.SpaceAfterOpeningBrace);
    Choose(cbSpaceBeforeClosingBrace, o.SpaceBeforeClosingBrace);
    chLinesBetweenRulesets->setChecked(o.LinesBetweenRulesets);
    seLinesBetweenRulesets->setValue(o.LinesBetweenRulesetsCount);
    Choose(cbElementCase, o.ElementCase);
    Choose(cbSpaceBeforeSelectorDelimiter, o.SpaceBeforeSelectorDelimiter);
    Choose(cbSpaceAfterSelectorDelimiter, o.SpaceAfterSelectorDelimiter);
    Choose(cbSpaceBeforeCombinator, o.SpaceBeforeCombinator);
    Choose(cbSpaceAfterCombinator, o.SpaceAfterCombinator);
    chAlwaysSemicolon->setChecked(o.AlwaysSemicolon);
    Choose(cbSortOrder, o.SortOrder);
    chSortFallback->setChecked(o.SortOrderFallback);
    Choose(cbSpaceBetweenDeclarations, o.SpaceBetweenDeclarations);
    Choose(cbSpaceBeforeColon, o.SpaceBeforeColon);
    Choose(cbSpaceAfterColon, o.SpaceAfterColon);
    chVendorPrefixAlign->setChecked(o.VendorPrefixAlign);
    Choose(cbColorCase, o.ColorCase);
    Choose(cbColorShorthand, o.ColorShorthand);
    Choose(cbLeadingZero, o.LeadingZero);
    chUnitlessZero->setChecked(o.UnitlessZero);
    chBlockIndent->setChecked(o.SetBlockIndent);
    (o.IndentWithTab ? rbIndentTab : rbIndentSpaces)->setChecked(true);
    seIndentSize->setValue(o.IndentSize);
    Choose(cbQuotes, o.Quotes);
    chStripSpaces->setChecked(o.StripSpaces);
    chRemoveComments->setChecked(o.RemoveComments);
}

TToolJson TfmCSSBeautyCssComb::ControlsToJson() const
{
    // The presets are read from the tool's presets folder on each call, which means on every
    // preview and on OK.
    return CssCombOptionsToJson(Options(), ReadCssCombPresets(ToolScriptsFolder() + QStringLiteral("/csscomb/presets")));
}

void TfmCSSBeautyCssComb::ControlsFromJson(const TToolJson &Json)
{
    // Starts from the current controls, so an option the file leaves out keeps its present value.
    TCssCombOptions o = Options();
    CssCombOptionsFromJson(Json, o);
    SetOptions(o);
}

bool TfmCSSBeautyCssComb::StartPreview(TToolResultHandler Handler)
{
    // Returns false when no CSScomb hook is installed; otherwise the reply comes later through
    // Handler.
    return CodeToolHooks().RunCSSComb && CodeToolHooks().RunCSSComb(1, std::move(Handler), Example, false);
}

// ---- Prettier

namespace {

void AddIndentControls(TFormatterOptionsDialog &D, QFormLayout *F, QRadioButton *&Tab, QRadioButton *&Spaces,
                       QSpinBox *&Width)
{
    // Width must already exist, since the callers make it with AddSpin, and it joins the spaces
    // button's row after a label. The buttons and the width start from the editor's indent
    // settings.
    Tab = new QRadioButton(QStringLiteral("Set to a &tab"), &D);
    Spaces = new QRadioButton(QStringLiteral("Set to &spaces:"), &D);
    auto *row = new QHBoxLayout;
    row->addWidget(Spaces);
    row->addWidget(new QLabel(QStringLiteral("Block indent:"), &D));
    row->addWidget(Width);
    F->addRow(Tab);
    F->addRow(row);
    (TabsToSpaces ? Spaces : Tab)->setChecked(true);
    Width->setValue(BlockIndent);
}

// Both Prettier dialogs use this list, and the index is what gets stored, so the order matters.
const QStringList QuoteItems = {QStringLiteral("Single quotes"), QStringLiteral("Double quotes")};

} // namespace

TfmCSSBeautyPrettier::TfmCSSBeautyPrettier(QWidget *Parent)
    : TFormatterOptionsDialog(Parent, QStringLiteral("CSS Formatter Settings"), DataMain.CSSParser, ExampleCSS(),
                              CssPrettierSwitch())
{
    setObjectName(QStringLiteral("fmCSSBeautyPrettier"));
    QFormLayout *f = nullptr;
    AddTab(QStringLiteral("CSS"), f);
    cbOpeningBrace = AddCombo(f, QStringLiteral("&Space before opening brace:"),
                              {QStringLiteral("Add space"), QStringLiteral("Add line break")});
    cbSelectorGroups = AddCombo(f, QStringLiteral("Sp&lit selector groups:"),
                                {QStringLiteral("Add line break"), QStringLiteral("Wrap long lines"),
                                 QStringLiteral("Don't change")});
    cbComplexSelectors = AddCombo(f, QStringLiteral("Split &complex selectors:"),
                                  {QStringLiteral("Wrap long lines"), QStringLiteral("Don't wrap")});
    cbHexCase = AddCombo(f, QStringLiteral("&Hexadecimal color case:"),
                         {QStringLiteral("Set to lowercase"), QStringLiteral("Set to uppercase")});
    cbQuotes = AddCombo(f, QStringLiteral("&Enforce quote style:"), QuoteItems);
    AddTab(QStringLiteral("Misc"), f);
    // The spin is made before AddIndentControls, which places it.
    seTabWidth = AddSpin(0, 300);
    AddIndentControls(*this, f, rbTab, rbSpaces, seTabWidth);
    Watch(rbTab);
    sePrintWidth = AddSpin(0, 300);
    // 80 columns until the options file says otherwise; the JavaScript dialog starts at 90.
    sePrintWidth->setValue(80);
    f->addRow(QStringLiteral("&Line width for wrapping:"), sePrintWidth);
    Finish(false);
}

TPrettierCssOptions TfmCSSBeautyPrettier::Options() const
{
    TPrettierCssOptions o;
    o.OpeningBrace = Choice(cbOpeningBrace);
    o.SelectorGroups = Choice(cbSelectorGroups);
    o.ComplexSelectors = Choice(cbComplexSelectors);
    o.HexColorCase = Choice(cbHexCase);
    o.Quotes = Choice(cbQuotes);
    o.UseTabs = rbTab->isChecked();
    o.TabWidth = seTabWidth->value();
    o.PrintWidth = sePrintWidth->value();
    return o;
}

void TfmCSSBeautyPrettier::SetOptions(const TPrettierCssOptions &o)
{
    Choose(cbOpeningBrace, o.OpeningBrace);
    Choose(cbSelectorGroups, o.SelectorGroups);
    Choose(cbComplexSelectors, o.ComplexSelectors);
    Choose(cbHexCase, o.HexColorCase);
    Choose(cbQuotes, o.Quotes);
    (o.UseTabs ? rbTab : rbSpaces)->setChecked(true);
    seTabWidth->setValue(o.TabWidth);
    sePrintWidth->setValue(o.PrintWidth);
}

// The options are stored under the document's CSS language name, while the preview names "css"
// (see StartPreview).
TToolJson TfmCSSBeautyPrettier::ControlsToJson() const { return PrettierCssOptionsToJson(Options(), CssLanguageName); }

void TfmCSSBeautyPrettier::ControlsFromJson(const TToolJson &Json)
{
    TPrettierCssOptions o = Options();
    PrettierCssOptionsFromJson(Json, o, TabSize);
    SetOptions(o);
}

bool TfmCSSBeautyPrettier::StartPreview(TToolResultHandler Handler)
{
    // The sample is CSS; the preview file names the document's language.
    return CodeToolHooks().RunPrettierCss
           && CodeToolHooks().RunPrettierCss(1, std::move(Handler), Example, QStringLiteral("css"), false);
}

TfmJSBeautyPrettier::TfmJSBeautyPrettier(QWidget *Parent)
    : TFormatterOptionsDialog(Parent, QStringLiteral("JS Formatter Settings"), DataMain.JSParser, ExampleJS(),
                              JsFormatterSwitch())
{
    setObjectName(QStringLiteral("fmJSBeautyPrettier"));
    QFormLayout *f = nullptr;
    AddTab(QStringLiteral("JavaScript"), f);
    cbBracketSpacing = AddCombo(f, QStringLiteral("&Spaces between object brackets:"),
                                {QStringLiteral("Add space"), QStringLiteral("Remove space")});
    cbTrailingComma = AddCombo(f, QStringLiteral("&Trailing comma:"),
                               {QStringLiteral("Where valid in ES5"), QStringLiteral("Where possible"),
                                QStringLiteral("Nowhere")});
    cbSemicolons = AddCombo(f, QStringLiteral("Se&micolons at the ends of statements:"),
                            {QStringLiteral("Add semicolons"), QStringLiteral("Remove semicolons")});
    cbArrowParens = AddCombo(f, QStringLiteral("&Arrow function parentheses:"),
                             {QStringLiteral("Add parentheses"), QStringLiteral("Avoid parentheses")});
    cbQuotes = AddCombo(f, QStringLiteral("&Enforce quote style:"), QuoteItems);
    AddTab(QStringLiteral("Misc"), f);
    seTabWidth = AddSpin(0, 300);
    AddIndentControls(*this, f, rbTab, rbSpaces, seTabWidth);
    Watch(rbTab);
    sePrintWidth = AddSpin(0, 300);
    sePrintWidth->setValue(90);
    f->addRow(QStringLiteral("&Line width for wrapping:"), sePrintWidth);
    Finish(false);
}

TPrettierJsOptions TfmJSBeautyPrettier::Options() const
{
    TPrettierJsOptions o;
    o.BracketSpacing = Choice(cbBracketSpacing);
    o.TrailingComma = Choice(cbTrailingComma);
    o.Semicolons = Choice(cbSemicolons);
    o.ArrowParens = Choice(cbArrowParens);
    o.Quotes = Choice(cbQuotes);
    o.UseTabs = rbTab->isChecked();
    o.TabWidth = seTabWidth->value();
    o.PrintWidth = sePrintWidth->value();
    return o;
}

void TfmJSBeautyPrettier::SetOptions(const TPrettierJsOptions &o)
{
    Choose(cbBracketSpacing, o.BracketSpacing);
    Choose(cbTrailingComma, o.TrailingComma);
    Choose(cbSemicolons, o.Semicolons);
    Choose(cbArrowParens, o.ArrowParens);
    Choose(cbQuotes, o.Quotes);
    (o.UseTabs ? rbTab : rbSpaces)->setChecked(true);
    seTabWidth->setValue(o.TabWidth);
    sePrintWidth->setValue(o.PrintWidth);
}

TToolJson TfmJSBeautyPrettier::ControlsToJson() const { return PrettierJsOptionsToJson(Options()); }

void TfmJSBeautyPrettier::ControlsFromJson(const TToolJson &Json)
{
    TPrettierJsOptions o = Options();
    PrettierJsOptionsFromJson(Json, o, TabSize);
    SetOptions(o);
}

bool TfmJSBeautyPrettier::StartPreview(TToolResultHandler Handler)
{
    // Returns false when no hook is installed, as for the CSS tools.
    return CodeToolHooks().RunPrettierJs && CodeToolHooks().RunPrettierJs(0, std::move(Handler), Example, false);
}

// ---- HTML beautifier

TfmHTMLBeauty::TfmHTMLBeauty(QWidget *Parent) : TfmHTMLBeauty(Parent, !TabsToSpaces, BlockIndent) {}

TfmHTMLBeauty::TfmHTMLBeauty(QWidget *Parent, bool IndentWithTab, int IndentSize)
    : TFormatterOptionsDialog(Parent, QStringLiteral("HTML Formatter Settings"), DataMain.HTMLParser, ExampleHTML(),
                              HtmlFormatterSwitch())
{
    // IndentWithTab and IndentSize preset the indent before the options file is read; the
    // one-argument constructor passes the editor's settings, a tab when TabsToSpaces is off.
    setObjectName(QStringLiteral("fmHTMLBeauty"));
    Build(IndentWithTab, IndentSize);
    // One preview at creation, "Activate Preview" being ticked then.
    Finish(true);
}

void TfmHTMLBeauty::Build(bool IndentWithTab, int IndentSize)
{
    QFormLayout *f = nullptr;
    AddTab(QStringLiteral("General"), f);
    f->addRow(new QLabel(QStringLiteral("Set block indent"), this));
    rbTab = new QRadioButton(QStringLiteral("Set to a tab"), this);
    rbSpaces = new QRadioButton(QStringLiteral("Set to spaces:"), this);
    Watch(rbTab);
    seIndentSize = AddSpin(0, 300);
    f->addRow(rbTab);
    f->addRow(rbSpaces, seIndentSize);
    (IndentWithTab ? rbTab : rbSpaces)->setChecked(true);
    seIndentSize->setValue(IndentSize);
    // This box shares its row with the line limit, so it is made and watched here.
    chPreserve = new QCheckBox(QStringLiteral("Preserve empty lines"), this);
    Watch(chPreserve);
    // The limit is at least one line and starts at 1.
    seLimit = AddSpin(1, 300);
    seLimit->setValue(1);
    auto *limit = new QHBoxLayout;
    limit->addWidget(new QLabel(QStringLiteral("Limit to"), this));
    limit->addWidget(seLimit);
    limit->addWidget(new QLabel(QStringLiteral("lines"), this));
    f->addRow(chPreserve, limit);
    chIndentInner = AddCheck(f, QStringLiteral("Indent <head> and <body> sections"));
    chIndentScripts = AddCheck(f, QStringLiteral("Indent scripts to the level of the tag"));
    AddTab(QStringLiteral("Advanced"), f);
    chUnformatted = AddCheck(f, QStringLiteral("Custom unformatted tags (comma separated)"));
    edUnformatted = new QLineEdit(this);
    Watch(edUnformatted);
    f->addRow(edUnformatted);
    chExtraLiners = AddCheck(f, QStringLiteral("Extra newline before these tags (comma separated)"));
    // This preset list is used until the options file supplies its own.
    edExtraLiners = new QLineEdit(QStringLiteral("head,body,/html"), this);
    Watch(edExtraLiners);
    f->addRow(edExtraLiners);
}

void TfmHTMLBeauty::EnableControls()
{
    // Each text field and spin is enabled only with the box or button that governs it.
    edUnformatted->setEnabled(chUnformatted->isChecked());
    edExtraLiners->setEnabled(chExtraLiners->isChecked());
    seLimit->setEnabled(chPreserve->isChecked());
    seIndentSize->setEnabled(rbSpaces->isChecked());
}

THtmlBeautifyOptions TfmHTMLBeauty::Options() const
{
    // The text fields are kept even when their checkboxes are off.
    THtmlBeautifyOptions o;
    o.IndentWithTab = rbTab->isChecked();
    o.IndentSize = seIndentSize->value();
    o.PreserveNewlines = chPreserve->isChecked();
    o.MaxPreserveNewlines = seLimit->value();
    o.IndentInnerHtml = chIndentInner->isChecked();
    o.IndentScripts = chIndentScripts->isChecked();
    o.Unformatted = chUnformatted->isChecked();
    o.UnformattedText = edUnformatted->text();
    o.ExtraLiners = chExtraLiners->isChecked();
    o.ExtraLinersText = edExtraLiners->text();
    return o;
}

void TfmHTMLBeauty::SetOptions(const THtmlBeautifyOptions &o)
{
    (o.IndentWithTab ? rbTab : rbSpaces)->setChecked(true);
    seIndentSize->setValue(o.IndentSize);
    chPreserve->setChecked(o.PreserveNewlines);
    seLimit->setValue(o.MaxPreserveNewlines);
    chIndentInner->setChecked(o.IndentInnerHtml);
    chIndentScripts->setChecked(o.IndentScripts);
    chUnformatted->setChecked(o.Unformatted);
    edUnformatted->setText(o.UnformattedText);
    chExtraLiners->setChecked(o.ExtraLiners);
    edExtraLiners->setText(o.ExtraLinersText);
}

TToolJson TfmHTMLBeauty::ControlsToJson() const { return HtmlBeautifyOptionsToJson(Options()); }

void TfmHTMLBeauty::ControlsFromJson(const TToolJson &Json)
{
    // Starts from the current controls, so keys missing from the file keep their values.
    THtmlBeautifyOptions o = Options();
    HtmlBeautifyOptionsFromJson(Json, o);
    SetOptions(o);
}

bool TfmHTMLBeauty::StartPreview(TToolResultHandler Handler)
{
    // This hook takes no flag argument; it returns false when not installed.
    return CodeToolHooks().RunHTMLBeautify && CodeToolHooks().RunHTMLBeautify(0, std::move(Handler), Example);
}

// ---- JSHint

namespace {

// One JSHint checkbox: Key names the option and, after the "cbJSHint_" prefix, the widget; Ticked
// is the box's state before any file is loaded.
struct TJsHintBox
{
    const char *Key;
    const char *Caption;
    bool Ticked;
};

// The first fourteen start ticked and the last three unticked.
const TJsHintBox EnforcingBoxes[] = {
    {"bitwise", "Prohibit use of bitwise operators", true},
    {"curly", "Require curly braces around blocks in loops and conditionals", true},
    {"eqeqeq", "Prohibit the use of == and != in favor of === and !==", true},
    {"forin", "Require all for in loops to filter object's items", true},
    {"freeze", "Prohibit overwriting prototypes of native objects such as Array, Date and so on", true},
    {"latedef", "Prohibit the use of a variable before it is defined", true},
    {"noarg", "Prohibit the use of arguments.caller and arguments.callee", true},
    {"nocomma", "Prohibit the use of the comma operator", true},
    {"nonew", "Prohibit the use of constructor functions for side-effects", true},
    {"singleGroups", "Prohibit the use of the grouping operator when it is not strictly required", true},
    {"nonbsp", "Warn about \"non-breaking whitespace\" characters", true},
    {"undef", "Prohibit the use of explicitly undeclared variables", true},
    {"unused", "Warn about defined and never used variables", true},
    {"varstmt", "Prohibit the use of VariableStatements", true},
    {"plusplus", "Prohibit the use of unary increment and decrement operators", false},
    {"noreturnawait", "Enable detection of return statements inside async functions that do not await", false},
    {"trailingcomma", "Enforce trailing commas in literals and declarations", false},
};
// The first four start ticked and the rest unticked.
const TJsHintBox RelaxingBoxes[] = {
    {"funcscope", "Accessing variables that were declared inside control structures from the outside", true},
    {"iterator", "__iterator__ property", true},
    {"notypeof", "Invalid typeof operator values", true},
    {"shadow", "Declaring a variable that had been already declared in the outer scope", true},
    {"asi", "Missing semicolons", false},
    {"boss", "Use of assignments in cases where comparisons are expected", false},
    {"debug", "Debugger statements in your code", false},
    {"elision", "ES3 array elision elements, or empty elements", false},
    {"eqnull", "== null comparisons", false},
    {"evil", "Use of eval", false},
    {"expr", "Use of expressions where normally you would expect to see assignments or function calls", false},
    {"lastsemic", "Missing semicolons, but only for the last statement in a one-line block", false},
    {"loopfunc", "Functions inside of loops", false},
    {"noyield", "Generator functions with no yield statement in them", false},
    {"proto", "__proto__ property", false},
    {"scripturl", "Use of script-targeted URLs - such as \"javascript:\"", false},
    {"supernew", "\"Weird\" constructions like new function () { ... } and new Object;", false},
    {"validthis", "Possible strict violations when you use this in a non-constructor function", false},
    {"withstmt", "Use of the \"with\" statement", false},
};
// Every environment starts unticked.
const TJsHintBox EnvironmentBoxes[] = {
    {"browser", "Define globals exposed by modern browsers (e.g. document, navigator etc)", false},
    {"browserify", "Define globals available when using the Browserify tool to build a project", false},
    {"devel", "Define globals that are usually used for debugging: console, alert, etc.", false},
    {"jquery", "Define globals exposed by the jQuery JavaScript library", false},
    {"module", "Declare that the input code describes an ECMAScript 6 module", false},
    {"node", "Define globals available when your code is running inside of the Node runtime environment", false},
    {"nonstandard", "Define non-standard but widely adopted globals such as escape and unescape", false},
    {"phantom", "Define globals exposed by the PhantomJS environment", false},
    {"prototypejs", "Define globals exposed by the Prototype JavaScript framework", false},
    {"typed", "Define globals for typed array constructors", false},
    {"worker", "Define globals available when your code is running inside of a Web Worker.", false},
    {"wsh", "Define globals available when your code is running as a script for the Windows Script Host", false},
    {"yui", "Define globals exposed by the YUI JavaScript framework", false},
};

// N is taken from the array, so each list is added whole and in order.
template <size_t N>
void AddBoxes(QWidget *Page, QVBoxLayout *Layout, const TJsHintBox (&Boxes)[N])
{
    for (const TJsHintBox &b : Boxes) {
        auto *c = new QCheckBox(QString::fromUtf8(b.Caption), Page);
        // Controls and SetControls find the box and its key later by this object name.
        c->setObjectName(QStringLiteral("cbJSHint_") + QLatin1String(b.Key));
        c->setChecked(b.Ticked);
        Layout->addWidget(c);
    }
}

// A spin edit that may be left blank (it then counts as 0).
QSpinBox *LimitSpin(QWidget *Parent, const char *Key)
{
    // The "edJSHint_" prefix plus the key links the spin to its option; a value of 0 is also what
    // a blank spin counts as.
    auto *s = new QSpinBox(Parent);
    s->setObjectName(QStringLiteral("edJSHint_") + QLatin1String(Key));
    s->setRange(0, 5000);
    s->setValue(0);
    return s;
}

} // namespace

TfmJSHint::TfmJSHint(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmJSHint"));
    setWindowTitle(QStringLiteral("JSHint JavaScript Checker"));
    // Starts as an empty object, so OK without a loaded file writes only what the controls give.
    JSON = TToolJson::object();
    auto *outer = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    outer->addWidget(Tabs, 1);

    auto *general = new QWidget(Tabs);
    auto *g = new QVBoxLayout(general);
    auto *language = new QGroupBox(QStringLiteral("Language version options"), general);
    auto *lv = new QVBoxLayout(language);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("ECMAScript version:"), language));
    auto *version = new QComboBox(language);
    version->setObjectName(QStringLiteral("cmbJSHint_esversion"));
    // The combo is editable and starts with no item and no text, so the version may stay blank or
    // take a typed value outside the list.
    version->setEditable(true);
    version->addItems({QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                       QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11")});
    version->setCurrentIndex(-1);
    version->setEditText(QString());
    versionRow->addWidget(version);
    lv->addLayout(versionRow);
    // Both language options start ticked.
    static const TJsHintBox languageBoxes[] = {
        {"futurehostile", "Warn about the use of identifiers which are defined in future versions of JavaScript", true},
        {"strict", "Require the code to run in ECMAScript 5's strict mode", true}};
    AddBoxes(language, lv, languageBoxes);
    g->addWidget(language);
    auto *errors = new QFormLayout;
    // Each limit spin is found later by its object name, not kept in a member.
    errors->addRow(QStringLiteral("Maximum number of errors:"), LimitSpin(general, "maxerr"));
    g->addLayout(errors);
    auto *complexity = new QGroupBox(QStringLiteral("Code complexity limitations"), general);
    auto *cf = new QFormLayout(complexity);
    cf->addRow(QStringLiteral("Maximum cyclomatic complexity:"), LimitSpin(complexity, "maxcomplexity"));
    cf->addRow(QStringLiteral("Maximum block depth:"), LimitSpin(complexity, "maxdepth"));
    cf->addRow(QStringLiteral("Maximum number of parameters:"), LimitSpin(complexity, "maxparams"));
    cf->addRow(QStringLiteral("Maximum number of statements:"), LimitSpin(complexity, "maxstatements"));
    g->addWidget(complexity);
    g->addStretch(1);
    Tabs->addTab(general, QStringLiteral("General"));

    auto *enforcing = new QWidget(Tabs);
    auto *e = new QVBoxLayout(enforcing);
    AddBoxes(enforcing, e, EnforcingBoxes);
    e->addStretch(1);
    Tabs->addTab(enforcing, QStringLiteral("Enforcing options"));

    auto *relaxing = new QWidget(Tabs);
    auto *r = new QVBoxLayout(relaxing);
    r->addWidget(new QLabel(QStringLiteral("Suppress warnings about"), relaxing));
    AddBoxes(relaxing, r, RelaxingBoxes);
    r->addStretch(1);
    Tabs->addTab(relaxing, QStringLiteral("Relaxing options"));

    auto *environments = new QWidget(Tabs);
    auto *v = new QVBoxLayout(environments);
    AddBoxes(environments, v, EnvironmentBoxes);
    v->addWidget(new QLabel(QStringLiteral("Additional globals (comma separated):"), environments));
    // The globals field has no keyed name, so LoadFromFile and btnOKClick pass its text
    // separately.
    edAdditionalGlobals = new QLineEdit(environments);
    edAdditionalGlobals->setObjectName(QStringLiteral("edAdditionalGlobals"));
    v->addWidget(edAdditionalGlobals);
    v->addStretch(1);
    Tabs->addTab(environments, QStringLiteral("Environments"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QVector<TJsHintControl> TfmJSHint::Controls() const
{
    QVector<TJsHintControl> list;
    // Walks every descendant widget. JsHintKeyOf turns an object name into a key and a Kind, and
    // any widget whose name yields no key is skipped.
    for (QWidget *w : findChildren<QWidget *>()) {
        TJsHintControl c;
        c.Key = JsHintKeyOf(w->objectName(), c.Kind);
        if (c.Key.isEmpty())
            continue;
        // A widget whose type does not match the Kind given by its name is skipped too.
        if (auto *b = qobject_cast<QCheckBox *>(w); b && c.Kind == TJsHintControl::Check)
            c.Checked = b->isChecked();
        else if (auto *x = qobject_cast<QComboBox *>(w); x && c.Kind == TJsHintControl::Combo)
            c.Text = x->currentText();
        else if (auto *s = qobject_cast<QSpinBox *>(w); s && c.Kind == TJsHintControl::Spin) {
            c.Value = s->value();
            // Blank tells an empty spin text apart from the value 0.
            c.Blank = s->text().trimmed().isEmpty();
        } else
            continue;
        list << c;
    }
    return list;
}

void TfmJSHint::SetControls(const QVector<TJsHintControl> &Controls)
{
    for (const TJsHintControl &c : Controls) {
        // The prefix must match the one the constructor gave the widget; a key with no widget gets
        // a null findChild, which no cast accepts, so it is ignored.
        const QString prefix = c.Kind == TJsHintControl::Check   ? QStringLiteral("cbJSHint_")
                               : c.Kind == TJsHintControl::Combo ? QStringLiteral("cmbJSHint_")
                                                                 : QStringLiteral("edJSHint_");
        QWidget *w = findChild<QWidget *>(prefix + c.Key);
        // A combo takes its text as edit text, so a version outside the list comes back as it was
        // typed.
        if (auto *b = qobject_cast<QCheckBox *>(w))
            b->setChecked(c.Checked);
        else if (auto *x = qobject_cast<QComboBox *>(w))
            x->setEditText(c.Text);
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            s->setValue(c.Value);
    }
}

void TfmJSHint::LoadFromFile(const QString &FileName)
{
    TToolJson json;
    // A file that is not read leaves the constructor's ticks and the empty JSON in place.
    if (ReadOptionsFile(FileName, json) != TOptionsFileState::Read)
        return;
    JSON = json;
    // Starts from the current controls and globals, so anything the file does not mention keeps
    // its value.
    QVector<TJsHintControl> controls = Controls();
    QString globals = edAdditionalGlobals->text();
    JsHintControlsFromJson(JSON, controls, globals);
    SetControls(controls);
    edAdditionalGlobals->setText(globals);
}

void TfmJSHint::btnOKClick()
{
    // JSON, as loaded or still empty, is passed back together with the controls and the globals
    // text.
    JsHintControlsToJson(JSON, Controls(), edAdditionalGlobals->text());
    QString error;
    if (SettingsFolder.isEmpty())
        error = QStringLiteral("No settings folder.");
    else if (WriteOptionsFile(UserOptionsFile(QStringLiteral(".jshintrc")), JSON, error)) {
        accept();
        return;
    }
    SaveFailed(error);
}

// ---- Samples

QString ExampleCSS()
{
    // Lines end with CRLF, as the split in the dialog constructor expects; the uneven spacing,
    // upper-case colour, zero lengths and empty rule give the CSS options something to act on.
    return QStringLiteral("/* Sample style sheet */\r\n"
                          "body {font-family: Arial, Helvetica, sans-serif; font-size:0.5em;color : #333;margin:0 auto}\r\n"
                          "a[href^=\"http\"]{color:#FFCC00;content:'external'}\r\n"
                          "ul > li,ol>li {padding:0px 0px 0px 10px;}\r\n"
                          ".box{-webkit-box-sizing:border-box;-moz-box-sizing:border-box;box-sizing:border-box;}\r\n"
                          ".empty{}\r\n");
}

QString ExampleJS()
{
    // The object literal, the quoted strings, the statement without a semicolon, the long call and
    // the arrow function give the JavaScript options something to act on.
    return QStringLiteral(
        "// Sample script\r\n"
        "var settings = {name:\"sample\", size:10, visible:true};\r\n"
        "var items = [\r\n"
        "  'first',\r\n"
        "  'second',\r\n"
        "  'third'\r\n"
        "];\r\n"
        "var total = items.length\r\n"
        "console.log(\"The settings of this sample page are shown here in a rather long line:\", settings, items, total);\r\n"
        "const makePoint = (x, y) => { return {x: x, y: y}; };\r\n");
}

QString ExampleHTML()
{
    // The three empty lines after the paragraph give the empty-line limit something to cut, and
    // the inline script gives the script indent something to indent.
    return QStringLiteral(
        "<!DOCTYPE html>\r\n"
        "<html>\r\n"
        "<head>\r\n"
        "<meta charset=\"utf-8\">\r\n"
        "<title>Sample page</title>\r\n"
        "<meta name=\"description\" content=\"A short page to show the formatter settings\">\r\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "<p>This is a <strong>sample</strong> paragraph.</p>\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "<!-- a comment -->\r\n"
        "<script>\r\n"
        "var message = 'This page shows how the formatter settings change the layout of a page';\r\n"
        "document.getElementById('output').textContent = message + ' with its scripts and empty lines';\r\n"
        "</script>\r\n"
        "\r\n"
        "</body>\r\n"
        "</html>\r\n");
}
