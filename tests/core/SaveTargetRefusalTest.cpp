#include <gtest/gtest.h>

#include "core/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
void MakeFile(const QString& path, QFile::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}
} // namespace

// What the user protected, and what no save could ever finish, is named
// before anything is transferred; everything else may be saved.
TEST(SaveTargetRefusal, NamesWhatStandsInTheWayAndLetsTheRestGo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString readOnly = folder.filePath("locked.opi");
    MakeFile(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString writable = folder.filePath("open.opi");
    MakeFile(writable, QFile::ReadOwner | QFile::WriteOwner);
    // Others may write, the owner may not: still what its owner protected.
    const QString ownerOnlyLocked = folder.filePath("others.opi");
    MakeFile(ownerOnlyLocked, QFile::ReadOwner | QFile::WriteGroup | QFile::WriteOther);
    ASSERT_TRUE(QDir(folder.path()).mkdir("Song.opi"));
    // A link is replaced itself, whatever it points to.
    ASSERT_TRUE(QFile::link(readOnly, folder.filePath("link.opi")));
    ASSERT_TRUE(QFile::link(folder.filePath("Song.opi"), folder.filePath("folderlink.opi")));
    const QString tooLong = QString(252, QLatin1Char('n')) + ".opi";

    EXPECT_EQ(SaveTargetRefusal(readOnly), "\"locked.opi\" is read-only.");
    EXPECT_EQ(SaveTargetRefusal(ownerOnlyLocked), "\"others.opi\" is read-only.");
    EXPECT_EQ(SaveTargetRefusal(folder.filePath("Song.opi")), "A folder named \"Song.opi\" is in the way.");
    EXPECT_EQ(SaveTargetRefusal(folder.filePath(tooLong)),
              "\"" + tooLong + "\" is too long for a file name: 256 bytes, at most 255.");
    EXPECT_EQ(SaveTargetRefusal(writable), QString());
    EXPECT_EQ(SaveTargetRefusal(folder.filePath("new.opi")), QString());
    EXPECT_EQ(SaveTargetRefusal(folder.filePath("link.opi")), QString());
    EXPECT_EQ(SaveTargetRefusal(folder.filePath("folderlink.opi")), QString());
}
