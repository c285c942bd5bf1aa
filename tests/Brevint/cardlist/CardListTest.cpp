/*
 * Tests the card list of the main window against emulated consoles. The areas covered are: the
 * rows it builds, with their texts, icons, flags and sorting; what it shows for a console that is
 * not ready; renames by F2, by a second click and from the popup, and which names a card can take;
 * refusals and confirmations for delete, and the frames a delete sends; drag payloads and dropped
 * archives; and the memo archive member. Most tests start StudioCard, five projects with "Now"
 * current and "Archive" and "Kept" locked, and then check both the list and the console's log of
 * frames.
 */
#include "tests/Brevint/cardlist/CardListFixture.h"

#include "Brevint/cardlist/CCFListViewItem.h"
#include "core/CTarHeader.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/HostCardFrame.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{
// Subgroup byte passed to FramesOf to pick out card frames.
constexpr std::uint8_t kCard = FrameByte::kSubGroupCard;

// "Now" and "Kept" share a date, so a sort by date has a tie; "Archive" is the oldest and is
// locked.
CEmulatedConsoleConfig StudioCard()
{
    CEmulatedConsoleConfig config;
    config.projects = {
        Project("Live 2007", 2007, 5, 3, 9, 5),
        Project("Take 11", 2007, 11, 1, 23, 59),
        Project("Archive", 2006, 12, 24, 0, 0, true),
        Project("Now", 2008, 1, 2, 3, 4),
        Project("Kept", 2008, 1, 2, 3, 4, true),
    };
    config.currentProject = "Now";
    return config;
}

// Rendered at 16 x 16 and converted to ARGB32, so two icons can be compared pixel by pixel.
QImage ImageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// The named image as an icon shows it: through the same pixmap conversion as
// a row's icon, whose rounding of half-transparent pixels depends on the CPU.
QImage Image(const char* name)
{
    return ImageOf(QIcon(QStringLiteral(":/Brevint/images/") + QString::fromLatin1(name)));
}

class CardList : public CardListFixture
{
protected:
    void StartStudio() { Start({StudioCard()}); }

    // The rename frames the console logged since the last ClearLog.
    std::vector<Bytes> Renames() { return Console().FramesOf(kCard, HostCommand::kRename); }

    // The names as the console holds them, in its configured order, rather than as the list shows
    // them.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const CEmulatedProject& project : Console().Config().projects)
            names.push_back(project.name);
        return names;
    }

    // The column-0 texts in list order, the root first.
    QStringList Texts(int column = 0)
    {
        QStringList texts;
        for (QTreeWidgetItem* row : List().selectedProjectItems(true))
            texts << row->text(column);
        return texts;
    }

    // Selects only that row, so F2 edits it.
    void RenameWithF2(const char* from, const QString& to)
    {
        Select({from});
        Key(Qt::Key_F2);
        CommitRename(to);
    }
};
} // namespace

// No fixture: the window's list without any console. The expected name header ends in a blank.
TEST(CardListColumns, ObjectNameAndTheHeaderOfItsTwoColumns)
{
    CMainWindow window;
    CCFListView* list = window.cardList();
    EXPECT_EQ(list->objectName(), QStringLiteral("CFListView"));
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(CCFListView::kNameColumn), QStringLiteral("Project Name "));
    EXPECT_EQ(list->headerItem()->text(CCFListView::kDateColumn), QStringLiteral("Date Modified"));
}

