// The tag dialogs' windows: every field of a dialog has its control, the
// controls give back what they were shown, and the dialogs' own buttons
// (quick picks, list box items, refusals, the remembered "No border") work
// on the fields.
#include "tagforms.h"

#include "registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TGetAppData FormSnapshot(TTagEntry Entry, bool Edit, const QString &Attributes = QString())
{
    TGetAppData d;
    TConfigValues c;
    c.Edit = Edit;
    d.ConfigString = BuildConfigString(c);
    d.sData = Attributes;
    return EntrySnapshot(Entry, d);
}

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
    const char *lists[] = {"", "href=mailto:a@b?subject=S\r\ntitle=T\r\ntarget=_top\r\n",
                           "width=50%\r\nstyle=float: right; background-color: #00ff00\r\nalign=center\r\n"
                           "#tag#=th\r\ntype=a\r\nstart=2\r\nname=n\r\nvalue=v\r\nsize=3\r\nmultiple\r\n"
                           "scrolling=no\r\nsrc=x.png\r\nalt=A\r\n"};
    for (const TTagEntryInfo &e : TagEntries())
        for (const char *list : lists) {
            auto f = OpenForm(e.Entry, *list != 0, QString::fromUtf8(list));
            const TFieldSet opened = f->Fields;
            for (auto it = opened.begin(); it != opened.end(); ++it)
                if (!it.key().startsWith(u'.'))
                    EXPECT_NE(f->findChild<QWidget *>(it.key()), nullptr)
                        << QString::fromUtf16(e.Name).toStdString() << " " << it.key().toStdString();
            f->Gather();
            EXPECT_EQ(f->Fields, opened) << QString::fromUtf16(e.Name).toStdString() << " " << list;
            EXPECT_FALSE(f->windowTitle().isEmpty());
        }
}

TEST(TagForms, CaptionsFollowTheMode)
{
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
    EXPECT_EQ(OpenForm(TTagEntry::Radio, false)->findChild<QCheckBox *>(QStringLiteral("cbChecked"))->text(),
              QStringLiteral("&Selected"));
}

TEST(TagForms, LinkQuickPickButton)
{
    auto f = OpenForm(TTagEntry::Link, false);
    auto *url = f->findChild<QLineEdit *>(QStringLiteral("edURL"));
    url->setText(QStringLiteral("http://example.org/a"));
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
    EXPECT_FALSE(f->findChild<QPushButton *>(QStringLiteral("btnRemove"))->isEnabled());
    QString refusal;
    for (const char *choice : {"Red", "Blue"}) {
        WhenModal([&, choice](QWidget *D) {
            auto *ok = D->findChild<QPushButton *>(QStringLiteral("btnOK"));
            // An empty choice is refused first.
            WhenModal([&, D, choice, ok](QWidget *Box) {
                refusal = qobject_cast<QMessageBox *>(Box)->text();
                qobject_cast<QMessageBox *>(Box)->accept();
                QTimer::singleShot(0, D, [D, choice, ok] {
                    D->findChild<QLineEdit *>(QStringLiteral("edChoice"))->setText(QString::fromLatin1(choice));
                    D->findChild<QCheckBox *>(QStringLiteral("cbSelected"))->setChecked(true);
                    ok->click();
                });
            });
            ok->click();
        });
        add->click();
    }
    EXPECT_EQ(refusal, MsgChoiceValue);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("No"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Yes"));
    EXPECT_TRUE(f->findChild<QPushButton *>(QStringLiteral("btnRemove"))->isEnabled());
    f->findChild<QPushButton *>(QStringLiteral("btnUp"))->click();
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Blue"));

    auto *multiple = f->findChild<QCheckBox *>(QStringLiteral("cbMultiple"));
    multiple->setChecked(true);
    list->topLevelItem(1)->setText(1, QStringLiteral("Yes"));
    QString warned;
    WhenModal([&](QWidget *Box) {
        warned = qobject_cast<QMessageBox *>(Box)->text();
        qobject_cast<QMessageBox *>(Box)->accept();
    });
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
    auto f = OpenForm(TTagEntry::Base, false);
    QString shown;
    WhenModal([&](QWidget *Box) {
        shown = qobject_cast<QMessageBox *>(Box)->text();
        qobject_cast<QMessageBox *>(Box)->accept();
    });
    f->show();
    f->btnOK->click();
    EXPECT_EQ(shown, MsgUrlOrTarget);
    EXPECT_EQ(f->result(), 0);
    EXPECT_TRUE(f->TextBuffA.isEmpty());
}

// "No border" is remembered in the registry for the next new image.
TEST(TagForms, ImageRemembersNoBorder)
{
    QTemporaryDir dir;
    SetRegistryFilePath(dir.filePath(QStringLiteral("registry.dat")));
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
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\Image"), false));
    EXPECT_FALSE(r.ReadBool(QStringLiteral("Border")));
    SetRegistryFilePath(QString());
}
