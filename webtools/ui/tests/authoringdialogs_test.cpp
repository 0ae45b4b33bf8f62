// The colour picker dialog, the variables dialog and the frameworks
// dialog on their own: what they show, what OK and Cancel give, and what
// they remember in the registry.
#include "codelibraries.h"
#include "colorpickerdialog.h"
#include "frameworksdialog.h"
#include "registry.h"
#include "variablesdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Tests the colour picker, the variables list, the frameworks choice and the character grid by
// driving their widgets directly and reading back controls, results and stored values. Each test
// gets its own temporary folder whose registry.dat serves as the registry, and Stored and Switches
// read values back from it. Picker tests build a text-mode picker through Picker, then set fields,
// emit grid signals or send mouse and key events, and compare the visible controls and Result.
// Global hooks for the open project, the project colour scan and the screen scale are replaced
// inside a test and reset before it ends. DialogStd turns a QString into std::string so gtest can
// compare and print it.
std::string DialogStd(const QString &S) { return S.toStdString(); }

// Dir is a member, so its folder exists before SetUp builds the registry path from it.
class AuthoringDialogs : public ::testing::Test
{
protected:
    // Points the registry at a file inside this test's folder, so what one test stores cannot be
    // read by another.
    void SetUp() override { SetRegistryFilePath(Dir.filePath(QStringLiteral("registry.dat"))); }
    // The registry path is cleared after each test; the next SetUp sets its own.
    void TearDown() override { SetRegistryFilePath(QString()); }

    // A text-mode picker shown on Text (and Document colours).
    std::unique_ptr<TfmColorPickerEx> Picker(const QString &Text, const QString &Document = QString())
    {
        auto f = std::make_unique<TfmColorPickerEx>(nullptr, false);
        f->StartForText(Text, Document, QString());
        f->show();
        return f;
    }

    // Returns -1 when the key cannot be opened or the value is absent, which keeps "never written"
    // apart from a stored 0, a real palette index.
    int Stored(const char *Name)
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(TfmColorPickerEx::RegistryKey()) || !reg.ValueExists(QLatin1String(Name)))
            return -1;
        return reg.ReadInteger(QLatin1String(Name));
    }

    QTemporaryDir Dir;
};

} // namespace

TEST_F(AuthoringDialogs, PickerOpensInTheFormatOfItsText)
{
    // Worked cases: "RGBA(255, 0, 0, 0.5)" opens as rgba with alpha 0.5 and comes back
    // lower-cased; "#abc" doubles each digit to #AABBCC; "Red" becomes #FF0000; ".25" is shown as
    // 0.25.
    const struct
    {
        const char *Text;
        const char *Format;
        const char *Alpha; // "" when the alpha field is hidden
        const char *Result;
    } cases[] = {
        {"RGBA(255, 0, 0, 0.5)", "rgba", "0.5", "rgba(255, 0, 0, 0.5)"},
        {"rgb(0, 128, 255)", "rgb", "", "rgb(0, 128, 255)"},
        {"HSLA(120, 100%, 25%, .25)", "hsla", "0.25", "hsla(120, 100%, 25%, 0.25)"},
        {"hsl(0, 0%, 50%)", "hsl", "", "hsl(0, 0%, 50%)"},
        {"Red", "HEX", "", "#FF0000"},
        {"#abc", "HEX", "", "#AABBCC"},
        // No colour: the dialog opens on #CC0000.
        {"nonsense", "HEX", "", "#CC0000"},
    };
    for (const auto &c : cases) {
        auto f = Picker(QString::fromLatin1(c.Text));
        EXPECT_EQ(DialogStd(f->cbxResultType->currentText()), c.Format) << c.Text;
        // An empty Alpha requires the alpha field to be hidden; otherwise the field must also show
        // that exact text.
        EXPECT_EQ(f->edA->isVisibleTo(f.get()), *c.Alpha != 0) << c.Text;
        if (*c.Alpha)
            EXPECT_EQ(DialogStd(f->edA->text()), c.Alpha) << c.Text;
        EXPECT_EQ(DialogStd(f->Result()), c.Result) << c.Text;
    }
}

