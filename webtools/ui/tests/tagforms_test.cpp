// The tag dialogs' windows: every field of a dialog has its control, the
// controls give back what they were shown, and the dialogs' own buttons
// (quick picks, list box items, refusals, the remembered "No border") work
// on the fields.
#include "tagforms.h"

#include "numberspin.h"
#include "registry.h"
#include "uitexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Builds the dialog's input: a config string in which only the Edit flag is set, and the attribute
// list as sData, both passed to EntrySnapshot for the given entry kind.
TGetAppData FormSnapshot(TTagEntry Entry, bool Edit, const QString &Attributes = QString())
{
    TGetAppData d;
    TConfigValues c;
    c.Edit = Edit;
    d.ConfigString = BuildConfigString(c);
    d.sData = Attributes;
    return EntrySnapshot(Entry, d);
}

// The dialog has no parent and is owned by the returned pointer. Data must be set before Open,
// because Open fills the controls from that snapshot.
std::unique_ptr<TTagForm> OpenForm(TTagEntry Entry, bool Edit, const QString &Attributes = QString())
{
    std::unique_ptr<TTagForm> f(CreateTagForm(Entry, nullptr));
    f->Data = FormSnapshot(Entry, Edit, Attributes);
    f->Open();
    return f;
}

// Answers the next modal window with Answer.
void WhenModal(const std::function<void(QWidget *)> &Answer)
{
    // The timer has no parent and polls every 10 ms, because the modal window appears only after
    // the caller's click enters its own event loop. It is stopped and deleted before Answer runs,
    // so a WhenModal armed inside Answer waits for the next modal window, not the one being
    // answered.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            Answer(w);
        }
    });
    timer->start(10);
}

} // namespace

// A field without its control would be lost between opening and OK.
TEST(TagForms, EveryFieldHasItsControlAndComesBack)
{
    // The empty list opens each dialog in new mode. The other two open it in edit mode. The third
    // mixes attributes of several tag kinds in one list, so each dialog may find some of its own
    // attributes filled.
    const char *lists[] = {"", "href=mailto:a@b?subject=S\r\ntitle=T\r\ntarget=_top\r\n",
                           "width=50%\r\nstyle=float: right; background-color: #00ff00\r\nalign=center\r\n"
                           "#tag#=th\r\ntype=a\r\nstart=2\r\nname=n\r\nvalue=v\r\nsize=3\r\nmultiple\r\n"
                           "scrolling=no\r\nsrc=x.png\r\nalt=A\r\n"};
    for (const TTagEntryInfo &e : TagEntries())
        for (const char *list : lists) {
            // Edit mode is chosen exactly when the list is non-empty.
            auto f = OpenForm(e.Entry, *list != 0, QString::fromUtf8(list));
            const TFieldSet opened = f->Fields;
            // Keys starting with '.' are not looked up. Every other key must be the object name of
            // a child widget, or its value would be lost on OK.
            for (auto it = opened.begin(); it != opened.end(); ++it)
                if (!it.key().startsWith(u'.'))
                    EXPECT_NE(f->findChild<QWidget *>(it.key()), nullptr)
                        << QString::fromUtf16(e.Name).toStdString() << " " << it.key().toStdString();
            // Gather reads every control back into Fields. A dialog left untouched must reproduce
            // the opened set exactly, both keys and values.
            f->Gather();
            EXPECT_EQ(f->Fields, opened) << QString::fromUtf16(e.Name).toStdString() << " " << list;
            EXPECT_FALSE(f->windowTitle().isEmpty());
        }
}

