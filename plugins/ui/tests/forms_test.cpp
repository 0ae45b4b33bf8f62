// The form classes of plug-in scripts, driven by scripts in a plug-in's own
// engine: the edit controls' selection and clipboard, a memo's lines, a
// rich edit's caret and character attributes, alignment on a form, buttons
// that close a modal form, tree views, image lists and the open dialog.
#include "scriptforms.h"

#include "filenames.h"
#include "openfiledialog.h"
#include "pluginhost.h"
#include "pluginscript.h"
#include "scriptcanvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

class ScriptFormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldHost = PluginHost();
        PluginHost().Output = [this](const QString &, const QString &Text, bool) { Output << Text; };
        PS = std::make_unique<TPluginScript>(QStringLiteral("forms"), FDir.path() + u'/');
        PS->CreateEngine();
        InstallFormScriptObjects(*PS);
    }
    void TearDown() override
    {
        PS.reset();
        PluginHost() = FOldHost;
    }
    // The value of a script as text, "error: message" for a thrown error.
    std::string Eval(const QString &Code)
    {
        const QJSValue v = PS->Engine()->evaluate(Code);
        if (v.isError())
            return "error: " + v.property(QStringLiteral("message")).toString().toStdString();
        return v.isNull() ? "null" : v.toString().toStdString();
    }
    template <class T> T *Host(const QString &Global)
    {
        return qobject_cast<T *>(TPluginScript::ObjectOf(PS->Engine()->globalObject().property(Global)));
    }
    // A TBitmap global of the script holding Image.
    void SetBitmap(const QString &Global, const QImage &Image)
    {
        auto *b = new TScriptBitmap;
        b->Image = Image;
        PS->Engine()->globalObject().setProperty(Global, PS->Wrap(b, true));
    }
    QString Path(const QString &Name) const { return FDir.filePath(Name); }
    static QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    TPluginHost FOldHost;
    std::unique_ptr<TPluginScript> PS;
    QStringList Output;
};

QImage Filled(int W, int H, QColor C)
{
    QImage i(W, H, QImage::Format_ARGB32);
    i.fill(C);
    return i;
}

} // namespace

// SelStart, SelLength, SelText, SelectAll and the clipboard members act the
// same way on each edit control.
TEST_F(ScriptFormsTest, EditControlsSelectionAndClipboard)
{
    for (const char *cls : {"TEdit", "TMemo", "TRichEdit"}) {
        SCOPED_TRACE(cls);
        ASSERT_EQ(Eval(QStringLiteral("var e = new %1(null); e.Text = 'hello world'; e.Text").arg(QLatin1String(cls))),
                  "hello world");
        const struct
        {
            const char *Code, *Expected;
        } cases[] = {
            {"e.SelStart = 6; e.SelLength = 5; e.SelText", "world"},
            {"[e.SelStart, e.SelLength].join()", "6,5"},
            // Writing SelText replaces the selection; the caret follows it.
            {"e.seltext = 'there'; [e.Text, e.SelStart, e.SelLength].join()", "hello there,11,0"},
            // Positions past the end are clamped; a new SelStart drops the selection.
            {"e.SelStart = 99; [e.SelStart, e.SelLength].join()", "11,0"},
            {"e.SelStart = 3; e.SelLength = 99; [e.SelStart, e.SelLength, e.SelText].join()", "3,8,lo there"},
            {"e.SelStart = 2; e.SelLength; ", "0"},
            {"e.SelectAll(); [e.SelStart, e.SelLength].join()", "0,11"},
            {"e.SelStart = 0; e.SelLength = 5; e.CopyToClipboard(); e.SelLength", "5"},
            {"e.SelStart = 11; e.PasteFromClipboard(); e.Text", "hello therehello"},
            {"e.SelStart = 0; e.SelLength = 6; e.PasteFromClipboard(); e.Text", "hellotherehello"},
            {"e.ReadOnly = true; e.SelectAll(); e.PasteFromClipboard(); e.Text", "hellotherehello"},
            {"e.ReadOnly = false; e.SelStart = 5; e.SelLength = 5; e.CutToClipboard(); e.Text", "hellohello"},
        };
        for (const auto &c : cases)
            EXPECT_EQ(Eval(QString::fromLatin1(c.Code)), c.Expected) << c.Code;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("there"));
    }
}