TEST_F(AuthoringDialogs, PickerRemembersFormatAndPaletteEvenOnCancel)
{
    {
        auto f = Picker(QStringLiteral("red"));
        // The format and the palette are both changed before Cancel, so both stored values come
        // from reject and not from accept.
        f->cbxResultType->setCurrentIndex(crtHsl);
        ASSERT_GT(f->cbxPalette->count(), 1);
        f->cbxPalette->setCurrentIndex(1);
        f->reject();
    }
    EXPECT_EQ(Stored("ResultType"), crtHsl);
    EXPECT_EQ(Stored("Palette"), 1);
    {
        // An empty text keeps the last format; the palette comes back.
        auto f = Picker(QString());
        EXPECT_EQ(f->cbxResultType->currentIndex(), crtHsl);
        EXPECT_EQ(f->cbxPalette->currentIndex(), 1);
        // With palette 1 the grid replaces the colour circle; choosing palette 0 at the next step
        // brings the circle back.
        EXPECT_TRUE(f->ColorGrid->isVisibleTo(f.get()));
        EXPECT_FALSE(f->pnlCircle->isVisibleTo(f.get()));
        EXPECT_FALSE(f->ColorGrid->Colors.isEmpty());
        // A cell chosen from the palette becomes the colour.
        emit f->ColorGrid->cellSelected(0);
        EXPECT_EQ(f->pnlNew->Color(), f->ColorGrid->Colors[0].Color);
        f->cbxPalette->setCurrentIndex(0);
        EXPECT_TRUE(f->pnlCircle->isVisibleTo(f.get()));
        f->accept();
    }
    // Checked against 0, not against "missing", because Stored returns -1 for an absent value.
    EXPECT_EQ(Stored("Palette"), 0);
    {
        // Colour mode reads no format and writes none.
        TfmColorPickerEx f(nullptr, true);
        f.StartForColor(MakeColorRGB(1, 2, 3));
        f.show();
        EXPECT_FALSE(f.cbxResultType->isVisibleTo(&f));
        // The hidden format box sits on crtHex, yet crtHsl from the first block is still what the
        // registry holds afterwards.
        EXPECT_EQ(f.cbxResultType->currentIndex(), crtHex);
        EXPECT_EQ(DialogStd(f.Result()), "#010203");
        f.reject();
    }
    EXPECT_EQ(Stored("ResultType"), crtHsl);
}

TEST_F(AuthoringDialogs, PickerNamesWithHexAndNames)
{
    auto f = Picker(QStringLiteral("red"));
    // With the hex-and-names format a colour that has a name is shown and returned by that name;
    // #FF0001 has none, so the name field empties and Result falls back to hex.
    f->cbxResultType->setCurrentIndex(crtHexNames);
    EXPECT_EQ(DialogStd(f->edName->text()), "red");
    EXPECT_EQ(DialogStd(f->Result()), "red");
    f->edColor->setText(QStringLiteral("#FF0001"));
    EXPECT_EQ(DialogStd(f->edName->text()), "");
    EXPECT_EQ(DialogStd(f->Result()), "#FF0001");
}

