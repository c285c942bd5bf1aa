/*
 * Sets up what the program needs before its windows open. It takes a lock file that tells whether
 * this is the first running copy, loads the fonts shipped beside the executable, adds font family
 * substitutions, and installs the widget resources and the program's parameter factory. The lock
 * lives in the user's runtime folder, or in the temporary folder when there is none.
 */
#include "Brevint/app/StartupResources.h"

#include "Brevint/app/CBVTParmFactory.h"
#include "OWidgets/WidgetResources.h"
#include "core/CParmRegistry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // When the platform reports no runtime location, the lock goes to the temporary folder.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

CSingleInstance::CSingleInstance()
    : m_lock(std::make_unique<QLockFile>(LockFilePath()))
{
    // Stale only when the holder's process is gone, never by age: a copy that
    // runs for days keeps its lock.
    m_lock->setStaleLockTime(0);
    // With a zero timeout this returns at once, true only when this process took the lock; the
    // lock is held while the object lives.
    m_first = m_lock->tryLock(0);
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::LockFilePath()
{
    return RuntimeFolder() + QLatin1Char('/') + QLatin1String(kProductName) + QStringLiteral(".lock");
}

QStringList ApplicationFontFiles(const QString& folder)
{
    QDir dir(folder);
    // A missing folder yields no fonts rather than an error.
    if (!dir.exists())
        return {};
    // Files are matched by extension only; hidden files are included, and the order is whatever
    // the folder gives.
    const QStringList filters = QStringLiteral("*.fon *.fnt *.ttf *.ttc *.fot *.otf *.mmm *.pfb *.pfm")
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QFileInfoList entries =
        dir.entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList paths;
    for (const QFileInfo& entry : entries)
        paths.append(entry.absoluteFilePath());
    return paths;
}

void LoadApplicationFonts()
{
    LoadApplicationFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/Fonts"));
}

void LoadApplicationFonts(const QString& folder)
{
    for (const QString& path : ApplicationFontFiles(folder)) {
        qDebug().noquote() << path;
        // A file the font database rejects is logged on the line above and otherwise skipped.
        QFontDatabase::addApplicationFont(path);
    }
}

void InstallFontSubstitutions()
{
    // A substitute is used only when the requested family is not installed.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Monaco"), QStringLiteral("DejaVu Sans Mono"));
    // The timecode display's LCD face ships with no font file of its own.
    QFont::insertSubstitution(QStringLiteral("BVT_LCD"), QStringLiteral("DejaVu Sans Mono"));
}

void InstallProgramResources()
{
    NOrvant::InitWidgetResources();
    // The registry takes ownership of the factory.
    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
}