// The number fields with arrows: each dialog's field with its limits; typed
// keys are digits (lengths also "-" and "."), arrows step within the limits
// and keep a length's decimals, and a blank field stays blank until used.
TEST(TagForms, NumberFieldsHaveArrowsWithTheirLimits)
{
    // Each row gives a dialog, a TNumberSpin's object name, and the limits it must report.
    const struct
    {
        TTagEntry Entry;
        const char *Field;
        int Minimum, Maximum;
    } spins[] = {
        {TTagEntry::Image, "edWidth", 0, 9999},       {TTagEntry::Image, "edHeight", 0, 9999},
        {TTagEntry::Table, "edRows", 0, 99},          {TTagEntry::Table, "edColumns", 0, 99},
        {TTagEntry::Table, "edWidth", 0, 9999},       {TTagEntry::Table, "edBorder", 0, 9999},
        {TTagEntry::Cell, "edColSpan", 1, 9999},      {TTagEntry::Cell, "edRowSpan", 1, 9999},
        {TTagEntry::List, "Startvaled", 0, 32767},    {TTagEntry::Line, "edHeight", 0, 9999},
        {TTagEntry::TextBox, "edMaxlength", 0, 999},  {TTagEntry::TextBox, "edTab", 0, 999},
        {TTagEntry::Button, "edTab", 0, 999},         {TTagEntry::Checkbox, "edTab", 0, 999},
        {TTagEntry::ListBox, "edHeight", 0, 999},     {TTagEntry::TextArea, "edLines", 0, 999},
        {TTagEntry::MetaRefresh, "edSec", 0, 9999},
    };
    for (const auto &c : spins) {
        auto f = OpenForm(c.Entry, false);
        auto *spin = f->findChild<TNumberSpin *>(QLatin1String(c.Field));
        ASSERT_NE(spin, nullptr) << c.Field;
        EXPECT_EQ(spin->Minimum(), c.Minimum) << c.Field;
        EXPECT_EQ(spin->Maximum(), c.Maximum) << c.Field;
        // Stepping is clamped to the limits. With edRows, text 99 stepped up stays 99, then two
        // steps down give 97. A blank field stepped down takes the minimum, so edColSpan becomes
        // 1.
        spin->SetText(QString::number(c.Maximum));
        spin->stepBy(1);
        EXPECT_EQ(spin->Text(), QString::number(c.Maximum)) << c.Field;
        spin->stepBy(-2);
        EXPECT_EQ(spin->Text(), QString::number(c.Maximum - 2)) << c.Field;
        spin->SetText(QString());
        spin->stepBy(-1);
        EXPECT_EQ(spin->Text(), QString::number(c.Minimum)) << c.Field;
    }

    // Typed keys and steps: field, typed, text after typing, after one step up.
    const struct
    {
        // Each row gives the keys typed into a blank field, the text expected after typing, and
        // the text after one Key_Up.
        TTagEntry Entry;
        const char *Field;
        const char *Typed, *Shown, *Up;
    } typing[] = {
        {TTagEntry::Table, "edRows", "a-1x2", "12", "13"},
        {TTagEntry::Table, "edRows", "99", "99", "99"},
        {TTagEntry::Image, "edWidth", "1.5e3", "153", "154"},
        {TTagEntry::Table, "edWidth", "1.5", "1.5", "2.5"},
        {TTagEntry::Line, "edHeight", "-3", "-3", "1"},
    };
    // In edRows, "a-1x2" keeps only the digits "12", and Up gives 13. The image width drops '.'
    // and 'e' from "1.5e3", giving "153". The table width is a length: it keeps "1.5", and Up adds
    // one while keeping the decimal, giving "2.5". The line height keeps "-3" as typed, but one
    // step up yields 1.
    for (const auto &t : typing) {
        auto f = OpenForm(t.Entry, false);
        // The form is shown because setFocus on a widget in a hidden window gives it no focus, and
        // the key clicks expect a focused field.
        f->show();
        auto *spin = f->findChild<TNumberSpin *>(QLatin1String(t.Field));
        // Cleared first, so the typed keys make up the whole text.
        spin->SetText(QString());
        spin->setFocus();
        QTest::keyClicks(spin, QString::fromLatin1(t.Typed));
        EXPECT_EQ(spin->Text().toStdString(), t.Shown) << t.Field << " " << t.Typed;
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->Text().toStdString(), t.Up) << t.Field << " " << t.Typed;
    }

    // A paragraph margin read as -10 and a blank word spacing come back as
    // they stood through the arrowed fields.
    TFieldSet p = OpenParagraphFields(QStringLiteral("margin-left=-10px\r\nword-spacing=\r\n"));
    EXPECT_EQ(p.value(QStringLiteral("edMarginLeft")), QStringLiteral("-10"));
    QString code = QStringLiteral("margin-left=-10px\r\ntext-indent=1.5em\r\n");
    QString shownLeft, shownIndent;
    bool isSpin = false;
    // Armed before ShowParagraphDialog, because that call blocks in the dialog until this answer
    // clicks OK. The values are captured before the click, while the controls still show what was
    // read.
    WhenModal([&](QWidget *D) {
        auto *left = D->findChild<TNumberSpin *>(QStringLiteral("edMarginLeft"));
        // Both the margin and the word spacing must be TNumberSpin controls for isSpin to be true.
        isSpin = left && D->findChild<TNumberSpin *>(QStringLiteral("edWordSpacing"));
        if (left) {
            shownLeft = left->Text();
            shownIndent = D->findChild<TNumberSpin *>(QStringLiteral("edTextIndent"))->Text();
        }
        D->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    // ShowParagraphDialog returns true on OK and writes the result back into code.
    ASSERT_TRUE(ShowParagraphDialog(code));
    EXPECT_TRUE(isSpin);
    EXPECT_EQ(shownLeft, QStringLiteral("-10"));
    EXPECT_EQ(shownIndent, QStringLiteral("1.5"));
    EXPECT_TRUE(code.contains(QStringLiteral("margin-left=-10px\r\n"))) << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("text-indent=1.5em\r\n"))) << code.toStdString();
    // word-spacing was not in code before the dialog ran, yet it comes back as a blank entry.
    EXPECT_TRUE(code.contains(QStringLiteral("word-spacing=\r\n"))) << code.toStdString();
}

