/*
 * Supplies the default archive-transfer object, one function-local instance whose backup and
 * restore do nothing and whose readiness check asks the mixer registry, plus helpers that turn
 * archive paths into project names.
 */
#include "Brevint/CArchiveTransfers.h"

#include "link/CMixerRegistry.h"
#include "projects/CProjectManager.h"

namespace
{
class CManagerTransfers : public CArchiveTransfers
{
public:
    void BackupProjects(tToken token, const QStringList& names, const QString& folder) override
    {
        (void)token;
        (void)names;
        (void)folder;
    }

    void RestoreProjects(tToken token, const QStringList& paths, const QStringList& names) override
    {
        (void)token;
        (void)paths;
        (void)names;
    }

    bool IsMixerReady(tToken token) const override
    {
        const CMixerRegistry& registry = GetMixerRegistry();
        // An unknown token is refused before the registry is asked whether it is ready.
        return registry.IndexOfToken(token) >= 0 && registry.IsMixerReady(token);
    }
};
} // namespace

CArchiveTransfers& CArchiveTransfers::Default()
{
    static CManagerTransfers transfers;
    return transfers;
}

QString CArchiveTransfers::ProjectNameOfArchive(const QString& path)
{
    // Example: "/cards/Song.opi" gives "Song"; with no slash, lastIndexOf gives -1 and the whole
    // path is kept.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Every exact-case occurrence is removed, not only a trailing one; ".OPI" stays.
    name.remove(QStringLiteral(".opi"), Qt::CaseSensitive);
    return name;
}

QStringList CArchiveTransfers::ProjectNamesOfArchives(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names.append(ProjectNameOfArchive(path));
    return names;
}
