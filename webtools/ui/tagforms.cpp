/*
 * Runs the dialogs that insert or edit HTML tags, plus three smaller CSS and meta dialogs. Each
 * form names its input widgets after keys of a TFieldSet: Open fills Fields through OpenTagFields,
 * Load copies them into the widgets, Gather copies the widgets back, and Confirm passes the
 * gathered set to ConfirmTagFields, which either refuses with a message or produces the text
 * buffers and codes the dialog returns. CallAppDataExtension takes a snapshot of the active editor
 * and document, runs the form through RunTagEntry and RunTagDialog, and ApplyReceivedData writes
 * the answer into the editor according to the returned code. InstallTagDialogs publishes these
 * entry points through the program's hooks.
 */
#include "tagforms.h"

#include "numberspin.h"

#include "appfolders.h"
#include "cmd_css.h"
#include "cmd_markup.h"
#include "codetext.h"
#include "colorpanel.h"
#include "constants.h"
#include "easyedit.h"
#include "easyutils.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "editscope.h"
#include "hooks.h"
#include "newdocuments.h"
#include "openfiledialog.h"
#include "paths.h"
#include "proclibui.h"
#include "qf_documents.h"
#include "services.h"
#include "qf_editor.h"
#include "registry.h"
#include "sysprocs.h"
#include "uitexts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Multi-line field values are stored with CR LF breaks; the memo widget shows plain LF breaks.
const QString CrLf = QStringLiteral("\r\n");
// The registry key under which the image forms keep the "Border" value between dialogs.
const QString ImageKey = QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\Image");

// ---- Building controls -----------------------------------------------------

template <typename W> W *Named(W *Widget, const char *Name)
{
    // The object name is also the TFieldSet key that LoadWidgets and GatherWidgets look up, so
    // renaming a widget cuts it off from its field.
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

// Length takes precedence over Digits. The length pattern allows an optional minus sign, up to six
// digits and up to four decimals, so "-12.5" is accepted and "1234567" is not. With Digits 4, only
// up to four digits are accepted. The validator is parented to the edit and is deleted with it.
QLineEdit *Edit(const char *Name, int Digits = 0, bool Length = false)
{
    auto *e = Named(new QLineEdit, Name);
    if (Length)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,6}(\\.[0-9]{0,4})?")), e));
    else if (Digits > 0)
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(Digits)), e));
    return e;
}

// A number field with up-down arrows bounded by Minimum and Maximum.
TNumberSpin *Spin(const char *Name, int Minimum, int Maximum, int MaxChars = 0,
                  TNumberSpin::TKind Kind = TNumberSpin::Digits, const QString &Pattern = QString())
{
    // Min and Max bound the arrows; MaxChars and Pattern limit what can be typed, and Kind is
    // passed to TNumberSpin unchanged.
    return Named(new TNumberSpin(Kind, Minimum, Maximum, MaxChars, Pattern), Name);
}
TNumberSpin *LengthSpin(const char *Name, int Minimum = 0, int Maximum = 9999)
{
    // The length kind with no character limit, bounded from 0 to 9999 unless other bounds are
    // given.
    return Spin(Name, Minimum, Maximum, 0, TNumberSpin::Length);
}

// An editable combo starts with empty edit text, so none of its items shows until Load sets a
// value; a non-editable one shows its first item.
QComboBox *Combo(const char *Name, const QStringList &Items, bool Editable)
{
    auto *c = Named(new QComboBox, Name);
    c->setEditable(Editable);
    c->addItems(Items);
    if (Editable)
        c->setEditText(QString());
    return c;
}

QCheckBox *Check(const char *Name, const QString &Caption) { return Named(new QCheckBox(Caption), Name); }

// A swatch with its default button beside it, in one row widget.
QWidget *Swatch(const char *Name)
{
    // The panel, not the row, carries Name, so the field set reaches the colour itself. The reset
    // button's name is "btnDef" plus Name after its first three characters: "pnlBgColor" gives
    // "btnDefBgColor".
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *panel = Named(new TColorPanel, Name);
    panel->setMinimumSize(64, 22);
    auto *def = new QToolButton;
    def->setObjectName(QStringLiteral("btnDef") + QString::fromLatin1(Name).mid(3));
    def->setText(QStringLiteral("x"));
    def->setToolTip(QStringLiteral("Default"));
    h->addWidget(panel, 1);
    h->addWidget(def);
    // A new swatch starts with no colour, which GatherWidgets turns into whatever ColorToHex gives
    // for NoColorValue.
    SetColorPanelValue(panel, NoColorValue);
    QObject::connect(panel, &TColorPanel::clicked, panel, [panel] { PickColorForPanel(panel); });
    QObject::connect(def, &QToolButton::clicked, panel, [panel] { SetColorPanelValue(panel, NoColorValue); });
    return row;
}

// Number takes the spare width; Unit may be null, in which case the row holds the number alone.
QWidget *WithUnit(QWidget *Number, QWidget *Unit)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Number, 1);
    if (Unit)
        h->addWidget(Unit);
    return row;
}

QGroupBox *Group(const QString &Caption, QFormLayout *&Form)
{
    // Form is an output parameter: the caller adds rows to the returned group through it.
    auto *g = new QGroupBox(Caption);
    Form = new QFormLayout(g);
    return g;
}

QStringList Units(std::initializer_list<const char *> List)
{
    // Turns a list of Latin-1 literals into a QStringList for the combo builders.
    QStringList l;
    for (const char *u : List)
        l << QString::fromLatin1(u);
    return l;
}

// Target and scrollbar choices shared by several forms; "<default>" is an ordinary item of the
// list.
const QStringList TargetList = {QStringLiteral("_self"), QStringLiteral("_top"), QStringLiteral("_blank"),
                                QStringLiteral("_parent")};
const QStringList ScrollList = {QStringLiteral("<default>"), QStringLiteral("auto"), QStringLiteral("no"),
                                QStringLiteral("yes")};

// ---- Field sets and controls -----------------------------------------------

