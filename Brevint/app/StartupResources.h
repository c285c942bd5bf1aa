#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// The product name: it names the single-instance lock and the stored settings.
inline constexpr const char* kProductName = "ORVANT Deskhand";

// Holds the single-instance lock for as long as it lives. The lock is a file
// in the user's runtime folder; a lock left by a copy that died is stale
// (its process is gone) and is taken over, so no dead copy blocks a start.
class CSingleInstance
{
public:
    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // False when another running copy holds the lock.
    bool IsFirst() const { return m_first; }

    static QString LockFilePath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_first = false;
};

// The font files of folder that the program adds for itself: plain and hidden
// files (no folders) matching the font name patterns in any case, as absolute
// paths.
QStringList ApplicationFontFiles(const QString& folder);

// Adds every font file of the "Fonts" folder beside the program (or of the
// folder given) for this process only, writing each path to the debug output.
// A missing folder or a font the system refuses is skipped.
void LoadApplicationFonts();
void LoadApplicationFonts(const QString& folder);

// Loads the private fonts when constructed; the fonts stay until the end.
class CFontLoader
{
public:
    CFontLoader() { LoadApplicationFonts(); }
};

// The fonts the windows name, mapped to fonts a Linux desktop has.
void InstallFontSubstitutions();

// What the entry function sets up before the application object: the widget
// library's images and the program's parameter factory, so that every
// parameter created later announces its changes through the program's event
// generator. Tests of the application start through it too.
void InstallProgramResources();
