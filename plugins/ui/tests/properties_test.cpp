// The properties editor: a row per setting by its kind, the hint of the
// focused row, OK writing every row and Cancel none, and the dialog made
// shorter for a few settings.
#include "pluginproperties.h"

#include "datafile.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

class PluginPropertiesTest : public ::testing::Test
{
protected:
    // Every call writes the same properties.ini, so each call replaces the previous content.
    // EXPECT rather than ASSERT lets a helper with a return value still return the path.
    QString Write(const QByteArray &Bytes)
    {
        const QString path = FDir.path() + QStringLiteral("/properties.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }
    static QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        // An unreadable file yields an empty array, which no non-empty expected content matches.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString Value(const QString &Path, const QString &Key)
    {
        TMemDataFile ini(Path);
        return ini.ReadString(QStringLiteral("Values"), Key, QStringLiteral("<none>"));
    }
    // Closes the next modal dialog after Change ran on it, with Button.
    static void Answer(TfmPluginProperties &Dialog, const std::function<void()> &Change, const char *Button)
    {
        // A zero-delay shot fires once an event loop runs, which is inside the dialog's modal
        // loop. Using Dialog as the context drops the shot if the dialog is destroyed first.
        // Change is copied into the lambda because the caller's function object is gone by the
        // time it fires.
        QTimer::singleShot(0, &Dialog, [&Dialog, Change, Button] {
            if (Change)
                Change();
            Dialog.findChild<QPushButton *>(QString::fromLatin1(Button))->click();
        });
    }
    QTemporaryDir FDir;
};

// Seven properties of five kinds. Only "width" has a hint and only "quote" has a values list.
// "fresh" has no stored value, and "stray" is a value without a property.
const QByteArray Settings = "[Properties]\n"
                            "wrap=check\n"
                            "width=int\n"
                            "quote=combo\n"
                            "name=string\n"
                            "note=memo\n"
                            "fresh=string\n"
                            "list=combo\n"
                            "[Hints]\n"
                            "width=Columns before the line wraps\n"
                            "[quote]\n"
                            "values=single|double|none\n"
                            "[Values]\n"
                            "wrap=1\n"
                            "width=80\n"
                            "quote=double\n"
                            "name=Ann\n"
                            "note=free text\n"
                            "list=x\n"
                            "stray=kept\n";

} // namespace

TEST_F(PluginPropertiesTest, RowsByKind)
{
    TfmPluginProperties d;
    // Rows follow the order of the [Properties] section.
    ASSERT_TRUE(d.Fill(QStringLiteral("Pick"), Write(Settings)));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Pick Properties"));
    const struct
    {
        const char *Name, *Value;
        const char *Editor; // the editor's class, "check" for a check box cell
        QStringList Choices;
    } rows[] = {
        {"wrap", "", "check", {}},
        {"width", "80", "QSpinBox", {}},
        {"quote", "double", "QComboBox", {"single", "double", "none"}},
        {"name", "Ann", "QLineEdit", {}},
        {"note", "free text", "QLineEdit", {}},
        {"fresh", "", "QLineEdit", {}},
        // Its list section is missing: an empty list.
        {"list", "x", "QComboBox", {}},
    };
    ASSERT_EQ(d.Model->rowCount(), int(std::size(rows)));
    for (int r = 0; r < int(std::size(rows)); ++r) {
        SCOPED_TRACE(rows[r].Name);
        EXPECT_EQ(d.Model->item(r, 0)->text(), QString::fromLatin1(rows[r].Name));
        const QModelIndex cell = d.Model->index(r, 1);
        // A check row has no editor to test; wrap=1 shows up as Checked.
        if (QLatin1String(rows[r].Editor) == QLatin1String("check")) {
            EXPECT_TRUE(d.Model->item(r, 1)->isCheckable());
            EXPECT_EQ(d.Model->item(r, 1)->checkState(), Qt::Checked);
            continue;
        }
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), QString::fromLatin1(rows[r].Value));
        QAbstractItemDelegate *delegate = d.Inspector->itemDelegateForIndex(cell);
        // A default style option is enough for createEditor. unique_ptr deletes the editor at the
        // end of each loop pass, so no editor stays on the viewport.
        std::unique_ptr<QWidget> editor(delegate->createEditor(d.Inspector->viewport(), QStyleOptionViewItem(), cell));
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->inherits(rows[r].Editor)) << editor->metaObject()->className();
        if (auto *combo = qobject_cast<QComboBox *>(editor.get())) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            EXPECT_EQ(items, rows[r].Choices);
        }
    }
    // The hint of the focused row, empty without one.
    d.Inspector->setCurrentIndex(d.Model->index(1, 0));
    EXPECT_EQ(d.lbInspectorHint->text(), QStringLiteral("Columns before the line wraps"));
    d.Inspector->setCurrentIndex(d.Model->index(2, 1));
    EXPECT_EQ(d.lbInspectorHint->text(), QString());
}