void LoadWidgets(QWidget *Root, const TFieldSet &F)
{
    // Only keys present in F are applied; a widget whose name is not a key keeps its current
    // state.
    for (auto it = F.begin(); it != F.end(); ++it) {
        // Keys starting with a dot are values with no widget and are never shown.
        if (it.key().startsWith(u'.'))
            continue;
        // findChild searches the whole widget tree by name; a key with no matching widget is
        // skipped, so a field set may carry more keys than a form shows.
        QWidget *w = Root->findChild<QWidget *>(it.key());
        if (!w)
            continue;
        const QString &v = it.value();
        // TNumberSpin is tried before the plain line edit, so its own SetText handles its value.
        if (auto *n = qobject_cast<TNumberSpin *>(w)) {
            n->SetText(v);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(v);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable()) {
                c->setEditText(v);
            } else {
                // A value that is not among a fixed combo's items selects item 0 instead of
                // leaving the old choice.
                const int i = c->findText(v);
                c->setCurrentIndex(i < 0 ? 0 : i);
            }
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Any non-empty value ticks a check box or radio button; only an empty value clears
            // it.
            b->setChecked(!v.isEmpty());
        } else if (auto *p = qobject_cast<TColorPanel *>(w)) {
            // An empty value means no colour; anything else is parsed as hex.
            SetColorPanelValue(p, v.isEmpty() ? NoColorValue : HexToColor(v));
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            QString t = v;
            t.replace(CrLf, QStringLiteral("\n"));
            m->setPlainText(t);
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            // A value that is not a number gives tab 0, through toInt.
            t->setCurrentIndex(v.toInt());
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            tree->clear();
            // The list box tree is rebuilt from the item entries of the whole field set, not from
            // this key's own value. Its Selected column reads "Yes" or "No".
            for (const TListBoxItem &i : ListBoxItems(F)) {
                auto *item = new QTreeWidgetItem(tree);
                item->setText(0, i.Choice);
                item->setText(1, i.Selected ? QStringLiteral("Yes") : QStringLiteral("No"));
                item->setText(2, i.Value);
            }
        } else if (auto *list = qobject_cast<QListWidget *>(w)) {
            // A comma-separated list of names: an item is checked only when its text is one of
            // them. Example: "all,print" checks those two items and unchecks the rest.
            const QStringList on = v.split(u',', Qt::SkipEmptyParts);
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(on.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void GatherWidgets(QWidget *Root, TFieldSet &F)
{
    // The mirror of LoadWidgets: only keys already in F receive values, and dot keys stay as they
    // are.
    for (auto it = F.begin(); it != F.end(); ++it) {
        if (it.key().startsWith(u'.'))
            continue;
        QWidget *w = Root->findChild<QWidget *>(it.key());
        if (!w)
            continue;
        QString &v = it.value();
        if (auto *n = qobject_cast<TNumberSpin *>(w)) {
            v = n->Text();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            v = e->text();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            v = c->currentText();
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A check box or radio button is stored through Tick, the same form that a later Load
            // turns back into a tick.
            v = Tick(b->isChecked());
        } else if (auto *p = qobject_cast<TColorPanel *>(w)) {
            v = ColorToHex(GetColorPanelValue(p));
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            v = m->toPlainText();
            v.replace(QStringLiteral("\n"), CrLf);
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            v = QString::number(t->currentIndex());
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            QList<TListBoxItem> items;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = tree->topLevelItem(i);
                // Any Selected text other than "No" counts as selected.
                items << TListBoxItem{item->text(0), item->text(1) != u"No", item->text(2)};
            }
            TFieldSet f;
            // The tree is serialized through a temporary set, and only its "ItemList" value is
            // kept for this key.
            SetListBoxItems(f, items);
            v = f.value(QStringLiteral("ItemList"));
        } else if (auto *list = qobject_cast<QListWidget *>(w)) {
            QStringList on;
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->checkState() == Qt::Checked)
                    on << list->item(i)->text();
            // Checked items are joined with commas, the format LoadWidgets splits again.
            v = on.join(u',');
        }
    }
}

QString AppTitle()
{
    // Message boxes use the application's display name, or "Vellumo" when none is set.
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Vellumo") : t;
}

// ---- The forms ---------------------------------------------------------------

class TFormLayoutForm : public TTagForm
{
public:
    // Main is the dialog's own layout; rows, groups and finally the button row are stacked in it.
    TFormLayoutForm(TTagEntry E, QWidget *Owner) : TTagForm(E, Owner), Main(new QVBoxLayout(this)) {}
    QVBoxLayout *Main;
    // Without a caption the rows go straight into Main; with one they are wrapped in a group box
    // of that title.
    QFormLayout *Rows(const QString &Caption = QString())
    {
        QFormLayout *f;
        if (Caption.isEmpty()) {
            f = new QFormLayout;
            Main->addLayout(f);
        } else {
            Main->addWidget(Group(Caption, f));
        }
        return f;
    }
    // Adds the OK, Cancel and Help row, so it must come after every other row to stay at the
    // bottom.
    void Done() { FinishButtons(Main); }
};

class TLinkForm : public TFormLayoutForm
{
public:
    TLinkForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        // The tab bar is named "TabControl", so its index is saved and loaded as that field.
        auto *tabs = Named(new QTabBar, "TabControl");
        tabs->addTab(QStringLiteral("URL Hyperlink"));
        tabs->addTab(QStringLiteral("E-mail Hyperlink"));
        tabs->addTab(QStringLiteral("Bookmark Hyperlink"));
        Main->addWidget(tabs);
        auto *book = Named(new QStackedWidget, "Notebook");
        Main->addWidget(book);
        // URL page.
        auto *url = new QWidget;
        auto *uf = new QFormLayout(url);
        auto *edURL = Edit("edURL");
        auto *browse = Named(new QPushButton(QStringLiteral("Select File")), "btnBrowse");
        uf->addRow(QStringLiteral("&URL:"), WithUnit(edURL, browse));
        auto *picks = new QHBoxLayout;
        for (const char *p : {"http", "https", "ftp", "mailto"}) {
            auto *b = new QPushButton(QString::fromLatin1(p));
            b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(p));
            const QString prefix = QString::fromLatin1(p) + (QLatin1String(p) == QLatin1String("mailto")
                                                                  ? QStringLiteral(":")
                                                                  : QStringLiteral("://"));
            connect(b, &QPushButton::clicked, this, [edURL, prefix] {
                edURL->setText(LinkQuickPick(edURL->text(), prefix));
                edURL->setFocus();
                edURL->end(false);
            });
            picks->addWidget(b);
        }
        uf->addRow(picks);
        // Load rewrites every widget from Fields, so Gather comes first to keep what was typed; on
        // cancel nothing is reloaded.
        connect(browse, &QPushButton::clicked, this, [this] {
            Gather();
            if (Browse(QStringLiteral("edURL"), AllFilesFilter, QStringLiteral("Select File")))
                Load();
        });
        book->addWidget(url);
        // E-mail page.
        auto *mail = new QWidget;
        auto *mf = new QFormLayout(mail);
        mf->addRow(QStringLiteral("&To:"), Edit("edTo"));
        mf->addRow(QStringLiteral("&Subject:"), Edit("edSubject"));
        book->addWidget(mail);
        // Bookmark page.
        auto *mark = new QWidget;
        auto *bf = new QFormLayout(mark);
        auto *edName = Edit("edName");
        bf->addRow(QStringLiteral("&Name:"), edName);
        auto *rbBookmark = Named(new QRadioButton(QStringLiteral("Create &Bookmark")), "rbBookmark");
        auto *rbLink = Named(new QRadioButton(QStringLiteral("&Link to Bookmark")), "rbLink");
        rbLink->setChecked(true);
        bf->addRow(rbBookmark);
        bf->addRow(rbLink);
        book->addWidget(mark);
        connect(edName, &QLineEdit::textChanged, this, [edURL] {
            if (edURL->text() == u"http://")
                edURL->clear();
        });
        for (QRadioButton *r : {rbBookmark, rbLink})
            connect(r, &QRadioButton::clicked, edName, [edName] { edName->setFocus(); });
        // The tab bar drives the page stack; the focus table follows the page order URL, e-mail,
        // bookmark.
        connect(tabs, &QTabBar::currentChanged, this, [this, book](int I) {
            book->setCurrentIndex(I);
            static const char *focus[] = {"edURL", "edTo", "edName"};
            if (I >= 0 && I < 3)
                if (QWidget *w = findChild<QWidget *>(QLatin1String(focus[I])))
                    w->setFocus();
        });
        QFormLayout *o = Rows(QStringLiteral("Options"));
        o->addRow(QStringLiteral("&Target:"), Combo("cbxTarget", TargetList, true));
        o->addRow(QStringLiteral("T&itle:"), Edit("edTitle"));
        // The tab height follows the screen's pixels per inch.
        tabs->setMinimumHeight(int(24 * logicalDpiY() / 96.0));
        Done();
    }
    void Open() override
    {
        TTagForm::Open();
        static const char *focus[] = {"edURL", "edTo", "edName"};
        // The saved page comes from the tab bar's field; a missing or non-numeric value gives 0.
        const int page = Fields.value(QStringLiteral("TabControl")).toInt();
        // Set directly because Load sets the tab bar's index without a change signal when the
        // index stays the same, so the stack would not follow.
        findChild<QStackedWidget *>(QStringLiteral("Notebook"))->setCurrentIndex(page);
        // qBound keeps an out-of-range page inside the three focus targets, for example 5 becomes
        // 2.
        if (auto *e = findChild<QLineEdit *>(QLatin1String(focus[qBound(0, page, 2)]))) {
            e->setFocus();
            e->end(false);
        }
    }
};

class TImageForm : public TTagForm
{
public:
    QTabWidget *Pages;
    QWidget *FormTab, *GeneralTab;
    // The form serves both an image and a form image field; Open decides which pages it gets.
    TImageForm(TTagEntry E, QWidget *Owner) : TTagForm(E, Owner)
    {
        auto *main = new QVBoxLayout(this);
        Pages = new QTabWidget;
        main->addWidget(Pages);
        // Owned by the form also in image mode, where it is no page.
        FormTab = Named(new QWidget(this), "FormTab");
        FormTab->hide();
        auto *ff = new QFormLayout(FormTab);
        ff->addRow(QStringLiteral("&Name:"), Edit("edName"));
        ff->addRow(QStringLiteral("&ID:"), Edit("edID"));
        GeneralTab = Named(new QWidget, "GeneralTab");
        auto *g = new QVBoxLayout(GeneralTab);
        auto *gf = new QFormLayout;
        g->addLayout(gf);
        auto *edSource = Edit("edSource");
        auto *browse = Named(new QPushButton(QStringLiteral("Select File")), "btnBrowse");
        gf->addRow(QStringLiteral("&Source:"), WithUnit(edSource, browse));
        gf->addRow(QStringLiteral("&Alt. text:"), Edit("edAlt"));
        QFormLayout *size;
        g->addWidget(Group(QStringLiteral("Size"), size));
        size->addRow(QStringLiteral("&Width:"), Spin("edWidth", 0, 9999, 4));
        size->addRow(QStringLiteral("&Height:"), Spin("edHeight", 0, 9999, 4));
        size->addRow(Check("cbFix", QStringLiteral("&Fix")));
        QFormLayout *link;
        auto *linkBox = Group(QStringLiteral("Hyperlink"), link);
        linkBox->setObjectName(QStringLiteral("LinkBox"));
        g->addWidget(linkBox);
        auto *edUrl = Edit("edUrl");
        edUrl->setText(QStringLiteral("http://"));
        link->addRow(QStringLiteral("&URL:"), edUrl);
        link->addRow(QStringLiteral("&Target:"), Combo("cbxTarget", TargetList, true));
        auto *email = Named(new QPushButton(QStringLiteral("Make a hyperlink to e-mail")), "btnEmail");
        link->addRow(email);
        QFormLayout *css;
        g->addWidget(Group(QStringLiteral("CSS"), css));
        css->addRow(QStringLiteral("F&loat:"), Combo("cbxFloat", Units({"left", "right"}), true));
        css->addRow(Check("cbNoBorder", QStringLiteral("No &border")));
        css->addRow(QStringLiteral("&Vertical-Align:"),
                    Combo("cbxVerticalAlign",
                          Units({"baseline", "sub", "super", "top", "text-top", "middle", "bottom", "text-bottom"}),
                          true));
        connect(email, &QPushButton::clicked, this, [edUrl] {
            edUrl->setText(QStringLiteral("mailto:"));
            edUrl->setFocus();
            edUrl->end(false);
        });
        // Only typing or picking a source runs the size rule.
        connect(edSource, &QLineEdit::textEdited, this, [this] { SourceChanged(); });
        // Load sets the source with setText, which does not emit textEdited, so the size rule is
        // called explicitly after it.
        connect(browse, &QPushButton::clicked, this, [this] {
            Gather();
            if (Browse(QStringLiteral("edSource"), ImageFileFilter, QStringLiteral("Select File"))) {
                Load();
                SourceChanged();
            }
        });
        // Each switch to the General page runs ImageGeneralPageShown on freshly gathered fields
        // and shows the result.
        connect(Pages, &QTabWidget::currentChanged, this, [this] {
            if (Pages->currentWidget() == GeneralTab) {
                Gather();
                ImageGeneralPageShown(Fields, EditMode());
                Load();
            }
        });
        FinishButtons(main);
    }
    // Gathers, lets ImageSourceTyped update the fields for the document's file name, and reloads
    // them into the widgets.
    void SourceChanged()
    {
        Gather();
        ImageSourceTyped(Fields, Data.DocFileName);
        Load();
    }
    void Open() override
    {
        // An iData of 1 is form field mode: the Form Field page comes first and the hyperlink
        // group is hidden.
        const bool field = Data.iData == 1;
        // The blocker lasts for the whole of Open, so adding pages and selecting page 0 do not run
        // the General page handler before the fields are loaded.
        QSignalBlocker block(Pages);
        if (field)
            Pages->addTab(FormTab, QStringLiteral("Form Field"));
        Pages->addTab(GeneralTab, QStringLiteral("General"));
        findChild<QWidget *>(QStringLiteral("LinkBox"))->setVisible(!field);
        TTagForm::Open();
        if (!EditMode()) {
            // The last state of "No border".
            try {
                TRegistry r;
                // Read only when inserting and only if the value exists; in edit mode the tag's
                // own fields decide.
                if (r.OpenKey(ImageKey, false) && r.ValueExists(QStringLiteral("Border"))) {
                    Fields[QStringLiteral("cbNoBorder")] = Tick(r.ReadBool(QStringLiteral("Border")));
                    Load();
                }
            } catch (...) {
            }
        }
        // The first page is shown: Form Field in field mode, General otherwise.
        Pages->setCurrentIndex(0);
        findChild<QWidget *>(field ? QStringLiteral("edName") : QStringLiteral("edSource"))->setFocus();
    }
};

