/*
 * A fake document window, a prompt recorder and a fixture give the document tests the program's
 * collaborators without widgets. TFakeWindow implements IDocumentWindow with public fields and
 * counters; windows built from one source and registry are views of the same text, and
 * SharingViews finds them through that registry. TPromptRecorder puts lambdas into the global
 * DocumentPromptHook and RaiseDocumentSignalHook, answering prompts from a queue and logging
 * signals. TDocumentsTest resets the hooks and snapshots the global settings in SetUp, then puts
 * them back and resets the hooks again in TearDown. Install must therefore run inside a test,
 * after SetUp, and the recorder must outlive any code that can still prompt.
 */
#pragma once
// Shared pieces of the documents tests: a document window without widgets,
// a recorder for prompts and plug-in signals, and small file helpers.
#include "constants.h"
#include "docloader.h"
#include "docwindow.h"
#include "easysource.h"
#include "hooks.h"
#include "myunicode.h"
#include "savemarkers.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

// One view of a document; views made with the same source share it.
class TFakeWindow : public QObject, public IDocumentWindow
{
public:
    // A null Source or Registry gets a fresh one, so a window made alone shares with nobody. The
    // registry holds raw pointers, so each window adds itself here and removes itself in its
    // destructor, and SharingViews never meets a destroyed view.
    explicit TFakeWindow(std::shared_ptr<TEasyEditSource> Source = nullptr,
                         std::shared_ptr<QList<IDocumentWindow *>> Registry = nullptr)
        : FSource(Source ? Source : std::make_shared<TEasyEditSource>()),
          FRegistry(Registry ? Registry : std::make_shared<QList<IDocumentWindow *>>())
    {
        FRegistry->append(this);
    }
    ~TFakeWindow() override { FRegistry->removeAll(this); }

    // A second view of the same text source.
    std::unique_ptr<TFakeWindow> Split()
    {
        // Name, caption, age and encoding are copied; counters, Dirty and View start afresh in the
        // new view.
        auto view = std::make_unique<TFakeWindow>(FSource, FRegistry);
        view->Name = Name;
        view->CaptionText = CaptionText;
        view->Age = Age;
        view->Encoding = Encoding;
        return view;
    }

    TCustomEasyEditSource &Source() override { return *FSource; }
    QObject *DocumentObject() override { return this; }
    QString FileName() const override { return Name; }
    void SetFileName(const QString &N) override { Name = N; }
    QString Caption() const override { return CaptionText; }
    void SetCaption(const QString &C) override { CaptionText = C; }
    TFileAge FileAge() const override { return Age; }
    void SetFileAge(const TFileAge &A) override { Age = A; }
    const TEncoding *TextEncoding() const override { return Encoding; }
    void SetTextEncoding(const TEncoding *E) override { Encoding = E; }
    void SetFlagIsDirty(bool D) override { Dirty = D; }
    // Views match by the address of their source, so the list always includes this window itself.
    QList<IDocumentWindow *> SharingViews() override
    {
        QList<IDocumentWindow *> r;
        for (IDocumentWindow *w : *FRegistry)
            if (&w->Source() == FSource.get())
                r.append(w);
        return r;
    }
    // Every call is counted; with no SaveAsAnswer set, saving as reports failure.
    bool SaveFileAs(bool) override
    {
        ++SaveAsCalls;
        return SaveAsAnswer ? SaveAsAnswer(*this) : false;
    }
    void UpdateDocumentPanel(int) override { ++PanelUpdates; }
    void InitDocType(bool ResetParser) override { DocTypeInits.push_back(ResetParser); }
    void RestartSyntaxCheckAfterSave() override { ++SyntaxRestarts; }
    void SetShouldCloseAfterFtpSave(bool V) override { CloseAfterFtp = V; }
    void DisableWordWrapForHugeLine() override { HugeWrapOff = true; }
    void ManageActions(bool) override { ++ActionUpdates; }
    void ShowWindow() override { ++Shows; }
    TDocumentViewState ViewState() const override { return View; }
    // The caret is always taken; a negative FirstLine or SelStart leaves the current scroll
    // position or selection unchanged.
    void RestoreViewState(const TDocumentViewState &S) override
    {
        View.Caret = S.Caret;
        if (S.FirstLine >= 0) {
            View.FirstLine = S.FirstLine;
            View.FirstColumn = S.FirstColumn;
        }
        if (S.SelStart >= 0) {
            View.SelStart = S.SelStart;
            View.SelLength = S.SelLength;
        }
        ++ViewRestores;
    }

