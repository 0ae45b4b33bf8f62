/*
 * Test fixture that saves the markup and editor settings, sets fixed test values, and sends Shift,
 * the markup clock and the input prompt through members the test controls. TearDown restores all
 * of these. SetUp binds the markup, CSS and preview commands into Actions, so Run can execute them
 * by name. OpenWith turns a marked-up string into an open document with the caret or selection
 * placed, and Shown writes the active editor back in the same notation. Tests can therefore
 * compare the text before and after a command as plain strings.
 */
#pragma once
#include "../../../documents/ui/tests/docwindowfixture.h"

#include "cmd_css.h"
#include "cmd_markup.h"
#include "cmd_preview.h"
#include "constants.h"
#include "dataactions.h"
#include "editprocs.h"
#include "qf_editor.h"

#include "easyedit.h"

#include <deque>
#include <string>

// Texts compared as UTF-8 so a failure prints them readably.
inline std::string Std(const QString &S) { return S.toStdString(); }

// A document window host with the markup and CSS commands bound, Shift,
// the clock and the input box under the test's control.
class CommandWindowTest : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // Saved so TearDown can write them back; HTMLSpec, UpperCaseTags and UpperCaseTagNames are
        // saved but left as they are, so a test that depends on them sets them itself.
        FSpec = HTMLSpec;
        FUseDoctype = UseDoctype;
        FUpper = UpperCaseTags;
        FUpperNames = UpperCaseTagNames;
        FTabs = TabsToSpaces;
        FIndent = BlockIndent;
        UseDoctype = false;
        TabsToSpaces = true;
        BlockIndent = 2;
        ShiftKeyDownHook = [this] { return Shift; };
        MarkupClockHook = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7)); };
        // Every prompt is logged in Inputs as "Caption/Prompt", even when no answer is queued;
        // answers are used front first, and an empty queue returns false as if the user cancelled.
        MarkupInputHook = [this](const QString &Caption, const QString &Prompt, QString &Value) {
            Inputs << Caption + u'/' + Prompt;
            if (InputAnswers.empty())
                return false;
            Value = InputAnswers.front();
            InputAnswers.pop_front();
            return true;
        };
        BindMarkupCommands(Actions);
        BindCssCommands(Actions);
        BindPreviewCommands(Actions);
    }
    void TearDown() override
    {
        HTMLSpec = FSpec;
        UseDoctype = FUseDoctype;
        UpperCaseTags = FUpper;
        UpperCaseTagNames = FUpperNames;
        TabsToSpaces = FTabs;
        BlockIndent = FIndent;
        // The hooks capture this, so they are cleared before the fixture goes away.
        ShiftKeyDownHook = nullptr;
        MarkupClockHook = nullptr;
        MarkupInputHook = nullptr;
        DocWindowTest::TearDown();
    }

    // Opens a document named Name holding Text ("\n" line breaks, "|" the
    // caret, "[" "]" the selection).
    // Brackets stay text without Selection.
    TChildForm *OpenWith(const QString &Name, const QString &Text, bool Selection = true)
    {
        QString t = Text;
        // Only the first '[' and the first ']' count; a ']' before the '[' leaves both as text.
        const qsizetype a = Selection ? t.indexOf(u'[') : -1, b = Selection ? t.indexOf(u']') : -1;
        int selFrom = -1, selTo = -1;
        if (a >= 0 && b > a) {
            // The later bracket is removed first so the index of '[' stays valid; the selection
            // end then moves down by one, e.g. "a[bc]d" gives a=1, b=4, text "abcd", selFrom=1,
            // selTo=3.
            t.remove(b, 1);
            t.remove(a, 1);
            selFrom = int(a);
            selTo = int(b - 1);
        }
        // The caret is searched for after the brackets are stripped, so its index refers to the
        // stripped text; it is ignored when a selection was given.
        const qsizetype c = t.indexOf(u'|');
        int caret = 0;
        if (c >= 0) {
            t.remove(c, 1);
            caret = int(c);
        }
        TChildForm *w = Open(Name, t.toUtf8());
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        TEasyEdit *e = GetActiveEditor();
        EXPECT_NE(e, nullptr);
        // Editor offsets count each line break as two characters (Shown joins lines with "\r\n"),
        // so each '\n' before index i adds one: index 4 in "ab\ncd" becomes 5.
        auto flat = [&t](int i) { return int(i + t.left(i).count(u'\n')); };
        if (selFrom >= 0) {
            e->SetSelStart(flat(selFrom));
            e->SetSelLength(flat(selTo) - flat(selFrom));
        } else {
            e->SetSelStart(flat(caret));
        }
        return w;
    }

    // The active editor's text with "|" at the caret, or "[" "]" around the
    // selection.
    static QString Shown(bool Selection = true)
    {
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return QStringLiteral("<no editor>");
        QStringList l;
        for (int i = 0; i < e->LineCount(); ++i)
            l << e->Lines()->GetStr(i);
        // Joined with CRLF so SelStart and SelLength index this string directly; the line breaks
        // go back to '\n' only after the markers are placed.
        QString text = l.join(QStringLiteral("\r\n"));
        const int s = e->SelStart(), n = e->SelLength();
        // An empty selection, or Selection false, shows only the caret.
        if (n > 0 && Selection)
            text = text.left(s) + u'[' + text.mid(s, n) + u']' + text.mid(s + n);
        else
            text = text.left(s) + u'|' + text.mid(s);
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    bool Run(const QString &Name)
    {
        TAction *a = Actions.FindAction(Name);
        EXPECT_NE(a, nullptr) << Name.toStdString();
        // A missing action fails the expectation and returns false without executing anything.
        return a && a->Execute();
    }

    TDataActions Actions;
    bool Shift = false;
    QStringList Inputs;
    std::deque<QString> InputAnswers;
    // Values taken in SetUp and written back in TearDown; their initializers are always
    // overwritten.
    QString FSpec;
    bool FUseDoctype = true, FUpper = false, FUpperNames = false, FTabs = true;
    int FIndent = 4;
};