TEST_F(AuthoringDialogs, PickerFieldsOutOfRangeKeepTheColour)
{
    auto f = Picker(QStringLiteral("#336699"));
    const TColor shown = f->pnlNew->Color();
    // Taken tells whether the text may change the colour: hue up to 360, saturation and lightness
    // up to 100, red, green and blue from 0 to 255; 361, 101, 150, 256, -1 and -40 are refused.
    const struct
    {
        QLineEdit *Field;
        const char *Text;
        bool Taken;
    } cases[] = {
        {f->edH, "361", false}, {f->edS, "101", false}, {f->edL, "150", false},
        {f->edR, "256", false}, {f->edR, "-1", false},  {f->edB, "-40", false},
        {f->edH, "360", true},  {f->edR, "255", true},
    };
    for (const auto &c : cases) {
        // Each case starts again from #336699, so a value accepted by an earlier case cannot shift
        // the colour seen by the next.
        f->edColor->setText(QStringLiteral("#336699"));
        ASSERT_EQ(f->pnlNew->Color(), shown);
        c.Field->setText(QString::fromLatin1(c.Text));
        EXPECT_EQ(f->pnlNew->Color() != shown, c.Taken) << c.Text;
        if (!c.Taken) {
            EXPECT_EQ(DialogStd(f->edColor->text()), "#336699") << c.Text;
            if (c.Field == f->edR || c.Field == f->edB)
                EXPECT_NE(DialogStd(c.Field->text()), c.Text); // rewritten from the kept colour
        }
    }
    // 360 is red, as 0 is.
    f->edColor->setText(QStringLiteral("#336699"));
    // Saturation 100 and lightness 50 are set before the hue, so the hue alone decides the result.
    f->edS->setText(QStringLiteral("100"));
    f->edL->setText(QStringLiteral("50"));
    f->edH->setText(QStringLiteral("360"));
    EXPECT_EQ(DialogStd(f->edColor->text()), "#FF0000");
    // Up and Down step a number field.
    f->edR->setFocus();
    // #0A0000 has red 10, so Up gives 11 and #0B0000, and two Downs from there give 9 and #090000.
    f->edColor->setText(QStringLiteral("#0A0000"));
    QTest::keyClick(f->edR, Qt::Key_Up);
    EXPECT_EQ(DialogStd(f->edR->text()), "11");
    EXPECT_EQ(DialogStd(f->edColor->text()), "#0B0000");
    QTest::keyClick(f->edR, Qt::Key_Down);
    QTest::keyClick(f->edR, Qt::Key_Down);
    EXPECT_EQ(DialogStd(f->edColor->text()), "#090000");
}

TEST_F(AuthoringDialogs, PickerWheelAndBar)
{
    auto f = Picker(QStringLiteral("#FF0000"));
    // Half the wheel's height, used as the centre on both axes for the presses and moves below.
    const int r = f->ImageHS->height() / 2;
    // The bar's very top with a saturated colour gives 98, not 100.
    f->PickBar(0);
    EXPECT_EQ(DialogStd(f->edL->text()), "98");
    EXPECT_EQ(DialogStd(f->edH->text()), "0");
    EXPECT_EQ(DialogStd(f->edS->text()), "100");
    // The bar's very bottom gives 2, the mirror of the 98 at the top.
    f->PickBar(f->ImageL->height());
    EXPECT_EQ(DialogStd(f->edL->text()), "2");
    // A grey reaches white.
    f->edColor->setText(QStringLiteral("#808080"));
    f->PickBar(0);
    EXPECT_EQ(DialogStd(f->edColor->text()), "#FFFFFF");

    // The wheel is drawn anew outside a drag only; the bar only for a new
    // hue or saturation.
    f->edColor->setText(QStringLiteral("#FF0000"));
    // Redraw counts taken before the drag, so later comparisons show whether a drag or a change
    // drew anything.
    const int wheels = f->WheelRenders, bars = f->BarRenders;
    // A press at half a radius right of the centre, on the centre line, picks hue 90.
    QTest::mousePress(f->ImageHS, Qt::LeftButton, {}, QPoint(r + r / 2, r));
    EXPECT_EQ(DialogStd(f->edH->text()), "90");
    // Each move carries the held left button and steps 10 pixels to the left, so the wheel sees a
    // drag rather than hovering.
    for (int x = r + r / 2; x > r - r / 2; x -= 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, r - 20), f->ImageHS->mapToGlobal(QPointF(x, r - 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f->ImageHS, &move);
    }
    EXPECT_EQ(f->WheelRenders, wheels);
    QTest::mouseRelease(f->ImageHS, Qt::LeftButton, {}, QPoint(r - r / 2, r - 20));
    // Releasing ends the drag after the hue has changed, which redraws the bar.
    EXPECT_GT(f->BarRenders, bars);
    const int barsAfterDrag = f->BarRenders;
    f->edL->setText(QStringLiteral("30")); // same hue and saturation
    EXPECT_EQ(f->BarRenders, barsAfterDrag);
    // Compared with the count from before the drag, this shows the wheel was redrawn after the
    // drag, at the release or at the lightness change.
    EXPECT_GT(f->WheelRenders, wheels);
}

