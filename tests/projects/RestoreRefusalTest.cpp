// What the restore's checks say of the archives they refuse, and which model
// folders they take, on the restore job's fixture (see RestoreFixture.h).
// Archives come from GNU tar and Python's tarfile as a user's own tools make
// them, and from hand-built headers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/CTarMemberHead.h"
#include "tests/projects/RestoreFixture.h"
#include "tests/support/ExternalTool.h"

namespace {

// Adds one file of one byte per member name to a new archive of that format
// ("pax" or "ustar"), names taken as given: a leading "/" or a ".." stays.
const char* const kTarfileScript = R"(
import io, sys, tarfile
archive, form, *names = sys.argv[1:]
with tarfile.open(archive, 'w', format=tarfile.PAX_FORMAT if form == 'pax' else tarfile.USTAR_FORMAT) as tar:
    for name in names:
        info = tarfile.TarInfo(name)
        info.size, info.mtime = 1, 1767225600
        tar.addfile(info, io.BytesIO(b'x'))
)";

// The card's folder of a project, relative as tar writes it.
QString CardPath(const QString& project, const QString& model = QStringLiteral("ORVANT_VR-2200"))
{
    return model + QStringLiteral("/bank001/") + project;
}

Bytes ReadBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// An archive as the console writes one, under any folder: a folder member,
// then each file, its data padded to whole blocks, then the end blocks.
Bytes ArchiveUnder(const std::string& folder, const std::vector<CArchiveMember>& files)
{
    Bytes archive;
    const auto add = [&](const std::string& path, const Bytes& data, char type) {
        CTarMemberHead head;
        head.header.SetSize(data.size());
        head.header.SetMTime(1767225600);
        head.header.SetTypeFlag(type);
        EXPECT_TRUE(head.SetPath(path)) << path;
        archive.insert(archive.end(), head.bytes.begin(), head.bytes.end());
        archive.insert(archive.end(), data.begin(), data.end());
        archive.resize((archive.size() + kBlock - 1) / kBlock * kBlock, 0);
    };
    add(folder + "/", {}, '5');
    for (const CArchiveMember& file : files)
        add(folder + "/" + file.path, file.data, '0');
    archive.resize(archive.size() + 2 * kBlock, 0);
    return archive;
}

} // namespace

class RestoreRefusal : public Restore
{
protected:
    // Runs the shell script in a scratch folder of the case's own, with the
    // project's card folder as $1 and the archive to make as $2; the
    // archive's bytes.
    Bytes MadeBy(const QString& script, const QString& project)
    {
        QTemporaryDir scratch;
        const QString archive = scratch.filePath(QStringLiteral("made.opi"));
        const ToolResult made =
            RunTool(QStringLiteral("sh"), {"-c", script, "sh", CardPath(project), archive}, scratch.path());
        EXPECT_EQ(made.exitCode, 0) << script.toStdString() << "\n" << made.err.toStdString();
        return ReadBytes(archive);
    }
    Bytes Tarfile(const QString& form, const QStringList& names)
    {
        QTemporaryDir scratch;
        const QString archive = scratch.filePath(QStringLiteral("made.opi"));
        const ToolResult made =
            RunTool(QStringLiteral("python3"), QStringList{"-c", kTarfileScript, archive, form} + names, scratch.path());
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return ReadBytes(archive);
    }
    // The one box shown, whole.
    std::string Box()
    {
        const QStringList told = Told();
        EXPECT_EQ(told.size(), 1);
        return told.isEmpty() ? std::string() : told.first().toStdString();
    }
    void ExpectNothingSent()
    {
        EXPECT_TRUE(Console().Log().empty());
        EXPECT_TRUE(Console().RestoredArchives().empty());
        EXPECT_EQ(Data().State(), 0);
        EXPECT_TRUE(Temporaries().isEmpty());
    }
};

