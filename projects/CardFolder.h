#pragma once

#include <array>
#include <string>
#include <string_view>

// Where a console keeps its projects on the card: each in a folder
// "/<model>/bank001/<name>", the model folder "ORVANT_VR-2200" or
// "ORVANT_VR-4400". A backup asks for that folder, a project's memo lies in
// it, and every member of a restored archive must lie inside one.
namespace CardFolder {

// The two consoles' model folders.
inline constexpr std::array<std::string_view, 2> kModelFolders{"ORVANT_VR-2200", "ORVANT_VR-4400"};
// A bank folder's name begins with this; three digits follow.
inline constexpr std::string_view kBank = "bank";
// The bank that holds the projects.
inline constexpr std::string_view kProjectBank = "bank001";
// A project's memo, in the project's folder.
inline constexpr std::string_view kMemoFile = "memo.txt";

// The model folder of a console model (link/CMixerRegistry.h); empty for an
// unknown model.
std::string_view ModelFolder(int mixerModel);
// The folder that holds a model's projects, with its closing "/":
// "/ORVANT_VR-2200/bank001/"; for an unknown model no model folder comes
// first: "bank001/".
std::string ProjectBankPath(int mixerModel);
// A project's folder: ProjectBankPath, then the name.
std::string ProjectFolder(int mixerModel, std::string_view name);

} // namespace CardFolder
