#include "link/CMixerRegistry.h"
#include "projects/CardFolder.h"

#include <gtest/gtest.h>

// The folder a backup asks for; a console of an unknown model gets the bank
// without a model folder (the card list asks such a console for no memo).
TEST(CardFolder, ProjectFolderPerModel)
{
    const struct
    {
        int model;
        const char* folder;
    } cases[] = {
        {kModelVR2200, "/ORVANT_VR-2200/bank001/Live"},
        {kModelVR4400, "/ORVANT_VR-4400/bank001/Live"},
        {kModelUnknown, "bank001/Live"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardFolder::ProjectFolder(c.model, "Live"), c.folder) << c.model;
        EXPECT_EQ(CardFolder::ModelFolder(c.model).empty(), c.model == kModelUnknown) << c.model;
    }
}