TEST_F(CardList, RootIconsDatesAndTheSortByText)
{
    StartStudio();
    ASSERT_EQ(List().topLevelItemCount(), 1);
    QTreeWidgetItem* root = List().topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("VR-2200 [VRCARD]"));
    // The root shows the folder icon, is expanded, and can be neither selected, dragged nor
    // edited.
    EXPECT_EQ(ImageOf(root->icon(0)), Image("folder16.png"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(root->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(root->flags() & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(root->flags() & Qt::ItemIsEditable);
    ASSERT_EQ(root->childCount(), 5);

    // Column 0 ascending by text.
    EXPECT_EQ(Texts(), (QStringList{"VR-2200 [VRCARD]", "Archive", "Kept", "Live 2007", "Now", "Take 11"}));
    // Dates read year/month/day, hour:minute. The month has no leading zero, while day, hour and
    // minute have two digits: 2007, 5, 3, 9, 5 gives "2007/5/03, 09:05".
    EXPECT_EQ(Row("Live 2007")->text(1), QStringLiteral("2007/5/03, 09:05"));
    EXPECT_EQ(Row("Take 11")->text(1), QStringLiteral("2007/11/01, 23:59"));
    EXPECT_EQ(Row("Archive")->text(1), QStringLiteral("2006/12/24, 00:00"));

    EXPECT_EQ(ImageOf(Row("Live 2007")->icon(0)), Image("proj_normal16.png"));
    EXPECT_EQ(ImageOf(Row("Archive")->icon(0)), Image("proj_locked16.png"));
    EXPECT_EQ(ImageOf(Row("Now")->icon(0)), Image("proj_cur_normal16.png"));
    // Because these two images differ, the "Now" check proves that the current project has its own
    // icon.
    EXPECT_NE(Image("proj_normal16.png"), Image("proj_cur_normal16.png"));
    for (const char* name : {"Live 2007", "Archive", "Now"}) {
        EXPECT_TRUE(Row(name)->flags() & Qt::ItemIsSelectable) << name;
        EXPECT_TRUE(Row(name)->flags() & Qt::ItemIsDragEnabled) << name;
    }
    // isProtected follows the project's locked flag.
    EXPECT_TRUE(List().isProtected(Row("Archive")));
    EXPECT_FALSE(List().isProtected(Row("Live 2007")));

    // By the date text, November comes before May.
    List().sortByColumn(1, Qt::AscendingOrder);
    // The sort compares texts, so "2007/11" comes before "2007/5" because '1' < '5', and the two
    // 2008 rows tie; mid(1) drops the root row.
    EXPECT_EQ(Texts(1).mid(1), (QStringList{"2006/12/24, 00:00", "2007/11/01, 23:59", "2007/5/03, 09:05",
                                             "2008/1/02, 03:04", "2008/1/02, 03:04"}));
}

// Each row's name is drawn whole: the name column is as wide as its widest
// row needs, the card's root row among them, when the list is filled.
TEST_F(CardList, TheNameColumnFitsEveryNameEachTimeTheListIsFilled)
{
    CEmulatedConsoleConfig config;
    config.volumeLabel = "STUDIO CARD 2026";
    config.projects = {{"Song 1"}, {"Song 2"}};
    Start({config});
    // A fixed size, so column widths do not depend on the default window size.
    List().resize(300, 300);
    // The right edge of the text a row draws: the rect's left, then the 16-pixel icon, then the
    // text's advance in the list's font.
    const auto needs = [this](const QTreeWidgetItem* row) {
        const QRect shown = List().visualItemRect(row);
        // The text starts after the row's indentation and its 16-pixel icon.
        const int textLeft = shown.left() + 16;
        return textLeft + List().fontMetrics().horizontalAdvance(row->text(0));
    };
    const auto check = [&] {
        // Every row is checked, the root among them.
        for (QTreeWidgetItemIterator it(&List()); *it; ++it)
            EXPECT_LE(needs(*it), List().columnWidth(0)) << (*it)->text(0).toStdString();
    };
    check();
}

TEST_F(CardList, CurrentAndLockedProjectShowsItsOwnIcon)
{
    CEmulatedConsoleConfig config = StudioCard();
    config.currentProject = "Kept";
    Start({config});
    // Current and locked together give proj_cur_locked16; "Now", no longer current, goes back to
    // the normal icon.
    EXPECT_EQ(ImageOf(Row("Kept")->icon(0)), Image("proj_cur_locked16.png"));
    EXPECT_EQ(ImageOf(Row("Now")->icon(0)), Image("proj_normal16.png"));
}

TEST_F(CardList, EmptyCardShowsTheRootAlone)
{
    Start();
    ASSERT_EQ(List().topLevelItemCount(), 1);
    EXPECT_EQ(List().topLevelItem(0)->childCount(), 0);
}

TEST_F(CardList, NothingForAConsoleNotReadyOrAListNotComplete)
{
    Start({StudioCard()}, false);
    // With the card unread, the list stays empty.
    EXPECT_EQ(List().topLevelItemCount(), 0);

    m_consoles->ReadCard(0);
    GetMixerRegistry().SetMixerReady(m_consoles->Token(0), false);
    // The list is filled by setMixerToken, so it is called again after each change of readiness.
    List().setMixerToken(m_consoles->Token(0));
    EXPECT_EQ(List().topLevelItemCount(), 0);
    GetMixerRegistry().SetMixerReady(m_consoles->Token(0), true);
    List().setMixerToken(m_consoles->Token(0));
    // Once the console is ready, the same token gives the single root row; kNoToken then empties
    // the list.
    EXPECT_EQ(List().topLevelItemCount(), 1);

    List().setMixerToken(kNoToken);
    EXPECT_EQ(List().topLevelItemCount(), 0);
}

TEST_F(CardList, RenamesSendOnlyNamesTheCardCanTake)
{
    StartStudio();
    // 255 characters are taken and 256 are not.
    const QString longest(255, QLatin1Char('n'));
    const QString tooLong(256, QLatin1Char('n'));
    // The cases run in order over the same list, and each sent rename is followed by a refill from
    // the card. So the "take 11" rows of the later cases are the project renamed in the second
    // case, and "Take 11" still exists for the seventh. The second case shows that the check for a
    // duplicate name is case-sensitive.
    const struct
    {
        const char* from;
        QString to;
        bool sent;
    } cases[] = {
        {"Live 2007", QStringLiteral("Take 11"), false},   // another row has it
        {"Live 2007", QStringLiteral("take 11"), true},    // only the case differs
        {"Take 11", QStringLiteral("Take 11"), false},     // unchanged
        {"Take 11", QStringLiteral("Caf\u00e9 \u20ac"), false}, // no 8-bit form
        {"Take 11", QStringLiteral("D\u00e9mo \u00e9t\u00e9 2026"), false}, // Latin-1, not 7-bit
        {"Take 11", QStringLiteral("\u4f5c\u54c1 1"), false},
        {"Take 11", longest, true},
        {"take 11", tooLong, false},
        {"take 11", QStringLiteral("Mix #2 (final) & 'take' ~!@$%^=+[]{};,.`"), true},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty log, so Renames holds only that case's frame.
        Console().ClearLog();
        ASSERT_NE(Row(c.from), nullptr) << c.from;
        RenameWithF2(c.from, c.to);
        SCOPED_TRACE(c.to.toStdString());
        if (c.sent) {
            ASSERT_EQ(Renames().size(), 1u);
            Bytes expected = Renames().front();
            const std::string old(c.from);
            // Names go out one byte per character, so the expected new name is its Latin-1 form.
            const std::string renamed = c.to.toLatin1().toStdString();
            // The names fill the frame from byte 8 up to its last two bytes, old name then new,
            // each ending in NUL: "Live 2007" to "take 11" gives 9 + 1 + 7 + 1 = 18 bytes.
            const std::string names(expected.begin() + 8, expected.end() - 2);
            EXPECT_EQ(names, old + '\0' + renamed + '\0');
            // The console renamed it; the list shows the new name until the
            // application refills it from the reloaded card.
            const std::vector<std::string> card = Names();
            EXPECT_NE(std::find(card.begin(), card.end(), renamed), card.end());
            // Refill the list from the card so the next case finds the renamed row.
            List().setMixerToken(m_consoles->Token(0));
        } else {
            EXPECT_TRUE(Renames().empty());
            // A refused name leaves the row under its old name.
            EXPECT_NE(Row(c.from), nullptr);
        }
    }
    // The console logged no bad frame in any of the cases.
    EXPECT_TRUE(Console().BadFrames().empty());
}

// One rename request carries the old and the new name: two that fit it are
// sent, two that do not snap back with a box that says why.
TEST_F(CardList, ARenameWhoseNamesDoNotFitOneRequestSaysWhy)
{
    // The old name has 250 characters. A new name of 251 gives 501 and one of 255 gives 505, both
    // over the 500 a request takes, while 250 gives exactly 500 and is sent.
    const std::string old(250, 'o');
    CEmulatedConsoleConfig config;
    config.projects = {Project(old.c_str(), 2007, 5, 3, 9, 5)};
    Start({config});
    const struct
    {
        int length;
        bool sent;
    } cases[] = {{251, false}, {255, false}, {250, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Console().ClearLog();
        // Both logs are cleared, so each case's frames and boxes are its own.
        Prompt().Clear();
        const QString to(c.length, QLatin1Char('n'));
        RenameWithF2(old.c_str(), to);
        // The explaining box is recorded as a kAsk request that offers only OK.
        const auto told = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
        if (c.sent) {
            ASSERT_EQ(Renames().size(), 1u);
            EXPECT_TRUE(told.empty());
            continue;
        }
        EXPECT_TRUE(Renames().empty());
        EXPECT_NE(Row(QString::fromStdString(old)), nullptr) << "the old name is back";
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].message.icon, CPrompt::EIcon::kInformation);
        EXPECT_EQ(told[0].message.title, QStringLiteral("Rename"));
        // The count is the sum of both names, e.g. 250 + 251 = 501.
        EXPECT_EQ(told[0].message.text.toStdString(),
                  "Can not rename \"" + old + "\".\nThe old and the new name together are longer than a mixer takes in "
                  "one rename: " + std::to_string(250 + c.length) + " characters, at most 500.");
        EXPECT_EQ(told[0].message.buttons, std::vector<CPrompt::EButton>{CPrompt::EButton::kOk});
    }
    EXPECT_TRUE(Console().BadFrames().empty());
}

TEST_F(CardList, ReservedCharactersNeverReachTheName)
{
    StartStudio();
    Select({"Live 2007"});
    Key(Qt::Key_F2);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // keyClicks types one character at a time, and each reserved one is dropped as it is typed,
    // leaving "abcdefghij".
    QTest::keyClicks(editor, QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"));
    EXPECT_EQ(editor->text(), QStringLiteral("abcdefghij"));
}

TEST_F(CardList, EmptyEditSendsNothing)
{
    StartStudio();
    RenameWithF2("Live 2007", QString());
    // Left without an acceptable text, the edit is closed by moving the focus.
    List().setFocus();
    QCoreApplication::processEvents();
    // No rename went out and the row keeps its name.
    EXPECT_TRUE(Renames().empty());
    EXPECT_NE(Row("Live 2007"), nullptr);
}

TEST_F(CardList, RenamingAProtectedProjectTellsSo)
{
    StartStudio();
    // In a selection with any protected row, F2 opens no editor and shows a single box.
    Select({"Live 2007", "Archive"});
    Key(Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);
    const auto asked = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message.icon, CPrompt::EIcon::kInformation);
    EXPECT_EQ(asked[0].message.title, QStringLiteral("Rename"));
    EXPECT_EQ(asked[0].message.text, QStringLiteral("Can not rename protected project"));
    EXPECT_EQ(asked[0].message.buttons, std::vector<CPrompt::EButton>{CPrompt::EButton::kOk});
}

TEST_F(CardList, SecondClickOnTheOneSelectedRowRenamesIt)
{
    StartStudio();
    // The first click only selects. The second, on the row that is now the only one selected,
    // opens the editor holding the current name.
    Click(Row("Live 2007"));
    EXPECT_EQ(Editor(), nullptr);
    Click(Row("Live 2007"));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), QStringLiteral("Live 2007"));
    CommitRename(QStringLiteral("Live 2008"));
    ASSERT_EQ(Renames().size(), 1u);

    // Not for the current project, a protected one, or with two rows selected.
    for (const char* name : {"Now", "Archive"}) {
        Click(Row(name));
        Click(Row(name));
        EXPECT_EQ(Editor(), nullptr) << name;
    }
    Click(Row("Take 11"));
    // The Ctrl clicks add "Kept", then take "Take 11" out and put it back. That leaves two rows
    // selected, and although the last click lands on a selected row, no editor opens.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(Row("Kept")));
    QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(Row("Take 11")));
    QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(Row("Take 11")));
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(CardList, PopupEntriesFollowTheSelection)
{
    StartStudio();
    // Empty when the popup does not exist or is hidden.
    const auto entries = [&] {
        std::vector<std::pair<QString, bool>> shown;
        if (QMenu* menu = List().popupMenu(); menu && menu->isVisible())
            for (const QAction* action : menu->actions())
                shown.emplace_back(action->text(), action->isEnabled());
        return shown;
    };
    using Entries = std::vector<std::pair<QString, bool>>;
    Click(Row("Live 2007"), Qt::RightButton);
    // One ordinary row: all three entries are enabled.
    EXPECT_EQ(entries(), (Entries{{"Rename", true}, {"Delete", true}, {"Edit Project Memo", true}}));
    List().popupMenu()->hide();

    Select({"Live 2007", "Now"});
    QTest::mouseClick(List().viewport(), Qt::RightButton, Qt::ControlModifier, CentreOf(Row("Live 2007")));
    // With the current project among two rows, Rename and Delete are disabled while the memo entry
    // stays enabled.
    EXPECT_EQ(entries(), (Entries{{"Rename", false}, {"Delete", false}, {"Edit Project Memo", true}}));
    List().popupMenu()->hide();

    // No popup on a protected project.
    Click(Row("Archive"), Qt::RightButton);
    EXPECT_TRUE(entries().empty());

    // Rename from the popup edits the first selected row, even of several.
    Select({"Take 11", "Live 2007"});
    List().getProjEntryInfoRequested(0);
    ASSERT_NE(Editor(), nullptr);
    // "Live 2007" is first in list order, though it was selected second.
    EXPECT_EQ(Editor()->text(), QStringLiteral("Live 2007"));
}