// A memo's selection across lines counts a line break as one character.
TEST_F(ScriptFormsTest, MemoSelectionAcrossLines)
{
    EXPECT_EQ(Eval("var m = new TMemo(null); m.Text = 'ab\\ncd'; m.SelStart = 1; m.SelLength = 3; "
                   "JSON.stringify(m.SelText)"),
              "\"b\\nc\"");
}

// A memo's Lines change the control's text (and the reverse).
TEST_F(ScriptFormsTest, MemoLinesAsAStringList)
{
    ASSERT_EQ(Eval("var m = TMemo.Create(null); m.Lines.Count"), "0");
    const struct
    {
        const char *Code, *Expected;
    } cases[] = {
        {"m.Lines.Add('one')", "0"},
        {"m.Lines.Add('two'); JSON.stringify(m.Text)", "\"one\\ntwo\""},
        {"m.Lines.Insert(0, 'zero'); m.Lines[0] + m.Lines.Count", "zero3"},
        {"m.Lines.Insert(3, 'three'); JSON.stringify(m.Text)", "\"zero\\none\\ntwo\\nthree\""},
        {"m.Lines.Delete(1); JSON.stringify(m.Text)", "\"zero\\ntwo\\nthree\""},
        {"m.Lines.Delete(2); JSON.stringify(m.Text)", "\"zero\\ntwo\""},
        {"m.Lines[1] = 'TWO'; m.Lines.Strings(1)", "TWO"},
        {"m.Lines.IndexOf('two')", "1"},
        {"m.Lines.Get(7) + '|' + m.Lines[-1]", "|"},
        {"JSON.stringify(m.Lines.Text)", "\"zero\\r\\nTWO\\r\\n\""},
        // A line break at the end starts no line; the next Add fills it.
        {"m.Text = 'a\\nb\\n'; m.Lines.Count", "2"},
        {"m.Lines.Add('c'); JSON.stringify(m.Text)", "\"a\\nb\\nc\\n\""},
        {"m.Lines.Text = 'x\\r\\ny'; [m.Lines.Count, m.Lines[1]].join()", "2,y"},
        {"m.Lines.Clear(); [m.Lines.Count, m.Text].join()", "0,"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Eval(QString::fromLatin1(c.Code)), c.Expected) << c.Code;
}

// Lines read and written in the program's encodings; code 7 is ANSI.
TEST_F(ScriptFormsTest, LinesInTheProgramsEncodings)
{
    PS->Engine()->globalObject().setProperty(QStringLiteral("dir"), FDir.path());
    ASSERT_EQ(Eval(QString::fromUtf8("var m = new TMemo(null); m.Text = 'caf\u00e9\\nb'; "
                                     "for (var c of [1, 2, 3, 7]) m.Lines.SaveToFileWithEncoding(dir + '/' + c, c); "
                                     "'ok'")),
              "ok");
    EXPECT_EQ(Read(Path("1")), QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\nb\r\n"));
    EXPECT_EQ(Read(Path("2")), QByteArray("caf\xC3\xA9\r\nb\r\n"));
    EXPECT_EQ(Read(Path("3")), QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0b\0\r\0\n\0", 20));
    EXPECT_EQ(Read(Path("7")), QByteArray("caf\xE9\r\nb\r\n"));
    for (const char *code : {"1", "2", "3", "7"}) {
        EXPECT_EQ(Eval(QStringLiteral("var r = new TRichEdit(null); r.Lines.LoadFromFileWithEncoding(dir + '/%1', %1); "
                                      "r.Lines[0] + r.Lines.Count")
                           .arg(QLatin1String(code))),
                  "caf\xC3\xA9" "2")
            << code;
    }
    EXPECT_EQ(Eval("m.Lines.LoadFromFileWithEncoding(dir + '/none', 2)").rfind("error: Cannot open file", 0), 0u);
}

// A rich edit's character attributes: each one written to the selection
// and read back; the style as a bit mask.
TEST_F(ScriptFormsTest, RichEditSelectionAttributes)
{
    ASSERT_EQ(Eval("var r = new TRichEdit(null); r.Text = 'plain bold'; r.SelStart = 6; r.SelLength = 4; "
                   "var a = r.SelAttributes; a.Style = 5; a.Style"),
              "5");
    auto *edit = qobject_cast<QTextEdit *>(Host<TScriptRichEdit>(QStringLiteral("r"))->Widget());
    ASSERT_NE(edit, nullptr);
    QTextCursor c(edit->document());
    c.setPosition(8);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(c.charFormat().fontUnderline());
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Normal);

    const struct
    {
        const char *Write, *Read, *Expected;
    } cases[] = {
        {"a.Style = 2 | 8", "a.Style", "10"},
        {"a.Style = 0x1F", "a.Style", "15"},
        {"a.Color = 0x0000FF", "a.Color", "255"},
        {"a.Color = 0x123456", "a.Color", "1193046"},
        {"a.Size = 14", "a.Size", "14"},
        {"a.Size = 12", "a.Height", "16"},
        {"a.Height = 24", "a.Size", "18"},
        {"a.Name = 'DejaVu Sans Mono'", "a.Name", "DejaVu Sans Mono"},
        {"a.Pitch = 2", "a.Pitch", "2"},
        {"a.Pitch = 1", "a.Pitch", "1"},
        {"a.Protected = true", "a.Protected", "true"},
        {"a.Protected = false", "a.Protected", "false"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(Eval(QString::fromLatin1(t.Write) + u';' + QString::fromLatin1(t.Read)), t.Expected) << t.Write;
    c.setPosition(8);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(c.charFormat().fontPointSize(), 18);

    // Writing SelAttributes gives another selection all seven attributes
    // (SelAttributes itself follows the control's selection).
    EXPECT_EQ(Eval("var r2 = new TRichEdit(null); r2.Text = 'xy'; r2.SelectAll(); r2.SelAttributes = a; "
                   "var b = r2.SelAttributes; [b.Style, b.Color, b.Size, b.Name, b.Pitch].join()"),
              "15,1193046,18,DejaVu Sans Mono,1");
    EXPECT_EQ(Eval("r.SelStart = 0; r.SelLength = 5; [a.Style, a.Size].join()").substr(0, 2), "0,");
    EXPECT_EQ(Eval("r.SelAttributes = r2.SelAttributes; [a.Style, a.Size, a.Name].join()"),
              "15,18,DejaVu Sans Mono");
    EXPECT_EQ(Eval("r.SelAttributes = 5").rfind("error:", 0), 0u);
}

// The caret of a rich edit by character and line, from 0.
TEST_F(ScriptFormsTest, RichEditCaretPosition)
{
    const struct
    {
        int X, Y;
        const char *Expected;
    } cases[] = {
        {2, 1, "2,1,6"}, {0, 0, "0,0,0"}, {99, 1, "4,1,8"}, {1, 99, "1,2,10"}, {-5, -5, "0,0,0"},
    };
    ASSERT_EQ(Eval("var r = new TRichEdit(null); r.Text = 'abc\\nwxyz\\nqq'; r.Lines.Count"), "3");
    for (const auto &c : cases)
        EXPECT_EQ(Eval(QStringLiteral("r.SetCaretPos(%1, %2); var x = {value: -1}, y = {value: -1}; "
                                      "r.GetCaretPos(x, y); [x.value, y.value, r.SelStart].join()")
                           .arg(c.X)
                           .arg(c.Y)),
                  c.Expected)
            << c.X << "," << c.Y;
}

// Controls on a form keep their alignment as the form is resized; a button
// with a ModalResult closes its modal form after its OnClick.
TEST_F(ScriptFormsTest, FormAlignmentAndModalResult)
{
    ASSERT_EQ(Eval("var f = new TForm(null); f.Caption = 'Demo'; f.Width = 400; f.Height = 300;"
                   "var top = new TPanel(f); top.Parent = f; top.Height = 40; top.Align = alTop;"
                   "var left = new TPanel(f); left.Parent = f; left.Width = 50; left.Align = alLeft;"
                   "var bottom = new TPanel(f); bottom.Parent = f; bottom.Height = 30; bottom.Align = alBottom;"
                   "var m = new TMemo(f); m.Parent = f; m.Align = alClient;"
                   "var ok = new TButton(f); ok.Parent = bottom; ok.Caption = 'OK'; ok.ModalResult = mrOk;"
                   "var clicks = []; ok.OnClick = function (Sender) { clicks.push(Sender.Caption); };"
                   "[m.Left, m.Top, m.Width, m.Height].join()"),
              "50,40,350,230");
    EXPECT_EQ(Eval("f.Width = 500; f.Height = 200; [m.Left, m.Top, m.Width, m.Height, bottom.Top].join()"),
              "50,40,450,130,170");
    EXPECT_EQ(Eval("m.Parent === null ? 'none' : m.Parent.Caption + '|' + ok.Parent.Height"), "Demo|30");
    EXPECT_EQ(Eval("[f.Visible, m.Visible].join()"), "false,true");

    QTimer::singleShot(0, [this] {
        auto *b = Host<TScriptButton>(QStringLiteral("ok"));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->Widget()->isVisible());
        static_cast<QAbstractButton *>(b->Widget())->click();
    });
    EXPECT_EQ(Eval("var events = []; f.OnShow = function (S) { events.push('show ' + S.Caption); };"
                   "f.OnClose = 'FormClosed'; function FormClosed(S) { events.push('close ' + S.ModalResult); };"
                   "var r = f.ShowModal(); [r, clicks.join(), f.Visible, events.join()].join()"),
              "1,OK,false,show Demo,close 1");
    // Closed otherwise, a modal form answers Cancel.
    QTimer::singleShot(0, [this] { Eval("f.Close()"); });
    EXPECT_EQ(Eval("f.ShowModal()"), "2");
}

// An error in an event is listed; a freed control raises on every member.
TEST_F(ScriptFormsTest, EventErrorsAndFreedControls)
{
    ASSERT_EQ(Eval("var f = new TForm(null); var e = new TEdit(f); e.Parent = f; var b = new TButton(f); "
                   "b.Parent = f; b.OnClick = function (Sender) { nothing.here(); }; b.Click(); 'clicked'"),
              "clicked");
    ASSERT_EQ(Output.size(), 1);
    EXPECT_TRUE(Output[0].contains(QStringLiteral("nothing"))) << Output[0].toStdString();
    // A function named by a string runs too.
    EXPECT_EQ(Eval("var got = ''; function Changed(Sender) { got = Sender.Text; } e.OnChange = 'Changed'; "
                   "e.Text = 'typed'; got"),
              "typed");
    EXPECT_EQ(Eval("f.Free(); e.Text"), "error: The object no longer exists.");
    EXPECT_EQ(Eval("b.Caption = 'x'"), "error: The object no longer exists.");
    EXPECT_EQ(Eval("var p = new TPanel(null); p.Parent = p").rfind("error:", 0), 0u);
    EXPECT_EQ(Eval("var q = new TPanel(null); q.Parent = 'nowhere'").rfind("error:", 0), 0u);
}

// Tree view items: added beside and below other nodes, counted top to
// bottom; a cleared node is gone; SetItemHeight sets every row's height.
TEST_F(ScriptFormsTest, TreeViewItemsAndItemHeight)
{
    const struct
    {
        const char *Code, *Expected;
    } cases[] = {
        {"var t = new TTreeView(null); var a = t.Items.Add(null, 'a'); t.Items.Count", "1"},
        {"var a1 = t.Items.AddChild(a, 'a1'); var a2 = t.Items.Add(a1, 'a2'); [a.Count, a2.Level, a2.Index].join()",
         "2,1,1"},
        {"var b = t.Items.Add(a, 'b'); [t.Items.Count, b.Level, b.Index].join()", "4,0,1"},
        {"[t.Items[0].Text, t.Items[1].Text, t.Items.Item(2).Text, t.Items.Item(3).Text].join()", "a,a1,a2,b"},
        {"a2.Parent.Text + a.Item(1).Text + (t.Items.Item(9) === null)", "aa2true"},
        {"a1.Text = 'first'; a1.Selected = true; t.Selected.Text", "first"},
        {"a1.Delete(); [a.Count, t.Items.Count].join()", "1,3"},
        {"a1.Text", "error: The object no longer exists."},
        {"t.Items.Clear(); t.Items.Count", "0"},
        {"b.Text", "error: The object no longer exists."},
        {"t.Items.AddChild(b, 'x')", "error: The object no longer exists."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Eval(QString::fromLatin1(c.Code)), c.Expected) << c.Code;

    ASSERT_EQ(Eval("var f = new TForm(null); t.Parent = f; t.Align = alClient; t.Items.Add(null, 'one'); "
                   "t.Items.Add(null, 'two'); f.Show(); t.SetItemHeight(30); t.ItemHeight"),
              "30");
    auto *tree = qobject_cast<QTreeWidget *>(Host<TScriptTreeView>(QStringLiteral("t"))->Widget());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(1)).height(), 30);
    EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(1)).top(), 30);
    Eval("t.SetItemHeight(0)");
    EXPECT_LT(tree->visualItemRect(tree->topLevelItem(0)).height(), 30);
}