TEST(TagForms, CaptionsFollowTheMode)
{
    // Each entry kind has a window title taken when the dialog is created.
    const struct
    {
        TTagEntry Entry;
        const char *Caption;
    } cases[] = {
        {TTagEntry::Checkbox, "Checkbox"},           {TTagEntry::Radio, "Radio button"},
        {TTagEntry::UserMeta, "User Meta Variable"}, {TTagEntry::SystemMeta, "System Meta Variable"},
        {TTagEntry::Table, "Table"},                 {TTagEntry::Link, "Hyperlink"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenForm(c.Entry, false)->windowTitle().toStdString(), c.Caption);
    // The radio dialog has a cbChecked box like the checkbox's, but captioned with the selected
    // text instead.
    EXPECT_EQ(OpenForm(TTagEntry::Radio, false)->findChild<QCheckBox *>(QStringLiteral("cbChecked"))->text(),
              QStringLiteral("&Selected"));
}

// The radio button's caption and the captions of its box are interface
// texts: another interface language shows its own.
TEST(TagForms, CheckRadioCaptionsFollowTheInterfaceLanguage)
{
    // The language file is written to a temporary folder, with one section holding three caption
    // keys.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Languages.sib"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(u"[Deutsch]\nRadioButton=Optionsfeld\nCheckedCapt=&Angekreuzt\n"
                           u"SelectedCapt=&Ausgewählt\n").toUtf8());
    f.close();
    // ApplyInterfaceLanguage must succeed before the forms are created, because captions are taken
    // at creation.
    ASSERT_TRUE(ApplyInterfaceLanguage(QStringLiteral("Deutsch"), file));
    const auto radio = OpenForm(TTagEntry::Radio, false);
    const auto check = OpenForm(TTagEntry::Checkbox, false);
    // Texts are reset right after both forms exist. The forms keep their captions, which shows
    // they were copied at creation, and later tests see the default texts again.
    ResetInterfaceTexts();
    EXPECT_EQ(radio->windowTitle(), QStringLiteral("Optionsfeld"));
    EXPECT_EQ(radio->findChild<QCheckBox *>(QStringLiteral("cbChecked"))->text(), QStringLiteral(u"&Ausgewählt"));
    // The file has no key for the checkbox title, so it keeps its default.
    EXPECT_EQ(check->windowTitle(), QStringLiteral("Checkbox"));
    EXPECT_EQ(check->findChild<QCheckBox *>(QStringLiteral("cbChecked"))->text(), QStringLiteral("&Angekreuzt"));
}

TEST(TagForms, LinkQuickPickButton)
{
    auto f = OpenForm(TTagEntry::Link, false);
    auto *url = f->findChild<QLineEdit *>(QStringLiteral("edURL"));
    url->setText(QStringLiteral("http://example.org/a"));
    // btnhttps changes only the scheme and keeps the host and path.
    f->findChild<QPushButton *>(QStringLiteral("btnhttps"))->click();
    EXPECT_EQ(url->text(), QStringLiteral("https://example.org/a"));
    // Typing a bookmark name clears the bare "http://".
    url->setText(QStringLiteral("http://"));
    f->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("top"));
    EXPECT_EQ(url->text(), QString());
}