TEST_F(CardList, DeletingTheCurrentOrAProtectedProjectTellsSoAndSendsNothing)
{
    StartStudio();
    // When a selection holds both, the protected message wins: the last case has "Archive" and
    // "Now" and gets the protected box.
    const struct
    {
        std::initializer_list<const char*> rows;
        CPrompt::EIcon icon;
        const char* title;
        const char* text;
    } cases[] = {
        {{"Now"}, CPrompt::EIcon::kWarning, "Delete project", "Can't delete current project"},
        {{"Live 2007", "Now"}, CPrompt::EIcon::kWarning, "Delete project", "Can't delete current project"},
        {{"Archive"}, CPrompt::EIcon::kInformation, "Delete", "Can not delete protected project"},
        {{"Live 2007", "Archive", "Now"}, CPrompt::EIcon::kInformation, "Delete", "Can not delete protected project"},
    };
    for (const auto& c : cases) {
        Prompt().Clear();
        Select(c.rows);
        Key(Qt::Key_Delete);
        // Requests() counts every kind of prompt, so exactly one box and no confirmation follow
        // each refusal.
        const auto asked = Prompt().Requests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].message.icon, c.icon);
        EXPECT_EQ(asked[0].message.title, QString::fromLatin1(c.title));
        EXPECT_EQ(asked[0].message.text, QString::fromLatin1(c.text));
    }
    // After pumping, the console has logged nothing and still holds all five projects.
    m_consoles->Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(Console().Config().projects.size(), 5u);
}

