#pragma once
// The settings dialogs of the code tools. The four formatter dialogs share
// one frame: option tabs, a read-only example editor that shows the sample
// text formatted with the options as they stand ("Activate Preview"), OK
// and Cancel. OK writes the tool's option file into the user settings
// folder; every preview writes the preview file there first. The JSHint
// dialog has no preview: its controls stand for the JSON keys their object
// names give ("cbJSHint_<key>", "cmbJSHint_<key>", "edJSHint_<key>").
#include "codetoolhooks.h"
#include "codetooloptions.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class QFormLayout;
class TEasyEditWidget;
class TEasyEditorParser;

// The process-wide preview switch of a dialog, kept in the registry under
// "Software\Dorwen Harrowmere\Vellumo\7.0\Tools\<Key>" as Value (also in
// portable mode).
struct TPreviewSwitch
{
    const char *Key;
    const char *Value;
    bool Loaded = false;
    bool On = true;
    bool Get();
    void Store(bool Value);
};
TPreviewSwitch &CssFormatterSwitch();      // CSScomb
TPreviewSwitch &CssPrettierSwitch();       // Prettier CSS (the same registry value)
TPreviewSwitch &JsFormatterSwitch();       // Prettier JavaScript
TPreviewSwitch &HtmlFormatterSwitch();     // HTML beautifier

// The user settings folder's file Name.
QString UserOptionsFile(const QString &Name);
// The option file a dialog opens: the user's copy, else the program's.
QString DialogOptionsFile(const QString &Tool, const QString &Name);

class TFormatterOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    ~TFormatterOptionsDialog() override;

    QTabWidget *Tabs = nullptr;
    TEasyEditWidget *EditorExample = nullptr;
    QCheckBox *chAutomaticRefresh = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QStringList Example; // the sample, as every preview sends it
    TToolJson JSON;
    bool FlagLoadingSettings = false;
    int PreviewRuns = 0;    // previews started
    int PreviewReplies = 0; // previews answered

    // Enables dependent controls, then previews when "Activate Preview" is
    // ticked.
    void callRefresh();
    void refreshExample();
    void btnOKClick();
    // Writes the options to the user settings folder's file Name; false
    // (the user told) when it cannot be written.
    bool SaveOptionsFile(const QString &Name);
    void LoadOptionsFile(const QString &FileName);
    void ShowPreviewResult(const QString &Result, const QString &Error);
    QString ExampleText() const;

protected:
    TFormatterOptionsDialog(QWidget *Parent, const QString &Title, TEasyEditorParser *Parser, const QString &Sample,
                            TPreviewSwitch &Switch);
    // Called by the subclass at the end of its constructor.
    void Finish(bool PreviewAtCreation);
    void showEvent(QShowEvent *Event) override;

    virtual QString OptionsName() const = 0;
    virtual QString PreviewName() const = 0;
    virtual QString Tool() const = 0;
    virtual void EnableControls() {}
    virtual TToolJson ControlsToJson() const = 0;
    virtual void ControlsFromJson(const TToolJson &Json) = 0;
    virtual bool StartPreview(TToolResultHandler Handler) = 0;

    // Builders for the option tabs; every control calls callRefresh.
    QWidget *AddTab(const QString &Caption, QFormLayout *&Form);
    QComboBox *AddCombo(QFormLayout *Form, const QString &Caption, const QStringList &Items);
    QCheckBox *AddCheck(QFormLayout *Form, const QString &Caption);
    QSpinBox *AddSpin(int Min, int Max);
    void Watch(QWidget *Control);
    static int Choice(const QComboBox *Combo);
    static void Choose(QComboBox *Combo, int Index);

    TPreviewSwitch &FSwitch;
    bool FShowPreviewRun = true; // FormShow runs one preview
    bool FBuilt = false;         // every control exists
};

class TfmCSSBeautyCssComb : public TFormatterOptionsDialog
{
    Q_OBJECT
public:
    explicit TfmCSSBeautyCssComb(QWidget *Parent = nullptr);
    TCssCombOptions Options() const;
    void SetOptions(const TCssCombOptions &Options);