class TTableForm : public TFormLayoutForm
{
public:
    TTableForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *top = Rows();
        // Typed keys are digits; a pasted "-" reaches the check on OK.
        top->addRow(QStringLiteral("&Rows:"), Spin("edRows", 0, 99, 2, TNumberSpin::Digits, QStringLiteral("[0-9-]*")));
        top->addRow(QStringLiteral("&Columns:"),
                    Spin("edColumns", 0, 99, 2, TNumberSpin::Digits, QStringLiteral("[0-9-]*")));
        QFormLayout *l = Rows(QStringLiteral("Layout"));
        l->addRow(QStringLiteral("&Width:"), WithUnit(LengthSpin("edWidth"), Combo("cbxWidth", Units({"px", "%"}), true)));
        l->addRow(QStringLiteral("&Height:"), WithUnit(LengthSpin("edHeight"), Combo("cbxHeight", Units({"px", "%"}), true)));
        l->addRow(QStringLiteral("&Float:"), Combo("cbxFloat", Units({"left", "right"}), true));
        QFormLayout *b = Rows(QStringLiteral("Borders and Colors"));
        b->addRow(QStringLiteral("Background color:"), Swatch("pnlBgColor"));
        b->addRow(QStringLiteral("Border color:"), Swatch("pnlBorderColor"));
        b->addRow(QStringLiteral("Border &size:"), WithUnit(LengthSpin("edBorder"), Combo("cbxBorder", Units({"px"}), true)));
        b->addRow(Check("cbCollapse", QStringLiteral("Border collapse")));
        QFormLayout *g = Rows(QStringLiteral("Legacy (not recommended)"));
        g->addRow(QStringLiteral("C&ell padding:"), Edit("edCellPad", 4));
        g->addRow(QStringLiteral("Ce&ll spacing:"), Edit("edCellSp", 4));
        Done();
    }
    void Open() override
    {
        TTagForm::Open();
        // In edit mode the row and column counts are disabled and greyed; when inserting, focus
        // starts in the row count.
        if (EditMode())
            for (const char *n : {"edRows", "edColumns"}) {
                auto *e = findChild<TNumberSpin *>(QLatin1String(n));
                e->setEnabled(false);
                e->setStyleSheet(QStringLiteral("background-color: #C0C0C0"));
            }
        else
            findChild<QWidget *>(QStringLiteral("edRows"))->setFocus();
    }
};

class TCellForm : public TFormLayoutForm
{
public:
    TCellForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *l = Rows(QStringLiteral("Layout"));
        // Spans start at 1, and the arrows go no lower.
        l->addRow(QStringLiteral("Col&umns spanned:"), Spin("edColSpan", 1, 9999, 4));
        l->addRow(QStringLiteral("&Rows spanned:"), Spin("edRowSpan", 1, 9999, 4));
        // Free length edits here, so a decimal or negative value can be typed, unlike the
        // whole-number spins of the table form.
        l->addRow(QStringLiteral("&Width:"), WithUnit(Edit("edWidth", 0, true), Combo("cbxWidth", Units({"px", "%"}), true)));
        l->addRow(QStringLiteral("&Height:"), WithUnit(Edit("edHeight", 0, true), Combo("cbxHeight", Units({"px", "%"}), true)));
        QFormLayout *c = Rows(QStringLiteral("Colors"));
        c->addRow(QStringLiteral("Background color:"), Swatch("pnlBgColor"));
        c->addRow(QStringLiteral("Border color:"), Swatch("pnlBorderColor"));
        QFormLayout *t = Rows(QStringLiteral("Text"));
        t->addRow(QStringLiteral("Horizontal &align:"), Combo("cbxTAlign", Units({"left", "right", "center", "justify"}), true));
        t->addRow(QStringLiteral("&Vertical align:"), Combo("cbxVAlign", Units({"top", "middle", "bottom", "baseline"}), true));
        t->addRow(Check("cbNowrap", QStringLiteral("&No wrap")));
        Main->addWidget(Check("cbHCell", QStringLiteral("H&eader cell")));
        Done();
    }
};

class TListForm : public TTagForm
{
public:
    QTabWidget *Pages;
    QWidget *tsNumbers, *tsStyle;
    // One radio button picks a numbered or bulleted list; the Numbers page is only visible for
    // numbered lists.
    TListForm(TTagEntry E, QWidget *Owner) : TTagForm(E, Owner)
    {
        auto *main = new QVBoxLayout(this);
        auto *btnNumber = Named(new QRadioButton(QStringLiteral("&Numbered (Ordered)")), "btnNumber");
        auto *btnBullet = Named(new QRadioButton(QStringLiteral("&Bulleted (Unordered)")), "btnBullet");
        btnBullet->setChecked(true);
        main->addWidget(btnNumber);
        main->addWidget(btnBullet);
        Pages = new QTabWidget;
        main->addWidget(Pages);
        tsNumbers = Named(new QWidget, "tsNumbers");
        auto *nf = new QFormLayout(tsNumbers);
        nf->addRow(QStringLiteral("Numbers:"),
                   Combo("Numberbox",
                         {QStringLiteral("<default>"), QStringLiteral("1 (decimal)"), QStringLiteral("a (lower-alpha)"),
                          QStringLiteral("A (upper-alpha)"), QStringLiteral("i (lower-roman)"),
                          QStringLiteral("I (upper-roman)")},
                         false));
        nf->addRow(QStringLiteral("&Start at:"), Spin("Startvaled", 0, 32767, 5));
        tsStyle = Named(new QWidget, "tsStyle");
        auto *sf = new QFormLayout(tsStyle);
        sf->addRow(QStringLiteral("Style:"),
                   Combo("Stylebox",
                         Units({"<default>", "disc", "circle", "square", "decimal", "decimal-leading-zero",
                                "lower-roman", "upper-roman", "lower-greek", "lower-alpha", "lower-latin",
                                "upper-alpha", "upper-latin", "hebrew", "armenian", "georgian", "cjk-ideographic",
                                "hiragana", "katakana", "hiragana-iroha", "katakana-iroha", "none"}),
                         false));
        auto *browse = Named(new QPushButton(QStringLiteral("Select File")), "btnBrowse");
        sf->addRow(QStringLiteral("&Image:"), WithUnit(Edit("edImageS"), browse));
        Pages->addTab(tsNumbers, QStringLiteral("Numbers"));
        Pages->addTab(tsStyle, QStringLiteral("Style"));
        connect(browse, &QPushButton::clicked, this, [this] {
            Gather();
            if (Browse(QStringLiteral("edImageS"), ImageFileFilter, QStringLiteral("Select File")))
                Load();
        });
        for (QRadioButton *r : {btnNumber, btnBullet})
            connect(r, &QRadioButton::toggled, this, [this] { NumbersShown(); });
        FinishButtons(main);
    }
    void NumbersShown()
    {
        const bool numbered = findChild<QRadioButton *>(QStringLiteral("btnNumber"))->isChecked();
        // The Numbers page is tab 0 and is hidden for a bulleted list.
        Pages->setTabVisible(0, numbered);
    }
    void Open() override
    {
        TTagForm::Open();
        NumbersShown();
        // The page opened follows the loaded list kind: Numbers for a numbered list, Style
        // otherwise.
        Pages->setCurrentWidget(Ticked(Fields, QStringLiteral("btnNumber")) ? tsNumbers : tsStyle);
    }
};