// Adding a selected item without multiple selections clears the others;
// turning multiple selections off with two selected is refused.
TEST(TagForms, ListBoxItems)
{
    auto f = OpenForm(TTagEntry::ListBox, false);
    auto *list = f->findChild<QTreeWidget *>(QStringLiteral("ItemList"));
    auto *add = f->findChild<QPushButton *>(QStringLiteral("btnAdd"));
    // With no items, there is nothing to remove.
    EXPECT_FALSE(f->findChild<QPushButton *>(QStringLiteral("btnRemove"))->isEnabled());
    QString refusal;
    // Each round, add->click opens the choice dialog modally. The outer answer clicks OK with the
    // choice still empty, which raises a refusal box. The inner answer records its text, accepts
    // it, and then fills in the choice, ticks Selected and clicks OK again.
    for (const char *choice : {"Red", "Blue"}) {
        WhenModal([&, choice](QWidget *D) {
            auto *ok = D->findChild<QPushButton *>(QStringLiteral("btnOK"));
            // An empty choice is refused first.
            WhenModal([&, D, choice, ok](QWidget *Box) {
                refusal = qobject_cast<QMessageBox *>(Box)->text();
                qobject_cast<QMessageBox *>(Box)->accept();
                // Deferred with a zero-time shot on D, so the refusal box's own loop has returned
                // to D's loop before OK is clicked a second time.
                QTimer::singleShot(0, D, [D, choice, ok] {
                    D->findChild<QLineEdit *>(QStringLiteral("edChoice"))->setText(QString::fromLatin1(choice));
                    D->findChild<QCheckBox *>(QStringLiteral("cbSelected"))->setChecked(true);
                    ok->click();
                });
            });
            // This click blocks inside the refusal box's loop, and the inner timer fires within
            // that loop.
            ok->click();
        });
        add->click();
    }
    EXPECT_EQ(refusal, MsgChoiceValue);
    // Both items were added as selected. Adding Blue while multiple selections were off cleared
    // Red's "Yes", so only row 1 reads "Yes".
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("No"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Yes"));
    EXPECT_TRUE(f->findChild<QPushButton *>(QStringLiteral("btnRemove"))->isEnabled());
    // Blue, the item just added, moves to the top.
    f->findChild<QPushButton *>(QStringLiteral("btnUp"))->click();
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Blue"));

    auto *multiple = f->findChild<QCheckBox *>(QStringLiteral("cbMultiple"));
    multiple->setChecked(true);
    // With multiple selections on, Red (now row 1) is marked "Yes" directly in the tree. This
    // leaves two rows selected.
    list->topLevelItem(1)->setText(1, QStringLiteral("Yes"));
    QString warned;
    WhenModal([&](QWidget *Box) {
        warned = qobject_cast<QMessageBox *>(Box)->text();
        qobject_cast<QMessageBox *>(Box)->accept();
    });
    // Turning multiple selections off now finds two selected rows and shows the refusal.
    multiple->setChecked(false);
    EXPECT_EQ(warned, MsgMultipleChoices);
    // In edit mode the options are not edited.
    auto e = OpenForm(TTagEntry::ListBox, true, QStringLiteral("name=s\r\n"));
    EXPECT_FALSE(e->findChild<QPushButton *>(QStringLiteral("btnAdd"))->isEnabled());
    EXPECT_FALSE(e->findChild<QTreeWidget *>(QStringLiteral("ItemList"))->isEnabled());
}

// A refused OK keeps the dialog open with nothing handed back.
TEST(TagForms, RefusedOkKeepsTheDialog)
{
    // A Base dialog opened blank, with neither a URL nor a target filled in.
    auto f = OpenForm(TTagEntry::Base, false);
    QString shown;
    WhenModal([&](QWidget *Box) {
        shown = qobject_cast<QMessageBox *>(Box)->text();
        qobject_cast<QMessageBox *>(Box)->accept();
    });
    f->show();
    // OK is refused with a message box. The dialog is not accepted, so result() stays 0, and
    // TextBuffA receives nothing.
    f->btnOK->click();
    EXPECT_EQ(shown, MsgUrlOrTarget);
    EXPECT_EQ(f->result(), 0);
    EXPECT_TRUE(f->TextBuffA.isEmpty());
}

// "No border" is remembered in the registry for the next new image.
TEST(TagForms, ImageRemembersNoBorder)
{
    QTemporaryDir dir;
    // The registry is pointed at a temporary file for this test and reset at its end.
    SetRegistryFilePath(dir.filePath(QStringLiteral("registry.dat")));
    // Each round stores the "No border" choice through an accepted new image; a source is filled
    // so that OK is accepted. The next new image dialog then starts with that choice, while an
    // edit-mode dialog ignores it.
    for (bool on : {true, false}) {
        auto f = OpenForm(TTagEntry::Image, false);
        f->findChild<QCheckBox *>(QStringLiteral("cbNoBorder"))->setChecked(on);
        f->findChild<QLineEdit *>(QStringLiteral("edSource"))->setText(QStringLiteral("a.png"));
        f->btnOK->click();
        EXPECT_EQ(f->result(), int(QDialog::Accepted));
        auto next = OpenForm(TTagEntry::Image, false);
        EXPECT_EQ(next->findChild<QCheckBox *>(QStringLiteral("cbNoBorder"))->isChecked(), on);
        // Not read in edit mode.
        auto edit = OpenForm(TTagEntry::Image, true, QStringLiteral("src=a.png\r\n"));
        EXPECT_FALSE(edit->findChild<QCheckBox *>(QStringLiteral("cbNoBorder"))->isChecked());
    }
    // After the last round, which turned the box off, the stored Border value reads false.
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\Image"), false));
    EXPECT_FALSE(r.ReadBool(QStringLiteral("Border")));
    SetRegistryFilePath(QString());
}