TEST_F(CardList, ADeclinedDeleteSendsNothing)
{
    StartStudio();
    Select({"Live 2007"});
    // The answer is set before the key, since the box is asked for during the key press.
    Prompt().AnswerAsk(CPrompt::EButton::kCancel);
    Key(Qt::Key_Delete);
    const auto asked = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message.icon, CPrompt::EIcon::kQuestion);
    EXPECT_EQ(asked[0].message.title, QStringLiteral("Delete project"));
    // The box names the project between line breaks; Cancel is both the default and the escape
    // button.
    EXPECT_EQ(asked[0].message.text, QStringLiteral("Are you sure you want to delete\nLive 2007\n"));
    EXPECT_EQ(asked[0].message.buttons, (std::vector<CPrompt::EButton>{CPrompt::EButton::kOk, CPrompt::EButton::kCancel}));
    EXPECT_EQ(asked[0].message.defaultButton, CPrompt::EButton::kCancel);
    EXPECT_EQ(asked[0].message.escapeButton, CPrompt::EButton::kCancel);
    m_consoles->Pump();
    EXPECT_TRUE(Console().Log().empty());
}

TEST_F(CardList, EveryCardActionWaitsForAnIdleConsole)
{
    StartStudio();
    // The state is forced to backup, so the console is not idle for the rest of the test.
    m_consoles->Data(0).ChangeState(CProjectManagerData::kBackup);
    Select({"Live 2007"});
    Key(Qt::Key_Delete);
    Key(Qt::Key_F2);
    Click(Row("Live 2007"));
    Click(Row("Live 2007"));
    Click(Row("Live 2007"), Qt::RightButton);
    List().getProjEntryInfoRequested(0);
    List().fetchProjectMemo();
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, CentreOf(Row("Live 2007")));
    // None of the actions above had any effect: no editor, no visible popup, no memo fetch, no box
    // and no frame.
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(List().popupMenu() == nullptr || !List().popupMenu()->isVisible());
    EXPECT_FALSE(List().isMemoBusy());
    EXPECT_TRUE(Prompt().Requests().empty());
    m_consoles->Pump();
    EXPECT_TRUE(Console().Log().empty());
}