class TLineForm : public TFormLayoutForm
{
public:
    TLineForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&Width:"), WithUnit(LengthSpin("edWidth"), Combo("cbxWidth", Units({"%", "px"}), true)));
        f->addRow(QStringLiteral("&Height:"), WithUnit(LengthSpin("edHeight"), Combo("cbxHeight", Units({"%", "px"}), true)));
        f->addRow(QStringLiteral("Color:"), Swatch("pnlColor"));
        auto *noshade = Check("cbNoshade", QStringLiteral("No &shading"));
        f->addRow(noshade);
        // Only ticking runs the rule: LineNoShading changes the gathered fields and Load shows
        // them; unticking changes nothing else.
        connect(noshade, &QCheckBox::toggled, this, [this](bool On) {
            if (!On)
                return;
            Gather();
            LineNoShading(Fields);
            Load();
        });
        Done();
    }
    void Open() override
    {
        // The blocker lasts through Open, so loading an already ticked box does not apply the
        // no-shading rule again.
        QSignalBlocker block(findChild<QCheckBox *>(QStringLiteral("cbNoshade")));
        TTagForm::Open();
        findChild<QWidget *>(QStringLiteral("edWidth"))->setFocus();
    }
};

class TFormForm : public TTagForm
{
public:
    TFormForm(TTagEntry E, QWidget *Owner) : TTagForm(E, Owner)
    {
        auto *main = new QVBoxLayout(this);
        auto *pages = new QTabWidget;
        main->addWidget(pages);
        auto *props = new QWidget;
        auto *pf = new QFormLayout(props);
        pf->addRow(QStringLiteral("&Name:"), Edit("edName"));
        pf->addRow(QStringLiteral("&ID:"), Edit("edID"));
        pf->addRow(QStringLiteral("&Target:"), Combo("cbxTarget", TargetList, true));
        auto *handler = new QWidget;
        auto *hf = new QFormLayout(handler);
        auto *action = Edit("edAction");
        auto *eml = Named(new QPushButton(QStringLiteral("Make a hyperlink to e-mail")), "EmlBtn");
        hf->addRow(QStringLiteral("&Action:"), action);
        hf->addRow(eml);
        hf->addRow(QStringLiteral("&Method:"), Combo("cbxMethod", Units({"POST", "GET"}), true));
        hf->addRow(QStringLiteral("&Encoding:"),
                   Combo("cbxEncod", Units({"text/plain", "multipart/form-data", "application/x-www-form-urlencoded"}),
                         true));
        pages->addTab(props, QStringLiteral("Properties"));
        pages->addTab(handler, QStringLiteral("Handler"));
        // Switches to the Handler page first, so the "mailto:" action is visible when it gets the
        // focus.
        connect(eml, &QPushButton::clicked, this, [action, pages, handler] {
            pages->setCurrentWidget(handler);
            action->setText(QStringLiteral("mailto:"));
            action->setFocus();
            action->end(false);
        });
        FinishButtons(main);
    }
    void Open() override
    {
        TTagForm::Open();
        findChild<QWidget *>(QStringLiteral("edName"))->setFocus();
    }
};

// Shared name and ID rows; Value adds a value row, which the list box and text area forms do not
// get here.
void NamesRows(QFormLayout *F, bool Value)
{
    F->addRow(QStringLiteral("&Name:"), Edit("edName"));
    F->addRow(QStringLiteral("&ID:"), Edit("edID"));
    if (Value)
        F->addRow(QStringLiteral("&Value:"), Edit("edValue"));
}

class TTextBoxForm : public TFormLayoutForm
{
public:
    TTextBoxForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *g = Rows(QStringLiteral("General"));
        NamesRows(g, true);
        g->addRow(QStringLiteral("Place&holder:"), Edit("edPlaceholder"));
        QFormLayout *o = Rows(QStringLiteral("Options"));
        o->addRow(QStringLiteral("&Width in characters:"), Spin("edWidth", 0, 999, 3));
        o->addRow(QStringLiteral("&Max length:"), Spin("edMaxlength", 0, 999, 3));
        o->addRow(QStringLiteral("&Tab order:"), Spin("edTab", 0, 999, 3));
        auto *type = Combo("cbxType",
                           Units({"<default>", "date", "datetime-local", "email", "file", "number", "password", "tel",
                                  "text", "time"}),
                           false);
        o->addRow(QStringLiteral("Typ&e:"), type);
        o->addRow(QStringLiteral("&Step:"), Edit("edStep"));
        // Min and max sit in one row named "pnlRange", so the type rule can show or hide them
        // together.
        auto *range = WithUnit(Edit("edMin"), Edit("edMax"));
        range->setObjectName(QStringLiteral("pnlRange"));
        o->addRow(QStringLiteral("Min / Max:"), range);
        Main->addWidget(Check("cbDisabled", QStringLiteral("&Disabled")));
        Main->addWidget(Check("cbReadonly", QStringLiteral("&Read only")));
        connect(type, &QComboBox::currentTextChanged, this, [this] { TypeRule(); });
        Done();
    }
    // Enables the max length spin and its label when TextBoxMaxLengthEnabled allows it for the
    // type, and shows the step and min / max rows only when TextBoxRangeShown allows them.
    void TypeRule()
    {
        const QString type = findChild<QComboBox *>(QStringLiteral("cbxType"))->currentText();
        auto *form = findChild<QWidget *>(QStringLiteral("edMaxlength"));
        form->setEnabled(TextBoxMaxLengthEnabled(type));
        // edStep's parent is the Options group, whose form layout also holds the max length row.
        auto *layout = qobject_cast<QFormLayout *>(findChild<QLineEdit *>(QStringLiteral("edStep"))->parentWidget()->layout());
        const bool range = TextBoxRangeShown(type);
        if (layout) {
            layout->setRowVisible(findChild<QLineEdit *>(QStringLiteral("edStep")), range);
            layout->setRowVisible(findChild<QWidget *>(QStringLiteral("pnlRange")), range);
            // labelForField finds the max length label, which is greyed together with its field.
            if (QWidget *label = layout->labelForField(form))
                label->setEnabled(form->isEnabled());
        }
    }
    void Open() override
    {
        TTagForm::Open();
        // Run again after loading, because a loaded type that leaves the combo on its current item
        // sends no change signal.
        TypeRule();
    }
};

class TButtonForm : public TFormLayoutForm
{
public:
    TButtonForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        NamesRows(f, true);
        f->addRow(QStringLiteral("&Tab order:"), Spin("edTab", 0, 999, 3));
        f->addRow(QStringLiteral("Typ&e:"), Combo("cbxType", Units({"button", "submit", "reset"}), false));
        Main->addWidget(Check("cbDisabled", QStringLiteral("&Disabled")));
        Done();
    }
};

class TCheckRadioForm : public TFormLayoutForm
{
public:
    TCheckRadioForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        NamesRows(f, true);
        f->addRow(QStringLiteral("&Tab order:"), Spin("edTab", 0, 999, 3));
        Main->addWidget(Check("cbChecked", CheckedCapt));
        Main->addWidget(Check("cbDisabled", QStringLiteral("&Disabled")));
        Done();
    }
    void Open() override
    {
        // An iData of 1 means a radio button. The title and check caption are set before the
        // fields load.
        const bool radio = Data.iData == 1;
        // The radio button's caption and both box captions follow the
        // interface language.
        setWindowTitle(radio ? RadioButton : QStringLiteral("Checkbox"));
        // The check box caption becomes "selected" for a radio button and "checked" for a
        // checkbox.
        findChild<QCheckBox *>(QStringLiteral("cbChecked"))->setText(radio ? SelectedCapt : CheckedCapt);
        TTagForm::Open();
    }
};

class THiddenForm : public TFormLayoutForm
{
public:
    THiddenForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        NamesRows(Rows(), true);
        Done();
    }
};