TEST_F(AuthoringDialogs, PickerDocumentColours)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("#%1").arg(i * 80000, 6, 16, QLatin1Char('0'));
    auto f = Picker(QStringLiteral("red"), lines.join(u'\n'));
    // Of the 200 colours only 151 are placed in the document grid, laid out in 30 columns.
    EXPECT_EQ(f->ColorGrid1->Colors.size(), 151);
    EXPECT_EQ(f->ColorGrid1->Cols, 30);
    EXPECT_TRUE(f->ColorGrid1->isVisibleTo(f.get()));
    // No project is open: no project row.
    EXPECT_FALSE(f->lbProject->isVisibleTo(f.get()));
    EXPECT_FALSE(f->btnRefresh->isVisibleTo(f.get()));
    // Kept to compare with a picker that has no document colours, whose form must come out
    // shorter.
    const int tall = f->height();
    // Cell 150 is the last one shown, so picking it checks the far end of the grid.
    emit f->ColorGrid1->cellSelected(150);
    EXPECT_EQ(f->pnlNew->Color(), f->ColorGrid1->Colors[150].Color);
    auto small = Picker(QStringLiteral("red"));
    EXPECT_FALSE(small->ColorGrid1->isVisibleTo(small.get()));
    EXPECT_LT(small->height(), tall);
}

TEST_F(AuthoringDialogs, PickerHoverTipOverGridCells)
{
    auto f = Picker(QStringLiteral("red"), QStringLiteral("#102030\n#405060\n"));
    TColorGrid *g = f->ColorGrid1;
    const auto hover = [&](int X, int Y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(X, Y), g->mapToGlobal(QPointF(X, Y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g, &move);
    };
    // ColWidth is taken as the size of one cell, so cell / 2 is the centre of the first cell and
    // cell + 1 lies just inside the second.
    const int cell = g->ColWidth;
    hover(cell / 2, cell / 2);
    ASSERT_TRUE(f->pnlHint->isVisibleTo(f.get()));
    EXPECT_EQ(DialogStd(f->pnlHint->text()), "#102030");
    // The tip is placed 25 pixels below the pointer, measured in the form's coordinates.
    EXPECT_EQ(f->pnlHint->y(), g->mapTo(f.get(), QPoint(0, cell / 2)).y() + 25);
    // Less than 2 pixels from the last position: nothing changes.
    hover(cell + 1, cell / 2);
    EXPECT_EQ(DialogStd(f->pnlHint->text()), "#405060");
    // cell + 2 is one pixel from the last position, so HD.X stays at cell + 1; cell + 3 is two
    // pixels away and is taken.
    hover(cell + 2, cell / 2);
    EXPECT_EQ(f->HD.X, cell + 1);
    hover(cell + 3, cell / 2);
    EXPECT_EQ(f->HD.X, cell + 3);
    // Past the colours the tip goes; over the form too.
    hover(cell * 5, cell / 2);
    EXPECT_FALSE(f->pnlHint->isVisibleTo(f.get()));
    EXPECT_EQ(f->HD.Index, -1);
    hover(cell / 2, cell / 2);
    ASSERT_TRUE(f->pnlHint->isVisibleTo(f.get()));
    // A move over the form itself rather than the grid also hides the tip.
    QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), f->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(f.get(), &away);
    EXPECT_FALSE(f->pnlHint->isVisibleTo(f.get()));
}

