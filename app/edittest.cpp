// The editor test window: opens the files named on the command line, one
// editor control per tab, each highlighted by the definition of its file
// type, and saves the current tab with Ctrl+S in the encoding and with the
// line breaks it was read with.
//
//   edittest [--dark] [--screenshot PNG [--size WxH]] [--resave] FILE...
//
// --screenshot paints the window off-screen into PNG and quits (exit code 0
// when the file was written); --dark uses the dark colours; --resave saves
// every file as Ctrl+S would and quits.
#include "appfolders.h"
#include "programfolder.h"
#include "constants.h"
#include "easyeditwidget.h"
#include "filetypes.h"
#include "myunicode.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "services.h"
#include "textfile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeySequence>
#include <QMainWindow>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Document
{
    QString FileName;
    const TEncoding *Encoding = nullptr;
    bool TrailingBreak = true;
    QString Break = QStringLiteral("\n");
    TEasyEditWidget *Widget = nullptr;
};

// The shared parsers of the ten file kinds.
struct Parsers
{
    std::vector<std::unique_ptr<TEasyEditorParser>> Owned;
    Parsers()
    {
        TEasyEditorParser **fields[] = {&DataMain.HTMLParser, &DataMain.CSSParser, &DataMain.SassParser,
                                       &DataMain.LessParser, &DataMain.JSParser, &DataMain.PHPParser,
                                       &DataMain.XMLParser, &DataMain.TxtParser, &DataMain.SVGParser,
                                       &DataMain.MarkdownParser};
        for (TEasyEditorParser **field : fields) {
            Owned.push_back(std::make_unique<TEasyEditorParser>());
            *field = Owned.back().get();
        }
        InitFileTypes();
    }
    // The parser of a file's type with its rules read, or null.
    TEasyEditorParser *ForFile(const QString &FileName)
    {
        const int docType = GetDocTypeForFile(FileName);
        for (const TSupportedFileType &t : SupportedFileTypes)
            if (t.DocType == docType && t.ParserDataIndex >= 0 && t.ParserDataIndex < ParserList.size()) {
                TEasyEditorParser *p = ParserList[t.ParserDataIndex].Parser;
                if (p)
                    InitParserScript(*p);
                return p;
            }
        return nullptr;
    }
};

void ApplyColours(TEasyEditWidget &w, bool dark)
{
    TEasyEdit &e = w.Editor();
    if (!dark) {
        e.SetColor(0xFFFFFF);
        e.SetFontColor(0x000000);
        TEasyBrush brush = e.Gutter()->Brush();
        brush.Color = 0xF0F0F0;
        e.Gutter()->SetBrush(brush);
        e.LineNumbers()->SetColor(0x808080);
        e.LineNumbers()->SetBackColor(0xF7F7F7);
        return;
    }
    e.SetColor(0x202020); // the dark token background
    e.SetFontColor(0xD4D4D4);
    TEasyBrush brush = e.Gutter()->Brush();
    brush.Color = 0x383838;
    e.Gutter()->SetBrush(brush);
    e.Gutter()->SetBackColor(0x202020);
    e.LineNumbers()->SetColor(0x9A9A9A);
    e.LineNumbers()->SetBackColor(0x303030);
    TEasyPen pen = e.Margin()->Pen();
    pen.Color = 0x505050;
    e.Margin()->SetPen(pen);
    e.Colors()->SetSelBackColor(0x6F4A26);
    e.Colors()->SetSelColor(0xFFFFFF);
}

class TEditTestWindow : public QMainWindow
{
public:
    TEditTestWindow(bool Dark) : FDark(Dark)
    {
        setWindowTitle(QStringLiteral("Vellumo editor test"));
        FTabs = new QTabWidget(this);
        FTabs->setDocumentMode(true);
        setCentralWidget(FTabs);
        auto *save = new QShortcut(QKeySequence::Save, this);
        connect(save, &QShortcut::activated, this, [this] { SaveCurrent(); });
    }

    bool Open(const QString &FileName)
    {
        Document d;
        d.FileName = FileName;
        QString text;
        try {
            bool detected = false;
            text = ReadTextFileEx(FileName, d.Encoding, detected, true);
        } catch (const std::exception &ex) {
            std::fprintf(stderr, "edittest: %s: %s\n", qPrintable(FileName), ex.what());
            return false;
        }
        AddDocument(d, text, QFileInfo(FileName).fileName());
        return true;
    }

    // An empty, unnamed document in UTF-8 with LF breaks; Ctrl+S asks for a name.
    void OpenNew()
    {
        Document d;
        d.Encoding = NoBOMUtf8Encoding;
        AddDocument(d, QString(), QStringLiteral("Untitled"));
    }