// The list box's item dialog.
class TListItemForm : public QDialog
{
public:
    // Asks for one item of a list box; the caller reads the three fields after exec.
    QLineEdit *edChoice, *edValue;
    QCheckBox *cbSelected;
    explicit TListItemForm(QWidget *Owner) : QDialog(Owner)
    {
        setObjectName(QStringLiteral("ListItemForm"));
        setWindowTitle(QStringLiteral("Add List Item"));
        auto *main = new QVBoxLayout(this);
        auto *f = new QFormLayout;
        main->addLayout(f);
        edChoice = Edit("edChoice");
        edValue = Edit("edValue");
        cbSelected = Check("cbSelected", QStringLiteral("&Selected"));
        f->addRow(QStringLiteral("&Choice:"), edChoice);
        f->addRow(QStringLiteral("&Value:"), edValue);
        f->addRow(cbSelected);
        auto *row = new QHBoxLayout;
        auto *ok = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
        auto *cancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
        auto *help = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
        ok->setDefault(true);
        row->addStretch();
        row->addWidget(ok);
        row->addWidget(cancel);
        row->addWidget(help);
        main->addLayout(row);
        // An empty choice keeps the dialog open with a beep, a warning and the focus back on the
        // choice.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (edChoice->text().isEmpty()) {
                QApplication::beep();
                QMessageBox::warning(this, AppTitle(), MsgChoiceValue);
                edChoice->setFocus();
                return;
            }
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { OpenHtmlSpecPage(QStringLiteral("option")); });
        // Focus starts on the choice, the field OK requires.
        edChoice->setFocus();
    }
};

class TListBoxForm : public TFormLayoutForm
{
public:
    QTreeWidget *ItemList;
    QPushButton *btnAdd, *btnRemove, *btnEdit, *btnUp, *btnDown;
    TListBoxForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        NamesRows(Rows(), false);
        auto *row = new QHBoxLayout;
        ItemList = Named(new QTreeWidget, "ItemList");
        ItemList->setColumnCount(3);
        ItemList->setHeaderLabels({QStringLiteral("Choice"), QStringLiteral("Selected"), QStringLiteral("Value")});
        ItemList->setRootIsDecorated(false);
        row->addWidget(ItemList, 1);
        auto *buttons = new QVBoxLayout;
        btnAdd = Named(new QPushButton(QStringLiteral("Add...")), "btnAdd");
        btnRemove = Named(new QPushButton(QStringLiteral("Remove")), "btnRemove");
        btnEdit = Named(new QPushButton(QStringLiteral("Edit...")), "btnEdit");
        btnUp = Named(new QPushButton(QStringLiteral("Move Up")), "btnUp");
        btnDown = Named(new QPushButton(QStringLiteral("Move Down")), "btnDown");
        for (QPushButton *b : {btnAdd, btnRemove, btnEdit, btnUp, btnDown})
            buttons->addWidget(b);
        buttons->addStretch();
        row->addLayout(buttons);
        Main->addLayout(row);
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&Height:"), Spin("edHeight", 0, 999, 3));
        f->addRow(QStringLiteral("&Tab order:"), Spin("edTab", 0, 999, 3));
        Main->addWidget(Check("cbDisabled", QStringLiteral("&Disabled")));
        auto *multiple = Check("cbMultiple", QStringLiteral("&Allow multiple selections"));
        Main->addWidget(multiple);
        connect(btnAdd, &QPushButton::clicked, this, [this] { AddItem(); });
        connect(btnEdit, &QPushButton::clicked, this, [this] { EditItem(); });
        connect(btnRemove, &QPushButton::clicked, this, [this] {
            // Deleting the current item removes it from the tree; with no current item, nothing is
            // deleted.
            delete ItemList->currentItem();
            ButtonRule();
        });
        connect(btnUp, &QPushButton::clicked, this, [this] { MoveItem(-1); });
        connect(btnDown, &QPushButton::clicked, this, [this] { MoveItem(1); });
        connect(ItemList, &QTreeWidget::currentItemChanged, this, [this] { ButtonRule(); });
        // Only unticking is checked: ListBoxMayClearMultiple judges the gathered fields, and a
        // refusal beeps, warns and focuses the box.
        connect(multiple, &QCheckBox::toggled, this, [this, multiple](bool On) {
            if (On)
                return;
            Gather();
            if (!ListBoxMayClearMultiple(Fields)) {
                QApplication::beep();
                QMessageBox::warning(this, AppTitle(), MsgMultipleChoices);
                multiple->setFocus();
            }
        });
        Done();
    }
    // In edit mode every list button is disabled. When inserting, Add is always enabled and the
    // others need a current item.
    void ButtonRule()
    {
        const bool edit = EditMode();
        const bool focused = ItemList->currentItem() != nullptr;
        btnAdd->setEnabled(!edit);
        for (QPushButton *b : {btnRemove, btnEdit, btnUp, btnDown})
            b->setEnabled(!edit && focused);
    }
    void AddItem()
    {
        // Gather saves the tree into Fields, ListBoxAdd appends the new item there, and Load
        // rebuilds the tree from the fields.
        TListItemForm f(this);
        if (f.exec() != QDialog::Accepted)
            return;
        Gather();
        ListBoxAdd(Fields, TListBoxItem{f.edChoice->text(), f.cbSelected->isChecked(), f.edValue->text()});
        Load();
        // The item just added, the last row, becomes current.
        ItemList->setCurrentItem(ItemList->topLevelItem(ItemList->topLevelItemCount() - 1));
        ButtonRule();
    }
    void EditItem()
    {
        // An edit changes the tree row directly; the next Gather carries it into Fields.
        QTreeWidgetItem *item = ItemList->currentItem();
        if (!item)
            return;
        TListItemForm f(this);
        f.edChoice->setText(item->text(0));
        f.cbSelected->setChecked(item->text(1) == u"Yes");
        f.edValue->setText(item->text(2));
        if (f.exec() != QDialog::Accepted)
            return;
        item->setText(0, f.edChoice->text());
        item->setText(1, f.cbSelected->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
        item->setText(2, f.edValue->text());
    }
    void MoveItem(int Delta)
    {
        QTreeWidgetItem *item = ItemList->currentItem();
        if (!item)
            return;
        // A move past either end is ignored: with three items, moving index 2 down gives 3, which
        // is out of range.
        const int i = ItemList->indexOfTopLevelItem(item);
        const int to = i + Delta;
        if (to < 0 || to >= ItemList->topLevelItemCount())
            return;
        ItemList->takeTopLevelItem(i);
        ItemList->insertTopLevelItem(to, item);
        ItemList->setCurrentItem(item);
        // The moved item stays current and selected, so it can be moved again.
        item->setSelected(true);
    }
    void Open() override
    {
        TTagForm::Open();
        // In edit mode the item list is disabled and greyed, along with the buttons through
        // ButtonRule.
        if (EditMode()) {
            ItemList->setEnabled(false);
            ItemList->setStyleSheet(QStringLiteral("background-color: #C0C0C0"));
        }
        ButtonRule();
    }
};

class TTextAreaForm : public TFormLayoutForm
{
public:
    TTextAreaForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        NamesRows(f, false);
        // The value is a memo, so its line breaks go through the CR LF conversion on load and
        // gather.
        f->addRow(QStringLiteral("&Value:"), Named(new QPlainTextEdit, "edValue"));
        f->addRow(QStringLiteral("Place&holder:"), Edit("edPlaceholder"));
        f->addRow(QStringLiteral("&Width in characters:"), Spin("edWidth", 0, 999, 3));
        f->addRow(QStringLiteral("N&umber of lines:"), Spin("edLines", 0, 999, 3));
        f->addRow(QStringLiteral("&Tab order:"), Spin("edTab", 0, 999, 3));
        Main->addWidget(Check("cbDisabled", QStringLiteral("&Disabled")));
        Main->addWidget(Check("cbReadonly", QStringLiteral("&Read only")));
        Done();
    }
};

class TIframeForm : public TFormLayoutForm
{
public:
    TIframeForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&Name:"), Edit("edName"));
        auto *browse = Named(new QPushButton(QStringLiteral("Browse for file")), "btnBrowse");
        f->addRow(QStringLiteral("&Source:"), WithUnit(Edit("edSource"), browse));
        QFormLayout *s = Rows(QStringLiteral("Size"));
        // Width and height accept up to four digits, in pixels.
        s->addRow(QStringLiteral("&Width:"), WithUnit(Edit("edWidth", 4), new QLabel(QStringLiteral("px"))));
        s->addRow(QStringLiteral("&Height:"), WithUnit(Edit("edHeight", 4), new QLabel(QStringLiteral("px"))));
        QFormLayout *o = Rows(QStringLiteral("Options"));
        o->addRow(QStringLiteral("Scro&llbars:"), Combo("cbxScrollbars", ScrollList, false));
        o->addRow(QStringLiteral("&Vertical align:"), Combo("cbxVAlign", Units({"top", "middle", "bottom"}), true));
        o->addRow(Check("cbSeamless", QStringLiteral("S&eamless")));
        connect(browse, &QPushButton::clicked, this, [this] {
            Gather();
            if (Browse(QStringLiteral("edSource"), AllFilesFilter, QStringLiteral("Browse for file")))
                Load();
        });
        Done();
    }
};

class TFrameForm : public TFormLayoutForm
{
public:
    TFrameForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&Name:"), Edit("edName"));
        auto *browse = Named(new QPushButton(QStringLiteral("Browse for file")), "btnBrowse");
        f->addRow(QStringLiteral("&Source:"), WithUnit(Edit("edSource"), browse));
        QFormLayout *m = Rows(QStringLiteral("Margins"));
        m->addRow(QStringLiteral("&Width:"), Edit("edWidth", 4));
        m->addRow(QStringLiteral("&Height:"), Edit("edHeight", 4));
        QFormLayout *o = Rows(QStringLiteral("Options"));
        o->addRow(Check("cbResizable", QStringLiteral("&Resizable")));
        o->addRow(QStringLiteral("Scro&llbars:"), Combo("cbxScrollbars", ScrollList, false));
        connect(browse, &QPushButton::clicked, this, [this] {
            Gather();
            if (Browse(QStringLiteral("edSource"), AllFilesFilter, QStringLiteral("Browse for file")))
                Load();
        });
        Done();
    }
};

