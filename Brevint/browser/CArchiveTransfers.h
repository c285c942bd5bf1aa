#pragma once

#include "link/MixerToken.h"

#include <QString>
#include <QStringList>

// What the computer-side browser asks of the project transfers: card projects
// backed up into a folder of the computer, archives restored to a console's
// card. Default() hands both to the process-wide project manager; tests put
// a recorder in its place.
class CArchiveTransfers
{
public:
    virtual ~CArchiveTransfers() = default;

    // The folder ends with "/"; each project becomes folder + name + ".opi".
    virtual void BackupProjects(tToken token, const QStringList& names, const QString& folder) = 0;
    virtual void RestoreProjects(tToken token, const QStringList& paths) = 0;
    // Whether the console is in the registry and ready.
    virtual bool IsMixerReady(tToken token) const = 0;

    static CArchiveTransfers& Default();
};
