// The preferences dialog: settings shown and written back, OK / Apply /
// Cancel, page selection, the Colors page, lists and screenshots.
#include "preferences.h"

#include "inputquery2.h"

#include "colorpanel.h"
#include "constants.h"
#include "services.h"
#include "datamain.h"
#include "environment.h"
#include "filetypes.h"
#include "interfacestyles.h"
#include "interfacestylesui.h"
#include "parserstyles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <variant>

namespace {

using TValue = std::variant<bool, int, QString>;

// TPrefVariable holds a pointer to a bool, int or QString setting; visiting it dereferences the
// pointer into a TValue that holds the same type.
TValue Read(const TPrefVariable &V)
{
    return std::visit([](auto *p) { return TValue(*p); }, V);
}
void Write(const TPrefVariable &V, const TValue &Value)
{
    // Assigns the TValue alternative that matches the pointer's type. std::get throws if Value
    // holds another type, so value lists must stay in PreferenceControls order.
    std::visit([&](auto *p) { *p = std::get<std::remove_pointer_t<decltype(p)>>(Value); }, V);
}

// A value differing from the current one that the control can show.
TValue OtherValue(const TPrefControl &C)
{
    // Yields a value that is valid for the control but differs from the current one, so a check
    // cannot pass just because the control shows a default.
    const TValue now = Read(C.Variable);
    switch (C.Kind) {
    case TPrefKind::Bool:
    case TPrefKind::BoolInverted:
    case TPrefKind::ChoiceBool:
        return !std::get<bool>(now);
    case TPrefKind::Int:
        // Moves to whichever end of the range the value is not at; e.g. with Min 1, Max 16 and a
        // current 16, the result is 1; any other current value gives 16.
        return std::get<int>(now) == C.Max ? C.Min : C.Max;
    case TPrefKind::Index:
    case TPrefKind::Choice:
        // Steps to the next choice, wrapping around; with 3 choices, 2 becomes 0.
        return (std::get<int>(now) + 1) % int(C.Choices.size());
    case TPrefKind::Text:
        return std::get<QString>(now) + QStringLiteral("/changed");
    case TPrefKind::EditList:
        // Alternates between two entries the list offers, "php" and "css".
        return std::get<QString>(now) == u"php" ? QStringLiteral("css") : QStringLiteral("php");
    case TPrefKind::ListText:
        // Alternates between the first two HTML spec names.
        return std::get<QString>(now) == HtmlSpecNames.value(1) ? HtmlSpecNames.value(0) : HtmlSpecNames.value(1);
    }
    return now;
}

// What the control shows, in the setting's terms.
TValue Shown(TfmPreferences &D, const TPrefControl &C)
{
    // Control looks the widget up by name. Each cast assumes the widget type that belongs to the
    // kind: checkbox, spin box, combo box or line edit.
    QWidget *w = D.Control(C.Control);
    switch (C.Kind) {
    case TPrefKind::Bool:
        return static_cast<QCheckBox *>(w)->isChecked();
    case TPrefKind::BoolInverted:
        // An inverted checkbox is ticked when the setting is false.
        return !static_cast<QCheckBox *>(w)->isChecked();
    case TPrefKind::Int:
        return static_cast<QSpinBox *>(w)->value();
    case TPrefKind::Index:
        return static_cast<QComboBox *>(w)->currentIndex();
    case TPrefKind::Text:
        return static_cast<QLineEdit *>(w)->text();
    case TPrefKind::EditList:
    case TPrefKind::ListText:
        return static_cast<QComboBox *>(w)->currentText();
    case TPrefKind::Choice:
    case TPrefKind::ChoiceBool:
        // Choice controls are radio buttons named after the control plus their index. The first
        // checked one gives the index, or for ChoiceBool true only when button 0 is checked; -1
        // means none is checked.
        for (int i = 0; i < C.Choices.size(); ++i)
            if (D.findChild<QRadioButton *>(C.Control + QString::number(i))->isChecked())
                return C.Kind == TPrefKind::Choice ? TValue(i) : TValue(i == 0);
        return -1;
    }
    return {};
}

std::string Text(const TValue &V)
{
    // Renders any TValue as a std::string so values of different types compare and print in one
    // EXPECT_EQ; bools print as 0 or 1.
    return std::visit(
        [](const auto &x) {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, QString>)
                return x.toStdString();
            else
                return std::to_string(x);
        },
        V);
}

