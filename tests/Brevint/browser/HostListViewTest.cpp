/*
 * Exercises the host folder list: which entries it shows, renaming on disk, delete questions, drag
 * payloads, drops from the card list and from other programs, popup menus, folder navigation,
 * restore on double click and the drag hover timer. Each test writes files into the fixture's
 * folder and calls Panel() to build the panel and its list. It then drives the list through its
 * methods or through Qt events and checks the disk, the rows, and what the recording prompt, main
 * widget and transfers saw. Deliver() runs before any refresh count is read, so those checks
 * include whatever the step hands on afterwards.
 */
#include "tests/Brevint/browser/HostBrowserFixture.h"

#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/cardlist/CCFListViewItem.h"
#include "core/CFolderSaveFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QtTest/QTest>

namespace
{
// Adds nothing to HostBrowserFixture; it only gives these tests their own suite name.
class HostListViewTest : public HostBrowserFixture
{
};

// Flattens a menu into its action texts, with "-" for each separator, so a whole popup can be
// compared with one QStringList.
QStringList ActionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}
} // namespace

// The hidden file, the .txt file and the symbolic link are left out, while the upper-case
// extension still counts as an archive.
TEST_F(HostListViewTest, ListsSubFoldersAndArchivesOnly)
{
    WriteFile(QStringLiteral("a.OPI"), QByteArray(2047, 'a'));
    WriteFile(QStringLiteral(".hidden.opi"), "h");
    WriteFile(QStringLiteral("notes.txt"), "n");
    WriteFile(QStringLiteral("small.opi"), QByteArray(1023, 's'));
    // link.opi points at a.OPI, yet the expected names below leave it out, so a link to an archive
    // is not listed.
    ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("a.OPI")), PathOf(QStringLiteral("link.opi"))));
    MakeFolder(QStringLiteral("sub"));
    Panel();

    // Archives and folders come back in this order: a.OPI, small.opi, then sub.
    EXPECT_EQ(ChildNames(), (QStringList{QStringLiteral("a.OPI"), QStringLiteral("small.opi"), QStringLiteral("sub")}));
    CHostListItem* root = List().rootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->text(0), Folder());
    EXPECT_EQ(List().rootPath(), Folder());

    CHostListItem* archive = Row(QStringLiteral("a.OPI"));
    // Sizes are shown in whole KB, rounded down: 2047 bytes gives "1 KB" and 1023 bytes gives "0
    // KB".
    EXPECT_EQ(archive->text(CHostListItem::kSizeColumn), QStringLiteral("1 KB"));
    EXPECT_EQ(Row(QStringLiteral("small.opi"))->text(CHostListItem::kSizeColumn), QStringLiteral("0 KB"));
    EXPECT_EQ(archive->fullPath(), PathOf(QStringLiteral("a.OPI")));
    EXPECT_EQ(archive->textPath(), PathOf(QStringLiteral("a.OPI")));
    EXPECT_TRUE(archive->isArchive());
    // Column 1 holds the file's modification time in the "yyyy/MM/dd, hh:mm" form.
    EXPECT_EQ(archive->text(1), QFileInfo(archive->fullPath()).lastModified().toString("yyyy/MM/dd, hh:mm"));

    CHostListItem* folder = Row(QStringLiteral("sub"));
    EXPECT_TRUE(folder->isFolder());
    // A folder's full path ends with a slash, but its text path does not.
    EXPECT_EQ(folder->fullPath(), PathOf(QStringLiteral("sub/")));
    EXPECT_EQ(folder->textPath(), PathOf(QStringLiteral("sub")));
    EXPECT_TRUE(folder->text(CHostListItem::kSizeColumn).isEmpty());
    // Folder rows show no expand indicator.
    EXPECT_EQ(folder->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

// A folder takes any 8-bit name that is one file name; an archive only a name
// that a mixer can hold as its project's name, and the box says so.
TEST_F(HostListViewTest, RenamesOnDiskWithinTheFolder)
{
    // One rename attempt: the row's name, the typed name, and either the name on disk afterwards
    // or the expected box text.
    struct Case
    {
        const char* from;
        const char* name;
        const char* result; // null: nothing changes and the box says `box`
        const char* box = nullptr;
        // Instead of `box`: the characters the project-name box names.
        const char* notHeld = nullptr;
    };
    // The longest archive name a file name holds, and one byte more; a
    // folder's name of one byte more than a file name holds.
    const std::string longest(251, 'n');
    // 251 bytes plus ".opi" gives 255 bytes, the longest name that is accepted.
    const std::string longestArchive = longest + ".opi";
    // 252 bytes plus ".opi" gives 256 bytes, one byte past the limit, so the rename is refused
    // with the byte count in the message.
    const std::string tooLong(252, 'n');
    const std::string tooLongArchive =
        "Unable to rename \"x.opi\".\n\"" + tooLong + ".opi\" is too long for a file name: 256 bytes, at most 255.";
    // A folder gets no extension, so 256 bytes of its own is one byte too many.
    const std::string tooLongFolderName(256, 'n');
    const std::string tooLongFolder =
        "Unable to rename \"sub\".\n\"" + tooLongFolderName + "\" is too long for a file name: 256 bytes, at most 255.";
    // %1 receives the typed name and %2 the quoted characters from notHeld.
    const char* const kProjectName = "\"%1\" can not be used as a project name.\n"
                                     "A mixer can not hold %2 in a project name: the project could not be "
                                     "restored under this name.";
    // ".opi" is always appended to an archive name, so "y.OPI" becomes "y.OPI.opi" and "taken"
    // collides with "taken.opi". Non-ASCII characters are refused in archive names with a list of
    // them. Folder names take accented Latin letters but not "日本語" or a tab.
    const Case cases[] = {
        {"x.opi", "y", "y.opi"},
        {"x.opi", "y.OPI", "y.OPI.opi"},
        {"sub", "dir", "dir"},
        {"sub", "Données été", "Données été"},
        {"sub", "Ça & ß, ÿ", "Ça & ß, ÿ"},
        {"Démo", "Démo 2", "Démo 2"},
        {"Chanson d'été.opi", "Chanson", "Chanson.opi"},
        {"日本", "Nippon", "Nippon"},
        // The same name: nothing to do, nothing said, whatever the name on disk.
        {"x.opi", "x", "x.opi"},
        {"Chanson d'été.opi", "Chanson d'été", "Chanson d'été.opi"},
        {"Chanson d'été.opi", "Chanson d'été.opi", "Chanson d'été.opi"},
        {"日本", "日本", "日本"},
        {"x.opi", "", nullptr, "\"\" can not be used as a name."},
        {"x.opi", ".z", nullptr, "\".z\" can not be used as a name."},
        {"x.opi", "a/b", nullptr, "\"a/b\" can not be used as a name."},
        {"x.opi", "..", nullptr, "\"..\" can not be used as a name."},
        {"x.opi", "../up", nullptr, "\"../up\" can not be used as a name."},
        {"x.opi", "taken.opi", nullptr, "\"taken.opi\" already exists."},
        {"x.opi", "taken", nullptr, "\"taken.opi\" already exists."},
        {"x.opi", "Chanson d'été", nullptr, nullptr, "\"é\""},
        {"x.opi", "Müll im Öl, über", nullptr, nullptr, "\"ü\", \"Ö\""},
        {"x.opi", "日本", nullptr, nullptr, "\"日\", \"本\""},
        {"Chanson d'été.opi", "Chanson d'été 2", nullptr, nullptr, "\"é\""},
        {"sub", "日本語", nullptr, "\"日本語\" can not be used as a name."},
        {"sub", "a\tb", nullptr, "\"a\tb\" can not be used as a name."},
        {"sub", "..", nullptr, "\"..\" can not be used as a name."},
        {"sub", "Démo", nullptr, "\"Démo\" already exists."},
        {"x.opi", longest.c_str(), longestArchive.c_str()},
        {"x.opi", tooLong.c_str(), nullptr, tooLongArchive.c_str()},
        {"sub", tooLongFolderName.c_str(), nullptr, tooLongFolder.c_str()},
    };
    // Every case rebuilds the folder from scratch, so a rename in one case cannot affect the next.
    for (const Case& c : cases) {
        const QString from = QString::fromUtf8(c.from);
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        WriteFile(QStringLiteral("x.opi"), "xx");
        WriteFile(QStringLiteral("taken.opi"), "taken");
        WriteFile(QString::fromUtf8("Chanson d'été.opi"), "chanson");
        MakeFolder(QStringLiteral("sub"));
        MakeFolder(QString::fromUtf8("Démo"));
        MakeFolder(QString::fromUtf8("日本"));
        Panel();
        // The listing before the attempt, compared again on the failure path.
        const QStringList before = ChildNames();
        m_prompt.Clear();
        // The refresh count before the attempt. The rename must add exactly one refresh, whether
        // it succeeds or not.
        const int refreshes = m_mainWidget.refreshes;

        CHostListItem* row = Row(from);
        row->setRenameEnabled(true);
        // Calls the same entry point the inline editor reaches when an edit ends.
        List().listItemRenamed(row, 0, name);
        Deliver();

        EXPECT_EQ(m_mainWidget.refreshes, refreshes + 1);
        // Rename mode is switched off, and the row object keeps its old text in every case.
        EXPECT_FALSE(row->renameEnabled());
        EXPECT_EQ(row->text(0), from);
        if (c.result) {
            const QString result = QString::fromUtf8(c.result);
            EXPECT_TRUE(QFileInfo::exists(PathOf(result)));
            // When the name is unchanged, old and new are one path, so the "old name gone" check
            // is skipped.
            if (from != result) {
                EXPECT_FALSE(QFileInfo::exists(PathOf(from)));
            }
            // A folder stays a folder and an archive stays a file.
            EXPECT_EQ(QFileInfo(PathOf(result)).isDir(), row->isFolder());
            EXPECT_TRUE(m_prompt.Requests().empty());
        } else {
            // On refusal, every file keeps its bytes and the listing is unchanged.
            EXPECT_EQ(ReadFile(QStringLiteral("x.opi")), QByteArray("xx"));
            EXPECT_EQ(ReadFile(QStringLiteral("taken.opi")), QByteArray("taken"));
            EXPECT_EQ(ReadFile(QString::fromUtf8("Chanson d'été.opi")), QByteArray("chanson"));
            Panel();
            EXPECT_EQ(ChildNames(), before);
            // 6 is the three files plus the three folders: x.opi, taken.opi, Chanson d'été.opi,
            // sub, Démo and 日本. A seventh entry would mean something was created.
            EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 6);
            // The "../up" case must not create anything in the parent folder.
            EXPECT_FALSE(QFileInfo::exists(m_folder.path() + QStringLiteral("/../up.opi")));
            ASSERT_EQ(m_prompt.Requests().size(), 1u);
            EXPECT_EQ(m_prompt.Requests().front().message.title, QStringLiteral("Rename"));
            // Builds the project-name text when notHeld is set; otherwise takes the literal box
            // text.
            const QString expected = c.notHeld ? QString::fromUtf8(kProjectName).arg(name, QString::fromUtf8(c.notHeld))
                                               : QString::fromUtf8(c.box);
            EXPECT_EQ(m_prompt.Requests().front().message.text.toStdString(), expected.toStdString());
        }
    }
}