TEST_F(AuthoringDialogs, PickerProjectRowScansOnRefresh)
{
    // An open project named "site" makes the project label and the Refresh button appear.
    OpenProjectNameHook = [] { return QStringLiteral("site"); };
    QString scanned;
    // The fake scan records which project it was given, checks it was not asked to stop, and
    // returns two colours.
    ScanProjectColorsHook = [&](const QString &Name, std::atomic<bool> &Stop, QString &Colors) {
        scanned = Name;
        EXPECT_FALSE(Stop);
        Colors = QStringLiteral("#112233\n#445566\n");
    };
    auto f = Picker(QStringLiteral("red"));
    EXPECT_TRUE(f->lbProject->isVisibleTo(f.get()));
    EXPECT_TRUE(f->btnRefresh->isVisibleTo(f.get()));
    EXPECT_FALSE(f->ColorGrid2->isVisibleTo(f.get()));
    // The scan result is checked as soon as click returns, so the grid has been filled and shown
    // by then.
    f->btnRefresh->click();
    EXPECT_EQ(DialogStd(scanned), "site");
    EXPECT_EQ(f->ColorGrid2->Colors.size(), 2);
    EXPECT_TRUE(f->ColorGrid2->isVisibleTo(f.get()));
    EXPECT_EQ(DialogStd(f->btnRefresh->text()), "Refresh");
    // Both hooks are global, so they are reset here or they would carry into later tests.
    OpenProjectNameHook = nullptr;
    ScanProjectColorsHook = nullptr;
}

TEST_F(AuthoringDialogs, VariablesList)
{
    TfmVariable f;
    f.LoadData(QStringLiteral("phpvar.ini"));
    ASSERT_GE(f.lvVariables->topLevelItemCount(), 30);
    // After loading, the first variable is current and its name titles the info panel.
    EXPECT_EQ(f.lvVariables->currentItem(), f.lvVariables->topLevelItem(0));
    EXPECT_EQ(f.lbInfoTitle->text(), f.lvVariables->topLevelItem(0)->text(0));
    EXPECT_FALSE(f.lbInfo->text().isEmpty());
    const QList<QTreeWidgetItem *> uri = f.lvVariables->findItems(QStringLiteral("REQUEST_URI"), Qt::MatchExactly);
    ASSERT_EQ(uri.size(), 1);
    f.lvVariables->setCurrentItem(uri[0]);
    EXPECT_EQ(DialogStd(f.SelectedName()), "REQUEST_URI");
    EXPECT_EQ(DialogStd(f.lbInfoTitle->text()), "REQUEST_URI");
    // A missing file or section: an empty list, no name.
    f.LoadData(Dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_EQ(f.lvVariables->topLevelItemCount(), 0);
    EXPECT_EQ(DialogStd(f.SelectedName()), "");
    QFile other(Dir.filePath(QStringLiteral("other.ini")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Only the [Variables] section is listed, giving ONE and TWO; TWO has no "=" and so no info
    // text.
    other.write("[Elsewhere]\nA=b\n[Variables]\nONE=first\nTWO\n");
    other.close();
    f.LoadData(other.fileName());
    ASSERT_EQ(f.lvVariables->topLevelItemCount(), 2);
    f.lvVariables->setCurrentItem(f.lvVariables->topLevelItem(1));
    EXPECT_EQ(DialogStd(f.lbInfo->text()), "");
}

namespace {

// A catalogue of three libraries in a folder of the test.
struct TTestCatalogue
{
    explicit TTestCatalogue(const QString &Folder)
    {
        // The trailing slash is part of the folder path given to the catalogue.
        Libraries.LibrariesFolder = Folder + QStringLiteral("/");
        QFile f(Folder + QStringLiteral("/libraries.ini"));
        f.open(QIODevice::WriteOnly);
        // The group list names alpha#beta under 1 and gamma under 2; each of the three libraries
        // has its own section, which gives the three rows the dialog must show.
        f.write("[%ext_libraries]\n1=alpha#beta\n2=gamma\n"
                "[%alpha]\nentries=a.ini\nfiletype=HTML\n[%beta]\nentries=b.ini\nfiletype=HTML\n"
                "[%gamma]\nentries=g.ini\nfiletype=HTML\n");
        f.close();
        Libraries.LoadExtLibraries();
    }
    TCodeLibraries Libraries;
};

// Reads every value under the frameworks key as a bool; the map is empty when the key cannot be
// opened.
QMap<QString, bool> Switches()
{
    QMap<QString, bool> values;
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(FrameworksRegistryKey()))
        for (const QString &name : reg.GetValueNames())
            values[name] = reg.ReadBool(name);
    return values;
}

void SetSwitches(const QMap<QString, bool> &Values)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The key is deleted first, so the values left by an earlier case do not remain next to the
    // new ones.
    reg.DeleteKey(FrameworksRegistryKey());
    reg.OpenKey(FrameworksRegistryKey(), true);
    for (auto i = Values.begin(); i != Values.end(); ++i)
        reg.WriteBool(i.key(), i.value());
}

} // namespace

TEST_F(AuthoringDialogs, FrameworksChoiceInTheRegistry)
{
    TTestCatalogue catalogue(Dir.path());
    using M = QMap<QString, bool>;
    const struct
    {
        const char *Case;
        M Before;
        const char *Tick; // a library to tick, or ""
        bool Ok;
        M After;
    } cases[] = {
        // Missing values show unchecked and become False on OK.
        {"missing", M{{"beta", true}}, "", true, M{{"alpha", false}, {"beta", true}, {"gamma", false}}},
        // A value of no catalogued library goes on OK, stays on Cancel.
        {"stale ok", M{{"old", true}, {"alpha", true}}, "", true,
         M{{"alpha", true}, {"beta", false}, {"gamma", false}}},
        {"stale cancel", M{{"old", true}, {"alpha", true}}, "", false, M{{"old", true}, {"alpha", true}}},
        // Ticking and Cancel leaves the registry as it was.
        {"tick cancel", M{{"gamma", false}}, "gamma", false, M{{"gamma", false}}},
        {"tick ok", M{{"gamma", false}}, "gamma", true, M{{"alpha", false}, {"beta", false}, {"gamma", true}}},
    };
    for (const auto &c : cases) {
        SetSwitches(c.Before);
        TfmFrameworks f(nullptr, &catalogue.Libraries);
        f.show();
        ASSERT_EQ(f.lvOptions->topLevelItemCount(), 3) << c.Case;
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem *item = f.lvOptions->topLevelItem(i);
            // A library with no stored value must show unchecked, since value() falls back to
            // false.
            EXPECT_EQ(item->checkState(0) == Qt::Checked, c.Before.value(item->text(0), false))
                << c.Case << " " << DialogStd(item->text(0));
            if (item->text(0) == QLatin1String(c.Tick))
                item->setCheckState(0, Qt::Checked);
        }
        // On OK the choice is committed before accept; Cancel only rejects.
        if (c.Ok) {
            f.CommitLibraries();
            f.accept();
        } else {
            f.reject();
        }
        // The whole map is compared, so a stale name that is kept or dropped makes the case pass
        // or fail.
        EXPECT_EQ(Switches(), c.After) << c.Case;
    }
}