class TFramesetForm : public TFormLayoutForm
{
public:
    TFramesetForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        // The three unit names shared by both frame size combos.
        const QStringList units = Units({"relative", "percent", "pixels"});
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&Type:"), Combo("cbType", Units({"cols", "rows"}), false));
        f->addRow(QStringLiteral("&Spacing:"), Edit("edSpacing", 4));
        f->addRow(QStringLiteral("Frame &1:"), WithUnit(Edit("edFrame1", 4), Combo("cbF1", units, false)));
        f->addRow(QStringLiteral("Frame &2:"), WithUnit(Edit("edFrame2", 4), Combo("cbF2", units, false)));
        QFormLayout *b = Rows(QStringLiteral("Border"));
        b->addRow(Check("cbBorder", QStringLiteral("Show &borders")));
        b->addRow(QStringLiteral("&Width:"), Edit("edWidth", 4));
        Done();
    }
};

class TMetaForm : public TFormLayoutForm
{
public:
    TMetaForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&Name:"), Combo("Named", {}, true));
        f->addRow(QStringLiteral("&Content:"), Edit("Contented"));
        Done();
    }
    void Open() override
    {
        // An iData of 1 gives the system meta dialog; anything else gives the user one.
        const bool system = Data.iData == 1;
        setWindowTitle(system ? QStringLiteral("System Meta Variable") : QStringLiteral("User Meta Variable"));
        auto *named = findChild<QComboBox *>(QStringLiteral("Named"));
        named->clear();
        // The name suggestions change with the mode; the editable combo shows the loaded name
        // whether or not it is among them.
        named->addItems(system ? Units({"content-type", "refresh"}) : Units({"author", "description", "generator", "keywords"}));
        TTagForm::Open();
    }
};

class TMetaRefForm : public TFormLayoutForm
{
public:
    TMetaRefForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows(QStringLiteral("Redirect Settings"));
        f->addRow(QStringLiteral("After &seconds:"), Spin("edSec", 0, 9999, 4));
        f->addRow(QStringLiteral("&URL:"), Edit("edUrl"));
        Done();
    }
};

class TBaseForm : public TFormLayoutForm
{
public:
    TBaseForm(TTagEntry E, QWidget *Owner) : TFormLayoutForm(E, Owner)
    {
        QFormLayout *f = Rows();
        f->addRow(QStringLiteral("&URL:"), Edit("edURL"));
        f->addRow(QStringLiteral("&Target:"), Combo("edTarget", TargetList, true));
        Done();
    }
};

} // namespace

// ---- TTagForm ----------------------------------------------------------------

TTagForm::TTagForm(TTagEntry E, QWidget *Owner) : QDialog(Owner), Entry(E)
{
    // The title is the entry's caption from TagEntryInfo, stored as UTF-16.
    setWindowTitle(QString::fromUtf16(TagEntryInfo(E).Caption));
}

// Builds the OK, Cancel and Help row at the end of Layout. OK runs Confirm, which closes the form
// only when the fields pass.
void TTagForm::FinishButtons(QBoxLayout *Layout)
{
    auto *row = new QHBoxLayout;
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnHelp = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
    btnOK->setDefault(true);
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    row->addWidget(btnHelp);
    Layout->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &TTagForm::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        QString element = QString::fromUtf16(TagEntryInfo(Entry).Help);
        // The list form's help opens the "ol" page when "Numbered" is chosen, and the entry's own
        // help page otherwise.
        if (Entry == TTagEntry::List)
            if (auto *r = findChild<QRadioButton *>(QStringLiteral("btnNumber")); r && r->isChecked())
                element = QStringLiteral("ol");
        OpenHtmlSpecPage(element);
    });
}

void TTagForm::Open()
{
    // Data must be set before Open, since the fields are derived from it.
    Fields = OpenTagFields(Entry, Data);
    Load();
}

// Load and Gather always use the whole form and the current Fields.
void TTagForm::Load() { LoadWidgets(this, Fields); }

void TTagForm::Gather() { GatherWidgets(this, Fields); }

void TTagForm::ShowRefusal(const QString &Message)
{
    // The URL-or-target refusal gets a beep, a warning and the focus on the URL; any other refusal
    // gets a critical box.
    if (Message == MsgUrlOrTarget) {
        QApplication::beep();
        QMessageBox::warning(this, AppTitle(), Message);
        if (QWidget *w = findChild<QWidget *>(QStringLiteral("edURL")))
            w->setFocus();
        return;
    }
    QMessageBox box(QMessageBox::Critical, AppTitle(), Message, QMessageBox::Ok, this);
    box.exec();
}

void TTagForm::Confirm()
{
    // Refused fields leave the dialog open with the message shown; nothing is copied or
    // remembered.
    Gather();
    TSetAppData r;
    QString refusal;
    if (!ConfirmTagFields(Entry, Fields, Data, r, refusal)) {
        ShowRefusal(refusal);
        return;
    }
    // Only the image forms remember "No border", for the next image dialog to start from.
    if (Entry == TTagEntry::Image || Entry == TTagEntry::FormImage) {
        // "No border" is remembered for the next image.
        try {
            TRegistry reg;
            // OpenKey with true creates the key when it is missing; any registry failure is
            // ignored.
            if (reg.OpenKey(ImageKey, true))
                reg.WriteBool(QStringLiteral("Border"), Ticked(Fields, QStringLiteral("cbNoBorder")));
        } catch (...) {
        }
    }
    // The accepted result is copied into the form, where RunTagDialog reads it after exec.
    TextBuffA = r.TextBuffA;
    TextBuffB = r.TextBuffB;
    TextBuffC = r.TextBuffC;
    CodeA = r.CodeA;
    CodeB = r.CodeB;
    accept();
}

bool TTagForm::Browse(const QString &Field, const QString &Filter, const QString &Caption)
{
    // The chooser starts in the folder from the snapshot and uses MarkupOpenFileHook when one is
    // set.
    const QString folder = Data.BrowsePath;
    const QString file = MarkupOpenFileHook ? MarkupOpenFileHook(Caption, Filter, folder)
                                            : TFileChooser::ChooseFileToOpen(this, Caption, folder, Filter);
    // An empty name means the chooser was cancelled; the field keeps its value.
    if (file.isEmpty())
        return false;
    const QFileInfo doc(Data.DocFileName);
    // With a saved document (absolute file name) the pick is stored relative to it; otherwise the
    // absolute path is stored with forward slashes.
    Fields[Field] = !Data.DocFileName.isEmpty() && doc.isAbsolute() ? RelativeUrlPath(Data.DocFileName, file)
                                                                      : QDir::fromNativeSeparators(file);
    // The picked file's folder is kept so the next chooser can start there.
    BrowseDir = QFileInfo(file).absolutePath();
    return true;
}

TTagForm *CreateTagForm(TTagEntry Entry, QWidget *Owner)
{
    // One form class per entry; image and form image share one, as do checkbox and radio, and user
    // and system meta.
    TTagForm *f = nullptr;
    switch (Entry) {
    case TTagEntry::Link: f = new TLinkForm(Entry, Owner); break;
    case TTagEntry::Image:
    case TTagEntry::FormImage: f = new TImageForm(Entry, Owner); break;
    case TTagEntry::Table: f = new TTableForm(Entry, Owner); break;
    case TTagEntry::Cell: f = new TCellForm(Entry, Owner); break;
    case TTagEntry::List: f = new TListForm(Entry, Owner); break;
    case TTagEntry::Line: f = new TLineForm(Entry, Owner); break;
    case TTagEntry::Form: f = new TFormForm(Entry, Owner); break;
    case TTagEntry::TextBox: f = new TTextBoxForm(Entry, Owner); break;
    case TTagEntry::TextArea: f = new TTextAreaForm(Entry, Owner); break;
    case TTagEntry::Checkbox:
    case TTagEntry::Radio: f = new TCheckRadioForm(Entry, Owner); break;
    case TTagEntry::Button: f = new TButtonForm(Entry, Owner); break;
    case TTagEntry::Hidden: f = new THiddenForm(Entry, Owner); break;
    case TTagEntry::ListBox: f = new TListBoxForm(Entry, Owner); break;
    case TTagEntry::Iframe: f = new TIframeForm(Entry, Owner); break;
    case TTagEntry::Frame: f = new TFrameForm(Entry, Owner); break;
    case TTagEntry::Frameset: f = new TFramesetForm(Entry, Owner); break;
    case TTagEntry::UserMeta:
    case TTagEntry::SystemMeta: f = new TMetaForm(Entry, Owner); break;
    case TTagEntry::MetaRefresh: f = new TMetaRefForm(Entry, Owner); break;
    case TTagEntry::Base: f = new TBaseForm(Entry, Owner); break;
    }
    // Indexed by the entry's numeric value, so this order must match the declaration order of
    // TTagEntry.
    static const char *names[] = {"LinkForm",     "ImageForm",   "ImageForm",       "TableForm",   "CellForm",
                                  "ListForm",     "LineForm",    "FormForm",        "TextBoxForm", "TextAreaForm",
                                  "CheckRadioForm", "CheckRadioForm", "ButtonForm", "HiddenForm", "ListBoxForm",
                                  "IframeForm",   "FrameForm",   "FramesetForm",    "MetaForm",    "MetaForm",
                                  "MetaRefForm",  "BaseForm"};
    f->setObjectName(QLatin1String(names[int(Entry)]));
    return f;
}