// A backup or screen shot replacing a link writes into a file with no name
// (or, where the file system has none, a name the list leaves out): one cut
// short leaves nothing that it shows.
TEST_F(HostListViewTest, ASaveOverALinkShowsNothingUntilItIsDone)
{
    // The link's target lives in another folder and does not exist yet.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("target.opi")), PathOf(QStringLiteral("Song1.opi"))));
    // The save is opened on the link's path and only partly written, and the list shows nothing
    // for it.
    CFolderSaveFile save(PathOf(QStringLiteral("Song1.opi")));
    ASSERT_TRUE(save.Open());
    ASSERT_TRUE(save.Write("half", 4));
    Panel();
    EXPECT_EQ(ChildNames().join(u' ').toStdString(), "");

    // After Commit the name is listed, even though a link (see the first test) is not.
    ASSERT_TRUE(save.Commit());
    Panel();
    EXPECT_EQ(ChildNames().join(u' ').toStdString(), "Song1.opi");
}

TEST_F(HostListViewTest, SecondClickOnTheOnlySelectedRowEditsItAndReturnRenames)
{
    WriteFile(QStringLiteral("x.opi"), "xx");
    WriteFile(QStringLiteral("w.opi"), "ww");
    Panel();
    m_panel->show();
    // A real click needs the panel on screen so that visualItemRect has a place to point at.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    CHostListItem* row = Row(QStringLiteral("x.opi"));
    const QPoint centre = List().visualItemRect(row).center();

    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, centre);
    EXPECT_FALSE(row->renameEnabled()); // the first click selects and remembers
    // With a second row selected, the repeated click on the same row must not start editing.
    Row(QStringLiteral("w.opi"))->setSelected(true);
    List().itemSelected(Qt::LeftButton, row, {}, 0);
    EXPECT_FALSE(row->renameEnabled()); // two rows selected

    // Back to a single selected row, so the second click on it starts the editor.
    Select({QStringLiteral("x.opi")});
    List().itemSelected(Qt::LeftButton, row, {}, 0);
    ASSERT_TRUE(row->renameEnabled());
    // The inline editor is a QLineEdit living under the viewport.
    auto* editor = List().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Only "fresh" is typed, and ".opi" is appended on disk.
    QTest::keyClicks(editor, QStringLiteral("fresh"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits queued
    EXPECT_TRUE(QFileInfo::exists(PathOf(QStringLiteral("fresh.opi"))));
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("x.opi"))));
}