// The image list's operations over its images, each followed by OnChange.
TEST_F(ScriptFormsTest, ImageListOperations)
{
    SetBitmap(QStringLiteral("red"), Filled(16, 16, Qt::red));
    SetBitmap(QStringLiteral("blue"), Filled(16, 16, Qt::blue));
    QImage strip = Filled(48, 16, Qt::green);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            strip.setPixelColor(x, y, Qt::yellow);
    SetBitmap(QStringLiteral("strip"), strip);
    SetBitmap(QStringLiteral("big"), Filled(32, 32, Qt::black));
    QImage mask = Filled(16, 16, Qt::black);
    mask.setPixelColor(0, 0, Qt::white);
    SetBitmap(QStringLiteral("mask"), mask);
    ASSERT_EQ(Eval("var il = new TImageList(null); var changes = 0; il.OnChange = function (S) { changes++; };"
                   "var out = new TBitmap(); il.Count"),
              "0");
    auto *il = Host<TScriptImageList>(QStringLiteral("il"));
    ASSERT_NE(il, nullptr);
    auto colorAt = [il](int I) { return I < il->Count() ? il->Images[I].pixelColor(8, 8) : QColor(); };

    const struct
    {
        const char *Code, *Expected;
    } cases[] = {
        {"il.Add(red, null)", "0"},
        {"il.Add(strip, null)", "1"},   // three images from one strip
        {"[il.Count, changes].join()", "4,2"},
        {"il.AddIcon(big)", "4"},       // scaled to 16 x 16
        {"il.Delete(9)", "error: Invalid image index 9"},
        {"il.Delete(4); il.Count", "4"},
        {"il.Move(0, 3); il.GetBitmap(3, out)", "true"},
        {"il.GetBitmap(4, out)", "false"},
        {"il.Insert(0, blue, null); il.Count", "5"},
        {"il.Replace(1, red, mask); il.Count", "5"},
        {"il.ReplaceMasked(2, blue, 0x00FF00); il.Count", "5"},
        {"il.InsertMasked(5, strip, 0x00FFFF); il.Count", "8"},
        {"il.Insert(9, red, null)", "error: Invalid image index 9"},
        {"var other = new TImageList(null); other.AddImage(il, 0) + '' + other.Count", "01"},
        {"other.AddImages(il); other.Count", "9"},
        {"var ic = new TIcon(); il.GetIcon(0, ic); [ic.Width, ic.Height].join()", "16,16"},
        {"il.InsertIcon(0, ic); il.ReplaceIcon(1, ic); il.Count", "9"},
        {"il.AddMasked(red, clDefault)", "9"},
        {"il.Add(5, null)", "error: A TBitmap or TIcon with a picture is expected."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Eval(QString::fromLatin1(c.Code)), c.Expected) << c.Code;
    // blue (inserted icon), blue (replaced icon), red with its masked corner,
    // blue (no green in it to mask), green, red (moved from the front), the
    // masked strip (green, yellow gone, green), red masked by its corner.
    ASSERT_EQ(il->Count(), 10);
    EXPECT_EQ(colorAt(0), QColor(Qt::blue));
    EXPECT_EQ(il->Images[2].pixelColor(0, 0).alpha(), 0);     // the mask's white pixel
    EXPECT_EQ(il->Images[2].pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(colorAt(3), QColor(Qt::blue));                    // no green in it to mask
    EXPECT_EQ(colorAt(4), QColor(Qt::green));
    EXPECT_EQ(colorAt(5), QColor(Qt::red));                     // moved from the front
    EXPECT_EQ(colorAt(6), QColor(Qt::green));
    EXPECT_EQ(colorAt(7).alpha(), 0);                           // yellow masked
    EXPECT_EQ(colorAt(9).alpha(), 0);                           // red by its corner pixel
    EXPECT_EQ(Eval("out.Width"), "16");

    // Drawing on a canvas, grayed when disabled.
    QImage target = Filled(40, 20, Qt::white);
    {
        QPainter p(&target);
        auto *canvas = new TScriptCanvas;
        canvas->Bind(&p);
        PS->Engine()->globalObject().setProperty(QStringLiteral("canvas"), PS->Wrap(canvas, true));
        EXPECT_EQ(Eval("il.Draw(canvas, 0, 0, 5, true); il.Draw(canvas, 20, 0, 5, false); 'drawn'"), "drawn");
        canvas->Release();
    }
    EXPECT_EQ(target.pixelColor(8, 8), QColor(Qt::red));
    const QColor grey = target.pixelColor(28, 8);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_NE(grey, QColor(Qt::white));

    const int before = Eval("changes").empty() ? 0 : std::stoi(Eval("changes"));
    EXPECT_EQ(Eval("il.SetSize(16, 16); il.Count"), "10");   // the same size keeps the images
    EXPECT_EQ(Eval("il.SetSize(24, 24); [il.Count, il.Width, il.Height].join()"), "0,24,24");
    EXPECT_EQ(Eval("il.Add(red, null); il.Clear(); changes"), std::to_string(before + 3));
}

// Filters as the dialog's name filters.
TEST(ScriptOpenDialogFilter, NameFilters)
{
    const struct
    {
        const char *Filter;
        QStringList Expected;
    } cases[] = {
        {"", {}},
        {"Text files|*.txt", {"Text files (*.txt)"}},
        {"Web pages (*.htm;*.html)|*.htm;*.html|All files|*.*",
         {"Web pages (*.htm *.html)", "All files (*.*)"}},
        {"Odd|", {"Odd ()"}},
        {"Dangling", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TScriptOpenDialog::NameFilters(QString::fromLatin1(c.Filter)), c.Expected) << c.Filter;
}

// The open dialog is the program's own: a name that is not UTF-8 comes
// back with its bytes, in FileName and in Files.
TEST_F(ScriptFormsTest, OpenDialogKeepsTheBytesOfNames)
{
    const QByteArray dir = FileNameBytes(FDir.path());
    for (const QByteArray &n : {QByteArray("/caf\xE9.txt"), QByteArray("/b.txt"), QByteArray("/c.html")}) {
        const int fd = ::open((dir + n).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    PS->Engine()->globalObject().setProperty(QStringLiteral("dir"), FDir.path());
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFileChooser *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTreeView *v = d->FileListView();
        QAbstractItemModel *m = v->model();
        // The folder is read on a worker.
        EXPECT_TRUE(QTest::qWaitFor([m] { return m->rowCount() > 0; }, 5000));
        QStringList listed;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString name = m->index(r, 0).data().toString();
            listed << name;
            if (name != u"b.txt")
                v->selectionModel()->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // The filter chosen by FilterIndex shows the text files only.
        EXPECT_EQ(listed.size(), 2) << listed.join(u',').toStdString();
        d->accept();
    });
    ASSERT_EQ(Eval("var d = new TOpenDialog(null); d.InitialDir = dir; d.Filter = 'Pages|*.html|Text|*.txt';"
                   "d.FilterIndex = 2; d.Execute()"),
              "true");
    EXPECT_EQ(Eval("[d.Files().Count, d.FilterIndex].join()"), "1,2");
    const QString chosen = PS->Engine()->evaluate(QStringLiteral("d.FileName")).toString();
    EXPECT_EQ(FileNameBytes(chosen), dir + "/caf\xE9.txt");
    EXPECT_EQ(PS->Engine()->evaluate(QStringLiteral("d.Files().Strings(0)")).toString(), chosen);

    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    EXPECT_EQ(Eval("[d.Execute(), d.Files().Count].join()"), "false,1");
    // The temporary folder cannot remove a name that is not UTF-8.
    ::unlink((dir + "/caf\xE9.txt").constData());
}