    void AddDocument(Document d, const QString &text, const QString &title)
    {
        const QString &FileName = d.FileName;
        d.TrailingBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
        // The text's first line break is the document's.
        const qsizetype br = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (br >= 0)
            d.Break = text.mid(br, 2) == QLatin1String("\r\n") ? QStringLiteral("\r\n") : QString(text[br]);
        auto *w = new TEasyEditWidget(FTabs);
        TEasyEdit &e = w->Editor();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        e.SetFont(font);
        ApplyColours(*w, FDark);
        e.SetScrollBars(TEasyScrollStyle::ssBoth);
        e.SetWantTabs(true);
        e.LineNumbers()->SetVisible(true);
        e.LineNumbers()->SetStartFrom(1);
        e.Margin()->SetPosition(80);
        e.SetOptions(e.Options() | eoHighlightBrackets | eoThumbTracking);
        e.SetOptions2(e.Options2() | eoMinimap);
        TEasyEditorParser *parser = FParsers.ForFile(FileName);
        e.SetParser(parser);
        ApplyColours(*w, FDark);
        // Tabs stay tabs: a saved file changes only where it was edited.
        e.SetSourceOptions(e.SourceOptions() | srLeaveTabs);
        e.EditSource()->Strings().SetCapacity(int(text.count(u'\n')) + 1);
        e.EditSource()->Strings().SetText(text);
        e.EditSource()->SetFileName(FileName);
        e.EditSource()->SetModified(false);
        e.EditSource()->JumpTo(0, 0);
        d.Widget = w;
        FDocs.push_back(d);
        FTabs->addTab(w, title);
    }

    bool SaveCurrent() { return Save(FTabs->currentIndex()); }
    int Count() const { return int(FDocs.size()); }

    bool Save(int i)
    {
        if (i < 0 || i >= int(FDocs.size()))
            return false;
        Document &d = FDocs[size_t(i)];
        if (d.FileName.isEmpty()) {
            d.FileName = QFileDialog::getSaveFileName(this, windowTitle());
            if (d.FileName.isEmpty())
                return false;
            FTabs->setTabText(i, QFileInfo(d.FileName).fileName());
        }
        TEasyStrings &lines = d.Widget->Editor().EditSource()->Strings();
        // Each line keeps its own break; the last one only when the file had it.
        QString text;
        const auto brk = [](TEasyLineBreak b) {
            return b == TEasyLineBreak::lbCRLF ? QStringLiteral("\r\n")
                                               : b == TEasyLineBreak::lbCR ? QStringLiteral("\r") : QStringLiteral("\n");
        };
        for (int n = 0; n < lines.Count(); ++n) {
            text += lines.GetStr(n);
            if (n + 1 < lines.Count() || d.TrailingBreak) {
                const uint8_t kind = lines.Item(n).FLineBreakKind;
                text += kind == 0 ? d.Break : brk(TEasyLineBreak(kind - 1));
            }
        }
        if (!WriteTextFile(text, d.FileName, d.Encoding)) {
            QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot save %1").arg(d.FileName));
            return false;
        }
        d.Widget->Editor().EditSource()->SetJustSaved();
        statusBar()->showMessage(QStringLiteral("Saved %1").arg(d.FileName), 3000);
        return true;
    }

    TEasyEditWidget *Current() const { return FDocs.empty() ? nullptr : FDocs[size_t(FTabs->currentIndex())].Widget; }

private:
    bool FDark;
    QTabWidget *FTabs;
    Parsers FParsers;
    std::vector<Document> FDocs;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool dark = false, resave = false;
    QString shot;
    QSize size(1000, 640);
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--resave")) {
            resave = true;
        } else if (args[i] == QLatin1String("--dark")) {
            dark = true;
        } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            shot = args[++i];
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(u'x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else {
            files << args[i];
        }
    }
    if (dark)
        DarkThemeActiveHook = [] { return true; };
    // Token colours of the light or dark scheme, as the program sets them.
    InstallParserStylesHook();
    TEditTestWindow window(dark);
    bool any = false;
    for (const QString &f : files)
        any |= window.Open(f);
    if (!files.isEmpty() && !any) {
        std::fprintf(stderr, "usage: edittest [--dark] [--screenshot PNG [--size WxH]] [--resave] [FILE...]\n");
        return 2;
    }
    if (files.isEmpty())
        window.OpenNew();
    window.resize(size);
    if (resave) {
        // What Ctrl+S does, for the tests: save every tab unchanged.
        bool ok = true;
        for (int i = 0; i < window.Count(); ++i)
            ok &= window.Save(i);
        return ok ? 0 : 1;
    }
    if (!shot.isEmpty()) {
        window.show();
        if (TEasyEditWidget *w = window.Current())
            w->setFocus();
        app.processEvents();
        const bool ok = window.grab().save(shot);
        return ok ? 0 : 1;
    }
    window.show();
    return app.exec();
}