TEST_F(PluginPropertiesTest, OkWritesEveryRowAndCancelNone)
{
    const QString file = Write(Settings);
    // Returns a closure bound to one dialog. It unchecks wrap, sets width to 120 and sets name to
    // Bob, so both runs make the same edits.
    const auto change = [](TfmPluginProperties &d) {
        return [&d] {
            d.Model->item(0, 1)->setCheckState(Qt::Unchecked);
            d.Model->setData(d.Model->index(1, 1), QStringLiteral("120"), Qt::EditRole);
            d.Model->setData(d.Model->index(3, 1), QStringLiteral("Bob"), Qt::EditRole);
        };
    };
    {
        TfmPluginProperties d;
        Answer(d, change(d), "btnCancel");
        EXPECT_EQ(d.EditPluginProperties(QStringLiteral("Pick"), file), int(QDialog::Rejected));
        // After Cancel the file is byte-for-byte what was written.
        EXPECT_EQ(Read(file), Settings);
    }
    {
        TfmPluginProperties d;
        Answer(d, change(d), "btnClose");
        EXPECT_EQ(d.EditPluginProperties(QStringLiteral("Pick"), file), int(QDialog::Accepted));
    }
    const struct
    {
        const char *Key, *Value;
    } values[] = {{"wrap", "0"},   {"width", "120"}, {"quote", "double"}, {"name", "Bob"}, {"note", "free text"},
                  {"fresh", ""},   {"list", "x"},    {"stray", "kept"}};
    for (const auto &v : values)
        EXPECT_EQ(Value(file, QString::fromLatin1(v.Key)), QString::fromLatin1(v.Value)) << v.Key;
    // Every row is written, the untouched ones and the empty ones too.
    TMemDataFile ini(file);
    QStringList keys;
    ini.ReadSection(QStringLiteral("Values"), keys);
    // Eight keys: the seven rows plus "stray".
    EXPECT_EQ(keys.size(), 8);
}

TEST_F(PluginPropertiesTest, WithoutSettingsNothingIsShownOrWritten)
{
    TfmPluginProperties d;
    // Without the file, Fill fails, and EditPluginProperties returns Rejected with no answer
    // armed; the file is not created.
    EXPECT_FALSE(d.Fill(QStringLiteral("Pick"), FDir.path() + QStringLiteral("/missing.ini")));
    EXPECT_EQ(d.EditPluginProperties(QStringLiteral("Pick"), FDir.path() + QStringLiteral("/missing.ini")),
              int(QDialog::Rejected));
    EXPECT_FALSE(QFile::exists(FDir.path() + QStringLiteral("/missing.ini")));
    const QByteArray noSection = "[Values]\na=1\n";
    const QString file = Write(noSection);
    // A file with values but no [Properties] section is accepted with zero rows and left
    // unchanged.
    Answer(d, nullptr, "btnClose");
    EXPECT_EQ(d.EditPluginProperties(QStringLiteral("Pick"), file), int(QDialog::Accepted));
    EXPECT_EQ(d.Model->rowCount(), 0);
    EXPECT_EQ(Read(file), noSection);
}

TEST_F(PluginPropertiesTest, AFewSettingsMakeTheDialogShorter)
{
    TfmPluginProperties designed;
    // The designed height is the baseline. Three rows must come out shorter and keep the width,
    // and forty rows must keep the designed height.
    const int height = designed.height();
    QByteArray few = "[Properties]\na=string\nb=check\nc=int\n";
    QByteArray many = "[Properties]\n";
    for (int i = 0; i < 40; ++i)
        many += "s" + QByteArray::number(i) + "=string\n";
    TfmPluginProperties shortened;
    ASSERT_TRUE(shortened.Fill(QStringLiteral("Few"), Write(few)));
    EXPECT_LT(shortened.height(), height);
    EXPECT_EQ(shortened.width(), designed.width());
    TfmPluginProperties tall;
    ASSERT_TRUE(tall.Fill(QStringLiteral("Many"), Write(many)));
    EXPECT_EQ(tall.height(), height);
    // Filled again with fewer rows it never grows back.
    ASSERT_TRUE(shortened.Fill(QStringLiteral("Few"), Write(many)));
    EXPECT_LT(shortened.height(), height);
#ifdef SCREENSHOT_DIR
    TfmPluginProperties shown;
    ASSERT_TRUE(shown.Fill(QStringLiteral("Few"), Write(few)));
    shown.show();
    QApplication::processEvents();
    shown.grab().save(QStringLiteral(SCREENSHOT_DIR "/plugin-properties-three.png"));
#endif
}