int RunTagDialog(QObject *Application, const TGetAppData &Data, TSetAppData &Result, int OkCode, TTagEntry Entry)
{
    Q_UNUSED(Application);
    // Result is cleared first, so a cancelled dialog hands back empty buffers.
    Result = TSetAppData();
    // The form is parented to the active window and deleted when the function returns.
    std::unique_ptr<TTagForm> form(CreateTagForm(Entry, QApplication::activeWindow()));
    // Data is set before Open because Open derives the fields from it.
    form->Data = Data;
    form->Open();
    // Cancel returns 0; acceptance returns the OkCode passed in, which tells ApplyReceivedData
    // what to do.
    if (form->exec() != QDialog::Accepted)
        return 0;
    Result.TextBuffA = form->TextBuffA;
    Result.TextBuffB = form->TextBuffB;
    Result.TextBuffC = form->TextBuffC;
    Result.CodeA = form->CodeA;
    Result.CodeB = form->CodeB;
    // The folder of a file picked in the form goes back with the result.
    Result.BrowseDir = form->BrowseDir;
    return OkCode;
}

int RunTagEntry(TTagEntry Entry, const TGetAppData &Data, TSetAppData &Result)
{
    // EntrySnapshot adjusts the snapshot for the entry, and EntryCode derives the answer code from
    // the adjusted snapshot.
    const TGetAppData d = EntrySnapshot(Entry, Data);
    return RunTagDialog(qApp, d, Result, EntryCode(Entry, d), Entry);
}

// ---- The call-in -------------------------------------------------------------

TGetAppData BuildAppSnapshot(int Mode, const QString &Attributes)
{
    // Gathers what the forms read: the active editor's text and selection, the document, the
    // settings and the interface language.
    TGetAppData d;
    // Without an active editor the editor fields stay empty.
    if (TEasyEdit *e = GetActiveEditor()) {
        d.EditorSelText = e->SelText();
        d.EditorText = CodeText(*e->Lines());
        d.EditorSelStart = e->SelStart();
        d.EditorSelLength = e->SelLength();
    }
    d.DocFileName = ActiveDocumentFileName();
    d.DocIsXHTML = IsXhtmlSyntax();
    d.CodeIndent = IndentUnit();
    TConfigValues c;
    c.ProgramFolder = GetProgramFolder();
    c.DoctypeName = GetActiveDoctypeName();
    // An empty CSS specification setting falls back to "CSS Actual".
    c.CssProfile = CSSSpec.isEmpty() ? QStringLiteral("CSS Actual") : CSSSpec;
    c.HelpBase = strURLHelp;
    c.SettingsFolder = SettingsFolder;
    c.RuleFormat = RuleFormat;
    // Mode 1 means edit. It sets the edit flag of the configuration and gives iData 0; any other
    // Mode is passed to iData unchanged.
    c.Edit = Mode == 1;
    d.ConfigString = BuildConfigString(c);
    d.iData = Mode == 1 ? 0 : Mode;
    d.sData = Attributes;
    int release = 0, build = 0;
    // Only the first two version numbers go into the snapshot; release and build are discarded.
    GetExeVersion(d.V1, d.V2, release, build);
    d.Language = InterfaceLanguage;
    d.BrowsePath = AssetsBrowseDir();
    return d;
}

int CallAppDataExtension(TTagEntry Entry, int Mode, const QString &Attributes, TReceivedData &Received)
{
    TSetAppData r;
    const int code = RunTagEntry(Entry, BuildAppSnapshot(Mode, Attributes), r);
    // Received holds the three text buffers and two codes even when the dialog was cancelled, in
    // which case they are empty.
    Received = TReceivedData{r.TextBuffA, r.TextBuffB, r.TextBuffC, r.CodeA, r.CodeB};
    // The folder of a picked file is where the next pick starts.
    if (!r.BrowseDir.isEmpty())
        SetAssetsBrowseDir(r.BrowseDir);
    return code;
}

bool ApplyReceivedData(int Code, const TReceivedData &R)
{
    TEasyEdit *e = GetActiveEditor();
    // The code picks the action: 2 inserts text, 3 wraps the selection, 4 opens a new document, 5
    // replaces the whole text, 6 replaces a tag's attributes and 7 replaces attributes and
    // content.
    switch (Code) {
    case 2:
        // Without an active editor, the editor codes do nothing and still return true.
        if (e)
            InsertTagText(*e, ApplyTagCase(R.TextA));
        return true;
    case 3:
        if (e)
            WrapSelection(*e, ApplyTagCase(R.TextA), ApplyTagCase(R.TextB));
        return true;
    case 4:
        // A new document can be made without an editor; a CodeA other than 0 is passed on as the
        // third argument.
        NewDocumentWithText(R.TextA, R.TextB, R.CodeA != 0);
        return true;
    case 5:
        if (e) {
            // Whole-text selection needs stream blocks; the editor's own
            // mode comes back afterwards, also when the replacement throws.
            struct TRestoreMode
            {
                TEasyEdit &Edit;
                TEasyBlockSelMode Mode;
                ~TRestoreMode() { Edit.SetBlockSelMode(Mode); }
            } restore{*e, e->BlockSelMode()};
            e->SetBlockSelMode(TEasyBlockSelMode::bsBoth);
            // The bookmark clearing and the replacement are grouped by editscope::OneStep.
            editscope::OneStep(*e, [&] {
                // Only the ten numbered bookmarks go; other line marks stay.
                for (int n = 0; n <= 9; ++n)
                    e->EditSource()->ClearBookmark(n);
                e->SelectAll();
                e->SetSelText(R.TextA);
            });
        }
        return true;
    case 6:
        if (e) {
            // After an attribute change, InvokeCodeFeatures is called with 1.
            ReplaceTagAttributes(*e, R.TextA, R.TextB, true);
            InvokeCodeFeatures(1u);
        }
        return true;
    case 7:
        if (e) {
            ApplyTagAttributesAndContent(*e, R.TextA, R.TextB, R.TextC);
            InvokeCodeFeatures(1u);
        }
        return true;
    // Any other code, 0 included, does nothing and returns false.
    default:
        return false;
    }
}

int RunAppDataExtension(TTagEntry Entry, int Mode, const QString &Attributes)
{
    TReceivedData r;
    const int code = CallAppDataExtension(Entry, Mode, Attributes, r);
    // 0 means cancelled; nothing is applied.
    if (code == 0)
        return 0;
    // The result of applying is not passed on: any accepted dialog returns 1.
    ApplyReceivedData(code, r);
    return 1;
}

// ---- Paragraph, media query, meta viewport -----------------------------------

