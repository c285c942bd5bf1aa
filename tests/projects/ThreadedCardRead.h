#pragma once

#include "link/CMixerRegistry.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/SocketConsoleLink.h"

// For the threaded tests: the search finds the one console behind the socket,
// then the manager (the card reply handler) reads its card; the console's
// token once its list holds `projectCount` projects and it is idle, else
// kNoToken.
inline tToken FindConsoleAndReadCard(CProjectManager& manager, qsizetype projectCount)
{
    CMixerRegistry& registry = GetMixerRegistry();
    registry.RestartSearch();
    if (!CSocketConsoleLink::WaitFor([&] { return registry.GetMixerTokens().size() == 1; }))
        return kNoToken;
    registry.SetSearchState(kSearchStateOnline);
    const tToken token = registry.GetMixerTokens().front();
    manager.RequestCardInfoPart(token, CProjectManager::kPresencePart);
    const bool read = CSocketConsoleLink::WaitFor([&] {
        CProjectManagerData* data = manager.DataForMixer(token);
        return data && data->State() == CProjectManagerData::kIdle && manager.ProjectNames(token).size() == projectCount;
    });
    return read ? token : kNoToken;
}