#include "services.h"
#include "specialchars.h"

#include <QHeaderView>
#include <QTableWidget>

TEST_F(AuthoringDialogs, CharacterGridKeepsItsWidthOnScaledScreens)
{
    // Cells grow by the scale factor, the columns shrink by it (halves to
    // the even neighbour: 12.5 columns are 12).
    const struct
    {
        double Scale;
        int Columns, Width, Height;
    } cases[] = {{1.0, 25, 20, 22}, {1.5, 17, 30, 33}, {2.0, 12, 40, 44}, {0.75, 25, 20, 22}};
    // The scale hook is global, so the previous one is kept and put back at the end.
    const auto saved = ScreenDpiScaleHook;
    for (const auto &c : cases) {
        ScreenDpiScaleHook = [&] { return c.Scale; };
        TfmChar f;
        EXPECT_EQ(f.ColumnCount, c.Columns) << c.Scale;
        EXPECT_EQ(f.CharMap->columnCount(), c.Columns) << c.Scale;
        EXPECT_EQ(f.CharMap->horizontalHeader()->defaultSectionSize(), c.Width) << c.Scale;
        EXPECT_EQ(f.CharMap->verticalHeader()->defaultSectionSize(), c.Height) << c.Scale;
        f.show();
        // The table's rows follow the columns: 253 characters.
        EXPECT_EQ(f.CharMap->rowCount(), (f.lvCharMap->topLevelItemCount() + c.Columns - 1) / c.Columns) << c.Scale;
    }
    ScreenDpiScaleHook = saved;
}