class PreferencesDialog : public ::testing::Test
{
protected:
    // Snapshots every global the dialog can write, so TearDown can put them back. That covers
    // every control's setting, the three colour sets, the tab close flag, the associations and the
    // file types. Each hook only logs its name, so tests can check which hooks run and in what
    // order.
    void SetUp() override
    {
        Data = std::make_unique<TDataMain>();
        InitFileTypes();
        SavedTypes = SupportedFileTypes;
        for (const TPrefControl &c : PreferenceControls())
            Saved << Read(c.Variable);
        SavedColors = Colors;
        SavedDark = ColorsDark;
        SavedCurrent = CurrentColors;
        SavedTabClose = ShowTabClose;
        SavedAssoc = Associations;
        PreferencesHooks = {};
        PreferencesHooks.SaveSettings = [this] { Log << QStringLiteral("save"); };
        PreferencesHooks.RefreshEditors = [this] { Log << QStringLiteral("refresh"); };
        PreferencesHooks.RefreshCodePanels = [this] { Log << QStringLiteral("panels"); };
        PreferencesHooks.LoadToolsMenu = [this](const QStringList &) { Log << QStringLiteral("tools"); };
        PreferencesHooks.RefreshTabCloseButtons = [this] { Log << QStringLiteral("tabbuttons"); };
        PreferencesHooks.ApplyAssociations = [this](const QList<TAssocRow> &Rows) {
            Log << QStringLiteral("assoc");
            // Keeps the argument list built from the association rows for the test to compare.
            AssocArgs = AssociationArguments(Rows);
        };
        PreferencesHooks.Beep = [this] { ++Beeps; };
        PreferencesHooks.Inform = [this](QWidget *, const QString &T) { Informed << T; };
        // One entry in each environment list, so the lists start non-empty. The tool entry uses ID
        // 1, and the next tool added gets ID 2.
        Env.ExternalPrograms.Items = {QStringLiteral("1=\"Terminal\",x-terminal-emulator,\"\"")};
        Env.Browsers.Items = {QStringLiteral("Vivaldi=/opt/vivaldi")};
        Env.FolderMappings.Items = {QStringLiteral("/srv/www/=http://localhost/")};
        Env.AutoReplace.Items = {QStringLiteral("teh=the")};
    }
    void TearDown() override
    {
        // The dialog goes first; then the settings are restored by position, which relies on
        // PreferenceControls returning the same order as when Saved was filled.
        Dialog.reset();
        int i = 0;
        for (const TPrefControl &c : PreferenceControls())
            Write(c.Variable, Saved.at(i++));
        Colors = SavedColors;
        ColorsDark = SavedDark;
        CurrentColors = SavedCurrent;
        ShowTabClose = SavedTabClose;
        Associations = SavedAssoc;
        SupportedFileTypes = SavedTypes;
        PreferencesHooks = {};
        Data.reset();
        InitFileTypes();
    }

    TfmPreferences &Open()
    {
        // Replacing Dialog destroys any earlier dialog; processEvents lets the new one show and
        // lay out before controls are read.
        Dialog = std::make_unique<TfmPreferences>(Env);
        Dialog->show();
        QCoreApplication::processEvents();
        return *Dialog;
    }
    // Walks the whole tree and matches "Parent - Child" for child nodes or the plain text for
    // top-level nodes; a missing node fails the test without stopping it.
    void Select(const QString &Path)
    {
        auto *nav = Dialog->Navigator;
        for (QTreeWidgetItemIterator it(nav); *it; ++it) {
            QTreeWidgetItem *i = *it;
            const QString p = i->parent() ? i->parent()->text(0) + QStringLiteral(" - ") + i->text(0) : i->text(0);
            if (p == Path) {
                nav->setCurrentItem(i);
                return;
            }
        }
        ADD_FAILURE() << "no node " << Path.toStdString();
    }

    std::unique_ptr<TDataMain> Data;
    TEnvironment Env;
    std::unique_ptr<TfmPreferences> Dialog;
    QList<TValue> Saved;
    QList<TSupportedFileType> SavedTypes;
    TEditorColors SavedColors, SavedDark, SavedCurrent;
    bool SavedTabClose = false;
    QString SavedAssoc;
    QStringList Log, AssocArgs, Informed;
    int Beeps = 0;
};

} // namespace