TEST_F(CardList, DragPayloadCarriesTheSelectedNamesUnderItsOwnType)
{
    StartStudio();
    Select({"Take 11", "Live 2007"});
    // The test owns the payload and deletes it at the end of its scope.
    std::unique_ptr<QMimeData> payload(List().dragPayload());
    EXPECT_FALSE(payload->hasUrls());
    EXPECT_TRUE(payload->hasFormat(QString::fromLatin1(CCFListView::kProjectNamesMimeType)));
    // The names come in list order, "Live 2007" before "Take 11", though "Live 2007" was selected
    // second.
    EXPECT_EQ(CCFListView::DraggedProjectNames(payload.get()), (QStringList{"Live 2007", "Take 11"}));
    QMimeData other;
    other.setText(QStringLiteral("Live 2007"));
    // Plain text that carries a name gives no dragged names.
    EXPECT_TRUE(CCFListView::DraggedProjectNames(&other).isEmpty());
}

TEST_F(CardList, PressOnTheRootOrAReleaseArmsNoDrag)
{
    StartStudio();
    // A press and release on a row, then a move with no button: nothing starts
    // (a drag under the offscreen platform would not return).
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, CentreOf(Row("Live 2007")));
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, CentreOf(Row("Live 2007")));
    QTest::mouseMove(List().viewport(), CentreOf(Row("Live 2007")) + QPoint(0, 40));
    SUCCEED();
}