// 20 and 21 sit on either side of the limit between the box and the list question.
TEST_F(HostListViewTest, DeleteAsksByBoxUpToTwentyAndByTheListAbove)
{
    for (const int count : {20, 21}) {
        SCOPED_TRACE(count);
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // Two-digit, zero-padded names (p00, p01, …) keep the sorted order equal to the order
            // the names were created in.
            names.append(QStringLiteral("p%1.opi").arg(i, 2, 10, QLatin1Char('0')));
            WriteFile(names.back(), "p");
        }
        Panel();
        Select(names);
        m_prompt.Clear();
        // Flushes work left from building and selecting, so the refresh count starts clean.
        Deliver();
        const int refreshes = m_mainWidget.refreshes;

        // Cancel (the default answer) keeps every file, and the list is still refreshed.
        QTest::keyClick(&List(), Qt::Key_Delete);
        Deliver();
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), count);
        EXPECT_EQ(m_mainWidget.refreshes, refreshes + 1);
        const auto requests = m_prompt.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // Up to 20 files get an Ask box: each name is followed by a newline, and Cancel is both
        // the default and the escape answer.
        if (count == 20) {
            EXPECT_EQ(requests[0].kind, RecordingPrompt::EKind::kAsk);
            EXPECT_EQ(requests[0].message.title, QStringLiteral("Delete project"));
            EXPECT_EQ(requests[0].message.text,
                      QStringLiteral("Are you sure you want to delete these projects?\n\n") + names.join('\n') + '\n');
            EXPECT_EQ(requests[0].message.defaultButton, CPrompt::EButton::kCancel);
            EXPECT_EQ(requests[0].message.escapeButton, CPrompt::EButton::kCancel);
            // Queues OK for the next question, so the delete call below goes ahead.
            m_prompt.AnswerAsk(CPrompt::EButton::kOk);
        } else {
            // From 21 files on, a confirm list is used: each line is indented by five spaces and
            // OK is not the default.
            EXPECT_EQ(requests[0].kind, RecordingPrompt::EKind::kConfirmList);
            EXPECT_EQ(requests[0].caption, QStringLiteral("Delete?"));
            EXPECT_EQ(requests[0].text, QStringLiteral("Are you sure you want to delete these projects?"));
            EXPECT_EQ(requests[0].lines.size(), count);
            EXPECT_EQ(requests[0].lines.front(), QStringLiteral("     p00.opi"));
            EXPECT_FALSE(requests[0].okIsDefault);
            // Answer 1 makes the following delete go ahead.
            m_prompt.AnswerConfirmList(1);
        }
        // With the queued answer, this call empties the folder.
        List().deleteSelectedFiles();
        EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(HostListViewTest, DeleteOfOneArchiveAsksForThisProjectAndAFolderInTheSelectionAsksNothing)
{
    WriteFile(QStringLiteral("a.opi"), "a");
    MakeFolder(QStringLiteral("sub"));
    Panel();
    Select({QStringLiteral("a.opi")});
    List().deleteSelectedFiles();
    ASSERT_EQ(m_prompt.Requests().size(), 1u);
    // A single archive gets the singular wording, with its name on its own line.
    EXPECT_EQ(m_prompt.Requests()[0].message.text, QStringLiteral("Are you sure you want to delete this project?\n\na.opi\n"));

    m_prompt.Clear();
    Deliver();
    const int refreshes = m_mainWidget.refreshes;
    // A folder anywhere in the selection stops the delete: no question is asked, no refresh
    // happens and the archive stays.
    Select({QStringLiteral("a.opi"), QStringLiteral("sub")});
    List().deleteSelectedFiles();
    Deliver();
    EXPECT_TRUE(m_prompt.Requests().empty());
    EXPECT_EQ(m_mainWidget.refreshes, refreshes);
    EXPECT_TRUE(QFileInfo::exists(PathOf(QStringLiteral("a.opi"))));
}

