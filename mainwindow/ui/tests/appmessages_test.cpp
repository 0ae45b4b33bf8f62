// The application key filter: Ctrl+Tab switches documents only with the
// focus inside the active document, and the code view keys only in a document
// window that is itself the active window.
#include "appmessages.h"
#include "dataactions.h"
#include "smallforms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

class KeyFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_actions.Bind(ActionId::ActTabNext, [this](TAction &) { m_ran << QStringLiteral("next"); });
        m_actions.Bind(ActionId::ActTabPrevious, [this](TAction &) { m_ran << QStringLiteral("previous"); });
        auto *layout = new QVBoxLayout(&m_main);
        m_document = new QWidget(&m_main);
        m_editor = new QLineEdit(m_document);
        m_panel = new QLineEdit(&m_main);
        layout->addWidget(m_document);
        layout->addWidget(m_panel);
        m_filter.MainWindow = [this] { return &m_main; };
        m_filter.ActiveDocument = [this]() -> QWidget * { return m_hasDocument ? m_document : nullptr; };
        m_filter.PreviousCodeView = [this] { m_ran << QStringLiteral("previous view"); };
        m_filter.NextCodeView = [this] { m_ran << QStringLiteral("next view"); };
        m_filter.Install();
        m_main.show();
        QApplication::setActiveWindow(&m_main);
        QApplication::processEvents();
    }

    TDataActions m_actions;
    TAppMessageFilter m_filter;
    QWidget m_main;
    QWidget *m_document;
    QLineEdit *m_editor;
    QLineEdit *m_panel;
    bool m_hasDocument = true;
    QStringList m_ran;
};

TEST_F(KeyFilter, CtrlTabSwitchesDocumentsOnlyFromInsideTheDocument)
{
    m_editor->setFocus();
    QTest::keyClick(m_editor, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(m_editor, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_ran, (QStringList{QStringLiteral("next"), QStringLiteral("previous")}));
    // A docked tool panel keeps the key.
    m_panel->setFocus();
    QTest::keyClick(m_panel, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_ran.size(), 2);
    // Without a document, or before the main window exists, nothing happens.
    m_hasDocument = false;
    m_editor->setFocus();
    QTest::keyClick(m_editor, Qt::Key_Tab, Qt::ControlModifier);
    m_hasDocument = true;
    m_filter.MainWindow = [] { return nullptr; };
    QTest::keyClick(m_editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_ran.size(), 2);
}

TEST_F(KeyFilter, CodeViewKeysInADocumentWindowOfItsOwn)
{
    // Docked in the main window: the view keys are not taken here.
    m_editor->setFocus();
    QTest::keyClick(m_editor, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(m_ran.isEmpty());
    // A document window that is the active window itself.
    QWidget window;
    auto *edit = new QLineEdit(&window);
    m_filter.ActiveDocument = [&]() -> QWidget * { return &window; };
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier); // Shift is not in the key
    EXPECT_EQ(m_ran, (QStringList{QStringLiteral("next view"), QStringLiteral("previous view")}));
}

TEST_F(KeyFilter, FloatingWindowsSwitchDocumentsToo)
{
    TfmFloating floating;
    auto *doc = new QWidget(floating.FloatDockSite());
    auto *edit = new QLineEdit(doc);
    m_filter.ActiveDocument = [&]() -> QWidget * { return doc; };
    floating.show();
    QApplication::setActiveWindow(&floating);
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("next")});
}

} // namespace