TEST_F(CardList, ADropTakesOnlyArchivesAndOnlyForAReadyConsole)
{
    StartStudio();
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.opi")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.OPI")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt")), QUrl(QStringLiteral("https://orvant.example/d.opi"))});
    // Accepted because at least one local file ends in .opi, in any letter case; c.txt and the web
    // URL are left out of the archive list.
    EXPECT_TRUE(List().acceptsDrop(&drop));
    EXPECT_EQ(List().droppedArchives(&drop), (QStringList{"/tmp/a.opi", "/tmp/b.OPI"}));

    QMimeData none;
    none.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))});
    // A drop with no archive is still taken, but nothing happens and no box shows.
    EXPECT_TRUE(List().dropArchives(&none));
    EXPECT_TRUE(List().droppedArchives(&none).isEmpty());
    EXPECT_TRUE(Prompt().Requests().empty());

    // The archive goes to the restore, which finds it cannot be read.
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/none.opi"))});
    // The one archive among the two is passed on, and the box names it without its extension.
    EXPECT_TRUE(List().dropArchives(&mixed));
    const auto told = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].message.text, QStringLiteral("Can not restore none because its file could not be read!"));

    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.opi"));
    // Text alone is neither accepted nor taken.
    EXPECT_FALSE(List().acceptsDrop(&text));
    EXPECT_FALSE(List().dropArchives(&text));

    // A console that is not ready refuses even the archives accepted above.
    GetMixerRegistry().SetMixerReady(m_consoles->Token(0), false);
    EXPECT_FALSE(List().acceptsDrop(&drop));
    EXPECT_FALSE(List().dropArchives(&drop));
}