TEST_F(PreferencesDialog, EveryControlShowsItsSettingAndOkWritesItBackUnchanged)
{
    // Every setting is moved off its stored value before the dialog opens, so each control must
    // really load from its variable.
    QList<TValue> set;
    for (const TPrefControl &c : PreferenceControls()) {
        set << OtherValue(c);
        Write(c.Variable, set.last());
    }
    TfmPreferences &d = Open();
    int i = 0;
    for (const TPrefControl &c : PreferenceControls())
        EXPECT_EQ(Text(Shown(d, c)), Text(set.at(i++))) << c.Control.toStdString();
    // Scramble the settings behind the dialog: OK must write the shown values.
    for (const TPrefControl &c : PreferenceControls())
        Write(c.Variable, OtherValue(c));
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    i = 0;
    for (const TPrefControl &c : PreferenceControls())
        EXPECT_EQ(Text(Read(c.Variable)), Text(set.at(i++))) << c.Control.toStdString();
    EXPECT_EQ(Log.last(), u"save");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(PreferencesDialog, CancelWritesNothingApplyThenCancelKeeps)
{
    const bool before = AutoIndent;
    const int tab = TabSize;
    TfmPreferences &d = Open();
    // Cancel after an edit leaves the variable as it was and runs no hook at all.
    static_cast<QCheckBox *>(d.Control("chkAutoIndent"))->setChecked(!before);
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(AutoIndent, before);
    EXPECT_TRUE(Log.isEmpty());

    TfmPreferences &d2 = Open();
    // Picks 7 or 8, whichever differs from the current tab size. Apply writes and saves once and
    // keeps the dialog open, and the later Cancel does not undo what Apply wrote.
    static_cast<QSpinBox *>(d2.Control("spTabSize"))->setValue(tab == 7 ? 8 : 7);
    QTest::mouseClick(d2.btnApply, Qt::LeftButton);
    EXPECT_TRUE(d2.isVisible());
    QTest::mouseClick(d2.btnCancel, Qt::LeftButton);
    EXPECT_EQ(TabSize, tab == 7 ? 8 : 7);
    EXPECT_EQ(Log.count(QStringLiteral("save")), 1);
}

TEST_F(PreferencesDialog, OkOrderTabButtonsOnlyWhenChangedAndColoursIntoTheLightSet)
{
    TfmPreferences &d = Open();
    // Applying runs the hooks in a fixed order: tools, tab buttons, refresh, panels, save. The tab
    // buttons are refreshed only when ShowTabClose changed, so a second apply with no change
    // leaves them out. A panel colour goes into the light set and the current set; the dark set
    // keeps its value.
    static_cast<QCheckBox *>(d.Control("chkShowTabClose"))->setChecked(!ShowTabClose);
    SetColorPanelValue(d.Control("pnlFocused"), 0x0000FF);
    const bool expectTab = !ShowTabClose;
    d.ApplySettings();
    EXPECT_EQ(Log, (QStringList{"tools", "tabbuttons", "refresh", "panels", "save"}));
    EXPECT_EQ(ShowTabClose, expectTab);
    EXPECT_EQ(Colors.FocusedColor, 0x0000FFu);
    EXPECT_EQ(CurrentColors.FocusedColor, 0x0000FFu);
    EXPECT_EQ(ColorsDark.FocusedColor, SavedDark.FocusedColor);
    Log.clear();
    d.ApplySettings();
    EXPECT_EQ(Log, (QStringList{"tools", "refresh", "panels", "save"}));
}

TEST_F(PreferencesDialog, PageSelection)
{
    ASSERT_NE(DataMainModule(), nullptr);
    // A remembered page of 0 lets the page asked for by SelectPage win; the caption joins parent
    // and child with a » sign.
    DataMainModule()->MemLastPrefPage = 0;
    Dialog = std::make_unique<TfmPreferences>(Env);
    Dialog->SelectPage(QStringLiteral("Preview - Browsers"));
    Dialog->show();
    EXPECT_EQ(Dialog->CurrentPageName(), u"Preview - Browsers");
    EXPECT_EQ(Dialog->CaptionBar->text(), QStringLiteral(" Preview \u00BB Browsers"));
    Dialog->reject();
    // The dialog remembered its node; a remembered page above 0 wins.
    EXPECT_GT(DataMainModule()->MemLastPrefPage, 0);
    // A remembered page above 0 overrides the page asked for by SelectPage.
    DataMainModule()->MemLastPrefPage = 3; // Text Editor - Margin and Gutter
    Dialog = std::make_unique<TfmPreferences>(Env);
    Dialog->SelectPage(QStringLiteral("Account"));
    Dialog->show();
    EXPECT_EQ(Dialog->CurrentPageName(), u"Text Editor - Margin and Gutter");

    // Choosing a parent node shows its first child page. A Document Types child shows the shared
    // Document Types page, with the caption naming the type and its extensions listed.
    Select(QStringLiteral("Text Editor"));
    EXPECT_EQ(Dialog->CurrentPageName(), u"Text Editor - General");
    Select(QStringLiteral("Document Types - CSS"));
    EXPECT_EQ(Dialog->CurrentPageName(), u"Document Types");
    EXPECT_EQ(Dialog->CaptionBar->text(), QStringLiteral(" Document Types \u00BB CSS"));
    auto *exts = static_cast<QListWidget *>(Dialog->Control("lbFileExts"));
    QStringList shown;
    for (int i = 0; i < exts->count(); ++i)
        shown << exts->item(i)->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("css")));
    EXPECT_EQ(static_cast<QLabel *>(Dialog->Control("lbExtensions"))->text(), u"CSS file extensions");

    // Adding: quotes removed, empty is <none>, duplicates beep; OK stores them.
    auto *edit = static_cast<QLineEdit *>(Dialog->Control("edFileExt"));
    auto *add = static_cast<QPushButton *>(Dialog->Control("btnAddExt"));
    edit->setText(QStringLiteral("\"pcss\""));
    QTest::mouseClick(add, Qt::LeftButton);
    edit->clear();
    QTest::mouseClick(add, Qt::LeftButton);
    edit->setText(QStringLiteral("pcss"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(Beeps, 1);
    QTest::mouseClick(Dialog->btnOK, Qt::LeftButton);
    const int css = int(std::find_if(SupportedFileTypes.begin(), SupportedFileTypes.end(),
                                     [](const TSupportedFileType &t) { return t.Name == u"CSS"; }) -
                        SupportedFileTypes.begin());
    EXPECT_TRUE(SupportedFileTypes.at(css).Extensions.endsWith(QStringLiteral(",pcss,<none>")))
        << SupportedFileTypes.at(css).Extensions.toStdString();

    // The AI assistant's page list.
    TfmPreferences list(Env);
    EXPECT_TRUE(list.PageListText().startsWith(QStringLiteral("General\r\nText Editor\r\n    General\r\n")));
}

TEST_F(PreferencesDialog, ColorsPageUntouchedUnlessShown)
{
    ASSERT_FALSE(ParserList.isEmpty());
    TEasyEditorParser *html = ParserList.first().Parser;
    ASSERT_NE(html, nullptr);
    // The Colors page loads the rules of every language first.
    for (const TParserData &p : ParserList)
        if (p.Parser)
            InitParserScript(*p.Parser);
    // Snapshot of each style's name, font colour, background colour and font style across all
    // parsers.
    auto looks = [] {
        QStringList l;
        for (const TParserData &p : ParserList)
            if (p.Parser)
                for (int i = 0; i < p.Parser->Styles().Count(); ++i) {
                    const TEasyParserStyle &s = p.Parser->Styles().GetItem(i);
                    l << QStringLiteral("%1/%2/%3/%4").arg(s.Name).arg(s.FontColor()).arg(s.Color()).arg(s.FontStyle());
                }
        return l;
    };
    const QStringList before = looks();
    TfmPreferences &d = Open();
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    // OK without visiting the Colors page neither loads it nor touches any style.
    EXPECT_FALSE(d.ColorsLoaded());
    EXPECT_TRUE(looks() == before);

    TfmPreferences &d2 = Open();
    Select(QStringLiteral("Text Editor - Colors"));
    ASSERT_TRUE(d2.ColorsLoaded());
    auto *elements = static_cast<QListWidget *>(d2.Control("lbElements"));
    ASSERT_GT(elements->count(), 1);
    // Toggling bold on row 1 changes only the dialog's own parser copy (PrivateParser) until OK
    // copies it into the live parser; bit 0 of FontStyle is the bold flag checked here.
    elements->setCurrentRow(1);
    auto *bold = static_cast<QCheckBox *>(d2.Control("chkBold"));
    const bool wasBold = bold->isChecked();
    bold->click();
    EXPECT_TRUE(looks() == before); // nothing before OK
    ASSERT_EQ(d2.PrivateParser(0)->Styles().GetItem(1).FontStyle() & 1, wasBold ? 0 : 1);
    QTest::mouseClick(d2.btnOK, Qt::LeftButton);
    EXPECT_EQ(bool(html->Styles().GetItem(1).FontStyle() & 1), !wasBold);
}

TEST_F(PreferencesDialog, ToolsMappingsAndAssociations)
{
    // Two association rows, CSS and XML, start out as stored associations.
    Associations = QStringLiteral("css,xml");
    TfmPreferences &d = Open();
    // Tools: the tool editor refuses an empty title, then adds ID 2.
    Select(QStringLiteral("External Tools - External Programs"));
    int step = 0;
    // The editor runs modally inside the button click, so it is answered from a zero-delay timer.
    // An OK with a path but no name keeps the editor open (step 1) and informs once; after a name
    // and parameters are filled in, OK adds the tool.
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->findChild<QLineEdit *>("edPath")->setText(QStringLiteral("/usr/bin/tidy"));
        QTest::mouseClick(editor->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        step = editor->isVisible() ? 1 : 0;
        editor->findChild<QLineEdit *>("edName")->setText(QStringLiteral("Tidy"));
        editor->findChild<QLineEdit *>("edParams")->setText(QStringLiteral("%file"));
        QTest::mouseClick(editor->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(static_cast<QPushButton *>(d.Control("btnAddTool")), Qt::LeftButton);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(Informed, QStringList{QStringLiteral("Please specify Name and Path field values.")});
    // Mappings: normalised on OK of the editor.
    QTimer::singleShot(0, [] {
        auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->findChild<QLineEdit *>("edFileSystem")->setText(QStringLiteral("/srv/site"));
        editor->findChild<QLineEdit *>("edWebServer")->setText(QStringLiteral("site"));
        QTest::mouseClick(editor->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(static_cast<QPushButton *>(d.Control("btnAddMapping")), Qt::LeftButton);
    // Associations: check CSS, uncheck XML.
    auto *assoc = static_cast<QListWidget *>(d.Control("lvAssociations"));
    ASSERT_EQ(assoc->count(), 2);
    assoc->item(0)->setCheckState(Qt::Checked);
    assoc->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(d.NeedAssoc());
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    // The stored tool line: ID 2, then name, then path, then the parameters wrapped in quotes with
    // the inner quotes doubled.
    EXPECT_EQ(Env.ExternalPrograms.Items.last(), u"2=Tidy,/usr/bin/tidy,\"\"\"%file\"\"\"");
    EXPECT_EQ(Env.FolderMappings.Items.last(), u"/srv/site/=site/");
    // After a leading name, a checked type maps to its own name and an unchecked one maps to 0;
    // the association hook runs right after the editor refresh.
    EXPECT_EQ(AssocArgs, (QStringList{"Vellumo", "CSS=CSS", "XML=0"}));
    EXPECT_EQ(Log.indexOf("assoc"), Log.indexOf("refresh") + 1);
}

TEST_F(PreferencesDialog, ScreenshotsOfEveryGroupAndTheDarkColorsPage)
{
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    TfmPreferences &d = Open();
    const QColor highlight = d.palette().color(QPalette::Highlight);
    // Each case gives the tree node, the page name it should show and a control that must be
    // visible on that page.
    struct Case { const char *Node, *Page, *Probe; } cases[] = {
        {"General", "General", "cbStartOpen"},
        {"Text Editor - Colors", "Text Editor - Colors", "lbElements"},
        {"Files - Associations", "Files - Associations", "lvAssociations"},
        {"Document Types - CSS", "Document Types", "lbFileExts"},
        {"Language Options - CSS", "Language Options - CSS", "rgRuleFormat"},
        {"Preview - Browsers", "Preview - Browsers", "lvStdBrowsers"},
        {"External Tools - External Programs", "External Tools - External Programs", "lvTools"},
        {"Search", "Search", "chkCloseFind"},
        {"AI", "AI", "memAIUserContext"},
        {"Spelling", "Spelling", "btnSpellSetup"},
        {"Account", "Account", "edEmail"},
        {"Other", "Other", "chkWrapLongLines"},
    };
    for (const Case &c : cases) {
        Select(QString::fromLatin1(c.Node));
        EXPECT_EQ(d.CurrentPageName(), QString::fromLatin1(c.Page));
        QCoreApplication::processEvents();
        const QImage img = d.grab().toImage();
        img.save(dir + QStringLiteral("/preferences-") + QString::fromLatin1(c.Node).replace(' ', '_') + ".png");
        // The dialog's logical size is fixed at 761x505; the grab is in device pixels.
        EXPECT_EQ(img.size(), QSize(761, 505) * img.devicePixelRatio());
        // The caption bar starts in the highlight colour; the page's control is on screen.
        EXPECT_EQ(QColor(img.pixel(d.CaptionBar->geometry().topLeft() + QPoint(2, 2))), highlight) << c.Node;
        QWidget *probe = d.Control(QString::fromLatin1(c.Probe));
        ASSERT_NE(probe, nullptr) << c.Probe;
        EXPECT_TRUE(probe->isVisible()) << c.Probe;
    }

    // The Colors page in the dark interface: a dark page background.
    d.reject();
    // The dark palette and dark mode are switched on together, and switched off again at the end,
    // so later tests get the light interface. A pixel 4 px inside the notebook's bottom-right
    // corner must have a gray value below 100.
    QApplication::setPalette(DarkInterfacePalette());
    SetDarkMode(true);
    TfmPreferences &dark = Open();
    Select(QStringLiteral("Text Editor - Colors"));
    QCoreApplication::processEvents();
    const QImage img = dark.grab().toImage();
    img.save(dir + QStringLiteral("/preferences-colors-dark.png"));
    const QPoint inPage = dark.Notebook->geometry().bottomRight() - QPoint(4, 4);
    EXPECT_LT(qGray(img.pixel(inPage)), 100);
    dark.reject();
    SetDarkMode(false);
    QApplication::setPalette(LightInterfacePalette());
}

TEST_F(PreferencesDialog, CustomScriptPathTakesEffectAtOnceAndSurvivesCancel)
{
    ASSERT_FALSE(ParserList.isEmpty());
    const QString saved = ParserList.at(0).CustomParser;
    TfmPreferences &d = Open();
    Select(QStringLiteral("Text Editor - Colors"));
    QString info;
    bool canSaveOriginal = false;
    // The custom script box runs modally, so a zero-delay timer reads its info text and button
    // state, enters a path and accepts it.
    QTimer::singleShot(0, [&] {
        auto *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->objectName().toStdString(), "fmCustomScript");
        info = box->findChild<QLabel *>("lbScriptInfo")->text();
        canSaveOriginal = box->findChild<QPushButton *>("btnSaveOriginal")->isEnabled();
        box->findChild<QLineEdit *>("edScriptFile")->setText(QStringLiteral("/tmp/mine.xs"));
        static_cast<QDialog *>(box)->accept();
    });
    d.ShowCustomScriptDialog(0);
    EXPECT_EQ(info.toStdString(), "Create custom script by editing the original.");
    EXPECT_TRUE(canSaveOriginal);
    // The new path takes effect in ParserList at once, and Cancel on the preferences keeps it; the
    // test puts the old path back itself.
    EXPECT_EQ(ParserList.at(0).CustomParser.toStdString(), "/tmp/mine.xs");
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(ParserList.at(0).CustomParser.toStdString(), "/tmp/mine.xs");
    ParserList[0].CustomParser = saved;
}

TEST_F(PreferencesDialog, AccountAndCreditsThroughTheirHooks)
{
    const QString user = AccountUsername, password = AccountPassword, token = AccountToken;
    // Clearing the token makes the Account page start logged out.
    AccountToken.clear();
    int creditRequests = 0;
    std::function<void(int, const QString &)> answer;
    // The hook keeps the callback instead of answering, so the test can reply later with any
    // status and body.
    PreferencesHooks.RequestRemainingCredits = [&](std::function<void(int, const QString &)> Done) {
        ++creditRequests;
        answer = Done;
    };
    TfmPreferences &d = Open();
    Select(QStringLiteral("Account"));
    EXPECT_EQ(static_cast<QLabel *>(d.Control("lbAccountStatus"))->text().toStdString(), "Not logged in");
    EXPECT_FALSE(d.Control("btnLogout")->isVisible());
    static_cast<QLineEdit *>(d.Control("edEmail"))->setText(QStringLiteral("me@example.org"));
    static_cast<QLineEdit *>(d.Control("edPassword"))->clear();
    // A login with an empty password is refused with a prompt. With a password and no LoginRequest
    // hook set, the dialog only informs that accounts are not available.
    static_cast<QPushButton *>(d.Control("btnLogin"))->click();
    static_cast<QLineEdit *>(d.Control("edPassword"))->setText(QStringLiteral("secret"));
    static_cast<QPushButton *>(d.Control("btnLogin"))->click();
    EXPECT_EQ(Informed, (QStringList{"Please enter e-mail and password to continue.", "Account comes in a later version."}));

    // A login that finishes shows the logged-in state.
    PreferencesHooks.LoginRequest = [](const QString &, const QString &, std::function<void()> Done) {
        AccountToken = QStringLiteral("t");
        Done();
    };
    static_cast<QPushButton *>(d.Control("btnLogin"))->click();
    EXPECT_EQ(static_cast<QLabel *>(d.Control("lbAccountStatus"))->text().toStdString(), "Logged in");
    EXPECT_FALSE(d.Control("edEmail")->isEnabled());
    EXPECT_TRUE(d.Control("btnLogout")->isVisible());

    // Credits: asked once, on the first showing of the AI page.
    Select(QStringLiteral("AI"));
    Select(QStringLiteral("Search"));
    Select(QStringLiteral("AI"));
    EXPECT_EQ(creditRequests, 1);
    ASSERT_TRUE(bool(answer));
    answer(200, QStringLiteral("{\"remaining\": 42}"));
    EXPECT_EQ(static_cast<QLabel *>(d.Control("lbAICredits"))->text().toStdString(), "42");
    answer(500, QStringLiteral("{\"remaining\": 7}"));
    answer(200, QStringLiteral("not json"));
    EXPECT_EQ(static_cast<QLabel *>(d.Control("lbAICredits"))->text().toStdString(), "42");
    // The account globals are put back because the fixture's snapshot does not cover them.
    AccountUsername = user;
    AccountPassword = password;
    AccountToken = token;
}

TEST_F(PreferencesDialog, PagesFollowTheInterfaceLanguage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Languages.sib"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A language file with an English section and a German section that renames four tree nodes.
    // Page names, SelectPage and Select then use the translated text, and the renamed Colors node
    // still loads the colours.
    f.write("[English]\n[Deutsch]\nstrItemEditor=Texteditor\nstrItemEditor_Colors=Farben\n"
            "strItemPreview=Vorschau\nstrItemPreview_Browsers=Browser\n");
    f.close();
    Data->siLang1.SetFileName(file);
    ASSERT_TRUE(Data->siLang1.SetActiveLanguage(QStringLiteral("Deutsch")));
    Dialog = std::make_unique<TfmPreferences>(Env);
    Dialog->SelectPage(QStringLiteral("Vorschau - Browser"));
    Dialog->show();
    EXPECT_EQ(Dialog->CurrentPageName().toStdString(), "Vorschau - Browser");
    EXPECT_EQ(Dialog->CaptionBar->text(), QStringLiteral(" Vorschau \u00BB Browser"));
    Select(QStringLiteral("Texteditor - Farben"));
    EXPECT_TRUE(Dialog->ColorsLoaded()); // still the Colors page under its new name
    Dialog.reset();
    // Switches back to English so later tests see English node names.
    Data->siLang1.SetActiveLanguage(QStringLiteral("English"));
}

TEST_F(PreferencesDialog, ColorSchemesSavedAndLoadedFromTheColorsPage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("night.xsc"));
    // Both file dialogs are replaced by hooks returning one temporary path; the save filter names
    // the colour scheme file type.
    PreferencesHooks.SaveFileName = [&](QWidget *, const QString &, const QString &, const QString &Filter) {
        EXPECT_EQ(Filter.toStdString(), "Color Scheme (*.xsc)");
        return file;
    };
    PreferencesHooks.OpenFileName = [&](QWidget *, const QString &, const QString &, const QString &) { return file; };
    TfmPreferences &d = Open();
    Select(QStringLiteral("Text Editor - Colors"));
    TEasyEditorParser *html = d.PrivateParser(0);
    ASSERT_NE(html, nullptr);
    // A style colour and a panel colour are saved to the file, overwritten, then loaded back.
    // Loading restores both in the dialog, but the current colours and the live parser change only
    // on OK.
    html->Styles().GetItem(1).SetFontColor(0x0000AA);
    SetColorPanelValue(d.Control("pnlFmtMark"), 0x00BB00);
    static_cast<QPushButton *>(d.Control("btnSaveColors"))->click();
    ASSERT_TRUE(QFile::exists(file));

    html->Styles().GetItem(1).SetFontColor(0x123456);
    SetColorPanelValue(d.Control("pnlFmtMark"), 0x654321);
    static_cast<QPushButton *>(d.Control("btnLoadColors"))->click();
    EXPECT_EQ(html->Styles().GetItem(1).FontColor(), 0x0000AAu);
    EXPECT_EQ(GetColorPanelValue(d.Control("pnlFmtMark")), 0x00BB00);
    // Loaded colours take effect only with OK.
    EXPECT_NE(CurrentColors.FmtMarkColor, 0x00BB00u);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(CurrentColors.FmtMarkColor, 0x00BB00u);
    EXPECT_EQ(ParserList.first().Parser->Styles().GetItem(1).FontColor(), 0x0000AAu);
}

TEST_F(PreferencesDialog, AutoReplaceRulesAndDialogTypesEditInPlace)
{
    TfmPreferences &d = Open();
    Select(QStringLiteral("Text Editor - Auto Replace"));
    auto *enable = static_cast<QCheckBox *>(d.Control("chkAutoReplace"));
    // The rule buttons follow the enable box; Edit also stays disabled until a rule is selected.
    enable->setChecked(false);
    EXPECT_FALSE(d.Control("btnAddRule")->isEnabled());
    enable->setChecked(true);
    EXPECT_TRUE(d.Control("btnAddRule")->isEnabled());
    EXPECT_FALSE(d.Control("btnEditRule")->isEnabled()); // no rule selected
    auto *rules = static_cast<QTreeWidget *>(d.Control("lvAutoReplace"));
    ASSERT_EQ(rules->topLevelItemCount(), 1);
    // A rule whose texts hold "=" and a tab is stored escaped, shown as typed.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<TfmInputQuery2 *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), "Replace Rule");
        box->edField1->setText(QStringLiteral("a=b"));
        box->edField2->setText(QStringLiteral("x\ty"));
        QTest::mouseClick(box->btnOK, Qt::LeftButton);
    });
    static_cast<QPushButton *>(d.Control("btnAddRule"))->click();
    ASSERT_EQ(rules->topLevelItemCount(), 2);
    EXPECT_EQ(rules->topLevelItem(1)->text(0).toStdString(), "a=b");
    EXPECT_TRUE(d.Control("btnDeleteRule")->isEnabled());

    // Open dialog types: a new row edited in place, masks stored by Enter.
    Select(QStringLiteral("Files - Open Dialog"));
    auto *types = static_cast<QTreeWidget *>(d.Control("lvOpenTypes"));
    const int before = types->topLevelItemCount();
    // Adding an open dialog type creates a row named "New File Type" and selects it. Enter in the
    // masks box stores the masks in column 1 without triggering the dialog's default button.
    static_cast<QPushButton *>(d.Control("btnAddOpenType"))->click();
    ASSERT_EQ(types->topLevelItemCount(), before + 1);
    EXPECT_EQ(types->currentItem()->text(0).toStdString(), "New File Type");
    auto *masks = static_cast<QLineEdit *>(d.Control("edOpenMasks"));
    masks->setFocus();
    masks->setText(QStringLiteral("*.tpl;*.tmpl"));
    QTest::keyClick(masks, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible()); // Enter stayed in the box
    EXPECT_EQ(types->currentItem()->text(1).toStdString(), "*.tpl;*.tmpl");

    // OK writes both the auto replace rules and the open dialog types back to the environment
    // lists.
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(Env.AutoReplace.Items.last().toStdString(), "a\\eb=x\\ty");
    EXPECT_EQ(Env.OpenDialogTypes.Items.last().toStdString(), "New File Type=*.tpl;*.tmpl");
}