// Among sound archives, every refused one of a selection is named in the
// one box, in selection order, with what in it is refused; and nothing at
// all is sent, the sound archives neither.
TEST_F(RestoreRefusal, TheBoxNamesEachRefusedArchiveAndWhy)
{
    ASSERT_TRUE(ToolInstalled("tar", "tar"));
    ASSERT_TRUE(ToolInstalled("python3", "python3"));
    const QString memo = QStringLiteral("mkdir -p \"$1\" && printf 'ok' >\"$1/memo.txt\" && ");
    struct CCase
    {
        QString fileName;
        std::function<Bytes(const QString& project)> make;
        std::string reason;
    };
    Bytes twoMembers = ProjectArchive("Zero", {{"a.dat", PatternBytes(10)}, {"b.dat", PatternBytes(10)}});
    twoMembers.insert(twoMembers.begin() + 2 * kBlock, kBlock, 0); // between the members
    const CCase cases[] = {
        {"Pax.opi", [&](const QString& p) { return MadeBy(memo + "tar --format=pax -cf \"$2\" \"$1\"", p); },
         "a pax extended header"},
        {"Accent.opi", [&](const QString& p) { return Tarfile("pax", {CardPath(p) + "/memo.txt", CardPath(p) + "/café.wav"}); },
         "a pax extended header"},
        {"Symbolic.opi",
         [&](const QString& p) { return MadeBy(memo + "ln -s memo.txt \"$1/link\" && tar --format=ustar -cf \"$2\" \"$1\"", p); },
         "a symbolic link"},
        {"Hard.opi",
         [&](const QString& p) { return MadeBy(memo + "ln \"$1/memo.txt\" \"$1/hard\" && tar --format=ustar -cf \"$2\" \"$1\"", p); },
         "a hard link"},
        {"Parent.opi",
         [&](const QString& p) { return Tarfile("ustar", {CardPath(p) + "/memo.txt", CardPath(p) + "/../../bank002/x"}); },
         "a path outside the project"},
        {"Absolute.opi", [&](const QString& p) { return Tarfile("ustar", {CardPath(p) + "/memo.txt", "/etc/x.conf"}); },
         "a path outside the project"},
        {"OtherModel.opi",
         [&](const QString& p) {
             return Tarfile("ustar", {CardPath(p) + "/memo.txt", CardPath(p, "ORVANT_VR-4400") + "/x"});
         },
         "a path outside the project"},
        {"Cut.opi",
         [&](const QString& p) {
             return MadeBy(memo + "head -c 5000 /dev/zero >\"$1/song.dat\" && tar --format=ustar -cf \"$2\" \"$1\" && "
                                  "truncate -s 3000 \"$2\"",
                           p);
         },
         "cut short, shorter than its members say"},
        {"Empty.opi", [](const QString&) { return Bytes{}; }, "an empty file"},
        {"EndOnly.opi", [](const QString&) { return Bytes(2 * kBlock, 0); }, "an archive with no members"},
        {"Garbage.opi", [](const QString&) { return Bytes(3 * kBlock, 'x'); }, "not a tar archive"},
        {"BadHeader.opi",
         [](const QString&) {
             Bytes archive = SmallArchive("BadHeader");
             archive[3 * kBlock + 148] ^= 0x01; // the checksum of the second member
             return archive;
         },
         "a damaged member header"},
        {"Zero.opi", [&](const QString&) { return twoMembers; }, "a lone zero block before its end"},
        {"Short.opi",
         [](const QString&) {
             Bytes archive = SmallArchive("Short");
             archive.resize(2 * kBlock); // inside the first member's data
             return archive;
         },
         "cut short, shorter than its members say"},
    };
    QStringList selection{Write("Sound.opi", MadeBy(memo + "tar --format=ustar -cf \"$2\" \"$1\"", "Sound"))};
    std::string expected = "illegal OPI header";
    for (const CCase& c : cases) {
        const QString project = c.fileName.section('.', 0, 0);
        selection << Write(c.fileName, c.make(project));
        expected += "\n\"" + c.fileName.toStdString() + "\": " + c.reason + ".";
    }
    selection << Write("B.opi", SmallArchive("B"));
    expected += "\nNothing was restored: the 2 other archives were not sent either.";

    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().RestoreProjects(Token(), selection);
    projects.Pump();
    projects.AdvanceMilliseconds(2'000);
    EXPECT_EQ(Box(), expected);
    EXPECT_EQ(projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kAsk).at(0).message.title, "Restore project");
    ExpectNothingSent();

    // The sound ones alone restore.
    projects.Host().prompt.Clear();
    RunRestore({selection.first(), selection.last()});
    EXPECT_EQ(Window().Label(), "Restore Project completed.");
    EXPECT_EQ(Console().RestoredArchives().size(), 2u);
}

// The last line says what became of the others, however many there are.
TEST_F(RestoreRefusal, TheLastLineSaysNothingWasRestored)
{
    const QString bad = Write("Bad.opi", Bytes(2 * kBlock, 0));
    const struct
    {
        QStringList selection;
        std::string box;
    } cases[] = {
        {{bad}, "illegal OPI header\n\"Bad.opi\": an archive with no members.\nNothing was restored."},
        {{bad, Write("B.opi", SmallArchive("B"))},
         "illegal OPI header\n\"Bad.opi\": an archive with no members.\n"
         "Nothing was restored: the other archive was not sent either."},
        {{Write("MYSONG.opi.opi", Bytes{}), bad},
         "illegal OPI header\n\"MYSONG.opi.opi\": an empty file.\n\"Bad.opi\": an archive with no members.\n"
         "Nothing was restored."},
    };
    for (const auto& c : cases) {
        projects.Host().prompt.Clear();
        Manager().RestoreProjects(Token(), c.selection);
        projects.Pump();
        EXPECT_EQ(Box(), c.box);
        ExpectNothingSent();
    }
}

// A project kept under either console model's folder restores, under its
// own name and as a copy under another; the copy keeps the model folder.
TEST_F(RestoreRefusal, EitherModelsFolderRestores)
{
    const std::vector<CArchiveMember> files{{"song.dat", PatternBytes(700)}, {"memo.txt", {'o', 'k'}}};
    for (const std::string model : {"/ORVANT_VR-2200/bank001/", "/ORVANT_VR-4400/bank001/"}) {
        for (const std::string name : {"MYSONG", "OTHER"}) {
            SCOPED_TRACE(model + name);
            Window().Clear();
            projects.Host().prompt.Clear();
            RunRestore({Write(QString::fromStdString(name) + ".opi", ArchiveUnder(model + "MYSONG", files))});
            EXPECT_EQ(Window().Label(), "Restore Project completed.");
            ASSERT_EQ(Console().RestoredArchives().count(name), 1u);
            const Bytes sent = Console().RestoredArchives().at(name);
            EXPECT_EQ(HeaderAt(sent, 0).GetPath(), model + name + "/");
            EXPECT_EQ(HeaderAt(sent, kBlock).GetPath(), model + name + "/song.dat");
            EXPECT_TRUE(HasProject(name));
        }
    }
}