namespace {

// A small dialog whose OK gathers the widgets named after Fields' keys and accepts, with no
// checks.
class TFieldDialog : public QDialog
{
public:
    TFieldSet Fields;
    QVBoxLayout *Main;
    QPushButton *btnOK, *btnCancel, *btnHelp = nullptr;
    TFieldDialog(const char *Name, const QString &Caption, bool Help) : QDialog(QApplication::activeWindow())
    {
        setObjectName(QLatin1String(Name));
        setWindowTitle(Caption);
        Main = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
        btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
        btnOK->setDefault(true);
        row->addStretch();
        row->addWidget(btnOK);
        row->addWidget(btnCancel);
        if (Help) {
            btnHelp = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
            row->addWidget(btnHelp);
        }
        // The button row is made here but added by Finish, so it ends up below everything the
        // caller adds in between.
        Buttons = row;
        connect(btnOK, &QPushButton::clicked, this, [this] {
            GatherWidgets(this, Fields);
            accept();
        });
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QHBoxLayout *Buttons;
    // Must be called after the content is added, to keep the buttons at the bottom.
    void Finish() { Main->addLayout(Buttons); }
};

} // namespace

bool ShowParagraphDialog(QString &Code)
{
    // No Help button, so btnHelp stays null here.
    TFieldDialog d("fmCssParagraph", QStringLiteral("Paragraph"), false);
    QFormLayout *top = new QFormLayout;
    d.Main->addLayout(top);
    auto *align = Combo("edTextAlign", Units({"left", "right", "center", "justify"}), true);
    top->addRow(QStringLiteral("Text &align:"), align);
    QFormLayout *m;
    d.Main->addWidget(Group(QStringLiteral("Margins"), m));
    const QStringList units = Units({"px", "em"});
    m->addRow(QStringLiteral("&Left:"), WithUnit(LengthSpin("edMarginLeft"), Combo("cbxMarginLeft", units, true)));
    m->addRow(QStringLiteral("&Right:"), WithUnit(LengthSpin("edMarginRight"), Combo("cbxMarginRight", units, true)));
    m->addRow(QStringLiteral("&Top:"), WithUnit(LengthSpin("edMarginTop"), Combo("cbxMarginTop", units, true)));
    m->addRow(QStringLiteral("&Bottom:"), WithUnit(LengthSpin("edMarginBottom"), Combo("cbxMarginBottom", units, true)));
    QFormLayout *s;
    d.Main->addWidget(Group(QStringLiteral("Spacing"), s));
    s->addRow(QStringLiteral("&Line spacing:"), Combo("edLineHeight", Units({"1", "1.2", "1.5", "2"}), true));
    s->addRow(QStringLiteral("&Word spacing:"), WithUnit(LengthSpin("edWordSpacing"), Combo("cbxWordSpacing", units, true)));
    s->addRow(QStringLiteral("Text &indent:"), WithUnit(LengthSpin("edTextIndent"), Combo("cbxTextIndent", units, true)));
    d.Finish();
    // The fields are parsed from the incoming Code, so the dialog opens with the current paragraph
    // values.
    d.Fields = OpenParagraphFields(Code);
    LoadWidgets(&d, d.Fields);
    align->setFocus();
    if (d.exec() != QDialog::Accepted)
        return false;
    // Code changes only on OK; on cancel it keeps its old value.
    Code = ConfirmParagraphFields(d.Fields);
    return true;
}

bool ShowMediaQueryDialog(QString &Code)
{
    // With Help true, btnHelp exists, which the help connection below depends on.
    TFieldDialog d("fmCssMediaType", QStringLiteral("Media Query"), true);
    QFormLayout *t;
    d.Main->addWidget(Group(QStringLiteral("Media Type"), t));
    auto *list = Named(new QListWidget, "cbxMediaTypes");
    for (const QString &n : MediaTypeNames()) {
        auto *item = new QListWidgetItem(n, list);
        // Each media type is a checkable item; the checked names are saved as one comma-separated
        // field.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *title = Named(new QLabel, "lbInfoTitle");
    auto *info = Named(new QLabel, "lbInfo");
    info->setWordWrap(true);
    t->addRow(list);
    t->addRow(title);
    t->addRow(info);
    // The current item, not its check state, selects which description is shown.
    QObject::connect(list, &QListWidget::currentTextChanged, &d, [title, info](const QString &Type) {
        title->setText(Type);
        info->setText(MediaTypeDescription(Type));
    });
    QFormLayout *b;
    d.Main->addWidget(Group(QStringLiteral("Browser / Viewport"), b));
    b->addRow(QStringLiteral("&max-width:"), WithUnit(Edit("edMaxWidth", 5), new QLabel(QStringLiteral("px"))));
    b->addRow(QStringLiteral("m&in-width:"), WithUnit(Edit("edMinWidth", 5), new QLabel(QStringLiteral("px"))));
    QFormLayout *sf;
    d.Main->addWidget(Group(QStringLiteral("Screen / Surface"), sf));
    sf->addRow(QStringLiteral("m&ax-device-width:"), WithUnit(Edit("edMaxDeviceWidth", 5), new QLabel(QStringLiteral("px"))));
    sf->addRow(QStringLiteral("mi&n-device-width:"), WithUnit(Edit("edMinDeviceWidth", 5), new QLabel(QStringLiteral("px"))));
    sf->addRow(QStringLiteral("&orientation:"), Combo("cbxOrientation", Units({"landscape", "portrait"}), true));
    QObject::connect(d.btnHelp, &QPushButton::clicked, &d, [] {
        ShellOpen(QStringLiteral("https://developer.mozilla.org/docs/Web/CSS/Media_Queries"));
    });
    d.Finish();
    // The incoming Code is not read: every call starts with "all" checked and the other fields
    // empty.
    d.Fields = {{QStringLiteral("cbxMediaTypes"), QStringLiteral("all")},
                {QStringLiteral("edMaxWidth"), QString()},
                {QStringLiteral("edMinWidth"), QString()},
                {QStringLiteral("edMaxDeviceWidth"), QString()},
                {QStringLiteral("edMinDeviceWidth"), QString()},
                {QStringLiteral("cbxOrientation"), QString()}};
    LoadWidgets(&d, d.Fields);
    // Row 0 is made current so a description shows from the start.
    list->setCurrentRow(0);
    if (d.exec() != QDialog::Accepted)
        return false;
    // MediaQueryCondition builds the new Code from the gathered fields.
    Code = MediaQueryCondition(d.Fields);
    return true;
}

bool ShowMetaViewportDialog(QString &Code, bool Xhtml)
{
    TFieldDialog d("fmMetaViewport", QStringLiteral("Meta Viewport"), true);
    auto *f = new QFormLayout;
    d.Main->addLayout(f);
    f->addRow(QStringLiteral("&width:"), Combo("edWidth", Units({"device-width"}), true));
    f->addRow(QStringLiteral("&initial-scale:"), Edit("edInitialScale"));
    f->addRow(QStringLiteral("ma&ximum-scale:"), Edit("edMaximumScale"));
    f->addRow(QStringLiteral("mi&nimum-scale:"), Edit("edMinimumScale"));
    f->addRow(Check("cbUserScalable", QStringLiteral("&user-scalable")));
    auto *typical = Named(new QPushButton(QStringLiteral("Typical Mobile Optimized")), "btnTypical");
    f->addRow(typical);
    // User-scalable starts ticked and the other fields start empty.
    d.Fields = {{QStringLiteral("edWidth"), QString()},
                {QStringLiteral("edInitialScale"), QString()},
                {QStringLiteral("edMaximumScale"), QString()},
                {QStringLiteral("edMinimumScale"), QString()},
                {QStringLiteral("cbUserScalable"), Tick(true)}};
    // Gathers first so typed values reach TypicalViewport, then shows the values it sets.
    QObject::connect(typical, &QPushButton::clicked, &d, [&d] {
        GatherWidgets(&d, d.Fields);
        TypicalViewport(d.Fields);
        LoadWidgets(&d, d.Fields);
    });
    QObject::connect(d.btnHelp, &QPushButton::clicked, &d, [] {
        ShellOpen(QStringLiteral("https://developer.mozilla.org/docs/Web/HTML/Viewport_meta_tag"));
    });
    d.Finish();
    LoadWidgets(&d, d.Fields);
    if (d.exec() != QDialog::Accepted)
        return false;
    // Xhtml is passed to MetaViewportTag along with the fields.
    Code = MetaViewportTag(d.Fields, Xhtml);
    return true;
}

// ---- Installation --------------------------------------------------------------

namespace {

// Maps the hook's dialog kind to the form entry; the two enums differ in naming and order.
TTagEntry EntryOf(TTagDialog D)
{
    switch (D) {
    case TTagDialog::Hyperlink: return TTagEntry::Link;
    case TTagDialog::Image: return TTagEntry::Image;
    case TTagDialog::Line: return TTagEntry::Line;
    case TTagDialog::List: return TTagEntry::List;
    case TTagDialog::Table: return TTagEntry::Table;
    case TTagDialog::Cell: return TTagEntry::Cell;
    case TTagDialog::Form: return TTagEntry::Form;
    case TTagDialog::TextBox: return TTagEntry::TextBox;
    case TTagDialog::TextArea: return TTagEntry::TextArea;
    case TTagDialog::CheckBox: return TTagEntry::Checkbox;
    case TTagDialog::RadioButton: return TTagEntry::Radio;
    case TTagDialog::ListBox: return TTagEntry::ListBox;
    case TTagDialog::Button: return TTagEntry::Button;
    case TTagDialog::FormImage: return TTagEntry::FormImage;
    case TTagDialog::Hidden: return TTagEntry::Hidden;
    case TTagDialog::Frameset: return TTagEntry::Frameset;
    case TTagDialog::Frame: return TTagEntry::Frame;
    case TTagDialog::Base: return TTagEntry::Base;
    case TTagDialog::IFrame: return TTagEntry::Iframe;
    case TTagDialog::UserMeta: return TTagEntry::UserMeta;
    case TTagDialog::SysMeta: return TTagEntry::SystemMeta;
    case TTagDialog::MetaRefresh: return TTagEntry::MetaRefresh;
    }
    // A value that matches no case gives the link form.
    return TTagEntry::Link;
}

} // namespace

void InstallTagDialogs()
{
    // Edit maps to Mode 1, insert to Mode 0. This hook applies the answer to the editor itself.
    RunAppDataExtensionHook = [](TTagDialog D, bool Edit, const QString &Attributes) {
        RunAppDataExtension(EntryOf(D), Edit ? 1 : 0, Attributes);
    };
    // This hook returns the code and the three text buffers without applying them; the two codes
    // of the answer are not passed on.
    CallAppDataExtensionHook = [](TTagDialog D, bool Edit, const QString &Attributes) {
        TReceivedData r;
        TTagDialogAnswer a;
        a.Code = CallAppDataExtension(EntryOf(D), Edit ? 1 : 0, Attributes, r);
        a.TextA = r.TextA;
        a.TextB = r.TextB;
        a.TextC = r.TextC;
        return a;
    };
    // The three small dialogs are published as they are, with the signatures their hooks expect.
    ShowMetaViewportDialogHook = ShowMetaViewportDialog;
    ShowParagraphDialogHook = ShowParagraphDialog;
    ShowMediaQueryDialogHook = ShowMediaQueryDialog;
}
