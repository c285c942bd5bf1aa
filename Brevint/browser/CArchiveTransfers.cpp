/*
 * Implements the default transfers by forwarding each request to the process-wide project manager
 * and mixer registry, through one function-local instance that Default() returns.
 */
#include "Brevint/browser/CArchiveTransfers.h"

#include "link/CMixerRegistry.h"
#include "projects/CProjectManager.h"

namespace
{
class CManagerTransfers : public CArchiveTransfers
{
public:
    void BackupProjects(tToken token, const QStringList& names, const QString& folder) override
    {
        GetProjectManager().BackupProjects(token, names, folder);
    }

    void RestoreProjects(tToken token, const QStringList& paths) override
    {
        GetProjectManager().RestoreProjects(token, paths);
    }

    bool IsMixerReady(tToken token) const override
    {
        const CMixerRegistry& registry = GetMixerRegistry();
        // Checks registration first, so a token missing from the registry answers false without
        // its readiness being asked.
        return registry.IndexOfToken(token) >= 0 && registry.IsMixerReady(token);
    }
};
} // namespace

CArchiveTransfers& CArchiveTransfers::Default()
{
    static CManagerTransfers transfers;
    return transfers;
}