    QCheckBox *chRemoveEmptyRulesets, *chLinesBetweenRulesets, *chAlwaysSemicolon, *chSortFallback,
        *chVendorPrefixAlign, *chUnitlessZero, *chBlockIndent, *chStripSpaces, *chRemoveComments;
    QComboBox *cbSpaceBeforeOpeningBrace, *cbSpaceAfterOpeningBrace, *cbSpaceBeforeClosingBrace, *cbElementCase,
        *cbSpaceBeforeSelectorDelimiter, *cbSpaceAfterSelectorDelimiter, *cbSpaceBeforeCombinator,
        *cbSpaceAfterCombinator, *cbSortOrder, *cbSpaceBetweenDeclarations, *cbSpaceBeforeColon, *cbSpaceAfterColon,
        *cbColorCase, *cbColorShorthand, *cbLeadingZero, *cbQuotes;
    QSpinBox *seLinesBetweenRulesets, *seIndentSize;
    QRadioButton *rbIndentTab, *rbIndentSpaces;

protected:
    QString OptionsName() const override { return QStringLiteral(".csscomb.json"); }
    QString PreviewName() const override { return QStringLiteral(".preview.csscomb.json"); }
    QString Tool() const override { return QStringLiteral("csscomb"); }
    void EnableControls() override;
    TToolJson ControlsToJson() const override;
    void ControlsFromJson(const TToolJson &Json) override;
    bool StartPreview(TToolResultHandler Handler) override;
};

class TfmCSSBeautyPrettier : public TFormatterOptionsDialog
{
    Q_OBJECT
public:
    explicit TfmCSSBeautyPrettier(QWidget *Parent = nullptr);
    QString CssLanguageName = QStringLiteral("css");
    TPrettierCssOptions Options() const;
    void SetOptions(const TPrettierCssOptions &Options);

    QComboBox *cbOpeningBrace, *cbSelectorGroups, *cbComplexSelectors, *cbHexCase, *cbQuotes;
    QRadioButton *rbTab, *rbSpaces;
    QSpinBox *seTabWidth, *sePrintWidth;

protected:
    QString OptionsName() const override { return QStringLiteral(".prettierrc.json"); }
    QString PreviewName() const override { return QStringLiteral(".preview.prettierrc.json"); }
    QString Tool() const override { return QStringLiteral("prettier"); }
    TToolJson ControlsToJson() const override;
    void ControlsFromJson(const TToolJson &Json) override;
    bool StartPreview(TToolResultHandler Handler) override;
};

class TfmJSBeautyPrettier : public TFormatterOptionsDialog
{
    Q_OBJECT
public:
    explicit TfmJSBeautyPrettier(QWidget *Parent = nullptr);
    TPrettierJsOptions Options() const;
    void SetOptions(const TPrettierJsOptions &Options);

    QComboBox *cbBracketSpacing, *cbTrailingComma, *cbSemicolons, *cbArrowParens, *cbQuotes;
    QRadioButton *rbTab, *rbSpaces;
    QSpinBox *seTabWidth, *sePrintWidth;

protected:
    QString OptionsName() const override { return QStringLiteral(".jsprettierrc.json"); }
    QString PreviewName() const override { return QStringLiteral(".preview.jsprettierrc.json"); }
    QString Tool() const override { return QStringLiteral("prettier"); }
    TToolJson ControlsToJson() const override;
    void ControlsFromJson(const TToolJson &Json) override;
    bool StartPreview(TToolResultHandler Handler) override;
};

class TfmHTMLBeauty : public TFormatterOptionsDialog
{
    Q_OBJECT
public:
    // IndentWithTab, IndentSize: the indentation the document is edited with.
    TfmHTMLBeauty(QWidget *Parent, bool IndentWithTab, int IndentSize);
    explicit TfmHTMLBeauty(QWidget *Parent = nullptr);
    THtmlBeautifyOptions Options() const;
    void SetOptions(const THtmlBeautifyOptions &Options);

    QRadioButton *rbTab, *rbSpaces;
    QSpinBox *seIndentSize, *seLimit;
    QCheckBox *chPreserve, *chIndentInner, *chIndentScripts, *chUnformatted, *chExtraLiners;
    QLineEdit *edUnformatted, *edExtraLiners;

protected:
    QString OptionsName() const override { return QStringLiteral(".jsbeautifyrc"); }
    QString PreviewName() const override { return QStringLiteral(".preview.jsbeautifyrc"); }
    QString Tool() const override { return QStringLiteral("beautifyhtml"); }
    void EnableControls() override;
    TToolJson ControlsToJson() const override;
    void ControlsFromJson(const TToolJson &Json) override;
    bool StartPreview(TToolResultHandler Handler) override;

private:
    void Build(bool IndentWithTab, int IndentSize);
};

class TfmJSHint : public QDialog
{
    Q_OBJECT
public:
    explicit TfmJSHint(QWidget *Parent = nullptr);
    TToolJson JSON;
    QLineEdit *edAdditionalGlobals = nullptr;
    QTabWidget *Tabs = nullptr;

    void LoadFromFile(const QString &FileName);
    // Writes ".jshintrc" into the user settings folder and closes with OK;
    // stays open (the user told) when it cannot be written.
    void btnOKClick();
    // The controls as the name rule reads them.
    QVector<TJsHintControl> Controls() const;
    void SetControls(const QVector<TJsHintControl> &Controls);
};

// The samples the formatter dialogs preview.
QString ExampleCSS();
QString ExampleJS();
QString ExampleHTML();