    QString Name;
    QString CaptionText;
    TFileAge Age;
    const TEncoding *Encoding = nullptr;
    bool Dirty = false;
    bool CloseAfterFtp = false;
    bool HugeWrapOff = false;
    int SaveAsCalls = 0;
    int PanelUpdates = 0;
    int SyntaxRestarts = 0;
    int ActionUpdates = 0;
    int Shows = 0;
    int ViewRestores = 0;
    std::vector<bool> DocTypeInits;
    TDocumentViewState View;
    // Decides the result of SaveFileAs and may change the window, for instance its Name, before
    // answering.
    std::function<bool(TFakeWindow &)> SaveAsAnswer;

private:
    // Shared with every Split view; FRegistry is shared the same way so that all of them see one
    // another.
    std::shared_ptr<TEasyEditSource> FSource;
    std::shared_ptr<QList<IDocumentWindow *>> FRegistry;
};

// Answers prompts from a queue (then with Fallback) and keeps what was
// asked; records plug-in signals.
struct TPromptRecorder
{
    struct TAsked
    {
        TDocPromptKind Kind;
        QString Text;
        int Buttons;
    };
    std::vector<TAsked> Asked;
    // Consumed from the front, one per prompt; once empty, every prompt gets Fallback, which
    // defaults to No.
    std::vector<TDocPromptButton> Answers;
    TDocPromptButton Fallback = dpbNo;
    std::vector<QString> Signals;

    void Install()
    {
        // Captures this, so the recorder must outlive every prompt or signal until
        // ResetDocumentHooks runs in TearDown.
        DocumentPromptHook = [this](TDocPromptKind Kind, const QString &Text, int Buttons) {
            Asked.push_back({Kind, Text, Buttons});
            if (!Answers.empty()) {
                const TDocPromptButton b = Answers.front();
                Answers.erase(Answers.begin());
                return b;
            }
            return Fallback;
        };
        RaiseDocumentSignalHook = [this](const QString &Name, QObject *) { Signals.push_back(Name); };
    }
    int Count(const QString &Signal) const { return int(std::count(Signals.begin(), Signals.end(), Signal)); }
};

// Settings the documents read, put back after each test.
class TDocumentsTest : public ::testing::Test
{
protected:
    // Hooks are reset before the settings are copied, so each test starts with no recorder
    // installed and may change any of the copied globals freely.
    void SetUp() override
    {
        ResetDocumentHooks();
        FOnChanged = OnChanged;
        FTextFormat = TextFormat;
        FBackups = Backups;
        FBackupDir = BackupDir;
        FAnsiUtf8 = AnsiUtf8;
        FWordWrap = WordWrap;
        FDefaultEncoding = DefaultEncoding;
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override
    {
        OnChanged = FOnChanged;
        TextFormat = FTextFormat;
        Backups = FBackups;
        BackupDir = FBackupDir;
        AnsiUtf8 = FAnsiUtf8;
        WordWrap = FWordWrap;
        DefaultEncoding = FDefaultEncoding;
        ResetDocumentHooks();
    }

    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    // A failed ASSERT here returns only from this helper, so the calling test goes on with the
    // file missing or short.
    static void WriteBytes(const QString &File, const QByteArray &Bytes)
    {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(Bytes), Bytes.size());
    }
    static QByteArray ReadBytes(const QString &File)
    {
        QFile f(File);
        // Returning "<unreadable>" rather than an empty array keeps a missing file from matching
        // an expected empty content.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<unreadable>");
        return f.readAll();
    }
    // Opens File into Window as the document window would.
    static bool Open(TFakeWindow &Window, const QString &File)
    {
        // Loads with LF line breaks into the window's shared source; the name, caption, encoding
        // and age are set only when loading succeeds.
        TDocumentLoadInfo info;
        if (!LoadDocumentFile(File, Window.Source().Strings(), info, TEasyLineBreak::lbLF))
            return false;
        Window.Name = File;
        Window.CaptionText = File;
        Window.Encoding = info.Encoding;
        Window.Age = GetFileAge(File);
        return true;
    }

    QTemporaryDir Dir;

private:
    // Copies of the globals taken in SetUp and written back in TearDown.
    int FOnChanged = 0, FTextFormat = 0, FDefaultEncoding = 0;
    bool FBackups = false, FAnsiUtf8 = false, FWordWrap = false;
    QString FBackupDir;
};
