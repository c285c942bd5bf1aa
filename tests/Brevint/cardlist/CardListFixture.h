/*
 * Test fixture for the card list. Start builds the emulated consoles, reads each card unless told
 * not to, then creates the main window. It hands the window the consoles' recording prompt and
 * makes the first console current, so the list fills from that console's card. The helpers find
 * rows by exact name anywhere in the tree and drive the list with synthetic mouse and key events.
 * TearDown destroys the window before the consoles whose prompt it holds, and Project builds a
 * project record from a name, a date, a time and a locked flag.
 */
#pragma once

#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "tests/support/widgets/WidgetConsoles.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <QTest>

#include <memory>

// A main window over emulated consoles whose card the first console's list
// shows; the window's prompts are the recording ones.
class CardListFixture : public testing::Test
{
protected:
    void Start(std::vector<CEmulatedConsoleConfig> consoles = {CEmulatedConsoleConfig{}}, bool readCard = true)
    {
        // The size is taken before the vector is moved into the consoles.
        const std::size_t count = consoles.size();
        m_consoles = std::make_unique<CWidgetConsoles>(std::move(consoles));
        // With readCard false the cards stay unread, so the list has nothing to show.
        if (readCard)
            for (std::size_t device = 0; device < count; ++device)
                m_consoles->ReadCard(static_cast<int>(device));
        m_window = std::make_unique<CMainWindow>();
        m_window->setPrompt(&m_consoles->Prompt());
        // An empty console list leaves the window without a current mixer.
        if (count > 0)
            m_window->setCurrentMixer(m_consoles->Token(0));
        List().show();
    }

    void TearDown() override
    {
        m_window.reset();
        m_consoles.reset();
    }

    CCFListView& List() { return *m_window->cardList(); }
    CEmulatedConsole& Console(int device = 0) { return m_consoles->Console(device); }
    RecordingPrompt& Prompt() { return m_consoles->Prompt(); }

    // The project row with that name, or null.
    QTreeWidgetItem* Row(const QString& name)
    {
        // MatchRecursive is needed because projects are children of the root row; if names repeat,
        // the first match is returned.
        const QList<QTreeWidgetItem*> rows = List().findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return rows.isEmpty() ? nullptr : rows.front();
    }

    void Select(std::initializer_list<const char*> names)
    {
        List().clearSelection();
        for (const char* name : names)
            if (QTreeWidgetItem* row = Row(QString::fromLatin1(name)))
                row->setSelected(true);
    }

    QPoint CentreOf(QTreeWidgetItem* row) { return List().visualItemRect(row).center(); }

    void Click(QTreeWidgetItem* row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(List().viewport(), button, {}, CentreOf(row));
    }

    void Key(Qt::Key key) { QTest::keyClick(&List(), key); }

    // The inline rename editor is a QLineEdit child of the viewport; this is null while no edit is
    // open.
    QLineEdit* Editor() { return List().viewport()->findChild<QLineEdit*>(); }

    // Types the name into the open editor and commits it.
    void CommitRename(const QString& name)
    {
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // processEvents lets the commit run, and the DeferredDelete pass carries out pending
        // deferred deletions such as the closed editor's, so Editor() becomes null again. Pump
        // then carries any rename request to the console.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_consoles->Pump();
    }

    std::unique_ptr<CWidgetConsoles> m_consoles;
    std::unique_ptr<CMainWindow> m_window;
};

inline CEmulatedProject Project(const char* name, int year, int month, int day, int hour, int minute,
                                bool locked = false)
{
    CEmulatedProject project;
    project.name = name;
    project.year = year;
    project.month = month;
    project.day = day;
    project.hour = hour;
    project.minute = minute;
    project.locked = locked;
    return project;
}
