/*
 * Maps a console model to its model folder on the card and builds, from that, the bank folder and
 * a project's folder.
 */
#include "projects/CardFolder.h"

#include "link/CMixerRegistry.h"

namespace CardFolder {

std::string_view ModelFolder(int mixerModel)
{
    if (mixerModel == kModelVR2200)
        return kModelFolders[0];
    if (mixerModel == kModelVR4400)
        return kModelFolders[1];
    return {};
}

std::string ProjectBankPath(int mixerModel)
{
    const std::string_view model = ModelFolder(mixerModel);
    std::string path;
    if (!model.empty())
        path.append("/").append(model).append("/");
    return path.append(kProjectBank).append("/");
}

// The name is appended as given, unchecked; an empty name yields the bank folder path itself.
std::string ProjectFolder(int mixerModel, std::string_view name) { return ProjectBankPath(mixerModel).append(name); }

} // namespace CardFolder