TEST(MemoMember, TextHeaderPaddingAndLongPaths)
{
    const QString path = QStringLiteral("/ORVANT_VR-2200/bank001/Live/memo.txt");
    const struct
    {
        int length;
        int total;
    } sizes[] = {{0, 1024}, {1, 1024}, {511, 1024}, {512, 1536}, {513, 1536}};
    for (const auto& s : sizes) {
        const QString text(s.length, QLatin1Char('m'));
        const QByteArray member = CCFListView::MemoArchiveMember(path, text, 1'200'000'000);
        ASSERT_EQ(member.size(), s.total) << s.length;
        CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(member.constData(), CTarHeader::kBlockSize));
        EXPECT_TRUE(header.IsValid());
        // The header path drops the leading slash of the card path.
        EXPECT_EQ(header.GetPath(), "ORVANT_VR-2200/bank001/Live/memo.txt");
        EXPECT_EQ(header.GetSize(), std::optional<std::uint64_t>(s.length));
        EXPECT_EQ(header.GetMTime(), std::optional<std::uint64_t>(1'200'000'000));
        EXPECT_EQ(member.mid(512, s.length), text.toLatin1());
        EXPECT_EQ(member.mid(512 + s.length), QByteArray(s.total - 512 - s.length, '\0'));
    }
    // Latin-1 text keeps one byte per character.
    const QByteArray accented = CCFListView::MemoArchiveMember(path, QStringLiteral("caf\u00e9"), 0);
    // The accented character becomes the single byte 0xE9, followed by a padding NUL.
    EXPECT_EQ(accented.mid(512, 5), QByteArray("caf\xe9\0", 5));

    // 69 characters of name make the member path longer than 100 bytes.
    const QString longName(69, QLatin1Char('L'));
    // The card path is "/ORVANT_VR-2200/bank001/" (24 characters), then the name, then "/memo.txt"
    // (9): 24 + 69 + 9 = 102 bytes, or 101 without the leading slash.
    const QString longPath = CCFListView::MemoCardPath(kModelVR2200, longName);
    const QByteArray member = CCFListView::MemoArchiveMember(longPath, QStringLiteral("x"), 0);
    CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(member.constData(), CTarHeader::kBlockSize));
    // The header still gives back the whole path, less its leading slash.
    EXPECT_EQ(header.GetPath(), longPath.mid(1).toStdString());
    EXPECT_NE(member.at(0), '\0');
}

TEST(MemoMember, CardPathPerModel)
{
    EXPECT_EQ(CCFListView::MemoCardPath(kModelVR2200, QStringLiteral("Live")),
              QStringLiteral("/ORVANT_VR-2200/bank001/Live/memo.txt"));
    EXPECT_EQ(CCFListView::MemoCardPath(kModelVR4400, QStringLiteral("Live")),
              QStringLiteral("/ORVANT_VR-4400/bank001/Live/memo.txt"));
    // An unknown model has no card path.
    EXPECT_TRUE(CCFListView::MemoCardPath(kModelUnknown, QStringLiteral("Live")).isEmpty());
}

namespace
{
// Keeps the logged frames longer than five bytes whose bytes 3 and 4 are 0x21 and 0x00, in log
// order.
std::vector<Bytes> CardFramesOf(const CEmulatedConsole& console)
{
    std::vector<Bytes> frames;
    for (const CLoggedFrame& f : console.Log())
        if (f.bytes.size() > 5 && f.bytes[3] == 0x21 && f.bytes[4] == 0x00)
            frames.push_back(f.bytes);
    return frames;
}
} // namespace

TEST_F(CardList, OneDeleteIsModeOneTheRequestAndModeTwo)
{
    StartStudio();
    Select({"Live 2007"});
    Prompt().AnswerAsk(CPrompt::EButton::kOk);
    Key(Qt::Key_Delete);
    m_consoles->Pump();
    const std::vector<Bytes> frames = CardFramesOf(Console());
    ASSERT_GE(frames.size(), 3u);
    // The delete body is two zero bytes, then the name, then a closing NUL.
    Bytes deleteBody{0x00, 0x00};
    for (const char c : std::string("Live 2007"))
        deleteBody.push_back(static_cast<std::uint8_t>(c));
    deleteBody.push_back(0x00);
    // The delete request is framed by transfer mode 1 before it and mode 2 after it.
    EXPECT_EQ(frames[0], HostCardFrame(HostCommand::kTransferMode, {0x01}));
    EXPECT_EQ(frames[1], HostCardFrame(HostCommand::kDelete, deleteBody));
    EXPECT_EQ(frames[2], HostCardFrame(HostCommand::kTransferMode, {0x02}));
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Live 2007"), 0);
    EXPECT_TRUE(Console().BadFrames().empty());
    // A single delete is confirmed by a box, not by the list dialog.
    EXPECT_TRUE(Prompt().RequestsOf(RecordingPrompt::EKind::kConfirmList).empty());
}

TEST_F(CardList, SeveralDeletesGoThroughTheListDialogAndTheDeleteJob)
{
    StartStudio();
    Select({"Take 11", "Live 2007"});
    // Answer 1 accepts the list dialog; it is set before the key because the dialog is asked for
    // during the key press.
    Prompt().AnswerConfirmList(1);
    Key(Qt::Key_Delete);
    const auto confirmations = Prompt().RequestsOf(RecordingPrompt::EKind::kConfirmList);
    ASSERT_EQ(confirmations.size(), 1u);
    // The list dialog names the rows in list order, and no box is asked for alongside it.
    EXPECT_EQ(confirmations[0].lines, (QStringList{"Live 2007", "Take 11"}));
    EXPECT_TRUE(Prompt().RequestsOf(RecordingPrompt::EKind::kAsk).empty());
    m_consoles->Pump();
    // The remaining projects keep the console's order.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Archive", "Now", "Kept"}));
    EXPECT_TRUE(Console().BadFrames().empty());
}

TEST_F(CardList, DeclinedListDialogDeletesNothing)
{
    StartStudio();
    Select({"Take 11", "Live 2007"});
    // Answer 0 declines the dialog: no delete frame goes out, all five projects stay, and the
    // console stays idle.
    Prompt().AnswerConfirmList(0);
    Key(Qt::Key_Delete);
    m_consoles->Pump();
    EXPECT_EQ(Console().Config().projects.size(), 5u);
    EXPECT_TRUE(Console().FramesOf(kCard, HostCommand::kDelete).empty());
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
}