TEST_F(HostListViewTest, DragCarriesTheSelectedArchivesOnly)
{
    WriteFile(QStringLiteral("a.opi"), "a");
    WriteFile(QStringLiteral("b.OPI"), "b");
    MakeFolder(QStringLiteral("sub"));
    Panel();
    Select({QStringLiteral("a.opi"), QStringLiteral("b.OPI"), QStringLiteral("sub")});
    std::unique_ptr<QMimeData> data(List().dragPayload());
    // Only archive rows go into the payload, as local file URLs, whatever the case of their
    // extension.
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(PathOf(QStringLiteral("a.opi"))),
                                         QUrl::fromLocalFile(PathOf(QStringLiteral("b.OPI")))}));

    Select({QStringLiteral("sub")});
    data.reset(List().dragPayload());
    // With only a folder selected, a payload is still returned, but it holds no URLs.
    EXPECT_TRUE(data->urls().isEmpty());
}

TEST_F(HostListViewTest, CardProjectsDroppedBackUpIntoTheFolderUnderTheDrop)
{
    WriteFile(QStringLiteral("a.opi"), "a");
    MakeFolder(QStringLiteral("sub"));
    Panel();
    CCFListView cardList(nullptr, nullptr);
    auto* card = new CCFListViewItem(&cardList);
    card->setText(0, QStringLiteral("VR-2200 [CARD]"));
    for (const char* name : {"Song1", "Song2", "Song3"}) {
        auto* project = new CCFListViewItem(card);
        project->setText(0, QString::fromLatin1(name));
        // Song2 is left unselected, so only Song1 and Song3 should be backed up.
        project->setSelected(QByteArray(name) != "Song2");
    }
    List().setCardList(&cardList);
    QMimeData cardDrag; // the card list's own payload is not read: its selection is

    struct Case
    {
        QTreeWidgetItem* row;
        QString folder;
    };
    // A drop on nothing, on the root or on an archive row goes to the shown folder. A drop on a
    // folder row goes into that folder, with a trailing slash.
    const Case cases[] = {
        {nullptr, Folder()},
        {List().rootItem(), Folder()},
        {Row(QStringLiteral("sub")), PathOf(QStringLiteral("sub/"))},
        {Row(QStringLiteral("a.opi")), Folder()},
    };
    for (const Case& c : cases) {
        m_transfers.backups.clear();
        // Acceptance depends on the source widget being the card list's viewport, not on the
        // payload, which is empty here.
        EXPECT_TRUE(List().canDecode(&cardDrag, cardList.viewport()));
        EXPECT_TRUE(List().dropData(&cardDrag, cardList.viewport(), c.row, Qt::CopyAction));
        ASSERT_EQ(m_transfers.backups.size(), 1u);
        // Exactly one backup is requested, holding only the selected projects in card order.
        EXPECT_EQ(m_transfers.backups[0].names, (QStringList{QStringLiteral("Song1"), QStringLiteral("Song3")}));
        EXPECT_EQ(m_transfers.backups[0].folder, c.folder);
    }

    // Another widget of the program is no card list.
    m_transfers.backups.clear();
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(PathOf(QStringLiteral("a.opi")))});
    // A URL drop from the list's own viewport returns true but starts no backup and asks nothing.
    EXPECT_TRUE(List().dropData(&urls, List().viewport(), nullptr, Qt::CopyAction));
    // The empty payload that the card list had accepted is refused when it comes from the list
    // itself.
    EXPECT_FALSE(List().canDecode(&cardDrag, List().viewport()));
    EXPECT_TRUE(m_transfers.backups.empty());
    EXPECT_TRUE(m_prompt.Requests().empty());
}

