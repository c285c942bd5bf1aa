/*
 * Checks startup resources: a lock file that lets only one instance be first and is taken over
 * when its holder has died, the choice and loading of the application's font files, and the font
 * substitutions installed for Linux. Loading fonts is observed through the debug messages it
 * prints, caught by a temporary message handler.
 */
#include "Brevint/app/StartupResources.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Filled by RecordDebug while it is installed; each test clears it before use.
QStringList g_debugLines;

// Keeps only debug messages, dropping warnings and the like.
void RecordDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        g_debugLines.append(message);
}

// Creates a one-byte file and fails the test if it cannot be opened.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstEnds)
{
    // Held on the heap so the lock can be released partway through the test.
    auto first = std::make_unique<CSingleInstance>();
    EXPECT_TRUE(first->IsFirst());
    EXPECT_TRUE(CSingleInstance::LockFilePath().endsWith(QStringLiteral("/ORVANT Deskhand.lock")));
    // The lock file is "ORVANT Deskhand.lock" under XDG_RUNTIME_DIR.
    EXPECT_TRUE(CSingleInstance::LockFilePath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    {
        CSingleInstance second;
        EXPECT_FALSE(second.IsFirst());
    }
    // A refused second instance leaves the first one's lock file in place when it is destroyed.
    EXPECT_TRUE(QFile::exists(CSingleInstance::LockFilePath()));
    first.reset();
    // Destroying the first instance removes the lock file, so a new one is first again.
    EXPECT_FALSE(QFile::exists(CSingleInstance::LockFilePath()));
    CSingleInstance again;
    EXPECT_TRUE(again.IsFirst());
}

TEST(SingleInstanceTest, LockOfACopyThatDiedIsTakenOver)
{
    // The child exits at once and is reaped, so its process id names no running process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    QFile lock(CSingleInstance::LockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock file holds the dead child's id, a program name and this host's name, one per line,
    // so it looks like a lock left by a copy that died.
    lock.write(QByteArray::number(child) + "\nbrevint\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    CSingleInstance instance;
    EXPECT_TRUE(instance.IsFirst());
}

TEST(ApplicationFontsTest, OnlyFontFilesOfTheFolderAreTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // Font extensions in any letter case, a hidden font, and names that only look like fonts; the
    // folder "sub.ttf" must be left out too.
    for (const char* name : {"a.ttf", "B.OTF", ".hidden.pfb", "c.fon", "readme.txt", "ttf", "d.ttf.bak"})
        Touch(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub.ttf")));

    QStringList names;
    for (const QString& path : ApplicationFontFiles(folder)) {
        EXPECT_TRUE(QFileInfo(path).isAbsolute());
        names.append(QFileInfo(path).fileName());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".hidden.pfb"), QStringLiteral("B.OTF"), QStringLiteral("a.ttf"),
                                  QStringLiteral("c.fon")}));
    // A missing folder gives an empty list.
    EXPECT_TRUE(ApplicationFontFiles(folder + QStringLiteral("/missing")).isEmpty());
}

TEST(ApplicationFontsTest, FontIsAddedAndItsPathWrittenUnchanged)
{
    const QString source = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    // The test needs a real font file installed on the system.
    ASSERT_TRUE(QFile::exists(source)) << "no font file to copy: install the Debian package fonts-dejavu-core "
                                          "(scripts/install-deps does)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder name holds "%" and "%s", so a path passed on as a format string would come out
    // altered.
    const QString folder = dir.path() + QStringLiteral("/100% %s fonts");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(source, folder + QStringLiteral("/mono.ttf")));
    Touch(folder + QStringLiteral("/notes.txt"));

    g_debugLines.clear();
    // The recording handler is installed only around the load and the previous one is put back.
    const QtMessageHandler previous = qInstallMessageHandler(RecordDebug);
    LoadApplicationFonts(folder);
    qInstallMessageHandler(previous);

    // One debug line per added font, carrying its path unchanged; the text file prints nothing.
    EXPECT_EQ(g_debugLines, QStringList{folder + QStringLiteral("/mono.ttf")});
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono")));
}

TEST(ApplicationFontsTest, MissingFolderAndRefusedFontAreSkipped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing folder and a one-byte file named like a font must both be passed over without
    // stopping the test.
    LoadApplicationFonts(dir.path() + QStringLiteral("/none"));
    Touch(dir.path() + QStringLiteral("/broken.ttf"));
    LoadApplicationFonts(dir.path());
    SUCCEED();
}

TEST(FontSubstitutionTest, NamedFontsMapToLinuxFonts)
{
    InstallFontSubstitutions();
    // Qt keeps family names in lower case.
    EXPECT_EQ(QFont::substitute(QStringLiteral("Arial")).toStdString(), "liberation sans");
    // Monaco and BVT_LCD both map to the same monospace font.
    EXPECT_EQ(QFont::substitute(QStringLiteral("Monaco")).toStdString(), "dejavu sans mono");
    EXPECT_EQ(QFont::substitute(QStringLiteral("BVT_LCD")).toStdString(), "dejavu sans mono");
}

} // namespace