TEST_F(HostListViewTest, ArchivesFromAnotherProgramAreNamedAndNotCopied)
{
    MakeFolder(QStringLiteral("sub"));
    Panel();
    QMimeData data;
    // A null source stands for another program; only the .opi URL should show up in the box.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/elsewhere/x.opi")), QUrl::fromLocalFile(QStringLiteral("/elsewhere/n.txt"))});

    // A link drop onto a folder row names the archive and the target folder, without a trailing
    // slash, in a "Drop target" box.
    EXPECT_TRUE(List().dropData(&data, nullptr, Row(QStringLiteral("sub")), Qt::LinkAction));
    ASSERT_EQ(m_prompt.Requests().size(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Drop target"));
    EXPECT_EQ(m_prompt.Requests()[0].message.text,
              QStringLiteral("Link\n\n/elsewhere/x.opi\n\nTo\n\n   ") + PathOf(QStringLiteral("sub")));
    m_prompt.Clear();
    // A copy drop onto nothing says "Backup" and targets the shown folder.
    EXPECT_TRUE(List().dropData(&data, nullptr, nullptr, Qt::CopyAction));
    EXPECT_TRUE(m_prompt.Requests()[0].message.text.startsWith(QStringLiteral("Backup\n\n")));
    EXPECT_TRUE(m_prompt.Requests()[0].message.text.endsWith(QStringLiteral("To\n\n   ") + Folder()));

    m_prompt.Clear();
    QMimeData others;
    others.setUrls({QUrl::fromLocalFile(QStringLiteral("/elsewhere/n.txt"))});
    // URLs with no archive among them are still taken, but nothing is asked.
    EXPECT_TRUE(List().dropData(&others, nullptr, nullptr, Qt::CopyAction));
    QMimeData text;
    text.setText(QStringLiteral("x.opi"));
    // Plain text is refused.
    EXPECT_FALSE(List().dropData(&text, nullptr, nullptr, Qt::CopyAction));
    EXPECT_TRUE(m_prompt.Requests().empty());
    // No drop in this test copies anything into the folder.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 0);
}

TEST_F(HostListViewTest, PopupOffersWhatTheRowAllows)
{
    WriteFile(QStringLiteral("a.opi"), "a");
    MakeFolder(QStringLiteral("sub"));
    Panel();
    struct Case
    {
        QTreeWidgetItem* row;
        QStringList items;
    };
    const Case cases[] = {
        {Row(QStringLiteral("sub")), {QStringLiteral("Add to Browser Menu"), QStringLiteral("-"), QStringLiteral("Refresh")}},
        {List().rootItem(), {QStringLiteral("Add to Browser Menu"), QStringLiteral("-"), QStringLiteral("Refresh")}},
        {Row(QStringLiteral("a.opi")),
         {QStringLiteral("Delete Project"), QStringLiteral("Edit Project Memo"), QStringLiteral("-"), QStringLiteral("Refresh")}},
        {nullptr, {QStringLiteral("Refresh")}},
    };
    for (const Case& c : cases) {
        // A left click with no row clears the remembered click, so the following right click
        // always opens a fresh popup.
        List().itemSelected(Qt::LeftButton, nullptr, {}, 0); // forgets the last click
        List().itemSelected(Qt::RightButton, c.row, {}, 0);
        // Each right click here must leave a popup in place to read.
        ASSERT_NE(List().popupMenu(), nullptr);
        EXPECT_EQ(ActionTexts(List().popupMenu()), c.items);
        List().popupMenu()->hide();
    }
    // Right after a left click on the root row no popup shows.
    QMenu* shown = List().popupMenu();
    List().clearSelection();
    List().rootItem()->setSelected(true);
    List().itemSelected(Qt::LeftButton, List().rootItem(), {}, 0);
    List().itemSelected(Qt::RightButton, Row(QStringLiteral("sub")), {}, 0);
    EXPECT_EQ(List().popupMenu(), shown);
}

TEST_F(HostListViewTest, FolderRowsSetTheCurrentPathAndAskThePanel)
{
    MakeFolder(QStringLiteral("sub"));
    Panel();
    EXPECT_EQ(List().currentPath(), Folder());
    // A right click on a folder row makes its path, with a trailing slash, the current path.
    List().itemSelected(Qt::RightButton, Row(QStringLiteral("sub")), {}, 0);
    EXPECT_EQ(List().currentPath(), PathOf(QStringLiteral("sub/")));
    // "Add to Browser Menu" posts the current path to the panel.
    List().popupMenuSelected(CHostListView::kPopupFavorite);
    Deliver();
    // The panel's browser menu gains that path as its last favourite.
    EXPECT_EQ(m_panel->browserMenu()->favorites().back(), PathOf(QStringLiteral("sub/")));

    // A double click on a folder row shows it.
    List().slotFolderDoubleClicked(Row(QStringLiteral("sub")));
    Deliver();
    // The panel now shows the subfolder.
    EXPECT_EQ(m_panel->currentDir(), PathOf(QStringLiteral("sub/")));
}

TEST_F(HostListViewTest, DoubleClickOnAnArchiveRestoresToAReadyConsole)
{
    WriteFile(QStringLiteral("Song.OPI"), "s");
    Panel();
    // While transfers report not ready, a double click requests no restore.
    m_transfers.ready = false;
    List().slotFolderDoubleClicked(Row(QStringLiteral("Song.OPI")));
    EXPECT_TRUE(m_transfers.restores.empty());
    m_transfers.ready = true;
    List().slotFolderDoubleClicked(Row(QStringLiteral("Song.OPI")));
    ASSERT_EQ(m_transfers.restores.size(), 1u);
    // When ready, one restore is requested for exactly this archive's path, with kNoToken.
    EXPECT_EQ(m_transfers.restores[0].token, kNoToken);
    EXPECT_EQ(m_transfers.restores[0].paths, QStringList{PathOf(QStringLiteral("Song.OPI"))});
}

TEST_F(HostListViewTest, HoverTimerRunsOverAFolderRowUntilTheDragLeaves)
{
    MakeFolder(QStringLiteral("sub"));
    Panel();
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/x.opi"))});
    const QPoint over = List().visualItemRect(Row(QStringLiteral("sub"))).center();
    // A URL drag entering over the folder row is accepted; it marks the row as hovered and starts
    // the hover timer.
    QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(List().viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(List().hoverRow(), Row(QStringLiteral("sub")));
    EXPECT_TRUE(List().hoverTimerActive());

    // Leaving stops the timer and clears the hovered row.
    QDragLeaveEvent leave;
    QApplication::sendEvent(List().viewport(), &leave);
    EXPECT_FALSE(List().hoverTimerActive());
    EXPECT_EQ(List().hoverRow(), nullptr);

    QMimeData plain;
    plain.setText(QStringLiteral("words"));
    // A text-only drag is refused on entry.
    QDragEnterEvent refused(over, Qt::CopyAction, &plain, Qt::LeftButton, {});
    QApplication::sendEvent(List().viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

namespace {
// Answers OK after running something while its question is open.
class PromptThatRefreshes : public RecordingPrompt
{
public:
    // Runs inside Ask, while the question is still open.
    std::function<void()> whileOpen;
    // Ignores the message: it runs whileOpen, if set, and then answers OK.
    EButton Ask(const CMessage&) override
    {
        if (whileOpen)
            whileOpen();
        return EButton::kOk;
    }
};
} // namespace

// The refresh the main window makes when a backup ends may arrive while the
// question is open; it rebuilds the list, and the files the user chose are
// still the ones deleted.
TEST_F(HostListViewTest, ARefreshDuringTheDeleteQuestionStillDeletesTheChosenFiles)
{
    for (const char* name : {"a.opi", "b.opi", "c.opi"})
        WriteFile(QString::fromLatin1(name), "x");
    CHostListWidget& panel = Panel();
    PromptThatRefreshes prompt;
    // The panel rebuilds its list while the delete question is open.
    prompt.whileOpen = [&] { panel.refresh(); };
    panel.setPrompt(&prompt);
    Select({QStringLiteral("a.opi"), QStringLiteral("c.opi")});
    List().deleteSelectedFiles();
    // Only b.opi remains, so the files chosen before the question are the ones deleted, even
    // though the list was rebuilt.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("b.opi")});
}
